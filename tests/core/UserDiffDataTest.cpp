/*
 * Checks how data files are looked up in two places, a user folder under Documents and a factory
 * folder beside the program, with the user's copy first. The DataFolders fixture points both roots
 * into a temporary folder; its tests cover names, listings, deletion markers and the questions
 * asked before a file is removed. The PathHelpers tests cover the string helpers and the choice of
 * the Documents folder. That choice is kept for the whole run, so tests that need a new start call
 * SetDocumentsRootForTesting with an empty value, and they put the settings file back at the end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/DocumentsFolder.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "support/QtPrinters.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

// A Documents folder and a program folder of our own.
class DataFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(docs());
        QDir().mkpath(program());
        CUserDiffData::SetDocumentsRootForTesting(docs());
        CUserDiffData::SetProgramFolderForTesting(program());
    }
    // Both roots are static in CUserDiffData and so shared by the whole test program. They have to
    // be cleared, or a later test would look in a temporary folder that is gone.
    void TearDown() override
    {
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
    }
    QString docs() const { return dir.file("Documents"); }
    QString program() const { return dir.file("bin"); }
    QString user(const QString& name) { return dir.write("Documents/Tamblewick/Dictionaries/" + name, "user"); }
    QString factory(const QString& name) { return dir.write("bin/Dictionaries/" + name, "factory"); }

    twtest::TempDir dir;
};

} // namespace

TEST_F(DataFolders, ConstructionMakesTheUserFolderChain)
{
    // Backslashes are accepted, also at the end; the folder comes out with forward slashes and
    // none at the end. The factory folder takes the same subfolder but not the application name.
    CUserDiffData two("Tamblewick", "Dictionaries\\Extra\\");
    EXPECT_EQ(two.GetUserFolder(), docs() + "/Tamblewick/Dictionaries/Extra");
    EXPECT_TRUE(FolderExists(two.GetUserFolder()));
    EXPECT_EQ(two.GetFactoryFolder(), program() + "/Dictionaries/Extra");

    CUserDiffData top("Tamblewick", "");
    EXPECT_EQ(top.GetUserFolder(), docs() + "/Tamblewick");
    EXPECT_EQ(top.GetFactoryFolder(), program());
    dir.write("bin/allprojects.prj", "x");
    // Only the program folder holds the file, so reading finds it there, while writing is directed
    // to the user folder, where it does not exist yet.
    EXPECT_EQ(top.FindDataFile("allprojects.prj"), program() + "/allprojects.prj");
    EXPECT_EQ(top.GetUserFilePath("allprojects.prj"), docs() + "/Tamblewick/allprojects.prj");
}

TEST_F(DataFolders, UserCopyWinsAndStatusTellsWhichCopiesExist)
{
    CUserDiffData data("Tamblewick", "Dictionaries");
    factory("en_thesaurus.dic");
    factory("lexicon.pos");
    user("en_thesaurus.dic");
    user("mine.dic");

    // The status adds 1 for a user copy and 2 for a factory copy: 3 means both, 0 neither.
    struct Case { QString name; QString found; int status; };
    // Names match without regard to case, and the path returned has the spelling on the disk.
    const Case cases[] = {
        {"en_thesaurus.dic", docs() + "/Tamblewick/Dictionaries/en_thesaurus.dic", 3},
        {"EN_Thesaurus.DIC", docs() + "/Tamblewick/Dictionaries/en_thesaurus.dic", 3},
        {"lexicon.pos", program() + "/Dictionaries/lexicon.pos", 2},
        {"mine.dic", docs() + "/Tamblewick/Dictionaries/mine.dic", 1},
        {"missing.dic", "", 0},
        {"", "", 0},
        // A path with a drive letter or an absolute path keeps only its file name.
        {"C:\\Other\\en_thesaurus.dic", docs() + "/Tamblewick/Dictionaries/en_thesaurus.dic", 3},
        {"/etc/lexicon.pos", program() + "/Dictionaries/lexicon.pos", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data.FindDataFile(c.name), c.found) << c.name.toStdString();
        EXPECT_EQ(data.GetFileStatus(c.name), c.status) << c.name.toStdString();
    }
}

TEST_F(DataFolders, NamesNeverReachOutsideTheDataFolders)
{
    CUserDiffData data("Tamblewick", "Dictionaries");
    // These files do exist outside the Dictionaries folders, so an empty result below comes from
    // refusing the name and not from a missing file.
    dir.write("Documents/Tamblewick/secret.txt", "outside");
    dir.write("bin/secret.txt", "outside");
    dir.write("bin/Dictionaries/Other/sub.dic", "inside");

    for (const QString& name : {QString("../secret.txt"), QString("..\\secret.txt"), QString("Other/../../secret.txt"),
                                QString(".."), QString("."), QString("Other\\..\\..\\secret.txt")})
        EXPECT_EQ(data.FindDataFile(name), "") << name.toStdString();
    // A relative path below the data folder is looked up there, with either separator.
    EXPECT_EQ(data.FindDataFile("Other\\sub.dic"), program() + "/Dictionaries/Other/sub.dic");
    EXPECT_EQ(data.FindDataFile("other/SUB.dic"), program() + "/Dictionaries/Other/sub.dic");

    // Writing always goes to a single name in the user folder.
    const QString userFolder = docs() + "/Tamblewick/Dictionaries";
    struct Case { QString name; QString path; };
    // Everything up to the last separator of either kind is dropped. When nothing usable is left,
    // as with .. or dir/, the path is empty and the caller has nowhere to write.
    for (const Case& c : {Case{"..\\..\\evil.dic", userFolder + "/evil.dic"},
                          Case{"/etc/passwd", userFolder + "/passwd"},
                          Case{"C:\\x\\y.dic", userFolder + "/y.dic"},
                          Case{"..", ""}, Case{"", ""}, Case{"dir/", ""}}) {
        EXPECT_EQ(data.GetUserFilePath(c.name), c.path) << c.name.toStdString();
        EXPECT_EQ(data.MakeUserFilePath(c.name), c.path) << c.name.toStdString();
    }
    EXPECT_EQ(data.GetFileStatus("../secret.txt"), 0);

    // An unsafe subfolder yields no folders at all rather than a path elsewhere.
    CUserDiffData bad("Tamblewick", "../..");
    EXPECT_EQ(bad.GetUserFolder(), "");
    EXPECT_EQ(bad.FindDataFile("secret.txt"), "");
    EXPECT_EQ(bad.GetUserFilePath("x.txt"), "");
    EXPECT_EQ(GetProgramFolderFilePath("../secret.txt"), "");
    // No such file was made: the function only builds the path and does not look whether it is
    // there.
    EXPECT_EQ(GetProgramFolderFilePath("Assets/a.png"), program() + "/Assets/a.png");
}

TEST_F(DataFolders, AnExistingUserCopySpeltDifferentlyIsTheOneWritten)
{
    CUserDiffData data("Tamblewick", "Dictionaries");
    // On a file system that tells case apart, writing to the asked spelling would make a second
    // user copy beside this one.
    user("EN_Thesaurus.DIC");
    EXPECT_EQ(data.GetUserFilePath("en_thesaurus.dic"), docs() + "/Tamblewick/Dictionaries/EN_Thesaurus.DIC");
}

TEST_F(DataFolders, ListingMergesFoldersWithTheUserCopyFirst)
{
    CUserDiffData data("Tamblewick", "Dictionaries");
    factory("en_thesaurus.dic");
    factory("traits.dcc");
    factory("lexicon.pos");
    factory("notes.001");
    factory("notes.000");
    factory("README");
    // Differs from the factory file only in case: the two count as one entry, listed with the
    // user's spelling.
    user("EN_Thesaurus.DIC");
    user("mine.dic");
    user("extra.002");

    struct Case { QString mask; QString title; bool full; QStringList expected; };
    const QString u = docs() + "/Tamblewick/Dictionaries/";
    // Masks are separated by semicolons, and their order changes nothing. 999 matches numbered
    // extensions such as 001 and 002 but not 000. An empty mask asks for files without an
    // extension, yet the empty part after a closing semicolon adds none, so README is missing
    // there. User files come before factory ones, and capitals sort first within a group: README
    // precedes lexicon.pos.
    const Case cases[] = {
        {"*.dic", "", false, {"EN_Thesaurus.DIC", "mine.dic"}},
        {"dic", "", false, {"EN_Thesaurus.DIC", "mine.dic"}},
        {"*.dic", "", true, {u + "EN_Thesaurus.DIC", u + "mine.dic"}},
        {"*.dic;*.dcc", "", false, {"EN_Thesaurus.DIC", "mine.dic", "traits.dcc"}},
        {"*.dcc;*.dic;", "", false, {"EN_Thesaurus.DIC", "mine.dic", "traits.dcc"}},
        {"999", "", false, {"extra.002", "notes.001"}},
        {"*.dic;999", "", false, {"EN_Thesaurus.DIC", "extra.002", "mine.dic", "notes.001"}},
        {"*.*", "", false, {"EN_Thesaurus.DIC", "extra.002", "mine.dic", "README", "lexicon.pos", "notes.000", "notes.001", "traits.dcc"}},
        {"", "", false, {"README"}},
        {"*.dic", "en_thesaurus", false, {"EN_Thesaurus.DIC"}},
        {"*.txt", "", false, {}},
    };
    for (const Case& c : cases) {
        QStringList got{"kept"};
        data.ListFiles(c.mask, got, c.title, c.full);
        EXPECT_EQ(got, QStringList{"kept"} + c.expected) << c.mask.toStdString();
    }
}

TEST_F(DataFolders, DeletedMarkersHideFilesAndNeverShowThemselves)
{
    CUserDiffData data("Tamblewick", "Dictionaries");
    factory("en_thesaurus.dic");
    factory("old_en_thesaurus.dic");
    factory("second.dic");
    factory("kept.dic");
    // This marker in the user folder hides the factory file en_thesaurus.dic, and
    // old_en_thesaurus.dic too, whose name ends the same way. A marker in the factory folder works
    // alike. The bare _deleted_ names no file and must not hide the rest, so kept.dic stays.
    user("en_thesaurus_deleted_.dic");
    factory("second_deleted_.dic");
    user("_deleted_");

    QStringList got;
    data.ListFiles("*.dic", got, "", true);
    EXPECT_EQ(got, QStringList{program() + "/Dictionaries/kept.dic"});

    // Still readable: a marker only hides the file from listings.
    EXPECT_EQ(data.FindDataFile("en_thesaurus.dic"), program() + "/Dictionaries/en_thesaurus.dic");
}

TEST_F(DataFolders, DeleteOrRevertAsksAccordingToStatus)
{
    CUserDiffData data("Tamblewick", "Dictionaries");
    factory("en_thesaurus.dic");
    user("en_thesaurus.dic");
    factory("lexicon.pos");
    user("mine.dic");

    struct Case { QString path; int answer; int result; QString text; unsigned type; };
    // The rows run through the statuses 0, 2, 1 and 3. Unknown and factory files give IDNO
    // although the answer on offer is IDYES, since there is no user copy to remove. The last row
    // shows that a full path is accepted as well as a bare name.
    const Case cases[] = {
        {"nowhere.dic", tw::ui::IDYES, tw::ui::IDNO, "", 0},
        {"lexicon.pos", tw::ui::IDYES, tw::ui::IDNO,
         "Factory File\n'Lexicon' is a Factory installed file.\nFactory files cannot be removed but they can be "
         "changed (overwritten) with user modified data.",
         tw::ui::MB_OK},
        {"mine.dic", tw::ui::IDYES, tw::ui::IDYES, "Confirm Delete\nDo you want to delete the User file: 'Mine' ?",
         tw::ui::MB_YESNO},
        {"mine.dic", tw::ui::IDNO, tw::ui::IDNO, "Confirm Delete\nDo you want to delete the User file: 'Mine' ?",
         tw::ui::MB_YESNO},
        {data.GetUserFilePath("en_thesaurus.dic"), tw::ui::IDYES, tw::ui::IDYES,
         "Confirm Revert to Factory\nDo you want to revert the file: 'En_thesaurus' to original factory settings?",
         tw::ui::MB_YESNO},
    };
    for (const Case& c : cases) {
        twtest::MessageBoxRecorder boxes({c.answer});
        EXPECT_EQ(data.DeleteOrRevertFile(c.path), c.result) << c.path.toStdString();
        if (c.text.isEmpty()) {
            EXPECT_TRUE(boxes.requests().empty());
            continue;
        }
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.lastText(), c.text);
        // The low four bits hold the kind of buttons; the flag for the default button lies above
        // them and is checked apart.
        EXPECT_EQ(boxes.requests()[0].type & 0xF, c.type);
        if (c.type == tw::ui::MB_YESNO)
            EXPECT_TRUE(boxes.requests()[0].type & tw::ui::MB_DEFBUTTON2) << "the default keeps the file";
    }
    EXPECT_TRUE(QFileInfo::exists(data.GetUserFilePath("mine.dic"))) << "asking removes nothing";
}

TEST(PathHelpers, Table)
{
    struct Case { const char* fn; QString in; QString out; };
    // The extension is whatever follows the last dot of the whole string, folders included:
    // dir.d/file gives d/file, and a string without a dot comes back whole. The folder of a bare
    // name is that name itself, so a caller cannot take the result for a folder unchecked. Only
    // one trailing separator is removed, and the root keeps its own.
    const Case cases[] = {
        {"ext", "README", "README"},
        {"ext", "a.b.txt", "txt"},
        {"ext", "dir.d/file", "d/file"},
        {"noext", "a.b.txt", "a.b"},
        {"noext", "README", "README"},
        {"folder", "file.txt", "file.txt"},
        {"folder", "/home/u/file.txt", "/home/u"},
        {"folder", "C:\\dir\\file.txt", "C:\\dir"},
        {"folder", "/file.txt", "/"},
        {"name", "C:\\dir\\file.txt", "file.txt"},
        {"name", "/a/b.txt", "b.txt"},
        {"name", "plain", "plain"},
        {"addsep", "", ""},
        {"addsep", "/a", "/a/"},
        {"addsep", "/a/", "/a/"},
        {"addsep", "C:\\a\\", "C:\\a\\"},
        {"rmsep", "", ""},
        {"rmsep", "/a/", "/a"},
        {"rmsep", "/a//", "/a/"},
        {"rmsep", "/", "/"},
        {"cap", "", ""},
        {"cap", "en_thesaurus", "En_thesaurus"},
        {"cap", QString::fromUtf8("élan"), QString::fromUtf8("élan")},
        {"cap", "1abc", "1abc"},
    };
    for (const Case& c : cases) {
        const std::string fn = c.fn;
        QString got;
        // A name without a branch here leaves got empty, so a row for a new helper needs its own
        // branch.
        if (fn == "ext") got = GetFileExtension(c.in);
        else if (fn == "noext") got = RemoveFileExtension(c.in);
        else if (fn == "folder") got = GetFolderFromPath(c.in);
        else if (fn == "name") got = GetFileNameFromPath(c.in);
        else if (fn == "addsep") got = AddTrailingBackslash(c.in);
        else if (fn == "rmsep") got = RemoveTrailingBackslash(c.in);
        else if (fn == "cap") got = CapitalizeFirstLetter(c.in);
        EXPECT_EQ(got, c.out) << c.fn << "(" << c.in.toStdString() << ")";
    }
}

TEST(PathHelpers, SanitizeNumberedExtensionAndExistence)
{
    EXPECT_EQ(SanitizeFileName("a+b-c*d^e&f$g%h#i~j@k:l,m;n.o\\p/q|r!s?t(u)v=w{x}y[z]'1\"2>3<4", "_"),
              "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_u_v_w_x_y_z__1_2_3_4");
    // A replacement holding a later character is replaced again in its turn.
    EXPECT_EQ(SanitizeFileName("a+b", "_("), "a__(b");
    EXPECT_EQ(SanitizeFileName("My Story", ""), "My Story");

    struct Case { QString in; int value; };
    // Leading dots are skipped, then exactly three characters must be left and the first must be a
    // digit. Reading stops at the first other character, so 1ab gives 1. No number gives -1, which
    // keeps it apart from the valid 0 of 000.
    for (const Case& c : {Case{"007", 7}, Case{".001", 1}, Case{"..123", 123}, Case{"1ab", 1}, Case{"000", 0},
                          Case{"abc", -1}, Case{"12", -1}, Case{"1234", -1}, Case{"", -1}, Case{"a12", -1}})
        EXPECT_EQ(ParseNumberedExtension(c.in), c.value) << c.in.toStdString();

    twtest::TempDir dir;
    const QString f = dir.write("f.txt", "x");
    EXPECT_TRUE(FileExists(f));
    EXPECT_TRUE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(dir.file("nope")));
    EXPECT_TRUE(FolderExists(dir.path() + "/"));
    EXPECT_FALSE(FolderExists(f));
    EXPECT_FALSE(FolderExists(""));
}

TEST(PathHelpers, DocumentsFolderFallsBackToHome)
{
    // The result depends on the machine, so only what must hold everywhere is checked: some
    // existing folder comes back.
    const QString docs = GetDocumentsFolder();
    EXPECT_FALSE(docs.isEmpty());
    EXPECT_TRUE(QFileInfo(docs).isDir());
}

TEST(PathHelpers, TheDataFolderIsTheOneThatHoldsTheData)
{
    twtest::TempDir dir;
    const QString docs = dir.file("home/Documents");
    const QString home = dir.file("home");
    const QString other = dir.file("elsewhere");
    auto make = [&](const QString& relative) { QDir().mkpath(dir.file(relative)); };
    // The order of choice is a remembered folder that exists, even without data in it; then
    // Documents, and after it home, if it holds a Tamblewick folder; then Documents if it exists;
    // home last. Data already in home thus outweighs a Documents folder that appeared later.
    const struct {
        const char* name;
        std::vector<const char*> folders;
        QString remembered;
        QString documents;
        QString chosen;
    } cases[] = {
        {"a new user with Documents", {"home/Documents"}, "", docs, docs},
        {"a new user without Documents", {"home"}, "", docs, home},
        {"Documents appeared after the data went home", {"home/Tamblewick", "home/Documents"}, "", docs, home},
        {"data in both: Documents first", {"home/Tamblewick", "home/Documents/Tamblewick"}, "", docs, docs},
        {"the remembered folder wins", {"home/Documents/Tamblewick", "elsewhere"}, other, docs, other},
        {"a remembered folder that is gone", {"home/Tamblewick", "home/Documents"}, dir.file("gone"), docs, home},
        {"no Documents location at all", {"home"}, "", "", home},
    };
    for (const auto& c : cases) {
        // Folders of the previous case would change the choice, so all are removed; make builds
        // the paths again from the temporary folder down.
        QDir(dir.path()).removeRecursively();
        for (const char* f : c.folders)
            make(f);
        EXPECT_EQ(ChooseDocumentsFolder(c.remembered, c.documents, home), c.chosen) << c.name;
    }
}

TEST(PathHelpers, AMissingDataFolderStaysRememberedAndAnotherStandsInForThisRunOnly)
{
    twtest::TempDir dir;
    const QString settings = tw::Settings::fileName();
    tw::Settings::setFile(dir.file("Writer.ini"));
    const QString mine = dir.file("mine");   // unmounted, or renamed for now
    tw::Settings::setString("Settings", "DocumentsFolder", mine);
    QStringList said;
    tw::ui::Hooks hooks;
    hooks.messageBox = [&](const tw::ui::MessageBoxRequest& r) {
        said << r.text;
        return tw::ui::IDOK;
    };
    // The hook writes into the local list said, so the old hooks must be back before the test
    // returns.
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);

    CUserDiffData::SetDocumentsRootForTesting({});
    const QString standIn = GetDocumentsFolder();
    EXPECT_NE(standIn, mine);
    EXPECT_TRUE(QFileInfo(standIn).isDir());
    EXPECT_EQ(tw::Settings::getString("Settings", "DocumentsFolder"), mine) << "kept";
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(mine) && said[0].contains(standIn)) << said[0].toStdString();
    EXPECT_EQ(GetDocumentsFolder(), standIn) << "the same for the whole run, said once";
    EXPECT_EQ(said.size(), 1);

    // Back at the next start: the data is found where it was.
    QDir().mkpath(mine);
    // Clears the decision held for this run, so that the next call makes it anew from the
    // settings.
    CUserDiffData::SetDocumentsRootForTesting({});
    EXPECT_EQ(GetDocumentsFolder(), mine);
    EXPECT_EQ(said.size(), 1);

    tw::ui::setHooks(old);
    CUserDiffData::SetDocumentsRootForTesting({});
    tw::Settings::setFile(settings);
}

// A settings file the disk cannot give may remember a data folder: it is not
// taken for "nothing remembered". The writer is told, another folder stands in
// for this run, and nothing is written over the settings file; once it can be
// read, the remembered folder is used again.
TEST(PathHelpers, AnUnreadableSettingsFileIsSaidAndNotWrittenOver)
{
    twtest::TempDir dir;
    const QString settings = tw::Settings::fileName();
    const QString file = dir.file("Writer.ini");
    tw::Settings::setFile(file);
    const QString mine = dir.file("elsewhere/mine");
    QDir().mkpath(mine);
    ASSERT_TRUE(tw::Settings::setString("Settings", "DocumentsFolder", mine));
    // A second value, unrelated to the folder, to see that the rest of the settings survives the
    // failed start.
    ASSERT_TRUE(tw::Settings::setString("Settings", "GlobFontSize", "120"));
    const std::string before = twtest::readFile(file);
    twtest::MessageBoxRecorder boxes;

    QString standIn;
    {
        const twtest::FailingReads failing(file);
        tw::Settings::setFile(file);   // a start with the disk failing
        CUserDiffData::SetDocumentsRootForTesting({});
        standIn = GetDocumentsFolder();
        // The values in the file could not be read, so saving now would write a file without them;
        // the call has to refuse.
        EXPECT_FALSE(tw::Settings::setString("Settings", "Other", "x"));
    }
    // The message may still be waiting in the event queue, so posted events are delivered before
    // the boxes are looked at.
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(standIn, mine);
    EXPECT_EQ(twtest::readFile(file), before) << "nothing written over the settings";
    ASSERT_FALSE(boxes.requests().empty());
    const QString said = boxes.requests().front().text;
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(file)) && said.contains(standIn)) << said.toStdString();

    // setFile is not called again: the settings have to recover by themselves once the file can be
    // read.
    CUserDiffData::SetDocumentsRootForTesting({});
    EXPECT_EQ(GetDocumentsFolder(), mine);
    EXPECT_EQ(tw::Settings::getString("Settings", "GlobFontSize"), "120");

    CUserDiffData::SetDocumentsRootForTesting({});
    tw::Settings::setFile(settings);
}

TEST(PathHelpers, TheDataFolderIsDecidedOnceAndRemembered)
{
    twtest::TempDir dir;
    const QString settings = tw::Settings::fileName();
    tw::Settings::setFile(dir.file("Writer.ini"));
    CUserDiffData::SetDocumentsRootForTesting({});   // forgets the decision of this run
    const QString first = GetDocumentsFolder();
    EXPECT_EQ(tw::Settings::getString("Settings", "DocumentsFolder"), first);
    // A folder the setting names is kept at the next start.
    QDir().mkpath(dir.file("mine"));
    tw::Settings::setString("Settings", "DocumentsFolder", dir.file("mine"));
    CUserDiffData::SetDocumentsRootForTesting({});
    EXPECT_EQ(GetDocumentsFolder(), dir.file("mine"));
    EXPECT_EQ(CUserDiffData("Tamblewick", "Projects").GetUserFolder(), dir.file("mine/Tamblewick/Projects"));
    CUserDiffData::SetDocumentsRootForTesting({});
    tw::Settings::setFile(settings);
}

// A start that shows its window first decides the data folder at once but
// writes it to the settings only when the hold ends; a folder another start
// remembered meanwhile stays.
TEST(PathHelpers, AHeldFirstDecisionIsWrittenWhenTheHoldEnds)
{
    const struct {
        const char* name;
        const char* rememberedMeanwhile;   // by another start; "" none
        bool decidedHere;                  // the setting ends with this run's decision
    } cases[] = {
        {"nothing remembered meanwhile", "", true},
        {"another start remembered one", "theirs", false},
    };
    const QString settings = tw::Settings::fileName();
    for (const auto& c : cases) {
        twtest::TempDir dir;
        tw::Settings::setFile(dir.file("Writer.ini"));
        CUserDiffData::SetDocumentsRootForTesting({});
        // Has to come before GetDocumentsFolder, which would otherwise write its decision at once.
        HoldDocumentsFolderWrite();
        const QString decided = GetDocumentsFolder();
        EXPECT_FALSE(decided.isEmpty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(dir.file("Writer.ini"))) << c.name << ": written during the hold";
        EXPECT_EQ(GetDocumentsFolder(), decided) << c.name << ": the decision holds for the run";
        // The folder itself is not made: a stored value is kept even though it names a folder that
        // does not exist.
        const QString theirs = *c.rememberedMeanwhile ? dir.file(c.rememberedMeanwhile) : QString();
        if (!theirs.isEmpty())
            tw::Settings::setString("Settings", "DocumentsFolder", theirs);
        // The setting is looked at again here, so that one start does not overwrite the folder
        // another has stored: theirs stays, and decided goes in only if nothing is there.
        WriteHeldDocumentsFolder();
        EXPECT_EQ(tw::Settings::getString("Settings", "DocumentsFolder"), c.decidedHere ? decided : theirs) << c.name;
        // The hold has ended: the next decision is written at once.
        tw::Settings::remove("Settings", "DocumentsFolder");
        CUserDiffData::SetDocumentsRootForTesting({});
        // The surroundings are unchanged, so the new decision is the same folder; only the moment
        // of writing differs.
        EXPECT_EQ(GetDocumentsFolder(), decided) << c.name;
        EXPECT_EQ(tw::Settings::getString("Settings", "DocumentsFolder"), decided) << c.name << ": not written at once";
    }
    CUserDiffData::SetDocumentsRootForTesting({});
    tw::Settings::setFile(settings);
}
