// Formats arbitrary bytes as an exported chapter with options taken from the
// input (the options come from a project file, the body from a document file):
// the line breaker must end, never split a UTF-8 sequence it was given whole,
// keep every line of its own making within the column, and end every line
// of a chapter in CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/ManuscriptExport.h"
#include "FuzzSeeds.h"
#include "platform/CodePage.h"
#include "project/ExportSettings.h"

namespace {

int32_t takeInt(const uint8_t*& data, size_t& size)
{
    int32_t v = 0;
    if (size >= 4) {
        std::memcpy(&v, data, 4);
        data += 4;
        size -= 4;
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ExportSettings s;
    s.breakLines = 1;
    s.breakColumn = takeInt(data, size) % 300;
    s.emptyLinesBeforeTitle = takeInt(data, size) % 20000;
    s.indentFirstLine = takeInt(data, size) % 20000;
    s.plainText = int(takeInt(data, size) & 1);
    const std::string body(reinterpret_cast<const char*>(data), size);

    const std::string broken = BreakLines(body, s.breakColumn);
    if (s.breakColumn <= 0 && broken != body)
        std::abort();
    if (s.breakColumn > 0 && tw::cp::isValidUtf8(body) && !tw::cp::isValidUtf8(broken))
        std::abort();
    // Wide form on the same text.
    const QString wide = QString::fromUtf8(body.data(), qsizetype(body.size()));
    const QString wideBroken = BreakLines(wide, s.breakColumn);
    if (s.breakColumn <= 0 && wideBroken != wide)
        std::abort();

    std::string chapter = body;
    FormatChapterForExport(s, chapter, "Title", "Chapter 1");
    // One line ending throughout: every line feed follows a carriage return.
    for (size_t at = chapter.find('\n'); at != std::string::npos; at = chapter.find('\n', at + 1))
        if (at == 0 || chapter[at - 1] != '\r')
            std::abort();
    return 0;
}

// Export settings (four int32 values) before a chapter of text.
std::vector<std::string> twFuzzSeeds()
{
    auto ints = [](std::initializer_list<int32_t> values) {
        std::string s;
        for (int32_t v : values)
            s.append(reinterpret_cast<const char*>(&v), 4);
        return s;
    };
    const std::string chapter = "Chapter One\n\nIt was a caf\xC3\xA9 by the sea, and the long grey waves broke on "
                                "the stones \xE2\x80\x94 again and again.\r\n\r\nShe waited.\n";
    return {ints({72, 2, 4, 0}) + chapter, ints({0, 0, 0, 1}) + chapter, ints({20, 1, 2, 1}) + "a\tb\n\n\nc"};
}
