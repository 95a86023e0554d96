/*
 * Lays out, draws and drives right-aligned rows of tag boxes that can be clicked, dragged to a new
 * place or dragged away to delete. Layout walks the list from its end, adds the shapes and stores
 * each box's rectangle in its item; Paint draws those shapes and the mouse handlers hit-test those
 * rectangles, so Layout must run after a change before either is right. A press records selection
 * and grab point, moves turn it into a drag, and the release changes the list and posts the event.
 */
#include "itemviews/TraitsRow.h"

#include <algorithm>
#include <cstdlib>

#include <QPainter>

namespace tw {

TraitsRow::TraitsRow() : m_pList(&m_List)
{
    InitSizes(12);
}

TraitsRow::~TraitsRow() = default;

void TraitsRow::InitSizes(int h)
{
    // The sign of the height is dropped. A height of 12 gives a font of 15 and rows of 30; a
    // height of 7 would give 8 and 17, so the minimums 10 and 18 apply.
    h = std::abs(h);
    m_nFontHeight = std::max(10, h * 120 / 96);
    m_nRowHeight = std::max(18, h * 240 / 96);
}

// Places one box with its right edge at c.right and leaves the cursor on that box. The caller must
// then move c.right to the box's left edge, or the next box would cover this one. An empty text
// gives a square box.
WRect TraitsRow::RowBox(const QString& text, Cursor& c, int height, COLORREF fill, COLORREF ink, bool pressed,
                        bool rounded, bool wrap, bool ghost)
{
    const BoxColors colors = MakeBoxColors(fill, ink, m_crBack, m_bDisabled, pressed, ghost);
    const int width = text.isEmpty() ? height : MeasureText(text, CloudShape::ItemFont, true) + m_nFontHeight;
    WRect box{c.right - width, c.top, c.right, c.top + height};
    // With a client width of 200, no bar and rows of 30, a box 60 wide at c.right 50 would start
    // at -10, so it moves to 140..200, one row (30) lower.
    if (wrap && box.left < 0) {
        box.right = m_clientWidth - BarWidth();
        box.top = c.top + height;
        box.bottom = box.top + height;
        box.left = box.right - width;
    }
    c = {box.left, box.top, box.right, box.bottom};
    AddBox(box, colors, text, CloudShape::ItemFont, rounded, m_nFontHeight).mnemonic = true;
    return box;
}

// Draws the dragged item's faded placeholder where it would land, and moves the cursor past it
// like any other box. The caller must have checked m_nSelected, which is used here as an index
// unchecked.
void TraitsRow::DrawGhost(Cursor& c)
{
    const TraitsItem& it = List()->items[size_t(m_nSelected)];
    const WRect box = RowBox(it.text, c, m_nRowHeight, MixColor(it.color, m_crBack, 0.3), LightenColor(m_crBack, 70),
                             false, true, true, true);
    c.right = box.left;
}

void TraitsRow::Layout(int width, int height)
{
    BeginShapes(width, height);
    SetFontHeights(m_nFontHeight, int(m_nFontHeight * 0.8));
    auto& items = List()->items;
    const int count = int(items.size());
    const bool selValid = m_nSelected >= 0 && m_nSelected < count;

    AddFill({0, 0, width, height}, m_crBack);
    m_rcDelete = {};
    AddFill({0, 1, width, 2}, LightenColor(m_crBack, 50));
    const int off = m_scroll.m_nOffset;
    // BarWidth reads the scroll state left by the previous layout, since this one's content height
    // is known only at the end.
    Cursor c{1, off + 2, width - BarWidth() - 1, 0};

    m_rcAdd = {};
    if (m_bShowAddBox) {
        COLORREF fill = m_crAccent;
        if (m_bDisabled)
            fill = MixColor(m_crAccent, m_crBack, 0.3);
        if (m_nHover == -2)
            fill = LightenColor(m_crAccent, 40);
        m_rcAdd = RowBox(QStringLiteral("+"), c, m_nRowHeight, fill, ContrastColor(fill), m_bAddPressed, true, false,
                         false);
        c.right = m_rcAdd.left;
    }
    // Boxes are placed from right to left, so going through the list backwards makes it read left
    // to right.
    for (int i = count - 1; i >= 0; --i) {
        TraitsItem& it = items[size_t(i)];
        // The dragged item leaves its old place once it has another target. Its empty rectangle
        // keeps HitItem and the drop search from finding it there.
        if (m_bDragging && i == m_nSelected && m_nDropIndex != m_nSelected) {
            it.rect = QRect();
            continue;
        }
        // The drop index names the item to drop after, so the ghost is placed just before item i,
        // which puts it on i's right.
        if (m_bDragging && i == m_nDropIndex && selValid && m_nDropIndex != m_nSelected && !m_bDeleteMode)
            DrawGhost(c);
        COLORREF fill = it.color;
        if (i == m_nHover)
            fill = LightenColor(fill, 40);
        COLORREF ink = ContrastColor(it.color);
        bool ghost = false;
        // Still over its own place, the item itself is drawn as the ghost.
        if (m_bDragging && m_nDropIndex == i && i == m_nSelected) {
            fill = MixColor(fill, m_crBack, 0.3);
            ink = LightenColor(m_crBack, 70);
            ghost = true;
        }
        const WRect box = RowBox(it.text, c, m_nRowHeight, fill, ink, i == m_nSelected && m_bButtonDown, true, true,
                                 ghost);
        it.rect = box.toQRect();
        c.right = box.left;
    }
    // Measured before a front ghost and the label are placed, so a row that only they wrap into
    // does not count towards the scroll range.
    const int content = c.bottom - (off + 2);
    if (m_bDragging && m_nDropIndex == -1 && selValid && !m_bDeleteMode)
        DrawGhost(c);
    if (!m_strLabel.isEmpty()) {
        const WRect label = RowBox(m_strLabel, c, m_nRowHeight, m_crBack, 0x000000, false, false, false, false);
        c.right = label.left;
    }
    // The delete zone is what remains left of the last box, less one row height as a margin, from
    // the last row down. With that box starting at 120 and rows of 30 it covers x from 0 to 90.
    const int left = std::min(c.left, c.right);
    m_rcDelete = {0, c.top, left - m_nRowHeight, height};

    if (m_bDragging && selValid) {
        const TraitsItem& it = items[size_t(m_nSelected)];
        // m_ptGrab.x is the distance from the pointer to the box's right edge, because RowBox
        // places boxes by that edge. A box ending at 200 and pressed at 180 gives 20, so with the
        // pointer at 100 the dragged box ends at 120.
        const int x = m_ptDrag.x() + m_ptGrab.x();
        int y = std::max(0, m_ptDrag.y() - m_ptGrab.y());
        y = std::min(y, height - m_nRowHeight);
        Cursor d{0, y, x, 0};
        if (m_bDeleteMode)
            RowBox(QStringLiteral("Delete"), d, m_nRowHeight, 0x5F0EF7, 0xFAFAFA, false, true, false, false);
        else
            RowBox(it.text, d, m_nRowHeight, it.color, ContrastColor(it.color), false, true, false, false);
    }
    m_scroll.SetRange(height, 2 + content);
    m_scroll.Layout(0, width, 0);
    // Paint draws the bar from this snapshot, so it matches the shapes laid out with it even if
    // m_scroll has changed since.
    m_drawnScroll = m_scroll;
    if (m_bBottomLine)
        AddFill({0, height - 1, width, height}, ScaleChannels(m_crBack, 205));
}

void TraitsRow::Paint(QPainter* p, const QRect& clip) const
{
    PaintShapes(p, clip, &List()->images);
    FlatVScrollBar bar = m_drawnScroll;
    bar.Draw(p, bar.m_rcBar.top, bar.m_rcBar.right, bar.m_rcBar.width());
    // The scroll bar may have covered the bottom line, so it is drawn once more. This relies on
    // Layout adding that line as the very last shape.
    if (m_bBottomLine && !m_shapes.empty())
        p->fillRect(m_shapes.back().rect.toQRect(), toQColor(m_shapes.back().fill));
}

int TraitsRow::HitItem(QPoint pt) const
{
    const auto& items = List()->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (WRect::from(items[i].rect).contains(pt))
            return int(i);
    return -1;
}

void TraitsRow::OnLButtonDown(QPoint pt)
{
    m_bDragging = 0;
    m_bDeleteMode = 0;
    m_nHover = -1;
    m_bButtonDown = 1;
    m_ptPress = pt;
    m_ptGrab = QPoint(0, 0);
    m_bAddPressed = 0;
    // The scroll bar is asked first. When it takes the press, m_bButtonDown is cleared again so
    // that the release posts no click.
    if (m_scroll.OnLButtonDown(pt, m_scroll.m_rcBar.top)) {
        Invalidate();
        m_bButtonDown = 0;
        return;
    }
    if (m_rcAdd.contains(pt)) {
        m_bAddPressed = 1;
    } else {
        // A press beside all boxes gives -1 and so clears the selection.
        m_nSelected = HitItem(pt);
        if (m_nSelected >= 0) {
            const QRect r = List()->items[size_t(m_nSelected)].rect;
            m_crLast = List()->items[size_t(m_nSelected)].color;
            m_ptGrab = QPoint(r.x() + r.width() - pt.x(), pt.y() - r.y());
        }
    }
    Invalidate();
}

void TraitsRow::OnMouseMove(QPoint pt)
{
    const int before = m_nHover;
    m_nHover = -1;
    if (m_scroll.OnMouseMove(pt, m_scroll.m_rcBar.top)) {
        Invalidate();
        return;
    }
    auto& items = List()->items;
    const int count = int(items.size());
    if (!m_bButtonDown) {
        m_nHover = m_rcAdd.contains(pt) ? -2 : HitItem(pt);
        if (m_nHover != before)
            RedrawNow();
        return;
    }
    const bool selValid = m_nSelected >= 0 && m_nSelected < count;
    if (!m_bDragging || !selValid) {
        const QPoint d = pt - m_ptPress;
        // A move of up to 5 pixels across and 4 down still counts as a click; 6 across starts the
        // drag. The drop index starts at the item itself, so releasing at once changes nothing.
        if ((std::abs(d.x()) > 5 || std::abs(d.y()) > 4) && selValid) {
            m_nDragSource = m_nDropIndex = m_nSelected;
            m_ptDrag = pt;
            m_bDragging = 1;
            m_bDeleteMode = 0;
            RedrawNow();
        }
        return;
    }
    // The height is kept inside the window, so a pointer that strays above or below it still finds
    // a row.
    QPoint hit(pt.x(), std::clamp(pt.y(), 4, std::max(4, m_clientHeight - 4)));
    m_ptDrag = hit;
    for (int i = count - 1; i >= 0; --i) {
        const WRect r = WRect::from(items[size_t(i)].rect);
        if (r.isEmpty())
            continue;
        // The left half of a box means "before it", the right half "after it". For item 2 at
        // 100..140, x 110 gives drop index 1 and x 130 gives 2. Where no box is hit, the last
        // index stays.
        const int half = r.width() / 2;
        if (WRect{r.left, r.top, r.left + half, r.bottom}.contains(hit)) {
            m_nDropIndex = i - 1;
            break;
        }
        if (WRect{r.right - half - 1, r.top, r.right, r.bottom}.contains(hit)) {
            m_nDropIndex = i;
            break;
        }
    }
    m_nDropIndex = std::clamp(m_nDropIndex, -1, count - 1);
    m_bDeleteMode = m_rcDelete.contains(hit);
    RedrawNow();
}

void TraitsRow::OnLButtonUp(QPoint pt)
{
    (void)pt;
    m_scroll.m_bDragging = false;
    if (!m_bButtonDown) {
        Invalidate();
        return;
    }
    TraitsItemList* list = List();
    const int count = list->GetSize();
    const bool selValid = m_nSelected >= 0 && m_nSelected < count;
    // Deleting comes before reordering, because a drag into the delete zone still carries the last
    // drop index.
    if (m_bDragging && m_bDeleteMode && selValid) {
        m_bDragging = 0;
        m_bDeleteMode = 0;
        if (ConfirmRemove(list->items[size_t(m_nSelected)].text)) {
            list->items.erase(list->items.begin() + m_nSelected);
            Post(kNotifyEvent, kEventDelete);
            list->modified = 1;
        }
        // The selection goes even when the removal was refused.
        m_nSelected = -1;
    } else if (m_bDragging) {
        m_bDragging = 0;
        m_bDeleteMode = 0;
        const int p = m_nSelected, d = m_nDropIndex;
        if (selValid && d >= -1 && d <= count - 1 && d != p && d != p - 1) {
            // d == p - 1 drops the item into its own place: no change, no mark.
            const TraitsItem moved = list->items[size_t(p)];
            // The copy goes in first, which shifts the original by one if it lies at or behind the
            // new place. From p = 3 with d = 0 the copy lands at 1 and the original is erased at
            // 4; from p = 1 with d = 3 the copy lands at 4 and the original is still at 1.
            const int at = d + 1;
            list->items.insert(list->items.begin() + at, moved);
            list->items.erase(list->items.begin() + (at <= p ? p + 1 : p));
            list->modified = 1;
        }
        m_nSelected = -1;
        m_nDropIndex = -1;
        // Posted after every such drag, even one that left the order alone; list->modified tells
        // of a real change.
        Post(kNotifyEvent, kEventReorder);
    } else if (m_bAddPressed) {
        // The owner adds (or not) on the notification; what it adds marks the list.
        m_bAddPressed = 0;
        m_nSelected = -1;
        Post(kNotifyEvent, kEventAdd);
    } else if (selValid) {
        Post(kNotifyItem, m_nSelected);
    }
    m_bButtonDown = 0;
    Invalidate();
}

void TraitsRow::OnLButtonDblClk(QPoint pt)
{
    (void)pt;
    // Qt sends the double-click in place of the second press, so m_bButtonDown is still 0 and the
    // release after it posts no further click.
    Post(kNotifyEvent, kEventDoubleClick);
}

void TraitsRow::OnKeyDown(int qtKey)
{
    if (qtKey != Qt::Key_Delete)
        return;
    TraitsItemList* list = List();
    if (m_nSelected >= 0 && m_nSelected < list->GetSize()) {   // nothing selected: nothing marked
        if (!ConfirmRemove(list->items[size_t(m_nSelected)].text)) {
            Invalidate();
            return;
        }
        list->items.erase(list->items.begin() + m_nSelected);
        m_nSelected = -1;
        list->modified = 1;
    }
    // Also reached with nothing selected; only a refused confirmation returns without the event.
    Post(kNotifyEvent, kEventDelete);
    Invalidate();
}

} // namespace tw
