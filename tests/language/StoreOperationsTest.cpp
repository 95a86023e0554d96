/*
 * Runs the bulk operations of word buckets and stores on small sets built in memory, from merging
 * and subtracting to cleaning and counting. Many results are compared through one string that
 * texts() builds, so order, first tag and text are checked together. The expected strings rest on
 * two ordering rules: different words follow their hashes, and a new entry goes before its equals.
 */
#include "language/PosLexicon.h"
#include "language/WordStore.h"

namespace {
std::string texts(const CWordBucket& b)
{
    std::string s;
    for (int i = 0; i < b.GetSize(); ++i)
        s += std::to_string(b.GetAt(i)->tags[0]) + "'" + b.GetAt(i)->GetText() + "' ";
    return s;
}
// Entries added in the order given read back in that order (each insert goes before its equals).
void addRun(CWordBucket& b, const std::string& word, std::initializer_list<std::pair<uint8_t, const char*>> run)
{
    std::vector<std::pair<uint8_t, const char*>> v(run);
    for (auto it = v.rbegin(); it != v.rend(); ++it) b.AddEntry(word, it->second, 3, 1, it->first);
}
} // namespace

TEST(StoreOperations, MergeByKindPlainAndSorted)
{
    CWordBucket plain, sorted;
    for (CWordBucket* b : {&plain, &sorted}) {
        addRun(*b, "big", {{21, "big, large"}, {21, "large, huge"}, {37, "run"}, {7, "odd"}});
        addRun(*b, "cat", {{21, "tom"}, {21, ""}});
    }
    // Six entries become four: the two of big under tag 21 join with large kept once, and the
    // empty text of cat adds nothing to tom. Tag 7 comes back as 0.
    EXPECT_EQ(plain.MergeEntriesByKind(), 2);
    EXPECT_EQ(sorted.MergeEntriesByKindSorted(), 2);
    // One of these two strings is empty: the entry of cat stands before or after those of big, as
    // the hashes fall.
    const std::string catFirst = HashWord("cat") < HashWord("big") ? "21'tom' " : "";
    const std::string catLast = catFirst.empty() ? "21'tom' " : "";
    EXPECT_EQ(texts(plain), catFirst + "21'big, large, huge' 37'run' 0'odd' " + catLast);
    // large, found in both texts, moves ahead of big and huge.
    EXPECT_EQ(texts(sorted), catFirst + "21'large, big, huge' 37'run' 0'odd' " + catLast);
    CWordBucket one;
    one.AddEntry("x", "a, a", 1, 1, 7);
    EXPECT_EQ(one.MergeEntriesByKind(), 0);
    EXPECT_EQ(texts(one), "7'a, a' ");
}

TEST(StoreOperations, SubtractDuplicatesMissingAndMerge)
{
    CWordBucket a, b;
    a.AddEntry("cat", "kitty, tom", 3, 1, 21);
    a.AddEntry("dog", "hound", 3, 1, 21);
    b.AddEntry("cat", "feline, Kitty", 3, 1, 21);
    b.AddEntry("dog", "hound", 3, 1, 21);
    // kitty goes although b writes Kitty; hound was the whole text of dog, so that entry goes too.
    EXPECT_EQ(a.SubtractBucket(b), 2);
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetEntryText("cat"), "tom");

    CWordBucket d;
    d.AddEntry("cat", "tom", 3, 1, 21);
    d.AddEntry("cat", "tom", 3, 2, 21);
    d.AddEntry("cat", "tom", 3, 1, 21);
    d.AddEntry("cat", "tom", 3, 1, 37);   // tags are not compared
    // The fourth argument does tell entries apart: the one added with 2 stays, and the three with
    // 1 shrink to one.
    EXPECT_EQ(d.RemoveDuplicates(), 2);
    EXPECT_EQ(d.GetSize(), 2);

    CWordBucket src, dst;
    addRun(src, "cat", {{21, "first"}, {37, "second"}});
    src.AddEntry("dog", "hound", 3, 1, 21);
    dst.AddEntry("dog", "mutt", 3, 1, 21);
    dst.AddMissingEntries(src);
    EXPECT_EQ(dst.GetSize(), 2);
    EXPECT_EQ(dst.GetEntryText("cat"), "first");
    EXPECT_EQ(dst.GetEntryText("dog"), "mutt");
    EXPECT_EQ(dst.MergeBucket(src, false), 2);   // second of cat, dog's hound
    EXPECT_EQ(dst.MergeBucket(src, true), 0);
    EXPECT_EQ(dst.ContainsEntry(nullptr), 0);

    CWordBucket copy;
    copy.AddEntry("cat", "old", 3, 1, 21);
    EXPECT_EQ(copy.CopyWordFrom(src, "cat"), 2);
    EXPECT_EQ(texts(copy), "21'first' 37'second' ");
    EXPECT_EQ(copy.CopyWordFrom(src, "emu"), 0);
    EXPECT_EQ(copy.RemoveWord("cat"), 2);
    EXPECT_EQ(copy.RemoveWord("cat"), 0);
}

TEST(StoreOperations, DeepClean)
{
    CWordBucket b;
    addRun(b, "light", {{21, "light, lamp"}, {16, "light, pale, bright"}, {100, "lamp, glow"}});
    int index = 0;
    // lamp leaves the third text because the first has it. The index is passed by reference and
    // moves past all three entries of light.
    EXPECT_EQ(b.DeepCleanEntryAt(index, false, true), 2);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(texts(b), "21'lamp' 16'light, pale, bright' 100'glow' ");
    index = 0;
    EXPECT_EQ(b.DeepCleanEntryAt(index, false, true), 0);   // marked: skipped
    EXPECT_EQ(index, 3);

    CWordStore s;
    s.AddEntry("light", "bright, light", 5, 1, 16);
    s.AddEntry("light", "light, lamp", 5, 1, 21);
    s.AddEntry("light", "lamp", 5, 1, 21);
    // The entry added last is read first, so lamp leads the merged text; light, now under tag 21,
    // leaves the tag 16 text.
    EXPECT_EQ(s.DeepCleanWordByKind("light", 21, true, false, false), 2);
    EXPECT_EQ(texts(*s.GetBucket(5)), "21'lamp, light' 16'bright' ");
    EXPECT_EQ(s.DeepCleanWordByKind("light", 100, true, false, false), 0);
    EXPECT_EQ(s.HasRepeatedKind("light"), 0);
    s.AddEntry("light", "x", 5, 1, 16);
    EXPECT_EQ(s.HasRepeatedKind("light"), 1);
}

TEST(StoreOperations, CleanUpCountsAndFlags)
{
    CWordBucket b;
    b.AddEntry("w", std::string("Blackberry, blackberry, 3D, a/b, chairman/woman, ") + std::string(26, 'x') + ", "
                    + std::string(25, 'y'), 1, 1, 0);
    // Blackberry, 3D, a/b and the 26 letters go, while 25 letters stay. chairman/woman becomes
    // chairwoman in its place, with chairman added at the end.
    EXPECT_EQ(b.CleanUpTexts(), 4);
    EXPECT_EQ(b.GetAt(0)->GetText(), "blackberry, chairwoman, " + std::string(25, 'y') + ", chairman");

    CWordStore s;
    // Starts at -1 so that the 0 below proves the argument is written for an empty store too.
    int total = -1;
    EXPECT_EQ(s.CountVocabulary(total), 0);
    EXPECT_EQ(total, 0);
    s.AddEntry("word", "a, b, a", 4, 9, 0);
    s.AddEntry("other", "", 5, 0, 0);
    EXPECT_EQ(s.CountVocabulary(total), 2);
    EXPECT_EQ(total, 4);
    s.ResetInvalidFlags();
    EXPECT_EQ(s.FindEntry("word")->flags, 1u);
    EXPECT_EQ(s.FindEntry("other")->flags, 1u);
    s.AddEntry("long", "thethethethethe", 4, 1, 0);
    EXPECT_EQ(s.AnyTextContains("ethet"), 1);
    // The result counts the characters cleared: 7 in "a, b, a" and 15 in the long text.
    EXPECT_EQ(s.ClearAllTexts(), 7 + 15);
    EXPECT_EQ(s.AnyTextContains("a"), 0);

    CWordBucket j;
    j.AddEntry("a", "low", 1, 1, 0);
    j.AddEntry("b", "high", 1, 5, 0);
    j.AddEntry("c", "high", 1, 2, 0);
    EXPECT_EQ(j.JoinTextsByCount(), "high, low");
}

TEST(StoreOperations, LexiconQueriesLeaveTheStoreCursorAlone)
{
    CPosLexicon lx(false);
    const uint8_t tags[5] = {21, 0, 0, 0, 0};
    lx.m_Words.AddTaggedWord("cat", 0, 1, tags);
    lx.m_Words.AddTaggedWord("cat", 0, 1, tags);
    lx.m_Words.AddTaggedWord("dog", 0, 1, tags);
    // Opens a search on the first of the two cat entries. The queries below must not move it, or
    // FindNextEntry would no longer go on to the second one.
    ASSERT_TRUE(lx.m_Words.FindEntry("cat"));
    int first = 0;
    lx.DescribeWordTags("dog", first);
    lx.GetBaseForm("dogs");
    lx.GetSpellingSuggestions("dgo", true);
    EXPECT_TRUE(lx.m_Words.FindNextEntry());   // still the second entry of cat
}
