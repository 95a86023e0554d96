// Long work of a window on a worker: the window thread goes on with its
// timers while it waits, the user's keys and the close box reach no other
// window meanwhile, the progress window comes after a moment with the job's
// progress, and Stop ends the job early.
#include <gtest/gtest.h>

#include <atomic>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "controls/JobProgress.h"
#include "core/Job.h"

TEST(JobProgress, TheWindowGoesOnButTakesNoInputUntilTheJobEnds)
{
    QLineEdit other;
    other.show();
    std::atomic<bool> release{false};
    CJob job([&release](CJob& j) {
        for (int i = 0; !release.load(); i = std::min(i + 1, 99)) {
            j.SetProgress(i, 100);
            QThread::msleep(1);
        }
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    bool typedAway = false, closedAway = false, shownWithProgress = false;
    const JobProgressHook before = SetJobProgressHook([&](CJobProgressDlg& dialog) {
        if (!typedAway) {
            QTest::keyClick(&other, Qt::Key_X);
            typedAway = true;
            closedAway = other.close();
        }
        if (dialog.isVisible() && dialog.m_Progress->maximum() > 0 && dialog.m_Progress->value() > 0)
            shownWithProgress = true;
        if (shownWithProgress && ticks >= 10)
            release = true;
    });
    EXPECT_TRUE(RunJob(&other, job, QStringLiteral("Working...")));
    SetJobProgressHook(before);
    EXPECT_TRUE(typedAway);
    EXPECT_FALSE(closedAway);
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(other.text(), QString());
    EXPECT_TRUE(shownWithProgress);
    EXPECT_GE(ticks, 10);
    // Input reaches the window again.
    QTest::keyClick(&other, Qt::Key_Y);
    EXPECT_EQ(other.text(), QStringLiteral("y"));
}

TEST(JobProgress, StopEndsTheJobAtItsNextLook)
{
    CJob job([](CJob& j) {
        while (!j.StopRequested())
            QThread::msleep(1);
    });
    const JobProgressHook before = SetJobProgressHook([](CJobProgressDlg& dialog) { dialog.m_Stop->click(); });
    EXPECT_FALSE(RunJob(nullptr, job, QStringLiteral("Working...")));
    SetJobProgressHook(before);
    EXPECT_FALSE(job.IsRunning());
}
