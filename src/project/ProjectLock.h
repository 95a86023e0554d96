#pragma once
// Keeps two programs from writing one project. The program that opens a
// project holds a lock file beside the project file ("<name>.korrin.lock")
// for as long as the project is open; a second program finds it held and
// learns which program holds it. A lock left behind by a program that died
// (its process is gone from this computer) is taken over. Window thread.
#include <memory>

#include <QString>

class QLockFile;

namespace tw {

class ProjectLock {
public:
    enum class Result {
        Locked,          // this program holds the project now
        HeldElsewhere,   // another running program holds it
        NotLockable,     // no lock file can be made there (a read-only folder, a folder that is gone)
    };

    ProjectLock();
    ~ProjectLock();   // unlocks
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Locks the project file at projectPath. HeldElsewhere sets *holder to a
    // description of the program that holds it ("tamblewick, process 4711 on
    // desk"); NotLockable sets it to the reason.
    Result Lock(const QString& projectPath, QString* holder);
    QString ProjectPath() const { return m_projectPath; }
    static QString LockPathFor(const QString& projectPath);

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_projectPath;
};

} // namespace tw
