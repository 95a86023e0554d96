/*
 * Supplies what the item cloud needs from its window: wheel input, a one-shot flash timer, the
 * editor and colour dialogs, and queued delivery of notifications.
 */
#include "itemviews/TraitsWnd.h"

#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include "itemviews/ItemViewHooks.h"

namespace tw {

void postControlNotify(NotifyingWidget* w, int code, int id)
{
    // The call runs later from the event loop, after the mouse or key handler has returned, so a
    // slot may change the list or open a dialog. The QPointer turns null if the widget is gone by
    // then.
    QPointer<NotifyingWidget> target(w);
    QMetaObject::invokeMethod(w, [target, code, id] {
        if (target)
            emit target->notify(code, id);
    }, Qt::QueuedConnection);
}

CTraitsWnd::CTraitsWnd(QWidget* parent) : ItemWidget<TraitsCloud>(parent), m_timer(new QTimer(this))
{
    // Each start gives one OnTimer call; a longer flash has to start the timer again.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CTraitsWnd::~CTraitsWnd() = default;

void CTraitsWnd::wheelEvent(QWheelEvent* e)
{
    OnMouseWheel(e->angleDelta().y());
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
