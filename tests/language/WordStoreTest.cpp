/*
 * Checks the word hash, the buckets that hold entries, and the store that spreads words over its
 * buckets by length. The tests go from the bare hash through adding, finding, counting and
 * following links to the binary form of a bucket and of a whole store. FindEntry and FindNextEntry
 * work as a pair through a position kept in the store, while FindFirst and FindNext keep it in the
 * caller's cursor. Expected blocks are put together byte by byte, so the file layout is pinned
 * down too.
 */
#include "LangTestUtil.h"
#include "language/WordStore.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"

using namespace langtest;

TEST(HashWord, MatchesPublishedMurmur3Vectors)
{
    // data is a std::string because the hash takes the length separately: the four zero bytes need
    // the explicit count 4, or the literal would end at the first one and count as empty input.
    struct V { std::string data; uint32_t seed; uint32_t hash; };
    const V vectors[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xFFFFFFFF, 0x81F16F39},
        {std::string("\0\0\0\0", 4), 0, 0x2362F9DE},
        {"\xFF\xFF\xFF\xFF", 0, 0x76293B50},
        {"\x21\x43\x65\x87", 0, 0xF55B516B},
        {"\x21\x43\x65\x87", 0x5082EDEE, 0x2362F9DE},
        {"\x21\x43\x65", 0, 0x7E4A8634},
        {"\x21\x43", 0, 0xA0F7B07A},
        {"\x21", 0, 0x72661CF4},
        {"aaaa", 0x9747B28C, 0x5A97808A},
        {"abc", 0, 0xB3DD93FA},
        {"Hello, world!", 0x9747B28C, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(MurmurHash3_x86_32(v.data.data(), v.data.size(), v.seed), v.hash) << v.data;
    // HashWord is the same hash with the fixed seed 0x231411. Links find their target by this
    // value, so a different seed would break them; upper and lower case hash differently.
    EXPECT_EQ(HashWord("abc"), MurmurHash3_x86_32("abc", 3, 0x231411));
    EXPECT_NE(HashWord("Cat"), HashWord("cat"));
}

TEST(WordStore, SlotsFindOrderAndEmptyWords)
{
    CWordStore store;
    EXPECT_EQ(store.AddEntry("", "x", 0, 0, 21), 0u);
    EXPECT_EQ(store.GetCount(), 0);
    store.AddEntry("a", "article", 1, 1, 0);
    store.AddEntry(std::string(40, 'q'), "long", 40, 1, 0);
    EXPECT_EQ(store.GetBucket(2)->GetSize(), 1);
    EXPECT_EQ(store.GetBucket(15)->GetSize(), 1);

    store.AddEntry("cat", "feline", 3, 1, 21);
    store.AddEntry("cat", "prowl", 3, 1, 37);
    DictionaryEntry* e = store.FindEntry("cat");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetText(), "prowl");            // the newest entry of a word comes first
    EXPECT_EQ(store.FindNextEntry()->GetText(), "feline");
    EXPECT_EQ(store.FindNextEntry(), nullptr);
    // Set to a known value first, so the check below shows that FindEntry returned before it
    // touched the remembered length.
    store.lastLength = 3;
    EXPECT_EQ(store.FindEntry(""), nullptr);
    EXPECT_EQ(store.lastLength, 3);             // an empty word changes nothing

    // The cursor-free reading gives the same order.
    WordCursor c;
    EXPECT_EQ(store.FindFirst("cat", c)->GetText(), "prowl");
    EXPECT_EQ(store.FindNext(c)->GetText(), "feline");
    EXPECT_EQ(store.FindNext(c), nullptr);

    // A 7-letter word whose hash sits in slot 15 is still contained.
    store.GetBucket(15)->AddEntry("sevenly", "x", 0, 0, 0);
    // Adding through the bucket bypasses the store's choice by length, so ContainsWord has to look
    // in slot 15 besides the slot for seven letters. "eightxx" has seven letters too and is in
    // neither.
    EXPECT_EQ(store.ContainsWord("sevenly"), 1);
    EXPECT_EQ(store.ContainsWord("eightxx"), 0);
    EXPECT_EQ(store.RemoveEntry("cat", e), 1);
    EXPECT_EQ(store.RemoveEntry("cat", e), 0);
}

TEST(WordStore, LinksResolveIncludingHighHashes)
{
    CWordStore store;
    store.AddEntry("car", ">", 3, HashWord("car"), 0);   // a link to itself is skipped: target is the text entry
    store.AddEntry("car", "auto, vehicle", 3, 1, 21);
    // This entry is not in the store. Its value, 3, is the length that selects the slot, and its
    // flags are the hash to look for there.
    DictionaryEntry link;
    link.text.Set(">");
    link.value = 3;
    link.flags = HashWord("car");
    const DictionaryEntry* target = store.ResolveLink(&link);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->GetText(), "auto, vehicle");
    link.flags = 4;                                     // flags up to 5: no link
    EXPECT_EQ(store.ResolveLink(&link), &link);

    // A target hash of 2^31 and above is a link too.
    std::string high;
    // Looks for a word whose hash has the top bit set. Compared as a signed number, such a hash
    // would be negative and fall under the limit of 5, so the link would be missed.
    for (int i = 0; i < 1000 && high.empty(); ++i)
        if (HashWord("w" + std::to_string(i)) >= 0x80000000u) high = "w" + std::to_string(i);
    ASSERT_FALSE(high.empty());
    store.AddEntry(high, "found", int32_t(high.size()), 1, 0);
    link.flags = HashWord(high);
    link.value = int32_t(high.size());
    ASSERT_TRUE(store.ResolveLink(&link));
    EXPECT_EQ(store.ResolveLink(&link)->GetText(), "found");
    link.value = 0;                                     // a length below 1 selects slot 15
    // Nothing was added to slot 15 here. A link without a target gives null, unlike an entry that
    // is no link, which comes back itself.
    EXPECT_EQ(store.ResolveLink(&link), nullptr);
}

TEST(WordBucket, AddOperationsAndOccurrenceFolding)
{
    CWordBucket b;
    EXPECT_EQ(b.AddUniqueWord("cat", 1, "x"), 1);
    EXPECT_EQ(b.AddUniqueWord("cat", 2, "y"), 0);
    EXPECT_EQ(b.AddOrCountWord("", ""), 0);
    EXPECT_EQ(b.AddOrCountWord("dog", ""), 1);
    EXPECT_EQ(b.AddOrCountWord("dog", ""), 0);
    // AddOrCountWord keeps the count in flags: 1 for the new entry, 2 after the second call, which
    // returns 0 because nothing was added.
    EXPECT_EQ(b.FindEntry("dog")->flags, 2u);

    CWordBucket occ;
    EXPECT_EQ(occ.AddWordOccurrence("The", 0, ""), 1);
    EXPECT_EQ(occ.AddWordOccurrence("the", 0, ""), 1);   // replaces The, count 2
    EXPECT_EQ(occ.GetSize(), 1);
    EXPECT_EQ(occ.AddWordOccurrence("The", 0, ""), 0);
    // The lower-case form wins and the count goes on: "The" 1, "the" takes its place with 2, and
    // the next "The" is counted under "the" as 3.
    EXPECT_EQ(occ.FindEntry("the")->flags, 3u);
    EXPECT_EQ(occ.FindEntry("The"), nullptr);

    CWordBucket unique;
    unique.allowDuplicates = false;
    unique.AddEntry("one", "1", 0, 0, 0);
    unique.AddEntry("two", "2", 0, 0, 0);
    EXPECT_EQ(unique.GetEntryText("two"), "2");
    EXPECT_EQ(unique.GetAt(unique.lastIndex)->GetText(), "2");
}

TEST(WordBucket, GoldenBlockReadsAndWritesBack)
{
    // Two entries of one word in file order, one packed text, a high hash.
    const std::string entries = entry(0x11111111, 3, 1, "feline", 0, 21)
                              + entry(0x11111111, 3, 2, std::string("\xE2\x00\x30\x18\xC1\x80", 6), 12, 37, 0, 0, 0, 101)
                              + entry(0xF0000000, 3, 0x12345678, ">", 0);
    const std::string block = bucket(3, entries);
    tw::ArchiveReader ar(block);
    CWordBucket b;
    ASSERT_TRUE(b.Read(ar));
    EXPECT_TRUE(ar.atEnd());
    ASSERT_EQ(b.GetSize(), 3);
    // The entry holds six packed bytes and the unpacked length 12, which is the length of this
    // text; the other two entries give 0 there and hold plain text.
    EXPECT_EQ(b.GetAt(1)->GetText(), "thethethethe");
    EXPECT_EQ(b.GetAt(1)->tags[4], 101);
    EXPECT_EQ(b.GetAt(2)->flags, 0x12345678u);
    // Both entries with this hash keep their file order on reading, so the first in the block is
    // found, not the later one as after AddEntry.
    EXPECT_EQ(b.FindEntryByHash(0x11111111)->GetText(), "feline");
    tw::ArchiveWriter w;
    b.Write(w);
    EXPECT_EQ(w.data(), block);
}

TEST(WordStore, BadBucketMagicStopsReadingWithMessage)
{
    twtest::MessageBoxRecorder boxes;
    std::string data = storeWith(3, 1, entry(HashWord("cat"), 3, 1, "feline", 0, 21));
    // Slot 5's block gets a wrong magic; everything after it must stay unread.
    const size_t slot5 = 0 + 12 /*slot 2*/ + (12 + 4 + 4 + 4 + 7 + 4 + 5) /*slot 3*/ + 12 /*slot 4*/;
    // slot5 is 12 + 40 + 12 = 64. Only the lowest byte of the little-endian magic changes there,
    // which is enough to make it wrong.
    data[slot5] = 0x01;
    CWordStore store;
    // Slot 7 comes after the bad block, so this entry shows that a stopped read leaves later
    // buckets as they were.
    store.GetBucket(7)->AddEntry("present", "kept", 0, 0, 0);
    tw::ArchiveReader ar(data);
    EXPECT_FALSE(store.Read(ar, "en.dic"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.lastText(), "Bad file: old File Type: en.dic");
    EXPECT_EQ(store.GetBucket(3)->GetSize(), 1);
    EXPECT_EQ(store.GetBucket(5)->GetSize(), 0);
    EXPECT_EQ(store.GetBucket(7)->GetSize(), 1);
    // Only the four bytes of the magic were taken from the bad block, not its count.
    EXPECT_EQ(ar.position(), slot5 + 4);

    // A count that the remaining bytes cannot hold is refused before allocating.
    const std::string hugeBlock = le32(222222) + le32(0x7FFFFFFF);
    tw::ArchiveReader huge(hugeBlock);
    CWordBucket b;
    EXPECT_THROW(b.Read(huge), tw::ArchiveError);
}
