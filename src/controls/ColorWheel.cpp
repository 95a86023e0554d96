/*
 * Draws the colour picker and turns mouse drags on it into a hue, saturation and value. Those
 * three numbers are the shared state: SetColor sets them from a given colour, TrackPoint from a
 * mouse position, and pickedColor converts them back for the swatch and the text. The ring and
 * square are cached images, built on the first paint or left press and again when the shorter side
 * of the widget changes. The square shows one hue only, so a hue change has to be followed by
 * BuildValueBar, and marker positions are recomputed after the state or the layout changes.
 */
#include "controls/ColorWheel.h"

#include "imaging/Resample.h"

#include <cmath>

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>

namespace tw {

namespace {
constexpr double kPi = 3.141592653589;
constexpr double kTwoPi = 6.283185307178;
}

// Here k is the spread between the largest and smallest channel and m the smallest; the hue's
// 60-degree sector decides which channel gets v, m or a value between. Hue 30 at full saturation
// and value gives k = 255, m = 0 and green 127.5, which truncates to 127.
COLORREF HsvToRgb(int hue, int saturation, int value)
{
    const double h = hue, v = value;
    const double k = double(saturation) * v / 255.0;
    const double m = v - k;
    double r, g, b;
    if (h <= 60) { r = v; g = m + k * h / 60; b = m; }
    else if (h < 120) { r = m + k * (2 - h / 60); g = v; b = m; }
    else if (h < 180) { r = m; g = v; b = m + k * (h / 60 - 2); }
    else if (h < 240) { r = m; g = m + k * (4 - h / 60); b = v; }
    else if (h <= 300) { r = m + k * (h / 60 - 4); g = m; b = v; }
    else { r = v; g = m; b = m + k * (360 - h) / 60; }
    return RGB(int(static_cast<long long>(r)) & 0xFF, int(static_cast<long long>(g)) & 0xFF, int(static_cast<long long>(b)) & 0xFF);
}

CColorWheelCtrl::CColorWheelCtrl(QWidget* parent) : NotifyingWidget(parent)
{
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Reparents the control even if it already has a parent. The parent is set before the geometry,
// which is in the dialog's coordinates, and show is needed because setParent hides a widget.
void CColorWheelCtrl::CreateOverPlaceholder(QWidget* dialog, QWidget* placeholder)
{
    setParent(dialog);
    setGeometry(placeholderRect(dialog, placeholder));
    show();
    hidePlaceholder(placeholder);
}

void CColorWheelCtrl::SetColor(COLORREF c)
{
    // The exact colour is kept apart because the round trip through whole hue, saturation and
    // value loses precision: RGB(255, 128, 0) becomes hue 30 and comes back as (255, 127, 0).
    given = c & 0xFFFFFF;
    const double r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    const double v = std::max({r, g, b});
    const double d = v - std::min({r, g, b});
    // A nonzero spread also means v > 0, so both divisions below are defined. A grey has no hue of
    // its own and takes hue 0.
    if (d != 0) {
        saturation = int(d / v * 255);
        double h;
        if (r == v)
            h = (g - b) / d;
        else if (g == v)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h *= 60;
        // Reds leaning towards blue come out negative: RGB(255, 0, 128) gives about -30.1, which
        // wraps to 329.9 and is stored as 329.
        if (h < 0)
            h += 360;
        if (h == 360)
            h = 0;
        hue = int(h);
    } else {
        saturation = 0;
        hue = 0;
    }
    value = int(v);
    BuildValueBar();
    PlaceMarkers();
    update();
}

// Works in doubled pixels and halves the radii for hit testing. For a 100 x 100 widget n = 200, ro
// = 88 and ri = 74, so the ring spans radii 37 to 44 on screen, its marker radius is 40 and the
// square's side is 52 - 5 = 47.
void CColorWheelCtrl::BuildWheel()
{
    const int n = 2 * std::min(width(), height());
    ringSize = n / 2;
    if (n <= 0) {
        ring = QImage();
        return;
    }
    // Drawn at twice the size and reduced with the two-pass resampler for smooth edges.
    CQuickBitmap big;
    big.Create(n, n);
    big.Fill(background);
    const int a = n / 2;
    const int ro = a - n / 16;
    const int ri = a - 2 * (n / 16) - 2;
    outerRadius = ro / 2;
    innerRadius = ri / 2;
    markerRadius = ((n / 16 + 2) / 2 + ri) / 2;
    for (int py = 0; py < n; ++py) {
        uint8_t* line = big.m_pPixels + size_t(n - 1 - py) * size_t(n) * 4; // bottom-up rows, BGRA
        const int y = py - a;
        for (int px = 0; px < n; ++px) {
            const int x = px - a;
            const double r = std::sqrt(double(x) * x + double(y) * y);
            if (r < ri || r > ro)
                continue;
            // Hue 0 right of the centre, growing clockwise on screen.
            double f = (std::atan2(double(-y), double(-x)) + kPi) / kTwoPi;
            // Straight right of the centre atan2 returns pi and f reaches 1. Without the wrap to
            // 0, k would be 6 and the default case would draw magenta there instead of red.
            if (f >= 1.0)
                f = 0.0;
            const int k = int(std::floor(6 * f));
            const double t = 6 * f - k;
            double c[3];
            switch (k) {
            case 0: c[0] = 1; c[1] = t; c[2] = 0; break;
            case 1: c[0] = 1 - t; c[1] = 1; c[2] = 0; break;
            case 2: c[0] = 0; c[1] = 1; c[2] = t; break;
            case 3: c[0] = 0; c[1] = 1 - t; c[2] = 1; break;
            case 4: c[0] = t; c[1] = 0; c[2] = 1; break;
            default: c[0] = 1; c[1] = 0; c[2] = 1 - t; break;
            }
            // Darkens three doubled pixels along both edges, which leaves a thin outline after the
            // reduction.
            if (r <= ri + 3 || r >= ro - 3)
                for (double& v : c) v *= 0.9;
            uint8_t* px4 = line + size_t(px) * 4;
            px4[0] = uint8_t(int(c[2] * 255));
            px4[1] = uint8_t(int(c[1] * 255));
            px4[2] = uint8_t(int(c[0] * 255));
            px4[3] = 255;
        }
    }
    big.Resize(n / 2, n / 2);
    ring = big.ToImage().convertToFormat(QImage::Format_RGB32);
    // A square inscribed in the inner circle has a side of radius times the root of 2; a twentieth
    // of the ring size is taken off as a margin.
    const int side = int(std::sqrt(2.0 * (ri / 2) * (ri / 2))) - (n / 2) / 20;
    square = side > 0 ? QImage(side, side, QImage::Format_RGB32) : QImage();
    BuildValueBar();
    const int H = ring.height();
    oldSwatch = {10, H, 40, H + 20};
    newSwatch = {20, H + 10, 50, H + 30};
    textArea = {60, H, width(), H + 20};
}

// Saturation grows to the right and value upwards, the same directions TrackPoint reads back. Does
// nothing while there is no square.
void CColorWheelCtrl::BuildValueBar()
{
    const int q = square.width();
    if (q <= 0)
        return;
    for (int row = 0; row < q; ++row) {
        const int i = q - 1 - row; // counted from the bottom
        auto* line = reinterpret_cast<QRgb*>(square.scanLine(row));
        for (int j = 0; j < q; ++j) {
            const COLORREF c = HsvToRgb(hue, int(255.0 / q * j), int(255.0 / q * i));
            line[j] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    }
}

// Centred across the widget but on the ring's height, because the ring is drawn at the top edge.
// With no square the rectangle is empty and contains no point.
WRect CColorWheelCtrl::GetValueBarRect() const
{
    const int left = width() / 2 - square.width() / 2;
    const int top = ring.height() / 2 - square.height() / 2;
    return {left, top, left + square.width(), top + square.height()};
}

void CColorWheelCtrl::PlaceMarkers()
{
    const WRect s = GetValueBarRect();
    squareMarker = QPoint(s.left + int(saturation / 255.0 * s.width()), s.top + int((255 - value) / 255.0 * s.height()));
    // Screen y grows downwards, so the angle runs clockwise as in BuildWheel: hue 90 lies straight
    // below the centre.
    const double alpha = hue * kPi / 180;
    ringMarker = QPoint(width() / 2 + int(std::cos(alpha) * (markerRadius + 1)),
                        ring.height() / 2 + int(std::sin(alpha) * (markerRadius + 1)));
}

void CColorWheelCtrl::ensureWheel()
{
    const int size = std::min(width(), height());
    // BuildWheel makes the ring as wide as the shorter side, so its width tells whether it still
    // fits. The markers depend on the new radii and must follow.
    if (ring.isNull() || ring.width() <= 0 || ring.width() != size) {
        BuildWheel();
        PlaceMarkers();
    }
}

void CColorWheelCtrl::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    // Declared after target, so it is destroyed first and copies the buffer while target is still
    // active.
    CMemDC2 dc(&target, rect());
    QPainter* p = dc.painter();
    ensureWheel();
    p->fillRect(rect(), toQColor(background));
    if (!ring.isNull())
        p->drawImage((width() - ring.width()) / 2, 0, ring);
    const WRect sq = GetValueBarRect();
    if (!square.isNull()) {
        p->drawImage(sq.left, sq.top, square);
        const COLORREF frame = RGB(int(GetRValue(background) * 0.9), int(GetGValue(background) * 0.9), int(GetBValue(background) * 0.9));
        p->setPen(toQColor(frame));
        p->setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom lines just past the rectangle, so moving only
        // the left and top edges puts the frame one pixel outside on all four sides.
        p->drawRect(sq.toQRect().adjusted(-1, -1, 0, 0));
    }
    p->fillRect(oldSwatch.toQRect(), toQColor(given));
    p->fillRect(newSwatch.toQRect().adjusted(-1, -1, 1, 1), toQColor(0xC0C0C0));
    const COLORREF picked = pickedColor();
    p->fillRect(newSwatch.toQRect(), toQColor(picked));
    QFont f = messageFont();
    // QFontInfo is asked because a font set in points reports a pixel size of -1.
    f.setPixelSize(std::max(1, int(QFontInfo(f).pixelSize() * 0.75)));
    p->setFont(f);
    p->setPen(Qt::black);
    const QRect ta = textArea.toQRect().translated(0, 6);
    p->drawText(ta, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                QString("RGB %1, %2, %3").arg(GetRValue(picked)).arg(GetGValue(picked)).arg(GetBValue(picked)));
    p->drawText(ta.translated(0, 12), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                QString::asprintf("HEX %02X%02X%02X", GetRValue(picked), GetGValue(picked), GetBValue(picked)));
    if (!ring.isNull()) {
        // XOR with white inverts what lies beneath, so the marker outlines contrast with both
        // light and dark colours. The mode is put back afterwards.
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->setPen(Qt::white);
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRect(squareMarker - QPoint(3, 3), QSize(6, 6)));
        p->drawRect(QRect(ringMarker - QPoint(3, 3), QSize(6, 6)));
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

int CColorWheelCtrl::dragModeAt(QPoint pt) const
{
    if (GetValueBarRect().contains(pt))
        return 1;
    const double dx = pt.x() - width() / 2, dy = pt.y() - ring.height() / 2;
    const int d = int(std::sqrt(dx * dx + dy * dy));
    // Both bounds are exclusive: with radii 37 and 44, whole distances 38 to 43 hit the ring.
    if (innerRadius < d && d < outerRadius)
        return 2;
    return 0;
}

void CColorWheelCtrl::TrackPoint(QPoint pt)
{
    if (dragMode == 2) {
        const int dx = pt.x() - width() / 2, dy = pt.y() - ring.height() / 2;
        if (dx == 0 && dy == 0) {
            hue = 0;
        } else {
            // Only the angle counts, so the pointer may leave the ring during a drag. A point
            // straight above the centre gives -90 and becomes 270.
            hue = int(std::atan2(double(dy), double(dx)) * 180 / kPi);
            if (hue < 0)
                hue += 360;
        }
        BuildValueBar();
    } else if (dragMode == 1) {
        const WRect s = GetValueBarRect();
        // Clamping lets a drag past an edge reach exactly 0 or 255. The square image stays valid
        // because the hue does not change.
        value = int(std::clamp((s.bottom - pt.y()) * 255.0 / s.height(), 0.0, 255.0));
        saturation = int(std::clamp((pt.x() - s.left) * 255.0 / s.width(), 0.0, 255.0));
    } else {
        return;
    }
    PlaceMarkers();
    update();
}

void CColorWheelCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A press can arrive before the paint that follows a resize, and the hit test needs current
    // radii.
    ensureWheel();
    dragMode = dragModeAt(e->position().toPoint());
    if (dragMode)
        TrackPoint(e->position().toPoint());
}

void CColorWheelCtrl::mouseMoveEvent(QMouseEvent* e)
{
    // The mode chosen at the press holds until release, so a drag begun on the ring cannot switch
    // to the square.
    if ((e->buttons() & Qt::LeftButton) && dragMode)
        TrackPoint(e->position().toPoint());
}

void CColorWheelCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || dragMode == 0)
        return; // only the end of a drag on the ring or the square is reported
    dragMode = 0;
    update();
    postNotify(0);
}

} // namespace tw
