#pragma once
// Workers never touch windows: they post what they found to the object that
// asked, by value, and the receiver handles it on its own thread. A post to an
// object that has been destroyed meanwhile is dropped.
#include <any>
#include <functional>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace tw {

// A posted message: an id (the code a window would have received, e.g. 1030)
// and a payload of any copyable type. Receivers override QObject::customEvent
// and test event->type() == PostedMessage::eventType().
class PostedMessage : public QEvent {
public:
    PostedMessage(int id, std::any payload)
        : QEvent(eventType()), m_id(id), m_payload(std::move(payload)) {}
    static QEvent::Type eventType()
    {
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    int id() const { return m_id; }
    const std::any& payload() const { return m_payload; }
    template <typename T> const T* payloadAs() const { return std::any_cast<T>(&m_payload); }

private:
    int m_id;
    std::any m_payload;
};

inline void postMessage(QObject* receiver, int id, std::any payload = {})
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new PostedMessage(id, std::move(payload)));
}

// Runs fn on the receiver's thread; dropped when the receiver is gone.
template <typename F>
void postCall(QObject* receiver, F&& fn)
{
    if (receiver)
        QMetaObject::invokeMethod(receiver, std::forward<F>(fn), Qt::QueuedConnection);
}

} // namespace tw
