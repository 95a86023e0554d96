#include "platform/UnreadFiles.h"

#include <algorithm>
#include <map>
#include <set>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "platform/FileIO.h"
#include "platform/UiHooks.h"

namespace tw {

namespace {

// A read's claim on a file: the names it answers to.
struct ReadClaim {
    QStringList names;
};

struct Claims {
    std::mutex mutex;
    quint64 lastId = 0;
    // Each document claim's files, by the names they answer to.
    std::multimap<QString, quint64> byName;
    // The reads' claims, by the file's first name; and every name of theirs.
    std::map<QString, ReadClaim> reads;
    std::map<QString, QString> readNames;
    // Failed reads not said yet (path, reason), and whether a call to say
    // them is on its way to the window thread.
    struct Unsaid {
        QString path, reason;
        bool held;   // an open document has the file's words
    };
    std::vector<Unsaid> unsaid;
    bool sayQueued = false;
    // The open documents' holds, by the names their files answer to.
    std::multimap<QString, quint64> holds;
    // Held files whose failed read was said (no claim keeps it said), by the
    // file's first name, until a whole read.
    std::set<QString> heldSaid;
};

Claims& claims()
{
    static Claims c;
    return c;
}

// The names a file answers to: its absolute path as written, and the path of
// the file a link leads to.
QStringList namesOf(const QString& path)
{
    const QFileInfo info(path);
    QStringList names{QDir::cleanPath(info.absoluteFilePath())};
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty() && real != names.front())
        names << real;
    return names;
}

// Ends the read claim filed under key (the lock is held).
void endReadClaim(Claims& c, const QString& key)
{
    const auto it = c.reads.find(key);
    if (it == c.reads.end())
        return;
    for (const QString& name : it->second.names)
        c.readNames.erase(name);
    c.reads.erase(it);
}

// Ends the read claims that any of names answers to (the lock is held).
void endReadClaims(Claims& c, const QStringList& names)
{
    for (const QString& name : names) {
        const auto it = c.readNames.find(name);
        if (it != c.readNames.end())
            endReadClaim(c, QString(it->second));
    }
}

QString shownName(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Shows the failed reads not said yet, in one notice. Window thread.
void sayUnsaid()
{
    Claims& c = claims();
    std::vector<Claims::Unsaid> unsaid;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        unsaid.swap(c.unsaid);
        c.sayQueued = false;
    }
    if (unsaid.empty())
        return;
    const bool allHeld = std::all_of(unsaid.begin(), unsaid.end(), [](const Claims::Unsaid& u) { return u.held; });
    QString text;
    if (unsaid.size() == 1) {
        const Claims::Unsaid& u = unsaid.front();
        text = QStringLiteral("The file could not be read whole:\n%1%2\n\n")
                   .arg(shownName(u.path), u.reason.isEmpty() ? QString() : QStringLiteral("\n") + u.reason);
        text += allHeld ? QStringLiteral("Its document is open and keeps its own text; what needed the file went "
                                         "without it.")
                        : QStringLiteral("It is kept as it is: nothing is written over it until it can be read.");
    } else {
        QStringList lines;
        for (const Claims::Unsaid& u : unsaid)
            lines << (u.reason.isEmpty() ? shownName(u.path)
                                         : shownName(u.path) + QStringLiteral(" (") + u.reason + QLatin1Char(')'));
        text = QStringLiteral("These files could not be read whole:\n%1\n\n").arg(lines.join(QLatin1Char('\n')));
        text += allHeld ? QStringLiteral("Their documents are open and keep their own text; what needed the files "
                                         "went without them.")
                        : QStringLiteral("They are kept as they are: nothing is written over them until they can "
                                         "be read.");
    }
    ui::notice(nullptr, text, ui::MB_ICONWARNING);
}

} // namespace

UnreadFileClaim::UnreadFileClaim(const QStringList& paths)
{
    Claims& c = claims();
    std::lock_guard<std::mutex> lock(c.mutex);
    m_id = ++c.lastId;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        m_paths << path;
        for (const QString& name : namesOf(path))
            c.byName.emplace(name, m_id);
    }
}

UnreadFileClaim::~UnreadFileClaim()
{
    Release();
}

UnreadFileClaim::UnreadFileClaim(UnreadFileClaim&& other) noexcept
    : m_id(other.m_id), m_paths(std::move(other.m_paths))
{
    other.m_id = 0;
    other.m_paths.clear();
}

UnreadFileClaim& UnreadFileClaim::operator=(UnreadFileClaim&& other) noexcept
{
    if (this != &other) {
        Release();
        m_id = other.m_id;
        m_paths = std::move(other.m_paths);
        other.m_id = 0;
        other.m_paths.clear();
    }
    return *this;
}

void UnreadFileClaim::Release()
{
    if (m_id == 0)
        return;
    Claims& c = claims();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (auto it = c.byName.begin(); it != c.byName.end();)
        it = it->second == m_id ? c.byName.erase(it) : std::next(it);
    m_id = 0;
    m_paths.clear();
}

bool UnreadFileClaim::ReadAgain(const QString& path, std::optional<std::string>& bytes, QString* error)
{
    bytes.reset();
    const QFileInfo info(path);
    if (!info.exists()) {
        // Nothing of the writer's is there: no read claims it any more.
        Claims& c = claims();
        std::lock_guard<std::mutex> lock(c.mutex);
        endReadClaims(c, {QDir::cleanPath(info.absoluteFilePath())});
        return true;
    }
    std::string read;
    // The holder says a read that still fails, in the message of its save.
    if (info.isDir() || !readWholeFile(path, read, error, ReadFailure::CallerSays)) {
        if (error && error->isEmpty())
            *error = unreadFileReason(path);
        return false;
    }
    bytes = std::move(read);
    return true;
}

void noteFileRead(const QString& path, bool whole, const QString& reason, ReadFailure failure)
{
    if (path.isEmpty())
        return;
    Claims& c = claims();
    if (whole) {
        {
            std::lock_guard<std::mutex> lock(c.mutex);
            if (c.reads.empty() && c.heldSaid.empty())
                return;
        }
        const QStringList names = namesOf(path);
        std::lock_guard<std::mutex> lock(c.mutex);
        endReadClaims(c, names);
        c.heldSaid.erase(names.front());
        return;
    }
    // A file that is not there holds nothing of the writer's.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return;
    const QStringList names = namesOf(path);
    bool sayNow = false;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        for (const QString& name : names)
            if (c.readNames.count(name) != 0)
                return;   // claimed and said already
        // An open document holds the file's words: nothing of them is at
        // stake, and the document's saves go on; what the reader missed is
        // still said (once, until the file reads whole).
        const bool held =
            std::any_of(names.begin(), names.end(), [&c](const QString& name) { return c.holds.count(name) != 0; });
        if (held) {
            if (failure == ReadFailure::CallerSays || !c.heldSaid.insert(names.front()).second)
                return;
        } else {
            ReadClaim& claim = c.reads[names.front()];
            claim.names = names;
            for (const QString& name : names)
                c.readNames[name] = names.front();
            if (failure == ReadFailure::CallerSays)
                return;
        }
        c.unsaid.push_back({path, reason, held});
        // Said at the window thread's next turn, never from inside the read:
        // a reader may hold a lock the notice's window would want (the
        // settings'), and the failures of one step are said together.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            sayNow = true;
        } else if (!c.sayQueued) {
            c.sayQueued = true;
            QMetaObject::invokeMethod(app, [] { sayUnsaid(); }, Qt::QueuedConnection);
        }
    }
    if (sayNow)
        sayUnsaid();
}

void sayUnreadFiles()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        sayUnsaid();
}

WholeFileHold::WholeFileHold(const QString& path) : m_path(path)
{
    if (path.isEmpty())
        return;
    Claims& c = claims();
    const QStringList names = namesOf(path);
    std::lock_guard<std::mutex> lock(c.mutex);
    m_id = ++c.lastId;
    for (const QString& name : names)
        c.holds.emplace(name, m_id);
}

WholeFileHold::~WholeFileHold()
{
    Release();
}

WholeFileHold::WholeFileHold(WholeFileHold&& other) noexcept : m_id(other.m_id), m_path(std::move(other.m_path))
{
    other.m_id = 0;
    other.m_path.clear();
}

WholeFileHold& WholeFileHold::operator=(WholeFileHold&& other) noexcept
{
    if (this != &other) {
        Release();
        m_id = other.m_id;
        m_path = std::move(other.m_path);
        other.m_id = 0;
        other.m_path.clear();
    }
    return *this;
}

void WholeFileHold::Release()
{
    if (m_id == 0)
        return;
    Claims& c = claims();
    std::lock_guard<std::mutex> lock(c.mutex);
    std::erase_if(c.holds, [this](const auto& entry) { return entry.second == m_id; });
    m_id = 0;
    m_path.clear();
}

void writerChoseFile(const QString& path)
{
    if (path.isEmpty())
        return;
    const QStringList names = namesOf(path);
    Claims& c = claims();
    std::lock_guard<std::mutex> lock(c.mutex);
    endReadClaims(c, names);
}

void fileMovedAside(const QString& path)
{
    if (path.isEmpty())
        return;
    // The file is gone from there: its written name is what is left to
    // compare, and a claim that has it ends under all its names.
    const QStringList names{QDir::cleanPath(QFileInfo(path).absoluteFilePath())};
    Claims& c = claims();
    std::lock_guard<std::mutex> lock(c.mutex);
    endReadClaims(c, names);
    std::vector<quint64> ended;
    for (auto [it, end] = c.byName.equal_range(names.front()); it != end; ++it)
        ended.push_back(it->second);
    std::erase_if(c.byName, [&](const auto& entry) {
        return std::find(ended.begin(), ended.end(), entry.second) != ended.end();
    });
}

bool isUnreadFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    Claims& c = claims();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.byName.empty() && c.readNames.empty())
            return false;
    }
    const QStringList names = namesOf(path);
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const QString& name : names)
        if (c.byName.count(name) != 0 || c.readNames.count(name) != 0)
            return true;
    return false;
}

bool isReadFailure(const QString& path)
{
    if (path.isEmpty())
        return false;
    Claims& c = claims();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.readNames.empty())
            return false;
    }
    const QStringList names = namesOf(path);
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const QString& name : names)
        if (c.readNames.count(name) != 0)
            return true;
    return false;
}

QString unreadFileReason(const QString& path)
{
    return QStringLiteral("The file could not be read whole when it was opened, so nothing is written over it: %1")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace tw
