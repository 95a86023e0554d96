/*
 * Shows an image board in a window and edits it: sizes and paints the board, turns presses and
 * drags into moves and resizes of items and strings, and carries out commands such as adding,
 * deleting, restacking and undoing. The contents live in the object Board() returns, while the
 * state kept here is that of the window and the running gesture. A drag runs LButtonDown,
 * MouseMove, LButtonUp, and works from the origin recorded at the press. Commands that may remove
 * what a drag holds call FinishGesture first. Item positions and sizes are fractions of the board
 * width, vertically too; string points are fractions of the strings' own width and height.
 */
#include "documents/BoardCanvas.h"

#include <algorithm>

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include "documents/BrowserDrop.h"
#include "documents/Questions.h"
#include "imaging/PictureBudget.h"
#include "platform/UiHooks.h"

namespace {

// Colours keep red in the lowest byte, so 0x0000FF is pure red; the channels are taken apart here
// because QColor wants them singly.
QColor Q(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The product is formed in 64 bits so that it cannot overflow an int, and adding c / 2 rounds to
// the nearest for non-negative operands: MulDiv(100, 30, 255) is 3127 / 255 = 12, not 11.
int MulDiv(int a, int b, int c)
{
    return int((int64_t(a) * b + c / 2) / c);
}

} // namespace

CBoardCanvas::CBoardCanvas() = default;

void CBoardCanvas::Repaint()
{
    if (callbacks.repaint)
        callbacks.repaint();
}

// The running flag is set even without a callback, because AfterStringMove reads it to decide
// whether the timer has to be started.
void CBoardCanvas::StringTimer(bool on)
{
    Board().m_ropes.m_bRunning = on;
    if (callbacks.stringTimer)
        callbacks.stringTimer(on);
}

// Zeroing the step counter gives the strings a full run of kMaxSettleSteps in OnStringTimer, also
// when the timer was already running. A board without strings starts no timer.
void CBoardCanvas::StartSettling()
{
    CRopeSystem& ropes = Board().m_ropes;
    if (ropes.GetCount() == 0)
        return;
    ropes.m_nStepCounter = 0;
    StringTimer(true);
}

// The status text goes too: with its timer stopped, OnStatusTimer would not come to take it off
// the board.
void CBoardCanvas::StopTimers()
{
    m_strStatus.clear();
    Board().m_ropes.m_bRunning = false;
    if (callbacks.stringTimer)
        callbacks.stringTimer(false);
    if (callbacks.statusTimer)
        callbacks.statusTimer(false);
}

// --- layout and painting -------------------------------------------------------------

void CBoardCanvas::Layout(int clientWidth, int clientHeight)
{
    m_nClientWidth = clientWidth;
    m_nClientHeight = clientHeight;
    CImageBoardData& b = Board();
    // Items leave room for the scroll bar, strings span the whole client width. With a width of
    // 800, a bar of 16 and a height factor of 2, items get 784 by 1600 and strings 800 by 1600.
    // The height follows from the client width, not the client height. The floor of 100 keeps
    // later divisions by these sizes away from zero.
    const int bar = m_bScrollBar ? m_nBarWidth : 0;
    b.m_nWidth = std::max(100, clientWidth - bar);
    b.m_nHeight = std::max(100, clientWidth * m_nHeightFactor);
    b.m_nUnit = m_nUnit;
    b.m_nTextUnit = m_nUnit;
    b.m_nScrollBarWidth = bar;
    b.m_ropes.m_nWidth = std::max(100, clientWidth);
    b.m_ropes.m_nHeight = std::max(100, clientWidth * m_nHeightFactor);
    b.m_ropes.m_nUnit = m_nUnit;
    // A new height changes the scroll range, so the old offset is clamped again and the seen part
    // of the board worked out anew.
    SetScrollOffset(m_nScrollOffset);
}

// The lowest offset allowed, zero or negative: a client height of 600 and a board height of 1600
// give -1000. A board that fits the window, or one without a scroll bar, stays at 0.
int CBoardCanvas::ScrollRange() const
{
    if (!m_bScrollBar)
        return 0;
    return std::min(0, m_nClientHeight - Board().m_nHeight);
}

// The offset is what is added to a board y to get a window y, so it is zero or negative. m_rcSeen
// is measured in board widths: on a board 800 wide, offset -400 and client height 600 give a top
// of 0.5 and a height of 0.75.
void CBoardCanvas::SetScrollOffset(int offset)
{
    m_nScrollOffset = std::clamp(offset, ScrollRange(), 0);
    CImageBoardData& b = Board();
    const double W = std::max(1, b.m_nWidth);
    b.m_rcSeen = QRectF(0, -m_nScrollOffset / W, 1.0, std::max(0, m_nClientHeight) / W);
}

void CBoardCanvas::Paint(QPainter& dc)
{
    CImageBoardData& b = Board();
    dc.fillRect(QRect(0, 0, m_nClientWidth, m_nClientHeight), Q(b.m_crBackground));
    // Laying out at each paint lets a changed unit, height factor or scroll bar take effect
    // without a resize. It also sets m_nTextUnit back to m_nUnit, which is why the labels below
    // set it again before they draw.
    Layout(m_nClientWidth, m_nClientHeight);
    if (b.m_bCorkboard)
        DrawBoardBackground(dc, m_background, b.m_nWidth, b.m_nHeight, 0, m_nScrollOffset);
    // Items are painted in index order, so a higher index lies on top; the hit test in LButtonDown
    // relies on the same order.
    for (int i = 0; i < b.GetCount(); ++i)
        b.DrawItem(dc, i, m_nScrollOffset);
    b.DrawSelection(dc, b.m_nSelected, m_nScrollOffset);
    b.m_ropes.Draw(dc, b.m_ropes.m_nWidth, b.m_ropes.m_nHeight, m_nScrollOffset);

    const uint32_t bg = b.m_crBackground;
    const QPoint centre(m_nClientWidth / 2, m_nClientHeight / 2);
    if (b.GetCount() == 0) {
        // Moves a channel 30/255 of the way to white, so that the label stands out from the
        // background: 100 becomes 100 + 18 = 118, and 255 stays as it is.
        auto raise = [](int c) { return c + MulDiv(255 - c, 30, 255); };
        const uint32_t fill = uint32_t(raise(int(bg & 0xFF))) | uint32_t(raise(int((bg >> 8) & 0xFF))) << 8
                              | uint32_t(raise(int((bg >> 16) & 0xFF))) << 16;
        b.m_nTextUnit = b.BaseTextUnit();
        b.DrawRoundLabel(dc, m_strPlaceholder, centre, fill, bg ^ 0xFFFFFF);
        if (!m_strHint.isEmpty()) {
            const int fh = int(0.9 * b.m_nTextUnit);
            const QFont font = CImageBoardData::TextFont(fh);
            const QFontMetrics fm(font);
            const int width = fm.horizontalAdvance(m_strHint) + fh;
            const QRect box(m_nUnit / 2, m_nClientHeight - m_nHintDistance, width, int(1.8 * fh));
            const uint32_t inv = bg ^ 0xFFFFFF;
            // Three fifths of the inverted colour and two fifths of the background make the hint
            // fainter than the placeholder: on white, each channel comes to 102 instead of 0.
            auto mix = [](int a, int c) { return int(0.6 * a + 0.4 * c); };
            const QColor colour(mix(int(inv & 0xFF), int(bg & 0xFF)), mix(int((inv >> 8) & 0xFF), int((bg >> 8) & 0xFF)),
                                mix(int((inv >> 16) & 0xFF), int((bg >> 16) & 0xFF)));
            dc.save();
            dc.setFont(font);
            dc.setPen(colour);
            dc.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_strHint);
            dc.restore();
        }
    } else if (!m_strStatus.isEmpty()) {
        b.m_nTextUnit = b.BaseTextUnit();
        b.DrawRoundLabel(dc, m_strStatus, centre, 0x0000FF, 0xFFFFFF);
    }
}

// The image is at least 100 pixels each way and takes its height from the width, as the window
// does. When it cannot be allocated the null image is returned, so the caller has to test for
// that.
QImage CBoardCanvas::RenderExport(int width)
{
    CImageBoardData& b = Board();
    const int W = std::max(100, width);
    const int H = std::max(100, width * m_nHeightFactor);
    QImage image(W, H, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    QPainter dc(&image);
    b.m_nUnit = m_nUnit;
    // The export always starts at the top of the board, whatever the window shows.
    b.DrawWhole(dc, W, m_nHeightFactor, &m_background, 0);
    // The painter has to let go of the image before it is handed out.
    dc.end();
    return image;
}

// --- mouse ------------------------------------------------------------------------------

void CBoardCanvas::RecordOrigin()
{
    // ResizeStep measures from this copy and PutBackAtPress restores it. With nothing selected the
    // former origin stays, so it may be used only while an item is held.
    CImageBoardData& b = Board();
    if (const CImageBoardItem* item = b.Selected()) {
        b.m_dragOrigin.x = item->x;
        b.m_dragOrigin.y = item->y;
        b.m_dragOrigin.w = item->w;
        b.m_dragOrigin.h = item->h;
        b.m_dragOrigin.m_dAspect = item->m_dAspect;
    }
}

// m_pressedPoints holds bare pointers into the strings, so it must be emptied before any string
// can be deleted.
void CBoardCanvas::EndGesture()
{
    m_gesture.reset();
    m_pressedPoints.clear();
}

// A drag that returns to the pixel of the press should leave things exactly as they were. The
// anchor went through ToPixel, so computing the position back from it could land a fraction of a
// pixel away; the saved values are written back instead.
void CBoardCanvas::PutBackAtPress(int x, int y)
{
    if (x != m_nPressX || y != m_nPressY)
        return;
    CImageBoardData& b = Board();
    // While a string is dragged m_nHit is HitNone, and m_dragOrigin may then belong to an earlier
    // press; the test keeps it from being written to an item.
    if (CImageBoardItem* item = b.Selected(); item && m_nHit != HitNone) {
        const CImageBoardItem& o = b.m_dragOrigin;
        item->x = o.x;
        item->y = o.y;
        item->w = o.w;
        item->h = o.h;
        item->m_dAspect = o.m_dAspect;
    }
    for (const auto& [point, at] : m_pressedPoints) {
        point->x = at.x();
        point->y = at.y();
    }
}

// The first match wins, in this order: a locked board, a string being placed, a string point, a
// handle of the selected item, an item. Whatever is found here decides what MouseMove will do.
void CBoardCanvas::LButtonDown(int x, int y)
{
    CImageBoardData& b = Board();
    CRopeSystem& ropes = b.m_ropes;
    // A press selects; only what it adds, or what a drag moves, modifies the board.
    m_bDuplicated = 0;
    // Returning before m_bMouseDown is set means that no drag follows a press on a locked board.
    if (b.m_bLocked) {
        b.m_nSelected = -1;
        b.ClearHandles();
        m_strStatus = QString::fromLatin1(kLockedMessage);
        if (callbacks.statusTimer)
            callbacks.statusTimer(true);
        Repaint();
        return;
    }
    ropes.m_attached.clear();
    ropes.m_attachedOffsets.clear();
    // The y on the board rather than in the window: y 100 at offset -400 is 500. Strings and items
    // are tested with it, but the handles with the window y.
    const int by = y - m_nScrollOffset;
    m_bMouseDown = 1;
    m_nHit = HitNone;

    // m_nStringMode is set to 1 by BeginAddString, to 2 by the press that starts the string, to 3
    // here, and back to 0 by LButtonUp. This return comes before EndGesture, so the gesture opened
    // by the first press covers the whole placing.
    if (m_nStringMode == 2) {
        m_nStringMode = 3;   // the press that pins the string's second end: its gesture goes on
        Repaint();
        return;
    }
    // A gesture whose release did not arrive is closed here before the next one opens.
    EndGesture();
    m_gesture.emplace(b);
    m_nPressX = x;
    m_nPressY = y;
    if (m_nStringMode == 1) {
        const double W = ropes.m_nWidth, H = ropes.m_nHeight;
        const int index = ropes.AddRope(x / W, by / H, 5 / W);
        b.m_bModified = 1;
        ropes.m_nSelected = index;
        RopePoint* last = ropes.GetAt(index)->Last();
        last->x = last->px = x / W;
        last->y = last->py = by / H;
        // The far end becomes the dragged point, with no grab offset, so it sits right under the
        // pointer. LButtonUp leaves m_bMouseDown set in mode 2, so the end goes on following the
        // mouse with no button held.
        ropes.m_pDragged = last;
        ropes.m_bDragging = 1;
        ropes.m_dGrabX = ropes.m_dGrabY = 0;
        StartSettling();
        m_nStringMode = 2;
        Repaint();
        return;
    }
    if (ropes.GetCount() > 0) {
        // Strings are tested before items because they are painted over them. Picking one drops
        // the item selection.
        const int picked = ropes.HitTestPoint(x, by);
        if (picked >= 0) {
            if (ropes.m_pDragged)
                m_pressedPoints.push_back({ropes.m_pDragged, QPointF(ropes.m_pDragged->x, ropes.m_pDragged->y)});
            ropes.m_nSelected = picked;
            b.m_nSelected = -1;
            b.ClearHandles();
            Repaint();
            return;
        }
    }
    ropes.m_nSelected = -1;
    const double W = b.m_nWidth;
    if (const CImageBoardItem* item = b.Selected()) {
        // The order must match that of m_rcHandles, since the index found there picks the code
        // here.
        static const int codes[8] = {HitLeft, HitRight, HitTop, HitBottom, HitBottomRight, HitBottomLeft,
                                     HitTopRight, HitTopLeft};
        for (int i = 0; i < 8; ++i) {
            if (!b.m_rcHandles[i].isEmpty() && b.m_rcHandles[i].contains(x, y)) {
                RecordOrigin();
                m_nHit = codes[i];
                // The anchor is the distance from the item's top left corner to the pointer, for a
                // resize as well as for a move. MouseMove takes it off again to find where that
                // corner would be.
                m_nAnchorX = x - ToPixel(W * item->x);
                m_nAnchorY = by - ToPixel(W * item->y);
                Repaint();
                return;
            }
        }
    }
    m_nHit = HitNone;
    b.ClearHandles();
    b.m_nSelected = -1;
    // There is no break: the last box that contains the point belongs to the topmost item.
    for (int i = 0; i < b.GetCount(); ++i)
        if (b.ItemBox(i).contains(x, by))
            b.m_nSelected = i;
    if (const CImageBoardItem* item = b.Selected()) {
        // String ends inside the item's box travel with it. After a picture was added, the first
        // press that gets this far skips this, so the new picture moves without the strings it
        // happened to land on.
        if (!m_bSkipAttach && ropes.GetCount() > 0)
            ropes.AttachEndsInRect(b.ItemBox(b.m_nSelected));
        for (RopePoint* p : ropes.m_attached)
            m_pressedPoints.push_back({p, QPointF(p->x, p->y)});
        RecordOrigin();
        m_nHit = HitMove;
        m_nAnchorX = x - ToPixel(W * item->x);
        m_nAnchorY = by - ToPixel(W * item->y);
    }
    m_bSkipAttach = 0;
    Repaint();
}

// One step is run at once, so the strings follow the pointer without waiting for the timer. Each
// move zeroes the counter, so the settling lasts its full length after the last one.
void CBoardCanvas::AfterStringMove(double x, double y)
{
    CRopeSystem& ropes = Board().m_ropes;
    ropes.NudgeNear(x, y);
    ropes.Step();
    ropes.m_nStepCounter = 0;
    if (!ropes.m_bRunning && ropes.GetCount() > 0)
        StringTimer(true);
}

// dx and dy say where the item's top left corner would be had the whole item been dragged, in
// board widths. Each edge is worked out from that and the origin, not from the previous step, so
// errors do not add up over a drag.
void CBoardCanvas::ResizeStep(int hit, double dx, double dy)
{
    CImageBoardData& b = Board();
    const int index = b.m_nSelected;
    CImageBoardItem* item = b.GetAt(index);
    const CImageBoardItem& o = b.m_dragOrigin;
    // The right edge stays put: from x 0.2 and w 0.3, a pull of 0.1 to the left gives x 0.1 and w
    // 0.2 + 0.3 - 0.1 = 0.4. The position is clamped before the width is derived from it,
    // otherwise the right edge would shift at the board's border. Pulled too far, the item stops
    // 0.01 wide against that edge.
    auto left = [&] {
        item->x = dx;
        b.ClampItemPosition(index);
        item->w = o.x + o.w - item->x;
        if (item->w < 0.01) {
            item->w = 0.01;
            item->x = o.x + o.w - 0.01;
        }
    };
    // From x 0.2 and w 0.3, a pull of 0.1 to the right gives dx 0.3 and w 0.3 + 0.3 - 0.2 = 0.4.
    auto right = [&] {
        item->w = std::max(0.01, dx + o.w - item->x);
        b.ClampItemSize(index);
    };
    auto top = [&] {
        item->y = dy;
        b.ClampItemPosition(index);
        item->h = o.y + o.h - item->y;
        if (item->h < 0.01) {
            item->h = 0.01;
            item->y = o.y + o.h - 0.01;
        }
    };
    auto bottom = [&] {
        item->h = std::max(0.01, dy + o.h - item->y);
        b.ClampItemSize(index);
    };
    // An aspect of 0 would make the division under HitTop fail.
    if (item->m_dAspect == 0)
        item->m_dAspect = 1;
    // The aspect is height over width, and at a corner the width leads: w 0.4 at aspect 0.75 gives
    // h 0.3, replacing the height just dragged. It must therefore run after both edges.
    auto keepAspect = [&] {
        if (item->m_bKeepAspect)
            item->h = std::max(0.01, item->m_dAspect * item->w);
    };
    switch (hit) {
    case HitLeft: left(); break;
    case HitRight: right(); break;
    case HitTop:
        top();
        if (item->m_bKeepAspect)
            item->w = std::max(0.01, item->h / item->m_dAspect);
        break;
    case HitBottom:
        bottom();
        // Pulling the bottom edge stretches a picture on purpose: the new shape becomes the aspect
        // that later corner drags keep.
        if (item->m_nKind == CImageBoardItem::kPicture && item->w != 0)
            item->m_dAspect = item->h / item->w;
        break;
    case HitBottomRight: bottom(); right(); keepAspect(); break;
    case HitBottomLeft: bottom(); left(); keepAspect(); break;
    case HitTopRight: top(); right(); keepAspect(); break;
    case HitTopLeft: top(); left(); keepAspect(); break;
    default: break;
    }
    b.m_bModified = 1;
}

void CBoardCanvas::MouseMove(int x, int y, bool ctrl)
{
    CImageBoardData& b = Board();
    CRopeSystem& ropes = b.m_ropes;
    // The board may have been locked while something was selected; the next move then drops that
    // selection.
    if (b.m_bLocked) {
        if (b.m_nSelected != -1) {
            b.m_nSelected = -1;
            b.ClearHandles();
            Repaint();
        }
        return;
    }
    if (!m_bMouseDown)
        return;
    const int by = y - m_nScrollOffset;
    if (ropes.m_pDragged && ropes.m_bDragging) {
        ropes.DragTo(x, by);
        // The exact points go back before AfterStringMove, so that its step starts from them.
        PutBackAtPress(x, y);
        b.m_bModified = 1;
        AfterStringMove(x, by);
        Repaint();
        return;
    }
    if (m_nHit == HitNone || !b.Selected())
        return;
    const double W = b.m_nWidth;
    const double dx = (x - m_nAnchorX) / W, dy = (by - m_nAnchorY) / W;
    if (m_nHit == HitMove) {
        // A Ctrl drag copies through the shared copy buffer and so replaces what was copied
        // before. m_bDuplicated limits it to one copy per press. The copy is appended last and
        // selected, so the drag carries it on while the source item stays behind.
        if (ctrl && !m_bDuplicated) {
            BoardCopyBuffer().CopyFrom(*b.Selected());
            BoardCopyBufferFull() = true;
            m_bDuplicated = 1;
            if (!BufferFits()) {
                m_nHit = HitNone;   // no copy: the drag ends where it began
                return;
            }
            b.PasteFromBuffer(false);
            b.m_nSelected = b.GetCount() - 1;
        }
        CImageBoardItem* item = b.Selected();
        const double x0 = item->x, y0 = item->y;
        item->x = dx;
        item->y = dy;
        b.ClampItemPosition(b.m_nSelected);
        if (item->x != x0 || item->y != y0 || m_bDuplicated)
            b.m_bModified = 1;
        if (!ropes.m_attached.empty()) {
            // The clamped position is passed on, so the attached ends stop with the item at the
            // board's border.
            ropes.MoveAttached(ToPixel(W * item->x), ToPixel(W * item->y));
            PutBackAtPress(x, y);
            AfterStringMove(x, by);
        }
    } else {
        ResizeStep(m_nHit, dx, dy);
    }
    PutBackAtPress(x, y);
    Repaint();
}

void CBoardCanvas::LButtonUp()
{
    CImageBoardData& b = Board();
    m_bDuplicated = 0;
    b.m_ropes.ReleaseAttached();
    // While a string is being placed, the release of its first press must not let go of the loose
    // end or close the gesture.
    if (m_nStringMode == 1 || m_nStringMode == 2)
        return;
    if (m_nStringMode == 0) {
        b.m_ropes.ReleaseDragged();
        RecordOrigin();
    } else {
        b.m_ropes.ReleaseDragged();
        m_nStringMode = 0;
    }
    m_bMouseDown = 0;
    EndGesture();
}

void CBoardCanvas::LButtonDblClk()
{
    CImageBoardData& b = Board();
    CRopeSystem& ropes = b.m_ropes;
    if (!b.Selected() && ropes.GetAt(ropes.m_nSelected)) {
        CRope* rope = ropes.GetAt(ropes.m_nSelected);
        uint32_t color = rope->m_crColor;
        int size = rope->m_nSize;
        // The dialog works on copies, so a cancelled one leaves the string untouched. An accepted
        // size is held between 10 and 200: 250 is stored as 200.
        if (callbacks.stringDialog && callbacks.stringDialog(color, size)) {
            CImageBoardData::UndoStep step(b);
            rope->m_crColor = color;
            ropes.m_crCurrent = color;
            rope->m_nSize = std::clamp(size, 10, 200);
        }
    } else if (b.Selected()) {
        b.EditItemProperties(b.m_nSelected, callbacks.itemProperties);   // marks the board when accepted
    }
    Repaint();
}

void CBoardCanvas::OnStringTimer()
{
    CRopeSystem& ropes = Board().m_ropes;
    ropes.Step();
    Repaint();
    if (ropes.m_nStepCounter > kMaxSettleSteps)
        StringTimer(false);
}

// The timer is switched off at its first tick, so a message is shown for one interval.
void CBoardCanvas::OnStatusTimer()
{
    if (callbacks.statusTimer)
        callbacks.statusTimer(false);
    m_strStatus.clear();
    Repaint();
}

// --- commands -----------------------------------------------------------------------------

int CBoardCanvas::AddImageFiles(const QStringList& paths, int x, int y)
{
    std::vector<LeftOutFile> leftOut;
    int added = 0;
    // The files are decoded first, off the window thread, and the pictures
    // are added together afterwards (one undo step); stopped, nothing is added.
    const std::vector<DecodedPicture> decoded = LoadPictureFiles(paths, callbacks.readPictures);
    CImageBoardData::UndoStep step(Board());
    for (size_t i = 0; i < decoded.size(); ++i) {
        const QString& path = paths[qsizetype(i)];
        const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
        const DecodedPicture& read = decoded[i];
        // Starts as the decoding error; when the file was decoded but cannot be placed,
        // AddPictureAt puts its own reason here.
        QString why = read.error;
        if (read.picture && AddPictureAt(name, *read.picture, x, y, &why))
            ++added;
        else
            leftOut.push_back({name, why});
    }
    // Closed before the message below, so the undo step is not open while a message box waits for
    // its answer.
    step.Close();
    if (added > 0)
        Repaint();
    if (!leftOut.empty())
        Tell(LeftOutFilesMessage(leftOut));
    return added;
}

void CBoardCanvas::Tell(const QString& text)
{
    if (callbacks.tell)
        callbacks.tell(text);
    else
        tw::ui::messageBox(nullptr, text, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
}

// Tells the user itself when the picture does not fit, so callers just give up.
bool CBoardCanvas::BufferFits()
{
    if (tw::imaging::FitsPictureBudget(Board().FilePicturePixels(), BoardCopyBuffer().m_image))
        return true;
    Tell(tw::imaging::PictureNotAddedMessage(BoardCopyBuffer().m_strPath));
    return false;
}

// Shrinks the caller's picture in place: with a maximum width of 1000, one of 4000 by 3000 becomes
// 1000 by 750. It may already be resized when false is returned for want of room.
bool CBoardCanvas::FitPicture(CISImageEx& picture, QString& why) const
{
    if (picture.IsEmpty() || picture.Width() < 2) {
        why = PictureReadProblem(IMG_OK);
        return false;
    }
    const int nw = std::min(m_nMaxPictureWidth, int(picture.Width()));
    const double ratio = double(picture.Height()) / double(picture.Width());
    // A picture far taller than wide is made as small as the file can store it.
    const QSize size = tw::imaging::StorableSize(QSize(nw, int(std::clamp(nw * ratio, 1.0, 1e9))));
    if (size.width() < 2) {
        why = QStringLiteral("The picture is too narrow for its height to be stored.");
        return false;
    }
    if (picture.Resize(size) != IMG_OK) {
        why = PictureReadProblem(IMG_NO_MEMORY);
        return false;
    }
    // Measured after the resize, because the smaller picture is the one that will be stored.
    if (!tw::imaging::FitsPictureBudget(Board().FilePicturePixels(), picture)) {
        why = tw::imaging::NoRoomForPictureText();
        return false;
    }
    return true;
}

// Centres the picture on a window position, kept off the left and top borders. With `why` the
// reason goes to the caller, which lets AddImageFiles gather all failures into one message;
// without it the user is told here.
bool CBoardCanvas::AddPictureAt(const QString& name, CISImageEx& picture, int x, int y, QString* why)
{
    QString problem;
    if (!FitPicture(picture, problem)) {
        if (why)
            *why = problem;
        else
            Tell(LeftOutFilesMessage({{name, problem}}));
        return false;
    }
    const int cw = m_bWindowExists ? m_nClientWidth : 600;
    const int by = y - m_nScrollOffset;
    const int nw = int(picture.Width()), nh = int(picture.Height());
    const double ratio = double(nh) / double(nw);
    int left = std::max(0, x - nw / 2);
    const int top = std::max(0, by - nh / 2);
    int width = nw, height = nh;
    if (left + nw > cw) {
        // Too wide for the place, the item is narrowed to end 20 pixels before the right border:
        // in a window of 800, a picture 400 wide dropped at x 700 starts at 500 and gets 280, if
        // that is not below the minimum.
        width = cw - left - 20;
        // Near the right edge the item keeps a size that can be seen and
        // picked, and moves left instead.
        const int minimum = std::min(nw, kMinDropWidth);
        if (width < minimum) {
            width = minimum;
            left = std::max(0, cw - 20 - width);
        }
        height = std::max(1, int(width * ratio));
    }
    Board().AddImageItem(name, picture, left, top, width, height);
    m_bSkipAttach = 1;
    return true;
}

bool CBoardCanvas::AddPicture(const QString& name, CISImageEx& picture)
{
    QString problem;
    if (!FitPicture(picture, problem)) {
        Tell(LeftOutFilesMessage({{name, problem}}));
        return false;
    }
    const int cw = m_bWindowExists ? m_nClientWidth : 600;
    const int ch = m_bWindowExists ? m_nClientHeight : 600;
    const int nw = int(picture.Width()), nh = int(picture.Height());
    const double ratio = double(nh) / double(nw);
    int left = std::max(0, cw / 2 - nw / 2);
    const int top = ch / 2 < nh / 2 ? 0 : ch / 2 - nh / 2;
    int width = nw, height = nh;
    // True just when the picture is wider than the window, and left is then 0: 1000 pixels in a
    // window of 600 are shown 580 wide, or at the minimum width if that is larger.
    if (cw < nw + left) {
        width = std::max(std::min(nw, kMinDropWidth), cw - left - 20);
        height = std::max(1, int(width * ratio));
    }
    Board().AddImageItem(name, picture, left, top, width, height);
    m_bSkipAttach = 1;
    return true;
}

void CBoardCanvas::AddNote(const QString& text)
{
    const int cw = m_nClientWidth, ch = m_nClientHeight, u = m_nUnit;
    const int left = std::max(0, cw / 2 - 10 * u);
    const int top = std::max(0, ch / 2 - 5 * u);
    // A note is 20 by 10 units, centred; a window too narrow for that cuts the width to what is
    // left of it.
    const int width = cw < 20 * u + left ? cw - left : 20 * u;
    CImageBoardData& b = Board();
    CImageBoardData::UndoStep step(b);   // the note and what its dialog gave it
    b.AddNoteItem(text, left, top, width, 10 * u);
    Repaint();
    b.EditItemProperties(b.GetCount() - 1, callbacks.itemProperties);
    SelectItem(b.GetCount() - 1);
    step.Close();
    Repaint();
}

void CBoardCanvas::BeginAddString()
{
    m_nStringMode = 1;
    CImageBoardData& b = Board();
    b.ClearHandles();
    b.m_nSelected = -1;
    Repaint();
}

// An index without an item is allowed and leaves nothing selected. Clearing the handles keeps a
// press before the next paint from hitting those of the former item.
void CBoardCanvas::SelectItem(int index)
{
    CImageBoardData& b = Board();
    b.ClearHandles();
    b.m_nSelected = index;
    if (b.GetAt(index))
        RecordOrigin();
}

void CBoardCanvas::DeleteSelected()
{
    CImageBoardData& b = Board();
    if (b.m_bLocked)
        return;
    FinishGesture();   // nothing of what goes is held by a gesture
    const CImageBoardItem* item = b.Selected();
    const bool string = b.m_ropes.GetAt(b.m_ropes.m_nSelected) != nullptr;
    if (!item && !string)
        return;
    QStringList what;
    if (item)
        what << (item->m_nKind == CImageBoardItem::kPicture ? QStringLiteral("picture") : QStringLiteral("note"));
    if (string)
        what << QStringLiteral("string");
    const QString text = QStringLiteral("Delete the selected %1?").arg(what.join(QStringLiteral(" and ")));
    const bool yes = callbacks.ask ? callbacks.ask(text) : AskDefaultNo(nullptr, text);
    if (!yes)
        return;
    CImageBoardData::UndoStep step(b);   // the item and the string go as one step
    // The selection is looked up again instead of using `item`, since the board may have changed
    // while the question was open.
    if (b.Selected()) {
        b.DeleteItem(b.m_nSelected);
        b.m_nSelected = -1;
        b.ClearHandles();
        Repaint();
    }
    CRopeSystem& ropes = b.m_ropes;
    if (ropes.GetAt(ropes.m_nSelected)) {
        ropes.DeleteRope(ropes.m_nSelected);
        ropes.m_nSelected = -1;
        Repaint();
    }
}

// The move returns the item's new index. An unchanged index does not mark the board as modified,
// and a negative one ends with nothing selected.
void CBoardCanvas::Restack(int (CImageBoardData::*move)(int index))
{
    CImageBoardData& b = Board();
    const int from = b.m_nSelected;
    const int to = (b.*move)(from);
    if (to >= 0 && to != from)
        b.m_bModified = 1;
    SelectItem(to);
    Repaint();
}

void CBoardCanvas::BringToFront() { Restack(&CImageBoardData::MoveToFront); }
void CBoardCanvas::SendToBack() { Restack(&CImageBoardData::MoveToBack); }
void CBoardCanvas::BringForward() { Restack(&CImageBoardData::MoveForward); }
void CBoardCanvas::SendBackward() { Restack(&CImageBoardData::MoveBackward); }

bool CBoardCanvas::CopySelected()
{
    const CImageBoardItem* item = Board().Selected();
    if (!item)
        return false;
    BoardCopyBuffer().CopyFrom(*item);
    BoardCopyBufferFull() = true;
    return true;
}

bool CBoardCanvas::PasteFromBuffer()
{
    if (!BoardCopyBufferFull())
        return false;
    CImageBoardData& b = Board();
    if (!BufferFits())
        return false;
    b.PasteFromBuffer(true);
    SelectItem(b.GetCount() - 1);
    Repaint();
    return true;
}

void CBoardCanvas::SetItemColor(uint32_t color)
{
    CImageBoardData& b = Board();
    CRopeSystem& ropes = b.m_ropes;
    // A swatch with nothing selected changes nothing.
    CImageBoardData::UndoStep step(b);
    // With both an item and a string selected, the item takes the colour.
    if (!b.Selected() && ropes.GetAt(ropes.m_nSelected)) {
        ropes.GetAt(ropes.m_nSelected)->m_crColor = color;
        ropes.m_crCurrent = color;
    } else if (CImageBoardItem* item = b.Selected()) {
        item->m_crColor = color;
    }
    step.Close();
    Repaint();
}

// Unlike LButtonUp, this ends a gesture in any string mode, even with a loose end still under the
// pointer. Delete, undo and redo need that, since they may remove the very points and items a drag
// refers to.
void CBoardCanvas::FinishGesture()
{
    CRopeSystem& ropes = Board().m_ropes;
    ropes.ReleaseAttached();
    ropes.ReleaseDragged();
    m_nStringMode = 0;
    m_bMouseDown = 0;   // what the button still held would drag is not moved
    m_nHit = HitNone;
    m_bDuplicated = 0;
    EndGesture();
}

void CBoardCanvas::UndoLast()
{
    FinishGesture();   // a string being placed is the step taken back
    Board().Undo();
    AfterUndo();
}

void CBoardCanvas::RedoLast()
{
    FinishGesture();
    Board().Redo();
    AfterUndo();
}

// The selected item may have another place or size now, so the origin is taken again, and the
// strings settle from where they were put.
void CBoardCanvas::AfterUndo()
{
    RecordOrigin();
    StartSettling();
    Repaint();
}
