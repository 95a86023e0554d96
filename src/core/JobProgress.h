#pragma once
// What a long job on a worker thread shares with the window thread that waits
// for it: how far it is, and whether the user asked it to stop. The worker
// writes the percent and reads the stop request; the window thread does the
// opposite. No windows.
#include <atomic>

struct JobProgress {
    std::atomic<int> percent { -1 };     // 0..100; -1 while nothing can be said
    std::atomic<bool> stopRequested { false };

    void SetPercent(int p) { percent.store(p, std::memory_order_relaxed); }
    bool StopRequested() const { return stopRequested.load(std::memory_order_relaxed); }
};
