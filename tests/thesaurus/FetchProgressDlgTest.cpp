// The progress window of the long thesaurus jobs, offscreen.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "itemviews/TraitsWnd.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchProgressDlg.h"

namespace {

struct ProgressDlg : ::testing::Test {
    void SetUp() override { twtest::ensureApp(); }
    // New for each test, and it outlives the dialogs, which are locals of the test bodies.
    QMainWindow owner;
};

// Gives the texts in display order and leaves the colours out; a test that needs a colour reads
// the item itself.
QStringList cloudTexts(const CFetchProgressDlg& dlg)
{
    QStringList texts;
    const TraitsItemList* list = dlg.m_Cloud->List();
    for (int i = 0; i < list->GetSize(); ++i)
        texts << list->items[size_t(i)].text;
    return texts;
}

// Sends the press alone, straight to the widget whether or not it has the focus. A button that
// reacts to Space acts on the release, so that case below sends both events itself.
void sendKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST_F(ProgressDlg, OwnerIsEnabledAgainOnlyWhenTheDialogDisabledIt)
{
    for (bool enabledBefore : {true, false}) {
        owner.setEnabled(enabledBefore);
        {
            // The inner block matters: the owner gets its state back when the dialog is destroyed,
            // and the check after the block looks at just that. An owner disabled beforehand must
            // stay disabled.
            CFetchProgressDlg dlg;
            ASSERT_TRUE(dlg.ShowModeless(&owner));
            EXPECT_FALSE(owner.isEnabled());
            EXPECT_TRUE(dlg.isEnabled()) << "the dialog must work while its owner is disabled";
        }
        EXPECT_EQ(owner.isEnabled(), enabledBefore);
    }
    CFetchProgressDlg orphan;
    // Without an owner there is nothing to disable, and the call reports false.
    EXPECT_FALSE(orphan.ShowModeless(nullptr));
}

TEST_F(ProgressDlg, StopEscapeAndCloseOnlyRaiseTheFlag)
{
    const struct { const char* how; std::function<void(CFetchProgressDlg&)> act; } cases[] = {
        {"stop", [](CFetchProgressDlg& d) { d.m_Stop->click(); }},
        {"escape", [](CFetchProgressDlg& d) { sendKey(&d, Qt::Key_Escape); }},
        {"close box", [](CFetchProgressDlg& d) { d.close(); }},
    };
    for (const auto& c : cases) {
        CFetchProgressDlg dlg;
        dlg.ShowModeless(&owner);
        c.act(dlg);
        EXPECT_TRUE(dlg.Cancelled()) << c.how;
        EXPECT_TRUE(dlg.isVisible()) << c.how << ": the job decides when the window goes";
        // The flag can be lowered again while the window stays open, so one dialog can serve a
        // further step.
        dlg.ClearCancelled();
        EXPECT_FALSE(dlg.Cancelled());
    }
}

TEST_F(ProgressDlg, EnterDoesNothing)
{
    CFetchProgressDlg dlg;
    dlg.ShowModeless(&owner);
    // A dialog usually passes Enter on to its default button, which could stop a job by accident.
    // Both the main and the keypad key are tried, on the dialog and on the focused Stop button.
    for (QWidget* target : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(dlg.m_Stop)}) {
        target->setFocus();
        sendKey(target, Qt::Key_Return);
        sendKey(target, Qt::Key_Enter);
    }
    EXPECT_FALSE(dlg.Cancelled());
    EXPECT_TRUE(dlg.isVisible());
    // Accepting the dialog would have set the result to 1.
    EXPECT_EQ(dlg.result(), 0);
}

// While the window asks to start a job that may remove what it works on, the
// keyboard's answer is Cancel: the focus and the default are on "Cancel", and
// Space, Escape and the close box end the question as Cancel. Only a click on
// "Start" starts the job, and it starts unstopped.
TEST_F(ProgressDlg, AskingToStartAnswersCancelFromTheKeyboardAndStartsOnlyOnStart)
{
    const struct {
        const char* how;
        std::function<void(CFetchProgressDlg&)> act;
        // The answer AskToStart must return for this action.
        bool started;
    } cases[] = {
        {"space on the focused button",
         [](CFetchProgressDlg& d) {
             // Uses whatever widget has the focus instead of naming the Cancel button, so the case
             // fails if the focus starts elsewhere.
             QWidget* focused = d.focusWidget();
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
             QApplication::sendEvent(focused, &press);
             QApplication::sendEvent(focused, &release);
         },
         false},
        {"escape", [](CFetchProgressDlg& d) { sendKey(&d, Qt::Key_Escape); }, false},
        {"close box", [](CFetchProgressDlg& d) { d.close(); }, false},
        {"cancel", [](CFetchProgressDlg& d) { d.m_CancelButton->click(); }, false},
        {"start", [](CFetchProgressDlg& d) { d.m_Start->click(); }, true},
        {"escape, then start", [](CFetchProgressDlg& d) {
             // The first answer counts: a click on Start after Escape must not turn the Cancel
             // into a start.
             sendKey(&d, Qt::Key_Escape);
             d.m_Start->click();
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CFetchProgressDlg dlg;
        dlg.ShowModeless(&owner);
        // AskToStart does not return until it is answered, so the action is queued before the
        // call. This flag proves that the queued checks really ran.
        bool asked = false;
        // Runs in the question's first round of events, with the buttons shown.
        QTimer::singleShot(0, &dlg, [&] {
            asked = true;
            EXPECT_TRUE(dlg.m_Start->isVisible());
            EXPECT_FALSE(dlg.m_Stop->isVisible());
            EXPECT_EQ(dlg.focusWidget(), dlg.m_CancelButton);
            EXPECT_TRUE(dlg.m_CancelButton->isDefault());
            EXPECT_FALSE(dlg.m_Start->isDefault());
            c.act(dlg);
        });
        EXPECT_EQ(dlg.AskToStart(QStringLiteral("[Click Start or Cancel]")), c.started);
        EXPECT_TRUE(asked);
        if (c.started) {
            EXPECT_FALSE(dlg.Cancelled()) << "a started job is not stopped before it begins";
        }
        // Whatever the answer, the window returns to its working state: Stop is shown, Start and
        // Cancel are hidden, and Cancel is no longer the default.
        EXPECT_TRUE(dlg.m_Stop->isVisible());
        EXPECT_FALSE(dlg.m_Start->isVisible());
        EXPECT_FALSE(dlg.m_CancelButton->isVisible());
        EXPECT_FALSE(dlg.m_CancelButton->isDefault());
        EXPECT_EQ(cloudTexts(dlg), QStringList{"[Click Start or Cancel]"});
    }
}

// A Stop raised before the question (the job's earlier step) does not stop a
// job the writer then starts; one that abandons the window answers Cancel.
TEST_F(ProgressDlg, StartAfterAnEarlierStopStartsUnstoppedAndAbandonAnswersCancel)
{
    {
        CFetchProgressDlg dlg;
        dlg.ShowModeless(&owner);
        // Raises the flag before the question is asked; if AskToStart did not clear it, the
        // started job would see itself stopped at once.
        dlg.m_Stop->click();
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.m_Start->click(); });
        EXPECT_TRUE(dlg.AskToStart(QStringLiteral("Go?")));
        EXPECT_FALSE(dlg.Cancelled());
    }
    CFetchProgressDlg dlg;
    dlg.ShowModeless(&owner);
    QTimer::singleShot(0, &dlg, [&dlg] {
        // Abandon comes first, so the click on Start that follows must not change the answer, and
        // the flag stays raised for the job to see.
        dlg.Abandon();
        dlg.m_Start->click();
    });
    EXPECT_FALSE(dlg.AskToStart(QStringLiteral("Go?")));
    EXPECT_TRUE(dlg.Cancelled());
}

TEST_F(ProgressDlg, CloudShowsCountsAndBuildsOneLine)
{
    CFetchProgressDlg dlg;
    dlg.ShowModeless(&owner);
    dlg.AddCloudText(QStringLiteral("old"), 0x123456);
    // ShowCount replaces what the cloud held, so "old" is gone and "3/10" stands alone.
    dlg.ShowCount(3, 10);
    EXPECT_EQ(cloudTexts(dlg), QStringList{"3/10"});
    EXPECT_EQ(dlg.m_Cloud->List()->items[0].color, 0xC5C5FBu);

    // SetCloudText starts the line anew, and the Add calls append to it. A count of 0 gets its own
    // item too and is not skipped.
    dlg.SetCloudText(QStringLiteral("walk"), 0xF7F7F7);
    dlg.AddCloudNumber(12, 0xFFDCC2);
    dlg.AddCloudNumber(0, 0xFFC8C2);
    dlg.AddCloudText(QStringLiteral("done"), 0xC2FFF9);
    EXPECT_EQ(cloudTexts(dlg), (QStringList{"walk", "12", "0", "done"}));
    // The accent follows the colour of the item added last.
    EXPECT_EQ(dlg.m_Cloud->m_crAccent, 0xC2FFF9u);

    dlg.SetRange(0, 7);
    dlg.SetPos(5);
    EXPECT_EQ(dlg.m_RangeHigh, 7);
    EXPECT_EQ(dlg.m_Progress->value(), 5);
}

TEST_F(ProgressDlg, Screenshot)
{
    // An unset variable reads as empty, so a normal run skips this test and writes no picture.
    const QByteArray dir = qgetenv("TW_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set TW_SHOTS to a folder to take the screenshot";
    owner.resize(800, 600);
    owner.show();
    CFetchProgressDlg dlg;
    dlg.ShowModeless(&owner);
    dlg.SetCaption(QStringLiteral("Synonym Crawler"));
    dlg.SetTitle(QStringLiteral("Single Entry Lookup"));
    dlg.SetMessage(QStringLiteral("Fetching Synonyms by all means (including web)"));
    dlg.SetCloudText(QStringLiteral("walk"), 0xF7F7F7);
    for (int n : {12, 0, 31, 4})
        dlg.AddCloudNumber(n, 0xFFDCC2 + uint32_t(n));
    dlg.SetRange(0, 7);
    dlg.SetPos(4);
    // Lets waiting events run first, so the grab shows the texts and the progress set above.
    dlg.Pump();
    // The folder is created if needed, since saving the picture would fail without it.
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(dlg.grab().save(QString::fromLocal8Bit(dir) + "/progress-dialog.png"));
}

} // namespace
