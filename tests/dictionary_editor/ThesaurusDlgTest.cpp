#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "controls/SmallControls.h"
#include "controls/WordGraph.h"
#include "dictionary_editor/DictionaryChooserDlg.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "platform/UiHooks.h"
#include "support/TestSupport.h"

using namespace dicted;

namespace {

class DlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        dict.wordStore.AddEntry("cat", "dog, feline", 3, 0, 21);
        dict.wordStore.AddEntry("dog", "hound", 3, 0, 21);
        dict.description = "cat";
        dlg.model().m_Dictionary = &dict;
        dlg.model().m_FileName = "en_thesaurus.dic";
        dlg.model().m_AddDate = 0;
        dlg.show();
    }
    void TearDown() override
    {
        dlg.model().m_Modified = 0;
        dlg.reject();
    }
    template <class T> T* ctl(int id) { return qobject_cast<T*>(dlg.control(id)); }
    void click(int id) { ctl<QPushButton>(id)->click(); }

    CDictionary dict;
    CThesaurusDlg dlg;
};

} // namespace

TEST_F(DlgTest, OpensOnTheStartEntryWithTheCommandsOfItsMode)
{
    EXPECT_EQ(ctl<QListWidget>(kEntryList)->count(), 1);
    EXPECT_EQ(ctl<QListWidget>(kEntryList)->item(0)->text(), "01. (Noun) dog, feline");
    EXPECT_EQ(ctl<QComboBox>(kKindCombo)->itemText(0), "(Display First)");
    EXPECT_TRUE(ctl<QPushButton>(kLoad)->isHidden());
    EXPECT_TRUE(ctl<QPushButton>(kSaveAs)->isHidden());
    EXPECT_FALSE(ctl<QPushButton>(kUpdateEntry)->isEnabled());   // nothing selected yet
    for (int id : dlg.m_NotYetWired)
        EXPECT_FALSE(dlg.control(id)->isEnabled()) << id;
}

TEST_F(DlgTest, SearchSelectAndUpdateGoThroughTheControls)
{
    ctl<QLineEdit>(kSearchEdit)->setText("  Dog ");
    click(kSearch);
    EXPECT_EQ(ctl<QLineEdit>(kSearchEdit)->text(), "Dog");
    ctl<QListWidget>(kEntryList)->setCurrentRow(0);
    EXPECT_EQ(ctl<QPlainTextEdit>(kEntryEdit)->toPlainText(), "hound");
    EXPECT_TRUE(ctl<QPushButton>(kUpdateEntry)->isEnabled());
    ctl<QPlainTextEdit>(kEntryEdit)->setPlainText("hound,\ncanine,  ");
    click(kUpdateEntry);
    EXPECT_EQ(dict.GetEntryText("dog"), "hound, canine");
    EXPECT_EQ(ctl<QListWidget>(kEntryList)->item(0)->text(), "01. (Noun) hound, canine");
    EXPECT_EQ(dlg.model().m_Modified, 1);
}

TEST_F(DlgTest, AGraphClickShowsTheWordAndTheToolsStripRunsByCode)
{
    tw::CFroceDirectedGraph* g = dlg.graph();
    int dog = -1;
    for (size_t i = 0; i < g->m_nodes.size(); ++i)
        if (g->m_nodes[i].text == "dog")
            dog = int(i);
    ASSERT_GE(dog, 1);
    emit g->notify(dog, 0);
    EXPECT_EQ(ctl<QLineEdit>(kSearchEdit)->text(), "dog");
    EXPECT_EQ(dlg.model().m_HeadWord, "dog");
    EXPECT_EQ(g->m_history, (QStringList{"cat", "dog"}));

    ctl<QListWidget>(kEntryList)->setCurrentRow(0);
    twtest::MessageBoxRecorder answers({tw::ui::IDYES});
    dlg.model().ctrlHeld = [] { return false; };
    dlg.toolsStrip()->m_nLastPressed = kToolSelfReference;
    emit dlg.toolsStrip()->command(kToolsStripCommand);
    EXPECT_EQ(dlg.toolsStrip()->m_nLastPressed, -1);
    EXPECT_EQ(dict.GetEntryText("hound"), "dog");
}

TEST_F(DlgTest, CloseAsksAboutEditsAndStaysOpenOnCancel)
{
    dlg.model().m_Modified = 1;
    {
        twtest::MessageBoxRecorder answers({tw::ui::IDCANCEL});
        click(kClose);
        EXPECT_TRUE(dlg.isVisible());
    }
    twtest::MessageBoxRecorder answers({tw::ui::IDNO});
    click(kClose);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dict.GetEntryCount(), 2);   // the main thesaurus stays as edited
}

TEST(ThesaurusDlg, OpensOnAGivenDictionaryAtItsStartEntry)
{
    twtest::ensureApp();
    CDictionary dict;
    dict.wordStore.AddEntry("big", "large, huge", 3, 0, 21);
    dict.description = QStringLiteral("big");
    CThesaurusDlg dlg;
    dlg.model().m_Dictionary = &dict;
    dlg.model().m_FileName = QStringLiteral("en_thesaurus.dic");
    dlg.show();
    EXPECT_EQ(dlg.model().m_ListLines, QStringList{QStringLiteral("01. (Noun) large, huge")});
    dlg.model().m_Modified = 0;
    dlg.reject();
}

// The chooser of "Load": each offered dictionary with where it comes from;
// "Open" takes the selected one, "Other File..." any file the file dialog gives.
TEST(DictionaryChooser, OffersBothFoldersAndBrowsesForOthers)
{
    twtest::ensureApp();
    QTemporaryDir userFolder; // the file dialog starts only in a folder that exists
    DictionaryChoice choice;
    choice.caption = "Load Dictionary";
    choice.folder = userFolder.path();
    choice.offered = {{"en_thesaurus.dic", "/opt/tw/Dictionaries/en_thesaurus.dic", true},
                      {"traits.dcc", "/home/writer/Tamblewick/Dictionaries/traits.dcc", false}};
    {
        CDictionaryChooserDlg dlg(choice);
        EXPECT_EQ(dlg.windowTitle(), "Load Dictionary");
        ASSERT_EQ(dlg.list()->topLevelItemCount(), 2);
        EXPECT_EQ(dlg.list()->topLevelItem(0)->text(1), "Shipped with the program");
        EXPECT_EQ(dlg.list()->topLevelItem(1)->text(1), "Your Dictionaries folder");
        dlg.list()->setCurrentItem(dlg.list()->topLevelItem(1));
        dlg.findChild<QPushButton*>("open")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.chosenPath(), choice.offered[1].path);
    }
    QStringList started;
    tw::ui::Hooks h = tw::ui::hooks();
    h.fileDialog = [&](const tw::ui::FileDialogRequest& r) {
        started << r.directory;
        return QStringList{"/elsewhere/old.dcc"};
    };
    const tw::ui::Hooks old = tw::ui::setHooks(h);
    choice.offered.clear();
    {
        CDictionaryChooserDlg dlg(choice);
        EXPECT_FALSE(dlg.findChild<QPushButton*>("open")->isEnabled());
        EXPECT_TRUE(dlg.findChild<QLabel*>("where")->text().startsWith("No dictionaries were found"));
        dlg.findChild<QPushButton*>("otherFile")->click();
        EXPECT_EQ(dlg.chosenPath(), "/elsewhere/old.dcc");
        EXPECT_EQ(started, QStringList{choice.folder});
    }
    tw::ui::setHooks(old);
}
