// The look-up panes in the main frame: one look-up fills the Style Assistant
// pane's board and the Thesaurus pane's cloud; look-ups on the worker, board
// repaints and assistant swaps run side by side without harm.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QDockWidget>

#include "app/AssistantWiring.h"
#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "assistants/AssistantDialogs.h"
#include "assistants/AssistantNames.h"
#include "assistants/AssistantPanel.h"
#include "assistants/SelectAssistantDlg.h"
#include "assistants/AssistantWnd.h"
#include "assistants/LiveCorpus.h"
#include "controls/TitleControls.h"
#include "itemviews/TraitsWnd.h"
#include "language/Dictionary.h"
#include "thesaurus/SynonymDlg.h"
#include "ShellTestEnv.h"
#include "support/QtPrinters.h"

namespace {

// The fixture runs a real main frame over a temporary folder that holds one dictionary and two
// assistants. The corpus, panel and pane pointers are found through the frame and are not owned
// here, so a test may use them only until TearDown destroys the frame.
class LookupPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before the two installers run, so TearDown can put back the services as they
        // stood before this test.
        saved = shell::services();
        InstallAssistants();
        InstallLookupPanes();
        const QString dicts = env.dir.file("Program/Dictionaries");
        QDir().mkpath(dicts);
        CDictionary main;
        main.name = "General";
        main.wordStore.AddEntry("ship", "vessel, boat", 4, 1, 21);
        main.wordStore.AddEntry("sank", "sunk, foundered", 4, 1, 37);
        ASSERT_EQ(main.Save(dicts + "/en_thesaurus.dic"), 1);
        QDir().mkpath(Assistants());
        // "ship" occurs in all three sentences here, which is where the three matches expected
        // after a look-up come from.
        first = SaveAssistant("First.ast", "The old ship sank slowly. The ship sank. A ship sailed.");
        second = SaveAssistant("Second.ast", "A ship came. The ship went away, and the ship sank.");
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        frame->resize(1200, 800);
        frame->show();
        // Waits out the work begun by OnCreate, so that the assistant loaded by hand below does
        // not overlap it.
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
        corpus = LiveAssistantOf(frame->Corpus());
        ASSERT_TRUE(corpus);
        ASSERT_EQ(corpus->LoadFile(first), 1);
        panel = dynamic_cast<CAssistantPanel*>(frame->StyleAssistantPane()->Panel());
        pane = dynamic_cast<CSynonymDlg*>(frame->ThesaurusPane()->Panel());
        ASSERT_TRUE(panel && pane);
    }
    void TearDown() override
    {
        // The frame goes first, so its destruction still runs with the services it was built with.
        frame.reset();
        shell::services() = saved;
    }
    QString Assistants() const { return env.Documents() + "/Tamblewick/Assistants"; }
    QString SaveAssistant(const QString& file, const std::string& text)
    {
        CCorpus c;
        c.m_CorpusText = text;
        c.SplitSentences();
        const QString path = Assistants() + "/" + file;
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // function must return the path.
        EXPECT_EQ(c.SaveFile(path), 1);
        return path;
    }

    // Declared first and so destroyed last: the other members are gone before the test environment
    // is.
    ShellTestEnv env;
    shell::Services saved;
    std::unique_ptr<CMainFrame> frame;
    LiveCorpus* corpus = nullptr;
    CAssistantPanel* panel = nullptr;
    CSynonymDlg* pane = nullptr;
    QString first, second;
};

// A cut assistant chosen in the manager is loaded as far as it goes, and both a
// message and the panel's banner say that it is damaged.
TEST_F(LookupPanes, ADamagedAssistantIsCalledSoWhenTheFrameLoadsIt)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "The sea number " + std::to_string(i) + " was calm. ";
    const QString path = SaveAssistant("Cut.ast", text);
    {
        // The inner scope closes the file after the cut, before the manager opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() / 2);
    }
    // The hook plays the user: it selects the cut file's row, clicks the button and hands back the
    // result the dialog then holds. It must be set before the command is triggered.
    assistants::setModalHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<CSelectAssistantDlg&>(d);
        dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf("Cut.ast")));
        dlg.findChild<QPushButton*>("button1")->click();
        return dlg.result();
    });
    twtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(frame->TriggerCommand(ID_MANAGE_ASSISTANTS));
    assistants::setModalHook({});
    EXPECT_EQ(frame->Corpus().FileTitle(), "Cut.ast");
    EXPECT_TRUE(frame->Corpus().Damaged());
    EXPECT_EQ(boxes.lastText(), AssistantDamagedText("Cut.ast", true));
    EXPECT_EQ(panel->m_TitleBanner->subtitle, AssistantDamagedNote());
}

TEST_F(LookupPanes, OneLookUpFillsBothPanes)
{
    frame->RequestThesaurusLookup("ship", "the ship", true);
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    EXPECT_EQ(panel->m_Board->m_CurrentWord, "ship");
    EXPECT_EQ(panel->m_Board->MatchCount(), 3);
    // grab() paints the board at once, so the boxes counted next come from a paint made after the
    // look-up.
    panel->m_Board->grab();
    int rows = 0;
    for (const auto& b : panel->m_Board->m_ScreenBoxes)
        rows += b.text == "ship" ? 1 : 0;
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(pane->m_Title, "ship");
    QStringList items;
    pane->m_Cloud->List()->AppendTextsTo(items);
    EXPECT_TRUE(items.contains("vessel"));

    // The board's click reaches the Word Board pane.
    frame->WordBoardPane()->show();
    // The selection is set by hand and the notification sent directly, so no mouse position has to
    // be worked out.
    panel->m_Board->m_SelText = "sank";
    panel->m_Board->m_SelTag = 38;
    panel->OnBoardNotify(300);
    EXPECT_TRUE(frame->WordBoardPane()->Panel()->Words().contains("sank"));
}

TEST_F(LookupPanes, LookUpsRepaintsAndAssistantSwapsSideBySide)
{
    const char* words[] = {"ship", "sank", "the", "zzz", "old"};
    // Nothing waits for the worker inside the loop, so requests, repaints and swaps can overlap.
    // Over 60 rounds each word is asked for 12 times and the assistant is swapped 9 times: second
    // at 0, 14, 28, 42 and 56, first at 7, 21, 35 and 49. "zzz" is in neither assistant nor the
    // test dictionary, which covers a miss.
    for (int i = 0; i < 60; ++i) {
        frame->RequestThesaurusLookup(words[i % 5], words[i % 5], true);
        if (i % 7 == 0)
            corpus->LoadFile(i % 14 == 0 ? second : first);
        panel->m_Board->grab();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    panel->m_Board->grab();
    // Asks only that some look-up completed, not one for each of the 60 requests.
    EXPECT_GT(frame->Worker().CompletedLookups(), 0);
}

} // namespace
