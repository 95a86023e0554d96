#include <gtest/gtest.h>

#include "DictFixtures.h"
#include "support/QtPrinters.h"
#include "dictionary_editor/DictMerge.h"
#include "imaging/ISImageEx.h"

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

TEST(DictMerge, PictureEntriesComeAsTextWithoutTheOtherFilesPictures)
{
    CDictionary edited, other;
    add(other, "castle", {{"<#IMG:1>", 104}, {"fortress", 21}});
    QImage q(8, 8, QImage::Format_RGB888);
    q.fill(Qt::blue);
    CISImageEx picture;
    picture.FromQImage(q);
    other.images.AddImage(picture);
    EXPECT_EQ(MergeDictionaries(edited, other, false).added, 2);
    EXPECT_EQ(entriesOf(edited, "castle"), (std::vector<Entry>{{"fortress", 21}, {"<#IMG:1>", 104}}));
    EXPECT_TRUE(edited.images.m_entries.empty());
}
