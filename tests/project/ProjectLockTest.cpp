// The lock of an open project: a program that holds it is named to the next
// one, which gets nothing; a lock left by a program that died is taken over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>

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
}
