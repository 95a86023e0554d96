#pragma once
// The plot board: freely placed cards, each with a title, a body text, a fill
// colour and a row of linked items (project documents and tags), with a
// single-level undo (see UndoSlot) and the ".plb" body. Card geometry is kept as fractions of
// a square canvas; pixel values enter only as arguments. The card painter
// draws into any QPainter at the board's current text unit. No windows;
// window thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include <QRect>
#include <QString>

#include "documents/UndoSlot.h"
#include "items/TraitsItemList.h"

class QFont;
class QImage;
class QPainter;
namespace tw { class ArchiveReader; class ArchiveWriter; }

class CPlotCard {
public:
    CPlotCard() = default;
    CPlotCard(const CPlotCard&) = delete;
    CPlotCard& operator=(const CPlotCard&) = delete;

    QString title;
    QString text;
    double x = 0.0, y = 0.0;
    double width = 0.5, height = 0.5;
    uint32_t color = 0xFFFFFF;
    int32_t reserved1 = 255;
    uint32_t textColor = 0;        // set by a palette colour; never stored or copied
    int32_t reserved2 = 0, reserved3 = 0;
    int32_t kind = 0;              // 0 card; other kinds are kept but not drawn
    int32_t reserved4 = 100;
    int32_t reserved5 = 0, reserved6 = 0;
    QString reservedText;
    QRect textRect;                // layout state of the last paint (client pixels)
    QRect titleRect;
    QRect itemsRect;
    TraitsItemList linkedItems;

    // Copies everything stored and the linked items; empties the layout
    // rectangles; keeps textColor.
    void CopyFrom(const CPlotCard& source);
    void Serialize(tw::ArchiveWriter& ar);
    void Serialize(tw::ArchiveReader& ar);
};

class CPlotBoardData;

// What an undo step of a plot board keeps: the cards (with their text
// colours) and the board's colour and cork picture.
struct PlotBoardUndoState {
    std::vector<std::unique_ptr<CPlotCard>> cards;
    uint32_t backgroundColor = 0;
    int32_t corkboard = 0;
};

class CPlotBoardData {
public:
    using UndoStep = UndoSlot<CPlotBoardData, PlotBoardUndoState>::Step;

    static constexpr int32_t kMagic = 232415;
    // The smallest stored card: three empty strings, four doubles, eight
    // int32, an empty item list and the end byte.
    static constexpr uint64_t kMinCardBytes = 3 + 32 + 32 + 10 + 1;
    static constexpr double kMinWidth = 0.01;
    // The zoom steps of the view and the range a stored zoom is held to.
    static constexpr float kMinZoom = 0.4f;
    static constexpr float kMaxZoom = 2.0f;
    static constexpr uint32_t kNewCardColor = 0xA2F1F7;
    static constexpr uint32_t kDefaultBackground = 0xF6F5F4;
    // What a card shows for an empty title or text. It is never the card's
    // own text: boards from older versions may hold it as their text, and
    // an editor opens empty over it all the same.
    static constexpr const char* kEditHint = "<double-click to edit>";
    static QString ShownText(const QString& field) { return field.isEmpty() ? QString::fromLatin1(kEditHint) : field; }
    static QString EditableText(const QString& field)
    {
        return field == QLatin1String(kEditHint) ? QString() : field;
    }

    enum Handle { LeftEdge, RightEdge, TopEdge, BottomEdge, BottomRight, BottomLeft, TopRight, TopLeft };

    CPlotBoardData();
    ~CPlotBoardData();
    CPlotBoardData(const CPlotBoardData&) = delete;
    CPlotBoardData& operator=(const CPlotBoardData&) = delete;

    QString title;
    float zoom = 1.0f;
    int32_t canvasWidth = 1500, canvasHeight = 1500;
    int32_t canvasUnitsX = 150, canvasUnitsY = 150;
    int32_t textUnit = 10;
    QRect handleRects[8];
    int32_t selected = -1;
    double minHeight = 0.01;
    int32_t locked = 0;
    uint32_t backgroundColor = kDefaultBackground;
    int32_t corkboard = 0;
    int32_t modified = 0;
    CPlotCard dragStart;
    std::vector<std::unique_ptr<CPlotCard>> cards;
    // The part of the canvas in its window, in the cards' units (fractions of
    // the canvas); empty: the whole canvas. New cards look for room there.
    QRectF seen;

    int GetCount() const { return int(cards.size()); }
    CPlotCard* GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? cards[size_t(index)].get() : nullptr;
    }
    CPlotCard* Selected() const { return GetAt(selected); }
    // A card's rectangle in canvas pixels (no scroll offsets).
    QRect CardRect(const CPlotCard& card) const;

    void RemoveAll();

    // --- undo -------------------------------------------------------------------
    // Every command that changes the cards or the board's colours opens an
    // UndoStep first; Undo takes back the latest change (a second Undo, or
    // Redo, brings it again). The selection is left to the caller.
    void ClearUndo() { m_undo.Clear(); }
    void Undo() { m_undo.Undo(*this); }
    void Redo() { m_undo.Redo(*this); }
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    // The cards Undo would bring back; null when there is no undo.
    const std::vector<std::unique_ptr<CPlotCard>>* UndoCards() const
    {
        return m_undo.Kept() ? &m_undo.Kept()->cards : nullptr;
    }
    UndoSlot<CPlotBoardData, PlotBoardUndoState>& Undos() { return m_undo; }
    PlotBoardUndoState CaptureUndo() const;
    bool MatchesUndo(const PlotBoardUndoState& state) const;
    void ExchangeUndo(PlotBoardUndoState& state);
    int& UndoModified() { return modified; }
    // Sizes in canvas pixels. A new card that would overlap another goes to
    // the nearest spot in sight where it overlaps none (see FreeItemSpot).
    void AddCard(const QString& cardTitle, const QString& cardText, int left, int top, int w, int h);
    // With offset (a paste) the copy goes kNewCardStep down and right of the
    // source, and on as a new card does; without (a duplicate dragged away)
    // it stays on the source.
    void AddCardCopy(const CPlotCard& source, bool offset);
    static constexpr double kNewCardStep = 0.01;
    void ClampCard(int index);
    void DragLeftEdge(int index, int left);
    void DragRightEdge(int index, int left);
    void DragTopEdge(int index, int top);
    void DragBottomEdge(int index, int top);
    void ClearHandles();
    // Restacking of the selected card; the selection follows it.
    void BringToFront();
    void SendToBack();
    void BringForward();
    void SendBackward();
    // Removes a card (no undo step; the canvas opens it).
    void RemoveCard(int index);
    // Moves a card not yet on the board off any spot where it would cover another.
    void PlaceWhereSeen(CPlotCard& card) const;
    // A board of its own that draws as this one does (its cards with their
    // text colours; no undo), for drawing on another thread.
    std::unique_ptr<CPlotBoardData> CloneForDrawing() const;

    // The ".plb" body. Loading throws tw::ArchiveError for a short or damaged
    // body; a wrong magic leaves the board empty and reads nothing more. A
    // stored zoom is held to 0.4..2.0 and a card size that is not positive
    // becomes the smallest one.
    void Serialize(tw::ArchiveWriter& ar);
    void Serialize(tw::ArchiveReader& ar);

    // The pictures the file stores: the pixels they take when read back (what
    // an added picture is checked against), and a note naming each one kept
    // as a placeholder.
    uint64_t PicturePixels() const;
    void CollectPlaceholderNotes(QStringList& notes) const;

    // --- drawing (PlotBoardDrawing.cpp) ---------------------------------------------
    // textUnit, canvas size and minHeight for a base text size at the zoom.
    void UpdateGeometry(int baseTextSize);
    void DrawCard(QPainter& dc, int index, int xOffset, int yOffset);
    void DrawSelection(QPainter& dc, int index, int xOffset, int yOffset);
    // The whole canvas at the current geometry: background, cork square of
    // side corkSide (when the picture holds pixels) and every card.
    QImage RenderCanvas(const QImage* cork, int corkSide);
    // The menu font at a character height and weight.
    static QFont CardFont(int pixelHeight, int weight);

private:
    UndoSlot<CPlotBoardData, PlotBoardUndoState> m_undo;
};

// Colour arithmetic of the cards (COLORREF values).
namespace plotcolor {
// Each channel c becomes MulDiv(c, k, 255).
uint32_t Shade(uint32_t color, int k);
int Luma(uint32_t color);
inline bool IsDark(uint32_t color) { return Luma(color) < 143; }
} // namespace plotcolor
