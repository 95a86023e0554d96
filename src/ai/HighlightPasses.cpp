#include "ai/HighlightPasses.h"

#include <string>

#include "ai/TextRenderer.h"

namespace tw {
namespace {

// The codes a pass reads, taken from the renderer a stretch at a time (one
// short hold of its lock for each), so that a pass holds the lock for a
// small part of its time. A code beyond the cells is 0; the cell count is
// the one seen at the last stretch read.
class Codes {
public:
    explicit Codes(TextRenderer& r) : m_r(r), m_count(r.GetCellCountLocked()) {}

    char16_t operator()(uint64_t i)
    {
        if (i < m_base || i >= m_base + m_length) {
            // Backward walks get the stretch before the code, forward ones the stretch after it.
            fill(i < m_base ? (i + kBack >= kStretch ? i + kBack + 1 - kStretch : 0) : (i >= kBack ? i - kBack : 0));
            if (i < m_base || i >= m_base + m_length)
                return 0;
        }
        return m_codes[i - m_base];
    }
    uint64_t count() const { return m_count; }
    // Rewrites a code in the renderer (when it still is the expected one) and here.
    void replace(uint64_t i, char16_t expected, char16_t code)
    {
        m_r.ReplaceCellCode(i, expected, code);
        if (i >= m_base && i < m_base + m_length && m_codes[i - m_base] == expected)
            m_codes[i - m_base] = code;
    }

private:
    static constexpr uint64_t kStretch = 2048;
    static constexpr uint64_t kBack = 64;

    void fill(uint64_t base)
    {
        size_t count = 0;
        m_base = base;
        m_length = m_r.CopyCellCodes(base, kStretch, m_codes, &count);
        m_count = count;
    }

    TextRenderer& m_r;
    uint64_t m_count;
    char16_t m_codes[kStretch];
    uint64_t m_base = 0;
    uint64_t m_length = 0;
};

bool isWordSeparator(char16_t c)
{
    switch (c) {
    case '!': case '"': case '$': case '\'': case '(': case ')': case '*': case '+': case ',': case '-':
    case '.': case '/': case ':': case ';': case '<': case '=': case '>': case '?': case '@': case '[':
    case '\\': case ']': case '^': case '{': case '|': case '}': case '~':
    case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x2026:
    case 0x00AB: case 0x00BB:
        return true;
    default:
        return isSpaceCode(c);
    }
}

// Moves first back to its line's start and last forward to its line's end.
void widenToLines(Codes& code, uint64_t n, uint64_t& first, uint64_t& last)
{
    while (first > 0 && code(first - 1) != kLineFeed)
        --first;
    while (last + 1 < n && code(last + 1) != kLineFeed)
        ++last;
}

// The common start of the line-wide passes: nothing to do for a switched-off
// pass or an empty range; otherwise the range grows to whole lines and the
// pass's own colour is taken off it.
bool startLinePass(TextRenderer& r, Codes& code, uint8_t id, uint64_t& first, uint64_t& last)
{
    const uint64_t n = code.count();
    if (id == 0 || first >= last || first >= n)
        return false;
    widenToLines(code, n, first, last);
    r.ReplaceHighlight(first, last, 0, id);
    return true;
}

bool sameText(const std::u16string& run, const QString& text)
{
    if (run.size() != size_t(text.size()))
        return false;
    return std::char_traits<char16_t>::compare(run.data(), reinterpret_cast<const char16_t*>(text.utf16()),
                                               run.size()) == 0;
}

} // namespace

void HighlightWords(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last)
{
    Codes code(r);
    const uint64_t n = code.count();
    if (first >= last || first >= n)
        return;
    auto space = [&](uint64_t i) { return isSpaceCode(code(i)); };
    // The words the range touches, and one more word on each side.
    if (first > 0)
        while (first > 0 && !space(first - 1))
            --first;
    while (last + 1 < n && !space(last + 1))
        ++last;
    if (first > 0) {
        --first;
        if (first != 0)
            while (first > 0 && !space(first - 1))
                --first;
    }
    if (last + 1 < n) {
        ++last;
        while (last + 1 < n && !space(last + 1))
            ++last;
    }
    r.FillHighlight(first, last, 0);
    if (rules.words.empty())
        return;

    // Whole words: runs between separators, never the end marker.
    const uint64_t scanEnd = std::min<uint64_t>(last, n >= 2 ? n - 2 : 0);
    std::u16string run;
    uint64_t runStart = first;
    auto paintRun = [&](uint64_t runEnd) {
        for (const HighlightEntry& e : rules.words)
            if (sameText(run, e.text)) {
                r.FillHighlight(runStart, runEnd, e.id);
                break;
            }
    };
    for (uint64_t i = first; i <= scanEnd && n >= 2; ++i) {
        if (r.HighlightStopRequested())
            return;
        const char16_t c = code(i);
        if (c == kEndMarker)
            break;
        if (isWordSeparator(c)) {
            if (!run.empty())
                paintRun(i - 1);
            run.clear();
            continue;
        }
        if (run.empty())
            runStart = i;
        run.push_back(c);
    }
    if (!run.empty())
        paintRun(runStart + run.size() - 1);

    // Phrases: anywhere, also inside words.
    if (first >= last)
        return;
    for (const HighlightEntry& e : rules.phrases) {
        const uint64_t L = uint64_t(e.text.size());
        if (L == 0)
            continue;
        uint64_t p = first;
        while (p <= last && p < n) {
            if (r.HighlightStopRequested())
                return;
            uint64_t i = 0;
            while (i < L && p + i <= last && code(p + i) == e.text[qsizetype(i)].unicode())
                ++i;
            if (i == L) {
                r.FillHighlight(p, p + L - 1, e.id);
                p += L;
            } else {
                ++p;
            }
        }
    }
}

void HighlightQuotes(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last)
{
    const uint8_t id = rules.quoteId;
    Codes code(r);
    if (!startLinePass(r, code, id, first, last))
        return;
    bool inside = false;
    uint64_t start = 0;
    char16_t opener = 0;
    for (uint64_t i = first; i <= last && i < code.count(); ++i) {
        if (r.HighlightStopRequested())
            return;
        const char16_t c = code(i);
        if (c == kLineFeed) {
            inside = false;
            continue;
        }
        if (i > 0 && code(i - 1) == u'\\')
            continue;
        if (!inside) {
            if (c == u'"' || c == 0x201C || c == 0x2018) {
                inside = true;
                start = i;
                opener = c;
            }
            continue;
        }
        if (c != u'"' && c != 0x201D && c != 0x2019)
            continue;
        r.ReplaceHighlight(start, i, id, 0);
        inside = false;
        char16_t open = 0, close = 0;
        switch (rules.quoteMode) {
        case 1: open = 0x201C; close = 0x201D; break;
        case 2: open = u'"'; close = u'"'; break;
        case 3: open = 0x2018; close = 0x2019; break;
        default: break;
        }
        if (open != 0) {
            code.replace(start, opener, open);
            code.replace(i, c, close);
        }
    }
}

void HighlightEmphasis(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last)
{
    const uint8_t italic = rules.italicId;
    const uint8_t bold = rules.boldId;
    if (italic == 0 && bold == 0)
        return;
    Codes code(r);
    const uint64_t n = code.count();
    if (first >= last || first >= n)
        return;
    widenToLines(code, n, first, last);
    if (italic)
        r.ReplaceHighlight(first, last, 0, italic);
    if (bold)
        r.ReplaceHighlight(first, last, 0, bold);
    bool italicOpen = false, boldOpen = false;
    uint64_t italicStart = 0, boldStart = 0;
    uint64_t i = first;
    while (i <= last && i < n) {
        if (r.HighlightStopRequested())
            return;
        if (code(i) != u'*' || (i > 0 && code(i - 1) == u'\\')) {
            ++i;
            continue;
        }
        const bool doubled = i + 1 < n && code(i + 1) == u'*';
        if (doubled && bold) {
            if (boldOpen) {
                r.ReplaceHighlight(boldStart, i + 1, bold, 0);
                boldOpen = false;
                i += 2;
            } else if (i + 2 < n && !isSpaceCode(code(i + 2))) {
                boldOpen = true;
                boldStart = i;
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        if (italic) {
            if (italicOpen) {
                r.ReplaceHighlight(italicStart, i, italic, 0);
                italicOpen = false;
            } else if (i + 1 < n && !isSpaceCode(code(i + 1))) {
                italicOpen = true;
                italicStart = i;
            }
        }
        ++i;
    }
}

void HighlightComments(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last)
{
    const uint8_t id = rules.commentId;
    Codes code(r);
    if (!startLinePass(r, code, id, first, last))
        return;
    const uint64_t n = code.count();
    bool inside = false;
    uint64_t start = 0;
    for (uint64_t i = first; i <= last && i + 1 < n; ++i) {
        if (r.HighlightStopRequested())
            return;
        const char16_t c = code(i);
        if (!inside) {
            if (c == u'/' && code(i + 1) == u'/' && !(i > 0 && code(i - 1) == u':')) {
                inside = true;
                start = i;
                ++i;
            }
        } else if (c == kLineFeed) {
            if (i > start)
                r.ReplaceHighlight(start, i - 1, id, 0);
            inside = false;
        }
    }
    if (inside)
        r.ReplaceHighlight(start, last, id, 0);
}

void HighlightUrls(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last)
{
    static const QString prefixes[] = {QStringLiteral("http://"), QStringLiteral("https://"),
                                       QStringLiteral("ftp://"), QStringLiteral("file://")};
    const uint8_t id = rules.urlId;
    Codes code(r);
    if (!startLinePass(r, code, id, first, last))
        return;
    const uint64_t n = code.count();
    bool inside = false;
    uint64_t start = 0;
    uint64_t i = first;
    while (i <= last && i + 1 < n) {
        if (r.HighlightStopRequested())
            return;
        if (!inside) {
            bool matched = false;
            for (const QString& prefix : prefixes) {
                const uint64_t L = uint64_t(prefix.size());
                if (i + L > n - 1)
                    continue;
                uint64_t k = 0;
                while (k < L && code(i + k) == prefix[qsizetype(k)].unicode())
                    ++k;
                if (k == L) {
                    inside = true;
                    start = i;
                    i += L;
                    matched = true;
                    break;
                }
            }
            if (!matched)
                ++i;
            continue;
        }
        const char16_t c = code(i);
        if (c == u'\t' || c == kLineFeed || c == u' ' || c == u'"' || c == u')' || c == u'>' || c == u']') {
            r.ReplaceHighlight(start, i - 1, id, 0);
            inside = false;
        }
        ++i;
    }
    if (inside)
        r.ReplaceHighlight(start, last, id, 0);
}

void RunHighlightPasses(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last)
{
    HighlightWords(rules, r, first, last);
    if (rules.quoteId)
        HighlightQuotes(rules, r, first, last);
    if (rules.italicId || rules.boldId)
        HighlightEmphasis(rules, r, first, last);
    if (rules.commentId)
        HighlightComments(rules, r, first, last);
    if (rules.urlId)
        HighlightUrls(rules, r, first, last);
}

} // namespace tw
