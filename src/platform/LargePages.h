#pragma once
// Memory of many megabytes (a book's arrays, a large picture's pixels) in
// 2 MB pages where the system offers them: a first touch of fresh memory then
// costs one fault per 2 MB instead of one per 4 KB. Only hints and mappings;
// what the memory holds is never changed. Any thread.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace tw {

// What an array of at least kLargeArrayBytes takes: whole 2 MB pages.
inline constexpr size_t kLargeArrayBytes = size_t(2) << 20;
// From this size on an array is mapped so too, rounded up to whole 2 MB
// pages: one fault instead of hundreds for at most as much room again.
inline constexpr size_t kLargeArrayMinBytes = size_t(1) << 20;

inline size_t largeArrayMapping(size_t bytes)
{
    return (bytes + kLargeArrayBytes - 1) & ~(kLargeArrayBytes - 1);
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
    // A hint: without 2 MB pages the memory is the same, only slower to touch.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

inline void freeLargeArray(void* p, size_t bytes)
{
    ::munmap(p, largeArrayMapping(bytes));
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

} // namespace tw
