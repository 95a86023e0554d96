/*
 * Checks the records a project keeps: the item tree, the export settings block and the user
 * keyword lists. The tree is one flat array in which a folder is followed by what it holds, so
 * most of the tree tests build the same five records and then compare titles in array order.
 * Stored formats are compared with bytes put together by hand, read in and written out again, so a
 * changed field order or width shows up. Steps within a test build on the indexes and ids left by
 * the steps before, so one cannot be moved or dropped alone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "items/GoldenBytes.h"
#include "items/TraitsItemList.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "project/ExportSettings.h"
#include "project/ProjectItem.h"
#include "project/UserKeywordList.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

// Folders A (last doc a1), B (b1), C (empty, last in the tree).
void buildTree(ProjectItemArray& a)
{
    // Ids are given out from 1 in the order of these calls: A is 1, a1 is 2, B is 3, b1 is 4 and C
    // is 5. Tests below rely on these numbers and on the matching indexes 0 to 4.
    a.AddFolder("A", 0, "Texts", 2, 1);
    a.AddDocument(a.GetAt(0), "a1", 2, "Texts", "Text00001.txt", 2);
    a.AddFolder("B", 6, "Characters", 6, 1);
    a.AddDocument(a.GetAt(2), "b1", 6, "Characters", "Character00001.chr", 6);
    a.AddFolder("C", 9, "", 9, 1);
}

// Lists the titles in array order, so one comparison checks both which records exist and where
// they were placed.
QStringList titles(const ProjectItemArray& a)
{
    QStringList t;
    for (int i = 0; i < a.GetSize(); ++i)
        t.append(a.GetAt(i)->title);
    return t;
}

} // namespace

TEST(ProjectItemArray, LookupsIgnoreCase)
{
    ProjectItemArray a;
    buildTree(a);
    int rev = -1, tag = -1, kind = -1;
    EXPECT_EQ(a.FindItemInfo("TEXTS", "text00001.TXT", rev, tag, kind), "a1");
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(a.FindItemId("characters", ""), 3);   // a folder record, by its folder name
    // Ids start at 1, which leaves 0 free to mean that nothing was found.
    EXPECT_EQ(a.FindItemId("Texts", "nothing.txt"), 0);
    EXPECT_FALSE(a.SetItemTags("Texts", "nothing.txt", "x"));
    EXPECT_TRUE(a.SetItemWordCount("texts", "TEXT00001.txt", 42));
    EXPECT_EQ(a.GetAt(1)->wordCount, 42);
}

TEST(ProjectItemArray, ChangeStampNeverComesBack)
{
    ProjectItemArray a;
    buildTree(a);
    const uint64_t seen = a.m_ChangeStamp;
    // Adding does not advance it; titles, markers, loads and clearing do.
    a.AddDocument(a.GetAt(0), "a2", 2, "Texts", "Text00002.txt", 2);
    EXPECT_EQ(a.m_ChangeStamp, seen);
    // Each of the eleven calls adds exactly one. A holder of an older stamp can therefore compare
    // for equality to notice changed titles or markers, but not added records.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(a.SetItemMarkers("Texts", "Text00001.txt", i, i));
    EXPECT_EQ(a.m_ChangeStamp, seen + 11);   // no wrap after ten
    EXPECT_NE(a.m_ChangeStamp, seen);
}

TEST(ProjectItemArray, PlacementOfNewRecords)
{
    ProjectItemArray a;
    buildTree(a);
    // The parent passed here is the document a1, not a folder: the new record joins the folder
    // that a1 is in.
    a.AddDocument(a.GetAt(1), "a2", 0, "Texts", "Text00002.txt", 2);   // into A, before B
    EXPECT_EQ(titles(a), QStringList({"A", "a1", "a2", "B", "b1", "C"}));
    EXPECT_EQ(a.GetAt(2)->icon, 2);   // raised to at least 2
    EXPECT_EQ(a.GetAt(2)->linkKey, ProjectItemArray::ComputeLinkKey("Texts", "Text00002.txt"));
    a.AddDocument(a.GetAt(5), "c1", 2, "Texts", "x.txt", 2);           // last folder: appended
    EXPECT_EQ(a.GetAt(6)->title, "c1");
    // Index 4 is b1, again a document. The snapshot goes in front of it, directly after the folder
    // record B at index 3.
    a.AddSnapshotItem(a.GetAt(4), "s", "Archive", "archive00001.txt"); // first in B
    EXPECT_EQ(a.GetAt(4)->title, "s");
    EXPECT_EQ(a.GetAt(4)->kind, 5);

    // The array is now A, a1, a2, B, s, b1, C, c1. U takes index 3 and pushes C from 6 to 7, the
    // index used by the next call.
    a.AddUserFolder(a.GetAt(0)->id, "U", "Extra");                     // after A's documents
    EXPECT_EQ(a.GetAt(3)->title, "U");
    a.AddUserFolder(a.GetAt(7)->id, "First", "F");                     // parent is last: first in tree
    EXPECT_EQ(a.GetAt(0)->title, "First");

    ProjectItemArray b;
    // The chat folder is added second yet must come out first, ahead of the folder already there.
    b.AddFolder("Planner", 8, "Timelines", 8, 0);
    b.FindOrAddChatFolder("AI Chat", "Chat");
    EXPECT_EQ(titles(b), QStringList({"AI Chat", "Planner"}));
}

TEST(ProjectItemArray, MovingAndRemoving)
{
    ProjectItemArray a;
    buildTree(a);
    // Tags are set only so that their loss in the move can be seen.
    a.GetAt(1)->tags = "x";
    const int32_t key = a.GetAt(1)->linkKey;
    // Into the last folder: first in it; a new id, no tags, same key.
    EXPECT_EQ(a.MoveItemToFolder(a.GetAt(1)->id, a.GetAt(4)->id), 1);
    EXPECT_EQ(titles(a), QStringList({"A", "B", "b1", "C", "a1"}));
    // The five records of the tree used ids 1 to 5, so the moved one gets 6. An id held from
    // before the move no longer finds it; the link key does.
    EXPECT_EQ(a.GetAt(4)->id, 6);
    EXPECT_TRUE(a.GetAt(4)->tags.isEmpty());
    EXPECT_EQ(a.GetAt(4)->linkKey, key);
    // Into another folder: last in it.
    a.MoveItemToFolder(a.GetAt(4)->id, a.GetAt(0)->id);
    EXPECT_EQ(titles(a), QStringList({"A", "a1", "B", "b1", "C"}));
    EXPECT_EQ(a.MoveItemToFolder(999, 1), 0);

    QStringList bin;
    // Index 3 is b1 and index 4 is C, so b1 is the one document in C when the paths are collected.
    a.MoveItemToFolder(a.GetAt(3)->id, a.GetAt(4)->id);
    a.CollectBinPaths(bin);
    EXPECT_EQ(bin, QStringList({"Characters/Character00001.chr"}));

    // Removing b1 also clears the changed mark of a1, a record that stays. The path is matched
    // with backslashes and in another case than it was stored.
    a.GetAt(1)->changed = 1;
    a.RemoveItemByPath("CHARACTERS\\character00001.CHR");
    EXPECT_EQ(titles(a), QStringList({"A", "a1", "B", "C"}));
    EXPECT_EQ(a.GetAt(1)->changed, 0);
}

TEST(ProjectItemArray, TagSearch)
{
    ProjectItemArray a;
    a.AddFolder("A", 0, "Texts", 2, 1);
    // Blanks around a tag and empty entries between commas must drop out, leaving two tags.
    a.AddDocument(a.GetAt(0), "one", 2, "Texts", "1.txt", 2)->tags = " , Forest ,, night";
    a.AddDocument(a.GetAt(0), "two", 7, "Texts", "2.txt", 7)->tags = "forestry";
    a.AddDocument(a.GetAt(0), "char", 6, "Texts", "3.chr", 6)->tags = "forest";
    // A key of 0 counts as not yet worked out; the search below has to fill it in.
    a.GetAt(1)->linkKey = 0;
    EXPECT_EQ(SplitTagList(a.GetAt(1)->tags), QStringList({"Forest", "night"}));

    // Mode 1 with no query finds nothing, while mode 0 lists the documents. Mode 2 turns the match
    // round: "one" has the tag night, so "two" is left. An inexact match accepts part of a tag, so
    // forest also finds forestry. The record "char", of kind 6, is in no result although its tag
    // fits.
    const struct { QStringList query; int mode; bool exact; QStringList expected; } cases[] = {
        {{}, 0, true, {"one", "two"}},
        {{}, 1, true, {}},
        {{"FOREST"}, 1, true, {"one"}},
        {{"FOREST"}, 1, false, {"one", "two"}},
        {{"forest", "night"}, 0, true, {"one"}},
        {{"night"}, 2, true, {"two"}},
        {{"night"}, 7, true, {}},
    };
    for (const auto& c : cases) {
        TraitsItemList out;
        a.FilterItemsByTags(c.query, c.mode, c.exact, out);
        QStringList got;
        out.AppendTextsTo(got);
        EXPECT_EQ(got, c.expected) << c.query.join(",").toStdString() << " mode " << c.mode;
    }
    EXPECT_NE(a.GetAt(1)->linkKey, 0);
}

TEST(ProjectItemArray, BlockKeepsOddValuesAndGivesFreshIds)
{
    golden::Bytes g;
    // The 200 and the -7 are values the program would not give itself; they must survive reading
    // and writing unchanged.
    g.i32(1).u8(200).i32(0).i32(1).ws("T").ws("f.txt").ws("Texts").i32(1).i32(2).i32(2).i32(-7).i32(9).ws("t").u8(0).u8(0);
    ProjectItemArray a;
    buildTree(a);
    tw::ArchiveReader ar(g.b);
    a.Read(ar);
    ASSERT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetAt(0)->icon, 200);
    EXPECT_EQ(a.GetAt(0)->id, 1);
    EXPECT_EQ(a.GetAt(0)->linkKey, -7);
    // Reading replaces the five records and starts the ids again at 1, so the next record gets 2
    // and not 7.
    EXPECT_EQ(a.AddFolder("X", 0, "X", 14, 1)->id, 2);
    tw::ArchiveWriter w;
    ProjectItemArray b;
    tw::ArchiveReader again(g.b);
    b.Read(again);
    b.Write(w);
    EXPECT_EQ(w.data(), g.b);

    golden::Bytes huge;
    // The count announces 1,073,741,824 records with a single byte behind it. Reading must end in
    // an ArchiveError.
    huge.i32(1 << 30).u8(0);
    tw::ArchiveReader bad(huge.b);
    EXPECT_THROW(b.Read(bad), tw::ArchiveError);
}

TEST(ExportSettingsBlock, FolderTitles)
{
    // Builds the expected block: five strings, ten numbers, the count of folder titles, the titles
    // and a closing zero byte.
    auto block = [](const QStringList& folders) {
        golden::Bytes g;
        for (const char* s : {"<CN>", "</CN>", "<CT>", "</CT>", "<PB>"})
            g.ws(s);
        for (int v : {1, 1, 0, 1, 1, 4, 2, 2, 60, 3})
            g.i32(v);
        g.i32(folders.size());
        for (const QString& f : folders)
            g.ws(f);
        g.u8(0);
        return g.b;
    };
    // Defaults written byte for byte.
    tw::ArchiveWriter w;
    ExportSettings().Write(w);
    EXPECT_EQ(w.data(), block({}));

    ExportSettings e;
    // The extra bytes show that reading stops exactly at the end of the block, since whatever
    // follows it in an archive is read from there.
    std::string bytes = block({"A", "B", "A", "Notes", "notes"}) + "tail";
    tw::ArchiveReader ar(bytes);
    e.Read(ar);
    // The second A is dropped on reading. Notes and notes both stay, because titles are compared
    // with case.
    EXPECT_EQ(e.folders, QStringList({"A", "B", "Notes", "notes"}));
    EXPECT_EQ(ar.readBytes(4), "tail");

    // 120 titles come back as written.
    ExportSettings many;
    for (int i = 0; i < 120; ++i)
        many.folders.append(QString("Folder %1").arg(i));
    tw::ArchiveWriter mw;
    many.Write(mw);
    ExportSettings back;
    tw::ArchiveReader mr(mw.data());
    back.Read(mr);
    EXPECT_EQ(back.folders, many.folders);
    EXPECT_TRUE(mr.atEnd());
}

TEST(UserKeywords, DefaultsAndWords)
{
    UserKeywordList k;
    ASSERT_EQ(k.GetCategoryCount(), 8);
    EXPECT_EQ(k.GetCategory(0)->name, "Common mistakes");
    EXPECT_EQ(k.GetCategory(1)->colour, 0xFF0000u);
    EXPECT_EQ(k.GetCategory(7)->description, "Words will be highlited in yellow");
    EXPECT_EQ(k.FindWordCategory("very"), -1);

    // Line breaks and commas both separate words; the text comes back sorted and joined with
    // commas.
    k.SetCategoryWords(1, "very\r\nreally, just");
    EXPECT_EQ(k.GetCategoryWordsText(1), "just, really, very");
    EXPECT_EQ(k.FindWordCategory("Really"), 1);
    // Very and very are two entries, the second counted twice, hence a size of 2. Lookup ignores
    // case all the same.
    k.SetCategoryWords(0, "Very, very, very");   // counted, case kept apart
    EXPECT_EQ(k.GetCategory(0)->words.GetSize(), 2);
    EXPECT_EQ(k.FindWordCategory("VERY"), 0);   // first category wins
    // The eight categories have indexes 0 to 7, so 8 is out of range: the call changes nothing and
    // the text is empty.
    k.SetCategoryWords(8, "x");
    EXPECT_EQ(k.GetCategoryWordsText(8), "");
    k.SetCategoryWords(1, "");
    EXPECT_EQ(k.GetCategory(1)->words.GetSize(), 0);
    k.SetSpellingExceptions("Zorg\r\nblorp");
    EXPECT_EQ(k.SpellingExceptions().GetSize(), 2);
}

TEST(UserKeywords, KwdFileGoldenBytes)
{
    twtest::TempDir dir;
    golden::Bytes g;
    g.i32(1);
    // A category is stored as its number, name, description and colour, followed by its words,
    // each with a count.
    g.i32(3).ws("Mine").ws("My words").i32(0x00FF00);
    g.i32(2).ns("alpha").i32(1).ns("Beta").i32(2).u8(0);   // word list block
    g.u8(0);
    g.i32(1).ns("zorg").i32(1).u8(0);                       // spelling exceptions
    g.u8(0);
    const QString path = dir.write("mine.kwd", g.b);
    UserKeywordList k;
    ASSERT_EQ(k.LoadFromFile(path), 1);
    ASSERT_EQ(k.GetCategoryCount(), 1);   // the defaults are not added back
    // The result is the number stored with the category, 3, and not its index, which is 0 here.
    EXPECT_EQ(k.FindWordCategory("BETA"), 3);
    const QString out = dir.file("out.kwd");
    ASSERT_EQ(k.SaveToFile(out), 1);
    EXPECT_EQ(twtest::readFile(out), g.b);

    // A missing file leaves the list; a cut one gives 0; a failed save keeps nothing half-written.
    EXPECT_EQ(k.LoadFromFile(dir.file("none.kwd")), 0);
    EXPECT_EQ(k.GetCategoryCount(), 1);
    EXPECT_EQ(k.LoadFromFile(dir.write("cut.kwd", g.b.substr(0, 20))), 0);
    EXPECT_EQ(k.SaveToFile(dir.file("no/folder/x.kwd")), 0);
}

// A keyword list the disk cannot give is not taken and not written over; once
// it reads again it is the writer's as before.
TEST(UserKeywords, AListThatCannotBeReadIsNotWrittenOver)
{
    twtest::TempDir dir;
    UserKeywordList mine;
    mine.SetSpellingExceptions("Zorg");
    const QString path = dir.file("default.kwd");
    ASSERT_EQ(mine.SaveToFile(path), 1);
    const std::string before = twtest::readFile(path);
    twtest::MessageBoxRecorder boxes;
    UserKeywordList k;
    {
        // Reads of this path fail only until the end of the block, so the load at the end of the
        // test can succeed.
        const twtest::FailingReads failing(path);
        EXPECT_EQ(k.LoadFromFile(path), 0);
    }
    EXPECT_EQ(k.SpellingExceptions().GetSize(), 0);
    QString error;
    // The failed load left k empty. Saving it now would replace the list on the disk with nothing,
    // so the path stays refused until a load from it succeeds.
    EXPECT_EQ(k.SaveToFile(path, &error), 0);
    EXPECT_TRUE(error.contains("could not be read whole")) << error.toStdString();
    EXPECT_EQ(twtest::readFile(path), before);
    // The message is posted rather than shown at once, so the event queue has to run before the
    // boxes are counted. The failed load and the refused save give one box together.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(boxes.requests().size(), 1u);
    ASSERT_EQ(k.LoadFromFile(path), 1);
    EXPECT_EQ(k.SpellingExceptions().GetSize(), 1);
    EXPECT_EQ(k.SaveToFile(path), 1);
}
