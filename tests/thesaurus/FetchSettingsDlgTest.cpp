// The look-up settings: stored keys and defaults, and the dialog.
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Settings.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchSettingsDlg.h"

namespace {

struct LookupSettings : ::testing::Test {
    twtest::TempDir dir;
    void SetUp() override
    {
        twtest::ensureApp();
        tw::Settings::setFile(dir.file("Writer.ini"));
    }
};

// The fallback of -1 keeps a key that was never written apart from one stored as 0; the checks on
// LookupP2 and LookupP1 below depend on that difference.
int stored(const char* key)
{
    return tw::Settings::getInt("Settings", key, -1);
}

TEST_F(LookupSettings, DefaultsAndTheKeysOfEachPass)
{
    tw::SettingsForm shown;
    // The form that this load fills is handed to StoreFetchSettings afterwards, which needs it to
    // tell changed values from those left as read.
    EXPECT_EQ(LoadFetchSettings(shown), FetchSettings());
    FetchSettings s;
    s.pass[0] = 0;   // web pass 1
    s.pass[1] = 0;   // web pass 2
    s.pass[6] = 0;   // web pass 7
    s.maxWordsPerClass = 12;
    s.forceSearch = 1;
    s.recursiveIndex = 1;
    s.pauseMs = 10;
    StoreFetchSettings(s, shown);
    // Key numbers do not follow the pass indexes: clearing pass[0], pass[1] and pass[6] must leave
    // 0 under LookupP6, LookupP1 and LookupP7, while LookupP2 stays absent.
    EXPECT_EQ(stored("LookupP6"), 0);
    EXPECT_EQ(stored("LookupP1"), 0);
    EXPECT_EQ(stored("LookupP2"), -1);   // left as read: not written
    EXPECT_EQ(stored("LookupP7"), 0);
    EXPECT_EQ(stored("LookupMaxFetch"), 12);
    // The options without a key start afresh.
    FetchSettings expected = s;
    expected.forceSearch = 0;
    expected.recursiveIndex = 0;
    expected.pauseMs = 2000;
    // A fresh form makes this load independent of what the first one remembered, so the values
    // must come from the settings file.
    tw::SettingsForm again;
    EXPECT_EQ(LoadFetchSettings(again), expected);
}

TEST_F(LookupSettings, DialogTakesTheControlsOnOkOnly)
{
    FetchSettings s;
    // No control is touched for these two values, so the final comparison shows that accept()
    // carries them through instead of resetting them.
    s.pauseMs = 500;
    s.forceNonMulti = 1;
    CFetchSettingsDlg dlg(s);
    // Controls are found by object name. The expectations below pair check1054 with pass[0],
    // check1141 with strictRules and edit1012 with maxWordsPerClass.
    dlg.findChild<QCheckBox*>("check1054")->setChecked(false);
    dlg.findChild<QCheckBox*>("check1141")->setChecked(true);
    dlg.findChild<QLineEdit*>("edit1012")->setText("20");
    EXPECT_EQ(dlg.settings(), s) << "nothing is taken before OK";

    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    FetchSettings expected = s;
    expected.pass[0] = 0;
    expected.strictRules = 1;
    expected.maxWordsPerClass = 20;
    EXPECT_EQ(dlg.settings(), expected) << "hidden values come back as they went in";
}

// "Max Words per POS type" typed and then Escape, Cancel or the close box:
// the writer is asked first, keeping the value the default, and the answer
// decides: saved as by OK, dropped, or the dialog stays with what was typed.
// Nothing changed: it closes unasked.
TEST_F(LookupSettings, TypedOptionsAreAskedAboutBeforeEscapeCancelOrTheCloseBoxDropThem)
{
    // Every way of closing is combined with every answer, nine dialogs in all, and then tried once
    // more on an untouched dialog.
    const struct {
        const char* name;
        std::function<void(CFetchSettingsDlg&)> close;
    } paths[] = {
        {"Escape",
         [](CFetchSettingsDlg& d) {
             // sendEvent delivers the key to the dialog itself and returns once it is handled, so
             // neither keyboard focus nor a running event loop is needed.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&d, &press);
         }},
        {"Cancel",
         [](CFetchSettingsDlg& d) {
             d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
         }},
        {"the close box", [](CFetchSettingsDlg& d) { d.close(); }},
    };
    const struct {
        const char* name;
        int answer;
        bool open;       // still open, the typed value in its field
        int maxWords;    // the dialog's value once it closed
        bool accepted;
    } answers[] = {
        {"Save", tw::ui::IDYES, false, 12, true},
        {"Discard them", tw::ui::IDNO, false, 35, false},
        {"Keep editing", tw::ui::IDCANCEL, true, 35, false},
    };
    for (const auto& p : paths) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(p.name) + ", " + a.name);
            CFetchSettingsDlg dlg{FetchSettings()};
            // Without show() the dialog would be invisible from the start, and the isVisible()
            // checks for a closed dialog would prove nothing.
            dlg.show();
            auto* maxWords = dlg.findChild<QLineEdit*>("edit1012");
            // The typed 12 has to differ from the starting value; otherwise nothing would have
            // changed and no question would come.
            ASSERT_EQ(maxWords->text(), "35");
            maxWords->setText("12");
            // The recorder must exist before the dialog is closed, because the question is asked
            // and answered within that call.
            twtest::MessageBoxRecorder boxes({a.answer});
            p.close(dlg);
            ASSERT_EQ(boxes.requests().size(), 1u);
            const tw::ui::MessageBoxRequest& q = boxes.requests().front();
            EXPECT_EQ(q.parent, &dlg);
            // The mask keeps the low four bits, which hold the set of buttons; the default button
            // is a separate flag, tested on the next line.
            EXPECT_EQ(q.type & 0xF, unsigned(tw::ui::MB_YESNOCANCEL));
            EXPECT_EQ(q.type & tw::ui::MB_DEFBUTTON2, 0u) << "keeping the value is the default";
            EXPECT_EQ(q.buttonTexts.value(0), "Save");
            EXPECT_EQ(dlg.isVisible(), a.open);
            EXPECT_EQ(maxWords->text(), "12");
            // With "Keep editing" the field shows 12 while settings() still gives 35: typed text
            // counts only once it is accepted.
            EXPECT_EQ(dlg.settings().maxWordsPerClass, a.maxWords);
            // A QDialog's result() is Rejected even before it finishes, so it says something only
            // about a dialog that has closed.
            if (!a.open)
                EXPECT_EQ(dlg.result() == QDialog::Accepted, a.accepted);
        }
        // Nothing typed: closed at once, unasked.
        CFetchSettingsDlg dlg{FetchSettings()};
        dlg.show();
        twtest::MessageBoxRecorder boxes;
        p.close(dlg);
        EXPECT_TRUE(boxes.requests().empty()) << p.name;
        EXPECT_FALSE(dlg.isVisible()) << p.name;
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << p.name;
    }
}

TEST_F(LookupSettings, ANonNumericMaximumKeepsTheDialogOpen)
{
    CFetchSettingsDlg dlg{FetchSettings()};
    dlg.findChild<QLineEdit*>("edit1012")->setText("many");
    twtest::MessageBoxRecorder boxes;
    // The text must be checked before anything is taken: "many" brings up one message, the dialog
    // is not accepted and the maximum stays 35.
    dlg.accept();
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.settings().maxWordsPerClass, 35);
}

TEST_F(LookupSettings, Screenshot)
{
    // An unset variable and an empty one both give an empty array, so both skip the test.
    const QByteArray shots = qgetenv("TW_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "set TW_SHOTS to a folder to take the screenshot";
    CFetchSettingsDlg dlg{FetchSettings()};
    dlg.show();
    dlg.adjustSize();
    // QPixmap::save creates no folders, so the path has to exist first; mkpath also succeeds if it
    // already does.
    QDir().mkpath(QString::fromLocal8Bit(shots));
    EXPECT_TRUE(dlg.grab().save(QString::fromLocal8Bit(shots) + "/lookup-settings.png"));
}

TEST_F(LookupSettings, TheListOfWordsNoSiteKnewCanBeForgotten)
{
    // The braces matter: with FetchSettings() inside these parentheses the line would declare a
    // function instead of a dialog.
    CFetchSettingsDlg plain(FetchSettings{});
    auto* button = plain.findChild<QPushButton*>("emptyNoSearch");
    ASSERT_TRUE(button);
    // The dialog is never shown, so isVisible() would be false for any child; isHidden() tells
    // whether the button itself was hidden.
    EXPECT_TRUE(button->isHidden()) << "offered only where there is such a list";

    CFetchSettingsDlg dlg(FetchSettings{});
    int emptied = 0;
    bool fails = false;
    // The callback returns true once the list is emptied, or false with the reason in *error. The
    // counter goes up on failing attempts too, hence 1 after the failure and 2 after the success.
    dlg.OfferToEmptyNoSearchList(3, [&](QString* error) {
        ++emptied;
        if (fails)
            *error = "Could not remove nosearch.wrd";
        return !fails;
    });
    button = dlg.findChild<QPushButton*>("emptyNoSearch");
    EXPECT_FALSE(button->isHidden());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->text().endsWith("(3)")) << button->text().toStdString();
    // No: nothing happens. Yes, failing: the reason is told. Yes: emptied, nothing left to forget.
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO, tw::ui::IDYES, tw::ui::IDOK, tw::ui::IDYES});
    // The scripted answers are used in order: No for this click, Yes and then OK on the error
    // message for the second, Yes for the third.
    button->click();
    EXPECT_EQ(emptied, 0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_NE(boxes.requests().front().type & tw::ui::MB_DEFBUTTON2, 0u) << "No, which keeps the words, is the default";
    fails = true;
    button->click();
    EXPECT_EQ(emptied, 1);
    EXPECT_TRUE(boxes.lastText().endsWith("Could not remove nosearch.wrd")) << boxes.lastText().toStdString();
    // After a failure the words are still there, so the button must stay usable for another try.
    EXPECT_TRUE(button->isEnabled());
    fails = false;
    button->click();
    EXPECT_EQ(emptied, 2);
    EXPECT_TRUE(button->text().endsWith("(0)"));
    EXPECT_FALSE(button->isEnabled());
}

} // namespace
