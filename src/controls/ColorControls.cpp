/*
 * Colour-related controls: a line edit with its own background, a colour swatch that can show
 * random variations, and a bar of coloured items of which one can be selected. The bar works in
 * steps: painting and pressing lay out the item boxes, the mouse handlers look points up in those
 * boxes, and a release commits the pressed item and notifies. The swatch draws its variations from
 * a replaceable random source.
 */
#include "controls/ColorControls.h"

#include <algorithm>
#include <mutex>
#include <random>

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>

namespace tw {

// Yields values from 0 to 32767, the range JitterColor divides by. The generator is static inside
// the lambda, so all sources returned here share it, and the mutex guards it across threads.
RandomSource defaultRandomSource()
{
    return [] {
        static std::mutex m;
        static std::mt19937 gen(std::random_device{}());
        std::lock_guard<std::mutex> lock(m);
        return int(gen() % 32768u);
    };
}

// Shifts each channel by its own random amount from -25 to 25 and clamps it. A grey input stays
// grey by averaging: 128 with shifts of 10, -4 and 3 gives 138, 124 and 131, so the result is 131
// in all channels.
COLORREF JitterColor(COLORREF c, const RandomSource& rnd)
{
    auto offset = [&] { return int(double(rnd()) / 32767.0 * 50.0 - 25.0); };
    const int dr = offset(), dg = offset(), db = offset();
    const int r = std::clamp(GetRValue(c) + dr, 0, 255);
    const int g = std::clamp(GetGValue(c) + dg, 0, 255);
    const int b = std::clamp(GetBValue(c) + db, 0, 255);
    if (GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) {
        const int avg = (r + g + b) / 3;
        return RGB(avg, avg, avg);
    }
    return RGB(r, g, b);
}

// ---------------------------------------------------------------------------

CColorEdit::CColorEdit(QWidget* parent)
    : QLineEdit(parent), m_bg(fromQColor(palette().color(QPalette::Button)))
{
    applyColors();
}

void CColorEdit::setBackgroundColor(COLORREF c)
{
    m_bg = c;
    applyColors();
}

// Starts from a default palette each time, so a disabled edit loses the custom colours. m_bg is
// kept and comes back when the control is enabled again.
void CColorEdit::applyColors()
{
    QPalette pal; // the system's colours when disabled
    if (isEnabled()) {
        pal.setColor(QPalette::Base, toQColor(m_bg));
        pal.setColor(QPalette::Text, Qt::black);
    }
    setPalette(pal);
}

void CColorEdit::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        applyColors();
    QLineEdit::changeEvent(e);
}

// ---------------------------------------------------------------------------

CColorWell::CColorWell(QWidget* parent, COLORREF c, bool j)
    : QWidget(parent), color(c), jitter(j), random(defaultRandomSource())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Cuts the area inside a 1-pixel border into five columns. Each edge is truncated before the next
// step, so the last column takes the remainder: a width of 25 gives four columns of 4 pixels and a
// last one of 7.
std::vector<WRect> CColorWell::slices(int width, int height)
{
    const WRect inner{1, 1, width - 1, height - 1};
    std::vector<WRect> out;
    double x = inner.left;
    const double step = inner.width() / 5.0;
    for (int k = 0; k < 4; ++k) {
        const int left = int(x);
        x = int(x + step);
        out.push_back({left, inner.top, int(x), inner.bottom});
    }
    out.push_back({int(x), inner.top, inner.right, inner.bottom});
    return out;
}

void CColorWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!jitter) {
        p.fillRect(rect(), toQColor(color));
        return;
    }
    p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
    // New random colours are drawn at every paint, so the pattern changes with each repaint.
    for (const WRect& s : slices(QWidget::width(), height()))
        p.fillRect(s.toQRect(), toQColor(JitterColor(color, random)));
}

// ---------------------------------------------------------------------------

CColorfulButton::CColorfulButton(QWidget* parent)
    : NotifyingWidget(parent), background(fromQColor(palette().color(QPalette::Button)))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Sizes follow the message font with lower limits: a 16-pixel font gives a fontHeight of 15
    // and an itemHeight of 25. fontHeight also serves as the padding unit of the bar.
    const int h = std::abs(QFontInfo(messageFont()).pixelSize());
    fontHeight = std::max(10, h * 90 / 96);
    itemHeight = std::max(18, h * 150 / 96);
    width = 10 * fontHeight;
}

void CColorfulButton::AddItem(const QString& label, COLORREF color, int style)
{
    items.push_back({label, style, color, {}});
}

QFont CColorfulButton::barFont() const
{
    QFont f = messageFont();
    f.setPixelSize(fontHeight);
    f.setWeight(QFont::Medium);
    return f;
}

int CColorfulButton::textWidth(const QString& s) const
{
    return QFontMetrics(barFont()).horizontalAdvance(s);
}

// Adds up what layoutBoxes will use. With a padding of 15, a 40-pixel caption and labels of 30 and
// 50, the width is 85 + 60 + 80 = 225.
int CColorfulButton::CalcWidth()
{
    const int p = fontHeight;
    int w = caption.isEmpty() ? p : 3 * p + textWidth(caption);
    for (const auto& it : items)
        w += 2 * p + textWidth(it.label);
    width = w;
    return w;
}

WRect CColorfulButton::boxRect(int x, int top, const QString& label) const
{
    // An item without a label becomes a square; otherwise the text gets half a fontHeight each
    // side.
    const int w = label.isEmpty() ? itemHeight : textWidth(label) + fontHeight;
    return {x, top, x + w, top + itemHeight};
}

// Stores the boxes that itemAt searches. The caption only moves the start position; its box is not
// stored, so paintEvent computes it again from the same values.
void CColorfulButton::layoutBoxes()
{
    const int p = fontHeight;
    const int top = (height() - itemHeight) / 2;
    int x = p;
    if (!caption.isEmpty())
        x = boxRect(x, top, caption).right + p;
    for (auto& it : items) {
        it.box = boxRect(x, top, it.label);
        x = it.box.right + p;
    }
}

// Stripes take precedence over the rounded shape, and a pressed item is lighter only in the
// rounded and flat styles. The outline is drawn for rounded boxes alone.
void CColorfulButton::drawItemBox(QPainter* p, const QString& label, const WRect& r, COLORREF color,
                                  bool pressed, bool rounded, bool striped) const
{
    const COLORREF outline = DarkenColor(color, 30);
    const COLORREF fill = pressed ? LightenColor(color, 50) : color;
    if (striped) {
        const COLORREF stripes[4] = {0xCDC4F5, 0xF5C4E5, 0xC4E4F5, 0xF5DBC4};
        const int sw = r.width() / 4;
        for (int i = 0; i < 4; ++i) {
            const int l = r.left + i * sw;
            // The last stripe runs to the right edge to absorb the division remainder: 50 pixels
            // give three stripes of 12 and one of 14.
            const int rr = i == 3 ? r.right : l + sw;
            p->fillRect(QRect(l, r.top, rr - l, r.height()), toQColor(stripes[i]));
        }
    } else if (rounded) {
        PainterStateGuard g(p);
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(toQColor(outline));
        p->setBrush(toQColor(fill));
        const qreal rad = fontHeight / 4.0;
        p->drawRoundedRect(QRectF(r.toQRect()).adjusted(0.5, 0.5, -0.5, -0.5), rad, rad);
    } else {
        p->fillRect(r.toQRect(), toQColor(fill));
    }
    p->setPen(Qt::black);
    p->drawText(r.toQRect(), Qt::AlignCenter | Qt::TextSingleLine, label);
}

void CColorfulButton::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    CMemDC2 dc(&target, rect());
    QPainter* p = dc.painter();
    p->fillRect(rect(), toQColor(background));
    p->setFont(barFont());
    layoutBoxes();
    const int pad = fontHeight;
    const int top = (height() - itemHeight) / 2;
    if (!caption.isEmpty())
        drawItemBox(p, caption, boxRect(pad, top, caption), background, false, false, false);
    for (int i = 0; i < int(items.size()); ++i) {
        const auto& it = items[size_t(i)];
        const bool pressedHere = m_pressed && i == m_pressedIndex;
        auto box = [&] { drawItemBox(p, it.label, it.box, it.color, pressedHere, it.style == 1, it.style == 2); };
        box();
        // The column spans the full height and half the padding on both sides, so the columns of
        // neighbouring items meet. Each highlight below fills or frames it, and box() is then
        // called again because a fill covers the item.
        const QRect column(QPoint(it.box.left - pad / 2, 0), QPoint(it.box.right + pad / 2 - 1, height() - 1));
        if (pressedHere) {
            p->setPen(toQColor(DarkenColor(0xF8E1CF, 30)));
            p->setBrush(Qt::NoBrush);
            p->drawRect(column.adjusted(0, 0, -1, -1));
            box();
        }
        if (i == selectedIndex) {
            if (!m_pressed)
                p->fillRect(column, toQColor(DarkenColor(0xF8E1CF, 60)));
            p->fillRect(column.adjusted(1, 1, -1, -1), toQColor(0xF8E1CF));
            box();
        }
        // Hovering is painted last and leaves the outermost pixels alone, so the darker edge of a
        // selected item remains visible. It is suppressed while the button is held.
        if (m_hovered && i == m_hoveredIndex && !m_pressed) {
            p->fillRect(column.adjusted(1, 1, -1, -1), toQColor(LightenColor(0xF8E1CF, 50)));
            box();
        }
    }
}

// Returns the index of the item at the point, or -1. It relies on the boxes of the last layout.
int CColorfulButton::itemAt(QPoint pt) const
{
    int found = -1;
    for (int i = 0; i < int(items.size()); ++i)
        if (items[size_t(i)].box.contains(pt))
            found = i;
    return found;
}

void CColorfulButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    setFocus();
    // The boxes must match the current size and labels before the lookup. m_pressed is set even
    // when no item was hit, and the index is then -1.
    layoutBoxes();
    m_pressedIndex = itemAt(e->position().toPoint());
    m_pressed = true;
    update();
}

void CColorfulButton::mouseMoveEvent(QMouseEvent* e)
{
    const int idx = itemAt(e->position().toPoint());
    if (!m_hovered) {
        // A drag that enters with the left button already held does not start hovering.
        if (e->buttons() & Qt::LeftButton)
            return;
        m_hovered = true;
        update();
    }
    if (idx != m_hoveredIndex) {
        m_hoveredIndex = idx;
        update();
    }
}

void CColorfulButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The item under the press becomes selected; the release position is not consulted. Pressing
    // the selected item again sends no notification, and selectedIndex is already updated when one
    // is sent.
    if (m_pressed && m_pressedIndex >= 0 && m_pressedIndex != selectedIndex) {
        selectedIndex = m_pressedIndex;
        postNotify(selectedIndex);
    }
    m_pressed = false;
    update();
}

void CColorfulButton::leaveEvent(QEvent*)
{
    // m_hoveredIndex keeps its value, since painting looks at it only while m_hovered is set.
    if (m_hovered) {
        m_hovered = false;
        update();
    }
}

} // namespace tw
