// The "User Dictionary" dialog: opening on the selection, the result it
// returns, deleting from every parent entry, saving only on YES into the
// user's folder, and refusing dictionary names that are not plain file names.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ItemViewsTestSupport.h"
#include "controls/WordGraph.h"
#include "itemviews/ItemViewHooks.h"
#include "itemviews/TraitsActionDlg.h"
#include "support/TextEvents.h"

using namespace tw;
using itemviews_test::entriesOf;

namespace {

class UserDictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(folders.shippedFolder("Dictionaries"));
        CDictionary d;
        d.description = "mood";
        d.wordStore.AddEntry("mood", "gloomy, bright", 4, 0, kKindDisplayFirst);
        d.wordStore.AddEntry("gloomy", "dark, bleak", 6, 0, kKindDisplayFirst);
        d.wordStore.AddEntry("gloomy", "Somber, dark", 6, 0, kKindDisplayFirst);
        shipped = folders.shippedFolder("Dictionaries") + "/moods.dcc";
        ASSERT_EQ(d.Save(shipped), 1);
        shippedBytes = twtest::readFile(shipped);
    }
    void open(const QString& selection)
    {
        dlg.m_strSelectedWord = selection;
        ASSERT_TRUE(dlg.LoadDictionary("moods.dcc"));
        dlg.InitDialog();
    }
    void click(const QString& key)
    {
        dlg.graph()->m_strClickedKey = key;
        dlg.graph()->m_crClicked = 0x40A0F0;
        dlg.OnGraphClicked();
    }
    QString userCopy() const { return folders.userFolder("Dictionaries") + "/moods.dcc"; }

    itemviews_test::DataFolders folders;
    QString shipped;
    std::string shippedBytes;
    CTraitsActionDlg dlg;
};

TEST_F(UserDictionary, OpensOnTheSelectedHeadWordAndKeepsItsCase)
{
    open("Gloomy");
    EXPECT_EQ(dlg.m_strShownWord, "gloomy");
    EXPECT_EQ(dlg.wordField()->text(), "Gloomy");
    EXPECT_EQ(dlg.m_strResult, "Gloomy");
    EXPECT_TRUE(dlg.addEntryButton()->isEnabled());
    EXPECT_FALSE(dlg.deleteEntryButton()->isEnabled());
}

TEST_F(UserDictionary, ASelectionThatIsNoHeadWordOpensTheStartEntry)
{
    open("cheerful");
    EXPECT_EQ(dlg.m_strShownWord, "mood");
    EXPECT_EQ(dlg.m_strResult, "cheerful");
}

TEST_F(UserDictionary, ResultFollowsClickedNodesAndTyping)
{
    open("gloomy");
    click("Somber");
    EXPECT_EQ(dlg.m_strShownWord, "somber");
    EXPECT_EQ(dlg.wordField()->text(), "somber");
    EXPECT_EQ(dlg.m_strResult, "Somber");
    EXPECT_EQ(dlg.m_crCurrent, 0x40A0F0u);
    dlg.wordField()->setText("dark");
    EXPECT_EQ(dlg.m_strResult, "dark");
    dlg.OnGoToRoot();
    EXPECT_EQ(dlg.m_strShownWord, "mood");
}

// The word the dialog puts in its word field (the selected word it opens
// on, a word clicked in the graph) is its own: the writer's first text,
// however it comes, replaces it whole.
TEST_F(UserDictionary, TheWritersFirstTextReplacesTheWordTheDialogPutInTheField)
{
    open("Gloomy");
    const struct {
        const char* how;
        std::function<void(QLineEdit*)> bring;
    } ways[] = {
        {"typed", [](QLineEdit* e) { QTest::keyClicks(e, QStringLiteral("wry")); }},
        {"input method", [](QLineEdit* e) {
             twtest::composeText(e, QStringLiteral("w"));
             twtest::commitText(e, QStringLiteral("wry"));
         }},
        {"dropped", [](QLineEdit* e) { twtest::dropText(e, QStringLiteral("wry")); }},
    };
    bool opened = true;
    for (const auto& way : ways) {
        for (const char* shown : {"bleak", "dark"}) {
            SCOPED_TRACE(std::string(way.how) + (opened ? ", as opened" : ", after a click on ") + shown);
            if (!opened)
                click(shown);
            opened = false;
            dlg.wordField()->setCursorPosition(2);   // where a click in the word puts it
            way.bring(dlg.wordField());
            EXPECT_EQ(dlg.wordField()->text(), "wry");
            EXPECT_EQ(dlg.m_strResult, "wry");
        }
    }
}

TEST_F(UserDictionary, DeletingAWordRemovesItFromEveryEntryOfItsParent)
{
    open("gloomy");
    click("dark");
    twtest::MessageBoxRecorder boxes({ui::IDYES});
    dlg.OnDeleteEntry();
    EXPECT_EQ(boxes.lastText(),
              "Do you want to delete the entry : 'dark' ?\r\nThis will remove all sub-entries and any references to it.");
    EXPECT_EQ(entriesOf(dlg.m_Dictionary, "gloomy"), (QStringList{"Somber", "bleak"}));
    EXPECT_EQ(dlg.m_strShownWord, "gloomy");

    click("bleak");   // an entry left empty stays
    twtest::MessageBoxRecorder again({ui::IDYES});
    dlg.OnDeleteEntry();
    EXPECT_EQ(entriesOf(dlg.m_Dictionary, "gloomy"), (QStringList{"Somber", ""}));
}

// The user dictionary is kept in the 8-bit code page too: a word it cannot
// hold is named, and the dictionary is left as it was.
TEST_F(UserDictionary, AWordTheCodePageCannotHoldIsNamedAndNothingIsStored)
{
    open("gloomy");
    dlg.wordField()->setText(QStringLiteral("murky, Москва"));
    twtest::MessageBoxRecorder boxes;
    dlg.OnAddEntry();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("Москва"))) << boxes.lastText().toStdString();
    EXPECT_EQ(entriesOf(dlg.m_Dictionary, "gloomy"), (QStringList{"Somber, dark", "dark, bleak"}));
    EXPECT_EQ(dlg.m_bDictionaryChanged, 0);
}

TEST_F(UserDictionary, NoAtTheClosePromptLeavesEveryFileAsItWas)
{
    open("gloomy");
    dlg.wordField()->setText("murky");
    dlg.OnAddEntry();
    EXPECT_EQ(dlg.m_bDictionaryChanged, 1);
    twtest::MessageBoxRecorder boxes({ui::IDNO});
    dlg.reject();
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(twtest::readFile(shipped), shippedBytes);
    EXPECT_FALSE(QFile::exists(userCopy()));
}

TEST_F(UserDictionary, YesSavesAShippedDictionaryIntoTheUsersFolder)
{
    open("gloomy");
    dlg.wordField()->setText("murky");
    dlg.OnAddEntry();
    twtest::MessageBoxRecorder boxes({ui::IDYES});
    dlg.OnReplaceInText();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(twtest::readFile(shipped), shippedBytes);
    CDictionary saved;
    ASSERT_EQ(saved.Load(userCopy()), 1);
    EXPECT_EQ(entriesOf(saved, "gloomy"), (QStringList{"Somber, dark, murky", "dark, bleak"}));

    CTraitsActionDlg second;   // the user's copy wins from now on
    ASSERT_TRUE(second.LoadDictionary("MOODS.DCC"));
    EXPECT_EQ(entriesOf(second.m_Dictionary, "gloomy").first(), "Somber, dark, murky");
}

// Close, Escape and the close box go through the same question: Cancel keeps
// editing, and a YES whose save fails (a full disk, the Dictionaries folder
// gone) says so and keeps the dialog open with the changes.
TEST_F(UserDictionary, AFailedSaveOrCancelKeepsTheDialogOpenWithTheChanges)
{
    enum How { Close, CloseBox, Replace };
    auto addMurky = [this] {
        open("gloomy");
        dlg.show();
        dlg.wordField()->setText("murky");
        dlg.OnAddEntry();
        ASSERT_EQ(dlg.m_bDictionaryChanged, 1);
    };
    auto closeBy = [this](How how) {
        if (how == Close)
            dlg.reject();
        else if (how == CloseBox)
            dlg.close();
        else
            dlg.OnReplaceInText();
    };
    for (How how : {Close, CloseBox, Replace}) {
        addMurky();
        {
            twtest::MessageBoxRecorder boxes({ui::IDCANCEL});
            closeBy(how);
            EXPECT_TRUE(dlg.isVisible()) << "Cancel, way " << how;
        }
        // The user's Dictionaries folder is a file: nothing can be written there.
        ASSERT_TRUE(QDir(folders.userFolder("Dictionaries")).removeRecursively());
        folders.dir.write("docs/Tamblewick/Dictionaries", "not a folder");
        ASSERT_TRUE(QFileInfo(folders.userFolder("Dictionaries")).isFile());
        {
            twtest::MessageBoxRecorder boxes({ui::IDYES, ui::IDOK});
            closeBy(how);
            EXPECT_EQ(boxes.requests().size(), 2u) << "the failure is said, way " << how;
            EXPECT_TRUE(dlg.isVisible()) << "a failed save, way " << how;
            EXPECT_EQ(dlg.m_bDictionaryChanged, 1);
            EXPECT_EQ(entriesOf(dlg.m_Dictionary, "gloomy").first(), "Somber, dark, murky");
        }
        QFile::remove(folders.userFolder("Dictionaries"));
        twtest::MessageBoxRecorder boxes({ui::IDYES});
        closeBy(how);
        EXPECT_FALSE(dlg.isVisible()) << "saved, way " << how;
        CDictionary saved;
        ASSERT_EQ(saved.Load(userCopy()), 1);
        EXPECT_EQ(entriesOf(saved, "gloomy").first(), "Somber, dark, murky");
        QFile::remove(userCopy());
    }

    // A full disk: the save fails and is said, the dialog stays. The disk is
    // full for the runner itself: the dialog's word graph draws on a thread of
    // its own, and a child forked beside a drawing thread may wait forever for
    // a lock that thread held.
    addMurky();
    {
        const twtest::FullDisk full;
        twtest::MessageBoxRecorder boxes({ui::IDYES, ui::IDOK});
        dlg.reject();
        EXPECT_EQ(boxes.requests().size(), 2u) << "the failure is said";
        EXPECT_TRUE(dlg.isVisible()) << "a failed save on a full disk";
        EXPECT_EQ(dlg.m_bDictionaryChanged, 1);
    }
    EXPECT_FALSE(QFile::exists(userCopy()));
    twtest::MessageBoxRecorder boxes({ui::IDNO});
    dlg.reject();
}

// A word typed in "Add Entries" and not added is asked about on Close, Escape
// and the close box: "Add Entry" adds it (and the dictionary's own question
// follows), "Close without it" drops it, "Keep editing" stays with the word
// typed. What the dialog put in the field itself (the selection, a word
// shown) asks nothing, and "Replace in Text" takes the typed word as its result.
TEST_F(UserDictionary, AWordTypedAndNotAddedIsAskedAboutBeforeClosing)
{
    enum How { Close, Escape, CloseBox };
    const auto closeBy = [](CTraitsActionDlg& d, How how) {
        if (how == Close)
            d.findChild<QPushButton*>(QStringLiteral("button2"))->click();
        else if (how == Escape)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
    };
    const struct {
        const char* what;
        std::vector<int> answers;
        bool open, added;
        size_t questions;
    } cases[] = {
        {"added", {ui::IDYES, ui::IDNO}, false, true, 2},   // then the dictionary's question: NO
        {"dropped", {ui::IDNO}, false, false, 1},
        {"keep editing", {ui::IDCANCEL}, true, false, 1},
    };
    for (How how : {Close, Escape, CloseBox}) {
        for (const auto& c : cases) {
            CTraitsActionDlg d;
            d.m_strSelectedWord = "Gloomy";
            ASSERT_TRUE(d.LoadDictionary("moods.dcc"));
            d.show();
            d.wordField()->setText("zorblax");
            {
                twtest::MessageBoxRecorder boxes(c.answers);
                closeBy(d, how);
                ASSERT_EQ(boxes.requests().size(), c.questions) << c.what << ", way " << how;
                EXPECT_TRUE(boxes.requests().front().text.contains("\"zorblax\"")) << c.what;
                EXPECT_EQ(boxes.requests().front().buttonTexts.value(0), "Add Entry");
            }
            EXPECT_EQ(d.isVisible(), c.open) << c.what << ", way " << how;
            EXPECT_EQ(entriesOf(d.m_Dictionary, "gloomy").join(", ").contains("zorblax"), c.added) << c.what;
            if (c.open) {
                EXPECT_EQ(d.wordField()->text(), "zorblax");
                twtest::MessageBoxRecorder drop({ui::IDNO});
                d.reject();
            }
        }
    }

    // Nothing typed: the selection the dialog opened with, a word shown.
    for (How how : {Close, Escape, CloseBox}) {
        CTraitsActionDlg d;
        d.m_strSelectedWord = "Gloomy";
        ASSERT_TRUE(d.LoadDictionary("moods.dcc"));
        d.show();
        d.wordField()->setText("bleak");
        d.OnFind();
        twtest::MessageBoxRecorder none;
        closeBy(d, how);
        EXPECT_TRUE(none.requests().empty()) << how;
        EXPECT_FALSE(d.isVisible()) << how;
    }
    open("Gloomy");
    dlg.show();
    dlg.wordField()->setText("zorblax");
    twtest::MessageBoxRecorder none;
    dlg.OnReplaceInText();
    EXPECT_TRUE(none.requests().empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strResult, "zorblax");
}

TEST_F(UserDictionary, NamesThatAreNotPlainDictionaryFilesAreRefused)
{
    const QString outside = folders.dir.write("x.dcc", twtest::readFile(shipped));
    folders.dir.write("program/Dictionaries/sub/x.dcc", twtest::readFile(shipped));
    folders.dir.write("program/Dictionaries/x.txt", twtest::readFile(shipped));
    const QStringList names{"../x.dcc", "sub/x.dcc", "sub\\x.dcc", outside, "x.txt", "", "..", "missing.dcc"};
    for (const QString& name : names) {
        twtest::MessageBoxRecorder boxes;
        const itemviews::UserDictionaryResult r = itemviews::runUserDictionary(nullptr, {name, "gloomy"});
        EXPECT_FALSE(r.opened) << name.toStdString();
        EXPECT_EQ(boxes.lastText(), "Error opening dictionary") << name.toStdString();
    }
    EXPECT_FALSE(QDir(folders.userFolder("Dictionaries")).exists() &&
                 !QDir(folders.userFolder("Dictionaries")).isEmpty(QDir::Files));
    EXPECT_EQ(twtest::readFile(outside), shippedBytes);
}

// A damaged dictionary file is said in one message: why it could not be
// opened, and what is wrong with it.
TEST_F(UserDictionary, ADamagedDictionaryIsSaidInOneMessage)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"cut.dcc", shippedBytes.substr(0, shippedBytes.size() / 2), "cut.dcc"},
        {"words.dcc", "only a few words, not a dictionary", "Not the correct Dictionary File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folders.dir.write(QStringLiteral("program/Dictionaries/") + c.name, c.bytes);
        twtest::MessageBoxRecorder boxes;
        const itemviews::UserDictionaryResult r = itemviews::runUserDictionary(nullptr, {c.name, "gloomy"});
        EXPECT_FALSE(r.opened);
        ASSERT_EQ(boxes.requests().size(), 1u) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().startsWith("Error opening dictionary")) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(c.said)) << boxes.lastText().toStdString();
    }
}

} // namespace
