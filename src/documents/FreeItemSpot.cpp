#include "documents/FreeItemSpot.h"

#include <algorithm>

QPointF FreeItemSpot(QPointF wanted, QSizeF size, QPointF step, QPointF limit, const std::vector<QRectF>& taken)
{
    // An item stays in sight while a quarter step of it shows beside the new
    // one (a smaller item: its middle).
    std::vector<QRectF> kept;
    kept.reserve(taken.size());
    for (const QRectF& t : taken) {
        const double mx = std::min(step.x() / 4, t.width() / 2);
        const double my = std::min(step.y() / 4, t.height() / 2);
        kept.push_back(t.adjusted(mx, my, -mx, -my));
    }
    const auto hides = [&](QPointF p) {
        for (const QRectF& k : kept)
            if (p.x() < k.left() && p.y() < k.top() && p.x() + size.width() > k.right() &&
                p.y() + size.height() > k.bottom())
                return true;
        return false;
    };
    if (!hides(wanted))
        return wanted;
    // The search ends at the board's edge (a step of nothing at once).
    constexpr int kMostSteps = 100000;
    for (const double direction : {1.0, -1.0}) {
        QPointF p = wanted;
        for (int i = 0; i < kMostSteps && (step.x() > 0 || step.y() > 0); ++i) {
            p += direction * step;
            if (p.x() < 0 || p.y() < 0 || p.x() > limit.x() || p.y() > limit.y())
                break;
            if (!hides(p))
                return p;
        }
    }
    return wanted;
}
