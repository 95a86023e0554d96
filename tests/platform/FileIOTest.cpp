#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/FileIO.h"
#include "platform/SafePath.h"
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
    EXPECT_FALSE(tw::readWholeFile(p, out, 50, &error));
    EXPECT_TRUE(tw::readWholeFile(p, out, 100, &error));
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
