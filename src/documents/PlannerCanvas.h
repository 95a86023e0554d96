#pragma once
// What the planner calendar does without its window: the geometry of lanes,
// columns and items, the painting of the sheet, the header and the items,
// and the editing with the mouse, the wheel and the keys (drawing new items,
// moving bars and shapes, resizing bars, Ctrl-drag copies, connections, lane
// labels, copy and paste, zoom, inserted pictures). The window forwards its
// events here and supplies the repaint, the notifications, the lane label
// editor and the mouse position through the callbacks. Window thread only.
#include <functional>
#include <optional>
#include <utility>

#include <QPoint>
#include <QRect>
#include <QString>

#include "controls/FlatScrollBar.h"
#include "documents/BrowserDrop.h"
#include "documents/PlannerData.h"

class QFont;
class QPainter;

class PlannerCanvas {
public:
    // Tools: the kind of item the next press makes, or the connection tool.
    enum Tool : int { NoTool = 0, Connect = 1, Connecting = 2, PinTool = 3, RangeTool = 5, StartTool = 6,
                      DividerTool = 7, LabelTool = 8, NoteTool = 9 };
    // Drag operations of a press.
    enum Drag : int { DragNone = 0, DragNew = 1, DragBar = 2, DragStart = 3, DragEnd = 4, DragShape = 6 };
    // Notification codes (the code travels with the item index, 0xFFFF for none).
    static constexpr int kNotifySelection = 5;
    static constexpr int kNotifyDoubleClick = 8;
    static constexpr int kNoIndex = 0xFFFF;
    static constexpr int kStartEdge = 10000;
    static constexpr int kEndEdge = 20000;
    static constexpr int kMaxThumbnail = 172;

    struct Callbacks {
        std::function<void()> repaint;
        // (code, index): index 0xFFFF for none.
        std::function<void(int code, int index)> notify;
        // Opens the lane label editor over rect with the row's text.
        std::function<void(int row, const QRect& rect, const QString& text)> editLane;
        // The mouse position in client coordinates (pictures inserted where the mouse is).
        std::function<QPoint()> cursorPos;
        // Says something to the user (a message box over the window); unset,
        // a message box without a parent.
        std::function<void(const QString& text)> tell;
        // Asks a question whose default answer is No; true for Yes. Unset, a
        // message box without a parent.
        std::function<bool(const QString& text)> ask;
        // Reads a chosen picture file off the window thread; unset, it is
        // read here.
        OffThreadJob readPictures;
    };

    PlannerCanvas();
    Callbacks callbacks;

    // --- the control's fields ----------------------------------------------------------
    int m_nFontSize = 12;      // I
    int m_nRowHeight = 23;     // G
    int m_bMouseDown = 0;
    QPoint m_ptPress;
    QPoint m_ptMouse;
    double m_dDragAnchor = 0;
    double m_dDragColumn = 0;
    int m_nDragRow = -1;
    int m_nSelected = -1;
    int m_nLastHitLink = 0;
    int m_nColumnWidth = 10;   // P
    int m_nLeftMargin = 0;
    int m_nTopMargin = 0;
    int m_nEditedLane = -1;
    int m_nDragOp = DragNone;
    CPlannerData m_ownData;
    CPlannerData* m_pData = &m_ownData;
    int m_bDuplicated = 0;
    int m_bFocusCaption = 0;
    tw::FlatHScrollBar m_hBar;
    tw::FlatVScrollBar m_vBar;
    int m_nGrabRowOffset = 0;
    int m_nTool = NoTool;
    int m_nConnectSource = -1;
    int m_nConnectTarget = -1;
    int m_nClientWidth = 800, m_nClientHeight = 600;

    CPlannerData& Data() const { return *m_pData; }
    void Bind(CPlannerData* data);
    // Sets I and G from the height of the menu font (absolute pixels).
    void SetFontHeight(int menuFontHeight);
    void SetClientSize(int width, int height);
    // Margins and P for the current scale (what a paint sets first).
    void UpdateLayout();
    int ScrollX() const { return m_hBar.m_nOffset; }
    int ScrollY() const { return m_vBar.m_nOffset; }
    // What the horizontal bar scrolls: the lane column, (columns + 1) x P and
    // the vertical bar's width, so that at the far end the last day stands
    // left of the vertical bar.
    int64_t HorizontalContent() const;
    // The horizontal range: client width - HorizontalContent().
    int HorizontalRange() const;

    // --- geometry ----------------------------------------------------------------------
    // The x of a column position.
    int ColumnX(double column) const;
    // The columns [first, end) of `columns` whose cells can touch the client
    // area at the present scroll position (a paint visits only those).
    std::pair<int64_t, int64_t> VisibleColumns(int64_t columns) const;
    // The column under a client x (never below 0).
    double ColumnFromX(int x) const;
    QRect GetItemRect(int index) const;
    int RowFromPoint(QPoint pt) const;
    int HitTestBar(int x, int row);
    int HitTestShape(QPoint pt, int* row);

    // --- operations -------------------------------------------------------------------
    void MoveItem(int index, double delta, int row);
    void Zoom(bool in);
    // Deletes the selected item once the writer said Yes (the default keeps it).
    void DeleteSelected();
    void CopySelected();
    void PasteItem();
    void DuplicateCopiedItem();
    // Places a picture file of any kind the image engine reads as a
    // thumbnail. A file that is no picture (a folder, damaged, too small) is
    // named with the reason, and a thumbnail (or a pasted item's) the file's
    // budget of pixels has no room for is not added, and that is said
    // (callbacks.tell); nothing is then marked. True when it was placed.
    bool InsertPicture(const QString& path, bool centred);
    void SetTool(int tool);
    void SetSelectedColor(uint32_t color);
    // Undo and Redo of the planner's latest change; the selection is posted
    // (none when the items no longer have it).
    void UndoLast();
    void RedoLast();
    // Ends the undo step of the press under way: one step when it changed the planner.
    void EndGesture() { m_gesture.reset(); }

    // --- events (client coordinates) -------------------------------------------------
    void LButtonDown(QPoint pt);
    void MouseMove(QPoint pt, bool ctrl);
    void LButtonUp();
    void MouseWheel(int delta);
    void LButtonDblClk();
    // Delete, Ctrl+C, Ctrl+V, Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z; false for other keys.
    bool KeyDown(int qtKey, bool ctrl, bool shift = false);
    // The lane label editor's text (also after Escape: its starting text).
    void LaneEdited(const QString& text);

    // --- painting (PlannerDrawing.cpp) ------------------------------------------------
    void Paint(QPainter& dc);
    // The rectangle of a drawn round label centred on a point.
    QRect DrawRoundLabel(QPainter& dc, QPoint centre, const QString& text, uint32_t fill) const;
    void DrawLinkMarker(QPainter& dc, const QRect& rect, uint32_t color) const;

    // What the header writes, for the tests: one entry per text drawn.
    struct HeaderText {
        QString text;
        QRect box;
        uint32_t color = 0;
        int row = 0;   // 0 month/unit row, 1 day row, 2 weekday row, 3 hour labels
    };
    std::vector<HeaderText> HeaderTexts() const;

private:
    void Tell(const QString& text);
    void Repaint() const;
    void Notify(int code, int index) const;
    void PostSelection() const { Notify(kNotifySelection, m_nSelected); }
    void AddFromClipboard(bool paste);
    QFont ItemFont() const;
    QFont SmallFont() const;
    void PaintHeader(QPainter& dc, std::vector<HeaderText>* out) const;
    // The item pressed is taken by the drag: where it was.
    void RecordPressed();
    // Back at the point of the press, the dragged item is where it was (no
    // rounding): a drag that ends where it began changes nothing.
    void PutBackAtPress(QPoint pt);
    void AfterUndo();

    // The undo step of the press under way, to its release.
    std::optional<CPlannerData::UndoStep> m_gesture;
    double m_dPressedStart = 0, m_dPressedEnd = 0;
    int m_nPressedRow = 0;
};

// The month's name; months outside 1..12 take (month - 1) modulo 12.
QString PlannerMonthName(int64_t month);
