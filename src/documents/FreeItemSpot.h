#pragma once
// Where a new item of a board (a plot card, a picture or a note) goes, so that
// it does not land on top of another and hide it. No windows.
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The top-left corner for a new item of `size` wanted at `wanted`:
// 1. `wanted` when the item overlaps no other item there;
// 2. else the spot nearest to `wanted` where it overlaps none and lies whole
//    within `seen` (the part of the board in sight; an empty rectangle: the
//    whole board) and on the board (its corner at most `limit`, the largest
//    corner that keeps it on the board). Every such spot is looked at: the
//    corners put against the edges of the items and of the area in sight;
// 3. with no such room in sight, the same over the whole board;
// 4. with none there either, the spot in sight that hides no item (covers none
//    whole, to within a quarter step on every side) and covers the least;
// 5. when every spot there hides one: moved on by `step`, down and right,
//    then up and left from `wanted`, then down, up, right or left alone (an
//    item as wide or as tall as the board), until it hides none and stays on
//    the board;
// 6. else the spot in sight that hides the fewest items (then covers the
//    least), so that it never lands exactly on an item of its size; else
//    `wanted`.
// Positions and sizes are in the board's own units (fractions of its size).
QPointF FreeItemSpot(QPointF wanted, QSizeF size, QPointF step, QPointF limit, const QRectF& seen,
                     const std::vector<QRectF>& taken);

// The same over a board's items, each item's rectangle given by rect(item).
template <class Items, class Rect>
QPointF FreeItemSpot(QPointF wanted, QSizeF size, QPointF step, QPointF limit, const QRectF& seen,
                     const Items& items, Rect rect)
{
    std::vector<QRectF> taken;
    taken.reserve(items.size());
    for (const auto& item : items)
        taken.push_back(rect(item));
    return FreeItemSpot(wanted, size, step, limit, seen, taken);
}
