// Every way a document window closes, for every kind of document, with a
// working disk, a full one and a folder that is gone: the writer's change is
// on disk, or the window is still open with the change and the user was told
// why; the path that asked stops. A working disk closes everything without a
// single question. Also: the keys of every window have one meaning each.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <typeinfo>


#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSessionManager>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qsessionmanager_p.h>
#include <QtGui/qpa/qplatformsessionmanager.h>

#include "SheetRecord.h"
#include "ShellTestEnv.h"
#include "ai/AiView.h"
#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/LanguageWorker.h"
#include "app/MainFrame.h"
#include "app/RecoveryDlg.h"
#include "app/RecoveryManager.h"
#include "documents/ImageBoardWnd.h"
#include "documents/PlannerWnd.h"
#include "documents/PlotBoardDoc.h"
#include "documents/PlotBoardWnd.h"
#include "documents/RecordView.h"
#include "documents/SheetDocuments.h"
#include "documents/TimelineDoc.h"
#include "editor/CQuorvelWriterView.h"
#include "itemviews/TraitsWnd.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "project/ProjectModel.h"
#include "project/RecoveryStore.h"
#include "sheets/GridDoc.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetKindView.h"
#include "support/FailingReads.h"

namespace {

const char kWords[] = "Words that must not be lost";

struct KindCase {
    int kind;
    const char* name;
};
const KindCase kKinds[] = {
    {2, "manuscript"}, {7, "note"},         {17, "chat"},     {6, "character"}, {12, "place"},
    {16, "plot board"}, {3, "image board"}, {8, "timeline"}, {15, "wordsheet"},
};

enum class ClosePath {
    TabX, FileClose, CloseProject, RecentProject, DroppedProject, StartDialog, ReuseTab, CloseWindow, SessionEnd
};
struct PathCase {
    ClosePath path;
    const char* name;
    bool closesTheDocument;   // with a working disk
};
const PathCase kPaths[] = {
    {ClosePath::TabX, "the tab's x", true},
    {ClosePath::FileClose, "File > Close", true},
    {ClosePath::CloseProject, "Close Project", true},
    {ClosePath::RecentProject, "a recent project", true},
    {ClosePath::DroppedProject, "a dropped project", true},
    {ClosePath::StartDialog, "the start dialog's project", true},
    {ClosePath::ReuseTab, "reusing the unpinned tab", true},
    {ClosePath::CloseWindow, "closing the main window", false},
    {ClosePath::SessionEnd, "the desktop session ending", false},
};

enum class Disk { Working, Full, FolderGone };
const std::pair<Disk, const char*> kDisks[] = {
    {Disk::Working, "working disk"}, {Disk::Full, "full disk"}, {Disk::FolderGone, "folder replaced by a file"}};

// The folder of a document is taken away and a file of its name put in its
// place (as root no file mode stops a write); its files come back afterwards.
class FolderGone {
public:
    explicit FolderGone(QString folder) : m_folder(std::move(folder))
    {
        QDirIterator it(m_folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            tw::readWholeFile(path, m_files[path]);
            m_times[path] = it.fileInfo().lastModified();
        }
        QDir(m_folder).removeRecursively();
        tw::saveFileAtomic(m_folder, "not a folder");
    }
    ~FolderGone()
    {
        // Back as they were, times too (as a folder put back from elsewhere).
        QFile::remove(m_folder);
        QDir().mkpath(m_folder);
        for (const auto& [path, bytes] : m_files) {
            tw::saveFileAtomic(path, bytes);
            QFile file(path);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(m_times[path], QFileDevice::FileModificationTime);
        }
    }

private:
    QString m_folder;
    std::map<QString, std::string> m_files;
    std::map<QString, QDateTime> m_times;
};

// The disk failing as the case says, for as long as it lives.
class FailingDisk {
public:
    FailingDisk(Disk disk, const QString& documentPath)
    {
        if (disk == Disk::Full)
            m_full = std::make_unique<twtest::FullDisk>();
        else if (disk == Disk::FolderGone)
            m_gone = std::make_unique<FolderGone>(QFileInfo(documentPath).absolutePath());
    }

private:
    std::unique_ptr<twtest::FullDisk> m_full;
    std::unique_ptr<FolderGone> m_gone;
};

// The desktop's session manager of the running application, replaced by one
// that lets the program ask the user and records a cancelled shutdown.
class InteractiveSession : public QPlatformSessionManager {
public:
    InteractiveSession() : QPlatformSessionManager(QStringLiteral("test-session"), QStringLiteral("key"))
    {
        QSessionManager* manager = QGuiApplicationPrivate::instance()->session_manager;
        m_d = static_cast<QSessionManagerPrivate*>(QObjectPrivate::get(manager));
        m_real = m_d->platformSessionManager;
        m_d->platformSessionManager = this;
    }
    ~InteractiveSession() override { m_d->platformSessionManager = m_real; }
    bool allowsInteraction() override { return true; }
    void cancel() override { cancelled = true; }
    bool cancelled = false;

private:
    QSessionManagerPrivate* m_d = nullptr;
    QPlatformSessionManager* m_real = nullptr;
};

class ClosePathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = shell::services();
        shell::services().projectOpenCreate = [this](QWidget*, ShellProject&, QStringList&) {
            ProjectDialogResult r;
            r.ok = !startDialogAnswer.isEmpty();
            r.path = startDialogAnswer;
            return r;
        };
        tw::ui::Hooks hooks;
        hooks.messageBox = [this](const tw::ui::MessageBoxRequest& r) {
            (r.background ? notices : messages) << r.text;
            return (r.type & 0x0F) == tw::ui::MB_OK ? int(tw::ui::IDOK) : int(tw::ui::IDCANCEL);
        };
        hooks.fileDialog = [this](const tw::ui::FileDialogRequest& r) {
            messages << QStringLiteral("file dialog: ") + r.caption;
            return QStringList();
        };
        savedHooks = tw::ui::setHooks(hooks);
        for (QString* p : {&project, &other}) {
            ProjectModel made;
            ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"),
                                           p == &project ? "saga.korrin" : "sequel.korrin"));
            if (p == &project)
                for (const KindCase& k : kKinds)
                    for (QString* item : {&first[k.kind], &second[k.kind]}) {
                        *item = made.CreateNewItem(made.GetTypeFolderId(k.kind));
                        ASSERT_FALSE(item->isEmpty()) << k.name;
                    }
            ASSERT_TRUE(made.Save());
            *p = made.m_FilePath;
        }
    }
    void TearDown() override
    {
        tw::ui::setHooks(savedHooks);
        shell::services() = saved;
    }

    // Questions are answered "Close without saving" where offered, OK where
    // that is all, and Cancel otherwise.
    void AnswerCloseWithoutSaving()
    {
        tw::ui::Hooks hooks = tw::ui::hooks();
        hooks.messageBox = [this](const tw::ui::MessageBoxRequest& r) {
            (r.background ? notices : messages) << r.text;
            if (r.text.contains(QStringLiteral("Close without saving")))
                return int(tw::ui::IDOK);
            return (r.type & 0x0F) == tw::ui::MB_OK ? int(tw::ui::IDOK) : int(tw::ui::IDCANCEL);
        };
        tw::ui::setHooks(hooks);
    }

    // A shown main window with the manuscript at path open and changed.
    void StartShownWithAChangedText(const QString& path)
    {
        Start();
        frame->show();
        ASSERT_NE(app->OpenProjectDocument(path, 2), nullptr);
        Change(2, path);
    }
    void Start()
    {
        app = std::make_unique<CQuorvelWriterApp>();
        ASSERT_TRUE(app->InitInstance({project}, false));
        frame = app->MainFrame();
        Idle();
        ASSERT_EQ(frame->m_Project.filePath, project);
    }
    void Idle()
    {
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); }));
    }
    DocumentView* ViewOf(const QString& path) const
    {
        CChildFrame* child = frame->FindOpenDocument(path);
        return child ? child->ActiveView() : nullptr;
    }

    // Makes a change in the open document of the kind; returns the test of
    // whether that change is in its file (holdsChange tells it of any file).
    std::function<bool()> Change(int kind, const QString& path)
    {
        DocumentView* view = ViewOf(path);
        EXPECT_NE(view, nullptr);
        holdsChange = [](const QString&) { return false; };
        if (!view)
            return [] { return false; };
        // New words each time: the file may hold an earlier case's.
        const QString words = QStringLiteral("%1 (%2)").arg(QString::fromLatin1(kWords)).arg(++changes);
        holdsChange = [bytes = words.toStdString()](const QString& file) {
            return twtest::readFile(file).find(bytes) != std::string::npos;
        };
        const auto fileHas = [path, has = holdsChange] { return has(path); };
        if (auto* text = dynamic_cast<CQuorvelWriterView*>(view)) {
            text->InsertTextAtCaret(words);
            return fileHas;
        }
        if (auto* chat = dynamic_cast<tw::CAiView*>(view)) {
            chat->m_Transcript.InsertTextAt(0, words);
            chat->m_Transcript.SetModified(true);
            return fileHas;
        }
        auto* sheet = dynamic_cast<CSheetKindView*>(view);
        EXPECT_NE(sheet, nullptr);
        if (!sheet)
            return [] { return false; };
        if (auto* record = dynamic_cast<CRecordView*>(view)) {
            record->DescriptionEdit()->setPlainText(words);
            record->DescriptionEdit()->selectAll();
            record->InsertText(words, 0);
        } else if (kind == 3) {
            static_cast<CImageDoc&>(sheet->Document()).Board().m_strTitle = words;
        } else if (kind == 8) {
            static_cast<CTimelineDoc&>(sheet->Document()).Planner().m_strTitle = words;
        } else if (kind == 16) {
            static_cast<CPlotBoardDoc&>(sheet->Document()).Board().title = words;
        } else if (kind == 15) {
            static_cast<CGridDoc&>(sheet->Document()).Data().SetCellText(1, 1, words);
        }
        sheet->Document().SetModifiedFlag();
        const std::string record = SheetRecordOf(sheet);
        EXPECT_NE(twtest::readFile(path), record) << "the change is not in the record";
        holdsChange = [record](const QString& file) { return twtest::readFile(file) == record; };
        return [path, has = holdsChange] { return has(path); };
    }

    // Runs the close path on the document at path (of the kind).
    void Close(ClosePath which, const QString& path, int kind)
    {
        CChildFrame* child = frame->FindOpenDocument(path);
        ASSERT_NE(child, nullptr);
        switch (which) {
        case ClosePath::TabX:
            for (QTabWidget* group : frame->TabHost()->Groups())
                if (const int i = group->indexOf(child); i >= 0)
                    qobject_cast<QAbstractButton*>(group->tabBar()->tabButton(i, QTabBar::RightSide))->click();
            break;
        case ClosePath::FileClose:
            frame->TabHost()->Activate(child);
            EXPECT_TRUE(frame->TriggerCommand(ID_FILE_CLOSE));
            break;
        case ClosePath::CloseProject:
            result = frame->CloseProject();
            break;
        case ClosePath::RecentProject:
            app->m_RecentFiles.Add(other);
            app->OnOpenRecentFile(0);
            break;
        case ClosePath::DroppedProject: {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(other)});
            // A drop reaches the window that accepted the drag's entry.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(frame, &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(frame, &drop);
            break;
        }
        case ClosePath::StartDialog:
            startDialogAnswer = other;
            app->OnFileNew();
            startDialogAnswer.clear();
            break;
        case ClosePath::ReuseTab:
            frame->OpenProjectItem(frame->Model().FindItemId(second[kind]), 0, false);
            break;
        case ClosePath::CloseWindow:
            result = frame->close();
            break;
        case ClosePath::SessionEnd: {
            InteractiveSession session;
            QGuiApplicationPrivate::instance()->commitData();
            result = !session.cancelled;
            break;
        }
        }
        Idle();
    }

    // Back to the first project with no document open, on a working disk.
    void Reset()
    {
        for (CChildFrame* c : frame->TabHost()->Children())
            ASSERT_TRUE(frame->TabHost()->CloseChild(c)) << c->Document()->Path().toStdString();
        if (frame->m_Project.filePath != project) {
            ASSERT_TRUE(app->OpenProjectFile(project));
            Idle();
            for (CChildFrame* c : frame->TabHost()->Children())
                ASSERT_TRUE(frame->TabHost()->CloseChild(c));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // closed tabs' views go
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }

    ShellTestEnv env;
    shell::Services saved;
    tw::ui::Hooks savedHooks;
    QStringList messages;
    // Reports of background writes, shown beside the work (not answered).
    QStringList notices;
    QString startDialogAnswer;
    QString project, other;
    std::map<int, QString> first, second;
    std::unique_ptr<CQuorvelWriterApp> app;
    CMainFrame* frame = nullptr;
    // What a path that answers said (closed, switched, not cancelled).
    std::optional<bool> result;
    int changes = 0;
    std::function<bool(const QString&)> holdsChange;
};

} // namespace

TEST_F(ClosePathsTest, EveryKindOnEveryPathKeepsTheWorkOrTheWindow)
{
    for (const PathCase& p : kPaths) {
        SCOPED_TRACE(p.name);
        Start();
        for (const auto& [disk, diskName] : kDisks) {
            SCOPED_TRACE(diskName);
            for (const KindCase& k : kKinds) {
                SCOPED_TRACE(k.name);
                const QString path = first[k.kind];
                ASSERT_NE(app->OpenProjectDocument(path, k.kind), nullptr);
                const std::function<bool()> onDisk = Change(k.kind, path);
                ASSERT_TRUE(ViewOf(path)->IsModified());
                ASSERT_FALSE(onDisk());
                result.reset();
                {
                    const FailingDisk failing(disk, path);
                    Close(p.path, path, k.kind);
                    if (disk == Disk::Working) {
                        EXPECT_TRUE(onDisk());
                        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
                        EXPECT_NE(result, std::optional<bool>(false));
                        const bool closes = p.closesTheDocument && !(p.path == ClosePath::ReuseTab && k.kind == 17);
                        if (closes) {
                            EXPECT_EQ(ViewOf(path), nullptr);
                        } else if (DocumentView* view = ViewOf(path)) {
                            EXPECT_FALSE(view->IsModified());
                        }
                    } else {
                        DocumentView* view = ViewOf(path);
                        ASSERT_NE(view, nullptr) << "the window closed with its change lost";
                        EXPECT_TRUE(view->IsModified());
                        EXPECT_FALSE(onDisk());
                        // With its folder gone the other item cannot be opened either:
                        // nothing asks the document to close, and the click says why.
                        const bool untouched = disk == Disk::FolderGone && p.path == ClosePath::ReuseTab;
                        if (untouched) {
                            EXPECT_EQ(ViewOf(second[k.kind]), nullptr);
                            ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
                            EXPECT_TRUE(messages.front().contains(QStringLiteral("cannot be opened: its folder")))
                                << messages.front().toStdString();
                        } else {
                            ASSERT_FALSE(messages.isEmpty()) << "nobody was told";
                            const QString name = QFileInfo(path).fileName();
                            EXPECT_TRUE(messages.join('\n').contains(name)) << messages.join('\n').toStdString();
                            // Said once: the question after a failed save says why, and no
                            // report of the same failure comes first to be answered blind.
                            EXPECT_EQ(messages.size(), 1) << messages.join("\n--\n").toStdString();
                        }
                        // The path that asked stops.
                        EXPECT_NE(result, std::optional<bool>(true));
                        EXPECT_EQ(frame->m_Project.filePath, project);
                        messages.clear();
                    }
                }
                if (disk != Disk::Working) {
                    // With the disk back, the same document closes with its change.
                    ASSERT_TRUE(frame->TabHost()->CloseChild(frame->FindOpenDocument(path)));
                    EXPECT_TRUE(onDisk());
                }
                Reset();
            }
        }
        frame = nullptr;
        app.reset();
    }
}

// A save that can never succeed (its folder gone) need not trap the window:
// after the report, the question offers "Close without saving", which every
// close path follows, the main window's too; a recovery copy of the change is
// kept and the next start offers it back. Cancel keeps the window (above).
// With the disk full, nothing can be kept, and the question says so; the
// project file that cannot be written is asked about the same way.
TEST_F(ClosePathsTest, ASaveThatCannotSucceedMayCloseWithoutSavingAndKeepsACopy)
{
    AnswerCloseWithoutSaving();
    const QString path = first[2];
    const QString key = tw::recovery::RecoveryStore::KeyFor(path);
    for (const PathCase& p : kPaths) {
        if (p.path == ClosePath::ReuseTab)
            continue;   // not a close: the other document opens in a tab of its own
        SCOPED_TRACE(p.name);
        Start();
        ASSERT_NE(app->OpenProjectDocument(path, 2), nullptr);
        const std::function<bool()> onDisk = Change(2, path);
        result.reset();
        {
            FolderGone gone(QFileInfo(path).absolutePath());
            Close(p.path, path, 2);
        }
        const QString said = messages.join('\n');
        EXPECT_TRUE(said.contains(QStringLiteral("A recovery copy of the changes is kept"))) << said.toStdString();
        EXPECT_NE(result, std::optional<bool>(false));
        if (p.path != ClosePath::CloseWindow && p.path != ClosePath::SessionEnd) {
            EXPECT_EQ(ViewOf(path), nullptr);
        }
        EXPECT_FALSE(onDisk());
        EXPECT_TRUE(app->Recovery()->Store().CopyKeys().contains(key));
        messages.clear();
        app->ExitInstance();
        frame = nullptr;
        app.reset();
        // The next start offers the change back.
        std::vector<RecoveryRow> offered;
        CRecoveryManager::SetChoiceHook([&](std::vector<RecoveryRow>& rows) {
            offered = rows;
            return RecoveryAnswer::Restore;
        });
        Start();
        CRecoveryManager::SetChoiceHook({});
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_TRUE(offered[0].chosen);
        ASSERT_NE(ViewOf(path), nullptr);
        EXPECT_TRUE(ViewOf(path)->IsModified());
        frame->SaveAll();
        EXPECT_TRUE(onDisk());
        messages.clear();
        app->ExitInstance();
        frame = nullptr;
        app.reset();
    }

    // A full disk: no copy can be kept, and the project file cannot be written either.
    Start();
    ASSERT_NE(app->OpenProjectDocument(path, 2), nullptr);
    Change(2, path);
    {
        twtest::FullDisk full;
        Close(ClosePath::CloseWindow, path, 2);
    }
    const QString said = messages.join('\n');
    EXPECT_TRUE(said.contains(QStringLiteral("No recovery copy could be kept either"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("The project file could not be saved"))) << said.toStdString();
    // Each failure once, in its question: the document's, then the project file's.
    EXPECT_EQ(messages.size(), 2) << messages.join("\n--\n").toStdString();
    EXPECT_EQ(result, std::optional<bool>(true));
    messages.clear();
    frame = nullptr;
    app.reset();
}

// A long text restored behind the tab on the screen (as a restore after a
// crash opens all but one) is read whole at once but taken into its editor
// only when its tab is shown or anything needs the text. Until then it is the
// writer's unsaved work all the same: showing the tab shows exactly the words
// recovered, a recovery round copies them, and every close path saves them
// with a working disk, or keeps the window with them and says why.
class RestoredBehindTest : public ClosePathsTest {
protected:
    void SetUp() override
    {
        ClosePathsTest::SetUp();
        recovered = "Words recovered after the crash.\n\n";
        while (recovered.size() < (size_t(600) << 10))
            recovered += "The lamp burned low over the harbour wall, and the tide came in again.\n";
        copy = env.dir.file("restoring/recovered.txt");
        QDir().mkpath(QFileInfo(copy).absolutePath());
        ASSERT_TRUE(tw::saveFileAtomic(copy, recovered));
    }
    // The shown main window with a note on the screen and the long text
    // restored from its copy behind it.
    CQuorvelWriterView* RestoreBehind()
    {
        Start();
        frame->show();
        EXPECT_NE(app->OpenProjectDocument(first[7], 7), nullptr);
        CChildFrame* shown = frame->FindOpenDocument(first[7]);
        EXPECT_NE(shown, nullptr);
        frame->SetOpenSource(first[2], copy);
        frame->SetOpenBehind(shown);
        EXPECT_NE(frame->OpenDocumentWindow(first[2], 2), nullptr);
        frame->SetOpenSource(QString(), QString());
        frame->SetOpenBehind(nullptr);
        auto* view = dynamic_cast<CQuorvelWriterView*>(ViewOf(first[2]));
        EXPECT_NE(view, nullptr);
        if (!view)
            return nullptr;
        // Read whole on its worker, it waits: it is not in the editor yet.
        EXPECT_TRUE(waitUntil([view] { return view->WaitsToBeShown() || !view->IsLoading(); }));
        EXPECT_TRUE(view->WaitsToBeShown());
        EXPECT_EQ(frame->TabHost()->ActiveChild(), shown);
        EXPECT_TRUE(view->IsModified());
        return view;
    }
    bool OnDisk() { return twtest::readFile(first[2]) == recovered; }

    std::string recovered;
    QString copy;
};

TEST_F(RestoredBehindTest, ItsTabShowsTheWordsRecoveredAndARoundCopiesThem)
{
    CQuorvelWriterView* view = RestoreBehind();
    ASSERT_NE(view, nullptr);
    // Still waiting after the window has had its turns.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->WaitsToBeShown());
    // A recovery round takes the words without the tab being shown.
    CRecoveryManager* rec = app->Recovery();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->AutosaveNow(), 1);
    ASSERT_TRUE(rec->WaitForWrites(10000));
    const QString key = tw::recovery::RecoveryStore::KeyFor(first[2]);
    ASSERT_TRUE(rec->Store().CopyKeys().contains(key));
    EXPECT_EQ(std::string(view->TextBytes()), recovered);
    EXPECT_TRUE(view->IsModified());
    EXPECT_FALSE(OnDisk());
    Reset();
    EXPECT_TRUE(OnDisk());
    frame = nullptr;
    app.reset();
    ASSERT_TRUE(tw::saveFileAtomic(first[2], std::string()));

    // Shown, the tab has the words before it is painted.
    view = RestoreBehind();
    ASSERT_NE(view, nullptr);
    frame->TabHost()->Activate(frame->FindOpenDocument(first[2]));
    EXPECT_FALSE(view->IsLoading());
    EXPECT_EQ(view->AllText(), QString::fromStdString(recovered));
    EXPECT_TRUE(view->IsModified());
    EXPECT_FALSE(OnDisk());
    Reset();
    EXPECT_TRUE(OnDisk());
}

TEST_F(RestoredBehindTest, EveryPathSavesItOrKeepsItsWindow)
{
    for (const PathCase& p : kPaths) {
        if (p.path == ClosePath::ReuseTab)
            continue;   // not a close: the other document opens in a tab of its own
        SCOPED_TRACE(p.name);
        for (const auto& [disk, diskName] : kDisks) {
            SCOPED_TRACE(diskName);
            CQuorvelWriterView* view = RestoreBehind();
            ASSERT_NE(view, nullptr);
            ASSERT_FALSE(OnDisk());
            result.reset();
            {
                const FailingDisk failing(disk, first[2]);
                Close(p.path, first[2], 2);
            }
            if (disk == Disk::Working) {
                EXPECT_TRUE(OnDisk());
                EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
                EXPECT_NE(result, std::optional<bool>(false));
                if (!p.closesTheDocument && ViewOf(first[2])) {
                    EXPECT_FALSE(ViewOf(first[2])->IsModified());
                }
            } else {
                ASSERT_NE(ViewOf(first[2]), nullptr) << "the window closed with its words lost";
                EXPECT_TRUE(ViewOf(first[2])->IsModified());
                EXPECT_FALSE(OnDisk());
                ASSERT_FALSE(messages.isEmpty()) << "nobody was told";
                EXPECT_NE(result, std::optional<bool>(true));
                messages.clear();
                // With the disk back, it closes with its words.
                ASSERT_TRUE(frame->TabHost()->CloseChild(frame->FindOpenDocument(first[2])));
                EXPECT_TRUE(OnDisk());
            }
            Reset();
            frame = nullptr;
            app.reset();
            // The next case starts from the file as it was.
            ASSERT_TRUE(tw::saveFileAtomic(first[2], std::string()));
        }
    }
}

// A file that cannot be read (an I/O error), of any kind, never takes the
// place of what a tab shows, and is never written: reusing an unpinned tab
// for it leaves the tab's document as it was, opening it with no tab to reuse
// opens none (a chat opens with a new conversation and never writes over its
// file), and closing everything afterwards writes neither file.
TEST_F(ClosePathsTest, NoKindWritesOverAFileItCouldNotRead)
{
    Start();
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        const QString shown = first[k.kind], unreadable = second[k.kind];
        if (k.kind == 2 || k.kind == 7) {
            ASSERT_TRUE(tw::saveFileAtomic(shown, "The text on screen."));
            ASSERT_TRUE(tw::saveFileAtomic(unreadable, "The text that cannot be read."));
        }
        const std::string shownBytes = twtest::readFile(shown), unreadBytes = twtest::readFile(unreadable);
        for (const bool reuse : {true, false}) {
            SCOPED_TRACE(reuse ? "a tab to reuse" : "no tab open");
            if (reuse)
                ASSERT_NE(app->OpenProjectDocument(shown, k.kind), nullptr);
            {
                const twtest::FailingReads failing(unreadable);
                frame->OpenProjectItem(frame->Model().FindItemId(unreadable), 0, false);
                Idle();
                EXPECT_GT(failing.Failed(), 0);
            }
            EXPECT_FALSE(messages.isEmpty()) << "nobody was told";
            messages.clear();
            if (reuse) {
                ASSERT_NE(ViewOf(shown), nullptr);
                EXPECT_FALSE(ViewOf(shown)->IsModified());
            }
            if (k.kind == 17) {
                DocumentView* chat = ViewOf(unreadable);
                ASSERT_NE(chat, nullptr);
                EXPECT_TRUE(chat->SaveModified());
                chat->SaveDocument();   // says nothing was saved
                messages.clear();
            } else {
                EXPECT_EQ(ViewOf(unreadable), nullptr);
            }
            Reset();
            EXPECT_EQ(twtest::readFile(shown), shownBytes);
            EXPECT_EQ(twtest::readFile(unreadable), unreadBytes);
        }
    }
}

// "Export As..." of every kind, with a chapter of the project chosen in the
// save dialog (a numbered file name that says nothing of its document): the
// chapter is named before anything replaces it, No the default, and No keeps it.
TEST_F(ClosePathsTest, ExportAsOfEveryKindNamesTheChapterItWouldReplace)
{
    Start();
    const QString chapter = second[2];
    ASSERT_TRUE(tw::saveFileAtomic(chapter, "The chapter's words."));
    const std::string words = twtest::readFile(chapter);
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(app->OpenProjectDocument(first[k.kind], k.kind), nullptr);
        frame->TabHost()->Activate(frame->FindOpenDocument(first[k.kind]));
        std::vector<tw::ui::MessageBoxRequest> asked;
        tw::ui::Hooks hooks = tw::ui::hooks();
        hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{chapter}; };
        hooks.messageBox = [&](const tw::ui::MessageBoxRequest& r) {
            asked.push_back(r);
            return int(tw::ui::IDNO);
        };
        const tw::ui::Hooks old = tw::ui::setHooks(hooks);
        EXPECT_TRUE(frame->TriggerCommand(ID_FILE_SAVE_AS));
        tw::ui::setHooks(old);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.contains(QStringLiteral("the document \""), Qt::CaseInsensitive) &&
                    asked[0].text.contains(QDir::toNativeSeparators(chapter)))
            << asked[0].text.toStdString();
        EXPECT_EQ(asked[0].type & 0x0F, unsigned(tw::ui::MB_YESNO));
        EXPECT_TRUE(asked[0].type & tw::ui::MB_DEFBUTTON2);
        EXPECT_EQ(twtest::readFile(chapter), words);
        Reset();
    }
}

// A chapter closed first on a failing disk ("Close without saving" after its
// save failed), then the main window: one click on its close box closes it.
TEST_F(ClosePathsTest, TheWindowClosesAtOnceAfterATabWasClosedWithoutSaving)
{
    AnswerCloseWithoutSaving();
    const QString path = first[2];
    for (const auto& [disk, diskName] : kDisks) {
        if (disk == Disk::Working)
            continue;
        SCOPED_TRACE(diskName);
        ASSERT_NO_FATAL_FAILURE(StartShownWithAChangedText(path));
        {
            const FailingDisk failing(disk, path);
            Close(ClosePath::TabX, path, 2);
            ASSERT_EQ(ViewOf(path), nullptr);
            result = frame->close();
        }
        EXPECT_EQ(result, std::optional<bool>(true)) << messages.join('\n').toStdString();
        EXPECT_FALSE(frame->isVisible());
        messages.clear();
        app->ExitInstance();
        frame = nullptr;
        app.reset();
    }
}

// The close box clicked while the language worker still runs (the look-up
// for the document that comes to the front when the tab closed, or the
// assistant still loading): the close is not dropped. The window closes by
// itself once the worker is done, with the questions of a close asked once.
TEST_F(ClosePathsTest, ACloseAskedForWhileTheWorkerRunsIsMadeWhenItIsDone)
{
    AnswerCloseWithoutSaving();
    const QString path = first[2];
    for (const auto& [disk, diskName] : kDisks) {
        SCOPED_TRACE(diskName);
        ASSERT_NO_FATAL_FAILURE(StartShownWithAChangedText(path));
        {
            const FailingDisk failing(disk, path);
            Close(ClosePath::TabX, path, 2);
            ASSERT_EQ(ViewOf(path), nullptr);
            const qsizetype askedBefore = messages.size();
            std::promise<void> go;
            std::shared_future<void> released = go.get_future().share();
            ASSERT_TRUE(frame->Worker().StartLoadData([released] { released.wait(); }, {}));
            ASSERT_TRUE(frame->IsWorkerBusy());
            EXPECT_FALSE(frame->close());
            EXPECT_TRUE(frame->isVisible());
            EXPECT_EQ(messages.size(), askedBefore);   // nothing asked yet: it is asked once, when the close is made
            go.set_value();
            ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
            QCoreApplication::sendPostedEvents();
            EXPECT_FALSE(frame->isVisible()) << messages.join('\n').toStdString();
            QStringList asked = messages.mid(askedBefore);
            asked.removeDuplicates();
            EXPECT_EQ(asked.size(), messages.size() - askedBefore) << asked.join('\n').toStdString();
        }
        messages.clear();
        app->ExitInstance();
        frame = nullptr;
        app.reset();
    }
}

namespace {

// Who claims a key, for the messages.
QString Owner(const QObject* o)
{
    QString name = QString::fromLatin1(o->metaObject()->className());
    if (const auto* a = qobject_cast<const QAction*>(o))
        name += QStringLiteral(" \"") + a->text() + QLatin1Char('"');
    return name;
}

bool InsideAView(const QObject* o)
{
    for (const QObject* p = o->parent(); p; p = p->parent())
        if (qobject_cast<const CChildFrame*>(p))
            return true;
    return false;
}

// The keys claimed by the actions and shortcut objects below root: the
// frame's own (outside every tab) or one view's.
std::multimap<QKeySequence, QString> Claims(const QObject* root, bool frameOwn)
{
    std::multimap<QKeySequence, QString> claims;
    for (const QAction* a : root->findChildren<QAction*>()) {
        if (frameOwn && InsideAView(a))
            continue;
        for (const QKeySequence& k : a->shortcuts())
            if (!k.isEmpty())
                claims.emplace(k, Owner(a));
    }
    for (const QShortcut* s : root->findChildren<QShortcut*>()) {
        if (frameOwn && InsideAView(s))
            continue;
        for (const QKeySequence& k : s->keys())
            if (!k.isEmpty())
                claims.emplace(k, Owner(s));
    }
    return claims;
}

} // namespace

// With the focus in a document of any kind, the frame's keys and the view's own
// are all active at once: no key may have two claims there (Qt would run
// neither). Ctrl+S then saves the document of every kind, as File > Save does.
TEST_F(ClosePathsTest, EveryKeyHasOneMeaningAndCtrlSSavesEveryKind)
{
    Start();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == frame; }));
    const std::multimap<QKeySequence, QString> window = Claims(frame, true);
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        const QString path = first[k.kind];
        ASSERT_NE(app->OpenProjectDocument(path, k.kind), nullptr);
        CChildFrame* child = frame->FindOpenDocument(path);
        frame->TabHost()->Activate(child);
        std::multimap<QKeySequence, QString> all = window;
        all.merge(Claims(child->ViewWidget(), false));
        for (auto it = all.begin(); it != all.end(); it = all.upper_bound(it->first)) {
            if (all.count(it->first) < 2)
                continue;
            QStringList owners;
            for (auto [b, e] = all.equal_range(it->first); b != e; ++b)
                owners << b->second;
            ADD_FAILURE() << it->first.toString().toStdString() << " is claimed by " << owners.join(", ").toStdString();
        }

        const std::function<bool()> onDisk = Change(k.kind, path);
        QWidget* focus = child->ViewWidget();
        for (QWidget* w : child->ViewWidget()->findChildren<QWidget*>())
            if (w->isVisible() && w->focusPolicy() != Qt::NoFocus) {
                focus = w;
                break;
            }
        focus->setFocus();
        ASSERT_TRUE(waitUntil([&] { return focus->hasFocus() || QApplication::focusWidget() == focus; }));
        EXPECT_TRUE(frame->Action(ID_FILE_SAVE)->isEnabled());
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(onDisk());
        EXPECT_FALSE(ViewOf(path)->IsModified());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    Reset();
    frame->hide();
}

namespace {

// The file written for a name typed without an extension: the one file whose
// name starts with it (a manuscript's side file aside).
QString WrittenAs(const QString& typed)
{
    const QFileInfo info(typed);
    QStringList found =
        QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files);
    found.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".meta")); });
    return found.size() == 1 ? info.absolutePath() + u'/' + found.front() : QString();
}

void SetReadOnly(const QString& path, bool readOnly)
{
    QFile::setPermissions(path, readOnly ? QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther
                                         : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

} // namespace

// A changed document of any kind whose file is read-only is never written
// over. Save offers the export instead; closing asks whether to export the
// changes, close without them or keep the document open (a cancelled export
// keeps it too). Asked once: the window that agreed closes without more.
TEST_F(ClosePathsTest, EveryKindWithAReadOnlyFileAsksBeforeItCloses)
{
    Start();
    const struct Case {
        const char* what;
        int answer;
        bool exportChosen;
        bool closes;
    } cases[] = {
        {"cancel keeps it", tw::ui::IDCANCEL, false, false},
        {"a cancelled export keeps it", tw::ui::IDYES, false, false},
        {"export, then close", tw::ui::IDYES, true, true},
        {"discard, then close", tw::ui::IDNO, false, true},
    };
    int copies = 0;
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        const QString path = first[k.kind];
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_NE(app->OpenProjectDocument(path, k.kind), nullptr);
            const std::function<bool()> onDisk = Change(k.kind, path);
            ASSERT_TRUE(QFileInfo::exists(path));
            const std::string before = twtest::readFile(path);
            SetReadOnly(path, true);
            const QString typed = env.dir.file(QStringLiteral("Exported %1").arg(++copies));
            QStringList questions, dialogs;
            tw::ui::Hooks hooks = tw::ui::hooks();
            const tw::ui::Hooks fixtureHooks = hooks;
            hooks.messageBox = [&](const tw::ui::MessageBoxRequest& r) {
                questions << r.text;
                return (r.type & 0x0F) == tw::ui::MB_YESNOCANCEL ? c.answer : int(tw::ui::IDOK);
            };
            bool chooseCopy = false;
            hooks.fileDialog = [&](const tw::ui::FileDialogRequest& r) {
                dialogs << r.caption;
                return chooseCopy ? QStringList{typed} : QStringList();
            };
            tw::ui::setHooks(hooks);

            // Save: the export is offered (cancelled here), the file stays.
            frame->TabHost()->Activate(frame->FindOpenDocument(path));
            EXPECT_TRUE(frame->TriggerCommand(ID_FILE_SAVE));
            EXPECT_EQ(dialogs.size(), 1);
            EXPECT_TRUE(ViewOf(path)->IsModified());
            // Nor does a save on the way (another item opening, Save Project) write it.
            frame->SaveAll();

            dialogs.clear();
            chooseCopy = c.exportChosen;
            Close(ClosePath::FileClose, path, k.kind);
            tw::ui::setHooks(fixtureHooks);
            EXPECT_EQ(twtest::readFile(path), before);
            EXPECT_FALSE(onDisk());
            ASSERT_EQ(questions.size(), 1) << questions.join('\n').toStdString();
            EXPECT_TRUE(questions[0].contains(QStringLiteral("read-only"))) << questions[0].toStdString();
            EXPECT_TRUE(questions[0].contains(QFileInfo(path).fileName())) << questions[0].toStdString();
            EXPECT_EQ(dialogs.size(), c.answer == tw::ui::IDYES ? 1 : 0);
            const QString copy = WrittenAs(typed);
            EXPECT_EQ(!copy.isEmpty(), c.exportChosen);
            if (c.exportChosen) {
                EXPECT_TRUE(holdsChange(copy)) << copy.toStdString();
            }
            DocumentView* view = ViewOf(path);
            EXPECT_EQ(view == nullptr, c.closes);
            if (view) {
                EXPECT_TRUE(view->IsModified());
            }
            SetReadOnly(path, false);
            Reset();   // a document still open saves now that it may
            if (!c.closes) {
                EXPECT_TRUE(onDisk());
            }
        }
    }
}

// Clicks that only select, and an export of a copy, leave a document of any
// kind as it was: unmodified stays unmodified (no Save All rewrites it) and a
// changed one stays changed (its own file still needs the change).
TEST_F(ClosePathsTest, OnlyARealChangeMarksADocumentOfAnyKind)
{
    Start();
    frame->show();
    int copies = 0;
    auto exportCopy = [&](const QString& path) {
        const QString typed = env.dir.file(QStringLiteral("Copy %1").arg(++copies));
        tw::ui::Hooks hooks = tw::ui::hooks();
        const tw::ui::Hooks fixtureHooks = hooks;
        hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{typed}; };
        tw::ui::setHooks(hooks);
        frame->TabHost()->Activate(frame->FindOpenDocument(path));
        EXPECT_TRUE(frame->TriggerCommand(ID_FILE_SAVE_AS));
        tw::ui::setHooks(fixtureHooks);
        const QString copy = WrittenAs(typed);
        EXPECT_FALSE(copy.isEmpty()) << "no copy was written";
        return copy;
    };
    auto click = [](QWidget* w, const QPoint& at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        }
    };
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        const QString path = first[k.kind];
        ASSERT_NE(app->OpenProjectDocument(path, k.kind), nullptr);
        DocumentView* view = ViewOf(path);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->IsModified());
        auto* widget = dynamic_cast<QWidget*>(view);
        ASSERT_NE(widget, nullptr);
        QCoreApplication::processEvents();
        // The clouds' and palettes' notifications of a click on a word or a
        // swatch, or beside them, with nothing selected; then presses on the
        // canvases of the boards, the timeline and the sheets (empty: they
        // select or clear a selection).
        const QList<QWidget*> children = widget->findChildren<QWidget*>();
        for (QWidget* w : children)
            if (auto* cloud = dynamic_cast<tw::CTraitsWnd*>(w)) {
                emit cloud->notify(tw::kNotifyItem, 0);
                emit cloud->notify(tw::kNotifyEvent, tw::kEventEmptyClick);
                EXPECT_FALSE(view->IsModified()) << cloud->objectName().toStdString();
            }
        int canvases = 0;
        for (QWidget* w : children) {
            const bool canvas = dynamic_cast<CPlotBoardWnd*>(w) || dynamic_cast<CImageBoardWnd*>(w) ||
                                dynamic_cast<CCalendarPlaner*>(w) || dynamic_cast<CGridWnd*>(w);
            if (canvas && w->isVisible()) {
                ++canvases;
                const int W = w->width(), H = w->height();
                for (const QPoint& at : {QPoint(W / 2, H / 2), QPoint(W / 5, H / 5), QPoint(4 * W / 5, H / 5),
                                         QPoint(W / 5, 4 * H / 5), QPoint(4 * W / 5, 4 * H / 5)})
                    click(w, at);
                EXPECT_FALSE(view->IsModified()) << typeid(*w).name();
            }
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(canvases > 0, dynamic_cast<CSheetKindView*>(view) != nullptr);
        EXPECT_FALSE(view->IsModified());

        const std::string unchanged = twtest::readFile(path);
        exportCopy(path);
        EXPECT_FALSE(view->IsModified());

        const std::function<bool()> onDisk = Change(k.kind, path);
        ASSERT_TRUE(view->IsModified());
        const QString copy = exportCopy(path);
        EXPECT_TRUE(holdsChange(copy));
        EXPECT_TRUE(view->IsModified()) << "an export cleared the document's change";
        EXPECT_EQ(twtest::readFile(path), unchanged);
        Reset();
        EXPECT_TRUE(onDisk());
    }
    frame->hide();
}
