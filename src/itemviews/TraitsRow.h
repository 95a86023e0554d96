#pragma once
// The tag row without its window: a "+" box at the right edge and the items
// growing to its left (the list reads left to right), wrapping into further
// right-aligned rows, a plain label at the left end, drag to reorder and drop
// left of the label to delete. CTraitsRLWnd puts it in a window.
#include <QPoint>
#include <QString>

#include "controls/FlatScrollBar.h"
#include "items/TraitsItemList.h"
#include "itemviews/ItemCanvas.h"
#include "itemviews/TraitsCloud.h"

namespace tw {

class TraitsRow : public ItemCanvas {
public:
    TraitsRow();
    ~TraitsRow() override;

    TraitsItemList* m_pList;
    TraitsItemList m_List;
    COLORREF m_crBack = 0xE1E1E1;
    COLORREF m_crAccent = 0xF2D4C5;
    int m_bShowAddBox = 1;
    QString m_strLabel;
    int m_bBottomLine = 0;
    int m_nFontHeight = 10;
    int m_nRowHeight = 18;

    int m_nSelected = -1;
    int m_nHover = -1;              // -2: the "+" box
    int m_bButtonDown = 0;
    int m_bAddPressed = 0;
    int m_bDragging = 0;
    int m_nDragSource = -1;
    int m_nDropIndex = -1;          // the item after which the dragged one goes; -1 the front
    QPoint m_ptDrag;
    QPoint m_ptPress;
    QPoint m_ptGrab;
    int m_bDeleteMode = 0;
    COLORREF m_crLast = 0xFFFFFF;
    WRect m_rcAdd, m_rcDelete;
    FlatVScrollBar m_scroll;

    void InitSizes(int menuFontHeight);
    TraitsItemList* List() const { return m_pList ? m_pList : const_cast<TraitsItemList*>(&m_List); }

    void Layout(int width, int height);
    void Paint(QPainter* p, const QRect& clip) const;
    int HitItem(QPoint pt) const;

    void OnLButtonDown(QPoint pt);
    void OnMouseMove(QPoint pt);
    void OnLButtonUp(QPoint pt);
    void OnLButtonDblClk(QPoint pt);
    void OnKeyDown(int qtKey);

protected:
    virtual void Post(int code, int id) { (void)code; (void)id; }
    virtual void Invalidate() {}
    virtual void RedrawNow() { Invalidate(); }

private:
    struct Cursor { int left = 1, top = 0, right = 0, bottom = 0; };
    WRect RowBox(const QString& text, Cursor& c, int height, COLORREF fill, COLORREF ink, bool pressed, bool rounded,
                 bool wrap, bool ghost);
    void DrawGhost(Cursor& c);
    COLORREF Dim(COLORREF c) const { return MixColor(c, m_crBack, 0.3); }
    int BarWidth() const { return m_scroll.m_nRange < 0 ? m_scroll.m_nThickness : 0; }

    FlatVScrollBar m_drawnScroll;
};

} // namespace tw
