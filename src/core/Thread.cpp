#include "core/Thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <functional>

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include "platform/ThreadPriority.h"

namespace {

using Clock = std::chrono::steady_clock;

// Workers signal here when they end, so that waiters wake at once. Never
// destroyed: a worker handed off may end while the program winds down.
struct EndSignal {
    std::mutex mutex;
    std::condition_variable signal;
    std::atomic<int> handedOff { 0 };   // handed-off workers whose thread has not ended
    std::atomic<int> unjoined { 0 };    // threads of destroyed workers not yet gone
};
EndSignal& ends()
{
    static EndSignal* e = new EndSignal;
    return *e;
}

// Joins the threads of workers destroyed on their own thread (handed off, or
// ending their own run). Such a thread still has its own clean-up to do after
// the worker is gone, the libraries' thread data among it; the program's end
// waits until it is over, or that clean-up would run into the libraries being
// torn down. Never destroyed, like the end signal; it touches no library.
class Reaper {
public:
    // False when no joining thread could be started: the caller detaches.
    bool Take(std::thread& t)
    {
        std::lock_guard g(m_mutex);
        if (!m_started) {
            try {
                std::thread([this] { Loop(); }).detach();
            } catch (const std::system_error&) {
                return false;
            }
            m_started = true;
        }
        {
            std::lock_guard e(ends().mutex);
            ++ends().unjoined;
        }
        m_threads.push_back(std::move(t));
        m_more.notify_one();
        return true;
    }

private:
    void Loop()
    {
        for (;;) {
            std::thread t;
            {
                std::unique_lock g(m_mutex);
                m_more.wait(g, [this] { return !m_threads.empty(); });
                t = std::move(m_threads.front());
                m_threads.pop_front();
            }
            t.join();
            {
                std::lock_guard e(ends().mutex);
                --ends().unjoined;
            }
            ends().signal.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_more;
    std::deque<std::thread> m_threads;
    bool m_started = false;
};
Reaper& reaper()
{
    static Reaper* r = new Reaper;
    return *r;
}

// How long a waiter on the user-interface thread sleeps between two rounds of
// event dispatching.
constexpr auto kPumpSlice = std::chrono::milliseconds(5);

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Waits until done() holds or timeoutMs has passed (kWaitForever: no limit),
// dispatching the events of the user-interface thread when called on it and
// pump is set. Returns done() at the end.
bool waitFor(const std::function<bool()>& done, unsigned timeoutMs, bool pump)
{
    pump = pump && onUiThread();
    const auto start = Clock::now();
    const auto limit = std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        auto slice = pump ? std::chrono::duration_cast<Clock::duration>(kPumpSlice) : Clock::duration::max();
        if (timeoutMs != CThread::kWaitForever) {
            const auto elapsed = Clock::now() - start;
            if (elapsed >= limit)
                return done();
            slice = std::min(slice, std::chrono::duration_cast<Clock::duration>(limit - elapsed));
        }
        if (pump)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::unique_lock lk(ends().mutex);
        if (slice == Clock::duration::max())
            ends().signal.wait(lk, done);
        else
            ends().signal.wait_for(lk, slice, done);
    }
}

} // namespace

CThread::CThread() = default;

CThread::~CThread()
{
    m_bStop.store(true);
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        // Destroyed from its own Run() or handed off: the thread cannot wait
        // for itself, and touches nothing of the object from here on.
        if (!reaper().Take(m_thread))
            m_thread.detach();
        return;
    }
    if (m_thread.joinable())
        m_thread.join();
}

void CThread::joinIfEnded()
{
    if (m_thread.joinable() && !m_state->running.load() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CThread::Start()
{
    if (m_state->running.load() && !Stop())
        return false;
    joinIfEnded();
    if (m_thread.joinable())
        return false; // called from the worker itself
    m_bStop.store(false);
    {
        std::lock_guard g(m_state->mutex);
        m_state->runReturned = false;
    }
    m_state->running.store(true);
    try {
        m_thread = std::thread([this, state = m_state] {
            // The window thread comes first when both want a processor.
            tw::makeThisThreadBackground();
            try {
                Run();
            } catch (const std::exception& e) {
                qWarning("A background task ended with an error: %s", e.what());
            } catch (...) {
                qWarning("A background task ended with an unknown error");
            }
            bool handedOff = false;
            {
                std::lock_guard g(state->mutex);
                state->runReturned = true;
                handedOff = state->handedOff;
            }
            if (handedOff)
                delete this;   // detaches the thread (see the destructor)
            {
                std::lock_guard g(ends().mutex);
                state->running.store(false);
                if (handedOff)
                    --ends().handedOff;
            }
            // Nothing of this object may be touched from here on: the owner
            // may destroy it as soon as the flag is down.
            ends().signal.notify_all();
        });
    } catch (const std::system_error&) {
        m_state->running.store(false);
        return false;
    }
    return true;
}

bool CThread::Stop(unsigned timeoutMs)
{
    m_bStop.store(true);
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        return false;
    const bool ended = waitFor([state = m_state.get()] { return !state->running.load(); }, timeoutMs, true);
    if (ended)
        joinIfEnded();
    return ended;
}

void CThread::StopAndJoin()
{
    m_bStop.store(true);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void CThread::HandOff(std::unique_ptr<CThread> worker)
{
    if (!worker)
        return;
    {
        std::lock_guard g(worker->m_state->mutex);
        if (worker->m_thread.joinable() && !worker->m_state->runReturned) {
            worker->m_state->handedOff = true;
            std::lock_guard e(ends().mutex);
            ++ends().handedOff;
            (void)worker.release();
            return;
        }
    }
    worker.reset();   // not running: only the end of its thread is waited for
}

bool WaitForHandedOffWorkers(unsigned timeoutMs)
{
    return waitFor([] { return ends().handedOff.load() == 0 && ends().unjoined.load() == 0; }, timeoutMs, false);
}

int EndOnceHandedOffWorkersAreDone(int code, unsigned timeoutMs)
{
    if (WaitForHandedOffWorkers(timeoutMs))
        return code;
    qWarning("A background task was still running at the end of the program");
    std::fflush(nullptr);
    std::_Exit(code);
}

bool WaitForThreadExit(const CThread& thread, unsigned timeoutMs)
{
    if (timeoutMs == 0)
        return true;
    return !waitFor([state = thread.m_state.get()] { return !state->running.load(); }, timeoutMs, true);
}

CLock::CLock() : m_hMutex(std::make_unique<std::recursive_mutex>()) {}

CLock::CLock(std::nullptr_t) {}

CLock::~CLock() = default;

bool CLock::Lock()
{
    if (!m_hMutex)
        return false;
    if (!onUiThread()) {
        m_hMutex->lock();
        return true;
    }
    while (!m_hMutex->try_lock()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void CLock::Unlock()
{
    if (m_hMutex)
        m_hMutex->unlock();
}
