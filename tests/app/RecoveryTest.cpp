// Recovery copies in the running program: unsaved work of a manuscript, a chat
// and a wordsheet survives an unclean exit and is offered at the next start;
// a clean exit leaves nothing; the desktop session's end writes the copies and
// the restart record; a killed save never leaves a half-written file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSessionManager>
#include <QStatusBar>
#include <QLabel>
#include <QLockFile>
#include <QTimer>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QtGui/private/qguiapplication_p.h>

#include "RecoveryKillSheet.h"
#include "SheetRecord.h"
#include "ShellTestEnv.h"
#include "ai/AiView.h"
#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/ProjectKeeper.h"
#include "app/RecoveryDlg.h"
#include "app/RecoveryManager.h"
#include "controls/InplaceEdit.h"
#include "documents/PlannerWnd.h"
#include "documents/PlotBoardView.h"
#include "documents/PlotBoardWnd.h"
#include "documents/RecordView.h"
#include "documents/SheetDocuments.h"
#include "documents/TimelineView.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterDoc.h"
#include "imaging/ISImageEx.h"
#include "editor/CQuorvelWriterView.h"
#include "navigation/DocumentView.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"
#include "project/ProjectLock.h"
#include "project/ProjectModel.h"
#include "sheets/GridDoc.h"
#include "sheets/GridView.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetKindView.h"

using namespace tw::recovery;

namespace {

// Every file below a folder with its bytes (the lock of an open project is
// the running program's, not the project's).
std::map<QString, std::string> Snapshot(const QString& folder)
{
    std::map<QString, std::string> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QStringLiteral(".lock")))
            tw::readWholeFile(path, files[path]);
    }
    return files;
}

// Puts a folder back as the snapshot had it, the files as old as a killed
// program left them: older than the recovery copies taken after them.
void PutBack(const QString& folder, const std::map<QString, std::string>& files)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!files.count(path) && !path.endsWith(QStringLiteral(".lock")))
            QFile::remove(path);
    }
    for (const auto& [path, bytes] : files) {
        ASSERT_TRUE(tw::saveFileAtomic(path, bytes));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
}

QStringList SessionFolders(const QString& root)
{
    return QDir(root).entryList({QStringLiteral("session-*")}, QDir::Dirs);
}

class RecoveryAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = shell::services();
        shell::services().projectOpenCreate = [this](QWidget*, ShellProject&, QStringList&) {
            ++projectDialogs;
            return ProjectDialogResult{};
        };
        tw::ui::Hooks hooks;
        hooks.messageBox = [this](const tw::ui::MessageBoxRequest& r) {
            messages << r.text;
            return tw::ui::IDNO;
        };
        savedHooks = tw::ui::setHooks(hooks);
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        project = made.m_FilePath;
        projectFolder = QFileInfo(project).absolutePath();
        text = made.CreateNewItem(made.GetTypeFolderId(2));
        chat = made.CreateNewItem(made.GetTypeFolderId(17));
        sheet = made.CreateNewItem(made.GetTypeFolderId(15));
        ASSERT_TRUE(made.Save());
        ASSERT_FALSE(text.isEmpty());
        ASSERT_FALSE(chat.isEmpty());
        ASSERT_FALSE(sheet.isEmpty());
    }
    void TearDown() override
    {
        CRecoveryManager::SetChoiceHook({});
        tw::ui::setHooks(savedHooks);
        shell::services() = saved;
    }

    QString Root() const { return env.dir.file("Recovery"); }

    std::unique_ptr<CQuorvelWriterApp> Start(const QStringList& args)
    {
        auto app = std::make_unique<CQuorvelWriterApp>();
        EXPECT_TRUE(app->InitInstance(args, false));
        waitUntil([&] { return !app->MainFrame()->IsWorkerBusy() && !app->MainFrame()->IsProjectOpening(); });
        return app;
    }
    template <class View>
    View* ViewOf(CMainFrame* frame, const QString& path)
    {
        CChildFrame* child = frame->FindOpenDocument(path);
        return child ? dynamic_cast<View*>(child->ViewWidget()) : nullptr;
    }
    static CGridData& SheetData(CSheetKindView* v) { return static_cast<CGridDoc&>(v->Document()).Data(); }
    // A new image board added to the project, its view the active one (null if none came).
    static CSheetKindView* AddImageBoard(CMainFrame* frame)
    {
        frame->AddNewProjectItem(frame->Model().GetTypeFolderId(3), 3);
        return dynamic_cast<CSheetKindView*>(frame->TabHost()->ActiveChild()->ViewWidget());
    }

    // A run that changes the three documents, keeps recovery copies and then
    // dies: its files are as a killed program leaves them.
    void RunAndCrash()
    {
        auto app = Start({project});
        CMainFrame* frame = app->MainFrame();
        ASSERT_EQ(frame->m_Project.filePath, project);
        for (const auto& [path, kind] : {std::pair{text, 2}, {chat, 17}, {sheet, 15}})
            if (!frame->FindOpenDocument(path)) {
                ASSERT_NE(app->OpenProjectDocument(path, kind), nullptr) << path.toStdString();
            }
        before = Snapshot(projectFolder);
        auto* t = ViewOf<CQuorvelWriterView>(frame, text);
        auto* c = ViewOf<tw::CAiView>(frame, chat);
        auto* s = ViewOf<CSheetKindView>(frame, sheet);
        ASSERT_TRUE(t && c && s);
        t->InsertTextAtCaret(QStringLiteral("Unsaved words of the night. "));
        c->m_Transcript.InsertTextAt(0, QStringLiteral("Chat words never saved. "));
        c->m_Transcript.SetModified(true);
        SheetData(s).SetCellText(1, 1, QStringLiteral("unsaved cell"));
        SheetData(s).SetModified();
        Crash(app, projectFolder, before, 3);
    }

    // A recovery round keeps copies of the modified documents, then the process
    // dies. Taking the windows down saves the documents, which a killed program
    // never did: the files are put back after.
    void Crash(std::unique_ptr<CQuorvelWriterApp>& app, const QString& folder,
               const std::map<QString, std::string>& files, int modified)
    {
        CRecoveryManager* rec = app->Recovery();
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->AutosaveNow(), modified);
        ASSERT_TRUE(rec->WaitForWrites(10000));
        EXPECT_EQ(rec->Store().CopyKeys().size(), modified);
        rec->Store().AbandonSession();
        app.reset();
        PutBack(folder, files);
    }
    // Adds `count` texts holding `novel` to the project, types a few words
    // into each in a run that then dies with recovery copies of them.
    void TypeIntoNewTextsAndCrash(int count, const std::string& novel, std::vector<QString>& texts,
                                  std::map<QString, std::string>& typed)
    {
        {
            ProjectModel model;
            model.Open(project);
            for (int i = 0; i < count; ++i)
                texts.push_back(model.CreateNewItem(model.GetTypeFolderId(2)));
            ASSERT_TRUE(model.Save());
        }
        for (const QString& t : texts)
            ASSERT_TRUE(tw::saveFileAtomic(t, novel));
        auto app = Start({project});
        CMainFrame* frame = app->MainFrame();
        before = Snapshot(projectFolder);
        for (size_t i = 0; i < texts.size(); ++i) {
            if (!frame->FindOpenDocument(texts[i])) {
                ASSERT_NE(app->OpenProjectDocument(texts[i], 2), nullptr);
            }
            auto* v = ViewOf<CQuorvelWriterView>(frame, texts[i]);
            ASSERT_TRUE(v);
            v->InsertTextAtCaret(QStringLiteral("Words of the night, %1. ").arg(i));
            typed[texts[i]] = std::string(v->TextBytes());
        }
        Crash(app, projectFolder, before, int(texts.size()));
    }
    // Each text is open with what was typed into it, modified.
    void ExpectTheTypedTexts(CMainFrame* frame, const std::map<QString, std::string>& typed)
    {
        for (const auto& [path, text] : typed) {
            auto* v = ViewOf<CQuorvelWriterView>(frame, path);
            ASSERT_TRUE(v);
            EXPECT_EQ(std::string(v->TextBytes()), text);
            EXPECT_TRUE(v->IsModified());
        }
    }
    // Save All writes each text's file as typed.
    static void ExpectSavedAsTyped(CMainFrame* frame, const std::map<QString, std::string>& typed)
    {
        frame->SaveAll();
        for (const auto& [path, text] : typed) {
            std::string bytes;
            EXPECT_TRUE(tw::readWholeFile(path, bytes));
            EXPECT_EQ(bytes, text);
        }
    }
    // Answers the next offers with answer; offered holds the last offer's rows.
    void Answer(RecoveryAnswer answer)
    {
        CRecoveryManager::SetChoiceHook([this, answer](const std::vector<RecoveryRow>& rows) {
            offered = rows;
            return answer;
        });
    }
    std::vector<RecoveryRow> offered;

    ShellTestEnv env;
    shell::Services saved;
    tw::ui::Hooks savedHooks;
    int projectDialogs = 0;
    QStringList messages;
    QString project, projectFolder, text, chat, sheet;
    std::map<QString, std::string> before;
};

} // namespace

TEST_F(RecoveryAppTest, AfterAnUncleanExitTheNextStartRestoresTheUnsavedWork)
{
    RunAndCrash();
    ASSERT_EQ(SessionFolders(Root()).size(), 1);

    std::vector<RecoveryRow> offered;
    CRecoveryManager::SetChoiceHook([&](const std::vector<RecoveryRow>& rows) {
        offered = rows;
        return RecoveryAnswer::Restore;
    });
    auto app = Start({});
    CMainFrame* frame = app->MainFrame();
    ASSERT_EQ(offered.size(), 3u);
    QStringList kinds;
    for (const RecoveryRow& r : offered) {
        kinds << r.kind;
        EXPECT_TRUE(r.restorable) << r.note.toStdString();
        EXPECT_FALSE(r.time.isEmpty());
    }
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("AI Chat"), QStringLiteral("Text"), QStringLiteral("Wordsheet")}));

    // The project that was open is open again, without the project dialog.
    EXPECT_EQ(frame->m_Project.filePath, project);
    EXPECT_EQ(projectDialogs, 0);
    auto* t = ViewOf<CQuorvelWriterView>(frame, text);
    auto* c = ViewOf<tw::CAiView>(frame, chat);
    auto* s = ViewOf<CSheetKindView>(frame, sheet);
    ASSERT_TRUE(t && c && s);
    EXPECT_TRUE(t->AllText().contains(QStringLiteral("Unsaved words of the night.")));
    EXPECT_TRUE(c->AllText().contains(QStringLiteral("Chat words never saved.")));
    ASSERT_NE(SheetData(s).FindCell(1, 1), nullptr);
    EXPECT_EQ(SheetData(s).FindCell(1, 1)->m_strText, QStringLiteral("unsaved cell"));
    for (DocumentView* v : {static_cast<DocumentView*>(t), static_cast<DocumentView*>(c), static_cast<DocumentView*>(s)}) {
        EXPECT_TRUE(v->IsModified());
        EXPECT_EQ(v->DocumentPath().isEmpty(), false);
    }
    EXPECT_EQ(t->DocumentPath(), text);
    EXPECT_EQ(c->DocumentPath(), chat);
    EXPECT_EQ(s->DocumentPath(), sheet);
    // The real files are untouched until the writer saves (the project file
    // follows the tree, whose folders opened to show the documents).
    auto documentsOnly = [&](std::map<QString, std::string> files) {
        files.erase(project);
        return files;
    };
    EXPECT_EQ(documentsOnly(Snapshot(projectFolder)), documentsOnly(before));
    // The old copies went only after this run had copies of its own.
    const QStringList folders = SessionFolders(Root());
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(Root() + QLatin1Char('/') + folders[0], app->Recovery()->Store().SessionFolder());
    EXPECT_EQ(app->Recovery()->Store().CopyKeys().size(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Saving writes the recovered work; a clean exit leaves nothing to offer.
    frame->SaveAll();
    std::string bytes;
    ASSERT_TRUE(tw::readWholeFile(text, bytes));
    EXPECT_NE(bytes.find("Unsaved words of the night."), std::string::npos);
    app->ExitInstance();
    app.reset();
    EXPECT_TRUE(SessionFolders(Root()).isEmpty());

    offered.clear();
    int asked = 0;
    CRecoveryManager::SetChoiceHook([&](const std::vector<RecoveryRow>&) {
        ++asked;
        return RecoveryAnswer::Restore;
    });
    auto third = Start({});
    EXPECT_EQ(asked, 0);
}

// A start whose window is shown makes its recovery folder only after the
// window's first paint; when recovered work is restored, the session is
// there before the offer is answered, so the work is copied into it at once.
TEST_F(RecoveryAppTest, AShownStartBeginsItsSessionAfterTheFirstPaintOrWhenWorkIsRestored)
{
    {
        auto app = std::make_unique<CQuorvelWriterApp>();
        ASSERT_TRUE(app->InitInstance({}, true));
        EXPECT_FALSE(app->Recovery()->Store().HasSession());
        EXPECT_TRUE(SessionFolders(Root()).isEmpty());
        EXPECT_TRUE(waitUntil([&] { return app->Recovery()->Store().HasSession(); }));
        EXPECT_EQ(SessionFolders(Root()).size(), 1);
        app->ExitInstance();
    }
    EXPECT_TRUE(SessionFolders(Root()).isEmpty());

    RunAndCrash();
    bool sessionAtOffer = false;
    CRecoveryManager::SetChoiceHook([&](const std::vector<RecoveryRow>&) {
        CQuorvelWriterApp* running = theApp();
        sessionAtOffer = running && running->Recovery() && running->Recovery()->Store().HasSession();
        return RecoveryAnswer::Restore;
    });
    auto app = std::make_unique<CQuorvelWriterApp>();
    ASSERT_TRUE(app->InitInstance({}, true));
    EXPECT_TRUE(sessionAtOffer);
    ASSERT_TRUE(waitUntil([&] { return !app->Recovery()->IsRestoring(); }));
    ASSERT_TRUE(app->Recovery()->WaitForWrites(10000));
    EXPECT_EQ(app->Recovery()->Store().CopyKeys().size(), 3);
    const QStringList folders = SessionFolders(Root());
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(Root() + QLatin1Char('/') + folders[0], app->Recovery()->Store().SessionFolder());
    waitUntil([&] { return !app->MainFrame()->IsWorkerBusy() && !app->MainFrame()->IsProjectOpening(); });
    app->MainFrame()->SaveAll();
    app->ExitInstance();
}

// Restored manuscripts open one a turn of the event loop (the window answers
// between them), each with exactly the text its copy holds; the old copies go
// only once all are open and copied into this session.
TEST_F(RecoveryAppTest, RestoredManuscriptsOpenOneATurnWithTheTextOfTheirCopies)
{
    std::string novel;
    while (novel.size() < (1u << 20))
        novel += "The harbour was cold, and the gulls were loud over the boats.\n";
    std::vector<QString> texts;
    std::map<QString, std::string> typed;
    ASSERT_NO_FATAL_FAILURE(TypeIntoNewTextsAndCrash(3, novel, texts, typed));
    Answer(RecoveryAnswer::Restore);
    auto app = std::make_unique<CQuorvelWriterApp>();
    ASSERT_TRUE(app->InitInstance({}, false));
    CMainFrame* frame = app->MainFrame();
    EXPECT_TRUE(frame->IsProjectOpening());
    ASSERT_TRUE(waitUntil([&] { return frame->m_Project.filePath == project; }));
    const auto opened = [&] {
        int n = 0;
        for (const QString& t : texts)
            n += frame->FindOpenDocument(t) != nullptr;
        return n;
    };
    CChildFrame* shown = nullptr;
    bool roundStarted = false;
    // Turn by turn of the event loop, each waiting for the next event (the
    // writer thread's, a timer's) rather than a count of turns a busy machine
    // can run through before the restore is done.
    while (app->Recovery()->IsRestoring() || app->Recovery()->RoundRunning()) {
        // The interval's round comes while the last document is still to
        // open: that document opens during the round, whose end must not
        // take its new copy for one of a document saved or closed.
        if (!roundStarted && opened() == 2) {
            roundStarted = true;
            ASSERT_TRUE(app->Recovery()->WaitForWrites(10000));   // the last document's files are out
            app->Recovery()->StartRound();
            EXPECT_TRUE(app->Recovery()->RoundRunning());
        }
        const int was = opened();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_LE(opened() - was, 1);
        // The old copies stay until the last document is open (they go on
        // the writer thread once it is, while the restore is ending).
        if (opened() < int(texts.size())) {
            EXPECT_EQ(SessionFolders(Root()).size(), 2u);
        }
        // The document on the screen at the end opens first; the others open
        // behind it.
        if (!shown)
            shown = frame->TabHost()->ActiveChild();
        else
            EXPECT_EQ(frame->TabHost()->ActiveChild(), shown);
    }
    ASSERT_FALSE(app->Recovery()->IsRestoring());
    EXPECT_FALSE(frame->IsProjectOpening());
    ASSERT_EQ(opened(), 3);
    // Its tab is the last, as when each opened in front of the one before.
    QTabWidget* tabs = frame->TabHost()->Groups().front();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->widget(2), shown);
    ASSERT_NO_FATAL_FAILURE(ExpectTheTypedTexts(frame, typed));
    EXPECT_EQ(SessionFolders(Root()).size(), 1u);
    ASSERT_TRUE(app->Recovery()->WaitForWrites(10000));
    EXPECT_EQ(app->Recovery()->Store().CopyKeys().size(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ExpectSavedAsTyped(frame, typed);
    app->ExitInstance();
}

// The answer that chooses the restore returns to the window's event loop at
// once: work queued before it (the start's own) is not run inside it, and the
// project is claimed and then opened at turns of the event loop of their own,
// before any document opens.
TEST_F(RecoveryAppTest, ChoosingTheRestoreReturnsAtOnceAndTheProjectOpensInStepsOfTheirOwn)
{
    RunAndCrash();
    bool queuedRan = false;
    CRecoveryManager::SetChoiceHook([&](const std::vector<RecoveryRow>&) {
        QTimer::singleShot(0, [&] { queuedRan = true; });
        return RecoveryAnswer::Restore;
    });
    auto app = std::make_unique<CQuorvelWriterApp>();
    ASSERT_TRUE(app->InitInstance({}, false));
    CMainFrame* frame = app->MainFrame();
    const QString lockPath = tw::ProjectLock::LockPathFor(project);
    EXPECT_FALSE(queuedRan);
    EXPECT_TRUE(frame->m_Project.filePath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(lockPath));
    EXPECT_TRUE(frame->IsProjectOpening());
    const auto opened = [&] {
        int n = 0;
        for (const QString& path : {text, chat, sheet})
            n += frame->FindOpenDocument(path) != nullptr;
        return n;
    };
    int claimedAt = -1, openedAt = -1;
    for (int turn = 0; openedAt < 0; ++turn) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (claimedAt < 0 && QFileInfo::exists(lockPath)) {
            claimedAt = turn;
            EXPECT_TRUE(queuedRan);
        }
        if (frame->m_Project.filePath == project) {
            openedAt = turn;
            EXPECT_EQ(opened(), 0);
        }
    }
    ASSERT_GE(claimedAt, 0);
    EXPECT_LT(claimedAt, openedAt);
    ASSERT_TRUE(waitUntil([&] { return !app->Recovery()->IsRestoring(); }));
    EXPECT_EQ(opened(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(projectDialogs, 0);
    waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); });
    frame->SaveAll();
    app->ExitInstance();
}

// Discarding returns to the window at once too: the copies go on the writer
// thread while the window answers, and only then is the offer over.
TEST_F(RecoveryAppTest, DiscardingReturnsAtOnceAndTheCopiesGoWhileTheWindowAnswers)
{
    RunAndCrash();
    Answer(RecoveryAnswer::Discard);
    auto app = std::make_unique<CQuorvelWriterApp>();
    ASSERT_TRUE(app->InitInstance({}, false));
    EXPECT_TRUE(app->Recovery()->IsRestoring());
    EXPECT_TRUE(app->MainFrame()->IsProjectOpening());
    ASSERT_TRUE(waitUntil([&] { return !app->Recovery()->IsRestoring(); }));
    EXPECT_FALSE(app->MainFrame()->IsProjectOpening());
    const QStringList folders = SessionFolders(Root());
    ASSERT_EQ(folders.size(), 1);   // this run's own
    EXPECT_EQ(Root() + QLatin1Char('/') + folders[0], app->Recovery()->Store().SessionFolder());
    EXPECT_TRUE(app->MainFrame()->TabHost()->Children().isEmpty());
    EXPECT_EQ(Snapshot(projectFolder), before);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    app->ExitInstance();
}

// A project another program holds is not reopened: the copies stay and are
// offered at the next start, the writer is told why, and the start goes on
// as when nothing is restored (the start dialog).
TEST_F(RecoveryAppTest, ARestoreWhoseProjectIsHeldElsewhereKeepsTheCopiesAndTheStartGoesOn)
{
    RunAndCrash();
    Answer(RecoveryAnswer::Restore);
    {
        QLockFile other(tw::ProjectLock::LockPathFor(project));   // the other program
        ASSERT_TRUE(other.tryLock(0));
        auto app = Start({});
        ASSERT_TRUE(waitUntil([&] { return !app->Recovery()->IsRestoring(); }));
        waitUntil([&] { return projectDialogs > 0; }, 5000);
        EXPECT_TRUE(app->MainFrame()->m_Project.filePath.isEmpty());
        EXPECT_EQ(offered.size(), 3u);
        EXPECT_EQ(projectDialogs, 1);
        EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("could not be restored: its project is open in another program")))
            << messages.join('\n').toStdString();
        app->ExitInstance();
    }
    EXPECT_EQ(Snapshot(projectFolder), before);
    offered.clear();
    messages.clear();
    auto app = Start({});
    EXPECT_EQ(offered.size(), 3u);
    EXPECT_EQ(app->MainFrame()->m_Project.filePath, project);
    auto* t = ViewOf<CQuorvelWriterView>(app->MainFrame(), text);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->AllText().contains(QStringLiteral("Unsaved words of the night.")));
    app->MainFrame()->SaveAll();
    app->ExitInstance();
}

namespace {

// Notes each document window as it is added, and how many were added while
// the first one's view still laid out or highlighted its text in steps.
class OpenWatch : public QObject {
public:
    OpenWatch() { qApp->installEventFilter(this); }
    ~OpenWatch() override { qApp->removeEventFilter(this); }
    std::vector<QPointer<CChildFrame>> opened;
    int whileTheFirstWorked = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ChildAdded)
            return false;
        auto* child = qobject_cast<CChildFrame*>(static_cast<QChildEvent*>(event)->child());
        if (!child || std::find(opened.begin(), opened.end(), child) != opened.end())
            return false;
        if (!opened.empty() && opened.front() && opened.front()->ActiveView()
            && opened.front()->ActiveView()->WorksInSteps())
            ++whileTheFirstWorked;
        opened.push_back(child);
        return false;
    }
};

} // namespace

// The documents behind the one left on the screen open once its long text
// is wrapped and highlighted: one opened in the same turn of the event loop
// as a step of those kept the window from answering for both. All of them
// still open with their copies' texts, modified, and are saved.
TEST_F(RecoveryAppTest, TheDocumentsBehindOpenOnceTheShownOneIsWrappedAndHighlighted)
{
    const std::string novel = twtest::longParagraphs(700u << 10);
    std::vector<QString> texts;
    std::map<QString, std::string> typed;
    ASSERT_NO_FATAL_FAILURE(TypeIntoNewTextsAndCrash(4, novel, texts, typed));
    Answer(RecoveryAnswer::Restore);
    OpenWatch watch;
    auto app = std::make_unique<CQuorvelWriterApp>();
    ASSERT_TRUE(app->InitInstance({}, true));
    CMainFrame* frame = app->MainFrame();
    waitUntil([&] { return !app->Recovery()->IsRestoring(); });
    ASSERT_EQ(watch.opened.size(), texts.size());
    EXPECT_EQ(watch.whileTheFirstWorked, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectTheTypedTexts(frame, typed));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ExpectSavedAsTyped(frame, typed);
    app->ExitInstance();
}

// A restored document opens straight from its copy, its own file unread: it
// is the same, byte for byte, as the document opened from its file with the
// copy put over it, for each family of views that keeps copies.
TEST_F(RecoveryAppTest, ADocumentOpenedFromItsCopyIsTheOneTheCopyPutOverItsFile)
{
    QString board;
    std::map<QString, int> kinds;
    std::map<QString, Copy> copies;   // what the round keeps of each
    {
        auto app = Start({project});
        CMainFrame* frame = app->MainFrame();
        board = frame->Model().CreateNewItem(frame->Model().GetTypeFolderId(16));
        kinds = {{text, 2}, {chat, 17}, {sheet, 15}, {board, 16}};
        for (const auto& [path, kind] : kinds)
            if (!frame->FindOpenDocument(path)) {
                ASSERT_NE(app->OpenProjectDocument(path, kind), nullptr) << kind;
            }
        frame->Model().Save();
        before = Snapshot(projectFolder);
        ViewOf<CQuorvelWriterView>(frame, text)->InsertTextAtCaret(QStringLiteral("Unsaved words of the night. "));
        auto* c = ViewOf<tw::CAiView>(frame, chat);
        c->m_Transcript.InsertTextAt(0, QStringLiteral("Chat words never saved. "));
        c->m_Transcript.SetModified(true);
        auto* s = ViewOf<CSheetKindView>(frame, sheet);
        SheetData(s).SetCellText(1, 1, QStringLiteral("unsaved cell"));
        SheetData(s).SetModified();
        ViewOf<CSheetKindView>(frame, board)->Document().SetModifiedFlag();
        for (const auto& [path, kind] : kinds) {
            auto* v = dynamic_cast<DocumentView*>(frame->FindOpenDocument(path)->ViewWidget());
            ASSERT_TRUE(v && v->CaptureRecoveryCopy(copies[path].files)) << kind;
            ASSERT_TRUE(finishCopy(copies[path], nullptr)) << kind;
        }
        Crash(app, projectFolder, before, int(kinds.size()));
    }
    Answer(RecoveryAnswer::Restore);
    auto app = Start({});
    CMainFrame* frame = app->MainFrame();
    const auto filesOf = [](DocumentView* v) {
        Copy copy;
        EXPECT_TRUE(v->CaptureRecoveryCopy(copy.files));
        EXPECT_TRUE(finishCopy(copy, nullptr));
        std::vector<std::pair<QString, std::string>> files;
        for (const tw::recovery::File& f : copy.files)
            files.emplace_back(f.suffix, f.bytes);
        return files;
    };
    for (const auto& [path, kind] : kinds) {
        CChildFrame* child = frame->FindOpenDocument(path);
        auto* restored = child ? dynamic_cast<DocumentView*>(child->ViewWidget()) : nullptr;
        ASSERT_NE(restored, nullptr) << kind;
        const QString main = RecoveryStore::ExtractCopy(copies[path], env.dir.file("old/%1").arg(kind),
                                                        QStringLiteral("recovered"), nullptr);
        std::unique_ptr<QWidget> widget(shell::services().createView(kind, path, nullptr));
        auto* old = dynamic_cast<DocumentView*>(widget.get());
        ASSERT_NE(old, nullptr) << kind;
        QString error;
        ASSERT_TRUE(old->RestoreRecoveryCopy(main, &error)) << error.toStdString();
        EXPECT_EQ(filesOf(restored), filesOf(old)) << kind;
        EXPECT_TRUE(restored->IsModified()) << kind;
        EXPECT_EQ(restored->DocumentPath(), path);
        EXPECT_EQ(restored->DocumentKind(), old->DocumentKind());
    }
    auto documentsOnly = [&](std::map<QString, std::string> files) {
        files.erase(project);
        return files;
    };
    EXPECT_EQ(documentsOnly(Snapshot(projectFolder)), documentsOnly(before));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The copies' files cannot be written out for the restore by the writer
// thread (a file holds the place of their folder or of the whole session
// folder, or the disk is full): each document opens from its own file, its
// copy is kept aside and said, and the next start offers it again.
TEST_F(RecoveryAppTest, CopiesThatCannotBeWrittenOutForTheRestoreAreKeptAndOfferedAgain)
{
    enum class Failure { ScratchBlocked, SessionFolderGone, FullDisk };
    for (Failure failure : {Failure::ScratchBlocked, Failure::SessionFolderGone, Failure::FullDisk}) {
        SCOPED_TRACE(int(failure));
        RunAndCrash();
        messages.clear();
        auto app = std::make_unique<CQuorvelWriterApp>();
        std::optional<twtest::FullDisk> fullDisk;
        CRecoveryManager::SetChoiceHook([&](const std::vector<RecoveryRow>& rows) {
            offered = rows;
            const QString session = app->Recovery()->Store().SessionFolder();
            if (failure == Failure::ScratchBlocked) {
                EXPECT_TRUE(tw::saveFileAtomic(session + QStringLiteral("/restoring"), "x"));
            }
            if (failure == Failure::SessionFolderGone) {
                EXPECT_TRUE(QDir(session).removeRecursively());
                EXPECT_TRUE(tw::saveFileAtomic(session, "x"));
            }
            if (failure == Failure::FullDisk)
                fullDisk.emplace();
            return RecoveryAnswer::Restore;
        });
        ASSERT_TRUE(app->InitInstance({}, false));
        ASSERT_TRUE(waitUntil([&] { return !app->Recovery()->IsRestoring(); }));
        fullDisk.reset();
        ASSERT_EQ(offered.size(), 3u);
        // On a full disk the list of known projects cannot be written either, and says so.
        if (failure != Failure::FullDisk) {
            EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        }
        const QStringList restoreSaid = messages.filter(QStringLiteral("could not be restored"));
        ASSERT_EQ(restoreSaid.size(), 1) << messages.join('\n').toStdString();
        EXPECT_EQ(restoreSaid[0].count(QStringLiteral("could not be restored")), 3) << restoreSaid[0].toStdString();
        auto* t = ViewOf<CQuorvelWriterView>(app->MainFrame(), text);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->AllText().contains(QStringLiteral("Unsaved words of the night.")));
        EXPECT_FALSE(t->IsModified());
        app->ExitInstance();
        app.reset();

        messages.clear();
        Answer(RecoveryAnswer::Restore);
        auto again = Start({});
        ASSERT_EQ(offered.size(), 3u);
        t = ViewOf<CQuorvelWriterView>(again->MainFrame(), text);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->AllText().contains(QStringLiteral("Unsaved words of the night.")));
        EXPECT_TRUE(t->IsModified());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        again->ExitInstance();
        again.reset();
        // The next case starts from a crash of its own.
        ASSERT_TRUE(QDir(Root()).removeRecursively());
    }
}

TEST_F(RecoveryAppTest, DiscardRemovesTheCopiesAndLaterOffersThemAgain)
{
    RunAndCrash();
    int asked = 0;
    CRecoveryManager::SetChoiceHook([&](const std::vector<RecoveryRow>&) {
        ++asked;
        return RecoveryAnswer::Later;
    });
    {
        auto app = Start({});
        EXPECT_EQ(projectDialogs, 1);   // nothing reopened: the usual start
        app->ExitInstance();
    }
    CRecoveryManager::SetChoiceHook([&](const std::vector<RecoveryRow>&) {
        ++asked;
        return RecoveryAnswer::Discard;
    });
    {
        auto app = Start({});
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(app->MainFrame()->TabHost()->Children().isEmpty());
        EXPECT_EQ(SessionFolders(Root()).size(), 1);   // this run's own
        EXPECT_EQ(Snapshot(projectFolder), before);
    }
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/Kept aside")));
}

TEST_F(RecoveryAppTest, CopiesThatCannotBeRestoredAreReportedAndKeptAside)
{
    {
        // A damaged copy, and a whole one of a project that is gone.
        RecoveryStore crashed(Root());
        ASSERT_TRUE(crashed.BeginSession(nullptr));
        Copy gone;
        gone.kind = 2;
        gone.title = QStringLiteral("Lost chapter");
        gone.documentPath = env.dir.file("Gone/ch.txt");
        gone.projectPath = env.dir.file("Gone/gone.korrin");
        gone.files = {{QStringLiteral(".txt"), "words"}};
        ASSERT_TRUE(crashed.WriteCopy(QStringLiteral("gone"), gone, nullptr));
        ASSERT_TRUE(tw::saveFileAtomic(crashed.SessionFolder() + QStringLiteral("/torn.twrc"), "TWRC half"));
        crashed.AbandonSession();
    }
    std::vector<RecoveryRow> offered;
    CRecoveryManager::SetChoiceHook([&](const std::vector<RecoveryRow>& rows) {
        offered = rows;
        return RecoveryAnswer::Restore;
    });
    auto app = Start({});
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_FALSE(offered[0].restorable);
    EXPECT_FALSE(offered[1].restorable);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Lost chapter")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("torn.twrc")));
    EXPECT_EQ(QDir(Root() + QStringLiteral("/Kept aside")).entryList(QDir::Files).size(), 2);
}

// The desktop session's end keeps the work either way: saved into the file
// (which leaves no older copy behind), or, when the file cannot be written,
// in the recovery copy taken first; and the restart record names what was open.
TEST_F(RecoveryAppTest, TheSessionsEndWritesTheCopiesAndTheRestartRecord)
{
    for (const bool folderGone : {false, true}) {
        SCOPED_TRACE(folderGone ? "the text's folder gone" : "a working disk");
        auto app = Start({project});
        CMainFrame* frame = app->MainFrame();
        ASSERT_NE(app->OpenProjectDocument(text, 2), nullptr);
        auto* t = ViewOf<CQuorvelWriterView>(frame, text);
        ASSERT_NE(t, nullptr);
        t->InsertTextAtCaret(QStringLiteral("Written as the session ends. "));
        const QString folder = QFileInfo(text).absolutePath();
        const auto files = Snapshot(folder);
        if (folderGone) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(tw::saveFileAtomic(folder, "not a folder"));
        }

        QGuiApplicationPrivate::instance()->commitData();

        RecoveryStore& store = app->Recovery()->Store();
        if (folderGone) {
            ASSERT_EQ(store.CopyKeys(), QStringList{RecoveryStore::KeyFor(text)});
            std::string bytes;
            ASSERT_TRUE(tw::readWholeFile(store.SessionFolder() + QLatin1Char('/') + store.CopyKeys()[0] + ".twrc", bytes));
            Copy copy;
            ASSERT_TRUE(decodeCopy(bytes, copy, nullptr));
            EXPECT_NE(copy.files[0].bytes.find("Written as the session ends."), std::string::npos);
            messages.clear();
            ASSERT_TRUE(QFile::remove(folder));
            ASSERT_TRUE(QDir().mkpath(folder));
            PutBack(folder, files);
        } else {
            EXPECT_TRUE(store.CopyKeys().isEmpty());
            EXPECT_NE(twtest::readFile(text).find("Written as the session ends."), std::string::npos);
        }

        QSessionManager* manager = QGuiApplicationPrivate::instance()->session_manager;
        EXPECT_EQ(manager->restartHint(), QSessionManager::RestartIfRunning);
        EXPECT_TRUE(manager->restartCommand().contains(QStringLiteral("-session")));
        SessionState state;
        ASSERT_TRUE(store.ReadRestartState(manager->sessionId(), state));
        EXPECT_EQ(state.projectPath, project);
        ASSERT_FALSE(state.documents.empty());
        EXPECT_EQ(state.documents.back(), std::make_pair(2, text));
        frame->SaveAll();
        app->ExitInstance();
    }
}

// Every kind built on the sheet and board view takes part: its record comes back
// byte for byte, modified, under its own file.
TEST_F(RecoveryAppTest, EverySheetAndBoardKindKeepsAndRestoresItsRecord)
{
    const int kinds[] = {3, 6, 8, 12, 15, 16};
    std::map<int, QString> paths;
    std::map<int, std::string> records;
    {
        auto app = Start({project});
        CMainFrame* frame = app->MainFrame();
        ASSERT_EQ(frame->m_Project.filePath, project);
        for (int kind : kinds) {
            paths[kind] = frame->Model().CreateNewItem(frame->Model().GetTypeFolderId(kind));
            ASSERT_NE(app->OpenProjectDocument(paths[kind], kind), nullptr) << kind;
            auto* v = ViewOf<CSheetKindView>(frame, paths[kind]);
            ASSERT_NE(v, nullptr) << kind;
            v->Document().SetModifiedFlag();
            records[kind] = SheetRecordOf(v);
        }
        frame->Model().Save();
        before = Snapshot(projectFolder);
        CRecoveryManager* rec = app->Recovery();
        EXPECT_EQ(rec->AutosaveNow(), int(std::size(kinds)));
        ASSERT_TRUE(rec->WaitForWrites(10000));
        rec->Store().AbandonSession();
        app.reset();
        PutBack(projectFolder, before);
    }
    CRecoveryManager::SetChoiceHook([](const std::vector<RecoveryRow>&) { return RecoveryAnswer::Restore; });
    auto app = Start({});
    for (int kind : kinds) {
        auto* v = ViewOf<CSheetKindView>(app->MainFrame(), paths[kind]);
        ASSERT_NE(v, nullptr) << kind;
        EXPECT_TRUE(v->IsModified()) << kind;
        EXPECT_EQ(v->DocumentPath(), paths[kind]);
        EXPECT_EQ(SheetRecordOf(v), records[kind]) << kind;
    }
    EXPECT_EQ(Snapshot(projectFolder), before);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A document added while the project file could not be written is in no
// record of it after a crash: restored, it is listed again in the folder of
// its kind under its title, the writer is told where, and the project file
// keeps it. Every kind restores through the same path.
TEST_F(RecoveryAppTest, ARestoredDocumentTheProjectFileLostIsListedAgain)
{
    const struct {
        int kind;
        std::function<void(CMainFrame*, const QString&)> type;
    } kinds[] = {
        {17,
         [this](CMainFrame* f, const QString& path) {
             auto* c = ViewOf<tw::CAiView>(f, path);
             ASSERT_NE(c, nullptr);
             c->m_Transcript.InsertTextAt(0, QStringLiteral("Chat words never saved. "));
             c->m_Transcript.SetModified(true);
         }},
        {2,
         [this](CMainFrame* f, const QString& path) {
             auto* t = ViewOf<CQuorvelWriterView>(f, path);
             ASSERT_NE(t, nullptr);
             t->InsertTextAtCaret(QStringLiteral("Unsaved words of the night. "));
         }},
        {15,
         [this](CMainFrame* f, const QString& path) {
             auto* s = ViewOf<CSheetKindView>(f, path);
             ASSERT_NE(s, nullptr);
             SheetData(s).SetCellText(1, 1, QStringLiteral("unsaved cell"));
             SheetData(s).SetModified();
         }},
    };
    for (const auto& k : kinds) {
        std::string projectFile;
        ASSERT_TRUE(tw::readWholeFile(project, projectFile));
        QString added, folder;
        {
            auto app = Start({project});
            CMainFrame* frame = app->MainFrame();
            const int folderId = frame->Model().GetTypeFolderId(k.kind);
            folder = frame->Model().m_Items.FindById(folderId)->title;
            frame->AddNewProjectItem(folderId, k.kind);
            ASSERT_NE(frame->TabHost()->ActiveChild(), nullptr);
            added = frame->TabHost()->ActiveChild()->Document()->Path();
            ASSERT_TRUE(frame->Model().RenameItem(added, QStringLiteral("Plot questions")));
            k.type(frame, added);
            // The project file as the failed writes left it: without the new record.
            std::map<QString, std::string> files = Snapshot(projectFolder);
            files[project] = projectFile;
            Crash(app, projectFolder, files, 1);
        }
        Answer(RecoveryAnswer::Restore);
        messages.clear();
        auto app = Start({});
        CMainFrame* frame = app->MainFrame();
        ASSERT_TRUE(waitUntil([&] { return !app->Recovery()->IsRestoring(); }));
        ASSERT_EQ(offered.size(), 1u) << k.kind;
        const int id = frame->Model().FindItemId(added);
        EXPECT_NE(id, 0) << k.kind;
        int revision = 0, colorTag = 0, kind = 0;
        EXPECT_EQ(frame->Model().GetItemInfo(added, revision, colorTag, kind), "Plot questions") << k.kind;
        const int parent = frame->Model().m_Items.FolderIndexOf(frame->Model().m_Items.IndexOfId(id));
        ASSERT_GE(parent, 0) << k.kind;
        EXPECT_EQ(frame->Model().m_Items.GetAt(parent)->title, folder) << k.kind;
        CChildFrame* child = frame->FindOpenDocument(added);
        ASSERT_NE(child, nullptr) << k.kind;
        EXPECT_EQ(child->Document()->Title(), "Plot questions") << k.kind;
        EXPECT_TRUE(child->ActiveView()->IsModified()) << k.kind;
        EXPECT_TRUE(messages.join('\n').contains(
            QStringLiteral("\"Plot questions\" was missing from the project's tree")))
            << messages.join('\n').toStdString();
        EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("\"%1\"").arg(folder))) << k.kind;
        // Saved, the document and its record stay: the project file lists it.
        frame->SaveAll();
        app->ExitInstance();
        app.reset();
        ProjectModel written;
        written.Open(project);
        EXPECT_NE(written.FindItemId(added), 0) << k.kind;
    }
}

// A real process is killed at random points while it saves a wordsheet and
// writes its recovery copy: the file is always one whole round, and a copy is
// absent or whole.
TEST(RecoveryKill, AKilledSaveLeavesWholeFilesAndWholeCopies)
{
    twtest::ensureApp();
    twtest::TempDir dir;
    const QString file = dir.file("sheet.xbl");
    std::mt19937 rng(20261214);
    int filesSeen = 0, copiesSeen = 0;
    for (int i = 0; i < 40; ++i) {
        QProcess driver;
        driver.start(QStringLiteral(TW_KILL_DRIVER), {dir.path()});
        ASSERT_TRUE(driver.waitForReadyRead(20000)) << driver.errorString().toStdString();
        QThread::msleep(std::uniform_int_distribution<int>(0, 60)(rng));
        driver.kill();
        driver.waitForFinished(10000);
        ASSERT_NE(driver.exitCode() == 0 && driver.exitStatus() == QProcess::NormalExit, true);

        {
            ++filesSeen;
            CGridDoc doc;
            QString error;
            ASSERT_TRUE(doc.OnOpenDocument(file, &error)) << error.toStdString();
            const int round = killtest::RoundOf(doc.Data());
            ASSERT_GT(round, 0);
            std::string bytes;
            ASSERT_TRUE(tw::readWholeFile(file, bytes));
            ASSERT_EQ(bytes, killtest::SheetBytes(round));
        }
        RecoveryStore store(dir.file("Recovery"));
        for (DeadSession& s : store.FindDeadSessions()) {
            for (FoundCopy& c : s.copies) {
                ASSERT_TRUE(c.whole) << c.error.toStdString();
                ++copiesSeen;
                CGridDoc doc;
                tw::ArchiveReader ar(c.copy.files[0].bytes);
                doc.LoadRecord(ar);
                ASSERT_EQ(c.copy.files[0].bytes, killtest::SheetBytes(killtest::RoundOf(doc.Data())));
            }
            store.Discard(s);
        }
    }
    // Every kill came after the first round: there was always a file and a copy.
    EXPECT_EQ(filesSeen, 40);
    EXPECT_EQ(copiesSeen, 40);
}

// The program itself: a project with a document of every kind, one renamed,
// one moved, one coloured and two typed in, killed with SIGKILL after its
// recovery round; the next start has every document in the tree under its
// name and place and brings the typed texts back.
TEST(RecoveryKill, TheProgramKilledAfterARecoveryRoundLosesNothing)
{
    twtest::TempDir world;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), world.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), world.file(".config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), world.file(".local/share"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess work;
    work.setProcessEnvironment(env);
    work.start(QStringLiteral(TW_KILL_START), {QStringLiteral("work"), world.path()});
    ASSERT_TRUE(work.waitForStarted());
    QByteArray said;
    while (!said.contains("ready") && work.state() == QProcess::Running && work.waitForReadyRead(120000))
        said += work.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready")) << work.readAllStandardError().toStdString() << " exit " << work.exitCode();
    work.kill();   // SIGKILL: no clean-up of any kind
    work.waitForFinished(10000);

    QProcess start;
    start.setProcessEnvironment(env);
    start.start(QStringLiteral(TW_KILL_START), {QStringLiteral("start"), world.path()});
    ASSERT_TRUE(start.waitForFinished(180000));
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
}

namespace {

// The environment of a real start in its own folder (settings, data, recovery).
QProcessEnvironment WorldEnvironment(const twtest::TempDir& world)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), world.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), world.file(".config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), world.file(".local/share"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

// Type, a recovery round, type more, Ctrl+S, and the program killed before
// the next round: the next start, taking every default, leaves the saved
// words in the file.
TEST(RecoveryKill, WordsSavedAfterARoundAreStillInTheFileAfterAKill)
{
    twtest::TempDir world;
    QProcess work;
    work.setProcessEnvironment(WorldEnvironment(world));
    work.start(QStringLiteral(TW_KILL_START), {QStringLiteral("saved"), world.path()});
    ASSERT_TRUE(work.waitForStarted());
    QByteArray said;
    while (!said.contains("ready") && work.state() == QProcess::Running && work.waitForReadyRead(120000))
        said += work.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready")) << work.readAllStandardError().toStdString() << " exit " << work.exitCode();
    work.kill();
    work.waitForFinished(10000);

    QProcess start;
    start.setProcessEnvironment(WorldEnvironment(world));
    start.start(QStringLiteral(TW_KILL_START), {QStringLiteral("defaults"), world.path()});
    ASSERT_TRUE(start.waitForFinished(180000));
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
}

// Under a file-size limit (ulimit -f), a write past it fails like one on a
// full disk, which the save reports, instead of the system ending the program.
TEST(RecoveryKill, AFileSizeLimitIsAFailedWriteNotTheEnd)
{
    twtest::TempDir world;
    QProcess limited;
    limited.setProcessEnvironment(WorldEnvironment(world));
    limited.start(QStringLiteral(TW_KILL_START), {QStringLiteral("limit"), world.path()});
    ASSERT_TRUE(limited.waitForFinished(180000));
    const std::string said = limited.readAllStandardError().toStdString();
    EXPECT_EQ(limited.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(limited.exitCode(), 0) << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
}

TEST(RecoveryDialog, ListsTheCopiesAndDiscardsOnlyAfterAYes)
{
    twtest::ensureApp();
    int asked = 0;
    int reply = tw::ui::IDNO;
    unsigned askedType = 0;
    tw::ui::Hooks hooks;
    hooks.messageBox = [&](const tw::ui::MessageBoxRequest& r) {
        ++asked;
        askedType = r.type;
        return reply;
    };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    const std::vector<RecoveryRow> rows = {
        {QStringLiteral("Text"), QStringLiteral("Chapter 3: The Harbour"), QStringLiteral("14/12/2026 23:41"), {}, true},
        {QStringLiteral("AI Chat"), QStringLiteral("Plot questions"), QStringLiteral("14/12/2026 23:41"), {}, true},
        {QStringLiteral("Wordsheet"), QStringLiteral("Names of the crew"), QStringLiteral("14/12/2026 23:36"),
         QStringLiteral("The file was saved after this copy"), true},
        {QStringLiteral("Document"), QStringLiteral("5f2c.twrc"), {},
         QStringLiteral("Cannot be read (the copy is damaged): it will be kept aside"), false},
    };
    // The words say what left the copies: a crash, or a run that kept them on purpose.
    for (const bool crashed : {true, false}) {
        const CRecoveryDlg offer(rows, crashed);
        QString words;
        for (const QLabel* label : offer.findChildren<QLabel*>())
            words += label->text();
        EXPECT_EQ(words.contains("did not end properly"), crashed) << words.toStdString();
        EXPECT_EQ(words.contains("could not be saved, or when this offer was put off"), !crashed);
    }
    CRecoveryDlg dlg(rows, true);
    dlg.show();
    auto* list = dlg.findChild<QTreeWidget*>(QStringLiteral("RecoveredDocuments"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Chapter 3: The Harbour"));
    EXPECT_EQ(list->topLevelItem(3)->text(4), rows[3].note);
    if (const QByteArray shots = qgetenv("TW_SHOT_DIR"); !shots.isEmpty())
        dlg.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/recovery-offer.png"));

    auto* discard = dlg.findChild<QPushButton*>(QStringLiteral("Discard"));
    ASSERT_NE(discard, nullptr);
    discard->click();   // "No": the copies stay and the dialog stays open
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedType & 0x0F, unsigned(tw::ui::MB_YESNO));
    EXPECT_NE(askedType & tw::ui::MB_DEFBUTTON2, 0u);   // Enter keeps the copies: "No" is the default
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Answer(), RecoveryAnswer::Later);
    reply = tw::ui::IDYES;
    discard->click();
    EXPECT_EQ(dlg.Answer(), RecoveryAnswer::Discard);
    EXPECT_FALSE(dlg.isVisible());
    tw::ui::setHooks(old);
}

// Copies of two projects (a "Decide Later", then a second crash in another
// project): Restore brings back the newer project's work, unsaved, and saves
// nothing of the other project, whose copies are offered again at the next
// start; restoring them then brings its work back.
TEST_F(RecoveryAppTest, CopiesOfTwoProjectsRestoreOneAndKeepTheOtherOffered)
{
    QString second, secondText;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "harbour.korrin"));
        second = made.m_FilePath;
        secondText = made.CreateNewItem(made.GetTypeFolderId(2));
        ASSERT_TRUE(made.Save());
    }
    RunAndCrash();   // the first project's copies
    Answer(RecoveryAnswer::Later);
    {
        auto app = Start({second});
        CMainFrame* frame = app->MainFrame();
        ASSERT_EQ(frame->m_Project.filePath, second);
        const auto secondBefore = Snapshot(QFileInfo(second).absolutePath());
        if (!frame->FindOpenDocument(secondText)) {
            ASSERT_NE(app->OpenProjectDocument(secondText, 2), nullptr);
        }
        ViewOf<CQuorvelWriterView>(frame, secondText)->InsertTextAtCaret(QStringLiteral("Harbour words. "));
        Crash(app, QFileInfo(second).absolutePath(), secondBefore, 1);   // the second crash
    }
    ASSERT_EQ(SessionFolders(Root()).size(), 2);

    Answer(RecoveryAnswer::Restore);
    {
        auto app = Start({});
        CMainFrame* frame = app->MainFrame();
        ASSERT_EQ(offered.size(), 4u);
        for (const RecoveryRow& r : offered)
            EXPECT_TRUE(r.chosen) << r.title.toStdString();
        // The newer project is open with its restored, unsaved text.
        ASSERT_EQ(frame->m_Project.filePath, second);
        auto* t = ViewOf<CQuorvelWriterView>(frame, secondText);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->AllText().contains(QStringLiteral("Harbour words.")));
        EXPECT_TRUE(t->IsModified());
        // Nothing of the other project was written: its copies wait.
        EXPECT_EQ(Snapshot(projectFolder), before);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("offered again at the next start"))) << messages[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/Kept aside")));
        frame->SaveAll();
        app->ExitInstance();
    }
    messages.clear();
    {
        auto app = Start({});
        ASSERT_EQ(offered.size(), 3u);
        CMainFrame* frame = app->MainFrame();
        ASSERT_EQ(frame->m_Project.filePath, project);
        auto* t = ViewOf<CQuorvelWriterView>(frame, text);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->AllText().contains(QStringLiteral("Unsaved words of the night.")));
        EXPECT_TRUE(t->IsModified());
        EXPECT_EQ(Snapshot(projectFolder).at(text), before.at(text));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        frame->SaveAll();
        app->ExitInstance();
    }
    EXPECT_TRUE(SessionFolders(Root()).isEmpty());
}

// A copy kept aside is offered again at every start until the writer
// restores or discards it, and its text also lies beside it as plain files.
TEST_F(RecoveryAppTest, ACopyKeptAsideIsOfferedAgainUntilRestored)
{
    {
        RecoveryStore crashed(Root());
        ASSERT_TRUE(crashed.BeginSession(nullptr));
        Copy copy;
        copy.kind = 2;
        copy.title = QStringLiteral("Chapter: One");
        copy.documentPath = text;
        copy.projectPath = project;
        copy.savedAtMs = QDateTime::currentMSecsSinceEpoch() + 60000;
        copy.files = {{QStringLiteral(".txt"), "Words kept aside.", {}}};
        ASSERT_TRUE(crashed.WriteCopy(QStringLiteral("kept"), copy, nullptr));
        ASSERT_FALSE(crashed.KeepAside(crashed.SessionFolder() + QStringLiteral("/kept.twrc")).isEmpty());
        crashed.AbandonSession();
    }
    const QString aside = Root() + QStringLiteral("/Kept aside");
    const QStringList readable = QDir(aside).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(readable.size(), 1);
    EXPECT_EQ(twtest::readFile(aside + u'/' + readable[0] + QStringLiteral("/Chapter_ One.txt")), "Words kept aside.");

    for (RecoveryAnswer answer : {RecoveryAnswer::Later, RecoveryAnswer::Restore}) {
        Answer(answer);
        auto app = Start({});
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_TRUE(offered[0].restorable);
        EXPECT_EQ(offered[0].note, QStringLiteral("Kept aside at an earlier start"));
        if (answer == RecoveryAnswer::Restore) {
            auto* t = ViewOf<CQuorvelWriterView>(app->MainFrame(), text);
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->AllText().contains(QStringLiteral("Words kept aside.")));
            EXPECT_TRUE(t->IsModified());
            app->MainFrame()->SaveAll();
            EXPECT_NE(twtest::readFile(text).find("Words kept aside."), std::string::npos);
        }
        app->ExitInstance();
    }
    EXPECT_TRUE(QDir(aside).entryList({QStringLiteral("*.twrc")}, QDir::Files).isEmpty());
    EXPECT_EQ(QDir(aside).entryList(QDir::Dirs | QDir::NoDotAndDotDot), readable);   // the writer's files stay
    int asked = 0;
    CRecoveryManager::SetChoiceHook([&](const std::vector<RecoveryRow>&) { return ++asked, RecoveryAnswer::Later; });
    Start({});
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Taking a copy changes nothing of the document: a change of the smart tags
// alone stays unsaved after a round; a board's pictures are taken as they
// were and encoded by the writer thread, byte for byte as a save stores them.
TEST_F(RecoveryAppTest, TakingACopyLeavesTheDocumentAsItWas)
{
    auto app = Start({project});
    CMainFrame* frame = app->MainFrame();
    ASSERT_NE(app->OpenProjectDocument(text, 2), nullptr);
    auto* t = ViewOf<CQuorvelWriterView>(frame, text);
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->IsModified());
    t->GetDocument()->m_Tags.FindOrAddUserTag(QStringLiteral("Moor"));
    ASSERT_TRUE(t->IsModified());
    EXPECT_EQ(app->Recovery()->AutosaveNow(), 1);
    ASSERT_TRUE(app->Recovery()->WaitForWrites(10000));
    EXPECT_TRUE(t->IsModified());
    ASSERT_TRUE(t->SaveModified());
    EXPECT_FALSE(t->IsModified());

    auto* board = AddImageBoard(frame);
    ASSERT_NE(board, nullptr);
    CImageBoardData& data = static_cast<CImageDoc&>(board->Document()).Board();
    for (uint32_t colour : {0x2040C0u, 0x30A030u, 0xC02020u}) {
        CISImageEx picture;
        ASSERT_EQ(picture.Create(80, 60, 24), IMG_OK);
        picture.Fill(colour);
        data.AddImageItem(QStringLiteral("p.png"), picture, 10, 10, 80, 60);
    }
    data.m_bModified = 1;
    tw::ArchiveWriter expected;
    board->Document().StoreRecord(expected);
    board->Document().SetModifiedFlag();
    std::vector<File> files;
    ASSERT_TRUE(board->CaptureRecoveryCopy(files));
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(files[0].pending);   // the pictures wait for the writer thread
    EXPECT_TRUE(files[0].bytes.empty());
    data.GetAt(0)->m_image.Fill(0xFFFFFF);   // changed after the copy was taken
    Copy copy;
    copy.files = std::move(files);
    ASSERT_TRUE(finishCopy(copy, nullptr));
    EXPECT_EQ(copy.files[0].bytes, expected.data());
    EXPECT_TRUE(board->IsModified());
    app->ExitInstance();
}

// The interval's round takes a document a turn: each copy holds its document
// as it was when its turn came. A board changed before its turn (a picture
// gone, another added) is kept as changed; changed after it, while the writer
// encodes its pictures, it is kept as it was at its turn.
TEST_F(RecoveryAppTest, ARoundTakesEachDocumentAsItIsWhenItsTurnComes)
{
    auto app = Start({project});
    CMainFrame* frame = app->MainFrame();
    ASSERT_NE(app->OpenProjectDocument(text, 2), nullptr);
    auto* board = AddImageBoard(frame);
    ASSERT_NE(board, nullptr);
    CImageBoardData& data = static_cast<CImageDoc&>(board->Document()).Board();
    auto addPicture = [&](uint32_t colour) {
        CISImageEx picture;
        ASSERT_EQ(picture.Create(400, 300, 24), IMG_OK);
        picture.Fill(colour);
        data.AddImageItem(QStringLiteral("p.png"), picture, 10, 10, 80, 60);
    };
    for (uint32_t colour : {0x2040C0u, 0x30A030u, 0x808000u})
        addPicture(colour);
    board->Document().SetModifiedFlag();
    ViewOf<CQuorvelWriterView>(frame, text)->InsertTextAtCaret(QStringLiteral("Words of the round. "));

    CRecoveryManager* rec = app->Recovery();
    rec->StartRound();   // the text's turn comes first, the board's at a later turn
    ASSERT_TRUE(rec->RoundRunning());
    data.DeleteItem(0);
    addPicture(0xC02020);
    tw::ArchiveWriter expected;
    board->Document().StoreRecord(expected);
    board->Document().SetModifiedFlag();
    ASSERT_TRUE(waitUntil([&] { return !rec->RoundRunning(); }));
    data.GetAt(0)->m_image.Fill(0xFFFFFF);
    data.DeleteItem(1);
    ASSERT_TRUE(rec->WaitForWrites(10000));

    ASSERT_EQ(rec->Store().CopyKeys().size(), 2);
    Copy copy;
    const QString key = RecoveryStore::KeyFor(board->DocumentPath());
    ASSERT_TRUE(decodeCopy(twtest::readFile(rec->Store().SessionFolder() + u'/' + key + QStringLiteral(".twrc")), copy,
                           nullptr));
    ASSERT_EQ(copy.files.size(), 1u);
    EXPECT_EQ(copy.files[0].bytes, expected.data());
    app->ExitInstance();
}

// The recovery folder taken away under the program: the round's failure is
// said in the status bar and nothing is marked saved; once the folder is
// back, the next round keeps the copies, pictures encoded by the writer.
TEST_F(RecoveryAppTest, ARoundThatCannotWriteSaysSoAndTheNextOneKeepsTheWork)
{
    auto app = Start({project});
    CMainFrame* frame = app->MainFrame();
    ASSERT_NE(app->OpenProjectDocument(text, 2), nullptr);
    auto* board = AddImageBoard(frame);
    ASSERT_NE(board, nullptr);
    ViewOf<CQuorvelWriterView>(frame, text)->InsertTextAtCaret(QStringLiteral("Words in a storm. "));
    CISImageEx picture;
    ASSERT_EQ(picture.Create(64, 48, 24), IMG_OK);
    picture.Fill(0x2040C0);
    static_cast<CImageDoc&>(board->Document()).Board().AddImageItem(QStringLiteral("p.png"), picture, 0, 0, 64, 48);
    board->Document().SetModifiedFlag();

    CRecoveryManager* rec = app->Recovery();
    const QString session = rec->Store().SessionFolder();
    ASSERT_TRUE(QDir(session).removeRecursively());
    EXPECT_EQ(rec->AutosaveNow(), 2);
    ASSERT_TRUE(rec->WaitForWrites(10000));
    EXPECT_FALSE(rec->LastError().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return frame->statusBar()->currentMessage().contains(QStringLiteral("could not be written")); }));
    EXPECT_TRUE(board->IsModified());

    ASSERT_TRUE(QDir().mkpath(session));
    EXPECT_EQ(rec->AutosaveNow(), 2);
    ASSERT_TRUE(rec->WaitForWrites(10000));
    EXPECT_TRUE(rec->LastError().isEmpty());
    ASSERT_EQ(rec->Store().CopyKeys().size(), 2);
    for (const QString& key : rec->Store().CopyKeys()) {
        Copy copy;
        ASSERT_TRUE(decodeCopy(twtest::readFile(session + u'/' + key + QStringLiteral(".twrc")), copy, nullptr));
        EXPECT_FALSE(copy.files[0].bytes.empty());
    }
    app->ExitInstance();
}

// A round of the interval that cannot write its copies (the disk full, or
// the session folder gone) says so in the status bar; the copies of the round
// before stay whole, nothing is marked saved, and once the disk works again
// the next round keeps the work.
TEST_F(RecoveryAppTest, ARoundOnAFailingDiskKeepsTheCopiesItHadAndSaysSo)
{
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "session folder gone");
        auto app = Start({project});
        CMainFrame* frame = app->MainFrame();
        ASSERT_NE(app->OpenProjectDocument(text, 2), nullptr);
        auto* board = AddImageBoard(frame);
        ASSERT_NE(board, nullptr);
        auto* t = ViewOf<CQuorvelWriterView>(frame, text);
        CImageBoardData& data = static_cast<CImageDoc&>(board->Document()).Board();
        auto change = [&](const QString& words, uint32_t colour) {
            t->InsertTextAtCaret(words);
            CISImageEx picture;
            ASSERT_EQ(picture.Create(320, 200, 24), IMG_OK);
            picture.Fill(colour);
            data.AddImageItem(QStringLiteral("p.png"), picture, 0, 0, 64, 48);
            board->Document().SetModifiedFlag();
        };
        CRecoveryManager* rec = app->Recovery();
        auto round = [&] {
            rec->StartRound();
            ASSERT_TRUE(waitUntil([&] { return !rec->RoundRunning(); }));
            ASSERT_TRUE(rec->WaitForWrites(10000));
        };
        const QString session = rec->Store().SessionFolder();
        change(QStringLiteral("Words kept by a round. "), 0x2040C0);
        round();
        ASSERT_TRUE(rec->LastError().isEmpty()) << rec->LastError().toStdString();
        ASSERT_EQ(rec->Store().CopyKeys().size(), 2);
        frame->Keeper()->WriteNow();
        const std::map<QString, std::string> kept = Snapshot(session);

        change(QStringLiteral("Words the disk refused. "), 0x30A030);
        {
            std::optional<twtest::FullDisk> fullDisk;
            if (full)
                fullDisk.emplace();
            else
                ASSERT_TRUE(QDir(session).removeRecursively());
            round();
        }
        EXPECT_FALSE(rec->LastError().isEmpty());
        EXPECT_TRUE(waitUntil([&] {
            return frame->statusBar()->currentMessage().contains(QStringLiteral("could not be written"));
        }));
        if (full) {
            EXPECT_EQ(Snapshot(session), kept);
        }
        EXPECT_TRUE(t->IsModified());
        EXPECT_TRUE(board->IsModified());

        ASSERT_TRUE(QDir().mkpath(session));
        round();
        EXPECT_TRUE(rec->LastError().isEmpty()) << rec->LastError().toStdString();
        Copy copy;
        ASSERT_TRUE(decodeCopy(twtest::readFile(session + u'/' + RecoveryStore::KeyFor(text) + QStringLiteral(".twrc")),
                               copy, nullptr));
        EXPECT_NE(copy.files[0].bytes.find("Words the disk refused."), std::string::npos);
        tw::ArchiveWriter record;
        board->Document().StoreRecord(record);
        board->Document().SetModifiedFlag();
        ASSERT_TRUE(decodeCopy(
            twtest::readFile(session + u'/' + RecoveryStore::KeyFor(board->DocumentPath()) + QStringLiteral(".twrc")),
            copy, nullptr));
        EXPECT_EQ(copy.files[0].bytes, record.data());
        app->ExitInstance();
        app.reset();
        // The next case starts with no copies to offer.
        ASSERT_TRUE(QDir(Root()).removeRecursively());
    }
}

// Each round takes the text into the memory of the copy before it, once the
// writer is done with it: a copy holds its text and nothing of an earlier,
// longer one, whether the earlier copy was written or refused by a full disk.
TEST_F(RecoveryAppTest, ACopyTakenIntoTheMemoryOfAnEarlierOneHoldsOnlyItsOwnText)
{
    auto app = Start({project});
    CMainFrame* frame = app->MainFrame();
    ASSERT_NE(app->OpenProjectDocument(text, 2), nullptr);
    auto* t = ViewOf<CQuorvelWriterView>(frame, text);
    CRecoveryManager* rec = app->Recovery();
    const QString copyFile = rec->Store().SessionFolder() + u'/' + RecoveryStore::KeyFor(text) + QStringLiteral(".twrc");
    auto words = [](const char* line, int times) {
        QString all;
        for (int i = 0; i < times; ++i)
            all += QString::fromLatin1(line);
        return all;
    };
    struct Case {
        const char* what;
        QString words;
        bool fullDisk;
    };
    const Case cases[] = {
        {"a long text", words("The harbour lights went out one by one. ", 6000), false},
        {"a short one after it", QStringLiteral("Only this is left."), false},
        {"longer than any before", words("Nobody came to the door that night. ", 12000), false},
        {"short again, on a full disk", QStringLiteral("Refused."), true},
        {"shorter still, the disk back", QStringLiteral("Kept."), false},
        {"nothing at all", QString(), false},
    };
    std::string lastKept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->GetCtrl()->SendScintilla(QsciScintillaBase::SCI_SELECTALL);
        t->InsertTextAtCaret(c.words);
        if (c.words.isEmpty())
            t->GetCtrl()->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        ASSERT_TRUE(t->IsModified());
        const std::string expected = c.words.toStdString();
        ASSERT_EQ(std::string(t->TextBytes()), expected);
        {
            std::optional<twtest::FullDisk> fullDisk;
            if (c.fullDisk)
                fullDisk.emplace();
            rec->StartRound();
            ASSERT_TRUE(waitUntil([&] { return !rec->RoundRunning(); }));
            ASSERT_TRUE(rec->WaitForWrites(10000));
        }
        EXPECT_EQ(rec->LastError().isEmpty(), !c.fullDisk) << rec->LastError().toStdString();
        Copy copy;
        ASSERT_TRUE(decodeCopy(twtest::readFile(copyFile), copy, nullptr));
        ASSERT_FALSE(copy.files.empty());
        EXPECT_EQ(copy.files[0].suffix, QStringLiteral(".txt"));
        if (c.fullDisk) {
            EXPECT_EQ(copy.files[0].bytes, lastKept);
        } else {
            EXPECT_EQ(copy.files[0].bytes, expected);
            lastKept = expected;
        }
    }
    app->ExitInstance();
}

// A save removes the document's copy at once, without waiting for the next
// round; a round queued just before a save leaves no copy behind either.
// Otherwise a crash before the next round offers older work than the file.
TEST_F(RecoveryAppTest, ASaveRemovesTheCopyAtOnce)
{
    auto app = Start({project});
    CMainFrame* frame = app->MainFrame();
    ASSERT_NE(app->OpenProjectDocument(text, 2), nullptr);
    auto* t = ViewOf<CQuorvelWriterView>(frame, text);
    ASSERT_NE(t, nullptr);
    CRecoveryManager* rec = app->Recovery();
    t->InsertTextAtCaret(QStringLiteral("Words of the first hour. "));
    EXPECT_EQ(rec->AutosaveNow(), 1);
    ASSERT_TRUE(rec->WaitForWrites(10000));
    ASSERT_EQ(rec->Store().CopyKeys().size(), 1);
    t->InsertTextAtCaret(QStringLiteral("Words saved at once. "));
    ASSERT_TRUE(t->SaveDocument());
    EXPECT_TRUE(rec->Store().CopyKeys().isEmpty());

    for (int i = 0; i < 20; ++i) {
        t->InsertTextAtCaret(QStringLiteral("More. "));
        EXPECT_EQ(rec->AutosaveNow(), 1);
        ASSERT_TRUE(t->SaveDocument());
        ASSERT_TRUE(rec->WaitForWrites(10000));
        ASSERT_TRUE(rec->Store().CopyKeys().isEmpty()) << "round " << i;
    }
    app->ExitInstance();
}

// A copy older than its file (the file was saved after it: a "Decide Later"
// and newer work, or a crash right after a save) is not ticked, and Restore
// with the offer as it stands leaves the file alone and keeps the copy's
// text as plain files. Ticked by the writer, it opens as a new document
// beside the file. Either way the saved file keeps its words.
TEST_F(RecoveryAppTest, ACopyOlderThanItsFileNeverGoesIntoIt)
{
    const struct {
        bool tick;
        const char* what;
    } cases[] = {{false, "the offer as it stands"}, {true, "ticked by the writer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(tw::saveFileAtomic(text, "Newer saved words."));
        {
            RecoveryStore crashed(Root());
            ASSERT_TRUE(crashed.BeginSession(nullptr));
            Copy copy;
            copy.kind = 2;
            copy.title = QStringLiteral("Chapter One");
            copy.documentPath = text;
            copy.projectPath = project;
            copy.savedAtMs = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
            copy.files = {{QStringLiteral(".txt"), "Older words kept.", {}}};
            ASSERT_TRUE(crashed.WriteCopy(RecoveryStore::KeyFor(text), copy, nullptr));
            crashed.AbandonSession();
        }
        messages.clear();
        CRecoveryManager::SetChoiceHook([&](std::vector<RecoveryRow>& rows) {
            offered = rows;
            rows[0].chosen = c.tick;
            return RecoveryAnswer::Restore;
        });
        auto app = Start({});
        CMainFrame* frame = app->MainFrame();
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_TRUE(offered[0].restorable);
        EXPECT_FALSE(offered[0].chosen);
        EXPECT_TRUE(offered[0].note.contains(QStringLiteral("saved after this copy"))) << offered[0].note.toStdString();
        ASSERT_EQ(messages.size(), 1);
        if (!c.tick) {
            EXPECT_TRUE(frame->m_Project.filePath.isEmpty());
            EXPECT_TRUE(messages[0].contains(QStringLiteral("not ticked"))) << messages[0].toStdString();
            bool keptAsText = false;
            QDirIterator it(Root() + QStringLiteral("/Kept aside"), {QStringLiteral("*.txt")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                keptAsText = keptAsText || twtest::readFile(it.next()) == "Older words kept.";
            EXPECT_TRUE(keptAsText);
        } else {
            ASSERT_EQ(frame->m_Project.filePath, project);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("(recovered)"))) << messages[0].toStdString();
            if (DocumentView* original = frame->FindOpenDocument(text) ? frame->FindOpenDocument(text)->ActiveView() : nullptr) {
                EXPECT_FALSE(original->IsModified());
            }
            QString added;
            for (int i = 0; i < frame->Model().m_Items.GetSize(); ++i) {
                const ProjectItem* item = frame->Model().m_Items.GetAt(i);
                int kind = 0;
                if (!item->isFolder && item->title == QStringLiteral("Chapter One (recovered)"))
                    added = frame->Model().GetItemPath(item->id, kind);
            }
            ASSERT_FALSE(added.isEmpty());
            auto* beside = ViewOf<CQuorvelWriterView>(frame, added);
            ASSERT_NE(beside, nullptr);
            EXPECT_TRUE(beside->IsModified());
            EXPECT_TRUE(beside->AllText().contains(QStringLiteral("Older words kept.")));
            frame->SaveAll();
            EXPECT_EQ(twtest::readFile(added), "Older words kept.");
        }
        EXPECT_EQ(twtest::readFile(text), "Newer saved words.");
        app->ExitInstance();
        app.reset();
        // Nothing is offered again: the copy was dealt with.
        int asked = 0;
        CRecoveryManager::SetChoiceHook([&](std::vector<RecoveryRow>&) { return ++asked, RecoveryAnswer::Later; });
        Start({})->ExitInstance();
        EXPECT_EQ(asked, 0);
    }
}

// Words still in an in-place editor (a cell of a wordsheet, of a character's
// or a place's sheet, a plot card's title or text, a timeline lane's label)
// are unsaved work: a recovery copy holds them, even when the document itself
// is not modified yet, and taking the copy leaves the document and the
// editor as they were. (The image board edits nothing in place.)
TEST_F(RecoveryAppTest, ACopyHoldsTheWordsOfAnOpenInPlaceEditor)
{
    const QString words = QStringLiteral("Words in an open editor");
    auto gridOf = [](CSheetKindView* v) -> CGridWnd* {
        if (auto* g = dynamic_cast<CGridView*>(v))
            return g->Grid();
        auto* r = dynamic_cast<CRecordView*>(v);
        return r ? r->Grid() : nullptr;
    };
    auto typeInto = [&](tw::CInplaceEdit* edit) {
        ASSERT_NE(edit, nullptr);
        if (auto* line = qobject_cast<QLineEdit*>(edit->editor()))
            line->setText(words);
        else if (auto* multi = qobject_cast<QPlainTextEdit*>(edit->editor()))
            multi->setPlainText(words);
        ASSERT_EQ(edit->text(), words);
    };
    auto openCell = [&](CSheetKindView* v) {
        CGridWnd* grid = gridOf(v);
        ASSERT_NE(grid, nullptr);
        grid->Model().m_nCursorColumn = 1;
        grid->Model().m_nCursorRow = 1;
        grid->OpenEditor(CGridWnd::EditStart::Enter);
        typeInto(grid->Editor());
    };
    auto cellText = [&](CSheetKindView* v) {
        const CGridCell* cell = gridOf(v)->Model().FindCell(1, 1);
        return cell ? cell->m_strText : QString();
    };
    auto card = [](CSheetKindView* v) {
        CPlotBoardWnd* canvas = dynamic_cast<CPlotBoardView*>(v)->Canvas();
        return canvas->Board().GetAt(0);
    };
    auto openCard = [&](CSheetKindView* v, bool title) {
        CPlotBoardWnd* canvas = dynamic_cast<CPlotBoardView*>(v)->Canvas();
        canvas->resize(900, 700);
        canvas->Board().AddCard(QStringLiteral("Old title"), QStringLiteral("Old text"), 40, 40, 300, 220);
        canvas->Board().selected = 0;
        ASSERT_TRUE(v->SaveDocument());   // the board itself is saved: only the editor holds new words
        canvas->grab();                   // lays the cards out
        canvas->EditAt(title ? card(v)->titleRect.center() : card(v)->textRect.center());
        typeInto(canvas->EditWindow());
    };
    auto openLane = [&](CSheetKindView* v) {
        CCalendarPlaner* planner = dynamic_cast<CTimelineView*>(v)->PlannerWnd();
        planner->resize(900, 600);
        planner->grab();   // lays the rows out
        PlannerCanvas& canvas = planner->Canvas();
        canvas.LButtonDown(QPoint(canvas.m_nLeftMargin / 2, canvas.m_nTopMargin + canvas.m_nRowHeight / 2));
        canvas.m_pData->m_bModified = 0;   // a press marks the planner; the editor is what holds new words
        typeInto(planner->findChild<tw::CInplaceEdit*>());
    };
    auto laneText = [](CSheetKindView* v) {
        CCalendarPlaner* planner = dynamic_cast<CTimelineView*>(v)->PlannerWnd();
        return planner->Data().LaneLabel(planner->Canvas().RowFromPoint(
            QPoint(planner->Canvas().m_nLeftMargin / 2, planner->Canvas().m_nTopMargin + planner->Canvas().m_nRowHeight / 2)));
    };
    const struct {
        int kind;
        const char* what;
        std::function<void(CSheetKindView*)> open;
        std::function<QString(CSheetKindView*)> read;
    } cases[] = {
        {15, "a wordsheet's cell", openCell, cellText},
        {6, "a cell of a character's sheet", openCell, cellText},
        {12, "a cell of a place's sheet", openCell, cellText},
        {16, "a plot card's title", [&](CSheetKindView* v) { openCard(v, true); }, [&](CSheetKindView* v) { return card(v)->title; }},
        {16, "a plot card's text", [&](CSheetKindView* v) { openCard(v, false); }, [&](CSheetKindView* v) { return card(v)->text; }},
        {8, "a timeline lane's label", openLane, laneText},
    };
    auto app = Start({project});
    CMainFrame* frame = app->MainFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = frame->Model().CreateNewItem(frame->Model().GetTypeFolderId(c.kind));
        ASSERT_NE(app->OpenProjectDocument(path, c.kind), nullptr);
        auto* v = ViewOf<CSheetKindView>(frame, path);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->SaveDocument());
        c.open(v);
        const std::string record = SheetRecordOf(v);
        const bool modified = v->IsModified();
        ASSERT_NE(c.read(v), words);

        std::vector<File> files;
        ASSERT_TRUE(v->CaptureRecoveryCopy(files));
        EXPECT_EQ(SheetRecordOf(v), record);
        EXPECT_EQ(v->IsModified(), modified);
        EXPECT_NE(v->findChild<tw::CInplaceEdit*>(), nullptr) << "the editor closed";

        Copy copy;
        copy.files = std::move(files);
        ASSERT_TRUE(finishCopy(copy, nullptr));
        QString error;
        const QString main = RecoveryStore::ExtractCopy(copy, env.dir.file("restoring"), QStringLiteral("recovered"), &error);
        ASSERT_FALSE(main.isEmpty()) << error.toStdString();
        ASSERT_TRUE(v->RestoreRecoveryCopy(main, &error)) << error.toStdString();
        EXPECT_EQ(c.read(v), words);
        ASSERT_TRUE(frame->TabHost()->CloseChild(frame->FindOpenDocument(path)));
    }
    app->ExitInstance();
}
