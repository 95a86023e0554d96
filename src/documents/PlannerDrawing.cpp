// Painting of the planner calendar: lanes, the time axis with its header,
// every item kind, the connection arrows, the lane column and the scroll bars.
#include <algorithm>
#include <cmath>

#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include "controls/BezierArrow.h"
#include "controls/DrawHelpers.h"
#include "documents/PlannerCanvas.h"

using tw::DarkenColor;
using tw::LightenColor;
using tw::toQColor;
using tw::GetBValue;
using tw::GetGValue;
using tw::GetRValue;
using tw::RGB;

namespace {

// Index 0 is Sunday. PaintHeader relies on this when it looks up date.weekday and treats 0 and 6
// as the weekend.
const char* const kWeekdays[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
const char* const kMonths[12] = {"January", "February", "March", "April", "May", "Jun",
                                 "July", "August", "September", "October", "November", "Decamber"};

// "Darkened to k": every channel times k / 255.
uint32_t DarkTo(uint32_t c, int k)
{
    // A smaller k gives a darker result: k = 205 passes 50 as the amount to darken by.
    return DarkenColor(c, 255 - k);
}

// Weighted mean of red, green and blue at 2:3:1, so the result stays within 0..255. Pure green
// gives 765 / 6 = 127, pure red 85.
int Brightness(uint32_t c)
{
    return (2 * int(GetRValue(c)) + 3 * int(GetGValue(c)) + int(GetBValue(c))) / 6;
}

// Picks the readable ink for a fill. Red and green both at 255 give a brightness of 212 and black
// text; pure green at 127 still gets white.
QColor TextOn(uint32_t fill)
{
    return Brightness(fill) < 150 ? Qt::white : Qt::black;
}

// Keeps a tenth of each channel and lifts it by add. With 229.5 a channel runs from 229 to 255,
// with 216 from 216 to 241; the cap at 255 guards larger values of add.
uint32_t Tinted(uint32_t c, double add)
{
    auto ch = [add](int v) { return std::min(255, int(0.1 * v + add)); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// Right and bottom are exclusive, as in WRect. An empty or inverted rectangle paints nothing, and
// callers lean on that instead of checking narrow shapes themselves.
void Fill(QPainter& dc, int l, int t, int r, int b, uint32_t c)
{
    if (r > l && b > t)
        dc.fillRect(QRect(l, t, r - l, b - t), toQColor(c));
}

void Line(QPainter& dc, int x1, int y1, int x2, int y2)
{
    dc.drawLine(x1, y1, x2, y2);
}

// A left-to-right gradient, one column per pixel inside the clip.
void FillHorizontalGradient(QPainter& dc, const tw::WRect& r, uint32_t left, uint32_t right, int clipRight)
{
    if (r.isEmpty())
        return;
    // Equal colours need a single fill instead of one per pixel column.
    if (left == right) {
        Fill(dc, r.left, r.top, r.right, r.bottom, left);
        return;
    }
    // Only the columns on screen are painted, but the blend is still measured from r.left, so
    // scrolling does not shift the colours. With r.left = -100 and a width of 400, the column at x
    // = 0 is blended with 0.75.
    const int from = std::max(r.left, 0);
    const int to = std::min(r.right, clipRight);
    const double width = std::max(1, r.width());
    for (int x = from; x < to; ++x)
        Fill(dc, x, r.top, x + 1, r.bottom, tw::BlendColor(left, right, 1.0 - (x - r.left) / width));
}

} // namespace

// Takes a month counted from 1 and wraps values outside 1..12, so 13 gives the first name and 0
// the last. The second modulo is needed because the C++ remainder of a negative number is
// negative.
QString PlannerMonthName(int64_t month)
{
    return QString::fromLatin1(kMonths[(((month - 1) % 12) + 12) % 12]);
}

QFont PlannerCanvas::ItemFont() const
{
    QFont f = tw::menuFont();
    // A pixel size must be greater than 0 for QFont, hence the lower bound of 1.
    f.setPixelSize(std::max(1, m_nFontSize));
    return f;
}

QFont PlannerCanvas::SmallFont() const
{
    QFont f = tw::menuFont();
    // The product is cut to an integer, so a font size of 1 would become 0 without the bound.
    f.setPixelSize(std::max(1, int(0.9 * m_nFontSize)));
    return f;
}

// Sizes the box from the painter's current font, so the caller must set that font first. Returns
// the rectangle drawn, which Paint uses to widen the clickable area of captioned pins and labels.
QRect PlannerCanvas::DrawRoundLabel(QPainter& dc, QPoint centre, const QString& text, uint32_t fill) const
{
    const QFontMetrics fm(dc.font());
    const int w = fm.horizontalAdvance(text) + m_nFontSize;
    const int h = int(1.6 * fm.height());
    const QRect r(centre.x() - w / 2, centre.y() - h / 2, w, h);
    tw::PainterStateGuard guard(&dc);
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(QPen(toQColor(0x202020), 1));
    dc.setBrush(toQColor(fill));
    dc.drawRoundedRect(r, m_nFontSize / 4.0, m_nFontSize / 4.0);
    dc.setPen(TextOn(fill));
    dc.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    return r;
}

void PlannerCanvas::DrawLinkMarker(QPainter& dc, const QRect& rect, uint32_t color) const
{
    const int s = m_nFontSize / 2;
    // The integer halving happens before the factor 1.1. A font size of 12 gives a square of 6
    // pixels, placed 6 from the left and 3 from the top, on a lighter square one pixel larger on
    // each side.
    const int x = rect.left() + int(m_nFontSize / 2 * 1.1);
    const int y = rect.top() + m_nFontSize / 4;
    Fill(dc, x - 1, y - 1, x + s + 1, y + s + 1, LightenColor(color, 90));
    Fill(dc, x, y, x + s, y + s, DarkTo(color, 205));
}

// Paints back to front, so the order of the stages decides what covers what: the header and the
// lane column come late to hide items scrolled beneath them. It also changes the items, since it
// recomputes the m_rcHit of every one; hit rectangles are therefore as current as the last paint.
void PlannerCanvas::Paint(QPainter& dc)
{
    CPlannerData& data = Data();
    const int W = m_nClientWidth;
    const int bottom = m_nClientHeight;
    const int top = 0;
    const int G = m_nRowHeight;
    const int I = m_nFontSize;
    const int V = ScrollY();
    const double scale = data.m_dScale;

    // 1. Background, margins, fonts.
    Fill(dc, 0, 0, W, bottom, 0xFFFFFF);
    // Must come before the margins and the column width are copied into locals, or this paint
    // would work with the values of an earlier layout.
    UpdateLayout();
    const int lm = m_nLeftMargin;
    const int tm = m_nTopMargin;
    const int P = m_nColumnWidth;
    const QFont itemFont = ItemFont();
    const QFont smallFont = SmallFont();
    dc.setFont(itemFont);
    dc.setPen(QPen(toQColor(0xC0C0C0), 1));

    // 3. Header line and 4. lanes.
    Line(dc, lm, top + G, W, top + G);
    // The scroll offset is added, so a negative V moves the lanes up.
    auto rowTop = [&](int row) { return row * G + V + tm; };
    // A lane showing even partly counts as visible. The test is against 0 and not the top margin,
    // because the header is painted over that strip later.
    auto rowVisible = [&](int row) { return rowTop(row) + G > 0 && rowTop(row) < bottom; };
    // A tint of 0xFFD8B6 becomes 0xFFFBF7 here, pale enough to lie behind the items on the odd
    // lanes.
    const uint32_t laneTint = Tinted(data.m_crTint, 229.5);
    for (int row = 0; row < CPlannerData::kRows; ++row)
        if (rowVisible(row))
            Fill(dc, 0, rowTop(row), W, rowTop(row) + G, row % 2 ? laneTint : 0xFFFFFF);

    // 5.-6. The spans of start events and ranges.
    const int count = data.GetCount();
    // Remembers whether any item needs lines in stage 7. Dividers set it too, although they have
    // no span to shade here.
    bool edges = false;
    for (int i = 0; i < count; ++i) {
        const CPlannerItem* item = data.GetAt(i);
        if (item->m_nKind != CPlannerItem::StartEvent && item->m_nKind != CPlannerItem::EventRange) {
            edges = edges || item->m_nKind == CPlannerItem::Divider;
            continue;
        }
        edges = true;
        const tw::WRect rc = tw::WRect::from(GetItemRect(i));
        // Shading runs from the item's own lane down to the last one; the bound at 0 keeps a
        // negative row from starting above the first lane.
        for (int row = std::max(0, item->m_nRow); row < CPlannerData::kRows; ++row) {
            if (!rowVisible(row))
                continue;
            const tw::WRect band{rc.left, rowTop(row), rc.right, rowTop(row) + G};
            // A start event fades towards a near-white end colour chosen by the lane's parity,
            // while a range gets one flat colour. Odd lanes take a smaller lightening amount in
            // both cases, which keeps the striping visible through the span.
            if (item->m_nKind == CPlannerItem::StartEvent)
                FillHorizontalGradient(dc, band, LightenColor(item->m_crColor, row % 2 ? 180 : 200),
                                       row % 2 ? 0xFFF0FF : 0xFFFFFF, W);
            else
                Fill(dc, band.left, band.top, band.right, band.bottom,
                     LightenColor(item->m_crColor, row % 2 ? 200 : 230));
        }
    }
    // 7. Edge lines.
    if (edges) {
        // A separate pass after all spans, so that the span of a later item cannot cover the edge
        // of an earlier one.
        for (int i = 0; i < count; ++i) {
            const CPlannerItem* item = data.GetAt(i);
            const tw::WRect rc = tw::WRect::from(GetItemRect(i));
            const uint32_t edge = DarkTo(item->m_crColor, 195);
            if (item->m_nKind == CPlannerItem::EventRange || item->m_nKind == CPlannerItem::StartEvent)
                Fill(dc, rc.left, rc.top, rc.left + 2, bottom, edge);
            if (item->m_nKind == CPlannerItem::EventRange)
                Fill(dc, rc.right - 2, rc.top, rc.right, bottom, edge);
            if (item->m_nKind == CPlannerItem::Divider) {
                // A divider continues as a line two pixels thick from its right end to the right
                // border, at half its height.
                const int middle = rc.top + rc.height() / 2;
                Fill(dc, rc.right, middle - 1, W, middle + 1, item->m_crColor);
            }
        }
    }

    // 8. The grid of the time axis.
    if (data.m_nType == 1) {
        // Below scale 1 the ordinary day lines start lower in the header. PaintHeader computes the
        // same offset, and the two must stay equal for the lines to join up.
        const int Z = scale < 1 ? G + 2 * I : 0;
        // Hour step of the fine lines, used only above scale 2. Scale 4 gives a line every 4
        // hours, scale 3 every 5, and from just above 8 on every hour.
        const int k = std::max(1, int(16 / scale));
        const auto [first, end] = VisibleColumns(data.m_nDays);
        for (int64_t c = first; c < end; ++c) {
            const int x = ColumnX(double(c));
            // Columns run left to right, so the first one past the right border ends the loop;
            // those wholly left of the canvas are just skipped.
            if (x > W)
                break;
            if (ColumnX(double(c + 1)) < 0)
                continue;
            const PlannerAxisDay date = data.AxisDay(c);
            // At this scale day lines would merge into a solid area, so only a short tick at the
            // first of each month remains.
            if (scale < 0.5) {
                if (date.day == 1)
                    Line(dc, x, top, x, top + G);
                continue;
            }
            Line(dc, x, date.day == 1 ? top : top + G + Z, x, bottom);
            // A second line beside the first makes the start of a week look thicker.
            if (date.weekday == data.m_nWeekStart)
                Line(dc, x + 1, top + G, x + 1, bottom);
            // Multiplying before dividing keeps the rounding error below one pixel: with P = 100,
            // hour 6 lands at 25, where P / 24 * 6 would give 24.
            if (scale > 2)
                for (int t = 0; t <= 23; t += k)
                    Line(dc, x + t * P / 24, tm, x + t * P / 24, bottom);
        }
    } else {
        const int k = std::max(1, int(16 / scale));
        const auto [first, end] = VisibleColumns(data.Columns());
        for (int64_t c = first; c < end; ++c) {
            const int x = ColumnX(double(c));
            if (x > W)
                break;
            if (ColumnX(double(c + 1)) < 0)
                continue;
            // In the item-based planner seven columns make one unit, so only every seventh column
            // gets a boundary line.
            if (c % 7 == 0)
                Line(dc, x + 1, top + G, x + 1, bottom);
            if (scale > 2)
                for (int t = 0; t <= 23; t += k)
                    Fill(dc, x + t * P / 24, tm, x + t * P / 24 + 1, bottom, 0xFAFAFA);
        }
    }

    // 9. Lane column.
    Fill(dc, 0, 0, lm, bottom, 0xF0F0F0);
    dc.setPen(QPen(toQColor(0xDCDCDC), 1));
    dc.setFont(smallFont);

    // 10. Bars, and the hit rectangles of the shapes.
    dc.setFont(itemFont);
    for (int i = 0; i < count; ++i) {
        CPlannerItem* item = data.GetAt(i);
        // Cleared on each paint, so a thumbnail without a picture ends up with no clickable area.
        // Pins, labels and thumbnails are filled in below, notes in stage 13; other bars keep the
        // empty rectangle.
        item->m_rcHit = QRect();
        if (item->m_nKind == CPlannerItem::Pin || item->m_nKind == CPlannerItem::Label) {
            item->m_rcHit = GetItemRect(i);
            continue;
        }
        if (item->m_nKind == CPlannerItem::Thumbnail) {
            if (!item->m_picture.IsEmpty())
                item->m_rcHit = GetItemRect(i);
            continue;
        }
        tw::WRect rc = tw::WRect::from(GetItemRect(i));
        if (rc.right < 0 || rc.left > W || rc.bottom < 0 || rc.top > bottom)
            continue;
        const uint32_t c = item->m_crColor;
        // The selected bar is filled dark and then covered by a lighter middle, which leaves a
        // grip of 8 pixels at each end. The grip being dragged is darkened once more.
        if (i == m_nSelected) {
            const uint32_t dark = DarkTo(c, 215);
            Fill(dc, rc.left, rc.top, rc.right, rc.bottom, dark);
            if (m_bMouseDown && m_nDragOp == DragStart)
                Fill(dc, rc.left, rc.top, rc.left + 8, rc.bottom, DarkTo(dark, 205));
            else if (m_bMouseDown && m_nDragOp == DragEnd)
                Fill(dc, rc.right - 8, rc.top, rc.right, rc.bottom, DarkTo(dark, 205));
            // A bar of 20 pixels keeps a middle of 4. At 16 or less the middle is empty or
            // inverted, Fill skips it and the whole bar stays dark.
            const int inset = std::min(rc.width(), 8);
            Fill(dc, rc.left + inset, rc.top + 2, rc.right - inset, rc.bottom - 2, LightenColor(c, 30));
        } else {
            Fill(dc, rc.left, rc.top, rc.right, rc.bottom, c);
        }
        dc.setPen(TextOn(c));
        dc.drawText(rc.toQRect(), Qt::AlignCenter | Qt::TextSingleLine, item->m_strCaption);
        if (item->ShowsLinkMarker())
            DrawLinkMarker(dc, rc.toQRect(), c);
    }

    // 11. Thumbnails.
    for (int i = 0; i < count; ++i) {
        const CPlannerItem* item = data.GetAt(i);
        if (item->m_nKind != CPlannerItem::Thumbnail || item->m_picture.IsEmpty() || item->m_rcHit.isEmpty())
            continue;
        const tw::WRect hit = tw::WRect::from(item->m_rcHit);
        if (hit.right < 0 || hit.left > W || hit.bottom < 0 || hit.top > bottom)
            continue;
        const uint32_t c = item->m_crColor;
        // The selection rectangle is one pixel larger than the frame at either scale, so it shows
        // as a thin ring around it.
        const int outer = scale < 1 ? 2 : 4;
        const int frame = scale < 1 ? 1 : 3;
        if (i == m_nSelected)
            Fill(dc, hit.left - outer, hit.top - outer, hit.right + outer, hit.bottom + outer, DarkTo(c, 205));
        Fill(dc, hit.left - frame, hit.top - frame, hit.right + frame, hit.bottom + frame, c);
        // From scale 1 up the picture is given only its corner; below that it is fitted into the
        // hit rectangle.
        if (scale >= 1)
            item->m_picture.Draw(dc, QPoint(hit.left, hit.top));
        else
            item->m_picture.StretchDraw(dc, hit.toQRect());
        if (item->ShowsLinkMarker())
            DrawLinkMarker(dc, hit.toQRect(), c);
        if (!item->m_strCaption.isEmpty())
            DrawRoundLabel(dc, QPoint(hit.left + hit.width() / 2, hit.bottom + I / 2), item->m_strCaption,
                           LightenColor(c, 100));
    }

    // 12. Connections.
    tw::BezierArrow arrow;
    arrow.headWidth = 7.0f;
    arrow.headAngle = 0.7f;
    arrow.pointCount = 100;
    arrow.filled = true;
    // Draws from the middle of the right edge of the source. When the target lies to the right,
    // both control points sit halfway across, giving an S-curve that leaves and arrives
    // horizontally: x from 100 to 200 bends at 150.
    auto drawArrow = [&](const tw::WRect& from, int x2, int y2, uint32_t color) {
        const int x1 = from.right;
        const int y1 = from.top + from.height() / 2;
        if (x2 >= x1) {
            const int cx = x1 + (x2 - x1) / 2;
            arrow.Draw(&dc, x1, y1, x2, y2, cx, y1, cx, y2, color, 1.0f, 1.0f);
        } else {
            const int dx = x2 - x1;
            const int dy = y2 - y1;
            // For a target to the left, the smaller of the two distances sets how far the curve
            // swings out. From (200, 50) to (100, 90) it is 40, so the control points are (220,
            // 90) and (80, 50).
            const int m = std::abs(dx) <= std::abs(dy) ? dx : dy;
            arrow.Draw(&dc, x1, y1, x2, y2, x1 + std::abs(m) / 2, y2, x2 - std::abs(m) / 2, y1, color, 1.0f, 1.0f);
        }
    };
    // Without a valid source item the tool state alone is not enough to draw a pending arrow.
    const bool connecting = m_nTool == Connecting && data.GetAt(m_nConnectSource);
    for (int i = 0; i < count; ++i) {
        const CPlannerItem* item = data.GetAt(i);
        // A negative value means no connection. While a new arrow is being pulled from an item,
        // its stored one is hidden and stage 15 draws the new one instead.
        if (item->m_nConnection < 0 || (connecting && i == m_nConnectSource))
            continue;
        // The connection holds an item's id, not its index, so it has to be looked up. An id that
        // is not found, or that leads back to the item itself, draws nothing.
        const int j = data.FindById(item->m_nConnection);
        if (j < 0 || j == i)
            continue;
        const tw::WRect target = tw::WRect::from(GetItemRect(j));
        if (target.width() < 1)
            continue;
        drawArrow(tw::WRect::from(GetItemRect(i)), target.left, target.top + target.height() / 2, 0x000000);
    }

    // 13. Notes.
    const QFontMetrics fm(itemFont);
    for (int i = 0; i < count; ++i) {
        CPlannerItem* item = data.GetAt(i);
        if (item->m_nKind != CPlannerItem::Note)
            continue;
        const tw::WRect bar = tw::WRect::from(GetItemRect(i));
        const int textWidth = std::max(1, bar.width() - I);
        const QString shown = item->ShownDescription();
        // The height of 100000 leaves room for any practical text, so the result tells how tall
        // the wrapped note is. It is measured with the item font, which must also be the painter's
        // font when the text is drawn, or the lines would break elsewhere.
        const QRect wrapped = fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, shown);
        // The note hangs one lane below the top of its bar and adds half a font size above and
        // below the text: 40 pixels of text at font size 12 make a box of 52.
        const tw::WRect box{bar.left, bar.top + G, bar.right, bar.top + G + wrapped.height() + I};
        // Set before the visibility test, so a note outside the view has its rectangle as well.
        item->m_rcHit = box.toQRect();
        if (box.right < 0 || box.left > W || box.bottom < 0 || box.top > bottom)
            continue;
        // The darker fill shows as a border of one pixel around the lighter one.
        Fill(dc, box.left, box.top, box.right, box.bottom, DarkTo(item->m_crColor, 235));
        Fill(dc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, LightenColor(item->m_crColor, 80));
        dc.setPen(Qt::black);
        dc.drawText(QRect(box.left + I / 2, box.top + I / 2, textWidth, box.height() - I / 2), Qt::TextWordWrap,
                    shown);
    }

    // 14. Pins and labels.
    for (int i = 0; i < count; ++i) {
        CPlannerItem* item = data.GetAt(i);
        if ((item->m_nKind != CPlannerItem::Pin && item->m_nKind != CPlannerItem::Label) || item->m_rcHit.isEmpty())
            continue;
        const uint32_t c = item->m_crColor;
        const bool caption = !item->m_strCaption.isEmpty();
        tw::WRect r = tw::WRect::from(item->m_rcHit);
        // Grown by 3 on each side, then shrunk: without a caption the shape ends 4 pixels inside
        // the hit rectangle, and while a captioned one is dragged it returns to exactly that size.
        // Everything is also moved down by a third of a lane.
        r = {r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
        int shrink = 0;
        if (!caption)
            shrink = 7;
        else if (i == m_nSelected && m_bMouseDown && m_nDragOp == DragShape)
            shrink = 3;
        r = {r.left + shrink, r.top + shrink + G / 3, r.right - shrink, r.bottom - shrink + G / 3};
        // While the mouse button is held on the selected shape, it shows its plain colour instead
        // of the darkened one.
        const uint32_t ink = i == m_nSelected && m_bMouseDown ? c : DarkTo(c, 215);
        const int middle = r.left + r.width() / 2;
        if (!caption && item->m_nKind == CPlannerItem::Pin)
            Fill(dc, middle - 1, r.top - 1 - G, middle + 1, r.top, DarkTo(c, 195));
        if (!caption && item->m_nKind == CPlannerItem::Label)
            Fill(dc, r.left + 1, r.top - G / 3 + 1, r.right - 1, r.bottom - G / 3 - 1, DarkTo(c, 195));
        // A pin is a triangle pointing down; a label instead gets a vertical line running to the
        // bottom of the canvas.
        if (item->m_nKind == CPlannerItem::Pin) {
            tw::PainterStateGuard guard(&dc);
            dc.setRenderHint(QPainter::Antialiasing, true);
            dc.setPen(Qt::NoPen);
            dc.setBrush(toQColor(ink));
            dc.drawPolygon(QPolygon({QPoint(r.left, r.top), QPoint(r.right, r.top), QPoint(middle, r.bottom)}));
        } else {
            Fill(dc, middle - 1, r.bottom - G / 2, middle + 1, bottom, DarkTo(c, 195));
        }
        if (caption) {
            const QRect drawn = DrawRoundLabel(dc, r.toQRect().center(), item->m_strCaption, LightenColor(c, 130));
            // The caption may be wider or narrower than the shape, so the hit rectangle takes its
            // left and right from the drawn box and keeps its own top and bottom. The link marker
            // below is placed from this updated rectangle.
            tw::WRect hit = tw::WRect::from(item->m_rcHit);
            const tw::WRect box = tw::WRect::from(drawn);
            hit.left = box.left;
            hit.right = box.right;
            item->m_rcHit = hit.toQRect();
        }
        if (item->ShowsLinkMarker())
            DrawLinkMarker(dc, item->m_rcHit.translated(-I / 2, -I), c);
    }

    // 15. The connection being drawn.
    if (connecting) {
        const tw::WRect from = tw::WRect::from(GetItemRect(m_nConnectSource));
        // Over a valid target the arrow snaps to the middle of its left edge; otherwise its tip
        // follows the mouse in a lighter colour.
        if (data.GetAt(m_nConnectTarget)) {
            const tw::WRect to = tw::WRect::from(GetItemRect(m_nConnectTarget));
            drawArrow(from, to.left, to.top + to.height() / 2, 0x000000);
        } else {
            drawArrow(from, m_ptMouse.x(), m_ptMouse.y(), 0x404040);
        }
    }

    // 16.-17. The header.
    Fill(dc, lm, top, W, tm, 0xFFFFFF);
    // Passing null draws the header without collecting its texts. The call leaves its own pen and
    // font on the painter, which is why both are set again afterwards.
    PaintHeader(dc, nullptr);
    dc.setPen(QPen(toQColor(0xDCDCDC), 1));
    Line(dc, lm, top + G, W, top + G);
    dc.setFont(itemFont);

    // 18. The item being drawn.
    if (m_bMouseDown && m_nDragOp == DragNew && m_nTool != Connect && m_nTool != Connecting) {
        // Sorting the two columns lets an item be drawn from right to left as well.
        const int a = ColumnX(std::min(m_dDragAnchor, m_dDragColumn));
        const int b = ColumnX(std::max(m_dDragAnchor, m_dDragColumn));
        const int y = rowTop(m_nDragRow);
        // The number of existing items serves as the palette index for the preview.
        Fill(dc, a, y, b, y + G, PlannerPaletteColor(count));
        const uint32_t edge = DarkTo(PlannerPaletteColor(count), 195);
        if (m_nTool == RangeTool || m_nTool == StartTool)
            Fill(dc, a, y, a + 2, bottom, edge);
        if (m_nTool == RangeTool)
            Fill(dc, b - 2, y, b, bottom, edge);
        if (m_nTool == DividerTool)
            Fill(dc, b, y + G / 2 - 1, W, y + G / 2 + 1, PlannerPaletteColor(count));
    }

    // 19. The lane column with its labels.
    const uint32_t columnTint = Tinted(data.m_crTint, 216);
    for (int row = 0; row < CPlannerData::kRows; ++row)
        if (rowVisible(row))
            Fill(dc, 0, rowTop(row), lm, rowTop(row) + G, row % 2 ? columnTint : 0xF0F0F0);
    dc.setPen(Qt::black);
    for (size_t i = 0; i < data.m_laneLabels.size(); ++i) {
        // Labels and rows are parallel lists: m_laneRows needs an entry for every label.
        const int64_t row = data.m_laneRows[i];
        // Checked while the row is still 64 bits wide, so a huge value is not cut down to a lane
        // that exists.
        if (row >= CPlannerData::kRows)
            continue;
        const int y = rowTop(int(row));
        if (y + G <= 0 || y >= bottom)
            continue;
        dc.drawText(QRect(I / 2, y, lm - I / 2, G), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    data.m_laneLabels[i]);
    }

    // 20. The corner and the borders.
    Fill(dc, 0, top, lm, tm, 0xF0F0F0);
    dc.setPen(QPen(toQColor(0xDCDCDC), 1));
    // A double line closes the three header rows.
    Line(dc, 0, top + 3 * G, W, top + 3 * G);
    Line(dc, 0, top + 3 * G + 1, W, top + 3 * G + 1);
    Line(dc, lm, top, lm, bottom);

    // 21. Scroll bars.
    m_hBar.SetRange(W, int(HorizontalContent()));
    m_hBar.Draw(&dc, 0, bottom);
    const int hbar = tw::FlatScrollBarBase::evenThickness(m_hBar.m_nThickness);
    // The vertical page is what remains below the header and above the horizontal bar: a height of
    // 600 with a bar of 16 and a top margin of 70 leaves 514.
    m_vBar.SetRange(bottom - hbar - tm - top, CPlannerData::kRows * G);
    m_vBar.Draw(&dc, tm, W);
}

// Runs the real header painting on an image of one pixel and returns the texts it recorded, so the
// list follows the same scale and visibility rules as the screen.
std::vector<PlannerCanvas::HeaderText> PlannerCanvas::HeaderTexts() const
{
    std::vector<HeaderText> out;
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter dc(&scratch);
    // The layout has to be current before PaintHeader reads it. The cast is needed because this
    // method is const, yet the call may update the canvas.
    const_cast<PlannerCanvas*>(this)->UpdateLayout();
    PaintHeader(dc, &out);
    return out;
}

// Draws the axis lines and texts for Paint and, when out is given, records each text with its box,
// colour and header row (0 to 3). Detail grows with the scale: weekday names from 0.5, every day
// number from 1, hours above 2.
void PlannerCanvas::PaintHeader(QPainter& dc, std::vector<HeaderText>* out) const
{
    const CPlannerData& data = Data();
    const int W = m_nClientWidth;
    const int top = 0;
    const int G = m_nRowHeight;
    const int I = m_nFontSize;
    const int P = m_nColumnWidth;
    const int tm = m_nTopMargin;
    const double scale = data.m_dScale;
    // Changes the pen and leaves it changed, so the line drawing in the loops sets its own pen
    // again.
    auto text = [&](const QString& s, const QRect& box, int flags, uint32_t color, int row) {
        dc.setPen(toQColor(color));
        dc.drawText(box, flags | Qt::TextSingleLine, s);
        if (out)
            out->push_back({s, box, color, row});
    };
    dc.setPen(QPen(toQColor(0xDCDCDC), 1));
    if (data.m_nType == 1) {
        const QFont itemFont = ItemFont();
        const QFont smallFont = SmallFont();
        const int Z = scale < 1 ? G + 2 * I : 0;
        const int k = std::max(1, int(16 / scale));
        const auto [first, end] = VisibleColumns(data.m_nDays);
        for (int64_t c = first; c < end; ++c) {
            const int x = ColumnX(double(c));
            if (x > W)
                break;
            if (ColumnX(double(c + 1)) < 0)
                continue;
            const PlannerAxisDay date = data.AxisDay(c);
            dc.setFont(itemFont);
            dc.setPen(QPen(toQColor(0xDCDCDC), 1));
            if (scale < 0.5) {
                if (date.day == 1)
                    Line(dc, x, top, x, top + G);
            } else {
                Line(dc, x, date.day == 1 ? top : top + G + Z, x, tm);
                if (date.weekday == data.m_nWeekStart)
                    Line(dc, x + 1, top + G, x + 1, tm);
            }
            // The month is written once, starting at the column of the 13th, and may run on to the
            // right border, since one day column is too narrow for it.
            if (date.day == 13)
                text(PlannerMonthName(date.month) + QStringLiteral(" %1").arg(date.year),
                     QRect(x, top, std::max(1, W - x), G), Qt::AlignLeft | Qt::AlignVCenter, 0, 0);
            const uint32_t ink = date.weekday == 0 || date.weekday == 6 ? 0x0000FF : 0x000000;
            // Below scale 1 the columns are too narrow for every number, so only Sundays are
            // numbered, in a box that may reach over the following days.
            if (scale >= 1)
                text(QString::number(date.day), QRect(x, top + G, P, G), Qt::AlignCenter, ink, 1);
            else if (date.weekday == 0)
                text(QString::number(date.day), QRect(x + 3, top + G, 2 * I, G), Qt::AlignLeft | Qt::AlignVCenter,
                     ink, 1);
            if (scale >= 0.5) {
                const QString name = QString::fromLatin1(kWeekdays[date.weekday]);
                text(scale < 1 ? name.left(1) : name, QRect(x, top + 2 * G, P, G), Qt::AlignCenter, ink, 2);
            }
            if (scale > 2) {
                dc.setFont(smallFont);
                for (int j = 0; j <= 23; j += k) {
                    const int left = x + j * P / 24;
                    // The last cell is cut off at hour 24: with a step of 5, the cell starting at
                    // 20 is only 4 hours wide.
                    const int right = x + std::min(24, j + k) * P / 24;
                    // Hours are counted from 1 and shown on a 12-hour dial, the second half in the
                    // other ink. A step of 4 prints 1, 5, 9 and again 1, 5, 9.
                    const int hour = j + 1;
                    text(QString::number(hour > 12 ? hour - 12 : hour), QRect(left, tm - I, right - left, I),
                         Qt::AlignCenter, hour > 12 ? 0x0000FF : 0x000000, 3);
                }
            }
        }
    } else {
        QFont unitFont = tw::menuFont();
        unitFont.setPixelSize(std::max(1, int(1.1 * I)));
        dc.setFont(unitFont);
        const int columns = data.Columns();
        // From the unit boundary before the first column on screen.
        const int start = int(VisibleColumns(columns).first / 7 * 7);
        // A label belongs to the unit that ends at the current boundary, so the loop needs the
        // boundary before it. If the first visible column is 17, start is 14, and the label "2" is
        // centred between columns 7 and 14.
        int previous = start > 0 ? ColumnX(start - 7) : 0;
        for (int c = start; c < columns; c += 7) {
            const int x = ColumnX(c);
            if (x > W)
                break;
            // Column 0 closes no unit and gets no label. An empty unit name suppresses the bare
            // numbers of small scales too.
            if (c > 0 && !data.m_strUnit.isEmpty()) {
                const QString label = scale < 0.5 ? QString::number(c / 7)
                                                  : QStringLiteral("%1 %2").arg(data.m_strUnit).arg(c / 7);
                text(label, QRect(previous + 1, top + int(1.5 * G), x - previous, G), Qt::AlignCenter, 0, 0);
            }
            dc.setPen(QPen(toQColor(0xDCDCDC), 1));
            Line(dc, x + 1, top + G, x + 1, tm);
            previous = x;
        }
    }
    dc.setPen(Qt::black);
}
