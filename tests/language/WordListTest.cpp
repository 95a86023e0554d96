/*
 * Checks the word list, an ordered list of words with a count each, from its file format to its
 * sorting, counting and text conversions. Most tests build a list with make(), change it and
 * compare the string from dump(), which shows words, counts and order at once. Counting relies on
 * an index of first places, so several tests change the list in between and count again. Loading
 * replaces the list only when the file is read whole.
 */
#include <cstdio>
#include <functional>

#include "LangTestUtil.h"
#include "language/WordList.h"
#include <QCoreApplication>

#include "platform/Archive.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

using namespace langtest;

namespace {
// Add appends without looking for repeats, so the list has exactly the items given, in their
// order.
CWordList make(std::initializer_list<std::pair<const char*, uint32_t>> items)
{
    CWordList l;
    for (const auto& [w, c] : items) l.Add(w, c);
    return l;
}
std::string dump(const CWordList& l)
{
    std::string s;
    for (int i = 0; i < l.GetSize(); ++i) s += l.GetWord(i) + ":" + std::to_string(l.GetCount(i)) + " ";
    return s;
}
} // namespace

TEST(WordList, GoldenBlockAndFileRoundTrip)
{
    // The number of entries comes first, then each word with its count, then an end byte. The
    // largest count must read back as 4294967295 and not as a negative number.
    const std::string block = le32(2) + str8("red") + le32(3) + str8("Blue") + le32(0xFFFFFFFF) + u8(0);
    tw::ArchiveReader ar(block);
    CWordList l;
    l.Read(ar);
    EXPECT_EQ(dump(l), "red:3 Blue:4294967295 ");
    tw::ArchiveWriter w;
    l.Write(w);
    EXPECT_EQ(w.data(), block);

    twtest::TempDir dir;
    ASSERT_EQ(l.SaveToFile(dir.file("x.wrd")), 1);
    EXPECT_EQ(twtest::readFile(dir.file("x.wrd")), block);
    // End mark with another value still loads; n = 0 empties the list.
    CWordList other = make({{"old", 1}});
    ASSERT_EQ(other.LoadFromFile(dir.write("y.wrd", block.substr(0, block.size() - 1) + u8(7))), 1);
    EXPECT_EQ(dump(other), "red:3 Blue:4294967295 ");
    ASSERT_EQ(other.LoadFromFile(dir.write("z.wrd", le32(0) + u8(0))), 1);
    EXPECT_EQ(other.GetSize(), 0);
    // A damaged file or a wrong count leaves the list as it was.
    CWordList kept = make({{"keep", 2}});
    // Nine bytes end inside the first entry; the next file claims 0x10000000 entries with a single
    // byte behind them.
    EXPECT_EQ(kept.LoadFromFile(dir.write("bad.wrd", block.substr(0, 9))), 0);
    EXPECT_EQ(kept.LoadFromFile(dir.write("huge.wrd", le32(0x10000000) + u8(0))), 0);
    EXPECT_EQ(kept.LoadFromFile(dir.file("missing.wrd")), 0);
    EXPECT_EQ(dump(kept), "keep:2 ");
    EXPECT_EQ(kept.SaveToFile(dir.file("no/such/folder/k.wrd")), 0);
}

// A list file whose reads fail leaves the list as it was, is said once, and
// no save writes over it until it is read whole again.
TEST(WordList, AFileWhoseReadsFailKeepsTheListAndIsNotWrittenOver)
{
    twtest::TempDir dir;
    const CWordList onDisk = make({{"alpha", 1}, {"beta", 2}});
    const QString path = dir.file("nosearch.wrd");
    ASSERT_EQ(onDisk.SaveToFile(path), 1);
    const std::string bytes = twtest::readFile(path);
    CWordList kept = make({{"keep", 1}});
    {
        const twtest::FailingReads failing(path);
        twtest::MessageBoxRecorder boxes;
        EXPECT_EQ(kept.LoadFromFile(path), 0);
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("nosearch.wrd")) << boxes.lastText().toStdString();
    }
    EXPECT_EQ(dump(kept), "keep:1 ");
    // The failing reads ended with the block above, so it is the remembered failure that stops
    // this save.
    EXPECT_EQ(kept.SaveToFile(path), 0);
    EXPECT_EQ(twtest::readFile(path), bytes);
    ASSERT_EQ(kept.LoadFromFile(path), 1);   // read whole: the file is the list's again
    EXPECT_EQ(dump(kept), "alpha:1 beta:2 ");
    EXPECT_EQ(kept.SaveToFile(path), 1);
}

TEST(WordList, AddingCountingAndRemoving)
{
    CWordList l;
    l.AddOrCount("Word");
    l.AddOrCount("word");
    l.AddOrCount("Word");
    EXPECT_EQ(dump(l), "Word:2 word:1 ");
    CWordList n;
    // The first spelling stays and takes the counts of the others.
    n.AddOrCountNoCase("Word");
    n.AddOrCountNoCase("word");
    EXPECT_EQ(dump(n), "Word:2 ");
    // Only a word new to the list goes to the front; one already there is counted where it stands.
    l.AddOrCountFront("new");
    l.AddOrCountFront("word");
    EXPECT_EQ(dump(l), "new:1 Word:2 word:2 ");
    l.AddOrCount("new");               // the index follows the insertion at the front
    EXPECT_EQ(l.GetCount(0), 2u);
    // A word already present keeps its count, so the 9 reaches only other.
    l.AddUnique("word", 9);
    l.AddUniqueNoCase("NEW", 9);
    l.AddUnique("other", 9);
    EXPECT_EQ(dump(l), "new:2 Word:2 word:2 other:9 ");

    CWordList p;
    // The lower-case spelling replaces a capitalised one in place, and a later capitalised one
    // does not bring it back. Empty words are ignored.
    p.AddPreferLowerCase("Paris");
    p.AddPreferLowerCase("paris");
    p.AddPreferLowerCase("PARIS");
    p.AddPreferLowerCase("");
    EXPECT_EQ(dump(p), "paris:0 ");

    CWordList r = make({{"apple", 1}, {"Book", 2}, {"boat", 3}});
    // Book goes as the first match; boat fits the prefix too but stays.
    EXPECT_EQ(r.RemoveFirstWithPrefixNoCase("bo"), 1);
    EXPECT_EQ(dump(r), "apple:1 boat:3 ");
    EXPECT_EQ(r.RemoveNoCase("BOAT"), 1);
    EXPECT_EQ(r.RemoveNoCase("boat"), 0);
    EXPECT_EQ(make({{"apple", 1}}).RemoveFirstWithPrefixNoCase("bo"), 0);
    r.AddOrCount("apple");             // counting still finds words after removals
    EXPECT_EQ(dump(r), "apple:2 ");
}

TEST(WordList, CountingALongListFindsTheFirstPlaceOfEachWord)
{
    // Plain appends may repeat a word: counting goes to its first place, through
    // the index's growth, a copy, and a change that rebuilds it.
    CWordList l;
    l.Add("twin", 1);
    l.Add("twin", 5);
    // Word w0 lands at place 2, after the two twins, so word number i stands at 2 + i in the
    // checks below.
    for (int i = 0; i < 5000; ++i)
        l.AddOrCount("w" + std::to_string(i));
    l.AddOrCount("twin");
    EXPECT_EQ(l.GetCount(0), 2u);
    EXPECT_EQ(l.GetCount(1), 5u);
    CWordList copy = l;
    // Steps of seven down from 4999 count that word again but skip 4998, which gives the 2 and the
    // 1 below. Each word is found, so the size stays 2 + 5000.
    for (int i = 4999; i >= 0; i -= 7)
        copy.AddOrCount("w" + std::to_string(i));
    EXPECT_EQ(copy.GetSize(), 5002);
    EXPECT_EQ(copy.GetCount(2 + 4999), 2u);
    EXPECT_EQ(copy.GetCount(2 + 4998), 1u);
    EXPECT_EQ(l.GetCount(2 + 4999), 1u) << "the copy counts apart";
    // This makes a third twin at place 2, but the first is still at place 0 and goes from 2 to 3.
    copy.SetWord(2, "twin");           // changed in place: the index is rebuilt
    copy.AddOrCount("twin");
    EXPECT_EQ(copy.GetCount(0), 3u);
    // With the first twin gone, the one with count 5 moves to place 0 and is counted to 6.
    copy.RemoveAt(0);
    copy.AddOrCount("twin");
    EXPECT_EQ(copy.GetCount(0), 6u);
    EXPECT_EQ(copy.GetSize(), 5001);
}

TEST(WordList, SortsAndSortedSearch)
{
    CWordList l = make({{"a", 1}, {"b", 3}, {"c", 1}, {"d", 3}, {"e", 2}});
    l.SortByCount();
    EXPECT_EQ(dump(l), "b:3 d:3 e:2 a:1 c:1 ");
    CWordList q = make({{"a", 1}, {"b", 3}, {"c", 1}, {"d", 3}, {"e", 2}});
    q.QuickSortByCount();
    for (int i = 0; i < q.GetSize(); ++i) EXPECT_EQ(q.GetCount(i), l.GetCount(i));
    // Equal counts keep their input order.
    EXPECT_EQ(dump(q), "b:3 d:3 e:2 a:1 c:1 ");
    CWordList len = make({{"ccc", 1}, {"a", 2}, {"bb", 3}, {"d", 4}});
    len.SortByLength();
    EXPECT_EQ(dump(len), "a:2 d:4 bb:3 ccc:1 ");

    CWordList s = make({{"pear", 1}, {"Apple", 2}, {"banana", 3}, {"apricot", 4}});
    s.SortNoCase();
    EXPECT_EQ(dump(s), "Apple:2 apricot:4 banana:3 pear:1 ");
    // The search ignores case and is used on a list that SortNoCase has put in order; a missing
    // word or an empty list gives -1.
    EXPECT_EQ(s.FindSortedNoCase("APPLE"), 0);
    EXPECT_EQ(s.FindSortedNoCase("pear"), 3);
    EXPECT_EQ(s.FindSortedNoCase("kiwi"), -1);
    EXPECT_EQ(CWordList().FindSortedNoCase("x"), -1);
}

TEST(WordList, QuickOrderingsHoldOnListsOfEveryShape)
{
    // The shapes that slowed a first-entry quicksort down to O(n^2): a book's
    // index where most words occur once, lists already in order or reversed.
    // Each ordering keeps equal keys in their input order.
    const int n = 40000;
    const struct { const char* shape; std::function<uint32_t(int)> count; } shapes[] = {
        {"all equal", [](int) { return 1u; }},
        {"mostly ones", [](int i) { return i % 97 == 0 ? uint32_t(i % 13 + 2) : 1u; }},
        {"ascending", [](int i) { return uint32_t(i); }},
        {"descending", [n](int i) { return uint32_t(n - i); }},
    };
    for (const auto& sh : shapes) {
        CWordList byCount, byName;
        for (int i = 0; i < n; ++i) {
            char name[16];
            // The name is always seven characters, a w and six digits, so substr(7) below gets the
            // input place back: count 1 at place 42 gives w00000142, and its tail is 42. The
            // remainder by 1000 makes names repeat in the rising and falling shapes, as at places
            // 5 and 1005.
            std::snprintf(name, sizeof name, "w%06d", sh.count(i) % 1000);   // sorted and reversed names alike
            byCount.Add(name + std::to_string(i), sh.count(i));
            // Here the count holds the input place, which shows whether equal names kept their
            // order.
            byName.Add(name, uint32_t(i));
        }
        byCount.QuickSortByCount();
        byName.SortNoCase();
        for (int i = 1; i < n; ++i) {
            // ASSERT ends the test at the first wrong pair instead of reporting thousands of them.
            ASSERT_GE(byCount.GetCount(i - 1), byCount.GetCount(i)) << sh.shape << " at " << i;
            if (byCount.GetCount(i - 1) == byCount.GetCount(i))
                ASSERT_LT(std::stoi(byCount.GetWord(i - 1).substr(7)), std::stoi(byCount.GetWord(i).substr(7)))
                    << sh.shape << " at " << i;
            ASSERT_LE(lang::CompareNoCase(byName.GetWord(i - 1), byName.GetWord(i)), 0) << sh.shape << " at " << i;
            if (byName.GetWord(i - 1) == byName.GetWord(i))
                ASSERT_LT(byName.GetCount(i - 1), byName.GetCount(i)) << sh.shape << " at " << i;
        }
    }
}

TEST(WordList, ShuffleDrawsFromTheProgramGenerator)
{
    // Static, so that the lambda can read it without a capture.
    static uint32_t draw;
    lang::SetRandomSource([] { return draw; });
    struct Case { uint32_t draw; const char* result; };
    // The two draws lie on either side of the middle of the 32-bit range: the lower one swaps the
    // two entries, the upper one leaves them.
    for (const Case c : {Case{0x7FFFFFFF, "y:2 x:1 "}, Case{0x80000000, "x:1 y:2 "}}) {
        draw = c.draw;
        CWordList l = make({{"x", 1}, {"y", 2}});
        l.Shuffle();
        EXPECT_EQ(dump(l), c.result);
    }
    // Takes the test's source away again, so that later shuffles do not depend on draw.
    lang::SetRandomSource(nullptr);
}

TEST(WordListConversions, SplittersAndJoiners)
{
    CWordList l;
    // Parts are trimmed and empty ones dropped, so stray commas add nothing.
    l.AddCommaSeparated(" red , green,,blue ,");
    l.AddCommaSeparated(" , ");
    EXPECT_EQ(dump(l), "red:0 green:0 blue:0 ");
    EXPECT_EQ(l.JoinComma(), "red, green, blue");
    EXPECT_EQ(l.JoinCommaFirst(2), "red, green");
    EXPECT_EQ(l.JoinCommaFirst(0), "");
    EXPECT_EQ(l.JoinCommaExcept("green"), "red, blue");
    EXPECT_EQ(l.JoinLines(), "red\r\ngreen\r\nblue\r\n");
    // These joiners run backwards, which suits the lists AddLastWords builds with the last word
    // first. JoinLastTwo therefore takes places 1 and 0, here green and red.
    EXPECT_EQ(l.JoinSpaced(), "blue green red");
    EXPECT_EQ(l.JoinLastTwo(), "green red");
    // Everything but place 0 goes into the brackets; a single word gets none.
    EXPECT_EQ(make({{"w0", 0}, {"w1", 0}, {"w2", 0}}).JoinReversedBracketed(), "[w2 w1] w0");
    EXPECT_EQ(make({{"w0", 0}, {"w1", 0}}).JoinReversedBracketed(), "[w1] w0");
    EXPECT_EQ(make({{"w0", 0}}).JoinReversedBracketed(), "w0");
    EXPECT_EQ(CWordList().JoinComma(), "");
    EXPECT_EQ(CWordList().JoinLines(), "");

    CWordList c;
    // The result counts the parts read, the repeated a included, while the list grows by two.
    EXPECT_EQ(c.AddOrCountCommaSeparated("a, b, a"), 3);
    EXPECT_EQ(dump(c), "a:2 b:1 ");
    c.AddSpaceSeparated("x  y");
    EXPECT_EQ(dump(c), "a:2 b:1 x:0 y:0 ");
}

TEST(WordListConversions, EditsFiltersAndCollectors)
{
    CWordList l = make({{"Paris", 1}, {"1990s", 2}, {"-ish", 3}, {"paris", 4}, {"", 5}, {"up-to", 8},
                        {"Caf\xCC", 10}, {"x\xCC", 11}, {"caf\xCC", 12}, {"\xCC", 13}});
    // The first character decides: a digit, a hyphen or the byte CC there removes the entry as a
    // capital does. The empty word stays, and so does a CC further on.
    l.RemoveCapitalised();
    EXPECT_EQ(dump(l), "paris:4 :5 up-to:8 x\xCC:11 caf\xCC:12 ");
    l.RemoveHyphenated();
    l.RemoveMisencoded();
    EXPECT_EQ(dump(l), "paris:4 :5 ");
    l.RemoveShortWords();
    EXPECT_EQ(dump(l), "paris:4 ");
    l.RemoveContaining("ar");
    EXPECT_EQ(l.GetSize(), 0);
    CWordList multi = make({{" a b", 1}, {"a b", 2}, {"ab", 3}, {"-ab", 4}});
    // A space or hyphen at the very start does not count, so " a b" and "-ab" stay while "a b"
    // goes.
    multi.RemoveMultiWord();
    multi.RemoveHyphenated();
    EXPECT_EQ(dump(multi), " a b:1 ab:3 -ab:4 ");
    CWordList lng = make({{std::string(24, 'x').c_str(), 1}, {std::string(25, 'x').c_str(), 2}});
    lng.RemoveLongWords();
    EXPECT_EQ(lng.GetSize(), 1);

    CWordList e = make({{"banana", 1}, {"anagram", 2}, {" pad ", 3}});
    e.ReplacePrefix("an", "AN");
    EXPECT_EQ(dump(e), "banana:1 ANagram:2  pad :3 ");
    // Each occurrence is replaced, with case respected: banana gives b--a and ANagram stays.
    e.ReplaceInAll("an", "-");
    e.TrimAll();
    EXPECT_EQ(dump(e), "b--a:1 ANagram:2 pad:3 ");

    CWordList last;
    // Words are taken from the end back to the sentence mark, so He and said are left out although
    // ten were allowed.
    last.AddLastWords("He said. the big red dog", 10);
    EXPECT_EQ(dump(last), "dog:1 red:1 big:1 the:1 ");
    EXPECT_EQ(last.JoinSpaced(), "the big red dog");
    CWordList three;
    three.AddLastWords("x a big dog  ", 3);
    EXPECT_EQ(dump(three), "dog:1 big:1 ");
    CWordList all;
    all.AddLastWords("The Cat", 5);
    EXPECT_EQ(dump(all), "cat:1 the:1 ");

    CWordList m = make({{"chairman/woman", 1}, {"actor/actress", 1}, {"actor / actress", 1}, {"/woman", 1}, {"/x", 1}});
    // The first form replaces the entry in its place and the second goes to the end of the list.
    // Nothing is trimmed, so "actor / actress" leaves a space before actress. An entry that begins
    // with the slash has no first form and stays.
    ExpandManWomanForms(m);
    EXPECT_EQ(dump(m), "chairwoman:1 actor:1 actor:1 /woman:1 /x:1 chairman:1 actress:1  actress:1 ");

    CWordList s = make({{"x", 0}, {"cat", 0}});
    EXPECT_EQ(s.TextContainsSpacedWord("a cat sat"), 1);
    // The word needs a space on both sides, so cat at the start of the text is missed. The single
    // letter x is not matched even between spaces.
    EXPECT_EQ(s.TextContainsSpacedWord("cat sat"), 0);
    EXPECT_EQ(s.TextContainsSpacedWord("a x b"), 0);
}
