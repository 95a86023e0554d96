#include <gtest/gtest.h>

#include "AssistantTestUtil.h"
#include "items/TraitsItemList.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"

using namespace asttest;

namespace {

std::string utf16(const std::u16string& s, bool bigEndian)
{
    std::string out;
    for (char16_t c : s) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

using Sentences = std::vector<std::vector<std::string>>;

} // namespace

TEST(BookText, DecodesAndMapsTheCharactersOfEbooks)
{
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"UTF-16LE with a mark", "\xFF\xFE" + utf16(u"\u201CHi\u201D \u2014 it\u2019s\u2026", false), "\"Hi\" - it's."},
        {"UTF-16BE with a mark", "\xFE\xFF" + utf16(u"Caf\u00E9 \u2013 ok", true), "Caf\xE9 - ok"},
        {"UTF-16LE without a mark", utf16(u"Plain Latin text, caf\u00E9.", false), "Plain Latin text, caf\xE9."},
        {"UTF-16 ends at a zero unit", "\xFF\xFE" + utf16(u"ab", false) + std::string(2, '\0') + utf16(u"cd", false),
         "ab"},
        {"UTF-8", "na\xC3\xAFve \xE2\x80\x98quoted\xE2\x80\x99", "na\xEFve 'quoted'"},
        {"UTF-8 with a mark", "\xEF\xBB\xBFHello", "Hello"},
        {"UTF-8 with two marks", "\xEF\xBB\xBF\xEF\xBB\xBFHello \xEF\xBB\xBF", "Hello ?"},
        {"Windows-1252", "\x93Hi\x94 caf\xE9", "\"Hi\" caf\xE9"},
        {"no-break space", "a\xC2\xA0" "b", "a b"},
        {"doubled quotes, back-ticks and bars", "\"\"Yes\"\" `no' a|b", "\"Yes\" 'no' a,b"},
        {"outside the code page", "\xC4\x81 x", "? x"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBookText(c.bytes), c.text) << c.what;

    twtest::TempDir dir;
    EXPECT_EQ(LoadTextFile(dir.write(QStringLiteral("book.txt"), "\xFF\xFE" + utf16(u"It\u2019s", false))), "It's");
    EXPECT_EQ(LoadTextFile(dir.file(QStringLiteral("missing.txt"))), "");
    CCorpus corpus;
    EXPECT_EQ(corpus.LoadText(dir.file(QStringLiteral("missing.txt"))), 0);
}

// UTF-8 books are read straight from their bytes, UTF-16 ones through Qt's
// decoder: the same text gives the same 8-bit text either way.
TEST(BookText, Utf8AndUtf16OfOneTextReadAlike)
{
    const std::u16string texts[] = {
        u"\u201CHi\u201D \u2014 it\u2019s\u2026 caf\u00E9, na\u00EFve \u00A0 \u2013 \u2012 \u2018x\u2019",
        u"Emoji \U0001F600 and \U0001D11E beyond sixteen bits, \u4E2D\u6587 and \u0101 outside the code page",
        u"a mark\uFEFF inside\uFEFF, \u20AC euro, \u0152 and \u017E from the upper half, `ticks' ||bars|| \"\"quotes\"\"",
        u"Tabs\tand\r\nline breaks\n\n and \u0000 a zero",
    };
    for (const std::u16string& t : texts) {
        const std::string utf8 = QString::fromStdU16String(t).toUtf8().toStdString();
        const std::string viaUtf16 = DecodeBookText("\xFF\xFE" + utf16(t, false));
        EXPECT_EQ(DecodeBookText(utf8), viaUtf16) << utf8;
        EXPECT_EQ(DecodeBookText("\xEF\xBB\xBF" + utf8), viaUtf16) << utf8;
    }
}

TEST(BookText, StripsTheGutenbergFrameOnlyFromGutenbergBooks)
{
    const struct {
        std::string text, stripped;
    } cases[] = {
        {"The Project GUTENBERG eBook\n*** START OF THE PROJECT GUTENBERG EBOOK EMMA ***\nChapter one.\n"
         "The end.\n*** END OF THE PROJECT GUTENBERG EBOOK EMMA ***\nLicence.",
         "Chapter one.\nThe end.\n"},
        {"Intro *** START OF X\nBody *** END OF Y", "Intro *** START OF X\nBody *** END OF Y"},
        {"A GUTENBERG text without markers.", "A GUTENBERG text without markers."},
        {" GUTENBERG at the start *** END OF it", " GUTENBERG at the start *** END OF it"},
        {"x GUTENBERG then tail *** END OF it", "x GUTENBERG then tail "},
    };
    for (const auto& c : cases) {
        CCorpus corpus;
        corpus.m_CorpusText = c.text;
        corpus.StripGutenbergFrame();
        EXPECT_EQ(corpus.m_CorpusText, c.stripped) << c.text;
    }
}

TEST(Sentences, SplitAtMarksAndBlankLines)
{
    const struct {
        std::string text;
        Sentences sentences;
    } cases[] = {
        {"Mr. Smith arrived.\n", {{"Mr", "Smith", "arrived"}}},
        {"Mrs. Dr. Ms. went home", {{"Mrs", "Dr", "Ms", "went", "home"}}},
        {"Wait... What?! Yes.", {{"Wait"}, {"What"}, {"Yes"}}},
        {"one line\nsame sentence\n\nnew one", {{"one", "line", "same", "sentence"}, {"new", "one"}}},
        {"a b\r\n\r\nc d\r\ne", {{"a", "b"}, {"c", "d", "e"}}},
        {"I have 3 cats, 42nd street and b52 bombers.", {{"I", "have", "cats", ",", "street", "and", "b52", "bombers"}}},
        {"CHAPTER I\n\nIt began. CHAPTER\n\nCHAPTER one two three.",
         {{"It", "began"}, {"CHAPTER"}, {"CHAPTER", "one", "two", "three"}}},
        {"'Tis well- done-- \"quite\" (so)", {{"Tis", "well", "done", "quite", "so"}}},
        {"no mark at the end", {{"no", "mark", "at", "the", "end"}}},
        {"end", {{"end"}}},
        {"...\n\n!!", {}},
    };
    for (const auto& c : cases) {
        CCorpus corpus;
        parse(corpus, c.text);
        EXPECT_EQ(tokensOf(corpus), c.sentences) << c.text;
    }
    CCorpus empty;
    EXPECT_EQ(empty.SplitSentences(), 0);
}

TEST(Sentences, TagAndIndexTheirWords)
{
    Lexicon lexicon;
    lexicon.add("the", {12}).add("fox", {21}).add("ran", {38}).add("and", {10}).add("hid", {38});
    CCorpus corpus;
    parse(corpus, "The fox ran, and I hid. A fox.", &lexicon);
    ASSERT_EQ(corpus.GetSentenceCount(), 2);
    const auto first = corpus.SentenceAt(0);
    const CCorpusSentence& s = *first;
    EXPECT_EQ(s.m_Tokens[1].tags[0], 21);
    EXPECT_EQ(s.m_Tokens[3].tags[0], 47);      // the comma, tagged by the lexicon
    EXPECT_EQ(s.m_Tokens[3].tagCount, 1);
    EXPECT_EQ(s.RebuildText(), " The fox ran, and I hid");
    // "the", "and", the comma and one-letter words are not indexed.
    EXPECT_EQ(corpus.GetIndexCount(), 4);
    EXPECT_EQ(corpus.CountWord("FOX"), 2);
    CorpusIndex::Cursor cursor;
    const CorpusIndex::Entry* e = corpus.m_WordIndex.FindFirst("fox", cursor);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, 1);                    // the newest sentence first
    EXPECT_EQ(e->flags, 1u);
    e = corpus.m_WordIndex.FindNext(cursor);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, 0);
    EXPECT_EQ(corpus.m_WordIndex.MainTag(*e), 21);
    EXPECT_EQ(corpus.ContainsWord("Hid"), 1);
    EXPECT_EQ(corpus.ContainsWord("I"), 0);
}

TEST(Sentences, IndexBuiltInBulkEqualsOneByOneInsertion)
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "Word" + std::to_string(i % 37) + " and other words of sentence " + std::to_string(i % 11)
                + " about extraordinarily long adventures.\n\n";
    CCorpus bulk;
    parse(bulk, "An earlier book with words. ");
    parse(bulk, text);   // appended to what the corpus holds

    CCorpus single;
    for (const auto& sentence : tokensOf(bulk)) {
        single.m_SentenceTokens = sentence;
        single.AddSentence(0, 0);
    }
    tw::ArchiveWriter a, b;
    bulk.m_WordIndex.Write(a);
    single.m_WordIndex.Write(b);
    EXPECT_EQ(bulk.GetIndexCount(), single.GetIndexCount());
    EXPECT_EQ(a.data(), b.data());
}

TEST(Vocabulary, CountsWordsWithTheirGroups)
{
    Lexicon lexicon;
    lexicon.add("cat", {21}).add("cats", {24}).add("runs", {42}).add("quickly", {29}).add("big", {16})
        .add("bob", {21}).add("the", {12});
    CCorpus corpus;
    corpus.m_pLexicon = &lexicon;
    corpus.m_CorpusText = "The big cats, the Cat_x runs quickly; 'Bob' ran ox an ran.\nRuns Zed zed";
    TraitsItemList cloud;
    int pumps = 0;
    CorpusProgress progress;
    progress.pump = [&] { ++pumps; };
    progress.cloud = &cloud;
    ASSERT_EQ(corpus.BuildVocabulary(&progress), 1);
    auto count = [&](const std::string& w) {
        const DictionaryEntry* e = corpus.m_Vocabulary.Lookup(w);
        return e ? std::make_pair(int(e->flags), e->value) : std::make_pair(0, -1);
    };
    EXPECT_EQ(count("cats"), std::make_pair(1, 21));
    EXPECT_EQ(count("big"), std::make_pair(1, 16));
    EXPECT_EQ(count("runs"), std::make_pair(2, 37));
    EXPECT_EQ(count("Runs"), std::make_pair(0, -1));   // folded into "runs"
    EXPECT_EQ(count("quickly"), std::make_pair(1, 29));
    EXPECT_EQ(count("bob"), std::make_pair(1, 0));      // "'Bob'": folded, but an unknown spelling has no group
    EXPECT_EQ(count("ran"), std::make_pair(2, 0));
    EXPECT_EQ(count("zed"), std::make_pair(2, 0));      // an unknown capitalised word folds into its lower case
    EXPECT_EQ(count("Cat_x"), std::make_pair(0, -1));
    EXPECT_EQ(count("ox"), std::make_pair(0, -1));
    EXPECT_EQ(count("the"), std::make_pair(2, 0));      // a determiner: group 0
    EXPECT_EQ(corpus.m_LookupWord, "cats");
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(corpus.GetSentenceCount(), 0);

    // Progress once per hundred distinct words, shown in the cloud.
    std::string many;
    for (int i = 0; i < 250; ++i)
        many += "word" + std::to_string(i) + " word" + std::to_string(i) + " ";
    corpus.m_CorpusText = many;
    ASSERT_EQ(corpus.BuildVocabulary(&progress), 1);
    EXPECT_EQ(corpus.m_Vocabulary.GetSize(), 250);
    EXPECT_EQ(pumps, 2);
    ASSERT_EQ(cloud.GetSize(), 3);
    EXPECT_EQ(cloud.items[1].text, QStringLiteral("200"));
}

// The vocabulary holds what counting each word into a bucket one by one gives:
// the same entries in the same order, capitalised words folded the same way.
TEST(Vocabulary, MatchesCountingEachWordIntoTheBucket)
{
    std::string text;
    CWordBucket expected;
    uint32_t seed = 7;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::string w;
        const int length = 3 + int(seed >> 28) % 3;
        for (int c = 0; c < length; ++c)
            w += char('a' + int(seed >> (4 + 3 * c)) % 4);
        if ((seed >> 8) % 3 == 0)
            w[0] = char(w[0] - 'a' + 'A');
        text += w + (i % 9 == 8 ? ". " : " ");
        expected.AddWordOccurrence(w, 0, w);
    }
    CCorpus corpus;
    corpus.m_CorpusText = text;
    ASSERT_EQ(corpus.BuildVocabulary(), 1);
    ASSERT_EQ(corpus.m_Vocabulary.GetSize(), expected.GetSize());
    for (int i = 0; i < expected.GetSize(); ++i) {
        const DictionaryEntry* got = corpus.m_Vocabulary.GetAt(i);
        const DictionaryEntry* want = expected.GetAt(i);
        EXPECT_EQ(got->hash, want->hash) << i;
        EXPECT_EQ(got->GetText(), want->GetText()) << i;
        EXPECT_EQ(got->flags, want->flags) << want->GetText();
    }
}
