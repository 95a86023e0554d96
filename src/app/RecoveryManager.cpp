#include "app/RecoveryManager.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSessionManager>
#include <QStatusBar>
#include <QTimer>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/ProjectKeeper.h"
#include "app/RecoveryDlg.h"
#include "navigation/DocumentView.h"
#include "platform/Settings.h"
#include "platform/ThreadPriority.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"
#include "project/DocumentWrites.h"
#include "project/ProjectModel.h"

using tw::recovery::Copy;
using tw::recovery::DeadSession;
using tw::recovery::RecoveryStore;
using tw::recovery::SessionState;

// What the window thread and the writer thread share: the writer's failures,
// and for each document how often a save dropped its copy (a write queued
// before a save is not stored, or is removed again once stored).
struct RecoveryErrors {
    std::mutex m;
    QString last;
    std::map<QString, quint64> dropped;
};

namespace {

CRecoveryManager::ChoiceHook& choiceHook()
{
    static CRecoveryManager::ChoiceHook hook;
    return hook;
}

// The document's title as the project has it (the tab shows a shortened one).
QString fullTitle(CMainFrame* frame, const QString& path, const ShellDocument* doc)
{
    int revision = 0, colorTag = 0, kind = 0;
    const QString title = frame->Model().GetItemInfo(path, revision, colorTag, kind);
    return title.isEmpty() && doc ? doc->Title() : title;
}

QString localTime(qint64 ms)
{
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(), QLocale::ShortFormat);
}

} // namespace

// A copy's files written out for its document to open, on the writer thread.
struct CRecoveryManager::Extracted {
    std::atomic<bool> done = false;
    QString main;    // the main file; "" when they could not be written
    QString error;
};

struct CRecoveryManager::RestoreRun {
    std::vector<DeadSession> dead;
    std::vector<tw::recovery::FoundCopy> aside;   // copies an earlier start kept aside
    std::vector<Pending> pending;                 // points into dead and aside
    RecoveryAnswer answer = RecoveryAnswer::Later;
    QStringList problems, notes, plain, later;
    QString project;   // the project restored into
    QString scratch;   // the copies' texts are taken out here
    // Indexes into pending, the document that ends up on the screen first
    // (the last to open before): the others open behind it.
    std::deque<size_t> toOpen;
    std::map<size_t, std::shared_ptr<Extracted>> extracted;
    QPointer<CChildFrame> shown;   // the restored document on the screen
    bool reopened = false;         // the restore opened the project...
    bool reopenSaid = false;       // ... and said so, at a turn of its own
    bool stateQueued = false;      // all are open; the session's record is being written, the old copies go
    QElapsedTimer givingWay;       // since the documents behind wait for the one on the screen
    // The project of the restored work is claimed, the one open closed and
    // the restored one opened, each at a turn of the event loop of its own,
    // after the key that chose the restore has been answered.
    enum class Step { Claim, CloseOpen, Open, Documents };
    Step step = Step::Documents;
    QElapsedTimer closeWait;   // since the open project is waited for, to close it
};

struct CRecoveryManager::Round {
    std::vector<QPointer<CChildFrame>> children;   // in tab order, as the round began
    size_t next = 0;
    std::set<QString> live;
    // The copies there were when the round began: one written meanwhile (a
    // restored document's, a closed one's) is newer than the round's view.
    std::set<QString> before;
};

CRecoveryManager::CRecoveryManager(CMainFrame* frame, const QString& root)
    : QObject(frame), m_frame(frame), m_store(std::make_unique<RecoveryStore>(root)),
      m_errors(std::make_shared<RecoveryErrors>())
{
    m_writer.setMaxThreadCount(1);   // one writer: a removal never overtakes the write before it
    // The writer's one thread stays for the program's life and gives way to
    // the window thread.
    m_writer.setExpiryTimeout(-1);
    m_writer.start([] { tw::makeThisThreadBackground(); });
    m_timer = new QTimer(this);
    m_timer->setInterval(IntervalMs());
    connect(m_timer, &QTimer::timeout, this, &CRecoveryManager::StartRound);
    m_stepTimer = new QTimer(this);
    m_stepTimer->setSingleShot(true);
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, &CRecoveryManager::RoundStep);
    connect(&tw::DocumentWrites::instance(), &tw::DocumentWrites::saved, this, &CRecoveryManager::OnDocumentSaved);
}

CRecoveryManager::~CRecoveryManager()
{
    // The writer thread is done with the store (and with an offer's old
    // copies, once it was given them) before the window thread touches it.
    m_writer.waitForDone();
    // An offer still opening its documents: its old copies stay for the next start.
    if (m_restore) {
        for (const DeadSession& s : m_restore->dead)
            m_store->Release(s);
        m_store->ReleaseKeptAside();
    }
}

void CRecoveryManager::SetChoiceHook(ChoiceHook hook) { choiceHook() = std::move(hook); }

int CRecoveryManager::IntervalMs()
{
    const int seconds = tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("RecoverySeconds"), kIntervalMs / 1000);
    return std::clamp(seconds, 5, 3600) * 1000;
}

QString CRecoveryManager::KindName(int kind)
{
    switch (kind) {
    case 2: return QStringLiteral("Text");
    case 5: return QStringLiteral("Snapshot");
    case 7: return QStringLiteral("Note");
    case 14: return QStringLiteral("Text");
    case 3: return QStringLiteral("Image Board");
    case 6: return QStringLiteral("Character");
    case 8: return QStringLiteral("Timeline");
    case 12: return QStringLiteral("Place");
    case 15: return QStringLiteral("Wordsheet");
    case 16: return QStringLiteral("Plot Board");
    case 17: return QStringLiteral("AI Chat");
    default: return QStringLiteral("Document");
    }
}

bool CRecoveryManager::Start()
{
    if (m_store->HasSession())
        return true;
    QString error;
    if (!m_store->BeginSession(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (qApp) {
        connect(qApp, &QGuiApplication::commitDataRequest, this, &CRecoveryManager::OnCommitDataRequest,
                Qt::DirectConnection);
        connect(qApp, &QGuiApplication::saveStateRequest, this, &CRecoveryManager::OnSaveStateRequest,
                Qt::DirectConnection);
    }
    m_timer->start();
    return true;
}

SessionState CRecoveryManager::CurrentState() const
{
    SessionState state;
    state.projectPath = m_frame->m_Project.filePath;
    for (CChildFrame* child : m_frame->TabHost()->Children())
        if (ShellDocument* doc = child->Document())
            state.documents.emplace_back(doc->Kind(), doc->Path());
    return state;
}

int CRecoveryManager::AutosaveNow()
{
    m_round.reset();   // this round takes every document at once
    if (!m_store->HasSession())
        return 0;
    // The project file is written in a slice of its own (it syncs the disk):
    // the window waits for either, never for both at once.
    if (CProjectKeeper* keeper = m_frame->Keeper())
        keeper->Schedule();
    std::set<QString> live;
    int taken = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (CChildFrame* child : m_frame->TabHost()->Children())
        taken += TakeCopy(child, now, live) ? 1 : 0;
    EndRound(live, nullptr);
    return taken;
}

bool CRecoveryManager::TakeCopy(CChildFrame* child, qint64 now, std::set<QString>& live)
{
    DocumentView* view = child->ActiveView();
    ShellDocument* doc = child->Document();
    if (!view || !doc)
        return false;
    const QString path = view->DocumentPath().isEmpty() ? doc->Path() : view->DocumentPath();
    const QString key = RecoveryStore::KeyFor(path);
    if (key.isEmpty() || live.count(key))
        return false;
    // The view says whether anything is unsaved (a modified document, or
    // an in-place editor still open over it).
    Copy copy;
    if (!view->CaptureRecoveryCopy(copy.files) || copy.files.empty())
        return false;
    copy.kind = view->DocumentKind() ? view->DocumentKind() : doc->Kind();
    copy.title = fullTitle(m_frame, path, doc);
    copy.documentPath = path;
    copy.projectPath = m_frame->m_Project.filePath;
    copy.savedAtMs = now;
    live.insert(key);
    // Known as written from now on: a save before the write drops it.
    m_written.insert(key);
    QueueWrite(key, std::move(copy));
    return true;
}

void CRecoveryManager::EndRound(const std::set<QString>& live, const std::set<QString>* before)
{
    // Saved or closed since the last round: the real file holds the work now
    // (a document closed without saving keeps its copy).
    for (auto it = m_written.begin(); it != m_written.end();) {
        if ((!before || before->count(*it)) && !live.count(*it) && !m_closedUnsaved.count(*it)) {
            QueueRemove(*it);
            it = m_written.erase(it);
        } else {
            ++it;
        }
    }
    QueueState();
}

void CRecoveryManager::StartRound()
{
    if (m_round || !m_store->HasSession())
        return;
    if (CProjectKeeper* keeper = m_frame->Keeper())
        keeper->Schedule();
    m_round = std::make_unique<Round>();
    m_round->before = m_written;
    for (CChildFrame* child : m_frame->TabHost()->Children())
        m_round->children.emplace_back(child);
    // The writer first makes room for the large copies, in memory it touches
    // itself: taking a copy into fresh pages would keep the window waiting.
    std::vector<std::pair<std::shared_ptr<tw::recovery::SpareBytes>, size_t>> room;
    for (CChildFrame* child : m_frame->TabHost()->Children()) {
        size_t size = 0;
        if (DocumentView* view = child->ActiveView())
            if (auto spare = view->RecoverySpare(size))
                room.emplace_back(std::move(spare), size);
    }
    if (room.empty()) {
        RoundStep();
        return;
    }
    QPointer<CRecoveryManager> self(this);
    const Round* round = m_round.get();
    m_writer.start([room = std::move(room), self, round] {
        for (const auto& [spare, size] : room)
            spare->Prepare(size);
        QMetaObject::invokeMethod(self, [self, round] {
            if (self && self->m_round.get() == round)
                self->m_stepTimer->start();
        }, Qt::QueuedConnection);
    });
}

void CRecoveryManager::RoundStep()
{
    if (!m_round)
        return;   // ended by a round that took everything at once
    Round& round = *m_round;
    // One copy a turn; a document with nothing unsaved costs next to nothing.
    while (round.next < round.children.size()) {
        CChildFrame* child = round.children[round.next++];
        // Closed meanwhile: its copy stays only when it was closed without saving.
        if (child && TakeCopy(child, QDateTime::currentMSecsSinceEpoch(), round.live))
            break;
    }
    if (round.next < round.children.size()) {
        // A timer, not a posted call: the window's own timers and input come
        // between two copies.
        m_stepTimer->start();
        return;
    }
    const std::unique_ptr<Round> ended = std::move(m_round);
    EndRound(ended->live, &ended->before);
}

void CRecoveryManager::QueueWrite(const QString& key, Copy copy)
{
    RecoveryStore* store = m_store.get();
    auto shared = m_errors;
    quint64 generation = 0;
    {
        std::lock_guard g(shared->m);
        generation = shared->dropped[key];
    }
    QPointer<CRecoveryManager> self(this);
    m_writer.start([store, key, copy = std::move(copy), shared, self, generation]() mutable {
        {
            // Saved since the copy was taken: the file holds the work.
            std::lock_guard g(shared->m);
            if (shared->dropped[key] != generation) {
                tw::recovery::giveBackBytes(copy);
                return;
            }
        }
        QString error;
        // The pictures of a board or sheet are encoded here, off the window
        // thread, and a chat's embedding is read here.
        const bool ok = tw::recovery::finishCopy(copy, &error) && store->WriteCopy(key, copy, &error);
        tw::recovery::giveBackBytes(copy);
        {
            std::lock_guard g(shared->m);
            if (ok && shared->dropped[key] != generation) {
                // A save came while the copy was being written.
                store->RemoveCopy(key);
                return;
            }
            shared->last = ok ? QString() : error;
        }
        if (!ok)
            QMetaObject::invokeMethod(self, [self, error] { if (self) self->ReportWriteFailure(error); },
                                      Qt::QueuedConnection);
    });
}

void CRecoveryManager::OnDocumentSaved(const QString& path)
{
    const QString key = RecoveryStore::KeyFor(path);
    m_closedUnsaved.erase(key);
    if (key.isEmpty() || !m_written.count(key))
        return;
    {
        std::lock_guard g(m_errors->m);
        ++m_errors->dropped[key];
    }
    // Removed here, not queued: a queued removal would wait for a round's
    // pictures, and a crash meanwhile would leave an older copy than the file.
    m_store->RemoveCopy(key);
    m_written.erase(key);
}

void CRecoveryManager::QueueRemove(const QString& key)
{
    RecoveryStore* store = m_store.get();
    m_writer.start([store, key] { store->RemoveCopy(key); });
}

void CRecoveryManager::QueueState()
{
    RecoveryStore* store = m_store.get();
    m_writer.start([store, state = CurrentState()] { store->WriteState(state, nullptr); });
}

bool CRecoveryManager::WaitForWrites(int timeoutMs) { return m_writer.waitForDone(timeoutMs); }

QString CRecoveryManager::LastError() const
{
    std::lock_guard g(m_errors->m);
    return m_errors->last;
}

void CRecoveryManager::ReportWriteFailure(const QString& error)
{
    // Shown in the status bar, not in a box every five minutes.
    if (QStatusBar* bar = m_frame->statusBar())
        bar->showMessage(QStringLiteral("Recovery copies could not be written: ") + error, 15000);
}

void CRecoveryManager::WriteSessionEnd(QSessionManager& manager)
{
    if (CProjectKeeper* keeper = m_frame->Keeper())
        keeper->WriteNow();
    AutosaveNow();
    WaitForWrites();
    QString error;
    if (!m_store->WriteRestartState(manager.sessionId(), CurrentState(), &error))
        qWarning("The session state could not be written: %s", qPrintable(error));
    manager.setRestartHint(QSessionManager::RestartIfRunning);
    manager.setRestartCommand({QCoreApplication::applicationFilePath(), QStringLiteral("-session"),
                               manager.sessionId() + QLatin1Char('_') + manager.sessionKey()});
    manager.setDiscardCommand({});
}

void CRecoveryManager::OnCommitDataRequest(QSessionManager& manager) { WriteSessionEnd(manager); }

void CRecoveryManager::OnSaveStateRequest(QSessionManager& manager) { WriteSessionEnd(manager); }

bool CRecoveryManager::RestoreSessionState()
{
    if (!qApp || !qApp->isSessionRestored())
        return false;
    SessionState state;
    if (!m_store->ReadRestartState(qApp->sessionId(), state) || state.projectPath.isEmpty() ||
        !QFileInfo(state.projectPath).isFile())
        return false;
    if (m_frame->m_Project.filePath != state.projectPath) {
        if (!m_frame->m_Project.filePath.isEmpty() && !m_frame->CloseProject())
            return false;
        m_frame->OpenProject(state.projectPath);
        if (m_frame->m_Project.filePath != state.projectPath)
            return false;
    }
    for (const auto& [kind, path] : state.documents)
        if (!m_frame->FindOpenDocument(path))
            m_frame->OpenDocumentWindow(path, kind);
    return true;
}

RecoveryAnswer CRecoveryManager::Ask(std::vector<RecoveryRow>& rows, bool crashed)
{
    if (choiceHook())
        return choiceHook()(rows);
    CRecoveryDlg dlg(rows, crashed, m_frame);
    dlg.exec();
    const std::vector<bool> chosen = dlg.Chosen();
    for (size_t i = 0; i < rows.size() && i < chosen.size(); ++i)
        rows[i].chosen = chosen[i];
    return dlg.Answer();
}

namespace {

// A whole copy whose project and file are still there.
bool restorable(const tw::recovery::FoundCopy& c)
{
    return c.whole && QFileInfo(c.copy.projectPath).isFile() && QFileInfo(c.copy.documentPath).isFile();
}

// The file was saved after the copy was taken: putting the copy into it
// would write older work over newer.
bool olderThanItsFile(const tw::recovery::FoundCopy& c)
{
    return QFileInfo(c.copy.documentPath).lastModified().toMSecsSinceEpoch() > c.copy.savedAtMs;
}

RecoveryRow rowFor(const tw::recovery::FoundCopy& c, bool keptAside)
{
    RecoveryRow row;
    if (!c.whole) {
        row.kind = CRecoveryManager::KindName(0);
        row.title = QFileInfo(c.file).fileName();
        row.note = QStringLiteral("Cannot be read (%1): it will be kept aside").arg(c.error);
        row.restorable = false;
        return row;
    }
    row.kind = CRecoveryManager::KindName(c.copy.kind);
    row.title = c.copy.title;
    row.time = localTime(c.copy.savedAtMs);
    row.project = QFileInfo(c.copy.projectPath).completeBaseName();
    if (!restorable(c)) {
        row.note = keptAside ? QStringLiteral("Its project or file is gone: its text is kept aside as files")
                             : QStringLiteral("Its project or file is gone: it will be kept aside");
        row.restorable = false;
    } else if (olderThanItsFile(c)) {
        // Never put back unasked; when ticked, it opens beside the file.
        row.note = QStringLiteral("Its file was saved after this copy: ticked, it opens as a new document beside it");
    } else {
        row.chosen = true;
        if (keptAside)
            row.note = QStringLiteral("Kept aside at an earlier start");
    }
    return row;
}

bool samePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

QString titles(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << QLatin1Char('"') + n + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

} // namespace


bool CRecoveryManager::OfferRecovery()
{
    auto run = std::make_unique<RestoreRun>();
    run->dead = m_store->FindDeadSessions();
    // Copies an earlier start kept aside are offered again until restored or discarded.
    run->aside = m_store->TakeKeptAside();
    for (DeadSession& s : run->dead)
        for (auto& c : s.copies)
            run->pending.push_back({&c, false});
    for (auto& c : run->aside)
        run->pending.push_back({&c, true});
    std::vector<RecoveryRow> rows;
    for (const Pending& p : run->pending)
        rows.push_back(rowFor(*p.copy, p.keptAside));
    if (rows.empty()) {
        // Nothing unsaved was left behind: the old sessions simply go.
        for (const DeadSession& s : run->dead)
            m_store->Discard(s);
        m_store->ReleaseKeptAside();
        return false;
    }
    // The restored work is copied into this run's session (made now when
    // the start has not made it yet).
    Start();
    const bool crashed = std::any_of(run->dead.begin(), run->dead.end(),
                                     [](const DeadSession& s) { return !s.endedKnowingly && !s.copies.empty(); });
    run->answer = Ask(rows, crashed);
    if (run->answer == RecoveryAnswer::Later) {
        for (const DeadSession& s : run->dead)
            m_store->PutOff(s);
        m_store->ReleaseKeptAside();
        return false;
    }
    bool reopened = false;
    if (run->answer == RecoveryAnswer::Restore) {
        for (size_t i = 0; i < run->pending.size(); ++i)
            run->pending[i].chosen = rows[i].restorable && rows[i].chosen;
        reopened = RestoreCopies(*run);
    }
    m_restore = std::move(run);
    // The window answers the key first (it shows itself again where the
    // offer was and takes the next key or ping), and then between the
    // project's steps and the documents: each runs at a turn of the event
    // loop of its own. A step queued at once would come before the window
    // system's events of the same turn. Discarded copies go the same way, on
    // the writer thread while the window answers.
    m_frame->SetRestoringDocuments(true);
    QTimer::singleShot(m_frame->isVisible() ? kAnswerFirstMs : 0, this, &CRecoveryManager::RestoreNext);
    return reopened;
}

namespace {

// The open project is still opening (its assistant or its last document),
// apart from the restore's own documents.
bool openProjectStillOpening(CMainFrame* frame)
{
    frame->SetRestoringDocuments(false);
    const bool opening = frame->IsProjectOpening();
    frame->SetRestoringDocuments(true);
    return opening;
}

} // namespace

void CRecoveryManager::ProjectStep(RestoreRun& run)
{
    using Step = RestoreRun::Step;
    QString failure;
    switch (run.step) {
    case Step::Claim:
        // Its lock goes to the disk, which may keep it a while.
        if (!m_frame->ClaimProject(run.project))
            failure = QStringLiteral("its project is open in another program.");
        else
            run.step = m_frame->m_Project.filePath.isEmpty() ? Step::Open : Step::CloseOpen;
        break;
    case Step::CloseOpen:
        if (m_frame->m_Project.filePath.isEmpty()) {
            run.step = Step::Open;
            break;
        }
        // The open project finishes opening first (once the language
        // worker is free); the window works meanwhile.
        if (openProjectStillOpening(m_frame)) {
            if (!run.closeWait.isValid())
                run.closeWait.start();
            if (!run.closeWait.hasExpired(kOpenWaitMs)) {
                QTimer::singleShot(20, this, &CRecoveryManager::RestoreNext);
                return;
            }
        }
        if (openProjectStillOpening(m_frame) || !m_frame->CloseProject()) {
            m_frame->DropClaim();
            failure = QStringLiteral("the open project could not be closed.");
        } else {
            run.step = Step::Open;
        }
        break;
    case Step::Open:
        if (!m_frame->m_Project.filePath.isEmpty() && !samePath(m_frame->m_Project.filePath, run.project)) {
            run.step = Step::CloseOpen;   // another project was opened meanwhile
            break;
        }
        if (m_frame->m_Project.filePath.isEmpty())
            m_frame->OpenProject(run.project);
        if (m_frame->m_Project.filePath != run.project) {
            failure = QStringLiteral("its project could not be opened.");
        } else {
            run.reopened = true;
            run.step = Step::Documents;
        }
        break;
    case Step::Documents:
        break;
    }
    if (!failure.isEmpty()) {
        for (size_t i : run.toOpen)
            KeepAsideCopy(run, run.pending[i], failure);
        run.toOpen.clear();
        run.step = Step::Documents;
        emit projectNotReopened();
    }
    QTimer::singleShot(0, this, &CRecoveryManager::RestoreNext);
}

void CRecoveryManager::RestoreNext()
{
    if (!m_restore)
        return;
    RestoreRun& run = *m_restore;
    if (run.step != RestoreRun::Step::Documents) {
        ProjectStep(run);
        return;
    }
    if (run.reopened && !run.reopenSaid) {
        run.reopenSaid = true;
        emit projectReopened();
        QTimer::singleShot(0, this, &CRecoveryManager::RestoreNext);
        return;
    }
    if (!run.toOpen.empty()) {
        // The documents behind the one on the screen wait while its text is
        // laid out and highlighted: one opened in the same turn as a step of
        // those kept the window from answering for both. They wait a while
        // at most.
        if (run.shown && ShownWorksInSteps(run)) {
            QTimer::singleShot(kGiveWayPollMs, this, &CRecoveryManager::RestoreNext);
            return;
        }
        const size_t i = run.toOpen.front();
        const std::shared_ptr<Extracted> files = run.extracted[i];
        if (!files->done.load(std::memory_order_acquire)) {
            // Its files are still being written out: the window answers meanwhile.
            QTimer::singleShot(5, this, &CRecoveryManager::RestoreNext);
            return;
        }
        run.toOpen.pop_front();
        RestoreOne(run, run.pending[i], *files);
        if (!run.shown)
            PutShownFirst(run, false);   // the one meant to be shown did not open
    }
    if (!run.toOpen.empty()) {
        QTimer::singleShot(0, this, &CRecoveryManager::RestoreNext);
        return;
    }
    if (!run.stateQueued) {
        // Each restored document's work was copied into this session as it
        // opened; the old copies go once those copies are written, on the
        // writer thread after them, while the window answers.
        run.stateQueued = true;
        if (run.answer == RecoveryAnswer::Restore)
            QueueState();
        QueueOldCopiesRemoval(run);
    }
    if (!m_writer.waitForDone(0)) {
        QTimer::singleShot(10, this, &CRecoveryManager::RestoreNext);
        return;
    }
    m_frame->SetRestoringDocuments(false);
    const std::unique_ptr<RestoreRun> done = std::move(m_restore);
    SayOfferEnd(*done);
}

bool CRecoveryManager::ShownWorksInSteps(RestoreRun& run)
{
    const DocumentView* view = run.shown->ActiveView();
    if (!view || !view->WorksInSteps()) {
        run.givingWay.invalidate();
        return false;
    }
    if (!run.givingWay.isValid())
        run.givingWay.start();
    return !run.givingWay.hasExpired(kGivesWayMs);
}

void CRecoveryManager::QueueOldCopiesRemoval(RestoreRun& run)
{
    if (!run.plain.isEmpty())
        run.notes << QStringLiteral("Not restored (not ticked): %1.\r\nThe text is kept as plain files in %2")
                         .arg(titles(run.plain), QDir::toNativeSeparators(m_store->KeptAsideFolder()));
    if (!run.later.isEmpty())
        run.notes << QStringLiteral("Of another project, offered again at the next start: %1.").arg(titles(run.later));
    for (DeadSession& s : run.dead) {
        for (auto& c : s.copies) {
            if (run.answer == RecoveryAnswer::Discard && c.whole && !restorable(c)) {
                // Not the writer's to discard unseen: a copy whose project is gone is kept.
                run.problems << QStringLiteral("\"%1\" belongs to a project or file that is gone.").arg(c.copy.title);
                m_store->KeepAside(c.file);
                c.whole = false;
                c.file.clear();
                continue;
            }
            if (!c.whole && !c.file.isEmpty())
                run.problems
                    << QStringLiteral("%1 could not be read (%2).").arg(QFileInfo(c.file).fileName(), c.error);
        }
    }
    // The writer thread takes the jobs in turn: the restored work is safe in
    // this session's copies before the old ones go. The run outlives the job:
    // it ends only once the writer is idle.
    m_writer.start([store = m_store.get(), run = &run] {
        // The copies' files written out for the documents to open.
        if (!run->scratch.isEmpty())
            QDir(run->scratch).removeRecursively();
        // Restored, discarded or kept as plain files: the copy goes. One
        // left where it is (another project's) keeps its session folder.
        for (const DeadSession& s : run->dead)
            store->Discard(s);
        // A copy kept aside goes once it is restored, or discarded after it
        // was seen again (its text stays beside it as files).
        for (const auto& c : run->aside)
            if (c.whole && !c.file.isEmpty())
                QFile::remove(c.file);
        store->ReleaseKeptAside();
    });
}

void CRecoveryManager::SayOfferEnd(const RestoreRun& run)
{
    if (!run.problems.isEmpty())
        tw::ui::messageBox(m_frame,
                           run.problems.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\nThe copies are kept in ") +
                               QDir::toNativeSeparators(m_store->KeptAsideFolder()),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    if (!run.notes.isEmpty())
        tw::ui::messageBox(m_frame, run.notes.join(QStringLiteral("\r\n\r\n")), QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
}

void CRecoveryManager::KeepAsideCopy(RestoreRun& run, Pending& p, const QString& why)
{
    tw::recovery::FoundCopy& c = *p.copy;
    run.problems << QStringLiteral("\"%1\" could not be restored: %2").arg(c.copy.title, why);
    if (!p.keptAside)
        m_store->KeepAside(c.file);
    c.whole = false;   // neither restored nor to be deleted
    c.file.clear();
}

bool CRecoveryManager::RestoreCopies(RestoreRun& run)
{
    // One project is restored: that of the newest ticked copy. Another
    // project's copies stay offered, so that no restored document is ever
    // saved by a project switch before the writer has seen it.
    const Pending* newest = nullptr;
    for (const Pending& p : run.pending)
        if (p.chosen && restorable(*p.copy) && (!newest || p.copy->copy.savedAtMs > newest->copy->copy.savedAtMs))
            newest = &p;
    const QString project = newest ? newest->copy->copy.projectPath : QString();
    run.project = project;
    run.scratch = m_store->SessionFolder() + QStringLiteral("/restoring");
    for (size_t i = 0; i < run.pending.size(); ++i) {
        Pending& p = run.pending[i];
        tw::recovery::FoundCopy& c = *p.copy;
        if (!c.whole)
            continue;
        if (!restorable(c)) {
            KeepAsideCopy(run, p, QStringLiteral("its project or its file is gone."));
            continue;
        }
        if (!p.chosen) {
            // Not wanted back: its text stays the writer's, as plain files
            // (a copy kept aside before has them already).
            QString error;
            if (!p.keptAside && m_store->KeepReadable(c.copy, c.copy.savedAtMs, &error).isEmpty()) {
                KeepAsideCopy(run, p, QStringLiteral("its text could not be written as plain files (%1).").arg(error));
                continue;
            }
            run.plain << c.copy.title;
            continue;
        }
        if (!samePath(c.copy.projectPath, project)) {
            run.later << c.copy.title;
            c.whole = false;   // stays where it is, offered at the next start
            c.file.clear();
            continue;
        }
        run.toOpen.push_back(i);
    }
    if (run.toOpen.empty())
        return false;
    const bool switching = m_frame->m_Project.filePath != project;
    // A project switch closes every tab; the one shown at the end opens first.
    PutShownFirst(run, switching);
    // The copies' files are written out on the writer thread, in the order
    // they open, while the project opens.
    for (size_t i : run.toOpen)
        QueueExtract(run, i);
    if (!switching)
        return false;
    // The project is claimed and opened in steps of their own (RestoreNext),
    // so that the key that chose the restore is answered first.
    run.step = RestoreRun::Step::Claim;
    return true;
}

void CRecoveryManager::PutShownFirst(RestoreRun& run, bool noneOpen)
{
    // The last document to open a tab of its own ends up on the screen.
    for (auto it = run.toOpen.rbegin(); it != run.toOpen.rend(); ++it) {
        const tw::recovery::FoundCopy& c = *run.pending[*it].copy;
        if (noneOpen || olderThanItsFile(c) || !m_frame->FindOpenDocument(c.copy.documentPath)) {
            const size_t shown = *it;
            run.toOpen.erase(std::next(it).base());
            run.toOpen.push_front(shown);
            return;
        }
    }
}

void CRecoveryManager::QueueExtract(RestoreRun& run, size_t i)
{
    auto files = std::make_shared<Extracted>();
    run.extracted[i] = files;
    const tw::recovery::FoundCopy& c = *run.pending[i].copy;
    // The run outlives the job: it ends only once the writer is idle.
    m_writer.start([copy = &c.copy, folder = run.scratch + QLatin1Char('/') + QFileInfo(c.file).completeBaseName(),
                    files] {
        files->main = RecoveryStore::ExtractCopy(*copy, folder, QStringLiteral("recovered"), &files->error);
        files->done.store(true, std::memory_order_release);
    });
}

bool CRecoveryManager::RestoreOne(RestoreRun& run, Pending& p, const Extracted& files)
{
    tw::recovery::FoundCopy& c = *p.copy;
    // The writer may have left the project meanwhile: the copy stays offered.
    if (!samePath(m_frame->m_Project.filePath, run.project)) {
        KeepAsideCopy(run, p, QStringLiteral("its project was closed before it was opened."));
        return false;
    }
    // A copy older than its file never goes into it: it opens as a new
    // document beside it, and the saved file stays as it is.
    QString target = c.copy.documentPath;
    const bool beside = olderThanItsFile(c);
    if (beside) {
        target = m_frame->AddProjectItemBeside(c.copy.documentPath, c.copy.kind,
                                               c.copy.title + QStringLiteral(" (recovered)"));
        if (target.isEmpty()) {
            KeepAsideCopy(run, p, QStringLiteral("no new document could be made for it."));
            return false;
        }
    } else if (m_frame->Model().FindItemId(target) == 0) {
        // Its record went with a project file that could not be written
        // before the program ended: listed again where its kind is kept, or
        // the writer is told where its file is.
        const QString title = c.copy.title.isEmpty() ? m_frame->Model().FoundFileTitle(target) : c.copy.title;
        const QString folder = m_frame->ListDocumentInProject(target, c.copy.kind, title);
        run.notes << (folder.isEmpty()
                          ? QStringLiteral("\"%1\" is not in the project's tree; its file is:\r\n%2")
                                .arg(title, QDir::toNativeSeparators(target))
                          : QStringLiteral("\"%1\" was missing from the project's tree (the project file could not be "
                                           "written before the program ended): it is listed again in the folder \"%2\".")
                                .arg(title, folder));
    }
    QString error = files.error;
    const QString& main = files.main;
    CChildFrame* child = m_frame->FindOpenDocument(target);
    const bool opens = !child;
    bool restored = false;
    if (!child && !main.isEmpty()) {
        // A view that can opens straight from the copy: the document's own
        // file is not read first. Behind the document on the screen, it is
        // neither shown nor laid out now.
        m_frame->SetOpenSource(target, main);
        m_frame->SetOpenBehind(run.shown);
        if (m_frame->OpenDocumentWindow(target, c.copy.kind))
            child = m_frame->FindOpenDocument(target);
        restored = child && m_frame->OpenSourceTaken();
        m_frame->SetOpenSource(QString(), QString());
    }
    if (!child && m_frame->OpenDocumentWindow(target, c.copy.kind))
        child = m_frame->FindOpenDocument(target);
    m_frame->SetOpenBehind(nullptr);
    if (opens && child && !run.shown)
        run.shown = child;
    DocumentView* view = child ? child->ActiveView() : nullptr;
    bool ok = false;
    if (!view)
        KeepAsideCopy(run, p, QStringLiteral("the document could not be opened."));
    else if (main.isEmpty() || (!restored && !view->RestoreRecoveryCopy(main, &error)))
        KeepAsideCopy(run, p, error);
    else
        ok = true;
    if (ok) {
        // The restored work is copied into this session as it is (the
        // document holds nothing else yet).
        Copy copy;
        copy.kind = view->DocumentKind() ? view->DocumentKind() : c.copy.kind;
        copy.title = fullTitle(m_frame, target, child->Document());
        copy.documentPath = target;
        copy.projectPath = m_frame->m_Project.filePath;
        copy.savedAtMs = QDateTime::currentMSecsSinceEpoch();
        copy.files = std::move(c.copy.files);
        const QString key = RecoveryStore::KeyFor(target);
        m_written.insert(key);
        QueueWrite(key, std::move(copy));
    }
    if (ok && beside)
        run.notes << QStringLiteral("\"%1\" was saved after its copy was taken: the copy opens as the new document "
                                    "\"%1 (recovered)\", and the saved file is as it was.")
                         .arg(c.copy.title);
    // Its files go with the scratch folder once all are open.
    return ok;
}

// --- closing what cannot be saved ----------------------------------------------

bool CRecoveryManager::KeepCopyNow(CChildFrame* child, QString* error)
{
    DocumentView* view = child->ActiveView();
    ShellDocument* doc = child->Document();
    if (!view || !doc || (!m_store->HasSession() && !Start())) {
        if (error)
            *error = QStringLiteral("the recovery folder could not be made: ") + m_store->Root();
        return false;
    }
    const QString path = view->DocumentPath().isEmpty() ? doc->Path() : view->DocumentPath();
    const QString key = RecoveryStore::KeyFor(path);
    Copy copy;
    if (key.isEmpty() || !view->CaptureRecoveryCopy(copy.files) || copy.files.empty()) {
        if (error)
            *error = QStringLiteral("this kind of document keeps no recovery copies.");
        return false;
    }
    copy.kind = view->DocumentKind() ? view->DocumentKind() : doc->Kind();
    copy.title = fullTitle(m_frame, path, doc);
    copy.documentPath = path;
    copy.projectPath = m_frame->m_Project.filePath;
    copy.savedAtMs = QDateTime::currentMSecsSinceEpoch();
    // A write of this document queued by a round lands first, then this one.
    WaitForWrites();
    if (!tw::recovery::finishCopy(copy, error) || !m_store->WriteCopy(key, copy, error))
        return false;
    m_written.insert(key);
    return true;
}

bool CRecoveryManager::CloseWithoutSaving(CChildFrame* child, const QString& reason)
{
    QPointer<CChildFrame> guard(child);
    ShellDocument* doc = child->Document();
    DocumentView* view = child->ActiveView();
    const QString path = view && !view->DocumentPath().isEmpty() ? view->DocumentPath() : doc ? doc->Path() : QString();
    const QString title = fullTitle(m_frame, path, doc);
    const QString key = RecoveryStore::KeyFor(path);
    QString error;
    const bool kept = KeepCopyNow(child, &error);
    const QString failed =
        QStringLiteral("\"%1\" could not be saved, so your changes are not in its file:\r\n%2%3\r\n\r\n")
            .arg(title, QDir::toNativeSeparators(path), reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason);
    const QString text =
        failed +
        (kept ? QStringLiteral("A recovery copy of the changes is kept: the next start offers it back.\r\n\r\n"
                               "Close without saving: closes the window; the recovery copy stays.\r\n"
                               "Cancel: keeps the window open, so that you can try again or export the changes.")
              : QStringLiteral("No recovery copy could be kept either: %1\r\n\r\n"
                               "Close without saving: closes the window, and the changes are lost.\r\n"
                               "Cancel: keeps the window open, so that you can try again or export the changes.")
                    .arg(error));
    const int answer = tw::ui::messageBox(m_frame, text, QString(),
                                          tw::ui::MB_OKCANCEL | tw::ui::MB_ICONWARNING | tw::ui::MB_DEFBUTTON2,
                                          {QStringLiteral("Close without saving"), QStringLiteral("Cancel")});
    if (answer != tw::ui::IDOK || !guard)
        return false;
    if (kept)
        m_closedUnsaved.insert(key);
    return true;
}

bool CRecoveryManager::CloseProjectWithoutSaving(const QString& reason)
{
    const QString path = m_frame->m_Project.filePath;
    if (path.isEmpty())
        return true;
    // The tree as it is now, as a plain project file the writer can put back.
    Copy copy;
    copy.title = QFileInfo(path).completeBaseName();
    tw::ArchiveWriter ar;
    m_frame->Model().Write(ar);
    copy.files = {{QLatin1Char('.') + QFileInfo(path).suffix(), ar.take()}};
    QString error;
    const QString folder = m_store->KeepReadable(copy, QDateTime::currentMSecsSinceEpoch(), &error);
    const QString kept =
        folder.isEmpty()
            ? QStringLiteral("No copy of it could be kept either: %1").arg(error)
            : QStringLiteral("A copy of it with the project's tree as it is now is kept in:\r\n%1")
                  .arg(QDir::toNativeSeparators(folder));
    const QString text =
        QStringLiteral("The project file could not be saved: %1%2\r\n\r\n%3\r\n\r\n"
                       "Close without saving: closes the project; its file keeps the tree it was last saved with "
                       "(the documents keep what was saved in them).\r\n"
                       "Cancel: keeps the project open.")
            .arg(QDir::toNativeSeparators(path), reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason,
                 kept);
    return tw::ui::messageBox(m_frame, text, QString(),
                              tw::ui::MB_OKCANCEL | tw::ui::MB_ICONWARNING | tw::ui::MB_DEFBUTTON2,
                              {QStringLiteral("Close without saving"), QStringLiteral("Cancel")}) == tw::ui::IDOK;
}

void CRecoveryManager::InstallCloseQuestions()
{
    QPointer<CRecoveryManager> self(this);
    m_frame->TabHost()->SetUnsavedCloseQuestion([self](CChildFrame* child, const QString& reason) {
        return self && self->CloseWithoutSaving(child, reason);
    });
    m_frame->SetUnsavedProjectQuestion(
        [self](const QString& reason) { return self && self->CloseProjectWithoutSaving(reason); });
}

void CRecoveryManager::Finish()
{
    m_timer->stop();
    if (!m_store->HasSession())
        return;
    // A document that could not be saved keeps its copy: the next start offers it.
    const int unsaved = AutosaveNow();
    WaitForWrites();
    if (unsaved > 0 || !m_closedUnsaved.empty())
        m_store->KeepSessionForNextStart();
    else
        m_store->EndSession();
}
