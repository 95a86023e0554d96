// Takes a lock whose file holds arbitrary bytes, as a program that died or
// another computer left it: the lock is taken over unless the bytes name
// another computer, never a crash; once taken, the file names this process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/LockFiles.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = new QTemporaryDir;
    const QString path = dir->filePath(QStringLiteral("lock"));
    QFile::remove(path);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
        // Left a while ago: an empty one is not being made this moment.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    (void)tw::isAbandonedLockFile(path);
    QLockFile lock(path);
    QString cannotMake;
    if (tw::tryLockTakingOver(lock, &cannotMake)) {
        qint64 pid = 0;
        QString host, app;
        if (!lock.getLockInfo(&pid, &host, &app) || pid != qint64(::getpid()))
            std::abort();
        lock.unlock();
    } else if (!cannotMake.isEmpty()) {
        std::abort();   // a file is in its place
    }
    return 0;
}

// Lock files as Qt writes them: of this computer, of a process that is gone,
// of another computer, and an empty one.
std::vector<std::string> twFuzzSeeds()
{
    const std::string host = QSysInfo::machineHostName().toStdString();
    const std::string id = QSysInfo::machineUniqueId().toStdString();
    return {
        std::to_string(::getpid()) + "\ntamblewick\n" + host + "\n" + id + "\n",
        "999999\ntamblewick\n" + host + "\n",
        "4711\ntamblewick\nfar-away-desk\nffff\n",
        "",
    };
}
