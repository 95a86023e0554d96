#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <QElapsedTimer>
#include <QTest>

#include "MockLlmServer.h"
#include "ai/LlmRequest.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using tw::LlmRequest;
using twtest::MockLlmServer;
using twtest::sseAnswer;
using Reply = MockLlmServer::Reply;

const char* kKey = "sk-secret-key-4711";

// Every signal of a request object, in order, as "kind number text".
struct Recorder {
    explicit Recorder(LlmRequest& r)
    {
        QObject::connect(&r, &LlmRequest::piece, [this](quint64 n, const QString& t) { add("piece", n, t); });
        QObject::connect(&r, &LlmRequest::errorText, [this](quint64 n, const QString& t) { add("error", n, t); });
        QObject::connect(&r, &LlmRequest::finished, [this](quint64 n) { add("finished", n, {}); ++finished; });
        QObject::connect(&r, &LlmRequest::stopTimedOut, [this](quint64 n) { add("timeout", n, {}); ++timedOut; });
    }
    void add(const char* kind, quint64 n, const QString& t) { events.push_back(QString("%1 %2 %3").arg(kind).arg(n).arg(t).trimmed()); }
    QStringList events;
    int finished = 0;
    int timedOut = 0;
};

// A worker that ignores the abort flag until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable wake;
    bool open = false;
    std::atomic<bool> inside{false};
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        wake.notify_all();
    }
    LlmRequest::Runner runner(std::string late)
    {
        return [this, late](LlmClient&, const std::string&, const LlmRequest::Sampling&,
                            const LlmClient::ChunkCallback& onPiece, const LlmClient::DoneCallback& onDone) {
            inside = true;
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return open; });
            onPiece(late);
            onDone(late, "late error");
        };
    }
};

class LlmRequestTest : public testing::Test {
protected:
    void SetUp() override { twtest::ensureApp(); }
    std::shared_ptr<LlmClient> client() { return std::make_shared<LlmClient>(kKey, server.baseUrl(), "m"); }
    MockLlmServer server;
};

// The answer arrives piece by piece with the request's number, the end comes
// last, and the window lets go of the client once the worker has returned.
TEST_F(LlmRequestTest, StreamsPiecesThenFinishesAndReleasesTheClient)
{
    server.setDefaultReply({.body = sseAnswer({"Once", " upon", " a time"}), .pieceSize = 7});
    LlmRequest request;
    Recorder rec(request);
    auto c = client();
    std::weak_ptr<LlmClient> weak = c;
    c->AddSystemMessage("Be brief.");
    const uint64_t n = request.Start(std::move(c), "Tell me", {.temperature = 0.5});
    EXPECT_EQ(n, 1u);
    EXPECT_TRUE(request.IsRunning());
    ASSERT_TRUE(twtest::waitFor([&] { return rec.finished == 1; }));
    EXPECT_EQ(rec.events.join('|'), "piece 1 Once|piece 1  upon|piece 1  a time|finished 1");
    EXPECT_FALSE(request.IsRunning());
    EXPECT_EQ(request.Client(), nullptr);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(request.WorkersAlive(), 0u);
    EXPECT_EQ(request.Future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string body = server.requests()[0].body;
    EXPECT_NE(body.find("\"Be brief.\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"Tell me\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"temperature\""), std::string::npos) << body;
    EXPECT_EQ(body.find("top_p"), std::string::npos) << body;
}

// Errors reach the window as one error text, the key masked wherever it came
// back: from the server, or in an exception the worker caught.
TEST_F(LlmRequestTest, ErrorsArriveOnceWithTheKeyMasked)
{
    server.setDefaultReply({.body = "data: {\"error\":{\"message\":\"bad key " + std::string(kKey) + "\"}}\n\n"});
    LlmRequest request;
    Recorder rec(request);
    request.Start(client(), "Hi");
    ASSERT_TRUE(twtest::waitFor([&] { return rec.finished == 1; }));
    EXPECT_EQ(rec.events.join('|'), "error 1 bad key ***|finished 1");

    request.SetRunner([](LlmClient&, const std::string&, const LlmRequest::Sampling&, const LlmClient::ChunkCallback& p,
                         const LlmClient::DoneCallback&) {
        p("half");
        throw std::runtime_error(std::string("socket broke for ") + kKey);
    });
    request.Start(client(), "Hi");
    ASSERT_TRUE(twtest::waitFor([&] { return rec.finished == 2; }));
    EXPECT_EQ(rec.events.mid(2).join('|'), "piece 2 half|error 2 socket broke for ***|finished 2");
}

// A stop against a server that sends nothing: the client notices the abort,
// reports it and the request finishes long before the wait runs out.
TEST_F(LlmRequestTest, StopAgainstASilentServerFinishesWithTheAbortText)
{
    server.setDefaultReply({.body = sseAnswer({"never"}), .delayBeforeMs = 20000});
    LlmRequest request;
    Recorder rec(request);
    request.Start(client(), "Hi");
    QTest::qWait(100);
    request.Stop();
    EXPECT_TRUE(request.IsStopping());
    ASSERT_TRUE(twtest::waitFor([&] { return rec.finished == 1; }));
    EXPECT_EQ(rec.events.join('|'), "error 1 The answer was stopped.|finished 1");
    EXPECT_FALSE(request.IsStopping());
    EXPECT_EQ(rec.timedOut, 0);
}

// A worker that does not notice the stop: the wait ends without blocking, a
// new request works, the old worker keeps its client until it returns and
// nothing it posts afterwards reaches anyone.
TEST_F(LlmRequestTest, TimedOutStopKeepsTheOldWorkerAwayFromTheNewRequest)
{
    server.setDefaultReply({.body = sseAnswer({"new answer"})});
    Gate gate;
    LlmRequest request;
    struct Opener { Gate& g; ~Opener() { g.release(); } } opener{gate};   // never leave the worker waiting
    request.SetStopWaitMs(200);
    request.SetRunner(gate.runner("OLD"));
    Recorder rec(request);
    auto old = client();
    std::weak_ptr<LlmClient> oldWeak = old;
    request.Start(std::move(old), "first");
    ASSERT_TRUE(twtest::waitFor([&] { return gate.inside.load(); }));
    request.Stop();
    ASSERT_TRUE(twtest::waitFor([&] { return rec.timedOut == 1; }));
    EXPECT_EQ(rec.events.join('|'), "timeout 1");

    request.SetRunner([](LlmClient& c, const std::string& prompt, const LlmRequest::Sampling& s,
                         const LlmClient::ChunkCallback& p, const LlmClient::DoneCallback& d) {
        c.Chat(prompt, p, d, s.temperature, s.maxTokens, s.topP);
    });
    EXPECT_EQ(request.Start(client(), "second"), 2u);
    ASSERT_TRUE(twtest::waitFor([&] { return rec.finished == 1; }));
    EXPECT_FALSE(oldWeak.expired()) << "the old worker still uses its client";
    EXPECT_EQ(request.WorkersAlive(), 1u);

    gate.release();
    ASSERT_TRUE(twtest::waitFor([&] { return oldWeak.expired(); }));
    QTest::qWait(50);
    EXPECT_EQ(rec.events.join('|'), "timeout 1|piece 2 new answer|finished 2");
    EXPECT_EQ(request.WorkersAlive(), 0u);
}

// Destroying the object while a request runs aborts it and waits for the
// worker, which then posts nowhere.
TEST_F(LlmRequestTest, DestructionAbortsAndWaitsForTheWorker)
{
    server.setDefaultReply({.body = sseAnswer({"never"}), .delayBeforeMs = 20000});
    auto c = client();
    std::weak_ptr<LlmClient> weak = c;
    {
        LlmRequest request;
        request.Start(std::move(c), "Hi");
        QTest::qWait(50);
    }
    EXPECT_TRUE(weak.expired());
    QTest::qWait(20);   // nothing posted to the gone object may run
}

} // namespace
