#pragma once
// A worker about to make a great many small allocations (a sheet's cells read
// from a file, each cell and each text its own block) asks for their room at
// once. The C library gives each thread a heap of its own, and a fresh one
// grows a page at a time, each step a system call that also holds up the
// other threads' page faults: a sheet of 30,000 rows took some 28,000 of
// them. Room asked for beforehand is taken in a few large steps and left
// free, and the allocations that follow are carved out of it. Nothing of it
// is written but one word every 96 KB; a room of many megabytes has its
// pages mapped by another thread meanwhile (PrefaultAhead), ahead of the
// allocations that fill it, so the room asked for should be about what the
// work takes. Any thread; the room is the calling thread's.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/LargePages.h"

namespace tw {

class HeapRoom {
public:
    // Makes room for about bytes of small allocations in the calling
    // thread's heap (nothing where the C library has no such heaps).
    explicit HeapRoom(size_t bytes);
    // Lets go of the block that holds the room in place.
    ~HeapRoom();
    HeapRoom(const HeapRoom&) = delete;
    HeapRoom& operator=(const HeapRoom&) = delete;

private:
    void* m_keep = nullptr;
    std::unique_ptr<PrefaultAhead> m_ahead;
};

} // namespace tw
