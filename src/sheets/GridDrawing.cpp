// How one position of a sheet and the selection's feedback are drawn. The
// painter comes set up with the cell font; every rectangle is in the painter's
// coordinates with exclusive right and bottom edges.
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPolygon>

#include "imaging/ISImageEx.h"
#include "sheets/GridData.h"

namespace {

// Colours keep red in the low byte and blue in the third, so 0xE8731A is red 26, green 115, blue
// 232.
constexpr uint32_t kAccent = 0xE8731A;       // cursor frame, resize, hover and drop lines
constexpr uint32_t kHoverTriangle = 0xF8D3BB;
constexpr uint32_t kDropBar = 0xF08B5D;
constexpr uint32_t kCopyBox = 0xB7D6FF;
constexpr uint32_t kLandingBand = 0xE4B796;
constexpr uint32_t kMarquee = 0xFB2832;
constexpr uint32_t kMoveTint = 0xE4D5EC;

int red(uint32_t c) { return int(c & 0xFF); }
int green(uint32_t c) { return int((c >> 8) & 0xFF); }
int blue(uint32_t c) { return int((c >> 16) & 0xFF); }
uint32_t rgb(int r, int g, int b)
{
    // Each channel is capped before it is shifted; a value over 255 would otherwise spill into the
    // next channel's bits.
    auto cap = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return cap(r) | (cap(g) << 8) | (cap(b) << 16);
}
QColor toQ(uint32_t c) { return QColor(red(c), green(c), blue(c)); }

// a * b / c rounded half away from zero, as the platform's MulDiv.
int mulDiv(int a, int b, int c)
{
    const long long p = (long long)a * b;
    // Half the divisor is added with the product's own sign before the truncating division: 200 *
    // 195 / 255 gives (39000 + 127) / 255 = 153. c must be positive.
    const long long q = p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
    return int(q);
}

// Darkens a colour to k/255 of itself: 255 keeps it, 195 turns white into a grey of 195.
uint32_t scaled(uint32_t c, int k)
{
    return rgb(mulDiv(red(c), k, 255), mulDiv(green(c), k, 255), mulDiv(blue(c), k, 255));
}

// b * (1 - x) + a * x per channel, truncated and capped.
uint32_t blend(uint32_t a, uint32_t b, double x)
{
    auto ch = [x](int ca, int cb) { return std::min(255, int(cb * (1.0 - x) + ca * x)); };
    return rgb(ch(red(a), red(b)), ch(green(a), green(b)), ch(blue(a), blue(b)));
}

// c * keep + t * (1 - keep) per channel, truncated and capped.
uint32_t tint(uint32_t c, uint32_t t, double keep)
{
    auto ch = [keep](int cc, int ct) { return std::min(255, int(cc * keep + ct * (1.0 - keep))); };
    return rgb(ch(red(c), red(t)), ch(green(c), green(t)), ch(blue(c), blue(t)));
}

void fill(QPainter& dc, int l, int t, int r, int b, uint32_t color)
{
    // An empty or inverted rectangle paints nothing, so callers may pass one that deflated() has
    // turned inside out in a very small cell.
    if (r > l && b > t)
        dc.fillRect(QRect(l, t, r - l, b - t), toQ(color));
}

void fill(QPainter& dc, const GridRect& rc, uint32_t color)
{
    fill(dc, rc.left, rc.top, rc.right, rc.bottom, color);
}

// A one-pixel outline of a rectangle (the pixels from left to right - 1 and
// from top to bottom - 1).
void frame(QPainter& dc, const GridRect& rc, uint32_t color)
{
    if (rc.isEmpty())
        return;
    fill(dc, rc.left, rc.top, rc.right, rc.top + 1, color);
    fill(dc, rc.left, rc.bottom - 1, rc.right, rc.bottom, color);
    fill(dc, rc.left, rc.top, rc.left + 1, rc.bottom, color);
    fill(dc, rc.right - 1, rc.top, rc.right, rc.bottom, color);
}

GridRect deflated(GridRect rc, int dx, int dy)
{
    rc.left += dx;
    rc.right -= dx;
    rc.top += dy;
    rc.bottom -= dy;
    return rc;
}

// Hue (0..360), lightness and saturation (0..1) of a colour and back.
struct Hls { double h = 0, l = 0, s = 0; };

Hls toHls(uint32_t c)
{
    const double r = red(c) / 255.0, g = green(c) / 255.0, b = blue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hls out;
    out.l = (mx + mn) / 2;
    // A grey has no hue, and d would be 0 in the divisions below; h and s stay 0.
    if (mx == mn)
        return out;
    const double d = mx - mn;
    out.s = out.l <= 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    // The largest channel picks the third of the colour circle and the other two place the hue
    // within it: pure blue gives 4.0 + 0, times 60 = 240.
    if (r == mx)
        out.h = (g - b) / d;
    else if (g == mx)
        out.h = 2.0 + (b - r) / d;
    else
        out.h = 4.0 + (r - g) / d;
    out.h *= 60.0;
    // Negative when red is largest and blue exceeds green: red 1, green 0, blue 0.5 gives -30,
    // which becomes 330.
    if (out.h < 0)
        out.h += 360.0;
    return out;
}

// One channel's value by its angle: it rises from m1 to m2 over the first 60 degrees, stays at m2
// until 180, falls back by 240 and rests at m1. Folding once is enough, since fromHls passes a hue
// of 0 to 360 moved by at most 120.
double hueToChannel(double m1, double m2, double h)
{
    if (h > 360)
        h -= 360;
    if (h < 0)
        h += 360;
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

uint32_t fromHls(const Hls& v)
{
    if (v.s == 0) {
        const int g = int(v.l * 255);
        return rgb(g, g, g);
    }
    // m2 is the highest channel value and m1 the lowest; their mean is the lightness.
    const double m2 = v.l <= 0.5 ? v.l * (1 + v.s) : v.l + v.s - v.l * v.s;
    const double m1 = 2 * v.l - m2;
    return rgb(int(hueToChannel(m1, m2, v.h + 120) * 255), int(hueToChannel(m1, m2, v.h) * 255),
               int(hueToChannel(m1, m2, v.h - 120) * 255));
}

// The bar colour with its lightness and saturation multiplied by k (capped at 1).
uint32_t shade(uint32_t c, double k)
{
    // Black has lightness 0, which no factor can raise, so a lighter black is a fixed dark grey.
    if (c == 0 && k > 1)
        return 0x333333;
    Hls v = toHls(c);
    v.l = std::min(1.0, v.l * k);
    v.s = std::min(1.0, v.s * k);
    return fromHls(v);
}

void fillGaugeGradient(QPainter& dc, const GridRect& rc, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const int h = rc.height();
    if (h <= 0 || rc.width() <= 0)
        return;
    // The two halves are separate gradients, a to b above mid and c to d below it, so the colour
    // may jump at the middle. DrawGauge uses that for its glossy look. With a height of 10 the
    // fifth row is 8/10 of the way to b.
    const int mid = (rc.top + rc.bottom) / 2;
    auto mix = [](uint32_t from, uint32_t to, double t) {
        auto ch = [t](int f, int e) { return std::min(255, int(f + (e - f) * t)); };
        return rgb(ch(red(from), red(to)), ch(green(from), green(to)), ch(blue(from), blue(to)));
    };
    for (int y = rc.top; y < rc.bottom; ++y) {
        const uint32_t color = y < mid ? mix(a, b, double(y - rc.top) * 2 / h) : mix(c, d, double(y - mid) * 2 / h);
        fill(dc, rc.left, y, rc.right, y + 1, color);
    }
}

void drawCentredText(QPainter& dc, const GridRect& rc, const QString& text, int align)
{
    if (rc.isEmpty() || text.isEmpty())
        return;
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    flags |= align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft;
    dc.drawText(QRect(rc.left, rc.top, rc.width(), rc.height()), flags, text);
}

} // namespace

// --- shared pieces ---------------------------------------------------------------

namespace {

// What the drawing helpers need to know about one position. Row 0 and column 0 are the headers, so
// data() starts at 1 in both directions. It holds the model by reference and lives for one drawing
// call.
struct CellContext {
    CGridData& model;
    int column, row;
    bool data() const { return column >= 1 && row >= 1; }
    bool atCursor() const { return column == model.m_nCursorColumn && row == model.m_nCursorRow; }
};

void cursorFrame(QPainter& dc, const CellContext& cx, const GridRect& rc, uint32_t fillColor)
{
    if (!cx.data() || !cx.atCursor())
        return;
    // The frame is an accent block refilled two pixels further in, so it wipes what lies under it
    // and must be drawn before the cell's content. For a cell from 0 to 40 by 0 to 20 the refill
    // runs from 3 to 38 by 3 to 18, which leaves a two-pixel frame and the grid line at left and
    // top.
    fill(dc, rc.left + 1, rc.top + 1, rc.right, rc.bottom, kAccent);
    fill(dc, deflated({rc.left + 1, rc.top + 1, rc.right, rc.bottom}, 2, 2), fillColor);
}

void gridLines(QPainter& dc, const CellContext& cx, const GridRect& rc, uint32_t fillColor)
{
    // The line is a darker form of the cell's own fill. With a dimming of 0 it equals the fill and
    // the grid disappears; headers use a fixed 195.
    const uint32_t line = cx.data() ? scaled(fillColor, 255 - cx.model.m_nGridDimming) : scaled(fillColor, 195);
    // The outline reaches one pixel past the right and bottom edges, onto the first pixels of the
    // neighbours, so adjoining cells share one line.
    frame(dc, {rc.left, rc.top, rc.right + 1, rc.bottom + 1}, line);
}

void resizeFeedback(QPainter& dc, const CellContext& cx, const GridRect& rc)
{
    const int r = cx.model.m_nResizeColumn;
    if (r < 0)
        return;
    if (cx.column == r)
        fill(dc, cx.row == 0 ? rc.right - 2 : rc.right - 1, rc.top, rc.right, rc.bottom, kAccent);
    // The header cell right of the border adds two pixels to the two its neighbour draws, so the
    // mark is four pixels wide in the header row and one pixel wide below it.
    if (cx.column == r + 1 && cx.row == 0)
        fill(dc, rc.left, rc.top, rc.left + 2, rc.bottom, kAccent);
}

uint32_t selectedColor(const CGridData& model, uint32_t base)
{
    // While a drag is under way the selection takes the move tint in place of the selection
    // colour, mixed half and half with the base.
    if (model.m_nDragMode != 0)
        return tint(base, kMoveTint, 0.5);
    return blend(model.m_crSelection, base, 0.5);
}

} // namespace

// --- painters ----------------------------------------------------------------------

int CGridData::GetOverflowWidth(int column, int row, int needed) const
{
    // Starts with the cell's own column and adds neighbours until the text fits: with columns of
    // 60 and 130 needed it goes 60, 120, 180. The sum is kept in 64 bits and capped at the end so
    // that it fits an int.
    int64_t width = GetColumnWidth(column);
    for (int next = column + 1; next < m_nColumnCount && width <= needed; ++next) {
        // A neighbour stops the overflow if it holds text, or if it is a gauge or checkbox, even
        // one with an empty text. A text cell that has only a colour lets the text run over it.
        const CGridCell* c = FindCell(next, row);
        if (c && !(c->m_nType == kCellText && c->m_strText.isEmpty()))
            break;
        width += GetColumnWidth(next);
    }
    return int(std::min<int64_t>(width, 1 << 28));
}

void CGridCell::DrawTextCell(QPainter& dc, int column, int row, GridRect rc, CGridData& model)
{
    if (rc.width() < 1 || rc.height() < 1)
        return;
    const CellContext cx{model, column, row};
    const int inset = model.m_nRowHeight / 4;
    if (cx.data() && !m_strText.isEmpty()) {
        const int needed = dc.fontMetrics().horizontalAdvance(m_strText) + 2 * inset;
        if (rc.width() < needed)
            rc.right = rc.left + model.GetOverflowWidth(column, row, needed);
    }
    // Recorded after the widening, so the screen rectangle includes the columns the text spills
    // over.
    m_rcScreen = rc;
    // m_emptyCell stands for many positions and is not one of the sheet's cells, so it stays out
    // of the list of drawn cells.
    if (this != &model.m_emptyCell)
        model.NoteDrawn(this);
    dc.setPen(toQ(m_crText));

    uint32_t fillColor;
    if (!cx.data()) {
        uint32_t base = model.m_crHeader;
        // Headers in line with the cursor take a fifth of the selected header colour, which points
        // out its column and row.
        if (column == model.m_nCursorColumn || row == model.m_nCursorRow)
            base = tint(base, model.m_crSelectedHeader, 0.8);
        fillColor = m_bSelected ? model.m_crSelectedHeader : base;
        fill(dc, rc, fillColor);
    } else {
        fillColor = m_bSelected ? selectedColor(model, m_crBack) : m_crBack;
        fill(dc, rc, fillColor);
        if (cx.atCursor()) {
            // Where the editor is wider than the cell, the cursor's rectangle grows over the
            // following columns until it exceeds m_nEditWidth, so that the frame encloses the
            // editor.
            if (model.m_nEditWidth > rc.width()) {
                int width = rc.width();
                for (int next = column + 1; next < model.m_nColumnCount && width <= model.m_nEditWidth; ++next)
                    width += model.GetColumnWidth(next);
                rc.right = rc.left + width;
            }
            cursorFrame(dc, cx, rc, fillColor);
        }
    }

    const GridRect textRect{rc.left + inset, rc.top, rc.right - inset, rc.bottom};
    if (!m_strText.isEmpty()) {
        drawCentredText(dc, textRect, m_strText, m_nAlign);
    } else if (row == 0 && column >= 1) {
        // A column header without a text of its own shows a character counted from 64: column 1 is
        // A, column 26 is Z. The count stops at 0xD800, where the surrogates begin, since one of
        // them alone is not a character.
        const int code = 64 + column;
        if (code < 0xD800)
            drawCentredText(dc, textRect, QString(QChar(code)), 1);
    } else if (column == 0 && row >= 1) {
        drawCentredText(dc, textRect, QString::number(row), 1);
    }

    gridLines(dc, cx, rc, fillColor);
    // Drawn after the grid lines so that it covers the top one: a darker line that parts the first
    // data row from the header.
    if (row == 1)
        fill(dc, rc.left, rc.top, rc.right + 1, rc.top + 1, scaled(fillColor, 185));

    // The hovered border is marked from both sides: the column left of it draws a triangle
    // pointing left, the column right of it one pointing right. Nothing is shown while the mouse
    // is captured, as a drag then has its own feedback.
    const int hover = model.m_nHoverBorderColumn;
    if (!model.m_bMouseCaptured && hover >= 0 && row == 0) {
        const int mid = rc.top + (rc.bottom - rc.top) / 2;
        QPolygon triangle;
        if (column == hover) {
            fill(dc, rc.right - 1, rc.top, rc.right, rc.bottom, kAccent);
            triangle << QPoint(rc.right - 6, mid - 4) << QPoint(rc.right - 6, mid + 4) << QPoint(rc.right - 14, mid);
        } else if (column == hover + 1) {
            fill(dc, rc.left, rc.top, rc.left + 1, rc.bottom, kAccent);
            triangle << QPoint(rc.left + 6, mid - 4) << QPoint(rc.left + 6, mid + 4) << QPoint(rc.left + 14, mid);
        }
        // The polygon stays empty in columns that do not touch the hovered border. save() and
        // restore() keep the pen and brush of the caller.
        if (!triangle.isEmpty()) {
            dc.save();
            dc.setPen(QPen(toQ(kHoverTriangle), 1));
            dc.setBrush(toQ(kHoverTriangle));
            dc.drawPolygon(triangle);
            dc.restore();
        }
    }
    resizeFeedback(dc, cx, rc);
    // The borders come last, since they lie on the same pixels as the grid lines and would be
    // covered by them.
    DrawBorders(dc, rc);
}

void CGridCell::DrawGauge(QPainter& dc, int column, int row, GridRect rc, CGridData& model)
{
    m_rcScreen = rc;
    model.NoteDrawn(this);
    const CellContext cx{model, column, row};
    // In a gauge m_crBack is the colour of the bar; the cell behind it is white. DrawCheckbox
    // treats its mark the same way.
    uint32_t background = 0xFFFFFF, bar = m_crBack;
    if (m_bSelected) {
        background = selectedColor(model, background);
        bar = selectedColor(model, bar);
    }
    fill(dc, rc, background);
    cursorFrame(dc, cx, rc, background);

    const double v = std::clamp(m_nValue / 100.0, 0.0, 1.0);
    // The bar is at least 8 pixels wide, of which 2 remain after the deflation by 3 on each side,
    // so a gauge at 0 still shows. A value of 25 in a cell of 200 gives 50, drawn as 44.
    const int w = std::max(8, int(rc.width() * v));
    GridRect barRect{rc.left, rc.top, rc.left + w, rc.bottom + 1};
    if (m_nAlign == 2) {
        barRect.left = rc.right - w;
        barRect.right = rc.right;
    } else if (m_nAlign == 1) {
        const int middle = rc.left + rc.width() / 2;
        barRect.left = middle - w / 2;
        barRect.right = middle + w / 2;
    }
    barRect = deflated(barRect, 3, 3);
    fill(dc, barRect, bar);
    fillGaugeGradient(dc, barRect, shade(bar, 1.2), bar, shade(bar, 0.9), shade(bar, 0.8));
    // A gauge uses m_nNumberKind as its flag for showing the percentage; SetGauge stores it there.
    if (m_nNumberKind == 1) {
        dc.setPen(toQ(m_crText));
        drawCentredText(dc, rc, QStringLiteral("%1%").arg(int(v * 100)), 1);
    }
    gridLines(dc, cx, rc, background);
    resizeFeedback(dc, cx, rc);
    DrawBorders(dc, rc);
}

void CGridCell::DrawCheckbox(QPainter& dc, int column, int row, GridRect rc, CGridData& model)
{
    m_rcScreen = rc;
    model.NoteDrawn(this);
    const CellContext cx{model, column, row};
    uint32_t background = 0xFFFFFF, mark = m_crBack;
    if (m_bSelected) {
        background = selectedColor(model, background);
        mark = selectedColor(model, mark);
    }
    fill(dc, rc, background);
    cursorFrame(dc, cx, rc, background);

    // The box is a square as high as the row; only its horizontal place follows the alignment.
    const int h = rc.height();
    int left = rc.left;
    if (m_nAlign == 1)
        left = rc.left + (rc.width() - h) / 2;
    else if (m_nAlign == 2)
        left = rc.right - h;
    GridRect box{left, rc.top, left + h + 1, rc.top + h + 1};
    // A box under the cursor looks pressed while the mouse is captured.
    const bool pressed = model.m_bMouseCaptured && cx.atCursor();
    if (m_nValue != 0) {
        box = deflated(box, 2, 2);
        if (!model.m_checkImage.IsEmpty()) {
            model.TintCheckImage(background, mark);
            const CISImageEx& img = model.m_tintedCheckImage;
            // TintCheckImage reports no failure, so the tinted copy is tested here before its
            // pixels are read as three bytes each.
            if (!img.IsEmpty() && img.BitsPerPixel() == 24)
                DrawRGB(dc, img.Pixels(), int(img.Width()), int(img.Height()), int(img.RowBytes()), box.left,
                        box.top);
            if (pressed)
                frame(dc, deflated(box, 1, 1), scaled(background, 195));
        } else {
            // Without an image the tick is three nested blocks, each two pixels further in:
            // outline, background, mark.
            fill(dc, box, scaled(background, 195));
            box = deflated(box, 2, 2);
            fill(dc, box, background);
            box = deflated(box, 2, 2);
            fill(dc, box, mark);
        }
    } else {
        box = deflated(box, 4, 4);
        fill(dc, box, pressed ? scaled(background, 195) : scaled(background, 255 - model.m_nGridDimming));
        fill(dc, deflated(box, 1, 1), background);
    }
    gridLines(dc, cx, rc, background);
    resizeFeedback(dc, cx, rc);
    DrawBorders(dc, rc);
}

void CGridCell::DrawBorders(QPainter& dc, const GridRect& rc) const
{
    // Thickness applies to the four edges; the strike line stays one pixel. The edges are drawn
    // inside the cell, the left one starting one pixel in, past the grid line.
    const int t = (m_nBorders & kBorderThick) ? 2 : 1;
    if (m_nBorders & kBorderBottom)
        fill(dc, rc.left, rc.bottom - t, rc.right, rc.bottom, 0);
    if (m_nBorders & kBorderTop)
        fill(dc, rc.left, rc.top, rc.right, rc.top + t, 0);
    if (m_nBorders & kBorderLeft)
        fill(dc, rc.left + 1, rc.top, rc.left + 1 + t, rc.bottom, 0);
    if (m_nBorders & kBorderRight)
        fill(dc, rc.right - t, rc.top, rc.right, rc.bottom, 0);
    if (m_nBorders & kBorderStrike) {
        const int m = rc.top + (rc.bottom - rc.top) / 2;
        fill(dc, rc.left, m, rc.right, m + 1, 0x0000FF);
    }
}

// --- the model's drawing ----------------------------------------------------------

void CGridData::ClearScreenRects()
{
    // While the list of drawn cells is valid, only those cells can have a screen rectangle to
    // clear, which saves a walk over the sheet. MoveCells makes the list invalid, and then each
    // cell is cleared and the list starts anew.
    if (m_drawnValid) {
        for (CGridCell* c : m_drawn)
            c->m_rcScreen.setEmpty();
    } else {
        for (auto& c : m_cells)
            c->m_rcScreen.setEmpty();
    }
    m_drawn.clear();
    m_drawnValid = true;
}

void CGridData::DrawCell(QPainter& dc, int column, int row, const GridRect& rect)
{
    // Keeps the plain cell rectangle, before DrawTextCell widens it for long text or the editor.
    if (column == m_nCursorColumn && row == m_nCursorRow)
        m_rcCursorCell = rect;
    bool selected = false;
    if (m_bSelection) {
        const GridRect s = NormalizedSelection();
        // Selections hold cell positions with both ends included, unlike the pixel rectangles, so
        // the comparisons use <=.
        selected = column >= s.left && column <= s.right && row >= s.top && row <= s.bottom;
    }
    if (CGridCell* c = FindCell(column, row)) {
        c->m_bSelected = selected;
        switch (c->m_nType) {
        case kCellGauge: c->DrawGauge(dc, column, row, rect, *this); break;
        case kCellCheckbox: c->DrawCheckbox(dc, column, row, rect, *this); break;
        case kCellText: c->DrawTextCell(dc, column, row, rect, *this); break;
        default: break;
        }
        return;
    }
    m_emptyCell.m_crBack = m_crEmptyCell;
    m_emptyCell.m_nColumn = column;
    m_emptyCell.m_nRow = row;
    m_emptyCell.m_bSelected = selected;
    m_emptyCell.DrawTextCell(dc, column, row, rect, *this);
}

void CGridData::TintCheckImage(uint32_t background, uint32_t foreground)
{
    if (m_checkImage.IsEmpty())
        return;
    // Boxes drawn one after another mostly share their colours, so the last tinted image is reused
    // while both match.
    if (!m_tintedCheckImage.IsEmpty() && background == m_crTintBack && foreground == m_crTintFore)
        return;
    // Tinting overwrites the mixing weights held in the pixels, so each new pair of colours starts
    // from the untouched image.
    if (m_tintedCheckImage.Copy(m_checkImage) != IMG_OK)
        return;
    if (m_tintedCheckImage.BitsPerPixel() != 24 && m_tintedCheckImage.ConvertTo24Bit() != IMG_OK)
        return;
    const int bg[3] = {red(background), green(background), blue(background)};
    const int fg[3] = {red(foreground), green(foreground), blue(foreground)};
    uint8_t* pixels = m_tintedCheckImage.Pixels();
    const size_t stride = m_tintedCheckImage.RowBytes();
    for (unsigned y = 0; y < m_tintedCheckImage.Height(); ++y) {
        uint8_t* p = pixels + y * stride;
        for (unsigned x = 0; x < m_tintedCheckImage.Width(); ++x, p += 3) {
            // The first byte of a pixel is the weight of the background: 255 gives the background,
            // 0 the foreground. It is read before the loop overwrites p[0]. The shift by 8 divides
            // by 256, not 255, so a channel of 200 at full weight becomes 199.
            const int f = p[0];
            for (int i = 0; i < 3; ++i)
                p[i] = uint8_t((bg[i] * f + fg[i] * (255 - f)) >> 8);
        }
    }
    m_crTintBack = background;
    m_crTintFore = foreground;
}

void CGridData::DrawSelectionOverlay(QPainter& dc, int originX, int originY, const GridRect& client, bool ctrlHeld)
{
    const int rh = m_nRowHeight;
    if (m_bSelection) {
        const GridRect s = NormalizedSelection();
        const GridRect f{originX + GetColumnEdge(s.left, false), originY + s.top * rh,
                         originX + GetColumnEdge(s.right, true), originY + (s.bottom + 1) * rh};
        frame(dc, f, m_crSelectedHeader);
        m_rcSelectionFrame = f;
        // A selection that takes in row 0 marks its part of the header row, which stays at the top
        // of the window when frozen and scrolls otherwise. One that starts in column 0 marks the
        // row headers instead, also when it includes the corner.
        if (m_rcSelection.top == 0 && m_rcSelection.left != 0) {
            m_rcHeaderBand = f;
            m_rcHeaderBand.bottom = m_bHeaderRowFrozen ? rh : originY + rh;
        } else if (m_rcSelection.left == 0) {
            m_rcHeaderBand = f;
            m_rcHeaderBand.right = originX + GetColumnEdge(0, true);
        } else {
            m_rcHeaderBand.setEmpty();
        }
        auto plusBox = [&](const GridRect& box) {
            fill(dc, box, kCopyBox);
            dc.save();
            dc.setPen(QColor(0, 0, 0));
            drawCentredText(dc, box, QStringLiteral("+"), 1);
            dc.restore();
        };
        auto landingBand = [&](const GridRect& band) {
            if (band.isEmpty())
                return;
            QColor c = toQ(kLandingBand);
            // An alpha of 76 is about 30 percent, so the cells under the landing place stay
            // readable.
            c.setAlpha(76);
            dc.fillRect(QRect(band.left, band.top, band.width(), band.height()), c);
        };
        if (m_nDragMode == 2 && m_nDropTarget >= 0) {
            const int y1 = originY + m_nDropTarget * rh;
            // The band is as high as the rows being dragged: rows 3 to 5 dropped at 8 with a row
            // height of 20 cover 160 to 220 from the origin.
            const int y2 = y1 + (s.bottom - s.top + 1) * rh;
            fill(dc, client.left, y1, client.right, y1 + 2, kAccent);
            fill(dc, client.left, y2, client.right, y2 + 2, kAccent);
            const int barRight = client.left + rh / 4;
            fill(dc, client.left, y1, barRight, y2, kDropBar);
            if (ctrlHeld)
                plusBox({barRight, y1 + 2, barRight + rh, y1 + rh - 2});
            landingBand({client.left, y1 + 2, client.right, y2 - 1});
        } else if (m_nDragMode == 1 && m_nDropTarget >= 0) {
            const int x1 = originX + GetColumnEdge(m_nDropTarget, false);
            // The right edge comes from the columns at the target, as many as are dragged, so the
            // band follows their widths and not those of the dragged ones.
            const int x2 = originX + GetColumnEdge(m_nDropTarget + (s.right - s.left + 1) - 1, true);
            fill(dc, x1, client.top, x1 + 2, client.bottom, kAccent);
            fill(dc, x2, client.top, x2 + 2, client.bottom, kAccent);
            const int barBottom = client.top + rh / 4;
            fill(dc, x1, client.top, x2, barBottom, kDropBar);
            if (ctrlHeld)
                plusBox({x1 + 2, barBottom, x1 + rh, client.top + rh});
            landingBand({x1 + 2, client.top, x2 - 1, client.bottom});
        }
    } else {
        // Both rectangles are remembered in the model, so they are emptied when no selection is
        // left to describe.
        m_rcHeaderBand.setEmpty();
        m_rcSelectionFrame.setEmpty();
    }

    // The corners are put in order on a copy; the stored marquee keeps the direction in which it
    // was dragged. A marquee whose corners are the same cell draws nothing.
    GridRect m = m_rcCopyMarquee;
    if (m.left > m.right)
        std::swap(m.left, m.right);
    if (m.top > m.bottom)
        std::swap(m.top, m.bottom);
    if (m.right > m.left || m.bottom > m.top) {
        // A pen outline covers one pixel more than the width and height given to drawRect, hence
        // the - 1 in both.
        const QRect r(originX + GetColumnEdge(m.left, false), originY + m.top * rh,
                      GetColumnEdge(m.right, true) - GetColumnEdge(m.left, false) - 1, (m.bottom - m.top + 1) * rh - 1);
        dc.save();
        QPen pen(toQ(kMarquee), 1, Qt::DotLine);
        pen.setCosmetic(true);
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(r);
        dc.restore();
    }
}
