#pragma once
// What the corkboard window does with the mouse, the keys, its timers and
// added pictures, without the window: layout, picking, moving and resizing
// items, Ctrl-drag copies, string placing and dragging, the lock message, and
// the canvas commands (notes, strings, restacking, copy and paste, export).
// The window forwards its events here and supplies the timers, the repaint
// and the dialogs through the callbacks. Window thread only.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>

#include "documents/BrowserDrop.h"
#include "documents/ImageBoardData.h"

class CBoardCanvas {
public:
    // Hit codes of a gesture.
    enum Hit { HitNone = 0, HitLeft = 1, HitRight = 2, HitTop = 3, HitBottom = 4, HitMove = 5,
               HitBottomRight = 6, HitBottomLeft = 7, HitTopRight = 8, HitTopLeft = 9 };
    static constexpr int kStringTimerMs = 30;
    static constexpr int kStatusTimerMs = 1500;
    static constexpr int kMaxSettleSteps = 200;
    static constexpr const char* kLockedMessage = "Canvas is locked! To unlock, go to menu Image, Lock Editing";
    // A dropped picture is never narrower than this many pixels.
    static constexpr int kMinDropWidth = 40;

    struct Callbacks {
        std::function<void()> repaint;
        std::function<void(bool on)> stringTimer;   // timer 10
        std::function<void(bool on)> statusTimer;   // timer 1
        std::function<bool(BoardItemProperties&)> itemProperties;
        // The string dialog: colour and size percentage; true on OK.
        std::function<bool(uint32_t& color, int& size)> stringDialog;
        // Says something to the user (a message box over the window); unset,
        // a message box without a parent.
        std::function<void(const QString& text)> tell;
        // Asks a question whose default answer is No; true for Yes. Unset, a
        // message box without a parent.
        std::function<bool(const QString& text)> ask;
        // Reads chosen picture files off the window thread; unset, they are
        // read here.
        OffThreadJob readPictures;
    };

    CBoardCanvas();
    Callbacks callbacks;

    // --- fields -----------------------------------------------------------------
    int m_nUnit = 10;
    int m_bMouseDown = 0;
    int m_nAnchorX = 0, m_nAnchorY = 0;
    int m_nHit = HitNone;
    int m_nMaxPictureWidth = 800;
    CImageBoardData m_ownBoard;
    CImageBoardData* m_pBoard = &m_ownBoard;
    int m_nScrollOffset = 0;   // 0 or negative
    CISImageEx m_background;
    QString m_strStatus;
    QString m_strPlaceholder = QStringLiteral("<Drag & Drop photos and add notes>");
    QString m_strHint;
    int m_nHintDistance = 0;
    int m_nHeightFactor = 1;
    int m_bScrollBar = 1;
    int m_bDuplicated = 0;
    int m_nStringMode = 0;
    int m_bSkipAttach = 0;
    int m_nClientWidth = 600, m_nClientHeight = 600;
    int m_nBarWidth = 16;
    bool m_bWindowExists = false;

    CImageBoardData& Board() const { return *m_pBoard; }
    // A gesture under way ends on the board it began on.
    void Bind(CImageBoardData* board)
    {
        EndGesture();
        m_pBoard = board ? board : &m_ownBoard;
    }
    // Ends the undo step of the gesture under way: one step when the gesture
    // changed the board.
    void EndGesture();
    // The same before a command, and the gesture is over: a string being
    // placed stays where it is now, and the button still held drags nothing.
    void FinishGesture();

    // --- layout and painting --------------------------------------------------------
    // The client size; sets the board's and the strings' layout.
    void Layout(int clientWidth, int clientHeight);
    // The range the scroll offset may take (0 or negative).
    int ScrollRange() const;
    void SetScrollOffset(int offset);
    // Paints the whole client area.
    void Paint(QPainter& dc);
    // The whole board at the export width, always from the top of the board.
    QImage RenderExport(int width = 2000);

    // --- mouse, keys and timers (client coordinates) ---------------------------------
    void LButtonDown(int x, int y);
    void MouseMove(int x, int y, bool ctrl);
    void LButtonUp();
    void LButtonDblClk();
    void OnStringTimer();
    void OnStatusTimer();
    // Zeroes the step counter and starts the settling timer when there are strings.
    void StartSettling();
    void StopTimers();

    // --- commands -------------------------------------------------------------------
    // Every picture added is first fitted to the board's width and to what
    // the file can store (a picture far taller than wide is made smaller),
    // then checked against the budget of pixels the board's file may hold
    // (its neighbours in a character or place file included): one it has no
    // room for is not added, and that is said (callbacks.tell), so that the
    // saved file opens again with every picture.
    // Adds the picture files among the paths at a client point: any kind the
    // image engine reads, whatever the name says. What is not added (no
    // picture, a folder, damaged, too small, no room) is named in one
    // message; the board is marked only when a picture was added. Returns how
    // many were added; repaints when one was.
    int AddImageFiles(const QStringList& paths, int x, int y);
    // One picture centred on a client point as a dropped file is (sized the
    // same way); false when it is too small to show or has no room: then the
    // reason goes to *why, or is said when why is null. The caller repaints.
    bool AddPictureAt(const QString& name, CISImageEx& picture, int x, int y, QString* why = nullptr);
    // Adds a picture already loaded (a clipboard picture); false (said) when
    // it is not added.
    bool AddPicture(const QString& name, CISImageEx& picture);
    void AddNote(const QString& text);
    void BeginAddString();
    void SelectItem(int index);
    // Deletes the selected item or string once the writer said Yes (the
    // default keeps them); nothing on a locked board.
    void DeleteSelected();
    void BringToFront();
    void SendToBack();
    void BringForward();
    void SendBackward();
    // Copies the selected item into the process-wide buffer; false with nothing selected.
    bool CopySelected();
    // Pastes the buffered item shifted by 0.01 and selects it; false with an empty buffer.
    bool PasteFromBuffer();
    void SetItemColor(uint32_t color);
    // Undo and Redo of the board's latest change; a string being placed is
    // placed first. The strings brought back settle again.
    void UndoLast();
    void RedoLast();

private:
    // Sizes a picture for the board and the file; false with the reason
    // when it is too small to show, cannot be sized or has no room.
    bool FitPicture(CISImageEx& picture, QString& why) const;
    // Whether the file has room for the copied item's picture; says so when it has not.
    bool BufferFits();
    void Tell(const QString& text);

    void Repaint();
    void StringTimer(bool on);
    void RecordOrigin();
    void AfterStringMove(double x, double y);
    void ResizeStep(int hit, double dx, double dy);
    // Moves the selected item in the stacking order; the board is modified
    // only when the item's place changed.
    void Restack(int (CImageBoardData::*move)(int index));
    // Back at the point of the press, the items and string points the gesture
    // moves are where they were (no pixel rounding): a gesture that ends
    // where it began changes nothing.
    void PutBackAtPress(int x, int y);
    void AfterUndo();

    // The undo step of the gesture under way: from a press to its release (a
    // string being placed: to the press that pins its second end).
    std::optional<CImageBoardData::UndoStep> m_gesture;
    int m_nPressX = 0, m_nPressY = 0;
    std::vector<std::pair<RopePoint*, QPointF>> m_pressedPoints;
};
