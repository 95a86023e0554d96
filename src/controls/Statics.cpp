/*
 * Paints coloured caption bars and a help box with word-wrapped text and its own scroll bar. In
 * the help box, margins and wrapping follow the font height, and a paint refreshes the scroll
 * range before it draws the text shifted by the offset. Offsets run from 0 at the top down to a
 * negative range at the end of the text. Press, move and wheel handlers change the bar's state and
 * then ask for a repaint.
 */
#include "controls/Statics.h"

#include <cmath>

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tw {

int CHeadStatic::schemeForAlignment(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return 2;
    if (a & Qt::AlignHCenter)
        return 1;
    return 0;
}

CHeadStatic::CHeadStatic(QWidget* parent, int scheme) : QWidget(parent), colorScheme(scheme)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CHeadStatic::CHeadStatic(const QString& text, QWidget* parent, int scheme) : CHeadStatic(parent, scheme)
{
    m_text = text;
}

// Schemes 1 and 2 overwrite accentColor, so a colour set by the caller lasts only under other
// schemes.
COLORREF CHeadStatic::faceColor()
{
    if (colorScheme == 2)
        accentColor = 0xC08080;
    else if (colorScheme == 1)
        accentColor = 0x8080C0;
    return accentColor;
}

QFont CHeadStatic::captionFont() const
{
    QFont f = messageFont();
    const int h = QFontInfo(f).pixelSize();
    // A 12 pixel message font gives int(10.08), so 10; the floor of 1 keeps the size valid for
    // setPixelSize.
    f.setPixelSize(std::max(1, int(std::abs(h) * 0.84)));
    f.setBold(true);
    return f;
}

void CHeadStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), toQColor(faceColor()));
    p.setFont(captionFont());
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

// ---------------------------------------------------------------------------

CHelpStatic::CHelpStatic(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true); // the bar's thumb lights up under the pointer
    scrollBar.m_bShowAlways = true;
}

int CHelpStatic::fontHeight() const
{
    return std::abs(QFontInfo(messageFont()).pixelSize());
}

QString CHelpStatic::displayText() const
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

int CHelpStatic::textHeight() const
{
    const int h = fontHeight();
    const int w = std::max(1, width() - 2 * h - scrollBar.m_nThickness);
    QFont f = messageFont();
    f.setPixelSize(h);
    // The 1 << 20 height leaves the width as the only limit. That width must equal the text area's
    // in paintEvent, or the range won't fit the drawn lines.
    return QFontMetrics(f).boundingRect(QRect(0, 0, w, 1 << 20), Qt::TextWordWrap, displayText()).height();
}

void CHelpStatic::updateScrollState()
{
    const int h = fontHeight();
    scrollBar.m_nViewLength = height();
    // With height 100, text 250 and h 12 the range is -162, so offsets go from -162 to 0. When the
    // text fits, the range is positive: the first test may raise the offset to it, and the second
    // brings it back to 0.
    scrollBar.m_nRange = height() - textHeight() - h;
    if (scrollBar.m_nOffset < scrollBar.m_nRange)
        scrollBar.m_nOffset = scrollBar.m_nRange;
    if (scrollBar.m_nOffset > 0)
        scrollBar.m_nOffset = 0;
}

void CHelpStatic::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    CMemDC2 dc(&target, rect());
    QPainter* p = dc.painter();
    p->fillRect(rect(), toQColor(backgroundColor));
    const int h = fontHeight();
    QFont f = messageFont();
    f.setPixelSize(h);
    p->setFont(f);
    p->setPen(Qt::black);
    updateScrollState();
    // Taking off the negative range makes the area as tall as the whole text, not just the visible
    // part.
    QRect area(QPoint(h, h / 2 + scrollBar.m_nOffset),
               QPoint(width() - scrollBar.m_nThickness - h - 1, height() - h / 2 - 1 + scrollBar.m_nOffset - scrollBar.m_nRange));
    p->drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, displayText());
    scrollBar.Draw(p, 0, width(), 0);
}

void CHelpStatic::mousePressEvent(QMouseEvent* e)
{
    if (scrollBar.OnLButtonDown(e->position().toPoint(), 0))
        update();
}

void CHelpStatic::mouseMoveEvent(QMouseEvent* e)
{
    if (scrollBar.OnMouseMove(e->position().toPoint(), 0))
        update();
}

void CHelpStatic::mouseReleaseEvent(QMouseEvent*)
{
    scrollBar.m_bDragging = false;
}

void CHelpStatic::wheelBy(int delta)
{
    if (delta == 0)
        return;
    scrollBar.m_nOffset += delta > 0 ? 10 : -10;
    // std::clamp needs a low bound no higher than the high one, so text that fits is handled
    // apart.
    if (scrollBar.m_nRange >= 0)
        scrollBar.m_nOffset = 0;
    else
        scrollBar.m_nOffset = std::clamp(scrollBar.m_nOffset, scrollBar.m_nRange, 0);
    scrollBar.m_bHover = true;
    update();
}

void CHelpStatic::wheelEvent(QWheelEvent* e)
{
    wheelBy(e->angleDelta().y());
    e->accept();
}

} // namespace tw
