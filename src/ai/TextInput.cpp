// Mouse, keyboard and the context menu of the rich text control.
#include <chrono>

#include <QGuiApplication>

#include "ai/TextRenderer.h"
#include "platform/ClipboardText.h"

namespace tw {
namespace {

uint64_t tickCountMs()
{
    // A steady clock does not run backwards, so the difference of two readings is a true duration;
    // the value itself is not a time of day.
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Cells hold UTF-16 code units, so a character above U+FFFF takes two: U+1F600 is the high half
// D83D followed by the low half DE00. The key handling uses these two tests to keep such halves
// together.
bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

TextMenuItem menuItem(int command, const QString& text, bool enabled, bool checkable = false, bool checked = false)
{
    TextMenuItem item;
    item.command = command;
    item.text = text;
    item.enabled = enabled;
    item.checkable = checkable;
    item.checked = checked;
    return item;
}

bool clipboardOffersText()
{
    // Without a GUI application object (a plain QCoreApplication, or none at all) the clipboard is
    // not asked and the answer is no.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return tw::clipboardHasText();
}

} // namespace

void TextRenderer::SetActive(bool active)
{
    m_bActive = active;
    // Activating again restarts the time, and 0 stands for not active.
    m_ActiveSince = active ? tickCountMs() : 0;
}

void TextRenderer::ScrollByLines(int64_t lines)
{
    // Any count will do, as SetFirstLine clamps the sum to the scrollable range. The caret
    // rectangle is derived from m_FirstLine and has to be computed again after it moves.
    SetFirstLine(m_FirstLine + lines);
    UpdateCaretPosition();
}

// ---------------------------------------------------------------- mouse

bool TextRenderer::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    if (m_bLocked)
        return false;
    SetActive(true);
    CreateSystemCaret();
    // The scroll bar rectangles do not include the window offset, so they are tested with the
    // local point. HitTest takes the offset off by itself and must be given the raw point.
    const QPoint local = point - m_WindowOffset;
    if (m_VisibleHeight > 0 && m_bScrollBar) {
        ComputeScrollBar();
        if (m_TrackRect.contains(local)) {
            if (m_ThumbRect.contains(local)) {
                m_bThumbDrag = true;
                // The distance from the top of the thumb to the pointer is kept through the drag,
                // so the thumb does not jump: a press at 57 on a thumb that starts at 50 keeps 7.
                m_ThumbGrab = local.y() - m_ThumbRect.top();
            } else {
                // A press on the track beside the thumb pages by the whole lines in view: a height
                // of 300 with a step of 20 gives 15 lines, up above the thumb and down below it.
                const int64_t page = m_VisibleHeight / LineStep();
                ScrollByLines(local.y() < m_ThumbRect.top() ? -page : page);
            }
            return true;
        }
    }
    const uint64_t cell = HitTest(point.x(), point.y());
    // HitTest answers 0 for an empty text, so the index has to be checked before the cell is read.
    if (cell < m_Cells.size()) {
        const uint8_t kind = StyleKindOf(m_Cells[cell].style);
        // A press on a cell of kind 2 or 3 is just noted. The click happens in OnLButtonUp if the
        // button comes up over the same cell; caret and selection stay as they are.
        if (kind == 2 || kind == 3) {
            m_PressedTag = int64_t(cell);
            return true;
        }
    }
    // Shift extends from the anchor. With the caret at 5, a Shift press on 12 selects 5 to 12; a
    // further one on 2 keeps the anchor 5 and selects 2 to 5.
    if (modifiers & Qt::ShiftModifier) {
        if (!HasSelection())
            m_Anchor = m_Caret;
        SetCaret(cell);
        m_SelStart = std::min(m_Anchor, m_Caret);
        m_SelEnd = std::max(m_Anchor, m_Caret);
    } else {
        SetCaret(cell);
        m_Anchor = m_SelStart = m_SelEnd = m_Caret;
    }
    // The drag has an anchor of its own, which OnMouseMove prefers to m_Anchor as long as it is
    // not negative.
    m_DragAnchor = int64_t(m_Anchor);
    m_bSelecting = true;
    return true;
}

bool TextRenderer::OnMouseMove(QPoint point)
{
    const QPoint local = point - m_WindowOffset;
    if (m_bThumbDrag) {
        ComputeScrollBar();
        // The way the thumb can travel. Where it fills the track there is none, and the division
        // below would be by zero.
        const int range = m_TrackRect.height() - m_ThumbRect.height();
        if (range <= 0)
            return false;
        const int pos = std::clamp(local.y() - m_ThumbGrab - m_TrackRect.top(), 0, range);
        SetFirstLine(int64_t(pos) * MaxFirstLine() / range);
        UpdateCaretPosition();
        return true;
    }
    if (!m_bSelecting)
        return false;
    // Beyond the upper or lower edge each move event scrolls one line. This comes before the hit
    // test, so that the selection reaches into the line that has just come into view.
    if (m_VisibleHeight > 0) {
        if (local.y() < m_TextOrigin.y())
            ScrollByLines(-1);
        else if (local.y() >= m_TextOrigin.y() + m_VisibleHeight)
            ScrollByLines(1);
    }
    const uint64_t cell = HitTest(point.x(), point.y());
    SetCaret(cell);
    const uint64_t anchor = m_DragAnchor >= 0 ? uint64_t(m_DragAnchor) : m_Anchor;
    m_SelStart = std::min(anchor, m_Caret);
    m_SelEnd = std::max(anchor, m_Caret);
    return true;
}

bool TextRenderer::OnLButtonUp(QPoint point)
{
    if (m_bThumbDrag) {
        m_bThumbDrag = false;
        return true;
    }
    if (m_PressedTag < 0) {
        m_bSelecting = false;
        return true;
    }
    const int64_t pressed = m_PressedTag;
    // A release elsewhere cancels the click. The pressed cell is forgotten either way, or
    // DrawCells would go on painting it darker.
    if (int64_t(HitTest(point.x(), point.y())) == pressed)
        ClickTag(uint64_t(pressed));
    m_PressedTag = -1;
    return true;
}

// Walks outwards from the index to the nearest delimiter or end marker and answers [start, end).
// If a blank is a delimiter, index 5 in "foo bar" gives 4 to 7, and index 3, the blank itself,
// gives the word on its left, 0 to 3.
std::pair<uint64_t, uint64_t> TextRenderer::WordBounds(uint64_t index) const
{
    const uint64_t n = m_Cells.size();
    uint64_t start = std::min(index, n);
    while (start > 0 && !IsDelimiterAt(start - 1) && !isEndMarkerAt(m_Cells, start - 1))
        --start;
    uint64_t end = std::min(index, n);
    while (end < n && !IsDelimiterAt(end) && !isEndMarkerAt(m_Cells, end))
        ++end;
    return {start, end};
}

bool TextRenderer::OnLButtonDblClk(QPoint point)
{
    // HitTest opens a CellAccess of its own while this one is alive, so CellAccess has to allow
    // nesting on one thread.
    CellAccess access(*this);
    const uint64_t cell = HitTest(point.x(), point.y());
    if (cell >= m_Cells.size())
        return false;
    const uint8_t kind = StyleKindOf(m_Cells[cell].style);
    if (kind == 2 || kind == 3) {
        ClickTag(cell);
        // The button still has to come up after a double click; with no pressed cell left, that
        // release does not click the tag a second time.
        m_PressedTag = -1;
        return true;
    }
    const auto [start, end] = WordBounds(cell);
    // Ends the drag begun by the first press, so that a small move before the release does not
    // replace the word selection.
    m_bSelecting = false;
    SetCaret(start);
    m_Anchor = start;
    m_SelStart = start;
    m_SelEnd = std::max(start, end);
    return true;
}

bool TextRenderer::OnMouseWheel(Qt::KeyboardModifiers modifiers, int delta)
{
    if (m_VisibleHeight < 1)
        return false;
    // Fine wheels send parts of a notch, so the rest is carried over: three deltas of 50 add up to
    // 150, which scrolls one notch and leaves 30. Division rounds towards zero, so the other
    // direction works alike.
    m_WheelRemainder += delta;
    const int notches = m_WheelRemainder / 120;
    m_WheelRemainder -= notches * 120;
    if (notches == 0)
        return true;
    // A positive delta moves towards the top, hence the minus below: 240 with Ctrl is two notches
    // and scrolls up four lines.
    const int64_t lines = int64_t(notches) * ((modifiers & Qt::ControlModifier) ? 2 : 1);
    ScrollByLines(-lines);
    return true;
}

// ---------------------------------------------------------------- context menu

std::vector<TextMenuItem> TextRenderer::BuildContextMenu() const
{
    std::vector<TextMenuItem> menu;
    TextMenuItem tags = menuItem(0, QStringLiteral("Add Tag"), !m_bLocked);
    TextMenuItem functions = menuItem(0, QStringLiteral("Add Function"), !m_bLocked);
    // The commands are numbered by position in m_StyleOrder, separately for the two submenus.
    // Kinds 1, 2, 3 in that order become tag 0, function 0 and tag 1. RunMenuCommand counts in the
    // same way, so m_StyleOrder must not change while the menu is open.
    int nTag = 0, nFunction = 0;
    for (uint8_t id : m_StyleOrder) {
        const CharStyle& s = m_Styles[id].style;
        if (s.kind == 1 || s.kind == 3)
            tags.submenu.push_back(menuItem(kCmdAddTag + nTag++, s.name, !m_bLocked));
        else if (s.kind == 2)
            functions.submenu.push_back(menuItem(kCmdAddFunction + nFunction++, s.name, !m_bLocked));
    }
    if (!tags.submenu.empty())
        menu.push_back(std::move(tags));
    if (!functions.submenu.empty())
        menu.push_back(std::move(functions));
    if (!menu.empty())
        menu.push_back(TextMenuItem());
    menu.push_back(menuItem(kCmdUndo, QStringLiteral("Undo"), IsMenuCommandEnabled(kCmdUndo)));
    menu.push_back(menuItem(kCmdRedo, QStringLiteral("Redo"), IsMenuCommandEnabled(kCmdRedo)));
    menu.push_back(TextMenuItem());
    menu.push_back(menuItem(kCmdCut, QStringLiteral("Cut"), IsMenuCommandEnabled(kCmdCut)));
    menu.push_back(menuItem(kCmdCopy, QStringLiteral("Copy"), IsMenuCommandEnabled(kCmdCopy)));
    menu.push_back(menuItem(kCmdPaste, QStringLiteral("Paste"), IsMenuCommandEnabled(kCmdPaste)));
    menu.push_back(TextMenuItem());
    menu.push_back(menuItem(kCmdSelectAll, QStringLiteral("Select All"), IsMenuCommandEnabled(kCmdSelectAll)));
    menu.push_back(TextMenuItem());
    menu.push_back(menuItem(kCmdShowWhitespace, QStringLiteral("Show Whitespace"), true, true, m_bShowWhitespace));
    return menu;
}

// Covers the fixed editing commands alone. The tag, function and whitespace entries get their
// state in BuildContextMenu and would be answered with false here.
bool TextRenderer::IsMenuCommandEnabled(int command) const
{
    const bool selection = m_SelStart < m_SelEnd;
    switch (command) {
    case kCmdUndo: return CanUndo() && !m_bLocked;
    case kCmdRedo: return CanRedo() && !m_bLocked;
    case kCmdCut: return selection && !m_bLocked;
    case kCmdCopy: return selection;
    case kCmdPaste: return !m_bLocked && clipboardOffersText();
    case kCmdSelectAll: return !m_Cells.empty();
    default: return false;
    }
}

void TextRenderer::RunMenuCommand(int command)
{
    // Checked again here, whatever the menu showed. The test counts each id from kCmdAddTag up as
    // an edit, so Copy, Select All and Show Whitespace need ids below it to work in a locked
    // control.
    const bool edits = command == kCmdUndo || command == kCmdRedo || command == kCmdCut || command == kCmdPaste ||
                       command >= kCmdAddTag;
    if (command == 0 || (edits && m_bLocked))
        return;
    switch (command) {
    case kCmdUndo: Undo(); return;
    case kCmdRedo: Redo(); return;
    case kCmdCut: Cut(); return;
    case kCmdCopy: Copy(); return;
    case kCmdPaste: Paste(); return;
    case kCmdSelectAll: SelectAll(); return;
    case kCmdShowWhitespace: m_bShowWhitespace = !m_bShowWhitespace; return;
    default: break;
    }
    // Works as long as the function ids lie above the whole range that the tag entries can take.
    const bool function = command >= kCmdAddFunction;
    int wanted = command - (function ? kCmdAddFunction : kCmdAddTag);
    for (uint8_t id : m_StyleOrder) {
        const uint8_t kind = m_Styles[id].style.kind;
        const bool matches = function ? kind == 2 : (kind == 1 || kind == 3);
        // The count goes down on matching styles alone, since the test before it stops the
        // evaluation. With 2 wanted, two matches are passed over and the third is inserted; a
        // number past the list inserts nothing.
        if (!matches || wanted-- > 0)
            continue;
        if (kind == 3)
            InsertTagLine(m_Caret, id, true);
        else
            InsertTextAt(m_Caret, QString(QChar(kTagCode)), id);
        return;
    }
}

bool TextRenderer::OnContextMenu(QPoint point)
{
    SetActive(true);
    CreateSystemCaret();
    // The caret moves to the pointer first, because a tag or function chosen from the menu is
    // inserted at the caret.
    SetCaret(HitTest(point.x(), point.y()));
    const std::vector<TextMenuItem> menu = BuildContextMenu();
    // The callback has to return the chosen command itself, so it must wait for the choice.
    // Without a callback the command is 0, which RunMenuCommand ignores.
    const int command = m_ShowMenu ? m_ShowMenu(point, menu) : 0;
    RunMenuCommand(command);
    return true;
}

// ---------------------------------------------------------------- keyboard

void TextRenderer::DeleteSelectionForTyping()
{
    if (!HasSelection())
        return;
    DeleteRange(m_SelStart, m_SelEnd);
    CollapseSelection();
}

bool TextRenderer::OnChar(char16_t code, Qt::KeyboardModifiers modifiers, char16_t low)
{
    if (m_bLocked)
        return false;
    // Of the control codes, tab, line feed and carriage return pass. Backspace (8) and delete
    // (127) also arrive as characters on some platforms, and OnKeyDown has them as keys already.
    if ((code < 32 && code != 9 && code != 10 && code != 13) || code == 127)
        return false;
    QString text;
    uint8_t style = 0;
    // Both codes are stored as a line feed. With Shift it carries kContinuationStyle, which
    // DrawCells reads as a break that does not end a block's band.
    if (code == 10 || code == 13) {
        text = QStringLiteral("\n");
        if (modifiers & Qt::ShiftModifier)
            style = kContinuationStyle;
    } else {
        text = QString(QChar(code));
        // The second half of a surrogate pair comes in the same call, so both halves go into one
        // insertion.
        if (low != 0)
            text += QChar(low);
    }
    // Typed over a selection: one step takes back both. Typed on, the run is one step.
    TypeCells(toTextCells(text, style), code == 10 || code == 13);
    return true;
}

// The index must be a valid cell, as its height is read without a check. A line feed belongs to
// the line it ends, so the walk stops after one.
uint64_t TextRenderer::VisualLineStart(uint64_t index) const
{
    const int y = m_Cells[index].y;
    while (index > 0 && m_Cells[index - 1].y == y && m_Cells[index - 1].code != kLineFeed)
        --index;
    return index;
}

// Answers the last cell on the line, not the place after it: the line feed where the line ends in
// one, otherwise the last cell before the wrap or the end of the text.
uint64_t TextRenderer::VisualLineEnd(uint64_t index) const
{
    const int y = m_Cells[index].y;
    while (index + 1 < m_Cells.size() && m_Cells[index + 1].y == y && m_Cells[index].code != kLineFeed)
        ++index;
    return index;
}

// SetCaret has already moved m_Caret when the anchor is chosen, so the old place has to be passed
// in. From 7, Shift+Left anchors at 7 and selects 6 to 7; the next one finds a selection, keeps 7
// and selects 5 to 7.
void TextRenderer::MoveCaretWithSelection(uint64_t newCaret, bool shift, uint64_t caretBefore)
{
    SetCaret(newCaret);
    if (shift) {
        if (!HasSelection())
            m_Anchor = caretBefore;
        m_SelStart = std::min(m_Anchor, m_Caret);
        m_SelEnd = std::max(m_Anchor, m_Caret);
    } else {
        CollapseSelection();
    }
}

bool TextRenderer::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_bLocked)
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (ctrl) {
        switch (key) {
        case Qt::Key_A: SelectAll(); return true;
        case Qt::Key_C: Copy(); return true;
        case Qt::Key_V: Paste(); return true;
        case Qt::Key_X: Cut(); return true;
        case Qt::Key_Z: shift ? Redo() : Undo(); return true;
        case Qt::Key_Y: Redo(); return true;
        default: break;
        }
    }
    // Codes are read below; the highlighter may be rewriting a quote.
    CellAccess access(*this);
    // Layout puts in the end marker, so there is at least one cell below and n - 1 cannot wrap
    // around.
    if (m_Cells.empty())
        Layout(0, true, 0);
    const uint64_t n = m_Cells.size();
    const uint64_t last = n - 1;
    m_CaretBeforeKey = m_Caret;
    const uint64_t caret = std::min(m_Caret, last);
    // Start of the word of the cell before the caret.
    auto wordStartBefore = [&]() -> uint64_t {
        if (caret == 0)
            return 0;
        // The cell before the caret is taken whatever it is, then the run of non-delimiters before
        // that. If a blank is a delimiter, caret 4 after "foo " goes to 0, over the blank and the
        // word.
        uint64_t s = caret - 1;
        while (s > 0 && !IsDelimiterAt(s - 1))
            --s;
        return s;
    };
    auto unitsBefore = [&](uint64_t at) -> uint64_t {
        // Keeps a pair whole: with its halves at 3 and 4 and the caret at 5, Backspace removes 3
        // to 5 and leaves no lone half behind.
        return at >= 2 && isLow(m_Cells[at - 1].code) && isHigh(m_Cells[at - 2].code) ? 2 : 1;
    };
    auto unitsAt = [&](uint64_t at) -> uint64_t {
        return at + 1 < n && isHigh(m_Cells[at].code) && isLow(m_Cells[at + 1].code) ? 2 : 1;
    };

    switch (key) {
    case Qt::Key_Backspace:
        if (HasSelection()) {
            DeleteSelectionForTyping();
        } else if (caret > 0 && ctrl) {
            DeleteRange(wordStartBefore(), caret);
            CollapseSelection();
        } else if (caret > 0) {
            DeleteTyped(caret - unitsBefore(caret), caret);
        }
        return true;
    case Qt::Key_Delete:
        if (HasSelection()) {
            DeleteSelectionForTyping();
        } else if (!isEndMarkerAt(m_Cells, caret)) {
            DeleteTyped(caret, caret + unitsAt(caret));
        }
        return true;
    case Qt::Key_Left: {
        uint64_t to = caret;
        if (caret > 0)
            to = ctrl ? wordStartBefore() : caret - unitsBefore(caret);
        MoveCaretWithSelection(to, shift, m_CaretBeforeKey);
        return true;
    }
    case Qt::Key_Right: {
        uint64_t to = caret;
        if (ctrl) {
            // Passes the rest of the word and then the delimiters after it. With blanks as
            // delimiters, "foo  bar" goes from 1 over 3 to 5, the start of the next word.
            while (to < last && !IsDelimiterAt(to))
                ++to;
            while (to < last && IsDelimiterAt(to))
                ++to;
        } else if (caret < last) {
            to = std::min(last, caret + unitsAt(caret));
        }
        MoveCaretWithSelection(to, shift, m_CaretBeforeKey);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = LineStep();
        const int64_t targetY = int64_t(m_Cells[caret].y) + (key == Qt::Key_Up ? -step : step);
        // Cells are ordered by height, so a binary search finds the line exactly one step away. If
        // there is none, above the first line or below the last, the key is taken but the caret
        // stays.
        auto it = std::lower_bound(m_Cells.begin(), m_Cells.end(), targetY,
                                   [](const Cell& c, int64_t t) { return int64_t(c.y) < t; });
        if (targetY < 0 || it == m_Cells.end() || it->y != targetY)
            return true;
        const int x = m_Cells[caret].x;
        uint64_t best = uint64_t(it - m_Cells.begin());
        // Takes the cell whose left edge is nearest to the caret's, the earlier one on a tie: from
        // x 50, cells at 40, 48 and 57 give 48. The column is not remembered from one key press to
        // the next.
        for (uint64_t j = best; j < n && m_Cells[j].y == targetY; ++j)
            if (std::abs(m_Cells[j].x - x) < std::abs(m_Cells[best].x - x))
                best = j;
        MoveCaretWithSelection(best, shift, m_CaretBeforeKey);
        return true;
    }
    case Qt::Key_Home: {
        const uint64_t start = VisualLineStart(caret);
        // At the start of its line already, the caret goes on to the start of the text; End does
        // the same towards the end marker.
        MoveCaretWithSelection(caret == start ? 0 : start, shift, m_CaretBeforeKey);
        return true;
    }
    case Qt::Key_End: {
        const uint64_t end = VisualLineEnd(caret);
        MoveCaretWithSelection(caret == end ? last : end, shift, m_CaretBeforeKey);
        return true;
    }
    default:
        return false;
    }
}

// True over the text area, margins included, but false where the hit cell is of kind 2 or 3, the
// kinds that take clicks. Without a fixed visible height the area is as tall as the content.
bool TextRenderer::OnSetCursor(QPoint point)
{
    const uint64_t cell = HitTest(point.x(), point.y());
    if (cell < m_Cells.size()) {
        const uint8_t kind = StyleKindOf(m_Cells[cell].style);
        if (kind == 2 || kind == 3)
            return false;
    }
    const QPoint local = point - m_WindowOffset;
    const int height = m_VisibleHeight > 0 ? m_VisibleHeight : m_ContentHeight;
    const QRect area(m_TextOrigin.x() - m_LeftMargin, m_TextOrigin.y(),
                     m_TextWidth + m_LeftMargin + m_RightMargin, height);
    return area.contains(local);
}

} // namespace tw
