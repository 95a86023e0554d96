#include "itemviews/TraitsWnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include "itemviews/ItemViewHooks.h"

namespace tw {

void postControlNotify(NotifyingWidget* w, int code, int id)
{
    QPointer<NotifyingWidget> target(w);
    QMetaObject::invokeMethod(w, [target, code, id] {
        if (target)
            emit target->notify(code, id);
    }, Qt::QueuedConnection);
}

CTraitsWnd::CTraitsWnd(QWidget* parent) : NotifyingWidget(parent), m_timer(new QTimer(this))
{
    InitSizes(MenuFontPixelHeight());
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CTraitsWnd::~CTraitsWnd() = default;

void CTraitsWnd::paintEvent(QPaintEvent* e)
{
    m_crButtonFace = fromQColor(palette().color(QPalette::Button));
    m_bDisabled = !isEnabled();
    Layout(width(), height());
    QPainter p(this);
    Paint(&p, e->rect());
}

void CTraitsWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(e->position().toPoint());
}

void CTraitsWnd::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove(e->position().toPoint());
}

void CTraitsWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(e->position().toPoint());
}

void CTraitsWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDblClk(e->position().toPoint());
}

void CTraitsWnd::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete)
        OnKeyDown(e->key());
    else
        QWidget::keyPressEvent(e);
}

void CTraitsWnd::wheelEvent(QWheelEvent* e)
{
    OnMouseWheel(e->angleDelta().y());
}

void CTraitsWnd::Post(int code, int id)
{
    postControlNotify(this, code, id);
}

void CTraitsWnd::StartFlashTimer(int ms)
{
    m_timer->start(ms);
}

void CTraitsWnd::StopFlashTimer()
{
    m_timer->stop();
}

TraitsEditResult CTraitsWnd::RunEditor(const TraitsEditRequest& request)
{
    return itemviews::runItemDictionaryEditor(this, request);
}

bool CTraitsWnd::PickColor(COLORREF& color)
{
    return itemviews::pickColor(this, color);
}

} // namespace tw
