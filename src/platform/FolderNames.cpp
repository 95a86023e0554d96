/*
 * Answers questions about a folder's names from a copy in memory that inotify notices keep
 * current. Both public functions lock the one Watcher, ask Names for the folder and finish
 * searching before the lock goes, because the pointer they get leads into the watcher's own map.
 * Names takes in the waiting notices before it looks, and reads a folder from disk only when it
 * holds no copy of it.
 */
#include "platform/FolderNames.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include <QFile>
#include <QHash>

namespace tw::folders {
namespace {

// Folders watched at once; the one asked about least recently goes first.
constexpr size_t kMostFolders = 16;
// IN_ONLYDIR makes the watch fail for a path that is not a folder, so such a path gets no answer.
constexpr uint32_t kChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class Watcher {
public:
    struct Folder {
        std::set<QByteArray> names;
        QHash<QString, int> lowered;   // each name in lower case, with how many names give it
        uint64_t asked = 0;

        void Add(const QByteArray& name)
        {
            // A name can arrive twice, from the reading and from a notice, and must be counted
            // once. With "Sea" and "sea" present the count for "sea" is 2, so removing one of them
            // still leaves it found.
            if (names.insert(name).second)
                ++lowered[QFile::decodeName(name).toLower()];
        }
        void Remove(const QByteArray& name)
        {
            if (names.erase(name) == 0)
                return;
            const QString low = QFile::decodeName(name).toLower();
            if (--lowered[low] <= 0)
                lowered.remove(low);
        }
    };

    // Kept to the end of the process: saves made while it ends still ask.
    static Watcher& instance()
    {
        static Watcher* watcher = new Watcher;
        return *watcher;
    }

    std::mutex lock;

    // The folder's names as of now; null when it cannot be watched. Lock held.
    Folder* Names(const QByteArray& path)
    {
        if (!Start())
            return nullptr;
        Drain();
        QByteArray key = path;
        // "/a/" and "/a" become one key, while the root "/" keeps its slash.
        while (key.size() > 1 && key.endsWith('/'))
            key.chop(1);
        const auto known = m_watchOf.find(key.toStdString());
        if (known != m_watchOf.end()) {
            Folder& f = m_folders[known->second];
            f.asked = ++m_clock;
            return &f;
        }
        const int wd = inotify_add_watch(m_fd, key.constData(), kChanges);
        if (wd < 0)
            return nullptr;
        m_watchOf[key.toStdString()] = wd;
        // inotify returns the number already in use for a folder it watches, and the names held
        // under it are current, so they are not read again.
        if (m_folders.count(wd)) {   // the same folder under another path
            Folder& f = m_folders[wd];
            f.asked = ++m_clock;
            return &f;
        }
        // Watched first, then read: a change made meanwhile comes as a notice too.
        Folder& f = m_folders[wd];
        f.asked = ++m_clock;
        if (DIR* dir = ::opendir(key.constData())) {
            while (const dirent* e = ::readdir(dir))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    f.Add(QByteArray(e->d_name));
            ::closedir(dir);
        } else {
            Forget(wd);
            inotify_rm_watch(m_fd, wd);
            return nullptr;
        }
        // The folder just added carries the highest clock value, so another one is evicted.
        Evict();
        return m_folders.count(wd) ? &m_folders[wd] : nullptr;
    }

private:
    bool Start()
    {
        // A failed start is remembered and not tried again.
        if (m_fd < 0 && !m_failed) {
            m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            m_failed = m_fd < 0;
        }
        return m_fd >= 0;
    }

    // Takes in every notice waiting.
    void Drain()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            // The descriptor does not block: once no notice is left, read fails and the loop ends.
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                return;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // The step is taken before the checks below, so that each continue goes on to the
                // next notice.
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    // Notices were lost: every folder is read again when next asked about.
                    for (const auto& [wd, folder] : m_folders)
                        inotify_rm_watch(m_fd, wd);
                    m_folders.clear();
                    m_watchOf.clear();
                    continue;
                }
                // Notices still queued for a watch already dropped find no entry here and are
                // passed over.
                const auto f = m_folders.find(e->wd);
                if (f == m_folders.end())
                    continue;
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                    Forget(e->wd);
                    continue;
                }
                if (e->len == 0)
                    continue;
                // The length counts padding zeros after the name, which are cut off here.
                const QByteArray name(e->name, qsizetype(strnlen(e->name, e->len)));
                // A rename within the folder comes as two notices, the old name leaving and the
                // new one arriving. If the new name was already held, adding it changes nothing.
                if (e->mask & (IN_CREATE | IN_MOVED_TO))
                    f->second.Add(name);
                else if (e->mask & (IN_DELETE | IN_MOVED_FROM))
                    f->second.Remove(name);
            }
        }
    }

    void Forget(int wd)
    {
        // Several paths may lead to one watch, and all of them must go with it, or Names would
        // find a path whose folder is no longer held.
        m_folders.erase(wd);
        for (auto it = m_watchOf.begin(); it != m_watchOf.end();)
            it = it->second == wd ? m_watchOf.erase(it) : std::next(it);
    }

    void Evict()
    {
        while (m_folders.size() > kMostFolders) {
            auto oldest = m_folders.begin();
            for (auto it = m_folders.begin(); it != m_folders.end(); ++it)
                if (it->second.asked < oldest->second.asked)
                    oldest = it;
            const int wd = oldest->first;
            Forget(wd);
            inotify_rm_watch(m_fd, wd);
        }
    }

    int m_fd = -1;
    bool m_failed = false;
    // Counts questions, not time, so no two folders are given the same value.
    uint64_t m_clock = 0;
    std::unordered_map<int, Folder> m_folders;          // by watch
    std::unordered_map<std::string, int> m_watchOf;     // the watch of each path asked about
};

} // namespace

std::optional<std::vector<QByteArray>> namesStartingWith(const QByteArray& folder, const QByteArray& prefix)
{
    Watcher& w = Watcher::instance();
    std::lock_guard guard(w.lock);
    const Watcher::Folder* f = w.Names(folder);
    if (!f)
        return std::nullopt;
    std::vector<QByteArray> found;
    // The set is sorted, so names sharing a prefix stand together: the search starts at the first
    // name not below the prefix and stops at the first without it.
    for (auto it = f->names.lower_bound(prefix); it != f->names.end() && it->startsWith(prefix); ++it)
        found.push_back(*it);
    return found;
}

std::optional<bool> holdsIgnoringCase(const QByteArray& folder, const QString& name)
{
    Watcher& w = Watcher::instance();
    std::lock_guard guard(w.lock);
    const Watcher::Folder* f = w.Names(folder);
    if (!f)
        return std::nullopt;
    return f->lowered.contains(name.toLower());
}

} // namespace tw::folders
