// The main frame's project operations: opening, saving and closing the
// project, opening an item in a tab (activating it, reusing an unpinned tab
// or opening a window), adding, importing and shredding items, the services
// the document views call (ProjectHost), tab colours and the refresh of open
// views. Every path to an item comes from ProjectModel::GetItemPath, the
// model's one checked path function.
#include "app/ProjectOperations.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>

#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MigrateDlg.h"
#include "app/ProjectKeeper.h"
#include "app/Panes.h"
#include "core/UserDiffData.h"
#include "itemviews/TraitsWnd.h"
#include "items/TraitsItemList.h"
#include "navigation/DocumentLists.h"
#include "navigation/ItemText.h"
#include "navigation/LeftBarWnd.h"
#include "navigation/MultiTreeCtrl.h"
#include "navigation/ProjectOpenCreateDlg.h"
#include "navigation/ProjectTitleDlg.h"
#include "navigation/TabColors.h"
#include "platform/FileIO.h"
#include "project/ProjectLock.h"
#include "platform/UiHooks.h"
#include "project/DocumentWrites.h"
#include "project/ProjectFiles.h"
#include "project/ProjectModel.h"

namespace {

// Lock claims and the match between open tabs and shredded files both rest on this test, so a
// project or document reached by another spelling of its path is judged by the file on disk and
// not by the text.
bool samePath(const QString& a, const QString& b)
{
    return tw::sameFileOnDisk(a, b);   // "sea" beside "Sea" is another project, with a lock of its own
}

} // namespace

// Needs m_worker to exist already, because its idle signal is connected here. The timer is only
// set up and stays stopped until LoadProjectAssistant() finds the worker busy. The keeper must be
// made before any project operation runs, since those call it without a null check.
void CMainFrame::InitProjectOperations()
{
    setProjectHost(this);
    // Backs up the worker's idle report while an open waits for it.
    m_idleCheck = new QTimer(this);
    m_idleCheck->setInterval(100);
    // Both handlers are tied to the timer and to the idle signal, so they can be called many times
    // for one wait. StartAssistantWhenIdle() copes by returning at once unless an assistant load
    // is pending.
    connect(m_idleCheck, &QTimer::timeout, this, &CMainFrame::StartAssistantWhenIdle);
    connect(m_worker.get(), &CLanguageWorker::idle, this, &CMainFrame::StartAssistantWhenIdle);
    connect(m_idleCheck, &QTimer::timeout, this, &CMainFrame::CloseWhenIdle);
    connect(m_worker.get(), &CLanguageWorker::idle, this, &CMainFrame::CloseWhenIdle);
    m_keeper = new CProjectKeeper(this);
}

void CMainFrame::EndProjectOperations()
{
    // Clears the host only while it is still this frame, so that a host set later by someone else
    // is not removed.
    if (projectHost() == this)
        setProjectHost(nullptr);
}

CMultiTreeCtrl* CMainFrame::Tree() const
{
    // The cast gives null when the pane holds some other widget than the left bar, so users of
    // Tree() have to test the result before touching rows.
    auto* pane = m_wndLeftBar ? qobject_cast<CLeftBarWnd*>(m_wndLeftBar->Contents()) : nullptr;
    return pane ? pane->Tree() : nullptr;
}

// True means the caller must stop. The span covered runs from LoadProjectAssistant() setting the
// flag until StartAssistantWhenIdle() hands the job to the worker; a second open in between would
// overwrite m_pendingAssistant.
bool CMainFrame::RefuseWhileOpening()
{
    if (!m_bAssistantPending)
        return false;
    tw::ui::messageBox(this, QStringLiteral("The project is still opening. Please try again in a moment."), QString(),
                       tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
    return true;
}

// --- open, save, close -------------------------------------------------------

bool CMainFrame::ClaimProject(const QString& path)
{
    // A claim is held apart from m_projectLock, so the open project keeps its own lock while
    // another is being claimed. The three tests cover the project already open, one claimed with a
    // lock, and one claimed without. Thus a caller may claim first and OpenProject() may ask again
    // for the same path without a second lock or message.
    if ((m_projectLock && samePath(m_projectLock->ProjectPath(), path)) ||
        (m_claimedLock && samePath(m_claimedLock->ProjectPath(), path)) ||
        (!m_claimedUnlocked.isEmpty() && samePath(m_claimedUnlocked, path)))
        return true;   // claimed (and said) once for this open
    auto lock = std::make_unique<tw::ProjectLock>();
    QString holder;
    switch (lock->Lock(path, &holder)) {
    case tw::ProjectLock::Result::Locked:
        m_claimedLock = std::move(lock);
        return true;
    // This case still lets the open go on. The message box appears only when something exists at
    // the lock file's path; otherwise the warning goes to the log alone.
    case tw::ProjectLock::Result::NotLockable:
        // Nothing can be written there either; the open says what it finds.
        // Only something in the lock file's place is said here: the project
        // itself can be written, by two programs at once.
        qWarning("The project is opened without a lock: %s (%s)", qPrintable(path), qPrintable(holder));
        if (QFileInfo::exists(tw::ProjectLock::LockPathFor(path))) {
            // The reason is a clause; it starts its own sentence on its line.
            QString reason = holder;
            // An empty reason has no first character to raise, and indexing it would be out of
            // range.
            if (!reason.isEmpty())
                reason[0] = reason[0].toUpper();
            tw::ui::messageBox(this,
                               QStringLiteral("The project is opened without a lock: %1.\r\n%2.\r\n\r\n"
                                              "Another program could open it at the same time.")
                                   .arg(QDir::toNativeSeparators(path), reason),
                               QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        }
        // Gives up a lock claimed earlier for another project. The path is remembered in place of
        // a lock, so a repeated claim of it succeeds through the third test above.
        m_claimedLock.reset();
        m_claimedUnlocked = path;
        return true;
    // Leaves the switch for the refusal below. Claims and locks held before this call are
    // unchanged, so the project that is open now stays protected.
    case tw::ProjectLock::Result::HeldElsewhere:
        break;
    }
    tw::ui::messageBox(this,
                       QStringLiteral("The project is open in another program: %1\r\nIt is held by %2.\r\n\r\n"
                                      "It is not opened here, so that the two programs do not write over each "
                                      "other's work. Close it in the other program first.\r\n(If that program no "
                                      "longer runs, delete the lock file %3.)")
                           .arg(QDir::toNativeSeparators(path), holder,
                                QDir::toNativeSeparators(tw::ProjectLock::LockPathFor(path))),
                       QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    return false;
}

// Ends the claim of one open. If OpenProject() has already moved the lock into m_projectLock, the
// pointer is null here and the reset does nothing; otherwise the lock belongs to a project that
// did not open and goes.
void CMainFrame::DropClaim()
{
    m_claimedLock.reset();
    // The open project stays claimed without its lock while it is open.
    if (m_Project.filePath.isEmpty() || !samePath(m_claimedUnlocked, m_Project.filePath))
        m_claimedUnlocked.clear();
}

// Returns the path of the document to show again. An empty result is ambiguous: the open was
// refused, it failed, or the project names no last document. A caller that must tell these apart
// has to look at m_Project.filePath as well.
QString CMainFrame::OpenProject(const QString& path)
{
    if (RefuseWhileOpening())
        return {};
    // Claimed before the tree, the model or the banner is touched, so a refusal leaves the current
    // project as it was.
    if (!ClaimProject(path))
        return {};
    AssistantPanel* panel = m_wndOutput ? m_wndOutput->Panel() : nullptr;
    if (panel)
        panel->SetAssistantInfo(QStringLiteral("Loading Assistant..."), QString(), QString());
    CMultiTreeCtrl* tree = Tree();
    if (tree)
        tree->EmptyRows();   // the open frees the records the rows point at
    QString last;
    // With this service installed the model is bypassed: the service fills a record that starts
    // with just the path. If it hands back an empty filePath, the code further down treats the
    // open as failed.
    if (shell::services().openProject) {
        ShellProject project;
        project.filePath = path;
        shell::services().openProject(project, path);
        m_Project = project;
        last = m_Project.lastDocument;
    } else {
        ProjectModel& model = *m_pProjectModel;
        if (!QFileInfo(path).isFile()) {
            tw::ui::messageBox(this, QStringLiteral("Project could not be opened: %1\r\nThe file does not exist.").arg(path),
                               QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
            // The path fields are emptied one by one besides the reset, so that no trace of the
            // previous project's location remains. Otherwise later saves could take the model for
            // an open project.
            model.Reset();
            model.m_FilePath.clear();
            model.m_Folder.clear();
            model.m_FileName.clear();
            model.m_Location.clear();
        } else {
            last = model.Open(path);   // reports a file it cannot read and then holds no project
        }
        // Starts from a blank record so that a field the sync does not set cannot keep a value of
        // the previous project. The last document is put in after the sync for the same reason:
        // the old record is gone.
        m_Project = ShellProject();
        SyncFromModel();
        m_Project.lastDocument = last;
    }
    if (tree) {
        tree->RebuildItems();
        tree->update();
    }
    // The open project's lock is the one claimed for it; a failed open holds none.
    if (m_claimedLock && samePath(m_claimedLock->ProjectPath(), m_Project.filePath))
        m_projectLock = std::move(m_claimedLock);
    else if (!m_projectLock || !samePath(m_projectLock->ProjectPath(), m_Project.filePath))
        m_projectLock.reset();
    // Has to follow the choice of lock above. That choice moves the claimed lock when it fits the
    // opened project, keeps the held one when the same project was opened again, and otherwise
    // lets the held one go. Dropping the claim first would release the very lock the new project
    // needs.
    DropClaim();
    ShowProjectWordBoard();
    OnUpdateFrameTitle();
    UpdateCommandStates();
    // An empty path is the sign of a failed open. The banner still says that an assistant is
    // loading, so it is cleared, and no assistant job is started.
    if (m_Project.filePath.isEmpty()) {
        if (panel)
            panel->SetAssistantInfo(QString(), QString(), QString());
        return {};
    }
    LoadProjectAssistant();
    return last;
}

// Copies what the job needs from m_Project, then tries to start it at once. With an idle worker
// the flag is cleared again inside that call and the timer never runs; with a busy one the timer
// asks every 100 ms beside the idle signal. The flag must be set before the call, which does
// nothing without it.
void CMainFrame::LoadProjectAssistant()
{
    m_pendingAssistant = AssistantJob{m_Project.assistantFile, m_Project.defaultAssistant, m_Project.defaultThesaurus,
                                      m_Project.alwaysDefault != 0};
    m_bAssistantPending = true;
    setCursor(Qt::BusyCursor);
    StartAssistantWhenIdle();
    if (m_bAssistantPending)
        m_idleCheck->start();
}

void CMainFrame::ShowProjectWordBoard()
{
    if (!m_wndWordMemory)
        return;
    // Panel() makes the pane's contents if they are not there yet, so this may build the Word
    // Board earlier than the window would.
    tw::CTraitsWnd* cloud = m_wndWordMemory->Panel()->Cloud();
    // The cloud gets a pointer to the model's own list, not a copy. Words added in the pane
    // therefore land in the project, and the list must live as long as the cloud shows it.
    cloud->m_pList = &m_pProjectModel->m_WordBoard;
    cloud->update();
}

// Reached from the timer, from the idle signal and directly. The first call that finds the worker
// free takes the job; clearing the flag before the start turns the later calls into no-ops.
void CMainFrame::StartAssistantWhenIdle()
{
    if (!m_bAssistantPending || m_worker->IsBusy())
        return;
    m_bAssistantPending = false;
    m_idleCheck->stop();
    unsetCursor();
    m_worker->StartLoadAssistant(m_pendingAssistant);
}

// False means that nothing was closed and the caller must not go on to another project. On success
// the tabs and the worker's data are gone, but m_Project, the model and the lock are left in place
// until OpenProject() or TakeOverProject() replaces them.
bool CMainFrame::CloseProject()
{
    if (RefuseWhileOpening())
        return false;
    // The documents save first (they give the project their word counts and
    // tags), then the project file; only then does anything close.
    if (!SaveBeforeClose())
        return false;
    for (CChildFrame* c : m_tabs->Children())
        m_tabs->RemoveChild(c);
    m_worker->DropProjectData();
    UpdateCommandStates();
    return true;
}

// Stops at the first document that refuses, so later documents are not asked; those saved before
// it stay saved. The project file comes last because the earlier steps can still change the
// project.
bool CMainFrame::SaveBeforeClose()
{
    for (CChildFrame* c : m_tabs->Children())
        if (!m_tabs->SaveChildBeforeClose(c))
            return false;
    if (!SaveThesaurusAdditions())
        return false;
    // A project file that cannot be written may be left as it is: the
    // question says why, once.
    QString error;
    // With a question installed, the reason of a failure is collected and handed to it, and its
    // yes lets the close go on. Without one, null is passed for the reason and a failed write
    // makes this return false.
    return SaveProjectFile(m_unsavedProjectClose ? &error : nullptr) ||
           (m_unsavedProjectClose && m_unsavedProjectClose(error));
}

// True means that closing may go on, not that a file was written: with no project there is nothing
// to save, and a save the user declined counts as settled. The error text is not filled when the
// saveProject service does the work.
bool CMainFrame::SaveProjectFile(QString* error)
{
    if (m_Project.filePath.isEmpty())
        return true;
    if (shell::services().saveProject)
        return shell::services().saveProject(m_Project);
    SyncToModel();
    bool declined = false;
    return m_pProjectModel->Save(&declined, error) || declined;
}

// Tries each open document even after one has failed, unlike SaveBeforeClose(), and returns the
// paths of those left unsaved. The view's path is preferred, with the document's as a fallback. A
// failure without either path still adds an empty string, so an empty list means that no save
// failed.
QStringList CMainFrame::SaveModifiedDocuments()
{
    QStringList unsaved;
    for (CChildFrame* c : m_tabs->Children()) {
        DocumentView* view = c->ActiveView();
        if (view && !view->SaveModified())
            unsaved << (view->DocumentPath().isEmpty() && c->Document() ? c->Document()->Path() : view->DocumentPath());
    }
    return unsaved;
}

void CMainFrame::SaveAll()
{
    SaveModifiedDocuments();
    // Only a project that was loaded or created is ever written.
    if (m_Project.filePath.isEmpty())
        return;
    if (shell::services().saveProject) {
        shell::services().saveProject(m_Project);
        return;
    }
    SaveProjectFile();
    if (CMultiTreeCtrl* tree = Tree())
        tree->RebuildItems();
    SelectActiveDocumentInTree();
}

// Makes a freshly created model the frame's project. The order matters: the tree's rows point at
// records of the old project, so they go before TakeOver() and are built again after the sync.
void CMainFrame::TakeOverProject(ProjectModel& created)
{
    CMultiTreeCtrl* tree = Tree();
    if (tree)
        tree->EmptyRows();
    // A new project: nobody else can hold it yet.
    auto lock = std::make_unique<tw::ProjectLock>();
    // The path is read from the new model before TakeOver() empties or moves anything in it.
    // Without a lock the project is taken over all the same, and no message is shown.
    if (lock->Lock(created.m_FilePath, nullptr) == tw::ProjectLock::Result::Locked)
        m_projectLock = std::move(lock);
    else
        m_projectLock.reset();
    // A claim left from an earlier attempt must not survive, or ClaimProject() would later take
    // that path as already settled.
    m_claimedLock.reset();
    m_claimedUnlocked.clear();
    m_pProjectModel->TakeOver(created);
    m_Project = ShellProject();
    SyncFromModel();
    ShowProjectWordBoard();
    if (tree) {
        tree->RebuildItems();
        tree->update();
    }
    OnUpdateFrameTitle();
    UpdateCommandStates();
    // Closing the old project dropped its assistant: the new one loads its own.
    if (m_Project.filePath.isEmpty())
        return;
    if (AssistantPanel* panel = m_wndOutput ? m_wndOutput->Panel() : nullptr)
        panel->SetAssistantInfo(QStringLiteral("Loading Assistant..."), QString(), QString());
    LoadProjectAssistant();
}

void CMainFrame::OnUpdateFrameTitle()
{
    const QString title = m_Project.filePath.isEmpty()
                              ? QStringLiteral("Tamblewick")
                              : QStringLiteral("Tamblewick - ") + m_pProjectModel->m_Name;
    // Runs on every change of the active tab, so the window is touched only when the text differs.
    if (windowTitle() != title)
        setWindowTitle(title);
}

// The child may be null, or have no document, as when the last tab closes; the listener then gets
// an empty path.
void CMainFrame::OnActiveChildChanged(CChildFrame* child)
{
    UpdateCommandStates();   // the document commands follow the active tab (Ctrl+S too)
    UpdateTabColors();
    SelectActiveDocumentInTree();
    OnUpdateFrameTitle();
    if (auto& f = shell::services().activeDocumentChanged)
        f(child && child->Document() ? child->Document()->Path() : QString());
}

void CMainFrame::SelectActiveDocumentInTree()
{
    CMultiTreeCtrl* tree = Tree();
    if (!tree)
        return;
    for (QTabWidget* group : m_tabs->Groups()) {
        auto* child = qobject_cast<CChildFrame*>(group->currentWidget());
        if (child && child->Document()) {
            // The first tab group whose current tab holds a document decides, and the groups after
            // it are not looked at. A document outside the project has the id 0, so SelectItem(0)
            // is called for it. When no group shows a document, the selection stays as it was.
            tree->SelectItem(m_pProjectModel->FindItemId(child->Document()->Path()));
            break;
        }
    }
    tree->update();
}

// --- opening items -------------------------------------------------------------

void CMainFrame::OpenProjectItem(int id, int callerKind, bool noOptionDialog)
{
    // The ways to show an item are tried from cheapest to dearest: activate its open tab, load it
    // into an unpinned tab of the same kind, open a new tab. The early returns recount the folder
    // word totals where the tree is left as it is.
    ProjectModel& model = *m_pProjectModel;
    const ProjectItem* item = model.m_Items.FindById(id);
    // Compares item ids, not path texts. An item that is already open skips the check of its file
    // below, so its tab can still be reached when the file has gone missing.
    const auto isOpen = [&] {
        for (CChildFrame* c : m_tabs->Children())
            if (c->Document() && model.FindItemId(c->Document()->Path()) == id)
                return true;
        return false;
    };
    if (item && !item->isFolder && item->kind != 4 && !isOpen()) {
        // A click on a document whose file cannot be reached says so, and
        // creates nothing on the way.
        QString problem;
        if (model.ExistingItemPath(id, &problem).isEmpty()) {
            tw::ui::messageBox(this, QStringLiteral("\"%1\" cannot be opened: %2.").arg(item->title, problem),
                               QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
            model.SumFolderWordCounts();
            return;
        }
    }
    int kind = 0;
    const QString path = model.GetItemPath(id, kind);
    if (path.isEmpty()) {
        model.SumFolderWordCounts();
        return;
    }
    // Items of kind 4 stand for dialogs, chosen by the file name without extension in capitals: a
    // file called Keywords.txt gives KEYWORDS. Other names do nothing, and neither do these when
    // the caller asked for no dialog.
    if (kind == 4) {
        if (noOptionDialog)
            return;
        const QString name = RemoveFileExtension(GetFileNameFromPath(path)).toUpper();
        if (name == QStringLiteral("KEYWORDS")) {
            OnUserKeywords();
        } else if (name == QStringLiteral("PROJECT TITLE")) {
            QString author, title;
            EditProjectTitle(author, title);
        }
        return;
    }
    // Has to come before the search for a tab, because ReuseUnpinnedTab() passes over views that
    // are still modified.
    SaveModifiedDocuments();
    // Kind 5 says too little to pick a view, so the kind is taken from the file's path before tabs
    // and templates are compared with it.
    if (kind == 5)
        kind = GetDocumentKindFromPath(path);
    if (ActivateOpenDocument(path))
        return;
    bool refused = false;
    // Taken before the item opens, since both ways of opening call GetItemInfo(), which may change
    // a title. A different stamp afterwards means that the tree shows an outdated one.
    const uint64_t titles = model.m_Items.m_ChangeStamp;
    // A caller of the same kind gets a new tab, so that its own document is not replaced: a link
    // from a kind 2 text to another kind 2 text opens beside it, while one to a kind 7 item may
    // take over an unpinned kind 7 tab.
    const bool reused = callerKind != kind && ReuseUnpinnedTab(path, kind, &refused);
    // A refusal means that a view tried this file and could not read it, so a new window is not
    // tried with the same file.
    if (!reused && (refused || !OpenDocumentWindow(path, kind))) {
        UpdateTabColors();
        model.SumFolderWordCounts();
        return;
    }
    // A title that stood in for the writer's, given up as the document
    // opened (ProjectModel::GetItemInfo), shows in the tree at once.
    if (model.m_Items.m_ChangeStamp != titles)
        if (CMultiTreeCtrl* tree = Tree())
            tree->update();
    model.SetLastDocument(path);
    UpdateTabColors();
    model.SumFolderWordCounts();
    // Scheduled, not written now, so the click that opened the document does not wait for the
    // disk.
    m_keeper->Schedule();
}

bool CMainFrame::ActivateOpenDocument(const QString& path)
{
    if (path.isEmpty())
        return false;
    const int id = m_pProjectModel->FindItemId(path);
    // Documents outside the project all have the id 0. Without this test, any two of them would
    // count as the same document and the wrong tab would come forward.
    if (id == 0)
        return false;
    for (CChildFrame* c : m_tabs->Children()) {
        if (c->Document() && m_pProjectModel->FindItemId(c->Document()->Path()) == id) {
            m_tabs->Activate(c);
            return true;
        }
    }
    return false;
}

// Two kinds of false: with refused unset no tab was suitable and the caller may open a window;
// with refused set a suitable tab could not read the file and the caller should give up.
bool CMainFrame::ReuseUnpinnedTab(const QString& path, int kind, bool* refused)
{
    if (refused)
        *refused = false;
    if (path.isEmpty() || !FileExists(path) || kind == 14 || kind == 17)
        return false;
    const DocumentView::Kind family = ViewKindForDocumentKind(kind);
    if (family == DocumentView::Other)
        return false;
    for (QTabWidget* group : m_tabs->Groups()) {
        // Puts the current tab first, then goes through all of them. With three tabs and the
        // second current, the order is 1, 0, 1, 2; the repeat is harmless. An empty group gives
        // -1, for which there is no widget, so it is skipped.
        QList<int> order{group->currentIndex()};
        for (int i = 0; i < group->count(); ++i)
            order << i;
        for (int i : order) {
            auto* child = qobject_cast<CChildFrame*>(group->widget(i));
            DocumentView* view = child ? child->ActiveView() : nullptr;
            ShellDocument* doc = child ? child->Document() : nullptr;
            if (!view || !doc || view->ViewKind() != family || view->DocumentKind() != kind || view->IsPinned())
                continue;
            // A document that could not be saved (or that only an export can
            // keep) keeps its tab: the item opens in a tab of its own.
            if (view->IsModified())
                continue;
            // A file the tab cannot read leaves it showing its document.
            if (!view->ReopenDocument(path)) {
                if (refused)
                    *refused = true;
                return false;
            }
            // The path changes only once the view shows the new file. Set sooner, it would name a
            // file that the tab does not show when the reopening fails.
            doc->SetPath(path);
            int revision = 0, colorTag = 0, itemKind = 0;
            const QString title = m_pProjectModel->GetItemInfo(path, revision, colorTag, itemKind);
            SetShortDocumentTitle(doc, m_pProjectModel->FindItemId(path) ? title
                                                                         : RemoveFileExtension(GetFileNameFromPath(path)));
            m_tabs->Activate(child);
            return true;
        }
    }
    return false;
}

// Null when the kind has no template, the file does not exist, or the view could not be made. The
// document is created after the view, so a refusal leaves nothing to undo.
ShellDocument* CMainFrame::OpenDocumentWindow(const QString& path, int kind)
{
    if (!TemplateForKind(kind) || !FileExists(path))
        return nullptr;
    int revision = 0, colorTag = 0, itemKind = 0;
    const QString title = m_pProjectModel->GetItemInfo(path, revision, colorTag, itemKind);
    const bool inProject = m_pProjectModel->FindItemId(path) != 0;
    // A view that refuses the file has said why: no tab opens.
    QWidget* view = shell::services().createView ? shell::services().createView(kind, path, this) : nullptr;
    if (!view)
        return nullptr;
    auto* doc = new ShellDocument(path, kind);
    SetShortDocumentTitle(doc, inProject ? title : RemoveFileExtension(GetFileNameFromPath(path)));
    AddDocument(doc, view);
    // Title, revision and colour tag belong to project items, so a file from elsewhere gets just
    // its file name as tab title. The cast is needed because the service returns a plain widget,
    // which may not be a document view.
    if (inProject)
        if (auto* dv = dynamic_cast<DocumentView*>(view))
            dv->SetTitleAndColorTag(title, revision, colorTag, path);
    UpdateTabColors();
    return doc;
}

void CMainFrame::AddNewProjectItem(int folderId, int kind)
{
    // As before any item opens: an unpinned tab saved now can show the new one.
    SaveModifiedDocuments();
    const QString path = m_pProjectModel->CreateNewItem(folderId);
    bool refused = false;
    // A failed creation opens nothing, yet the tree and the project file are still brought up to
    // date below.
    if (!path.isEmpty() && !ReuseUnpinnedTab(path, kind, &refused) && !refused)
        OpenDocumentWindow(path, kind);
    UpdateTabColors();
    if (CMultiTreeCtrl* tree = Tree())
        tree->RebuildItems();
    SelectActiveDocumentInTree();
    // Written at once: the new file is on disk already, and a crash before the next write would
    // leave it without a record in the project.
    m_keeper->WriteNow();
}

// Tries the place of the given item first and falls back to the folder for the kind. An unlisted
// path has the id 0, so that first try may find no place. The result is the new file's path, or
// empty when both tries fail; the item is not opened here.
QString CMainFrame::AddProjectItemBeside(const QString& path, int kind, const QString& title)
{
    QString added = m_pProjectModel->CreateNewItem(m_pProjectModel->FindItemId(path));
    if (added.isEmpty())
        added = m_pProjectModel->CreateNewItem(m_pProjectModel->GetTypeFolderId(kind));
    if (added.isEmpty())
        return {};
    m_pProjectModel->RenameItem(added, title);
    if (CMultiTreeCtrl* tree = Tree())
        tree->RebuildItems();
    m_keeper->WriteNow();
    return added;
}

// Adds a record for a file that already lies in the project, without copying it. Returns the title
// of the folder it was listed under; empty means that it was not listed, which includes a file the
// project already knows.
QString CMainFrame::ListDocumentInProject(const QString& path, int kind, const QString& title)
{
    ProjectModel& model = *m_pProjectModel;
    const QFileInfo file(path);
    // Only a file of one of the project's own folders, named by the record
    // as its folder and file name.
    const QDir folderOnDisk = file.absoluteDir();
    // The file must lie exactly one level below the project's folder. With the project in /p, the
    // file /p/Notes/a.txt passes, while /p/a.txt and /p/Notes/Old/a.txt do not. Canonical paths
    // are compared so that links in the path do not hide a match.
    QDir projectFolder = folderOnDisk;
    if (model.m_FilePath.isEmpty() || model.FindItemId(path) != 0 || !projectFolder.cdUp() ||
        projectFolder.canonicalPath() != QFileInfo(model.m_FilePath).absoluteDir().canonicalPath())
        return {};
    // A text of the manuscript's own kind is kept with the manuscript.
    const int recordKind = kind == 14 ? 2 : kind;
    const ProjectItem* folder = model.m_Items.FindById(model.GetTypeFolderId(recordKind));
    if (!folder)
        return {};
    model.m_Items.AddDocument(folder, title, recordKind, folderOnDisk.dirName(), file.fileName(), recordKind);
    if (CMultiTreeCtrl* tree = Tree())
        tree->RebuildItems();
    m_keeper->WriteNow();
    return folder->title;
}

QList<CChildFrame*> CMainFrame::DocumentsAmong(const QStringList& relativePaths) const
{
    QStringList itemPaths;
    for (const QString& rel : relativePaths) {
        // Cuts at the last slash: "Notes/Old/a.txt" gives the folder "Notes/Old" and the name
        // "a.txt". Without a slash the cut is -1, so the folder is empty and mid(0) keeps the
        // whole name.
        const int cut = rel.lastIndexOf(u'/');
        const ProjectItem* rec = m_pProjectModel->m_Items.FindItem(cut < 0 ? QString() : rel.left(cut), rel.mid(cut + 1));
        int kind = 0;
        const QString path = rec ? m_pProjectModel->GetItemPath(rec->id, kind) : QString();
        if (!path.isEmpty())
            itemPaths << path;
    }
    QList<CChildFrame*> found;
    for (CChildFrame* c : m_tabs->Children()) {
        const QString docPath = c->Document() ? c->Document()->Path() : QString();
        for (const QString& p : itemPaths)
            if (samePath(docPath, p)) {
                found << c;
                // One match is enough; going on could list the same tab twice when two of the
                // paths lead to one file.
                break;
            }
    }
    return found;
}

// The open tabs are found through the items' records, so they must be looked up and closed before
// DeleteItemFiles() removes those records. The tree's rows are emptied before that too, because
// they point at the same records.
void CMainFrame::ShredBinItems(const QStringList& relativePaths)
{
    if (relativePaths.isEmpty())
        return;
    // Their files go: the documents close without being asked to keep anything.
    for (CChildFrame* c : DocumentsAmong(relativePaths)) {
        if (DocumentView* view = c->ActiveView())
            view->SaveModified();
        m_tabs->RemoveChild(c);
    }
    CMultiTreeCtrl* tree = Tree();
    if (tree)
        tree->EmptyRows();
    m_pProjectModel->DeleteItemFiles(relativePaths);
    if (tree)
        tree->RebuildItems();
    SelectActiveDocumentInTree();
    m_keeper->WriteNow();
}

void CMainFrame::ImportOrOpenFile(const QString& path)
{
    const int kind = GetDocumentKindFromPath(path);
    // A project file goes to the application, not to OpenProject(), and the refresh at the end is
    // skipped.
    if (kind == 100) {
        if (CQuorvelWriterApp* app = theApp())
            app->OpenProjectFile(path);
        return;
    }
    // Kind 0 passes here and through the tests below without being imported, so for such a file
    // only the tree, the tab colours and the project file are refreshed.
    if (kind != 0 && m_Project.filePath.isEmpty()) {
        tw::ui::messageBox(this, QStringLiteral("Files are imported into a project: open or create a project "
                                                "first, then import %1").arg(path),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    // A document open here is copied as the writer sees it: saved first, and
    // not copied at all when its changes could not be saved.
    const auto isImported = [&path](const QString& open) { return tw::DocumentWrites::SamePath(open, path); };
    if (kind != 0 &&
        !SaveBeforeCopying(this, isImported,
                           QStringLiteral("\"%1\" was not imported").arg(QDir::toNativeSeparators(path))))
        return;
    if (kind != 0) {
        // A failed import has said why (the model's message).
        const QString imported = m_pProjectModel->ImportFile(path, kind);
        // The kind is asked again for the imported copy, because that is the file being opened and
        // it need not have the path or extension of the source.
        if (!imported.isEmpty())
            OpenDocumentWindow(imported, GetDocumentKindFromPath(imported));
    }
    UpdateTabColors();
    if (CMultiTreeCtrl* tree = Tree())
        tree->RebuildItems();
    SelectActiveDocumentInTree();
    m_keeper->WriteNow();
}

void CMainFrame::OnFindOrphans()
{
    CMultiTreeCtrl* tree = Tree();
    // The search may add or move records, so the rows that point at them go first and are rebuilt
    // afterwards.
    if (tree)
        tree->EmptyRows();
    m_pProjectModel->FindOrphanFiles();
    if (tree)
        tree->RebuildItems();
    SelectActiveDocumentInTree();
    m_keeper->WriteNow();
}

// --- services of the document views ---------------------------------------------

void CMainFrame::RenameProjectItem(const QString& documentPath, const QString& title)
{
    m_pProjectModel->RenameItem(documentPath, title);
    if (CMultiTreeCtrl* tree = Tree()) {
        tree->RebuildItems();
        tree->update();
    }
    m_keeper->Schedule();   // title boxes rename at every key
}

// The marker must be in the model before the tabs are coloured, as UpdateTabColors() reads it back
// from there. A tag is set by a single choice and not at every key, so it is written at once.
void CMainFrame::SetItemColorTag(const QString& documentPath, int revision, int colorTag)
{
    m_pProjectModel->SetItemMarkers(documentPath, revision, colorTag);
    if (CMultiTreeCtrl* tree = Tree()) {
        tree->RebuildItems();
        tree->update();
    }
    UpdateTabColors();
    m_keeper->WriteNow();
}

void CMainFrame::OpenItemByLinkKey(int32_t linkKey, int callerKind)
{
    if (linkKey == 0)
        return;   // records without a key yet are not links
    const ProjectItemArray& items = m_pProjectModel->m_Items;
    const ProjectItem* found = nullptr;
    // Stops at the first record with the key, so of two records sharing one the earlier in the
    // array wins.
    for (int i = 0; i < items.GetSize() && !found; ++i)
        if (items.GetAt(i)->linkKey == linkKey)
            found = items.GetAt(i);
    if (!found || found->id == 0)
        return;
    // Passing false lets a link to a kind 4 item bring up its dialog.
    OpenProjectItem(found->id, callerKind, false);
    if (CMultiTreeCtrl* tree = Tree())
        tree->RebuildItems();
    SelectActiveDocumentInTree();
}

// An empty result can mean an item without a path, a kind with no text form, a sheet without an
// export service, or simply an empty file; callers cannot tell these apart.
QString CMainFrame::ReadItemAsText(int id)
{
    int kind = 0;
    const QString path = m_pProjectModel->GetItemPath(id, kind);
    if (path.isEmpty())
        return {};
    switch (kind) {
    case 6:
    case 12:
        if (auto& f = shell::services().exportSheetText)
            return f(kind, path);
        return {};
    case 2:
    case 7:
        return ReadUnicodeTextFile(path);
    case 17:
        return ChatTranscriptAsContext(ReadUnicodeTextFile(path));
    default:
        return {};
    }
}

// Returns 0 when the language data did not become ready and the editor was never shown, otherwise
// 1, even if nothing was written.
int CMainFrame::ShowDictionaryEditor(const QString& word)
{
    // The editor works on the main thesaurus: the worker must not look up in it
    // meanwhile. Look-ups asked for while it is open run after it closes.
    QStringList written;
    {
        // The hold is taken before the wait, so no new look-up can slip in between the data being
        // ready and the editor opening. It ends with this block, which is why the reload, work for
        // the freed worker, stands after it.
        CLanguageWorker::HoldGuard hold(*m_worker);
        if (!WaitForLanguageData())
            return 0;
        if (auto& f = shell::services().dictionaryEditorForWord)
            written = f(this, word);
    }
    ReloadWrittenLanguageData(written);
    return 1;
}

// --- tab colours, open views, document lists ----------------------------------------

void CMainFrame::UpdateTabColors()
{
    for (CChildFrame* c : m_tabs->Children()) {
        DocumentView* view = c->ActiveView();
        ShellDocument* doc = c->Document();
        if (!view || !doc)
            continue;
        int revision = 0, colorTag = 0, kind = 0;
        m_pProjectModel->GetItemInfo(doc->Path(), revision, colorTag, kind);
        uint32_t colour = 0;
        // When no colour applies, the tab is left with the one it has.
        if (TabColorFor(view->ViewKind(), view->DocumentKind(), colorTag, colour))
            m_tabs->SetTabColor(c, colour);
    }
}

void CMainFrame::RefreshOpenViews()
{
    for (CChildFrame* c : m_tabs->Children()) {
        DocumentView* view = c->ActiveView();
        ShellDocument* doc = c->Document();
        if (!view || !doc || view->ViewKind() == DocumentView::Other)
            continue;
        const QString path = doc->Path();
        if (m_pProjectModel->FindItemId(path) == 0)
            continue;   // a document of no project item keeps its title
        int revision = 0, colorTag = 0, kind = 0;
        const QString title = m_pProjectModel->GetItemInfo(path, revision, colorTag, kind);
        view->SetTitleAndColorTag(title, revision, colorTag, path);
        SetShortDocumentTitle(doc, title);
        // Setting the title alone does not count as an edit, so a chat is marked to make the next
        // save write it again.
        if (view->ViewKind() == DocumentView::AiChat)
            view->MarkModified();
    }
}

void CMainFrame::BuildDocumentTagList(TraitsItemList& list, bool force, int64_t* savedStamp)
{
    ::BuildDocumentTagList(m_pProjectModel->m_Items, list, force, savedStamp, [this] { return RandomLightColor(); });
}

uint32_t CMainFrame::RandomLightColor()
{
    // The leading :: picks the free function; without it this member would call itself without
    // end.
    return ::RandomLightColor();
}

void CMainFrame::RemoveProjectTag(const QString& text, uint32_t colorref)
{
    m_pProjectModel->m_UserTags.RemoveItem(text, colorref);
    m_keeper->Schedule();
}

// --- the dialogs ------------------------------------------------------------------

ProjectDialogResult RunProjectStartDialog(QWidget* parent, ShellProject&, QStringList& known)
{
    CMainFrame* frame = theApp() ? theApp()->MainFrame() : nullptr;
    // The dialog works on a model of its own, so the open project stays untouched while the user
    // decides. It is declared before the dialog, which keeps a bare pointer to it, and so outlives
    // it.
    auto created = std::make_shared<ProjectModel>();
    if (frame)
        created->m_DefaultLocation = frame->Model().m_DefaultLocation;
    CProjectOpenCreateDlg dlg(parent);
    dlg.m_Project = created.get();
    dlg.m_ProjectList = &known;
    dlg.m_RunMigration = [](QWidget* owner, QStringList* list) {
        CMigrateDlg wizard(list, owner);
        return wizard.exec() == QDialog::Accepted;
    };
    const int result = dlg.DoModal();
    // Copied back whatever the result, so a default location changed in the dialog survives a
    // cancel. The list of known projects is likewise reported as changed without regard to OK.
    if (frame)
        frame->Model().m_DefaultLocation = created->m_DefaultLocation;
    ProjectDialogResult r;
    r.ok = result == tw::ui::IDOK;
    r.path = dlg.m_ChosenPath;
    r.createdNew = r.ok && dlg.m_NewProjectCreated;
    r.knownListChanged = dlg.m_ListChanged != 0;
    // Handing over the shared pointer keeps the new model alive after this function ends. In the
    // other cases it is destroyed here, and r.path alone tells the caller what was chosen.
    if (r.createdNew)
        r.created = created;
    return r;
}

// The fields are written back only after OK, so a cancel leaves the caller's values as they were.
// A field added to the dialog has to be copied in both directions, or it shows blank or loses the
// user's edit.
bool RunProjectTitleDialog(QWidget* parent, ProjectTitleFields& fields)
{
    CProjectTitle dlg(parent);
    dlg.m_Assistant = fields.defaultAssistant;
    dlg.m_Thesaurus = fields.defaultThesaurus;
    dlg.m_Author = fields.author;
    dlg.m_Title = fields.title;
    dlg.m_Notes = fields.notes;
    dlg.m_UseDefaults = fields.alwaysDefault;
    if (dlg.DoModal() != tw::ui::IDOK)
        return false;
    fields.defaultAssistant = dlg.m_Assistant;
    fields.defaultThesaurus = dlg.m_Thesaurus;
    fields.author = dlg.m_Author;
    fields.title = dlg.m_Title;
    fields.notes = dlg.m_Notes;
    fields.alwaysDefault = dlg.m_UseDefaults;
    return true;
}
