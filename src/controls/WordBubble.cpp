/*
 * Draws two words as bubbles with a zigzag and an arrow between them. The two heights set by
 * setSizesFrom and the words feed layout, which measures and centres the parts; paintEvent then
 * only fills and draws what layout returns. The zigzag is also used by the title banner for its
 * underline.
 */
#include "controls/WordBubble.h"

#include <QFontInfo>
#include <QPainter>

namespace tw {

CDrawWordwnd::CDrawWordwnd(QWidget* parent) : QWidget(parent)
{
    setSizesFrom(std::abs(QFontInfo(messageFont()).pixelSize()), false);
}

// With h = 12 the normal sizes are 13 and 20, the large ones 17 and 29.
void CDrawWordwnd::setSizesFrom(int h, bool large)
{
    fontHeight = std::max(10, h * (large ? 140 : 110) / 96);
    bubbleHeight = std::max(18, h * (large ? 238 : 160) / 96);
}

void CDrawWordwnd::SetLargeFonts()
{
    setSizesFrom(std::abs(QFontInfo(messageFont()).pixelSize()), true);
}

void CDrawWordwnd::SetWords(const QString& a, COLORREF ca, const QString& b, COLORREF cb)
{
    first = a;
    firstColor = ca;
    second = b;
    secondColor = cb;
    repaint();
}

QFont CDrawWordwnd::wordFont() const
{
    QFont f = messageFont();
    f.setPixelSize(fontHeight);
    return f;
}

// Weighs green three times, red twice and blue once: red 220, green 220, blue 255 gives 225, so
// the text is black.
COLORREF CDrawWordwnd::secondTextColor(COLORREF c)
{
    return (GetBValue(c) + 3 * GetGValue(c) + 2 * GetRValue(c)) / 6 < 150 ? 0xFFFFFF : 0x000000;
}

CDrawWordwnd::Layout CDrawWordwnd::layout(int cw, int ch) const
{
    const QFontMetrics fm(wordFont());
    const int H = bubbleHeight;
    // The added H leaves half a bubble height of room on either side of the word; an empty word
    // takes no width.
    const int w1 = first.isEmpty() ? 0 : fm.horizontalAdvance(first) + H;
    const int w2 = second.isEmpty() ? 0 : fm.horizontalAdvance(second) + H;
    const int y = (ch - H) / 2;
    Layout l{{0, y, w1, y + H}, {}, {}, !first.isEmpty(), !second.isEmpty()};
    int x = w1 + fontHeight / 2;
    if (l.hasFirst) {
        l.arrow = {w1 + H / 4 + H / 4, y + H / 4, w1 + H - H / 4 + H / 4, y + H - H / 4};
        x = w1 + H + 1;
    }
    if (l.hasSecond) {
        l.bubble2 = {x, y, x + w2, y + H};
        x += w2;
    }
    // Everything is laid out from 0 and then shifted together; in a box too narrow dx is negative
    // and both ends run out of it.
    const int dx = (cw - x) / 2;
    for (WRect* r : {&l.bubble1, &l.arrow, &l.bubble2}) {
        r->left += dx;
        r->right += dx;
    }
    return l;
}

// Goes in steps of 2 and always ends at x1, one below y0: from 0 to 5 at 10 the points are (0,10),
// (2,12), (4,10), (5,11).
std::vector<QPoint> CDrawWordwnd::zigzag(int x0, int x1, int y0)
{
    std::vector<QPoint> pts{{x0, y0}};
    bool down = true;
    for (int x = x0 + 2;; x += 2) {
        if (x > x1) {
            pts.emplace_back(x1, y0 + 1);
            break;
        }
        pts.emplace_back(x, down ? y0 + 2 : y0);
        down = !down;
    }
    return pts;
}

void CDrawWordwnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), toQColor(0x808080));
    p.fillRect(rect().adjusted(1, 1, -1, -1), Qt::white);
    p.setFont(wordFont());
    const Layout l = layout(width(), height());
    const int H = bubbleHeight;
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (l.hasFirst) {
        p.fillRect(l.bubble1.toQRect(), toQColor(0x787878));
        const QRect inner = l.bubble1.toQRect().adjusted(1, 1, -1, -1);
        p.fillRect(inner, toQColor(firstColor));
        p.setPen(toQColor(0x404040));
        p.drawText(l.bubble1.toQRect(), flags, first);
        // One past the last pixel, since QRect::right() is itself inside the rectangle.
        const int innerRight = inner.x() + inner.width();
        const int y0 = inner.center().y();
        const auto zz = zigzag(innerRight - H / 2 + 1, innerRight + H / 2, y0);
        p.setPen(Qt::black);
        p.drawPolyline(zz.data(), int(zz.size()));
        const QRect sq = l.arrow.toQRect();
        const QPoint tri[3] = {sq.topLeft(), QPoint(sq.left(), sq.y() + sq.height()),
                               QPoint(sq.x() + sq.width(), sq.y() + sq.height() / 2)};
        p.setBrush(Qt::black);
        p.drawPolygon(tri, 3);
    }
    if (l.hasSecond) {
        p.fillRect(l.bubble2.toQRect(), toQColor(0x404040));
        p.fillRect(l.bubble2.toQRect().adjusted(1, 1, -1, -1), toQColor(secondColor));
        p.setPen(toQColor(secondTextColor(secondColor)));
        p.drawText(l.bubble2.toQRect(), flags, second);
    }
}

} // namespace tw
