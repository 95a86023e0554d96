/*
 * Lays out, paints and tracks the mouse over a strip of buttons held in one vector, and wraps that
 * strip in a widget. Drawing begins with a layout pass that writes each visible item's rectangle
 * and narrows the clickable area, so the mouse handlers work on the geometry of the last paint. A
 * press marks an item, and the release decides whether that counts as a click, changes the item's
 * state and then calls the host. Handlers return true when a repaint is due, and the widget turns
 * that into update(). Spinner angle and blink phase are shared by the whole strip.
 */
#include "controls/ButtonRenderer.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace tw {

namespace {
// Multiplies each channel by f, drops the fraction and clamps to a byte. With f = 1.2 a channel of
// 200 becomes 240, while 240 would give 288 and stops at 255.
COLORREF scaleColor(COLORREF c, float f)
{
    auto ch = [f](int x) {
        const float v = float(x) * f;
        const int t = int(v);
        return std::clamp(t, 0, 255);
    };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}
constexpr int textFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
} // namespace

ButtonRenderer::ButtonRenderer()
{
    // The dpi has to be settled before the fonts and paddings below, because s() scales by it.
    // Without a screen the member's default stays, and a screen reporting less than 96 is treated
    // as 96.
    if (auto* screen = QGuiApplication::primaryScreen())
        dpi = std::max(96, int(std::lround(screen->logicalDotsPerInchY())));
    const QFont base = messageFont();
    mediumFont = base;
    mediumFont.setPixelSize(std::max(1, MulDiv(12, dpi, 96)));
    mediumFont.setWeight(QFont::Medium);
    regularFont = mediumFont;
    regularFont.setWeight(QFont::Normal);
    // The check box takes its size from the unscaled message font, not from the 12-pixel medium
    // font used for the captions.
    checkBoxSize = QFontMetrics(base).height();
    topPadding = bottomPadding = gap = savedGap = s(8);
    baseHeight = s(39);
    m_clock.start();
}

// Returns the first item with this id, or null. The pointer goes into the items vector, so adding
// an item can invalidate it.
ButtonRendererItem* ButtonRenderer::findItem(int id)
{
    for (auto& it : items)
        if (it.id == id)
            return &it;
    return nullptr;
}

// Widths come from the measure hook if one is set, otherwise from the medium font. Labels and
// toggles are painted in the regular font but are measured here in the medium one too.
int ButtonRenderer::textWidth(const QString& text) const
{
    if (measure)
        return measure(text);
    return QFontMetrics(mediumFont).horizontalAdvance(text);
}

// Width before widthPercent is applied. At 96 dpi a 50-pixel text gives 82 for a push button (16
// each side) and 98 for a menu button, whose third 16 is the triangle zone. The left-to-right
// toggle width matches DrawToggle, which starts its text checkBoxSize + s(8) - s(4) from the left
// edge.
int ButtonRenderer::naturalWidth(const ButtonRendererItem& it, bool rightToLeft) const
{
    const int w = textWidth(it.label);
    switch (it.kind) {
    case ButtonRendererItem::Label: return w + 2 * s(4);
    case ButtonRendererItem::Toggle: return rightToLeft ? w + checkBoxSize : w + checkBoxSize + s(8) - s(4);
    case ButtonRendererItem::MenuButton: return w + 3 * s(16);
    case ButtonRendererItem::Chip: return w + s(2);
    default: return w + 2 * s(16);
    }
}

// Resets the hit area and the content size, runs the layout for the current orientation and mode,
// then compresses if the content is too wide. An empty strip returns early and leaves the item
// rectangles as they were.
bool ButtonRenderer::Layout(const WRect& strip)
{
    hitRect = contentExtent = strip;
    contentWidth = 0;
    if (strip.left >= strip.right)
        return false;
    if (orientation == 0) {
        if (layoutMode == 1)
            LayoutLeftToRight(strip);
        else if (layoutMode == 2)
            LayoutRightToLeft(strip);
        else
            LayoutFill(strip);
    } else if (orientation == 1) {
        // The vertical layout leaves contentWidth at 0, so the overflow test below cannot trigger
        // for it.
        LayoutVertical(strip);
    }
    savedGap = gap;
    bool shrunk = false;
    // One pixel of overflow is tolerated: in a 300-pixel strip a content width of 301 still fits
    // and 302 starts the compression.
    if (strip.width() + 1 < contentWidth) {
        CompressToFit(strip);
        shrunk = true;
    }
    return shrunk;
}

// Places visible items from the left edge with a gap before each one. With a gap of 8 and two
// 100-pixel items in a strip starting at 0, the rectangles are 8..108 and 116..216, and
// contentWidth is 216: the leading gap counts, a trailing one does not.
void ButtonRenderer::LayoutLeftToRight(const WRect& strip)
{
    if (items.empty())
        return;
    int x = strip.left + gap;
    int maxRight = strip.left;
    for (auto& it : items) {
        if (!it.visible)
            continue;
        // widthPercent scales the natural width and the fraction is dropped, so 50 percent of 101
        // is 50.
        const int w = int(double(it.widthPercent) / 100.0 * naturalWidth(it, false));
        it.rect = {x, strip.top + topPadding, x + w, strip.bottom - bottomPadding};
        maxRight = std::max(maxRight, it.rect.right);
        x = it.rect.right + gap;
    }
    contentExtent = strip;
    contentExtent.right = maxRight;
    contentWidth = maxRight - strip.left;
}

// Mirror of the left-to-right layout. Walking the vector backwards puts the last item at the right
// edge, so the items still read in vector order from left to right.
void ButtonRenderer::LayoutRightToLeft(const WRect& strip)
{
    if (items.empty())
        return;
    int x = strip.right - gap;
    int minLeft = strip.right;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->visible)
            continue;
        const int w = int(double(naturalWidth(*it, true)) * it->widthPercent / 100.0);
        it->rect = {x - w, strip.top + topPadding, x, strip.bottom - bottomPadding};
        minLeft = std::min(minLeft, it->rect.left);
        x = it->rect.left - gap;
    }
    contentExtent = strip;
    contentExtent.left = minLeft;
    contentWidth = strip.right - minLeft;
}

// Here widthPercent is a share of the total and not a percentage of the text width. With two
// visible items of 100 and 300 in a 416-pixel strip and a gap of 8, 392 pixels are available and
// the widths are 98 and 294.
void ButtonRenderer::LayoutFill(const WRect& strip)
{
    const int available = strip.width() - gap * (int(items.size()) + 1);
    int total = 0;
    for (const auto& it : items)
        if (it.visible)
            total += it.widthPercent;
    int x = strip.left + gap;
    for (auto& it : items) {
        if (!it.visible)
            continue;
        // The 64-bit product keeps the multiplication from overflowing. A total of 0 gives
        // zero-width items instead of a division by zero, and rounding down leaves spare pixels at
        // the right.
        const int w = total > 0 ? int(int64_t(available) * it.widthPercent / total) : 0;
        it.rect = {x, strip.top + topPadding, x + w, strip.bottom - bottomPadding};
        x += w + gap;
    }
    // Reporting exactly the strip width means this mode never counts as overflowing.
    contentWidth = strip.width();
}

// Stacks upwards, so the first visible item sits at the bottom. Each is baseHeight - 2 *
// topPadding high, which is 23 for a base height of 39 and a padding of 8.
void ButtonRenderer::LayoutVertical(const WRect& strip)
{
    int y = strip.bottom - gap;
    for (auto& it : items) {
        if (!it.visible)
            continue;
        it.rect.bottom = y;
        it.rect.top = y + 2 * topPadding - baseHeight;
        it.rect.left = strip.left + gap;
        it.rect.right = strip.right - gap;
        // A toggle ends near its text instead of spanning the strip, so a click far to the right
        // of the caption does not hit it.
        if (it.kind == ButtonRendererItem::Toggle)
            it.rect.right = it.rect.left + textWidth(it.label) + checkBoxSize - s(4) + 8;
        y = it.rect.top - gap;
    }
}

// Second pass over an overflowing horizontal strip. It keeps the top and bottom from the first
// pass, takes the widths found there, reduces them by kind and places the items again from the
// same edge. Fill mode and the vertical layout have nothing to compress.
void ButtonRenderer::CompressToFit(const WRect& strip)
{
    if (orientation != 0 || (layoutMode != 1 && layoutMode != 2))
        return;
    const bool fromLeft = layoutMode == 1;
    int x = fromLeft ? strip.left + gap : strip.right - gap;
    auto place = [&](ButtonRendererItem& it) {
        // Labels collapse to zero width and use up no gap, and DrawTextButton then skips them
        // because their rectangle is empty.
        if (it.kind == ButtonRendererItem::Label) {
            it.rect.left = it.rect.right = x;
            return;
        }
        if (!it.visible)
            return;
        // The old width must be read before left and right are overwritten below. A chip becomes
        // about as wide as it is high (23 high gives 15 at 96 dpi), toggles and group headers keep
        // their width, and the other kinds lose s(16) but never go below zero.
        int w = it.rect.width();
        if (it.kind == ButtonRendererItem::Chip)
            w = it.rect.height() - 2 * s(4);
        else if (it.kind != ButtonRendererItem::Toggle && it.kind != ButtonRendererItem::GroupHeader)
            w = std::max(0, w - s(16));
        if (fromLeft) {
            it.rect.left = x;
            it.rect.right = x + w;
            x += w + gap;
        } else {
            it.rect.right = x;
            it.rect.left = x - w;
            x -= w + gap;
        }
    };
    if (fromLeft)
        for (auto& it : items) place(it);
    else
        for (auto it = items.rbegin(); it != items.rend(); ++it) place(*it);
}

// Width a caption needs inside a box, with s(8) of padding each side. FitLabel uses it as its
// threshold, both for the whole text and for the first letter alone.
int ButtonRenderer::MeasureItem(const ButtonRendererItem& it, bool firstLetterOnly) const
{
    int w = textWidth(firstLetterOnly ? it.label.left(1) : it.label) + 2 * s(8);
    if (it.kind == ButtonRendererItem::Toggle)
        w += checkBoxSize + s(8) - s(4);
    return w;
}

// Chooses between the whole caption, its first letter and nothing. At 96 dpi a 50-pixel caption
// needs 66 pixels; below that, an 8-pixel first letter still needs 24. Labels and chips always get
// their full text here, and DrawTextButton shortens chips itself.
QString ButtonRenderer::FitLabel(const ButtonRendererItem& it, int available) const
{
    if (it.label.isEmpty())
        return {};
    if (it.kind == ButtonRendererItem::Label || it.kind == ButtonRendererItem::Chip
        || available >= MeasureItem(it, false))
        return it.label;
    if (available >= MeasureItem(it, true))
        return it.label.left(1);
    return {};
}

QString ButtonRenderer::chipInitial(const QString& label)
{
    if (label.size() <= 1)
        return label;
    // The size check above guarantees that index 1 exists when the text starts with '<'.
    const QChar c = (label[0] == u'<') ? label[1] : label[0];
    return QString(c).toUpper();
}

// Derives the colours to paint from the item's state. Disabled replaces everything, including a
// blink; otherwise the blink halves the fill first and the pressed or hovered factor is applied on
// top of it.
void ButtonRenderer::GetButtonColors(const ButtonRendererItem& it, COLORREF& fill, COLORREF& text, COLORREF& border) const
{
    fill = it.fill;
    text = it.text;
    border = it.border;
    if (it.blinking && blinkPhase)
        fill = scaleColor(fill, 0.5f);
    if (!it.enabled) {
        fill = disabledFill;
        text = disabledText;
        border = disabledBorder;
        return;
    }
    // Labels and chips do not react to the mouse, so they keep their colours here.
    if (it.kind == ButtonRendererItem::Label || it.kind == ButtonRendererItem::Chip)
        return;
    float f;
    // Pressed is tested first because an item under a held button is normally hovered as well.
    if (it.pressed)
        f = 0.7f;
    else if (it.hovered)
        f = 1.2f;
    else
        return;
    fill = scaleColor(fill, f);
    border = scaleColor(border, f);
}

// Returns the first visible item under the point, or null. Disabled items and those with id 0 are
// returned too, so callers check for them.
ButtonRendererItem* ButtonRenderer::HitTest(QPoint pt)
{
    for (auto& it : items)
        if (it.visible && it.rect.contains(pt))
            return &it;
    return nullptr;
}

// Collects pointers to the items after the header, hidden ones included, since the header needs
// them to show them again. Only a Label ends the run; another group header does not. An unknown id
// gives an empty list.
std::vector<ButtonRendererItem*> ButtonRenderer::groupMembers(int headerId)
{
    std::vector<ButtonRendererItem*> out;
    auto it = std::find_if(items.begin(), items.end(), [&](auto& i) { return i.id == headerId; });
    if (it == items.end())
        return out;
    for (++it; it != items.end() && it->kind != ButtonRendererItem::Label; ++it)
        out.push_back(&*it);
    return out;
}

// --- painting ---------------------------------------------------------------

void ButtonRenderer::Draw(QPainter* p, const WRect& strip)
{
    // Layout runs on every paint, so changes to text, visibility or padding need only a repaint to
    // take effect. Its result tells chips whether to show their initial.
    const bool shrunk = Layout(strip);
    if (strip.left >= strip.right)
        return;
    PainterStateGuard guard(p);
    p->setClipRect(strip.toQRect());
    p->fillRect(strip.toQRect(), toQColor(background));
    p->setRenderHint(QPainter::Antialiasing, true);
    for (auto& it : items) {
        if (!it.visible)
            continue;
        PainterStateGuard g(p);
        p->setFont(mediumFont);
        switch (it.kind) {
        case ButtonRendererItem::Label:
        case ButtonRendererItem::Chip:
            p->setFont(regularFont);
            DrawTextButton(p, it, shrunk);
            break;
        case ButtonRendererItem::Toggle:
            p->setFont(regularFont);
            DrawToggle(p, it);
            break;
        case ButtonRendererItem::Spinner:
            // The spinner passes false because its own picture is painted over the caption right
            // afterwards.
            DrawTextButton(p, it, false);
            DrawSpinner(p, it);
            break;
        case ButtonRendererItem::MenuButton: DrawMenuButton(p, it); break;
        case ButtonRendererItem::GroupHeader: DrawGroupHeader(p, it); break;
        case ButtonRendererItem::Spacer: break;
        default: DrawTextButton(p, it, shrunk); break;
        }
    }
    gap = savedGap;
    // Narrows the clickable area to the span of the buttons, cut to the strip. This happens only
    // when painting; a bare Layout() leaves the whole strip clickable.
    hitRect.left = std::max(strip.left, contentExtent.left);
    hitRect.right = std::min(contentExtent.right, strip.right);
}

// The radius is capped at half the shorter side, so a small box gets round ends at most.
void ButtonRenderer::DrawRoundedBox(QPainter* p, const WRect& r, int radius, COLORREF fill, COLORREF, COLORREF border)
{
    // A 2-pixel outline drawn inside the rectangle, anti-aliased.
    const QRectF box = QRectF(r.toQRect()).adjusted(1, 1, -1, -1);
    p->setPen(QPen(toQColor(border), 2.0));
    p->setBrush(toQColor(fill));
    const qreal rad = std::min<qreal>(radius, std::min(box.width(), box.height()) / 2);
    p->drawRoundedRect(box, rad, rad);
}

void ButtonRenderer::DrawTextButton(QPainter* p, ButtonRendererItem& it, bool shrunk)
{
    if (it.rect.left >= it.rect.right)
        return;
    QString label = FitLabel(it, it.rect.width());
    COLORREF fill, text, border;
    GetButtonColors(it, fill, text, border);
    QRect textRect;
    if (it.kind == ButtonRendererItem::Chip) {
        // The chip's fill reaches s(2) past the item rectangle at the sides and stays s(2) inside
        // it at top and bottom. Only the painting is wider; hit tests still use the item
        // rectangle.
        const QRect r = it.rect.toQRect().adjusted(-s(2), s(2), s(2), -s(2));
        p->fillRect(r, toQColor(fill));
        if (shrunk && label.size() > 1)
            label = chipInitial(label);
        textRect = it.rect.toQRect();
    } else {
        if (it.kind != ButtonRendererItem::Label) {
            // The pill shape uses half the height as radius, which makes both ends semicircles.
            DrawRoundedBox(p, it.rect, pillShape ? it.rect.height() / 2 : 8, fill, background, border);
            textRect = it.rect.toQRect().adjusted(s(8), s(4), -s(8), -s(4));
        } else {
            // A label is only s(4) wider than its text each side: narrowing it
            // like a box would cut its text.
            textRect = it.rect.toQRect();
        }
    }
    p->setPen(toQColor(text));
    p->drawText(textRect, textFlags, label);
}

// Paints from the item's colours directly, so pressing and blinking do not show on a toggle;
// hovering only brightens the outline.
void ButtonRenderer::DrawToggle(QPainter* p, ButtonRendererItem& it)
{
    const int B = checkBoxSize;
    const WRect& r = it.rect;
    const int top = r.top + (r.height() + s(4) - B) / 2 - 1;
    // The box is a square of B - s(4) + 2 pixels, 14 for a 16-pixel check box at 96 dpi, centred
    // on the row with a small offset.
    const WRect box{r.left - 1, top, r.left + B - s(4) + 1, top + B - s(4) + 2};
    // The filled box and tick need the item to be enabled. A disabled toggle shows only the
    // outline, thinner if it is checked.
    if (it.checked && it.enabled) {
        p->fillRect(box.toQRect(), toQColor(it.fill));
        const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        p->setPen(QPen(toQColor(it.text), 2));
        const QPoint pts[3] = {{cx - s(3), cy}, {cx, cy + s(3)}, {cx + s(4), cy - s(4)}};
        p->drawPolyline(pts, 3);
    }
    COLORREF outline = it.enabled ? (it.hovered ? scaleColor(it.border, 1.2f) : it.border) : disabledBorder;
    p->setPen(QPen(toQColor(outline), it.checked ? 1 : 2));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(box.toQRect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p->setPen(toQColor(it.enabled ? it.text : disabledText));
    const QRect tr(QPoint(r.left + B - s(4) + s(8), r.top), QPoint(r.right - 1, r.bottom - 1));
    p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, it.label);
}

// Works in the largest centred square that leaves 4 pixels of the shorter side free; if nothing
// remains, only the caption box is visible.
void ButtonRenderer::DrawSpinner(QPainter* p, ButtonRendererItem& it)
{
    const int W = it.rect.width(), H = it.rect.height();
    const int n = std::min(W, H) - 4;
    if (n <= 0)
        return;
    COLORREF fill, text, border;
    GetButtonColors(it, fill, text, border);
    const QRectF square(it.rect.left + (W - n) / 2.0, it.rect.top + (H - n) / 2.0, n, n);
    const QPointF c = square.center();
    // The radius is about 0.4 of the side, truncated in steps of a third of a pixel: n = 20 gives
    // 48 / 2 / 3 = 8.
    const qreal r = int(3 * n * 0.8) / 2 / 3.0;
    PainterStateGuard g(p);
    p->fillRect(square, toQColor(fill)); // the spinner's picture covers the label beneath
    p->setPen(QPen(toQColor(text), std::max(1.0, s(4) * 1.0), Qt::SolidLine, Qt::FlatCap));
    p->setBrush(Qt::NoBrush);
    {
        // Rotated about the centre on top of whatever transform the host painter has.
        PainterStateGuard rotated(p);
        p->translate(c);
        // Qt measures arcs in sixteenths of a degree, hence the factor 16 below. The flat cap
        // keeps the line from growing into the open quarter.
        p->rotate(spinAngle);
        // Three quarters of a circle, from (r, 0) counter-clockwise to (0, r).
        p->drawArc(QRectF(-r + s(2) / 2.0, -r + s(2) / 2.0, 2 * r - s(2), 2 * r - s(2)), 0, 270 * 16);
    }
    // Half the side of the centre square, 4 for n = 20. It is filled outside the rotated block, so
    // it stays upright while the arc turns.
    const qreal u = int(3 * n * 0.4) / 2 / 3.0;
    p->fillRect(QRectF(c.x() - u, c.y() - u, 2 * u, 2 * u), toQColor(text));
}

// Draws the arrow in the s(16) zone that ends s(4) before the right edge: dir 0 points down, 1
// right and any other value left. For a right edge of 200 at 96 dpi the zone is 180..196 and the
// centre is 188.
void ButtonRenderer::drawTriangle(QPainter* p, const ButtonRendererItem& it, COLORREF textColor, int dir)
{
    const int x = it.rect.right - s(4) - s(16);
    const int cx = (x + it.rect.right - s(4)) / 2;
    const int cy = (it.rect.top + it.rect.bottom) / 2;
    const int v = s(3);
    QPolygon tri;
    if (dir == 0)
        tri << QPoint(cx - v, cy - v) << QPoint(cx + v, cy - v) << QPoint(cx, cy + v);
    else if (dir == 1)
        tri << QPoint(cx - v, cy - v) << QPoint(cx + v, cy) << QPoint(cx - v, cy + v);
    else
        tri << QPoint(cx + v, cy - v) << QPoint(cx - v, cy) << QPoint(cx + v, cy + v);
    p->setPen(Qt::NoPen);
    p->setBrush(toQColor(textColor));
    p->drawPolygon(tri);
}

void ButtonRenderer::DrawMenuButton(QPainter* p, ButtonRendererItem& it)
{
    if (it.rect.left >= it.rect.right)
        return;
    COLORREF fill, text, border;
    GetButtonColors(it, fill, text, border);
    drawMenuFace(p, it, fill, text, border);
    drawTriangle(p, it, text, 0);
}

// The width given to FitLabel and the text rectangle belong together: a 100-pixel button at 96 dpi
// offers 84, which admits texts up to 68, exactly the width left after the margins of 8 and 24.
// The separator must use the same x as drawTriangle.
void ButtonRenderer::drawMenuFace(QPainter* p, const ButtonRendererItem& it, COLORREF fill, COLORREF text, COLORREF border)
{
    // Box, label left of the triangle zone, and the separator before that zone.
    const QString label = FitLabel(it, it.rect.width() - s(16));
    DrawRoundedBox(p, it.rect, pillShape ? it.rect.height() / 2 : 8, fill, background, border);
    p->setPen(toQColor(text));
    p->drawText(it.rect.toQRect().adjusted(s(8), s(4), -(s(8) + s(16)), -s(4)), textFlags, label);
    const int x = it.rect.right - s(4) - s(16);
    p->setPen(QPen(toQColor(border), 1));
    p->drawLine(x, it.rect.top + s(2), x, it.rect.bottom - s(2));
}

// The expanded state is not stored but read from the members: one visible member is enough. The
// frame goes first so that the header's face covers the part behind it.
void ButtonRenderer::DrawGroupHeader(QPainter* p, ButtonRendererItem& it)
{
    if (it.rect.left >= it.rect.right || !findItem(it.id))
        return;
    auto members = groupMembers(it.id);
    const bool expanded = std::any_of(members.begin(), members.end(), [](auto* m) { return m->visible; });
    COLORREF fill, text, border;
    GetButtonColors(it, fill, text, border);
    if (expanded) {
        int f = it.rect.right;
        for (auto* m : members)
            if (m->visible)
                f = std::max(f, m->rect.right);
        // The frame starts behind the middle of the arrow zone and ends past the rightmost visible
        // member. At 96 dpi a header ending at 100 and a last member ending at 300 give a frame
        // from 90 to 312.
        const int left = it.rect.right - (s(16) + s(4)) / 2;
        const int right = f + MulDiv(s(16) / 2 + 4, dpi, 96);
        PainterStateGuard g(p);
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(QPen(toQColor(border), 1));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRect(QPoint(left, it.rect.top - s(4)), QPoint(right - 1, it.rect.bottom + s(4) - 1)));
    }
    drawMenuFace(p, it, fill, text, border);
    drawTriangle(p, it, text, expanded ? 2 : 1);
}

// --- mouse ------------------------------------------------------------------

bool ButtonRenderer::OnMouseMove(QPoint pt)
{
    bool changed = false;
    for (auto& it : items) {
        if (!it.enabled || it.id == 0)
            continue;
        const bool h = it.rect.contains(pt);
        if (h != it.hovered) {
            it.hovered = h;
            changed = true;
        }
    }
    return changed;
}

// Marks the enabled item under the pointer as pressed and remembers its id for the release. A
// press in a gap or on a disabled item still sets mouseDownInside, but with nothing marked the
// release then does nothing.
bool ButtonRenderer::OnLButtonDown(QPoint pt)
{
    if (!hitRect.contains(pt)) {
        mouseDownInside = false;
        return false;
    }
    mouseDownInside = true;
    ButtonRendererItem* it = HitTest(pt);
    if (!it || !it->enabled)
        return false;
    if (it->id == 0) {
        mouseDownInside = false;
        return false;
    }
    it->pressed = true;
    pressedId = it->id;
    return true;
}

// Clears the pressed flags and completes a click only if the pointer is still over an enabled item
// with the pressed id. Releasing elsewhere cancels the click but still returns true, because the
// pressed look must go.
bool ButtonRenderer::OnLButtonUp(QPoint pt)
{
    if (!mouseDownInside)
        return false;
    mouseDownInside = false;
    ButtonRendererItem* under = HitTest(pt);
    // The id is copied before the host's callbacks run, so onClick gets it without reading the
    // item again.
    const int underId = under ? under->id : 0;
    const bool underEnabled = under && under->enabled;
    bool result = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].pressed)
            continue;
        items[i].pressed = false;
        result = true;
        if (!under || underId != pressedId || !underEnabled)
            continue;
        ButtonRendererItem& hit = *under;
        // State changes come before onClick, so the handler already sees the new check mark or
        // group visibility.
        if (hit.kind == ButtonRendererItem::Toggle) {
            hit.checked = !hit.checked;
        } else if (hit.kind == ButtonRendererItem::MenuButton) {
            if (showMenu && hit.menuResource)
                showMenu(hit.menuResource, QPoint(hit.rect.left, hit.rect.bottom));
        } else if (hit.kind == ButtonRendererItem::GroupHeader) {
            auto members = groupMembers(hit.id);
            if (!members.empty()) {
                // The first member decides for all: if it is hidden every member is shown,
                // otherwise all are hidden. A group with mixed visibility becomes uniform again.
                const bool show = !members.front()->visible;
                for (auto* m : members)
                    m->visible = show;
            }
        }
        if (onClick)
            onClick(underId);
    }
    pressedId = 0;
    return result;
}

bool ButtonRenderer::OnTimer()
{
    return OnTimer(quint32(m_clock.elapsed()));
}

// Advances the shared angle once per call, at the first visible spinner, so several spinners turn
// together. Returns false if there is none or if less than spinStep has passed.
bool ButtonRenderer::OnTimer(quint32 now)
{
    for (auto& it : items) {
        if (!it.visible || it.kind != ButtonRendererItem::Spinner)
            continue;
        // Unsigned subtraction gives the right interval even when the 32-bit millisecond count has
        // wrapped around.
        const quint32 elapsed = now - lastSpinTick;
        if (elapsed < spinStep)
            return false;
        // spinSpeed is in turns per second: 16 ms at 0.36 adds about 2.07 degrees. After a long
        // pause the angle can stay above 360, which rotates to the same position as its remainder.
        spinAngle += float(elapsed) / 1000.0f * spinSpeed * 360.0f;
        if (spinAngle >= 360.0f)
            spinAngle -= 360.0f;
        lastSpinTick = now;
        return true;
    }
    return false;
}

// --- host window ------------------------------------------------------------

ButtonRendererWnd::ButtonRendererWnd(QWidget* parent)
    : NotifyingWidget(parent), m_blink(new QTimer(this)), m_spin(new QTimer(this))
{
    // Qt does not erase the widget first, so painting has to cover it, which Draw does with the
    // background colour. Mouse tracking delivers moves without a held button, as hovering needs.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_spin->setInterval(16);
    // Each tick flips the phase, so at the 500 ms of startBlink a full blink takes one second.
    // Neither timer runs until it is started.
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_r.blinkPhase = !m_r.blinkPhase;
        update();
    });
    connect(m_spin, &QTimer::timeout, this, [this] {
        if (m_r.OnTimer())
            update();
    });
}

ButtonRendererWnd::~ButtonRendererWnd() = default;

void ButtonRendererWnd::AddButton(const ButtonRendererItem& item)
{
    m_r.AddButton(item);
    update();
}

// An unknown id is ignored. The neighbours move only at the next paint, when the layout runs
// again.
void ButtonRendererWnd::SetItemVisible(int id, bool visible)
{
    if (auto* it = m_r.findItem(id)) {
        it->visible = visible;
        update();
    }
}

void ButtonRendererWnd::SetItemEnabled(int id, bool enabled)
{
    if (auto* it = m_r.findItem(id); it && it->enabled != enabled) {
        it->enabled = enabled;
        update();
    }
}

void ButtonRendererWnd::setDisabledColors(COLORREF f, COLORREF t, COLORREF b)
{
    m_r.disabledFill = f;
    m_r.disabledText = t;
    m_r.disabledBorder = b;
    update();
}

// QWidget::setFont is not virtual, so this version is reached only through a ButtonRendererWnd. It
// replaces the medium font, which also sets the measured widths; labels and toggles keep the
// regular font.
void ButtonRendererWnd::setFont(const QFont& f)
{
    QWidget::setFont(f);
    m_r.mediumFont = f;
    update();
}

void ButtonRendererWnd::startSpinner(bool on)
{
    if (on)
        m_spin->start();
    else
        m_spin->stop();
}

void ButtonRendererWnd::startBlink(bool on)
{
    if (on)
        m_blink->start(500);
    else
        m_blink->stop();
}

void ButtonRendererWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CMemDC2 dc(&p, rect());
    m_r.Draw(dc.painter(), WRect::from(rect()));
}

void ButtonRendererWnd::mouseMoveEvent(QMouseEvent* e)
{
    if (m_r.OnMouseMove(e->position().toPoint()))
        update();
}

void ButtonRendererWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_r.OnLButtonDown(e->position().toPoint()))
        update();
}

void ButtonRendererWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_r.OnLButtonUp(e->position().toPoint()))
        update();
}

void ButtonRendererWnd::leaveEvent(QEvent*)
{
    // A point far outside every button clears the hover flags through the normal move handling.
    if (m_r.OnMouseMove(QPoint(-100000, -100000)))
        update();
}

} // namespace tw
