#pragma once
// Memory of many megabytes (a book's arrays, a large picture's pixels) in
// 2 MB pages where the system offers them: a first touch of fresh memory then
// costs one fault per 2 MB instead of one per 4 KB, or is mapped ahead by
// another thread. Only hints and mappings; what the memory holds is never
// changed. Any thread.
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Cores.h"

namespace tw {

// The size of a 2 MB page.
inline constexpr size_t kLargeArrayBytes = size_t(2) << 20;
// From this size on an array is mapped on its own, on a 2 MB boundary: the
// 2 MB stretches it fills come as 2 MB pages (one fault instead of hundreds),
// the rest after the last whole stretch in 4 KB pages, so that an array takes
// no more than its own size rounded up to 4 KB.
inline constexpr size_t kLargeArrayMinBytes = size_t(1) << 20;

// The bytes an array of the given size is mapped with: its size rounded up to 4 KB.
inline size_t largeArrayMapping(size_t bytes)
{
    return (bytes + 4095) & ~size_t(4095);
}

// Memory for at least kLargeArrayMinBytes, aligned on 2 MB; throws std::bad_alloc.
inline void* allocateLargeArray(size_t bytes)
{
    const size_t size = largeArrayMapping(bytes);
    // Mapped with room to align, and the rest given back.
    const size_t mapped = size + kLargeArrayBytes;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kLargeArrayBytes - 1) & ~uintptr_t(kLargeArrayBytes - 1);
    if (aligned > start)
        ::munmap(p, aligned - start);
    if (const size_t tail = start + mapped - (aligned + size))
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    // A hint: without 2 MB pages the memory is the same, only slower to
    // touch. The system gives them only to the 2 MB stretches that lie wholly
    // inside the mapping.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

inline void freeLargeArray(void* p, size_t bytes)
{
    ::munmap(p, largeArrayMapping(bytes));
}

// Gives the pages of an array from allocateLargeArray (mapped for `bytes`)
// that lie past its first `used` bytes back to the system, and keeps the 2 MB
// stretch that `used` ends in out of 2 MB pages, so that neither comes back
// while the array is not written there. What the first `used` bytes hold
// stays; a later write past them finds zeroed memory.
inline void trimLargeArray(void* p, size_t bytes, size_t used)
{
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t end = start + largeArrayMapping(bytes);
    const uintptr_t keep = start + largeArrayMapping(used);
    const uintptr_t stretch = (start + used) & ~uintptr_t(kLargeArrayBytes - 1);
    if (stretch < end && start + used > stretch)
        ::madvise(reinterpret_cast<void*>(stretch), end - stretch, MADV_NOHUGEPAGE);
    if (keep < end)
        ::madvise(reinterpret_cast<void*>(keep), end - keep, MADV_DONTNEED);
}

// For memory from elsewhere (a string's buffer, a block from the heap) about
// to be written the first time: the 2 MB stretches that lie wholly inside it
// may come as 2 MB pages. Only a hint; what the memory holds is not changed.
inline void adviseLargePages(void* p, size_t bytes)
{
    const auto start = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095);
    const uintptr_t end = reinterpret_cast<uintptr_t>(p) + bytes;
    if (bytes >= kLargeArrayBytes)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Gives the pages the heaps hold free back to the system (every thread's
// heap, each locked in turn for a moment): after work that freed megabytes it
// only passed through, which would otherwise still count as the program's.
inline void giveBackFreedMemory()
{
    ::malloc_trim(0);
}

// While a large buffer is written front to back (a picture read row by row),
// another thread has the kernel map and zero its pages ahead of the writer
// (what they hold is not touched): the first write to each page then costs
// the writing thread nothing. The buffer may be several stretches, mapped in
// the order given. Below 64 MB in all, or with one processor, it does nothing.
class PrefaultAhead {
public:
    struct Stretch {
        uint8_t* start = nullptr;
        size_t bytes = 0;
    };
    PrefaultAhead(uint8_t* buffer, size_t bytes) : PrefaultAhead(std::vector<Stretch>{{buffer, bytes}}) {}
    explicit PrefaultAhead(std::vector<Stretch> stretches)
    {
        constexpr size_t kFrom = size_t(64) << 20;
        size_t total = 0;
        for (const Stretch& s : stretches)
            total += s.bytes;
        if (total < kFrom || usableCores() < 2)
            return;
        try {
            m_thread = std::thread([this, stretches = std::move(stretches)] {
                constexpr size_t kStep = size_t(2) << 20;
                for (const Stretch& s : stretches) {
                    auto at = (reinterpret_cast<uintptr_t>(s.start) + 4095) & ~uintptr_t(4095);
                    const uintptr_t end = (reinterpret_cast<uintptr_t>(s.start) + s.bytes) & ~uintptr_t(4095);
                    for (; at < end; at += kStep) {
                        if (m_stop.load(std::memory_order_relaxed))
                            return;
                        if (::madvise(reinterpret_cast<void*>(at), std::min<uintptr_t>(kStep, end - at),
                                      MADV_POPULATE_WRITE) != 0)
                            return;   // not offered here: each page comes at its first write
                    }
                }
            });
        } catch (const std::system_error&) {
        }
    }
    PrefaultAhead(const PrefaultAhead&) = delete;
    PrefaultAhead& operator=(const PrefaultAhead&) = delete;
    ~PrefaultAhead()
    {
        m_stop.store(true, std::memory_order_relaxed);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tw
