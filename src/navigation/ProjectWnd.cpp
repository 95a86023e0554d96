/*
 * Draws the known projects as a scrolling grid of tiles and turns Qt's mouse, wheel and menu
 * events into calls on the ProjectTiles base, which keeps the selection and the scroll offset. The
 * codes the base returns go through post(), which emits them as notify after the event handler has
 * ended. The offset lives twice, in m_ScrollOffset and in the bar's m_nOffset: syncBar() carries
 * the first to the second, and the handlers copy it back when the bar has moved. Paint() is shared
 * by the window and by ColorAt(), and it brings the bar up to date on each pass.
 */
#include "navigation/ProjectWnd.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "controls/DrawHelpers.h"
#include "core/UserDiffData.h"
#include "imaging/NamedImageCache.h"
#include "platform/UiHooks.h"

namespace {

// Both the data file's name and the cache key, so Find and Add in the constructor must go on using
// the same string.
const QString kPicture = QStringLiteral("default.png");

// Blends a 32-bit picture over the given ground into a 24-bit one, which Paint can draw without
// alpha. Other depths are copied unchanged.
void flatten(const CISImageEx& source, CISImageEx& target, tw::COLORREF ground)
{
    if (source.BitsPerPixel() == 32) {
        target.Create(source.Width(), source.Height(), 24);
        target.Fill(ground);
        target.AlphaBlendAt(source, 0, 0, 1.0);
    } else {
        target.Copy(source);
    }
}

} // namespace

CProjectWnd::CProjectWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProjectTiles"));
    setMouseTracking(true);
    // Qt no longer clears the background, so Paint must cover the whole rectangle itself; its
    // first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetMenuFontHeight(QFontInfo(tw::menuFont()).pixelSize());
    NamedImageCache& cache = AppImageCache();
    // A cached picture was added after scaling, so it is taken as it is and not resized again.
    if (const CISImageEx* cached = cache.Find(kPicture)) {
        m_DefaultThumb.Copy(*cached);
    } else {
        const CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"));
        const QString path = data.FindDataFile(kPicture);
        m_DefaultThumb.m_bPngAlpha = true;
        if (!path.isEmpty())
            m_DefaultThumb.Load(path, IMGTYPE_PNG_ALPHA);
        if (!m_DefaultThumb.IsEmpty() && m_DefaultThumb.Height() > 0) {
            // The width follows the picture's proportions: 400 x 200 at a thumbnail height of 100
            // becomes 200 x 100. The height test above keeps the division from zero.
            const int h = std::max(1, ThumbnailHeight());
            const int w = std::max(1, int(h * double(m_DefaultThumb.Width()) / double(m_DefaultThumb.Height())));
            m_DefaultThumb.Resize(QSize(w, h));
            cache.Add(m_DefaultThumb, kPicture, 0);
        }
    }
    // One copy for each ground a tile can have, since soft edges blended over one colour would
    // show a fringe on the other. The colours are read here only, so later changes to them do not
    // reach the thumbnails.
    if (!m_DefaultThumb.IsEmpty()) {
        flatten(m_DefaultThumb, m_ThumbNormal, m_BackColor);
        flatten(m_DefaultThumb, m_ThumbSelected, m_SelectedColor);
    }
}

// Queued, so the parent reacts once the mouse handler is done. With this as the context object, Qt
// drops calls still waiting when the window is destroyed.
void CProjectWnd::post(const std::vector<int>& notes)
{
    for (int n : notes)
        QMetaObject::invokeMethod(this, [this, n] { emit notify(n); }, Qt::QueuedConnection);
}

void CProjectWnd::syncBar()
{
    const int range = ScrollRange(width(), height(), BarWidth());
    m_ScrollBar.m_nOffset = m_ScrollOffset;
    // With a height of 600 and a range of -200 the bar gets 600 for the view and 800 for the
    // content.
    m_ScrollBar.SetRange(height(), height() - range);
    ClampOffset(width(), height(), BarWidth());
    // Written a second time because ClampOffset may have changed m_ScrollOffset.
    m_ScrollBar.m_nOffset = m_ScrollOffset;
    m_ScrollBar.Layout(0, width());
}

void CProjectWnd::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    tw::CMemDC2 mem(&target, rect());
    Paint(*mem);
}

void CProjectWnd::Paint(QPainter& p)
{
    const int w = width(), h = height(), b = BarWidth();
    p.fillRect(rect(), tw::toQColor(m_BackColor));
    ComputeMargin(w, b);
    QFont font = tw::menuFont();
    font.setPixelSize(m_TextHeight);
    p.setFont(font);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
    for (int i = 0; i < Count(); ++i) {
        const QRect tile = TileRect(i, w, b);
        if (tile.bottom() < 0)
            continue;
        // Ending the loop here relies on tile tops that never decrease as the index grows.
        if (tile.top() > h)
            break;
        const bool selected = i == m_Selection;
        if (selected)
            p.fillRect(tile, tw::toQColor(m_SelectedColor));
        const QRect area = ThumbnailArea(tile);
        const bool isNew = m_Paths[i] == QStringLiteral("NEW");
        const CISImageEx& thumb = selected ? m_ThumbSelected : m_ThumbNormal;
        if (!isNew && !thumb.IsEmpty() && thumb.BitsPerPixel() == 24) {
            thumb.Draw(p, QPoint(area.left() + (area.width() - int(thumb.Width())) / 2,
                                 area.top() + (area.height() - int(thumb.Height())) / 2));
        } else if (isNew || thumb.IsEmpty()) {
            // The second fill is 2 pixels smaller on each side, which leaves the first one as a
            // frame.
            const QRect box = PlaceholderRect(area);
            p.fillRect(box, tw::toQColor(0x404040));
            p.fillRect(box.adjusted(2, 2, -2, -2), tw::toQColor(isNew ? 0xFFFFFF : 0xFFE0C5));
        }
        QRect text = tile.adjusted(m_TextHeight / 2, m_TextHeight / 2, -m_TextHeight / 2, -m_TextHeight / 2);
        const QRect measured = p.fontMetrics().boundingRect(text, flags, m_Titles[i]);
        // Puts the title at the tile's bottom: with a bottom of 200 and a measured height of 30
        // the top moves to 170. The fill that follows covers any part of the thumbnail behind a
        // long title.
        text.setTop(text.bottom() - measured.height());
        p.fillRect(text, tw::toQColor(selected ? m_SelectedColor : m_BackColor));
        p.setPen(selected ? Qt::black : Qt::white);
        p.drawText(text, flags, m_Titles[i]);
    }
    syncBar();
    m_ScrollBar.Draw(&p, 0, w);
}

QColor CProjectWnd::ColorAt(QPoint pt)
{
    QImage img(size(), QImage::Format_RGB32);
    QPainter p(&img);
    Paint(p);
    p.end();
    return img.pixelColor(pt);
}

void CProjectWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // The bar must know the present size and offset before it decides whether the press is its
        // own.
        syncBar();
        const bool took = m_ScrollBar.OnLButtonDown(pt, 0);
        if (took)
            m_ScrollOffset = m_ScrollBar.m_nOffset;
        LButtonDown(pt.x(), pt.y(), width(), BarWidth(), took);
        update();
    } else if (event->button() == Qt::RightButton) {
        // The base sees the press before the menu opens, because ShowMenu works on m_Selection.
        // The posted codes can arrive while the menu is still open, as its exec runs an event
        // loop.
        post(RButtonDown(pt.x(), pt.y(), width(), BarWidth()));
        update();
        ShowMenu(mapToGlobal(pt));
    }
}

void CProjectWnd::ShowMenu(QPoint global)
{
    setFocus();
    if (!IsProjectTile(m_Selection))
        return;   // both commands are about a project's file
    const int chosen = [&] {
        if (m_RunMenu)
            return m_RunMenu(global);
        QMenu menu(this);
        menu.addAction(QStringLiteral("Remove"))->setData(ID_REMOVE);
        menu.addAction(QStringLiteral("Go to Folder"))->setData(ID_GO_TO_FOLDER);
        QAction* a = menu.exec(global);
        // A menu closed without a choice returns null, which becomes command 0 and does nothing.
        return a ? a->data().toInt() : 0;
    }();
    if (chosen == ID_REMOVE) {
        post({RemoveRequest()});
    } else if (chosen == ID_GO_TO_FOLDER) {
        const QString path = GetSelectedPath();
        // Takes whichever separator comes last: "/home/a/book" is cut at 7 and gives "/home/a/". A
        // path without a separator (-1) or with only a leading one (0) opens nothing.
        const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        if (cut > 0)
            tw::ui::openExternal(this, path.left(cut) + u'/');
    }
}

void CProjectWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_ScrollBar.OnMouseMove(event->position().toPoint(), 0)) {
        m_ScrollOffset = m_ScrollBar.m_nOffset;
        update();
    }
}

void CProjectWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    post(LButtonUp());
    m_ScrollBar.m_bDragging = false;
    update();
}

// Qt sends this in place of the second press, so LButtonDown does not run again, while the release
// that follows still reaches LButtonUp.
void CProjectWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        post(LButtonDblClk());
}

void CProjectWnd::wheelEvent(QWheelEvent* event)
{
    Wheel(event->angleDelta().y(), width(), height(), BarWidth());
    m_ScrollBar.m_bHover = true;
    update();
}

void CProjectWnd::leaveEvent(QEvent*)
{
    m_ScrollBar.m_bHover = false;
    update();
}

void CProjectWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's menu opens with the right button press; the keyboard's at the centre.
    if (event->reason() == QContextMenuEvent::Keyboard)
        ShowMenu(mapToGlobal(rect().center()));
    event->accept();
}
