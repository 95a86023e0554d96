/*
 * Draws the sentences that match a word, one to a row with the word in the middle, and turns mouse
 * input into codes posted to the owner. Paint holds the match list's lock, picks one of the row
 * layouts, the preview or the suggestions, and records a box for the words it draws. The mouse
 * handlers work on those recorded boxes and on the scroll range of the last Paint, so they need a
 * paint after a change before they see it. A row can be dragged sideways: the offset is state
 * shared by the handlers and the drawing, and the word that ends up on the middle line is the one
 * looked up.
 */
#include "assistants/WordBoard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>

#include <QFontMetrics>
#include <QTextLayout>

#include "assistants/CorpusMatchList.h"
#include "assistants/CorpusSentence.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "platform/CodePage.h"

namespace board {

namespace {

// Red is the lowest byte, then green, then blue, so a constant reads backwards: 0xFFE1C9 has blue
// FF, green E1 and red C9.
int channel(Colour c, int shift) { return int((c >> shift) & 0xFF); }
Colour make(int r, int g, int b) { return Colour(r & 0xFF) | (Colour(g & 0xFF) << 8) | (Colour(b & 0xFF) << 16); }

// The make function keeps just the low byte, so f has to answer 0 to 255; 256 would come out as 0.
template <class F>
Colour perChannel(Colour c, F f)
{
    return make(f(channel(c, 0)), f(channel(c, 8)), f(channel(c, 16)));
}

// Rounds to the nearest whole number: 10 * 225 / 255 is 8.8 and gives 9. The product is 64-bit so
// that it cannot overflow.
int mulDiv(int a, int b, int c)
{
    const int64_t p = int64_t(a) * b;
    return int((p + c / 2) / c);   // a, b and c are never negative here
}

constexpr Colour kWhite = 0xFFFFFF;

QString tokenText(const CCorpusSentence& s, int index, int& tag)
{
    tag = 0;
    return tw::cp::fromCp1252(s.GetTokenText(index, tag));
}

// The four word lists of one side of a "Categorized" row.
struct GroupLists {
    std::deque<QString> nouns, adjectives, adverbs, verbs;
    // Texts of up to three characters and tags outside the four classes are left out. Nouns are
    // tags 21 and 24 here, a narrower choice than the 21 to 24 of startState. Words are listed in
    // the order they are added, and the cells take them from the front.
    void add(const QString& text, int tag)
    {
        if (text == QLatin1String(",") || text.size() <= 3)
            return;
        if (tag == 21 || tag == 24)
            nouns.push_back(text);
        else if (tag >= 16 && tag <= 18)
            adjectives.push_back(text);
        else if (tag >= 29 && tag <= 31)
            adverbs.push_back(text);
        else if (tag >= 37 && tag <= 42)
            verbs.push_back(text);
    }
    std::deque<QString>& of(int state)
    {
        switch (state) {
        case 3: return nouns;
        case 2: return adjectives;
        case 1: return adverbs;
        default: return verbs;
        }
    }
};

// The states 0 to 3 stand for verb, adverb, adjective and noun here, in GroupLists::of, in
// labelOfState and in startState; all four must keep the same numbering, or words would land under
// the wrong heading.
int groupOfState(int state)
{
    switch (state) {
    case 3: return 21;
    case 2: return 16;
    case 1: return 29;
    default: return 37;
    }
}

const char* labelOfState(int state)
{
    switch (state) {
    case 3: return "Noun";
    case 2: return "Adj.";
    case 1: return "Adv.";
    default: return "Verb";
    }
}

// The state of the word itself, from which the columns step before they are used. For a noun (3)
// the nearest column on the left is 2, adjectives, and on the right 0, verbs. Any other tag starts
// as a verb does.
int startState(int tag)
{
    if (tag >= 37 && tag <= 42) return 0;
    if (tag >= 29 && tag <= 31) return 1;
    if (tag >= 16 && tag <= 18) return 2;
    if (tag >= 21 && tag <= 24) return 3;
    return 0;
}

} // namespace

// Brings related tags to one number per class, so that they share a colour; 28 counts as a noun
// and 46 as an adverb. A tag of no class stays as it is.
int TagToWordGroup(int tag)
{
    if (tag >= 37 && tag <= 42) return 37;
    if ((tag >= 21 && tag <= 24) || tag == 28) return 21;
    if ((tag >= 29 && tag <= 31) || tag == 46) return 29;
    if (tag >= 16 && tag <= 18) return 16;
    return tag;
}

// Scales each channel by k / 255, so a smaller k is darker: 200 with k = 225 becomes 176.
Colour Darken(Colour c, int k)
{
    return perChannel(c, [k](int v) { return mulDiv(v, k, 255); });
}

// Squeezes each channel by f and lifts it by o, with 255 as the ceiling. With 0.6 and 102, a
// channel of 0 becomes 102 and one of 100 becomes 162.
Colour Pastel(Colour c, double f, int o)
{
    return perChannel(c, [f, o](int v) { return std::min(255, int(v * f + o)); });
}

// The share x belongs to a and the rest to b: 0.8 keeps four fifths of the first colour.
Colour Blend(Colour a, Colour b, double x)
{
    return make(std::min(255, int(channel(a, 0) * x + channel(b, 0) * (1 - x))),
                std::min(255, int(channel(a, 8) * x + channel(b, 8) * (1 - x))),
                std::min(255, int(channel(a, 16) * x + channel(b, 16) * (1 - x))));
}

// Moves each channel k / 255 of its way to 255: 205 with k = 50 gains 10 and becomes 215. White
// stays white, which DrawWordBox has to allow for.
Colour Lighten(Colour c, int k)
{
    return perChannel(c, [k](int v) { return (v + mulDiv(255 - v, k, 255)) & 0xFF; });
}

// Expects the word in lower case already. A row dropped on one of these words slides back without
// a lookup, and DrawNoMatch shows its own notice for them.
bool IsSnapBackWord(const std::string& lower)
{
    return lower == "a" || lower == "the" || lower == "and" || lower == "i";
}

Colour WordBoardColour(int tag)
{
    return Pastel(GetWordKindColor(TagToWordGroup(tag), 0xDCDCDC), 0.6, 102);
}

QStringList FitPreviewLines(const QString& quotation, const QFont& font, int width, int height)
{
    QStringList lines;
    if (quotation.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(quotation, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> ranges;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the start and
        // length are read.
        line.setLineWidth(width);
        ranges.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const QFontMetrics metrics(font);
    // At least one line is kept however low the area is. A height of 50 with a spacing of 16 gives
    // 3 lines.
    const size_t fit = size_t(std::max(1, height / std::max(1, metrics.lineSpacing())));
    for (size_t i = 0; i < ranges.size() && i < fit; ++i) {
        QString line = quotation.mid(ranges[i].first, ranges[i].second);
        while (line.endsWith(u' '))
            line.chop(1);
        lines.append(line);
    }
    // The last line kept is made again from its start to the end of the whole quotation, so that
    // the text is too long for the width and is cut with an ellipsis. Without this the reader
    // could not see that lines are missing.
    if (ranges.size() > fit)
        lines.back() = metrics.elidedText(quotation.mid(ranges[fit - 1].first).simplified(), Qt::ElideRight, width);
    return lines;
}

// ---------------------------------------------------------------------------

WordBoard::WordBoard() = default;

// Takes the height with either sign. A height of -16 gives a font of 20 and rows of 33; from small
// heights the floors of 10 and 18 take over.
void WordBoard::InitSizes(int messageFontHeight)
{
    const int h = std::abs(messageFontHeight);
    m_FontSize = std::max(10, h * 120 / 96);
    m_RowHeight = std::max(18, h * 200 / 96);
}

// Drops everything that belonged to the word before: preview, selection, drag and scroll position.
// The match list is left alone, so putting in the list for the new word is the caller's part.
void WordBoard::ShowWord(const std::string& word, int tag, int view)
{
    m_PreviewText.clear();
    m_AssistantName.clear();
    m_ViewMode = view;
    m_SelRow = m_SelIndex = -1;
    m_DragOffset = 0;
    m_SelText.clear();
    m_Dragging = 0;
    m_WordTag = tag;
    m_CurrentWord = word;
    m_ScrollOffset = 0;
    m_BarHover = false;
}

// Answers 0 both for no matches and for a list that is not ready yet. It takes the lock that Paint
// holds while it draws; the Draw methods read m_matches directly.
int WordBoard::MatchCount() const
{
    if (!m_MatchList)
        return 0;
    std::lock_guard g(m_MatchList->m_lock);
    return m_MatchList->m_ready ? int(m_MatchList->m_matches.size()) : 0;
}

Colour WordBoard::GroupColour(int tag, Colour d) const
{
    return GetWordKindColor(TagToWordGroup(tag), d);
}

Colour WordBoard::CentreColour(int tag) const
{
    return Blend(GroupColour(tag, Darken(m_BackColor, 225)), kWhite, 0.8);
}

// Half white, where CentreColour is one fifth white, so that the words around a match look paler
// than the match.
Colour WordBoard::SideColour(int tag) const
{
    return Blend(GroupColour(tag, Darken(m_BackColor, 225)), kWhite, 0.5);
}

// Takes in r the place to start from and gives back the box drawn. Placement 1 sets the box
// against the left edge of r, 2 against its right edge, 0 centres it on r.left. With r from 100 to
// 150 and a width of 40, placement 1 gives 60 to 100 and 2 gives 150 to 190. Callers pass the
// result in again to line up the next word.
void WordBoard::DrawWordBox(Canvas& c, const QString& text, Rect& r, Colour fill, bool dim, bool highlight,
                            int placement, bool rounded, int extra)
{
    Colour border = Darken(fill, 225);
    if (dim) {
        fill = Blend(fill, m_BackColor, 0.5);
        border = Blend(border, m_BackColor, 0.5);
    }
    // The border is darkened from the fill before that is lightened, so it stands out. White
    // cannot get any lighter and takes a tint instead, or the highlight would not show in the
    // fill.
    if (highlight) {
        border = Darken(fill, 175);
        fill = Lighten(fill, 50);
        if (fill == kWhite)
            fill = 0xE2F4FF;
    }
    // A token without text still gets a box, as wide as a row is high.
    const int width = text.isEmpty() ? m_RowHeight : c.TextWidth(text, false) + extra;
    Rect out = r;
    switch (placement) {
    case 1: out.right = r.left; out.left = r.left - width; break;
    case 2: out.left = r.right; out.right = r.right + width; break;
    default: out.left = r.left - width / 2; out.right = r.left + width / 2; break;
    }
    out.bottom = out.top + m_RowHeight;
    r = out;
    if (rounded)
        c.WordBox(out, text, fill, border, std::min(m_FontSize / 8, 2), m_FontSize / 2, false, 0);
    else
        c.WordBox(out, text, fill, border, 0, 0, highlight, Darken(fill, 205));
}

// The meaning of index depends on the caller: the token's place in its sentence in sentence rows,
// a number counted from the columns in categorized rows, and the place in the suggestion list,
// under row 1, in DrawNoMatch.
void WordBoard::AddScreenBox(const Rect& r, int row, int index, const QString& text, int tag)
{
    m_ScreenBoxes.push_back({r, row, index, text, tag});
}

void WordBoard::Paint(Canvas& c, int width, int height)
{
    c.Fill({0, 0, width, height}, m_BackColor);
    // The old boxes go before anything is drawn, so that a press cannot hit a word that is no
    // longer shown, even when the list is not ready and nothing replaces them.
    m_ScreenBoxes.clear();
    m_MoreRect = {};
    int count = 0;
    if (m_MatchList) {
        // Held for the whole pass: no sentence can go while its words are read.
        std::lock_guard g(m_MatchList->m_lock);
        if (m_MatchList->m_ready) {
            count = int(m_MatchList->m_matches.size());
            // The preview needs both a text and no current word; ShowWord with a word therefore
            // always leads back to the rows.
            if (!m_PreviewText.isEmpty() && m_CurrentWord.empty())
                DrawPreview(c, width, height);
            else if (m_ViewMode == 3)
                DrawCategorizedRows(c, width, height);
            else
                DrawSentenceRows(c, width, height);
            if (count == 0 && !m_CurrentWord.empty() && m_WordTag != 22 && m_WordTag != 23)
                DrawNoMatch(c, width);
        }
    }
    // The header counts as one more row. Nine matches in rows of 30 need 300; in a height of 200
    // the range is -100 and the offset is held between -100 and 0. When everything fits, the range
    // is positive and the offset becomes 0.
    const int total = (count + 1) * m_RowHeight;
    m_ScrollViewLength = height;
    m_ScrollRange = height - total;
    m_ScrollOffset = std::min(0, std::max(m_ScrollOffset, m_ScrollRange));
    c.Line(0, height - 1, width, height - 1, Darken(m_ButtonFace, 205));
}

// Runs under the lock taken by Paint. Rows are placed by their number, so a row passed over
// because its sentence or token index cannot be used leaves a gap and the others keep their places
// and numbers.
void WordBoard::DrawSentenceRows(Canvas& c, int width, int height)
{
    const int extra = m_ViewMode == 2 ? m_FontSize : m_FontSize / 2;
    const bool rounded = m_ViewMode == 2;
    const int x0 = width / 2;
    const bool dim = m_ViewMode != 0;
    const auto& matches = m_MatchList->m_matches;
    bool first = true;
    int colLeft = 0, colRight = 0, lastBottom = m_RowHeight;
    for (int r = 0; r < int(matches.size()); ++r) {
        const int top = m_RowHeight * (r + 1) + m_ScrollOffset;
        // Rows above the view are passed over and the first one below it ends the loop, so boxes
        // are recorded just for rows that can be seen.
        if (top + m_RowHeight < 0)
            continue;
        if (top >= height)
            break;
        const CCorpusSentence* s = matches[size_t(r)].sentence.get();
        const int m = matches[size_t(r)].tokenIndex;
        if (!s || m < 0 || m >= s->GetCount())
            continue;
        int matchTag = 0;
        const QString word = tokenText(*s, m, matchTag);
        // The first row drawn fixes the width of the middle column for all. Its background is
        // filled now, since filling it later would cover the words.
        if (first) {
            const int w = word.isEmpty() ? m_RowHeight : c.TextWidth(word, false) + extra;
            colLeft = x0 - w / 2;
            colRight = x0 + w / 2;
            c.Fill({colLeft, m_RowHeight, colRight, height},
                   Blend(GroupColour(m_WordTag, kWhite), m_BackColor, 0.4));
            first = false;
        }
        const bool dragRow = m_Dragging && m_Tracking && r == m_SelRow;
        // The offset belongs to the selected row and applies after the button is let go too, so a
        // row dropped on no word stays where it is.
        const int shift = r == m_SelRow ? m_DragOffset : 0;
        Rect ghost{x0, top, x0, top + m_RowHeight};
        Rect wordBox{x0 + shift, top, x0 + shift, top + m_RowHeight};
        if (dragRow) {
            // The word's own place stays marked while its row is pulled away.
            Rect probe = wordBox;
            const int w = word.isEmpty() ? m_RowHeight : c.TextWidth(word, false) + extra;
            probe.left = wordBox.left - w / 2;
            probe.right = wordBox.left + w / 2;
            // The mark in the middle is drawn once the pulled word no longer covers the middle
            // line, and before that word, so the word lies on top where they overlap.
            if (!probe.contains(x0, top + 2))
                DrawWordBox(c, word, ghost, m_ViewMode == 0 ? m_BackColor : CentreColour(m_WordTag), dim, false, 0,
                            rounded, extra);
        }
        DrawWordBox(c, word, wordBox, CentreColour(m_WordTag),
                    false, r == m_SelRow && m == m_SelIndex && !m_Dragging, 0, rounded, extra);
        // Recorded after drawing, because DrawWordBox has by then turned the empty starting place
        // into the real box.
        AddScreenBox(wordBox, r, m, word, matchTag);

        // Draws one token against prev and moves prev on to it. A comma gets no box and takes no
        // room, but the tokens beyond it keep their own index.
        auto side = [&](int i, Rect& prev, int placement) {
            int tag = 0;
            const QString text = tokenText(*s, i, tag);
            if (text == QLatin1String(","))
                return;
            Colour fill = m_ViewMode == 0 ? m_BackColor : SideColour(tag);
            bool dimmed = false;
            if (dragRow) {
                const int w = text.isEmpty() ? m_RowHeight : c.TextWidth(text, false) + extra;
                // The box is worked out ahead of drawing, as its colour depends on where it will
                // land. The word on the middle line gets the strong colour: it is found with the
                // same point, top + 2, that OnLButtonUp tests, so the user sees which word would
                // be taken.
                const Rect at = placement == 1 ? Rect{prev.left - w, top, prev.left, top + m_RowHeight}
                                               : Rect{prev.right, top, prev.right + w, top + m_RowHeight};
                if (at.contains(x0, top + 2))
                    fill = CentreColour(tag);
                else
                    dimmed = dim;
            }
            DrawWordBox(c, text, prev, fill, dimmed, r == m_SelRow && i == m_SelIndex && !m_Dragging, placement,
                        rounded, extra);
            AddScreenBox(prev, r, i, text, tag);
        };
        Rect prev = wordBox;
        // Goes outwards from the match on each side, since every box needs its inner neighbour
        // placed first; prev goes back to the match for the right side.
        for (int i = m - 1; i >= 0; --i)
            side(i, prev, 1);
        prev = wordBox;
        for (int i = m + 1; i < s->GetCount(); ++i)
            side(i, prev, 2);
        lastBottom = top + m_RowHeight;
    }
    // Skipped when no row was drawn, as the column edges have then not been set.
    if (m_ViewMode == 1 && !m_Dragging && !first) {
        const Colour line = Darken(CentreColour(m_WordTag), 195);
        c.Line(colLeft, m_RowHeight, colLeft, lastBottom, line);
        c.Line(colRight - 1, m_RowHeight, colRight - 1, lastBottom, line);
    }
    // The header band names the word's class.
    const Colour band = Blend(GroupColour(m_WordTag, kWhite), m_BackColor, 0.5);
    // Drawn after the rows so that it covers those scrolled up beneath it.
    c.Fill({0, 0, width, m_RowHeight}, band);
    const QString description = QString::fromStdString(GetPosTagDescription(m_WordTag));
    if (!description.isEmpty()) {
        const int w = c.TextWidth(description, true) + extra;
        const Rect r{x0 - w / 2, 0, x0 + w / 2, m_RowHeight};
        c.Fill(r, band);
        c.Text(r, description, 0, true);
    }
    c.Line(0, m_RowHeight - 1, width, m_RowHeight - 1, Darken(m_BackColor, 175));
}

// Shows ten cells on each side of the word instead of the sentence itself. The classes come round
// every four columns, and each cell takes the next word of its class, nearest to the match first.
// Runs under the lock taken by Paint.
void WordBoard::DrawCategorizedRows(Canvas& c, int width, int height)
{
    const int extra = m_FontSize;
    const int cellWidth = 8 * m_FontSize;
    const int x0 = width / 2;
    const auto& matches = m_MatchList->m_matches;
    const Colour noGroup = Darken(m_BackColor, 225);
    bool first = true;
    int colLeft = 0, colRight = 0;
    for (int r = 0; r < int(matches.size()); ++r) {
        const int top = m_RowHeight * (r + 1) + m_ScrollOffset;
        if (top + m_RowHeight < 0)
            continue;
        if (top >= height)
            break;
        const CCorpusSentence* s = matches[size_t(r)].sentence.get();
        const int m = matches[size_t(r)].tokenIndex;
        if (!s || m < 0 || m >= s->GetCount())
            continue;
        int matchTag = 0;
        const QString word = tokenText(*s, m, matchTag);
        const bool firstRow = first;
        if (first) {
            const int w = word.isEmpty() ? m_RowHeight : c.TextWidth(word, false) + extra;
            colLeft = x0 - w / 2;
            colRight = x0 + w / 2;
            c.Fill({colLeft - 2, 2 * m_RowHeight, colRight + 2, height},
                   Blend(GroupColour(m_WordTag, kWhite), m_BackColor, 0.4));
            first = false;
        }
        const bool dragRow = m_Dragging && m_Tracking && r == m_SelRow;
        const int shift = r == m_SelRow ? m_DragOffset : 0;
        Rect wordBox{x0 + shift, top, x0 + shift, top + m_RowHeight};
        DrawWordBox(c, word, wordBox, CentreColour(m_WordTag), false,
                    r == m_SelRow && m == m_SelIndex && !m_Dragging, 0, false, extra);
        AddScreenBox(wordBox, r, m, word, matchTag);
        if (dragRow && !wordBox.contains(x0, top + 2)) {
            Rect ghost{x0, top, x0, top + m_RowHeight};
            DrawWordBox(c, word, ghost, CentreColour(m_WordTag), true, false, 0, false, extra);
        }
        const Colour edge = Darken(CentreColour(m_WordTag), 205);
        c.Line(wordBox.left, top, wordBox.left, top + m_RowHeight, edge);
        c.Line(wordBox.right - 1, top, wordBox.right - 1, top + m_RowHeight, edge);

        const int s0 = startState(m_WordTag);
        auto cells = [&](GroupLists& lists, int step, bool leftSide) {
            int state = s0;
            for (int j = 0; j < 10; ++j) {
                // The added 4 keeps the remainder from going negative: state 0 with step -1
                // becomes 3.
                state = (state + step + 4) % 4;
                const int group = groupOfState(state);
                std::deque<QString>& list = lists.of(state);
                QString cellWord;
                // A word is taken off the list once shown, so the second noun appears four columns
                // beyond the first. Ten columns hold at most three words of a class; the rest are
                // not shown, and a cell whose list has run out stays empty.
                if (!list.empty()) {
                    cellWord = list.front();
                    list.pop_front();
                }
                const Rect cell = leftSide ? Rect{wordBox.left - (j + 1) * cellWidth, top, wordBox.left - j * cellWidth,
                                                  top + m_RowHeight}
                                           : Rect{wordBox.right + j * cellWidth, top,
                                                  wordBox.right + (j + 1) * cellWidth, top + m_RowHeight};
                // Counted from the column and not the word's place in the sentence: with the match
                // at 5, the third cell to the right is 8. It serves to tell the selected cell from
                // the others in its row.
                const int index = leftSide ? m - j - 1 : m + j + 1;
                const Colour colour = Pastel(GetWordKindColor(group, noGroup), 0.4, 153);
                // The first row drawn also paints the backgrounds of the columns down to the
                // bottom. When row 0 is the one pulled aside, its offset is taken out again so
                // that the columns stay put.
                if (firstRow) {
                    const int back = m_SelRow == 0 ? m_DragOffset : 0;
                    c.Fill({cell.left - back, 2 * m_RowHeight, cell.right - back, height},
                           Blend(colour, m_BackColor, 0.4));
                }
                const bool highlighted = r == m_SelRow && m_SelIndex == index && !m_Dragging;
                Colour fill = highlighted ? Lighten(colour, 50) : colour;
                if (dragRow && !cellWord.isEmpty() && cell.contains(x0, top + 2))
                    fill = CentreColour(group);
                c.WordBox(cell, QString(), fill, fill, 0, 0, highlighted, Darken(fill, 215));
                const int x = leftSide ? cell.left : cell.right - 1;
                c.Line(x, top, x, top + m_RowHeight, Darken(colour, 235));
                // An empty cell records no box, so it cannot be pressed or dropped on.
                if (!cellWord.isEmpty()) {
                    c.Text(cell, cellWord, 0, false);
                    AddScreenBox(cell, r, index, cellWord, group);
                }
            }
        };
        GroupLists before, after;
        // Collected backwards from the match, so that the nearest word comes first in its list;
        // the loop after it does the same forwards.
        for (int i = m - 1; i >= 0; --i) {
            int tag = 0;
            const QString t = tokenText(*s, i, tag);
            before.add(t, tag);
        }
        for (int i = m + 1; i < s->GetCount(); ++i) {
            int tag = 0;
            const QString t = tokenText(*s, i, tag);
            after.add(t, tag);
        }
        cells(before, -1, true);
        cells(after, +1, false);
    }
    // With no row drawn there is no word box to measure, so the header takes its middle column
    // from the current word.
    if (first) {
        const QString word = tw::cp::fromCp1252(m_CurrentWord);
        const int w = word.isEmpty() ? m_RowHeight : c.TextWidth(word, false) + extra;
        colLeft = x0 - w / 2;
        colRight = x0 + w / 2;
    }
    // Header band: the group of each column, the word's class in the middle.
    const Colour e = Darken(m_BackColor, 215);
    c.Fill({0, 0, width, m_RowHeight}, e);
    c.Fill({colLeft, 0, colRight, m_RowHeight}, Blend(GroupColour(m_WordTag, noGroup), e, 0.6));
    const int s0 = startState(m_WordTag);
    for (int sideStep : {-1, +1}) {
        int state = s0;
        for (int j = 0; j < 10; ++j) {
            // Must step exactly as the cells do, or the headings would not name the columns under
            // them. The cells are set from their own row's word, the headings from the first row
            // drawn.
            state = (state + sideStep + 4) % 4;
            const Rect cell = sideStep < 0 ? Rect{colLeft - (j + 1) * cellWidth, 0, colLeft - j * cellWidth, m_RowHeight}
                                           : Rect{colRight + j * cellWidth, 0, colRight + (j + 1) * cellWidth,
                                                  m_RowHeight};
            const Colour fill = Blend(GetWordKindColor(groupOfState(state), noGroup), e, 0.6);
            c.Fill(cell, fill);
            c.Text(cell, QString::fromLatin1(labelOfState(state)), Darken(fill, 75), true);
        }
    }
    const QString description = QString::fromStdString(GetPosTagDescription(m_WordTag));
    const int half = c.TextWidth(description, true) / 2 + 4;
    // At least as wide as the middle column; a longer description spreads over the nearest
    // headings, which is why it is drawn after them.
    const Rect r{std::min(x0 - half, colLeft), 0, std::max(x0 + half, colRight), m_RowHeight};
    const Colour fill = Blend(GroupColour(m_WordTag, noGroup), e, 0.9);
    c.Fill(r, fill);
    c.Text(r, description, Darken(fill, 35), true);
    c.Line(0, m_RowHeight - 1, width, m_RowHeight - 1, Darken(m_BackColor, 175));
}

// Runs under the lock taken by Paint. The notice scrolls with the offset, while the suggestions
// keep a fixed place two rows down.
void WordBoard::DrawNoMatch(Canvas& c, int width)
{
    const int x0 = width / 2;
    const int y1 = m_ScrollOffset + m_RowHeight;
    const auto& words = m_MatchList->m_words.Words();
    QString prompt = words.empty() ? m_UnknownWordText : m_SuggestionPrompt;
    // This notice goes before the other two, whether or not there are suggestions.
    if (IsSnapBackWord(tw::cp::lower8(m_CurrentWord)))
        prompt = QStringLiteral("Too many to list...");
    Rect pr{x0, y1, x0, y1 + m_RowHeight};
    DrawWordBox(c, prompt, pr, m_BackColor, false, false, 0, false, m_ViewMode >= 2 ? m_FontSize : m_FontSize / 2);
    if (words.empty())
        return;
    const Colour colour = Pastel(GroupColour(m_WordTag, 0xF0F0F0), 0.4, 153);
    const int y = 2 * m_RowHeight;
    const int n = int(words.size());
    auto wordAt = [&](int i, Rect& r, int placement) {
        const QString text = tw::cp::fromCp1252(words[size_t(i)]);
        DrawWordBox(c, text, r, colour, false, m_SelRow == 1 && m_SelIndex == i, placement, true, m_FontSize);
        AddScreenBox(r, 1, i, text, m_WordTag);
    };
    Rect first{x0, y, x0, y + m_RowHeight};
    wordAt(0, first, 0);
    // Word 0 stands in the middle, those below half go to the left and the rest to the right. Of
    // seven words, 1 and 2 are on the left and 3 to 6 on the right.
    const int half = n / 2;
    Rect prev = first;
    for (int i = 1; i < half; ++i)
        wordAt(i, prev, 1);
    prev = first;
    // With a single word half is 0; starting at 1 keeps word 0 from being drawn a second time.
    for (int i = std::max(half, 1); i < n; ++i)
        wordAt(i, prev, 2);
    const int moreTop = m_RowHeight + int(2.5 * m_RowHeight);
    Rect more{x0, moreTop, x0, moreTop + m_RowHeight};
    DrawWordBox(c, QStringLiteral("More..."), more, Blend(0xFFE1C9, colour, m_MorePressed ? 0.9 : 0.5), false,
                m_MorePressed != 0, 0, true, m_FontSize);
    // Set here alone, and Paint empties it first, so the button can be pressed just when
    // suggestions are shown.
    m_MoreRect = more;
}

void WordBoard::DrawPreview(Canvas& c, int width, int height)
{
    // Leaves out the header row and then a margin of one row on all sides. In 400 by 300 with rows
    // of 30, the picture runs from 30 to 370 across and from 60 to 270 down.
    Rect area{0, m_RowHeight, width, height};
    area.left += m_RowHeight;
    area.top += m_RowHeight;
    area.right -= m_RowHeight;
    area.bottom -= m_RowHeight;
    c.Preview(area, PreviewQuotation(m_PreviewText), m_AssistantName, m_FontSize / 2);
}

QString PreviewQuotation(const QString& preview)
{
    // Sentences quoted as the book has them end with their own marks; those
    // kept only as words get the full stop they lost.
    QString text = preview.trimmed();
    if (!EndsLikeASentence(tw::cp::toCp1252(text)))
        text += QLatin1Char('.');
    // A double quotation mark counts anywhere, a single one at the start alone, as inside the text
    // it may be an apostrophe. With marks of its own the text gets no second pair.
    const bool ownMarks = text.contains(QLatin1Char('"')) || text.contains(QChar(0x201C))
                          || text.contains(QChar(0x201D)) || text.startsWith(QLatin1Char('\''))
                          || text.startsWith(QChar(0x2018));
    return ownMarks ? text : QLatin1Char('"') + text + QLatin1Char('"');
}

// --- input ------------------------------------------------------------------

void WordBoard::Press(QPoint p)
{
    // The first box hit in drawing order is taken. When none is hit nothing changes, so callers
    // clear the row and index first; m_SelText and m_SelTag then still hold the earlier word, and
    // the index is what tells whether there is a selection.
    for (const AssScreenBoxese& b : m_ScreenBoxes) {
        if (b.box.contains(p.x(), p.y())) {
            m_SelRow = b.row;
            m_SelIndex = b.index;
            m_SelText = b.text;
            m_SelTag = b.tag;
            break;
        }
    }
}

void WordBoard::OnLButtonDown(QPoint p)
{
    // Remembered because the selection is cleared below: pressing the same row again keeps its
    // offset, so a row can be pulled on from where it was left. Another row starts from 0.
    const int previousRow = m_SelRow;
    m_PressPoint = m_LastPoint = p;
    m_Tracking = 1;
    m_SelRow = m_SelIndex = -1;
    m_Dragging = 0;
    m_DropWord.clear();
    // The scroll bar has the first say. Tracking is ended at once, so the release that follows
    // neither clicks nor drops anything.
    if (ScrollBarPress(p)) {
        Invalidate();
        m_Tracking = 0;
        return;
    }
    Press(p);
    if (m_MoreRect.contains(p.x(), p.y()))
        m_MorePressed = 1;
    if (m_SelRow != previousRow)
        m_DragOffset = 0;
    Invalidate();
}

// Selects the word under the pointer without tracking, so moving the mouse cannot start a drag.
// The menu commands then find the selection made here.
void WordBoard::OnRButtonDown(QPoint p)
{
    const int previousRow = m_SelRow;
    m_PressPoint = m_LastPoint = p;
    m_Tracking = 0;
    m_SelRow = m_SelIndex = -1;
    m_Dragging = 0;
    m_DropWord.clear();
    Press(p);
    if (m_SelRow != previousRow)
        m_DragOffset = 0;
    Invalidate();
}

void WordBoard::OnMouseMove(QPoint p)
{
    if (ScrollBarMove(p)) {
        Invalidate();
        return;
    }
    if (!m_Tracking)
        return;
    if (!m_Dragging) {
        // A drag starts on a word alone, and after more than 5 points across or 4 down, so that a
        // slightly shaky click remains a click.
        if (m_SelIndex >= 0 && (std::abs(p.x() - m_PressPoint.x()) > 5 || std::abs(p.y() - m_PressPoint.y()) > 4)) {
            m_Dragging = 1;
            Invalidate();
        }
        return;
    }
    if (m_SelIndex >= 0) {
        // The last point is still the press point when the drag begins, so the distance used up by
        // the threshold is made good: pressed at 100, started at 106, a move to 110 shifts the row
        // by 10.
        m_DragOffset += p.x() - m_LastPoint.x();
        m_PressPoint = m_LastPoint = p;
        Invalidate();
    }
}

// A release without a drag is a click on a word or on "More..."; after a drag it looks for the
// word that now lies on the middle line.
void WordBoard::OnLButtonUp(QPoint p, int width)
{
    m_MorePressed = 0;
    ScrollBarRelease();
    m_DropWord.clear();
    if (!m_Tracking)
        return;
    m_Tracking = 0;
    if (!m_Dragging) {
        // Both tests are needed, as the text may be left over from an earlier press that did hit a
        // word.
        if (!m_SelText.isEmpty() && m_SelIndex >= 0) {
            Post(kCodeWordBoard);
        } else if (m_MoreRect.contains(p.x(), p.y())) {
            m_SelText = tw::cp::fromCp1252(m_CurrentWord);
            Post(kCodeDeepDive);
        }
        Invalidate();
        return;
    }
    m_Dragging = 0;
    if (m_SelIndex < 0) {
        Invalidate();
        return;
    }
    const int x0 = width / 2;
    const AssScreenBoxese* found = nullptr;
    // Uses the boxes of the last paint and the same point as the drawing does, so the word found
    // is the one that was shown in the strong colour.
    for (const AssScreenBoxese& b : m_ScreenBoxes) {
        if (b.row == m_SelRow && b.box.contains(x0, b.box.top + 2)) {
            found = &b;
            break;
        }
    }
    if (!found) {   // the row stays where it was let go
        Invalidate();
        return;
    }
    m_DropWord = tw::cp::toCp1252(found->text);
    if (IsSnapBackWord(tw::cp::lower8(m_DropWord))) {
        m_DropWord.clear();
        m_DragOffset = 0;
        // The case of the letters counts here, so the same word written differently is looked up.
        // The offset is left alone in that case; ShowWord is what clears it.
        Invalidate();
    } else if (m_DropWord != m_CurrentWord) {
        Post(kCodeLookup);
    } else {
        m_DragOffset = 0;
        Invalidate();
    }
}

void WordBoard::OnLButtonDblClk()
{
    Post(kCodeReplace);
}

// One row for each wheel event, however large delta is. The limit is the range of the last Paint:
// at -90 with rows of 30 and a range of -100, scrolling down stops at -100.
void WordBoard::OnMouseWheel(int delta)
{
    if (delta > 0)
        m_ScrollOffset += m_RowHeight;
    else if (delta < 0)
        m_ScrollOffset -= m_RowHeight;
    m_ScrollOffset = std::min(0, std::max(m_ScrollOffset, m_ScrollRange));
    m_BarHover = true;
    Invalidate();
}

std::string WordBoard::SelectedSentenceText() const
{
    if (!m_MatchList || m_SelIndex < 0 || m_SelRow < 0)
        return {};
    std::lock_guard g(m_MatchList->m_lock);
    // The list may have changed since the press, so the row is tested again under the lock. A
    // selected suggestion has row 1 but no matches behind it, and so gives an empty text.
    if (!m_MatchList->m_ready || m_SelRow >= int(m_MatchList->m_matches.size()))
        return {};
    const CCorpusSentence* s = m_MatchList->m_matches[size_t(m_SelRow)].sentence.get();
    return s ? s->QuoteText() : std::string();
}

void WordBoard::OnMenuCommand(int id)
{
    switch (id) {
    case kMenuSuggestions: Post(kCodeDeepDive); break;
    case kMenuReplace: Post(kCodeReplace); break;
    case kMenuCopySentence:
        // With no sentence behind the selection the clipboard keeps what it has.
        if (const std::string text = SelectedSentenceText(); !text.empty())
            CopyToClipboard(text);
        break;
    default: break;
    }
}

} // namespace board
