#pragma once
// Arrays of a book's size (the tokens, the index entries, the tables of a
// parse) in memory mapped in 2 MB pages where the system offers them: a first
// touch of fresh memory then costs one fault per 2 MB instead of one per
// 4 KB, which is much of what building an assistant used to cost. Smaller
// arrays come from the usual heap. No windows; any thread.
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "platform/LargePages.h"

namespace tw {

template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        if (bytes < kLargeArrayMinBytes)
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
        return static_cast<T*>(allocateLargeArray(bytes));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kLargeArrayMinBytes)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            freeLargeArray(p, bytes);
    }
    friend bool operator==(const LargeArrayAllocator&, const LargeArrayAllocator&) { return true; }
};

template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

// Gives back the room past the end, unless it is little (at most an eighth).
// An array in a mapping of its own gives its pages past the end back to the
// system where it is: copying it into fresh memory would hold both for a
// moment and cost more than the pages it frees. A smaller one is copied.
template <class T>
void shrinkToFit(LargeVector<T>& v)
{
    const size_t used = v.size() * sizeof(T), room = v.capacity() * sizeof(T);
    if (room >= kLargeArrayMinBytes) {
        trimLargeArray(v.data(), room, used);
        return;
    }
    if (room - used > room / 8)
        v.shrink_to_fit();
}

// Appends bytes (from outside v) with one copy: inserting a range into a
// vector with this allocator copies it a byte at a time.
inline void appendBytes(LargeVector<char>& v, std::string_view bytes)
{
    if (bytes.empty())
        return;
    const size_t at = v.size();
    v.resize(at + bytes.size());
    std::memcpy(v.data() + at, bytes.data(), bytes.size());
}

} // namespace tw
