// The global prompt templates' file: its exact bytes, damaged files, the
// 8-bit names against UTF-16 texts, and add-or-replace.
#include <functional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "ai/AiGlobalTemplate.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

using tw::AiGlobalTemplate;

std::string bytesOf(const std::vector<AiGlobalTemplate>& list)
{
    tw::ArchiveWriter w;
    tw::SerializeGlobalTemplates(w, list);
    return w.take();
}

std::string i32(int32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return s;
}

AiGlobalTemplate fullTemplate()
{
    return {"Tone", "Edit", "Short", {{tw::kTagUser, QStringLiteral("Hi")}, {tw::kTagComment, QString()}}};
}

TEST(GlobalTemplateFile, WritesTheExactBytes)
{
    using namespace std::string_literals;
    EXPECT_EQ(bytesOf({}), "\0\0\0\0"s);
    EXPECT_EQ(bytesOf({{"A", "", "", {}}}), i32(1) + i32(1) + "A" + i32(0) + i32(0) + i32(0) + "\0"s);
    EXPECT_EQ(bytesOf({fullTemplate()}),
              i32(1) + i32(4) + "Tone" + i32(4) + "Edit" + i32(5) + "Short" + i32(2) +  //
                  "\x01"s + i32(2) + "H\0i\0"s + "\0"s +                              // User: "Hi"
                  "\x04"s + i32(0) + "\0"s +                                          // empty Comment
                  "\0"s);
}

TEST(GlobalTemplateFile, SaveAndLoadKeepTextsButNotNamesOutsideTheCodePage)
{
    twtest::TempDir dir;
    const QString text = QStringLiteral("Line one\r\nline \u4E2D\U0001F600\ttwo\n");
    AiGlobalTemplate t{tw::cp::toCp1252(QStringLiteral("caf\u00E9 \u4E2D")), "G", "D", {{tw::kTagSystem, text}, {7, "x"}}};
    ASSERT_TRUE(tw::SaveGlobalTemplates({t, fullTemplate()}, dir.file("t.tpl")));
    std::vector<AiGlobalTemplate> back{fullTemplate()};
    ASSERT_TRUE(tw::LoadGlobalTemplates(back, dir.file("t.tpl")));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].blocks[0].text, text);
    EXPECT_EQ(back[0].blocks[1].tag, 7);   // unknown tags survive
    EXPECT_EQ(tw::cp::fromCp1252(back[0].name), QStringLiteral("caf\u00E9 ?"));
    EXPECT_EQ(back[1], fullTemplate());

    const std::string empty("\0\0\0\0", 4);
    back = {fullTemplate()};
    ASSERT_TRUE(tw::LoadGlobalTemplates(back, dir.write("zero.tpl", empty)));
    EXPECT_TRUE(back.empty());
}

TEST(GlobalTemplateFile, DamagedFilesLeaveAnEmptyListAndMissingOnesLeaveItAlone)
{
    twtest::TempDir dir;
    const std::string good = bytesOf({fullTemplate(), fullTemplate()});
    const struct { const char* what; std::string bytes; } cases[] = {
        {"cut inside the second template", good.substr(0, good.size() - 9)},
        {"cut after the count", good.substr(0, 4)},
        {"empty file", ""},
        {"negative template count", i32(-1)},
        {"huge template count", i32(0x7FFFFFFF) + std::string(64, '\0')},
        {"huge block count", i32(1) + i32(0) + i32(0) + i32(0) + i32(0x7FFFFFF0) + std::string(64, '\0')},
        {"negative text length", i32(1) + i32(0) + i32(0) + i32(0) + i32(1) + "\x01" + i32(-5) + "\0\0"},
        {"text longer than the file", i32(1) + i32(0) + i32(0) + i32(0) + i32(1) + "\x01" + i32(0x40000000) + "ab"},
        {"name longer than the file", i32(1) + i32(0x7FFFFFFF) + "abc"},
    };
    for (const auto& c : cases) {
        std::vector<AiGlobalTemplate> list{fullTemplate()};
        EXPECT_FALSE(tw::LoadGlobalTemplates(list, dir.write("bad.tpl", c.bytes))) << c.what;
        EXPECT_TRUE(list.empty()) << c.what;
    }
    std::vector<AiGlobalTemplate> list{fullTemplate()};
    EXPECT_FALSE(tw::LoadGlobalTemplates(list, dir.file("missing.tpl")));
    EXPECT_EQ(list.size(), 1u);
}

TEST(GlobalTemplateFile, ANegativeStringLengthReadsAsEmpty)
{
    twtest::TempDir dir;
    std::vector<AiGlobalTemplate> list;
    ASSERT_TRUE(tw::LoadGlobalTemplates(list, dir.write("n.tpl", i32(1) + i32(-3) + i32(0) + i32(0) + i32(0) + "\x09")));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (AiGlobalTemplate{}));
}

TEST(GlobalTemplateFile, AFailedSaveSaysWhyAndKeepsTheOldFile)
{
    twtest::TempDir dir;
    const QString path = dir.file("t.tpl");
    ASSERT_TRUE(tw::SaveGlobalTemplates({fullTemplate()}, path));
    QString error;
    EXPECT_FALSE(tw::SaveGlobalTemplates({}, dir.file("no/such/folder/t.tpl"), &error));
    EXPECT_FALSE(error.isEmpty());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    error.clear();
    const bool saved = tw::SaveGlobalTemplates({}, path, &error);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!saved) {   // (root may write anyway)
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(twtest::readFile(path), bytesOf({fullTemplate()}));
    }
}

// What the writers of a list file (the templates, a block list) write, and
// the writers, each keeping an unreadable file aside first.
const std::vector<tw::AiGlobalTemplate> kListTemplates{{"T", "", "", {{tw::kTagUser, "u"}}}};
const std::vector<tw::ChatBlock> kListBlocks{{3, "system", 1}};
struct ListWriter {
    const char* what;
    std::function<bool(const QString& path, QString* error, QString* keptAside)> save;
};
std::vector<ListWriter> listWriters()
{
    return {
        {"templates", [](const QString& p, QString* e, QString* k) { return tw::SaveGlobalTemplates(kListTemplates, p, e, k); }},
        {"block list", [](const QString& p, QString* e, QString* k) { return tw::SaveChatBlocksFile(p, kListBlocks, e, k); }},
    };
}

// A file that does not read as a list (the templates, the global system
// block, a chat's embedding) is never written over: the save keeps it aside
// under a free name beside it and says which; a readable file is replaced.
TEST(GlobalTemplateFile, AnUnreadableFileIsKeptAsideBeforeAListIsWritten)
{
    twtest::TempDir dir;
    const std::vector<tw::AiGlobalTemplate>& templates = kListTemplates;
    const std::vector<tw::ChatBlock>& blocks = kListBlocks;
    for (const auto& w : listWriters()) {
        const QString path = dir.write(QString::fromLatin1(w.what) + ".bin", "written by hand, not a list");
        QString error, kept;
        ASSERT_TRUE(w.save(path, &error, &kept)) << w.what << ": " << error.toStdString();
        EXPECT_EQ(kept, path + ".damaged") << w.what;
        EXPECT_EQ(twtest::readFile(kept), "written by hand, not a list") << w.what;
        ASSERT_TRUE(w.save(path, &error, &kept)) << w.what;
        EXPECT_TRUE(kept.isEmpty()) << w.what;   // its own list is replaced
        dir.write(QString::fromLatin1(w.what) + ".bin", "damaged again");
        ASSERT_TRUE(w.save(path, &error, &kept)) << w.what;
        EXPECT_EQ(kept, path + ".damaged2") << w.what;
        EXPECT_EQ(twtest::readFile(path + ".damaged"), "written by hand, not a list") << w.what;
    }
    std::vector<tw::AiGlobalTemplate> read;
    EXPECT_TRUE(tw::LoadGlobalTemplates(read, dir.file("templates.bin")));
    EXPECT_EQ(read, templates);
    std::vector<tw::ChatBlock> readBlocks;
    EXPECT_TRUE(tw::LoadChatBlocksFile(dir.file("block list.bin"), readBlocks));
    EXPECT_EQ(readBlocks, blocks);
}

// A file the disk does not give is no damaged file: the save before which
// it is read is refused with the reason, and the file stays where it is,
// whole, not moved aside as damaged.
TEST(GlobalTemplateFile, AFileTheDiskDoesNotGiveIsNeitherWrittenOverNorMovedAside)
{
    twtest::TempDir dir;
    for (const auto& w : listWriters()) {
        const QString path = dir.write(QString::fromLatin1(w.what) + ".bin", "the writer's own list");
        twtest::MessageBoxRecorder boxes;   // the failed read is said
        QString error, kept;
        {
            const twtest::FailingReads failing(path);
            EXPECT_FALSE(w.save(path, &error, &kept)) << w.what;
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(error.contains(path)) << w.what << ": " << error.toStdString();
        EXPECT_TRUE(kept.isEmpty()) << w.what;
        EXPECT_FALSE(QFile::exists(path + ".damaged")) << w.what;
        EXPECT_EQ(twtest::readFile(path), "the writer's own list") << w.what;
    }
}

// A list read while the disk failed is what stood in for the file (here the
// one entry the caller had), not what the file holds (three). Once the disk
// answers, a save of that list is refused with the reason, whoever calls it:
// the save's own look at the file does not end the failed read's claim. A
// read that gives the file whole lets the next save through.
TEST(GlobalTemplateFile, AListReadWhileTheDiskFailedIsNotWrittenOverTheFile)
{
    twtest::TempDir dir;
    const std::vector<tw::AiGlobalTemplate> threeTemplates{
        {"A", "", "", {{tw::kTagUser, "a"}}}, {"B", "", "", {{tw::kTagUser, "b"}}}, fullTemplate()};
    const std::vector<tw::ChatBlock> threeBlocks{{3, "one", 1}, {1, "two", 1}, {2, "three", 1}};
    const struct {
        const char* what;
        std::function<std::string()> three;      // the file's bytes
        std::function<bool(const QString&)> read;   // into the caller's list
        std::function<bool(const QString& path, QString* error)> save;   // the caller's list
    } lists[] = {
        {"templates",
         [&] {
             return bytesOf(threeTemplates);
         },
         [](const QString& p) {
             std::vector<tw::AiGlobalTemplate> list = kListTemplates;
             return tw::LoadGlobalTemplates(list, p);
         },
         [](const QString& p, QString* e) { return tw::SaveGlobalTemplates(kListTemplates, p, e); }},
        {"block list",
         [&] {
             tw::ArchiveWriter w;
             tw::SerializeChatBlocks(w, threeBlocks);
             return w.take();
         },
         [](const QString& p) {
             std::vector<tw::ChatBlock> list = kListBlocks;
             return tw::LoadChatBlocksFile(p, list);
         },
         [](const QString& p, QString* e) { return tw::SaveChatBlocksFile(p, kListBlocks, e); }},
    };
    for (const auto& l : lists) {
        const std::string three = l.three();
        const QString path = dir.write(QString::fromLatin1(l.what) + ".bin", three);
        twtest::MessageBoxRecorder boxes;
        {
            const twtest::FailingReads failing(path);
            EXPECT_FALSE(l.read(path)) << l.what;
        }
        QString error;
        EXPECT_FALSE(l.save(path, &error)) << l.what;
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << l.what << ": " << error.toStdString();
        EXPECT_EQ(twtest::readFile(path), three) << l.what;
        EXPECT_FALSE(QFile::exists(path + ".damaged")) << l.what;

        EXPECT_TRUE(l.read(path)) << l.what;
        EXPECT_TRUE(l.save(path, &error)) << l.what << ": " << error.toStdString();
        EXPECT_NE(twtest::readFile(path), three) << l.what;
        QCoreApplication::sendPostedEvents();
    }
}

TEST(GlobalTemplateList, AddOrReplaceChangesTheFirstOfEqualNamesOnly)
{
    std::vector<AiGlobalTemplate> list{{"A", "1", "", {}}, {"Ab", "2", "", {}}, {"A", "3", "", {}}};
    tw::AddOrReplaceGlobalTemplate(list, {"A", "new", "d", {{tw::kTagUser, "u"}}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (AiGlobalTemplate{"A", "new", "d", {{tw::kTagUser, "u"}}}));
    EXPECT_EQ(list[1].group, "2");
    EXPECT_EQ(list[2].group, "3");
    tw::AddOrReplaceGlobalTemplate(list, {"a", "4", "", {}});   // names compare byte for byte
    EXPECT_EQ(list.size(), 4u);
    tw::AddOrReplaceGlobalTemplate(list, list[0]);   // the very entry: nothing changes
    EXPECT_EQ(list[0].group, "new");
    EXPECT_EQ(list.size(), 4u);
}

} // namespace
