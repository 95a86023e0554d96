#include "controls/GaugeCounter.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>

namespace tw {

CRevCounterWnd::CRevCounterWnd(QWidget* parent) : NotifyingWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_crBack = faceColor();
    const COLORREF f = faceColor();
    auto up = [](int c) { return c + MulDiv(255 - c, 140, 255); };
    m_crHighlight = RGB(up(GetRValue(f)), up(GetGValue(f)), up(GetBValue(f)));
}

COLORREF CRevCounterWnd::faceColor() const
{
    return fromQColor(palette().color(QPalette::Active, QPalette::Button));
}

void CRevCounterWnd::CreateOverPlaceholder(QWidget* dialog, QWidget* placeholder, int fontHeight, int valueWidth)
{
    Create(placeholderRect(dialog, placeholder), dialog, fontHeight, valueWidth);
    hidePlaceholder(placeholder);
}

void CRevCounterWnd::Create(const QRect& rect, QWidget* dialog, int fontHeight, int valueWidth)
{
    m_nFontHeight = fontHeight;
    m_nValueWidth = valueWidth;
    if (fontHeight == 0) {
        m_nFontHeight = int(1.18 * std::abs(QFontInfo(menuFont()).pixelSize()));
        m_nValueWidth = m_nFontHeight + m_nFontHeight * 80 / 100;
    }
    if (parentWidget()) {
        show();
        return;
    }
    setParent(dialog);
    setGeometry(rect);
    const int titleWidth = QFontMetrics(labelFont()).horizontalAdvance(m_strTitle);
    m_nNeededWidth = 3 * m_nFontHeight + titleWidth + valueWidth;
    show();
}

QFont CRevCounterWnd::labelFont() const
{
    QFont f = menuFont();
    f.setPixelSize(std::max(1, int(m_nFontHeight * 0.85)));
    return f;
}

COLORREF CRevCounterWnd::valueColor() const
{
    if (!isEnabled())
        return DarkenColor(faceColor(), 20);
    if (m_values.empty())
        return m_crHighlight;
    int i = m_nValue % int(m_values.size());
    if (i < 0)
        i = 0;
    return m_values[size_t(i)];
}

void CRevCounterWnd::layoutZones()
{
    const WRect a = WRect::from(rect());
    m_rcPlus = {a.right - m_nFontHeight, a.top, a.right, a.bottom};
    m_rcValue = {m_rcPlus.left - m_nValueWidth, a.top, m_rcPlus.left, a.bottom};
    m_rcMinus = {m_rcValue.left - m_nFontHeight, a.top, m_rcValue.left, a.bottom};
}

void CRevCounterWnd::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    CMemDC2 dc(&target, rect());
    QPainter* p = dc.painter();
    layoutZones();
    p->fillRect(rect(), toQColor(m_crBack));
    p->setFont(labelFont());
    const QColor textColor = isEnabled() ? QColor(Qt::black) : toQColor(0xC0C0C0);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    const COLORREF d = DarkenColor(m_crBack, 50);
    auto button = [&](const WRect& r, bool pressed, const QString& label) {
        p->fillRect(r.toQRect(), toQColor(d));
        p->fillRect(r.toQRect().adjusted(1, 1, -1, -1), toQColor(DarkenColor(m_crBack, pressed ? 40 : 20)));
        p->setPen(textColor);
        p->drawText(r.toQRect(), flags, label);
    };
    button(m_rcPlus, m_nPressedZone == 2, QStringLiteral("+"));
    p->fillRect(m_rcValue.toQRect(), toQColor(valueColor()));
    if (m_bShowNumber) {
        p->setPen(textColor);
        p->drawText(m_rcValue.toQRect(), flags, QString::number(m_nValue));
    }
    button(m_rcMinus, m_nPressedZone == 1, QStringLiteral("-"));
    p->setPen(textColor);
    p->drawText(QRect(0, 0, std::max(0, m_rcMinus.left), height()), flags, m_strTitle);
}

void CRevCounterWnd::mousePressEvent(QMouseEvent* e)
{
    if (!isEnabled() || e->button() != Qt::LeftButton)
        return;
    layoutZones();
    const QPoint pt = e->position().toPoint();
    m_nPressedZone = m_rcMinus.contains(pt) ? 1 : (m_rcPlus.contains(pt) ? 2 : 0);
    update();
}

void CRevCounterWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    mousePressEvent(e);
}

void CRevCounterWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (m_nPressedZone == 1)
        m_nValue = std::max(0, m_nValue - 1);
    else if (m_nPressedZone == 2)
        m_nValue = std::min(m_nCount - 1, m_nValue + 1);
    postNotify(m_nValue);
    m_nPressedZone = 0;
    update();
}

} // namespace tw
