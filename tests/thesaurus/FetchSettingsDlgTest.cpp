// The look-up settings: stored keys and defaults, and the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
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

int stored(const char* key)
{
    return tw::Settings::getInt("Settings", key, -1);
}

TEST_F(LookupSettings, DefaultsAndTheKeysOfEachPass)
{
    tw::SettingsForm shown;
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
    tw::SettingsForm again;
    EXPECT_EQ(LoadFetchSettings(again), expected);
}

TEST_F(LookupSettings, DialogTakesTheControlsOnOkOnly)
{
    FetchSettings s;
    s.pauseMs = 500;
    s.forceNonMulti = 1;
    CFetchSettingsDlg dlg(s);
    dlg.findChild<QCheckBox*>("check1054")->setChecked(false);
    dlg.findChild<QCheckBox*>("check1141")->setChecked(true);
    dlg.findChild<QLineEdit*>("edit1012")->setText("20");
    dlg.reject();
    EXPECT_EQ(dlg.settings(), s) << "Cancel keeps the previous values";

    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    FetchSettings expected = s;
    expected.pass[0] = 0;
    expected.strictRules = 1;
    expected.maxWordsPerClass = 20;
    EXPECT_EQ(dlg.settings(), expected) << "hidden values come back as they went in";
}

TEST_F(LookupSettings, ANonNumericMaximumKeepsTheDialogOpen)
{
    CFetchSettingsDlg dlg{FetchSettings()};
    dlg.findChild<QLineEdit*>("edit1012")->setText("many");
    twtest::MessageBoxRecorder boxes;
    dlg.accept();
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.settings().maxWordsPerClass, 35);
}

TEST_F(LookupSettings, Screenshot)
{
    const QByteArray shots = qgetenv("TW_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "set TW_SHOTS to a folder to take the screenshot";
    CFetchSettingsDlg dlg{FetchSettings()};
    dlg.show();
    dlg.adjustSize();
    QDir().mkpath(QString::fromLocal8Bit(shots));
    EXPECT_TRUE(dlg.grab().save(QString::fromLocal8Bit(shots) + "/lookup-settings.png"));
}

TEST_F(LookupSettings, TheListOfWordsNoSiteKnewCanBeForgotten)
{
    CFetchSettingsDlg plain(FetchSettings{});
    auto* button = plain.findChild<QPushButton*>("emptyNoSearch");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isHidden()) << "offered only where there is such a list";

    CFetchSettingsDlg dlg(FetchSettings{});
    int emptied = 0;
    bool fails = false;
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
    button->click();
    EXPECT_EQ(emptied, 0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_NE(boxes.requests().front().type & tw::ui::MB_DEFBUTTON2, 0u) << "No, which keeps the words, is the default";
    fails = true;
    button->click();
    EXPECT_EQ(emptied, 1);
    EXPECT_TRUE(boxes.lastText().endsWith("Could not remove nosearch.wrd")) << boxes.lastText().toStdString();
    EXPECT_TRUE(button->isEnabled());
    fails = false;
    button->click();
    EXPECT_EQ(emptied, 2);
    EXPECT_TRUE(button->text().endsWith("(0)"));
    EXPECT_FALSE(button->isEnabled());
}

} // namespace
