// Long jobs run on a worker while the window thread goes on with its events;
// a progress window with "Stop" comes up once the job takes longer than a moment.
#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/JobWait.h"
#include "support/TestSupport.h"

namespace {

// Waits in the job until the test lets it go or it is asked to stop (at most 10 s).
void waitInJob(JobProgress& progress, const std::atomic<bool>& release)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!release && !progress.StopRequested() && std::chrono::steady_clock::now() < end)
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
