#include "editor/TopBarIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace topbaricons {

namespace {

constexpr int kSize = 64;

QImage canvas()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A page with a folded upper right corner, filled with paper and edged with ink.
void drawPage(QPainter& p, const QRectF& r, const QColor& paper, const QColor& ink)
{
    const qreal fold = r.width() * 0.3;
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(QPen(ink, 2.5));
    p.setBrush(paper);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(paper.darker(115));
    p.drawPath(corner);
}

void drawLines(QPainter& p, qreal left, qreal right, qreal top, int count, qreal step, const QColor& ink)
{
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        const qreal r = i == count - 1 ? left + (right - left) * 0.6 : right;
        p.drawLine(QPointF(left, top + i * step), QPointF(r, top + i * step));
    }
}

QImage textDocument()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPage(p, QRectF(12, 5, 40, 54), QColor(255, 255, 255), QColor(70, 90, 120));
    drawLines(p, 19, 45, 25, 5, 7, QColor(80, 130, 200));
    return image;
}

QImage note()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 130, 30), 2.5));
    p.setBrush(QColor(255, 228, 110));
    p.drawRoundedRect(QRectF(8, 10, 48, 46), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 90, 80));
    p.drawRect(QRectF(24, 4, 16, 10));
    drawLines(p, 15, 49, 26, 4, 8, QColor(150, 120, 40));
    return image;
}

QImage archivedDocument()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPage(p, QRectF(16, 2, 32, 30), QColor(245, 245, 240), QColor(110, 110, 110));
    const QColor box(176, 132, 84), edge(110, 78, 44);
    p.setPen(QPen(edge, 2.5));
    p.setBrush(box);
    p.drawRect(QRectF(8, 28, 48, 30));
    p.setBrush(box.lighter(115));
    p.drawRect(QRectF(5, 20, 54, 10));
    p.setBrush(QColor(235, 220, 190));
    p.drawRoundedRect(QRectF(24, 36, 16, 7), 2, 2);
    return image;
}

QImage chatDocument()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPage(p, QRectF(6, 4, 38, 50), QColor(255, 255, 255), QColor(70, 90, 120));
    drawLines(p, 12, 36, 22, 3, 7, QColor(150, 160, 180));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(26, 30, 34, 22), 8, 8);
    QPainterPath tail;
    tail.moveTo(34, 50);
    tail.lineTo(28, 60);
    tail.lineTo(42, 51);
    tail.closeSubpath();
    p.setPen(QPen(QColor(60, 110, 70), 2.5));
    p.setBrush(QColor(120, 200, 140));
    p.drawPath(bubble.united(tail));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(35 + i * 8, 41), 2.5, 2.5);
    return image;
}

// A push pin: lying tilted and grey when off, upright and red when on.
QImage pin(bool on)
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(32, 32);
    p.rotate(on ? 0 : 45);
    const QColor head = on ? QColor(215, 50, 45) : QColor(150, 150, 150);
    const QColor edge = on ? QColor(130, 25, 20) : QColor(90, 90, 90);
    p.setPen(QPen(QColor(110, 110, 110), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 8), QPointF(0, 28));
    p.setPen(QPen(edge, 2.5));
    p.setBrush(head);
    p.drawRoundedRect(QRectF(-12, 2, 24, 8), 3, 3);
    p.drawRect(QRectF(-6, -16, 12, 18));
    p.drawRoundedRect(QRectF(-11, -26, 22, 10), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(head.lighter(140));
    p.drawRect(QRectF(-3, -14, 3, 14));
    return image;
}

} // namespace

QStringList Names()
{
    return {QStringLiteral("editdoc.png"), QStringLiteral("archdoc.png"), QStringLiteral("notedoc.png"),
            QStringLiteral("pinoff.png"),  QStringLiteral("pinon.png"),   QStringLiteral("aidoc.png")};
}

QImage Picture(const QString& name)
{
    if (name == QLatin1String("editdoc.png"))
        return textDocument();
    if (name == QLatin1String("archdoc.png"))
        return archivedDocument();
    if (name == QLatin1String("notedoc.png"))
        return note();
    if (name == QLatin1String("pinoff.png"))
        return pin(false);
    if (name == QLatin1String("pinon.png"))
        return pin(true);
    if (name == QLatin1String("aidoc.png"))
        return chatDocument();
    return {};
}

bool WriteAll(const QString& folder, QString* failed)
{
    for (const QString& name : Names()) {
        const QString path = folder + u'/' + name;
        if (!Picture(name).save(path, "PNG")) {
            if (failed)
                *failed = path;
            return false;
        }
    }
    return true;
}

} // namespace topbaricons
