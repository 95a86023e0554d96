#pragma once
// One piece of long work of a window, done on a worker thread: the window
// hands the work its inputs by value, the work reports how far it is and
// reads the stop flag, and the window takes the result once the worker has
// ended (see controls/JobProgress.h for the window's side). The work touches
// no window and no data the window thread changes meanwhile.
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/Thread.h"

class CJob : public CThread {
public:
    using Work = std::function<void(CJob& job)>;

    explicit CJob(Work work) : m_work(std::move(work)) {}
    ~CJob() override { Stop(kWaitForever); }   // Run() uses our members

    // Worker: how much of how much is done (any units; total 0: unknown).
    void SetProgress(int64_t done, int64_t total)
    {
        m_total.store(total);
        m_done.store(done);
    }
    int64_t Done() const { return m_done.load(); }
    int64_t Total() const { return m_total.load(); }

    // Raises the stop flag without waiting; the work ends at its next look.
    void RequestStop() { m_bStop.store(true); }
    // Runs the work on the calling thread (when no worker could be started).
    void RunHere() { Run(); }

private:
    void Run() override
    {
        if (m_work)
            m_work(*this);
    }

    Work m_work;
    std::atomic<int64_t> m_done{0};
    std::atomic<int64_t> m_total{0};
};
