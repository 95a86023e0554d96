/*
 * Checks duplicate removal, the clean-up of a dictionary and the vocabulary count on small
 * dictionaries built in memory. The clean-up tests run CleanUpDictionary with a progress object,
 * then compare the returned result, its status text and the entries or pictures left. A normal run
 * asks its question first, cleans the contents if told to, regroups the entries bucket by bucket
 * and drops stranded pictures last; the tests of Cancel and Stop rest on that order. Buckets go by
 * the length of the head word, so the words chosen here decide which bucket a step reaches.
 */
#include <gtest/gtest.h>

#include <set>

#include <QImage>

#include "DictFixtures.h"
#include "dictionary_editor/DictCleanup.h"
#include "imaging/ISImageEx.h"
#include "language/WordList.h"
#include "support/QtPrinters.h"

using dicttest::add;
using dicttest::Entry;
using dicttest::entriesOf;

using namespace dicted;

namespace {
// Records what the clean-up shows and answers its question and its Stop button.
struct RecordingProgress : NullProgress {
    bool start = true;
    // With -1 the button is never pressed, since the count of pumps starts at 0 and only grows.
    int stopAfterPumps = -1;   // the Stop button is pressed after that many pumps
    int pumps = 0;
    std::vector<QString> titles;
    // Holds only the latest display: SetCloudText and ShowCount replace the list, while the two
    // Add methods append to it.
    QStringList cloud;

    void SetCaption(const QString& caption) override { titles.push_back("caption " + caption); }
    void SetTitle(const QString& title) override { titles.push_back(title); }
    void SetRange(int low, int high) override { titles.push_back(QStringLiteral("range %1-%2").arg(low).arg(high)); }
    bool AskToStart(const QString&) override { return start; }
    void SetCloudText(const QString& text, uint32_t) override { cloud = {text}; }
    void AddCloudText(const QString& text, uint32_t) override { cloud << text; }
    void AddCloudNumber(int n, uint32_t) override { cloud << QString::number(n); }
    void ShowCount(int done, int total) override { cloud = {QStringLiteral("%1/%2").arg(done).arg(total)}; }
    void Pump() override
    {
        // Sets the flag inherited from NullProgress, which the clean-up reads to learn that it
        // should stop. The count goes up before the comparison, so a value of 4 stops in the
        // fourth pump.
        if (++pumps == stopAfterPumps) m_Cancelled = 1;
    }
};

// The tests rely on pictures being numbered from 1 in the order they are added, as the references
// in their entries use those numbers.
void addPicture(CDictionary& d)
{
    QImage q(4, 4, QImage::Format_RGB888);
    q.fill(Qt::red);
    CISImageEx image;
    image.FromQImage(q);
    d.images.AddImage(image);
}
} // namespace

// In the first format the third "large" goes although its flags are 3 and not 0, and so does the
// second "huge": two removed. In the second format the flags keep both "large" entries apart and
// only "huge" is a duplicate. "Large" stays in both, because case counts.
TEST(FindDups, FirstFormatComparesTextsSecondFormatAlsoFlags)
{
    for (int second : {0, 1}) {
        CDictionary d;
        d.secondFormat = second;
        add(d, "big", {{"large", 21, 0}, {"huge", 21}, {"large", 21, 3}, {"Large", 21}, {"huge", 21}});
        const int removed = RemoveDuplicateEntries(d);
        if (second) {
            EXPECT_EQ(removed, 1);
            EXPECT_EQ(entriesOf(d, "big"),
                      (std::vector<Entry>{{"large", 21, 0}, {"huge", 21}, {"large", 21, 3}, {"Large", 21}}));
        } else {
            EXPECT_EQ(removed, 2);
            EXPECT_EQ(entriesOf(d, "big"), (std::vector<Entry>{{"large", 21}, {"huge", 21}, {"Large", 21}}));
        }
    }
}

// A link keeps its target's hash in flags, and both hashes here have the top bit set, so they
// would be negative if read as signed numbers. Of the three links the repeated one goes and two
// stay; the second run finds nothing more, which shows that one pass is enough.
TEST(FindDups, LinksAreToldApartByTheirUnsignedTargetHash)
{
    CDictionary d;
    d.secondFormat = 1;
    const uint32_t high = HashWord("zebra") | 0x80000000u, other = 0x80000001u;
    const auto link = [&](uint32_t target) {
        auto e = std::make_unique<DictionaryEntry>();
        e->hash = HashWord("cab");
        e->value = 5;
        e->flags = target;
        e->text.SetUncompressed(">");
        // The entry is placed by hand in bucket 3, the length of its head word "cab".
        d.wordStore.GetBucket(3)->InsertSorted(std::move(e));
    };
    link(high);
    link(other);
    link(high);
    EXPECT_EQ(RemoveDuplicateEntries(d), 1);
    EXPECT_EQ(d.GetEntryCount(), 2);
    EXPECT_EQ(RemoveDuplicateEntries(d), 0);
}

// The refusal comes before anything is shown, so the list of titles stays empty and both entries
// of the same kind remain unmerged.
TEST(CleanUp, ReferencedDictionariesAreRefusedUntouched)
{
    CDictionary d;
    d.secondFormat = 1;
    add(d, "big", {{"large", 21}, {"huge", 21}});
    RecordingProgress progress;
    const CleanUpResult r = CleanUpDictionary(d, {}, progress);
    EXPECT_EQ(r.outcome, CleanUpResult::Refused);
    EXPECT_FALSE(r.modified());
    EXPECT_EQ(CleanUpStatusText(r), QStringLiteral("Referenced dictionary - operation forbidden"));
    EXPECT_EQ(d.GetEntryCount(), 2);
    EXPECT_TRUE(progress.titles.empty());
}

TEST(CleanUp, QuickCleanUpMergesEntriesOfOneKind)
{
    CDictionary d;
    add(d, "big", {{"large", 21}, {"huge, large", 21}, {"grow", 37}});
    add(d, "cat", {{"", 21}});   // a new head word before its first words
    add(d, "dog", {{"hound", 21}});
    add(d, "a", {{"", 21}});     // alone in its bucket: not rebuilt
    RecordingProgress progress;
    const CleanUpResult r = CleanUpDictionary(d, {}, progress);
    EXPECT_EQ(r.outcome, CleanUpResult::Done);
    // The two entries of kind 21 become one, with the repeated "large" written once; "grow" is of
    // another kind and stays by itself.
    EXPECT_EQ(entriesOf(d, "big"), (std::vector<Entry>{{"large, huge", 21}, {"grow", 37}}));
    EXPECT_TRUE(entriesOf(d, "cat").empty());
    EXPECT_EQ(entriesOf(d, "dog"), (std::vector<Entry>{{"hound", 21}}));
    EXPECT_EQ(entriesOf(d, "a").size(), 1u);
    // One entry was merged away under "big" and the empty one of "cat" was dropped. The empty
    // entry of "a" is not counted, as the range starts at bucket 2.
    EXPECT_EQ(r.removed, 2);
    EXPECT_EQ(CleanUpStatusText(r), QStringLiteral("Removed items 2"));
    EXPECT_EQ(progress.titles,
              (std::vector<QString>{"caption Quick Clean Up", "Merging entries and removing duplicates", "range 2-16",
                                   "Normal Clean up"}));
    EXPECT_EQ(progress.cloud, (QStringList{"15/16", "Removed", "2", "entries"}));
}

TEST(CleanUp, ContentCleanUpDropsOddWordsAndSplitsManWomanForms)
{
    CDictionary d;
    add(d, "chair", {{"chairman/woman, 2nd, (noun), Blackberry, blackberry", 21}});
    add(d, "junk", {{"a:b, x[1]", 21}});
    RecordingProgress progress;
    // The three options are, in order, the content clean-up, the lexicon and the main thesaurus.
    const CleanUpResult r = CleanUpDictionary(d, {true, false, false}, progress);
    EXPECT_EQ(r.outcome, CleanUpResult::Done);
    const auto chair = entriesOf(d, "chair");
    ASSERT_EQ(chair.size(), 1u);
    CWordList words;
    words.AddCommaSeparated(chair[0].text);
    // Compared as sets, so the order in which the clean-up writes the words back does not matter.
    EXPECT_EQ(std::set<std::string>(words.Words().begin(), words.Words().end()),
              (std::set<std::string>{"chairman", "chairwoman", "blackberry"}));
    EXPECT_TRUE(entriesOf(d, "junk").empty());   // every word dropped: the entry goes
    // The five that do not survive are "2nd", "(noun)", the capitalised "Blackberry", "a:b" and
    // "x[1]".
    EXPECT_EQ(r.droppedWords, 5);
    EXPECT_EQ(progress.titles[3], QStringLiteral("Special Content Cleanup"));
    // The number shown is that of the regrouping alone, so it is 0 although the entry of "junk"
    // went in the content pass before it.
    EXPECT_EQ(progress.cloud, (QStringList{"15/16", "Removed", "0", "entries"}));
}

TEST(CleanUp, CancelAndStop)
{
    // "big" lies in bucket 3 and "dear" in bucket 4, each with two entries that a full regrouping
    // would merge. The "2nd" under "dear" tells whether the content pass got as far as bucket 4.
    const auto sample = [](CDictionary& d) {
        add(d, "big", {{"large", 21}, {"huge", 21}});
        add(d, "dear", {{"darling, 2nd", 21}, {"costly", 21}});
    };
    {   // "Cancel" at the question changes nothing
        CDictionary d;
        sample(d);
        RecordingProgress progress;
        progress.start = false;
        const CleanUpResult r = CleanUpDictionary(d, {true, false, false}, progress);
        EXPECT_EQ(r.outcome, CleanUpResult::Cancelled);
        EXPECT_FALSE(r.modified());
        EXPECT_EQ(d.GetEntryCount(), 4);
    }
    {   // "Stop" during the content clean-up: buckets done so far stay cleaned, no regrouping
        CDictionary d;
        sample(d);
        RecordingProgress progress;
        progress.stopAfterPumps = 4;   // during the bucket of three letters
        const CleanUpResult r = CleanUpDictionary(d, {true, false, false}, progress);
        EXPECT_EQ(r.outcome, CleanUpResult::Aborted);
        EXPECT_TRUE(r.modified());
        EXPECT_EQ(CleanUpStatusText(r), QStringLiteral("Aborted"));
        // Still two entries, because merging belongs to the regrouping, which does not run after a
        // stop in the content pass.
        EXPECT_EQ(entriesOf(d, "big").size(), 2u);
        EXPECT_EQ(entriesOf(d, "dear"), (std::vector<Entry>{{"darling, 2nd", 21}, {"costly", 21}}));
    }
    {   // "Stop" during the regrouping shortens it; the rest still runs
        CDictionary d;
        sample(d);
        addPicture(d);
        RecordingProgress progress;
        // The same count as above, but without the content pass the fourth pump falls in the
        // regrouping. "big" is merged by then, "dear" is not, and the outcome is Done instead of
        // Aborted.
        progress.stopAfterPumps = 4;
        const CleanUpResult r = CleanUpDictionary(d, {}, progress);
        EXPECT_EQ(r.outcome, CleanUpResult::Done);
        EXPECT_EQ(r.removed, 1);
        EXPECT_EQ(entriesOf(d, "dear").size(), 2u);
        EXPECT_EQ(r.images, 1);
    }
}

TEST(CleanUp, StrandedPicturesGoExceptInTheMainThesaurus)
{
    for (bool main : {false, true}) {
        CDictionary d;
        add(d, "big", {{"large", 21}});
        addPicture(d);   // picture 1: shown by an entry
        addPicture(d);   // picture 2: stranded
        d.wordStore.AddEntry("big", "<#IMG:1>", 3, 0, 104);
        RecordingProgress progress;
        const CleanUpResult r = CleanUpDictionary(d, {false, false, main}, progress);
        // For the main thesaurus even the picture without a reference stays, and the status text
        // then leaves out its part about images.
        EXPECT_EQ(r.images, main ? 0 : 1);
        EXPECT_EQ(d.images.m_entries.size(), main ? 2u : 1u);
        EXPECT_EQ(CleanUpStatusText(r), main ? QStringLiteral("Removed items 0")
                                             : QStringLiteral("Removed items 0, stranded images 1"));
    }
}

// The flags of a lexicon word give the number of its tags, which has room for five: 0 and 9 are
// out of range and become 1, while 3 stays. The nine bytes match the three words of three letters,
// and the words can still be looked up once their texts are empty.
TEST(CleanUp, LexiconRepairsFlagsAndClearsTexts)
{
    CDictionary d;
    const uint8_t tags[5] = {21};
    d.wordStore.AddTaggedWord("run", 0, 0, tags);
    d.wordStore.AddTaggedWord("cat", 0, 3, tags);
    d.wordStore.AddTaggedWord("dog", 0, 9, tags);
    RecordingProgress progress;
    const CleanUpResult r = CleanUpDictionary(d, {false, true, false}, progress);
    EXPECT_EQ(r.outcome, CleanUpResult::Lexicon);
    EXPECT_EQ(r.bytes, 9);
    EXPECT_EQ(CleanUpStatusText(r), QStringLiteral("Removed 9 bytes"));
    for (const char* w : {"run", "cat", "dog"}) {
        const DictionaryEntry* e = d.wordStore.Lookup(w);
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->text.IsEmpty());
        EXPECT_EQ(e->flags, std::string(w) == "cat" ? 3u : 1u) << w;
    }
    EXPECT_TRUE(progress.titles.empty());
}

TEST(CountVocabulary, CountsDistinctWordsAndDrawsTheBuckets)
{
    CDictionary d;
    add(d, "big", {{"large, huge", 21}});
    const VocabularyCount c = CountDictionaryVocabulary(d);
    // "large" and "huge" are the unique words; the head word "big" is not one of them.
    EXPECT_EQ(c.unique, 2);
    EXPECT_EQ(c.total, 3);
    EXPECT_EQ(c.entries, 1);
    const auto nodes = VocabularyGraph(c);
    // Three summary nodes come first, then one for each word length from 2 to 15. The node for a
    // length therefore stands at that length plus 1: W3 at 4 and W15 at 16.
    ASSERT_EQ(nodes.size(), 17u);
    EXPECT_EQ(nodes[0], (GraphNodeSpec{GraphNodeSpec::Root, "2 unique words", 0xC5E7FB, 0}));
    EXPECT_EQ(nodes[1], (GraphNodeSpec{GraphNodeSpec::Node, "1 headwords", 0xFFD8AF, 0}));
    EXPECT_EQ(nodes[2], (GraphNodeSpec{GraphNodeSpec::Shaded, "0.000 Million entries", 0x993E25, 0}));
    EXPECT_EQ(nodes[3], (GraphNodeSpec{GraphNodeSpec::Node, "W2:0", 0xC2EFFF, 0}));
    EXPECT_EQ(nodes[4].text, QStringLiteral("W3:1"));
    EXPECT_EQ(nodes[16], (GraphNodeSpec{GraphNodeSpec::Node, "W15:0", 0xE1C2FF, 0}));

    // Words are told apart with case.
    CDictionary cased;
    add(cased, "big", {{"Large, large", 21}, {"large", 16}});
    // "Large" and "large" make two; the second "large" adds nothing, though it stands in an entry
    // of another kind.
    EXPECT_EQ(CountDictionaryVocabulary(cased).unique, 2);
}

// "<#IMG:12>" must not keep picture 1 or 2 just because its number begins or ends with their
// digits, and "<#IMG:2" has no closing bracket and so is no reference. In "<#IMG:<#IMG:3>" the
// search has to go on past the broken start to find the reference to 3. Pictures 1 and 2 go, and
// picture 3 keeps its number.
TEST(CleanUp, APictureStaysOnlyForItsOwnReference)
{
    CDictionary d;
    for (int i = 0; i < 3; ++i) addPicture(d);   // pictures 1, 2, 3
    add(d, "big", {{"<#IMG:12>, <#IMG:<#IMG:3>", 104}, {"<#IMG:2", 104}});
    NullProgress quiet;
    EXPECT_EQ(CleanUpDictionary(d, {}, quiet).images, 2);
    ASSERT_EQ(d.images.m_entries.size(), 1u);
    EXPECT_EQ(d.images.m_entries[0]->m_nId, 3);
}
