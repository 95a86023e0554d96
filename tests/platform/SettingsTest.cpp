#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

// Points the settings at a fresh temporary file for one test.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { tw::Settings::setFile(dir.file("Writer.ini")); }
    void TearDown() override { tw::Settings::setFile(dir.file("unused.ini")); }
    twtest::TempDir dir;
};

} // namespace

TEST_F(SettingsFile, ValuesRoundTripAndPersistInTheFile)
{
    EXPECT_EQ(tw::Settings::getInt("Settings", "GlobFontSize", 100), 100);
    EXPECT_EQ(tw::Settings::getString("Document", "PathExport", "none"), "none");
    bool found = true;
    EXPECT_TRUE(tw::Settings::getBinary("Settings", "Blob", &found).isEmpty());
    EXPECT_FALSE(found);

    ASSERT_TRUE(tw::Settings::setInt("Settings", "GlobFontSize", 125));
    ASSERT_TRUE(tw::Settings::setInt("Settings", "Negative", -7));
    ASSERT_TRUE(tw::Settings::setString("Document", "PathExport", QString::fromUtf8("/tmp/a, b=\"c\"; Ünïcødé ✓")));
    ASSERT_TRUE(tw::Settings::setString("Recent File List", "File1", "@odd"));
    const QByteArray bytes("\x00\x01\xff\n\r,=", 7);
    ASSERT_TRUE(tw::Settings::setBinary("Settings", "Blob", bytes));

    EXPECT_EQ(tw::Settings::getInt("Settings", "GlobFontSize", 100), 125);
    EXPECT_EQ(tw::Settings::getInt("Settings", "Negative", 0), -7);
    EXPECT_EQ(tw::Settings::getString("Document", "PathExport"), QString::fromUtf8("/tmp/a, b=\"c\"; Ünïcødé ✓"));
    EXPECT_EQ(tw::Settings::getString("Recent File List", "File1"), "@odd");
    EXPECT_EQ(tw::Settings::getBinary("Settings", "Blob", &found), bytes);
    EXPECT_TRUE(found);
    EXPECT_TRUE(tw::Settings::contains("Settings", "GlobFontSize"));
    EXPECT_FALSE(tw::Settings::contains("Document", "GlobFontSize"));

    // Written through to the file at once.
    EXPECT_TRUE(QFileInfo(dir.file("Writer.ini")).size() > 0);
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
    tw::Settings::setString("Settings", "Big", "4294967295");
    EXPECT_EQ(tw::Settings::getInt("Settings", "Big", 0), -1);

    tw::Settings::remove("Settings", "A");
    EXPECT_FALSE(tw::Settings::contains("Settings", "A"));
    EXPECT_EQ(tw::Settings::getInt("Settings", "B", 0), 2);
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
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                tw::Settings::setInt("Settings", QString("W%1").arg(t), i);
                EXPECT_EQ(tw::Settings::getInt("Settings", QString("W%1").arg(t), -1), i);
            }
        });
    for (int i = 0; i < 50; ++i)
        tw::Settings::getString("Settings", "Nothing");
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(tw::Settings::getInt("Settings", QString("W%1").arg(t), -1), 49);
}

TEST(SettingsIsolation, TestRunnersNeverUseTheRealUsersFolders)
{
    const QString real = QDir::homePath();
    EXPECT_FALSE(tw::Settings::fileName().startsWith(real + "/.config/"));
    EXPECT_FALSE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).startsWith(real + "/Documents"));
}
