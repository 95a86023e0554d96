#pragma once
// The tabbed item cloud without its window: a strip of slanted tabs, each
// with a key; below it the items whose kind equals the active tab's key, on
// one row scrolled sideways (or wrapped and scrolled down) by dragging with a
// rubber-band resistance beyond the ends. CTraitsMultiWnd puts it in a window.
#include <vector>

#include <QPoint>
#include <QString>

#include "items/TraitsItemList.h"
#include "itemviews/ItemCanvas.h"
#include "itemviews/TraitsCloud.h"

namespace tw {

struct Traitsmultitab {
    QString caption;
    COLORREF color = 0;
    WRect rect;      // the tab with its slanted edge, as the last layout placed it
    int key = 0;
};

class TraitsMulti : public ItemCanvas {
public:
    TraitsMulti();
    ~TraitsMulti() override;

    TraitsItemList* m_pList;
    TraitsItemList m_List;
    std::vector<Traitsmultitab> m_arrTabs;
    int m_nActiveTab = 0;
    COLORREF m_crBack = 0xE1E1E1;
    COLORREF m_crActiveText = 0xFFFFFF;
    double m_dTabScale = 0.9;
    int m_bWrap = 0;
    int m_bPostTabClicks = 0;
    int m_nFontHeight = 10;
    int m_nRowHeight = 18;
    int m_nSelected = -1;
    int m_nHover = -1;
    int m_nOffsetX = 0, m_nOffsetY = 0;
    int m_nRangeX = 0, m_nRangeY = 0;
    int m_bButtonDown = 0;
    int m_bDragScrolling = 0;
    QPoint m_ptPress;
    QPoint m_ptGrab;
    COLORREF m_crLast = 0xFFFFFF;
    WRect m_rcTabStrip;

    void InitSizes(int menuFontHeight);
    TraitsItemList* List() const { return m_pList ? m_pList : const_cast<TraitsItemList*>(&m_List); }

    void AddTab(const QString& caption, COLORREF color, int key);
    void SelectTab(int key);
    void SelectItem(int kind, const QString& text);
    void AddGeneralItem(const QString& text);
    void AddUserTag(const QString& text);
    QString GetItemNote(int index) const;
    void UpdateTextSize();
    // The key of the active tab; false when no tab is active.
    bool ActiveKey(int& key) const;

    void Layout(int width, int height);
    void Paint(QPainter* p, const QRect& clip) const { PaintShapes(p, clip, &List()->images); }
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
    int m_nMenuFontHeight = 12;
};

} // namespace tw
