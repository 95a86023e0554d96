#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>

#include "app/StandIns.h"
#include "support/TestSupport.h"

// The plain-text view used until the manuscript editor exists must never lose
// what was typed into it.
TEST(TextViewStandIn, ChangesAreWrittenBackWhenTheViewCloses)
{
    twtest::TempDir dir;
    const QString path = dir.write("Texts/Text00001.txt", "First line\r\nsecond line\r\n");
    {
        TextViewStandIn view;
        ASSERT_TRUE(view.LoadFile(path));
        view.moveCursor(QTextCursor::End);
        view.insertPlainText(QStringLiteral("caf\u00E9 added"));
    }
    EXPECT_EQ(twtest::readFile(path), "First line\r\nsecond line\r\ncaf\xC3\xA9 added");
}

TEST(TextViewStandIn, AnUnchangedViewWritesNothingAndAFailedSaveIsReported)
{
    twtest::TempDir dir;
    const QString path = dir.write("a.txt", "caf\xE9");   // an older 8-bit file
    {
        TextViewStandIn view;
        ASSERT_TRUE(view.LoadFile(path));
    }
    EXPECT_EQ(twtest::readFile(path), "caf\xE9");

    twtest::MessageBoxRecorder boxes;
    auto view = std::make_unique<TextViewStandIn>();
    ASSERT_TRUE(view->LoadFile(path));
    view->insertPlainText(QStringLiteral("x"));
    // A folder now stands where the file was: the save must fail and say so.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/a.txt/sub"));
    EXPECT_FALSE(view->SaveIfModified());
    EXPECT_TRUE(boxes.lastText().startsWith("File could not be saved: "));
    QDir(dir.path() + "/a.txt").removeRecursively();
    EXPECT_TRUE(view->SaveIfModified());
    EXPECT_EQ(twtest::readFile(path), "xcaf\xC3\xA9");
}
