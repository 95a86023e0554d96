/*
 * Works out one highlight id per cell for a run of whole lines, using a copy of the text's codes.
 * RunHighlightPasses zeroes the ids, lets words and phrases paint freely, then runs quotes,
 * emphasis, comments and addresses, which paint only cells whose id is still 0. The order of the
 * passes therefore decides which colour wins. Quote rewriting changes the copy and logs each
 * change, so the real cells can be updated afterwards. The ids have no storage until clearIds has
 * run, so it must come before any fill or replace.
 */
#include "ai/HighlightPasses.h"

#include <string>

#include "ai/TextRenderer.h"

namespace tw {

// Both ends are inclusive, and the line feed closing the final line stays outside unless last
// already sits on it. In "ab\ncd\nef", cells 3 to 4 give {3, 4}; cells 0 to 2 give {0, 4}, because
// a last on a line feed runs on through the next line.
std::pair<uint64_t, uint64_t> HighlightBuffer::LinesOf(const Cell* cells, uint64_t count, uint64_t first,
                                                       uint64_t last)
{
    // The inverted range {1, 0} is what empty() recognises. This test also catches a count of 0,
    // so count - 1 below cannot wrap.
    if (first >= last || first >= count)
        return {1, 0};
    last = std::min(last, count - 1);
    while (first > 0 && cells[first - 1].code != kLineFeed)
        --first;
    while (last + 1 < count && cells[last + 1].code != kLineFeed)
        ++last;
    return {first, last};
}

HighlightBuffer::HighlightBuffer(uint64_t count, uint64_t first, uint64_t last)
    : m_first(first), m_last(last), m_count(count)
{
    // An empty buffer keeps a size of 0, so code() answers 0 for every index and no storage is
    // allocated.
    if (empty())
        return;
    // The passes look one cell before and after the lines.
    m_base = first > 0 ? first - 1 : 0;
    m_size = std::min(last + 2, count) - m_base;
    m_codes.reset(new char16_t[m_size]);
}

HighlightBuffer::HighlightBuffer(const Cell* cells, uint64_t count, uint64_t first, uint64_t last)
    : HighlightBuffer(count, first, last)
{
    CopyCodes(cells, copyBegin(), copyEnd());
}

void HighlightBuffer::CopyCodes(const Cell* cells, uint64_t from, uint64_t to)
{
    // Clamping lets a caller pass any split of the text; a part wholly outside the held cells
    // leaves from >= to and copies nothing.
    from = std::max(from, copyBegin());
    to = std::min(to, copyEnd());
    for (uint64_t i = from; i < to; ++i)
        m_codes[i - m_base] = cells[i].code;
}

void HighlightBuffer::fill(uint64_t a, uint64_t b, uint8_t id)
{
    a = std::max(a, m_first);
    b = std::min(b, m_last);
    for (uint64_t i = a; i <= b && !empty(); ++i)
        m_ids[i - m_first] = id;
}

void HighlightBuffer::replace(uint64_t a, uint64_t b, uint8_t newId, uint8_t oldId)
{
    // The ends may come in either order; the swap has to precede the clamping, which assumes a is
    // the lower one.
    if (b < a)
        std::swap(a, b);
    a = std::max(a, m_first);
    b = std::min(b, m_last);
    for (uint64_t i = a; i <= b && !empty(); ++i)
        if (m_ids[i - m_first] == oldId)
            m_ids[i - m_first] = newId;
}

void HighlightBuffer::rewrite(uint64_t i, char16_t expected, char16_t code)
{
    // An index below m_base wraps to a huge unsigned value and fails the size test. A mark that
    // already has the wanted form is not logged.
    if (i - m_base >= m_size || m_codes[i - m_base] != expected || expected == code)
        return;
    m_codes[i - m_base] = code;
    m_rewrites.push_back({i, expected, code});
}

namespace {

// The underscore is not listed, so "user_tag" can form a single run and match its own entry
// instead of the one for "user".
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

// Nothing to do for a switched-off pass or an empty buffer; otherwise the
// pass's own colour is taken off the lines.
bool startLinePass(HighlightBuffer& b, uint8_t id)
{
    if (id == 0 || b.empty())
        return false;
    // This also clears words painted earlier with the same id, so a listed word keeps its own
    // colour only if its id differs from those of the later passes.
    b.replace(b.first(), b.last(), 0, id);
    return true;
}

bool sameText(const std::u16string& run, const QString& text)
{
    // The match is exact and case-sensitive, code unit by code unit.
    if (run.size() != size_t(text.size()))
        return false;
    return std::char_traits<char16_t>::compare(run.data(), reinterpret_cast<const char16_t*>(text.utf16()),
                                               run.size()) == 0;
}

void highlightWords(const HighlightRules& rules, HighlightBuffer& b)
{
    const uint64_t n = b.count();
    const uint64_t first = b.first(), last = b.last();
    b.fill(first, last, 0);
    if (rules.words.empty())
        return;

    // Whole words: runs between separators, never the end marker.
    const uint64_t scanEnd = std::min<uint64_t>(last, n >= 2 ? n - 2 : 0);
    std::u16string run;
    uint64_t runStart = first;
    auto paintRun = [&](uint64_t runEnd) {
        for (const HighlightEntry& e : rules.words)
            if (sameText(run, e.text)) {
                b.fill(runStart, runEnd, e.id);
                // The first matching entry wins, so the order of rules.words matters when a text
                // is listed twice.
                break;
            }
    };
    for (uint64_t i = first; i <= scanEnd && n >= 2; ++i) {
        if (b.stopRequested())
            return;
        const char16_t c = b.code(i);   // never the end marker: the scan ends before the last cell
        if (isWordSeparator(c)) {
            // The run ends on the cell before the separator: in "a user:" the colon at 6 paints
            // cells 2 to 5.
            if (!run.empty())
                paintRun(i - 1);
            run.clear();
            continue;
        }
        if (run.empty())
            runStart = i;
        run.push_back(c);
    }
    // A word touching the end of the scan meets no separator, so its last cell is computed from
    // its start and length.
    if (!run.empty())
        paintRun(runStart + run.size() - 1);

    // Phrases: anywhere, also inside words.
    if (first >= last)
        return;
    // fill ignores what is there, so a phrase paints over words and over phrases listed before it.
    for (const HighlightEntry& e : rules.phrases) {
        const uint64_t L = uint64_t(e.text.size());
        // An empty phrase would match everywhere and advance p by 0, so the loop would never end.
        if (L == 0)
            continue;
        uint64_t p = first;
        while (p <= last && p < n) {
            if (b.stopRequested())
                return;
            uint64_t i = 0;
            while (i < L && p + i <= last && b.code(p + i) == e.text[qsizetype(i)].unicode())
                ++i;
            if (i == L) {
                b.fill(p, p + L - 1, e.id);
                // Matches of one phrase do not overlap: "aa" in "aaa" paints only the first two
                // cells.
                p += L;
            } else {
                ++p;
            }
        }
    }
}

void highlightQuotes(const HighlightRules& rules, HighlightBuffer& b)
{
    const uint8_t id = rules.quoteId;
    if (!startLinePass(b, id))
        return;
    bool inside = false;
    uint64_t start = 0;
    char16_t opener = 0;
    for (uint64_t i = b.first(); i <= b.last() && i < b.count(); ++i) {
        if (b.stopRequested())
            return;
        const char16_t c = b.code(i);
        if (c == kLineFeed) {
            // A quote has to close on its own line; an unclosed one is dropped without being
            // painted.
            inside = false;
            continue;
        }
        // A mark right after a backslash neither opens nor closes a quote. Only the one cell
        // before is examined, and the copy holds it even for the first cell of the lines.
        if (i > 0 && b.code(i - 1) == u'\\')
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
        b.replace(start, i, id, 0);
        inside = false;
        char16_t open = 0, close = 0;
        switch (rules.quoteMode) {
        case 1: open = 0x201C; close = 0x201D; break;
        case 2: open = u'"'; close = u'"'; break;
        case 3: open = 0x2018; close = 0x2019; break;
        default: break;
        }
        if (open != 0) {
            // One code replaces one code, so cell indexes stay valid. The logged old code lets the
            // change be checked against the real cell. Other quote modes only colour.
            b.rewrite(start, opener, open);
            b.rewrite(i, c, close);
        }
    }
}

void highlightEmphasis(const HighlightRules& rules, HighlightBuffer& b)
{
    const uint8_t italic = rules.italicId;
    const uint8_t bold = rules.boldId;
    if ((italic == 0 && bold == 0) || b.empty())
        return;
    const uint64_t n = b.count();
    const uint64_t first = b.first(), last = b.last();
    if (italic)
        b.replace(first, last, 0, italic);
    if (bold)
        b.replace(first, last, 0, bold);
    // Unlike quotes, an open mark survives a line feed and may close on a later line of the
    // buffer; one that never closes paints nothing. The span that closes first keeps its colour:
    // in "*a **b** c*" bold takes cells 3 to 7, then italic fills 0 to 2 and 8 to 10.
    bool italicOpen = false, boldOpen = false;
    uint64_t italicStart = 0, boldStart = 0;
    uint64_t i = first;
    while (i <= last && i < n) {
        if (b.stopRequested())
            return;
        if (b.code(i) != u'*' || (i > 0 && b.code(i - 1) == u'\\')) {
            ++i;
            continue;
        }
        const bool doubled = i + 1 < n && b.code(i + 1) == u'*';
        if (doubled && bold) {
            if (boldOpen) {
                // The span covers both pairs of stars: "**ab**" opens at 0, closes at 4 and paints
                // cells 0 to 5.
                b.replace(boldStart, i + 1, bold, 0);
                boldOpen = false;
                i += 2;
            } else if (i + 2 < n && !isSpaceCode(b.code(i + 2))) {
                boldOpen = true;
                boldStart = i;
                i += 2;
            } else {
                // Only one star is passed over, so the second is still tried as a single mark.
                ++i;
            }
            continue;
        }
        if (italic) {
            if (italicOpen) {
                b.replace(italicStart, i, italic, 0);
                italicOpen = false;
            } else if (i + 1 < n && !isSpaceCode(b.code(i + 1))) {
                italicOpen = true;
                italicStart = i;
            }
        }
        ++i;
    }
}

void highlightComments(const HighlightRules& rules, HighlightBuffer& b)
{
    const uint8_t id = rules.commentId;
    if (!startLinePass(b, id))
        return;
    const uint64_t n = b.count();
    bool inside = false;
    uint64_t start = 0;
    for (uint64_t i = b.first(); i <= b.last() && i + 1 < n; ++i) {
        if (b.stopRequested())
            return;
        const char16_t c = b.code(i);
        if (!inside) {
            if (c == u'/' && b.code(i + 1) == u'/' && !(i > 0 && b.code(i - 1) == u':')) {
                inside = true;
                start = i;
                ++i;
            }
        } else if (c == kLineFeed) {
            if (i > start)
                b.replace(start, i - 1, id, 0);
            inside = false;
        }
    }
    // The lines normally stop just before their final line feed, so a comment on the last line is
    // painted here rather than in the loop.
    if (inside)
        b.replace(start, b.last(), id, 0);
}

void highlightUrls(const HighlightRules& rules, HighlightBuffer& b)
{
    static const QString prefixes[] = {QStringLiteral("http://"), QStringLiteral("https://"),
                                       QStringLiteral("ftp://"), QStringLiteral("file://")};
    const uint8_t id = rules.urlId;
    if (!startLinePass(b, id))
        return;
    const uint64_t n = b.count();
    bool inside = false;
    uint64_t start = 0;
    uint64_t i = b.first();
    while (i <= b.last() && i + 1 < n) {
        if (b.stopRequested())
            return;
        if (!inside) {
            bool matched = false;
            for (const QString& prefix : prefixes) {
                const uint64_t L = uint64_t(prefix.size());
                // The prefix must fit before the last cell of the text, which is the end marker.
                if (i + L > n - 1)
                    continue;
                uint64_t k = 0;
                while (k < L && b.code(i + k) == prefix[qsizetype(k)].unicode())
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
        const char16_t c = b.code(i);
        if (c == u'\t' || c == kLineFeed || c == u' ' || c == u'"' || c == u')' || c == u'>' || c == u']') {
            b.replace(start, i - 1, id, 0);
            inside = false;
        }
        ++i;
    }
    if (inside)
        b.replace(start, b.last(), id, 0);
}

} // namespace

// When stop is set, each pass returns early and the ids stay incomplete, so a caller that sets it
// must check the flag before using them.
void RunHighlightPasses(const HighlightRules& rules, HighlightBuffer& b)
{
    if (b.empty())
        return;
    b.clearIds();
    highlightWords(rules, b);
    if (rules.quoteId)
        highlightQuotes(rules, b);
    if (rules.italicId || rules.boldId)
        highlightEmphasis(rules, b);
    if (rules.commentId)
        highlightComments(rules, b);
    if (rules.urlId)
        highlightUrls(rules, b);
}

void RunHighlightPasses(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last)
{
    r.ColourNow(rules, first, last);
}

} // namespace tw
