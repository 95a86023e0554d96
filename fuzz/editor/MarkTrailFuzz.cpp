// Reads arbitrary bytes as the changes a recovery copy followed for the marks
// of a side file it could not read: every input is taken whole or refused,
// never a crash, an overflow or an allocation the bytes do not back. One that
// is taken is stored again byte for byte, and moves marks into the text it
// ends at.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "editor/MarkTrail.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MarkTrail trail;
    if (!trail.Load(bytes))
        return 0;
    if (trail.Save() != bytes)
        std::abort();
    std::vector<int32_t> starts{0, 3, 100, 1 << 20, -4};
    std::vector<int32_t> ends{2, 50, 200, 1 << 29, 9};
    std::vector<int32_t> kinds{10, 10, 12, 14, 11};
    std::vector<int32_t> lines{0, 1, 7, 1 << 29, -1};
    trail.MoveMarkers(starts, ends, kinds);
    trail.MoveBookmarks(lines);
    if (starts.size() != ends.size() || starts.size() != kinds.size())
        std::abort();
    for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] < 0 || ends[i] <= starts[i] || ends[i] > trail.Length())
            std::abort();
    for (int32_t line : lines)
        if (line < 0)
            std::abort();
    return 0;
}

// Trails as the editor follows them: typing, a line break, removals across
// lines and of the whole text, marks taken off.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    MarkTrail trail;
    trail.Start(48, 4);
    seeds.push_back(trail.Save());
    MarkTrail::Around start;
    start.atLineStart = true;
    start.after = 'O';
    trail.Inserting(0, "A new line.\n", start);
    MarkTrail::Around inside;
    inside.line = 1;
    inside.before = 't';
    inside.after = ' ';
    trail.Inserting(20, "\r\n", inside);
    trail.Removing(10, "e.\nOne two", inside);
    seeds.push_back(trail.Save());
    // Markers taken off a range, a bookmark taken off a line, one of them undone.
    trail.MarkersTakenOff(1, 3, 20);
    trail.BookmarkTakenOff(2, 1);
    trail.TakingOffUndone(1);
    seeds.push_back(trail.Save());
    trail.Removing(0, std::string(size_t(trail.Length()), 'x'), MarkTrail::Around{});
    seeds.push_back(trail.Save());
    return seeds;
}
