#include "ai/LlmRequest.h"

#include <atomic>
#include <exception>
#include <thread>

#include "ai/LlmText.h"

namespace tw {

namespace {
enum MessageKind { kPiece = 0, kError = 1, kDone = 2, kSilence = 3 };
}

struct LlmRequest::Task {
    uint64_t number = 0;
    std::shared_ptr<LlmClient> client;   // the window's share, until the worker has returned
    std::thread thread;
    std::shared_future<void> done;
    std::atomic<bool> ended{false};
};

LlmRequest::LlmRequest(QObject* parent) : QObject(parent)
{
    m_Runner = [](LlmClient& client, const std::string& prompt, const Sampling& s,
                  const LlmClient::ChunkCallback& onPiece, const LlmClient::DoneCallback& onDone) {
        client.Chat(prompt, onPiece, onDone, s.temperature, s.maxTokens, s.topP);
    };
    m_StopTimer.setSingleShot(true);
    connect(&m_StopTimer, &QTimer::timeout, this, [this] {
        if (m_Current)
            emit stopTimedOut(m_Current->number);
    });
}

LlmRequest::~LlmRequest()
{
    // Every worker posts to this object: none may outlive it.
    for (const auto& task : m_Tasks)
        if (task->client)
            task->client->abort = true;
    for (const auto& task : m_Tasks)
        if (task->thread.joinable())
            task->thread.join();
}

uint64_t LlmRequest::Start(std::shared_ptr<LlmClient> client, std::string prompt, Sampling sampling)
{
    Reap();
    m_StopTimer.stop();
    auto task = std::make_shared<Task>();
    task->number = ++m_Number;
    task->client = std::move(client);
    auto promise = std::make_shared<std::promise<void>>();
    task->done = promise->get_future().share();

    const uint64_t number = task->number;
    // The worker holds the client and the prompt by value and reaches this
    // object only through queued calls; the destructor joins it first.
    auto post = [this, number](int kind, QString text) {
        QMetaObject::invokeMethod(
            this, [this, number, kind, text = std::move(text)] { OnWorkerMessage(number, kind, text); },
            Qt::QueuedConnection);
    };
    task->thread = std::thread([post, client = task->client, prompt = std::move(prompt), sampling,
                                runner = m_Runner, promise, raw = task.get()] {
        const auto onPiece = [&post](const std::string& piece) { post(kPiece, QString::fromUtf8(piece)); };
        const auto onDone = [&post](const std::string&, const std::string& error) {
            if (!error.empty())
                post(kError, QString::fromUtf8(error));
        };
        client->onSilence = [&post] { post(kSilence, QString()); };
        try {
            runner(*client, prompt, sampling, onPiece, onDone);
        } catch (const std::exception& e) {
            post(kError, QString::fromUtf8(client->CleanErrorForUser(e.what())));
        } catch (...) {
            post(kError, QStringLiteral("The request failed."));
        }
        client->onSilence = nullptr;
        raw->ended = true;
        promise->set_value();
        post(kDone, QString());
    });
    m_Tasks.push_back(task);
    m_Current = std::move(task);
    return number;
}

void LlmRequest::Stop()
{
    if (!m_Current)
        return;
    m_Current->client->abort = true;
    if (!m_StopTimer.isActive())
        m_StopTimer.start(m_StopWaitMs);
}

std::shared_ptr<LlmClient> LlmRequest::Client() const
{
    return m_Current ? m_Current->client : nullptr;
}

std::shared_future<void> LlmRequest::Future() const
{
    if (m_Current)
        return m_Current->done;
    for (auto it = m_Tasks.rbegin(); it != m_Tasks.rend(); ++it)
        if ((*it)->number == m_Number)
            return (*it)->done;
    return {};
}

size_t LlmRequest::WorkersAlive() const
{
    size_t n = 0;
    for (const auto& task : m_Tasks)
        n += task->ended ? 0 : 1;
    return n;
}

void LlmRequest::Reap()
{
    for (auto it = m_Tasks.begin(); it != m_Tasks.end();) {
        if ((*it)->ended && (*it)->number != m_Number) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = m_Tasks.erase(it);
        } else {
            ++it;
        }
    }
}

void LlmRequest::OnWorkerMessage(uint64_t number, int kind, const QString& text)
{
    if (kind == kDone) {
        // The worker has returned (it posts this last): join it and let go of
        // the client, whichever request it was.
        for (auto it = m_Tasks.begin(); it != m_Tasks.end(); ++it) {
            if ((*it)->number == number) {
                if ((*it)->thread.joinable())
                    (*it)->thread.join();
                (*it)->client.reset();
                if (number != m_Number)
                    m_Tasks.erase(it);
                break;
            }
        }
    }
    if (number != m_Number)
        return;   // an older request's late message
    switch (kind) {
    case kPiece: emit piece(number, text); break;
    case kError: emit errorText(number, text); break;
    case kSilence: emit silence(number); break;
    default:
        m_StopTimer.stop();
        m_Current.reset();
        emit finished(number);
        break;
    }
}

} // namespace tw
