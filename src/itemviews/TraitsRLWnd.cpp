/*
 * Puts the tag row behind a Qt widget: paint events refresh the state, run Layout and draw, while
 * mouse and key events are forwarded to the row's handlers. Those handlers hit-test the rectangles
 * that the last paint's Layout stored.
 */
#include "itemviews/TraitsRLWnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "itemviews/TraitsWnd.h"

namespace tw {

CTraitsRLWnd::CTraitsRLWnd(QWidget* parent) : NotifyingWidget(parent)
{
    InitSizes(MenuFontPixelHeight());
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Qt does not clear the background for an opaque widget, so Layout has to start with a fill
    // over the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTraitsRLWnd::~CTraitsRLWnd() = default;

void CTraitsRLWnd::paintEvent(QPaintEvent* e)
{
    m_crButtonFace = fromQColor(palette().color(QPalette::Button));
    m_bDisabled = !isEnabled();
    Layout(width(), height());
    QPainter p(this);
    Paint(&p, e->rect());
}

void CTraitsRLWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(e->position().toPoint());
}

void CTraitsRLWnd::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove(e->position().toPoint());
}

void CTraitsRLWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(e->position().toPoint());
}

void CTraitsRLWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDblClk(e->position().toPoint());
}

void CTraitsRLWnd::keyPressEvent(QKeyEvent* e)
{
    // Other keys go to QWidget, which ignores most of them so that the parent can handle them.
    if (e->key() == Qt::Key_Delete)
        OnKeyDown(e->key());
    else
        QWidget::keyPressEvent(e);
}

void CTraitsRLWnd::Post(int code, int id)
{
    postControlNotify(this, code, id);
}

} // namespace tw
