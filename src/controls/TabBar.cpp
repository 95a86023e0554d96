/*
 * Lays out, paints and hit-tests a strip of slanted tabs, and reports the chosen one when the
 * mouse button is released. Labels, ids and values are parallel vectors indexed by tab; a value
 * holds the tab's kind and group marks, or its colour in colour mode. Painting and mouse presses
 * both rebuild the boxes from the current width, so the layout needs no separate invalidation. A
 * press makes a tab current, and the release sends its id in the way m_nNotifyMode selects.
 */
#include "controls/TabBar.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tw {

namespace {
constexpr COLORREF kPalette[14] = {0xE4A88A, 0x75DBFF, 0x9FCDBD, 0x9F9EF0, 0xE1A6BA, 0xB4BF9A, 0x83B6F7,
                                   0xC0ABD8, 0x83F7BB, 0x8AC1E4, 0x8AE492, 0xC38AE4, 0xF7F183, 0x8398F7};
COLORREF plus(COLORREF c, int d)
{
    // Only the upper end is capped, so d must not be negative enough to take a channel below 0.
    auto ch = [d](int x) { return std::min(255, x + d); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}
} // namespace

CNewTabBar::CNewTabBar(QWidget* parent) : NotifyingWidget(parent, kControlId)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_font = menuFont();
    m_font.setWeight(QFont::Normal);
    m_nFontHeight = std::max(1, std::abs(QFontInfo(m_font).pixelSize()));
    // Equal ends make the background gradient a flat fill until a caller sets two different
    // colours.
    m_crBack1 = m_crBack2 = fromQColor(palette().color(QPalette::Button));
}

void CNewTabBar::CreateOverPlaceholder(QWidget* dialog, QWidget* placeholder)
{
    // The tw:: prefix is needed: unqualified, the name would find this two-argument member instead
    // of the free function.
    tw::CreateOverPlaceholder(this, dialog, placeholder, kControlId);
}

// The three vectors must grow together, since the same index is used in all of them. No repaint is
// requested here.
void CNewTabBar::AddTab(const QString& label, unsigned id, unsigned value)
{
    m_labels.push_back(label);
    m_ids.push_back(id);
    m_values.push_back(value);
}

// The first match wins, and an unknown id leaves the selection as it was. The owner is not
// notified, unlike after a click.
void CNewTabBar::SelectTabById(unsigned id)
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) {
            m_nCurrent = int(i);
            update();
            return;
        }
}

int CNewTabBar::textWidth(const QString& s) const
{
    return QFontMetrics(m_font).horizontalAdvance(s);
}

// A tab that opens a group gets a gap of one font height before it. In colour mode the value is a
// colour, so a leading dot in the label carries the mark instead.
bool CNewTabBar::opensGroup(int i) const
{
    if (m_bColorMode)
        return m_labels[size_t(i)].startsWith(u'.');
    return m_values[size_t(i)] >= 100;
}

int CNewTabBar::kindOf(int i) const
{
    const unsigned v = m_values[size_t(i)];
    return int(v >= 100 ? v - 100 : v);
}

// Boxes start at x 0; paintEvent moves them right by two font heights. A tab is its text width
// plus two font heights wide. The single-row case ignores the available width, so tabs that don't
// fit run past the edge, while the multi-row case wraps and stretches full rows.
void CNewTabBar::layoutTabs(int available)
{
    const int f = m_nFontHeight;
    const int n = int(m_labels.size());
    m_boxes.assign(size_t(n), WRect{});
    m_nRows = 1;
    if (!m_bMultiRow) {
        int x = 0;
        for (int i = 0; i < n; ++i) {
            const int gap = opensGroup(i) ? f : 0;
            const int w = textWidth(m_labels[size_t(i)]);
            m_boxes[size_t(i)] = {x + gap, 0, x + gap + w + 2 * f, 2 * f};
            x = m_boxes[size_t(i)].right;
        }
        return;
    }
    int x = 0, y = 0, rowStart = 0;
    for (int i = 0; i < n; ++i) {
        const int w = textWidth(m_labels[size_t(i)]);
        int left = x + (opensGroup(i) ? f : 0);
        int right = left + w + 2 * f;
        // A value of 1000 or more asks for a row break after the tab, granted when the space left
        // is under twice its text width. With 300 available, right at 200 and w 60, 100 < 120
        // breaks. It reads right by reference, so it is asked again once a wrap has moved the tab.
        auto forcedBreak = [&] {
            return !m_bColorMode && m_values[size_t(i)] >= 1000 && (available - right) < 2 * w;
        };
        bool breakAfter = forcedBreak();
        // Wrapping spreads the spare width over the finished row. With f 10, 300 available and
        // three tabs of text width 80, the third would end at 300 > 290. Then extra is (300 - 200
        // - 21) / 3 = 26.33: the first tab becomes 0 to 126, the second starts at 126 and its
        // right end is then set to 279. The third starts the next row at 0.
        if (right > available - 10 && left > 0) {
            const int count = i - rowStart;
            const double extra = double(available - left - 2 * f - 1) / double(count + 1);
            for (int k = 0; k < count; ++k) {
                WRect& b = m_boxes[size_t(rowStart + k)];
                const int shift = int(k * extra);
                b.left += shift;
                b.right = int(b.right + shift + extra);
            }
            // This makes up for rounding and keeps the shift added when painting inside the width.
            // The count can be 0 when a group gap alone moved left above 0; i - 1 would then lie
            // outside this row, or be -1.
            if (count > 0)
                m_boxes[size_t(i - 1)].right = available - 2 * f - 1;
            y += 2 * f;
            ++m_nRows;
            rowStart = i;
            left = 0;
            right = w + 2 * f;
            breakAfter = forcedBreak();
        }
        m_boxes[size_t(i)] = {left, y, right, y + 2 * f};
        if (breakAfter) {
            y += 2 * f;
            ++m_nRows;
            x = 0;
            rowStart = i + 1;
        } else {
            x = right;
        }
    }
}

int CNewTabBar::tabAt(QPoint pt) const
{
    const QPoint q(pt.x() - 20, pt.y());
    for (size_t i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i].contains(q))
            return int(i);
    return -1;
}

COLORREF CNewTabBar::lightened(COLORREF c)
{
    // Maps 0 to 204 and 255 to 255, so the result stays within a byte.
    auto ch = [](int x) { return (20 * x + 20450) / 100; };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

COLORREF CNewTabBar::faded(COLORREF c)
{
    return RGB((30 * GetRValue(c) + 9500) / 100, (30 * GetGValue(c) + 10690) / 100, 30 * (GetBValue(c) + 403) / 100);
}

COLORREF CNewTabBar::paletteColor(int index)
{
    // The second modulo handles negative indexes: -1 gives 13, and 14 wraps to 0.
    return kPalette[((index % 14) + 14) % 14];
}

CNewTabBar::TabColors CNewTabBar::tabColors(int i, bool current) const
{
    const unsigned v = m_values[size_t(i)];
    if (m_bColorMode) {
        if (current) {
            const COLORREF c = plus(v, 20);
            return {c, c, v & 0xFFFFFF};
        }
        // Other tabs are darkened by 30 per channel, then mixed as three parts grey to one part
        // colour. Channels 230, 130, 30 become 200, 100, 0 with average 100, and end as 125, 100,
        // 75.
        const int r = std::max(0, GetRValue(v) - 30), g = std::max(0, GetGValue(v) - 30), b = std::max(0, GetBValue(v) - 30);
        const int a = (r + g + b) / 3;
        const COLORREF d = RGB((3 * a + r) / 4, (3 * a + g) / 4, (3 * a + b) / 4);
        return {d, d, d};
    }
    // Both marks come off in this order, so 1102 becomes 102 and then 2.
    unsigned k = v;
    if (k >= 1000) k -= 1000;
    if (k >= 100) k -= 100;
    const COLORREF other = 0xB0A39F;
    switch (k) {
    case 1:
    case 3: return current ? TabColors{0x807EC4, 0xAEADE2, 0x8C8FE7} : TabColors{0x9691AA, 0xB7B3CE, other};
    case 2: return current ? TabColors{0x80C47E, 0xAEE2AD, 0x8CE78F} : TabColors{0x96AA91, 0xB7CEB3, other};
    case 4: return current ? TabColors{0x81AAC3, 0x8BB2C4, 0x8CC5E2} : TabColors{0x9A9BA4, 0xB6B6B8, other};
    case 12: {
        // Kind 12 takes its colour from the tab's position, so it changes if tabs are added in
        // another order.
        const COLORREF p = paletteColor(i);
        return current ? TabColors{p, lightened(p), 0xECA56A} : TabColors{faded(p), lightened(faded(p)), other};
    }
    default: return current ? TabColors{0xD38B48, 0xFFDBB3, 0xECA56A} : TabColors{0xAE8A72, 0xCCA38F, other};
    }
}

void CNewTabBar::gradient(QPainter* p, const QRect& r, COLORREF a, COLORREF b, bool vertical) const
{
    if (a == b) {
        p->fillRect(r, toQColor(a));
        return;
    }
    const int len = std::max(1, vertical ? r.height() : r.width());
    // Draws one-pixel strips, with the blend weight falling from 1 to 1 / len.
    for (int t = 0; t < len; ++t) {
        const QColor c = toQColor(BlendColor(a, b, 1.0f - float(t) / float(len)));
        if (vertical)
            p->fillRect(QRect(r.left(), r.top() + t, r.width(), 1), c);
        else
            p->fillRect(QRect(r.left() + t, r.top(), 1, r.height()), c);
    }
}

// Style 2 draws the tab with its wide foot at the bottom; the other styles mirror it, foot at the
// top. The left edge slants at 45 degrees and reaches past L by nearly the tab's height, over the
// neighbour on the left. R and B lie one pixel past the rectangle, unlike QRect's own right() and
// bottom().
void CNewTabBar::drawTab(QPainter* p, int i, const QRect& rect, bool current)
{
    const TabColors c = tabColors(i, current);
    const int L = rect.left(), T = rect.top(), R = rect.x() + rect.width(), B = rect.y() + rect.height();
    const bool flatLabel = !m_bColorMode && kindOf(i) == 3 && m_nStyle == 2;
    auto poly = [](std::initializer_list<QPoint> pts) { return QPolygon(QList<QPoint>(pts)); };
    int textLeft = L + 10;
    PainterStateGuard g(p);
    if (m_nStyle == 2) {
        const int Bp = B - 1, h = Bp - T;
        QPainterPath path;
        path.addPolygon(poly({{R - 1, Bp}, {R - 1, T + 2}, {L + 4, T + 2}, {L + 7 - h, Bp - 1}}));
        {
            PainterStateGuard g2(p);
            p->setClipPath(path, Qt::IntersectClip);
            gradient(p, path.boundingRect().toAlignedRect().adjusted(0, 0, 1, 1), c.second, c.first, true);
        }
        p->setPen(toQColor(0x201F1E));
        p->drawPolyline(poly({{R, Bp - 1}, {R, T + 2}, {R - 2, T}, {L + 7, T}, {L + 2, T + 2}, {L + 5 - h, Bp - 1}, {L + 3 - h, Bp - 1}}));
        p->setPen(toQColor(c.accent));
        p->drawPolyline(poly({{R - 1, Bp - 1}, {R - 1, T + 2}, {R - 3, T}}));
        p->drawPolyline(poly({{R - 3, T + 1}, {L + 6, T + 1}, {L + 1, T + 4}, {L + 5 - h, Bp}}));
        if (current && !flatLabel) {
            // This line runs to R in the face colour, covering the divider that paintEvent drew,
            // so the current tab looks open on that side.
            p->setPen(toQColor(c.first));
            p->drawLine(L + 4 - h, Bp, L + 4 - h + (R - L) + h - 4, Bp);
        }
        if (flatLabel) {
            p->setPen(toQColor(0x201F1E));
            p->drawLine(L + 4, T + 2, L + 4, Bp);
            // Background painted over the slant leaves this kind with the straight left edge drawn
            // just above, and the text moves in to suit.
            gradient(p, QRect(L, T, 4, Bp - T), m_crBack1, m_crBack2, true);
            textLeft += 2;
        }
    } else {
        const int H = B - T;
        QPainterPath path;
        path.addPolygon(poly({{R - 1, T}, {R - 1, B - 1}, {L + 4, B - 1}, {L + 7 - H, T + 1}}));
        {
            PainterStateGuard g2(p);
            p->setClipPath(path, Qt::IntersectClip);
            gradient(p, path.boundingRect().toAlignedRect().adjusted(0, 0, 1, 1), c.first, c.second, true);
        }
        p->setPen(toQColor(0x201F1E));
        p->drawPolyline(poly({{R, T + 1}, {R, B - 2}, {R - 2, B}, {L + 7, B}, {L + 2, B - 2}, {L + 5 - H, T + 1}, {L + 3 - H, T + 1}}));
        p->setPen(toQColor(c.accent));
        p->drawPolyline(poly({{R - 1, T + 1}, {R - 1, B - 2}, {R - 3, B}}));
        p->drawPolyline(poly({{R - 3, B - 1}, {L + 6, B - 1}, {L + 1, B - 4}, {L + 5 - H, T}}));
        if (current) {
            p->setPen(toQColor(c.first));
            p->drawLine(L + 4 - H, T, L + 4 - H + (R - L) + H - 4, T);
        }
    }
    if (textLeft < R) {
        QString label = m_labels[size_t(i)];
        // The dot only marks a group, so it is not shown.
        if (m_bColorMode && label.startsWith(u'.'))
            label.remove(0, 1);
        const QRect tr(QPoint(textLeft, T + 1), QPoint(R - 3, B - 2));
        p->setPen(Qt::black);
        p->setFont(m_font);
        p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(m_font).elidedText(label, Qt::ElideRight, tr.width()));
    }
}

void CNewTabBar::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    CMemDC2 dc(&target, rect());
    QPainter* p = dc.painter();
    p->fillRect(rect(), toQColor(0x968984));
    if (m_labels.empty())
        return;
    gradient(p, rect(), m_crBack1, m_crBack2, true);
    p->setClipRect(rect());
    p->setFont(m_font);
    layoutTabs(width());
    const int f = m_nFontHeight;
    if (m_nRows > 1)
        for (int r = 0; r < m_nRows; ++r)
            gradient(p, QRect(0, r * 2 * f, width(), 2 * f), 0x8A7868, 0xBEA392, true);
    const QRect client = rect().adjusted(1, 2, -1, -2);
    QRect currentRect;
    auto tabRect = [&](int i) {
        const WRect& b = m_boxes[size_t(i)];
        // In a single row the box gives only the horizontal extent and the height comes from the
        // widget. The shift of 2 * f leaves room for the first tab's slant, and the - 1 is there
        // because QRect edges are inclusive.
        QRect r = client;
        r.setLeft(b.left + 2 * f);
        r.setRight(b.right + 2 * f - 1);
        if (m_bMultiRow) {
            r.setTop(b.top);
            r.setBottom(b.bottom - 1);
        }
        return r;
    };
    // Going from right to left lets a tab cover the slanted foot of the one after it.
    for (int i = int(m_labels.size()) - 1; i >= 0; --i) {
        const QRect r = tabRect(i);
        drawTab(p, i, r, i == m_nCurrent);
        if (i == m_nCurrent)
            currentRect = r;
    }
    if (currentRect.isNull() || m_nCurrent < 0 || m_nCurrent >= int(m_labels.size()))
        return;
    const int k = kindOf(m_nCurrent);
    auto kindAccent = [&](COLORREF fallback) -> COLORREF {
        if (m_bColorMode) return fallback;
        switch (k) {
        case 1: return 0x8C8FE7;
        case 2: return 0x8CE78F;
        case 4: return 0x8CC5E2;
        case 12: return m_nStyle == 3 ? paletteColor(m_nCurrent) : 0xE99856;
        default: return 0xE99856;
        }
    };
    if (m_nStyle == 3) {
        p->fillRect(QRect(0, 0, width(), 2), toQColor(kindAccent(0xE99856)));
        p->setPen(toQColor(0x9C613B));
        p->drawLine(0, currentRect.top(), width(), currentRect.top());
    } else {
        const COLORREF strip = m_bColorMode ? plus(m_values[size_t(m_nCurrent)], 50) : kindAccent(0xE99856);
        p->fillRect(QRect(0, height() - 2, width(), 2), toQColor(strip));
        if (m_nRows == 1) {
            p->setPen(toQColor(0x9C613B));
            p->drawLine(0, currentRect.bottom(), width(), currentRect.bottom());
        }
    }
    // The second drawing puts the current tab above its left neighbour and the divider. Kind 3 is
    // left out, so a divider stays visible across it.
    if (m_bColorMode || k != 3)
        drawTab(p, m_nCurrent, currentRect, true);
}

void CNewTabBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_bPressed = true;
    m_nPressedTab = -1;
    // Tabs may have been added or the bar resized since the last paint, so the boxes are rebuilt
    // before the hit test.
    layoutTabs(width());
    const int i = tabAt(e->position().toPoint());
    if (i >= 0) {
        m_nCurrent = m_nPressedTab = i;
    }
    update();
}

void CNewTabBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The release position isn't checked: letting go elsewhere still reports the pressed tab. A
    // press that hit no tab left m_nPressedTab at -1, and a selection changed in between no longer
    // matches; neither is reported.
    if (m_bPressed && m_nCurrent == m_nPressedTab && m_nCurrent >= 0 && m_nCurrent < int(m_ids.size()))
        notifyTab(m_nCurrent);
    m_bPressed = false;
    m_nPressedTab = -1;
    update();
}

// Mode 0 emits at once, inside the release handler. Mode 2 queues the signal until control is back
// in the event loop, and Qt drops it if the bar is destroyed first. These two skip ids of 0 or
// less after the conversion to int; other modes post whatever id the tab has.
void CNewTabBar::notifyTab(int index)
{
    const int id = int(m_ids[size_t(index)]);
    switch (m_nNotifyMode) {
    case 0:
        if (id > 0)
            emit command(id, false);
        break;
    case 2:
        if (id > 0)
            QMetaObject::invokeMethod(this, [this, id] { emit command(id, true); }, Qt::QueuedConnection);
        break;
    default:
        postNotify(id);
        break;
    }
}

} // namespace tw
