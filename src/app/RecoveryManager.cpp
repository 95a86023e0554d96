#include "app/RecoveryManager.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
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
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

using tw::recovery::Copy;
using tw::recovery::DeadSession;
using tw::recovery::RecoveryStore;
using tw::recovery::SessionState;

// The writer thread's failures, read on the window thread.
struct RecoveryErrors {
    std::mutex m;
    QString last;
};

namespace {

CRecoveryManager::ChoiceHook& choiceHook()
{
    static CRecoveryManager::ChoiceHook hook;
    return hook;
}

QString localTime(qint64 ms)
{
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(), QLocale::ShortFormat);
}

} // namespace

CRecoveryManager::CRecoveryManager(CMainFrame* frame, const QString& root)
    : QObject(frame), m_frame(frame), m_store(std::make_unique<RecoveryStore>(root)),
      m_errors(std::make_shared<RecoveryErrors>())
{
    m_writer.setMaxThreadCount(1);   // one writer: a removal never overtakes the write before it
    m_timer = new QTimer(this);
    m_timer->setInterval(IntervalMs());
    connect(m_timer, &QTimer::timeout, this, [this] { AutosaveNow(); });
}

CRecoveryManager::~CRecoveryManager()
{
    m_writer.waitForDone();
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
    if (!m_store->HasSession())
        return 0;
    if (CProjectKeeper* keeper = m_frame->Keeper())
        keeper->WriteNow();
    std::set<QString> live;
    int taken = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (CChildFrame* child : m_frame->TabHost()->Children()) {
        DocumentView* view = child->ActiveView();
        ShellDocument* doc = child->Document();
        if (!view || !doc)
            continue;
        const QString path = view->DocumentPath().isEmpty() ? doc->Path() : view->DocumentPath();
        const QString key = RecoveryStore::KeyFor(path);
        if (key.isEmpty() || live.count(key))
            continue;
        if (!view->IsModified())
            continue;
        Copy copy;
        if (!view->CaptureRecoveryCopy(copy.files) || copy.files.empty())
            continue;
        copy.kind = view->DocumentKind() ? view->DocumentKind() : doc->Kind();
        copy.title = doc->Title();
        copy.documentPath = path;
        copy.projectPath = m_frame->m_Project.filePath;
        copy.savedAtMs = now;
        live.insert(key);
        QueueWrite(key, std::move(copy));
        ++taken;
    }
    // Saved or closed since the last round: the real file holds the work now.
    for (auto it = m_written.begin(); it != m_written.end();) {
        if (!live.count(*it)) {
            QueueRemove(*it);
            it = m_written.erase(it);
        } else {
            ++it;
        }
    }
    m_written.insert(live.begin(), live.end());
    QueueState();
    return taken;
}

void CRecoveryManager::QueueWrite(const QString& key, Copy copy)
{
    RecoveryStore* store = m_store.get();
    auto errors = m_errors;
    QPointer<CRecoveryManager> self(this);
    m_writer.start([store, key, copy = std::move(copy), errors, self]() mutable {
        QString error;
        // The pictures of a board or sheet are encoded here, off the window thread.
        const bool ok = tw::recovery::finishCopy(copy, &error) && store->WriteCopy(key, copy, &error);
        std::lock_guard g(errors->m);
        errors->last = ok ? QString() : error;
        if (!ok)
            QMetaObject::invokeMethod(self, [self, error] { if (self) self->ReportWriteFailure(error); },
                                      Qt::QueuedConnection);
    });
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

RecoveryAnswer CRecoveryManager::Ask(const std::vector<RecoveryRow>& rows)
{
    if (choiceHook())
        return choiceHook()(rows);
    CRecoveryDlg dlg(rows, m_frame);
    dlg.exec();
    return dlg.Answer();
}

namespace {

// A whole copy whose project and file are still there.
bool restorable(const tw::recovery::FoundCopy& c)
{
    return c.whole && QFileInfo(c.copy.projectPath).isFile() && QFileInfo(c.copy.documentPath).isFile();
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
    if (!restorable(c)) {
        row.note = keptAside ? QStringLiteral("Its project or file is gone: its text is kept aside as files")
                             : QStringLiteral("Its project or file is gone: it will be kept aside");
        row.restorable = false;
    } else if (QFileInfo(c.copy.documentPath).lastModified().toMSecsSinceEpoch() > c.copy.savedAtMs) {
        row.note = QStringLiteral("The file was saved after this copy");
    } else if (keptAside) {
        row.note = QStringLiteral("Kept aside at an earlier start");
    }
    return row;
}

} // namespace

bool CRecoveryManager::OfferRecovery()
{
    std::vector<DeadSession> dead = m_store->FindDeadSessions();
    // Copies an earlier start kept aside are offered again until restored or discarded.
    std::vector<tw::recovery::FoundCopy> aside = m_store->TakeKeptAside();
    std::vector<RecoveryRow> rows;
    for (const DeadSession& s : dead)
        for (const auto& c : s.copies)
            rows.push_back(rowFor(c, false));
    for (const auto& c : aside)
        rows.push_back(rowFor(c, true));
    if (rows.empty()) {
        // Nothing unsaved was left behind: the old sessions simply go.
        for (const DeadSession& s : dead)
            m_store->Discard(s);
        m_store->ReleaseKeptAside();
        return false;
    }
    // The restored work is copied into this run's session (made now when
    // the start has not made it yet).
    Start();
    const RecoveryAnswer answer = Ask(rows);
    if (answer == RecoveryAnswer::Later) {
        for (const DeadSession& s : dead)
            m_store->Release(s);
        m_store->ReleaseKeptAside();
        return false;
    }
    QStringList problems;
    bool reopened = false;
    if (answer == RecoveryAnswer::Restore) {
        std::vector<Pending> pending;
        for (DeadSession& s : dead)
            for (auto& c : s.copies)
                pending.push_back({&c, false});
        for (auto& c : aside)
            pending.push_back({&c, true});
        reopened = RestoreCopies(pending, problems);
        // The restored work is safe in this session's copies before the old ones go.
        AutosaveNow();
        WaitForWrites();
    }
    for (DeadSession& s : dead) {
        for (auto& c : s.copies) {
            if (answer == RecoveryAnswer::Discard && c.whole && !restorable(c)) {
                // Not the writer's to discard unseen: a copy whose project is gone is kept.
                problems << QStringLiteral("\"%1\" belongs to a project or file that is gone.").arg(c.copy.title);
                m_store->KeepAside(c.file);
                c.whole = false;
                c.file.clear();
                continue;
            }
            if (!c.whole && !c.file.isEmpty())
                problems << QStringLiteral("%1 could not be read (%2).").arg(QFileInfo(c.file).fileName(), c.error);
        }
        m_store->Discard(s);
    }
    // A copy kept aside goes once it is restored, or discarded after it was
    // seen again (its text stays beside it as files).
    for (const auto& c : aside)
        if (c.whole && !c.file.isEmpty())
            QFile::remove(c.file);
    m_store->ReleaseKeptAside();
    if (!problems.isEmpty())
        tw::ui::messageBox(m_frame,
                           problems.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\nThe copies are kept in ") +
                               QDir::toNativeSeparators(m_store->KeptAsideFolder()),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    return reopened;
}

bool CRecoveryManager::WaitForProjectOpen()
{
    if (!m_frame->IsProjectOpening())
        return true;
    // The open finishes once the language worker is free; the window keeps
    // working meanwhile.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!m_frame->IsProjectOpening())
            loop.quit();
    });
    QTimer::singleShot(kOpenWaitMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return !m_frame->IsProjectOpening();
}

bool CRecoveryManager::RestoreCopies(std::vector<Pending>& pending, QStringList& problems)
{
    // One project at a time, the project of the newest copy last, so that it
    // stays open; a project left for the next one saves its restored
    // documents as it closes, like any project switch.
    std::map<QString, qint64> newest;
    for (const Pending& p : pending)
        if (p.copy->whole)
            newest[p.copy->copy.projectPath] = std::max(newest[p.copy->copy.projectPath], p.copy->copy.savedAtMs);
    std::stable_sort(pending.begin(), pending.end(), [&](const Pending& a, const Pending& b) {
        const qint64 ta = a.copy->whole ? newest[a.copy->copy.projectPath] : 0;
        const qint64 tb = b.copy->whole ? newest[b.copy->copy.projectPath] : 0;
        return ta != tb ? ta < tb : a.copy->copy.projectPath < b.copy->copy.projectPath;
    });
    bool reopened = false;
    const QString scratch = m_store->SessionFolder() + QStringLiteral("/restoring");
    for (Pending& p : pending) {
        tw::recovery::FoundCopy& c = *p.copy;
        if (!c.whole)
            continue;
        auto keepAside = [&](const QString& why) {
            problems << QStringLiteral("\"%1\" could not be restored: %2").arg(c.copy.title, why);
            if (!p.keptAside)
                m_store->KeepAside(c.file);
            c.whole = false;   // neither restored nor to be deleted
            c.file.clear();
        };
        const QString project = c.copy.projectPath;
        if (!restorable(c)) {
            keepAside(QStringLiteral("its project or its file is gone."));
            continue;
        }
        if (m_frame->m_Project.filePath != project) {
            if (!m_frame->m_Project.filePath.isEmpty() && (!WaitForProjectOpen() || !m_frame->CloseProject())) {
                keepAside(QStringLiteral("the open project could not be closed."));
                continue;
            }
            m_frame->OpenProject(project);
            if (m_frame->m_Project.filePath != project) {
                keepAside(QStringLiteral("its project could not be opened."));
                continue;
            }
            reopened = true;
        }
        CChildFrame* child = m_frame->FindOpenDocument(c.copy.documentPath);
        if (!child && m_frame->OpenDocumentWindow(c.copy.documentPath, c.copy.kind))
            child = m_frame->FindOpenDocument(c.copy.documentPath);
        DocumentView* view = child ? child->ActiveView() : nullptr;
        if (!view) {
            keepAside(QStringLiteral("the document could not be opened."));
            continue;
        }
        QString error;
        const QString folder = scratch + QLatin1Char('/') + QFileInfo(c.file).completeBaseName();
        const QString main = RecoveryStore::ExtractCopy(c.copy, folder, QStringLiteral("recovered"), &error);
        if (main.isEmpty() || !view->RestoreRecoveryCopy(main, &error))
            keepAside(error);
        QDir(folder).removeRecursively();
    }
    QDir(scratch).removeRecursively();
    return reopened;
}

void CRecoveryManager::Finish()
{
    m_timer->stop();
    if (!m_store->HasSession())
        return;
    // A document that could not be saved keeps its copy: the next start offers it.
    const int unsaved = AutosaveNow();
    WaitForWrites();
    if (unsaved > 0)
        m_store->AbandonSession();
    else
        m_store->EndSession();
}
