#pragma once
// Freeing a large structure (a sheet of hundreds of thousands of cells, each
// its own allocation) takes longer than the window thread may stall: its last
// owner hands it here and a worker frees it. The structure must hold nothing
// that belongs to a thread (no QObject, no widget); once handed over it is
// never touched again.
#include <functional>
#include <memory>
#include <utility>

namespace tw {

// Runs release on the freeing worker, after what was handed over before it
// (on the calling thread when no worker could be started). Any thread.
void FreeOnWorker(std::function<void()> release);

template <typename T>
void FreeOnWorker(T&& value)
{
    auto holder = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    FreeOnWorker(std::function<void()>([holder]() mutable { holder.reset(); }));
}

// Waits until everything handed over so far is freed (tests and benchmarks).
void WaitForFreeing();

} // namespace tw
