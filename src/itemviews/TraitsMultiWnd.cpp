/*
 * Connects Qt's widget events to the item logic: a paint lays the items out for the current size
 * and then draws them, left-button events are passed on in widget coordinates, and Delete is the
 * one key not left to QWidget. Results go back to the owner through Post as queued notifications.
 */
#include "itemviews/TraitsMultiWnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "itemviews/TraitsWnd.h"

namespace tw {

CTraitsMultiWnd::CTraitsMultiWnd(QWidget* parent) : NotifyingWidget(parent)
{
    InitSizes(MenuFontPixelHeight());
    // Without tracking, Qt sends moves only while a button is held, and hover could not follow the
    // pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTraitsMultiWnd::~CTraitsMultiWnd() = default;

void CTraitsMultiWnd::paintEvent(QPaintEvent* e)
{
    // Colour and enabled state are read before Layout, so each paint works from the current ones.
    m_crButtonFace = fromQColor(palette().color(QPalette::Button));
    m_bDisabled = !isEnabled();
    Layout(width(), height());
    QPainter p(this);
    Paint(&p, e->rect());
}

void CTraitsMultiWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(e->position().toPoint());
}

void CTraitsMultiWnd::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove(e->position().toPoint());
}

void CTraitsMultiWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(e->position().toPoint());
}

void CTraitsMultiWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDblClk(e->position().toPoint());
}

void CTraitsMultiWnd::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete)
        OnKeyDown(e->key());
    else
        QWidget::keyPressEvent(e);
}

void CTraitsMultiWnd::Post(int code, int id)
{
    postControlNotify(this, code, id);
}

} // namespace tw
