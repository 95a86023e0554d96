/*
 * Turns mouse, wheel, key and command input into changes of the bound planner's items. Positions
 * along the axis are kept in columns and converted to pixels with the column width, which depends
 * on the font and the zoom; rows convert through the row height. A press chooses a drag operation
 * or tool action and opens a gesture, moves apply it, and the release adds any new item and closes
 * the gesture as one undo step. Selection and connection ends are held as item indexes, so
 * binding, deleting and undoing must reset or check them. Repaints and notifications go out
 * through optional callbacks.
 */
#include "documents/PlannerCanvas.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QSize>

#include "documents/BrowserDrop.h"
#include "documents/Questions.h"
#include "imaging/PictureBudget.h"
#include "platform/UiHooks.h"

namespace {

// A pixel position from a column product; stored positions can be anything a
// file holds, so keep the result inside what an int and the painter take.
int ToPixel(double v)
{
    // Clamping lets a NaN through, and converting one to int is undefined, so it is caught first.
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -1.0e8, 1.0e8));
}

int RowTop(int row, int rowHeight, int offset, int topMargin)
{
    // Computed in 64 bits with the row held in bounds, so that a wild row from a file cannot
    // overflow. Row 2 of height 20 with offset -15 and top margin 60 gives 85.
    const int64_t top = int64_t(std::clamp(row, -100000, 100000)) * rowHeight + offset + topMargin;
    return int(top);
}

} // namespace

PlannerCanvas::PlannerCanvas() = default;

void PlannerCanvas::Bind(CPlannerData* data)
{
    EndGesture();   // a press under way ends on the planner it began on
    m_bMouseDown = 0;
    // Null selects the canvas' own planner, so there is one to work on. The indexes reset below
    // would point at unrelated items in the new planner.
    m_pData = data ? data : &m_ownData;
    m_nSelected = -1;
    m_nConnectSource = -1;
    m_nConnectTarget = -1;
    m_nDragOp = DragNone;
    UpdateLayout();
}

void PlannerCanvas::SetFontHeight(int menuFontHeight)
{
    // Font heights may come in negative, so the sign is dropped. A height of 12 gives font 13 and
    // rows of 23; one of 8 falls to the minimums, 10 and 18.
    const int a = std::abs(menuFontHeight);
    m_nFontSize = std::max(10, a * 110 / 96);
    m_nRowHeight = std::max(18, a * 190 / 96);
    UpdateLayout();
}

void PlannerCanvas::SetClientSize(int width, int height)
{
    m_nClientWidth = std::max(0, width);
    m_nClientHeight = std::max(0, height);
}

void PlannerCanvas::UpdateLayout()
{
    // Must run again whenever the row height, font size or scale changes. With rows of 23, font 13
    // and scale 1 the margins are 115 and 69 and a column is 26 wide. The width stays at least 1
    // because ColumnFromX divides by it.
    m_nLeftMargin = 5 * m_nRowHeight;
    m_nTopMargin = 3 * m_nRowHeight;
    m_nColumnWidth = std::max(1, int(2 * m_nFontSize * Data().m_dScale));
}

int64_t PlannerCanvas::HorizontalContent() const
{
    const int64_t vbar = tw::FlatScrollBarBase::evenThickness(m_vBar.m_nThickness);
    // One spare column and the vertical bar's thickness are added to the axis. The cap keeps the
    // result within an int however many columns the planner has.
    return std::min<int64_t>(m_nLeftMargin + (int64_t(Data().Columns()) + 1) * m_nColumnWidth + vbar,
                             int64_t(1) << 30);
}

int PlannerCanvas::HorizontalRange() const
{
    // Negative when the content is wider than the window: 1100 pixels in a client of 800 give
    // -300, and the scroll offset then runs from 0 down to -300. Zero or more means nothing to
    // scroll.
    return int(std::max<int64_t>(int64_t(m_nClientWidth) - HorizontalContent(), -(int64_t(1) << 30)));
}

int PlannerCanvas::ColumnX(double column) const
{
    // The scroll offset is added before the product is held to the painter's
    // range, so that the far columns of a long axis land where they are seen.
    return m_nLeftMargin + ToPixel(m_nColumnWidth * column + ScrollX());
}

std::pair<int64_t, int64_t> PlannerCanvas::VisibleColumns(int64_t columns) const
{
    // Starts a column early and ends a few late, so that partly visible columns are included. With
    // margin 115, columns of 26, offset -520 and a client of 800, first is 405 / 26 - 1 = 14 and
    // end is 14 + 31 + 3 = 48, both held to the number of columns.
    const int64_t P = std::max(1, m_nColumnWidth);
    const int64_t first = std::clamp<int64_t>((-int64_t(m_nLeftMargin) - ScrollX()) / P - 1, 0, columns);
    const int64_t end = std::clamp<int64_t>(first + (int64_t(m_nClientWidth) + P - 1) / P + 3, first, columns);
    return {first, end};
}

double PlannerCanvas::ColumnFromX(int x) const
{
    // The inverse of ColumnX, with points left of the axis counted as column 0. Unscrolled, with
    // margin 115 and columns of 26, x 180 is column 2.5.
    return std::max(0, x - ScrollX() - m_nLeftMargin) / double(m_nColumnWidth);
}

// --- geometry -----------------------------------------------------------------------------

QRect PlannerCanvas::GetItemRect(int index) const
{
    const CPlannerItem* item = Data().GetAt(index);
    if (!item)
        return {};
    int left = ColumnX(item->m_dStart);
    int right = ColumnX(item->m_dEnd);
    // Very short items are widened to 8 pixels about their middle so that they stay visible: 100
    // to 104 becomes 98 to 106.
    if (right - left <= 7) {
        const int middle = left + (right - left) / 2;
        left = middle - 4;
        right = middle + 4;
    }
    const int top = RowTop(item->m_nRow, m_nRowHeight, ScrollY(), m_nTopMargin);
    int bottom = top + m_nRowHeight;
    // These two kinds are one row high and equally wide, whatever their end column says.
    if (item->m_nKind == CPlannerItem::Pin || item->m_nKind == CPlannerItem::Label)
        right = left + m_nRowHeight;
    // A picture sets its own size from the item's top left corner. It shrinks with zoom scales
    // below 1 but does not grow above its stored size.
    if (!item->m_picture.IsEmpty()) {
        const double s = std::min(Data().m_dScale, 1.0);
        right = int(item->m_picture.Width() * s + left);
        bottom = int(item->m_picture.Height() * s + top);
    }
    return tw::WRect{left, top, right, bottom}.toQRect();
}

int PlannerCanvas::RowFromPoint(QPoint pt) const
{
    const int d = pt.y() - ScrollY() - m_nTopMargin;
    // The sign is tested before dividing, since integer division rounds toward zero and would turn
    // the strip just above the first row into row 0.
    return d < 0 ? -1 : d / m_nRowHeight;
}

int PlannerCanvas::HitTestBar(int x, int row)
{
    // The search runs through to the end, so where bars overlap the later one in the list wins.
    int hit = -1;
    for (int i = 0; i < Data().GetCount(); ++i) {
        const CPlannerItem* item = Data().GetAt(i);
        if (!item->IsBar() || item->m_nRow != row)
            continue;
        int left = ColumnX(item->m_dStart);
        int right = ColumnX(item->m_dEnd);
        // For hitting, a bar is at least 16 pixels wide, enough to hold its two 8-pixel edge
        // zones.
        if (right - left < 16) {
            const int middle = left + (right - left) / 2;
            left = middle - 8;
            right = middle + 8;
        }
        if (x < left || x > right)
            continue;
        // The part that was hit is coded into the result: the plain index for the body, or the
        // index plus kStartEdge or kEndEdge. Callers get the index back with % kStartEdge, which
        // needs item indexes below kStartEdge.
        hit = x < left + 8 ? kStartEdge + i : (x > right - 8 ? kEndEdge + i : i);
        m_nLastHitLink = item->m_nLinkId;
    }
    return hit;
}

int PlannerCanvas::HitTestShape(QPoint pt, int* row)
{
    int hit = -1;
    for (int i = 0; i < Data().GetCount(); ++i) {
        const CPlannerItem* item = Data().GetAt(i);
        // Uses the hit rectangle stored in the item, not GetItemRect. When nothing is hit, row is
        // left as the caller set it.
        if (!tw::WRect::from(item->m_rcHit).contains(pt))
            continue;
        hit = i;
        if (row)
            *row = item->m_nRow;
        m_nLastHitLink = item->m_nLinkId;
    }
    return hit;
}

// --- operations ---------------------------------------------------------------------------

void PlannerCanvas::MoveItem(int index, double delta, int row)
{
    CPlannerItem* item = Data().GetAt(index);
    if (!item)
        return;
    const double start = item->m_dStart, end = item->m_dEnd;
    const int oldRow = item->m_nRow;
    item->m_dStart += delta;
    if (item->m_dStart < 0)
        item->m_dStart = 0;
    item->m_dEnd += delta;
    // A negative row, as RowFromPoint gives above the first one, or a locked item keeps the row
    // unchanged.
    if (row >= 0 && item->m_nRowLock == 0)
        item->m_nRow = row;
    if (item->m_dEnd < item->m_dStart)
        std::swap(item->m_dStart, item->m_dEnd);
    // Compared with the old values, so a drag that moves nothing does not mark the planner as
    // modified.
    if (item->m_dStart != start || item->m_dEnd != end || item->m_nRow != oldRow)
        Data().m_bModified = 1;
}

void PlannerCanvas::Zoom(bool in)
{
    CPlannerData& data = Data();
    const double scale = data.m_dScale;
    data.m_dScale = in ? std::min(data.m_dScale * 2, CPlannerData::kMaxScale)
                       : std::max(data.m_dScale / 2, CPlannerData::kMinScale);
    // Has to precede HorizontalRange, which measures the content with the new column width.
    m_nColumnWidth = std::max(1, int(2 * m_nFontSize * data.m_dScale));
    const int H = m_hBar.m_nOffset;
    const int R = m_hBar.m_nRange;
    // Keeps the relative scroll position across the zoom: offset -150 in a range of -300 is 0.5,
    // so a new range of -1000 gives -500.
    const double ratio = H < 0 && R < 0 ? double(H) / double(R) : 1.0;
    const int range = HorizontalRange();
    m_hBar.m_nRange = range;
    m_hBar.m_nOffset = std::clamp(H, std::min(range, 0), 0);
    if (ratio > 0 && ratio < 1)
        m_hBar.m_nOffset = std::clamp(int(range * ratio), std::min(range, 0), 0);
    // The zoom is stored with the planner, but is no undo step: it is how the planner is looked at.
    if (data.m_dScale != scale)
        data.m_bModified = 1;
    Repaint();
}

void PlannerCanvas::DeleteSelected()
{
    CPlannerData& data = Data();
    if (const CPlannerItem* item = data.GetAt(m_nSelected)) {
        const QString text = item->m_strCaption.trimmed().isEmpty()
                                 ? QStringLiteral("Delete the selected item?")
                                 : QStringLiteral("Delete the selected item \"%1\"?").arg(item->m_strCaption.left(80));
        const bool yes = callbacks.ask ? callbacks.ask(text) : AskDefaultNo(nullptr, text);
        if (!yes)
            return;
        // Opened only after the user agreed, so a refusal leaves no undo step behind.
        CPlannerData::UndoStep step(data);
        data.m_items.erase(data.m_items.begin() + m_nSelected);
        // After the erase the old index would denote the next item, so it is cleared before anyone
        // is notified.
        m_nSelected = -1;
        step.Close();
        Notify(kNotifySelection, -1);
    }
    Repaint();
}

void PlannerCanvas::CopySelected()
{
    const CPlannerItem* item = Data().GetAt(m_nSelected);
    if (!item)
        return;
    PlannerClipboard& buffer = plannerClipboard();
    buffer.item.CopyFrom(*item);
    buffer.filled = true;
}

void PlannerCanvas::AddFromClipboard(bool paste)
{
    PlannerClipboard& buffer = plannerClipboard();
    if (!buffer.filled)
        return;
    CPlannerItem& b = buffer.item;
    double start = b.m_dStart;
    double end = b.m_dEnd;
    // A paste goes right behind the copied item and moves the buffer along, so that repeated
    // pastes line up: an item from 2 to 5 is pasted at 5 to 8, then at 8 to 11. A duplicate keeps
    // the original position.
    if (paste) {
        const double length = b.m_dEnd - b.m_dStart;
        start = b.m_dEnd;
        end = b.m_dEnd + length;
        b.m_dStart = start;
        b.m_dEnd = end;
    }
    // The copy's picture must fit the file's budget, as every added one.
    if (!tw::imaging::FitsPictureBudget(Data().PicturePixels(), b.m_picture)) {
        Tell(tw::imaging::PictureNotAddedMessage(b.m_strCaption));
        return;
    }
    CPlannerData::UndoStep step(Data());
    CPlannerItem* item = Data().AddItem(b.m_crColor, start, end, b.m_nRow, b.m_nKind);
    if (!b.m_picture.IsEmpty())
        item->m_picture.Copy(b.m_picture);
    // The arrow's target, m_nConnection, is not among the fields carried over.
    item->m_nRowLock = b.m_nRowLock;
    item->m_strCaption = b.m_strCaption;
    item->m_strDescription = b.m_strDescription;
    item->m_nTargetType = b.m_nTargetType;
    item->m_strTarget = b.m_strTarget;
    item->m_nColorTag = b.m_nColorTag;
    item->m_nLinkKind = b.m_nLinkKind;
    item->m_nLinkId = b.m_nLinkId;
    if (paste)
        m_nTool = NoTool;
    // Relies on AddItem appending the new item at the end of the list.
    m_nSelected = Data().GetCount() - 1;
    step.Close();
    PostSelection();
    Repaint();
}

void PlannerCanvas::PasteItem()
{
    AddFromClipboard(true);
}

void PlannerCanvas::DuplicateCopiedItem()
{
    AddFromClipboard(false);
}

void PlannerCanvas::Tell(const QString& text)
{
    if (callbacks.tell)
        callbacks.tell(text);
    else
        tw::ui::messageBox(nullptr, text, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
}

bool PlannerCanvas::InsertPicture(const QString& path, bool centred)
{
    if (path.isEmpty())
        return false;
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    const std::vector<DecodedPicture> decoded = LoadPictureFiles({path}, callbacks.readPictures);
    if (decoded.empty())
        return false;   // stopped
    const DecodedPicture& read = decoded.front();
    if (!read.picture) {
        Tell(LeftOutFilesMessage({{name, read.error}}));
        return false;
    }
    CISImageEx& picture = *read.picture;
    // Reduced before the budget check, so that the picture counts with the size it is stored at.
    picture.Resize(FitPictureWithin(int(picture.Width()), int(picture.Height()), kMaxThumbnail, kMaxThumbnail));
    picture.Sharpen();
    if (!tw::imaging::FitsPictureBudget(Data().PicturePixels(), picture)) {
        Tell(tw::imaging::PictureNotAddedMessage(name));
        return false;
    }

    QPoint at;
    // The centre is that of the area right of the lane labels: margin 115 and a client of 815 give
    // x 465.
    if (centred)
        at = QPoint(m_nLeftMargin + (m_nClientWidth - m_nLeftMargin) / 2, m_nClientHeight / 2);
    else
        at = callbacks.cursorPos ? callbacks.cursorPos() : QPoint(m_nLeftMargin, m_nTopMargin);
    const int row = std::max(0, RowFromPoint(at));
    const int offset = at.x() - ScrollX() - m_nLeftMargin;
    // The item spans kMaxThumbnail pixels at the present zoom, expressed in columns; a point over
    // the labels starts at column 0.
    const double start = std::max(0, offset) / double(m_nColumnWidth);
    const double end = std::max(0, offset + kMaxThumbnail) / double(m_nColumnWidth);
    CPlannerData::UndoStep step(Data());
    CPlannerItem* item = Data().AddItem(PlannerPaletteColor(Data().GetCount()), start, end, row,
                                        CPlannerItem::Thumbnail);
    item->m_picture.TakeOver(picture);
    m_nSelected = Data().GetCount() - 1;
    step.Close();
    PostSelection();
    Repaint();
    return true;
}

void PlannerCanvas::SetTool(int tool)
{
    m_nTool = tool;
    // Forgets an earlier source, so the next press chooses where the arrow starts.
    if (tool == Connect)
        m_nConnectSource = -1;
    Repaint();
}

void PlannerCanvas::SetSelectedColor(uint32_t color)
{
    if (CPlannerItem* item = Data().GetAt(m_nSelected)) {
        CPlannerData::UndoStep step(Data());
        item->m_crColor = color;
        step.Close();
        Repaint();
    }
}

void PlannerCanvas::UndoLast()
{
    // A drag under way is closed as its own step first, so that Undo works on a finished change.
    EndGesture();
    Data().Undo();
    AfterUndo();
}

void PlannerCanvas::RedoLast()
{
    EndGesture();
    Data().Redo();
    AfterUndo();
}

void PlannerCanvas::AfterUndo()
{
    // A press still held drags nothing more.
    m_bMouseDown = 0;
    m_nDragOp = DragNone;
    // Undo may have shortened the list, so the selection is kept only if its index still exists.
    // The connection ends are dropped in any case.
    if (!Data().GetAt(m_nSelected))
        m_nSelected = -1;
    m_nConnectSource = m_nConnectTarget = -1;
    if (m_nTool == Connecting)
        m_nTool = NoTool;
    PostSelection();
    Repaint();
}

void PlannerCanvas::RecordPressed()
{
    // Stores the item as it was at the press, for PutBackAtPress.
    if (const CPlannerItem* item = Data().GetAt(m_nSelected)) {
        m_dPressedStart = item->m_dStart;
        m_dPressedEnd = item->m_dEnd;
        m_nPressedRow = item->m_nRow;
    }
}

void PlannerCanvas::PutBackAtPress(QPoint pt)
{
    // A drag adds up small differences, and MoveItem stops the start at 0, so moving the pointer
    // back need not restore the item by itself. Once the pointer is on the press point again, the
    // recorded values are put back exactly.
    if (pt != m_ptPress)
        return;
    if (CPlannerItem* item = Data().GetAt(m_nSelected)) {
        item->m_dStart = m_dPressedStart;
        item->m_dEnd = m_dPressedEnd;
        item->m_nRow = m_nPressedRow;
    }
}

// --- events -------------------------------------------------------------------------------

void PlannerCanvas::LButtonDown(QPoint pt)
{
    m_bMouseDown = 1;
    m_ptPress = pt;
    m_nSelected = -1;
    m_nGrabRowOffset = 0;
    m_nLastHitLink = 0;
    m_bDuplicated = 0;
    m_bFocusCaption = 0;
    // The scroll bars come first, as they lie over the planner. Clearing m_bMouseDown afterwards
    // keeps the release from finishing an item drag.
    if (m_hBar.OnLButtonDown(pt) || m_vBar.OnLButtonDown(pt, m_vBar.m_rcBar.top)) {
        Repaint();
        m_bMouseDown = 0;
        return;
    }
    // A press selects; what it adds, connects or drags modifies the planner.
    CPlannerData& data = Data();
    const int row = RowFromPoint(pt);
    EndGesture();
    if (pt.x() < m_nLeftMargin) {
        // Only one lane label is edited at a time; LaneEdited sets the marker back to -1.
        if (m_nEditedLane == -1 && row >= 0) {
            m_nEditedLane = row;
            const QRect cell(0, RowTop(row, m_nRowHeight, ScrollY(), m_nTopMargin), m_nLeftMargin, m_nRowHeight);
            if (callbacks.editLane)
                callbacks.editLane(row, cell, data.LaneLabel(row));
        }
        return;
    }
    m_ptMouse = pt;
    if (row < 0)
        return;
    m_gesture.emplace(data);   // to the release: what the press adds, connects or drags is one step
    if (m_nTool == Connecting) {
        MouseMove(pt, false);   // the item under the press is the one the arrow goes to
        m_nTool = NoTool;
        if (CPlannerItem* source = data.GetAt(m_nConnectSource)) {
            const CPlannerItem* target = data.GetAt(m_nConnectTarget);
            // The arrow is stored as the target's id, because indexes shift when items are erased.
            // Releasing no target under the press stores -1, which removes an existing arrow.
            const int32_t connection = target ? target->m_nId : -1;
            if (source->m_nConnection != connection) {
                source->m_nConnection = connection;
                data.m_bModified = 1;
            }
        }
        m_nSelected = data.GetAt(m_nConnectTarget) ? m_nConnectTarget : -1;
        m_nConnectSource = -1;
        Repaint();
        PostSelection();
        return;
    }
    if (m_nTool == PinTool || m_nTool == LabelTool) {
        // Only the place is noted here; LButtonUp creates the pin or label.
        m_nDragRow = row;
        m_dDragAnchor = m_dDragColumn = ColumnFromX(pt.x());
        Repaint();
        Notify(kNotifySelection, -1);
        return;
    }
    int shapeRow = 0;
    // Shapes are tested before bars, so a shape lying over a bar takes the press.
    const int shape = HitTestShape(pt, &shapeRow);
    if (shape >= 0) {
        // Remembers how many rows below its top the shape was grabbed. Grabbed in row 6 with its
        // top in row 4, the offset is 2, and a move to row 9 puts the top in row 7.
        m_nGrabRowOffset = m_nDragRow = row - shapeRow;
        m_dDragAnchor = ColumnFromX(pt.x());
        if (m_nTool == Connect) {
            m_nConnectSource = shape;
            m_nConnectTarget = -1;
            m_nTool = Connecting;
        } else {
            m_nDragOp = DragShape;
            Notify(kNotifySelection, shape);
        }
        m_nSelected = shape;
        RecordPressed();
    } else {
        const int bar = HitTestBar(pt.x(), row);
        m_nDragRow = row;
        const double col = ColumnFromX(pt.x());
        int index = -1;
        // Empty space starts a new bar, except with the Connect tool, which needs an item to start
        // from.
        if (bar < 0) {
            m_dDragAnchor = m_dDragColumn = col;
            if (m_nTool != Connect)
                m_nDragOp = DragNew;
        } else {
            m_dDragAnchor = col;
            index = bar % kStartEdge;
            if (m_nTool == Connect) {
                m_nConnectSource = index;
                m_nConnectTarget = -1;
                m_nTool = Connecting;
            } else {
                m_nSelected = index;
                // The end edge is tested first because its codes also lie above kStartEdge.
                m_nDragOp = bar >= kEndEdge ? DragEnd : (bar >= kStartEdge ? DragStart : DragBar);
                RecordPressed();
            }
        }
        Notify(kNotifySelection, index);
    }
    Repaint();
}

void PlannerCanvas::MouseMove(QPoint pt, bool ctrl)
{
    if (m_hBar.OnMouseMove(pt) || m_vBar.OnMouseMove(pt, m_vBar.m_rcBar.top)) {
        Repaint();
        return;
    }
    CPlannerData& data = Data();
    if (m_nTool == Connecting && data.GetAt(m_nConnectSource)) {
        m_ptMouse = pt;
        int row = 0;
        int target = HitTestShape(pt, &row);
        if (target < 0) {
            // HitTestBar overwrites the last hit link; aiming an arrow at a bar should not, so the
            // value is put back.
            const int keep = m_nLastHitLink;
            const int bar = HitTestBar(pt.x(), RowFromPoint(pt));
            m_nLastHitLink = keep;
            target = bar < 0 ? -1 : bar % kStartEdge;
        }
        // An item cannot be connected to itself.
        m_nConnectTarget = target == m_nConnectSource ? -1 : target;
        Repaint();
        return;
    }
    if (!m_bMouseDown)
        return;
    m_ptMouse = pt;
    const double col = ColumnFromX(pt.x());
    switch (m_nDragOp) {
    case DragNew:
        m_dDragColumn = col;
        Repaint();
        break;
    case DragBar:
    case DragShape: {
        if (!data.GetAt(m_nSelected))
            break;
        // With Ctrl held, the drag leaves the original in place and goes on with a copy, which
        // DuplicateCopiedItem selects. The flag limits this to one copy per press. The copy buffer
        // is overwritten on the way.
        if (ctrl && !m_bDuplicated) {
            CopySelected();
            m_bDuplicated = 1;
            DuplicateCopiedItem();
            break;
        }
        m_dDragColumn = col;
        // Above the first row a bar gets -1 here and so keeps its row in MoveItem, while a shape
        // is held at row 0.
        const int row = m_nDragOp == DragBar ? RowFromPoint(pt) : std::max(0, RowFromPoint(pt) - m_nGrabRowOffset);
        MoveItem(m_nSelected, col - m_dDragAnchor, row);
        // The anchor follows the pointer, so each move adds only the distance since the last one:
        // from 2.5 to 3.0 adds 0.5.
        m_dDragAnchor = col;
        PutBackAtPress(pt);
        Repaint();
        break;
    }
    case DragStart:
        if (CPlannerItem* item = data.GetAt(m_nSelected); item && item->m_dStart != col) {
            item->m_dStart = col;
            // Dragging one edge past the other swaps them, which keeps the start at or before the
            // end.
            if (item->m_dStart > item->m_dEnd)
                std::swap(item->m_dStart, item->m_dEnd);
            PutBackAtPress(pt);
            data.m_bModified = 1;
            Repaint();
        }
        break;
    case DragEnd:
        if (CPlannerItem* item = data.GetAt(m_nSelected); item && item->m_dEnd != col) {
            item->m_dEnd = col;
            if (item->m_dEnd < item->m_dStart)
                std::swap(item->m_dStart, item->m_dEnd);
            PutBackAtPress(pt);
            data.m_bModified = 1;
            Repaint();
        }
        break;
    default:
        break;
    }
}

void PlannerCanvas::LButtonUp()
{
    if (m_bMouseDown) {
        CPlannerData& data = Data();
        CPlannerItem* added = nullptr;
        if (m_nTool == PinTool || m_nTool == LabelTool) {
            // A press on the lane labels or above the rows returned early without setting an
            // anchor, so it must not create an item.
            if (RowFromPoint(m_ptPress) >= 0 && m_ptPress.x() >= m_nLeftMargin) {
                // The tool's number becomes the item's kind, so the values of the two must agree.
                added = data.AddItem(PlannerPaletteColor(data.GetCount()), m_dDragAnchor, m_dDragColumn, m_nDragRow,
                                     m_nTool);
                added->m_strCaption = CPlannerItem::GivenCaption(added->m_nKind);
            }
        } else if (m_nTool != Connecting && m_nDragOp == DragNew) {
            if (m_dDragColumn < m_dDragAnchor)
                std::swap(m_dDragColumn, m_dDragAnchor);
            // A drag under 11 pixels counts as a click and adds nothing. Measured in pixels, the
            // limit feels the same at any zoom: with columns of 26, 0.4 of a column from column 0
            // is 10 pixels and too short, 0.5 is 13 and enough.
            if (ToPixel(m_nColumnWidth * m_dDragColumn) - ToPixel(m_nColumnWidth * m_dDragAnchor) < 11) {
                m_nTool = NoTool;
            } else {
                added = data.AddItem(PlannerPaletteColor(data.GetCount()), m_dDragAnchor, m_dDragColumn, m_nDragRow,
                                     m_nTool);
                // A note's text stays empty: it shows the hint.
                added->m_strCaption = CPlannerItem::GivenCaption(added->m_nKind);
            }
        }
        if (added) {
            data.m_bModified = 1;
            m_bFocusCaption = 1;
            m_nSelected = data.GetCount() - 1;
            PostSelection();
            // A tool serves for one item and is then put away.
            m_nTool = NoTool;
        }
        m_nDragOp = -1;
        // Closed after the new item is complete, so that its creation and caption form a single
        // undo step.
        EndGesture();
        Repaint();
    }
    m_bMouseDown = 0;
    m_hBar.m_bDragging = false;
    m_vBar.m_bDragging = false;
}

void PlannerCanvas::MouseWheel(int delta)
{
    // The wheel scrolls along the time axis, one row height per event whatever the size of delta.
    // The offset is then held between the range and 0.
    m_hBar.m_nOffset += delta > 0 ? m_nRowHeight : -m_nRowHeight;
    m_hBar.m_nOffset = std::clamp(m_hBar.m_nOffset, std::min(m_hBar.m_nRange, 0), 0);
    m_hBar.m_bHover = true;
    Repaint();
}

void PlannerCanvas::LButtonDblClk()
{
    Notify(kNotifyDoubleClick, -1);
}

bool PlannerCanvas::KeyDown(int qtKey, bool ctrl, bool shift)
{
    // Tested before the plain Ctrl+Z below, which would otherwise take Ctrl+Shift+Z as an undo.
    if (ctrl && ((qtKey == Qt::Key_Z && shift) || (qtKey == Qt::Key_Y && !shift))) {
        RedoLast();
        return true;
    }
    if (ctrl && qtKey == Qt::Key_Z) {
        UndoLast();
        return true;
    }
    if (qtKey == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    if (ctrl && qtKey == Qt::Key_C) {
        CopySelected();
        return true;
    }
    if (ctrl && qtKey == Qt::Key_V) {
        // The key counts as handled even when the copy buffer is empty.
        if (plannerClipboard().filled)
            PasteItem();
        return true;
    }
    return false;
}

void PlannerCanvas::LaneEdited(const QString& text)
{
    if (m_nEditedLane >= 0) {
        CPlannerData::UndoStep step(Data());
        Data().SetLaneLabel(m_nEditedLane, text);
    }
    // Reset even if no label was being edited; while it holds a row, LButtonDown opens no other
    // lane.
    m_nEditedLane = -1;
    Repaint();
}

void PlannerCanvas::Repaint() const
{
    if (callbacks.repaint)
        callbacks.repaint();
}

void PlannerCanvas::Notify(int code, int index) const
{
    // Callers pass -1 for no item, and listeners receive kNoIndex instead.
    if (callbacks.notify)
        callbacks.notify(code, index < 0 ? kNoIndex : index);
}
