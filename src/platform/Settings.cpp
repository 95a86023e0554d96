#include "platform/Settings.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include "platform/FileIO.h"
#include "platform/IniFile.h"

namespace tw {

namespace {

// How long a write waits for another program that holds the settings lock.
constexpr auto kLockWait = std::chrono::seconds(5);

// The settings as last read from (or written to) the file. The file is read
// again whenever it changed on disk, so another process's writes are seen.
struct Store {
    QString path;                 // the file these entries belong to
    ini::Entries entries;
    bool readable = true;         // false: the file is there but could not be read
    struct stat stamp {};         // the file as it was when read; st_ino 0 when missing
    bool known = false;
};

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

QString s_file;   // empty: the normal per-user location
// The file's whole path, and the same as the system's calls take it: made at
// the first look after setFile, not at every read.
QString s_path;
QByteArray s_pathName;
Store s_store;
std::function<void(const QString&)> s_reporter;
bool s_failureReported = false;   // no report until a write succeeded again
QString s_pendingReport;          // set under the lock, passed on after it
bool s_readBefore = false;        // the run's first look at the file is behind

using Change = std::function<void(ini::Entries&)>;

// What the groups living on this thread gathered: the changes in order, and
// what runs once they are stored (a form remembering what it wrote).
struct Gathered {
    SettingsGroup* innermost = nullptr;
    std::vector<Change> changes;
    std::vector<std::function<void()>> done;
};
thread_local Gathered t_gathered;

// The settings file's path (the lock is held).
const QString& currentPath()
{
    if (s_path.isEmpty()) {
        s_path = !s_file.isEmpty() ? QFileInfo(s_file).absoluteFilePath()
                                   : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                         QStringLiteral("/Brackenhyde/Writer.conf");
        s_pathName = QFile::encodeName(s_path);
    }
    return s_path;
}

bool sameStamp(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Brings the store up to date with the file (the lock is held).
Store& current()
{
    // The start says what a failed first read means for it; a read that fails
    // later in the run is said by the read, once until the file reads whole.
    const ReadFailure failure = s_readBefore ? ReadFailure::Notice : ReadFailure::CallerSays;
    s_readBefore = true;
    const QString path = currentPath();
    if (s_store.path != path) {
        s_store = Store();
        s_store.path = path;
    }
    struct stat st {};
    if (::stat(s_pathName.constData(), &st) != 0) {
        // No file: no values (a later write creates it). A file that may be
        // there but cannot be looked at is unreadable.
        s_store.entries.clear();
        s_store.readable = errno == ENOENT || errno == ENOTDIR;
        s_store.stamp = {};
        s_store.known = true;
        return s_store;
    }
    if (s_store.known && sameStamp(st, s_store.stamp))
        return s_store;
    std::string bytes;
    if (!readWholeFile(path, bytes, nullptr, failure)) {
        s_store.readable = false;
        s_store.known = false;
        return s_store;
    }
    s_store.entries = ini::parse(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    s_store.readable = true;
    s_store.stamp = st;
    s_store.known = true;
    return s_store;
}

// Section and key names are matched ignoring case, as the registry does: a key
// stored as "GlobFontSize" is the same value as "globfontsize". The spelling
// already stored wins; a new key is stored as given.
QString fullKey(const QString& section, const QString& key)
{
    QString full = section.isEmpty() ? key : section + QLatin1Char('/') + key;
    if (!full.startsWith(QLatin1Char('/')) && !full.endsWith(QLatin1Char('/')) && !full.contains(QStringLiteral("//")))
        return full;   // no empty part to drop
    return full.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// The value stored under the full name (fullKey) wanted, and the spelling it
// is stored under.
const QVariant* find(const ini::Entries& entries, const QString& wanted, QString* stored = nullptr)
{
    auto exact = entries.find(wanted);
    if (exact != entries.end()) {
        if (stored)
            *stored = exact->first;
        return &exact->second;
    }
    for (const auto& [k, v] : entries)
        if (k.compare(wanted, Qt::CaseInsensitive) == 0) {
            if (stored)
                *stored = k;
            return &v;
        }
    return nullptr;
}

// Holds the lock file beside the settings ("<file>.lock", the name Qt's
// settings classes use too) for the time of one write, so that two programs
// never write at once. The lock is the system's lock on that file: when the
// program ends, however it ends, the system lets go of it, so a lock file left
// behind by a killed write (empty, or naming a process long gone) is simply
// taken over. The file names this process while it is held, for programs that
// judge a lock by its contents, and is removed when the write is done.
class FileLock {
public:
    explicit FileLock(const QString& settingsPath)
        : m_name(QFile::encodeName(settingsPath + QStringLiteral(".lock")))
    {
        const auto until = std::chrono::steady_clock::now() + kLockWait;
        while (std::chrono::steady_clock::now() < until) {
            m_fd = ::open(m_name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (m_fd < 0) {
                m_noFile = true;   // a folder we may not write: the save reports it
                return;
            }
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat a {}, b {};
                // The holder before us may have removed the file meanwhile.
                if (::fstat(m_fd, &a) == 0 && ::stat(m_name.constData(), &b) == 0 && a.st_ino == b.st_ino &&
                    a.st_dev == b.st_dev) {
                    m_held = true;
                    const QByteArray owner = QByteArray::number(qint64(::getpid())) + "\nTamblewick\n" +
                                             QSysInfo::machineHostName().toUtf8() + '\n';
                    if (::ftruncate(m_fd, 0) == 0 && ::write(m_fd, owner.constData(), size_t(owner.size())) < 0) {
                        // The contents are a courtesy; the lock holds without them.
                    }
                    return;
                }
            } else if (errno != EWOULDBLOCK && errno != EINTR) {
                m_held = true;   // the file system has no locks: go on without
                return;
            }
            ::close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FileLock()
    {
        if (m_fd < 0)
            return;
        if (m_held)
            ::unlink(m_name.constData());
        ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Held, or no lock file could be made (the write then fails on its own).
    bool usable() const { return m_held || m_noFile; }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_held = false;
    bool m_noFile = false;
};

// Logs a failed write and gives the sentence to the caller that says it
// (error), else keeps it for the reporter unless the read that keeps the
// file from writes said it already (the lock is held).
bool failed(const QString& path, const QString& reason, QString* error, bool readSaid = false)
{
    qWarning("The settings were not saved to %s: %s", qPrintable(path), qPrintable(reason));
    const QString sentence = QStringLiteral("The settings could not be saved to %1:\n%2").arg(path, reason);
    if (error) {
        *error = sentence;
    } else if (!readSaid && !s_failureReported && s_reporter) {
        s_failureReported = true;
        s_pendingReport = sentence + QStringLiteral("\nThe settings saved before are kept.");
    }
    return false;
}

// Passes a failure on to the reporter once the lock is released.
bool reported(bool ok)
{
    QString message;
    std::function<void(const QString&)> reporter;
    {
        std::lock_guard g(lock());
        message.swap(s_pendingReport);
        reporter = s_reporter;
    }
    if (!message.isEmpty() && reporter)
        reporter(message);
    return ok;
}

// Applies change to the values and writes the whole file through the atomic
// save. On any failure the file and the values stay as they were.
template <class Change>
bool write(Change change, QString* error = nullptr)
{
    const QString path = currentPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    FileLock fileLock(path);
    if (!fileLock.usable())
        return failed(path, QStringLiteral("another program is writing them"), error);
    Store& store = current();
    if (!store.readable)   // never replace a file whose values could not be read
        return failed(path, QStringLiteral("the file could not be read, and nothing is written over it"), error,
                      true);
    ini::Entries updated = store.entries;
    change(updated);
    if (updated == store.entries)
        return true;   // nothing to write
    const QByteArray text = ini::serialize(updated);
    QString reason;
    if (!saveFileAtomic(path, std::string_view(text.constData(), size_t(text.size())), &reason))
        return failed(path, reason, error);
    s_failureReported = false;
    store.entries = std::move(updated);
    struct stat st {};
    store.known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    store.stamp = st;
    return true;
}

// Every write of the settings comes here: gathered by the thread's group
// while one lives (done runs once the group is stored), else written at once
// (done runs once it is written).
bool apply(Change change, QString* error, std::function<void()> done = {})
{
    if (t_gathered.innermost) {
        t_gathered.changes.push_back(std::move(change));
        if (done)
            t_gathered.done.push_back(std::move(done));
        return true;
    }
    bool ok;
    {
        std::lock_guard g(lock());
        ok = write(change, error);
    }
    if (ok && done)
        done();
    return reported(ok);
}

Change setChange(const QString& section, const QString& key, const QVariant& value)
{
    return [section, key, value](ini::Entries& entries) {
        const QString wanted = fullKey(section, key);
        QString stored;
        if (!find(entries, wanted, &stored))
            stored = wanted;
        entries[stored] = value;
    };
}

bool setValue(const QString& section, const QString& key, const QVariant& value, QString* error = nullptr)
{
    return apply(setChange(section, key, value), error);
}

// The values as this thread sees them: the file's, with what its group
// gathered on top (the lock is held).
const ini::Entries& seen(const ini::Entries& file, ini::Entries& scratch)
{
    if (t_gathered.changes.empty())
        return file;
    scratch = file;
    for (const Change& change : t_gathered.changes)
        change(scratch);
    return scratch;
}

// The value under the full name wanted (fullKey) as this thread sees it;
// unreadable, when given, receives whether the file could not be read, from
// the same look at it.
QVariant value(const QString& wanted, bool* unreadable = nullptr)
{
    std::lock_guard g(lock());
    const Store& store = current();
    if (unreadable)
        *unreadable = !store.readable;
    ini::Entries scratch;
    const QVariant* v = find(seen(store.entries, scratch), wanted);
    return v ? *v : QVariant();
}

// A stored value as a whole number; def when missing or not a number.
int intFrom(const QVariant& v, int def)
{
    if (!v.isValid())
        return def;
    bool ok = false;
    const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return def;
    // The registry kept 32-bit words: an unsigned value above INT_MAX reads back negative.
    return static_cast<int>(static_cast<quint32>(n));
}

QString stringFrom(const QVariant& v, const QString& def)
{
    if (!v.isValid())
        return def;
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

} // namespace

void Settings::setFile(const QString& path)
{
    std::lock_guard g(lock());
    s_file = path;
    s_path.clear();
    s_store = Store();   // read afresh, as at a start
    s_readBefore = false;
}

QString Settings::fileName()
{
    std::lock_guard g(lock());
    return currentPath();
}

QString Settings::folder()
{
    return QFileInfo(fileName()).absolutePath();
}

int Settings::getInt(const QString& section, const QString& key, int def)
{
    return intFrom(value(fullKey(section, key)), def);
}

bool Settings::setInt(const QString& section, const QString& key, int value, QString* error)
{
    return setValue(section, key, QVariant(value), error);
}

QString Settings::getString(const QString& section, const QString& key, const QString& def)
{
    return stringFrom(value(fullKey(section, key)), def);
}

bool Settings::setString(const QString& section, const QString& key, const QString& value, QString* error)
{
    return setValue(section, key, QVariant(value), error);
}

QByteArray Settings::getBinary(const QString& section, const QString& key, bool* found)
{
    const QVariant v = value(fullKey(section, key));
    if (found)
        *found = v.isValid();
    return v.isValid() ? v.toByteArray() : QByteArray();
}

bool Settings::setBinary(const QString& section, const QString& key, const QByteArray& value)
{
    return setValue(section, key, QVariant(value));
}

bool Settings::unreadable()
{
    std::lock_guard g(lock());
    return !current().readable;
}

bool Settings::contains(const QString& section, const QString& key)
{
    std::lock_guard g(lock());
    ini::Entries scratch;
    return find(seen(current().entries, scratch), fullKey(section, key)) != nullptr;
}

void Settings::setFailureReporter(std::function<void(const QString& message)> reporter)
{
    std::lock_guard g(lock());
    s_reporter = std::move(reporter);
    s_failureReported = false;
}

bool Settings::remove(const QString& section, const QString& key)
{
    return apply([section, key](ini::Entries& entries) {
        if (!key.isEmpty()) {
            QString stored;
            if (find(entries, fullKey(section, key), &stored))
                entries.erase(stored);
            return;
        }
        // The whole section, in whatever letter case it is stored.
        const QString prefix = fullKey(section, QString()) + QLatin1Char('/');
        for (auto it = entries.begin(); it != entries.end();)
            it = it->first.startsWith(prefix, Qt::CaseInsensitive) ? entries.erase(it) : std::next(it);
    }, nullptr);
}

SettingsGroup::SettingsGroup() : m_outer(t_gathered.innermost)
{
    m_changesMark = t_gathered.changes.size();
    m_doneMark = t_gathered.done.size();
    t_gathered.innermost = this;
}

SettingsGroup::~SettingsGroup()
{
    t_gathered.innermost = m_outer;
    if (m_stored)
        return;
    // Ended unstored: what it gathered goes, and nothing of it is written.
    t_gathered.changes.resize(m_changesMark);
    t_gathered.done.resize(m_doneMark);
}

bool SettingsGroup::store(QString* error)
{
    if (m_stored)
        return true;
    if (m_outer) {
        m_stored = true;   // the outer group writes it, with the rest
        return true;
    }
    std::vector<Change> changes;
    std::vector<std::function<void()>> done;
    changes.swap(t_gathered.changes);
    done.swap(t_gathered.done);
    if (changes.empty()) {
        m_stored = true;
        return true;
    }
    bool ok;
    {
        std::lock_guard g(lock());
        ok = write(
            [&changes](ini::Entries& entries) {
                for (const Change& change : changes)
                    change(entries);
            },
            error);
    }
    m_stored = ok;
    if (ok)
        for (const auto& d : done)
            d();
    return reported(ok);
}

namespace {

QString formKey(const QString& section, const QString& key)
{
    return fullKey(section, key).toLower();
}

} // namespace

int SettingsForm::getInt(const QString& section, const QString& key, int def)
{
    const QString full = fullKey(section, key);
    bool unreadable = false;
    const int v = intFrom(value(full, &unreadable), def);
    if (unreadable)
        m_standIns = true;
    m_given[full.toLower()] = QVariant(v);
    return v;
}

QString SettingsForm::getString(const QString& section, const QString& key, const QString& def)
{
    const QString full = fullKey(section, key);
    bool unreadable = false;
    const QString v = stringFrom(value(full, &unreadable), def);
    if (unreadable)
        m_standIns = true;
    m_given[full.toLower()] = QVariant(v);
    return v;
}

void SettingsForm::Showed(const QString& section, const QString& key, int value)
{
    m_given[formKey(section, key)] = QVariant(value);
}

void SettingsForm::Showed(const QString& section, const QString& key, const QString& value)
{
    m_given[formKey(section, key)] = QVariant(value);
}

bool SettingsForm::setInt(const QString& section, const QString& key, int value, QString* error)
{
    return set(section, key, QVariant(value), error);
}

bool SettingsForm::setString(const QString& section, const QString& key, const QString& value, QString* error)
{
    return set(section, key, QVariant(value), error);
}

bool SettingsForm::set(const QString& section, const QString& key, const QVariant& value, QString* error)
{
    const QString name = formKey(section, key);
    const auto given = m_given.find(name);
    // Left as the form gave it: the file keeps what it holds, which may be
    // more than the window was shown.
    if (given != m_given.end() && given->second == value)
        return true;
    // Stored, the value is the one the form gave from then on.
    return apply(setChange(section, key, value), error, [this, name, value] { m_given[name] = value; });
}

} // namespace tw
