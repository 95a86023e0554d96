#include "core/Disposal.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/Thread.h"

namespace tw {
namespace {

// The worker lives as long as the process: it waits for work, and what is
// still queued when the process ends is left to the system.
class Freeing : public CThread {
public:
    Freeing() { m_started = Start(); }

    void Add(std::function<void()> release)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(release));
            ++m_added;
        }
        m_wake.notify_all();
        if (!m_started)
            Drain();   // no worker: freed here rather than never
    }

    void WaitUntilEmpty()
    {
        std::unique_lock lock(m_mutex);
        const uint64_t target = m_added;
        m_done.wait(lock, [&] { return m_freed >= target || !m_started; });
    }

private:
    void Run() override
    {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            Release(next);
        }
    }

    void Drain()
    {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty())
                    return;
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            Release(next);
        }
    }

    // Runs one release, lets go of what it held, and counts it freed.
    void Release(std::function<void()>& next)
    {
        next();
        next = nullptr;
        {
            std::lock_guard lock(m_mutex);
            ++m_freed;
        }
        m_done.notify_all();
    }

    bool m_started = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_queue;
    uint64_t m_added = 0;
    uint64_t m_freed = 0;
};

Freeing& freeing()
{
    static Freeing* worker = new Freeing;
    return *worker;
}

} // namespace

void FreeOnWorker(std::function<void()> release)
{
    if (release)
        freeing().Add(std::move(release));
}

void WaitForFreeing()
{
    freeing().WaitUntilEmpty();
}

} // namespace tw
