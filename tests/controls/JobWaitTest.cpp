// Long jobs run on a worker while the window thread goes on with its events;
// a progress window with "Stop" comes up once the job takes longer than a moment.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/JobWait.h"
#include "support/TestSupport.h"

namespace {

// Waits in the job until the test lets it go or it is asked to stop.
void waitInJob(JobProgress& progress, const std::atomic<bool>& release)
{
    while (!release && !progress.StopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TEST(JobWait, TheJobRunsOffTheWindowThreadWhichGoesOnWithItsEvents)
{
    twtest::ensureApp();
    std::atomic<bool> release{false};
    std::thread::id jobThread;
    int ticks = 0;
    // A timer on the window thread keeps firing while the job runs; the fifth tick lets the job end.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 5)
            release = true;
    });
    timer.start(2);
    const bool ended = tw::RunJobWithProgress(nullptr, {QStringLiteral("Test"), QStringLiteral("Working...")},
                                              [&](JobProgress& p) {
                                                  jobThread = std::this_thread::get_id();
                                                  p.SetPercent(50);
                                                  waitInJob(p, release);
                                              },
                                              60000);
    EXPECT_TRUE(ended);
    EXPECT_GE(ticks, 5);
    EXPECT_NE(jobThread, std::this_thread::get_id());
    // A short job shows no progress window.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "jobProgress" && w->isVisible());
}

TEST(JobWait, ALongJobShowsItsProgressAndStopEndsIt)
{
    twtest::ensureApp();
    std::atomic<bool> release{false};
    int shownPercent = -1;
    bool stopSeen = false;
    // Once the progress window is up with the job's percent, the user presses Stop.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->objectName() == "jobProgress" && d->isVisible()
                                                               && d->value() == 40) {
                shownPercent = d->value();
                if (const QString shots = qEnvironmentVariable("TW_SHOTS_DIR"); !shots.isEmpty())
                    d->grab().save(shots + QStringLiteral("/job-progress.png"));
                if (QPushButton* stop = d->findChild<QPushButton*>(); stop && stop->text() == QStringLiteral("Stop"))
                    stop->click();
            }
    });
    user.start(2);
    const bool ended = tw::RunJobWithProgress(nullptr, {QStringLiteral("Test"), QStringLiteral("Working...")},
                                              [&](JobProgress& p) {
                                                  p.SetPercent(40);
                                                  waitInJob(p, release);
                                                  stopSeen = p.StopRequested();
                                              },
                                              0);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(shownPercent, 40);
}

TEST(JobWait, AWindowShowingItsOwnProgressGetsTicksAndStopsTheJob)
{
    twtest::ensureApp();
    JobProgress progress;
    std::atomic<bool> release{false};
    int ticks = 0;
    bool stopSeen = false;
    tw::RunJobInWindow(
        progress, [&](JobProgress& p) {
            waitInJob(p, release);
            stopSeen = p.StopRequested();
        },
        [&] {
            if (++ticks == 3)
                progress.stopRequested = true;   // the window's own Stop
        });
    EXPECT_TRUE(stopSeen);
    EXPECT_GE(ticks, 3);
}

TEST(JobWait, AWindowClosedFromOutsideDuringAJobStopsItAndClosesAfterIt)
{
    // The window manager's close of any window while a job runs, before or
    // after the progress window is up and for a window that shows its own
    // progress: the job is asked to stop, the window does not close inside
    // the job's wait, and it is asked to close again once the job has ended.
    twtest::ensureApp();
    struct Window : QWidget {
        int closesHandled = 0;
        bool jobRunning = false;
        std::vector<bool> runningAtClose;
        void closeEvent(QCloseEvent* e) override
        {
            ++closesHandled;
            runningAtClose.push_back(jobRunning);
            QWidget::closeEvent(e);
        }
    };
    struct Case { const char* how; int showAfterMs; bool ownProgress; };
    for (const Case c : {Case{"before the progress window", 60000, false}, Case{"over the progress window", 0, false},
                         Case{"a window showing its own progress", 0, true}}) {
        Window window;
        window.show();
        bool stopSeen = false;
        int ticks = 0;
        const auto closeFromOutside = [&] {
            if (++ticks != 3)
                return;
            // A close as the window system delivers it (spontaneous).
            window.windowHandle()->close();
        };
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, closeFromOutside);
        const auto job = [&](JobProgress& p) {
            window.jobRunning = true;
            std::atomic<bool> never{false};
            waitInJob(p, never);
            stopSeen = p.StopRequested();
            window.jobRunning = false;
        };
        if (c.ownProgress) {
            JobProgress progress;
            tw::RunJobInWindow(progress, job, closeFromOutside);
        } else {
            user.start(2);
            tw::RunJobWithProgress(nullptr, {QStringLiteral("Test"), QStringLiteral("Working...")}, job, c.showAfterMs);
            user.stop();
        }
        EXPECT_TRUE(stopSeen) << c.how;
        EXPECT_TRUE(window.runningAtClose.empty()) << c.how << ": not closed inside the job";
        EXPECT_TRUE(window.isVisible()) << c.how;
        QCoreApplication::processEvents();
        EXPECT_EQ(window.runningAtClose, std::vector<bool>{false}) << c.how << ": closed once, after the job";
        EXPECT_FALSE(window.isVisible()) << c.how;
    }
}
