#include "controls/JobWait.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "core/Thread.h"

namespace tw {

namespace {

// Between two looks at the job; short against the 100 ms a window may stall.
constexpr int kPollMs = 5;

class JobThread : public CThread {
public:
    JobThread(const std::function<void(JobProgress&)>& job, JobProgress& progress) : m_job(job), m_progress(progress) {}
    ~JobThread() override { StopAndJoin(); }

    // Waits up to ms for the job to end; true once it has.
    bool WaitForEnd(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_jobDone; });
    }

private:
    void Run() override
    {
        try {
            m_job(m_progress);
        } catch (...) {
            // Out of memory or the like: the job's results stay as they were set before it.
        }
        // The window thread hears of the end at once, not at its next look.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobDone = true;
        m_ended.notify_all();
    }

    const std::function<void(JobProgress&)>& m_job;
    JobProgress& m_progress;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_jobDone = false;
};

JobWaitHook& waitHook()
{
    static JobWaitHook hook;
    return hook;
}

void lookedAt(JobProgress& progress)
{
    if (waitHook())
        waitHook()(progress);
}

// A window closed from outside (its close box, the window manager) while a
// job runs does not close inside the job's wait: the job is asked to stop,
// and once it has ended the window is asked to close again, from the event
// loop, where it asks what it always asks.
class ClosesDuringJob : public QObject {
public:
    ClosesDuringJob(JobProgress& progress, const QWidget* jobWindow)
        : m_progress(progress), m_jobWindow(jobWindow)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ClosesDuringJob() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const QPointer<QWindow>& window : m_windows)
            if (window)
                QTimer::singleShot(0, window.data(), [window] {
                    if (window)
                        window->close();
                });
    }
    void SetJobWindow(const QWidget* window) { m_jobWindow = window; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The window system's close reaches the top-level QWindow first.
        if (e->type() != QEvent::Close || !e->spontaneous() || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        if (m_jobWindow && window == m_jobWindow->windowHandle())
            return false;   // the progress window's own close box is its Stop
        e->ignore();
        m_progress.stopRequested = true;
        if (!m_windows.contains(window))
            m_windows.append(window);
        return true;
    }

private:
    JobProgress& m_progress;
    const QWidget* m_jobWindow;
    QList<QPointer<QWindow>> m_windows;
};

// Keys, clicks, wheel turns, shortcuts and an input method's text that come
// while a job runs under a progress window wait for its end: they are held in
// the order they came and handed on once the job has ended and the command that
// ran it is done (its result in place), as if they came then: keys and text to
// where the keys are then, the rest to what they were meant for. Only the
// progress window takes its clicks meanwhile (its Stop); it never takes keys, so
// that no Return or Escape meant for the document stops the job. A question the
// command asks after the job (a modal window, a popup menu) gets the writer's
// new input; what was held waits until it is answered.
class HeldInput : public QObject {
public:
    static HeldInput* Instance()
    {
        static QPointer<HeldInput> instance;
        if (!instance && QCoreApplication::instance())
            instance = new HeldInput(QCoreApplication::instance());
        return instance;
    }

    void JobStarts()
    {
        // Where the keys were: keys that come meanwhile go there, should
        // the window that has them then not be known yet.
        if (m_jobs == 0 && m_held.empty()) {
            m_focusBefore = QGuiApplication::focusObject();
            m_focusWindowBefore = QGuiApplication::focusWindow();
        }
        ++m_jobs;
        if (!m_filtering) {
            QCoreApplication::instance()->installEventFilter(this);
            m_filtering = true;
        }
    }
    void JobEnds(const QWidget* jobWindow)
    {
        m_jobWindows.removeAll(jobWindow);
        m_jobWindows.removeIf([](const QPointer<const QWidget>& w) { return w.isNull(); });
        if (--m_jobs > 0)
            return;
        // Nothing held: nothing to keep in order behind it.
        if (m_held.empty()) {
            StopFiltering();
            return;
        }
        QTimer::singleShot(0, this, [this] { TryReplay(); });
    }
    void AddJobWindow(const QWidget* window) { m_jobWindows.append(window); }
    int Count() const { return int(m_held.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const Kind kind = KindOf(e->type());
        // What comes of an event being handed on (a window's click passed to
        // its widget) goes on with it, unless a job it started runs.
        if (kind == Kind::None || (m_delivering && m_jobs == 0))
            return false;
        // After the job, a question of the command's own takes the new input.
        if (m_jobs == 0 && (QApplication::activeModalWidget() || QApplication::activePopupWidget()))
            return false;
        if (kind == Kind::Pointer && InJobWindow(watched))
            return false;
        // The pointer passing over the windows changes nothing the writer made.
        if (e->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton)
            return true;
        Held held;
        held.receiver = watched;
        // Keys go where the keys are once they are handed on (an editor a
        // held double-click opened), not to the progress window.
        held.toFocus = kind == Kind::Keys &&
                       (watched->isWindowType() || watched == QGuiApplication::focusObject() || InJobWindow(watched));
        held.windowLevel = watched->isWindowType();
        held.event.reset(e->clone());
        m_held.push_back(std::move(held));
        return true;
    }

private:
    enum class Kind { None, Keys, Pointer, Other };
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        bool toFocus = false;
        bool windowLevel = false;
    };
    static constexpr int kQuestionLookMs = 50;

    explicit HeldInput(QObject* parent) : QObject(parent)
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, [this] { TryReplay(); });
    }

    static Kind KindOf(QEvent::Type t)
    {
        switch (t) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            return Kind::Keys;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
            return Kind::Pointer;
        case QEvent::Shortcut:   // a menu command's key, matched where the keys were
            return Kind::Other;
        default:
            return Kind::None;
        }
    }

    bool InJobWindow(const QObject* o) const
    {
        for (const QPointer<const QWidget>& w : m_jobWindows) {
            if (!w)
                continue;
            if (o->isWindowType() ? o == w->windowHandle()
                                  : o->isWidgetType() && (o == w.data() || w->isAncestorOf(static_cast<const QWidget*>(o))))
                return true;
        }
        return false;
    }

    void StopFiltering()
    {
        if (m_filtering)
            QCoreApplication::instance()->removeEventFilter(this);
        m_filtering = false;
    }

    void TryReplay()
    {
        if (m_jobs > 0)
            return;   // another job began: its end hands everything on
        // A question of the command's is up, or what was held before is
        // still being handed on (a key of it opened a window): later.
        if (m_replaying || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            m_retry.start(kQuestionLookMs);
            return;
        }
        StopFiltering();
        std::vector<Held> held = std::move(m_held);
        m_held.clear();
        m_replaying = true;
        for (Held& h : held) {
            QObject* to = h.receiver;
            if (h.toFocus) {
                QObject* focus = h.windowLevel ? static_cast<QObject*>(QGuiApplication::focusWindow())
                                               : QGuiApplication::focusObject();
                if (!focus || InJobWindow(focus))
                    focus = h.windowLevel ? static_cast<QObject*>(m_focusWindowBefore.data()) : m_focusBefore.data();
                if (focus)
                    to = focus;
            }
            if (to && InJobWindow(to))
                continue;   // the progress window is gone, or going
            if (!to)
                continue;
            // What the window system sent comes as it came (a click gives the
            // focus); what the program sent, as the program sends it. A job it
            // starts holds what comes meanwhile, after what is handed on here.
            m_delivering = h.event.get();
            if (h.event->spontaneous())
                QCoreApplication::instance()->notify(to, h.event.get());
            else
                QCoreApplication::sendEvent(to, h.event.get());
            m_delivering = nullptr;
            // What the event left for the loop's next turn (an editor a Return
            // closes, the cell it moves to) happens before the next key, as
            // it would have between two keys typed.
            QCoreApplication::sendPostedEvents();
        }
        m_replaying = false;
    }

    std::vector<Held> m_held;
    QList<QPointer<const QWidget>> m_jobWindows;
    QPointer<QObject> m_focusBefore;
    QPointer<QWindow> m_focusWindowBefore;
    QTimer m_retry;
    const QEvent* m_delivering = nullptr;
    int m_jobs = 0;
    bool m_filtering = false;
    bool m_replaying = false;
};

// Starts the job and runs round() on the window thread until it has returned.
void RunJob(JobProgress& progress, const std::function<void(JobProgress&)>& job, const std::function<void()>& round,
            ClosesDuringJob* closes = nullptr)
{
    std::optional<ClosesDuringJob> ownCloses;
    if (!closes && QCoreApplication::instance())
        closes = &ownCloses.emplace(progress, nullptr);
    JobThread worker(job, progress);
    if (!worker.Start()) {
        // No thread to be had: the job runs here.
        lookedAt(progress);
        job(progress);
        return;
    }
    lookedAt(progress);
    for (bool ended = worker.WaitForEnd(0); !ended;) {
        round();
        ended = worker.WaitForEnd(kPollMs);
        lookedAt(progress);
    }
}

} // namespace

bool RunJobWithProgress(QWidget* over, const JobTexts& texts, const std::function<void(JobProgress&)>& job,
                        int showAfterMs)
{
    using Clock = std::chrono::steady_clock;
    JobProgress progress;
    const auto showAt = Clock::now() + std::chrono::milliseconds(showAfterMs);
    std::unique_ptr<QProgressDialog> window;
    // No second command starts while this one runs: the writer's input waits
    // for the job's end (HeldInput), and the windows go on painting.
    HeldInput* held = HeldInput::Instance();
    if (held)
        held->JobStarts();
    const QPointer<QWidget> activeBefore = QApplication::activeWindow();
    {
        ClosesDuringJob closes(progress, nullptr);
        RunJob(progress, job, [&] {
            if (!window && Clock::now() >= showAt) {
                window = std::make_unique<QProgressDialog>(texts.label, QStringLiteral("Stop"), 0, 100, over);
                window->setObjectName(QStringLiteral("jobProgress"));
                window->setWindowTitle(texts.title);
                // It takes neither the keys nor the window the writer works
                // in: what is typed meanwhile is the document's, handed on
                // after the job, and only a click on Stop stops it.
                window->setWindowModality(Qt::NonModal);
                window->setAttribute(Qt::WA_ShowWithoutActivating);
                window->setFocusPolicy(Qt::NoFocus);
                for (QWidget* child : window->findChildren<QWidget*>())
                    child->setFocusPolicy(Qt::NoFocus);
                window->setAutoClose(false);
                window->setAutoReset(false);
                window->setMinimumDuration(0);
                QObject::connect(window.get(), &QProgressDialog::canceled, [&progress] { progress.stopRequested = true; });
                closes.SetJobWindow(window.get());
                if (held)
                    held->AddJobWindow(window.get());
                window->show();
                // A window system that gives it the keys all the same gives them back.
                if (activeBefore && QApplication::activeWindow() == window.get())
                    activeBefore->activateWindow();
            }
            if (window) {
                const int p = progress.percent.load();
                if (p < 0) {
                    window->setRange(0, 0);   // nothing can be said yet: the bar only moves
                } else {
                    window->setRange(0, 100);
                    window->setValue(p);
                }
                if (window->wasCanceled())
                    progress.stopRequested = true;
                if (progress.StopRequested())
                    window->setLabelText(QStringLiteral("Stopping..."));
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }, &closes);
    }
    const QWidget* shown = window.get();
    window.reset();
    // What was held is handed on once the command that ran the job is done.
    if (held)
        held->JobEnds(shown);
    return !progress.StopRequested();
}

InputWaitsForJob::InputWaitsForJob()
{
    if (HeldInput* held = HeldInput::Instance()) {
        held->JobStarts();
        m_holding = true;
    }
}

InputWaitsForJob::~InputWaitsForJob()
{
    // Posts the handing on; no event is handled here.
    if (HeldInput* held = HeldInput::Instance(); held && m_holding)
        held->JobEnds(m_window);
}

void InputWaitsForJob::SetProgressWindow(const QWidget* window)
{
    m_window = window;
    if (HeldInput* held = HeldInput::Instance(); held && m_holding)
        held->AddJobWindow(window);
}

int InputHeldForJobs()
{
    HeldInput* held = HeldInput::Instance();
    return held ? held->Count() : 0;
}

JobWaitHook SetJobWaitHook(JobWaitHook hook)
{
    std::swap(waitHook(), hook);
    return hook;
}

void RunJobInWindow(JobProgress& progress, const std::function<void(JobProgress&)>& job,
                    const std::function<void()>& tick)
{
    RunJob(progress, job, [&] {
        if (tick)
            tick();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
}

} // namespace tw
