#pragma once
// A cubic Bezier curve with a dot at its start and a triangular arrow head at
// its end whose base sits on the curve.
#include <vector>

#include <QPoint>

#include "controls/DrawHelpers.h"

class QPainter;

namespace tw {

class BezierArrow {
public:
    virtual ~BezierArrow() = default;

    float headWidth = 7.0f;
    float headAngle = 0.7f;   // apex angle, radians
    int pointCount = 100;
    bool filled = true;

    void Draw(QPainter* p, int sx, int sy, int ex, int ey, int c1x, int c1y, int c2x, int c2y,
              COLORREF color, float scale, float penWidth);
    static void SampleCurve(std::vector<QPoint>& out, int sx, int sy, int ex, int ey, int c1x, int c1y,
                            int c2x, int c2y, int count);
    // Length of the head for a head width (before any scaling).
    float headLength(float width) const;
    // The head triangle (tip first) for sampled points; empty when fewer than 2 samples.
    std::vector<QPointF> headTriangle(const std::vector<QPoint>& samples, float width) const;
};

} // namespace tw
