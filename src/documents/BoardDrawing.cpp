// How the items of an image board look: notes as coloured paper whose height
// follows their text, pictures fitted into their box with an optional white
// frame and a label, drop shadows, and the selection with its handles.
#include <algorithm>
#include <cmath>
#include <utility>

#include <QGuiApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "documents/ImageBoardData.h"

namespace {

// Colours are stored with red in the lowest byte, then green, then blue, the reverse of Qt's
// order. 0xB48246 therefore gives red 70, green 130, blue 180.
QColor Q(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Integer a * b / c rounded, as the Windows MulDiv does for positive values.
int MulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits because two large ints would overflow; adding half of c
    // rounds to nearest. 128 * 235 / 255 gives (30080 + 127) / 255 = 118.
    return c == 0 ? -1 : int((int64_t(a) * b + c / 2) / c);
}

// Darkens a colour by factor / 255. The factor has to stay within 0 to 255: a channel above 255
// would run into its neighbour when the bytes are joined again.
uint32_t ScaleColor(uint32_t c, int factor)
{
    const int r = MulDiv(int(c & 0xFF), factor, 255);
    const int g = MulDiv(int((c >> 8) & 0xFF), factor, 255);
    const int b = MulDiv(int((c >> 16) & 0xFF), factor, 255);
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// A rectangle from its four edges (right and bottom exclusive).
QRect Edges(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}

} // namespace

// A height of 0 or less leaves the application font's own size, because setPixelSize() accepts
// positive values only.
QFont CImageBoardData::TextFont(int pixelHeight)
{
    QFont f = QGuiApplication::font();
    f.setWeight(QFont::Normal);
    if (pixelHeight > 0)
        f.setPixelSize(pixelHeight);
    return f;
}

// Text grows with the board's width relative to m_nRefWidth, within limits. With a unit of 10 and
// a reference width of 600, a board 1200 wide gives 20, cut to 14, and one 300 wide gives 5,
// raised to 6. The lower limit comes last, so it wins over the cap when the unit is very small.
int CImageBoardData::BaseTextUnit() const
{
    int base = int(double(m_nWidth) / double(std::max(1, m_nRefWidth)) * m_nUnit);
    if (base > int(m_nUnit * 1.4))
        base = int(m_nUnit * 1.4);
    if (base < 6)
        base = 6;
    return base;
}

// Uses the current m_nTextUnit, so DrawItem sets the item's unit before calling. One unit is taken
// off the width because DrawNoteText leaves half a unit free on either side; the result starts at
// 0,0 and has a quarter unit added below the text.
QRect CImageBoardData::MeasureLabelText(QPainter& dc, int width, const QString& text) const
{
    const QFontMetrics fm(TextFont(m_nTextUnit));
    Q_UNUSED(dc);
    QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width - m_nTextUnit), 0), Qt::TextWordWrap, text);
    r.moveTopLeft(QPoint(0, 0));
    r.setBottom(r.bottom() + m_nTextUnit / 4);
    return r;
}

void CImageBoardData::DrawNoteText(QPainter& dc, const QString& text, QRect rect) const
{
    const int m = m_nTextUnit / 2;
    rect.adjust(m, m, -m, -m);
    dc.save();
    dc.setFont(TextFont(m_nTextUnit));
    dc.setPen(Qt::black);
    // The very tall rectangle keeps drawText from cutting off lines at the bottom of the box; the
    // width alone decides where lines wrap.
    dc.drawText(QRect(rect.left(), rect.top(), std::max(1, rect.width()), 100000),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    dc.restore();
}

// The box follows the length of the text, without wrapping, and is not held to the item's width.
// With a text unit of 10 it is 18 high, has corners of radius 2.5 and leaves 5 pixels at either
// end of the text.
void CImageBoardData::DrawRoundLabel(QPainter& dc, const QString& text, const QPoint& centre, uint32_t fill,
                                     uint32_t textColor) const
{
    const QFont font = TextFont(m_nTextUnit);
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(text) + m_nTextUnit;
    const int height = int(m_nTextUnit * 1.8);
    const QRect box(centre.x() - width / 2, centre.y() - height / 2, width, height);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(QPen(Q(0x202020), 1));
    dc.setBrush(Q(fill));
    const double radius = m_nTextUnit / 4.0;
    // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing does not
    // smear it over two rows.
    dc.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    dc.setFont(font);
    dc.setPen(Q(textColor));
    dc.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    dc.restore();
}

namespace {

// The raster engine's rounded division by 255.
inline int Div255(int x)
{
    return (x + (x >> 8) + 0x80) >> 8;
}

// What the raster engine's "multiply" makes of a premultiplied pixel and an
// opaque grey, channel by channel.
inline QRgb MultiplyByGrey(QRgb d, int v)
{
    const int da = qAlpha(d);
    // The second term is what the grey adds where the pixel is not fully covered: a wholly
    // transparent pixel becomes the grey v itself. In a premultiplied pixel c is at most its
    // alpha, so the sum stays within 255 * 255.
    auto channel = [&](int c) { return Div255(v * c + v * (255 - da)); };
    return qRgba(channel(qRed(d)), channel(qGreen(d)), channel(qBlue(d)), 255);
}

// Each byte of x times a / 255, as the raster engine rounds it.
inline QRgb ByteMul(QRgb x, uint a)
{
    // Works on two channels at once, blue and red here and green and alpha below; the empty byte
    // above each one takes the upper half of its product.
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// The premultiplied value the raster engine fills with for a colour.
QRgb PremultipliedFill(const QColor& colour)
{
    // One pixel is really painted, so that the direct path in DrawShadow rounds the colour exactly
    // as the painter does.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    QPainter p(&probe);
    p.fillRect(QRect(0, 0, 1, 1), colour);
    p.end();
    return reinterpret_cast<const QRgb*>(probe.constScanLine(0))[0];
}

} // namespace

void DrawShadow(QPainter& dc, const QRect& rect, int depth)
{
    // A depth below 1 would divide by zero in the next step, and a depth as large as the rectangle
    // would leave no bottom band.
    if (depth < 1 || rect.isEmpty() || depth >= rect.width() || depth >= rect.height())
        return;
    const int step = 50 / depth;
    const int l = rect.left(), t = rect.top();
    const int r = rect.left() + rect.width(), b = rect.top() + rect.height();
    // The grey every shadow pixel is multiplied by: a percentage growing with
    // the distance from the rectangle, 50% at its edge.
    auto grey = [step](int distance) {
        // With depth 7 the step is 7: next to the rectangle the grey is 50%, which is 127, and at
        // distance 6 it is 92%, which is 234. The shadow thus fades outwards.
        const int percent = std::min(100, 50 + distance * step);
        return std::min(255, percent * 255 / 100);
    };
    // The shadow's pixels: the right band with the corner square under it, and
    // the bottom band. Each is multiplied by its grey, then mixed three parts
    // to one with grey 0xC0C0C0.
    const QRect side(r, t + depth, depth, b - t);
    const QRect under(l + depth, b, r - l - depth, depth);
    auto greyAt = [&](int x, int y) { return grey(std::max(x - r, y - b)); };   // distance from the edges
    const QColor mist(0xC0, 0xC0, 0xC0, 64);

    // Painting into a picture of 32-bit pixels without a transformation or a
    // clip (every board paint and export): the pixels are worked directly.
    // Letting the painter do it costs a dispatch to its worker threads for
    // each tall strip, more than the work itself.
    auto* image = dynamic_cast<QImage*>(dc.device());
    const QTransform& m = dc.deviceTransform();
    // The shift must be a whole number of pixels, since the loop below maps each painter
    // coordinate to exactly one pixel. The two formats listed are the ones whose bytes the
    // arithmetic above fits.
    const bool direct = image && !dc.hasClipping() && m.type() <= QTransform::TxTranslate && m.dx() == int(m.dx())
                        && m.dy() == int(m.dy())
                        && (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied);
    if (direct) {
        static const QRgb mistFill = PremultipliedFill(mist);
        const uint keep = 255 - qAlpha(mistFill);
        const QPoint shift(int(m.dx()), int(m.dy()));
        // The top byte of an RGB32 pixel carries no alpha, so it is forced to 255 before the
        // multiply reads it as one.
        const QRgb opaque = image->format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
        for (const QRect& area : {side, under}) {
            // Writing straight to the scan lines bypasses the painter's own bounds, so the band is
            // cut to the image first.
            const QRect pixels = area.translated(shift).intersected(image->rect());
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(image->scanLine(y));
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    // The shift is taken off again because the edges r and b are in painter
                    // coordinates, while x and y are image pixels.
                    const QRgb multiplied = MultiplyByGrey(line[x] | opaque, greyAt(x - shift.x(), y - shift.y()));
                    // Source-over by hand. A white pixel at the edge is multiplied to 127, keeps
                    // 191/255 of that, 95, and gains 48 from the mist, ending at 143.
                    line[x] = mistFill + ByteMul(multiplied, keep);
                }
            }
        }
        return;
    }

    // Any other device: the same through the painter, one mask a band.
    dc.save();
    dc.setCompositionMode(QPainter::CompositionMode_Multiply);
    for (const QRect& area : {side, under}) {
        QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
        // If the mask cannot be allocated the band loses its fading grey but still gets the mist
        // below.
        if (mask.isNull())
            continue;
        for (int y = 0; y < mask.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
            for (int x = 0; x < mask.width(); ++x) {
                const int v = greyAt(area.left() + x, area.top() + y);
                line[x] = qRgb(v, v, v);
            }
        }
        dc.drawImage(area.topLeft(), mask);
    }
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    dc.fillRect(side, mist);
    dc.fillRect(under, mist);
    dc.restore();
}

// Keeps the picture scaled to its last size, so a repaint at the same size is a plain copy.
// Rectangles narrower than 10 pixels and empty pictures draw nothing.
void ShownPicture::Draw(QPainter& dc, const CISImageEx& picture, const QRect& rect)
{
    if (rect.width() < 10 || picture.IsEmpty())
        return;
    // A picture of a palette, or a painter that scales or turns, draws the
    // picture itself.
    const qreal ratio = dc.device() ? dc.device()->devicePixelRatio() : 1.0;
    // The kept copy is measured in device pixels, rounded up: a width of 101 at a ratio of 1.5
    // gives 152.
    const QSize size(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
    if (picture.BitsPerPixel() < 24 || dc.worldTransform().type() > QTransform::TxTranslate) {
        picture.StretchDraw(dc, rect);
        return;
    }
    // The copy is reused while the source has the same pixel address, dimensions and depth and the
    // target has the same size and ratio. Holding m_from through ShareFrom is what makes comparing
    // addresses work.
    const bool same = !m_from.IsEmpty() && std::as_const(m_from).Pixels() == picture.Pixels()
                      && m_from.Width() == picture.Width() && m_from.Height() == picture.Height()
                      && m_from.BitsPerPixel() == picture.BitsPerPixel() && m_shown.size() == size
                      && m_shown.devicePixelRatio() == ratio;
    if (!same) {
        // Freed before the new copy is made: should the allocation fail, m_from stays empty and
        // the next call does not take m_shown for a finished copy.
        m_from.Free();
        // Scaled as the painter draws it, once.
        m_shown = QImage(size, picture.BitsPerPixel() == 32 ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_RGB32);
        if (m_shown.isNull()) {
            picture.StretchDraw(dc, rect);
            return;
        }
        m_shown.fill(Qt::transparent);
        QPainter scaling(&m_shown);
        picture.StretchDraw(scaling, QRect(QPoint(0, 0), size));
        scaling.end();
        // Set after the scaling, which works in raw pixels; from here on the copy draws at the
        // size of rect.
        m_shown.setDevicePixelRatio(ratio);
        m_from.ShareFrom(picture);
    }
    dc.drawImage(rect.topLeft(), m_shown);
}

// Scales the picture to the board's height H at its own proportions. One that comes out wider than
// the board is centred and loses both sides: 1600 by 800 on a board 600 by 600 becomes 1200 wide
// and starts at -300. A narrower one starts at the left edge and leaves the rest as it was filled.
void DrawBoardBackground(QPainter& dc, const CISImageEx& picture, int W, int H, int top, int offset)
{
    if (picture.IsEmpty() || picture.Width() <= 10)
        return;
    const double ratio = double(picture.Height()) / double(picture.Width());
    const int sw = ToPixel(H / ratio);
    const int left = sw > W ? (W - sw) / 2 : 0;
    picture.StretchDraw(dc, Edges(left, top + offset, left + sw, H + offset));
}

// Painting also lays out: a note, and a framed picture with a caption, get their height from the
// measured text, and it is written back to item->h. Code that needs those heights depends on a
// paint having run with the current width.
void CImageBoardData::DrawItem(QPainter& dc, int index, int offset)
{
    if (index < 0 || index >= GetCount())
        return;
    const int depth = int(0.7 * m_nTextUnit);
    const int base = BaseTextUnit();
    m_nTextUnit = base;
    CImageBoardItem* item = m_items[size_t(index)].get();
    if (!item)
        return;
    item->m_nTextUnit = ItemTextUnit(base, std::clamp(item->m_nTextSize, 0, 1000));
    // The measuring and text methods read the unit from this member and take no parameter for it,
    // so it has to be set before any of them is called.
    m_nTextUnit = item->m_nTextUnit;
    const int tu = m_nTextUnit;
    // Position and size are all fractions of the board's width, the vertical ones too, so
    // proportions hold whatever the height. On a board 600 wide, y = 0.5 is pixel 300.
    const double W = m_nWidth;
    const int left = ToPixel(W * item->x), top = ToPixel(W * item->y);
    const int width = ToPixel(W * item->w), height = ToPixel(W * item->h);

    dc.save();
    if (item->m_nKind == CImageBoardItem::kNote) {
        item->m_bKeepAspect = 0;
        const QRect measured = MeasureLabelText(dc, width, item->m_strCaption);
        int bottom = measured.bottom() + 1;
        if (item->m_nBorderStyle == 1)
            bottom += 8;
        const int boxTop = top + offset;
        // The extra text unit is the half unit DrawNoteText leaves above and below; the 8 added
        // for a thick border is its 4 pixels at top and bottom. A measured height of 40 with unit
        // 14 gives 54, or 62 with the border.
        QRect box = Edges(left, boxTop, left + width, boxTop + bottom - measured.top() + tu);
        item->h = box.height() / std::max(1.0, W);
        // The darker shade fills the whole box and the paper is painted over it slightly smaller,
        // which leaves a rim of 1 or 4 pixels.
        dc.fillRect(box, Q(ScaleColor(item->m_crColor, item->m_nBorderStyle == 1 ? 155 : 235)));
        const int shrink = item->m_nBorderStyle == 1 ? 4 : 1;
        box.adjust(shrink, shrink, -shrink, -shrink);
        if (item->m_bShadow)
            DrawShadow(dc, box, depth);
        dc.fillRect(box, Q(item->m_crColor));
        DrawNoteText(dc, item->m_strCaption, box);
    } else {
        const QRect box = Edges(left, top + offset, left + width, top + offset + height);
        QRect area = box;
        if (item->m_nBorderStyle == 1) {
            if (item->m_bShadow)
                DrawShadow(dc, box, depth);
            dc.fillRect(box, Q(0xA0A0A0));
            area.adjust(1, 1, -1, -1);
            dc.fillRect(area, Q(0xF0F0F0));
            area.adjust(tu, tu, -tu, -tu);
        }
        if (!item->m_image.IsEmpty() && item->m_image.Width() >= 2) {
            const double ratio = double(item->m_image.Height()) / double(item->m_image.Width());
            // Fits to the width first and falls back to the height when that is too tall; the
            // picture is centred across but stays at the top. A square picture in an area of 200
            // by 100 becomes 100 by 100, 50 pixels in from the left.
            int fh = ToPixel(area.width() * ratio), fw = area.width();
            if (fh > area.height()) {
                fh = area.height();
                fw = ToPixel(area.height() / ratio);
            }
            const QRect pic(area.left() + (area.width() - fw) / 2, area.top(), fw, fh);
            // Without a frame the shadow belongs to the fitted picture, which can be smaller than
            // the box; with a frame the box has already cast it.
            if (item->m_nBorderStyle == 0 && item->m_bShadow)
                DrawShadow(dc, pic, depth);
            item->m_shown.Draw(dc, item->m_image, pic);
            if (!item->m_strCaption.isEmpty()) {
                if (item->m_nBorderStyle == 0) {
                    DrawRoundLabel(dc, item->m_strCaption,
                                   QPoint(box.left() + box.width() / 2, box.top() + box.height() - tu / 2),
                                   item->m_crColor, 0x000000);
                } else {
                    const int picBottom = pic.top() + pic.height();
                    const QRect measured = MeasureLabelText(dc, box.width(), item->m_strCaption);
                    // The caption strip starts right under the picture and may pass the old bottom
                    // of the box. With unit 14, a picture ending at 200 and a measured height of
                    // 20, it ends at 234.
                    const int labelBottom = picBottom + measured.height() + 2 * (tu / 2);
                    QRect label = Edges(box.left(), picBottom, box.left() + box.width(), labelBottom);
                    dc.fillRect(label, Q(0xF0F0F0));
                    dc.setPen(QPen(Q(0xA0A0A0), 1));
                    dc.setBrush(Qt::NoBrush);
                    // Drawn again because the strip has just covered the sides of the frame, whose
                    // bottom now lies at the end of the caption.
                    dc.drawRect(Edges(box.left(), box.top(), box.left() + box.width(), labelBottom)
                                    .adjusted(0, 0, -1, -1));
                    item->h = (labelBottom - box.top()) / std::max(1.0, W);
                    // Has to follow the new height, so that the stored proportion matches the box
                    // with its caption.
                    item->m_dAspect = item->w != 0 ? item->h / item->w : 1.0;
                    label.adjust(tu / 2, 0, -(tu / 2), 0);
                    // White stands for no tint: the strip then keeps the light grey of the frame.
                    if (item->m_crColor != 0xFFFFFF)
                        dc.fillRect(label.adjusted(tu / 2, tu / 2, -(tu / 2), -(tu / 2)), Q(item->m_crColor));
                    DrawNoteText(dc, item->m_strCaption, label);
                }
            }
        }
    }
    dc.restore();
}

void CImageBoardData::DrawSelection(QPainter& dc, int index, int offset)
{
    const CImageBoardItem* item = GetAt(index);
    if (!item)
        return;
    // Handles left out below must not keep the rectangles of an earlier selection.
    ClearHandles();
    const QRect box = ItemBox(index);
    const int g = m_nUnit / 2;
    // Limited to the board before the scroll offset is added, so the frame of an item at the edge
    // stays on the board wherever it is scrolled.
    int l = std::max(0, box.left() - g), t = std::max(0, box.top() - g);
    int r = std::min(m_nWidth, box.left() + box.width() + g);
    int b = std::min(m_nHeight, box.top() + box.height() + g);
    t += offset;
    b += offset;
    dc.save();
    dc.setPen(QPen(Q(0xB48246), 1));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(Edges(l, t, r, b).adjusted(0, 0, -1, -1));
    dc.drawRect(Edges(l + 1, t + 1, r - 1, b - 1).adjusted(0, 0, -1, -1));

    const int s = m_nUnit / 3;
    const int mx = l + (r - l) / 2, my = t + (b - t) / 2;
    // gx and gy are half extents. With a unit of 10, s is 3: corner handles are 6 by 6 and side
    // handles 6 by 12.
    auto grown = [](int x, int y, int gx, int gy) { return Edges(x - gx, y - gy, x + gx, y + gy); };
    QRect handles[8];
    handles[LeftMiddle] = grown(l, my, s, 2 * s);
    handles[RightMiddle] = grown(r, my, s, 2 * s);
    handles[TopMiddle] = grown(mx, t, 2 * s, s);
    handles[BottomMiddle] = grown(mx, b, 2 * s, s);
    handles[BottomRight] = grown(r, b, s, s);
    handles[BottomLeft] = grown(l, b, s, s);
    handles[TopRight] = grown(r, t, s, s);
    handles[TopLeft] = grown(l, t, s, s);
    bool shown[8] = {};
    // A note gets no top or bottom handle, since DrawItem sets its height from the text.
    if (item->m_nKind == CImageBoardItem::kNote) {
        for (Handle h : {LeftMiddle, RightMiddle, BottomRight, BottomLeft, TopRight, TopLeft})
            shown[h] = true;
    } else {
        for (Handle h : {BottomRight, BottomLeft, TopRight, TopLeft, TopMiddle})
            shown[h] = true;
        shown[BottomMiddle] = item->m_nBorderStyle == 0 && !item->m_strCaption.isEmpty();
    }
    QColor fill = Q(0xE6D8AD);
    fill.setAlpha(0x80);
    for (int i = 0; i < 8; ++i) {
        if (!shown[i])
            continue;
        dc.fillRect(handles[i], fill);
        dc.drawRect(handles[i].adjusted(0, 0, -1, -1));
        // Stored with the scroll offset included, so these rectangles match the view as painted
        // and go stale once it scrolls.
        m_rcHandles[i] = handles[i];
    }
    dc.restore();
}

// Sets the sizes that DrawItem and the strings work from, so it must set them before drawing
// anything; they stay set afterwards. Items are painted by rising index, a later one covering an
// earlier one, and the strings come last, over all of them. The colour fill ignores the offset and
// covers the full area, while the background picture, items and strings move with it.
void CImageBoardData::DrawWhole(QPainter& dc, int W, int heightFactor, const CISImageEx* background, int offset)
{
    m_nWidth = std::max(100, W);
    m_nHeight = std::max(100, W * heightFactor);
    m_nScrollBarWidth = 0;
    m_nTextUnit = m_nUnit;
    dc.fillRect(QRect(0, 0, m_nWidth, m_nHeight), Q(m_crBackground));
    if (background && m_bCorkboard)
        DrawBoardBackground(dc, *background, m_nWidth, m_nHeight, 0, offset);
    for (int i = 0; i < GetCount(); ++i)
        DrawItem(dc, i, offset);
    // The strings keep their own copy of the layout, which has to match the board's or they would
    // be drawn at another scale than the items.
    m_ropes.m_nWidth = m_nWidth;
    m_ropes.m_nHeight = m_nHeight;
    m_ropes.m_nUnit = m_nUnit;
    m_ropes.Draw(dc, m_nWidth, m_nHeight, offset);
}
