// Files an open document could not read whole: no save of the program
// replaces them while the claim lasts, whatever the name they are saved under.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/FileIO.h"
#include "platform/SaveTargets.h"
#include "platform/UnreadFiles.h"
#include "support/TestSupport.h"

TEST(UnreadFiles, NoSaveReplacesAClaimedFileUntilTheClaimGoes)
{
    twtest::TempDir dir;
    const QString text = dir.write("Texts/Chapter.txt", "the writer's text");
    const QString side = dir.write("Texts/Chapter.meta", "markers");
    const QString other = dir.write("Texts/Other.txt", "other");
    ASSERT_TRUE(QFile::link(text, dir.file("Link.txt")));
    const QStringList names = {text, side, dir.file("Texts/../Texts/Chapter.txt"), dir.file("Link.txt")};

    tw::UnreadFileClaim claim({text, side});
    EXPECT_TRUE(claim.IsHeld());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(tw::isUnreadFile(name));
        QString error;
        EXPECT_FALSE(tw::saveFileAtomic(name, "", &error));
        EXPECT_TRUE(error.contains("could not be read whole")) << error.toStdString();
        error.clear();
        EXPECT_FALSE(tw::saveFileAtomicInBlocks(name, [](const tw::SaveBlockWriter& w) { return w("x"); }, &error));
        EXPECT_FALSE(error.isEmpty());
        error.clear();
        EXPECT_FALSE(tw::checkSaveTargets({other, name}, &error));
        EXPECT_TRUE(error.contains("could not be read whole")) << error.toStdString();
    }
    EXPECT_EQ(twtest::readFile(text), "the writer's text");
    EXPECT_EQ(twtest::readFile(side), "markers");
    // Other files, and a new name chosen for a copy, are written as always.
    EXPECT_TRUE(tw::saveFileAtomic(other, "changed"));
    EXPECT_TRUE(tw::saveFileAtomic(dir.file("Texts/Copy.txt"), "copy"));

    // A claim moved on is still held; two claims on one file both hold it.
    tw::UnreadFileClaim moved = std::move(claim);
    EXPECT_FALSE(claim.IsHeld());
    tw::UnreadFileClaim second({text});
    moved.Release();
    EXPECT_TRUE(tw::isUnreadFile(text));
    EXPECT_FALSE(tw::isUnreadFile(side));
    second = tw::UnreadFileClaim();
    for (const QString& name : names)
        EXPECT_FALSE(tw::isUnreadFile(name)) << name.toStdString();
    EXPECT_TRUE(tw::saveFileAtomic(text, "saved"));
    EXPECT_EQ(twtest::readFile(text), "saved");
}
