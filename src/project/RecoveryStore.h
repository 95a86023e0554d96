#pragma once
// The per-user recovery folder. Each running program has a session folder of
// its own, held by a lock file while it runs; its recovery copies and the
// record of what is open live there. A clean exit removes the folder. A
// session folder whose lock nobody holds belongs to a program that ended
// without cleaning up (a crash, a power cut, a killed process): the next start
// finds it and offers its copies. Copies that cannot be read are moved into
// "Kept aside" and never deleted.
//
// Writing copies and states may run on any thread; starting, finding and
// ending sessions belong to the window thread.
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "project/RecoveryCopy.h"

class QLockFile;

namespace tw::recovery {

// A copy found in the folder of a session that ended without cleaning up.
struct FoundCopy {
    QString file;     // the copy's own file
    bool whole = false;
    QString error;    // why it could not be read
    Copy copy;
};

struct DeadSession {
    QString folder;
    // Its program ended knowing it left these copies (it kept them on
    // purpose, or an offer of them was put off): no crash left it behind.
    bool endedKnowingly = false;
    bool hasState = false;
    SessionState state;
    std::vector<FoundCopy> copies;
};

class RecoveryStore {
public:
    // The folder holding the session folders; DefaultRoot() unless given.
    explicit RecoveryStore(QString root = QString());
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // "<per-user data folder>/Recovery".
    static QString DefaultRoot();
    // Tests (and only tests) move the default. An empty value restores it.
    static void SetDefaultRootForTesting(const QString& folder);
    QString Root() const { return m_root; }

    // Makes this program's session folder and locks it. False with the reason.
    bool BeginSession(QString* error);
    bool HasSession() const { return !m_session.isEmpty(); }
    QString SessionFolder() const { return m_session; }

    // The name a document's copy is kept under (from its file path).
    static QString KeyFor(const QString& documentPath);
    // Through the atomic save: a copy is either the old one or the new one.
    bool WriteCopy(const QString& key, const Copy& copy, QString* error) const;
    bool RemoveCopy(const QString& key) const;
    QStringList CopyKeys() const;
    bool WriteState(const SessionState& state, QString* error) const;

    // Sessions of programs that ended without cleaning up, oldest first. Each
    // is locked by this program until Discard or Release: two programs
    // starting together never offer the same copies.
    std::vector<DeadSession> FindDeadSessions();
    // Removes a dead session's state and the copies that were read whole;
    // damaged copies are kept aside first. Then the folder goes when empty.
    void Discard(const DeadSession& session);
    // Moves one copy file into "Kept aside" under a name that is not taken.
    // A whole copy is also written out there as the document's own files, in
    // a folder named after its time and title, so that its text can be opened
    // with any program whatever becomes of the copy.
    QString KeepAside(const QString& copyFile) const;
    // Writes a copy's files into "Kept aside" as plain files, in a folder
    // named after the time it was taken and its title; returns the folder, or
    // "" with the reason. Nothing is offered from it: it is the writer's.
    QString KeepReadable(const Copy& copy, qint64 takenAtMs, QString* error) const;
    // The whole copies kept aside at earlier starts (offered again until they
    // are restored or discarded), oldest first. The folder is locked by this
    // program until ReleaseKeptAside: two programs starting together never
    // offer the same copies. Damaged copies stay where they are, unlisted.
    std::vector<FoundCopy> TakeKeptAside();
    void ReleaseKeptAside();
    QString KeptAsideFolder() const;
    // Gives a dead session back untouched (the next start offers it again).
    void Release(const DeadSession& session);
    // The same, marking it as seen: the next offer knows no crash left it.
    void PutOff(const DeadSession& session);

    // Writes a copy's files into folder as <base><suffix>; returns the path of
    // the main file, or "" with the reason.
    static QString ExtractCopy(const Copy& copy, const QString& folder, const QString& base, QString* error);

    // The record the desktop session restarts the program with.
    bool WriteRestartState(const QString& sessionId, const SessionState& state, QString* error) const;
    bool ReadRestartState(const QString& sessionId, SessionState& state) const;

    // A clean exit: the session folder and its copies go.
    void EndSession();
    // Ends the session but keeps its copies for the next start to offer (used
    // when documents could not be saved at exit, and by tests for a crash).
    void AbandonSession();
    // Ends the session keeping its copies on purpose (documents that could not
    // be saved at exit): the next start offers them as kept, not as a crash's.
    void KeepSessionForNextStart();

private:
    QString m_root;
    QString m_session;
    std::unique_ptr<QLockFile> m_lock;
    std::vector<std::unique_ptr<QLockFile>> m_deadLocks;
    std::unique_ptr<QLockFile> m_asideLock;
};

} // namespace tw::recovery
