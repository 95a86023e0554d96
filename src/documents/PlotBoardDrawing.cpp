// The card painter of the plot board: cards with their title band, body text
// and chips, the selection frame with its handles, and the whole canvas for
// the picture export.
#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "documents/PlotBoardData.h"

namespace {

// Red sits in the low byte: 0xB48246 gives red 70, green 130 and blue 180.
QColor ToQ(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Cuts toward zero. NaN gives 0 and huge values are limited, since converting a double that int
// can't hold is undefined.
int Trunc(double v)
{
    if (!(v == v))
        return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

// Rectangles as left, top, right and bottom (right and bottom outside).
struct Box {
    int l = 0, t = 0, r = 0, b = 0;
    QRect q() const { return QRect(l, t, r - l, b - t); }
};

// A box without width or height is skipped, so callers may inset small cards without checking.
void Fill(QPainter& dc, const Box& box, uint32_t color)
{
    if (box.r > box.l && box.b > box.t)
        dc.fillRect(box.q(), ToQ(color));
}

} // namespace

QFont CPlotBoardData::CardFont(int pixelHeight, int weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, pixelHeight));
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    return font;
}

// Has to run after a change of zoom or text size, before anything is drawn or dragged. The
// smallest card height is the title band and 2 pixels more, as a fraction of the canvas: textUnit
// 12 gives u = 14 and 14 + 11 + 2 = 27 pixels.
void CPlotBoardData::UpdateGeometry(int baseTextSize)
{
    // At least one pixel, so that no fraction is ever divided by a zero canvas.
    textUnit = std::max(1, int(float(baseTextSize) * zoom));
    canvasWidth = textUnit * canvasUnitsX;
    canvasHeight = textUnit * canvasUnitsY;
    const int u = int(textUnit * 1.2);
    minHeight = canvasHeight > 0 ? (u + u * 80 / 100 + 2) / double(textUnit * canvasUnitsY) : kMinWidth;
}

// Turns the card's fractions into pixels and paints it at the given offset; x 0.25 on a canvas
// 1200 wide starts at pixel 300. The title, text, band and chip rectangles are written back into
// the card, offset included. EditAt() and OpenChip() test against those, so the last paint decides
// what a click finds.
void CPlotBoardData::DrawCard(QPainter& dc, int index, int xOffset, int yOffset)
{
    CPlotCard* card = GetAt(index);
    if (!card)
        return;
    const int t = textUnit;
    if (card->width < 0)
        card->width = -card->width;
    if (card->height < 0)
        card->height = -card->height;
    Box R;
    R.l = xOffset + Trunc(canvasWidth * card->x);
    R.t = yOffset + Trunc(canvasHeight * card->y);
    R.r = R.l + Trunc(canvasWidth * card->width);
    R.b = R.t + Trunc(canvasHeight * card->height);
    // Cleared first: the chip row below runs only when a band was laid out in this same call.
    card->itemsRect = QRect();

    if (card->kind == 0) {
        dc.save();
        Fill(dc, R, plotcolor::Shade(card->color, 235));
        R = {R.l + 1, R.t + 1, R.r - 1, R.b - 1};
        Fill(dc, R, card->color);
        const Box C{R.l + t / 2, R.t, R.r - t / 2, R.b};

        const int u = int(t * 1.2);
        const Box titleBox{C.l, C.t, C.r, C.t + u + u * 80 / 100};
        // The band reaches past the text margin but stops one pixel inside the card's fill: with t
        // = 12 the margin is 6 and widen is 5.
        const int widen = t / 2 - 1;
        Fill(dc, {titleBox.l - widen, titleBox.t, titleBox.r + widen, titleBox.b}, plotcolor::Shade(card->color, 245));
        dc.setFont(CardFont(u, 600));
        dc.setPen(ToQ(card->textColor));
        dc.setBackgroundMode(Qt::TransparentMode);
        dc.drawText(titleBox.q(), Qt::AlignCenter | Qt::TextSingleLine, ShownText(card->title));
        card->titleRect = titleBox.q();
        Fill(dc, {titleBox.l - widen, titleBox.b, titleBox.r + widen, titleBox.b + 1},
             plotcolor::Shade(card->color, 225));

        Box body{C.l, titleBox.b + 2, C.r, C.b};
        // The chip band takes one and a half text units, 18 pixels for t = 12, and only if it
        // starts below the title.
        const int B = C.b - t / 2 - t;
        if (card->linkedItems.GetSize() > 0 && B > titleBox.b) {
            const Box items{body.l - widen, B, body.r + widen, C.b};
            card->itemsRect = items.q();
            Fill(dc, items, plotcolor::Shade(card->color, 243));
            body.b = B;
        } else {
            body.b = C.b - t / 2;
        }
        dc.setFont(CardFont(t, 400));
        if (body.r > body.l && body.b > body.t)
            dc.drawText(body.q(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ShownText(card->text));
        card->textRect = body.q();
        dc.restore();
    }

    // Chips on one row at the bottom of the linked-items band.
    if (card->linkedItems.GetSize() > 0 && card->itemsRect.width() > 0) {
        const int m = int(t * 0.8);
        const int h = int(m * 1.6);
        const Box band{card->itemsRect.left(), card->itemsRect.top(), card->itemsRect.left() + card->itemsRect.width(),
                       card->itemsRect.top() + card->itemsRect.height()};
        const int top = band.b - h;
        int left = band.l;
        dc.save();
        const QFont font = CardFont(m, 400);
        dc.setFont(font);
        const QFontMetrics metrics(font);
        dc.setRenderHint(QPainter::Antialiasing, true);
        // A chip that doesn't fit gets an empty rectangle, so it can't be clicked; the loop goes
        // on because a shorter one after it may still fit.
        for (TraitsItem& item : card->linkedItems.items) {
            const int w = metrics.horizontalAdvance(item.text);
            const Box chip{left, top, left + w + m, top + h};
            if (chip.r > band.r) {
                item.rect = QRect();
                continue;
            }
            const Box inner{chip.l + m / 8, chip.t, chip.r - m / 8, chip.b};
            dc.setPen(QPen(ToQ(plotcolor::Shade(item.color, 155)), 1));
            dc.setBrush(ToQ(item.color));
            dc.drawRoundedRect(QRectF(inner.q()).adjusted(0.5, 0.5, -0.5, -0.5), m / 4.0, m / 4.0);
            dc.setPen(plotcolor::IsDark(item.color) ? Qt::white : Qt::black);
            dc.drawText(inner.q(), Qt::AlignCenter | Qt::TextSingleLine, item.text);
            item.rect = chip.q();
            left = chip.r;
        }
        dc.restore();
    }
}

// Draws the frame and fills handleRects, in widget coordinates, for mousePressEvent() to test.
void CPlotBoardData::DrawSelection(QPainter& dc, int index, int xOffset, int yOffset)
{
    ClearHandles();
    const CPlotCard* card = GetAt(index);
    if (!card)
        return;
    const QRect r = CardRect(*card);
    // Dividing the zoom out keeps gap and handles about the same size at any zoom: textUnit 24 at
    // zoom 2 gives 12, so g = 6 and s = 4.
    const double perZoom = zoom > 0 ? textUnit / double(zoom) : textUnit;
    const int g = Trunc(perZoom * 0.5);
    Box f{r.left() - g, r.top() - g, r.left() + r.width() + g, r.top() + r.height() + g};
    f.l = std::max(f.l, 0);
    f.t = std::max(f.t, 0);
    f.r = std::min(f.r, int(canvasWidth));
    f.b = std::min(f.b, int(canvasHeight));
    f = {f.l + xOffset, f.t + yOffset, f.r + xOffset, f.b + yOffset};

    dc.save();
    const QColor frame = ToQ(0xB48246);
    dc.setPen(QPen(frame, 1));
    dc.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect() covers one pixel more than the given width and height, hence
    // the - 1. The second rectangle lies one pixel further in, which makes a two-pixel frame.
    dc.drawRect(f.l, f.t, f.r - f.l - 1, f.b - f.t - 1);
    dc.drawRect(f.l + 1, f.t + 1, f.r - f.l - 3, f.b - f.t - 3);

    const int s = Trunc(perZoom / 3);
    const int midX = f.l + (f.r - f.l) / 2;
    const int midY = f.t + (f.b - f.t) / 2;
    auto handle = [&](Handle slot, int px, int py, int hw, int hh) {
        const QRect h(px - hw, py - hh, 2 * hw, 2 * hh);
        QColor fill = ToQ(0xE6D8AD);
        fill.setAlpha(0x80);
        dc.fillRect(h, fill);
        dc.setPen(QPen(frame, 1));
        dc.drawRect(h.adjusted(0, 0, -1, -1));
        handleRects[slot] = h;
    };
    // Kind 0 gets all eight handles, kind 1 the corners only; slots not set here stay cleared, so
    // a press can't hit them.
    if (card->kind == 0) {
        handle(LeftEdge, f.l, midY, s, 2 * s);
        handle(RightEdge, f.r, midY, s, 2 * s);
    }
    if (card->kind == 0 || card->kind == 1) {
        handle(BottomRight, f.r, f.b, s, s);
        handle(BottomLeft, f.l, f.b, s, s);
        handle(TopRight, f.r, f.t, s, s);
        handle(TopLeft, f.l, f.t, s, s);
    }
    if (card->kind == 0) {
        handle(BottomEdge, midX, f.b, 2 * s, s);
        handle(TopEdge, midX, f.t, 2 * s, s);
    }
    dc.restore();
}

// UpdateGeometry() must have run, as the picture takes its size from it. Cards are drawn at offset
// 0, which overwrites their hit rectangles; the export therefore works on a clone. A null image
// comes back when it can't be allocated.
QImage CPlotBoardData::RenderCanvas(const QImage* cork, int corkSide)
{
    QImage image(std::max(1, int(canvasWidth)), std::max(1, int(canvasHeight)), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(ToQ(backgroundColor));
    QPainter dc(&image);
    if (cork && !cork->isNull() && cork->width() > 10 && corkSide > 0)
        dc.drawImage(QRect(0, 0, corkSide, corkSide), *cork);
    for (int i = 0; i < GetCount(); ++i)
        DrawCard(dc, i, 0, 0);
    return image;
}
