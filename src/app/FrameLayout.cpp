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
#include <QTabBar>
#include <QStatusBar>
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
// A bottom pane gets what it needs to be of use (its contents' least height)
// even above its share, up to this much of the window: the documents keep
// the larger part.
constexpr int kBottomUsablePercent = 35;
// Of the room the documents and the bottom panes share, the panes (with
// their tabs) take at most this part: the documents keep half as much again.
constexpr int kBottomRoomPercent = 40;
// Bottom panes side by side share the width by these first widths, none
// narrower than a quarter of the window.
constexpr int kBottomLeastWidthPercent = 25;

QRect availableArea(const QWidget* w)
{
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, kFirstWidth, kFirstHeight);
}

bool sidePane(Qt::DockWidgetArea area)
{
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

// A bottom pane's contents' least height is a wish the sharing below honours
// as far as it can, never a limit: on a small screen the documents keep the
// larger part.
void softenLeastHeight(QDockWidget* dock)
{
    QWidget* contents = dock->widget();
    if (contents && contents->sizePolicy().verticalPolicy() != QSizePolicy::Ignored)
        contents->setSizePolicy(contents->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
}

// The least height a pane is of use at: its title and its contents' least height.
int usableHeight(QDockWidget* dock)
{
    softenLeastHeight(dock);
    const QWidget* contents = dock->widget();
    return dock->minimumSizeHint().height() + (contents ? contents->minimumSizeHint().height() : 0);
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
    SharePanes(PaneSharing::Fitted);
}

void CMainFrame::KeepOnScreen()
{
    const QRect area = availableArea(this);
    const QRect frame = frameGeometry();
    if (frame.width() > area.width() || frame.height() > area.height() ||
        !QGuiApplication::screenAt(frame.center()))
        FitToScreen();
}

void CMainFrame::SharePanes(PaneSharing how)
{
    if (m_paneWish.empty()) {
        // The first sizes, or (after a restored layout) the sizes it gave.
        const int h = std::max(1, QFontInfo(menuBar()->font()).pixelSize());
        const std::pair<QDockWidget*, int> first[] = {
            {m_wndLeftBar, 240}, {m_wndProperties, 200}, {m_wndOutput, AssistantPaneHeight(h)},
            {m_wndAiDock, AssistantPaneHeight(h)}, {m_wndWordMemory, WordBoardHeight(h)}};
        for (const auto& entry : first) {
            QDockWidget* const dock = entry.first;
            int wish = entry.second;
            if (m_panesFromLayout && dock->isVisible() && !dock->isFloating()) {
                // A restored size too small to be of use is not the user's wish.
                const bool side = sidePane(dockWidgetArea(dock));
                const int restored = side ? dock->width() : dock->height();
                if (restored >= (side ? 60 : usableHeight(dock)))
                    wish = restored;
            }
            m_paneWish[dock] = std::max(wish, 60);
            dock->installEventFilter(this);
            if (!dock->property("sharedOnShow").toBool()) {
                dock->setProperty("sharedOnShow", true);
                connect(dock, &QDockWidget::visibilityChanged, this, [this, dock](bool visible) {
                    if (visible && !m_sharingPanes && m_layoutReady && !sidePane(dockWidgetArea(dock)))
                        QTimer::singleShot(0, this, [this] { SharePanes(PaneSharing::BottomPaneShown); });
                });
                if (auto* lazy = qobject_cast<CLazyPane*>(dock))
                    connect(lazy, &CLazyPane::contentsMade, this, [this, dock] {
                        if (!sidePane(dockWidgetArea(dock))) {
                            softenLeastHeight(dock);
                            if (m_layoutReady)
                                QTimer::singleShot(0, this, [this] { SharePanes(PaneSharing::ContentsMade); });
                        }
                    });
            }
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
            // Tabbed panes have their tabs on top of that.
            int usable = usableHeight(dock);
            if (!tabifiedDockWidgets(dock).isEmpty())
                usable += DockTabsHeight();
            usable = std::min(usable, height() * kBottomUsablePercent / 100);
            // Contents just made raise a pane that is too low for them, nothing more.
            const int share = how == PaneSharing::ContentsMade ? dock->height()
                                                                : std::min(wish, height() * kBottomPercent / 100);
            heights << std::max(share, usable);
        }
    }
    // The bottom panes share one height (side by side, or tabbed together
    // with their tabs below them): the tallest of them holds.
    int bottom = heights.isEmpty() ? 0 : *std::max_element(heights.begin(), heights.end());
    bool capped = false;
    // The documents keep half as much again as the bottom panes of the room
    // the two share: on a low window (a large scale factor) a pane's least
    // height gives way before the chapter does. The heights asked for hold
    // the tabs of tabbed panes, and so does the room.
    if (!down.isEmpty() && isVisible() && centralWidget()) {
        // The room is read off the window, from the documents' top to the
        // status bar: while the window is being resized, and for a pane
        // tabbed behind another, a pane's own height is one of the past.
        const int top = centralWidget()->mapTo(this, QPoint(0, 0)).y();
        const QStatusBar* status = statusBar();
        const int end = status && status->isVisible() ? status->y() : height();
        const int room = end - top;
        if (room > 0) {
            const int most = std::max(std::min(bottom, room * kBottomRoomPercent / 100), std::min(bottom, 60));
            capped = most < bottom;
            bottom = most;
        }
    }
    for (int& h : heights)
        h = bottom;
    m_sharingPanes = true;
    // A pane shown or made at the bottom leaves the side panes as they are.
    const bool bottomOnly = how == PaneSharing::BottomPaneShown || how == PaneSharing::ContentsMade;
    if (!across.isEmpty() && !bottomOnly)
        resizeDocks(across, widths, Qt::Horizontal);
    bool change = false;
    for (qsizetype i = 0; i < down.size(); ++i)
        change = change || down[i]->height() < heights[i] || (capped && down[i]->height() > heights[i]);
    if (!down.isEmpty() && (how != PaneSharing::ContentsMade || change))
        resizeDocks(down, heights, Qt::Vertical);
    if (how == PaneSharing::Fitted || how == PaneSharing::BottomPaneShown)
        ShareBottomWidths(down);
    m_sharingPanes = false;
    m_lastFrameSize = size();
}

int CMainFrame::DockTabsHeight() const
{
    int tabs = 0;
    for (const QTabBar* bar : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isVisible())
            tabs = std::max(tabs, bar->height());
    return tabs;
}

void CMainFrame::ShareBottomWidths(const QList<QDockWidget*>& bottom)
{
    // One pane of each group of tabbed panes: the one shown.
    QList<QDockWidget*> columns;
    QList<int> wishes;
    for (QDockWidget* dock : bottom) {
        if (!dock->isVisible())
            continue;
        bool counted = false;
        for (QDockWidget* other : tabifiedDockWidgets(dock))
            counted = counted || columns.contains(other);
        if (counted)
            continue;
        columns << dock;
        wishes << (dock == m_wndWordMemory ? 500 : 800);
    }
    if (columns.size() < 2)
        return;
    int total = 0;
    for (int w : wishes)
        total += w;
    QList<int> widths;
    const int least = width() * kBottomLeastWidthPercent / 100;
    for (int w : wishes)
        widths << std::max(least, w * width() / total);
    resizeDocks(columns, widths, Qt::Horizontal);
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
    // The layout applies sizes later, so only a resize while the button that
    // took a separator is down counts as the user's choice: not one while a
    // click elsewhere (a tab, a dialog's button) happens to change a pane.
    if (event->type() == QEvent::Resize && !m_sharingPanes && size() == m_lastFrameSize && isVisible() &&
        m_draggingSeparator && QGuiApplication::mouseButtons() != Qt::NoButton) {
        auto* dock = qobject_cast<QDockWidget*>(watched);
        auto it = dock ? m_paneWish.find(dock) : m_paneWish.end();
        if (it != m_paneWish.end() && !dock->isFloating()) {
            const QSize now = static_cast<QResizeEvent*>(event)->size();
            it->second = sidePane(dockWidgetArea(dock)) ? now.width() : now.height();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::event(QEvent* event)
{
    // The separators between the panes are the window's own: a press that
    // reaches the window itself takes one.
    if (event->type() == QEvent::MouseButtonPress)
        m_draggingSeparator = true;
    else if (event->type() == QEvent::MouseButtonRelease)
        m_draggingSeparator = false;
    return QMainWindow::event(event);
}

