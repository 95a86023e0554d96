// Project lists, document titles, document kinds and the first-run copy.
#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QFileInfo>

#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/KnownProjects.h"
#include "app/MigrateDlg.h"
#include "app/Migration.h"
#include "project/ProjectFiles.h"
#include "platform/Archive.h"
#include "ShellTestEnv.h"
#include "support/FailingReads.h"

namespace {

// The UTF-16 units of the text, low byte first, with no length and no end mark: "é" (U+00E9)
// becomes E9 00. A character beyond the 16-bit range is two units and so gives four bytes.
std::string u16(const QString& s)
{
    std::string out;
    for (QChar c : s) {
        out.push_back(char(c.unicode() & 0xFF));
        out.push_back(char(c.unicode() >> 8));
    }
    return out;
}

} // namespace

// Builds the expected bytes by hand instead of with ArchiveWriter, so a change in the writer
// cannot alter both sides of the comparison.
TEST(KnownProjects, FileHasTheArchiveLayoutByteForByte)
{
    twtest::TempDir dir;
    const QString path = dir.file("allprojects.prj");
    const QStringList list{QStringLiteral("C:\\W\\a.korrin"), QStringLiteral("/home/é.korrin")};
    ASSERT_TRUE(knownprojects::Save(path, list));

    // The count of 2 takes four bytes, low byte first. The length is given because the literal
    // holds zero bytes, at which a plain string would end.
    std::string expected("\x02\x00\x00\x00", 4);
    // Each path is FF FE FF, one length byte and the text. The length counts UTF-16 units, not
    // bytes: 13 for the first path, whose text then takes 26 bytes.
    for (const QString& p : list)
        expected += std::string("\xFF\xFE\xFF", 3) + char(p.size()) + u16(p);
    expected.push_back('\0');
    EXPECT_EQ(twtest::readFile(path), expected);
    // 4 + (4 + 2n) per path + 1.
    EXPECT_EQ(expected.size(), size_t(4 + (4 + 2 * 13) + (4 + 2 * 14) + 1));

    QStringList back;
    ASSERT_TRUE(knownprojects::Load(path, back));
    EXPECT_EQ(back, list);
}

// 255 is the shortest length that no longer fits the single byte, because the value FF there
// announces a 16-bit length.
TEST(KnownProjects, LongPathUsesTheSixteenBitLength)
{
    tw::ArchiveWriter ar;
    knownprojects::Write(ar, {QString(255, QLatin1Char('p'))});
    const std::string& b = ar.data();
    ASSERT_GE(b.size(), 10u);
    // The substring skips the four-byte count. FF FE FF opens the text, the next FF announces the
    // longer length, and FF 00 is 255 with the low byte first.
    EXPECT_EQ(b.substr(4, 6), std::string("\xFF\xFE\xFF\xFF\xFF\x00", 6));
    // The count, the opening mark, the length (FF and two bytes), 255 units of two bytes and the
    // closing byte: 521 in all.
    EXPECT_EQ(b.size(), size_t(4 + 3 + 3 + 510 + 1));
}

TEST(KnownProjects, DamagedOrMissingFileKeepsWhatWasRead)
{
    twtest::TempDir dir;
    tw::ArchiveWriter ar;
    // Each path has 9 characters and takes 4 + 18 = 22 bytes, so the whole is 4 + 66 + 1 = 71.
    // Without the last 6 bytes the third path has 13 of its 18 text bytes left.
    knownprojects::Write(ar, {QStringLiteral("/a.korrin"), QStringLiteral("/b.korrin"), QStringLiteral("/c.korrin")});
    // Cut in the middle of the third path; a count of a billion must not allocate.
    const QString cut = dir.write("cut.prj", ar.data().substr(0, ar.data().size() - 6));
    // 00 CA 9A 3B with the low byte first is 0x3B9ACA00, or 1,000,000,000, and only two bytes
    // follow it.
    const QString huge = dir.write("huge.prj", std::string("\x00\xCA\x9A\x3B", 4) + "\x01x");

    // The old entry shows what Load does to the caller's list: a missing file leaves it alone,
    // while a file that was opened replaces it with the entries read whole, even if there are
    // none.
    QStringList list{QStringLiteral("old")};
    EXPECT_FALSE(knownprojects::Load(dir.file("missing.prj"), list));
    EXPECT_EQ(list, QStringList{QStringLiteral("old")});
    EXPECT_FALSE(knownprojects::Load(cut, list));
    EXPECT_EQ(list, (QStringList{QStringLiteral("/a.korrin"), QStringLiteral("/b.korrin")}));
    EXPECT_FALSE(knownprojects::Load(huge, list));
    EXPECT_TRUE(list.isEmpty());
}

// A project goes to the head of the list, and only an entry naming the same
// file leaves its place: "sea" made beside "Sea" is another project, and so is
// a spelling no file answers to; the same file spelt another way (a link, a
// path through "..") is the one project.
TEST(KnownProjects, HeadInsertionMovesOnlyAnEntryNamingTheSameFile)
{
    ShellTestEnv env;
    // Two files whose names differ only in letter case must exist side by side, so this needs a
    // file system that tells the case apart.
    const QString sea = env.dir.write("Books/Sea/Sea.korrin", "P");
    const QString lower = env.dir.write("Books/sea/sea.korrin", "P");
    const QString link = env.dir.file("Books/Harbour.korrin");
    ASSERT_TRUE(QFile::link(sea, link));
    // When an entry does name the same file, the spelling just added takes its place at the head;
    // the older spelling is dropped and the others keep their order.
    const struct {
        const char* what;
        QString added;
        QStringList list;   // after it, from {"/p/one.korrin", sea, "/p/Novel.korrin"}
    } cases[] = {
        {"another project in other letter case", lower, {lower, "/p/one.korrin", sea, "/p/Novel.korrin"}},
        {"a spelling no file answers to", "/p/NOVEL.korrin",
         {"/p/NOVEL.korrin", "/p/one.korrin", sea, "/p/Novel.korrin"}},
        {"the same path", "/p/Novel.korrin", {"/p/Novel.korrin", "/p/one.korrin", sea}},
        {"the same file through ..", env.dir.file("Books/sea/../Sea/Sea.korrin"),
         {env.dir.file("Books/sea/../Sea/Sea.korrin"), "/p/one.korrin", "/p/Novel.korrin"}},
        {"the same file through a link", link, {link, "/p/one.korrin", "/p/Novel.korrin"}},
    };
    for (const auto& c : cases) {
        QStringList list{"/p/one.korrin", sea, "/p/Novel.korrin"};
        EXPECT_TRUE(knownprojects::AddAtHead(list, c.added)) << c.what;
        EXPECT_EQ(list, c.list) << c.what;
    }
    // An empty path is refused: false comes back and the list stays as it was.
    QStringList list{"/p/one.korrin"};
    EXPECT_FALSE(knownprojects::AddAtHead(list, QString()));
    EXPECT_EQ(list.size(), 1);

    // The application's list and the recent-file list follow the same rule.
    CQuorvelWriterApp app;
    app.AddKnownProject(sea);
    app.AddKnownProject(lower);
    // The project added last comes first, and the one differing only in letter case remains as an
    // entry of its own.
    EXPECT_EQ(app.m_KnownProjects, (QStringList{lower, sea}));
    CMyRecentFileList recent;
    recent.Add(sea);
    recent.Add(lower);
    EXPECT_EQ(recent.GetSize(), 2);
}

TEST(KnownProjects, FailedSaveIsReported)
{
    ShellTestEnv env;
    twtest::MessageBoxRecorder boxes;
    CQuorvelWriterApp app;
    // A folder where the file should be: the save cannot replace it.
    const QString path = env.dir.file("Documents/Tamblewick/allprojects.prj");
    // The folder is not empty, so the check further down can also see that the failed save removed
    // nothing from it.
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    app.m_strKnownProjectsPath = path;
    app.AddKnownProject(QStringLiteral("/x/new.korrin"));
    // The project is in the program's list even though the file could not be written.
    EXPECT_EQ(app.m_KnownProjects, QStringList{QStringLiteral("/x/new.korrin")});
    EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("File could not be saved: ")));
}

// RememberProjectInBackground changes the lists in memory at once and leaves the file for later.
// Each row checks the memory first, then waits and looks at the disk.
TEST(KnownProjects, ARememberedProjectIsWrittenBehindTheWindowAndAFailureIsSaid)
{
    const QString project = QStringLiteral("/x/restored.korrin");
    tw::ArchiveWriter old;
    knownprojects::Write(old, {QStringLiteral("/a.korrin")});
    // A fileLimit above 0 caps how much can be written and stands for the full disk; with 0 the
    // write is expected to succeed.
    const struct { const char* name; bool folderRemoved; int64_t fileLimit; } cases[] = {
        {"written", false, 0},
        {"its folder removed", true, 0},
        {"a full disk", false, 1},
    };
    for (const auto& c : cases) {
        ShellTestEnv env;
        const QString folder = env.dir.file("Documents/Tamblewick");
        const QString path = folder + "/allprojects.prj";
        env.dir.write(QStringLiteral("Documents/Tamblewick/allprojects.prj"), old.data());
        const bool fails = c.folderRemoved || c.fileLimit > 0;
        // The body reports by its return value instead of by assertions: an empty string means
        // that all went well, and any other text says what failed.
        const std::string result = twtest::inChild(
            [&]() -> std::string {
                twtest::MessageBoxRecorder boxes;
                CQuorvelWriterApp app;
                app.m_strKnownProjectsPath = path;
                app.LoadKnownProjects();
                // Removed after the list was loaded, so only the write meets the missing folder.
                if (c.folderRemoved)
                    QDir(folder).removeRecursively();
                app.RememberProjectInBackground(project);
                const QStringList both{project, QStringLiteral("/a.korrin")};
                // Checked before waiting for the write, because the menus' lists must not depend
                // on the disk.
                if (app.m_KnownProjects != both || app.m_RecentFiles.GetSize() != 1 || app.m_RecentFiles[0] != project)
                    return "the lists in the program do not hold the project first";
                // Without this wait the file could be read back before the write has finished.
                app.WaitForListWrites();
                // The failure is said on the window thread.
                QCoreApplication::processEvents();
                QStringList back;
                const bool read = knownprojects::Load(path, back);
                // On success the list file and the recent entry in the settings must both hold the
                // project, and nothing may have been said.
                if (!fails)
                    return read && back == both && boxes.requests().empty() &&
                                   tw::Settings::getString("Recent File List", "File1") == project
                               ? ""
                               : "the lists were not written";
                if (boxes.requests().size() != 1 || !boxes.lastText().startsWith("File could not be saved: " + path))
                    return "the failure was not said";
                // A failed write must not bring the removed folder's file back, and on the full
                // disk the old list must survive byte for byte, not cut short or empty.
                if (c.folderRemoved ? QFileInfo::exists(path) : twtest::readFile(path) != old.data())
                    return "the list file on the disk changed";
                return "";
            },
            {c.fileLimit, 0});
        EXPECT_EQ(result, "") << c.name;
    }
}

TEST(KnownProjects, DamagedListIsKeptAsideBeforeTheNextChangeIsWritten)
{
    tw::ArchiveWriter good;
    knownprojects::Write(good, {QStringLiteral("/a.korrin"), QStringLiteral("/b.korrin")});
    tw::ArchiveWriter three;
    knownprojects::Write(three, {QStringLiteral("/a.korrin"), QStringLiteral("/b.korrin"), QStringLiteral("/c.korrin")});
    // In the row "unreadable" a folder stands where the file should be. "cut short" still yields
    // two whole entries, yet counts as damaged because the third is incomplete.
    const struct { const char* name; std::string bytes; bool folder; bool damaged; } cases[] = {
        {"good", good.data(), false, false},
        {"damaged", std::string("\x00\xCA\x9A\x3B", 4) + "\x01x", false, true},
        {"cut short", three.data().substr(0, three.data().size() - 6), false, true},
        {"unreadable", "", true, true},
    };
    for (const auto& c : cases) {
        ShellTestEnv env;
        twtest::MessageBoxRecorder boxes;
        const QString folder = env.dir.file("Documents/Tamblewick");
        const QString path = folder + "/allprojects.prj";
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(path + "/inside")) << c.name;
        else
            env.dir.write(QStringLiteral("Documents/Tamblewick/allprojects.prj"), c.bytes);
        CQuorvelWriterApp app;
        app.m_strKnownProjectsPath = path;
        // Only the good list loads with true; the three others must report false.
        EXPECT_EQ(app.LoadKnownProjects(), !c.damaged) << c.name;
        // Adding a project saves the list, which would destroy the damaged one if it had not been
        // moved aside first.
        app.AddKnownProject(QStringLiteral("/x/new.korrin"));

        // AllEntries is needed because in the "unreadable" row the thing kept aside is a folder.
        const QStringList kept = QDir(folder).entryList(QStringList{QStringLiteral("allprojects.prj.damaged-*")},
                                                         QDir::AllEntries | QDir::NoDotAndDotDot);
        QStringList back;
        // Whatever stood there before, the path now holds a list that reads, with the new project
        // first. value(0) gives an empty string for an empty list, so a failure shows up as a
        // plain mismatch.
        EXPECT_TRUE(knownprojects::Load(path, back)) << c.name;
        EXPECT_EQ(back.value(0), QStringLiteral("/x/new.korrin")) << c.name;
        if (!c.damaged) {
            EXPECT_TRUE(kept.isEmpty()) << c.name;
            EXPECT_TRUE(boxes.requests().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(kept.size(), 1) << c.name;
        const QString aside = folder + "/" + kept.first();
        // What was moved aside must be complete: the folder with its content, or the file with the
        // same bytes.
        if (c.folder)
            EXPECT_TRUE(QFileInfo(aside + "/inside").isDir()) << c.name;
        else
            EXPECT_EQ(twtest::readFile(aside), c.bytes) << c.name;
        ASSERT_EQ(boxes.requests().size(), 1u) << c.name;
        EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("The list of known projects could not be read")))
            << c.name;
        // The message names the file kept aside, so the writer can find it.
        EXPECT_TRUE(boxes.lastText().contains(kept.first())) << c.name;
    }
}

// A list the disk does not give (an I/O error) is not damaged: it stays where
// it is, said once; a project opened meanwhile is not written over it, and
// once the list reads again it is written with that project before its own.
TEST(KnownProjects, AListTheDiskDoesNotGiveIsKeptAndWrittenFromItOnceItReads)
{
    ShellTestEnv env;
    twtest::MessageBoxRecorder boxes;
    const QString folder = env.dir.file("Documents/Tamblewick");
    const QString path = folder + "/allprojects.prj";
    tw::ArchiveWriter two;
    knownprojects::Write(two, {QStringLiteral("/a.korrin"), QStringLiteral("/b.korrin")});
    // A start while the disk does not give the list, and two projects opened.
    const auto startUnread = [&] {
        // Written anew at each start, so no round sees what an earlier one saved.
        env.dir.write(QStringLiteral("Documents/Tamblewick/allprojects.prj"), two.data());
        auto app = std::make_unique<CQuorvelWriterApp>();
        app->m_strKnownProjectsPath = path;
        // Reads fail until this lambda returns. The application handed back therefore begins with
        // an unread list and a disk that answers again.
        const twtest::FailingReads failing(path);
        EXPECT_FALSE(app->LoadKnownProjects());
        // Neither addition may reach the disk while the stored list is unknown; both wait in
        // memory.
        app->AddKnownProject(QStringLiteral("/x/new.korrin"));
        app->AddKnownProject(QStringLiteral("/x/next.korrin"));
        return app;
    };
    // The returned application is destroyed at once, without ExitInstance, so nothing had a chance
    // to write the list after the disk answered.
    startUnread();
    EXPECT_EQ(twtest::readFile(path), two.data());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("allprojects.prj.damaged-*")}).isEmpty());
    ASSERT_EQ(boxes.requests().size(), 1u);   // said once, at the read
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("The list of known projects could not be read")));

    // The disk answers: the project opened last, already at the head of the
    // list, is written with the list at the next opening, or else at exit.
    const QStringList all{QStringLiteral("/x/next.korrin"), QStringLiteral("/x/new.korrin"),
                          QStringLiteral("/a.korrin"), QStringLiteral("/b.korrin")};
    // Two ways to the same result: remembering a project again, or leaving the program.
    for (const bool atExit : {false, true}) {
        SCOPED_TRACE(atExit ? "at exit" : "reopened");
        const std::unique_ptr<CQuorvelWriterApp> again = startUnread();
        if (atExit)
            again->ExitInstance();
        else
            again->RememberProjectInBackground(QStringLiteral("/x/next.korrin"));
        // The list may be written in the background, so the file is read only after the wait.
        again->WaitForListWrites();
        QStringList back;
        ASSERT_TRUE(knownprojects::Load(path, back));
        EXPECT_EQ(back, all);
    }
    EXPECT_EQ(boxes.requests().size(), 3u);   // one for each start

    // Once it reads, it is damaged: kept aside as at a start, said, and the
    // list written with the projects of the run.
    const std::unique_ptr<CQuorvelWriterApp> again = startUnread();
    // Six bytes with an explicit length, since the first is zero: a count of a billion and two
    // stray bytes.
    const std::string damaged("\x00\xCA\x9A\x3B\x01x", 6);
    env.dir.write(QStringLiteral("Documents/Tamblewick/allprojects.prj"), damaged);
    // This addition reads the list again, now finds it damaged rather than unreadable, moves it
    // aside and then saves.
    again->AddKnownProject(QStringLiteral("/x/other.korrin"));
    const QStringList kept = QDir(folder).entryList({QStringLiteral("allprojects.prj.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(twtest::readFile(folder + "/" + kept.first()), damaged);
    QStringList back;
    ASSERT_TRUE(knownprojects::Load(path, back));
    // The damaged file gave no entries, so only the three projects of this run are written, newest
    // first.
    EXPECT_EQ(back, (QStringList{QStringLiteral("/x/other.korrin"), QStringLiteral("/x/next.korrin"),
                                 QStringLiteral("/x/new.korrin")}));
    // Four starts with one box each, and one more for the damaged list.
    ASSERT_EQ(boxes.requests().size(), 5u);
    EXPECT_TRUE(boxes.lastText().contains(kept.first())) << boxes.lastText().toStdString();
}

TEST(KnownProjects, DamagedListThatCannotBeMovedIsNeverSavedOver)
{
    ShellTestEnv env;
    twtest::MessageBoxRecorder boxes;
    CQuorvelWriterApp app;
    // A file of the system's that reads as no list and cannot be renamed.
    app.m_strKnownProjectsPath = QStringLiteral("/proc/self/status");
    EXPECT_FALSE(app.LoadKnownProjects());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("could not be moved aside")));
    // The addition is not written, and the writer is told so in a second box with its own text;
    // the first one only spoke of the failed read and move.
    app.AddKnownProject(QStringLiteral("/x/new.korrin"));
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("The list of known projects was not saved")));
}

TEST(RecentProjects, MenuShowsTheCapitalisedProjectName)
{
    ShellTestEnv env;
    // One path has Windows separators and the other has a second dot. Both must lose their folder,
    // and only the last ending goes: "saga.v2.korrin" becomes "Saga.v2".
    tw::Settings::setString("Recent File List", "File1", "C:\\Books\\my novel.korrin");
    tw::Settings::setString("Recent File List", "File2", "/home/w/saga.v2.korrin");
    CMyRecentFileList recent;
    recent.ReadList();
    ASSERT_EQ(recent.GetSize(), 2);
    // An empty folder argument or an index beyond the two entries gives false and leaves the name
    // empty.
    const struct { int index; QString folder; bool ok; QString name; } cases[] = {
        {0, ".", true, "My novel"},
        {1, ".", true, "Saga.v2"},
        {0, "", false, ""},
        {5, ".", false, ""},
    };
    for (const auto& c : cases) {
        QString name;
        EXPECT_EQ(recent.GetDisplayName(name, c.index, c.folder), c.ok) << c.index;
        EXPECT_EQ(name, c.name) << c.index;
    }
    // The same project moves up; one whose name differs in letter case is another.
    recent.Add("/home/w/saga.v2.korrin");
    recent.WriteList();
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File1"), "/home/w/saga.v2.korrin");
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File2"), "C:\\Books\\my novel.korrin");
    // The entry moved from second to first place; it was not added again, so there is still no
    // third one.
    EXPECT_FALSE(tw::Settings::contains("Recent File List", "File3"));
    recent.Add("/HOME/W/SAGA.V2.korrin");
    recent.WriteList();
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File1"), "/HOME/W/SAGA.V2.korrin");
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File2"), "/home/w/saga.v2.korrin");
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File3"), "C:\\Books\\my novel.korrin");
}

// A recent list read while the settings file could not be read (at the
// start) holds only what was opened since; once the disk answers, writing it puts those on top
// of the stored entries instead of removing them.
TEST(RecentFileList, AListReadWhileTheSettingsFailedKeepsTheStoredEntries)
{
    ShellTestEnv env;
    tw::Settings::setString("Recent File List", "File1", "/books/a.korrin");
    tw::Settings::setString("Recent File List", "File2", "/books/b.korrin");
    const QString path = tw::Settings::fileName();
    twtest::MessageBoxRecorder boxes;   // the failed read is said
    CMyRecentFileList recent;
    {
        const twtest::FailingReads failing(path);
        tw::Settings::setFile(path);   // read afresh, as at a start
        // The read fails and gives no entries, although two are stored.
        recent.ReadList();
        EXPECT_EQ(recent.GetSize(), 0);
        recent.Add("/books/new.korrin");
        recent.Add("/books/b.korrin");
        recent.WriteList();   // refused while the file cannot be read
    }
    // No event loop runs here, so whatever was posted in the meantime is delivered by hand.
    QCoreApplication::sendPostedEvents();
    // The refused write left the stored list alone. setFile is not called again after the failure;
    // the settings must recover by themselves.
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File1"), "/books/a.korrin");
    // The run's entries are b and new, newest first, and the stored ones are a and b. Merged
    // without the second b this gives b, new, a, so File4 must not exist.
    recent.WriteList();
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File1"), "/books/b.korrin");
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File2"), "/books/new.korrin");
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File3"), "/books/a.korrin");
    EXPECT_FALSE(tw::Settings::contains("Recent File List", "File4"));
}

TEST(DocumentTitles, ShortTitleAndKinds)
{
    // The limit is 20 characters: a title of 20 stays whole, one of 21 is cut to 20 and gets three
    // dots. An empty title is shown as "<Text>".
    const struct { QString in; QString out; } titles[] = {
        {"", "<Text>"},
        {QString(20, 'a'), QString(20, 'a')},
        {QString(21, 'b'), QString(20, 'b') + "..."},
    };
    for (const auto& t : titles)
        EXPECT_EQ(MakeShortDocumentTitle(t.in), t.out);

    // The ending decides, whatever its letter case. A project file has the kind 100 but no
    // document template, and an unknown or missing ending gives 0.
    const struct { const char* path; int kind; bool opens; } kinds[] = {
        {"a.TXT", 2, true}, {"b.img", 3, true}, {"c.chr", 6, true}, {"d.tml", 8, true}, {"e.plc", 12, true},
        {"f.xbl", 15, true}, {"g.plb", 16, true}, {"h.chat", 17, true}, {"i.Korrin", 100, false},
        {"j.doc", 0, false}, {"noext", 0, false},
    };
    for (const auto& k : kinds) {
        EXPECT_EQ(GetDocumentKindFromPath(k.path), k.kind) << k.path;
        EXPECT_EQ(TemplateForKind(k.kind) != nullptr, k.opens) << k.path;
    }
    // Kind 7 has a template, although no ending in the table leads to it.
    EXPECT_EQ(TemplateForKind(7)->resourceId, 130);
    EXPECT_EQ(TemplateForKind(5), nullptr);
}

TEST(DocumentTitles, NotesFolderGivesTheNotesIcon)
{
    // Both separators and any letter case of the folder name count. The kind matters too: a board
    // (3) in the notes folder does not get the icon, while kinds 2 and 7 do.
    const struct { const char* path; int kind; bool notes; } cases[] = {
        {"/p/Notes/idea.txt", 7, true},
        {"C:\\p\\NOTES\\idea.txt", 2, true},
        {"/p/Texts/idea.txt", 2, false},
        {"/p/notes/board.img", 3, false},
    };
    for (const auto& c : cases) {
        auto* doc = new ShellDocument(c.path, c.kind);
        // Made without a view, so the answer can come only from the document's path and kind.
        CChildFrame frame(doc, nullptr);
        EXPECT_EQ(frame.ShowsNotesIcon(), c.notes) << c.path;
    }
}

// A file an open tab holds, its side file, or a link to it: a save dialog
// that would replace it names the tab's document first (No the default), and
// No is a cancelled dialog. Any other file, or one whose tab is closed, gets
// no such question.
TEST(OpenTabs, AFileATabHoldsIsNamedBeforeASaveDialogReplacesIt)
{
    // Qt needs its application object before any widget is made.
    twtest::ensureApp();
    twtest::TempDir dir;
    const QString held = dir.write("Timelines/plot.tml", "the timeline");
    const QString side = dir.write("Timelines/plot.meta", "its side file");
    const QString link = dir.file("link.tml");
    ASSERT_TRUE(QFile::link(held, link));
    const QString free = dir.write("Timelines/other.tml", "no tab's");
    CMdiTabHost tabs;
    auto* document = new ShellDocument(held, 8);
    // The title differs from the file name "plot", so the message must take it from the document
    // and not from the path.
    document->SetTitle("Plot timeline");
    auto* child = new CChildFrame(document, new QWidget);
    tabs.AddChild(child);

    // Runs one save dialog with the file and the answer given, collects the questions asked, and
    // returns the path the caller of the dialog would get.
    const auto save = [](const QString& chosen, int answer, QStringList& asked) {
        // Starts from the hooks in force and replaces two of them, so the others keep working.
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [chosen](const tw::ui::FileDialogRequest&) { return QStringList{chosen}; };
        h.messageBox = [&asked, answer](const tw::ui::MessageBoxRequest& r) {
            // The low four bits of the type hold the set of buttons; the default button is a
            // separate flag, checked next.
            EXPECT_EQ(r.type & 0x0F, unsigned(tw::ui::MB_YESNO));
            EXPECT_TRUE(r.type & tw::ui::MB_DEFBUTTON2);
            asked << r.text;
            return answer;
        };
        const tw::ui::Hooks old = tw::ui::setHooks(h);
        const QString got = tw::ui::getSaveFileName(nullptr, "Export TML", QString(), "Timeline (*.tml)", "tml");
        // Put back before returning, because the message hook refers to the caller's list of
        // questions.
        tw::ui::setHooks(old);
        return got;
    };
    const struct {
        const char* what;
        QString chosen;
        const char* named;   // nullptr: not asked
    } cases[] = {
        {"the tab's file", held, "the document \"Plot timeline\" open in a tab"},
        {"its side file", side, "a side file of the document \"Plot timeline\" open in a tab"},
        {"a link to it", link, "the document \"Plot timeline\" open in a tab"},
        {"a file of no tab", free, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every file is tried with both answers; for the file of no tab the answer must make no
        // difference, as nothing is asked.
        for (const int answer : {int(tw::ui::IDNO), int(tw::ui::IDYES)}) {
            QStringList asked;
            const QString got = save(c.chosen, answer, asked);
            if (!c.named) {
                EXPECT_TRUE(asked.isEmpty());
                EXPECT_EQ(got, c.chosen);
                continue;
            }
            ASSERT_EQ(asked.size(), 1);
            // Letter case is ignored because the phrase may begin a sentence. The message must
            // also show the chosen path, which for the link is the link's own and not its
            // target's.
            EXPECT_TRUE(asked[0].contains(QString::fromUtf8(c.named), Qt::CaseInsensitive) &&
                        asked[0].contains(QDir::toNativeSeparators(c.chosen)))
                << asked[0].toStdString();
            // No gives an empty path, which callers already treat as a cancelled dialog.
            EXPECT_EQ(got, answer == tw::ui::IDYES ? c.chosen : QString());
        }
    }
    tabs.RemoveChild(child);
    QStringList asked;
    // With the tab gone the same file is free. The answer is No on purpose: if the question still
    // came, the path would be empty.
    EXPECT_EQ(save(held, tw::ui::IDNO, asked), held);
    EXPECT_TRUE(asked.isEmpty());
}

TEST(Migration, CopiesTheOldFolderAndListsOnlyProjectFiles)
{
    twtest::TempDir dir;
    const QString docs = dir.path();
    dir.write("KorrinWriter/Projects/Saga/saga.korrin", "P1");
    dir.write("KorrinWriter/Projects/Saga/Texts/ch1.txt", "text");
    dir.write("KorrinWriter/Projects/Deep/a/b/deep.korrin", "P2");
    // An ending in capitals: the file is copied like any other but does not enter the list of
    // projects.
    dir.write("KorrinWriter/Projects/Shout/SHOUT.KORRIN", "P3");
    dir.write("KorrinWriter/Dictionaries/mine.dic", "D");
    dir.write("KorrinWriter/Dictionaries/sub/skip.dic", "S");
    dir.write("KorrinWriter/Settings/allprojects.prj", "OLD LIST");
    dir.write("KorrinWriter/Settings/colors.clr", "C");
    dir.write("Outside/secret.korrin", "X");
    // A link inside the projects that leads out of the old folder; neither it nor what it points
    // to may be copied.
    QFile::link(dir.file("Outside"), dir.file("KorrinWriter/Projects/Link"));
    // The new folder already has a project list, and this one must win over the old one.
    dir.write("Tamblewick/Settings/allprojects.prj", "NEW LIST");

    QStringList known{"/earlier.korrin"};
    EXPECT_TRUE(migration::Migrate(docs, true, true, true, false, &known));

    const QString neu = docs + "/Tamblewick/";
    // The entry that was there before stays first and the found projects follow it. They are
    // sorted because the order in which folders are walked is not part of the rule.
    QStringList added = known.mid(1);
    added.sort();
    EXPECT_EQ(added, (QStringList{neu + "Projects/Deep/a/b/deep.korrin", neu + "Projects/Saga/saga.korrin"}));
    EXPECT_EQ(twtest::readFile(neu + "Projects/Saga/Texts/ch1.txt"), "text");
    EXPECT_EQ(twtest::readFile(neu + "Projects/Shout/SHOUT.KORRIN"), "P3");
    EXPECT_FALSE(QFileInfo::exists(neu + "Projects/Link"));
    EXPECT_EQ(twtest::readFile(neu + "Dictionaries/mine.dic"), "D");
    // Projects are copied with everything below them, dictionaries only from the top of their
    // folder.
    EXPECT_FALSE(QFileInfo::exists(neu + "Dictionaries/sub"));
    EXPECT_EQ(twtest::readFile(neu + "Settings/allprojects.prj"), "NEW LIST");
    EXPECT_EQ(twtest::readFile(neu + "Settings/colors.clr"), "C");
    EXPECT_FALSE(QFileInfo::exists(neu + "Assistants"));
    // The old folder is untouched.
    EXPECT_EQ(twtest::readFile(docs + "/KorrinWriter/Settings/allprojects.prj"), "OLD LIST");
}

TEST(Migration, NeverWritesOverAFileTheNewFolderAlreadyHolds)
{
    // A second offer (a new settings file) after the writer worked in the new folder.
    twtest::TempDir dir;
    dir.write("KorrinWriter/Projects/Saga/saga.korrin", "OLD");
    dir.write("KorrinWriter/Projects/Saga/Texts/ch1.txt", "old text");
    dir.write("KorrinWriter/Projects/Saga/Texts/ch2.txt", "two");
    dir.write("KorrinWriter/Dictionaries/mine.dic", "OLD D");
    dir.write("KorrinWriter/Settings/colors.clr", "OLD C");
    dir.write("KorrinWriter/Assistants/a.sty", "OLD A");
    // One file of each kind that exists in both folders with different bytes.
    const struct { const char* file; std::string bytes; } kept[] = {
        {"Projects/Saga/saga.korrin", "NEW"},
        {"Projects/Saga/Texts/ch1.txt", "new text"},
        {"Dictionaries/mine.dic", "NEW D"},
        {"Settings/colors.clr", "NEW C"},
        {"Assistants/a.sty", "NEW A"},
    };
    for (const auto& k : kept)
        dir.write(QStringLiteral("Tamblewick/") + k.file, k.bytes);
    QStringList known;
    // Skipping files that already exist is no failure, so the result is still true.
    EXPECT_TRUE(migration::Migrate(dir.path(), true, true, true, true, &known));
    for (const auto& k : kept)
        EXPECT_EQ(twtest::readFile(dir.file(QStringLiteral("Tamblewick/") + k.file)), k.bytes) << k.file;
    EXPECT_EQ(twtest::readFile(dir.file("Tamblewick/Projects/Saga/Texts/ch2.txt")), "two");   // what was missing comes
    // The project counts as known although its own file was not copied, since the new folder holds
    // one at that path.
    EXPECT_EQ(known, QStringList{dir.file("Tamblewick/Projects/Saga/saga.korrin")});
}

TEST(Migration, NothingChosenOnlyMakesTheNewFolder)
{
    twtest::TempDir dir;
    dir.write("KorrinWriter/Projects/a.korrin", "P");
    QStringList known;
    EXPECT_TRUE(migration::Migrate(dir.path(), false, false, false, false, &known));
    EXPECT_TRUE(QFileInfo(dir.file("Tamblewick")).isDir());
    // The new folder is made even when nothing is chosen, but no subfolders are put into it.
    EXPECT_TRUE(QDir(dir.file("Tamblewick")).isEmpty());
    EXPECT_TRUE(known.isEmpty());
    // A missing old folder is no failure.
    twtest::TempDir empty;
    EXPECT_TRUE(migration::Migrate(empty.path(), true, true, true, true, &known));
}

TEST(Migration, DialogAsksBeforeCancellingAndReportsTheCopy)
{
    twtest::TempDir dir;
    dir.write("KorrinWriter/Projects/a/a.korrin", "P");
    QStringList known;
    // The dialog writes the projects it finds straight into this list, which must outlive it.
    CMigrateDlg dlg(&known);
    // Points the dialog at the temporary folder before anything is copied, so it does not work on
    // the user's own documents.
    dlg.m_strDocuments = dir.path();
    dlg.m_bDictionaries->setChecked(false);
    dlg.show();
    {
        // The recorder answers No to the question, which means going on with the migration.
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        dlg.reject();   // Escape and the close box ask the same question
        EXPECT_TRUE(boxes.lastText().startsWith("If you cancel the Migration"));
        // The dialog must stay open with the writer's choices as they were, here the unticked
        // dictionaries.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(dlg.m_bDictionaries->isChecked());
    }
    {
        twtest::MessageBoxRecorder boxes;
        // Called directly instead of by a click. The dialog was only shown, not executed, so its
        // outcome is read from result().
        dlg.OnCopy();
        EXPECT_EQ(boxes.lastText(), "Migration finished.");
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(known, QStringList{dir.path() + "/Tamblewick/Projects/a/a.korrin"});
    }
}
