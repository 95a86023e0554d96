#include "documents/FreeItemSpot.h"

#include <cmath>

QPointF FreeItemSpot(QPointF wanted, QPointF step, QPointF limit, const std::vector<QPointF>& taken)
{
    const auto isTaken = [&](QPointF p) {
        for (const QPointF& t : taken)
            if (std::abs(t.x() - p.x()) < step.x() / 4 && std::abs(t.y() - p.y()) < step.y() / 4)
                return true;
        return false;
    };
    if (!isTaken(wanted))
        return wanted;
    // Each item takes at most one spot: one more step than there are items
    // always reaches a free one, unless the board's edge comes first.
    for (const double direction : {1.0, -1.0}) {
        QPointF p = wanted;
        for (size_t i = 0; i <= taken.size(); ++i) {
            p += direction * step;
            if (p.x() < 0 || p.y() < 0 || p.x() > limit.x() || p.y() > limit.y())
                break;
            if (!isTaken(p))
                return p;
        }
    }
    return wanted;
}
