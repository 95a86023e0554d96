#pragma once
// The plot board canvas: shows one board (its own until the view binds its
// document's board), paints it double-buffered with two flat scroll bars,
// and lets the writer select, move, Ctrl-duplicate and resize cards, add a
// card by double-click, edit titles and texts in place and open a chip's
// linked item. Deleting asks first; opening a chip's note goes through the
// platform opener and only for a web address or an existing non-executable
// file. The card clipboard belongs to this window. Window thread only.
#include <optional>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "controls/FlatScrollBar.h"
#include "controls/InplaceEdit.h"
#include "documents/PlotBoardData.h"

class CPlotBoardWnd : public QWidget {
    Q_OBJECT
public:
    explicit CPlotBoardWnd(QWidget* parent = nullptr);
    ~CPlotBoardWnd() override;

    static constexpr const char* kEmptyHint = "<double-click to add card>";

    CPlotBoardData& Board() { return *board; }
    void Bind(CPlotBoardData* target);
    // The text size at zoom 1.0; lineStep follows it.
    void SetTextSizes(int textSize);
    int BaseTextSize() const { return baseTextSize; }
    int LineStep() const { return lineStep; }
    void ResetScroll();
    int HorizontalOffset() const { return hScroll.m_nOffset; }
    int VerticalOffset() const { return vScroll.m_nOffset; }

    // The commands of the view.
    void AddCardAtCenter();
    // Deletes the selected card without asking (nothing on a locked board).
    void DeleteSelected();
    void EditAt(const QPoint& clientPoint);
    void CopySelected();
    void Paste();
    // Undo and Redo of the board's latest change (they wait while a drag is under way).
    void UndoLast();
    void RedoLast();
    // Loads "corkboard.jpg" when the board wants the cork picture, frees it otherwise.
    void UpdateBackground();
    // Asks for a file and writes the whole canvas as a picture; a failed write is reported.
    void ExportAsImage();
    // The picture the export writes (at the current zoom).
    QImage RenderExport();
    bool HasCorkPicture() const { return !corkPicture.isNull(); }
    // Commits an open in-place editor (before a save).
    void EndEditing();
    // The text of an open editor put into its card for a recovery copy,
    // touching no modified state; returns what takes it out again (empty
    // when no editor holds anything new).
    std::function<void()> PutOpenEditForCopy();
    bool IsEditing() const { return !editWindow.isNull(); }
    tw::CInplaceEdit* EditWindow() const { return editWindow.data(); }
    bool ClipboardFull() const { return clipboardFull != 0; }

signals:
    // The board changed through the mouse, the keys or a command.
    void changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Repaint();
    void SnapVertical();
    void LayoutBars();
    void OpenChip(const CPlotCard& card, const QPoint& clientPoint);
    void OnEditFinished(const QString& text);
    void DrawHint(QPainter& dc);
    // After an undo or a redo: a selection the cards no longer have is dropped.
    void AfterUndo();
    int CorkSide() const;

    CPlotBoardData* board;
    CPlotBoardData ownBoard;
    int dragging = 0;
    int dragMode = 0;
    int grabX = 0, grabY = 0;
    QPointer<tw::CInplaceEdit> editWindow;
    int baseTextSize = 10;
    int lineStep = 18;
    int duplicated = 0;
    // The undo step of the drag under way (from the press to the release) and
    // where the press was, in canvas pixels: a drag back there leaves the card
    // as it was.
    std::optional<CPlotBoardData::UndoStep> dragStep;
    QPoint pressPoint;
    CPlotCard clipboardCard;
    int clipboardFull = 0;
    QImage corkPicture;
    int editCard = -1;
    int editTitle = 0;
    tw::FlatHScrollBar hScroll;
    tw::FlatVScrollBar vScroll;
};
