#include <cstdio>
#include <functional>
#include <vector>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/FolderNames.h"
#include "support/TestSupport.h"

namespace {

QByteArray bytes(const QString& path)
{
    return QFile::encodeName(path);
}

std::vector<QByteArray> copiesOf(const QString& folder, const char* prefix)
{
    return tw::folders::namesStartingWith(bytes(folder), prefix).value_or(std::vector<QByteArray>{{"unwatched"}});
}

} // namespace

// Whatever changes a folder after it was first asked about (this process or
// another, files or folders, made, renamed or removed) shows in the very next
// answer, letter case ignored where asked.
TEST(FolderNames, AChangeShowsInTheNextAnswer)
{
    twtest::TempDir dir;
    const QString f = dir.file("Notes");
    ASSERT_TRUE(QDir().mkpath(f));
    dir.write("Notes/Note00001.txt", "a");
    ASSERT_EQ(tw::folders::holdsIgnoringCase(bytes(f), "note00001.TXT"), std::optional<bool>(true));

    const struct {
        const char* what;
        std::function<void()> change;
        const char* asked;
        bool held;
        std::vector<QByteArray> copies;   // names starting with ".Note00001.txt.tw-save-"
    } steps[] = {
        {"made", [&] { dir.write("Notes/NOTE00002.TXT", "b"); }, "note00002.txt", true, {}},
        {"removed", [&] { QFile::remove(f + "/NOTE00002.TXT"); }, "Note00002.txt", false, {}},
        {"a copy left", [&] { dir.write("Notes/.Note00001.txt.tw-save-AbC123", "c"); }, "Note00001.txt", true,
         {".Note00001.txt.tw-save-AbC123"}},
        {"renamed", [&] { QFile::rename(f + "/Note00001.txt", f + "/Note00003.txt"); }, "Note00001.txt", false,
         {".Note00001.txt.tw-save-AbC123"}},
        {"renamed in", [&] { dir.write("Other/Note00004.txt", "d"); QFile::rename(dir.file("Other/Note00004.txt"), f + "/note00004.txt"); },
         "Note00004.txt", true, {".Note00001.txt.tw-save-AbC123"}},
        {"copy gone", [&] { QFile::remove(f + "/.Note00001.txt.tw-save-AbC123"); }, "Note00003.txt", true, {}},
        {"a folder", [&] { QDir().mkpath(f + "/Note00005.txt"); }, "NOTE00005.txt", true, {}},
    };
    for (const auto& s : steps) {
        s.change();
        EXPECT_EQ(tw::folders::holdsIgnoringCase(bytes(f), s.asked), std::optional<bool>(s.held)) << s.what;
        EXPECT_EQ(copiesOf(f, ".Note00001.txt.tw-save-"), s.copies) << s.what;
    }

    // The folder taken away and made again: its new names, not the old ones.
    ASSERT_TRUE(QDir(f).removeRecursively());
    dir.write("Notes/Fresh.txt", "e");
    EXPECT_EQ(tw::folders::holdsIgnoringCase(bytes(f), "note00003.txt"), std::optional<bool>(false));
    EXPECT_EQ(tw::folders::holdsIgnoringCase(bytes(f), "fresh.txt"), std::optional<bool>(true));
    // A folder that is not there is not watched.
    EXPECT_FALSE(tw::folders::holdsIgnoringCase(bytes(dir.file("Missing")), "x").has_value());
}

// More folders than are watched at once: the ones let go are read again when
// asked about, and changed meanwhile, they answer as they are now.
TEST(FolderNames, FoldersLetGoAreReadAgain)
{
    twtest::TempDir dir;
    std::vector<QString> folders;
    for (int i = 0; i < 40; ++i) {
        folders.push_back(dir.file(QStringLiteral("F%1").arg(i)));
        dir.write(QStringLiteral("F%1/a.txt").arg(i), "a");
        ASSERT_EQ(tw::folders::holdsIgnoringCase(bytes(folders.back()), "A.txt"), std::optional<bool>(true));
    }
    for (int i = 0; i < 40; ++i)
        dir.write(QStringLiteral("F%1/b.txt").arg(i), "b");
    for (const QString& f : folders) {
        EXPECT_EQ(tw::folders::holdsIgnoringCase(bytes(f), "B.TXT"), std::optional<bool>(true));
        EXPECT_EQ(tw::folders::holdsIgnoringCase(bytes(f + "/"), "a.txt"), std::optional<bool>(true));
    }
}
