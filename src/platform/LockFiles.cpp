#include "platform/LockFiles.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLockFile>
#include <QString>
#include <QSysInfo>

namespace tw {
namespace {

// A lock file is made empty and then gets its system lock and its contents
// at once; one younger than this and still empty may be in the making.
constexpr auto kMaking = std::chrono::milliseconds(1000);
// How often an empty one is looked at again meanwhile.
constexpr auto kRecheck = std::chrono::milliseconds(20);

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The lock file's lines: process number, program, computer name, computer id.
bool namesAnotherComputer(const QByteArray& contents)
{
    const QList<QByteArray> lines = contents.split('\n');
    if (lines.size() < 3 || lines[2].isEmpty())
        return false;
    if (lines.size() > 3 && !lines[3].isEmpty() && lines[3] == QSysInfo::machineUniqueId())
        return false;
    return QString::fromUtf8(lines[2]) != QSysInfo::machineHostName();
}

enum class Verdict { Held, Abandoned, Unknown };

// Opens the lock file and tries its system lock. On Abandoned the file stays
// open and locked in fd (so that nobody takes it in between) and st holds
// what it is.
Verdict judge(const QByteArray& name, Fd& fd, struct stat& st)
{
    fd.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Verdict::Unknown;
    if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0)
        // EWOULDBLOCK: a running program holds it. Anything else: the file
        // system keeps no locks, and then nothing tells a dead program apart.
        return errno == EWOULDBLOCK ? Verdict::Held : Verdict::Unknown;
    return Verdict::Abandoned;
}

QByteArray readHead(int fd)
{
    char buffer[1024];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

// Judges the lock file at path and, when abandoned, leaves it locked in fd.
// An empty one is given up to kMaking, on this program's own clock, to be
// locked or written by the program making it; one dated longer ago than that
// is judged at once. Its date never lengthens the wait: a clock set back
// leaves lock files dated ahead of it.
bool abandoned(const QString& path, Fd& fd, struct stat& st)
{
    const QByteArray name = QFile::encodeName(path);
    const auto deadline = std::chrono::steady_clock::now() + kMaking;
    for (;;) {
        if (judge(name, fd, st) != Verdict::Abandoned)
            return false;
        const QByteArray head = readHead(fd.fd);
        if (!head.isEmpty())
            return !namesAnotherComputer(head);
        // Empty: its program died before it wrote a word, or it is being made.
        const auto age = std::chrono::system_clock::now() -
                         std::chrono::system_clock::from_time_t(st.st_mtime) -
                         std::chrono::nanoseconds(st.st_mtim.tv_nsec);
        if (age >= kMaking || std::chrono::steady_clock::now() >= deadline)
            return true;
        ::close(fd.fd);
        fd.fd = -1;
        std::this_thread::sleep_for(kRecheck);
    }
}

} // namespace

bool isAbandonedLockFile(const QString& path)
{
    Fd fd;
    struct stat st {};
    return abandoned(path, fd, st);
}

bool tryLockTakingOver(QLockFile& lock, QString* cannotMake)
{
    if (cannotMake)
        cannotMake->clear();
    // Never stale by age: a project stays open for days.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    {
        // Qt takes anything in the lock file's place for a lock held.
        struct stat there {};
        if (::lstat(QFile::encodeName(lock.fileName()).constData(), &there) == 0 && !S_ISREG(there.st_mode)) {
            if (cannotMake)
                *cannotMake = S_ISDIR(there.st_mode)
                                  ? QStringLiteral("a folder of the same name is in its place: %1").arg(lock.fileName())
                                  : QStringLiteral("something that is not a file is in its place: %1")
                                        .arg(lock.fileName());
            return false;
        }
    }
    {
        Fd fd;
        struct stat st {};
        if (!abandoned(lock.fileName(), fd, st))
            return false;
        // Removed only while it is still the file judged (another program
        // may have taken it over and made a new one in between).
        const QByteArray name = QFile::encodeName(lock.fileName());
        struct stat now {};
        if (::stat(name.constData(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev ||
            ::unlink(name.constData()) != 0)
            return lock.tryLock(0);
    }
    return lock.tryLock(0);
}

} // namespace tw
