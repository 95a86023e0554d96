/*
 * Holds a QLockFile for the open project and turns a failed attempt into a result with a readable
 * reason. Lock tries the new file first and gives up the previous lock only on success, so a
 * refused project leaves the current one locked.
 */
#include "project/ProjectLock.h"

#include <QLockFile>

#include "platform/LockFiles.h"

namespace tw {

ProjectLock::ProjectLock() = default;

ProjectLock::~ProjectLock()
{
    if (m_lock)
        m_lock->unlock();
}

QString ProjectLock::LockPathFor(const QString& projectPath)
{
    return projectPath + QStringLiteral(".lock");
}

// holder may be null when the caller wants no text; on success it is left untouched.
ProjectLock::Result ProjectLock::Lock(const QString& projectPath, QString* holder)
{
    auto lock = std::make_unique<QLockFile>(LockPathFor(projectPath));
    // A lock file no running program holds (even an empty one, or one naming
    // a process number that is now another process) is taken over.
    QString cannotMake;
    if (tw::tryLockTakingOver(*lock, &cannotMake)) {
        if (m_lock)
            m_lock->unlock();
        m_lock = std::move(lock);
        m_projectPath = projectPath;
        return Result::Locked;
    }
    if (!cannotMake.isEmpty()) {
        if (holder)
            *holder = QStringLiteral("the lock file cannot be made: ") + cannotMake;
        return Result::NotLockable;
    }
    // LockFailedError is Qt's code for a lock held by someone else; other errors mean the file
    // itself is the obstacle.
    if (lock->error() != QLockFile::LockFailedError) {
        if (holder)
            *holder = lock->error() == QLockFile::PermissionError
                          ? QStringLiteral("the lock file cannot be made in the project's folder")
                          : QStringLiteral("the lock file cannot be read or made");
        return Result::NotLockable;
    }
    if (holder) {
        qint64 pid = 0;
        QString host, program;
        // The holder's details may be unreadable, so a general description stands in.
        if (lock->getLockInfo(&pid, &host, &program))
            *holder = QStringLiteral("%1, process %2 on %3")
                          .arg(program.isEmpty() ? QStringLiteral("another program") : program)
                          .arg(pid)
                          .arg(host.isEmpty() ? QStringLiteral("this computer") : host);
        else
            *holder = QStringLiteral("another program");
    }
    return Result::HeldElsewhere;
}

} // namespace tw
