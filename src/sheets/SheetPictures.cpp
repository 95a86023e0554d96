/*
 * Draws the small form pictures into fresh images with QPainter, so they need no picture files.
 * The pin and the document icon are laid out on a grid of 16 units scaled to the wanted height,
 * while the check mark has a fixed size. Each function returns a finished image and keeps no
 * state.
 */
#include "sheets/SheetPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace SheetPictures {

QImage CheckMark()
{
    QImage img(64, 68, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath path;
    path.moveTo(9, 36);
    path.lineTo(25, 54);
    path.lineTo(56, 12);
    p.drawPath(path);
    return img;
}

QImage Pin(bool on, int height)
{
    // Heights under 8, zero and negative ones included, are raised to 8, so the image is never
    // null and the scale stays positive.
    const int h = std::max(8, height);
    QImage img(h, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor head = on ? QColor(0xD0, 0x40, 0x30) : QColor(0x90, 0x90, 0x90);
    // The origin moves to the centre before the rotation, so the pin that is off tilts 45 degrees
    // about its middle and the shapes below can use offsets from 0.
    p.translate(h / 2.0, h / 2.0);
    p.rotate(on ? 0 : 45);
    const double s = h / 16.0;
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), std::max(1.0, s)));
    p.drawLine(QPointF(0, 1 * s), QPointF(0, 7 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(head);
    p.drawEllipse(QPointF(0, -3 * s), 4 * s, 4 * s);
    p.drawRect(QRectF(-5 * s, 0, 10 * s, 2 * s));
    return img;
}

QImage DocumentIcon(int height)
{
    const int h = std::max(8, height);
    QImage img(h, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const double s = h / 16.0;
    const QRectF page(3 * s, 1.5 * s, 10 * s, 13 * s);
    p.fillRect(page, Qt::white);
    p.setPen(QPen(QColor(0x60, 0x70, 0x80), std::max(1.0, s * 0.8)));
    p.drawRect(page);
    // Row lines lie 3.2 units apart: at height 32 the scale is 2, so they fall 6.4, 12.8 and 19.2
    // pixels below the page's top, inside its 26 pixels.
    for (int i = 1; i < 4; ++i) {   // a small table
        p.drawLine(QPointF(page.left(), page.top() + i * 3.2 * s), QPointF(page.right(), page.top() + i * 3.2 * s));
    }
    p.drawLine(QPointF(page.left() + 4 * s, page.top()), QPointF(page.left() + 4 * s, page.bottom()));
    return img;
}

} // namespace SheetPictures
