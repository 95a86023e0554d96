#include "editor/SpaceRuns.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tw::editor {

bool HasRightToLeft(std::string_view utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n; ++i) {
        // Eight ASCII bytes at a time: a paragraph of a megabyte is asked
        // about at every key typed into it.
        while (i + 8 <= n) {
            uint64_t eight = 0;
            std::memcpy(&eight, p + i, sizeof eight);
            if (eight & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (b < 0xD6)
            continue;
        if (b <= 0xDF)
            return true;   // U+0580 to U+07FF: Hebrew, Arabic, Syriac, Thaana, NKo
        const unsigned char c = i + 1 < n ? p[i + 1] : 0;
        const unsigned char d = i + 2 < n ? p[i + 2] : 0;
        if (b == 0xE0 && c >= 0xA0 && c <= 0xA3)
            return true;   // U+0800 to U+08FF: Samaritan, Mandaic, Arabic extended
        if (b == 0xE2 && c == 0x80 && (d == 0x8E || d == 0x8F || (d >= 0xAA && d <= 0xAE)))
            return true;   // marks, embeddings and overrides
        if (b == 0xE2 && c == 0x81 && d >= 0xA6 && d <= 0xA9)
            return true;   // isolates
        if (b == 0xEF && c >= 0xAC && c <= 0xBB)
            return true;   // U+FB00 to U+FEFF: presentation forms
        if (b == 0xF0 && (c == 0x90 || c == 0x9E))
            return true;   // right-to-left scripts beyond the first plane
    }
    return false;
}

void SpaceRunStyles(std::string_view lines, size_t from, size_t to, char spaceStyle, std::string& styles)
{
    styles.assign(to - from, char(0));
    for (size_t lineStart = 0; lineStart < to;) {
        size_t lineEnd = lines.find('\n', lineStart);
        lineEnd = lineEnd == std::string_view::npos ? lines.size() : lineEnd + 1;
        if (lineEnd > from && !HasRightToLeft(lines.substr(lineStart, lineEnd - lineStart))) {
            for (size_t i = std::max(lineStart, from); i < std::min(lineEnd, to); ++i)
                if (lines[i] == ' ')
                    styles[i - from] = spaceStyle;
        }
        lineStart = lineEnd;
    }
}

} // namespace tw::editor
