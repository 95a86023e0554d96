/*
 * Checks a settings store kept in an INI file, together with its groups, its forms and the parser
 * and writer of INI text. The store has one current file for the whole process, chosen with
 * setFile, so the fixture names a fresh one before each of its tests and moves away from it
 * afterwards. Many checks go past the store and read the file directly, with QSettings or as
 * bytes, so that a value held only in memory does not pass. Tests that cut a write short run it in
 * a child process, and the parent then examines the file left behind. The IniFile tests need no
 * store: they parse text, write it again and compare, partly against what QSettings reads and
 * writes.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

// Points the settings at a fresh temporary file for one test.
class SettingsFile : public ::testing::Test {
protected:
    // Nothing exists under this name yet, so a test that reads before it writes gets the defaults
    // it passes in.
    void SetUp() override { tw::Settings::setFile(dir.file("Writer.ini")); }
    // The file name outlives the fixture object. Moving it here keeps a later read from being
    // answered out of this test's values.
    void TearDown() override { tw::Settings::setFile(dir.file("unused.ini")); }
    // googletest builds a new fixture object for each test, so this folder exists before SetUp
    // runs and is destroyed only after TearDown.
    twtest::TempDir dir;
};

} // namespace

TEST_F(SettingsFile, ValuesRoundTripAndPersistInTheFile)
{
    EXPECT_EQ(tw::Settings::getInt("Settings", "GlobFontSize", 100), 100);
    EXPECT_EQ(tw::Settings::getString("Document", "PathExport", "none"), "none");
    // Starts as true so that the false below can only come from getBinary, which has to write the
    // flag for a missing value too.
    bool found = true;
    EXPECT_TRUE(tw::Settings::getBinary("Settings", "Blob", &found).isEmpty());
    EXPECT_FALSE(found);

    ASSERT_TRUE(tw::Settings::setInt("Settings", "GlobFontSize", 125));
    ASSERT_TRUE(tw::Settings::setInt("Settings", "Negative", -7));
    // The comma, quotes, equals sign and semicolon all mean something in INI text, and the letters
    // lie outside ASCII, so this value survives only if it is escaped on writing and unescaped on
    // reading.
    ASSERT_TRUE(tw::Settings::setString("Document", "PathExport", QString::fromUtf8("/tmp/a, b=\"c\"; Ünïcødé ✓")));
    ASSERT_TRUE(tw::Settings::setString("Recent File List", "File1", "@odd"));
    // The length must be given: the first byte is zero, and a constructor that looked for the end
    // of the string would produce an empty array.
    const QByteArray bytes("\x00\x01\xff\n\r,=", 7);
    ASSERT_TRUE(tw::Settings::setBinary("Settings", "Blob", bytes));

    EXPECT_EQ(tw::Settings::getInt("Settings", "GlobFontSize", 100), 125);
    EXPECT_EQ(tw::Settings::getInt("Settings", "Negative", 0), -7);
    EXPECT_EQ(tw::Settings::getString("Document", "PathExport"), QString::fromUtf8("/tmp/a, b=\"c\"; Ünïcødé ✓"));
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File1"), "@odd");
    EXPECT_EQ(tw::Settings::getBinary("Settings", "Blob", &found), bytes);
    EXPECT_TRUE(found);
    EXPECT_TRUE(tw::Settings::contains("Settings", "GlobFontSize"));
    // The section is part of a value's name, so the same key under another section does not count.
    EXPECT_FALSE(tw::Settings::contains("Document", "GlobFontSize"));

    // Written through to the file at once.
    EXPECT_TRUE(QFileInfo(dir.file("Writer.ini")).size() > 0);
    // Naming another file and then this one again shows where the values live: other.ini was never
    // written and gives the default 100, and the return to Writer.ini gives the stored 125.
    tw::Settings::setFile(dir.file("other.ini"));
    EXPECT_EQ(tw::Settings::getInt("Settings", "GlobFontSize", 100), 100);
    tw::Settings::setFile(dir.file("Writer.ini"));
    EXPECT_EQ(tw::Settings::getInt("Settings", "GlobFontSize", 100), 125);
    EXPECT_EQ(QFileInfo(tw::Settings::fileName()).fileName(), "Writer.ini");
    EXPECT_EQ(tw::Settings::folder(), QFileInfo(dir.path()).absoluteFilePath());
}

TEST_F(SettingsFile, RemoveValueOrSectionAndNonNumbersGiveTheDefault)
{
    tw::Settings::setInt("Settings", "A", 1);
    tw::Settings::setInt("Settings", "B", 2);
    tw::Settings::setInt("Project", "C", 3);
    tw::Settings::setString("Settings", "Text", "twelve");
    EXPECT_EQ(tw::Settings::getInt("Settings", "Text", 9), 9);
    // 4294967295 is 2^32 - 1, more than an int holds. It is a number all the same, so it does not
    // give the default 0 as "twelve" gives 9: its 32 bits, all set, are read as the signed value
    // -1.
    tw::Settings::setString("Settings", "Big", "4294967295");
    EXPECT_EQ(tw::Settings::getInt("Settings", "Big", 0), -1);

    tw::Settings::remove("Settings", "A");
    EXPECT_FALSE(tw::Settings::contains("Settings", "A"));
    EXPECT_EQ(tw::Settings::getInt("Settings", "B", 0), 2);
    // An empty key removes the whole section: B goes with it, while C in Project stays.
    tw::Settings::remove("Settings", QString());
    EXPECT_FALSE(tw::Settings::contains("Settings", "B"));
    EXPECT_EQ(tw::Settings::getInt("Project", "C", 0), 3);
}

TEST_F(SettingsFile, NamesMatchIgnoringCaseLikeTheRegistry)
{
    tw::Settings::setInt("Settings", "GlobFontSize", 120);
    EXPECT_EQ(tw::Settings::getInt("settings", "globfontsize", 0), 120);
    EXPECT_TRUE(tw::Settings::contains("SETTINGS", "GlobFontsize"));
    // A write in other letter case changes the one stored value.
    tw::Settings::setInt("Settings", "GLOBFONTSIZE", 150);
    EXPECT_EQ(tw::Settings::getInt("Settings", "GlobFontSize", 0), 150);
    // One key is left, in the spelling of the first write: the later write as GLOBFONTSIZE
    // replaced the value 120 with 150 but neither renamed the key nor added a second.
    EXPECT_EQ(QSettings(dir.file("Writer.ini"), QSettings::IniFormat).allKeys(),
              QStringList{"Settings/GlobFontSize"});
    tw::Settings::setString("Recent File List", "File1", "a.korrin");
    EXPECT_EQ(tw::Settings::getString("recent file list", "FILE1"), "a.korrin");
    tw::Settings::remove("RECENT FILE LIST", QString());
    EXPECT_FALSE(tw::Settings::contains("Recent File List", "File1"));
    tw::Settings::remove("settings", "globfontsize");
    EXPECT_FALSE(tw::Settings::contains("Settings", "GlobFontSize"));
}

TEST_F(SettingsFile, WorkersReadAndWriteWhileTheUiThreadDoes)
{
    std::vector<std::thread> workers;
    // Each worker has a key of its own, W0 to W3, so it must read back exactly what it wrote last.
    // Workers can disturb each other only through the store and the file they share.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                tw::Settings::setInt("Settings", QString("W%1").arg(t), i);
                EXPECT_EQ(tw::Settings::getInt("Settings", QString("W%1").arg(t), -1), i);
            }
        });
    // The results are not looked at; these reads are there to overlap with the workers' writes.
    for (int i = 0; i < 50; ++i)
        tw::Settings::getString("Settings", "Nothing");
    for (auto& w : workers)
        w.join();
    // Each worker's last write was 49. A save made from an outdated copy of the file would show
    // here as a lower number, or as -1 if it dropped another worker's key.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(tw::Settings::getInt("Settings", QString("W%1").arg(t), -1), 49);
}

TEST(SettingsIsolation, TestRunnersNeverUseTheRealUsersFolders)
{
    const QString real = QDir::homePath();
    EXPECT_FALSE(tw::Settings::fileName().startsWith(real + "/.config/"));
    EXPECT_FALSE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).startsWith(real + "/Documents"));
}

TEST_F(SettingsFile, AFailedWriteKeepsTheOldFileAndValues)
{
    const QString path = dir.file("Writer.ini");
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(tw::Settings::setString("Settings", QString("Value%1").arg(i), QString("text %1").arg(i)));
    const std::string before = twtest::readFile(path);
    ASSERT_GT(before.size(), 4096u);
    // The child answers with the first thing that went wrong, or with an empty text when all its
    // checks held. "changed" is one letter longer than "text 7", so the new file would need about
    // one byte more than the old one, and the limit of 100 bytes less stops the write near its
    // end.
    const std::string result = twtest::inChild(
        [&] {
            QStringList reports;
            tw::Settings::setFailureReporter([&](const QString& m) { reports << m; });
            if (tw::Settings::setString("Settings", "Value7", "changed"))
                return std::string("the write reported success");
            // A second write that fails as well. The check below still expects a single report, so
            // repeated failures do not tell the writer again.
            tw::Settings::setString("Settings", "Value8", "changed");
            if (reports.size() != 1 || !reports[0].contains("Writer.ini"))
                return "reports: " + reports.join('|').toStdString();
            // The values in memory stay those of the file.
            if (tw::Settings::getString("Settings", "Value7") != "text 7")
                return std::string("the value changed");
            return std::string();
        },
        {.fileSizeBytes = int64_t(before.size()) - 100});
    EXPECT_EQ(result, "");
    EXPECT_EQ(twtest::readFile(path), before);
    EXPECT_EQ(tw::Settings::getString("Settings", "Value299"), "text 299");
}

// A group of values is one save: what a thread writes while its group lives
// is read back by that thread only, and reaches the file when the group is
// stored, or never.
TEST_F(SettingsFile, AGroupIsStoredInOneSaveOrNotAtAll)
{
    const auto fresh = [] {
        // Clears the whole section first, because a case that stored its group leaves a Model
        // behind and the expected old state has none.
        tw::Settings::remove("Server", QString());
        // A failed ASSERT leaves only this lambda, not the test, and compiles here only because
        // the lambda returns nothing.
        ASSERT_TRUE(tw::Settings::setString("Server", "Address", "http://127.0.0.1:1234"));
        ASSERT_TRUE(tw::Settings::setInt("Server", "Kind", 2));
    };
    // Puts the three values into one text, with -1 and "-" for missing ones. A half stored group,
    // such as the new address with the old kind, then equals neither of the two expected texts.
    const auto server = [] {
        return tw::Settings::getString("Server", "Address") + " " +
               QString::number(tw::Settings::getInt("Server", "Kind", -1)) + " " +
               tw::Settings::getString("Server", "Model", "-");
    };
    const QString old = "http://127.0.0.1:1234 2 -";
    const QString changed = "http://127.0.0.1:11434 1 llama3";
    const auto change = [] {
        tw::Settings::setString("Server", "Address", "http://127.0.0.1:11434");
        tw::Settings::setInt("Server", "Kind", 1);
        tw::Settings::setString("Server", "Model", "llama3");
    };
    // The bool from run says whether the calls answered as they should, and stored says which
    // values must be there afterwards. The two are separate: a case can run as expected and still
    // leave the old values. The first entry is used again by its index further down, so it has to
    // stay the plain stored group.
    const struct {
        const char* name;
        std::function<bool()> run;   // the store's answer
        bool stored;
    } cases[] = {
        {"stored", [&] { tw::SettingsGroup g; change(); return g.store(); }, true},
        {"ended unstored", [&] { tw::SettingsGroup g; change(); return true; }, false},
        {"an inner group stored, the outer one not",
         [&] {
             tw::SettingsGroup outer;
             // Locals are destroyed in reverse order, so the inner group ends first. Its store
             // must answer true although it only hands the values to the outer group, which then
             // ends without a store, and nothing reaches the file.
             tw::SettingsGroup inner;
             change();
             return inner.store();
         },
         false},
        {"an inner group ended unstored inside a stored one",
         [&] {
             tw::SettingsGroup outer;
             {
                 tw::SettingsGroup inner;
                 change();
             }
             // Model must read as "-" already while the outer group is alive: the inner group took
             // its values with it when it ended, so the outer store has none of them to write.
             return outer.store() && tw::Settings::getString("Server", "Model", "-") == "-";
         },
         false},
        {"an inner group stored with its outer one",
         [&] {
             tw::SettingsGroup outer;
             {
                 tw::SettingsGroup inner;
                 change();
                 if (!inner.store())
                     return false;
             }
             return outer.store();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        EXPECT_TRUE(c.run());
        EXPECT_EQ(server(), c.stored ? changed : old);
        tw::Settings::setFile(dir.file("Writer.ini"));   // read afresh, as at a start
        EXPECT_EQ(server(), c.stored ? changed : old);
    }

    // The thread that gathers reads its values; the file and the others have
    // the old ones until the store.
    fresh();
    {
        tw::SettingsGroup g;
        change();
        EXPECT_EQ(server(), changed);
        EXPECT_TRUE(tw::Settings::contains("Server", "Model"));
        QString elsewhere;
        // Joined at once, so elsewhere is complete before it is compared, and the group is still
        // open while the other thread reads.
        std::thread([&] { elsewhere = server(); }).join();
        EXPECT_EQ(elsewhere, old);
        EXPECT_EQ(QSettings(dir.file("Writer.ini"), QSettings::IniFormat).value("Server/Kind").toInt(), 2);
        EXPECT_TRUE(g.store());
    }
    EXPECT_EQ(QSettings(dir.file("Writer.ini"), QSettings::IniFormat).value("Server/Kind").toInt(), 1);

    // A failing write at any byte of the save, or a kill there: the whole old
    // file, or the whole new one.
    fresh();
    const QString path = dir.file("Writer.ini");
    const std::string before = twtest::readFile(path);
    // An unlimited run of the first case gives the complete new file, the reference for all the
    // shortened runs below.
    ASSERT_TRUE(twtest::inChild([&] { return cases[0].run() ? "" : "not stored"; }, {}).empty());
    const std::string after = twtest::readFile(path);
    ASSERT_NE(after, before);
    // The last limit equals the size of the new file, the one length at which it fits whole. Any
    // smaller limit must leave the old file.
    for (size_t limit = 1; limit <= after.size(); ++limit)
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(std::string(killed ? "killed" : "a failing write") + " at byte " + std::to_string(limit));
            // Each round starts from the old bytes, since a round whose save succeeded has
            // replaced them.
            ASSERT_TRUE(tw::saveFileAtomic(path, before));
            const std::string result = twtest::inChild(
                [&] {
                    // The system sends this signal to a process that writes past its file size
                    // limit, and the default action ends the process in the middle of the save. In
                    // the other pass the write has to come back as an error instead.
                    if (killed)
                        std::signal(SIGXFSZ, SIG_DFL);
                    QString error;
                    tw::SettingsGroup g;
                    change();
                    const bool ok = g.store(&error);
                    // The answer and the reason must agree: a store that succeeded leaves the
                    // error empty, and one that failed fills it.
                    return ok == error.isEmpty() ? std::string() : std::string("no reason given");
                },
                {.fileSizeBytes = int64_t(limit)});
            // A killed child cannot report anything, so for it only the file is checked.
            if (!killed)
                EXPECT_EQ(result, "");
            const std::string now = twtest::readFile(path);
            EXPECT_TRUE(now == before || (now == after && limit == after.size())) << now;
        }
}

// A form's values stored in a group that fails still count as not stored: the
// next store writes them.
TEST_F(SettingsFile, AFormInAFailedGroupStoresItsValuesNextTime)
{
    ASSERT_TRUE(tw::Settings::setInt("Settings", "ReadHard", 14));
    ASSERT_TRUE(tw::Settings::setInt("Settings", "ReadVHard", 20));
    const std::string before = twtest::readFile(dir.file("Writer.ini"));
    tw::SettingsForm form;
    EXPECT_EQ(form.getInt("Settings", "ReadHard", 0), 14);
    EXPECT_EQ(form.getInt("Settings", "ReadVHard", 0), 20);
    // Both attempts go through the same form. If it took 10 and 16 as stored after the first,
    // failed attempt and skipped them in the second, the file would keep 14 and 20 although the
    // second store reported success.
    const auto store = [&form] {
        tw::SettingsGroup levels;
        form.setInt("Settings", "ReadHard", 10);
        form.setInt("Settings", "ReadVHard", 16);
        return levels.store();
    };
    {
        // Writes fail only while this object lives, so the attempt after the block finds a working
        // disk.
        const twtest::FullDisk full;
        EXPECT_FALSE(store());
    }
    EXPECT_EQ(twtest::readFile(dir.file("Writer.ini")), before);
    EXPECT_EQ(tw::Settings::getInt("Settings", "ReadHard", 0), 14);
    EXPECT_TRUE(store());
    EXPECT_EQ(tw::Settings::getInt("Settings", "ReadHard", 0), 10);
    EXPECT_EQ(tw::Settings::getInt("Settings", "ReadVHard", 0), 16);
}

// A lock file left by a write that was killed (empty, or naming a process long
// gone) does not hold up the next write.
TEST_F(SettingsFile, ALeftoverLockFileIsUsedAgain)
{
    dir.write("Writer.ini.lock", "");
    ASSERT_TRUE(tw::Settings::setInt("Settings", "A", 1));
    // Linux numbers its processes up to 4194304 at most, so 99999999 cannot belong to a running
    // one.
    dir.write("Writer.ini.lock", "99999999\nTamblewick\nhost\n");
    ASSERT_TRUE(tw::Settings::setInt("Settings", "A", 2));
    EXPECT_EQ(tw::Settings::getInt("Settings", "A", 0), 2);
    EXPECT_FALSE(QFileInfo::exists(dir.file("Writer.ini.lock")));
}

TEST_F(SettingsFile, ChangesByAnotherProgramAreSeen)
{
    ASSERT_TRUE(tw::Settings::setInt("Settings", "A", 1));
    {
        // QSettings writes its changes out at the latest when it is destroyed. The block ends its
        // life before the store reads.
        QSettings other(dir.file("Writer.ini"), QSettings::IniFormat);
        other.setValue("Settings/B", 2);
    }
    EXPECT_EQ(tw::Settings::getInt("Settings", "B", 0), 2);
    // A save must start from what the file holds now. One made from the values known before the
    // other program wrote would lose B.
    ASSERT_TRUE(tw::Settings::setInt("Settings", "A", 3));
    EXPECT_EQ(QSettings(dir.file("Writer.ini"), QSettings::IniFormat).value("Settings/B").toInt(), 2);
}

// What a form reads is what the file holds at that moment, under any spelling
// of the name, and a file that cannot be read gives the values last read whole
// with the form marked as showing stand-ins, whichever settings file was named
// last.
TEST_F(SettingsFile, AFormReadsTheFileAsItIsNowUnderAnySpellingOfTheName)
{
    ASSERT_TRUE(tw::Settings::setInt("Settings", "LookupMaxFetch", 40));
    ASSERT_TRUE(tw::Settings::setString("Document", "PathS", "/books"));
    // Six spellings of one name: other letter case, slashes before, after or doubled, and an empty
    // section with the section inside the key. All of them must lead to Settings/LookupMaxFetch
    // and its 40.
    const struct {
        const char* section;
        const char* key;
    } names[] = {{"Settings", "LookupMaxFetch"}, {"settings", "LOOKUPMAXFETCH"}, {"/Settings/", "/LookupMaxFetch"},
                 {"Settings//", "LookupMaxFetch/"}, {"", "Settings/LookupMaxFetch"}, {"", "//Settings//LookupMaxFetch"}};
    for (const auto& n : names) {
        SCOPED_TRACE(std::string(n.section) + " | " + n.key);
        tw::SettingsForm form;
        EXPECT_EQ(form.getInt(n.section, n.key, 0), 40);
        EXPECT_EQ(tw::Settings::getInt(n.section, n.key, 0), 40);
        EXPECT_TRUE(tw::Settings::contains(n.section, n.key));
        EXPECT_FALSE(form.ShowedStandIns());
    }

    // Another program's change is seen by the next read of the same form.
    const QString path = dir.file("Writer.ini");
    tw::SettingsForm form;
    EXPECT_EQ(form.getString("Document", "PathS"), "/books");
    {
        QSettings other(path, QSettings::IniFormat);
        other.setValue("Document/PathS", "/novels");
    }
    EXPECT_EQ(form.getString("Document", "PathS"), "/novels");
    EXPECT_FALSE(form.ShowedStandIns());

    // Changed on disk and then not readable: the values last read whole.
    twtest::MessageBoxRecorder boxes;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Only the file's time moves, by 60 seconds; the contents stay. The file therefore looks
        // changed, while the values last read whole remain the right answer to expect.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    {
        const twtest::FailingReads failing(path);
        tw::SettingsForm unread;
        EXPECT_EQ(unread.getInt("Settings", "LookupMaxFetch", 0), 40);
        EXPECT_EQ(unread.getString("Document", "PathS"), "/novels");
        EXPECT_TRUE(unread.ShowedStandIns());
        // Delivers what the failed read may have queued while the recorder is still in place to
        // take any message box.
        QCoreApplication::sendPostedEvents();
    }
    tw::SettingsForm whole;
    EXPECT_EQ(whole.getInt("Settings", "LookupMaxFetch", 0), 40);
    EXPECT_FALSE(whole.ShowedStandIns());

    // Another file named, and this one again: each read follows the name.
    tw::Settings::setFile(dir.file("other.ini"));
    EXPECT_EQ(tw::SettingsForm().getInt("Settings", "LookupMaxFetch", 7), 7);
    EXPECT_EQ(tw::Settings::fileName(), QFileInfo(dir.file("other.ini")).absoluteFilePath());
    tw::Settings::setFile(path);
    EXPECT_EQ(tw::SettingsForm().getInt("Settings", "LookupMaxFetch", 7), 40);
    EXPECT_EQ(tw::Settings::fileName(), QFileInfo(path).absoluteFilePath());
}

// The file stays in the form Qt's settings classes read and write: values they
// wrote read back the same here, and the other way round.
TEST(IniFile, ReadsAndWritesTheFormOfQtSettings)
{
    twtest::TempDir dir;
    // TopLevel has no section, and Qt files such keys under [General]; a section really named
    // General is written as [%General], so both entries are needed to tell them apart. The literal
    // for Bytes is split before "a9" because those letters would otherwise be read as part of the
    // \xff escape.
    const QVariantMap values{
        {"TopLevel", QString("top")},
        {"Settings/Plain", QString("plain text")},
        {"Settings/Number", 42},
        {"Settings/Quoted", QString(" spaced, with = and ; and \"quotes\" ")},
        {"Settings/Controls", QString("tab\there\nline\r\\back\x01")},
        {"Settings/Unicode", QString::fromUtf8("Ünïcødé ✓ 𝄞")},
        {"Settings/At", QString("@Invalid()")},
        {"Settings/Empty", QString("")},
        {"Settings/Bytes", QByteArray("\x00\x01\x7f\x80\xff" "a9", 7)},
        {"Settings/List", QStringList{"one", "two words", "three"}},
        {"Recent File List/File1", QString("/home/a/My Novel.korrin")},
        {QString::fromUtf8("Sekt%ion/Kéy name"), QString("odd names")},
        {"General/Inner", QString("a section named General")},
        {"Deep/Sub/Key", QString("nested")},
    };
    {
        // Closing this block destroys the QSettings object, which writes the file that is read
        // next.
        QSettings qt(dir.file("qt.ini"), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            qt.setValue(it.key(), it.value());
    }
    const std::string written = twtest::readFile(dir.file("qt.ini"));
    const tw::ini::Entries parsed = tw::ini::parse(QByteArrayView(written.data(), qsizetype(written.size())));
    ASSERT_EQ(parsed.size(), size_t(values.size()));
    for (auto it = values.begin(); it != values.end(); ++it) {
        ASSERT_TRUE(parsed.count(it.key())) << it.key().toStdString();
        EXPECT_EQ(parsed.at(it.key()).toString(), it.value().toString()) << it.key().toStdString();
        // Compared a second time as bytes, because 80 and FF are not valid UTF-8 and turn into
        // replacement characters in a text, which could hide a difference.
        EXPECT_EQ(parsed.at(it.key()).toByteArray(), it.value().toByteArray()) << it.key().toStdString();
    }
    // QVariant has no single text for a list of three items, so the comparisons in the loop prove
    // nothing about this entry.
    EXPECT_EQ(parsed.at("Settings/List").toStringList(), values["Settings/List"].toStringList());

    const QByteArray ours = tw::ini::serialize(parsed);
    dir.write("ours.ini", ours.toStdString());
    QSettings back(dir.file("ours.ini"), QSettings::IniFormat);
    EXPECT_EQ(back.allKeys().size(), values.size());
    for (auto it = values.begin(); it != values.end(); ++it)
        EXPECT_EQ(back.value(it.key()), it.value()) << it.key().toStdString();
    // Reading our text again gives the same entries.
    EXPECT_EQ(tw::ini::parse(ours), parsed);
}

TEST(IniFile, CommentsContinuationsAndDamageDoNotStopTheReading)
{
    // The text opens with a UTF-8 byte order mark. The line without an equals sign is passed over,
    // "[Broken" opens its section even without the closing bracket, and the backslash at the end
    // of a line joins "long " and "line" into one value.
    const tw::ini::Entries e = tw::ini::parse(
        "\xEF\xBB\xBF; a comment\n[Settings]\nA = 1 ; trailing comment\nno equals sign\n"
        "B=\"quoted ; not a comment\"\n[Broken\nD=4\n=nokey\nE=long \\\nline\n");
    EXPECT_EQ(e.at("Settings/A").toString(), "1");
    EXPECT_EQ(e.at("Settings/B").toString(), "quoted ; not a comment");
    EXPECT_EQ(e.at("Broken/D").toString(), "4");
    EXPECT_EQ(e.at("Broken/E").toString(), "long line");
}

TEST(IniFile, AListItemThatBeginsWithAtKeepsItsTextAcrossSaves)
{
    // "@" opens a typed value, so a text beginning with it is written "@@".
    const QStringList items {QStringLiteral("@ByteArray(not one"), QStringLiteral("second")};
    tw::ini::Entries entries;
    entries[QStringLiteral("Section/List")] = items;
    QByteArray text = tw::ini::serialize(entries);
    // Each round writes what the round before read, so an "@" gained or lost in one save would add
    // up and show by the next reading.
    for (int save = 0; save < 3; ++save) {
        const tw::ini::Entries read = tw::ini::parse(text);
        ASSERT_EQ(read.count(QStringLiteral("Section/List")), 1u);
        EXPECT_EQ(read.at(QStringLiteral("Section/List")).toStringList(), items) << "save " << save;
        text = tw::ini::serialize(read);
    }
    // As Qt's settings classes read it.
    EXPECT_EQ(tw::ini::parse("[S]\nk=@@a, b\n").at(QStringLiteral("S/k")).toStringList(),
              (QStringList {QStringLiteral("@a"), QStringLiteral("b")}));
}

TEST(IniFile, AZeroWidthNoBreakSpaceInAValueIsKept)
{
    // After an escape it begins a run of plain text, where it is no byte
    // order mark to skip.
    const QString value = QStringLiteral("\t") + QChar(0xFEFF) + QStringLiteral("x");
    // The parser is given a backslash and a "t", then the bytes EF BB BF, which are U+FEFF in
    // UTF-8. The value has to come back as three characters: tab, U+FEFF and "x".
    EXPECT_EQ(tw::ini::parse("[S]\nk=\\t\xEF\xBB\xBFx\n").at(QStringLiteral("S/k")).toString(), value);
    tw::ini::Entries entries;
    entries[QStringLiteral("S/k")] = value;
    EXPECT_EQ(tw::ini::parse(tw::ini::serialize(entries)).at(QStringLiteral("S/k")).toString(), value);
}
