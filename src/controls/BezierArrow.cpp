/*
 * Draws a cubic Bezier curve with a triangular head at its end and a small ellipse around its
 * start. Draw scales the coordinates first, so sampling and head geometry both work in scaled
 * units. SampleCurve turns the curve into integer points, and headTriangle picks its base from
 * those same points, which makes the head follow the curve's final direction.
 */
#include "controls/BezierArrow.h"

#include <cmath>
#include <cstdlib>

#include <QPainter>

namespace tw {

void BezierArrow::SampleCurve(std::vector<QPoint>& out, int sx, int sy, int ex, int ey, int c1x, int c1y,
                              int c2x, int c2y, int count)
{
    out.clear();
    if (count < 2)
        return;
    const double l = 1.0 / (count - 1);
    // Starts one step before zero because the loop advances t first; count 5 gives 0, 0.25, 0.5,
    // 0.75, 1.
    float t = float(-l);
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        t += float(l);
        const float u = 1.0f - t;
        const float a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
        const float x = a * sx + b * c1x + c * c2x + d * ex + 0.5f;
        const float y = a * sy + b * c1y + c * c2y + d * ey + 0.5f;
        out.emplace_back(int(x), int(y));
    }
}

float BezierArrow::headLength(float w) const
{
    // Height of an isosceles triangle with base w and apex angle headAngle, in radians.
    return w / (2.0f * std::tan(headAngle / 2.0f));
}

std::vector<QPointF> BezierArrow::headTriangle(const std::vector<QPoint>& s, float W) const
{
    if (s.size() < 2)
        return {};
    const float H = headLength(W);
    const QPoint T = s.back();
    auto err = [&](size_t i) {
        const double dx = s[i].x() - T.x(), dy = s[i].y() - T.y();
        return std::fabs(H - std::sqrt(dx * dx + dy * dy));
    };
    size_t base = s.size() - 2;
    // Walks back from the tip while the distance gets no further from H: with H 10 and distances
    // 4, 9, 13 it stops at 9.
    if (err(base) <= H) {
        size_t i = base;
        while (i > 1 && err(i - 1) <= err(i))
            --i;
        base = i;
    }
    const QPoint B = s[base];
    const double dx = T.x() - B.x(), dy = T.y() - B.y();
    const double dist = std::sqrt(dx * dx + dy * dy);
    // Coincident points give no direction and would divide by zero below.
    if (dist <= 0)
        return {QPointF(T), QPointF(T), QPointF(T)};
    // Scales the perpendicular to W/2 per side: B (0,0), T (10,0), W 6 give corners (0,3) and
    // (0,-3).
    const double f = W / (2 * dist);
    return {QPointF(T), QPointF(B.x() + (B.y() - T.y()) * f, B.y() + (T.x() - B.x()) * f),
            QPointF(B.x() - (B.y() - T.y()) * f, B.y() - (T.x() - B.x()) * f)};
}

void BezierArrow::Draw(QPainter* p, int sx, int sy, int ex, int ey, int c1x, int c1y, int c2x, int c2y,
                       COLORREF color, float scale, float penWidth)
{
    auto sc = [scale](int v) { return int(v * scale); };
    sx = sc(sx); sy = sc(sy); ex = sc(ex); ey = sc(ey);
    c1x = sc(c1x); c1y = sc(c1y); c2x = sc(c2x); c2y = sc(c2y);
    if (std::abs(ex - sx) < 2 && std::abs(ey - sy) < 2)
        return;
    // The raised value stays in the member for later calls.
    if (pointCount < 4)
        pointCount = 4;
    std::vector<QPoint> pts;
    SampleCurve(pts, sx, sy, ex, ey, c1x, c1y, c2x, c2y, pointCount);
    const auto head = headTriangle(pts, scale * headWidth);
    PainterStateGuard g(p);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(toQColor(color), std::max(1, int(scale * penWidth))));
    p->setBrush(filled ? QBrush(toQColor(color)) : QBrush(Qt::NoBrush));
    p->drawPolyline(pts.data(), int(pts.size()));
    if (head.size() == 3)
        p->drawPolygon(head.data(), 3);
    p->drawEllipse(QRect(sx - 5, sy - 5, 10, 10));
}

} // namespace tw
