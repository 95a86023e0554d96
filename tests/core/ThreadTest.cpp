#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "core/Thread.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Opens once; waiters wait without limit.
class Gate {
public:
    void Open()
    {
        {
            std::lock_guard g(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool IsOpen()
    {
        std::lock_guard g(m_mutex);
        return m_open;
    }
    void Wait()
    {
        std::unique_lock g(m_mutex);
        m_changed.wait(g, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Counts up; waiters wait without limit for a count to be reached.
class Counter {
public:
    void Up()
    {
        {
            std::lock_guard g(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    void WaitFor(int count)
    {
        std::unique_lock g(m_mutex);
        m_changed.wait(g, [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// A worker that runs until stopped. One made stubborn notices the flag only
// once its gate is open (or, given a time, after running that long).
class Worker : public CThread {
public:
    Worker() = default;
    explicit Worker(std::chrono::milliseconds ignoreStopFor) : m_ignoreFor(ignoreStopFor) {}
    ~Worker() override
    {
        stubbornness.Open();
        StopAndJoin();
    }

    std::atomic<int> runs { 0 };
    std::atomic<int> concurrent { 0 };
    std::atomic<int> maxConcurrent { 0 };
    std::atomic<bool> sawStopAtStart { false };
    std::atomic<bool> finishedCleanly { false };
    Counter started;        // counts the runs begun
    Gate stubbornness;      // open: the flag is noticed
    Gate endOfRun;          // open: the run ends by itself

    Worker& Stubborn()
    {
        m_stubborn = true;
        return *this;
    }

protected:
    void Run() override
    {
        ++runs;
        const int now = ++concurrent;
        if (now > maxConcurrent)
            maxConcurrent = now;
        sawStopAtStart = m_bStop.load();
        started.Up();
        const auto start = Clock::now();
        while (!endOfRun.IsOpen()) {
            if (m_bStop && (!m_stubborn || stubbornness.IsOpen()) && Clock::now() - start >= m_ignoreFor)
                break;
            std::this_thread::sleep_for(1ms);
        }
        finishedCleanly = true;
        --concurrent;
    }

private:
    std::chrono::milliseconds m_ignoreFor { 0 };
    bool m_stubborn = false;
};

} // namespace

TEST(Thread, StopWhileBusyEndsTheWorkerByItsFlag)
{
    Worker w;
    EXPECT_TRUE(w.Stop()) << "idle object";
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(w.IsRunning());
    w.started.WaitFor(1);
    EXPECT_TRUE(w.Stop(CThread::kWaitForever));
    EXPECT_FALSE(w.IsRunning());
    EXPECT_TRUE(w.finishedCleanly);
    EXPECT_FALSE(w.sawStopAtStart);
}

TEST(Thread, AWorkerThatIgnoresTheFlagIsNeverKilled)
{
    Worker w;
    w.Stubborn();
    ASSERT_TRUE(w.Start());
    EXPECT_FALSE(w.Stop(50)) << "still running after the time-out";
    EXPECT_TRUE(w.IsRunning());
    EXPECT_FALSE(w.finishedCleanly);
    w.stubbornness.Open();
    EXPECT_TRUE(w.Stop(CThread::kWaitForever));
    EXPECT_TRUE(w.finishedCleanly);
}

TEST(Thread, StartTwiceStopsTheFirstRunAndRunsOneAtATime)
{
    Worker w;
    ASSERT_TRUE(w.Start());
    w.started.WaitFor(1);
    ASSERT_TRUE(w.Start());
    w.started.WaitFor(2);
    EXPECT_EQ(w.runs, 2);
    EXPECT_EQ(w.maxConcurrent, 1);
    EXPECT_FALSE(w.sawStopAtStart) << "the stop flag is cleared for the new run";
    EXPECT_TRUE(w.IsRunning());
}

TEST(Thread, StartRefusesWhileAStubbornWorkerStillRuns)
{
    Worker w;
    w.Stubborn();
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
        SelfEnding(Gate& go, Gate& done) : m_go(go), m_done(done) {}

    protected:
        void Run() override
        {
            m_go.Wait();
            Gate& done = m_done;
            delete this;
            done.Open();
        }

    private:
        Gate& m_go;
        Gate& m_done;
    };
    Gate go;
    Gate done;
    ASSERT_TRUE((new SelfEnding(go, done))->Start());
    go.Open();
    done.Wait();
    // The thread is gone before the gates are.
    EXPECT_TRUE(WaitForHandedOffWorkers(CThread::kWaitForever));
}

TEST(Thread, WaitForThreadExitReturnsWhenTheWorkerEndsOrTheTimeIsUp)
{
    {
        Worker w;
        w.Stubborn();
        ASSERT_TRUE(w.Start());
        const auto t0 = Clock::now();
        EXPECT_TRUE(WaitForThreadExit(w, 10)) << "still runs";
        EXPECT_GE(Clock::now() - t0, 10ms);
    }
    {
        Worker w;
        ASSERT_TRUE(w.Start());
        w.endOfRun.Open();
        EXPECT_FALSE(WaitForThreadExit(w, CThread::kWaitForever)) << "returns once the worker has ended";
        EXPECT_TRUE(w.finishedCleanly);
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
    // Each worker ends only when an event handled during the wait says so.
    Worker w;
    ASSERT_TRUE(w.Start());
    bool fired = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { fired = true; w.endOfRun.Open(); }, Qt::QueuedConnection);
    EXPECT_FALSE(WaitForThreadExit(w, CThread::kWaitForever));
    EXPECT_TRUE(fired);
    // A stop asked for from an event handler that runs during the wait.
    Worker v;
    ASSERT_TRUE(v.Start());
    QTimer::singleShot(10, [&] { v.Stop(0); });
    EXPECT_FALSE(WaitForThreadExit(v, CThread::kWaitForever));
    EXPECT_TRUE(v.finishedCleanly);
}

TEST(Thread, LockIsExclusiveRecursiveAndKeepsEventsFlowing)
{
    CLock none(nullptr);
    EXPECT_FALSE(none.Lock());

    CLock lock;
    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.Lock()) << "the holder may lock again";
    lock.Unlock();

    Gate trying;
    Gate workerHas;
    Gate release;
    std::thread other([&] {
        trying.Open();
        lock.Lock();
        workerHas.Open();
        release.Wait();
        lock.Unlock();
    });
    trying.Wait();
    EXPECT_FALSE(workerHas.IsOpen()) << "still held by the first holder";
    lock.Unlock();
    workerHas.Wait();

    // The holder lets go only when an event handled during the wait says so.
    bool fired = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { fired = true; release.Open(); }, Qt::QueuedConnection);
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
        Gated(Gate& gate, std::atomic<int>& destroyedOn) : m_gate(gate), m_destroyedOn(destroyedOn) {}
        ~Gated() override
        {
            StopAndJoin();
            m_destroyedOn = m_ranOn == std::this_thread::get_id() ? 1 : 2;
        }

    protected:
        void Run() override
        {
            m_ranOn = std::this_thread::get_id();
            m_gate.Wait();
        }

    private:
        Gate& m_gate;
        std::atomic<int>& m_destroyedOn;   // 1 on the worker's thread, 2 elsewhere
        std::thread::id m_ranOn;
    };
    Gate gate;
    std::atomic<int> destroyedOn { 0 };
    auto worker = std::make_unique<Gated>(gate, destroyedOn);
    ASSERT_TRUE(worker->Start());
    CThread::HandOff(std::move(worker));   // returns while the gate is shut: nobody waits
    EXPECT_EQ(destroyedOn, 0) << "still running";
    EXPECT_FALSE(WaitForHandedOffWorkers(20));
    gate.Open();
    EXPECT_TRUE(WaitForHandedOffWorkers(CThread::kWaitForever));
    EXPECT_EQ(destroyedOn, 1);

    // One that is not running any more is destroyed at once.
    destroyedOn = 0;
    worker = std::make_unique<Gated>(gate, destroyedOn);
    ASSERT_TRUE(worker->Start());
    EXPECT_FALSE(WaitForThreadExit(*worker, CThread::kWaitForever));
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
        LeavesCleanup(std::atomic<bool>& done, Gate& go) : m_done(done), m_go(go) {}
        ~LeavesCleanup() override { StopAndJoin(); }

    protected:
        void Run() override
        {
            cleanup.done = &m_done;
            m_go.Wait();
        }

    private:
        std::atomic<bool>& m_done;
        Gate& m_go;
    };
    // Handed off while running, and one destroying itself at the end of its run.
    for (const bool handedOff : {true, false}) {
        SCOPED_TRACE(handedOff ? "handed off" : "destroys itself");
        std::atomic<bool> done { false };
        Gate go;
        if (handedOff) {
            auto worker = std::make_unique<LeavesCleanup>(done, go);
            ASSERT_TRUE(worker->Start());
            CThread::HandOff(std::move(worker));
            go.Open();
        } else {
            class SelfEnding : public LeavesCleanup {
            public:
                SelfEnding(std::atomic<bool>& done, Gate& go, Gate& gone) : LeavesCleanup(done, go), m_gone(gone) {}
            protected:
                void Run() override
                {
                    LeavesCleanup::Run();
                    Gate& gone = m_gone;
                    delete this;
                    gone.Open();
                }
            private:
                Gate& m_gone;
            };
            Gate gone;
            ASSERT_TRUE((new SelfEnding(done, go, gone))->Start());
            go.Open();
            gone.Wait();   // its run is over, its clean-up may not be
        }
        EXPECT_TRUE(WaitForHandedOffWorkers(CThread::kWaitForever));
        EXPECT_TRUE(done) << "the wait ended before the thread was gone";
    }
}

TEST(ThreadDeathTest, TheProgramEndsBeforeWhatAStillRunningWorkerWritesIntoIsGone)
{
    // A handed-off worker that has not ended within the wait at the end of the
    // program: the static data it writes into is torn down only if the program
    // goes on to the end of main(). The data's destructor lets the worker run
    // and waits: the worker ends the process with its own code when it finds
    // the data being destroyed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static Gate* const release = new Gate;
            struct Data {
                std::atomic<bool> alive { true };
                ~Data()
                {
                    alive = false;
                    release->Open();
                    Gate().Wait();   // until the worker ends the process
                }
            };
            static Data data;
            class Writer : public CThread {
            protected:
                void Run() override
                {
                    release->Wait();
                    if (!data.alive)
                        std::_Exit(3);
                }
            };
            auto writer = std::make_unique<Writer>();
            if (!writer->Start())
                std::_Exit(4);
            CThread::HandOff(std::move(writer));
            std::exit(EndOnceHandedOffWorkersAreDone(0, 10));
        },
        ::testing::ExitedWithCode(0), "");
}
