#pragma once
// Where a new item of a board (a plot card, a picture or a note) goes, so that
// it never lands unseen exactly on top of another. No windows.
#include <vector>

#include <QPointF>

// The top-left corner for a new item wanted at `wanted`: there when no item
// starts there (within a quarter step either way); else moved on by `step`,
// down and right, until its spot is free. A spot past `limit` (the largest
// corner that keeps the item on the board) is not used: the search then goes
// up and left from `wanted` instead. When every spot tried is taken, `wanted`.
// Positions are in the board's own units (fractions of its size).
QPointF FreeItemSpot(QPointF wanted, QPointF step, QPointF limit, const std::vector<QPointF>& taken);

// The same over a board's items, each item's corner given by corner(item).
template <class Items, class Corner>
QPointF FreeItemSpot(QPointF wanted, QPointF step, QPointF limit, const Items& items, Corner corner)
{
    std::vector<QPointF> taken;
    taken.reserve(items.size());
    for (const auto& item : items)
        taken.push_back(corner(item));
    return FreeItemSpot(wanted, step, limit, taken);
}
