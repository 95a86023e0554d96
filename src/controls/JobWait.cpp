#include "controls/JobWait.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <QCoreApplication>
#include <QEventLoop>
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
    ClosesDuringJob closes(progress, nullptr);
    RunJob(progress, job, [&] {
        if (!window && Clock::now() >= showAt) {
            window = std::make_unique<QProgressDialog>(texts.label, QStringLiteral("Stop"), 0, 100, over);
            window->setObjectName(QStringLiteral("jobProgress"));
            window->setWindowTitle(texts.title);
            window->setWindowModality(Qt::ApplicationModal);
            window->setAutoClose(false);
            window->setAutoReset(false);
            window->setMinimumDuration(0);
            QObject::connect(window.get(), &QProgressDialog::canceled, [&progress] { progress.stopRequested = true; });
            closes.SetJobWindow(window.get());
            window->show();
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
        // Until the progress window is up the user's input waits: no second
        // command may start while this one runs.
        QCoreApplication::processEvents(window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }, &closes);
    return !progress.StopRequested();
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
