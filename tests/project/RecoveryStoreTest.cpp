// The recovery folder: copies that are whole or refused, sessions found only
// when their program is gone, damaged copies kept aside, and the restart record.
#include <map>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "LockFileStates.h"
#include "platform/FileIO.h"
#include "project/RecoveryStore.h"
#include "support/TestSupport.h"

using namespace tw::recovery;

namespace {

// The text holds a zero byte, so its length of 21 is given: 13 characters, the zero and 7 more.
// Without it the string would end after "dark" and the tests would not notice a copy cut at a
// zero.
Copy sampleCopy()
{
    Copy c;
    c.kind = 2;
    c.title = QStringLiteral("Chapter \u00e9t\u00e9");
    c.documentPath = QStringLiteral("/p/Manuscript/ch1.txt");
    c.projectPath = QStringLiteral("/p/saga.korrin");
    c.savedAtMs = 1765000000123;
    c.files = {{QStringLiteral(".txt"), std::string("It was a dark\0 night.", 21)}, {QStringLiteral(".meta"), "M"}};
    return c;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// read the test is marked as failed but goes on with the bytes it got.
std::string readAll(const QString& path)
{
    std::string bytes;
    EXPECT_TRUE(tw::readWholeFile(path, bytes));
    return bytes;
}

} // namespace

TEST(RecoveryCopy, RoundTripsAndRefusesEveryCutOrChangedByte)
{
    const std::string bytes = encodeCopy(sampleCopy());
    Copy back;
    ASSERT_TRUE(decodeCopy(bytes, back, nullptr));
    EXPECT_EQ(back.kind, 2);
    EXPECT_EQ(back.title, sampleCopy().title);
    EXPECT_EQ(back.documentPath, sampleCopy().documentPath);
    EXPECT_EQ(back.savedAtMs, 1765000000123);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files[0].bytes, sampleCopy().files[0].bytes);

    // A copy cut short by a crash, or changed on the disk, is never a document.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // Lengths run from 0 to one less than the whole, so the empty input is tried as well, and
        // each refusal must come with an error text.
        Copy c;
        QString error;
        EXPECT_FALSE(decodeCopy(std::string_view(bytes).substr(0, n), c, &error)) << n;
        EXPECT_FALSE(error.isEmpty());
        // Flips one bit in the byte at n with the length unchanged, so the damage must be found
        // from the content, wherever it sits.
        std::string changed = bytes;
        changed[n] = char(changed[n] ^ 0x20);
        EXPECT_FALSE(decodeCopy(changed, c, nullptr)) << n;
    }
}

TEST(RecoveryCopy, SessionStateRoundTrips)
{
    SessionState s;
    s.projectPath = QStringLiteral("/p/saga.korrin");
    s.documents = {{2, QStringLiteral("/p/a.txt")}, {17, QStringLiteral("/p/b.chat")}};
    SessionState back;
    ASSERT_TRUE(decodeState(encodeState(s), back));
    EXPECT_EQ(back, s);
    // Dropping the first byte shifts the rest, which must be refused and not read as other values.
    EXPECT_FALSE(decodeState(encodeState(s).substr(1), back));
}

// Gives each test its own recovery folder. Several RecoveryStore objects on the same Root() play
// the parts of several runs of the program, so how long each object lives matters in the tests.
class RecoveryStoreTest : public ::testing::Test {
protected:
    QString Root() const { return dir.file("Recovery"); }
    twtest::TempDir dir;
};

TEST_F(RecoveryStoreTest, OnlySessionsWhoseProgramIsGoneAreFoundAndOnlyOnce)
{
    // This store stays alive, and its session locked, to the end of the test.
    RecoveryStore running(Root());
    ASSERT_TRUE(running.BeginSession(nullptr));
    ASSERT_TRUE(running.WriteCopy(RecoveryStore::KeyFor(QStringLiteral("/p/a.txt")), sampleCopy(), nullptr));

    RecoveryStore crashed(Root());
    ASSERT_TRUE(crashed.BeginSession(nullptr));
    ASSERT_TRUE(crashed.WriteCopy(QStringLiteral("k1"), sampleCopy(), nullptr));
    SessionState state{QStringLiteral("/p/saga.korrin"), {{2, QStringLiteral("/p/a.txt")}}};
    ASSERT_TRUE(crashed.WriteState(state, nullptr));
    crashed.AbandonSession();   // the program died: its folder stays, unlocked

    RecoveryStore next(Root());
    // Its own session is open too, so the single result below also shows that a store does not
    // offer itself.
    ASSERT_TRUE(next.BeginSession(nullptr));
    std::vector<DeadSession> dead = next.FindDeadSessions();
    ASSERT_EQ(dead.size(), 1u);   // the running program's folder is not offered
    ASSERT_EQ(dead[0].copies.size(), 1u);
    EXPECT_TRUE(dead[0].copies[0].whole);
    EXPECT_TRUE(dead[0].hasState);
    EXPECT_EQ(dead[0].state, state);

    // A program starting at the same time does not get the same copies.
    RecoveryStore other(Root());
    // next has claimed the dead session by finding it, and holds that claim until Release.
    EXPECT_TRUE(other.FindDeadSessions().empty());

    // Decide Later: the next start offers them again.
    next.Release(dead[0]);
    // Release gives up the claim but leaves the folder and its copies where they are.
    RecoveryStore later(Root());
    ASSERT_EQ(later.FindDeadSessions().size(), 1u);
}

// A session its program kept on purpose, or whose offer was put off, is told
// apart from one a crash left.
TEST_F(RecoveryStoreTest, ASessionKeptOnPurposeIsToldApartFromOneACrashLeft)
{
    RecoveryStore crashed(Root());
    ASSERT_TRUE(crashed.BeginSession(nullptr));
    ASSERT_TRUE(crashed.WriteCopy(QStringLiteral("k1"), sampleCopy(), nullptr));
    // The folder names are noted while the sessions are open; they are the keys by which the two
    // are told apart later.
    const QString crashFolder = crashed.SessionFolder();
    crashed.AbandonSession();
    RecoveryStore kept(Root());
    ASSERT_TRUE(kept.BeginSession(nullptr));
    ASSERT_TRUE(kept.WriteCopy(QStringLiteral("k2"), sampleCopy(), nullptr));
    const QString keptFolder = kept.SessionFolder();
    kept.KeepSessionForNextStart();

    // Maps each session folder to its endedKnowingly flag, so the order in which sessions are
    // found does not matter. Calling it claims the sessions for the store passed in.
    auto knowingly = [&](RecoveryStore& store) {
        std::map<QString, bool> seen;
        for (const DeadSession& d : store.FindDeadSessions())
            seen[d.folder] = d.endedKnowingly;
        return seen;
    };
    {
        RecoveryStore next(Root());
        // The claim belongs to the store and not to the returned list, which is gone by now, so a
        // second search in the same store finds nothing. It ends with the store: the next block
        // finds both sessions again without a Release.
        const auto seen = knowingly(next);
        EXPECT_EQ(seen, (std::map<QString, bool>{{crashFolder, false}, {keptFolder, true}}));
        for (const DeadSession& d : next.FindDeadSessions())
            ADD_FAILURE() << "found twice: " << d.folder.toStdString();
    }
    {
        // "Decide Later": the crash's copies are known from now on.
        RecoveryStore next(Root());
        // PutOff changes what is stored with the session, since a different store reads the flag
        // as true afterwards.
        for (const DeadSession& d : next.FindDeadSessions())
            next.PutOff(d);
    }
    RecoveryStore later(Root());
    EXPECT_EQ(knowingly(later), (std::map<QString, bool>{{crashFolder, true}, {keptFolder, true}}));
}

TEST_F(RecoveryStoreTest, ALockItsProgramLeftBehindNeverHidesTheCopies)
{
    for (const locktest::LeftCase& c : locktest::kLeftCases) {
        // Starts each case from an empty folder, so the counts of 0 or 1 below cannot include
        // sessions or copies of the case before.
        QDir(Root()).removeRecursively();
        RecoveryStore crashed(Root());
        ASSERT_TRUE(crashed.BeginSession(nullptr));
        ASSERT_TRUE(crashed.WriteCopy(QStringLiteral("k1"), sampleCopy(), nullptr));
        const QString folder = crashed.SessionFolder();
        crashed.AbandonSession();
        // The lock is put in place after AbandonSession, when the store no longer holds its own at
        // the same path.
        locktest::leave(folder + QStringLiteral("/lock"), c.left);
        // The same lock on the folder of copies kept aside.
        QDir().mkpath(Root() + QStringLiteral("/Kept aside"));
        ASSERT_TRUE(tw::saveFileAtomic(Root() + QStringLiteral("/Kept aside/old.twrc"), encodeCopy(sampleCopy())));
        locktest::leave(Root() + QStringLiteral("/Kept aside/lock"), c.left);

        RecoveryStore next(Root());
        const std::vector<DeadSession> dead = next.FindDeadSessions();
        // takenOver says whether a lock left in this state may be taken over. The session folder
        // and the folder kept aside must agree: one result each if so, otherwise none.
        EXPECT_EQ(dead.size(), c.takenOver ? 1u : 0u) << c.name;
        EXPECT_EQ(next.TakeKeptAside().size(), c.takenOver ? 1u : 0u) << c.name;
    }
    // A running program's folder stays its own.
    QDir(Root()).removeRecursively();
    RecoveryStore running(Root());
    ASSERT_TRUE(running.BeginSession(nullptr));
    const QString folder = running.SessionFolder();
    // Gives up the store's own lock but leaves the folder, so that the holder can take the lock at
    // that path.
    running.AbandonSession();
    locktest::RunningHolder holder(folder + QStringLiteral("/lock"));
    ASSERT_TRUE(holder.held());
    RecoveryStore next(Root());
    EXPECT_TRUE(next.FindDeadSessions().empty());
}

TEST_F(RecoveryStoreTest, DiscardRemovesWholeCopiesAndKeepsDamagedOnesAside)
{
    RecoveryStore crashed(Root());
    ASSERT_TRUE(crashed.BeginSession(nullptr));
    ASSERT_TRUE(crashed.WriteCopy(QStringLiteral("good"), sampleCopy(), nullptr));
    const std::string whole = encodeCopy(sampleCopy());
    // Written straight into the session folder, past WriteCopy, as the first 40 bytes of a whole
    // copy. It must be listed as a copy that is not whole, not skipped.
    ASSERT_TRUE(tw::saveFileAtomic(crashed.SessionFolder() + QStringLiteral("/bad.twrc"), whole.substr(0, 40)));
    const QString folder = crashed.SessionFolder();
    crashed.AbandonSession();

    RecoveryStore next(Root());
    std::vector<DeadSession> dead = next.FindDeadSessions();
    ASSERT_EQ(dead.size(), 1u);
    ASSERT_EQ(dead[0].copies.size(), 2u);
    // Counted rather than looked up by position, as the order of the copies is not part of what is
    // promised.
    int damaged = 0;
    for (const FoundCopy& c : dead[0].copies)
        damaged += c.whole ? 0 : 1;
    EXPECT_EQ(damaged, 1);
    next.Discard(dead[0]);
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Only the damaged copy may be here: the whole one is gone with its folder. The name may gain
    // something in front, so just its end is compared, while the bytes must be the same 40.
    const QStringList aside = QDir(Root() + QStringLiteral("/Kept aside")).entryList(QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].endsWith(QStringLiteral("bad.twrc")));
    EXPECT_EQ(readAll(Root() + QStringLiteral("/Kept aside/") + aside[0]), whole.substr(0, 40));
}

TEST_F(RecoveryStoreTest, ACleanEndRemovesTheSessionAndStaleCopiesGo)
{
    RecoveryStore store(Root());
    ASSERT_TRUE(store.BeginSession(nullptr));
    ASSERT_TRUE(store.WriteCopy(QStringLiteral("a"), sampleCopy(), nullptr));
    ASSERT_TRUE(store.WriteCopy(QStringLiteral("b"), sampleCopy(), nullptr));
    EXPECT_EQ(store.CopyKeys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(store.RemoveCopy(QStringLiteral("a")));
    EXPECT_EQ(store.CopyKeys(), QStringList{QStringLiteral("b")});
    const QString folder = store.SessionFolder();
    // Unlike AbandonSession, this removes the folder even though copy b is still in it, so the
    // next start has nothing to offer.
    store.EndSession();
    EXPECT_FALSE(QFileInfo::exists(folder));
    RecoveryStore next(Root());
    EXPECT_TRUE(next.FindDeadSessions().empty());
}

TEST_F(RecoveryStoreTest, ExtractWritesTheFilesBesideEachOtherAndRefusesPathsInSuffixes)
{
    QString error;
    // Each file is named by the base name plus its suffix, and the path returned is that of the
    // first file, here the .txt.
    const QString main = RecoveryStore::ExtractCopy(sampleCopy(), dir.file("x"), QStringLiteral("recovered"), &error);
    ASSERT_EQ(main, dir.file("x/recovered.txt")) << error.toStdString();
    EXPECT_EQ(readAll(main), sampleCopy().files[0].bytes);
    EXPECT_EQ(readAll(dir.file("x/recovered.meta")), "M");

    for (const char* suffix : {"/../../evil", "\\evil", "..txt"}) {
        Copy c = sampleCopy();
        // Only the second file gets the bad suffix. The first would be fine by itself, but one bad
        // suffix refuses the copy as a whole.
        c.files[1].suffix = QString::fromLatin1(suffix);
        EXPECT_TRUE(RecoveryStore::ExtractCopy(c, dir.file("y"), QStringLiteral("r"), &error).isEmpty()) << suffix;
    }
    // With the base name r in folder y, the first suffix would give y/r/../../evil, which is evil
    // beside y and so outside the target folder.
    EXPECT_FALSE(QFileInfo::exists(dir.file("evil")));
}

TEST_F(RecoveryStoreTest, RestartStateIsKeptPerDesktopSession)
{
    // No session is begun: the restart record lies directly in the recovery folder and does not
    // depend on a session folder.
    RecoveryStore store(Root());
    SessionState s{QStringLiteral("/p/saga.korrin"), {{15, QStringLiteral("/p/w.xbl")}}};
    ASSERT_TRUE(store.WriteRestartState(QStringLiteral("10abc/../x"), s, nullptr));
    SessionState back;
    // The same odd name must lead back to the record, while another name finds nothing instead of
    // getting this one.
    ASSERT_TRUE(store.ReadRestartState(QStringLiteral("10abc/../x"), back));
    EXPECT_EQ(back, s);
    EXPECT_FALSE(store.ReadRestartState(QStringLiteral("other"), back));
    // The session's name never becomes a path.
    EXPECT_EQ(QDir(Root()).entryList(QDir::Files).size(), 1);
}
