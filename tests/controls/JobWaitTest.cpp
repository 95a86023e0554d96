// Long jobs run on a worker while the window thread goes on with its events;
// a progress window with "Stop" comes up once the job takes longer than a moment.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include "controls/JobWait.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

// Waits in the job until the test lets it go or it is asked to stop.
void waitInJob(JobProgress& progress, const std::atomic<bool>& release)
{
    while (!release && !progress.StopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The job's progress window, when it is up.
QProgressDialog* progressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->objectName() == "jobProgress" && d->isVisible())
            return d;
    return nullptr;
}

// A window the writer works in: a text box with the keys, a place that
// records its clicks, and a menu command with a key (Ctrl+S).
struct WorkWindow : QWidget {
    struct ClickPlace : QWidget {
        QStringList* log = nullptr;
        void mousePressEvent(QMouseEvent*) override { *log << QStringLiteral("press"); }
        void mouseDoubleClickEvent(QMouseEvent*) override { *log << QStringLiteral("double-click"); }
    };
    WorkWindow()
    {
        auto* layout = new QVBoxLayout(this);
        box = new QLineEdit(this);
        place = new ClickPlace;
        place->log = &log;
        place->setMinimumSize(200, 100);
        layout->addWidget(box);
        layout->addWidget(place);
        auto* save = new QAction(this);
        save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        addAction(save);
        QObject::connect(save, &QAction::triggered, [this] { log << QStringLiteral("save: ") + box->text(); });
        QObject::connect(box, &QLineEdit::returnPressed, [this] { log << QStringLiteral("return: ") + box->text(); });
        resize(400, 300);
    }
    QLineEdit* box = nullptr;
    ClickPlace* place = nullptr;
    QStringList log;
};

} // namespace

// What the writer does while a job runs, before its progress window is up and
// while it shows, waits for the job's end and comes after it, in order, as
// if it came then: keys where the keys are, clicks where they were made, a
// menu command's key as its command. Nothing of it reaches the progress
// window: a Return typed while it shows (even with the keys in it) never
// presses its Stop. A click on Stop still stops the job (see above).
TEST(JobWait, InputDuringAJobComesAfterItInOrder)
{
    twtest::ensureApp();
    WorkWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const int showAfterMs : {60000, 0}) {
        SCOPED_TRACE(showAfterMs == 0 ? "while the progress window shows" : "before the progress window is up");
        window.box->clear();
        window.box->setFocus();
        window.log.clear();
        std::atomic<bool> release{false};
        bool typed = false;
        QString duringText;
        QStringList duringLog;
        const tw::JobWaitHook old = tw::SetJobWaitHook([&](JobProgress&) {
            QProgressDialog* progress = progressWindow();
            if (!typed && (showAfterMs != 0 || progress)) {
                // The progress window is shown without the keys, which stay
                // with the window the writer works in (the offscreen
                // platform activates every window it shows).
                if (progress)
                    QApplication::setActiveWindow(&window);
                typed = true;
                QTest::keyClicks(window.box, QStringLiteral("ab"));
                QTest::mouseDClick(window.place, Qt::LeftButton);
                QTest::keyClick(progress ? static_cast<QWidget*>(progress) : window.box, Qt::Key_Return);
                QTest::keyClick(window.box, Qt::Key_S, Qt::ControlModifier);
                QTest::keyClicks(window.box, QStringLiteral("cd"));
                duringText = window.box->text();
                duringLog = window.log;
                release = true;
            }
        });
        const bool ended = tw::RunJobWithProgress(&window, {QStringLiteral("Test"), QStringLiteral("Working...")},
                                                  [&](JobProgress& p) { waitInJob(p, release); }, showAfterMs);
        tw::SetJobWaitHook(old);
        ASSERT_TRUE(typed);
        EXPECT_TRUE(ended);   // no Return stopped it
        EXPECT_EQ(duringText, QString());
        EXPECT_TRUE(duringLog.isEmpty()) << duringLog.join(u'|').toStdString();
        EXPECT_GT(tw::InputHeldForJobs(), 0);   // handed on once the command that ran the job is done
        EXPECT_EQ(window.box->text(), QString());
        twtest::waitFor([] { return tw::InputHeldForJobs() == 0; });
        EXPECT_EQ(window.box->text(), QStringLiteral("abcd"));
        EXPECT_EQ(window.log, (QStringList{"double-click", "return: ab", "save: ab"}));
    }
}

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
                // A click, as the writer makes it: the progress window takes it.
                if (QPushButton* stop = d->findChild<QPushButton*>(); stop && stop->text() == QStringLiteral("Stop"))
                    QTest::mouseClick(stop, Qt::LeftButton);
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
