#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>

#include "platform/FileIO.h"
#include "platform/SafePath.h"
#include "platform/UnreadFiles.h"
#include "support/TestSupport.h"

TEST(FileIO, AtomicSaveReplacesWholeAndLeavesNoTemporary)
{
    twtest::TempDir dir;
    const QString path = dir.file("doc.bin");
    ASSERT_TRUE(tw::saveFileAtomic(path, "first"));
    ASSERT_TRUE(tw::saveFileAtomic(path, std::string("second\0x", 8)));
    std::string back;
    ASSERT_TRUE(tw::readWholeFile(path, back));
    EXPECT_EQ(back, std::string("second\0x", 8));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"doc.bin"});
}

TEST(FileIO, FailedSaveKeepsTheOldFile)
{
    twtest::TempDir dir;
    const QString path = dir.file("doc.bin");
    ASSERT_TRUE(tw::saveFileAtomic(path, "old"));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool ok = tw::saveFileAtomic(path, "new", &error);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (ok)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(twtest::readFile(path), "old");
}

TEST(FileIO, MissingFileAndSizeLimit)
{
    twtest::TempDir dir;
    std::string out;
    QString error;
    EXPECT_FALSE(tw::readWholeFile(dir.file("none"), out, &error));
    EXPECT_FALSE(error.isEmpty());
    const QString p = dir.write("big", std::string(100, 'a'));
    twtest::MessageBoxRecorder boxes;   // the size is said (see below)
    EXPECT_FALSE(tw::readWholeFile(p, out, 50, &error));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(tw::readWholeFile(p, out, 100, &error));
}

// A file larger than its reader takes is a failed read like an I/O error: the
// reader carries on without it, so the file is claimed (no save replaces it
// with what the reader shows instead) and said, by the read or by the reader
// that says it itself, until a read takes it whole.
TEST(FileIO, AFileLargerThanItsReaderTakesIsKeptAndSaid)
{
    const struct {
        const char* what;
        tw::ReadFailure failure;
        size_t notices;
    } cases[] = {
        {"said by the read", tw::ReadFailure::Notice, 1},
        {"said by the reader", tw::ReadFailure::CallerSays, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        twtest::TempDir dir;
        const std::string words(100, 'w');
        const QString big = dir.write("chats/c.meta", words);
        twtest::MessageBoxRecorder boxes;
        std::string out = "before";
        QString error;
        EXPECT_FALSE(tw::readWholeFile(big, out, 50, &error, c.failure));
        EXPECT_EQ(error, "file too large");
        EXPECT_EQ(out, "before");
        EXPECT_TRUE(tw::isUnreadFile(big));
        EXPECT_TRUE(tw::isReadFailure(big));
        EXPECT_FALSE(tw::saveFileAtomic(big, "defaults", &error));
        EXPECT_TRUE(error.contains("could not be read whole")) << error.toStdString();
        EXPECT_EQ(twtest::readFile(big), words);
        // Every later read cut at the size keeps it claimed, said once.
        EXPECT_FALSE(tw::readWholeFile(big, out, 50, nullptr, c.failure));
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(boxes.requests().size(), c.notices);
        for (const auto& r : boxes.requests()) {
            EXPECT_TRUE(r.text.contains(QDir::toNativeSeparators(big))) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains("file too large")) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains("kept as it is")) << r.text.toStdString();
        }
        // A read that takes it whole ends the claim.
        EXPECT_TRUE(tw::readWholeFile(big, out, 100, nullptr, c.failure));
        EXPECT_FALSE(tw::isUnreadFile(big));
        EXPECT_TRUE(tw::saveFileAtomic(big, "written"));
    }
}

TEST(SafePath, ComponentsAndContainment)
{
    using namespace tw::paths;
    for (const char* good : {"a.txt", "Text00001.txt", "x..y", ".hidden"})
        EXPECT_TRUE(isSafeComponent(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "/abs"})
        EXPECT_FALSE(isSafeComponent(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(childPath("/p", "../x"), QString());
    EXPECT_EQ(childPath("/p/", "x"), QStringLiteral("/p/x"));
    EXPECT_EQ(childPathMulti("/p", "Texts\\a.txt"), QStringLiteral("/p/Texts/a.txt"));
    EXPECT_EQ(childPathMulti("/p", "Texts/../../a.txt"), QString());
    EXPECT_EQ(lastComponent("C:\\Users\\a\\b.korrin"), QStringLiteral("b.korrin"));

    twtest::TempDir dir;
    dir.write("inner/Text00003.txt", "x");
    EXPECT_TRUE(isInside(dir.path(), dir.file("inner/Text00003.txt")));
    EXPECT_TRUE(isInside(dir.path(), dir.file("inner/new.txt")));
    EXPECT_FALSE(isInside(dir.file("inner"), dir.file("inner/../outside.txt")));
    EXPECT_FALSE(isInside(dir.path(), dir.path()));
    QFile::link("/tmp", dir.file("inner/escape"));
    EXPECT_FALSE(isInside(dir.path(), dir.file("inner/escape/x")));
    EXPECT_EQ(findIgnoringCase(dir.file("inner"), "text00003.TXT"), QStringLiteral("Text00003.txt"));
    EXPECT_EQ(findIgnoringCase(dir.file("inner"), "nothing"), QString());
}

namespace {

QStringList allEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A disk that fills within the last part of the file (here a file-size limit)
// must fail the save and keep the old file whole, whatever the size.
TEST(FileIO, FullDiskFailsTheSaveAndKeepsTheOldFile)
{
    twtest::TempDir dir;
    const QString path = dir.file("doc.bin");
    const std::string old(3000, 'o');
    ASSERT_TRUE(tw::saveFileAtomic(path, old));
    for (size_t size : {4097u, 6000u, 16383u, 16385u, 200000u}) {
        const std::string result = twtest::inChild(
            [&] {
                QString error;
                if (tw::saveFileAtomic(path, std::string(size, 'n'), &error))
                    return std::string("the save reported success");
                return error.isEmpty() ? std::string("no reason given") : std::string();
            },
            {.fileSizeBytes = 4096});
        EXPECT_EQ(result, "") << size;
        EXPECT_EQ(twtest::readFile(path), old) << size;
        EXPECT_EQ(allEntries(dir.path()), QStringList{"doc.bin"}) << size;
    }
    // Within the limit the same save goes through.
    EXPECT_EQ(twtest::inChild([&] { return tw::saveFileAtomic(path, std::string(4000, 'n')) ? "" : "failed"; },
                              {.fileSizeBytes = 4096}),
              "");
    EXPECT_EQ(twtest::readFile(path), std::string(4000, 'n'));
}

// A file made while it is written: whole when the producer finishes, and when
// a write fails, the producer stops or throws, the old file stays whole and no
// temporary copy is left.
TEST(FileIO, SaveInBlocksIsWholeOrNothing)
{
    twtest::TempDir dir;
    const QString path = dir.file("doc.bin");
    const std::string old(3000, 'o');
    // Blocks of a large file: what two of them make goes on to the disk before the end.
    const std::string block(700000, 'n');
    const struct {
        const char* what;
        int blocks;        // blocks the producer writes
        bool finishes;     // it answers that the file is complete
        bool throws;       // it throws after its blocks
        bool saved;
    } cases[] = {
        {"three blocks", 3, true, false, true},
        {"no block", 0, true, false, true},
        {"a write fails in the third block", 3, true, false, false},
        {"stopped after two blocks", 2, false, false, false},
        {"thrown after two blocks", 2, true, true, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(tw::saveFileAtomic(path, old));
        const bool limited = std::string(c.what).find("fails") != std::string::npos;
        const std::string result = twtest::inChild(
            [&] {
                QString error;
                bool saved = false;
                try {
                    saved = tw::saveFileAtomicInBlocks(
                        path,
                        [&](const tw::SaveBlockWriter& write) {
                            for (int i = 0; i < c.blocks; ++i)
                                if (!write(block))
                                    return false;
                            if (c.throws)
                                throw std::runtime_error("thrown");
                            return c.finishes;
                        },
                        &error);
                } catch (const std::runtime_error&) {
                    return std::string(c.saved ? "thrown" : "");
                }
                if (saved != c.saved)
                    return std::string(saved ? "saved" : "not saved: ") + error.toStdString();
                return !saved && error.isEmpty() ? std::string("no reason given") : std::string();
            },
            {.fileSizeBytes = limited ? 1600000 : 0});
        EXPECT_EQ(result, "") << c.what;
        std::string expected = old;
        if (c.saved) {
            expected.clear();
            for (int i = 0; i < c.blocks; ++i)
                expected += block;
        }
        EXPECT_TRUE(twtest::readFile(path) == expected) << c.what;
        EXPECT_EQ(allEntries(dir.path()), QStringList{"doc.bin"}) << c.what;
    }
}

TEST(FileIO, StaleTemporaryCopiesAreRemovedAndRunningOnesKept)
{
    twtest::TempDir dir;
    const QString path = dir.file("Story.korrin");
    ASSERT_TRUE(tw::saveFileAtomic(path, "old"));
    // Left by saves killed before their rename.
    dir.write(".Story.korrin.tw-save-a1B2c3", std::string(5000, 'x'));
    dir.write(".Story.korrin.tw-save-zzzzzz", "");
    // Another file's copy and a file that only looks alike are not ours to remove.
    dir.write(".Other.korrin.tw-save-a1B2c3", "y");
    dir.write("Story.korrin.bak", "z");
    // A save running meanwhile holds its copy locked.
    const QString running = dir.write(".Story.korrin.tw-save-RUNNIN", "partial");
    const int fd = ::open(QFile::encodeName(running).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    ASSERT_TRUE(tw::saveFileAtomic(path, "new"));
    EXPECT_EQ(twtest::readFile(path), "new");
    EXPECT_EQ(allEntries(dir.path()),
              (QStringList{".Other.korrin.tw-save-a1B2c3", ".Story.korrin.tw-save-RUNNIN", "Story.korrin",
                           "Story.korrin.bak"}));
    ::close(fd);
    ASSERT_TRUE(tw::saveFileAtomic(path, "again"));
    EXPECT_FALSE(QFileInfo::exists(running));
}

TEST(FileIO, SaveKeepsAccessRightsAndFollowsALink)
{
    twtest::TempDir dir;
    const QString real = dir.file("real.txt");
    ASSERT_TRUE(tw::saveFileAtomic(real, "one"));
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link(real, dir.file("link.txt")));
    ASSERT_TRUE(tw::saveFileAtomic(dir.file("link.txt"), "two"));
    EXPECT_TRUE(QFileInfo(dir.file("link.txt")).isSymLink());
    EXPECT_EQ(twtest::readFile(real), "two");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file marked read-only is never replaced, also by a process that may write
// anything (the tests run as root): the old bytes stay, the reason is said.
// The mark of a link's target counts; a file that does not exist yet is made.
TEST(FileIO, AReadOnlyFileIsNeverReplaced)
{
    const struct {
        const char* what;
        QFileDevice::Permissions mode;   // 0: no file there
        bool viaLink;
        bool replaced;
    } cases[] = {
        {"read-only for all", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, false, false},
        {"owner reads only", QFile::ReadOwner, false, false},
        {"owner writes", QFile::ReadOwner | QFile::WriteOwner, false, true},
        {"others may write, the owner not", QFile::ReadOwner | QFile::WriteGroup | QFile::WriteOther, false, false},
        {"a link to a read-only file", QFile::ReadOwner, true, false},
        {"a link to a writable file", QFile::ReadOwner | QFile::WriteOwner, true, true},
        {"no file yet", {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        twtest::TempDir dir;
        const QString real = dir.file("chapter.txt");
        if (c.mode != QFileDevice::Permissions()) {
            ASSERT_TRUE(tw::saveFileAtomic(real, "old"));
            ASSERT_TRUE(QFile::setPermissions(real, c.mode));
        }
        QString path = real;
        if (c.viaLink) {
            path = dir.file("link.txt");
            ASSERT_TRUE(QFile::link(real, path));
        }
        EXPECT_EQ(tw::isReadOnlyFile(path), !c.replaced);
        QString error;
        EXPECT_EQ(tw::saveFileAtomic(path, "new", &error), c.replaced);
        EXPECT_EQ(twtest::readFile(real), c.replaced ? "new" : "old");
        if (!c.replaced) {
            EXPECT_TRUE(error.contains("read-only")) << error.toStdString();
        }
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(left.filter(".tw-save-").size(), 0) << left.join(", ").toStdString();
        QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner);
    }
}
