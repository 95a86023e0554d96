#include "core/Thread.h"

#include <chrono>
#include <condition_variable>
#include <functional>

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace {

using Clock = std::chrono::steady_clock;

// Workers signal here when they end, so that waiters wake at once.
std::mutex s_endMutex;
std::condition_variable s_endSignal;

// How long a waiter on the user-interface thread sleeps between two rounds of
// event dispatching.
constexpr auto kPumpSlice = std::chrono::milliseconds(5);

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Waits until done() holds or timeoutMs has passed (kWaitForever: no limit).
// Returns done() at the end.
bool waitPumping(const std::function<bool()>& done, unsigned timeoutMs)
{
    const bool pump = onUiThread();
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
        std::unique_lock lk(s_endMutex);
        if (slice == Clock::duration::max())
            s_endSignal.wait(lk, done);
        else
            s_endSignal.wait_for(lk, slice, done);
    }
}

} // namespace

CThread::CThread() = default;

CThread::~CThread()
{
    m_bStop.store(true);
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        // Destroyed from its own Run(): the thread cannot wait for itself.
        m_thread.detach();
        return;
    }
    waitPumping([this] { return !m_running->load(); }, kWaitForever);
    joinIfEnded();
}

void CThread::joinIfEnded()
{
    if (m_thread.joinable() && !m_running->load() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CThread::Start()
{
    if (m_running->load() && !Stop())
        return false;
    joinIfEnded();
    if (m_thread.joinable())
        return false; // called from the worker itself
    m_bStop.store(false);
    m_running->store(true);
    try {
        m_thread = std::thread([this, running = m_running] {
            try {
                Run();
            } catch (const std::exception& e) {
                qWarning("A background task ended with an error: %s", e.what());
            } catch (...) {
                qWarning("A background task ended with an unknown error");
            }
            {
                std::lock_guard g(s_endMutex);
                running->store(false);
            }
            // Nothing of this object may be touched from here on: the owner
            // may destroy it as soon as the flag is down.
            s_endSignal.notify_all();
        });
    } catch (const std::system_error&) {
        m_running->store(false);
        return false;
    }
    return true;
}

bool CThread::Stop(unsigned timeoutMs)
{
    m_bStop.store(true);
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        return false;
    const bool ended = waitPumping([this] { return !m_running->load(); }, timeoutMs);
    if (ended)
        joinIfEnded();
    return ended;
}

bool WaitForThreadExit(const CThread& thread, unsigned timeoutMs)
{
    if (timeoutMs == 0)
        return true;
    return !waitPumping([&thread] { return !thread.m_running->load(); }, timeoutMs);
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
