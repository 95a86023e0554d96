#pragma once
// The item cloud without its window: options, the layout of every paint (the
// boxes it stores in the items' rects), hit tests, hover, drag and drop, the
// add box, double-click editing and the flash. CTraitsWnd puts it in a window;
// tests drive it directly through a subclass that answers the host calls.
//
// Notifications go out as (code, id): code 8 with the item index for a click,
// code 4 with an event (kEvent...) for the rest.
#include <QPoint>
#include <QString>

#include "controls/FlatScrollBar.h"
#include "items/TraitsItemList.h"
#include "itemviews/ItemCanvas.h"

namespace tw {

enum : int {
    kNotifyItem = 8,        // id = the item index
    kNotifyEvent = 4,       // id = one of the events below
    kEventDelete = 1000,
    kEventAdd = 2000,
    kEventArrow = 2500,
    kEventReorder = 3000,
    kEventTabStrip = 3500,
    kEventDoubleClick = 4000,
    kEventEmptyClick = 5000,
};

// Whether a cloud's notification tells of a change to its list (an item
// added, deleted, moved or opened for editing), rather than a click that
// only selects.
constexpr bool IsListChange(int code, int id)
{
    return code == kNotifyEvent &&
           (id == kEventDelete || id == kEventAdd || id == kEventReorder || id == kEventDoubleClick);
}

// What a cloud hands the item dictionary editor, and what it reads back.
struct TraitsEditRequest {
    TraitsItemList* list = nullptr;   // the edited list; its dictionary is edited in place
    int wordMode = 0;                 // 0 "Single Word", 1 "Parent, Word"
    QString replaceText;              // empty: add mode
    COLORREF replacedColor = 0xB2A9DC;
    int pictureIndex = -1;            // position in the dictionary's pictures, or -1
    std::function<void()> repaintOwner;
};
struct TraitsEditResult {
    bool accepted = false;            // closed with "Add" / "Replace"
    bool dictionaryChanged = false;
    bool discardChanges = false;
    QString word;
    COLORREF color = 0xB2A9DC;
    int pictureIndex = -1;
};

// Parses "#IMG:" followed by digits in an item's text: the digits up to the
// first ">" (or the end), as atoi reads them; 0 when there are none.
int ItemPictureNumber(const QString& text);

class TraitsCloud : public ItemCanvas {
public:
    TraitsCloud();
    ~TraitsCloud() override;

    // --- options (owners set them directly) ---
    TraitsItemList* m_pList;                       // the shown list; the own list unless set
    TraitsItemList m_List;
    QString m_strCaption = QStringLiteral("Add traits");
    COLORREF m_crBack = 0xE1E1E1;
    COLORREF m_crAccent = 0xE18F76;
    COLORREF m_crAddText = 0xFFFFFF;
    int m_bShowAddBox = 1;
    int m_bPaletteMode = 0;
    int m_bArrowMode = 0;
    int m_bDeleteByDrop = 1;
    int m_bUnderlineSelection = 0;
    int m_bHideItems = 0;
    int m_bGradient = 1;
    int m_bBottomLine = 0;
    int m_bPostEmptyClicks = 0;
    int m_nMaxTextLength = 0;
    int m_bStickToBottom = 0;
    int m_nPictureRows = 1;
    int m_nVisibleRows = 1;
    int m_nWordMode = 0;
    QString m_strDictionaryFile;
    QString m_strNotice;
    COLORREF m_crNotice = 0xFFFFFF;
    int m_nSelected = -1;
    int m_nFlashIndex = -1;
    int m_nFlashPhase = 0;
    int m_nFlashCount = 0;
    int m_nFontHeight = 10;
    int m_nRowHeight = 18;

    // --- run-time state (read by tests) ---
    int m_bButtonDown = 0;
    int m_bAddPressed = 0;
    int m_bArrowPressed = 0;
    int m_bDragging = 0;
    int m_nDragSource = -1;
    int m_nDropIndex = -1;
    QPoint m_ptDrag;
    QPoint m_ptPress;
    QPoint m_ptGrab;
    int m_bDeleteMode = 0;
    COLORREF m_crLast = 0xFFFFFF;
    int m_nHover = -1;                             // -2: the add box
    int m_nLaidOut = 0;
    int m_nArrowRowTop = -1;
    int m_bOverflow = 0;
    WRect m_rcAdd, m_rcCaption, m_rcTrailing, m_rcArrow;
    FlatVScrollBar m_scroll;
    int m_nContentHeight = 0;                      // of the last layout, below the caption

    // Font and row height from the menu font's pixel height h (constructor rule).
    void InitSizes(int menuFontHeight);
    void SetTextSize(int percentage);
    int CalcLayoutExtent() const;
    // The height of picture items taken from the item dictionary.
    int PictureItemHeight() const;
    TraitsItemList* List() const { return m_pList ? m_pList : const_cast<TraitsItemList*>(&m_List); }

    // The paint's geometry: every box, stored in the items' rects and in Shapes().
    void Layout(int width, int height);
    void Paint(QPainter* p, const QRect& clip) const;

    // --- input ---
    void OnLButtonDown(QPoint pt);
    void OnMouseMove(QPoint pt);
    void OnLButtonUp(QPoint pt);
    void OnLButtonDblClk(QPoint pt);
    void OnKeyDown(int qtKey);
    void OnMouseWheel(int delta);
    void OnTimer();
    // Flashes an item: on at once, then off and on every 100 ms, plain after 500 ms.
    void StartFlash(int index);

    // The index of the first item whose stored rect holds the point, or -1.
    int HitItem(QPoint pt) const;

protected:
    // --- host (the window overrides these) ---
    virtual void Post(int code, int id) { (void)code; (void)id; }
    virtual void Invalidate() {}
    virtual void RedrawNow() { Invalidate(); }
    virtual void StartFlashTimer(int ms) { (void)ms; }
    virtual void StopFlashTimer() {}
    virtual TraitsEditResult RunEditor(const TraitsEditRequest& request) { (void)request; return {}; }
    virtual bool PickColor(COLORREF& color) { (void)color; return false; }
    // Every change the cloud makes to its list (an item added, replaced,
    // moved or deleted, with the editor's dialog open between) comes between
    // these two: the owner may take it as one undo step.
    virtual void ListChangeBegins() {}
    virtual void ListChangeEnds() {}

private:
    // Box drawing of one paint.
    struct Cursor { int left = 1, top = 0, right = 0, bottom = 0; };
    WRect TextBox(const QString& text, Cursor& c, int height, COLORREF fill, COLORREF ink, bool pressed,
                  bool rounded, bool wrap, bool keepColors, bool ghost, CloudShape::Font font);
    WRect ArrowBox(const QString& text, Cursor& c, COLORREF fill, COLORREF ink, bool pressed);
    WRect PictureBox(int imageId, Cursor& c, COLORREF fill, COLORREF ink, bool pressed, bool wrap, bool oneRow,
                     bool ghost);
    void Place(WRect& box, int width, int height);
    void DrawGhost(Cursor& c, double g);
    QString ShownText(const QString& text) const;
    COLORREF Dim(COLORREF c) const { return MixColor(c, m_crBack, 0.3); }
    void MarkModified() { List()->modified = 1; }
    // A change of the list, from its opening to the end of its scope.
    class ListChange {
    public:
        explicit ListChange(TraitsCloud& cloud) : m_cloud(cloud) { m_cloud.ListChangeBegins(); }
        ~ListChange() { m_cloud.ListChangeEnds(); }
        ListChange(const ListChange&) = delete;
        ListChange& operator=(const ListChange&) = delete;

    private:
        TraitsCloud& m_cloud;
    };
    void FinishEditor(const TraitsEditResult& r);

    int m_nMenuFontHeight = 12;
    FlatVScrollBar m_drawnScroll;   // the bar as the last layout drew it
};

} // namespace tw
