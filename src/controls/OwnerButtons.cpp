/*
 * Draws three kinds of flat push button entirely in their paint handlers, while clicks and the
 * pressed state come from QAbstractButton. The constructors declare the painting opaque, so each
 * paintEvent must first fill the whole rectangle, or stale pixels would show. For the icon and
 * combo buttons, the enter and leave handlers keep a hover flag and request a repaint, and
 * paintEvent reads that flag together with isDown(). Colours are held as COLORREF, 0x00BBGGRR, and
 * converted only when handed to the painter.
 */
#include "controls/OwnerButtons.h"

#include <algorithm>

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace tw {

namespace {
// Scales each channel and cuts off the fraction, capped at 255: a channel of 200 times 0.8 gives
// 160. Factors must not be negative, as there is no lower limit.
COLORREF times(COLORREF c, double f)
{
    auto ch = [f](int x) { return std::min(255, int(x * f)); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}
} // namespace

CArrowButton::CArrowButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

COLORREF CArrowButton::pressedFace(COLORREF base)
{
    // The constants are half of 143, 191 and 251. A white base gives 127.5 + 71.5 = 199, then 223
    // and 253.
    auto ch = [](int x, double k) { return std::min(255, int(x * 0.5 + k)); };
    return RGB(ch(GetRValue(base), 71.5), ch(GetGValue(base), 95.5), ch(GetBValue(base), 125.5));
}

COLORREF CArrowButton::arrowColor(COLORREF base, bool pressed)
{
    // The weights add up to 1000, so y stays within 0 to 255. White (255) gets a grey arrow that
    // turns black when pressed; a mid grey of 128 gets a light one that turns white.
    const int y = (299 * GetRValue(base) + 587 * GetGValue(base) + 114 * GetBValue(base)) / 1000;
    if (y > 142)
        return pressed ? 0x000000 : 0x808080;
    return pressed ? 0xFFFFFF : 0xC8C8C8;
}

void CArrowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool pressed = isDown();
    const QRect r = rect();
    p.fillRect(r, toQColor(pressed ? pressedFace(baseColor) : baseColor));
    p.setPen(QPen(toQColor(arrowColor(baseColor, pressed)), 1));
    const int n = arrowLines(r.height());
    const int cx = r.width() / 2 - 1;
    if (n > 0) {
        // The arrow is built from its tip upwards, each line two pixels wider than the one below.
        // At height 21, n is 5 and y starts at 12, so the lines fall on rows 11 to 8 with widths
        // 2, 4, 6 and 8.
        int y = r.top() + r.height() / 2 + n / 2;
        for (int i = 1; i < n; ++i) { // line 0 is empty
            --y;
            p.drawLine(cx - i + 1, y, cx + i, y);
        }
    }
    p.setPen(QPen(toQColor(times(baseColor, 0.8)), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle's right and bottom edges one pixel outside it, hence the
    // -1.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------

CIconButton::CIconButton(QWidget* parent)
    : QAbstractButton(parent), baseColor(fromQColor(palette().color(QPalette::Button)))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
}

bool CIconButton::LoadImageList(const QImage& strip)
{
    // The old images go before the strip is checked, so a false return leaves the list empty.
    m_images.clear();
    if (strip.isNull())
        return false;
    // The pixel loop needs 32-bit pixels with alpha, and works on this copy, not on the caller's
    // image.
    QImage img = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0xFFFFFF) == 0xFF00FF)
                row[x] = 0;
    }
    // Only full 16-pixel columns count: a strip 40 wide gives two images and its last 8 pixels are
    // dropped. Rows below the 16th are cut off.
    for (int x = 0; x + 16 <= img.width(); x += 16)
        m_images.push_back(QPixmap::fromImage(img.copy(x, 0, 16, std::min(16, img.height()))));
    update();
    return !m_images.empty();
}

bool CIconButton::LoadImageList(const QString& path)
{
    return LoadImageList(QImage(path));
}

bool CIconButton::SetToolTip(const QString& text)
{
    if (m_tipSet)
        return true;
    // An empty first text counts as well: it sets no tooltip, yet later texts are ignored.
    m_tipSet = true;
    if (!text.isEmpty())
        setToolTip(text);
    return true;
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    COLORREF state = baseColor;
    if (isDown())
        state = BlendColor(baseColor, 0xFBBF8F, 0.5f);
    else if (m_hovered)
        state = BlendColor(baseColor, 0xFBBF8F, 0.8f);
    p.fillRect(r, toQColor(baseColor));
    const QRect square(r.left(), r.top(), r.height(), r.height());
    p.fillRect(square, toQColor(state));
    // setImageIndex takes any number, so the range is checked here; an index outside the list,
    // such as -1, draws no icon.
    if (m_imageIndex >= 0 && m_imageIndex < int(m_images.size())) {
        const QPixmap& pm = m_images[size_t(m_imageIndex)];
        // The icon is centred only when smaller than the square both ways: 16 pixels in a square
        // of 24 are moved by 4. Otherwise it starts at the corner.
        QPoint at = square.topLeft();
        if (pm.width() < square.width() && pm.height() < square.height())
            at += QPoint((square.width() - pm.width()) / 2, (square.height() - pm.height()) / 2);
        p.drawPixmap(at, pm);
    }
    if (m_hovered) {
        p.setPen(QPen(toQColor(BlendColor(baseColor, 0x000000, 0.8f)), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(square.adjusted(0, 0, -1, -1));
    }
}

void CIconButton::enterEvent(QEnterEvent* e)
{
    // A pointer dragged in with the left button held does not light the button up.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) && !m_hovered) {
        m_hovered = true;
        update();
    }
    QAbstractButton::enterEvent(e);
}

void CIconButton::leaveEvent(QEvent* e)
{
    if (m_hovered) {
        m_hovered = false;
        update();
    }
    QAbstractButton::leaveEvent(e);
}

// ---------------------------------------------------------------------------

CComboButton::CComboButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CComboButton::CComboButton(const QString& text, QWidget* parent) : CComboButton(parent)
{
    setText(text);
}

QSize CComboButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Mirrors textRect: 8 pixels of padding on either side, and the chevron strip plus one. A text
    // 50 wide asks for 84, of which textRect leaves exactly 50.
    return {fm.horizontalAdvance(text()) + 16 + kScrollBarWidth + 1, fm.height() + 10};
}

QRect CComboButton::textRect() const
{
    QRect r = rect();
    r.setRight(r.right() - (kScrollBarWidth + 1));
    return r.adjusted(8, 0, -8, 0);
}

QString CComboButton::displayedText() const
{
    // Below a width of 34 textRect's width is negative, so it is held at 0.
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, std::max(0, textRect().width()));
}

void CComboButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    COLORREF face = 0xE1E1E1, frame = 0xB4B4B4;
    if (isDown()) {
        face = 0xF7E4CC;
        frame = 0xD87C08;
    } else if (m_hovered) {
        face = 0xFBF1E5;
        frame = 0xD87C08;
    }
    const QRect r = rect();
    p.fillRect(r, toQColor(face));
    p.setPen(QPen(toQColor(frame), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedText());
    // Switched on only now, so that the one-pixel frame stays sharp while the slanted chevron is
    // smoothed.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x7A, 0x7A, 0x7A), 1.6));
    const qreal right = r.x() + r.width();
    // The middle of the 17-pixel strip at the right: 91.5 for a button 100 wide.
    const qreal x = (2 * right - kScrollBarWidth) / 2;
    const qreal y = r.top() + r.height() / 3;
    p.drawLine(QPointF(x - 4, y + 2), QPointF(x, y + 6));
    p.drawLine(QPointF(x, y + 6), QPointF(x + 4, y + 2));
}

void CComboButton::enterEvent(QEnterEvent* e)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(e);
}

void CComboButton::leaveEvent(QEvent* e)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(e);
}

} // namespace tw
