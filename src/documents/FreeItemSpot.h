#pragma once
// Where a new item of a board (a plot card, a picture or a note) goes, so that
// it never lands on top of another and hides it. No windows.
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The top-left corner for a new item of `size` wanted at `wanted`: there when
// it hides no item there (covers none whole, to within a quarter step on
// every side); else moved on by `step`, down and right, until it hides none.
// A spot past `limit` (the largest corner that keeps the item on the board)
// is not used: the search then goes up and left from `wanted` instead. When
// every spot tried hides one, `wanted`. Positions and sizes are in the
// board's own units (fractions of its size).
QPointF FreeItemSpot(QPointF wanted, QSizeF size, QPointF step, QPointF limit, const std::vector<QRectF>& taken);

// The same over a board's items, each item's rectangle given by rect(item).
template <class Items, class Rect>
QPointF FreeItemSpot(QPointF wanted, QSizeF size, QPointF step, QPointF limit, const Items& items, Rect rect)
{
    std::vector<QRectF> taken;
    taken.reserve(items.size());
    for (const auto& item : items)
        taken.push_back(rect(item));
    return FreeItemSpot(wanted, size, step, limit, taken);
}
