#pragma once
// Keeps a crash, a power cut or a killed program from costing more than a few
// minutes of work. Every five minutes (setting "Settings/RecoverySeconds")
// each modified open document hands over its unsaved content (window thread:
// texts are copied, pictures only shared) and a writer thread encodes and
// stores it as a recovery copy in the per-user recovery folder; the real
// files are not touched. A save removes the document's copy at once. The project file itself is kept current by the
// frame's ProjectKeeper, which each round also asks. When the desktop session ends, the copies are written at once and
// the open project and documents recorded, so that the session can start the
// program again with them. A clean exit removes the copies; after an unclean
// one the next start offers them.
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include "app/RecoveryDlg.h"
#include "project/RecoveryStore.h"

class CChildFrame;
class CMainFrame;
class QSessionManager;
class QTimer;

class CRecoveryManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 5 * 60 * 1000;
    // The interval in seconds from the setting (5 s to one hour; default five minutes).
    static int IntervalMs();
    static constexpr int kOpenWaitMs = 120 * 1000;

    // root: the recovery folder (empty for the per-user default).
    explicit CRecoveryManager(CMainFrame* frame, const QString& root = QString());
    ~CRecoveryManager() override;

    // Begins this program's session, starts the interval and listens to the
    // desktop session (once: a session begun stays). False (nothing is kept)
    // when the folder cannot be made.
    bool Start();
    tw::recovery::RecoveryStore& Store() { return *m_store; }
    QTimer* Timer() const { return m_timer; }

    // Takes the content of every modified open document (and of an in-place
    // editor still open) now and queues the writing of the copies; copies of
    // documents that are no longer modified go, but those of documents
    // closed without saving stay. Returns the number of documents taken.
    int AutosaveNow();
    // The round of the interval: the same as AutosaveNow, but the documents
    // are taken one a turn of the event loop (the first at once), so that the
    // window never waits for more than one document's content. Each document
    // is taken as it is when its turn comes; one closed before its turn is
    // left out. Nothing happens while a round is still running.
    void StartRound();
    bool RoundRunning() const { return m_round != nullptr; }
    // Waits until the queued writes are done; false on a time-out.
    bool WaitForWrites(int timeoutMs = -1);
    // The last write failure ("" when the last writes worked).
    QString LastError() const;

    // After an unclean exit: offers the documents of the sessions that ended
    // without cleaning up, and the copies kept aside at earlier starts, each
    // ticked when its copy is newer than its file. Restore opens the project
    // of the newest ticked copy and shows each ticked document of it with the
    // recovered content, modified and not saved; a copy older than its file
    // opens as a new document beside it, so the saved file stays as it is.
    // Ticked copies of other projects stay offered (nothing the writer has
    // not seen is ever saved by a project switch); unticked ones are kept as
    // plain files in "Kept aside". A copy that cannot be restored is kept
    // aside, also as readable files, and offered again at the next start
    // until it is restored or discarded. Returns true when a project is
    // reopened this way: it is claimed and opened at turns of the event loop
    // of their own, after the answer (projectNotReopened when it cannot be).
    bool OfferRecovery();
    // The answer to the offer is still being carried out: the restored
    // documents are opening, one a turn of the event loop (the copies they
    // came from go once all are open and copied again), or the discarded
    // copies are going on the writer thread.
    bool IsRestoring() const { return m_restore != nullptr; }
    // A program started by the desktop session: the project and documents it
    // recorded are opened again. True when a project was opened.
    bool RestoreSessionState();

    // The desktop session ends or saves its state.
    void OnCommitDataRequest(QSessionManager& manager);
    void OnSaveStateRequest(QSessionManager& manager);

    // The program ends. Documents still modified (a save that failed), and
    // those closed without saving, keep their copies for the next start;
    // otherwise the session folder goes.
    void Finish();

    // Asked by whoever closes a window whose document could not be written:
    // keeps a recovery copy of it now and asks whether to close without
    // saving (the copy stays and the next start offers it) or to keep the
    // window; the question says why the save failed. True to close.
    bool CloseWithoutSaving(CChildFrame* child, const QString& reason);
    // The same for the project file when the main window or the project
    // closes: its tree is kept as a plain file in "Kept aside". True to close.
    bool CloseProjectWithoutSaving(const QString& reason);
    // Installs both questions on the frame's close paths.
    void InstallCloseQuestions();

    // The offer's dialog; tests answer it (and may change the rows' ticks).
    using ChoiceHook = std::function<RecoveryAnswer(std::vector<RecoveryRow>&)>;
    static void SetChoiceHook(ChoiceHook hook);

    // "Text", "Note", "AI Chat", ... for a project kind.
    static QString KindName(int kind);

signals:
    // OfferRecovery opened the project of the restored work; said at a turn
    // of the event loop of its own, before its documents open.
    void projectReopened();
    // OfferRecovery said it would reopen the project of the restored work,
    // but the project could not be claimed, the open one closed or it opened.
    void projectNotReopened();

private:
    tw::recovery::SessionState CurrentState() const;
    void WriteSessionEnd(QSessionManager& manager);
    // Takes the child's copy (taken at `now`) when it has unsaved work and
    // queues its write; live gets its key.
    bool TakeCopy(CChildFrame* child, qint64 now, std::set<QString>& live);
    // The copies of documents not taken by the round (live) go, of those
    // there were when it began (before; null: all), and the open documents
    // are recorded.
    void EndRound(const std::set<QString>& live, const std::set<QString>* before);
    struct Round;
    void RoundStep();
    void QueueWrite(const QString& key, tw::recovery::Copy copy);
    void QueueRemove(const QString& key);
    void QueueState();
    void ReportWriteFailure(const QString& error);
    // crashed: the copies include some a crash left behind (the offer says so).
    RecoveryAnswer Ask(std::vector<RecoveryRow>& rows, bool crashed);
    // A copy offered; keptAside when it already lies in "Kept aside".
    struct Pending {
        tw::recovery::FoundCopy* copy;
        bool keptAside;
        bool chosen = false;
    };
    // An offer being answered: the copies found, what is said afterwards and
    // the documents still to open.
    struct RestoreRun;
    struct Extracted;
    // Restores the chosen copies of one project: queues the steps that
    // reopen its project (RestoreNext) and the documents to open, their
    // copies' files written out meanwhile on the writer thread; problems and
    // notes are said to the writer afterwards. A copy left out of the restore
    // is marked (whole cleared) so that it stays where it is. True when the
    // project is to be reopened.
    bool RestoreCopies(RestoreRun& run);
    // Moves the document that will be on the screen at the end (the last to
    // open a tab of its own) to the front: the others open behind it.
    // noneOpen: no document is open (the project is switched).
    void PutShownFirst(RestoreRun& run, bool noneOpen);
    void QueueExtract(RestoreRun& run, size_t i);
    // Opens the next queued document with its recovered content, once its
    // files are written out; the offer ends after the last.
    void RestoreNext();
    bool RestoreOne(RestoreRun& run, Pending& p, const Extracted& files);
    // The restored document on the screen still lays out or highlights its
    // text in steps: the next one waits, kGivesWayMs in a row at most (a
    // close asked for meanwhile waits for the restore's end).
    bool ShownWorksInSteps(RestoreRun& run);
    static constexpr int kGiveWayPollMs = 5, kGivesWayMs = 3000;
    // How long the restore's first step waits after the offer is answered,
    // so that the window answers the key first: a frame.
    static constexpr int kAnswerFirstMs = 16;
    // The copy could not be restored: said afterwards and kept aside.
    void KeepAsideCopy(RestoreRun& run, Pending& p, const QString& why);
    // What is to be said is gathered, and the old copies (and the files
    // written out for the documents to open) go on the writer thread, after
    // the writes queued before.
    void QueueOldCopiesRemoval(RestoreRun& run);
    // Says the problems and notes of an offer whose old copies are gone.
    void SayOfferEnd(const RestoreRun& run);
    // A save wrote the document's file: its copy goes at once.
    void OnDocumentSaved(const QString& path);
    // Takes and writes a copy of the child's document now, on this thread.
    bool KeepCopyNow(CChildFrame* child, QString* error);
    // One step of reopening the restored work's project: claiming it, closing
    // the open one once that has finished opening (the window works
    // meanwhile) or opening it. A project that cannot be reopened keeps its
    // copies aside and is said (projectNotReopened).
    void ProjectStep(RestoreRun& run);

    CMainFrame* m_frame;
    std::unique_ptr<tw::recovery::RecoveryStore> m_store;
    QTimer* m_timer = nullptr;
    QTimer* m_stepTimer = nullptr;   // a round's next document
    QThreadPool m_writer;
    std::set<QString> m_written;   // keys with a copy on disk (or queued)
    std::set<QString> m_closedUnsaved;   // keys of documents closed without saving: their copies stay
    mutable std::shared_ptr<struct RecoveryErrors> m_errors;
    bool m_failureShown = false;
    std::unique_ptr<RestoreRun> m_restore;
    std::unique_ptr<Round> m_round;   // a round taking a document a turn
};
