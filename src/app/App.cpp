#include "app/App.h"

#include <algorithm>
#include <csignal>
#include <ctime>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "app/AssistantWiring.h"
#include "app/LookupPanesWiring.h"
#include "app/ChildFrame.h"
#include "app/DictionaryEditorWiring.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "app/RecoveryManager.h"
#include "app/DocumentsWiring.h"
#include "app/SheetsWiring.h"
#include "items/DamagedFile.h"
#include "navigation/FindTagDlg.h"
#include "navigation/MultiTreeCtrl.h"
#include "core/RandMT.h"
#include "app/ProjectOperations.h"
#include "app/AiWiring.h"
#include "app/StartupTiming.h"
#include "core/DocumentsFolder.h"
#include "core/UserDiffData.h"
#include "controls/FirstPaint.h"
#include "controls/GlobalScale.h"
#include "platform/FileIO.h"
#include "platform/PostEvent.h"
#include "platform/UnreadFiles.h"
#include "project/ProjectFiles.h"
#include "project/ProjectModel.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

namespace {

CQuorvelWriterApp* s_app = nullptr;

const DocumentTemplate kTemplates[] = {
    {130, "CQuorvelWriterDoc", "CChildFrame", "CQuorvelWriterView", {2, 7, 14}},
    {321, "CTimelineDoc", "CTimelineChildWnd", "CTimelineView", {8}},
    {327, "CImageDoc", "CImageChildWnd", "CImageView", {3}},
    {328, "CCharacterDoc", "CCharacterChildWnd", "CCharacterView", {6}},
    {331, "CPlacesDoc", "CPlacesChildWnd", "CPlacesView", {12}},
    {330, "CGridDoc", "CGridChildWnd", "CGridView", {15}},
    {365, "CPlotBoardDoc", "CPlotBoardChildWnd", "CPlotBoardView", {16}},
    {385, "CAiDoc", "CAiChildWnd", "CAiView", {17}},
};

const QString kSettings = QStringLiteral("Settings");

} // namespace

CQuorvelWriterApp* theApp()
{
    return s_app;
}

const DocumentTemplate* TemplateForKind(int kind)
{
    for (const DocumentTemplate& t : kTemplates)
        for (int k : t.kinds)
            if (k == kind)
                return &t;
    return nullptr;
}

void InstallThreadSafeMessageBoxes()
{
    tw::ui::Hooks hooks = tw::ui::hooks();
    auto previous = hooks.messageBox;
    hooks.messageBox = [previous](const tw::ui::MessageBoxRequest& req) -> int {
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) {
            // A worker never opens a window: the message is shown on the window
            // thread and the worker goes on as if the user had said OK.
            tw::ui::MessageBoxRequest copy = req;
            copy.parent = nullptr;
            // It comes when nobody asked: a report leaves the keyboard alone.
            copy.background = (copy.type & 0x0F) == tw::ui::MB_OK;
            tw::postCall(app, [previous, copy] {
                if (previous)
                    previous(copy);
                else if (copy.background)
                    tw::ui::notice(nullptr, copy.text, copy.type);
                else
                    tw::ui::messageBox(nullptr, copy.text, copy.caption, copy.type, copy.buttonTexts);
            });
            return (req.type & 0x0F) == tw::ui::MB_OK ? tw::ui::IDOK : tw::ui::IDCANCEL;
        }
        if (previous)
            return previous(req);
        tw::ui::Hooks none = tw::ui::setHooks({});
        int r = tw::ui::IDOK;
        if (req.background)
            tw::ui::notice(req.parent, req.text, req.type);
        else
            r = tw::ui::messageBox(req.parent, req.text, req.caption, req.type, req.buttonTexts);
        tw::ui::setHooks(none);
        return r;
    };
    tw::ui::setHooks(hooks);
}

CQuorvelWriterApp::CQuorvelWriterApp()
{
    s_app = this;
    m_listWriter.setMaxThreadCount(1);
}

CQuorvelWriterApp::~CQuorvelWriterApp()
{
    tw::Settings::setFailureReporter({});
    delete m_pMainWnd;
    if (s_app == this)
        s_app = nullptr;
}

bool CQuorvelWriterApp::InitInstance(const QStringList& args, bool showWindow)
{
    // A file-size limit (ulimit -f) makes a write past it fail like a full
    // disk, which every save reports, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The editing component is linked into the program; there is nothing to load.
    CRandMT::SeedFromClock(static_cast<uint32_t>(std::time(nullptr)));

    // A settings write that fails and that no window says itself (the layout,
    // the recent projects, a command's choice) is said, once until a write
    // succeeds again; the report may come from any thread.
    tw::Settings::setFailureReporter([](const QString& message) {
        tw::postCall(QCoreApplication::instance(), [message] {
            tw::ui::notice(nullptr, message, tw::ui::MB_ICONWARNING);
        });
    });
    // A first start writes where its data lives once its window is painted.
    if (showWindow)
        HoldDocumentsFolderWrite();
    m_RecentFiles.ReadList();
    m_nPreviewPages = tw::Settings::getInt(kSettings, QStringLiteral("PreviewPages"), 0);
    g_nGlobFontSize = tw::clampGlobFontSize(tw::Settings::getInt(kSettings, QStringLiteral("GlobFontSize"), 100));

    InstallAssistants();
    InstallLookupPanes();
    auto& services = shell::services();
    if (!services.projectOpenCreate)
        services.projectOpenCreate = &RunProjectStartDialog;
    if (!services.findTagDialog)
        services.findTagDialog = &CreateFindTagWindow;
    shell::installAiWiring();

    LoadKnownProjects();

    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (showWindow)
        frame->LoadDataWhenShown();
    if (!frame->OnCreate()) {
        delete frame;
        WriteHeldDocumentsFolder();
        return false;
    }
    // After OnCreate: the start-up times are taken before the work that waits
    // for the first paint.
    startup::watchStartup(frame);
    InstallEditorWiring(frame);
    InstallSheetsWiring(frame);
    InstallDocumentsWiring(frame);
    InstallDictionaryEditorWiring(frame);
    frame->FitToScreen();
    frame->LoadState(showWindow);
    if (showWindow)
        tw::AfterFirstPaint(frame, [] { WriteHeldDocumentsFolder(); });
    QString projectPath;
    for (const QString& a : args) {
        if (!a.startsWith(QLatin1Char('-'))) {
            // Kept in the project lists: a path relative to where the program
            // was started would not find the project next time.
            projectPath = QFileInfo(a).absoluteFilePath();
            break;
        }
    }
    if (showWindow)
        frame->show();
    frame->StartLoadingData();
    // The recovery session begins once the window is on the screen (nothing
    // is open before): its folder is made and locked right after the first
    // paint, or at once when recovered work is restored into it.
    m_pRecovery = new CRecoveryManager(frame);
    m_pRecovery->InstallCloseQuestions();
    if (showWindow)
        tw::AfterFirstPaint(frame, [recovery = QPointer<CRecoveryManager>(m_pRecovery)] {
            if (recovery)
                recovery->Start();
        });
    else
        m_pRecovery->Start();
    // After the recovery copies are taken: the documents and the project are
    // saved as for closing the window, and a failure keeps the session going.
    if (qApp)
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, frame, &CMainFrame::OnCommitDataRequest,
                         Qt::DirectConnection);
    if (!projectPath.isEmpty() && GetDocumentKindFromPath(projectPath) == 100 && !QFileInfo(projectPath).isFile()) {
        // Said now, not as a failed save at exit: the path enters no list and
        // nothing is ever saved to it.
        tw::ui::messageBox(frame,
                           QStringLiteral("The project cannot be opened: %1\r\nThere is no such file.").arg(projectPath),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        projectPath.clear();
    }
    // A session restart reopens what was open; work left unsaved by a crash is
    // offered back, with its project.
    // The project of restored work is remembered at a turn of its own, after
    // the window has answered the restore.
    QObject::connect(m_pRecovery, &CRecoveryManager::projectReopened, this,
                     [this, frame] { RememberProjectInBackground(frame->m_Project.filePath); });
    // What the start opens when no project comes back: the one asked for,
    // or the start dialog.
    const auto openAsked = [this, frame, projectPath, showWindow] {
        if (projectPath.isEmpty()) {
            // The start dialog comes up over the main window once that is on the
            // screen (its pictures are read then, not before the window's first paint).
            if (showWindow)
                tw::AfterFirstPaint(frame, [this] { OnFileNew(); });
            else
                OnFileNew();
            return;
        }
        // On the screen the project opens once the window is painted, at a
        // turn of its own: a key that comes meanwhile is answered first.
        const auto open = [this, frame, projectPath, showWindow] {
            OpenDocumentFile(projectPath);
            // Not opened (another program holds it, or it could not be read:
            // said): the start dialog offers the others.
            if (GetDocumentKindFromPath(projectPath) == 100 && frame->m_Project.filePath.isEmpty()) {
                if (showWindow)
                    tw::AfterFirstPaint(frame, [this] { OnFileNew(); });
                else
                    OnFileNew();
            }
        };
        if (showWindow)
            tw::AfterFirstPaint(frame, open);
        else
            open();
    };
    const bool sessionReopened = m_pRecovery->RestoreSessionState();
    // The project of restored work is reopened in steps after the offer; one
    // that cannot be reopened leaves the start as if nothing was restored, at
    // a turn of its own.
    if (!sessionReopened)
        QObject::connect(m_pRecovery, &CRecoveryManager::projectNotReopened, this,
                         [this, openAsked] { QTimer::singleShot(0, this, openAsked); });
    const bool restored = m_pRecovery->OfferRecovery();
    if (sessionReopened || restored) {
        if (!restored)
            RememberProjectInBackground(frame->m_Project.filePath);
    } else {
        openAsked();
    }
    return true;
}

int CQuorvelWriterApp::ExitInstance()
{
    if (m_pRecovery)
        m_pRecovery->Finish();
    WriteHeldDocumentsFolder();   // a window closed before its first paint
    WriteRecentList();
    // A list the disk did not give at start takes this run's projects now,
    // if it reads at last (else it stays as it is).
    if (m_bKnownProjectsUnread)
        SaveKnownProjects();
    return 0;
}

// A list file that could not be read whole is moved aside before anything can
// be written over it (the entries after the damage are still in it), and said;
// one that cannot be moved is never saved over while the program runs.
bool CQuorvelWriterApp::LoadKnownProjects()
{
    const QString path = m_strKnownProjectsPath.isEmpty() ? knownprojects::DefaultPath() : m_strKnownProjectsPath;
    if (knownprojects::Load(path, m_KnownProjects))
        return true;
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return false;   // no list yet
    if (tw::isReadFailure(path)) {
        // Not damaged: the disk did not give it. It stays where it is, and the
        // list is written again only from what it holds (KnownProjectsMaySaveOver).
        m_KnownProjects.clear();
        m_bKnownProjectsUnread = true;
        tw::ui::messageBox(m_pMainWnd,
                           QStringLiteral("The list of known projects could not be read:\n%1\n\nIt is kept as it "
                                          "is: the projects in it are not shown now, and projects opened meanwhile "
                                          "are added to it once it can be read. Your projects themselves are "
                                          "untouched.")
                               .arg(QDir::toNativeSeparators(path)),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return false;
    }
    KeepDamagedKnownProjectsAside(path);
    return false;
}

void CQuorvelWriterApp::KeepDamagedKnownProjectsAside(const QString& path)
{
    const QString aside = tw::KeepDamagedFileAside(path);
    const QString shown = QDir::toNativeSeparators(path);
    QString text = QStringLiteral("The list of known projects could not be read:\n%1\n\n").arg(shown);
    if (aside.isEmpty()) {
        m_strKnownProjectsKept = QFileInfo(path).absoluteFilePath();
        text += QStringLiteral("It could not be moved aside either, so it will not be saved over; changes to the "
                               "list are not saved.");
    } else {
        text += QStringLiteral("It was kept as:\n%1\n\nThe list shows the projects that could be read; your "
                               "projects themselves are untouched.")
                    .arg(QDir::toNativeSeparators(aside));
    }
    tw::ui::messageBox(m_pMainWnd, text, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
}

namespace {

QString knownListNotSaved(const QString& path, const QString& error)
{
    return QStringLiteral("File could not be saved: ") + path + QStringLiteral("\r\n") + error;
}

} // namespace

bool CQuorvelWriterApp::KnownProjectsMaySaveOver(const QString& path)
{
    const QString listPath = m_strKnownProjectsPath.isEmpty() ? knownprojects::DefaultPath() : m_strKnownProjectsPath;
    if (m_bKnownProjectsUnread && QFileInfo(path).absoluteFilePath() == QFileInfo(listPath).absoluteFilePath()) {
        // The list that could not be read at start is written only from what
        // it holds, with the projects of this run before them; still unread,
        // it is kept as it is, as the writer was told at start.
        QStringList onDisk;
        if (!knownprojects::Load(path, onDisk) && QFileInfo::exists(path)) {
            if (tw::isReadFailure(path))
                return false;
            // It reads now but is damaged: kept aside as at a start, with
            // the projects before the damage taken into the list.
            KeepDamagedKnownProjectsAside(path);
        }
        for (const QString& project : onDisk)
            if (std::none_of(m_KnownProjects.cbegin(), m_KnownProjects.cend(),
                             [&](const QString& known) { return tw::sameFileOnDisk(known, project); }))
                m_KnownProjects << project;
        m_bKnownProjectsUnread = false;
    }
    if (m_strKnownProjectsKept.isEmpty() || QFileInfo(path).absoluteFilePath() != m_strKnownProjectsKept)
        return true;
    tw::ui::messageBox(m_pMainWnd,
                       QStringLiteral("The list of known projects was not saved: the damaged file it would "
                                      "replace is kept as it is:\n%1")
                           .arg(QDir::toNativeSeparators(path)),
                       QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
    return false;
}

bool CQuorvelWriterApp::SaveKnownProjects()
{
    const QString path = m_strKnownProjectsPath.isEmpty() ? knownprojects::DefaultPath() : m_strKnownProjectsPath;
    WaitForListWrites();
    if (!KnownProjectsMaySaveOver(path))
        return false;
    QString error;
    if (knownprojects::Save(path, m_KnownProjects, &error))
        return true;
    tw::ui::messageBox(m_pMainWnd, knownListNotSaved(path, error), QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
    return false;
}

void CQuorvelWriterApp::AddKnownProject(const QString& path)
{
    if (knownprojects::AddAtHead(m_KnownProjects, path) || m_bKnownProjectsUnread)
        SaveKnownProjects();
}

void CQuorvelWriterApp::RememberProjectInBackground(const QString& project)
{
    if (project.isEmpty())
        return;
    QString listPath;
    if (knownprojects::AddAtHead(m_KnownProjects, project) || m_bKnownProjectsUnread) {
        const QString path = m_strKnownProjectsPath.isEmpty() ? knownprojects::DefaultPath() : m_strKnownProjectsPath;
        if (KnownProjectsMaySaveOver(path))
            listPath = path;
    }
    m_RecentFiles.Add(project);
    if (m_pMainWnd)
        m_pMainWnd->RebuildRecentMenu();
    // The lists as they are now: a later change waits for these writes first.
    m_listWriter.start([self = QPointer<CQuorvelWriterApp>(this), listPath, known = m_KnownProjects,
                        recent = m_RecentFiles]() mutable {
        QString error;
        if (!listPath.isEmpty() && !knownprojects::Save(listPath, known, &error))
            tw::postCall(QCoreApplication::instance(), [self, listPath, error] {
                tw::ui::messageBox(self ? self->m_pMainWnd : nullptr, knownListNotSaved(listPath, error), QString(),
                                   tw::ui::MB_OK | tw::ui::MB_ICONERROR);
            });
        recent.WriteList();
    });
}

void CQuorvelWriterApp::WaitForListWrites() { m_listWriter.waitForDone(); }

void CQuorvelWriterApp::WriteRecentList()
{
    WaitForListWrites();
    m_RecentFiles.WriteList();
}

void CQuorvelWriterApp::SwitchProject(const QString& path)
{
    CMainFrame* frame = m_pMainWnd;
    // The lists' writes of the project being left land before it closes.
    WaitForListWrites();
    // A project another program holds is refused before anything closes.
    if (!frame->ClaimProject(path))
        return;
    if (!frame->CloseProject()) {
        frame->DropClaim();
        return;
    }
    const QString last = frame->OpenProject(path);
    if (frame->m_Project.filePath.isEmpty())
        return;   // not opened (reported): the lists keep their order
    AddKnownProject(path);
    m_RecentFiles.Add(path);
    WriteRecentList();
    frame->RebuildRecentMenu();
    if (last.isEmpty() || !FileExists(last))
        return;
    if (!frame->isVisible()) {
        OpenDocumentByPath(last);
        return;
    }
    // On the screen the project shows first; its last document (a whole
    // novel, it may be) opens two turns of the event loop later, so that the
    // input that came meanwhile is taken in between (a turn runs its timers
    // before the window system's events). Not when the project was left or
    // the document opened meanwhile.
    frame->SetLastDocumentPending(true);
    QTimer::singleShot(0, frame, [this, frame, project = frame->m_Project.filePath, last] {
        QTimer::singleShot(0, frame, [this, frame, project, last] {
            frame->SetLastDocumentPending(false);
            if (frame->m_Project.filePath == project && FileExists(last) && !frame->FindOpenDocument(last))
                OpenDocumentByPath(last);
        });
    });
}

void CQuorvelWriterApp::OpenDocumentFile(const QString& path)
{
    if (!m_pMainWnd || GetDocumentKindFromPath(path) != 100)
        return;
    if (path == m_pMainWnd->m_Project.filePath)
        return;
    SwitchProject(path);
}

bool CQuorvelWriterApp::OpenProjectFile(const QString& path)
{
    if (!FileExists(path)) {
        tw::ui::messageBox(m_pMainWnd, QStringLiteral("That project no longer exist!"), QString(), tw::ui::MB_OK);
        return false;
    }
    if (m_pMainWnd && path != m_pMainWnd->m_Project.filePath)
        SwitchProject(path);
    return true;
}

void CQuorvelWriterApp::OnOpenRecentFile(int index)
{
    if (index < 0 || index >= m_RecentFiles.GetSize())
        return;
    if (!OpenProjectFile(m_RecentFiles[index])) {
        m_RecentFiles.Remove(index);
        WriteRecentList();
        if (m_pMainWnd)
            m_pMainWnd->RebuildRecentMenu();
    }
}

ShellDocument* CQuorvelWriterApp::OpenProjectDocument(const QString& path, int kind)
{
    return m_pMainWnd ? m_pMainWnd->OpenDocumentWindow(path, kind) : nullptr;
}

ShellDocument* CQuorvelWriterApp::OpenDocumentByPath(const QString& path)
{
    return OpenProjectDocument(path, GetDocumentKindFromPath(path));
}

void CQuorvelWriterApp::OnFileNew()
{
    CMainFrame* frame = m_pMainWnd;
    if (!frame)
        return;
    auto dlg = shell::services().projectOpenCreate;
    if (!dlg)
        return;
    ProjectDialogResult r = dlg(frame, frame->m_Project, m_KnownProjects);
    if (r.ok) {
        if (r.createdNew && r.created) {
            // The new project was made in a model of its own: the open project
            // is saved and closed before the frame takes the new one over.
            if (frame->CloseProject()) {
                frame->TakeOverProject(*r.created);
                const QString first = frame->Model().m_FirstDocumentPath;
                if (!first.isEmpty())
                    OpenProjectDocument(first, 2);
            }
            AddKnownProject(r.path);
        } else if (!r.createdNew && !r.path.isEmpty() && r.path != frame->m_Project.filePath) {
            SwitchProject(r.path);
        }
    }
    if (r.knownListChanged)
        SaveKnownProjects();
    if (CMultiTreeCtrl* tree = frame->Tree())
        tree->RebuildItems();
    frame->SelectActiveDocumentInTree();
}

void CQuorvelWriterApp::OnAppAbout()
{
    QString text = QStringLiteral("Tamblewick\n") + QStringLiteral("Version: 3.0.") + QStringLiteral("25.04.11");
    if (m_pMainWnd && !m_pMainWnd->IsWorkerBusy()) {
        text += QStringLiteral("\nThesaurus: ") + m_pMainWnd->Thesaurus().version;
        text += QStringLiteral("\nLexicon: ") + m_pMainWnd->Lexicon().Version();
    }
    text += QStringLiteral("\n\nWeb look-ups (synonyms, antonyms, rhymes) by the Datamuse API, "
                           "https://www.datamuse.com/api/");
    text += QStringLiteral("\n\nNo writers were harmed during making this software (almost none)");
    tw::ui::messageBox(m_pMainWnd, text, QStringLiteral("About"), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
}

void CQuorvelWriterApp::OnResetLayout()
{
    if (tw::ui::messageBox(m_pMainWnd,
                           QStringLiteral("Do you want to reset all menus, toolbars, panels and accelerators to the "
                                          "default state?"),
                           QString(), tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
        return;
    tw::Settings::remove(QStringLiteral("Workspace"), QString());
    m_bSaveState = false;
    tw::ui::messageBox(m_pMainWnd,
                       QStringLiteral("Now close the application, start it again and all windows, menus, toolbars "
                                      "and accelerators should be in reset to default."),
                       QString(), tw::ui::MB_OK);
}
