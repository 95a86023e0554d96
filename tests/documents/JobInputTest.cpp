// Every command that runs a job under a progress window holds what the writer
// types meanwhile and hands it on after the job, in order, to where the keys
// are: the wordsheet's Import CSV and sort, the timeline's Insert Picture, the
// image board's Add Image, Export as Image, and the wait before the dictionary
// editor opens.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <QTimer>

#include "controls/JobWait.h"
#include "controls/PictureExport.h"
#include "core/Thread.h"
#include "dictionary_editor/WorkerWait.h"
#include "documents/ImageBoardWnd.h"
#include "documents/PlannerWnd.h"
#include "sheets/GridWnd.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

QString csvOf(const twtest::TempDir& dir, int rows)
{
    std::string body;
    for (int r = 1; r <= rows; ++r)
        body += "word" + std::to_string((r * 7919) % 5003) + ",note" + std::to_string(r) + "\n";
    return dir.write(QStringLiteral("words.csv"), body);
}

} // namespace

TEST(JobInput, EveryJobUnderAProgressWindowHandsOnWhatWasTypedAfterIt)
{
    twtest::ensureApp();
    twtest::TempDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString png = dir.file(QStringLiteral("lamp.png"));
    ASSERT_TRUE(picture.save(png));
    const QString csv = csvOf(dir, 12000);

    // The writer's window: the commands' windows and a text box with the keys.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QLineEdit(&window);
    auto* grid = new CGridWnd(&window);
    auto* planner = new CCalendarPlaner(&window);
    auto* board = new CImageBoardWnd(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{box, grid, planner, board})
        layout->addWidget(w);
    window.resize(1000, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The writer types while the command waits, once.
    int looks = 0;
    QString during;
    const auto typeNow = [&] {
        if (looks++ != 0)
            return;
        QTest::keyClicks(box, QStringLiteral("typed"));
        during = box->text();
    };
    const struct {
        const char* command;
        std::function<void()> run;
    } commands[] = {
        {"a wordsheet's Import CSV",
         [&] {
             twtest::FileDialogAnswer file(csv);
             twtest::MessageBoxRecorder yes({tw::ui::IDYES});
             grid->ImportCsv();
         }},
        {"a wordsheet's sort",
         [&] {
             grid->Model().m_bSelection = 1;
             grid->Model().m_rcSelection = {1, 0, 1, grid->Model().m_nRowCount};
             grid->SortColumn(false);
         }},
        {"a timeline's Insert Picture", [&] { planner->InsertPicture(png, true); }},
        {"an image board's Add Image", [&] { board->AddImageFilesAtCentre({png}); }},
        {"Export as Image",
         [&] {
             twtest::FileDialogAnswer file(dir.file(QStringLiteral("board.png")));
             ExportPictureAs(&window, QStringLiteral("board"), [&picture] { return picture; });
         }},
        {"the wait before the dictionary editor opens",
         [&] {
             struct Loading : CThread {
                 std::atomic<bool> done{false};
                 ~Loading() override { StopAndJoin(); }
                 void Run() override
                 {
                     while (!done && !StopRequested())
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 }
             } loading;
             ASSERT_TRUE(loading.Start());
             QTimer::singleShot(0, [&] {
                 typeNow();
                 loading.done = true;
             });
             dicted::WaitForWorker(loading, &window, dicted::EditorOpeningWaitTexts());
         }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        box->clear();
        box->setFocus();
        looks = 0;
        during.clear();
        const tw::JobWaitHook old = tw::SetJobWaitHook([&](JobProgress&) { typeNow(); });
        c.run();
        tw::SetJobWaitHook(old);
        ASSERT_GE(looks, 1);   // it ran a job
        EXPECT_EQ(during, QString());
        twtest::waitFor([] { return tw::InputHeldForJobs() == 0; });
        EXPECT_EQ(box->text(), QStringLiteral("typed"));
    }
}
