#include "platform/HeapRoom.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tw {

namespace {

// Below the size from which the C library maps a block of its own, and below
// the size whose freeing makes it give memory back: the room stays in the heap.
constexpr size_t kBlock = 96 * 1024;
// More than this is not asked for at once.
constexpr size_t kMostRoom = size_t(512) << 20;
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

// The inside of a stretch of freed blocks holds nothing the library reads
// again (their headers went when they were joined into one free block): its
// whole 2 MB stretches are emptied and may come back as 2 MB pages on their
// first touch, one fault where there would be 512.
void emptyForLargePages(uintptr_t from, uintptr_t to)
{
    const uintptr_t start = (from + 4096 + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = to & ~(kLargePage - 1);
    if (end <= start)
        return;
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

} // namespace

HeapRoom::HeapRoom(size_t bytes)
{
#ifdef __GLIBC__
    // Only the C library's own allocator lays freed blocks out as this
    // expects: with another one in its place (a sanitizer, a preloaded
    // allocator) nothing is done.
    static const bool libraryHeap = [] {
        void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        const bool same = libc && ::dlsym(libc, "malloc") == reinterpret_cast<void*>(&std::malloc);
        if (libc)
            ::dlclose(libc);
        return same;
    }();
    if (!libraryHeap)
        return;
    bytes = bytes < kMostRoom ? bytes : kMostRoom;
    const size_t count = bytes / kBlock;
    if (count < 2)
        return;
    std::vector<void*> blocks;
    blocks.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        void* block = std::malloc(kBlock);
        if (!block)
            break;
        blocks.push_back(block);
    }
    if (blocks.empty())
        return;
    // The last block stays taken until the room is let go of: freed, it would
    // join the free room to the heap's unused end, and the library would
    // hand all of it back to the system at once.
    m_keep = blocks.back();
    blocks.pop_back();
    for (void* block : blocks)
        std::free(block);
    // The freed blocks lie in runs, one after another in each of the heap's
    // parts; the block that stays taken follows the last run.
    std::sort(blocks.begin(), blocks.end());
    std::vector<PrefaultAhead::Stretch> runs;
    size_t first = 0;
    for (size_t i = 1; i <= blocks.size(); ++i) {
        const auto previous = reinterpret_cast<uintptr_t>(blocks[i - 1]);
        if (i < blocks.size() && reinterpret_cast<uintptr_t>(blocks[i]) - previous <= kBlock + 64)
            continue;
        emptyForLargePages(reinterpret_cast<uintptr_t>(blocks[first]), previous);
        runs.push_back({static_cast<uint8_t*>(blocks[first]), previous + kBlock - reinterpret_cast<uintptr_t>(blocks[first])});
        first = i;
    }
    // The library carves small blocks out of the smallest free block that
    // holds them: the runs are filled smallest first.
    std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.bytes < b.bytes; });
    m_ahead = std::make_unique<PrefaultAhead>(std::move(runs));
#else
    (void)bytes;
#endif
}

HeapRoom::~HeapRoom()
{
    m_ahead.reset();   // the mapping ahead ends before the room may go back to the system
    std::free(m_keep);
}

} // namespace tw
