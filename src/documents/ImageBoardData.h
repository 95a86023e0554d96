#pragma once
// The image board: a corkboard of pictures and notes with strings stretched
// between them. Item geometry is kept as fractions of the board's pixel width
// W on both axes (x and w run 0..1, y and h 0..H/W). The board owns its
// items and strings; items are deep copies, pictures included. The ".img"
// document stores the board body; character and place sheets embed it.
// Drawing goes into any QPainter at the board's current layout. No windows;
// window thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include "documents/BoardRopes.h"
#include "documents/UndoSlot.h"
#include "imaging/ISImageEx.h"

class QPainter;
class QPoint;
namespace tw { class ArchiveReader; class ArchiveWriter; }

// A picture drawn smoothly into a rectangle, kept as drawn: a paint at the
// same size draws the kept copy instead of scaling the picture again (thirty
// pictures of a board scaled at every paint took longer than a frame). The
// kept copy holds on to the pixels it was made from, so that another picture,
// or this one changed (a change copies shared pixels first), never matches it.
class ShownPicture {
public:
    ShownPicture() = default;
    ShownPicture(const ShownPicture&) = delete;
    ShownPicture& operator=(const ShownPicture&) = delete;
    // Draws picture as CISImageEx::StretchDraw does.
    void Draw(QPainter& dc, const CISImageEx& picture, const QRect& rect);
    // The copy drawn last, at the painter's device pixels (tests).
    const QImage& Kept() const { return m_shown; }

private:
    CISImageEx m_from;
    QImage m_shown;
};

class CImageBoardItem {
public:
    CImageBoardItem() = default;
    CImageBoardItem(const CImageBoardItem&) = delete;
    CImageBoardItem& operator=(const CImageBoardItem&) = delete;

    CISImageEx m_image;          // empty for notes
    CISImageEx m_image2;         // copied with the item; never stored or drawn
    QString m_strCaption;        // the note text or a picture's label
    QString m_strPath;           // source file name, "Clipboard", or "" for notes
    double x = 0, y = 0;
    double w = 0.5, h = 0.5;
    double m_dAspect = 1.0;      // h / w kept by resizes with keep-aspect
    int32_t m_nSpare = 0;        // 0xFAFAFA for added pictures; read by nothing
    uint32_t m_crColor = 0xFFFFFF;
    int32_t m_nBorderStyle = 0;  // 0 simple, 1 white border (pictures) / thick border (notes)
    QRect m_rcScreen;            // copied; never stored
    int32_t m_bKeepAspect = 0;
    int32_t m_nKind = 0;         // 0 note, 1 picture
    int32_t m_nTextSize = 100;   // percent of the board's text unit
    int32_t m_nReserved = 0;
    int32_t m_bShadow = 0;
    QString m_strText3;          // never set; stored
    int m_nTextUnit = 10;        // font height while the item is drawn
    ShownPicture m_shown;        // the picture as last drawn; never copied or stored

    static constexpr int32_t kNote = 0;
    static constexpr int32_t kPicture = 1;

    // Copies every field and deep-copies the pictures that hold pixels.
    void CopyFrom(const CImageBoardItem& source);
    // Copies every field and shares the pictures (whichever side changes its
    // pixels copies them first): a copy for the undo.
    void ShareFrom(const CImageBoardItem& source);
    // Whether the item shows and stores the same as another (the pictures
    // compared by their pixels; the layout state left out).
    bool SameAs(const CImageBoardItem& other) const;
    void Serialize(tw::ArchiveWriter& ar) const;
    void Serialize(tw::ArchiveReader& ar);

private:
    void CopyFields(const CImageBoardItem& source);
};

// What an undo step of an image board keeps: the items, the strings and the
// board's background.
struct ImageBoardUndoState {
    std::vector<std::unique_ptr<CImageBoardItem>> items;
    std::vector<std::unique_ptr<CRope>> ropes;
    uint32_t background = 0;
    int32_t corkboard = 0;
};

// The fields of the item properties dialog.
struct BoardItemProperties {
    QString label;
    int32_t borderStyle = 0;
    int32_t textSize = 100;
    int32_t shadow = 0;
    uint32_t color = 0xFFFFFF;
    int labelFontHeight = 10;
    int32_t kind = 1;   // 1 picture, 0 note
    // What the item shows while it holds no label of its own: the label box
    // opens empty over it and shows it greyed.
    QString labelHint;

    friend bool operator==(const BoardItemProperties&, const BoardItemProperties&) = default;
};

class CImageBoardData {
public:
    using UndoStep = UndoSlot<CImageBoardData, ImageBoardUndoState>::Step;
    static constexpr int32_t kMagic = 232414;
    // Items a body may carry; beyond it the body is damaged.
    static constexpr int64_t kMaxItems = 100000;
    // The smallest size of a stored item: two empty strings, five doubles,
    // eight int32, an empty string, an empty picture block and the end byte.
    static constexpr uint64_t kMinItemBytes = 1 + 1 + 40 + 32 + 1 + 8 + 1;

    enum Handle { LeftMiddle, RightMiddle, TopMiddle, BottomMiddle, BottomRight, BottomLeft, TopRight, TopLeft };

    CImageBoardData();
    ~CImageBoardData();
    CImageBoardData(const CImageBoardData&) = delete;
    CImageBoardData& operator=(const CImageBoardData&) = delete;

    int m_nWidth = 500, m_nHeight = 500;   // pixel area of the last layout
    int m_nUnit = 10;
    int m_nTextUnit = 10;
    int32_t m_nZoom = 100;
    int m_nRefWidth = 1200;
    QRect m_rcHandles[8];
    int m_nSelected = -1;
    int32_t m_bCorkboard = 1;
    int32_t m_bLocked = 0;
    uint32_t m_crBackground = 0x404040;
    QString m_strTitle;
    int32_t m_nDefaultBorderStyle = 1;
    QString m_strLabelPlaceholder = QStringLiteral("<double-click to add label>");
    // The text a new note carries until the writer gives it one.
    static constexpr const char* kNoteHint = "Edit note";
    int m_bModified = 0;
    std::vector<std::unique_ptr<CImageBoardItem>> m_items;
    CImageBoardItem m_dragOrigin;
    int m_nScrollBarWidth = 16;
    CRopeSystem m_ropes;
    // The part of the board in its window, in the items' units (fractions of
    // the board's width); empty: the whole board. New items look for room there.
    QRectF m_rcSeen;

    int GetCount() const { return int(m_items.size()); }
    CImageBoardItem* GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_items[size_t(index)].get() : nullptr;
    }
    CImageBoardItem* Selected() const { return GetAt(m_nSelected); }
    // H / W of the current layout.
    double HeightRatio() const { return double(m_nHeight) / double(std::max(1, m_nWidth)); }
    // The pixel box of an item at the current layout (board pixels, no scroll).
    QRect ItemBox(int index) const;
    void ClearHandles();

    void RemoveAll();

    // --- undo -------------------------------------------------------------------
    // Every command that changes the items, the strings or the background
    // opens an UndoStep first; Undo takes back the latest change (a second
    // Undo, or Redo, brings it again). A selection the items no longer have
    // is dropped; the strings come back where their ends were.
    void Undo() { m_undo.Undo(*this); }
    void Redo() { m_undo.Redo(*this); }
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    void ClearUndo() { m_undo.Clear(); }
    UndoSlot<CImageBoardData, ImageBoardUndoState>& Undos() { return m_undo; }
    ImageBoardUndoState CaptureUndo() const;
    bool MatchesUndo(const ImageBoardUndoState& state) const;
    void ExchangeUndo(ImageBoardUndoState& state);
    int& UndoModified() { return m_bModified; }

    // Sizes in board pixels. A new item that would overlap another goes to the
    // nearest spot in sight where it overlaps none (see FreeItemSpot).
    void AddImageItem(const QString& name, const CISImageEx& picture, int left, int top, int width, int height);
    void AddNoteItem(const QString& text, int left, int top, int width, int height);
    // With offset (a paste) the copy goes a little down and right of the
    // copied item, and on as a new item does; without (a duplicate dragged
    // away) it stays on it.
    void PasteFromBuffer(bool offset);
    // Moves an item not yet on the board off any spot where it would cover another.
    void PlaceWhereSeen(CImageBoardItem& item) const;
    static constexpr double kNewItemStep = 0.02;
    void ClampItemPosition(int index);
    void ClampItemSize(int index);
    // Restacking; each returns the item's new index (-1 for an invalid one).
    int MoveToFront(int index);
    int MoveToBack(int index);
    int MoveForward(int index);
    int MoveBackward(int index);
    void DeleteItem(int index);
    // Runs the properties dialog (run returns true on OK) for an item: OK
    // with a change is one undo step and marks the board modified; OK with
    // none and Cancel change nothing. A label box left as it opened keeps the
    // item's text (a placeholder caption stays); the text size is kept
    // within 10..200.
    void EditItemProperties(int index, const std::function<bool(BoardItemProperties&)>& run);

    // The ".img" body. Loading throws tw::ArchiveError for a short or damaged
    // body; a wrong magic leaves the board empty and reads nothing more.
    void Serialize(tw::ArchiveWriter& ar);
    void Serialize(tw::ArchiveReader& ar);

    // The pictures the file stores: the pixels they take when read back (what
    // an added picture is checked against), and a note naming each one kept
    // as a placeholder.
    uint64_t PicturePixels() const;
    void CollectPlaceholderNotes(QStringList& notes) const;
    // The pixels of every picture of the file that holds the board (set by a
    // record that stores more than the board; unset, the board's own).
    std::function<uint64_t()> filePicturePixels;
    uint64_t FilePicturePixels() const { return filePicturePixels ? filePicturePixels() : PicturePixels(); }

    // --- drawing (BoardDrawing.cpp) -------------------------------------------
    // The text unit of the board at its layout and of an item with a text size.
    int BaseTextUnit() const;
    static int ItemTextUnit(int base, int textSize) { return int(textSize / 100.0 * base); }
    // Draws one item; notes (and framed pictures with a label) update their h.
    void DrawItem(QPainter& dc, int index, int offset);
    // Draws the selection of an item and records the handle rectangles.
    void DrawSelection(QPainter& dc, int index, int offset);
    void DrawRoundLabel(QPainter& dc, const QString& text, const QPoint& centre, uint32_t fill, uint32_t textColor) const;
    QRect MeasureLabelText(QPainter& dc, int width, const QString& text) const;
    void DrawNoteText(QPainter& dc, const QString& text, QRect rect) const;
    // Draws the board as the export does: background, picture, items, strings.
    void DrawWhole(QPainter& dc, int W, int heightFactor, const CISImageEx* background, int offset);
    // The font of the item texts at a pixel height.
    static QFont TextFont(int pixelHeight);

private:
    UndoSlot<CImageBoardData, ImageBoardUndoState> m_undo;
};

// A soft drop shadow to the right of and under a rectangle, darkening what is
// already drawn there.
void DrawShadow(QPainter& dc, const QRect& rect, int depth);
// The corkboard picture laid into the board's area (as the canvas draws it).
void DrawBoardBackground(QPainter& dc, const CISImageEx& picture, int W, int H, int top, int offset);

// The process-wide copy buffer every board copies into and pastes from.
CImageBoardItem& BoardCopyBuffer();
bool& BoardCopyBufferFull();
