#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "core/Thread.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A worker that runs until stopped, or for a fixed time when it ignores the flag.
class Worker : public CThread {
public:
    explicit Worker(std::chrono::milliseconds ignoreStopFor = 0ms, std::chrono::milliseconds runFor = 1h)
        : m_ignore(ignoreStopFor), m_runFor(runFor) {}
    ~Worker() override { StopAndJoin(); }

    std::atomic<int> runs { 0 };
    std::atomic<int> concurrent { 0 };
    std::atomic<int> maxConcurrent { 0 };
    std::atomic<bool> sawStopAtStart { false };
    std::atomic<bool> finishedCleanly { false };

protected:
    void Run() override
    {
        ++runs;
        const int now = ++concurrent;
        if (now > maxConcurrent)
            maxConcurrent = now;
        sawStopAtStart = m_bStop.load();
        const auto start = Clock::now();
        while (Clock::now() - start < m_runFor) {
            if (m_bStop && Clock::now() - start >= m_ignore)
                break;
            std::this_thread::sleep_for(1ms);
        }
        finishedCleanly = true;
        --concurrent;
    }

private:
    std::chrono::milliseconds m_ignore;
    std::chrono::milliseconds m_runFor;
};

} // namespace

TEST(Thread, StopWhileBusyEndsTheWorkerByItsFlag)
{
    Worker w;
    EXPECT_TRUE(w.Stop()) << "idle object";
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(w.IsRunning());
    std::this_thread::sleep_for(20ms);
    const auto t0 = Clock::now();
    EXPECT_TRUE(w.Stop());
    EXPECT_LT(Clock::now() - t0, 1000ms);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_TRUE(w.finishedCleanly);
    EXPECT_FALSE(w.sawStopAtStart);
}

TEST(Thread, AWorkerThatIgnoresTheFlagIsNeverKilled)
{
    Worker w(400ms);
    ASSERT_TRUE(w.Start());
    EXPECT_FALSE(w.Stop(50)) << "still running after the time-out";
    EXPECT_TRUE(w.IsRunning());
    EXPECT_FALSE(w.finishedCleanly);
    EXPECT_TRUE(w.Stop(CThread::kWaitForever));
    EXPECT_TRUE(w.finishedCleanly);
}

TEST(Thread, StartTwiceStopsTheFirstRunAndRunsOneAtATime)
{
    Worker w;
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(w.Start());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(w.runs, 2);
    EXPECT_EQ(w.maxConcurrent, 1);
    EXPECT_FALSE(w.sawStopAtStart) << "the stop flag is cleared for the new run";
    EXPECT_TRUE(w.IsRunning());
}

TEST(Thread, StartRefusesWhileAStubbornWorkerStillRuns)
{
    Worker w(CThread::kStopTimeoutMs * 1ms + 1500ms, CThread::kStopTimeoutMs * 1ms + 1500ms);
    ASSERT_TRUE(w.Start());
    EXPECT_FALSE(w.Start());
    EXPECT_EQ(w.runs, 1);
    EXPECT_EQ(w.maxConcurrent, 1);
}

TEST(Thread, AWorkerMayDestroyItselfAtTheEndOfItsRun)
{
    // A fire-and-forget task lets go of itself as its last act; nothing of the
    // object may be touched after that.
    class SelfEnding : public CThread {
    public:
        SelfEnding(std::atomic<bool>& go, std::atomic<bool>& done) : m_go(go), m_done(done) {}

    protected:
        void Run() override
        {
            while (!m_go)
                std::this_thread::sleep_for(1ms);
            std::atomic<bool>& done = m_done;
            delete this;
            done = true;
        }

    private:
        std::atomic<bool>& m_go;
        std::atomic<bool>& m_done;
    };
    std::atomic<bool> go { false };
    std::atomic<bool> done { false };
    ASSERT_TRUE((new SelfEnding(go, done))->Start());
    go = true;
    const auto t0 = Clock::now();
    while (!done && Clock::now() - t0 < 5s)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(done);
    std::this_thread::sleep_for(50ms); // the detached thread winds down
}

TEST(Thread, WaitForThreadExitShortTimeOuts)
{
    struct Case { std::chrono::milliseconds runFor; bool stillRuns; };
    for (const Case& c : {Case{5ms, false}, Case{1h, true}}) {
        Worker w(0ms, c.runFor);
        ASSERT_TRUE(w.Start());
        const auto t0 = Clock::now();
        EXPECT_EQ(WaitForThreadExit(w, 10 + (c.stillRuns ? 0 : 200)), c.stillRuns);
        const auto waited = Clock::now() - t0;
        if (c.stillRuns)
            EXPECT_GE(waited, 10ms);
        else
            EXPECT_LT(waited, 150ms) << "returns as soon as the worker ends";
    }
}

TEST(Thread, WaitForThreadExitOnIdleAndZeroTimeOut)
{
    Worker w;
    EXPECT_FALSE(WaitForThreadExit(w, 10));
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(WaitForThreadExit(w, 0));
}

TEST(Thread, WaitingKeepsDispatchingUiEvents)
{
    Worker w;
    ASSERT_TRUE(w.Start());
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    EXPECT_TRUE(WaitForThreadExit(w, 100));
    EXPECT_TRUE(fired);
    // A stop asked for from an event handler that runs during the wait.
    QTimer::singleShot(10, [&] { w.Stop(0); });
    EXPECT_FALSE(WaitForThreadExit(w, 2000));
}

TEST(Thread, LockIsExclusiveRecursiveAndKeepsEventsFlowing)
{
    CLock none(nullptr);
    EXPECT_FALSE(none.Lock());

    CLock lock;
    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.Lock()) << "the holder may lock again";
    lock.Unlock();

    std::atomic<bool> workerHas { false };
    std::atomic<bool> release { false };
    std::thread other([&] {
        lock.Lock();
        workerHas = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
        lock.Unlock();
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(workerHas) << "still held by the first holder";
    lock.Unlock();
    while (!workerHas)
        std::this_thread::sleep_for(1ms);

    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    QTimer::singleShot(40, [&] { release = true; });
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(fired);
    lock.Unlock();
    other.join();
}

TEST(Thread, DestroyingOrJoiningAWorkerHandlesNoEvents)
{
    // A window that destroys its worker is half destroyed itself: an event
    // handled meanwhile could reach it. Both ways of ending a worker from a
    // destructor wait without handling any.
    struct Case { const char* how; std::function<void()> run; };
    const Case cases[] = {
        {"a derived destructor", [] {
             auto w = std::make_unique<Worker>(60ms);
             ASSERT_TRUE(w->Start());
             w.reset();
         }},
        {"StopAndJoin", [] {
             Worker w(60ms);
             ASSERT_TRUE(w.Start());
             w.StopAndJoin();
             EXPECT_FALSE(w.IsRunning());
             EXPECT_TRUE(w.finishedCleanly);
         }},
    };
    for (const Case& c : cases) {
        bool handled = false;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { handled = true; }, Qt::QueuedConnection);
        c.run();
        EXPECT_FALSE(handled) << c.how;
        QCoreApplication::processEvents();
        EXPECT_TRUE(handled) << c.how;
    }
}

TEST(Thread, AHandedOffWorkerEndsOnItsOwnAndIsDestroyedOnItsThread)
{
    class Gated : public CThread {
    public:
        Gated(std::atomic<bool>& gate, std::atomic<int>& destroyedOn) : m_gate(gate), m_destroyedOn(destroyedOn) {}
        ~Gated() override
        {
            StopAndJoin();
            m_destroyedOn = m_ranOn == std::this_thread::get_id() ? 1 : 2;
        }

    protected:
        void Run() override
        {
            m_ranOn = std::this_thread::get_id();
            while (!m_gate)
                std::this_thread::sleep_for(1ms);
        }

    private:
        std::atomic<bool>& m_gate;
        std::atomic<int>& m_destroyedOn;   // 1 on the worker's thread, 2 elsewhere
        std::thread::id m_ranOn;
    };
    std::atomic<bool> gate { false };
    std::atomic<int> destroyedOn { 0 };
    auto worker = std::make_unique<Gated>(gate, destroyedOn);
    ASSERT_TRUE(worker->Start());
    const auto t0 = Clock::now();
    CThread::HandOff(std::move(worker));
    EXPECT_LT(Clock::now() - t0, 1s) << "nobody waits for a handed-off worker";
    EXPECT_EQ(destroyedOn, 0) << "still running";
    EXPECT_FALSE(WaitForHandedOffWorkers(20));
    gate = true;
    EXPECT_TRUE(WaitForHandedOffWorkers(5000));
    EXPECT_EQ(destroyedOn, 1);

    // One that is not running any more is destroyed at once.
    destroyedOn = 0;
    worker = std::make_unique<Gated>(gate, destroyedOn);
    ASSERT_TRUE(worker->Start());
    while (worker->IsRunning())
        std::this_thread::sleep_for(1ms);
    CThread::HandOff(std::move(worker));
    EXPECT_EQ(destroyedOn, 2) << "destroyed at once, here: its run is over";
    CThread::HandOff(std::make_unique<Gated>(gate, destroyedOn));   // never started
    EXPECT_TRUE(WaitForHandedOffWorkers(0));
}

namespace {

// What a thread still does after its worker is gone: the libraries' own
// clean-up of the thread's data, here a slow one.
struct Cleanup {
    std::atomic<bool>* done = nullptr;
    ~Cleanup()
    {
        if (!done)
            return;
        std::this_thread::sleep_for(100ms);
        *done = true;
    }
};
thread_local Cleanup cleanup;

} // namespace

TEST(Thread, TheEndWaitsForAHandedOffWorkersThreadToBeGone)
{
    class LeavesCleanup : public CThread {
    public:
        explicit LeavesCleanup(std::atomic<bool>& done) : m_done(done) {}
        ~LeavesCleanup() override { StopAndJoin(); }

    protected:
        void Run() override
        {
            cleanup.done = &m_done;
            std::this_thread::sleep_for(20ms);
        }

    private:
        std::atomic<bool>& m_done;
    };
    // Handed off while running, and one destroying itself at the end of its run.
    for (const bool handedOff : {true, false}) {
        SCOPED_TRACE(handedOff ? "handed off" : "destroys itself");
        std::atomic<bool> done { false };
        if (handedOff) {
            auto worker = std::make_unique<LeavesCleanup>(done);
            ASSERT_TRUE(worker->Start());
            CThread::HandOff(std::move(worker));
        } else {
            class SelfEnding : public LeavesCleanup {
            public:
                using LeavesCleanup::LeavesCleanup;
            protected:
                void Run() override
                {
                    LeavesCleanup::Run();
                    delete this;
                }
            };
            ASSERT_TRUE((new SelfEnding(done))->Start());
            std::this_thread::sleep_for(50ms);   // its run is over, its clean-up is not
        }
        EXPECT_TRUE(WaitForHandedOffWorkers(5000));
        EXPECT_TRUE(done) << "the wait ended before the thread was gone";
    }
}
