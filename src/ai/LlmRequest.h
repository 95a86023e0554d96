#pragma once
// One streamed chat request after another, each on a worker thread of its own,
// for a window that shows the answer as it comes (the chat view, the AI pane).
//
// The worker calls the client and posts what it receives to this object as
// queued calls carrying the text by value and the request's number; this
// object re-emits them on the window thread. Only messages of the newest
// request are passed on: whatever an older request still posts after a newer
// one was started is dropped here. The client is owned jointly by the window
// (through this object, until the request has finished) and by the worker
// (until its call returns), so neither can free it under the other.
//
// Stopping never blocks the window thread: Stop() sets the client's abort flag
// and waits up to StopWaitMs() in the background; finished() says the worker
// ended, stopTimedOut() that it did not end in time. The destructor aborts
// every request still running and waits for its worker.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "ai/LlmClient.h"

namespace tw {

struct LlmSampling {
    double temperature = -1.0;   // negative: not sent
    int32_t maxTokens = 0;       // 0: not sent
    double topP = -1.0;          // negative: not sent
};

class LlmRequest : public QObject {
    Q_OBJECT
public:
    using Sampling = LlmSampling;
    // The worker's call; the default is LlmClient::Chat. It runs on the worker
    // thread and may throw a standard exception (shown as an error text).
    using Runner = std::function<void(LlmClient& client, const std::string& prompt, const Sampling& sampling,
                                      const LlmClient::ChunkCallback& onPiece, const LlmClient::DoneCallback& onDone)>;

    static constexpr int kStopWaitMs = 5000;

    explicit LlmRequest(QObject* parent = nullptr);
    ~LlmRequest() override;
    LlmRequest(const LlmRequest&) = delete;
    LlmRequest& operator=(const LlmRequest&) = delete;

    // Starts the client's request with the prompt on a new worker and answers
    // its number (1, 2, ...). From now on only this request's messages are
    // passed on. A request still running is not stopped by this.
    uint64_t Start(std::shared_ptr<LlmClient> client, std::string prompt, Sampling sampling = {});
    // Asks the newest request to stop. Returns at once; finished() or
    // stopTimedOut() follows. Nothing happens when no request runs.
    void Stop();

    // The newest request has been started and its finished() not yet emitted.
    bool IsRunning() const { return m_Current != nullptr; }
    bool IsStopping() const { return m_StopTimer.isActive(); }
    uint64_t Number() const { return m_Number; }
    // The newest request's client while it runs; null otherwise.
    std::shared_ptr<LlmClient> Client() const;
    // The newest request's future: ready once its worker has returned.
    std::shared_future<void> Future() const;
    // Workers (of any request) that have not yet returned.
    size_t WorkersAlive() const;

    void SetRunner(Runner runner) { m_Runner = std::move(runner); }
    void SetStopWaitMs(int ms) { m_StopWaitMs = ms; }
    int StopWaitMs() const { return m_StopWaitMs; }

signals:
    // A piece of the answer (UTF-8 turned into text; malformed bytes as U+FFFD).
    void piece(quint64 number, const QString& text);
    // The client's last error or an exception's message, the key masked.
    void errorText(quint64 number, const QString& text);
    // The server has sent nothing for the client's silenceNoticeMs; the request
    // goes on waiting until it is stopped or the client's idle limit ends it.
    void silence(quint64 number);
    // The worker returned; always the last message of a request.
    void finished(quint64 number);
    // Stop() waited StopWaitMs() and the worker still runs. Its later messages
    // still arrive until another request starts.
    void stopTimedOut(quint64 number);

private:
    struct Task;
    void OnWorkerMessage(uint64_t number, int kind, const QString& text);
    void Reap();

    Runner m_Runner;
    std::vector<std::shared_ptr<Task>> m_Tasks;   // every worker not yet joined
    std::shared_ptr<Task> m_Current;              // the newest request until its finished()
    uint64_t m_Number = 0;
    int m_StopWaitMs = kStopWaitMs;
    QTimer m_StopTimer;
};

} // namespace tw
