// The lock of an open project: a program that holds it is named to the next
// one, which gets nothing; a lock left by a program that died is taken over,
// however far it got in writing its lock file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "LockFileStates.h"
#include "project/ProjectLock.h"
#include "support/TestSupport.h"

TEST(ProjectLock, HeldByARunningProgramItIsRefusedAndLeftByADeadOneItIsTakenOver)
{
    twtest::ensureApp();
    twtest::TempDir dir;
    const QString project = dir.write("Saga/saga.korrin", "project");
    const QString lockPath = tw::ProjectLock::LockPathFor(project);

    {
        // Another running program holds it (this process stands in for it).
        QLockFile other(lockPath);
        ASSERT_TRUE(other.tryLock(0));
        tw::ProjectLock lock;
        QString holder;
        EXPECT_EQ(lock.Lock(project, &holder), tw::ProjectLock::Result::HeldElsewhere);
        EXPECT_TRUE(holder.contains(QString::number(QCoreApplication::applicationPid()))) << holder.toStdString();
    }

    // A program that took the lock and died without letting go (a killed
    // process leaves its lock file behind).
    const std::string died = twtest::inChild([&] {
        auto* lock = new tw::ProjectLock;   // never released: the process ends as a killed one does
        return lock->Lock(project, nullptr) == tw::ProjectLock::Result::Locked ? std::string() : "not locked";
    }, {});
    ASSERT_EQ(died, "");
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    {
        tw::ProjectLock lock;
        ASSERT_EQ(lock.Lock(project, nullptr), tw::ProjectLock::Result::Locked);
        EXPECT_EQ(lock.ProjectPath(), project);
        QLockFile next(lockPath);
        EXPECT_FALSE(next.tryLock(0));   // held now
    }
    EXPECT_FALSE(QFileInfo::exists(lockPath));   // let go

    // A folder where no lock can be made: the project opens unlocked.
    tw::ProjectLock nowhere;
    EXPECT_EQ(nowhere.Lock(dir.file("Gone/gone.korrin"), nullptr), tw::ProjectLock::Result::NotLockable);

    // A folder in the lock file's place: no program holds it, and no lock
    // file can be made there; the reason is given.
    ASSERT_TRUE(QDir().mkpath(lockPath));
    tw::ProjectLock blocked;
    QString why;
    EXPECT_EQ(blocked.Lock(project, &why), tw::ProjectLock::Result::NotLockable);
    EXPECT_TRUE(why.contains("cannot be made") && why.contains("folder")) << why.toStdString();
    EXPECT_TRUE(QFileInfo(lockPath).isDir()) << "left as it is";
}

TEST(ProjectLock, ALockFileNoRunningProgramHoldsIsTakenOver)
{
    twtest::ensureApp();
    twtest::TempDir dir;
    const QString project = dir.write("Saga/saga.korrin", "project");
    const QString lockPath = tw::ProjectLock::LockPathFor(project);
    for (const locktest::LeftCase& c : locktest::kLeftCases) {
        QFile::remove(lockPath);
        locktest::leave(lockPath, c.left);
        tw::ProjectLock lock;
        QString holder;
        const auto result = lock.Lock(project, &holder);
        if (!c.takenOver) {
            EXPECT_EQ(result, tw::ProjectLock::Result::HeldElsewhere) << c.name;
            EXPECT_TRUE(holder.contains("far-away-desk")) << c.name << ": " << holder.toStdString();
            continue;
        }
        ASSERT_EQ(result, tw::ProjectLock::Result::Locked) << c.name << ": " << holder.toStdString();
        // The lock file is this program's now, and a second program is kept out.
        QLockFile probe(lockPath);
        qint64 pid = 0;
        QString host, app;
        EXPECT_TRUE(probe.getLockInfo(&pid, &host, &app)) << c.name;
        EXPECT_EQ(pid, QCoreApplication::applicationPid()) << c.name;
        tw::ProjectLock second;
        EXPECT_EQ(second.Lock(project, nullptr), tw::ProjectLock::Result::HeldElsewhere) << c.name;
    }
    // A program that still runs keeps it, whatever its lock file says.
    QFile::remove(lockPath);
    locktest::RunningHolder running(lockPath);
    ASSERT_TRUE(running.held());
    tw::ProjectLock lock;
    QString holder;
    EXPECT_EQ(lock.Lock(project, &holder), tw::ProjectLock::Result::HeldElsewhere);
    EXPECT_TRUE(holder.contains(QString::number(running.pid()))) << holder.toStdString();
}

TEST(ProjectLock, AProgramKilledWhileTakingTheLockNeverKeepsTheWriterOut)
{
    // The kill lands anywhere: before the lock file, between its making and
    // the write of its owner (an empty lock file), after it. Kills go on
    // until one has left an empty lock file behind.
    twtest::ensureApp();
    twtest::TempDir dir;
    const QString project = dir.write("Saga/saga.korrin", "project");
    const QString lockPath = tw::ProjectLock::LockPathFor(project);
    bool leftEmpty = false;
    for (int kill = 0; kill < 4000 && !leftEmpty; ++kill) {
        const pid_t child = fork();
        if (child == 0) {
            for (;;) {
                tw::ProjectLock lock;
                lock.Lock(project, nullptr);
            }
        }
        usleep(useconds_t(200 + (kill * 37) % 1500));
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        leftEmpty = QFileInfo(lockPath).exists() && QFileInfo(lockPath).size() == 0;
        tw::ProjectLock lock;
        QString holder;
        ASSERT_EQ(lock.Lock(project, &holder), tw::ProjectLock::Result::Locked)
            << "kill " << kill << (leftEmpty ? " left an empty lock file: " : ": ") << holder.toStdString();
    }
    EXPECT_TRUE(leftEmpty) << "no kill landed while the lock file was being made";
}
