#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/UserDiffData.h"
#include "items/GoldenBytes.h"
#include "items/TraitsItemList.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

// Two items as the item list block stores them (file order: colour, kind,
// link id, colour tag), an empty picture block and the end byte.
std::string twoItemBlock()
{
    golden::Bytes g;
    g.i32(2);
    g.ws("Mara").i32(0xE5E0D8).i32(6).i32(0x12345678).i32(3).i32(1).ws("n").i32(2).i32(0).u8(0);
    g.ws("").i32(0x0000FF).i32(0x0000FF).i32(0).i32(0).i32(0).ws("").i32(0).i32(0).u8(0);
    g.i32(0).u8(0);   // pictures: count 0, end byte
    g.u8(0);
    return g.b;
}

TraitsItemList& fill(TraitsItemList& list, std::initializer_list<std::pair<QString, int>> textsAndKinds)
{
    for (const auto& [text, kind] : textsAndKinds)
        list.AddItem(text, 0xE1E1E1, kind, 0, 0);
    return list;
}

int addPicture(TraitsItemList& list)
{
    CISImageEx img;
    img.Create(2, 2, 24);
    return list.images.Add(img);
}

} // namespace

TEST(TraitsItemListBlock, GoldenBytesReadAndWriteBack)
{
    const std::string bytes = twoItemBlock();
    TraitsItemList list;
    list.modified = 1;
    tw::ArchiveReader ar(bytes);
    list.Read(ar);
    EXPECT_TRUE(ar.atEnd());
    ASSERT_EQ(list.GetSize(), 2);
    const TraitsItem& a = list.items[0];
    EXPECT_EQ(a.text, "Mara");
    EXPECT_EQ(a.color, 0xE5E0D8u);
    EXPECT_EQ(a.kind, 6);
    EXPECT_EQ(a.linkId, 0x12345678);
    EXPECT_EQ(a.colorTag, 3);
    EXPECT_EQ(a.extra1, 1);
    EXPECT_EQ(a.note, "n");
    EXPECT_EQ(a.extra2, 2);
    EXPECT_EQ(a.state, -1);
    EXPECT_TRUE(a.rect.isNull());
    EXPECT_EQ(list.modified, 0);

    tw::ArchiveWriter w;
    list.Write(w);
    EXPECT_EQ(w.data(), bytes);
}

TEST(TraitsItemListBlock, CountsAndDamage)
{
    // A count of 0 or below reads as empty, followed by the pictures block.
    for (int count : {0, -5}) {
        golden::Bytes g;
        g.i32(count).i32(0).u8(0).u8(0);
        TraitsItemList list;
        fill(list, {{"old", 0}});
        tw::ArchiveReader ar(g.b);
        list.Read(ar);
        EXPECT_EQ(list.GetSize(), 0) << count;
        EXPECT_TRUE(ar.atEnd());
    }
    // A huge count is refused before anything is allocated; a cut block keeps
    // the items read so far.
    {
        golden::Bytes g;
        g.i32(0x7FFFFFFF).ws("x");
        TraitsItemList list;
        tw::ArchiveReader ar(g.b);
        EXPECT_THROW(list.Read(ar), tw::ArchiveError);
    }
    {
        const std::string bytes = twoItemBlock();
        TraitsItemList list;
        tw::ArchiveReader ar(std::string_view(bytes).substr(0, bytes.size() - 20));
        EXPECT_THROW(list.Read(ar), tw::ArchiveError);
        EXPECT_EQ(list.GetSize(), 1);
    }
}

TEST(TraitsItemList, TextJoins)
{
    TraitsItemList a;
    fill(a, {{"pic #img:3", 0}, {"brave", 0}});
    EXPECT_EQ(a.GetItemsText(), "brave");
    TraitsItemList b;
    fill(b, {{"one", 0}, {"", 0}, {"two", 0}, {"", 0}});
    EXPECT_EQ(b.GetItemsAsCommaList(), "one,,two");
    EXPECT_EQ(b.GetItemsText(), "one, , two, ");
}

TEST(TraitsItemList, FindOrAddIsExact)
{
    TraitsItemList list;
    EXPECT_EQ(list.FindOrAddItem("Brave", 1), 0);
    EXPECT_EQ(list.FindOrAddItem("brave", 1), 1);
    EXPECT_EQ(list.FindOrAddItem("Brave", 2), 0);

    TraitsItemList tags;
    tags.AddItem("Act I", 0x123456, 2, 77, 0);   // a link item with the same text
    tags.FindOrAddUserTag("Act I");
    tags.FindOrAddUserTag("Act I");
    ASSERT_EQ(tags.GetSize(), 2);
    EXPECT_EQ(tags.items[1].color, TraitsItemList::kUserTagColor);
}

TEST(TraitsItemList, SetOperationsKeepPictureAndModifiedFlag)
{
    TraitsItemList list;
    list.AddImageItem("a", 1, 0, 9);
    list.modified = 0;
    TraitsItem in;
    in.text = "a";
    in.color = 5;
    in.note = "new";
    in.imageId = 4;
    EXPECT_EQ(list.SetOrAddItem(&in), 0);
    EXPECT_EQ(list.items[0].color, 5u);
    EXPECT_EQ(list.items[0].imageId, 9);   // kept
    EXPECT_EQ(list.modified, 0);
    in.text = "b";
    EXPECT_EQ(list.SetOrAddItem(&in), 1);
    EXPECT_EQ(list.items[1].imageId, 0);
    EXPECT_EQ(list.modified, 1);
    EXPECT_EQ(list.AppendItem(nullptr), -1);
    TraitsItem out;
    EXPECT_EQ(list.GetItem(2, &out), 0);
    EXPECT_EQ(list.GetItem(1, &out), 1);
    EXPECT_EQ(out.note, "new");
}

TEST(TraitsItemList, DeletingDropsUnusedPictures)
{
    TraitsItemList list;
    const int shared = addPicture(list);
    const int single = addPicture(list);
    list.AddImageItem("s1", 0, 0, shared);
    list.AddImageItem("s2", 0, 0, shared);
    list.AddImageItem("one", 0, 0, single);
    list.DeleteItem(2);
    EXPECT_EQ(list.images.m_entries.size(), 1u);   // the single-use picture went
    list.DeleteItem(0);
    EXPECT_EQ(list.images.m_entries.size(), 1u);   // still used by s2
    list.DeleteItem(99);
    EXPECT_EQ(list.GetSize(), 1);
    list.DeleteItem(0);
    EXPECT_TRUE(list.images.m_entries.empty());
}

TEST(TraitsItemList, MovingItemsLeavesPreMarkedItems)
{
    TraitsItemList source, target;
    fill(source, {{"Chapter 1", 2}, {"*DELETE*", 0}, {"tag", 0}, {"Chapter 2", 2}});
    source.modified = 0;
    target.MoveTextItemsFrom(source);
    ASSERT_EQ(target.GetSize(), 2);
    EXPECT_EQ(target.items[1].text, "Chapter 2");
    ASSERT_EQ(source.GetSize(), 2);
    EXPECT_EQ(source.items[0].text, "*DELETE*");
    EXPECT_EQ(source.modified, 0);
    target.MoveItemFrom(source, "tag");
    EXPECT_EQ(target.GetSize(), 3);
    EXPECT_EQ(source.GetSize(), 1);
}

TEST(TraitsItemList, UpdateLinkedItems)
{
    TraitsItemList links;
    links.AddItem("New Title", 0x111111, 2, 10, 0);
    links.AddItem("Tagged", 0x222222, 7, 20, 4);
    links.AddItem("", 0x333333, 2, 30, 1);
    TraitsItemList list;
    list.AddItem("old", 0xABCDEF, 0, 10, 5);
    list.AddItem("old2", 0xABCDEF, 0, 20, 0);
    list.AddItem("old3", 0xABCDEF, 0, 30, 0);
    list.AddItem("old4", 0xABCDEF, 0, 40, 0);
    list.UpdateLinkedItems(links);
    EXPECT_EQ(list.items[0].text, "New Title");
    EXPECT_EQ(list.items[0].colorTag, 0);
    EXPECT_EQ(list.items[0].color, 0xABCDEFu);   // colour tag 0: colour kept
    EXPECT_EQ(list.items[0].kind, 2);
    EXPECT_EQ(list.items[1].color, 0x222222u);
    EXPECT_EQ(list.items[2].text, "old3");       // match with empty text
    EXPECT_EQ(list.items[3].text, "old4");       // no match
}

TEST(TraitsItemList, OnlyARealChangeOrALoadTouchesTheModifiedFlag)
{
    TraitsItemList links;
    links.AddItem("Chapter One", 0x111111, 2, 10, 3);
    const struct { const char* text; uint32_t color; int kind; int colorTag; int modified; } cases[] = {
        {"Chapter One", 0x111111, 2, 3, 0},   // already current: untouched
        {"Chapter 1", 0x111111, 2, 3, 1},     // renamed
        {"Chapter One", 0x999999, 2, 3, 1},   // recoloured
        {"Chapter One", 0x111111, 7, 3, 1},   // another kind
        {"Chapter One", 0x111111, 2, 0, 1},   // tagged since
    };
    for (const auto& c : cases) {
        TraitsItemList list;
        list.AddItem(c.text, c.color, c.kind, 10, c.colorTag);
        list.modified = 0;
        list.UpdateLinkedItems(links);
        EXPECT_EQ(list.modified, c.modified) << c.text << " " << c.color << " " << c.kind << " " << c.colorTag;
        EXPECT_EQ(list.items[0].text, QStringLiteral("Chapter One"));
    }
    // Storing the block (a recovery copy, an export) leaves an unsaved list unsaved.
    TraitsItemList list;
    list.AddItem("tag", 0x111111, 0, 0, 0);
    ASSERT_EQ(list.modified, 1);
    tw::ArchiveWriter ar;
    list.Write(ar);
    EXPECT_EQ(list.modified, 1);
    // A failed palette save keeps it unsaved; a written one is saved.
    twtest::TempDir dir;
    EXPECT_EQ(list.SaveToFile(dir.file("no-such-folder/x.clr")), 0);
    EXPECT_EQ(list.modified, 1);
    EXPECT_EQ(list.SaveToFile(dir.file("x.clr")), 1);
    EXPECT_EQ(list.modified, 0);
}

TEST(ColourPalette, FileIsOneBlock)
{
    twtest::TempDir dir;
    TraitsItemList palette;
    for (uint32_t c : kPaletteColors5)
        palette.AddColorSwatch(c, int(c));
    const QString path = dir.file("plotcolors.clr");
    ASSERT_EQ(palette.SaveToFile(path), 1);
    EXPECT_EQ(palette.modified, 0);

    golden::Bytes g;
    g.i32(5);
    for (uint32_t c : kPaletteColors5)
        g.ws("").i32(c).i32(c).i32(0).i32(0).i32(0).ws("").i32(0).i32(0).u8(0);
    g.i32(0).u8(0).u8(0);
    EXPECT_EQ(twtest::readFile(path), g.b);

    TraitsItemList back;
    ASSERT_EQ(back.LoadFromFile(path), 1);
    ASSERT_EQ(back.GetSize(), 5);
    EXPECT_EQ(back.items[4].color, kPaletteColors5[4]);
}

TEST(ColourPalette, BadFilesAndFailedSaves)
{
    twtest::TempDir dir;
    TraitsItemList palette;
    EXPECT_EQ(palette.LoadFromFile(dir.write("empty.clr", "")), 0);
    EXPECT_EQ(palette.LoadFromFile(dir.file("missing.clr")), 0);
    // One swatch and a picture that claims 512 MB in 29 bytes: the picture
    // is damaged and kept as a placeholder (nothing allocated for it), the
    // swatch loads, and a save writes the picture back as it was.
    golden::Bytes huge;
    huge.i32(1).ws("").i32(5).i32(5).i32(0).i32(0).i32(0).ws("").i32(0).i32(0).u8(0);
    huge.i32(1).i32(1).i32(1).i32(32768).i32(4096).i32(4).i32(0).i32(-1).u8(0).u8(0).u8(0);
    EXPECT_EQ(palette.LoadFromFile(dir.write("huge.clr", huge.b)), 1);
    EXPECT_EQ(palette.GetSize(), 1);
    ASSERT_EQ(palette.images.m_entries.size(), 1u);
    EXPECT_TRUE(palette.images.m_entries[0]->m_image.IsPlaceholder());
    EXPECT_LE(palette.images.m_entries[0]->m_image.ByteSize(), 48u * 48u * 3u);
    ASSERT_EQ(palette.SaveToFile(dir.file("huge.clr")), 1);
    EXPECT_EQ(twtest::readFile(dir.file("huge.clr")), huge.b);
    palette.RemoveAll();

    // A save that cannot be written fails and keeps the modified flag.
    palette.AddColorSwatch(1, 1);
    EXPECT_EQ(palette.SaveToFile(dir.file("no/such/folder/x.clr")), 0);
    EXPECT_EQ(palette.modified, 1);
}

// The data folders of a test, with a shipped "traits.dcc" that knows "brave".
class ItemDictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        CUserDiffData::SetDocumentsRootForTesting(docs.path());
        CUserDiffData::SetProgramFolderForTesting(program.path());
        CDictionary d;
        d.wordStore.AddEntry("brave", "bold, daring", 0, 0, 100);
        QDir().mkpath(program.file("Dictionaries"));
        ASSERT_EQ(d.Save(program.file("Dictionaries/traits.dcc")), 1);
    }
    void TearDown() override
    {
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
    }
    // The writer's copy of a dictionary, damaged: its path.
    QString damagedUserCopy(const QString& name)
    {
        const QString user = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath(name);
        docs.write(QDir(docs.path()).relativeFilePath(user), kDamaged);
        return user;
    }
    const std::string kDamaged{"\xC1\xD1\0\0damaged", 11};
    twtest::TempDir docs, program;
};

TEST_F(ItemDictionary, ShippedCopyThenUserCopy)
{
    TraitsItemList list;
    list.EnsureDictionaryLoaded("traits.dcc");
    EXPECT_EQ(list.dictionaryFile, "traits.dcc");
    list.EnsureDictionaryLoaded("mood.dcc");   // only the first name loads
    EXPECT_EQ(list.dictionaryFile, "traits.dcc");
    EXPECT_EQ(list.Dictionary().GetEntryText("brave"), "bold, daring");

    list.SaveDictionary();
    const QString user = CUserDiffData("Tamblewick", "Dictionaries").FindDataFile("traits.dcc");
    EXPECT_TRUE(user.startsWith(docs.path())) << user.toStdString();

    TraitsItemList missing;
    missing.LoadDictionary("none.dcc");
    EXPECT_TRUE(missing.dictionaryFile.isEmpty());
}

// Two open sheets show clouds of one dictionary file: what either adds and
// saves is kept, and a list that forgot its dictionary (after the dictionary
// editor) reads the file again for every list.
TEST_F(ItemDictionary, TwoSheetsOfOneFileKeepEachOthersAdditions)
{
    {
        TraitsItemList first, second;   // the traits clouds of two character sheets
        first.EnsureDictionaryLoaded("traits.dcc");
        second.EnsureDictionaryLoaded("traits.dcc");
        first.Dictionary().wordStore.AddEntry("fierce", "wild", 0, 0, 100);
        ASSERT_TRUE(first.SaveDictionary());
        second.EnsureDictionaryLoaded("traits.dcc");   // the second sheet's next "Add"
        EXPECT_EQ(second.Dictionary().GetEntryText("fierce"), "wild");
        second.Dictionary().wordStore.AddEntry("calm", "quiet", 0, 0, 100);
        ASSERT_TRUE(second.SaveDictionary());
        const QString user = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("traits.dcc");
        {
            CDictionary back;
            ASSERT_EQ(back.Load(user), 1);
            EXPECT_EQ(back.GetEntryText("brave"), "bold, daring");
            EXPECT_EQ(back.GetEntryText("fierce"), "wild");
            EXPECT_EQ(back.GetEntryText("calm"), "quiet");
        }
        {
            CDictionary edited;   // the dictionary editor's work on the file
            edited.wordStore.AddEntry("shy", "timid", 0, 0, 100);
            ASSERT_EQ(edited.Save(user), 1);
        }
        first.dictionaryFile.clear();
        first.EnsureDictionaryLoaded("traits.dcc");
        EXPECT_EQ(second.Dictionary().GetEntryText("shy"), "timid");
        EXPECT_EQ(second.Dictionary().GetEntryText("calm"), "");
        ASSERT_TRUE(second.SaveDictionary());
        CDictionary back;
        ASSERT_EQ(back.Load(user), 1);
        EXPECT_EQ(back.GetEntryText("shy"), "timid");
    }
}

// A user copy that does not load is reported and moved aside, never written
// over; the shipped entries stand in, and the next save writes the user's
// copy, or says why it could not.
TEST_F(ItemDictionary, DamagedUserCopyIsSavedOrTheFailureShown)
{
    const QString user = damagedUserCopy("traits.dcc");

    TraitsItemList list;
    {
        twtest::MessageBoxRecorder boxes;
        list.EnsureDictionaryLoaded("traits.dcc");
        // One message: what could not be read, and where it was kept.
        ASSERT_EQ(boxes.requests().size(), 1u) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains("traits.dcc")) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains("It was kept as:")) << boxes.lastText().toStdString();
    }
    const QStringList kept =
        QDir(QFileInfo(user).absolutePath()).entryList(QStringList{QStringLiteral("traits.dcc.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(twtest::readFile(QFileInfo(user).absolutePath() + "/" + kept.first()), kDamaged);
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_EQ(list.dictionaryFile, "traits.dcc");
    EXPECT_EQ(list.Dictionary().GetEntryText("brave"), "bold, daring");
    list.Dictionary().wordStore.AddEntry("shy", "timid", 0, 0, 100);
    {
        twtest::MessageBoxRecorder boxes;
        EXPECT_TRUE(list.SaveDictionary());
        EXPECT_TRUE(boxes.requests().empty());
    }
    CDictionary back;
    ASSERT_EQ(back.Load(user), 1);
    EXPECT_EQ(back.GetEntryText("shy"), "timid");
    EXPECT_EQ(back.GetEntryText("brave"), "bold, daring");

    // A save that cannot be written is shown and keeps the old file whole.
    const std::string before = twtest::readFile(user);
    ASSERT_TRUE(QFile::remove(user));
    ASSERT_TRUE(QDir().mkpath(user));   // a folder in the file's place
    {
        twtest::MessageBoxRecorder boxes;
        EXPECT_FALSE(list.SaveDictionary());
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
    EXPECT_TRUE(QFileInfo(user).isDir());
}

// A damaged palette of the user's is moved aside and said before the default
// colours can be saved in its place; a damaged shipped one is left alone.
TEST_F(ItemDictionary, DamagedPaletteIsKeptAsideBeforeTheDefaultsAreSaved)
{
    const CUserDiffData settings("Tamblewick", "Settings");
    const QString user = settings.GetUserFilePath("colors.clr");
    const QString shipped = settings.GetFactoryFolder() + "/colors.clr";
    const std::string damaged("\xC1\xD1\0\0damaged", 11);
    const auto keptFiles = [](const QString& file) {
        return QDir(QFileInfo(file).absolutePath()).entryList(QStringList{QStringLiteral("colors.clr.damaged-*")});
    };

    // The shipped copy only: nothing of the user's to keep, nothing moved.
    QDir().mkpath(settings.GetFactoryFolder());
    {
        QFile f(shipped);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged.data(), qint64(damaged.size()));
    }
    {
        TraitsItemList list;
        EXPECT_EQ(list.LoadSettingsPalette("colors.clr"), 0);
        EXPECT_TRUE(QFile::exists(shipped));
        EXPECT_TRUE(keptFiles(shipped).isEmpty());
    }

    docs.write(QDir(docs.path()).relativeFilePath(user), damaged);
    TraitsItemList list;
    {
        twtest::MessageBoxRecorder boxes;
        EXPECT_EQ(list.LoadSettingsPalette("colors.clr"), 0);
        ASSERT_FALSE(boxes.requests().empty());
        EXPECT_TRUE(boxes.lastText().contains("It was kept as:")) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains("colors.clr")) << boxes.lastText().toStdString();
    }
    const QStringList kept = keptFiles(user);
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = QFileInfo(user).absolutePath() + "/" + kept.first();
    EXPECT_EQ(twtest::readFile(keptPath), damaged);
    EXPECT_FALSE(QFile::exists(user));

    list.AddColorSwatch(0x0000FF, 0x0000FF);
    ASSERT_EQ(list.SaveToFile(user), 1);
    EXPECT_EQ(twtest::readFile(keptPath), damaged);
    TraitsItemList back;
    ASSERT_EQ(back.LoadSettingsPalette("colors.clr"), 1);
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back.items[0].color, 0x0000FFu);
}

// A damaged user dictionary with no shipped copy behind it is moved aside and
// starts empty: once the file is gone from its name, the writer's new entries
// are saved there (the failed load's claim ends with the move).
TEST_F(ItemDictionary, ADamagedDictionaryMovedAsideIsSavedAgainInTheSameRun)
{
    const QString user = damagedUserCopy("mine.dcc");
    TraitsItemList list;
    {
        twtest::MessageBoxRecorder boxes;
        list.EnsureDictionaryLoaded("mine.dcc");
        EXPECT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("starts empty")) << boxes.lastText().toStdString();
    }
    EXPECT_FALSE(QFile::exists(user));
    list.Dictionary().wordStore.AddEntry("shy", "timid", 0, 0, 100);
    {
        twtest::MessageBoxRecorder boxes;
        EXPECT_TRUE(list.SaveDictionary());
        EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
    }
    CDictionary back;
    ASSERT_EQ(back.Load(user), 1);
    EXPECT_EQ(back.GetEntryText("shy"), "timid");
}

// A user dictionary or palette that the disk cannot give is not damaged: it
// is neither moved aside nor written over while it cannot be read; the
// shipped copy (or the default colours) stand in, and once it reads again it
// is the writer's as before, with what was added meanwhile.
TEST_F(ItemDictionary, AnUnreadableUserCopyIsKeptWhereItIsAndNotWrittenOver)
{
    const QString userDictionary = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("traits.dcc");
    {
        CDictionary mine;
        mine.wordStore.AddEntry("wry", "dry", 0, 0, 100);
        QDir().mkpath(QFileInfo(userDictionary).absolutePath());
        ASSERT_EQ(mine.Save(userDictionary), 1);
    }
    const std::string dictionaryBytes = twtest::readFile(userDictionary);
    const QString userPalette = CUserDiffData("Tamblewick", "Settings").GetUserFilePath("colors.clr");
    {
        TraitsItemList mine;
        mine.AddColorSwatch(0x112233, 0x112233);
        QDir().mkpath(QFileInfo(userPalette).absolutePath());
        ASSERT_EQ(mine.SaveToFile(userPalette), 1);
    }
    const std::string paletteBytes = twtest::readFile(userPalette);

    twtest::MessageBoxRecorder boxes;
    TraitsItemList list, palette;
    {
        const twtest::FailingReads failDictionary(userDictionary);
        list.EnsureDictionaryLoaded("traits.dcc");
    }
    {
        const twtest::FailingReads failPalette(userPalette);
        EXPECT_EQ(palette.LoadSettingsPalette("colors.clr"), 0);
        // The palette is shared: its save reads the file first, and does not
        // write while that fails.
        palette.AddColorSwatch(0x0000FF, 0x0000FF);
        palette.modified = 1;
        EXPECT_EQ(palette.SaveSettingsPalette("colors.clr"), 0);
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(list.Dictionary().GetEntryText("brave"), "bold, daring");   // the shipped copy stands in
    list.Dictionary().wordStore.AddEntry("shy", "timid", 0, 0, 100);
    // While the disk still fails the list does not save: the shipped words
    // stand in for the file's, and nothing is written over it.
    {
        const twtest::FailingReads failDictionary(userDictionary);
        EXPECT_FALSE(list.SaveDictionary());
    }
    EXPECT_EQ(twtest::readFile(userDictionary), dictionaryBytes);
    EXPECT_EQ(twtest::readFile(userPalette), paletteBytes);
    const QDir dictionaries(QFileInfo(userDictionary).absolutePath());
    EXPECT_TRUE(dictionaries.entryList({"*.damaged-*"}).isEmpty());
    EXPECT_TRUE(QDir(QFileInfo(userPalette).absolutePath()).entryList({"*.damaged-*"}).isEmpty());
    bool saidDictionary = false, saidPalette = false;
    for (const auto& r : boxes.requests()) {
        saidDictionary = saidDictionary || r.text.contains("traits.dcc");
        saidPalette = saidPalette || r.text.contains("colors.clr");
    }
    EXPECT_TRUE(saidDictionary && saidPalette);

    // Read whole again: the writer's own words and colours are there, the
    // word added meanwhile is saved beside them (not the shipped words that
    // stood in), and so is the palette's new colour.
    EXPECT_TRUE(list.SaveDictionary());
    {
        CDictionary saved;
        ASSERT_EQ(saved.Load(userDictionary), 1);
        EXPECT_EQ(saved.GetEntryText("wry"), "dry");
        EXPECT_EQ(saved.GetEntryText("shy"), "timid");
        EXPECT_EQ(saved.GetEntryText("brave"), "");
    }
    TraitsItemList again;
    again.LoadDictionary("traits.dcc");
    EXPECT_EQ(again.Dictionary().GetEntryText("wry"), "dry");
    ASSERT_EQ(palette.SaveSettingsPalette("colors.clr"), 1);
    TraitsItemList back;
    ASSERT_EQ(back.LoadSettingsPalette("colors.clr"), 1);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back.items[0].color, 0x112233u);
}

// The "User Dictionary" dialog has the writer's copy read whole when a
// list's read of it fails: the list's copy stands in (the file is not taken
// for damaged and moved aside), the dialog's saves go on, and the list's
// words join the file once it reads.
TEST_F(ItemDictionary, AFailedReadIsTheFailingListsWhileAnotherCopyHoldsTheWholeFile)
{
    const QString userDictionary = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("traits.dcc");
    {
        CDictionary mine;
        mine.wordStore.AddEntry("wry", "dry", 0, 0, 100);
        QDir().mkpath(QFileInfo(userDictionary).absolutePath());
        ASSERT_EQ(mine.Save(userDictionary), 1);
    }
    twtest::MessageBoxRecorder boxes;
    CDictionary dialog;   // the dialog's own copy
    ASSERT_EQ(dialog.Load(userDictionary), 1);
    TraitsItemList list;
    {
        const twtest::FailingReads failing(userDictionary);
        list.EnsureDictionaryLoaded("traits.dcc");
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(list.Dictionary().IsStandIn());
    EXPECT_TRUE(QDir(QFileInfo(userDictionary).absolutePath()).entryList({"*.damaged-*"}).isEmpty());
    dialog.wordStore.AddEntry("shy", "timid", 0, 0, 100);
    QString error;
    EXPECT_EQ(dialog.Save(userDictionary, &error), 1) << error.toStdString();
    list.Dictionary().wordStore.AddEntry("meek", "mild", 0, 0, 100);
    EXPECT_TRUE(list.SaveDictionary());
    CDictionary saved;
    ASSERT_EQ(saved.Load(userDictionary), 1);
    EXPECT_EQ(saved.GetEntryText("wry"), "dry");
    EXPECT_EQ(saved.GetEntryText("shy"), "timid");
    EXPECT_EQ(saved.GetEntryText("meek"), "mild");
    EXPECT_EQ(saved.GetEntryText("brave"), "");   // the shipped words only stood in
}

// Two windows show one palette, each its own list: what each adds is kept,
// whatever the order of their saves.
// The shipped dictionary cannot be read and the writer has no copy of their
// own: a word added is not saved as a copy of the writer's that would hold
// only it and hide the shipped words from then on.
TEST_F(ItemDictionary, AnUnreadableShippedCopyIsNotHiddenByACopyOfTheNewWordsAlone)
{
    const QString shipped = program.file("Dictionaries/traits.dcc");
    const QString userDictionary = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("traits.dcc");
    twtest::MessageBoxRecorder boxes;
    TraitsItemList list;
    {
        const twtest::FailingReads failing(shipped);
        list.EnsureDictionaryLoaded("traits.dcc");
        QCoreApplication::sendPostedEvents();
        ASSERT_FALSE(boxes.requests().empty());
        EXPECT_TRUE(boxes.requests().front().text.contains("traits.dcc"))
            << boxes.requests().front().text.toStdString();
        list.Dictionary().wordStore.AddEntry("shy", "timid", 0, 0, 100);
        EXPECT_FALSE(list.SaveDictionary());
        EXPECT_FALSE(QFileInfo::exists(userDictionary));
    }
    // The shipped copy reads whole again: the writer's copy holds its words
    // and the one added meanwhile.
    EXPECT_TRUE(list.SaveDictionary());
    CDictionary saved;
    ASSERT_EQ(saved.Load(userDictionary), 1);
    EXPECT_EQ(saved.GetEntryText("brave"), "bold, daring");
    EXPECT_EQ(saved.GetEntryText("shy"), "timid");
}

// A word added in one window whose save was refused (the writer's copy could
// not be read, or cannot be written) stays when another window loads the same
// dictionary, which reads the file again into the copy they share; it is
// saved with the file's words once the save goes through.
TEST_F(ItemDictionary, AWordWhoseSaveWasRefusedStaysWhenAnotherWindowLoadsTheDictionary)
{
    const QString userDictionary = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("traits.dcc");
    for (const bool unreadable : {true, false}) {
        SCOPED_TRACE(unreadable ? "the writer's copy cannot be read" : "the writer's copy cannot be written");
        {
            CDictionary mine;
            mine.wordStore.AddEntry("wry", "dry", 0, 0, 100);
            QDir().mkpath(QFileInfo(userDictionary).absolutePath());
            QFile(userDictionary).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            ASSERT_EQ(mine.Save(userDictionary), 1);
        }
        twtest::MessageBoxRecorder boxes;
        TraitsItemList first, second;   // the clouds of two windows
        std::optional<twtest::FailingReads> failing;
        if (unreadable)
            failing.emplace(userDictionary);
        first.EnsureDictionaryLoaded("traits.dcc");
        if (!unreadable)
            QFile(userDictionary).setPermissions(QFile::ReadOwner);
        first.Dictionary().wordStore.AddEntry("shy", "timid", 0, 0, 100);
        EXPECT_FALSE(first.SaveDictionary());
        second.LoadDictionary("traits.dcc");
        EXPECT_EQ(first.Dictionary().GetEntryText("shy"), "timid");
        EXPECT_EQ(second.Dictionary().GetEntryText("shy"), "timid");

        // The disk answers (the file is writable again): another window loads
        // it in whole, and the word is still there, beside the file's own.
        failing.reset();
        QFile(userDictionary).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        second.LoadDictionary("traits.dcc");
        EXPECT_EQ(first.Dictionary().GetEntryText("wry"), "dry");
        EXPECT_EQ(first.Dictionary().GetEntryText("shy"), "timid");
        EXPECT_TRUE(first.SaveDictionary());
        CDictionary saved;
        ASSERT_EQ(saved.Load(userDictionary), 1);
        EXPECT_EQ(saved.GetEntryText("wry"), "dry");
        EXPECT_EQ(saved.GetEntryText("shy"), "timid");
        QCoreApplication::sendPostedEvents();
    }
}

// The writer's copy could not be read and the shipped one stood in: once it
// reads whole, each head word the writer changed keeps the words the copy
// holds, gets the ones the writer added and loses only the ones the writer
// removed; words only the shipped copy held are not stored with them.
TEST_F(ItemDictionary, WordsChangedWhileTheShippedCopyStoodInJoinTheWritersEntries)
{
    const QString userDictionary = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("traits.dcc");
    const auto setText = [](CDictionary& d, const std::string& word, const std::string& text) {
        d.wordStore.RemoveEntry(word, d.wordStore.FindEntry(word));
        d.wordStore.AddEntry(word, text, 0, 0, 100);
    };
    struct Case {
        const char* what;
        std::string mine;   // the writer's copy of "brave"
        std::function<void(CDictionary&)> edit;
        std::string brave, wistful;
    };
    const Case cases[] = {
        {"a head word re-added", "bold, daring", [&](CDictionary& d) { setText(d, "wistful", "dreamy"); },
         "bold, daring", "longing, pensive, dreamy"},
        {"a word the writer removed", "bold, daring, brash", [&](CDictionary& d) { setText(d, "brave", "bold"); },
         "bold, brash", "longing, pensive"},
        {"a word only in the shipped copy", "bold",
         [&](CDictionary& d) { setText(d, "brave", "bold, daring, plucky"); }, "bold, plucky", "longing, pensive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CDictionary mine;
            mine.wordStore.AddEntry("wistful", "longing, pensive", 0, 0, 100);
            mine.wordStore.AddEntry("brave", c.mine, 0, 0, 100);
            QDir().mkpath(QFileInfo(userDictionary).absolutePath());
            ASSERT_EQ(mine.Save(userDictionary), 1);
        }
        twtest::MessageBoxRecorder boxes;
        {
            TraitsItemList list;
            {
                const twtest::FailingReads failing(userDictionary);
                list.EnsureDictionaryLoaded("traits.dcc");
                QCoreApplication::sendPostedEvents();
                ASSERT_EQ(list.Dictionary().GetEntryText("brave"), "bold, daring");   // the shipped copy
                c.edit(list.Dictionary());
                EXPECT_FALSE(list.SaveDictionary());
            }
            EXPECT_TRUE(list.SaveDictionary());
        }
        CDictionary saved;
        ASSERT_EQ(saved.Load(userDictionary), 1);
        EXPECT_EQ(saved.GetEntryText("brave"), c.brave);
        EXPECT_EQ(saved.GetEntryText("wistful"), c.wistful);
        QCoreApplication::sendPostedEvents();
    }
}

TEST_F(ItemDictionary, TwoWindowsOfOnePaletteKeepEachOthersColours)
{
    TraitsItemList first, second;
    for (TraitsItemList* list : {&first, &second}) {
        EXPECT_EQ(list->LoadSettingsPalette("wrkshcolors.clr"), 0);   // none yet: the defaults
        list->AddColorSwatch(0xFFFFFF, 0xFFFFFF);
        list->paletteAsRead = list->items;
        list->modified = 0;
    }
    first.AddColorSwatch(0x0000FF, 0x0000FF);
    first.modified = 1;
    ASSERT_EQ(first.SaveSettingsPalette("wrkshcolors.clr"), 1);
    second.AddColorSwatch(0x00FF00, 0x00FF00);
    second.modified = 1;
    ASSERT_EQ(second.SaveSettingsPalette("wrkshcolors.clr"), 1);
    EXPECT_EQ(second.GetSize(), 3);   // the second window now shows the first one's colour too
    // A colour dropped in one window goes, and only that one.
    first.items.erase(first.items.begin());
    first.modified = 1;
    ASSERT_EQ(first.SaveSettingsPalette("wrkshcolors.clr"), 1);
    TraitsItemList back;
    ASSERT_EQ(back.LoadSettingsPalette("wrkshcolors.clr"), 1);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back.items[0].color, 0x0000FFu);
    EXPECT_EQ(back.items[1].color, 0x00FF00u);
}

// Two windows that show one palette with defaults of their own, before the
// file exists: the first one's save writes its defaults and its new colour;
// the second one's save keeps them and adds its own defaults and colour, so
// that no window's swatches shrink to another's.
TEST_F(ItemDictionary, WindowsWithDefaultsOfTheirOwnKeepTheirSwatches)
{
    TraitsItemList link, timeline;
    link.LoadSettingsPaletteOr("timecolors.clr", {0x000011, 0x000022, 0xFFFFFF});
    timeline.LoadSettingsPaletteOr("timecolors.clr", {0x110000, 0x220000, 0x330000, 0xFFFFFF});
    link.AddColorSwatch(0x0000FF, 0x0000FF);
    link.modified = 1;
    ASSERT_EQ(link.SaveSettingsPalette("timecolors.clr"), 1);
    timeline.AddColorSwatch(0x00FF00, 0x00FF00);
    timeline.modified = 1;
    ASSERT_EQ(timeline.SaveSettingsPalette("timecolors.clr"), 1);
    TraitsItemList back;
    ASSERT_EQ(back.LoadSettingsPalette("timecolors.clr"), 1);
    std::vector<uint32_t> colours;
    for (const TraitsItem& item : back.items)
        colours.push_back(item.color);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0x000011, 0x000022, 0xFFFFFF, 0x0000FF, 0x110000, 0x220000, 0x330000,
                                              0x00FF00}));
    EXPECT_EQ(timeline.GetSize(), 8);
}
