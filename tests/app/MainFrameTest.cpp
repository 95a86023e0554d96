// The main frame and the application object: layout, active-view dispatch,
// settings commands, closing, start-up settings and project commands.
#include <gtest/gtest.h>

#include <QLockFile>

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QDockWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/GlobalDg.h"
#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "controls/FirstPaint.h"
#include "controls/GlobalScale.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/FindTagDlg.h"
#include "project/ProjectLock.h"
#include "project/ProjectModel.h"
#include "ShellTestEnv.h"
#include "language/Dictionary.h"
#include "platform/DesktopOpener.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"
#include "thesaurus/WebSources.h"

namespace {

// A view of any kind that records what it is given.
class FakeView : public QWidget, public DocumentView {
public:
    FakeView(Kind kind, QString text, QString before = {}) : m_kind(kind), m_text(std::move(text)), m_before(std::move(before)) {}
    Kind ViewKind() const override { return m_kind; }
    void Rehighlight() override { ++rehighlights; }
    int rehighlights = 0;
    void InsertText(const QString& text, int mode) override { inserted << QStringLiteral("%1/%2").arg(text).arg(mode); }
    QString SelectedText() const override { return m_text.left(3); }
    QString AllText() const override { return m_text; }
    QString TextBeforeSelection() const override { return m_before; }
    QStringList inserted;

private:
    Kind m_kind;
    QString m_text, m_before;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gate = std::make_shared<FakeLexicon::Shared>();
        shell::setLexiconFactory([g = gate] { return std::make_unique<FakeLexicon>(g); });
        saved = shell::services();
        InstallLookupPanes();
        {
            // A second thesaurus in the user's Dictionaries folder.
            CDictionary sea;
            sea.name = "Sea Words";
            sea.wordStore.AddEntry("wave", "swell", 0, 0, 100);
            QDir().mkpath(env.Documents() + "/Tamblewick/Dictionaries");
            ASSERT_TRUE(sea.Save(env.Documents() + "/Tamblewick/Dictionaries/sea.dic"));
        }
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    }
    void TearDown() override
    {
        gate->Open();
        frame.reset();
        shell::services() = saved;
        CGlobalDg::SetRunHook({});
    }
    FakeView* Open(const QString& path, int kind, DocumentView::Kind viewKind, const QString& text,
                   const QString& before = {})
    {
        auto* view = new FakeView(viewKind, text, before);
        frame->AddDocument(new ShellDocument(path, kind), view);
        return view;
    }

    ShellTestEnv env;
    std::shared_ptr<FakeLexicon::Shared> gate;
    shell::Services saved;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(FrameTest, BarsAndPanesArePlacedAsBuilt)
{
    frame->show();
    EXPECT_TRUE(frame->menuBar()->isVisible());
    auto* toolbar = frame->findChild<QToolBar*>("Standard");
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->windowTitle(), "Standard");
    EXPECT_TRUE(frame->statusBar()->isVisible());

    const struct { QDockWidget* pane; const char* caption; Qt::DockWidgetArea area; bool visible; } panes[] = {
        {frame->FoldersPane(), "Folders", Qt::LeftDockWidgetArea, true},
        {frame->AiPane(), "AI Assistant", Qt::BottomDockWidgetArea, true},
        {frame->WordBoardPane(), "Word Board", Qt::BottomDockWidgetArea, false},
        {frame->StyleAssistantPane(), "Style Assistant", Qt::BottomDockWidgetArea, true},
        {frame->ThesaurusPane(), "Thesaurus", Qt::RightDockWidgetArea, true},
    };
    for (const auto& p : panes) {
        ASSERT_TRUE(p.pane) << p.caption;
        EXPECT_EQ(p.pane->windowTitle(), p.caption);
        EXPECT_EQ(frame->dockWidgetArea(p.pane), p.area) << p.caption;
        EXPECT_EQ(p.pane->isVisible(), p.visible) << p.caption;
    }
    EXPECT_TRUE(frame->tabifiedDockWidgets(frame->StyleAssistantPane()).contains(frame->AiPane()));
    EXPECT_EQ(CMainFrame::AssistantPaneHeight(-12), 300);
    EXPECT_EQ(CMainFrame::WordBoardHeight(-12), 72);
    EXPECT_EQ(CMainFrame::TagColor(9), 0xA1CEBEu);
}

TEST_F(FrameTest, ActiveViewDispatchAndFallback)
{
    EXPECT_EQ(frame->GetActiveViewText(), "");   // nothing open

    FakeView* character = Open("/p/Characters/ann.chr", 6, DocumentView::Character, "tall and quiet", "ignored");
    EXPECT_EQ(frame->GetActiveViewTextBefore(), "ignored");
    frame->InsertTextInActiveView("brave", 0);
    EXPECT_EQ(character->inserted, QStringList{"brave/0"});

    // An image board has no text: queries are empty and insertions dropped.
    FakeView* board = Open("/p/Boards/b.img", 3, DocumentView::Other, "never");
    EXPECT_EQ(frame->GetActiveViewText(), "");
    EXPECT_EQ(frame->GetActiveViewSelection(), "");
    frame->InsertTextInActiveView("lost", 3);
    EXPECT_TRUE(board->inserted.isEmpty());

    // A document shown in a manuscript view and in another view: the fallback
    // reaches every manuscript view of the active document.
    FakeView* text1 = Open("/p/Texts/ch1.txt", 2, DocumentView::Manuscript, "Once upon", "Once");
    FakeView* text2 = Open("/p/Texts/ch1.txt", 2, DocumentView::Manuscript, "Once upon", "Once");
    FakeView* other = Open("/p/Texts/ch1.txt", 2, DocumentView::Other, "x");
    EXPECT_EQ(frame->GetActiveViewText(), "Once upon");
    EXPECT_EQ(frame->GetActiveViewSelection(), "Onc");
    EXPECT_EQ(frame->GetActiveViewTextBefore(), "Once");
    frame->InsertTextInActiveView("word", 2);
    EXPECT_EQ(text1->inserted, QStringList{"word/2"});
    EXPECT_EQ(text2->inserted, QStringList{"word/2"});
    EXPECT_TRUE(other->inserted.isEmpty());
    EXPECT_TRUE(character->inserted.size() == 1);
}

TEST_F(FrameTest, SettingsCommandsWriteTheirKeys)
{
    twtest::MessageBoxRecorder boxes;
    ServerSettings seen;
    shell::services().serverSettings = [&](QWidget*, ServerSettings& s) {
        seen = s;
        s = {"http://localhost:11434", "sk-secret-123", "llama3:8b", 1, {"llama3:8b", "phi3"}};
        return true;
    };
    ASSERT_TRUE(frame->TriggerCommand(ID_SERVER_SETTINGS));
    EXPECT_TRUE(seen.url.isEmpty());   // first start: the dialog keeps its own defaults
    EXPECT_EQ(tw::Settings::getString("Settings", "GLBCurrent_API"), "http://localhost:11434");
    EXPECT_EQ(tw::Settings::getString("Settings", "GLBCurrent_Model"), "llama3:8b");
    EXPECT_EQ(tw::Settings::getInt("Settings", "GLBCurrent_APItype", 3), 1);
    const QString stored = tw::Settings::getString("Settings", "GLBCurrent_APIkey");
    EXPECT_TRUE(stored.startsWith("dpapi:"));
    EXPECT_EQ(tw::unprotectSecret(stored), "sk-secret-123");
    EXPECT_EQ(twtest::readFile(tw::Settings::fileName()).find("sk-secret-123"), std::string::npos);
    EXPECT_EQ(frame->m_ModelNames, (QStringList{"llama3:8b", "phi3"}));

    ContextSettings ctx;
    shell::services().contextSettings = [&](QWidget*, ContextSettings& c) {
        ctx = c;
        c.maxTokens = 8192;
        c.temperature = 0.7;
        c.overrideTemperature = true;
        return c.store(c, nullptr);   // the dialog's OK
    };
    ASSERT_TRUE(frame->TriggerCommand(ID_CONTEXT_SETTINGS));
    EXPECT_EQ(ctx.cloneBaseModel, "llama3");
    EXPECT_EQ(tw::Settings::getInt("Settings", "GLBMaxTokens", 0), 8192);
    EXPECT_DOUBLE_EQ(frame->m_dTemperature, 0.7);
    EXPECT_FALSE(tw::Settings::contains("Settings", "Temperature"));

    shell::services().predictSettings = [](QWidget*, PredictSettings& p) {
        EXPECT_EQ(p.phraseLengthIndex, 1);   // "Medium" by default
        p.phraseLengthIndex = 2;             // "Long"
        p.randomise = 0;
        return p.store(p, nullptr);          // the dialog's OK
    };
    ASSERT_TRUE(frame->TriggerCommand(ID_PREDICT_SETTINGS));
    EXPECT_EQ(tw::Settings::getInt("Settings", "PredictWords", 0), 3);
    EXPECT_EQ(tw::Settings::getInt("Settings", "PredictRand", 1), 0);

    // Cancelled dialogs change nothing.
    shell::services().serverSettings = [](QWidget*, ServerSettings& s) { s.url = "changed"; return false; };
    frame->TriggerCommand(ID_SERVER_SETTINGS);
    EXPECT_EQ(tw::Settings::getString("Settings", "GLBCurrent_API"), "http://localhost:11434");

    // A later start reads the key back.
    CMainFrame again;
    EXPECT_EQ(again.ApiKey(), "sk-secret-123");
    EXPECT_EQ(again.m_nMaxTokens, 8192);
    EXPECT_DOUBLE_EQ(again.m_dTemperature, 1.0);
}

TEST_F(FrameTest, TemplateEditorWritesToTheUserFolderAndHearsOfAFailure)
{
    twtest::MessageBoxRecorder boxes;
    QStringList savedTo;
    bool saveWorks = true;
    // The editor writes through the frame's writer as it changes the list,
    // whatever way it ends (here: its close box, not "Close").
    std::vector<bool> written;
    QString reason;
    shell::services().editTemplates = [&](QWidget*, int, std::function<bool(QString*)> saveList) {
        written.push_back(saveList(&reason));
        return false;
    };
    shell::services().saveGlobalTemplates = [&](const QString& path, QString* error) {
        savedTo << path;
        if (!saveWorks && error)
            *error = "disk full";
        return saveWorks;
    };
    ASSERT_TRUE(frame->TriggerCommand(ID_EDIT_TEMPLATES));
    ASSERT_EQ(savedTo.size(), 1);
    EXPECT_EQ(savedTo[0], env.Documents() + "/Tamblewick/AISettings/GlobalTemplate.tpl");
    EXPECT_EQ(written, std::vector<bool>{true});
    saveWorks = false;
    ASSERT_TRUE(frame->TriggerCommand(ID_EDIT_TEMPLATES));
    EXPECT_EQ(written, (std::vector<bool>{true, false}));
    EXPECT_TRUE(reason.startsWith(savedTo[0])) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith("disk full"));
    // The editor says it; the frame adds nothing after it.
    EXPECT_TRUE(boxes.requests().empty());
}

// The stored key is opened on its first use, or after the window's first
// paint when nothing used it before (a frame never shown: the first turn of
// the event loop).
TEST_F(FrameTest, PlainKeyOfAnEarlierVersionIsStoredProtected)
{
    for (const bool used : {true, false}) {
        SCOPED_TRACE(used ? "used at once" : "not used");
        tw::Settings::setString("Settings", "GLBCurrent_APIkey", "sk-plain-old");
        CMainFrame f;
        if (used)
            EXPECT_EQ(f.ApiKey(), "sk-plain-old");
        else
            QCoreApplication::processEvents();
        EXPECT_TRUE(tw::Settings::getString("Settings", "GLBCurrent_APIkey").startsWith("dpapi:"));
        EXPECT_EQ(twtest::readFile(tw::Settings::fileName()).find("sk-plain-old"), std::string::npos);
        EXPECT_EQ(f.ApiKey(), "sk-plain-old");
    }
}

TEST_F(FrameTest, GlobalSettingsClampsAndAsksForARestart)
{
    const int before = g_nGlobFontSize;
    const struct { const char* typed; bool ok; int stored; } cases[] = {
        {"50", true, 80}, {"250", true, 200}, {"125", true, 125}, {"150", false, 125},   // cancelled: kept
        {"0", true, 80}, {"-5", true, 80},
    };
    tw::Settings::remove("Settings", "GlobFontSize");
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder boxes;
        CGlobalDg::SetRunHook([&](CGlobalDg& dlg) {
            dlg.Edit()->setText(c.typed);
            if (!c.ok)
                return false;
            dlg.accept();
            return dlg.result() == QDialog::Accepted;
        });
        frame->TriggerCommand(ID_GLOBAL_SETTINGS);
        EXPECT_EQ(tw::Settings::getInt("Settings", "GlobFontSize", -1), c.stored) << c.typed;
        EXPECT_EQ(boxes.requests().size(), c.ok ? 1u : 0u) << c.typed;
        if (c.ok) {
            EXPECT_EQ(boxes.lastText(), "You need to restart the application for the changes to appear.");
        }
    }
    // Text that is not a number is refused and keeps the dialog open.
    twtest::MessageBoxRecorder boxes;
    CGlobalDg dlg;
    dlg.SetPercent(100);
    dlg.Edit()->setText("big");
    EXPECT_FALSE(dlg.DoDataExchange());
    EXPECT_EQ(dlg.Percent(), 100);
    EXPECT_EQ(boxes.requests().size(), 1u);
    g_nGlobFontSize = before;
}

// Escape and the close box after a typed percent: "Keep the change" takes it
// as OK does, "Discard it" drops it, "Keep editing" leaves the dialog open
// with the text; nothing typed, no question.
TEST(GlobalSettingsDialog, EscapeAndTheCloseBoxAskBeforeATypedPercentGoes)
{
    const struct {
        int answer;
        bool stays, accepted;
    } cases[] = {
        {tw::ui::IDCANCEL, true, false},
        {tw::ui::IDNO, false, false},
        {tw::ui::IDYES, false, true},
    };
    for (const bool closeBox : {false, true})
        for (const auto& c : cases) {
            CGlobalDg dlg;
            dlg.SetPercent(100);
            dlg.show();
            dlg.Edit()->setText("150");
            twtest::MessageBoxRecorder boxes({c.answer});
            if (closeBox)
                dlg.close();
            else
                QTest::keyClick(&dlg, Qt::Key_Escape);
            ASSERT_EQ(boxes.requests().size(), 1u) << closeBox << c.answer;
            EXPECT_TRUE(boxes.lastText().contains("Keep the change?")) << boxes.lastText().toStdString();
            EXPECT_EQ(dlg.isVisible(), c.stays) << closeBox << c.answer;
            EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << closeBox << c.answer;
            EXPECT_EQ(dlg.Percent(), c.accepted ? 150 : 100) << closeBox << c.answer;
            if (c.stays) {
                EXPECT_EQ(dlg.Edit()->text(), "150");
            }
        }
    for (const bool closeBox : {false, true}) {
        CGlobalDg dlg;
        dlg.SetPercent(120);
        dlg.show();
        twtest::MessageBoxRecorder none;
        if (closeBox)
            dlg.close();
        else
            QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(none.requests().empty()) << closeBox;
        EXPECT_FALSE(dlg.isVisible()) << closeBox;
    }
}

TEST_F(FrameTest, ClosingIsRefusedWhileTheWorkerIsBusy)
{
    frame->show();
    gate->inside = 0;
    gate->Close();
    frame->RequestThesaurusLookup("cat", "", true);
    ASSERT_TRUE(gate->WaitInside(1));
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    gate->Open();
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    EXPECT_TRUE(frame->close());
}

// As at a start on a project: the project opens while the shipped data is
// still loading. Closing what is open (nothing) and opening the project wait
// for none of it: the gate of the data's load, opened at the first turn of
// the event loop, is still closed once the project is open.
TEST_F(FrameTest, AProjectOpensWhileTheShippedDataLoads)
{
    QString project;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        project = made.m_FilePath;
    }
    const auto loads = [g = gate] {
        std::lock_guard lock(g->m);
        return g->loads;
    };
    gate->Close();
    ASSERT_TRUE(frame->Worker().StartLoadDictionaries());
    ASSERT_TRUE(frame->Worker().IsRunning());
    const int before = loads();
    QTimer::singleShot(0, [g = gate] { g->Open(); });
    EXPECT_TRUE(frame->CloseProject());
    frame->OpenProject(project);
    EXPECT_EQ(frame->m_Project.filePath, project);
    EXPECT_EQ(loads(), before) << "the project waited for the shipped data";
    gate->Open();
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); }));
    EXPECT_TRUE(frame->CloseProject());
}

TEST_F(FrameTest, NoLookUpStartsWhileTheAssistantPickerLoads)
{
    // A word waits for the dictionaries; they finish while the picker is about
    // to open, so their message arrives inside the picker's event loop.
    frame->show();
    gate->Close();
    ASSERT_TRUE(frame->Worker().StartLoadDictionaries());
    frame->RequestThesaurusLookup("cat", "", false);
    const int before = frame->Worker().CompletedLookups();
    std::thread opener([g = gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g->Open();
    });
    bool startedInside = true;
    shell::services().selectAssistant = [&](QWidget*, QString&, QString&) {
        startedInside = waitUntil([&] { return frame->Worker().IsRunning() || frame->Worker().CompletedLookups() > before; },
                                  300);
        return 0;
    };
    ASSERT_TRUE(frame->TriggerCommand(ID_SELECT_ASSISTANT));
    opener.join();
    EXPECT_FALSE(startedInside);
    // The queued word is looked up once the picker has closed.
    ASSERT_TRUE(waitUntil([&] { return frame->Worker().CompletedLookups() > before && !frame->IsWorkerBusy(); }));
    EXPECT_EQ(frame->m_lastLookup.word, "cat");
}

TEST_F(FrameTest, WordBoardShowsItselfAndKeepsOneItemPerWord)
{
    frame->show();
    EXPECT_FALSE(frame->WordBoardPane()->isVisible());
    frame->AddToWordBoard("cat");
    EXPECT_TRUE(frame->WordBoardPane()->isVisible());
    frame->AddToWordBoard("two words");
    frame->AddToWordBoard("cat");
    EXPECT_EQ(frame->WordBoardPane()->Panel()->Words(), (QStringList{"cat", "two words"}));
    EXPECT_EQ(frame->WordBoardPane()->Panel()->FlashIndex(), 0);

    // A double-click puts the word into the active document with insert mode 3.
    FakeView* text = Open("/p/Texts/a.txt", 2, DocumentView::Manuscript, "");
    emit frame->WordBoardPane()->Panel()->wordActivated("cat");
    EXPECT_EQ(text->inserted, QStringList{"cat/3"});
}

TEST_F(FrameTest, ProjectCommandsGoThroughTheProject)
{
    frame->m_Project.filePath = env.dir.file("saga.korrin");
    frame->m_Project.author = "Ann";
    frame->m_Project.title = "Saga";
    frame->m_Project.assistantFile = "Ilsa Morrow.ast";

    // Project Title: cancelled hands back the current values; OK writes the fields back.
    ProjectTitleFields seen;
    bool answer = false;
    shell::services().projectTitle = [&](QWidget*, ProjectTitleFields& f) {
        seen = f;
        f.author = "Bea";
        f.title = "Saga II";
        f.alwaysDefault = 1;
        return answer;
    };
    QString author, title;
    EXPECT_FALSE(frame->EditProjectTitle(author, title));
    EXPECT_EQ(author, "Ann");
    EXPECT_EQ(title, "Saga");
    EXPECT_EQ(seen.defaultAssistant, "Ilsa Morrow.ast");   // filled from the current assistant
    answer = true;
    EXPECT_TRUE(frame->EditProjectTitle(author, title));
    EXPECT_EQ(author, "Bea");
    EXPECT_EQ(frame->m_Project.title, "Saga II");
    EXPECT_EQ(frame->m_Project.defaultAssistant, "Ilsa Morrow.ast");
    EXPECT_EQ(frame->m_Project.alwaysDefault, 1);

    // Spelling exceptions: the list text goes in and comes back on OK only.
    frame->m_Project.spellingExceptions = "Aldor, Brin";
    shell::services().spellExceptions = [](QWidget*, const QString& word, QString& list) {
        list += ", " + word;
        return word != "no";
    };
    EXPECT_TRUE(frame->AddSpellingException("Cael"));
    EXPECT_FALSE(frame->AddSpellingException("no"));
    EXPECT_EQ(frame->m_Project.spellingExceptions, "Aldor, Brin, Cael");

    // User keywords: every manuscript view is highlighted again, other views are left alone.
    FakeView* text = Open("/p/Texts/a.txt", 2, DocumentView::Manuscript, "a");
    FakeView* note = Open("/p/Notes/b.txt", 7, DocumentView::Manuscript, "b");
    FakeView* grid = Open("/p/Sheets/c.xbl", 15, DocumentView::Grid, "c");
    shell::services().userKeywords = [](QWidget*, ShellProject&) { return true; };
    ASSERT_TRUE(frame->TriggerCommand(ID_USER_KEYWORDS));
    EXPECT_EQ(text->rehighlights, 1);
    EXPECT_EQ(note->rehighlights, 1);
    EXPECT_EQ(grid->rehighlights, 0);

    // Search for Tags: one window at a time, options kept between uses.
    int made = 0;
    shell::services().findTagDialog = [&](QWidget* owner, TraitsItemList&, int& whole, int& mode) -> QWidget* {
        ++made;
        whole = 0;   // the window writes back what the user searched with
        mode = 2;
        auto* w = new QWidget(owner, Qt::Window);
        return w;
    };
    ASSERT_TRUE(frame->TriggerCommand(ID_SEARCH_TAGS));
    ASSERT_TRUE(frame->TriggerCommand(ID_SEARCH_TAGS));
    EXPECT_EQ(made, 1);
    frame->FindTagDialog()->close();
    ASSERT_TRUE(waitUntil([&] { return frame->FindTagDialog() == nullptr; }));
    ASSERT_TRUE(frame->TriggerCommand(ID_SEARCH_TAGS));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(frame->m_bTagMatchWhole, 0);
    EXPECT_EQ(frame->m_nTagSearchMode, 2);
    // The real window: one over the frame's search tags, with the frame's last options.
    frame->FindTagDialog()->close();
    ASSERT_TRUE(waitUntil([&] { return frame->FindTagDialog() == nullptr; }));
    shell::services().findTagDialog = &CreateFindTagWindow;
    ASSERT_TRUE(frame->TriggerCommand(ID_SEARCH_TAGS));
    ASSERT_TRUE(frame->TriggerCommand(ID_SEARCH_TAGS));
    EXPECT_EQ(frame->findChildren<CFindTagDlg*>().size(), 1);
    auto* search = qobject_cast<CFindTagDlg*>(frame->FindTagDialog());
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->ModeRadio(2)->isChecked());
    EXPECT_FALSE(search->MatchWholeBox()->isChecked());
    EXPECT_EQ(search->SearchCloud()->m_pList, &frame->m_SearchTags);
    search->close();
    ASSERT_TRUE(waitUntil([&] { return frame->FindTagDialog() == nullptr; }));

    // Export saves the project before the export reads it.
    std::vector<std::string> order;
    shell::services().saveProject = [&](ShellProject&) { order.push_back("save"); return true; };
    shell::services().exportManuscript = [&](QWidget*, ShellProject&) { order.push_back("export"); };
    ASSERT_TRUE(frame->TriggerCommand(ID_EXPORT_MANUSCRIPT));
    EXPECT_EQ(order, (std::vector<std::string>{"save", "export"}));
}

TEST_F(FrameTest, SpellingCloudAndSuggestions)
{
    twtest::MessageBoxRecorder boxes;
    QStringList captions, words;
    QString shownWord;
    shell::services().deepDive = [&](QWidget*, const DeepDiveOptions& o, QString& chosen, int& mode) {
        captions << o.title;
        words = o.presetWords;
        shownWord = o.word;
        chosen = o.presetWords.value(0);
        mode = 0;
        return true;
    };
    FakeView* text = Open("/p/Texts/a.txt", 2, DocumentView::Manuscript, "teh cat");

    frame->ShowSpellingCloud("t");          // too short: nothing at all
    frame->ShowSpellingCloud("zzz");        // no candidates
    EXPECT_TRUE(captions.isEmpty());
    EXPECT_EQ(boxes.lastText(), "No alternative spelling or appropriate spell correction found");

    frame->ShowSpellingCloud("teh");
    ASSERT_EQ(captions, QStringList{"Spellig Cloud - Misspells and Mistakes"});
    EXPECT_EQ(words, (QStringList{"the", "tea"}));
    EXPECT_EQ(shownWord, "teh [sic]");
    EXPECT_EQ(text->inserted, QStringList{"the/0"});

    frame->ShowSpellingSuggestions("teh");
    EXPECT_EQ(frame->ThesaurusPane()->Panel()->ShownText(), "Spelling:\nthe, tea");
}

TEST_F(FrameTest, OpeningAProjectLoadsItsAssistantAndThesaurus)
{
    QString path;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        made.m_DefaultThesaurus = "sea.dic";
        made.m_UseDefaults = 1;
        ASSERT_TRUE(made.Save());
        path = made.m_FilePath;
    }
    {
        CDictionary sea;
        sea.name = "Sea Words";
        sea.wordStore.AddEntry("wave", "swell", 0, 0, 100);
        QDir().mkpath(env.Documents() + "/Tamblewick/Dictionaries");
        ASSERT_TRUE(sea.Save(env.Documents() + "/Tamblewick/Dictionaries/sea.dic"));
    }
    AssistantPanel* panel = frame->StyleAssistantPane()->Panel();
    ThesaurusPanel* pane = frame->ThesaurusPane()->Panel();

    // The project's assistant is missing.
    frame->OpenProject(path);
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    EXPECT_EQ(panel->ShownName(), "Error loading");
    EXPECT_TRUE(frame->Worker().SecondaryActive());
    EXPECT_EQ(pane->ShownTitle(), "Sea Words");
    EXPECT_EQ(pane->ShownText(), "1 entries");
    EXPECT_EQ(pane->CurrentDictionary(), "sea.dic");

    // Closing drops the project's thesaurus; with the assistant in place it loads.
    frame->CloseProject();
    EXPECT_FALSE(frame->Worker().SecondaryActive());
    env.dir.write("Documents/Tamblewick/Assistants/Ilsa Morrow.ast", "A");
    frame->OpenProject(path);
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    EXPECT_EQ(panel->ShownName(), "Ilsa Morrow");
    EXPECT_EQ(frame->m_Project.assistantFile, "Ilsa Morrow.ast");
}

TEST_F(FrameTest, GoToFolderOpensTheUserFolder)
{
    QStringList opened;
    tw::ui::Hooks old = tw::ui::hooks();
    tw::ui::Hooks hooks = old;
    hooks.openExternal = [&](const QString& p) { opened << p; return true; };
    tw::ui::setHooks(hooks);
    ASSERT_TRUE(frame->TriggerCommand(ID_GOTO_DICTIONARIES));
    ASSERT_TRUE(frame->TriggerCommand(ID_GOTO_ASSISTANTS));
    tw::ui::setHooks(old);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(QDir(opened[0]), QDir(env.Documents() + "/Tamblewick/Dictionaries"));
    EXPECT_EQ(QDir(opened[1]), QDir(env.Documents() + "/Tamblewick/Assistants"));
    EXPECT_TRUE(QFileInfo(opened[1]).isDir());

    // The desktop's opener starts and answers that it has no program for
    // folders: that is said, with the folder's place, as when there is no opener.
    twtest::FakeDesktopOpener opener(env.dir, 3);
    twtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(frame->TriggerCommand(ID_GOTO_DICTIONARIES));
    twtest::waitFor([] { return tw::openersRunning() == 0; });
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("no method available")) << boxes.lastText().toStdString();
    EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(env.Documents() + "/Tamblewick/Dictionaries")))
        << boxes.lastText().toStdString();
}

// A command either works, says why it cannot, or is disabled.
TEST_F(FrameTest, CommandsWithNothingToWorkOnAreDisabledOrSayWhy)
{
    EXPECT_FALSE(frame->TriggerCommand(ID_WINDOWS));          // no document
    EXPECT_FALSE(frame->TriggerCommand(ID_NEW_TAB_GROUP));
    Open(env.dir.file("a.txt"), 2, DocumentView::Other, "a");
    EXPECT_FALSE(frame->TriggerCommand(ID_NEW_TAB_GROUP));    // a single tab
    Open(env.dir.file("b.txt"), 2, DocumentView::Other, "b");
    EXPECT_TRUE(frame->TriggerCommand(ID_NEW_TAB_GROUP));
    EXPECT_EQ(frame->TabHost()->Groups().size(), 2);

    // No program opens folders: the user is told where the folder is.
    tw::ui::Hooks old = tw::ui::hooks();
    tw::ui::Hooks hooks = old;
    hooks.openExternal = [](const QString&) { return false; };
    tw::ui::setHooks(hooks);
    {
        twtest::MessageBoxRecorder boxes;
        ASSERT_TRUE(frame->TriggerCommand(ID_GOTO_DICTIONARIES));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(env.Documents() + "/Tamblewick/Dictionaries")))
            << boxes.lastText().toStdString();
    }
    tw::ui::setHooks(old);

    // Importing without a project says so.
    ASSERT_TRUE(frame->m_Project.filePath.isEmpty());
    twtest::MessageBoxRecorder boxes;
    frame->ImportOrOpenFile(env.dir.write("notes.txt", "Once"));
    EXPECT_EQ(boxes.requests().size(), 1u);
}

// The first window is sized from the screen (the offscreen screen is 800 x 600),
// the documents get the larger share, and panes squeezed by a smaller window
// come back to their size when the window grows again.
TEST_F(FrameTest, WindowFitsTheScreenAndTheDocumentsKeepTheLargerShare)
{
    frame->FitToScreen();
    frame->show();
    const QRect screen = frame->screen()->availableGeometry();
    QWidget* folders = frame->FoldersPane();
    QWidget* thesaurus = frame->ThesaurusPane();
    QWidget* assistant = frame->StyleAssistantPane();
    QWidget* docs = frame->TabHost();
    ASSERT_TRUE(waitUntil([&] { return folders->width() > 0 && docs->width() > 0; }));
    EXPECT_TRUE(screen.contains(frame->geometry())) << frame->geometry().width() << "x" << frame->geometry().height();
    auto shares = [&] {
        return docs->width() > folders->width() + thesaurus->width() && docs->height() > assistant->height();
    };
    EXPECT_TRUE(waitUntil(shares)) << docs->width() << "x" << docs->height() << " folders " << folders->width()
                                   << " thesaurus " << thesaurus->width() << " assistant " << assistant->height();
    const int foldersWidth = folders->width(), thesaurusWidth = thesaurus->width();
    const QSize fitted = frame->size();

    frame->resize(fitted * 0.6);
    ASSERT_TRUE(waitUntil([&] { return docs->width() < fitted.width() * 6 / 10; }));
    frame->resize(fitted);
    EXPECT_TRUE(waitUntil([&] {
        return std::abs(folders->width() - foldersWidth) <= 2 && std::abs(thesaurus->width() - thesaurusWidth) <= 2;
    })) << folders->width() << " " << thesaurus->width();
    EXPECT_TRUE(shares());
}

// A small screen (the offscreen one, like a 1600 x 1600 screen at a scale
// factor of 2) gives the window all of the screen but its frame.
TEST_F(FrameTest, OnASmallScreenTheWindowTakesTheWholeScreen)
{
    frame->FitToScreen();
    frame->show();
    const QRect screen = frame->screen()->availableGeometry();
    ASSERT_LT(screen.width(), 1200);
    EXPECT_TRUE(screen.contains(frame->geometry()));
    EXPECT_GE(frame->width(), screen.width() - 10);
    EXPECT_GE(frame->height(), screen.height() - 60);
}

// A bottom pane gets the height its contents need to be of use (here an AI
// panel that needs 120 pixels) while the documents keep the larger part; the
// Word Board shown beside it shares the width instead of being a strip.
TEST(FrameLayout, BottomPanesKeepAUsableHeightAndShareTheWidth)
{
    ShellTestEnv env;
    const shell::PanelFactories saved = shell::panelFactories();
    struct NeedsRoom : QWidget {
        using QWidget::QWidget;
        QSize minimumSizeHint() const override { return {0, 120}; }
    };
    shell::panelFactories().ai = [](QWidget* parent) -> QWidget* { return new NeedsRoom(parent); };
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.OnCreate());
        ASSERT_TRUE(waitUntil([&] { return !frame.IsWorkerBusy(); }));
        frame.FitToScreen();
        frame.show();
        QDockWidget* ai = frame.AiPane();
        ai->raise();
        ASSERT_TRUE(waitUntil([&] { return dynamic_cast<NeedsRoom*>(ai->widget()) && ai->widget()->isVisible(); }));
        QWidget* docs = frame.TabHost();
        EXPECT_TRUE(waitUntil([&] { return ai->widget()->height() >= 120; }))
            << "the AI panel has " << ai->widget()->height() << " of the window's " << frame.height();
        EXPECT_GT(docs->height(), ai->height());

        frame.WordBoardPane()->show();
        EXPECT_TRUE(waitUntil([&] { return frame.WordBoardPane()->width() >= frame.width() / 4; }))
            << "the Word Board is " << frame.WordBoardPane()->width() << " wide";
        EXPECT_GE(ai->width(), frame.width() / 4);
        EXPECT_GE(ai->widget()->height(), 120);

        // A window too low for that: the documents keep the larger part.
        frame.resize(frame.width(), 360);
        EXPECT_TRUE(waitUntil([&] { return frame.height() == 360 && docs->height() > ai->height(); }))
            << "documents " << docs->height() << ", AI pane " << ai->height();
        // The panel's least height gives way: the documents keep half as
        // much again as the pane, so a chapter stays as tall as the pane (a
        // window of 1000 pixels at a scale factor of 2 and more is this low).
        EXPECT_TRUE(waitUntil([&] { return 2 * docs->height() >= 3 * ai->height(); }))
            << "documents " << docs->height() << ", AI pane " << ai->height();
    }
    shell::panelFactories() = saved;
}

TEST_F(FrameTest, ThesaurusToolbarFollowsThePane)
{
    CPropertiesWnd* pane = frame->ThesaurusPane();
    pane->Contents();   // made a turn of the event loop after the window otherwise
    QAction* rhymes = pane->findChild<QAction*>("command32990");   // rhymes: no button, a context item
    ASSERT_NE(rhymes, nullptr);
    // The web commands need a source: none at first, then one for synonyms (mode 1) but not for rhymes.
    SetActiveWebSources(WebSourceConfig());
    pane->UpdateCommandStates();
    EXPECT_FALSE(pane->Action(32996)->isEnabled());
    EXPECT_TRUE(pane->Action(32996)->toolTip().contains("No web source is set up for this look-up"));
    EXPECT_FALSE(rhymes->isEnabled());
    WebSourceConfig synonymsOnly;
    synonymsOnly.Set("mode1", "address", "http://127.0.0.1:1/words?rel_syn=");
    SetActiveWebSources(synonymsOnly);
    pane->UpdateCommandStates();
    EXPECT_FALSE(pane->Action(151)->isEnabled());   // nothing loaded besides the main thesaurus
    EXPECT_TRUE(pane->Action(32996)->isEnabled());   // re-fetching reads the main thesaurus only
    EXPECT_EQ(pane->Action(32996)->toolTip(), "Re-Fetch Entry");
    EXPECT_FALSE(rhymes->isEnabled());
    pane->Panel()->SwitchDictionary("sea.dic");
    pane->UpdateCommandStates();
    EXPECT_TRUE(pane->Action(151)->isEnabled());
    EXPECT_FALSE(pane->Action(32996)->isEnabled());
    pane->OnSwapDictionaries();
    EXPECT_EQ(pane->Panel()->CurrentDictionary(), "en_thesaurus.dic");
    pane->OnSwapDictionaries();
    EXPECT_EQ(pane->Panel()->CurrentDictionary(), "sea.dic");

    // Display As Text writes the setting and tells the worker.
    const bool cloud = pane->Panel()->cloudView;
    pane->OnDisplayAsText();
    EXPECT_EQ(tw::Settings::getInt("Settings", "SynColorView", -1), cloud ? 0 : 1);
    EXPECT_EQ(frame->Worker().SynColorView(), !cloud);
    const bool suggestions = pane->Panel()->suggestions;   // on by default
    EXPECT_TRUE(suggestions);
    pane->OnWordSpelling();
    EXPECT_EQ(tw::Settings::getInt("Settings", "SynSuggestions", -1), 0);
    SetActiveWebSources(WebSourceConfig());
}

// A thesaurus picked in the pane's list can be swapped with the main one at
// once, before any look-up.
TEST_F(FrameTest, AThesaurusPickedInThePanesListCanBeSwappedAtOnce)
{
    CPropertiesWnd* pane = frame->ThesaurusPane();
    pane->Contents();
    auto* list = pane->findChild<QComboBox*>("Dictionaries1023");
    ASSERT_NE(list, nullptr);
    QAction* swap = pane->Action(151);
    EXPECT_FALSE(swap->isEnabled());
    list->setCurrentIndex(list->findText("sea"));
    EXPECT_TRUE(swap->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    swap->trigger();
    EXPECT_EQ(pane->Panel()->CurrentDictionary(), "en_thesaurus.dic");
    EXPECT_EQ(list->currentIndex(), 0);
}

// A thesaurus picked in the pane's list that cannot be read (damaged, or on
// a disk that fails) is said, and the pane stays with the dictionary in use
// under that dictionary's own name: another's words never show under its name.
TEST_F(FrameTest, AThesaurusThatCannotBeReadLeavesThePaneWithTheOneInUse)
{
    const QString folder = env.Documents() + "/Tamblewick/Dictionaries";
    env.dir.write("Documents/Tamblewick/Dictionaries/broken.dic", "not a dictionary at all");
    {
        CDictionary whole;
        whole.name = "Failing Words";
        whole.wordStore.AddEntry("wave", "billow", 0, 0, 100);
        ASSERT_TRUE(whole.Save(folder + "/failing.dic"));
    }
    frame->show();   // the pane shows look-ups while it is on the screen
    CPropertiesWnd* pane = frame->ThesaurusPane();
    pane->Contents();
    pane->Panel()->ReloadDictionaryList();
    auto* list = pane->findChild<QComboBox*>("Dictionaries1023");
    ASSERT_NE(list, nullptr);
    const auto pick = [&](const QString& text) {
        list->setCurrentIndex(list->findText(text));
        EXPECT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); })) << text.toStdString();
    };
    const auto lookUp = [&](const QString& word) {
        frame->StartThesaurusLookup(word);
        EXPECT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
        return pane->Panel()->ShownText();
    };
    const struct {
        const char* what;
        QString file;
        bool failingDisk;
        QString before;   // the dictionary in use when it is picked
        QString inUse;
    } cases[] = {
        {"damaged, from the main thesaurus", "broken", false, "140K General Thesaurus", "en_thesaurus.dic"},
        {"damaged, from another", "broken", false, "sea", "sea.dic"},
        {"on a failing disk, from the main thesaurus", "failing", true, "140K General Thesaurus", "en_thesaurus.dic"},
    };
    for (const auto& c : cases) {
        pick("sea");
        ASSERT_TRUE(lookUp("wave").contains("swell")) << c.what;
        pick(c.before);
        std::optional<twtest::FailingReads> failing;
        if (c.failingDisk)
            failing.emplace(folder + "/failing.dic");
        twtest::MessageBoxRecorder boxes;
        pick(c.file);
        failing.reset();
        EXPECT_EQ(pane->Panel()->ShownTitle(), "Error Loading") << c.what;
        EXPECT_EQ(pane->Panel()->ShownText(), c.file + ".dic") << c.what;
        EXPECT_EQ(pane->Panel()->CurrentDictionary(), c.inUse) << c.what;
        EXPECT_EQ(list->currentText(), c.before) << c.what;
        EXPECT_EQ(frame->Worker().SecondaryActive(), c.inUse == "sea.dic") << c.what;
        // The words shown are those of the dictionary the list names.
        EXPECT_EQ(lookUp("wave").contains("swell"), c.inUse == "sea.dic") << c.what;
    }
}

// An assistant whose loading of "Slow.ast" waits for the test, and which
// counts reads made while a load is under way.
class GatedAssistant : public StandInAssistant {
public:
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool closed = false;
        std::atomic<bool> loading { false };
        std::atomic<int> readsWhileLoading { 0 };
    };
    explicit GatedAssistant(std::shared_ptr<Shared> s) : m_s(std::move(s)) {}
    bool LoadFile(const QString& path) override
    {
        m_s->loading = true;
        if (path.endsWith("Slow.ast")) {
            std::unique_lock l(m_s->m);
            m_s->cv.wait(l, [&] { return !m_s->closed; });
        }
        const bool ok = StandInAssistant::LoadFile(path);
        m_s->loading = false;
        return ok;
    }
    QString Name() const override { Note(); return StandInAssistant::Name(); }
    QString FileTitle() const override { Note(); return StandInAssistant::FileTitle(); }

private:
    void Note() const
    {
        if (m_s->loading)
            ++m_s->readsWhileLoading;
    }
    std::shared_ptr<Shared> m_s;
};

TEST(ProjectSwitch, AnEarlierAssistantResultIsNotShownWhileTheNextOneLoads)
{
    ShellTestEnv env;
    auto shared = std::make_shared<GatedAssistant::Shared>();
    shell::setAssistantFactory([shared] { return std::make_unique<GatedAssistant>(shared); });
    env.dir.write("Documents/Tamblewick/Assistants/Quick.ast", "A");
    env.dir.write("Documents/Tamblewick/Assistants/Slow.ast", "A");
    QString paths[2];
    const char* assistants[2] = {"Quick.ast", "Slow.ast"};
    for (int i = 0; i < 2; ++i) {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), QStringLiteral("p%1.korrin").arg(i)));
        made.m_Assistant = assistants[i];
        ASSERT_TRUE(made.Save());
        paths[i] = made.m_FilePath;
    }
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    ASSERT_TRUE(waitUntil([&] { return !frame.IsWorkerBusy(); }));
    AssistantPanel* panel = frame.StyleAssistantPane()->Panel();

    // The first project's assistant loads; its result is still on its way when
    // the user switches to the second project, whose assistant takes a while.
    frame.OpenProject(paths[0]);
    while (frame.Worker().IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::lock_guard g(shared->m);
        shared->closed = true;
    }
    frame.CloseProject();
    frame.OpenProject(paths[1]);
    while (!shared->loading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(shared->readsWhileLoading.load(), 0);
    EXPECT_EQ(frame.m_Project.assistantFile, "Slow.ast");
    {
        std::lock_guard g(shared->m);
        shared->closed = false;
    }
    shared->cv.notify_all();
    ASSERT_TRUE(waitUntil([&] { return !frame.IsWorkerBusy(); }));
    EXPECT_EQ(panel->ShownName(), "Slow");
    EXPECT_EQ(frame.m_Project.assistantFile, "Slow.ast");
}

TEST(AppStartup, GlobFontSizeIsClampedAndTheNewDialogOpens)
{
    const struct { const char* stored; int expected; } cases[] = {
        {"79", 80}, {"80", 80}, {"200", 200}, {"201", 200}, {nullptr, 100}, {"junk", 100}, {"0", 80}, {"-20", 80},
    };
    for (const auto& c : cases) {
        ShellTestEnv env;
        const shell::Services saved = shell::services();
        if (c.stored)
            tw::Settings::setString("Settings", "GlobFontSize", c.stored);
        int dialogs = 0;
        shell::services().projectOpenCreate = [&](QWidget*, ShellProject&, QStringList&) {
            ++dialogs;
            return ProjectDialogResult{};
        };
        {
            CQuorvelWriterApp app;
            ASSERT_TRUE(app.InitInstance({}, false));
            EXPECT_EQ(g_nGlobFontSize, c.expected) << (c.stored ? c.stored : "missing");
            EXPECT_EQ(dialogs, 1);
            waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); });
        }
        shell::services() = saved;
    }
    g_nGlobFontSize = 100;
}

// The shipped language data loads on the worker once the window is on its way
// to the screen, not while the window is built beside it.
TEST(AppStartup, AShownWindowIsBuiltBeforeItsLanguageDataLoads)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    {
        CMainFrame frame;
        int loads = 0;
        QObject::connect(&frame.Worker(), &CLanguageWorker::dictionariesLoaded, [&] { ++loads; });
        frame.LoadDataWhenShown();
        ASSERT_TRUE(frame.OnCreate());
        frame.LoadState();
        EXPECT_FALSE(frame.IsWorkerBusy());
        frame.StartLoadingData();
        EXPECT_TRUE(frame.IsWorkerBusy());
        ASSERT_TRUE(waitUntil([&] { return loads == 1 && !frame.IsWorkerBusy(); }));
        // Asked again (a second show), nothing is loaded twice.
        frame.StartLoadingData();
        EXPECT_FALSE(frame.IsWorkerBusy());
    }
    {
        CQuorvelWriterApp app;
        int loads = 0;
        bool shownFirst = false;
        ASSERT_TRUE(app.InitInstance({}, true));
        EXPECT_TRUE(app.MainFrame()->isVisible());
        EXPECT_TRUE(app.MainFrame()->IsWorkerBusy());
        QObject::connect(&app.MainFrame()->Worker(), &CLanguageWorker::dictionariesLoaded, [&] {
            ++loads;
            shownFirst = app.MainFrame()->isVisible();
        });
        ASSERT_TRUE(waitUntil([&] { return loads == 1 && !app.MainFrame()->IsWorkerBusy(); }));
        EXPECT_TRUE(shownFirst);
        app.ExitInstance();
    }
    shell::services() = saved;
}

TEST(AppStartup, CommandLineOpensOnlyProjectFiles)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    int dialogs = 0;
    shell::services().projectOpenCreate = [&](QWidget*, ShellProject&, QStringList&) {
        ++dialogs;
        return ProjectDialogResult{};
    };
    const QString text = env.dir.write("Documents/Tamblewick/Projects/Notes/ch1.txt", "Once");
    QString project;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        project = made.m_FilePath;
        made.m_Author = "Ann";
        ASSERT_TRUE(made.Save());
    }
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({text}, false));
        EXPECT_EQ(dialogs, 0);
        EXPECT_TRUE(app.MainFrame()->TabHost()->Children().isEmpty());
        EXPECT_TRUE(app.MainFrame()->m_Project.filePath.isEmpty());

        app.OpenDocumentFile(project);
        EXPECT_EQ(app.MainFrame()->m_Project.filePath, project);
        EXPECT_EQ(app.MainFrame()->m_Project.author, "Ann");
        EXPECT_EQ(app.MainFrame()->m_Project.assistantFile, "Ilsa Morrow.ast");
        EXPECT_EQ(app.m_KnownProjects, QStringList{project});
        EXPECT_EQ(app.m_RecentFiles[0], project);

        // Opening by kind: only files that exist and kinds with a template.
        EXPECT_NE(app.OpenProjectDocument(text, 2), nullptr);
        EXPECT_EQ(app.OpenProjectDocument(text, 5), nullptr);
        EXPECT_EQ(app.OpenProjectDocument(project, 100), nullptr);
        EXPECT_EQ(app.OpenProjectDocument(env.dir.file("none.txt"), 2), nullptr);
        waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); });
    }
    shell::services() = saved;
}

TEST(AppStartup, OnTheScreenTheProjectShowsBeforeItsLastDocumentOpens)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    QString projects[2], lasts[2];
    for (int i = 0; i < 2; ++i) {
        ProjectModel made;
        ASSERT_TRUE(
            made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), QStringLiteral("saga%1.korrin").arg(i)));
        projects[i] = made.m_FilePath;
        lasts[i] = made.m_FirstDocumentPath;
        made.SetLastDocument(lasts[i]);
        ASSERT_TRUE(made.Save());
    }
    // Two turns of the event loop, and one more: the deferred open has run by then.
    const auto afterTheOpen = [] {
        bool done = false;
        QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { done = true; }); }); });
        return waitUntil([&] { return done; });
    };
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        CMainFrame* frame = app.MainFrame();
        frame->show();
        app.OpenDocumentFile(projects[0]);
        EXPECT_EQ(frame->m_Project.filePath, projects[0]);
        EXPECT_EQ(frame->FindOpenDocument(lasts[0]), nullptr);   // input is taken first
        ASSERT_TRUE(afterTheOpen());
        EXPECT_NE(frame->FindOpenDocument(lasts[0]), nullptr);
        EXPECT_EQ(frame->TabHost()->Children().size(), 1);

        // Opened by the writer meanwhile: not a second time.
        ASSERT_TRUE(waitUntil([&] { return !frame->IsProjectOpening(); }));
        app.OpenDocumentFile(projects[1]);
        ASSERT_EQ(frame->m_Project.filePath, projects[1]);
        ASSERT_NE(app.OpenDocumentByPath(lasts[1]), nullptr);
        ASSERT_TRUE(afterTheOpen());
        EXPECT_EQ(frame->TabHost()->Children().size(), 1);
        EXPECT_NE(frame->FindOpenDocument(lasts[1]), nullptr);
        waitUntil([&] { return !frame->IsWorkerBusy(); });
    }
    shell::services() = saved;
}

// A start on a project shows the window first: the project opens at a turn
// of the event loop after the window's first paint, so that a key that comes
// once the window is on the screen waits for no step of the project's.
TEST(AppStartup, OnTheScreenTheWindowIsPaintedBeforeTheProjectOpens)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    int dialogs = 0;
    shell::services().projectOpenCreate = [&](QWidget*, ShellProject&, QStringList&) {
        ++dialogs;
        return ProjectDialogResult{};
    };
    QString project;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        project = made.m_FilePath;
    }
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({project}, true));
        CMainFrame* frame = app.MainFrame();
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->m_Project.filePath.isEmpty()) << "the project opened before the window was painted";
        ASSERT_TRUE(waitUntil([&] { return frame->m_Project.filePath == project; }));
        EXPECT_EQ(dialogs, 0);
        waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); });
        app.ExitInstance();
    }
    shell::services() = saved;
}

TEST(AppStartup, RelativeProjectPathOnTheCommandLineIsKeptAbsolute)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    QString project;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        ASSERT_TRUE(made.Save());
        project = made.m_FilePath;
    }
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(env.dir.path()));
    {
        CQuorvelWriterApp app;
        const bool started = app.InitInstance({QDir(env.dir.path()).relativeFilePath(project)}, false);
        QDir::setCurrent(cwd);
        ASSERT_TRUE(started);
        EXPECT_EQ(QFileInfo(app.MainFrame()->m_Project.filePath), QFileInfo(project));
        ASSERT_EQ(app.m_KnownProjects.size(), 1);
        EXPECT_TRUE(QFileInfo(app.m_KnownProjects[0]).isAbsolute());
        EXPECT_TRUE(QFileInfo(app.m_RecentFiles[0]).isAbsolute());
        waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); });
    }
    shell::services() = saved;
}

TEST(AppStartup, MissingProjectOnTheCommandLineIsReportedAndKeptOutOfTheLists)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    int dialogs = 0;
    shell::services().projectOpenCreate = [&](QWidget*, ShellProject&, QStringList&) {
        ++dialogs;
        return ProjectDialogResult{};
    };
    const QString missing = env.dir.file("Documents/Tamblewick/Projects/gone/gone.korrin");
    {
        twtest::MessageBoxRecorder boxes;
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({missing}, false));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("The project cannot be opened: " + missing)) << boxes.lastText().toStdString();
        EXPECT_EQ(dialogs, 1);   // the start dialog offers another
        EXPECT_TRUE(app.MainFrame()->m_Project.filePath.isEmpty());
        EXPECT_TRUE(app.m_KnownProjects.isEmpty());
        EXPECT_EQ(app.m_RecentFiles.GetSize(), 0);
        waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); });
        app.MainFrame()->close();
        app.ExitInstance();
        EXPECT_EQ(boxes.requests().size(), 1u);   // no failed save at exit
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(missing).path()));
    shell::services() = saved;
}

// A project another running program holds (its lock file beside the project
// file) is not opened, on the command line or later, and the message names
// the program; once it lets go, the project opens and this program holds it
// until it is closed.
TEST(AppStartup, AProjectOpenInAnotherProgramIsNotOpened)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    int dialogs = 0;
    shell::services().projectOpenCreate = [&](QWidget*, ShellProject&, QStringList&) {
        ++dialogs;
        return ProjectDialogResult{};
    };
    QString project;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        project = made.m_FilePath;
    }
    const std::string bytes = twtest::readFile(project);
    const QString lockPath = tw::ProjectLock::LockPathFor(project);
    auto other = std::make_unique<QLockFile>(lockPath);   // the other program
    ASSERT_TRUE(other->tryLock(0));
    {
        twtest::MessageBoxRecorder boxes;
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({project}, false));
        CMainFrame* frame = app.MainFrame();
        EXPECT_TRUE(frame->m_Project.filePath.isEmpty());
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("open in another program")) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(QString::number(QCoreApplication::applicationPid())));
        EXPECT_EQ(dialogs, 1);   // the start dialog offers another
        EXPECT_TRUE(app.OpenProjectFile(project));
        EXPECT_TRUE(frame->m_Project.filePath.isEmpty());
        EXPECT_EQ(boxes.requests().size(), 2u);
        EXPECT_EQ(twtest::readFile(project), bytes);

        other.reset();   // the other program ends
        app.OpenDocumentFile(project);
        ASSERT_EQ(frame->m_Project.filePath, project);
        QLockFile third(lockPath);
        EXPECT_FALSE(third.tryLock(0));
        waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); });
        app.ExitInstance();
    }
    QLockFile after(lockPath);
    EXPECT_TRUE(after.tryLock(0));   // let go with the window
    shell::services() = saved;
}

TEST(AppStartup, AFolderInTheLockFilesPlaceIsSaidInWholeSentencesAndTheProjectOpens)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    QString project;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        project = made.m_FilePath;
    }
    ASSERT_TRUE(QDir().mkpath(tw::ProjectLock::LockPathFor(project)));
    {
        twtest::MessageBoxRecorder boxes;
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({project}, false));
        CMainFrame* frame = app.MainFrame();
        EXPECT_EQ(frame->m_Project.filePath, project);
        ASSERT_FALSE(boxes.requests().empty());
        const QString text = boxes.requests().front().text;
        EXPECT_EQ(std::count_if(boxes.requests().begin(), boxes.requests().end(),
                                [](const auto& r) { return r.text.contains("without a lock"); }),
                  1);   // said once, not once per claim of the same open
        EXPECT_TRUE(text.startsWith("The project is opened without a lock: " + QDir::toNativeSeparators(project) +
                                    ".\r\nThe lock file cannot be made: a folder of the same name is in its place"))
            << text.toStdString();
        waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); });
        app.ExitInstance();
    }
    shell::services() = saved;
}

TEST(AppStartup, NewProjectIsCreatedApartAndTakenOverAfterTheOpenProjectIsSaved)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    const QString projects = env.dir.file("Documents/Tamblewick/Projects");
    QString old;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(projects, "old.korrin"));
        old = made.m_FilePath;
    }
    env.dir.write("Documents/Tamblewick/Assistants/Ilsa Morrow.ast", "A");   // every new project's assistant
    QString created;
    int dialogs = 0;
    shell::services().projectOpenCreate = [&](QWidget*, ShellProject&, QStringList& known) {
        ProjectDialogResult r;
        if (++dialogs == 1)
            return r;   // the start-up dialog: cancelled
        // While the dialog creates the new project, the open one is untouched.
        auto model = std::make_shared<ProjectModel>();
        if (!model->CreateProject(projects, "fresh.korrin"))
            return r;
        EXPECT_EQ(theApp()->MainFrame()->Model().m_FilePath, old);
        created = model->m_FilePath;
        known.removeAll("/gone.korrin");   // the dialog pruned the list
        r.ok = r.createdNew = r.knownListChanged = true;
        r.path = created;
        r.created = model;
        return r;
    };
    {
        CQuorvelWriterApp app;
        app.m_KnownProjects = {"/gone.korrin"};
        ASSERT_TRUE(app.InitInstance({}, false));
        CMainFrame* frame = app.MainFrame();
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
        app.OpenDocumentFile(old);
        ASSERT_EQ(frame->m_Project.filePath, old);
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); }));
        frame->m_Project.author = "Unsaved Author";   // a change not yet written

        app.OnFileNew();
        ASSERT_FALSE(created.isEmpty());
        ProjectModel reread;
        reread.Open(old);
        EXPECT_EQ(reread.m_Author, "Unsaved Author");   // saved in its own file
        EXPECT_EQ(frame->m_Project.filePath, created);
        EXPECT_EQ(frame->Model().m_FilePath, created);
        EXPECT_TRUE(frame->m_Project.author.isEmpty());
        EXPECT_EQ(app.m_KnownProjects, (QStringList{created, old}));
        QStringList onDisk;
        EXPECT_TRUE(knownprojects::Load(knownprojects::DefaultPath(), onDisk));
        EXPECT_EQ(onDisk, (QStringList{created, old}));
        const auto children = frame->TabHost()->Children();
        ASSERT_EQ(children.size(), 1);
        EXPECT_EQ(children[0]->Document()->Kind(), 2);
        EXPECT_EQ(children[0]->Document()->Path(), frame->Model().m_FirstDocumentPath);
        EXPECT_EQ(frame->windowTitle(), "Tamblewick - Fresh");
        // Closing the old project dropped its assistant; the new one has its own at once.
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); }));
        EXPECT_EQ(frame->Corpus().FileTitle(), "Ilsa Morrow.ast");
    }
    shell::services() = saved;
}

TEST(AppStartup, RecentProjectThatIsGoneIsReportedAndRemoved)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    tw::Settings::setString("Recent File List", "File1", env.dir.file("gone.korrin"));
    tw::Settings::setString("Recent File List", "File2", env.dir.write("here.korrin", "P"));
    {
        twtest::MessageBoxRecorder boxes;
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        app.OnOpenRecentFile(0);
        EXPECT_EQ(boxes.lastText(), "That project no longer exist!");
        ASSERT_EQ(app.m_RecentFiles.GetSize(), 1);
        EXPECT_EQ(app.m_RecentFiles[0], env.dir.file("here.korrin"));
        EXPECT_FALSE(tw::Settings::contains("Recent File List", "File2"));
        waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); });
    }
    shell::services() = saved;
}

TEST(AppStartup, WorkerMessagesAreShownOnTheWindowThread)
{
    ShellTestEnv env;
    twtest::ensureApp();
    std::vector<bool> onWindowThread;
    tw::ui::Hooks old = tw::ui::setHooks({});
    tw::ui::Hooks hooks;
    hooks.messageBox = [&](const tw::ui::MessageBoxRequest&) {
        onWindowThread.push_back(QThread::currentThread() == qApp->thread());
        return tw::ui::IDOK;
    };
    tw::ui::setHooks(hooks);
    InstallThreadSafeMessageBoxes();
    int answer = 0;
    std::thread worker([&] { answer = tw::ui::messageBox(QStringLiteral("Dictionary file corrupted: "), tw::ui::MB_OK); });
    worker.join();
    EXPECT_EQ(answer, tw::ui::IDOK);
    EXPECT_TRUE(onWindowThread.empty());   // not shown from the worker
    waitUntil([&] { return !onWindowThread.empty(); });
    EXPECT_EQ(onWindowThread, std::vector<bool>{true});
    tw::ui::setHooks(old);
}

// A first start on the screen writes nothing to the settings file before its
// window is painted: where its data lives and the marks of its layout reset
// are stored right after that paint, so that the next start finds its data
// there and restores the layout saved at the close.
TEST(AppStartup, AShownFirstStartStoresItsSettingsAfterItsFirstPaint)
{
    ShellTestEnv env;
    CUserDiffData::SetDocumentsRootForTesting({});   // decided as at a first start
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    auto waitForFirstPaint = [](CMainFrame* frame) {
        bool painted = false;
        tw::AfterFirstPaint(frame, [&] { painted = true; });
        return waitUntil([&] { return painted; });
    };
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, true));
        EXPECT_FALSE(QFileInfo::exists(tw::Settings::fileName())) << "written before the window was painted";
        ASSERT_TRUE(waitForFirstPaint(app.MainFrame()));
        EXPECT_EQ(tw::Settings::getInt("Settings", "ResetState", 0), 2);
        EXPECT_EQ(tw::Settings::getInt("Settings", "MenuVersion", 0), 1);
        EXPECT_EQ(tw::Settings::getString("Settings", "DocumentsFolder"), GetDocumentsFolder());
        app.MainFrame()->ThesaurusPane()->hide();
        app.MainFrame()->SaveState();
        waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); });
        app.ExitInstance();
    }
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, true));
        ASSERT_TRUE(waitForFirstPaint(app.MainFrame()));
        EXPECT_TRUE(app.MainFrame()->ThesaurusPane()->isHidden()) << "the saved layout is restored";
        EXPECT_FALSE(tw::Settings::getBinary("Workspace", "State").isEmpty());
        waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); });
        app.ExitInstance();
    }
    shell::services() = saved;
}

TEST(AppStartup, LayoutIsRestoredFromTheSecondStartAndResetOnRequest)
{
    ShellTestEnv env;
    {
        CMainFrame f;
        ASSERT_TRUE(f.OnCreate());
        f.LoadState();   // first start: built-in layout, nothing restored
        EXPECT_EQ(tw::Settings::getInt("Settings", "ResetState", 0), 2);
        EXPECT_EQ(tw::Settings::getInt("Settings", "MenuVersion", 0), 1);
        f.removeDockWidget(f.ThesaurusPane());
        f.SaveState();
        waitUntil([&] { return !f.IsWorkerBusy(); });
    }
    EXPECT_FALSE(tw::Settings::getBinary("Workspace", "State").isEmpty());

    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        app.OnResetLayout();
        EXPECT_FALSE(app.m_bSaveState);
        EXPECT_TRUE(boxes.lastText().startsWith("Now close the application"));
        app.MainFrame()->SaveState();
        waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); });
    }
    EXPECT_TRUE(tw::Settings::getBinary("Workspace", "State").isEmpty());
    shell::services() = saved;
}
