#include "documents/FreeItemSpot.h"

#include <algorithm>
#include <cmath>

namespace {

// Board units are fractions of the board: rounding never counts as overlap.
constexpr double kHair = 1e-9;
// A board with more items than this in sight has its room looked for only by
// the steps (the full search grows with the cube of the count).
constexpr size_t kMostSearched = 250;

double OverlapArea(const QRectF& a, const QRectF& b)
{
    const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return w > kHair && h > kHair ? w * h : 0.0;
}

// Whether an item at r hides t: covers it whole to within a quarter step on
// every side (a smaller item: all but its middle).
bool Hides(const QRectF& r, const QRectF& t, QPointF step)
{
    const double mx = std::min(step.x() / 4, t.width() / 2);
    const double my = std::min(step.y() / 4, t.height() / 2);
    const QRectF k = t.adjusted(mx, my, -mx, -my);
    return r.left() < k.left() && r.top() < k.top() && r.right() > k.right() && r.bottom() > k.bottom();
}

// What a spot within an area is looked for as.
enum class Wanted {
    Free,           // overlaps nothing
    LeastCovered,   // hides nothing and covers the least of the others
    FewestHidden,   // hides the fewest, then covers the least
};

// The best spot within area, nearest to wanted among equals. False when
// there is none.
bool BestSpotInArea(QPointF wanted, QSizeF size, QPointF step, const QRectF& area,
                    const std::vector<QRectF>& taken, Wanted kind, QPointF& spot)
{
    const double w = size.width(), h = size.height();
    if (area.width() < w - kHair || area.height() < h - kHair)
        return false;
    std::vector<QRectF> near;
    for (const QRectF& t : taken)
        if (OverlapArea(t, area) > 0)
            near.push_back(t);
    if (near.size() > kMostSearched)
        return false;
    // An item pushed against the area's edges and the items' edges, as far
    // up and left as it goes, reaches a corner made of these: every free
    // spot has one of them as well.
    const double minX = area.left(), maxX = area.right() - w;
    const double minY = area.top(), maxY = area.bottom() - h;
    std::vector<double> xs = {std::clamp(wanted.x(), minX, std::max(minX, maxX)), minX, maxX};
    std::vector<double> ys = {std::clamp(wanted.y(), minY, std::max(minY, maxY)), minY, maxY};
    if (kind == Wanted::FewestHidden) {
        // A step off the wanted spot and off each item: enough to leave a
        // strip of what lies there to be seen and picked.
        for (const double d : {-1.0, 1.0}) {
            xs.push_back(wanted.x() + d * step.x());
            ys.push_back(wanted.y() + d * step.y());
            for (const QRectF& t : near) {
                xs.push_back(t.left() + d * step.x());
                ys.push_back(t.top() + d * step.y());
            }
        }
    }
    for (const QRectF& t : near) {
        xs.push_back(t.right());
        xs.push_back(t.left() - w);
        ys.push_back(t.bottom());
        ys.push_back(t.top() - h);
    }
    const auto keep = [](std::vector<double>& v, double lo, double hi) {
        std::erase_if(v, [&](double x) { return x < lo - kHair || x > hi + kHair; });
        for (double& x : v)
            x = std::clamp(x, lo, std::max(lo, hi));
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    keep(xs, minX, maxX);
    keep(ys, minY, maxY);
    struct Candidate {
        double distance;
        QPointF at;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(xs.size() * ys.size());
    for (const double x : xs)
        for (const double y : ys)
            candidates.push_back({std::hypot(x - wanted.x(), y - wanted.y()), QPointF(x, y)});
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    // Counting what it hides, an item counts as hidden unless a whole step of
    // it is left to be seen.
    const QPointF margin = kind == Wanted::FewestHidden ? 4 * step : step;
    bool found = false;
    int fewest = 0;
    double least = 0;
    for (const Candidate& c : candidates) {
        const QRectF r(c.at, size);
        double covered = 0;
        int hidden = 0;
        for (const QRectF& t : near) {
            const double a = OverlapArea(t, r);
            if (a > 0 && Hides(r, t, margin)) {
                ++hidden;
                if (kind != Wanted::FewestHidden)
                    break;
            }
            covered += a;
        }
        if (kind != Wanted::FewestHidden && hidden > 0)
            continue;
        if (kind == Wanted::Free && covered > 0)
            continue;
        if (found && (hidden > fewest || (hidden == fewest && covered >= least)))
            continue;
        found = true;
        fewest = hidden;
        least = covered;
        spot = c.at;
        if (hidden == 0 && covered == 0)
            break;   // the nearest free spot
    }
    return found;
}

} // namespace

QPointF FreeItemSpot(QPointF wanted, QSizeF size, QPointF step, QPointF limit, const QRectF& seen,
                     const std::vector<QRectF>& taken)
{
    const QRectF placed(wanted, size);
    if (std::none_of(taken.begin(), taken.end(), [&](const QRectF& t) { return OverlapArea(t, placed) > 0; }))
        return wanted;
    const QRectF board(0, 0, std::max(0.0, limit.x()) + size.width(), std::max(0.0, limit.y()) + size.height());
    const QRectF area = seen.isEmpty() ? board : seen.intersected(board);
    QPointF spot;
    if (!area.isEmpty() && BestSpotInArea(wanted, size, step, area, taken, Wanted::Free, spot))
        return spot;
    if (area != board && BestSpotInArea(wanted, size, step, board, taken, Wanted::Free, spot))
        return spot;   // out of sight, but covering nothing
    if (!area.isEmpty() && BestSpotInArea(wanted, size, step, area, taken, Wanted::LeastCovered, spot))
        return spot;

    // Every spot in sight hides an item: step away from the wanted one, down
    // and right, then up and left, until the item hides none. An item as wide
    // (or as tall) as the board steps down or up (right or left) alone.
    const auto hides = [&](QPointF p) {
        const QRectF r(p, size);
        return std::any_of(taken.begin(), taken.end(), [&](const QRectF& t) { return Hides(r, t, step); });
    };
    if (!hides(wanted))
        return wanted;
    // The search ends at the board's edge (a step of nothing at once).
    constexpr int kMostSteps = 100000;
    const QPointF down(0, step.y()), right(step.x(), 0);
    for (const QPointF way : {step, -step, down, -down, right, -right}) {
        QPointF p = wanted;
        for (int i = 0; i < kMostSteps && (way.x() != 0 || way.y() != 0); ++i) {
            p += way;
            // Only the way it moves counts: an item too tall for the board still moves right.
            if ((way.x() != 0 && (p.x() < 0 || p.x() > limit.x() + kHair))
                || (way.y() != 0 && (p.y() < 0 || p.y() > limit.y() + kHair)))
                break;
            if (!hides(p))
                return p;
        }
    }
    // Every spot hides one: the one that hides the fewest, so that an item
    // like one lying there never lands exactly on it.
    if (!area.isEmpty() && BestSpotInArea(wanted, size, step, area, taken, Wanted::FewestHidden, spot))
        return spot;
    return wanted;
}
