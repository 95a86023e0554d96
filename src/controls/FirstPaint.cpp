#include "controls/FirstPaint.h"

#include <vector>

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
        if (m_painted)
            QTimer::singleShot(0, this, std::move(work));
        else
            m_works.push_back(std::move(work));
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
    void RunAll()
    {
        m_painted = true;
        m_widget->removeEventFilter(this);
        std::vector<std::function<void()>> works;
        works.swap(m_works);
        for (auto& work : works)
            work();
    }

    QWidget* m_widget;
    bool m_painted = false;
    std::vector<std::function<void()>> m_works;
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
