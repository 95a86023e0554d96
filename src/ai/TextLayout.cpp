// Fonts, layout, painting, the caret and hit testing of the rich text control.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QRegion>

#include "ai/TextRenderer.h"
#include "platform/Cores.h"

namespace tw {
namespace {

// The largest index value, which no cell can have, stands for no cell.
constexpr uint64_t kNone = ~uint64_t(0);

QColor qcolor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Per channel wa/(wa+wb) of a and the rest of b.
COLORREF mix(COLORREF a, COLORREF b, int wa, int wb)
{
    // With the weights 191 and 64, a channel of 255 mixed with 0 gives 255 * 191 / 255 = 191. The
    // sum of the weights must not be 0.
    auto ch = [&](int ca, int cb) { return std::min(255, (ca * wa + cb * wb) / (wa + wb)); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

COLORREF darker(COLORREF c, int by)
{
    return RGB(std::max(0, GetRValue(c) - by), std::max(0, GetGValue(c) - by), std::max(0, GetBValue(c) - by));
}

// The places where a line may wrap. A line feed is not one of them; LayoutRange handles it apart.
bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The code units a whole layout measures up front.
constexpr char16_t kLatinFirst = 0x20;
constexpr char16_t kLatinEnd = 0x250;

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Kerning is off because each code unit has one fixed advance, whatever stands beside it. The
// width table and the drawing of each glyph at its cell's x depend on that.
QFont makeTextFont(int pixels)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
    f.setPixelSize(std::max(1, pixels));
    f.setWeight(QFont::Normal);
    f.setKerning(false);
    return f;
}

// Labels are measured and drawn as whole strings, so kerning can stay at its default here.
QFont makeLabelFont(int pixels)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Color Emoji")});
    f.setPixelSize(std::max(1, pixels));
    f.setWeight(QFont::Normal);
    return f;
}

} // namespace

// ---------------------------------------------------------------- fonts

void TextRenderer::CreateFonts(int dpiY, int points)
{
    points = std::max(8, points);
    dpiY = dpiY > 0 ? dpiY : 96;
    // The fonts it has already: nothing to measure again, and the layout
    // (a long text's, made on a worker meanwhile) stays good.
    if (m_bFontsCreated && points == m_FontSize && dpiY == m_Dpi)
        return;
    m_FontSize = points;
    m_Dpi = dpiY;
    // A point is 1/72 inch: 12 points at 96 dpi are 16 pixels, and the label font gets 16 * 9 / 10
    // = 14.
    const int pixels = int(std::lround(points * double(m_Dpi) / 72.0));
    m_Font = makeTextFont(pixels);
    m_LabelFont = makeLabelFont(pixels * 9 / 10);
    m_bFontsCreated = true;
    RefreshMetrics();
}

void TextRenderer::RefreshMetrics()
{
    InvalidateLayout();
    // A measurer given through SetMeasurer stays when the fonts change. Either way there must be
    // one by the end of this method, which asks it for the line height.
    if (m_bFontsCreated && !m_bFixedMeasurer)
        m_Measurer = std::make_unique<FontMeasurer>(m_Font, m_LabelFont);
    m_RawFont = m_bFontsCreated ? QRawFont::fromFont(m_Font) : QRawFont();
    // Cached glyph indexes are good for one font alone, so they go when the raw font is replaced.
    for (std::unique_ptr<quint32[]>& block : m_GlyphBlocks)
        block.reset();
    m_LineHeight = m_Measurer->lineHeight();
}

void TextRenderer::SetMeasurer(std::unique_ptr<TextMeasurer> measurer)
{
    // Takes ownership; it must not be null, as the line height is read from it right below. The
    // flag makes RefreshMetrics keep it from now on.
    m_Measurer = std::move(measurer);
    m_bFixedMeasurer = true;
    InvalidateLayout();
    m_LineHeight = m_Measurer->lineHeight();
}

void TextRenderer::SetFontSize(int points)
{
    points = std::clamp(points, 8, 50);
    if (points == m_FontSize && m_bFontsCreated)
        return;
    const int pixels = int(std::lround(points * double(m_Dpi) / 72.0));
    m_FontSize = points;
    m_Font.setPixelSize(std::max(1, pixels));
    m_LabelFont.setPixelSize(std::max(1, pixels * 9 / 10));
    m_bFontsCreated = true;
    RefreshMetrics();
    if (m_bCaretExists)
        CreateSystemCaret();
    // The client size is the same, but each advance and the line height may differ, so this is
    // what wraps the text for the new font.
    SetViewport(m_ClientWidth, m_VisibleHeight);
}

int TextRenderer::IncreaseFontSize()
{
    const int current = m_FontSize;
    // The steps grow with the size: 11 to 12, 12 to 14, 22 to 24, 24 to 28, with 50 as the cap.
    const int step = current <= 11 ? 1 : current <= 23 ? 2 : 4;
    SetFontSize(std::min(50, current + step));
    return m_FontSize;
}

int TextRenderer::DecreaseFontSize()
{
    const int current = m_FontSize;
    // The limits are one higher than when growing, so the steps lead back: 28 to 24, 24 to 22, 14
    // to 12, 12 to 11. The cap is the exception, as 48 grows to 50 but 50 shrinks to 46.
    const int step = current <= 12 ? 1 : current <= 24 ? 2 : 4;
    SetFontSize(std::max(8, current - step));
    return m_FontSize;
}

// ---------------------------------------------------------------- layout

int TextRenderer::LineStep() const
{
    // Heights are divided by this in many places, so it must not be 0. A line height of 20 with a
    // spacing of 1.5 gives 30.
    return std::max(1, int(float(m_LineHeight) * m_LineSpacing));
}

void TextRenderer::SetViewport(int width, int height)
{
    // A height of 0 means that the control does not scroll: it shows its whole content and has no
    // scroll bar.
    m_VisibleHeight = std::max(0, height);
    m_ScrollBarWidth = m_VisibleHeight > 0 ? m_SystemScrollBarWidth : 0;
    m_ClientWidth = width;
    const int margins = m_LeftMargin + m_RightMargin;
    // A width of 300 with margins of 5 and 5 and a bar of 15 leaves 275. A very narrow control
    // gets at least 20, or twice the margins, so that wrapping has some width to work with.
    m_TextWidth = std::max(width - (margins + m_ScrollBarWidth), std::max(20, 2 * margins));
    m_LineHeight = m_Measurer->lineHeight();
    if (m_LaidOutFor == CurrentLayoutKey()) {
        // Laid out for this width already: only the visible part moved.
        SetFirstLine(m_FirstLine);
        ScrollCaretIntoView();
    } else {
        Layout(0, true, 0);
    }
    UpdateCaretPosition();
}

void TextRenderer::SetVisibleHeight(int height)
{
    // Leaves the text width and with it the wrapping alone; SetViewport is the one to call when
    // the width changes.
    m_VisibleHeight = std::max(0, height);
    m_ScrollBarWidth = m_VisibleHeight > 0 ? m_SystemScrollBarWidth : 0;
    SetFirstLine(m_FirstLine);
    ComputeScrollBar();
    UpdateCaretPosition();
}

// The reference for a cell's advance. PreparedWidths answers the same question for the threads and
// has to follow the same tests in the same order, or long and short texts would wrap differently.
int TextRenderer::CellWidth(uint64_t i)
{
    const Cell& c = m_Cells[i];
    // A named style is drawn as a label, whatever code the cell holds. A label 40 wide and 14 high
    // takes 54, the extra being room around the text.
    if (c.style != 0 && c.style != kContinuationStyle && m_Styles[c.style].defined) {
        const CharStyle& s = m_Styles[c.style].style;
        if (!s.name.isEmpty())
            return m_Measurer->labelWidth(s.label.isEmpty() ? s.name : s.label) + m_Measurer->labelHeight();
    }
    // A tab is a fixed number of blanks wide and does not align to tab stops.
    if (c.code == u'\t')
        return m_Measurer->charWidth(u' ') * m_TabWidth;
    // The high half carries the width of the whole pair and the low half none, so the advances
    // still add up.
    if (isHigh(c.code) && i + 1 < m_Cells.size() && isLow(m_Cells[i + 1].code))
        return m_Measurer->pairWidth(c.code, m_Cells[i + 1].code);
    if (isLow(c.code) && i > 0 && isHigh(m_Cells[i - 1].code))
        return 0;
    return m_Measurer->charWidth(c.code);
}

// Moves the cells of a finished line for the alignment. wrapped: the line
// broke at the text width (not at a line break or the end).
void TextRenderer::FinishLine(const WrapRules& rules, Cell* cells, uint64_t n, uint64_t first, uint64_t last,
                              int wrapped)
{
    if (rules.alignment == 0 || last == kNone || last < first || last >= n)
        return;
    // Alignment 1 stretches the blanks to fill the line. The last line of a paragraph did not wrap
    // and keeps its natural width.
    if (rules.alignment == 1) {
        if (!wrapped)
            return;
        // Blanks at the end of the line hang over the edge; they are left out, so that the last
        // visible cell ends at the text width.
        uint64_t lastInk = last;
        while (lastInk > first && isBlank(cells[lastInk].code))
            --lastInk;
        const int room = rules.textWidth - (cells[lastInk].x + cells[lastInk].width);
        int blanks = 0;
        for (uint64_t j = first + 1; j < lastInk; ++j)
            blanks += isBlank(cells[j].code);
        if (blanks == 0 || room <= 0)
            return;
        // The room is shared in whole pixels and the first blanks take the rest: 10 pixels over 3
        // blanks become 4, 3 and 3. Each cell is then shifted by all that was given before it.
        const int each = room / blanks;
        int extra = room % blanks;
        int shift = 0;
        for (uint64_t j = first; j <= last; ++j) {
            Cell& c = cells[j];
            c.x += shift;
            if (j > first && j < lastInk && isBlank(c.code)) {
                const int give = each + (extra > 0 ? 1 : 0);
                if (extra > 0)
                    --extra;
                c.width += give;
                shift += give;
            }
        }
        return;
    }
    const Cell& end = cells[last];
    // The break or end cell has a width of its own that must not count, or the visible text would
    // stand short of the edge.
    const bool breakCell = end.code == kLineFeed || (end.code == kEndMarker && last + 1 == n);
    const int lineEnd = breakCell && !wrapped ? end.x : end.x + end.width;
    // Text ending at 140 in a width of 200 is moved by 60, or by 30 for alignment 3, which centres
    // it.
    int shift = rules.textWidth - lineEnd;
    if (rules.alignment == 3)
        shift /= 2;
    if (shift <= 0)
        return;
    for (uint64_t j = first; j <= last; ++j)
        cells[j].x += shift;
}

// Wraps cells [from, end) of cells (the text has n cells) from the pen at
// (x, y) on the line that starts at lineStart. With stopAfter set, it stops
// where the text lays out as before (after a line break, or left-aligned after
// a blank that kept its place) past stopAfter, moving the rest up or down.
// width(i) is a cell's advance. Answers the pen's height at the end.
template <typename Width>
int TextRenderer::LayoutRange(const WrapRules& rules, Cell* cells, uint64_t n, uint64_t from, uint64_t end,
                              LayoutPen pen, uint64_t stopAfter, Width width)
{
    const int step = rules.step;
    int x = pen.x, y = pen.y;
    uint64_t lineStart = pen.lineStart;
    uint64_t lastBlank = pen.lastBlank;
    // When a word moves down, its cells are visited twice, and the first visit has already
    // overwritten their old places. The old place of the furthest cell is therefore kept here, as
    // the stop test compares the layout before with the one now.
    uint64_t maxVisited = from == 0 ? kNone : from - 1;
    int maxVisitedOldY = from == 0 ? 0 : cells[from - 1].y;
    int maxVisitedOldX = from == 0 ? 0 : cells[from - 1].x;

    uint64_t i = from;
    while (i < end) {
        Cell& c = cells[i];
        const bool firstVisit = maxVisited == kNone || i > maxVisited;
        const int oldX = c.x, oldY = c.y;
        // The stop test runs on a first visit and past stopAfter, where the text itself did not
        // change. An old height of 0 is not taken as proof of an earlier layout.
        if (firstVisit && stopAfter != kNone && i > stopAfter && i > 0 && oldY != 0) {
            const Cell& prev = cells[i - 1];
            bool same = false;
            // After a break the rest can be kept if this cell began the very next line before and
            // the pen is at the left edge now. What follows then wraps as it did.
            if (prev.code == kLineFeed)
                same = maxVisitedOldY + step == oldY && oldX == 0 && x == 0;
            else if (rules.alignment == 0 && isBlank(prev.code) && !rules.isTag(prev))
                same = oldX != 0 && oldX == x && maxVisitedOldY == oldY && prev.y == y &&
                       maxVisitedOldX == prev.x;
            if (same) {
                // With the old line at 100 and the new one at 120, all cells from here on move
                // down by 20. Without a difference nothing is left to do.
                const int dy = y - oldY;
                if (dy != 0)
                    for (uint64_t j = i; j < end; ++j)
                        cells[j].y += dy;
                return cells[end - 1].y;
            }
        }
        if (firstVisit) {
            maxVisited = i;
            maxVisitedOldY = oldY;
            maxVisitedOldX = oldX;
        }

        // A line feed or the final end marker is placed without a width check, so it stays on the
        // line it ends even past the edge. An end marker code elsewhere in the text is treated as
        // an ordinary cell.
        if ((c.code == kEndMarker && i + 1 == n) || c.code == kLineFeed) {
            c.x = int16_t(std::min(x, 32767));
            c.y = y;
            c.width = 12;
            if (c.code == kLineFeed) {
                FinishLine(rules, cells, n, lineStart, i, 0);
                y += step;
                x = 0;
                // Forgetting the blank keeps a later word from being sent back across the
                // paragraph break.
                lastBlank = kNone;
                lineStart = i + 1;
            } else if (i + 1 == n) {
                FinishLine(rules, cells, n, lineStart, i, 0);
            }
            ++i;
            continue;
        }

        const int w = width(i);
        // A blank does not wrap but may hang over the edge. A tag cell is no blank, whatever its
        // code is.
        const bool blank = isBlank(c.code) && (c.style == 0 || !rules.isTag(c));
        if (x + w > rules.textWidth && !blank) {
            // Text width 100, cells 10 wide, "aaaa bbbbbb": the sixth b, cell 10, would start at
            // 100. The last blank is cell 4, so the line ends there and the pen returns to cell 5
            // at x 0, one step lower. Clearing lastBlank means that a word too long for a line is
            // split the next time instead of being sent back again.
            if (lastBlank != kNone && i != lastBlank + 1) {
                // The word moves to the next line; its cells are placed again from there.
                FinishLine(rules, cells, n, lineStart, lastBlank, 1);
                y += step;
                x = 0;
                i = lastBlank + 1;
                lineStart = i;
                lastBlank = kNone;
                continue;
            }
            // Splits inside a word when there is no blank to go back to. A cell wider than the
            // whole line that is already at x 0 stays there, or an empty line would appear above
            // it.
            if (x > 0) {
                FinishLine(rules, cells, n, lineStart, i - 1, 1);
                y += step;
                x = 0;
                lineStart = i;
                lastBlank = kNone;
            }
        }
        c.x = int16_t(std::min(x, 32767));
        c.y = y;
        // Advances must fit 16 bits, so the width functions passed in cap theirs at 32767.
        c.width = int16_t(w);
        if (blank)
            lastBlank = i;
        x += w;
        ++i;
    }
    return y;
}

void TextRenderer::Layout(uint64_t from, bool full, uint64_t changed)
{
    CellAccess access(*this);
    EnsureEndMarker();
    const uint64_t n = m_Cells.size();
    from = std::min(from, n - 1);

    if (from == 0 && full && n >= kParallelLayoutCells && tw::usableCores() >= 2) {
        // Paragraphs wrap independently of each other: a long text is laid
        // out in pieces on several threads.
        const std::shared_ptr<WrapSetup> setup = PrepareWrap();
        // Each pass visits all cells and notes each advance it lacks. One round of measuring
        // normally fills the gaps, and the second pass succeeds.
        while (!WrapWhole(m_Cells, *setup))
            MeasureUnmet(*setup);
        FinishLayout(true);
        return;
    }

    // A layout that starts inside the text has to rebuild the pen as if it had come from the top:
    // its place, the start of its visual line and the last blank a word could wrap at.
    LayoutPen pen{0, 0, from, kNone};
    if (from > 0) {
        const Cell& prev = m_Cells[from - 1];
        if (prev.code == kLineFeed) {
            pen.y = prev.y + LineStep();
        } else {
            pen.x = prev.x + prev.width;
            pen.y = prev.y;
            uint64_t k = from - 1;
            while (k > 0 && m_Cells[k - 1].code != kLineFeed && m_Cells[k - 1].y == pen.y)
                --k;
            pen.lineStart = k;
            for (uint64_t j = from; j-- > k;)
                if (isBlank(m_Cells[j].code) && !IsTagCell(m_Cells[j])) {
                    pen.lastBlank = j;
                    break;
                }
        }
    }

    // Plain cells (nearly all of a transcript) take their advance from the
    // measurer's table; tags, tabs and surrogates are measured whole.
    const uint16_t* const widths = m_Measurer->widthTable();
    Cell* const cells = m_Cells.begin();
    // The limit is the end of the change plus 100 cells; beyond it the layout may stop early where
    // it meets the old one. A full layout has no limit and runs to the end.
    LayoutRange(CurrentWrapRules(), cells, n, from, n, pen, full ? kNone : from + changed + 100, [&](uint64_t i) {
        const Cell& c = cells[i];
        if (widths && c.style == 0 && c.code != u'\t' && !isHigh(c.code) && !isLow(c.code)) {
            // The table holds the advance plus one, with 0 for a code unit not measured yet: 9
            // means 8 pixels, 0 asks the measurer.
            const int w = widths[c.code];
            return w > 0 ? w - 1 : m_Measurer->charWidth(c.code);
        }
        return std::min(CellWidth(i), 32767);
    });
    // The layout key is recorded for a full layout from the first cell. A partial one may leave
    // cells placed under an older width, so it must not claim the whole text.
    FinishLayout(from == 0 && full);
}

TextRenderer::WrapRules TextRenderer::CurrentWrapRules() const
{
    WrapRules rules;
    rules.textWidth = m_TextWidth;
    rules.step = LineStep();
    rules.alignment = m_Alignment;
    // A copy of the kinds for all 256 style ids lets the wrapping threads work without reading the
    // control's styles.
    for (int s = 0; s < 256; ++s)
        rules.tagKind[s] = StyleKindOf(uint8_t(s));
    return rules;
}

void TextRenderer::FinishLayout(bool whole)
{
    if (whole)
        m_LaidOutFor = CurrentLayoutKey();
    const int before = m_ContentHeight;
    // The last cell lies on the last line, so its height plus one step is the height of the
    // content.
    m_ContentHeight = m_Cells.back().y + LineStep();
    if (m_ContentHeight != before)
        m_bHeightChanged = true;
    // The new height may allow less scrolling, so the first line is clamped before the caret is
    // brought into view. The caret rectangle comes last because it depends on both.
    SetFirstLine(m_FirstLine);
    ScrollCaretIntoView();
    UpdateCaretPosition();
}

// The advances of one whole layout, taken from the measurer before it starts,
// so that threads lay out without it: the code units measured so far, the tags
// by style and the tab. A piece that meets a code unit or a surrogate pair not
// measured yet notes it and is laid out again once it has been measured.
struct TextRenderer::PreparedWidths {
    std::vector<int16_t> plain;     // per code unit, -1 until measured
    int tag[256];                   // -1: the style draws its code, not a label
    int tab = 0;
    std::unordered_map<uint32_t, int> pairs;

    // Each piece has its own, so threads add to it without a lock. The same code may be noted many
    // times.
    struct Unknown {
        std::vector<char16_t> codes;
        std::vector<uint32_t> pairs;
        bool any() const { return !codes.empty() || !pairs.empty(); }
    };

    // Const, because all threads share one object. For an advance not known yet it notes the code
    // and answers 0; the layout made with that 0 is not kept, since the piece is laid out again.
    int operator()(const Cell* cells, uint64_t n, uint64_t i, Unknown& unknown) const
    {
        const Cell& c = cells[i];
        if (c.style != 0 && c.style != kContinuationStyle && tag[c.style] >= 0)
            return tag[c.style];
        if (c.code == u'\t')
            return tab;
        if (isHigh(c.code) && i + 1 < n && isLow(cells[i + 1].code)) {
            // Both halves make one key: D83D and DE00 become 0xD83DDE00.
            const uint32_t key = uint32_t(c.code) << 16 | cells[i + 1].code;
            const auto it = pairs.find(key);
            if (it != pairs.end())
                return it->second;
            unknown.pairs.push_back(key);
            return 0;
        }
        if (isLow(c.code) && i > 0 && isHigh(cells[i - 1].code))
            return 0;
        const int w = plain[c.code];
        if (w >= 0)
            return w;
        unknown.codes.push_back(c.code);
        return 0;
    }
};


void TextRenderer::RunOnThreads(size_t count, const std::function<void(size_t)>& work)
{
    // The calling thread works too, so four usable cores mean three helpers and four workers in
    // all. One core means no helper.
    const unsigned helpers = std::min(3u, unsigned(tw::usableCores()) - 1);
    std::atomic<size_t> next{0};
    // Workers draw the next index from a shared counter, so one with short pieces simply takes
    // more of them. The work must not throw, because an exception leaving a std::thread ends the
    // process.
    auto worker = [&] {
        for (size_t k; (k = next.fetch_add(1)) < count;)
            work(k);
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 0; t < helpers && t + 1 < count; ++t)
            threads.emplace_back(worker);
    } catch (const std::system_error&) {
        // Fewer hands: the work is the same.
    }
    worker();
    // All helpers are joined before the return, so the work may refer to the caller's local
    // variables.
    for (std::thread& t : threads)
        t.join();
}

// A whole layout's setup and, between calls of WrapWhole, its pieces.
struct TextRenderer::WrapSetup {
    LayoutKey key;
    WrapRules rules;
    PreparedWidths widths;
    std::vector<uint64_t> starts;   // empty until the first call
    // The height of each piece, and how far its cells have been moved down so far.
    std::vector<int> heights, applied;
    std::vector<PreparedWidths::Unknown> unknown;
};

std::shared_ptr<TextRenderer::WrapSetup> TextRenderer::PrepareWrap()
{
    auto setup = std::make_shared<WrapSetup>();
    setup->key = CurrentLayoutKey();
    setup->rules = CurrentWrapRules();
    // Latin text is measured up front, so that a first layout of prose is
    // seldom made twice.
    for (char16_t code = kLatinFirst; code < kLatinEnd; ++code)
        m_Measurer->charWidth(code);
    PreparedWidths& widths = setup->widths;
    widths.plain.assign(0x10000, -1);
    // Turns the table's advance plus one into the plain advance, so that 0, not measured, becomes
    // -1.
    if (const uint16_t* table = m_Measurer->widthTable())
        std::transform(table, table + 0x10000, widths.plain.begin(), [](uint16_t w) { return int16_t(int(w) - 1); });
    else
        for (char16_t code = kLatinFirst; code < kLatinEnd; ++code)
            widths.plain[code] = int16_t(std::min(m_Measurer->charWidth(code), 32767));
    for (int s = 0; s < 256; ++s) {
        widths.tag[s] = -1;
        if (s != 0 && s != kContinuationStyle && m_Styles[s].defined && !m_Styles[s].style.name.isEmpty()) {
            const CharStyle& st = m_Styles[s].style;
            widths.tag[s] = std::min(m_Measurer->labelWidth(st.label.isEmpty() ? st.name : st.label) +
                                         m_Measurer->labelHeight(), 32767);
        }
    }
    widths.tab = std::min(m_Measurer->charWidth(u' ') * m_TabWidth, 32767);
    return setup;
}

// Touches no member of the control and makes its own font and measurer. The result is indexed by
// code unit, with -1 below kLatinFirst, and is handed over through TakeLatinWidths.
std::vector<int16_t> TextRenderer::MeasureLatinWidths(int pixelSize)
{
    const QFont font = makeTextFont(pixelSize);
    FontMeasurer measurer(font, font);
    std::vector<int16_t> widths(kLatinEnd, int16_t(-1));
    for (char16_t code = kLatinFirst; code < kLatinEnd; ++code)
        widths[code] = int16_t(std::min(measurer.charWidth(code), 32767));
    return widths;
}

int TextRenderer::TextPixelSize() const
{
    // 0 says that there is no font of its own to measure for, and TakeLatinWidths then refuses any
    // widths.
    return m_bFontsCreated && !m_bFixedMeasurer ? m_Font.pixelSize() : 0;
}

void TextRenderer::TakeLatinWidths(int pixelSize, const std::vector<int16_t>& widths)
{
    if (pixelSize <= 0 || pixelSize != TextPixelSize())
        return;   // measured for a font it no longer has
    if (auto* fonts = dynamic_cast<FontMeasurer*>(m_Measurer.get()))
        fonts->TakeWidths(widths);
}

bool TextRenderer::PreparedFor(const WrapSetup& setup) const
{
    // A setup holds copies of widths, rules and styles, so it is good only as long as the key it
    // was made under is still the current one.
    return setup.key == CurrentLayoutKey();
}

void TextRenderer::MeasureUnmet(WrapSetup& setup)
{
    // Uses the measurer and writes the widths that the threads read without a lock, so it belongs
    // between two calls of WrapWhole. The notes are left in place, as the next call finds the
    // pieces to repeat by them.
    for (const PreparedWidths::Unknown& unknown : setup.unknown) {
        for (char16_t code : unknown.codes)
            setup.widths.plain[code] = int16_t(std::min(m_Measurer->charWidth(code), 32767));
        for (uint32_t key : unknown.pairs)
            setup.widths.pairs[key] = std::min(m_Measurer->pairWidth(char16_t(key >> 16), char16_t(key)), 32767);
    }
}

// Paragraphs wrap independently of each other: the text is cut at line
// breaks into pieces laid out on several threads, each from the top, and then
// moved down by the height of the pieces above it.
bool TextRenderer::WrapWhole(CellArray& all, WrapSetup& setup)
{
    const uint64_t n = all.size();
    Cell* const cells = all.begin();
    std::vector<uint64_t>& starts = setup.starts;
    const bool again = !starts.empty();
    if (!again) {
        // Pieces of about n / kPieces cells, each starting after a line break.
        constexpr uint64_t kPieces = 32;
        starts.push_back(0);
        for (uint64_t k = 1; k < kPieces; ++k) {
            // With 3200 cells, piece 1 starts at the first cell from 100 on that follows a line
            // feed. A paragraph longer than a share swallows the next cuts, so there may be fewer
            // pieces; a text without breaks is one piece.
            uint64_t at = std::max(starts.back() + 1, n * k / kPieces);
            while (at < n && cells[at - 1].code != kLineFeed)
                ++at;
            if (at >= n)
                break;
            starts.push_back(at);
        }
        starts.push_back(n);
    }
    const size_t pieces = starts.size() - 1;

    // A piece is laid out from the top; it is moved down by the pieces above
    // it as soon as they are all done, while its cells are still at hand.
    // Where a piece above changes after that (laid out again), the pieces
    // below it are moved by the difference at the end.
    std::vector<int>& heights = setup.heights;
    std::vector<int>& applied = setup.applied;
    std::vector<int> offsets(pieces + 1, 0);
    std::vector<char> done(pieces, 0);
    size_t frontier = 0;   // pieces [0, frontier) are done: offsets[0..frontier] known
    // Guards heights, done, offsets and frontier while the pieces run. The cells of a piece are
    // moved outside the lock.
    std::mutex order;
    std::vector<PreparedWidths::Unknown>& unknown = setup.unknown;
    const WrapRules& rules = setup.rules;
    const PreparedWidths& widths = setup.widths;
    auto moveDown = [&](size_t k, int by) {
        if (by != 0)
            for (uint64_t i = starts[k]; i < starts[k + 1]; ++i)
                cells[i].y += by;
    };
    auto layPiece = [&](size_t k) {
        // The notes of the pass before must go first, or the piece would count as unfinished for
        // good.
        unknown[k] = {};
        // A piece that ends in a line feed leaves the pen one step below its last line, so the
        // answer is its height: two lines with a step of 20 give 40. The last piece's value is not
        // needed, as nothing lies below it.
        const int height = LayoutRange(rules, cells, n, starts[k], starts[k + 1], LayoutPen{0, 0, starts[k], kNone},
                                       kNone, [&](uint64_t i) { return widths(cells, n, i, unknown[k]); });
        applied[k] = 0;
        bool placed = false;
        int offset = 0;
        {
            std::lock_guard lock(order);
            heights[k] = height;
            done[k] = 1;
            // Pieces finish in any order. With 0 and 2 done the frontier stands at 1; when 1 is
            // done it moves on to 3, and the offset of each piece up to there is known.
            for (; frontier < pieces && done[frontier]; ++frontier)
                offsets[frontier + 1] = offsets[frontier] + heights[frontier];
            if (frontier >= k) {
                placed = true;
                offset = offsets[k];
            }
        }
        // A piece with missing widths is laid out again from the top, so moving it now would be
        // wasted. One whose upper neighbours are not done keeps an applied offset of 0 and is
        // moved at the end.
        if (placed && !unknown[k].any()) {
            moveDown(k, offset);
            applied[k] = offset;
        }
    };
    if (!again) {
        heights.assign(pieces, 0);
        applied.assign(pieces, 0);
        unknown.assign(pieces, {});
        RunOnThreads(pieces, layPiece);
    } else {
        // The pieces that met code units not measured then, again.
        std::vector<size_t> unmet;
        for (size_t k = 0; k < pieces; ++k)
            if (unknown[k].any())
                unmet.push_back(k);
        // The pieces that were complete keep their cells and heights and count as done, so just
        // the others run. The frontier is worked out again from that.
        std::fill(done.begin(), done.end(), 1);
        for (size_t k : unmet)
            done[k] = 0;
        frontier = 0;
        for (; frontier < pieces && done[frontier]; ++frontier)
            offsets[frontier + 1] = offsets[frontier] + heights[frontier];
        RunOnThreads(unmet.size(), [&](size_t j) { layPiece(unmet[j]); });
    }
    // The pieces stay in the setup when this answers false. The caller measures what is missing
    // and calls again with the same setup and the same cells.
    for (size_t k = 0; k < pieces; ++k)
        if (unknown[k].any())
            return false;

    // Heights may have changed since the offsets were first worked out, so they are added up anew
    // from the final ones.
    for (size_t k = 1; k < pieces; ++k)
        offsets[k] = offsets[k - 1] + heights[k - 1];
    std::vector<size_t> late;
    // A piece already moved by 400 that belongs at 440 gets the missing 40. Piece 0 stays at the
    // top and is not checked.
    for (size_t k = 1; k < pieces; ++k)
        if (applied[k] != offsets[k])
            late.push_back(k);
    RunOnThreads(late.size(), [&](size_t j) { moveDown(late[j], offsets[late[j]] - applied[late[j]]); });
    return true;
}

void TextRenderer::RelayoutFrom(uint64_t position, uint64_t n)
{
    CellAccess access(*this);
    if (m_Cells.empty() || position == 0) {
        Layout(0, false, position + n);
        return;
    }
    position = std::min<uint64_t>(position, m_Cells.size());
    uint64_t from = position;
    if (m_Alignment == 0) {
        // The cell before the visual line that holds the position: a word
        // that became shorter may now fit on the line above.
        uint64_t k = position - 1;
        if (m_Cells[k].code != kLineFeed) {
            const int y = m_Cells[k].y;
            while (k > 0 && m_Cells[k - 1].code != kLineFeed && m_Cells[k - 1].y == y)
                --k;
        } else {
            k = position;
        }
        // Starts with the last cell of the line above, from which Layout finds that line's start
        // and last blank again. Right after a line feed it is the line feed itself.
        from = k > 0 ? k - 1 : 0;
    } else {
        // Other alignments have moved the cells sideways after wrapping, so the pen cannot be read
        // back from them in mid-paragraph. The layout starts at the beginning of the paragraph.
        while (from > 0 && m_Cells[from - 1].code != kLineFeed)
            --from;
    }
    // Layout counts the changed cells from its own start: position 500 with 3 new cells and a
    // start at 460 passes 43, so the early stop is tried past 460 + 43 + 100 = 603.
    Layout(from, false, position + n - from);
}

// ---------------------------------------------------------------- scrolling and the caret

int64_t TextRenderer::MaxFirstLine() const
{
    const int step = LineStep();
    // Whole lines on both sides: a content of 1000 with a step of 20 is 50 lines, a view of 290
    // shows 14, so the last first line is 36.
    const int64_t contentLines = m_ContentHeight / step;
    const int64_t visibleLines = m_VisibleHeight / step;
    return std::max<int64_t>(0, contentLines - visibleLines);
}

void TextRenderer::SetFirstLine(int64_t line)
{
    m_FirstLine = m_VisibleHeight > 0 ? std::clamp<int64_t>(line, 0, MaxFirstLine()) : 0;
}

void TextRenderer::ScrollCaretIntoView()
{
    if (m_VisibleHeight == 0 || m_Cells.empty())
        return;
    // Deleting may have left the caret past the end; it goes to the last cell before that cell is
    // read.
    m_Caret = std::min<uint64_t>(m_Caret, m_Cells.size() - 1);
    const int step = LineStep();
    const int64_t line = m_Cells[m_Caret].y / step;
    const int64_t visibleLines = std::max<int64_t>(1, m_VisibleHeight / step);
    if (line < m_FirstLine)
        m_FirstLine = line;
    else if (line > m_FirstLine + visibleLines - 1)
        m_FirstLine = line - visibleLines + 1;
    SetFirstLine(m_FirstLine);
}

void TextRenderer::UpdateCaretPosition()
{
    if (!m_bCaretExists || !m_bHasHostWindow)
        return;
    const int step = LineStep();
    int cx = 0, cy = 0;
    if (!m_Cells.empty()) {
        if (m_Caret < m_Cells.size()) {
            cx = m_Cells[m_Caret].x;
            // A caret past the last cell stands at that cell's right edge.
            cy = m_Cells[m_Caret].y;
        } else {
            cx = m_Cells.back().x + m_Cells.back().width;
            cy = m_Cells.back().y;
        }
    }
    const int64_t line = cy / step;
    // In the host's coordinates, with window offset and text origin added, unlike the scroll bar
    // rectangles, which leave the window offset out.
    m_CaretRect = QRect(m_WindowOffset.x() + m_TextOrigin.x() + cx,
                        m_WindowOffset.y() + m_TextOrigin.y() + int(cy - m_FirstLine * step), 1, m_LineHeight);
    const int64_t visibleLines = m_VisibleHeight / step;
    m_bCaretHidden = m_VisibleHeight > 0 && (line < m_FirstLine || line >= m_FirstLine + visibleLines);
}

void TextRenderer::CreateSystemCaret()
{
    m_bCaretExists = true;
    m_bCaretHidden = false;
    // Starts in the visible phase of the blink, so the caret shows at once after a click.
    // UpdateCaretPosition may still hide it when its line is out of view.
    m_bCaretBlinkOn = true;
    UpdateCaretPosition();
}

void TextRenderer::DestroySystemCaret()
{
    m_bCaretExists = false;
    m_bCaretHidden = true;
}

// ---------------------------------------------------------------- hit testing

uint64_t TextRenderer::HitTest(int px, int py)
{
    CellAccess access(*this);
    if (m_Cells.empty())
        return 0;
    const int x = px - m_WindowOffset.x();
    int dy = py - m_WindowOffset.y() - m_TextOrigin.y();
    const int step = LineStep();
    // A point below the view counts as its last pixel row, so a drag does not select beyond what
    // is shown. A point above is not clamped and may reach lines scrolled out.
    if (m_VisibleHeight > 0)
        dy = std::min(dy, m_VisibleHeight - 1);
    const int64_t target = m_FirstLine * step + dy;
    if (target < 0)
        return 0;
    // The first cell whose line reaches the target height.
    auto it = std::upper_bound(m_Cells.begin(), m_Cells.end(), target,
                               [step](int64_t t, const Cell& c) { return int64_t(c.y) + step > t; });
    if (it == m_Cells.end())
        return m_Cells.size() - 1;
    const uint64_t lineFirst = uint64_t(it - m_Cells.begin());
    const int lineY = m_Cells[lineFirst].y;
    uint64_t lineLast = lineFirst;
    while (lineLast + 1 < m_Cells.size() && m_Cells[lineLast + 1].y == lineY)
        ++lineLast;
    const int lx = x - m_TextOrigin.x();
    if (lineLast > lineFirst && lx >= m_Cells[lineFirst].x) {
        // Answers the cell whose box holds the point, not the nearer gap between two cells. The
        // low half of a pair has no width, so a point on the pair finds the high half first.
        for (uint64_t j = lineFirst; j <= lineLast; ++j)
            if (m_Cells[j].x + m_Cells[j].width > lx)
                return j;
        return lineLast;
    }
    return lineFirst;
}

// ---------------------------------------------------------------- painting

void TextRenderer::Paint(QPainter& painter, const QRect& rect)
{
    CellAccess access(*this);
    if (!m_bDoubleBuffer) {
        DrawCells(painter, rect);
        return;
    }
    // The mouse methods subtract this offset, so their points are read against the place painted
    // last.
    m_WindowOffset = rect.topLeft();
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The buffer is kept from one paint to the next and made anew when the size changes.
    if (m_BackBuffer.size() != rect.size()) {
        m_BackBuffer = QImage(rect.size(), QImage::Format_RGB32);
        if (m_BackBuffer.isNull())
            throw std::runtime_error("Failed to create back buffer bitmap");
    }
    {
        // The inner block ends this painter before the buffer is drawn to the screen below.
        QPainter back(&m_BackBuffer);
        if (!back.isActive())
            throw std::runtime_error("Failed to create back buffer DC");
        // The text area is filled as it is drawn; only the rest is filled here.
        const QRect all(QPoint(0, 0), rect.size());
        for (const QRect& r : QRegion(all).subtracted(TextAreaIn(all)))
            back.fillRect(r, qcolor(m_BackColor));
        DrawCells(back, all);
    }
    painter.drawImage(rect.topLeft(), m_BackBuffer);
    UpdateCaretPosition();
}

QRect TextRenderer::TextAreaIn(const QRect& area) const
{
    const int step = LineStep();
    const QPoint origin = m_TextOrigin;
    // With a fixed height the area covers whole lines: 290 with a step of 20 becomes 280, so no
    // line is shown cut off at the bottom.
    const int visible = m_VisibleHeight > 0 ? (m_VisibleHeight / step) * step
                                            : std::min(m_ContentHeight, area.height() - origin.y());
    return QRect(origin.x() - m_LeftMargin, origin.y(), m_TextWidth + m_LeftMargin + m_RightMargin + m_ScrollBarWidth,
                 std::max(0, visible));
}

void TextRenderer::DrawCells(QPainter& p, const QRect& area)
{
    const int step = LineStep();
    const QPoint origin = m_TextOrigin;
    p.save();
    p.setFont(m_Font);
    const QRect textArea = TextAreaIn(area);
    const int visible = textArea.height();
    p.fillRect(textArea, qcolor(m_BackColor));
    const int ascent = m_Measurer->ascent();

    // A text of just the end marker counts as empty and shows the placeholder.
    if (m_Cells.size() <= 1) {
        const QString& text = m_bUseBusyPlaceholder && m_bLocked && !m_BusyPlaceholder.isEmpty()
                                  ? m_BusyPlaceholder
                                  : m_Placeholder;
        if (!text.isEmpty()) {
            const COLORREF bg = m_BackColor;
            // The usual brightness weights, adding up to 1000. The text colour is moved 100
            // towards the background: black text on white becomes the grey 100, and on a dark
            // background the colour gets darker.
            const int lum = (299 * GetRValue(bg) + 587 * GetGValue(bg) + 114 * GetBValue(bg)) / 1000;
            const int d = lum <= 128 ? -100 : 100;
            const COLORREF t = m_TextColor;
            auto ch = [d](int v) { return std::clamp(v + d, 0, 255); };
            p.setPen(QColor(ch(GetRValue(t)), ch(GetGValue(t)), ch(GetBValue(t))));
            p.drawText(QPoint(origin.x(), origin.y() + ascent), text);
        }
        m_ContentHeight = step;
        if (m_bCaretExists && !m_bCaretHidden && m_bCaretBlinkOn)
            p.fillRect(QRect(origin.x(), origin.y(), 1, m_LineHeight), qcolor(m_TextColor));
        p.restore();
        return;
    }

    if (m_VisibleHeight > 0)
        p.setClipRect(textArea);
    const uint64_t n = m_Cells.size();
    const int64_t scrollY = m_FirstLine * step;
    // Starts one line above the first visible one. Heights do not decrease from cell to cell, so a
    // binary search finds the place and the cost does not grow with the text above.
    const int64_t fromTop = (m_FirstLine - 1) * step;
    auto firstIt = std::lower_bound(m_Cells.begin(), m_Cells.end(), fromTop,
                                    [](const Cell& c, int64_t t) { return int64_t(c.y) < t; });
    uint64_t start = uint64_t(firstIt - m_Cells.begin());
    start = start > 2 ? start - 2 : 0;
    const int bottom = std::min(origin.y() + visible, area.bottom() + 1);

    // Is a block band running into the first drawn cell?
    int band = -1;
    // Looks back to the nearest tag of kind 3, or to an ordinary line feed, which ends a band. A
    // line feed with kContinuationStyle is passed over.
    for (uint64_t k = start; k-- > 0;) {
        const Cell& c = m_Cells[k];
        if (c.code == kLineFeed && c.style != kContinuationStyle)
            break;
        if (StyleKindOf(c.style) == 3) {
            band = m_Styles[c.style].style.hasBackground ? c.style : -1;
            break;
        }
    }

    // Runs of plain glyphs go out together, each glyph at its cell's place.
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    COLORREF runColor = m_TextColor;
    // Glyphs wait here until this runs. It has to be called before the run's colour changes and
    // before anything that is drawn directly and must lie on top of earlier text.
    auto flush = [&] {
        if (glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_RawFont);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.setPen(qcolor(runColor));
        p.drawGlyphRun(QPointF(0, 0), run);
        glyphs.clear();
        positions.clear();
    };
    auto glyphFor = [&](char16_t code) -> quint32 {
        if (!m_bFontsCreated)
            return 0;
        // Filled block by block as characters turn up. All ones mark an entry not looked up yet,
        // while 0 means that the font has no such glyph.
        std::unique_ptr<quint32[]>& block = m_GlyphBlocks[code >> 8];
        if (!block) {
            block = std::make_unique<quint32[]>(kGlyphBlock);
            std::fill_n(block.get(), kGlyphBlock, ~0u);
        }
        quint32& g = block[code & (kGlyphBlock - 1)];
        if (g == ~0u) {
            const QChar ch(code);
            quint32 index = 0;
            int count = 1;
            if (!m_RawFont.glyphIndexesForChars(&ch, 1, &index, &count) || count != 1)
                index = 0;
            g = index;
        }
        return g;
    };

    const QColor wsColor = qcolor(m_WhitespaceColor);
    const int textRight = origin.x() + m_TextWidth;
    for (uint64_t i = start; i < n; ++i) {
        const Cell& c = m_Cells[i];
        const int sx = origin.x() + c.x;
        const int sy = origin.y() + int(c.y - scrollY);
        if (sy >= bottom)
            break;
        // The selection is half open: the cell at m_SelEnd is not part of it.
        const bool selected = i >= m_SelStart && i < m_SelEnd;
        const QRect box(sx, sy, c.width, step);
        COLORREF color = m_TextColor;
        bool drawChar = true;
        const uint8_t kind = StyleKindOf(c.style);

        if (selected)
            p.fillRect(QRect(sx, sy, c.width + 1, step), qcolor(m_SelectionColor));

        if (band >= 0 && kind == 0) {
            // The line feed that ends a band is left untinted, except straight after a
            // continuation break: there it stands alone on its line, which would otherwise be a
            // gap in the band.
            const bool endsBand = c.code == kLineFeed && c.style != kContinuationStyle;
            const bool fill = !endsBand || (i > 0 && m_Cells[i - 1].code == kLineFeed &&
                                            m_Cells[i - 1].style == kContinuationStyle);
            if (fill) {
                COLORREF tint = mix(m_BackColor, m_Styles[band].style.background, 191, 64);
                // The tint runs to the right edge and covers the selection painted above, so the
                // selection colour is mixed in again, about half and half.
                if (selected)
                    tint = mix(tint, m_SelectionColor, 127, 128);
                p.fillRect(QRect(sx, sy, std::max(0, textRight - sx), step), qcolor(tint));
            }
            if (endsBand)
                band = -1;
        }

        if (c.highlight != 0 && m_HighlightStyles[c.highlight].defined) {
            const CharStyle& h = m_HighlightStyles[c.highlight].style;
            if (h.hasBackground)
                p.fillRect(box, qcolor(selected ? mix(h.background, m_SelectionColor, 127, 128) : h.background));
            if (h.hasTextColor)
                color = h.textColor;
        }

        if (c.style != 0 && c.style != kContinuationStyle && m_Styles[c.style].defined) {
            const CharStyle& s = m_Styles[c.style].style;
            if (kind >= 1 && kind <= 3) {
                flush();
                // Shifts the box so that the label's baseline falls on the baseline of the
                // surrounding text.
                const int labelTop = sy + ascent - m_Measurer->labelAscent();
                COLORREF fillColor = selected ? mix(s.background, m_SelectionColor, 127, 128) : s.background;
                if (int64_t(i) == m_PressedTag)
                    fillColor = darker(fillColor, 50);
                p.setPen(Qt::NoPen);
                p.setBrush(qcolor(fillColor));
                p.setRenderHint(QPainter::Antialiasing, true);
                p.drawRoundedRect(QRectF(sx + 2, labelTop - 2, std::max(0, c.width - 4),
                                         m_Measurer->labelHeight() + 6),
                                  3, 3);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setBrush(Qt::NoBrush);
                if (!s.name.isEmpty()) {
                    const QString label = s.label.isEmpty() ? s.name : s.label;
                    p.setFont(m_LabelFont);
                    p.setPen(qcolor(s.textColor));
                    const int lw = m_Measurer->labelWidth(label);
                    p.drawText(QPoint(sx + (c.width - lw) / 2, sy + ascent), label);
                    p.setFont(m_Font);
                }
                // From here to the next ordinary line feed the following cells get this style's
                // tint; without a background, a band that was running ends.
                if (kind == 3)
                    band = s.hasBackground ? c.style : -1;
                continue;
            }
            if (s.hasBackground)
                p.fillRect(box, qcolor(s.background));
            if (s.hasTextColor)
                color = s.textColor;
        }

        if (c.code == kLineFeed || c.code == kEndMarker || c.code == u'\t' || c.code == u' ' ||
            c.code == u'\r')
            drawChar = false;
        if (m_bShowWhitespace && (c.code == u' ' || c.code == u'\t' || c.code == kLineFeed || isEndMarkerAt(m_Cells, i))) {
            flush();
            p.setPen(wsColor);
            const int midY = sy + m_LineHeight / 2;
            if (c.code == u' ') {
                p.fillRect(QRect(sx + c.width / 2 - 1, midY - 1, 2, 2), wsColor);
            } else if (c.code == u'\t') {
                const int x2 = sx + c.width - 2;
                p.drawLine(sx + 2, midY, x2, midY);
                p.drawLine(x2, midY, x2 - 4, midY - 4);
                p.drawLine(x2, midY, x2 - 4, midY + 4);
            } else if (c.code == kLineFeed) {
                const int len = std::min(12, step / 2);
                // The same 12 pixels that LayoutRange gives a line feed, so the arrow stays inside
                // its cell.
                const int right = sx + 12;
                const int left = right - len;
                p.drawLine(left, midY, right, midY);
                p.drawLine(left, midY, left + 4, midY - 4);
                p.drawLine(left, midY, left + 4, midY + 4);
                p.drawLine(right, midY, right, midY - 6);
            } else if (m_Cells.size() > 1) {
                p.setFont(m_LabelFont);
                p.setPen(qcolor(m_SelectionColor));
                p.drawText(QPoint(sx, sy + ascent), QStringLiteral("<end>"));
                p.setFont(m_Font);
            }
        }
        if (!drawChar)
            continue;

        if (isLow(c.code) && i > 0 && isHigh(m_Cells[i - 1].code))
            continue;   // drawn with its high half
        const bool pair = isHigh(c.code) && i + 1 < n && isLow(m_Cells[i + 1].code);
        // Pairs skip the glyph cache, which is indexed by a single code unit, and take the
        // fallback path below.
        const quint32 glyph = pair ? 0 : glyphFor(c.code);
        if (glyph != 0) {
            if (color != runColor)
                flush();
            runColor = color;
            glyphs.push_back(glyph);
            positions.push_back(QPointF(sx, sy + ascent));
            continue;
        }
        // No glyph in the text font (or a pair): let the font fall back.
        flush();
        p.setPen(qcolor(color));
        const QChar units[2] = {QChar(c.code), pair ? QChar(m_Cells[i + 1].code) : QChar()};
        const QString text(units, pair ? 2 : 1);
        p.drawText(QPoint(sx, sy + ascent), text);
    }
    flush();
    p.setClipping(false);

    // Drawn after the text and with the clip off, so it lies on top. In a scrolling view it shows
    // only if its line is fully inside, give or take a pixel.
    if (m_bCaretExists && !m_bCaretHidden && m_bCaretBlinkOn && m_Caret < n) {
        const Cell& c = m_Cells[m_Caret];
        const int cy = origin.y() + int(c.y - scrollY);
        if (m_VisibleHeight == 0 || (cy >= origin.y() && cy + step <= origin.y() + visible + 1))
            p.fillRect(QRect(origin.x() + c.x, cy, 1, m_LineHeight), qcolor(m_TextColor));
    }
    p.restore();
    if (m_VisibleHeight > 0 && m_bScrollBar)
        DrawScrollBar(p);
}

void TextRenderer::ComputeScrollBar()
{
    const int step = LineStep();
    const QPoint origin = m_TextOrigin;
    m_TrackRect = QRect(origin.x() + m_TextWidth + m_RightMargin, origin.y(), m_ScrollBarWidth, m_VisibleHeight);
    const int64_t contentLines = m_ContentHeight / step;
    const int64_t visibleLines = m_VisibleHeight / step;
    const int trackLen = m_TrackRect.height();
    int thumbLen = trackLen;
    if (contentLines > 0)
        thumbLen = int(std::max<int64_t>(20, int64_t(trackLen) * visibleLines / contentLines));
    thumbLen = std::min(thumbLen, trackLen);
    const int64_t maxFirst = std::max<int64_t>(1, MaxFirstLine());
    const int top = m_TrackRect.top() + int(int64_t(trackLen - thumbLen) * m_FirstLine / maxFirst);
    m_ThumbRect = QRect(m_TrackRect.left(), top, m_TrackRect.width(), thumbLen);
}

void TextRenderer::DrawScrollBar(QPainter& p)
{
    // The rectangles follow the current scroll position and height, so they are worked out again
    // for each drawing.
    ComputeScrollBar();
    const bool canScroll = MaxFirstLine() > 0;
    if (canScroll || m_bAlwaysShowTrack)
        p.fillRect(m_TrackRect, qcolor(m_TrackColor));
    if (canScroll)
        p.fillRect(m_ThumbRect.adjusted(2, 2, -1, -2), qcolor(m_ThumbColor));
}

} // namespace tw
