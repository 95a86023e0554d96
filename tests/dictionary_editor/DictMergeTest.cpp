#include <gtest/gtest.h>

#include "DictFixtures.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "dictionary_editor/DictMerge.h"
#include "imaging/ISImageEx.h"
#include "platform/Archive.h"

#include <QImage>

using dicttest::add;
using dicttest::Entry;
using dicttest::entriesOf;

using namespace dicted;

namespace {
void fillSample(CDictionary& d)
{
    add(d, "big", {{"large", 21}, {"grow", 37}});
    add(d, "cat", {{"feline", 21}});
    add(d, "heavy", {{"weighty", 16}, {"dense", 16}});
}
} // namespace

TEST(DictMerge, MergingACopyOfItselfAddsNothing)
{
    for (bool byHeadWord : {false, true}) {
        CDictionary edited, copy;
        fillSample(edited);
        fillSample(copy);
        const MergeResult r = MergeDictionaries(edited, copy, byHeadWord);
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(r.otherEntries, 5);
        EXPECT_EQ(r.total, 5);
        EXPECT_EQ(MergeStatusText(r), QStringLiteral("Added 0 entries out of 5 Total: 5"));
    }
}

TEST(DictMerge, NormalMergeAddsMissingEntriesInFront)
{
    CDictionary edited, other;
    add(edited, "big", {{"large", 21}});
    add(other, "big", {{"large", 21}, {"huge, sizeable", 21}});
    add(other, "small", {{"tiny", 21}, {"shrink", 37}});
    add(other, "twice", {{"again", 29}, {"again", 29}});   // held twice, added once

    const MergeResult r = MergeDictionaries(edited, other, false);
    EXPECT_EQ(entriesOf(edited, "big"), (std::vector<Entry>{{"huge, sizeable", 21}, {"large", 21}}));
    // A head word only the other file has comes with all its entries, in reverse order.
    EXPECT_EQ(entriesOf(edited, "small"), (std::vector<Entry>{{"shrink", 37}, {"tiny", 21}}));
    EXPECT_EQ(entriesOf(edited, "twice"), (std::vector<Entry>{{"again", 29}}));
    EXPECT_EQ(r.added, 4);
    EXPECT_EQ(r.otherEntries, 6);
    EXPECT_EQ(r.total, 5);
}

TEST(DictMerge, SpecialMergeAddsOnlyTheFirstEntryOfNewHeadWords)
{
    CDictionary edited, other;
    add(edited, "big", {{"large", 21}});
    add(other, "big", {{"large", 21}, {"huge, sizeable", 21}});
    add(other, "small", {{"tiny", 21}, {"shrink", 37}});
    const MergeResult r = MergeDictionaries(edited, other, true);
    EXPECT_EQ(entriesOf(edited, "big"), (std::vector<Entry>{{"large", 21}}));
    EXPECT_EQ(entriesOf(edited, "small"), (std::vector<Entry>{{"tiny", 21}}));
    EXPECT_EQ(r.added, 1);
}

TEST(DictMerge, CopiesKeepEveryFieldAndLexiconWordsKeepTheirTags)
{
    // A lexicon merges by head word: a word both hold keeps its own tags.
    CDictionary edited, other;
    const uint8_t mine[5] = {21, 37, 0, 0, 0}, theirs[5] = {16, 0, 0, 0, 0}, fresh[5] = {29, 16, 21, 0, 0};
    edited.wordStore.AddTaggedWord("run", 0, 2, mine);
    other.wordStore.AddTaggedWord("run", 0, 1, theirs);
    other.wordStore.AddTaggedWord("swiftly", 7, 3, fresh);
    EXPECT_EQ(MergeDictionaries(edited, other, true).added, 1);
    const DictionaryEntry* run = edited.wordStore.Lookup("run");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->tags[0], 21);
    EXPECT_EQ(run->tags[1], 37);
    const DictionaryEntry* swiftly = edited.wordStore.Lookup("swiftly");
    ASSERT_TRUE(swiftly);
    EXPECT_EQ(swiftly->value, 7);
    EXPECT_EQ(swiftly->flags, 3u);
    EXPECT_EQ(std::vector<uint8_t>(swiftly->tags, swiftly->tags + 5), (std::vector<uint8_t>{29, 16, 21, 0, 0}));
    EXPECT_EQ(swiftly->GetText(), "swiftly");
}

TEST(DictSubtract, RemovesTheOtherFilesWordsWithoutRegardToCase)
{
    CDictionary edited, other;
    edited.secondFormat = 1;   // no regrouping: the subtraction alone
    add(edited, "big", {{"large, huge, great", 21}});
    add(edited, "cat", {{"Large, large", 21}});
    add(edited, "dog", {{"hound", 21}, {"puppy, puppy,pup", 21}});
    add(edited, "sea", {{"ocean", 21}});
    add(other, "big", {{"Large", 21}});
    add(other, "cat", {{"large", 21}});
    add(other, "dog", {{"HOUND", 37}});
    const SubtractResult r = SubtractDictionary(edited, other);
    EXPECT_EQ(entriesOf(edited, "big"), (std::vector<Entry>{{"huge, great", 21}}));
    EXPECT_EQ(entriesOf(edited, "cat"), (std::vector<Entry>{{"large", 21}}));   // the first match goes
    // An emptied entry is deleted, the head word's other entry is rewritten with each word once.
    EXPECT_EQ(entriesOf(edited, "dog"), (std::vector<Entry>{{"puppy, pup", 21}}));
    EXPECT_EQ(entriesOf(edited, "sea"), (std::vector<Entry>{{"ocean", 21}}));
    EXPECT_EQ(r.removedWords, 3);
    EXPECT_EQ(r.removedEntries, 1);
    EXPECT_EQ(r.total, 4);
    EXPECT_EQ(SubtractStatusText(r),
              QStringLiteral("Number of words removed 3, Number of head-words removed : 1, Total: 4"));
}

TEST(DictSubtract, FirstFormatDictionariesAreRegroupedByKind)
{
    for (int second : {0, 1}) {
        CDictionary edited, other;
        edited.secondFormat = second;
        add(edited, "big", {{"large, huge", 21}, {"vast", 21}, {"grow", 37}});
        add(other, "big", {{"huge", 21}});
        const SubtractResult r = SubtractDictionary(edited, other);
        EXPECT_EQ(r.removedWords, 1);
        if (second) {
            EXPECT_EQ(entriesOf(edited, "big"), (std::vector<Entry>{{"large", 21}, {"vast", 21}, {"grow", 37}}));
            EXPECT_EQ(r.removedEntries, 0);
        } else {
            EXPECT_EQ(entriesOf(edited, "big"), (std::vector<Entry>{{"large, vast", 21}, {"grow", 37}}));
            EXPECT_EQ(r.removedEntries, 1);
        }
    }
}

namespace {
// Adds a picture of one colour; its number.
int addSolid(CDictionary& d, Qt::GlobalColor colour)
{
    QImage q(8, 8, QImage::Format_RGB888);
    q.fill(colour);
    CISImageEx picture;
    picture.FromQImage(q);
    return d.images.AddImage(picture);
}

// The colour of the picture the head word's first entry names ("none" when
// the number names no picture, "text" when it names no number).
std::string shownColour(const CDictionary& d, const std::string& word)
{
    const std::vector<Entry> entries = entriesOf(d, word);
    if (entries.empty())
        return "no entry";
    const std::string& text = entries.front().text;
    const size_t at = text.find("<#IMG:");
    if (at == std::string::npos)
        return "text";
    const int number = std::stoi(text.substr(at + 6));
    for (const auto& e : d.images.m_entries)
        if (e->m_nId == number) {
            const QColor c = e->m_image.AsQImage().pixelColor(0, 0);
            return c == Qt::red ? "red" : c == Qt::blue ? "blue" : c == Qt::green ? "green" : c == Qt::yellow ? "yellow"
                : c == Qt::black ? "black" : "other";
        }
    return "none";
}
} // namespace

// Both files number their pictures from 1: a merged entry shows the picture it
// showed in its own file, never one of the edited dictionary's.
TEST(DictMerge, MergedEntriesBringTheirPicturesRenumbered)
{
    CDictionary edited, other;
    for (Qt::GlobalColor c : {Qt::red, Qt::yellow, Qt::white, Qt::black})
        addSolid(edited, c);   // 1..4
    add(edited, "cat", {{"<#IMG:1>", 104}});
    add(edited, "lion", {{"<#IMG:2>", 104}});
    add(edited, "crow", {{"<#IMG:4>", 104}});
    for (Qt::GlobalColor c : {Qt::blue, Qt::red, Qt::green})
        addSolid(other, c);    // 1..3
    add(other, "dog", {{"<#IMG:1>", 104}});
    add(other, "kitten", {{"<#IMG:2>", 104}});          // the same pixels as the edited cat's
    add(other, "bird", {{"wing, <#img:3>", 21}});       // a reference among words, any case
    add(other, "owl", {{"<#IMG:4>", 104}});             // the other file has no picture 4
    add(other, "bat", {{"<#IMG:8>", 104}});             // nor 8, and neither has the edited one

    EXPECT_EQ(MergeDictionaries(edited, other, false).added, 5);
    const struct { const char* word; const char* colour; } cases[] = {
        {"cat", "red"}, {"lion", "yellow"}, {"crow", "black"},
        {"dog", "blue"}, {"kitten", "red"}, {"bird", "green"}, {"owl", "none"}, {"bat", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownColour(edited, c.word), c.colour) << c.word;
    EXPECT_EQ(entriesOf(edited, "kitten").front().text, "<#IMG:1>");   // shares the picture already held
    EXPECT_EQ(entriesOf(edited, "bird").front().text, "wing, <#IMG:6>");
    EXPECT_EQ(edited.images.m_entries.size(), 6u);   // blue and green came in
}

// Pictures come only with the entries that show them.
TEST(DictMerge, PicturesOfEntriesLeftOutStayOut)
{
    for (bool byHeadWord : {false, true}) {
        CDictionary edited, copy;
        for (CDictionary* d : {&edited, &copy}) {
            addSolid(*d, Qt::red);
            add(*d, "rose", {{"<#IMG:1>", 104}});
        }
        addSolid(copy, Qt::blue);
        add(copy, "rose", {{"<#IMG:2>", 104}});   // a special merge leaves it out: "rose" is there
        const MergeResult r = MergeDictionaries(edited, copy, byHeadWord);
        EXPECT_EQ(r.added, byHeadWord ? 0 : 1);
        EXPECT_EQ(edited.images.m_entries.size(), byHeadWord ? 1u : 2u);
        EXPECT_EQ(shownColour(edited, "rose"), byHeadWord ? "red" : "blue");
    }
}

// What the merge copies in counts against the edited file's picture budget,
// so the merged dictionary opens again: a picture past it is named and left
// out, and its entry comes without a picture.
TEST(DictMerge, PicturesPastTheBudgetAreNamedAndLeftOut)
{
    const tw::ScopedPixelBudgetForTests budget(3 * 8 * 8);
    CDictionary edited, other;
    addSolid(edited, Qt::red);
    add(edited, "cat", {{"<#IMG:1>", 104}});
    for (Qt::GlobalColor c : {Qt::blue, Qt::green, Qt::yellow})
        addSolid(other, c);    // 1..3
    add(other, "dog", {{"<#IMG:1>", 104}});
    add(other, "frog", {{"<#IMG:2>", 104}});
    add(other, "sun", {{"<#IMG:3>", 104}});

    const MergeResult r = MergeDictionaries(edited, other, false);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.picturesLeftOut, QStringList{"picture number 3 (<#IMG:3>)"});
    EXPECT_EQ(shownColour(edited, "dog"), "blue");
    EXPECT_EQ(shownColour(edited, "frog"), "green");
    EXPECT_EQ(entriesOf(edited, "sun").front().text, "<#IMG:0>");
    EXPECT_EQ(edited.images.m_entries.size(), 3u);
}

// Pictures that were not opened (past the budget when the files were read)
// are grey placeholders in both files: each merged entry still names its own
// picture, and once the files are read whole it shows the colour it had.
TEST(DictMerge, PlaceholdersOfBothFilesKeepTheirOwnPictures)
{
    twtest::TempDir dir;
    twtest::MessageBoxRecorder boxes;
    const QString editedPath = dir.file(QStringLiteral("edited.dcc"));
    const QString otherPath = dir.file(QStringLiteral("other.dcc"));
    {
        CDictionary edited, other;
        addSolid(edited, Qt::red);
        add(edited, "cat", {{"<#IMG:1>", 104}});
        addSolid(other, Qt::blue);
        add(other, "dog", {{"<#IMG:1>", 104}});
        ASSERT_EQ(edited.Save(editedPath), 1);
        ASSERT_EQ(other.Save(otherPath), 1);
    }
    CDictionary edited, other;
    {
        const tw::ScopedPixelBudgetForTests none(1);
        ASSERT_EQ(edited.Load(editedPath), 1);
        ASSERT_EQ(other.Load(otherPath), 1);
    }
    ASSERT_TRUE(edited.images.m_entries.front()->m_image.IsPlaceholder());
    ASSERT_TRUE(other.images.m_entries.front()->m_image.IsPlaceholder());
    EXPECT_EQ(MergeDictionaries(edited, other, false).added, 1);
    ASSERT_EQ(edited.Save(editedPath), 1);

    CDictionary back;
    ASSERT_EQ(back.Load(editedPath), 1);
    EXPECT_EQ(shownColour(back, "cat"), "red");
    EXPECT_EQ(shownColour(back, "dog"), "blue");
}
