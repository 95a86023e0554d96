// A large array that is done growing gives back the memory past its end,
// keeps what it holds, and grows again as before.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "assistants/LargeArray.h"

namespace {

// How many of the pages in [from, to) are in memory.
size_t residentPages(const char* from, const char* to)
{
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(from) / page * page;
    const auto end = (reinterpret_cast<uintptr_t>(to) + page - 1) / page * page;
    if (end <= start)
        return 0;
    std::vector<unsigned char> in((end - start) / page);
    if (mincore(reinterpret_cast<void*>(start), end - start, in.data()) != 0)
        return size_t(-1);
    size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

} // namespace

TEST(LargeArray, ShrinkGivesBackThePagesPastTheEndAndKeepsTheElements)
{
    constexpr size_t kMB = size_t(1) << 20;
    const struct {
        size_t room;   // bytes reserved and written whole
        size_t used;   // bytes kept
    } cases[] = {
        {2 * kMB, 3 * kMB / 2},      // the end in the one 2 MB stretch
        {4 * kMB, 3 * kMB},          // the end in the second stretch
        {6 * kMB, 2 * kMB + 4096},   // just past a whole stretch
        {4 * kMB, 2 * kMB},          // on a stretch's end
        {3 * kMB, 1 * kMB + 100},    // a stretch partly used, not aligned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " used " << c.used);
        tw::LargeVector<uint32_t> v;
        v.resize(c.room / 4);   // every page written
        const size_t n = c.used / 4;
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint32_t(i * 2654435761u);
        v.resize(n);
        tw::shrinkToFit(v);
        ASSERT_EQ(v.size(), n);
        for (size_t i = 0; i < n; ++i)
            if (v[i] != uint32_t(i * 2654435761u))
                FAIL() << "element " << i << " changed";
        // Nothing past the page the last element ends in stays in memory.
        const char* end = reinterpret_cast<const char*>(v.data() + n);
        const char* roomEnd = reinterpret_cast<const char*>(v.data() + v.capacity());
        const auto page = size_t(sysconf(_SC_PAGESIZE));
        const char* nextPage = reinterpret_cast<const char*>((reinterpret_cast<uintptr_t>(end) + page - 1) / page * page);
        EXPECT_EQ(residentPages(nextPage, roomEnd), 0u);
        // It grows again, past the room it had, keeping what it held.
        for (size_t i = n; i < c.room / 4 + 1000; ++i)
            v.push_back(uint32_t(i * 2654435761u));
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] != uint32_t(i * 2654435761u))
                FAIL() << "element " << i << " wrong after growing";
    }
}
