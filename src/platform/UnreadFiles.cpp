#include "platform/UnreadFiles.h"

#include <map>
#include <mutex>

#include <QDir>
#include <QFileInfo>

namespace tw {

namespace {

struct Claims {
    std::mutex mutex;
    quint64 lastId = 0;
    // Each claim's files, by the names they answer to.
    std::multimap<QString, quint64> byName;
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

bool isUnreadFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    Claims& c = claims();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.byName.empty())
            return false;
    }
    const QStringList names = namesOf(path);
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const QString& name : names)
        if (c.byName.count(name) != 0)
            return true;
    return false;
}

QString unreadFileReason(const QString& path)
{
    return QStringLiteral("The file could not be read whole when it was opened, so nothing is written over it: %1")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace tw
