#include <algorithm>
#include <functional>

#include <QCoreApplication>
#include <QColor>
#include <QFile>
#include <QImage>

#include "LangTestUtil.h"
#include "language/DataFiles.h"
#include "imaging/ISImageEx.h"
#include "language/Dictionary.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

using namespace langtest;

namespace {
// A collection of pictures without pixels (present 0): count, (id, block, 0)..., 0.
std::string emptyPictures(std::initializer_list<int> ids)
{
    std::string s = le32(uint32_t(ids.size()));
    for (int id : ids) s += le32(uint32_t(id)) + le32(0) + le32(0xFFFFFFFF) + u8(0);
    return s + u8(0);
}

std::string dictFile(uint32_t magic, const std::string& store, const std::string& nameVersion,
                     const std::string& tail)
{
    return le32(magic) + store + strW("About") + strW(nameVersion) + tail;
}

const std::string kCatEntries = entry(HashWord("cat"), 3, 1, "feline, kitty", 0, 21)
                              + entry(HashWord("cat"), 3, 2, "prowl", 0, 37);
} // namespace

TEST(Dictionary, GoldenFilesOfBothFormatsReadAndWriteBack)
{
    twtest::TempDir dir;
    for (uint32_t magic : {0xD1C1u, 0xD1C2u}) {
        const std::string bytes = dictFile(magic, storeWith(3, 2, kCatEntries), "Main|2.5",
                                           u8(100) + emptyPictures({3, 9, 4}) + u8(0));
        const QString path = dir.write("sub/en_thesaurus.dic", bytes);
        CDictionary d;
        ASSERT_EQ(d.Load(path), 1);
        EXPECT_EQ(d.loaded, 1);
        EXPECT_EQ(d.secondFormat, magic == 0xD1C2u ? 1 : 0);
        EXPECT_EQ(d.fileName, "en_thesaurus.dic");
        EXPECT_EQ(d.description, "About");
        EXPECT_EQ(d.name, "Main");
        EXPECT_EQ(d.version, "2.5");
        EXPECT_EQ(d.GetEntryText("cat"), "feline, kitty");
        EXPECT_EQ(d.images.m_nNextId, 10);
        const QString out = dir.file("out.dic");
        ASSERT_EQ(d.Save(out), 1);
        EXPECT_EQ(twtest::readFile(out), bytes);
    }
}

TEST(Dictionary, NameVersionAndMarkerVariants)
{
    twtest::TempDir dir;
    struct Case { std::string nameVersion; std::string tail; QString name, version; };
    const Case cases[] = {
        {"Plain", u8(0), "Plain", "1.0"},                          // no "|": version kept; marker 0 ends the file
        {"A|B|C", u8(0), "A", "B|C"},                              // the version takes the rest
    };
    for (const auto& c : cases) {
        CDictionary d;
        ASSERT_EQ(d.Load(dir.write("d.dcc", dictFile(0xD1C1, storeWith(3, 0, ""), c.nameVersion, c.tail))), 1);
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.version, c.version);
        EXPECT_EQ(d.loaded, 1);
    }
    CDictionary fresh;
    fresh.version.clear();
    tw::ArchiveWriter w;
    fresh.Write(w);
    EXPECT_EQ(fresh.version, "1.0");
    EXPECT_EQ(w.data().substr(0, 4), le32(0xD1C1));
}

TEST(Dictionary, BadFilesAreRefusedAndKeepWhatWasLoaded)
{
    twtest::TempDir dir;
    const std::string good = dictFile(0xD1C1, storeWith(3, 2, kCatEntries), "Main|1.0", u8(0));
    std::string badBucket = dictFile(0xD1C1, storeWith(3, 2, kCatEntries), "Main|1.0", u8(0));
    badBucket[4 + 12] = 0x07;   // the magic of slot 3's block
    struct Case { const char* label; std::string bytes; QString message; };
    const Case cases[] = {
        {"wrong magic", le32(0xD1C3) + good.substr(4), "Not the correct Dictionary File"},
        {"truncated", good.substr(0, good.size() / 2), ""},
        {"ends before the store", good.substr(0, 2), ""},
        {"bad bucket", badBucket, "Bad file: old File Type: bad.dic"},
    };
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder boxes;
        CDictionary d;
        ASSERT_EQ(d.Load(dir.write("good.dic", good)), 1);
        const QString path = dir.write("bad.dic", c.bytes);
        EXPECT_EQ(d.Load(path), 0) << c.label;
        ASSERT_EQ(boxes.requests().size(), 1u) << c.label;
        const QString expected = c.message.isEmpty() ? "Dictionary file corrupted: \r\n" + path : c.message;
        EXPECT_EQ(boxes.lastText(), expected) << c.label;
        EXPECT_EQ(d.GetEntryText("cat"), "feline, kitty") << c.label;
        EXPECT_EQ(d.fileName, "good.dic") << c.label;
        // The file it could not read is written over by no save while the
        // dictionary lives (the words it shows are another file's)...
        QString error;
        EXPECT_FALSE(tw::saveFileAtomic(path, "replaced", &error)) << c.label;
        EXPECT_FALSE(error.isEmpty()) << c.label;
        EXPECT_EQ(d.Save(path), 0) << c.label;
        std::string kept;
        ASSERT_TRUE(tw::readWholeFile(path, kept));
        EXPECT_EQ(kept, c.bytes) << c.label;
        // ...nor after it read a file whole again, which ends the claim.
        ASSERT_EQ(d.Load(dir.file("good.dic")), 1) << c.label;
        EXPECT_TRUE(tw::saveFileAtomic(path, c.bytes)) << c.label;
    }
    {
        twtest::MessageBoxRecorder boxes;
        const QString path = dir.write("gone-with-it.dic", good.substr(0, 2));
        {
            CDictionary d;
            EXPECT_EQ(d.Load(path), 0);
            EXPECT_FALSE(tw::saveFileAtomic(path, good));
        }
        EXPECT_TRUE(tw::saveFileAtomic(path, good));   // the dictionary is gone
    }
    CDictionary none;
    EXPECT_EQ(none.Load(dir.file("missing.dic")), 0);
    EXPECT_EQ(none.loaded, 0);
    EXPECT_TRUE(tw::saveFileAtomic(dir.file("missing.dic"), good));   // a new file is no file left unread
}

// A picture that cannot be opened costs only itself: one without picture
// data (claiming 512 MB), or one past the file's budget of decoded pixels.
// The dictionary loads with every entry, a message names each such picture
// and why, nothing is allocated for the claims, and saving writes the
// pictures back as they were.
TEST(Dictionary, PicturesThatCannotBeOpenedCostOnlyThemselves)
{
    twtest::TempDir dir;
    // Pictures of 16384 x 8192 with as many PNG bytes as deflate would need (which do not decode).
    const std::string png(size_t(uint64_t(8192) * (uint64_t(16384) * 4 + 1) / 1032 + 1), '\x5A');
    auto block = [](uint32_t id, uint32_t w, uint32_t h, const std::string& data) {
        return le32(id) + le32(1) + le32(w) + le32(h) + le32(4) + le32(uint32_t(data.size())) + data +
               le32(0xFFFFFFFF) + u8(0);
    };
    CISImageEx small;
    small.Create(3, 2, 24);
    small.Fill(0x3366CC);
    tw::ArchiveWriter whole;
    small.Serialize(whole);
    const std::string wholeBlock = le32(5) + whole.data() + u8(0);
    struct Case {
        const char* label;
        std::string pictures;
        QStringList named;
    };
    const Case cases[] = {
        {"picture without data", le32(2) + wholeBlock + block(1, 32768, 4096, std::string()),
         {"picture number 1 (<#IMG:1>): damaged"}},
        {"past the budget", le32(3) + wholeBlock + block(1, 16384, 8192, png) + block(2, 16384, 8192, png),
         {"picture number 1 (<#IMG:1>): not opened", "picture number 2 (<#IMG:2>): not opened"}},
    };
    if (twtest::underAddressSanitizer())
        GTEST_SKIP() << "the sanitizer maps more than the limit";
    for (const auto& c : cases) {
        const std::string bytes = dictFile(0xD1C1, storeWith(3, 2, kCatEntries), "Main|1.0", u8(100) + c.pictures + u8(0) + u8(0));
        const QString path = dir.write("pictures.dic", bytes);
        const std::string failed = twtest::inChild(
            [&]() -> std::string {
                twtest::MessageBoxRecorder boxes;
                CDictionary d;
                if (d.Load(path) != 1)
                    return "not loaded";
                if (d.GetEntryText("cat") != "feline, kitty" || d.images.m_entries.size() != size_t(c.named.size() + 1))
                    return "entries or pictures lost";
                if (d.images.m_entries.front()->m_image.IsPlaceholder() || d.images.m_entries.front()->m_nId != 5)
                    return "the whole picture did not load";
                if (boxes.requests().size() != 1)
                    return "not one message";
                const QString text = boxes.lastText();
                for (const QString& n : c.named)
                    if (!text.contains(n))
                        return "the message does not name " + n.toStdString() + ": " + text.toStdString();
                if (d.Save(path) != 1)
                    return "not saved";
                std::string saved;
                if (!tw::readWholeFile(path, saved) || saved.find(c.pictures) == std::string::npos)
                    return "the pictures were saved differently";
                return {};
            },
            {.addressSpaceBytes = int64_t(1) << 30});
        EXPECT_EQ(failed, "") << c.label;
    }
}

TEST(Dictionary, SaveFailureIsReportedAndKeepsWhatWasThere)
{
    twtest::TempDir dir;
    twtest::MessageBoxRecorder boxes;
    CDictionary d;
    d.wordStore.AddEntry("cat", "feline", 3, 1, 21);
    // The target is a folder with a file in it: the rename cannot replace it.
    const QString inside = dir.write("target.dic/keep.txt", "old");
    EXPECT_EQ(d.Save(dir.file("target.dic")), 0);
    EXPECT_EQ(twtest::readFile(inside), "old");
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(d.Save(dir.file("missing/folder/d.dic")), 0);
}

TEST(Dictionary, RemoveUnusedImagesAndCompact)
{
    twtest::TempDir dir;
    const std::string store = storeWith(3, 2, entry(HashWord("cat"), 3, 1, "<#IMG:1>", 0, 104)
                                                  + entry(HashWord("cat"), 3, 1, "x <#IMG:3>", 0, 104));
    CDictionary d;
    ASSERT_EQ(d.Load(dir.write("d.dcc", dictFile(0xD1C1, store, "n|1", u8(100) + emptyPictures({1, 2, 3, 4}) + u8(0)))), 1);
    EXPECT_EQ(d.RemoveUnusedImages(), 2);
    ASSERT_EQ(d.images.m_entries.size(), 2u);
    EXPECT_EQ(d.images.m_entries[0]->m_nId, 1);
    EXPECT_EQ(d.images.m_entries[1]->m_nId, 3);

    // First format merges entries by kind; the second removes exact duplicates only.
    CDictionary first;
    first.wordStore.AddEntry("big", "large", 3, 1, 21);
    first.wordStore.AddEntry("big", "huge", 3, 1, 21);
    EXPECT_EQ(first.CompactEntries(), 1);
    EXPECT_EQ(first.GetEntryText("big"), "huge, large");
    CDictionary second;
    second.secondFormat = 1;
    second.wordStore.AddEntry("big", "large", 3, 1, 21);
    second.wordStore.AddEntry("big", "large", 3, 1, 21);
    second.wordStore.AddEntry("big", "large", 3, 2, 21);
    EXPECT_EQ(second.CompactEntries(), 1);
    EXPECT_EQ(second.GetEntryCount(), 2);
}

TEST(DictionaryLookup, FormatWordEntriesSectionsOrderAndTags)
{
    CDictionary d;
    d.wordStore.AddEntry("run", "see also: race", 3, 1, 0);
    d.wordStore.AddEntry("run", "dash, sprint, jog", 3, 1, 37);
    d.wordStore.AddEntry("run", "race, spell", 3, 1, 21);
    d.wordStore.AddEntry("run", "walk", 3, 1, 101);
    d.wordStore.AddEntry("run", "img", 3, 1, 104);
    d.wordStore.AddEntry("run", "go", 3, 1, 100);
    d.wordStore.AddEntry("run", "Top line", 3, 1, 102);
    std::string tags = "unchanged";
    int cut = 7;
    // Hint 24 (NNS): nouns first.
    EXPECT_EQ(d.FormatWordEntries("run", 24, tags, 0, cut),
              "Top line\r\n\r\nSynonym:\r\ngo\r\n\r\nNoun:\r\nrace, spell\r\n\r\nVerb:\r\ndash, sprint, jog\r\n\r\n"
              "Antonym:\r\nwalk\r\n\r\nOther:\r\nsee also: race");
    EXPECT_EQ(tags, "NN, VB");
    EXPECT_EQ(cut, 0);
    // A limit of two words cuts the verb list; hint 37 puts verbs first.
    const std::string limited = d.FormatWordEntries("run", 37, tags, 2, cut);
    EXPECT_NE(limited.find("Verb:\r\ndash, sprint\r\n\r\nNoun:"), std::string::npos);
    EXPECT_EQ(cut, 1);

    // Possessive look-ups show noun entries only, with the possessive endings.
    d.wordStore.AddEntry("dog", "hound, BOSS, puss", 3, 1, 21);
    d.wordStore.AddEntry("dog", "follow", 3, 1, 37);
    EXPECT_EQ(d.FormatWordEntries("dog's", 0, tags, 0, cut), "Noun:\r\nhound's, BOSS's, puss'");
    EXPECT_EQ(tags, "NN");
    tags = "kept";
    cut = 5;
    EXPECT_EQ(d.FormatWordEntries("'s", 0, tags, 0, cut), "");
    EXPECT_EQ(d.FormatWordEntries("cat's", 0, tags, 0, cut), "");
    EXPECT_EQ(tags, "kept");
    EXPECT_EQ(cut, 5);
    d.wordStore.AddEntry("pic", "<#IMG:1>", 3, 1, 104);
    EXPECT_EQ(d.FormatWordEntries("pic", 0, tags, 0, cut), "");
    EXPECT_EQ(tags, "");
}

TEST(DictionaryLookup, LinksAreFollowedInSecondFormatOnly)
{
    CDictionary d;
    d.wordStore.AddEntry("car", "auto", 3, 1, 21);
    d.wordStore.AddEntry("automobile", "vehicle", 10, 1, 100);
    d.wordStore.AddEntry("auto", ">", 3, HashWord("car"), 21);       // link to car
    d.wordStore.AddEntry("auto", ">", 4, HashWord("nothere"), 21);    // link without a target
    d.wordStore.AddEntry("auto", "motor", 3, 1, 37);
    std::string tags;
    int cut = 0;
    EXPECT_EQ(d.GetEntryText("auto"), "motor");
    d.secondFormat = 1;
    EXPECT_EQ(d.FormatWordEntries("auto", 21, tags, 0, cut), "Noun:\r\nauto\r\n\r\nVerb:\r\nmotor");
    d.secondFormat = 0;
    EXPECT_EQ(d.FormatWordEntries("auto", 21, tags, 0, cut), "Noun:\r\n>\r\n>\r\n\r\nVerb:\r\nmotor");
}

TEST(DictionaryLookup, CommaListHelpersAndColours)
{
    struct L { std::string text; int max; std::string out; };
    const L cases[] = {
        {"a,b,c", 2, "a, b"}, {"a,b", 5, "a, b"}, {"a,b", 1, "a"}, {"one two three", 1, "one two three"},
        {" x ,, y ", 3, "x, , y "},
    };
    for (const auto& c : cases) EXPECT_EQ(LimitCommaList(c.text, c.max), c.out) << c.text;
    EXPECT_EQ(MakePossessiveList(" cats , , BOSS, dog"), "cats', BOSS's, dog's");

    EXPECT_EQ(LightenColor(0x000000), 0x6E6E6Eu);
    EXPECT_EQ(LightenColor(0xFF6400FF), 0xA76EFFu);   // 100 + 66.86 rounds to 167; the top byte is dropped
    EXPECT_EQ(GetWordKindColor(5, 0x123456), 0x123456u);
    EXPECT_EQ(GetWordKindColor(104, 0), 0xFEFDFCu);
    EXPECT_EQ(GetWordKindColor(21, 0), LightenColor(0xE99856));

    QStringList list{"kept"};
    SplitCommaListW(" word , ,second,", list);
    EXPECT_EQ(list, (QStringList{"kept", "word", "second"}));
}

// A dictionary is read on a mapping of its file. A disk that cannot give its
// pages fails the read there, as an error (a fault on first touch would end
// the program): the dictionary keeps what it had, the file is claimed so that
// no save writes over it, the writer is told once, and once the disk answers
// the file reads and saves as always.
TEST(Dictionary, AMappedReadOfAFailingDiskIsAnErrorAndKeepsTheFile)
{
    twtest::TempDir dir;
    const std::string good = dictFile(0xD1C1, storeWith(3, 2, kCatEntries), "Main|1.0", u8(0));
    const QString other = dir.write("other.dic", good);
    const QString path = dir.write("failing.dic", good);
    twtest::MessageBoxRecorder boxes;
    CDictionary d;
    ASSERT_EQ(d.Load(other), 1);
    {
        const twtest::FailingReads failing(path);
        lang::FileBytes bytes;
        EXPECT_FALSE(bytes.Read(path));
        EXPECT_TRUE(bytes.View().empty());
        EXPECT_EQ(d.Load(path), 0);
        EXPECT_GE(failing.Failed(), 2);
    }
    EXPECT_EQ(d.GetEntryText("cat"), "feline, kitty");
    EXPECT_EQ(d.fileName, "other.dic");
    EXPECT_FALSE(tw::saveFileAtomic(path, "empty"));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("failing.dic")) << boxes.lastText().toStdString();

    ASSERT_EQ(d.Load(path), 1);
    EXPECT_EQ(d.fileName, "failing.dic");
    EXPECT_EQ(d.Save(path), 1);
}

// A dictionary whose file could not be read holds a stand-in (what it held
// before, or a copy of the shipped words); once the file reads whole, at a
// save or at a read, what the writer did meanwhile is put on top of the
// file's entries word by word: the file keeps its words, gets the ones the
// writer added and loses only the ones the writer removed; words that were
// only in the stand-in are not stored.
TEST(Dictionary, WhatTheWriterChangedMeanwhileIsMergedWordByWordOntoTheFile)
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        Entries file, standIn;
        std::function<void(CDictionary&)> edit;
        Entries expected;   // on disk once saved, or held once read again
    };
    const auto set = [](const std::string& word, const std::string& text) {
        return [=](CDictionary& d) {
            d.wordStore.RemoveEntry(word, d.wordStore.FindEntry(word));
            d.wordStore.AddEntry(word, text, int32_t(word.size()), 0, 100);
        };
    };
    const Case cases[] = {
        {"words added to an entry the file holds", {{"walk", "amble, saunter"}}, {}, set("walk", "hike, stroll"),
         {{"walk", "amble, saunter, hike, stroll"}}},
        {"a head word re-added", {{"wistful", "longing, pensive"}, {"brave", "bold"}}, {{"brave", "bold"}},
         set("wistful", "dreamy"), {{"wistful", "longing, pensive, dreamy"}, {"brave", "bold"}}},
        {"a word the writer removed", {{"brave", "bold, daring, plucky"}}, {{"brave", "bold, daring"}},
         set("brave", "bold"), {{"brave", "bold, plucky"}}},
        {"a word only in the stand-in", {{"calm", "serene"}}, {{"calm", "serene, placid"}},
         set("calm", "serene, placid, quiet"), {{"calm", "serene, quiet"}}},
        {"a head word the writer removed", {{"gone", "lost, missing, absent"}}, {{"gone", "lost, missing"}},
         [](CDictionary& d) { d.wordStore.RemoveEntry("gone", d.wordStore.FindEntry("gone")); },
         {{"gone", "absent"}}},
        {"a new head word", {{"calm", "serene"}}, {}, set("shy", "timid"), {{"calm", "serene"}, {"shy", "timid"}}},
    };
    twtest::TempDir dir;
    for (const bool bySave : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bySave ? ", at a save" : ", at a read"));
            const QString path = dir.file("merged.dcc");
            {
                CDictionary onDisk;
                for (const auto& [word, text] : c.file)
                    onDisk.wordStore.AddEntry(word, text, int32_t(word.size()), 0, 100);
                ASSERT_EQ(onDisk.Save(path), 1);
            }
            twtest::MessageBoxRecorder boxes;
            CDictionary d;
            for (const auto& [word, text] : c.standIn)
                d.wordStore.AddEntry(word, text, int32_t(word.size()), 0, 100);
            {
                const twtest::FailingReads failing(path);
                ASSERT_EQ(d.Load(path), 0);
                ASSERT_TRUE(d.IsStandIn());
                c.edit(d);
                EXPECT_EQ(d.Save(path), 0);
            }
            QCoreApplication::sendPostedEvents();
            CDictionary back;
            if (bySave) {
                ASSERT_EQ(d.Save(path), 1);
                ASSERT_EQ(back.Load(path), 1);
            } else {
                ASSERT_EQ(d.Load(path), 1);
                EXPECT_FALSE(d.IsStandIn());
            }
            const CDictionary& result = bySave ? back : d;
            EXPECT_EQ(result.GetEntryCount(), int(c.expected.size()));
            for (const auto& [word, text] : c.expected)
                EXPECT_EQ(result.GetEntryText(word), text) << word;
        }
    }
}

namespace {
int addPicture(CDictionary& d, Qt::GlobalColor colour)
{
    QImage q(8, 8, QImage::Format_RGB888);
    q.fill(colour);
    CISImageEx picture;
    picture.FromQImage(q);
    return d.AddImage(picture);
}

// A picture dropped on a word: an image entry that names it.
void showPicture(CDictionary& d, const std::string& word, int id)
{
    d.wordStore.AddEntry(word, "<#IMG>", int32_t(word.size()), 0, kKindImage);
    DictionaryEntry::SetTextUncompressed(*d.wordStore.FindEntry(word), "<#IMG:" + std::to_string(id) + ">");
}

// A picture as a head word of its own, as an item dictionary stores one.
void pictureHeadWord(CDictionary& d, int id)
{
    const std::string head = "<#img:" + std::to_string(id) + ">";
    d.wordStore.AddEntry(head, std::string(), int32_t(head.size()), 0, kKindImage);
}

std::string colourOf(const CDictionary& d, int id)
{
    for (const auto& e : d.images.m_entries)
        if (e->m_nId == id) {
            const QColor c = e->m_image.AsQImage().pixelColor(0, 0);
            return c == Qt::red ? "red" : c == Qt::blue ? "blue" : c == Qt::green ? "green" : "other";
        }
    return "none";
}

// The colour of the picture the word's first entry names.
std::string shownColour(CDictionary& d, const std::string& word)
{
    const std::string text = d.GetEntryText(word);
    const size_t at = text.find("<#IMG:");
    return at == std::string::npos ? "no picture" : colourOf(d, std::stoi(text.substr(at + 6)));
}

// The colours of the pictures that head words of their own name.
std::vector<std::string> headWordColours(CDictionary& d)
{
    std::vector<std::string> colours;
    for (const auto& e : d.images.m_entries)
        if (d.wordStore.FindEntry("<#img:" + std::to_string(e->m_nId) + ">"))
            colours.push_back(colourOf(d, e->m_nId));
    std::sort(colours.begin(), colours.end());
    return colours;
}
} // namespace

// A picture the writer dropped on a word, or added as a head word of its own,
// while the dictionary stood in for a file that could not be read, or in a
// shared copy that is read again before it was saved, goes into the file with
// its word: under a number the file gives it, never showing a picture of the
// file's, and the file's pictures stay theirs.
TEST(Dictionary, PicturesTravelWithTheirHeadWordsWhenTheFileIsReadAgain)
{
    enum class Way { StandInSaved, StandInReadAgain, SharedCopyReadAgain };
    const struct {
        const char* what;
        Way way;
    } ways[] = {
        {"a stand-in saved once the file reads", Way::StandInSaved},
        {"a stand-in whose file is read again", Way::StandInReadAgain},
        {"a shared copy read again before it was saved", Way::SharedCopyReadAgain},
    };
    twtest::TempDir dir;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        const QString path = dir.file("pictures.dcc");
        {
            CDictionary onDisk;
            const int harbour = addPicture(onDisk, Qt::blue);
            showPicture(onDisk, "harbour", harbour);
            pictureHeadWord(onDisk, harbour);
            ASSERT_EQ(onDisk.Save(path), 1);
        }
        twtest::MessageBoxRecorder boxes;
        CDictionary d;
        const auto dropRed = [&d] {
            const int gull = addPicture(d, Qt::red);
            showPicture(d, "gull", gull);
            pictureHeadWord(d, gull);
        };
        if (way.way == Way::SharedCopyReadAgain) {
            d.KeepChangesOnReload();
            ASSERT_EQ(d.Load(path), 1);
            dropRed();
            // Another window saves a picture of its own meanwhile.
            CDictionary other;
            ASSERT_EQ(other.Load(path), 1);
            const int pier = addPicture(other, Qt::green);
            showPicture(other, "pier", pier);
            pictureHeadWord(other, pier);
            ASSERT_EQ(other.Save(path), 1);
            ASSERT_EQ(d.Load(path), 1);
        } else {
            {
                const twtest::FailingReads failing(path);
                ASSERT_EQ(d.Load(path), 0);
                ASSERT_TRUE(d.IsStandIn());
                dropRed();
            }
            if (way.way == Way::StandInSaved)
                ASSERT_EQ(d.Save(path), 1);
            else
                ASSERT_EQ(d.Load(path), 1);
        }
        QCoreApplication::sendPostedEvents();
        CDictionary back;
        if (way.way == Way::StandInSaved)
            ASSERT_EQ(back.Load(path), 1);
        CDictionary& result = way.way == Way::StandInSaved ? back : d;
        EXPECT_EQ(shownColour(result, "harbour"), "blue");
        EXPECT_EQ(shownColour(result, "gull"), "red");
        std::vector<std::string> expected{"blue", "red"};
        if (way.way == Way::SharedCopyReadAgain) {
            EXPECT_EQ(shownColour(result, "pier"), "green");
            expected = {"blue", "green", "red"};
        }
        EXPECT_EQ(headWordColours(result), expected);
        // Read back whole, the shared copy's save stores them all.
        if (way.way != Way::StandInSaved) {
            ASSERT_EQ(result.Save(path), 1);
            ASSERT_EQ(back.Load(path), 1);
            EXPECT_EQ(shownColour(back, "gull"), "red");
            EXPECT_EQ(headWordColours(back), expected);
        }
    }
}

// A dictionary that read its file whole goes on saving it after another
// reader failed to read the same file: the failed read is that reader's,
// whose stand-in is still never stored and whose words join the file once
// it reads whole.
TEST(Dictionary, AnotherReadersFailedReadLeavesTheSavesOfOneThatReadTheFileWhole)
{
    twtest::TempDir dir;
    const QString path = dir.file("user.userdc");
    {
        CDictionary onDisk;
        onDisk.wordStore.AddEntry("cat", "feline", 3, 0, 100);
        ASSERT_EQ(onDisk.Save(path), 1);
    }
    twtest::MessageBoxRecorder boxes;
    CDictionary whole, failed;
    whole.KeepChangesOnReload();
    ASSERT_EQ(whole.Load(path), 1);
    {
        const twtest::FailingReads failing(path);
        EXPECT_EQ(failed.Load(path), 0);
        EXPECT_TRUE(failed.IsStandIn());
        EXPECT_TRUE(failed.ReadFailed());
        failed.wordStore.AddEntry("owl", "hooter", 3, 0, 100);
        EXPECT_EQ(failed.Save(path), 0);
    }
    QCoreApplication::sendPostedEvents();
    whole.wordStore.AddEntry("dog", "canine", 3, 0, 100);
    ASSERT_TRUE(whole.HasUnsavedChanges());
    QString error;
    EXPECT_EQ(whole.Save(path, &error), 1) << error.toStdString();
    EXPECT_FALSE(whole.HasUnsavedChanges());
    EXPECT_EQ(failed.Save(path), 1);
    CDictionary back;
    ASSERT_EQ(back.Load(path), 1);
    EXPECT_EQ(back.GetEntryText("cat"), "feline");
    EXPECT_EQ(back.GetEntryText("dog"), "canine");
    EXPECT_EQ(back.GetEntryText("owl"), "hooter");
}
