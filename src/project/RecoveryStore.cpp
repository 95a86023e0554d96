/*
 * Keeps crash-recovery copies and the record of open documents in one locked folder per running
 * program. BeginSession makes and locks the folder, WriteCopy and WriteState fill it, and
 * EndSession removes it, while AbandonSession and KeepSessionForNextStart leave it behind. At a
 * later start FindDeadSessions locks such leftover folders and reads them, and the caller hands
 * each one back through Discard, PutOff or Release. Damaged copies go to the "Kept aside" folder,
 * which has a lock of its own. The lock members decide who may offer what, so a folder's lock has
 * to be held while its copies are on offer.
 */
#include "project/RecoveryStore.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QUuid>

#include "platform/FileIO.h"
#include "platform/LockFiles.h"

namespace tw::recovery {
namespace {

const QString kCopySuffix = QStringLiteral(".twrc");
const QString kStateName = QStringLiteral("state.twrs");
const QString kLockName = QStringLiteral("lock");
// In a session folder its program left on purpose (see DeadSession).
const QString kEndedName = QStringLiteral("ended");
const QString kSessionPrefix = QStringLiteral("session-");
const QString kKeptAside = QStringLiteral("Kept aside");
// A document's copy holds its whole text: a bound against a runaway file.
constexpr qint64 kMaxCopyBytes = qint64(1) << 30;

// The first 20 hex digits of the SHA-1 (80 bits) make a short name of fixed length. Paths and
// session ids can hold slashes or colons, which a file name cannot.
QString hashName(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

QString& testRoot()
{
    static QString root;
    return root;
}

// Every copy file in a folder, each read and checked (a damaged one with the
// reason), oldest first.
std::vector<FoundCopy> readCopies(const QString& folder)
{
    std::vector<FoundCopy> copies;
    std::string bytes;
    for (const QString& name : QDir(folder).entryList({QLatin1Char('*') + kCopySuffix}, QDir::Files, QDir::Name)) {
        FoundCopy c;
        c.file = folder + QLatin1Char('/') + name;
        QString reason;
        // A copy that fails to read or decode is still listed, with whole left false, so that
        // Discard can move it aside.
        if (!readWholeFile(c.file, bytes, kMaxCopyBytes, &reason, ReadFailure::CallerSays))
            c.error = reason;
        else
            c.whole = decodeCopy(bytes, c.copy, &c.error);
        copies.push_back(std::move(c));
    }
    // Entries with equal times stay in name order, because the listing was sorted by name and the
    // sort is stable. A copy that could not be read at all still has time 0 and comes first.
    std::stable_sort(copies.begin(), copies.end(), [](const FoundCopy& a, const FoundCopy& b) {
        return a.copy.savedAtMs < b.copy.savedAtMs;
    });
    return copies;
}

} // namespace

RecoveryStore::RecoveryStore(QString root) : m_root(root.isEmpty() ? DefaultRoot() : std::move(root)) {}

// Only the locks are given back here; no folder is deleted.
RecoveryStore::~RecoveryStore()
{
    // A store going away without EndSession leaves its copies for the next start.
    if (m_lock)
        m_lock->unlock();
    for (auto& l : m_deadLocks)
        l->unlock();
    ReleaseKeptAside();
}

void RecoveryStore::SetDefaultRootForTesting(const QString& folder) { testRoot() = folder; }

QString RecoveryStore::DefaultRoot()
{
    if (!testRoot().isEmpty())
        return testRoot();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Recovery");
}

bool RecoveryStore::BeginSession(QString* error)
{
    if (HasSession())
        return true;
    // The UTC time comes first, so sorting by name is sorting by age, which FindDeadSessions
    // relies on. The eight random hex digits keep apart two programs that start in the same
    // second, as in "session-20250102-030405-1a2b3c4d".
    const QString name = kSessionPrefix + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString folder = m_root + QLatin1Char('/') + name;
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The recovery folder could not be made: ") + folder;
        return false;
    }
    auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + kLockName);
    // Zero turns off judging a lock stale by its age, since a session lock is held for as long as
    // the program runs.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (error)
            *error = QStringLiteral("The recovery folder could not be locked: ") + folder;
        QDir(folder).removeRecursively();
        return false;
    }
    // The members are set only once the lock is held, so after a failure HasSession is still false
    // and a later call can try again.
    m_lock = std::move(lock);
    m_session = folder;
    return true;
}

// The path is cleaned first, so "/a/./b.txt" and "/a/b.txt" share one copy. Letter case is not
// evened out. An empty path gives an empty key, which WriteCopy and RemoveCopy refuse.
QString RecoveryStore::KeyFor(const QString& documentPath)
{
    return documentPath.isEmpty() ? QString() : hashName(QDir::cleanPath(documentPath));
}

bool RecoveryStore::WriteCopy(const QString& key, const Copy& copy, QString* error) const
{
    if (!HasSession() || key.isEmpty()) {
        if (error)
            *error = QStringLiteral("No recovery folder is open.");
        return false;
    }
    return saveFileAtomic(m_session + QLatin1Char('/') + key + kCopySuffix, encodeCopy(copy), error);
}

bool RecoveryStore::RemoveCopy(const QString& key) const
{
    if (!HasSession() || key.isEmpty())
        return false;
    return QFile::remove(m_session + QLatin1Char('/') + key + kCopySuffix);
}

QStringList RecoveryStore::CopyKeys() const
{
    QStringList keys;
    if (!HasSession())
        return keys;
    // Cutting the five characters of ".twrc" turns a file name back into the key that RemoveCopy
    // takes.
    for (const QString& name : QDir(m_session).entryList({QLatin1Char('*') + kCopySuffix}, QDir::Files, QDir::Name))
        keys << name.chopped(kCopySuffix.size());
    return keys;
}

bool RecoveryStore::WriteState(const SessionState& state, QString* error) const
{
    if (!HasSession())
        return false;
    return saveFileAtomic(m_session + QLatin1Char('/') + kStateName, encodeState(state), error);
}

std::vector<DeadSession> RecoveryStore::FindDeadSessions()
{
    std::vector<DeadSession> found;
    const QStringList names = QDir(m_root).entryList({kSessionPrefix + QLatin1Char('*')}, QDir::Dirs, QDir::Name);
    for (const QString& name : names) {
        const QString folder = m_root + QLatin1Char('/') + name;
        // Both paths are built as root, slash and name, so comparing the text is enough to leave
        // out this program's own session.
        if (folder == m_session)
            continue;
        auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + kLockName);
        // Held by a running program (or one just starting): not ours to
        // offer. A lock its program left behind, even an empty one, is not.
        if (!tryLockTakingOver(*lock))
            continue;
        // A folder with neither state nor copies is listed too, which lets Discard clear it away.
        DeadSession dead;
        dead.folder = folder;
        dead.endedKnowingly = QFileInfo::exists(folder + QLatin1Char('/') + kEndedName);
        std::string bytes;
        // The state may be up to 64 MiB. If it is missing or unreadable, hasState stays false and
        // the copies are still offered.
        if (readWholeFile(folder + QLatin1Char('/') + kStateName, bytes, qint64(64) << 20, nullptr))
            dead.hasState = decodeState(bytes, dead.state);
        dead.copies = readCopies(folder);
        // The lock must outlive this call: it stays here until Release finds it by its path.
        m_deadLocks.push_back(std::move(lock));
        found.push_back(std::move(dead));
    }
    return found;
}

QString RecoveryStore::KeptAsideFolder() const
{
    return m_root + QLatin1Char('/') + kKeptAside;
}

QString RecoveryStore::KeepAside(const QString& copyFile) const
{
    const QString folder = KeptAsideFolder();
    // A failure to make the folder is not checked here; it shows when the rename below fails.
    QDir().mkpath(folder);
    const QFileInfo info(copyFile);
    const QString stamp = info.lastModified().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A taken name gets a number after the time: "20250102-030405-2-" and the file name, then
    // "-3-" and so on. The ".twrc" ending stays, which is how TakeKeptAside finds the copy later.
    QString target = folder + QLatin1Char('/') + stamp + QLatin1Char('-') + info.fileName();
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n) + QLatin1Char('-') +
                 info.fileName();
    // When the move fails the copy stays where it was, and the empty result tells the caller so.
    if (!QFile::rename(copyFile, target))
        return QString();
    // The document's own files beside it, readable without this program.
    std::string bytes;
    Copy copy;
    // The file has left its old path by now, but info still has the time it cached before the
    // rename. The readable files are an extra: the move counts as done even when they cannot be
    // written.
    if (readWholeFile(target, bytes, kMaxCopyBytes, nullptr) && decodeCopy(bytes, copy, nullptr))
        KeepReadable(copy, info.lastModified().toMSecsSinceEpoch(), nullptr);
    return target;
}

QString RecoveryStore::KeepReadable(const Copy& copy, qint64 takenAtMs, QString* error) const
{
    const QString folder = KeptAsideFolder();
    const QString stamp = QDateTime::fromMSecsSinceEpoch(takenAtMs).toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The title becomes both a folder name and the base name of the files in it. Line breaks and
    // tabs turn into single spaces here, then characters that file names cannot hold become "_":
    // "a/b: draft" gives "a_b_ draft".
    QString title = copy.title.simplified();
    static const QString kUnsafe = QStringLiteral("/\\:*?\"<>|");
    for (QChar& ch : title)
        if (kUnsafe.contains(ch) || ch < QChar(32))
            ch = QLatin1Char('_');
    // Trimmed again because the cut at 60 characters can fall just after a space.
    title = title.left(60).trimmed();
    // A leading dot would hide the files on Unix, so ".notes" becomes "Document .notes".
    if (title.isEmpty() || title.startsWith(QLatin1Char('.')))
        title.prepend(QStringLiteral("Document "));
    QString readable = folder + QLatin1Char('/') + stamp + QLatin1Char(' ') + title;
    // Only the folder gets the number, as in "draft (2)"; the files inside keep the plain title.
    for (int n = 2; QFileInfo::exists(readable); ++n)
        readable = folder + QLatin1Char('/') + stamp + QLatin1Char(' ') + title + QStringLiteral(" (%1)").arg(n);
    if (ExtractCopy(copy, readable, title, error).isEmpty())
        return QString();
    return readable;
}

std::vector<FoundCopy> RecoveryStore::TakeKeptAside()
{
    std::vector<FoundCopy> found;
    const QString folder = KeptAsideFolder();
    // Without this check the lock below would be tried in a folder that does not exist.
    if (!QFileInfo(folder).isDir())
        return found;
    // The lock is kept between calls, so a repeated call reads the folder again without competing
    // with its own lock.
    if (!m_asideLock) {
        auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + kLockName);
        if (!tryLockTakingOver(*lock))
            return found;   // another program is offering them
        m_asideLock = std::move(lock);
    }
    found = readCopies(folder);
    std::erase_if(found, [](const FoundCopy& c) { return !c.whole; });
    return found;
}

void RecoveryStore::ReleaseKeptAside()
{
    if (!m_asideLock)
        return;
    m_asideLock->unlock();
    m_asideLock.reset();
}

void RecoveryStore::Discard(const DeadSession& session)
{
    // Damaged copies leave the folder before anything is deleted as a whole. One that could not be
    // moved still ends in ".twrc", so the check further down finds it and spares the folder.
    for (const FoundCopy& c : session.copies) {
        if (c.whole)
            QFile::remove(c.file);
        else if (QFileInfo::exists(c.file))
            KeepAside(c.file);
    }
    QFile::remove(session.folder + QLatin1Char('/') + kStateName);
    // What is left besides the lock (temporary files of a save the crash cut
    // short) is the program's own and goes with the folder; a copy the folder
    // still holds (one written after the search) keeps it.
    const QDir dir(session.folder);
    if (dir.entryList({QLatin1Char('*') + kCopySuffix}, QDir::Files).isEmpty()) {
        // The lock goes first, since on Windows an open lock file would keep the folder from being
        // removed.
        Release(session);
        QDir(session.folder).removeRecursively();
    } else {
        Release(session);
    }
}

void RecoveryStore::PutOff(const DeadSession& session)
{
    // The marker is written while the lock is still held; after the release another program could
    // take the session and see it as a crash. The file is empty because FindDeadSessions only asks
    // whether it exists.
    saveFileAtomic(session.folder + QLatin1Char('/') + kEndedName, std::string_view(), nullptr);
    Release(session);
}

void RecoveryStore::Release(const DeadSession& session)
{
    const QString lockPath = session.folder + QLatin1Char('/') + kLockName;
    for (auto it = m_deadLocks.begin(); it != m_deadLocks.end(); ++it) {
        // Matched by the lock's path, which FindDeadSessions builds the same way. A session that
        // is not held here is left alone, so a second release does no harm.
        if ((*it)->fileName() == lockPath) {
            (*it)->unlock();
            m_deadLocks.erase(it);
            return;
        }
    }
}

// Writes each part's bytes as they stand, so a copy with parts still pending must go through
// finishCopy first. A failure part way leaves the files already written in the folder.
QString RecoveryStore::ExtractCopy(const Copy& copy, const QString& folder, const QString& base, QString* error)
{
    if (copy.files.empty() || !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The recovered files could not be written to ") + folder;
        return QString();
    }
    QString main;
    for (const File& f : copy.files) {
        // Suffixes are the program's own, but the copy came from the disk.
        if (f.suffix.contains(QLatin1Char('/')) || f.suffix.contains(QLatin1Char('\\')) ||
            f.suffix.contains(QStringLiteral(".."))) {
            if (error)
                *error = QStringLiteral("the copy is damaged");
            return QString();
        }
        const QString path = folder + QLatin1Char('/') + base + f.suffix;
        if (!saveFileAtomic(path, f.bytes, error))
            return QString();
        // The main file is the first one in the copy, so the order of copy.files matters.
        if (main.isEmpty())
            main = path;
    }
    return main;
}

bool RecoveryStore::WriteRestartState(const QString& sessionId, const SessionState& state, QString* error) const
{
    if (!QDir().mkpath(m_root)) {
        if (error)
            *error = QStringLiteral("The recovery folder could not be made: ") + m_root;
        return false;
    }
    // Stored in the root and not in a session folder: it needs no open session, and EndSession
    // does not remove it. The "restart-" name keeps it out of the search for dead sessions.
    return saveFileAtomic(m_root + QStringLiteral("/restart-") + hashName(sessionId) + QStringLiteral(".twrs"),
                          encodeState(state), error);
}

bool RecoveryStore::ReadRestartState(const QString& sessionId, SessionState& state) const
{
    std::string bytes;
    return readWholeFile(m_root + QStringLiteral("/restart-") + hashName(sessionId) + QStringLiteral(".twrs"), bytes,
                         qint64(64) << 20, nullptr) &&
           decodeState(bytes, state);
}

void RecoveryStore::EndSession()
{
    if (!HasSession())
        return;
    // Unlocked before the folder is removed, and m_session is cleared last because the removal
    // needs the path.
    m_lock->unlock();
    m_lock.reset();
    QDir(m_session).removeRecursively();
    m_session.clear();
}

void RecoveryStore::KeepSessionForNextStart()
{
    // Must come before AbandonSession, which gives up the lock and forgets the folder. If the
    // marker cannot be written, the copies are still kept but will be offered as a crash's.
    if (HasSession())
        saveFileAtomic(m_session + QLatin1Char('/') + kEndedName, std::string_view(), nullptr);
    AbandonSession();
}

void RecoveryStore::AbandonSession()
{
    if (!HasSession())
        return;
    m_lock->unlock();
    m_lock.reset();
    m_session.clear();
}

} // namespace tw::recovery
