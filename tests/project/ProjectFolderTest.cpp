#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "items/GoldenBytes.h"
#include "project/ProjectFolder.h"
#include "support/TestSupport.h"

namespace {

QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

} // namespace

TEST(ProjectFolder, NumberedNamesFollowTheCounter)
{
    twtest::TempDir dir;
    ProjectFolder folder(dir.path(), "My Novel.korrin");
    ASSERT_EQ(folder.GetProjectPath(), dir.file("My Novel"));

    // Fresh subfolder: 00001, and "last.num" holds the number handed out.
    const QString first = folder.GetNewNumberedFilePath("Texts", "Text.txt");
    EXPECT_EQ(first, dir.file("My Novel/Texts/Text00001.txt"));
    EXPECT_EQ(twtest::readFile(dir.file("My Novel/Texts/last.num")), golden::Bytes().i32(1).b);
    // Not created: the same name again; created: the next one.
    EXPECT_EQ(folder.GetNewNumberedFilePath("Texts", "Text.txt"), first);
    dir.write("My Novel/Texts/Text00001.txt", "");
    EXPECT_EQ(nameOf(folder.GetNewNumberedFilePath("Texts", "Text.txt")), "Text00002.txt");
    EXPECT_EQ(folder.ReadCounter("Texts"), 2);

    struct Case { int counter; std::vector<QString> present; QString base; QString expected; };
    const Case cases[] = {
        {5, {"Text00005.txt", "Text00006.txt"}, "Text.txt", "Text00007.txt"},
        {99999, {"Text99999.txt"}, "Text.txt", "Text100000.txt"},
        // Only the exact candidate counts: another stem does not block it...
        {3, {"Note00003.txt"}, "Text.txt", "Text00003.txt"},
        // ...but another spelling of the same name does (case-sensitive disk).
        {3, {"text00003.txt"}, "Text.txt", "Text00004.txt"},
        {3, {"TEXT00003.TXT", "Text00004.txt"}, "Text.txt", "Text00005.txt"},
        // A side file or embedding of the number left without its document
        // (in any letter case, also one kept aside) takes the number: a new
        // document of it would show it as its own and write over it.
        {4, {"Text00004.meta"}, "Text.txt", "Text00005.txt"},
        {4, {"text00004.META", "Text00005.emb1"}, "Text.txt", "Text00006.txt"},
        {4, {"Text00004.meta.damaged-20260101"}, "Text.txt", "Text00005.txt"},
        {4, {"Text00004"}, "Text.txt", "Text00005.txt"},
        {4, {"Chat00004.emb1"}, "Chat.chat", "Chat00005.chat"},
        // Another number that begins alike does not.
        {4, {"Text000040.txt", "Text00004x.meta"}, "Text.txt", "Text00004.txt"},
        // A counter below 1 is damaged; the highest counter does not run over.
        {-7, {}, "Text.txt", "Text00001.txt"},
        {0, {}, "Text.txt", "Text00001.txt"},
        {INT32_MAX, {"Text2147483647.txt"}, "Text.txt", "Text00001.txt"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString sub = QStringLiteral("Sub%1").arg(i++);
        folder.WriteCounter(sub, c.counter);
        for (const QString& p : c.present)
            dir.write("My Novel/" + sub + "/" + p, "x");
        EXPECT_EQ(nameOf(folder.GetNewNumberedFilePath(sub, c.base)), c.expected) << sub.toStdString();
    }
    // A damaged counter counts as 1.
    dir.write("My Novel/Bad/last.num", "ab");
    EXPECT_EQ(folder.ReadCounter("Bad"), 1);
}

TEST(ProjectFolder, ProjectPathNormalisation)
{
    twtest::TempDir dir;
    const QString expected = dir.file("deep/er/My Novel");
    for (const QString& parent : {dir.file("deep/er"), dir.file("deep/er") + "/", dir.file("deep\\er")})
        for (const QString& name : {QString("My Novel.korrin"), QString("My Novel")})
            EXPECT_EQ(ProjectFolder(parent, name).GetProjectPath(), expected) << parent.toStdString();
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST(ProjectFolder, RefusesPathsOutsideTheProject)
{
    twtest::TempDir dir;
    const QString cwdBefore = QDir::currentPath();
    // No project folder from a relative location or an unusable name: nothing
    // is made in the working directory.
    EXPECT_TRUE(ProjectFolder("relative/place", "P.korrin").GetProjectPath().isEmpty());
    EXPECT_TRUE(ProjectFolder(QString(), "P.korrin").GetProjectPath().isEmpty());
    EXPECT_TRUE(ProjectFolder(dir.path(), "..").GetProjectPath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(cwdBefore + "/relative"));

    ProjectFolder folder(dir.path(), "P.korrin");
    const struct { QString sub; QString file; } bad[] = {
        {"..", "x.txt"}, {".", "x.txt"}, {"Texts", ".."}, {"Texts", "../x"}, {"Texts", "a/b"},
        {"Texts", "a\\b"}, {"C:", "x"}, {"Texts", "C:x"}, {"", "x"}, {"a/b", "x"},
    };
    for (const auto& b : bad)
        EXPECT_TRUE(folder.ItemPath(b.sub, b.file).isEmpty()) << b.sub.toStdString() << " " << b.file.toStdString();

    // A subfolder that is a link out of the project is refused too.
    twtest::TempDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), dir.file("P/Escape")));
    EXPECT_TRUE(folder.ItemPath("Escape", "x.txt").isEmpty());

    // A full drive path as file name is reduced to its name; an existing file
    // in other letter cases is found.
    EXPECT_EQ(folder.GetFilePath("Texts", "D:\\Other\\x.txt"), dir.file("P/Texts/x.txt"));
    dir.write("P/texts/Mixed.TXT", "m");
    QDir(dir.file("P/Texts")).removeRecursively();
    EXPECT_EQ(folder.ItemPath("Texts", "mixed.txt"), dir.file("P/texts/Mixed.TXT"));
}

TEST(ProjectFolder, ListsFilesOfOneExtension)
{
    twtest::TempDir dir;
    ProjectFolder folder(dir.path(), "P");
    dir.write("P/Texts/a.txt", "");
    dir.write("P/Texts/B.TXT", "");
    dir.write("P/Texts/c.chr", "");
    QDir().mkpath(dir.file("P/Texts/d.txt"));   // a folder is not listed
    folder.WriteCounter("Texts", 4);
    for (const char* mask : {"*.txt", ".txt", "txt"}) {
        QStringList names;
        folder.ListFiles("Texts", mask, names);
        names.sort();
        EXPECT_EQ(names, QStringList({"B.TXT", "a.txt"})) << mask;
    }
    QStringList none;
    folder.ListFiles("Fresh", "txt", none);   // creates the subfolder
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(QFileInfo(dir.file("P/Fresh")).isDir());
}

TEST(ProjectFolder, ParentFolderName)
{
    const struct { QString path; QString expected; } cases[] = {
        {"", ""}, {"a.txt", ""}, {"Texts/a.txt", ""}, {"Texts\\a.txt", ""},
        {"/home/u/My Novel/Texts/Text00001.txt", "Texts"}, {"C:\\P\\Texts\\a.txt", "Texts"},
        {"/p/Texts//a.txt", "Texts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParentFolderName(c.path), c.expected) << c.path.toStdString();
}
