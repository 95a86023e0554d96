#pragma once
// Flat scroll bars that are not windows. The host sets the view and content
// lengths on every paint (SetRange), draws its content shifted by m_nOffset,
// draws the bar last and forwards presses and moves; the bar keeps the offset
// (always within m_nRange..0).
#include <QPoint>

#include "controls/DrawHelpers.h"

class QPainter;

namespace tw {

class FlatScrollBarBase {
public:
    COLORREF m_crTrack = 0xF0F0F0;
    COLORREF m_crTrackPlain = 0xF0F0F0;
    COLORREF m_crThumb = 0xC6C6C6;
    COLORREF m_crThumbHover = 0xA6A6A6;
    COLORREF m_crThumbPressed = 0x606060;
    int m_nViewLength = 0;
    int m_nMinThumb = 16;
    int m_nThickness = 17;
    bool m_bShowAlways = false;
    bool m_bFramed = true;
    bool m_bHover = false;
    bool m_bDragging = false;
    WRect m_rcThumb;
    WRect m_rcBar;
    int m_nGrab = 0;
    int m_nRange = 10;
    int m_nOffset = 0;

    void SetRange(int viewLength, int contentLength);
    // Thumb length for the current view and range (never below m_nMinThumb).
    int thumbLength() const;
    // Thumb start along the bar for a bar starting at `start`.
    int thumbStart(int start) const;
    // Makes an odd thickness even by dropping the inner pixel.
    static int evenThickness(int t) { return (t & 1) ? t - 1 : t; }

protected:
    explicit FlatScrollBarBase(bool vertical, bool showAlways)
        : m_bShowAlways(showAlways), m_vertical(vertical) {}
    void layout(const WRect& bar);
    void paint(QPainter* p) const;
    bool press(QPoint pt, int start);
    bool move(QPoint pt, int start);
    int along(QPoint pt) const { return m_vertical ? pt.y() : pt.x(); }
    int barLength() const { return m_vertical ? m_rcBar.height() : m_rcBar.width(); }
    void clampOffset();

private:
    bool m_vertical;
};

class FlatVScrollBar : public FlatScrollBarBase {
public:
    FlatVScrollBar() : FlatScrollBarBase(true, false) {}
    // Along the right edge from `top`; width 0 or less means m_nThickness.
    void Draw(QPainter* p, int top, int right, int width = 0);
    // Geometry of Draw without painting.
    void Layout(int top, int right, int width = 0);
    bool OnLButtonDown(QPoint pt, int start) { return press(pt, start); }
    bool OnMouseMove(QPoint pt, int start) { return move(pt, start); }
};

class FlatHScrollBar : public FlatScrollBarBase {
public:
    FlatHScrollBar() : FlatScrollBarBase(false, true) {}
    void Draw(QPainter* p, int left, int bottom);
    void Layout(int left, int bottom);
    bool OnLButtonDown(QPoint pt) { return press(pt, m_rcBar.left); }
    bool OnMouseMove(QPoint pt) { return move(pt, m_rcBar.left); }
};

} // namespace tw
