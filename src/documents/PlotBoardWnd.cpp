/*
 * Shows a board in a scrolled widget and turns mouse, wheel and keys into changes to it. Scroll
 * offsets run from 0 down to negative values, so a canvas position is the widget position minus
 * the offset. Painting computes the pixel geometry and leaves hit rectangles in the cards and
 * handles, which later presses and double clicks test. A drag or a text edit is recorded by an
 * UndoStep, and Repaint() signals the view. An in-place editor is tied to its card by index, and
 * its text reaches the card through OnEditFinished().
 */
#include "documents/PlotBoardWnd.h"

#include <utility>

#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QWheelEvent>

#include "controls/InplaceEdit.h"
#include "controls/PictureExport.h"
#include "core/UserDiffData.h"
#include "documents/PlotBoardDoc.h"
#include "imaging/ISImageEx.h"
#include "navigation/LinkTarget.h"
#include "navigation/ProjectHost.h"
#include "platform/UiHooks.h"

namespace {

QColor ToQ(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Mixes channel by channel and rounds: white and black at 0.5 give 127.5 + 0.5, so 128 in each
// channel.
uint32_t Blend(uint32_t a, uint32_t b, double weightOfA)
{
    auto ch = [&](int shift) {
        const double v = ((a >> shift) & 0xFF) * weightOfA + ((b >> shift) & 0xFF) * (1.0 - weightOfA);
        return uint32_t(std::clamp(int(v + 0.5), 0, 255)) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

} // namespace

// The board pointer starts at ownBoard, and Bind() returns to it for null, so the methods use it
// untested.
CPlotBoardWnd::CPlotBoardWnd(QWidget* parent) : QWidget(parent), board(&ownBoard)
{
    setObjectName(QStringLiteral("plotCanvas"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    vScroll.m_bShowAlways = true;
}

CPlotBoardWnd::~CPlotBoardWnd()
{
    // The editor may still signal while the widget is torn down; OnEditFinished() must not run
    // then.
    if (editWindow)
        editWindow->disconnect(this);
}

void CPlotBoardWnd::Bind(CPlotBoardData* target)
{
    dragStep.reset();   // a drag under way ends on the board it began on
    dragging = 0;
    board = target ? target : &ownBoard;
    editCard = -1;
    update();
}

void CPlotBoardWnd::SetTextSizes(int textSize)
{
    baseTextSize = std::max(1, textSize);
    // One wheel step is 1.8 text heights in whole pixels: size 15 gives 15 + 12 = 27.
    lineStep = baseTextSize + baseTextSize * 80 / 100;
    update();
}

void CPlotBoardWnd::ResetScroll()
{
    hScroll.m_nOffset = 0;
    vScroll.m_nOffset = 0;
    update();
}

// The signal has the view refresh its commands; where their states can't have changed, update() is
// enough.
void CPlotBoardWnd::Repaint()
{
    update();
    emit changed();
}

// --- drawing ----------------------------------------------------------------------------------

int CPlotBoardWnd::CorkSide() const
{
    if (corkPicture.isNull() || corkPicture.width() <= 10)
        return 0;
    const double ratio = double(corkPicture.height()) / double(corkPicture.width());
    // Zoom is not part of this, so the cork keeps its size while the cards grow: 100 units at size
    // 16 with a ratio of 0.5 would give 3200.
    return int(board->canvasUnitsY * baseTextSize / ratio);
}

void CPlotBoardWnd::LayoutBars()
{
    // Geometry comes first, as both ranges are measured by canvasWidth. The horizontal bar's
    // height is taken off the vertical range, so the end of the canvas can scroll clear of that
    // bar.
    board->UpdateGeometry(baseTextSize);
    const int barHeight = tw::FlatScrollBarBase::evenThickness(hScroll.m_nThickness);
    // The canvas is square: both bars measure it by its width.
    vScroll.SetRange(height() - barHeight, board->canvasWidth);
    vScroll.Layout(0, width());
    hScroll.SetRange(width(), board->canvasWidth);
    hScroll.Layout(0, height());
    const double cw = std::max(1, board->canvasWidth), ch = std::max(1, board->canvasHeight);
    // The visible part as fractions of the canvas: offset -300 and a window 600 wide on a canvas
    // of 1200 give left 0.25 and width 0.5.
    board->seen = QRectF(-hScroll.m_nOffset / cw, -vScroll.m_nOffset / ch, width() / cw,
                         std::max(0, height() - barHeight) / ch);
}

// Paints into a buffer and copies it in one go, which avoids flicker. Layers go bottom up:
// background, cork, cards in list order, selection, hint, bars. Zoom or text size may have changed
// since the last paint, so UpdateGeometry() comes before the cork and the cards.
void CPlotBoardWnd::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_RGB32);
    if (buffer.isNull())
        return;
    {
        QPainter dc(&buffer);
        dc.fillRect(rect(), ToQ(board->backgroundColor));
        board->UpdateGeometry(baseTextSize);
        const int x = hScroll.m_nOffset, y = vScroll.m_nOffset;
        if (const int side = CorkSide(); side > 0)
            dc.drawImage(QRect(x, y, side, side), corkPicture);
        for (int i = 0; i < board->GetCount(); ++i)
            board->DrawCard(dc, i, x, y);
        if (board->Selected())
            board->DrawSelection(dc, board->selected, x, y);
        if (board->GetCount() == 0)
            DrawHint(dc);
        LayoutBars();
        vScroll.Draw(&dc, 0, width());
        hScroll.Draw(&dc, 0, height());
    }
    QPainter p(this);
    p.drawImage(0, 0, buffer);
}

void CPlotBoardWnd::DrawHint(QPainter& dc)
{
    const QString hint = QString::fromLatin1(kEmptyHint);
    const bool dark = plotcolor::IsDark(board->backgroundColor);
    const QFont font = CPlotBoardData::CardFont(baseTextSize, 400);
    dc.setFont(font);
    const int w = QFontMetrics(font).horizontalAdvance(hint);
    const QPoint c = rect().center();
    QRect box(c.x() - w / 2 - baseTextSize, c.y() - w / 2 - baseTextSize, w + 2 * baseTextSize,
              w + 2 * baseTextSize);
    const uint32_t ink = dark ? 0xFFFFFF : 0x000000;
    dc.fillRect(box, ToQ(Blend(ink, board->backgroundColor, 0.5)));
    dc.fillRect(box.adjusted(2, 2, -2, -2), ToQ(Blend(ink, board->backgroundColor, 0.1)));
    dc.setPen(dark ? QColor(255, 255, 255) : QColor(70, 70, 70));
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, hint);
}

// --- mouse and keys -----------------------------------------------------------------------------

void CPlotBoardWnd::SnapVertical()
{
    // The offset is zero or less and % keeps its sign, so this moves back toward the top: -70 with
    // a step of 27 becomes -54.
    if (lineStep > 0)
        vScroll.m_nOffset -= vScroll.m_nOffset % lineStep;
}

// Tests from the top layer down: bars, then the selected card's handles, then the cards. A hit on
// a handle or card opens dragStep, which stays open until the release so that the whole drag is
// one undo step.
void CPlotBoardWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    dragStep.reset();
    dragging = 1;
    duplicated = 0;
    // A press only selects; the board is modified by what the drag changes.
    LayoutBars();
    const QPoint pt = e->position().toPoint();
    if (vScroll.OnLButtonDown(pt, 0)) {
        SnapVertical();
        dragging = 0;
        Repaint();
        return;
    }
    if (hScroll.OnLButtonDown(pt)) {
        dragging = 0;
        Repaint();
        return;
    }
    // Canvas position: 100 at offset -300 is 400. Handles are stored in widget coordinates and
    // tested with pt, cards with P.
    const QPoint P(pt.x() - hScroll.m_nOffset, pt.y() - vScroll.m_nOffset);
    dragMode = 0;
    if (CPlotCard* card = board->Selected()) {
        // Modes 1 to 4 are edges, 6 to 9 corners, and 5 below is a move. Edges are tested first
        // and win where the handles of a small card overlap.
        static constexpr struct { CPlotBoardData::Handle slot; int mode; } order[] = {
            {CPlotBoardData::LeftEdge, 1}, {CPlotBoardData::RightEdge, 2}, {CPlotBoardData::TopEdge, 3},
            {CPlotBoardData::BottomEdge, 4}, {CPlotBoardData::BottomRight, 6}, {CPlotBoardData::BottomLeft, 7},
            {CPlotBoardData::TopRight, 8}, {CPlotBoardData::TopLeft, 9},
        };
        for (const auto& h : order) {
            if (board->handleRects[h.slot].contains(pt)) {
                dragMode = h.mode;
                const QRect r = board->CardRect(*card);
                // The grab point is measured from the card's top-left corner, also for right and
                // bottom handles. A card at 200 pressed at 500 gives 300; with the pointer at 520
                // mouseMoveEvent() gets left = 220, which holds the 20 pixels of travel.
                grabX = P.x() - r.left();
                grabY = P.y() - r.top();
                board->dragStart.x = card->x;
                board->dragStart.y = card->y;
                board->dragStart.width = card->width;
                board->dragStart.height = card->height;
                pressPoint = P;
                dragStep.emplace(*board);
                Repaint();
                return;
            }
        }
    }
    board->selected = -1;
    board->ClearHandles();
    // No break: the last hit is the card painted last, so the one on top.
    for (int i = 0; i < board->GetCount(); ++i)
        if (board->CardRect(*board->GetAt(i)).contains(P))
            board->selected = i;
    if (CPlotCard* card = board->Selected()) {
        board->dragStart.x = card->x;
        board->dragStart.y = card->y;
        board->dragStart.width = card->width;
        board->dragStart.height = card->height;
        dragMode = 5;
        const QRect r = board->CardRect(*card);
        grabX = P.x() - r.left();
        grabY = P.y() - r.top();
        pressPoint = P;
        dragStep.emplace(*board);
    }
    Repaint();
}

void CPlotBoardWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    if (vScroll.OnMouseMove(pt, 0)) {
        SnapVertical();
        update();
        return;
    }
    if (hScroll.OnMouseMove(pt)) {
        update();
        return;
    }
    if (dragging != 1 || dragMode <= 0 || !board->Selected())
        return;
    board->UpdateGeometry(baseTextSize);
    const QPoint P(pt.x() - hScroll.m_nOffset, pt.y() - vScroll.m_nOffset);
    const int left = P.x() - grabX;
    const int top = P.y() - grabY;
    const int index = board->selected;
    switch (dragMode) {
    case 5:
        // Ctrl makes one copy per press, however many moves follow. The selection is read again
        // afterwards, as adding a card may change it.
        if ((e->modifiers() & Qt::ControlModifier) && !duplicated) {
            board->AddCardCopy(*board->Selected(), false);   // part of the drag's undo step
            duplicated = 1;
        }
        if (CPlotCard* card = board->Selected()) {
            card->x = double(left) / board->canvasWidth;
            card->y = double(top) / board->canvasHeight;
            board->ClampCard(board->selected);
        }
        break;
    case 1: board->DragLeftEdge(index, left); break;
    case 2: board->DragRightEdge(index, left); break;
    case 3: board->DragTopEdge(index, top); break;
    case 4: board->DragBottomEdge(index, top); break;
    case 6: board->DragBottomEdge(index, top); board->DragRightEdge(index, left); break;
    case 7: board->DragBottomEdge(index, top); board->DragLeftEdge(index, left); break;
    case 8: board->DragTopEdge(index, top); board->DragRightEdge(index, left); break;
    case 9: board->DragTopEdge(index, top); board->DragLeftEdge(index, left); break;
    default: break;
    }
    // Back where it was pressed: the card is as it was (no pixel rounding).
    if (CPlotCard* card = board->Selected(); card && P == pressPoint) {
        // Whole pixels would lose the fraction: 0.2502 on a canvas 1000 wide is pixel 250, which
        // would come back as 0.25 and count as a change.
        card->x = board->dragStart.x;
        card->y = board->dragStart.y;
        card->width = board->dragStart.width;
        card->height = board->dragStart.height;
    }
    board->modified = 1;   // the drag's step keeps the mark only when the board changed
    Repaint();
}

void CPlotBoardWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging = 0;
    vScroll.m_bDragging = false;
    hScroll.m_bDragging = false;
    duplicated = 0;
    dragStep.reset();   // one undo step when the drag changed the board, none otherwise
    if (const CPlotCard* card = board->Selected()) {
        board->dragStart.x = card->x;
        board->dragStart.y = card->y;
        board->dragStart.width = card->width;
        board->dragStart.height = card->height;
    }
    Repaint();
}

// Qt sends a press before the double click, so the card under the pointer is already selected
// here. Without one, a new card is centred on the pointer: size 16 gives 320 by 160, and its
// corner is held at 0 or more.
void CPlotBoardWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pt = e->position().toPoint();
    if (!board->Selected()) {
        board->UpdateGeometry(baseTextSize);
        const int w = 20 * baseTextSize, h = 10 * baseTextSize;
        const int left = std::max(0, pt.x() - w / 2 - hScroll.m_nOffset);
        const int top = std::max(0, pt.y() - h / 2 - vScroll.m_nOffset);
        board->AddCard(QString(), QString(), left, top, w, h);   // it shows the hint until typed into
        Repaint();
        return;
    }
    EditAt(pt);
    dragging = 0;
}

void CPlotBoardWnd::wheelEvent(QWheelEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    const int delta = e->angleDelta().y();
    if (delta == 0)
        return;
    LayoutBars();
    // Scrolling up raises the offset toward 0, the top; m_nRange is the lower end. One event is
    // one step, whatever its delta.
    vScroll.m_nOffset += delta > 0 ? lineStep : -lineStep;
    if (vScroll.m_nOffset < vScroll.m_nRange)
        vScroll.m_nOffset = vScroll.m_nRange;
    if (vScroll.m_nOffset > 0)
        vScroll.m_nOffset = 0;
    vScroll.m_bHover = true;
    update();
    e->accept();
}

void CPlotBoardWnd::leaveEvent(QEvent*)
{
    if (vScroll.m_bHover || hScroll.m_bHover) {
        vScroll.m_bHover = hScroll.m_bHover = false;
        update();
    }
}

void CPlotBoardWnd::keyPressEvent(QKeyEvent* e)
{
    // With an editor open the board's keys are off, or Del could delete the card being typed in.
    if (editWindow) {
        QWidget::keyPressEvent(e);
        return;
    }
    // Ctrl+Shift+Z has to be tested before Ctrl+Z, which would match it as well.
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_C) {
        CopySelected();
        update();
    } else if (ctrl && e->key() == Qt::Key_V) {
        Paste();
    } else if (ctrl && (e->key() == Qt::Key_Y || (e->key() == Qt::Key_Z && (e->modifiers() & Qt::ShiftModifier)))) {
        RedoLast();
    } else if (ctrl && e->key() == Qt::Key_Z) {
        UndoLast();
    } else if (e->key() == Qt::Key_Delete) {
        if (board->Selected() &&
            tw::ui::messageBox(this, QStringLiteral("Delete selected plot card?"), QString(), tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2) ==
                tw::ui::IDYES)
            DeleteSelected();
    } else {
        QWidget::keyPressEvent(e);
    }
}

// --- editing and chips ------------------------------------------------------------------------

void CPlotBoardWnd::EditAt(const QPoint& q)
{
    // The point is in widget coordinates, like the rectangles DrawCard() left in the card. Title
    // is tested first, then text, then the chip band; a point outside all three does nothing.
    CPlotCard* card = board->Selected();
    if (!card)
        return;
    const int t = board->textUnit;
    if (card->titleRect.contains(q)) {
        const int u = int(t * 1.2);
        auto* edit = new tw::CInplaceEdit(this);
        edit->m_bNumeric = false;
        edit->m_bSelectAll = true;
        edit->m_nLimitText = 0;
        edit->m_crText = card->textColor;
        edit->m_crBack = card->color;
        editCard = board->selected;
        editTitle = 1;
        editWindow = edit;
        connect(edit, &tw::CInplaceEdit::finished, this, [this](int, const QString& text) { OnEditFinished(text); });
        edit->BeginEditCentered(card->titleRect.adjusted(0, int(u / 5.0 + 0.5), 0, 0), this,
                                CPlotBoardData::EditableText(card->title),
                                CPlotBoardData::CardFont(u, 600));
        return;
    }
    if (!card->textRect.isEmpty() && card->textRect.contains(q)) {
        const int grow = int(t * 0.25 + 0.5);
        auto* edit = new tw::CInplaceEdit(this);
        edit->m_bNumeric = false;
        edit->m_bSelectAll = false;
        edit->m_nLimitText = 0;
        edit->m_ptClick = q - card->textRect.topLeft();
        edit->m_crText = card->textColor;
        edit->m_crBack = card->color;
        editCard = board->selected;
        editTitle = 0;
        editWindow = edit;
        connect(edit, &tw::CInplaceEdit::finished, this, [this](int, const QString& text) { OnEditFinished(text); });
        edit->BeginEditMultiline(card->textRect.adjusted(-grow, 0, grow, 0), this,
                                 CPlotBoardData::EditableText(card->text),
                                 CPlotBoardData::CardFont(t, 400));
        return;
    }
    if (card->itemsRect.contains(q))
        OpenChip(*card, q);
}

void CPlotBoardWnd::OpenChip(const CPlotCard& card, const QPoint& q)
{
    // Chips that didn't fit have an empty rectangle and are passed over. The first hit ends the
    // search: a link id with extra1 0 opens in the project, extra1 2 or 3 opens the note as a
    // link, and other items do nothing.
    for (int i = 0; i < card.linkedItems.GetSize(); ++i) {
        if (!card.linkedItems.items[size_t(i)].rect.contains(q))
            continue;
        TraitsItem item;
        card.linkedItems.GetItem(i, &item);
        if (item.linkId != 0 && item.extra1 == 0) {
            projectHost()->OpenItemByLinkKey(item.linkId, CPlotBoardDoc::kProjectKind);
        } else if (item.extra1 == 2 || item.extra1 == 3) {
            OpenLinkFromFile(this, item.note);   // the note comes from the file
        }
        return;
    }
}

void CPlotBoardWnd::OnEditFinished(const QString& text)
{
    if (CPlotCard* card = board->GetAt(editCard)) {
        QString& field = editTitle ? card->title : card->text;
        // Compared in the form the editor was given, so closing it untouched leaves the stored
        // text alone and adds no undo step.
        if (CPlotBoardData::EditableText(field) != text) {
            CPlotBoardData::UndoStep step(*board);
            field = text;
        }
    }
    editCard = -1;
    editWindow = nullptr;
    Repaint();
}

// Puts the typed text into the card for the time of a copy, with the editor left open and no undo
// step. The returned function puts the old text back; it holds a pointer into the card, so it has
// to run while the card exists. An empty function means nothing was changed.
std::function<void()> CPlotBoardWnd::PutOpenEditForCopy()
{
    CPlotCard* card = editWindow ? board->GetAt(editCard) : nullptr;
    if (!card)
        return {};
    QString* field = editTitle ? &card->title : &card->text;
    const QString text = editWindow->text();
    if (CPlotBoardData::EditableText(*field) == text)
        return {};
    QString old = std::exchange(*field, text);
    return [field, old = std::move(old)] { *field = old; };
}

void CPlotBoardWnd::EndEditing()
{
    if (!editWindow)
        return;
    tw::CInplaceEdit* edit = editWindow;
    // The text is read and the signal cut before hiding, since hiding could make the editor finish
    // by itself and commit twice. With deleteLater() a call from within the editor's own events
    // can still return.
    const QString text = edit->text();
    edit->disconnect(this);
    edit->hide();
    edit->deleteLater();
    OnEditFinished(text);
}

// --- commands ---------------------------------------------------------------------------------

void CPlotBoardWnd::AddCardAtCenter()
{
    board->UpdateGeometry(baseTextSize);
    const int left = std::max(0, width() / 2 - hScroll.m_nOffset - 10 * baseTextSize);
    const int top = std::max(0, height() / 2 - vScroll.m_nOffset - 5 * baseTextSize);
    board->AddCard(QString(), QString(), left, top, 20 * baseTextSize, 10 * baseTextSize);
    Repaint();
}

void CPlotBoardWnd::DeleteSelected()
{
    if (!board->Selected() || board->locked)
        return;
    CPlotBoardData::UndoStep step(*board);
    board->RemoveCard(board->selected);
    board->selected = -1;
    board->ClearHandles();
    // Closed before Repaint(), whose signal makes the view ask CanUndo().
    step.Close();
    Repaint();
}

void CPlotBoardWnd::CopySelected()
{
    if (const CPlotCard* card = board->Selected()) {
        clipboardCard.CopyFrom(*card);
        clipboardFull = 1;
    }
}

void CPlotBoardWnd::Paste()
{
    if (clipboardFull) {
        setFocus(Qt::OtherFocusReason);
        board->AddCardCopy(clipboardCard, true);
    }
    Repaint();
}

void CPlotBoardWnd::UndoLast()
{
    board->Undo();
    AfterUndo();
}

void CPlotBoardWnd::RedoLast()
{
    board->Redo();
    AfterUndo();
}

void CPlotBoardWnd::AfterUndo()
{
    // The restored board may have no card at the old index. The handles come back with the next
    // paint.
    if (!board->Selected())
        board->selected = -1;
    board->ClearHandles();
    UpdateBackground();   // the board's colours may have come back
    Repaint();
}

// Loads the cork once and keeps it until the board turns it off. If loading fails the picture
// stays null, so the plain background shows and the next call tries again.
void CPlotBoardWnd::UpdateBackground()
{
    if (!board->corkboard) {
        corkPicture = QImage();
    } else if (corkPicture.isNull()) {
        const QString path = CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"))
                                 .FindDataFile(QStringLiteral("corkboard.jpg"));
        CISImageEx picture;
        if (!path.isEmpty() && picture.Load(path) == IMG_OK)
            corkPicture = picture.AsQImage().copy();
    }
    update();
}

namespace {

// The whole canvas of a board at a base text size, as the export writes it.
QImage DrawBoardPicture(CPlotBoardData& board, int baseTextSize, const QImage& cork, int corkSide)
{
    board.UpdateGeometry(baseTextSize);
    return board.RenderCanvas(&cork, corkSide);
}

} // namespace

// Drawn from a clone, because drawing at offset 0 would overwrite the hit rectangles of the board
// on screen.
QImage CPlotBoardWnd::RenderExport()
{
    return DrawBoardPicture(*board->CloneForDrawing(), baseTextSize, corkPicture, CorkSide());
}

void CPlotBoardWnd::ExportAsImage()
{
    QString name = board->title;
    // Characters that a Windows file name can't hold are dropped: "Act 1: Start?" becomes "Act 1
    // Start".
    name.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")));
    // Drawn, encoded and written on a worker from a copy of the board (a large
    // board at zoom 2 takes seconds).
    std::shared_ptr<CPlotBoardData> copy = board->CloneForDrawing();
    // Everything is captured by value, with the cork's side worked out here, so the worker touches
    // neither the widget nor a board that is being edited meanwhile.
    ExportPictureAs(this, name + QStringLiteral(".png"),
                    [copy, cork = corkPicture, side = CorkSide(), base = baseTextSize] {
                        return DrawBoardPicture(*copy, base, cork, side);
                    },
                    true);
    update();
}
