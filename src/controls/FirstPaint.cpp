#include "controls/FirstPaint.h"

#include <deque>

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tw {

namespace {

constexpr int kLatestMs = 2000;

// Lives as a child of the widget: holds the works and watches the paints.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("FirstPaintWatch"));
        widget->installEventFilter(this);
        // The first turn of the event loop: a widget not shown then will not paint soon.
        QTimer::singleShot(0, this, [this] {
            if (!m_widget->isVisible())
                RunAll();
        });
        QTimer::singleShot(kLatestMs, this, [this] { RunAll(); });
    }
    void Add(std::function<void()> work)
    {
        if (!m_painted)
            m_works.push_back(std::move(work));
        else if (!m_works.empty())
            m_works.push_back(std::move(work));   // after those still waiting for their turn
        else
            QTimer::singleShot(0, this, std::move(work));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // Runs once this paint has been drawn and flushed to the screen.
            QTimer::singleShot(0, this, [this] { RunAll(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The works run one a turn of the event loop, in the order given: a key
    // pressed meanwhile waits for one of them at most, never for all.
    void RunAll()
    {
        if (m_started)
            return;
        m_started = m_painted = true;
        m_widget->removeEventFilter(this);
        RunNext();
    }
    void RunNext()
    {
        if (m_works.empty())
            return;
        std::function<void()> work = std::move(m_works.front());
        m_works.pop_front();
        if (!m_works.empty())
            QTimer::singleShot(0, this, [this] { RunNext(); });
        work();
    }

    QWidget* m_widget;
    bool m_painted = false;
    bool m_started = false;
    std::deque<std::function<void()>> m_works;
};

} // namespace

void AfterFirstPaint(QWidget* widget, std::function<void()> work)
{
    if (!widget || !work)
        return;
    auto* watch = widget->findChild<FirstPaintWatch*>(QStringLiteral("FirstPaintWatch"), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new FirstPaintWatch(widget);
    watch->Add(std::move(work));
}

} // namespace tw
