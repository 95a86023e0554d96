#include "platform/FileIO.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/FolderNames.h"
#include "platform/LargePages.h"
#include "platform/UnreadFiles.h"

namespace tw {

namespace {

// The read itself.
bool readWhole(const QString& path, std::string& out, qint64 maxBytes, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    if (maxBytes >= 0 && size > maxBytes) {
        if (error)
            *error = QStringLiteral("file too large");
        return false;
    }
    std::string data;
    if (size > 0) {
        // A document of many megabytes (one holding a large picture) is
        // written into 2 MB pages where the system offers them: touching
        // fresh 4 KB pages cost more than reading the file.
        data.reserve(static_cast<size_t>(size));
        adviseLargePages(data.data(), data.capacity());
        data.resize(static_cast<size_t>(size));
    }
    qint64 got = 0;
    while (got < size) {
        qint64 n = f.read(data.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got != size || f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("The read was cut short");
        return false;
    }
    // Files whose size is not known up front (pipes, /proc): read to the end.
    if (size == 0) {
        QByteArray rest = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            if (error)
                *error = f.errorString();
            return false;
        }
        if (maxBytes >= 0 && rest.size() > maxBytes) {
            if (error)
                *error = QStringLiteral("file too large");
            return false;
        }
        data.assign(rest.constData(), static_cast<size_t>(rest.size()));
    }
    out.swap(data);
    return true;
}

} // namespace

bool readWholeFile(const QString& path, std::string& out, qint64 maxBytes, QString* error, ReadFailure failure)
{
    QString reason;
    // A file larger than the reader takes is not read whole either: what the
    // reader shows in its place is not the file, and is never written over it.
    const bool whole = readWhole(path, out, maxBytes, &reason);
    noteFileRead(path, whole, reason, failure);
    if (!whole && error)
        *error = reason;
    return whole;
}

bool readWholeFile(const QString& path, std::string& out, QString* error, ReadFailure failure)
{
    return readWholeFile(path, out, -1, error, failure);
}

bool isReadOnlyFile(const QString& path)
{
    // The mode bits, not access(2): a process with every right (root) is
    // allowed to write anything, but a file marked read-only stays so.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    return !(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable();
}

bool sameFileOnDisk(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath()))
        return true;
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// The temporary copy of "name" is ".name.tw-save-XXXXXX" in the same folder.
constexpr char kTempInfix[] = ".tw-save-";

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool fail(QString* error, const QString& what, int code)
{
    if (error)
        *error = code ? what + QStringLiteral(": ") + systemError(code) : what;
    return false;
}

bool writeAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return false;
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// A sync the file system does not offer (EINVAL) is no failure of the data.
bool syncFd(int fd, bool dataOnly)
{
    int r;
    do
        r = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0 || errno == EINVAL;
}

bool sameFile(int fd, const QByteArray& name)
{
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && a.st_nlink > 0 && ::lstat(name.constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Removes the temporary copies of earlier saves of this file that no running
// save holds (a save holds its copy locked until the rename): what a save
// killed before its rename left behind.
void removeStaleCopies(const QByteArray& folder, const QByteArray& prefix)
{
    // The folder's names as the watcher keeps them, or read here.
    std::optional<std::vector<QByteArray>> copies = folders::namesStartingWith(folder, prefix);
    if (!copies) {
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            return;
        copies.emplace();
        while (const dirent* e = ::readdir(dir))
            if (std::strncmp(e->d_name, prefix.constData(), size_t(prefix.size())) == 0)
                copies->emplace_back(e->d_name);
        ::closedir(dir);
    }
    for (const QByteArray& copy : *copies) {
        if (copy.size() <= prefix.size())
            continue;
        const QByteArray name = folder + '/' + copy;
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, name))
            ::unlink(name.constData());
        ::close(fd);
    }
}

// Makes, opens and locks a fresh temporary file; -1 with errno on failure.
int createTemporary(const QByteArray& base, QByteArray& name)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = base;
        for (int i = 0; i < 6; ++i)
            name += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        int r;
        do
            r = ::flock(fd, LOCK_EX);
        while (r != 0 && errno == EINTR);
        // Another save may have taken the fresh file for a stale one before it
        // was locked: then it is gone, and a new one is made.
        if (sameFile(fd, name))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

} // namespace

bool saveFileAtomic(const QString& path, std::string_view data, QString* error)
{
    return saveFileAtomicInBlocks(
        path, [data](const SaveBlockWriter& write) { return write(data); }, error);
}

bool saveFileAtomicInBlocks(const QString& path, const std::function<bool(const SaveBlockWriter& write)>& produce,
                            QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("No file name"), 0);
    // A link is followed: its target gets the new contents, the link stays.
    QFileInfo info(path);
    QString target = info.absoluteFilePath();
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty())
            target = resolved;
    }
    const QFileInfo targetInfo(target);
    // A file an open document could not read whole is never replaced.
    if (isUnreadFile(path) || isUnreadFile(target))
        return fail(error, unreadFileReason(path), 0);
    if (isReadOnlyFile(target))
        return fail(error, QStringLiteral("The file is read-only"), 0);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    const QByteArray finalName = QFile::encodeName(target);
    const QByteArray prefix = '.' + QFile::encodeName(targetInfo.fileName()) + kTempInfix;

    removeStaleCopies(folder, prefix);

    QByteArray tempName;
    const int fd = createTemporary(folder + '/' + prefix, tempName);
    if (fd < 0)
        return fail(error, QStringLiteral("The file could not be created"), errno);

    auto abandon = [&](const QString& what) {
        const int code = errno;
        ::unlink(tempName.constData());
        ::close(fd);
        return fail(error, what, code);
    };
    // The new file keeps the access rights of the one it replaces.
    struct stat old {};
    if (::stat(finalName.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    int writeError = -1;   // errno of the first failed write
    // A large file starts on its way to the disk while the rest is made, so
    // that the sync at the end waits only for its last part.
    constexpr uint64_t kWritebackBytes = uint64_t(1) << 20;
    uint64_t written = 0, onItsWay = 0;
    const SaveBlockWriter write = [&](std::string_view block) {
        if (writeError < 0 && !writeAll(fd, block.data(), block.size()))
            writeError = errno;
        if (writeError < 0) {
            written += block.size();
            if (written - onItsWay >= kWritebackBytes) {
                ::sync_file_range(fd, off_t(onItsWay), off_t(written - onItsWay), SYNC_FILE_RANGE_WRITE);
                onItsWay = written;
            }
        }
        return writeError < 0;
    };
    bool complete = false;
    try {
        complete = produce(write);
    } catch (...) {
        ::unlink(tempName.constData());
        ::close(fd);
        throw;
    }
    if (writeError >= 0 || !complete) {
        errno = writeError >= 0 ? writeError : 0;
        return abandon(writeError >= 0 ? QStringLiteral("The file could not be written")
                                       : QStringLiteral("The save was stopped"));
    }
    if (!syncFd(fd, true))
        return abandon(QStringLiteral("The file could not be written to the disk"));
    if (::rename(tempName.constData(), finalName.constData()) != 0)
        return abandon(QStringLiteral("The file could not be replaced"));
    // The rename itself reaches the disk only with its folder.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool folderSynced = dirFd >= 0 && syncFd(dirFd, false);
    const int folderError = folderSynced ? 0 : errno;
    if (dirFd >= 0)
        ::close(dirFd);
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    if (!folderSynced)
        return fail(error, QStringLiteral("The folder could not be written to the disk"), folderError);
    if (!closed)
        return fail(error, QStringLiteral("The file could not be written"), errno);
    return true;
}

} // namespace tw
