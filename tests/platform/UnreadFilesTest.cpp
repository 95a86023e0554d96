// Files an open document could not read whole: no save of the program
// replaces them while the claim lasts, whatever the name they are saved under.
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "platform/FileIO.h"
#include "platform/SaveTargets.h"
#include "platform/UnreadFiles.h"
#include "support/FailingReads.h"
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

namespace {

// The notices said about unread files, once the window thread has had its turn.
std::vector<tw::ui::MessageBoxRequest> noticesAfterTurn(const twtest::MessageBoxRecorder& boxes)
{
    QCoreApplication::sendPostedEvents();
    std::vector<tw::ui::MessageBoxRequest> said;
    for (const auto& r : boxes.requests())
        if (r.background)
            said.push_back(r);
    return said;
}

bool saves(const QString& path)
{
    return tw::saveFileAtomic(path, "written");
}

} // namespace

TEST(UnreadFiles, AFailedReadClaimsTheFileUntilItIsReadWholeAndSaysSoOnce)
{
    twtest::TempDir dir;
    const QString list = dir.write("Lists/words.lst", "the writer's five hundred words");
    const QString missing = dir.file("Lists/none.lst");
    twtest::MessageBoxRecorder boxes;
    std::string bytes = "before";
    {
        const twtest::FailingReads failing(list);
        QString error;
        EXPECT_FALSE(tw::readWholeFile(list, bytes, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(bytes, "before");   // nothing taken of a read that failed
        // A second failing read (every right-click, every retry) says nothing more.
        EXPECT_FALSE(tw::readWholeFile(list, bytes));
        EXPECT_GE(failing.Failed(), 2);
    }
    const auto said = noticesAfterTurn(boxes);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said.front().text.contains(QDir::toNativeSeparators(list))) << said.front().text.toStdString();
    EXPECT_TRUE(said.front().text.contains("kept as it is")) << said.front().text.toStdString();

    // The disk answers again, but the reader that got nothing must not write
    // its defaults back: every save refuses the file, whoever asks.
    EXPECT_TRUE(tw::isUnreadFile(list));
    EXPECT_TRUE(tw::isUnreadFile(dir.file("Lists/../Lists/words.lst")));
    QString error;
    EXPECT_FALSE(tw::saveFileAtomic(list, "defaults", &error));
    EXPECT_TRUE(error.contains("could not be read whole")) << error.toStdString();
    EXPECT_FALSE(tw::checkSaveTargets({list}, &error));
    EXPECT_EQ(twtest::readFile(list), "the writer's five hundred words");

    // A missing file holds nothing of the writer's: it is not claimed (a file
    // too large for its reader is, see FileIOTest).
    EXPECT_FALSE(tw::readWholeFile(missing, bytes));
    EXPECT_FALSE(tw::isUnreadFile(missing));

    // A whole read ends the claim.
    EXPECT_TRUE(tw::readWholeFile(list, bytes));
    EXPECT_FALSE(tw::isUnreadFile(list));
    EXPECT_TRUE(saves(list));
    EXPECT_EQ(noticesAfterTurn(boxes).size(), 1u);
}

TEST(UnreadFiles, AReaderThatSaysTheFailureItselfIsNotToldTwice)
{
    twtest::TempDir dir;
    const QString file = dir.write("chapter.txt", "text");
    twtest::MessageBoxRecorder boxes;
    {
        const twtest::FailingReads failing(file);
        std::string bytes;
        EXPECT_FALSE(tw::readWholeFile(file, bytes, nullptr, tw::ReadFailure::CallerSays));
    }
    EXPECT_TRUE(noticesAfterTurn(boxes).empty());
    EXPECT_TRUE(tw::isUnreadFile(file));
    std::string bytes;
    EXPECT_TRUE(tw::readWholeFile(file, bytes));
    EXPECT_FALSE(tw::isUnreadFile(file));
}

TEST(UnreadFiles, FailuresOnAWorkerAreSaidTogetherOnTheWindowThread)
{
    twtest::TempDir dir;
    const QString a = dir.write("a.tpl", "three templates");
    const QString b = dir.write("b.sys", "the system text");
    twtest::MessageBoxRecorder boxes;
    {
        const twtest::FailingReads failA(a);
        std::thread worker([&] {
            std::string bytes;
            EXPECT_FALSE(tw::readWholeFile(a, bytes));
            tw::noteFileRead(b, false, QStringLiteral("Input/output error"));
        });
        worker.join();
    }
    const auto said = noticesAfterTurn(boxes);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said.front().text.contains(QDir::toNativeSeparators(a)));
    EXPECT_TRUE(said.front().text.contains(QDir::toNativeSeparators(b)));
    for (const QString& path : {a, b}) {
        EXPECT_FALSE(saves(path));
        tw::noteFileRead(path, true);
        EXPECT_TRUE(saves(path));
    }
}

TEST(UnreadFiles, TheWritersChoiceOrAMoveAsideEndsAClaim)
{
    twtest::TempDir dir;
    const QString chosen = dir.write("chosen.txt", "old");
    const QString open = dir.write("open.txt", "a document could not read it");
    const QString aside = dir.write("aside.dcc", "damaged");
    twtest::MessageBoxRecorder boxes;
    for (const QString& path : {chosen, open, aside})
        tw::noteFileRead(path, false, QString(), tw::ReadFailure::CallerSays);
    tw::UnreadFileClaim documentsOwn({open});

    // A save dialog: the writer chose to replace the file.
    tw::ui::Hooks hooks = tw::ui::hooks();
    QString answer;
    hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{answer}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    answer = chosen;
    EXPECT_EQ(tw::ui::getSaveFileName(nullptr, "Save As", dir.path(), "Text (*.txt)"), chosen);
    EXPECT_TRUE(saves(chosen));
    // The open document's own claim is not the read's: it stays.
    answer = open;
    EXPECT_EQ(tw::ui::getSaveFileName(nullptr, "Save As", dir.path(), "Text (*.txt)"), open);
    EXPECT_FALSE(saves(open));
    tw::ui::setHooks(old);

    // Moved aside by the program: nothing of the writer's is left at the name.
    tw::fileMovedAside(aside);
    tw::fileMovedAside(open);
    EXPECT_TRUE(saves(aside));
    EXPECT_TRUE(saves(open));
    EXPECT_TRUE(noticesAfterTurn(boxes).empty());
}

// The holder's way back: while the file still fails, ReadAgain says why and
// changes nothing (the holder's claim holds, and nothing is said on screen:
// the holder says it); once it reads whole, the bytes come back, the read's
// own claim is over, and the holder's ends when it releases it; a file that
// is gone gives no bytes.
TEST(UnreadFiles, AHolderReadsItsFileAgainAndEndsItsClaimOnceItReadsWhole)
{
    twtest::TempDir dir;
    const QString path = dir.write("side.meta", "what the writer stored");
    twtest::MessageBoxRecorder boxes;
    tw::UnreadFileClaim claim({path});
    std::optional<std::string> bytes;
    QString error;
    {
        const twtest::FailingReads failing(path);
        EXPECT_FALSE(tw::UnreadFileClaim::ReadAgain(path, bytes, &error));
        EXPECT_FALSE(bytes.has_value());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(tw::isReadFailure(path));
    }
    tw::sayUnreadFiles();
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_TRUE(tw::isUnreadFile(path));

    ASSERT_TRUE(tw::UnreadFileClaim::ReadAgain(path, bytes, &error));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, "what the writer stored");
    EXPECT_FALSE(tw::isReadFailure(path));
    EXPECT_TRUE(tw::isUnreadFile(path));   // until the holder has merged
    claim.Release();
    EXPECT_TRUE(tw::saveFileAtomic(path, "merged"));

    QFile::remove(path);
    EXPECT_TRUE(tw::UnreadFileClaim::ReadAgain(path, bytes, &error));
    EXPECT_FALSE(bytes.has_value());
}
