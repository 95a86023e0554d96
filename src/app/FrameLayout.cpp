// The main window's size and the share of room between the panes and the
// documents. Every size comes from the screen the window is on, so the window
// fits a small screen and a large scale factor, and the documents keep the
// larger part however often the window is shrunk and enlarged.
#include <algorithm>

#include <QDockWidget>
#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "app/MainFrame.h"
#include "app/Panes.h"

namespace {

constexpr int kFirstWidth = 1280;
constexpr int kFirstHeight = 860;
constexpr int kScreenPercent = 90;
// Below this size (a small screen, or a large scale factor) the window takes
// the whole screen: every pixel goes to the documents.
constexpr int kSmallScreenWidth = 1200;
constexpr int kSmallScreenHeight = 800;
// The most of the window one pane takes: a side pane a fifth of the width, a
// bottom pane under a third of the height.
constexpr int kSidePercent = 20;
constexpr int kBottomPercent = 30;

QRect availableArea(const QWidget* w)
{
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, kFirstWidth, kFirstHeight);
}

bool sidePane(Qt::DockWidgetArea area)
{
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

} // namespace

void CMainFrame::FitToScreen()
{
    QRect area = availableArea(this);
    const bool small = area.width() < kSmallScreenWidth || area.height() < kSmallScreenHeight;
    if (small) {
        // The whole screen less the frame: the platform's once the window has
        // shown, else a title bar and borders of the style's size.
        const QWindow* w = windowHandle();
        if (w && isVisible()) {
            area = area.marginsRemoved(w->frameMargins());
        } else {
            const int border = std::max(2, style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
            const int title = std::max(20, style()->pixelMetric(QStyle::PM_TitleBarHeight));
            area = area.marginsRemoved(QMargins(border, title + border, border, border));
        }
    }
    const int percent = small ? 100 : kScreenPercent;
    const QSize size(std::min(kFirstWidth, area.width() * percent / 100),
                     std::min(kFirstHeight, area.height() * percent / 100));
    m_layoutReady = true;
    // The frame (title bar, borders) is not known before the window shows;
    // the client area is centred and kept inside the available area.
    QRect r(QPoint(0, 0), size);
    r.moveCenter(area.center());
    r.moveTopLeft(QPoint(std::max(area.left(), r.left()), std::max(area.top(), r.top())));
    if (small) {
        setGeometry(r);   // the client area itself: the window manager fits its frame
    } else {
        resize(size);
        move(r.topLeft());
    }
    SharePanes();
}

void CMainFrame::KeepOnScreen()
{
    const QRect area = availableArea(this);
    const QRect frame = frameGeometry();
    if (frame.width() > area.width() || frame.height() > area.height() ||
        !QGuiApplication::screenAt(frame.center()))
        FitToScreen();
}

void CMainFrame::SharePanes()
{
    if (m_paneWish.empty()) {
        // The first sizes, or (after a restored layout) the sizes it gave.
        const int h = std::max(1, QFontInfo(menuBar()->font()).pixelSize());
        const std::pair<QDockWidget*, int> first[] = {
            {m_wndLeftBar, 240}, {m_wndProperties, 200}, {m_wndOutput, AssistantPaneHeight(h)},
            {m_wndAiDock, AssistantPaneHeight(h)}, {m_wndWordMemory, WordBoardHeight(h)}};
        for (const auto& [dock, size] : first) {
            int wish = size;
            if (m_panesFromLayout && dock->isVisible() && !dock->isFloating())
                wish = sidePane(dockWidgetArea(dock)) ? dock->width() : dock->height();
            m_paneWish[dock] = std::max(wish, 60);
            dock->installEventFilter(this);
        }
        m_panesFromLayout = false;
    }
    QList<QDockWidget*> across, down;
    QList<int> widths, heights;
    for (const auto& [dock, wish] : m_paneWish) {
        if (!dock || dock->isFloating() || dock->isHidden())
            continue;
        const Qt::DockWidgetArea where = dockWidgetArea(dock);
        if (where == Qt::NoDockWidgetArea)
            continue;
        if (sidePane(where)) {
            across << dock;
            widths << std::min(wish, width() * kSidePercent / 100);
        } else {
            down << dock;
            heights << std::min(wish, height() * kBottomPercent / 100);
        }
    }
    m_sharingPanes = true;
    if (!across.isEmpty())
        resizeDocks(across, widths, Qt::Horizontal);
    if (!down.isEmpty())
        resizeDocks(down, heights, Qt::Vertical);
    m_sharingPanes = false;
    m_lastFrameSize = size();
}

void CMainFrame::RestoredPaneLayout()
{
    // The restored sizes become the wishes once the restored layout is in place.
    m_paneWish.clear();
    m_panesFromLayout = true;
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!m_layoutReady)
        return;
    // After the layout has taken the new size.
    QTimer::singleShot(0, this, [this] {
        if (size() != m_lastFrameSize)
            SharePanes();
    });
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A pane resized while the window keeps its size: the user moved a
    // splitter, and that size is the pane's wish from now on.
    // The layout applies sizes later, so only a resize while a mouse button is
    // down (a splitter drag) counts as the user's choice.
    if (event->type() == QEvent::Resize && !m_sharingPanes && size() == m_lastFrameSize && isVisible() &&
        QGuiApplication::mouseButtons() != Qt::NoButton) {
        auto* dock = qobject_cast<QDockWidget*>(watched);
        auto it = dock ? m_paneWish.find(dock) : m_paneWish.end();
        if (it != m_paneWish.end() && !dock->isFloating()) {
            const QSize now = static_cast<QResizeEvent*>(event)->size();
            it->second = sidePane(dockWidgetArea(dock)) ? now.width() : now.height();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
