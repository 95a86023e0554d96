#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "AssistantTestUtil.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

using namespace asttest;

namespace {

std::string token(const std::string& text, uint8_t count, std::initializer_list<uint8_t> tags)
{
    std::string t = str8(text) + u8(count);
    size_t i = 0;
    for (uint8_t x : tags) {
        t += u8(x);
        ++i;
    }
    for (; i < 5; ++i)
        t += u8(0);
    return t + u8(0);
}

// Two sentences, both string widths (the texts wide, one long enough for the
// 16-bit length prefix; the tokens and index words narrow).
std::string goldenAst(bool wideHeader = true)
{
    const std::string description(300, 'd');
    std::string f;
    if (wideHeader)
        f += strW("Ilsa") + strW(description) + strW("Never heard of it") + strW("Try these:");
    else
        f += str8("Ilsa") + u8(0xFF) + std::string{char(300 & 0xFF), char(300 >> 8)} + description
             + str8("Never heard of it") + str8("Try these:");
    f += le32(2);
    f += le32(0) + le32(20) + le32(3) + token("Anne", 1, {22}) + token(",", 1, {47}) + token("walked", 2, {38, 40})
         + u8(0);
    f += le32(21) + le32(30) + le32(1) + token("Quietly", 1, {29}) + u8(0);
    for (int slot = 2; slot < 16; ++slot) {
        if (slot == 4)
            f += bucketBlock({indexEntry("anne", 0, 0, 22)});
        else if (slot == 6)
            f += bucketBlock({indexEntry("walked", 0, 2, 38)});
        else if (slot == 7)
            f += bucketBlock({indexEntry("quietly", 1, 0, 29)});
        else
            f += bucketBlock({});
    }
    return f + u8(0);
}

std::string emptyAst()
{
    std::string f = strW("Empty") + strW("") + strW("Unknown word") + strW("Suggestions:") + le32(0);
    for (int slot = 2; slot < 16; ++slot)
        f += bucketBlock({});
    return f + u8(0);
}

} // namespace

TEST(CorpusFile, GoldenFileLoadsAndSavesBackByteForByte)
{
    twtest::TempDir dir;
    const std::string bytes = goldenAst();
    const QString path = dir.write(QStringLiteral("golden.ast"), bytes);
    seedRandom(7);
    CCorpus corpus;
    ASSERT_EQ(corpus.LoadFile(path), 1);
    EXPECT_EQ(corpus.m_strName, QStringLiteral("Ilsa"));
    EXPECT_EQ(corpus.m_strDescription.size(), 300);
    EXPECT_EQ(corpus.m_strUnknownWord, QStringLiteral("Never heard of it"));
    EXPECT_EQ(corpus.m_strSuggestionPrompt, QStringLiteral("Try these:"));
    EXPECT_EQ(corpus.m_strFileName, QStringLiteral("golden.ast"));
    ASSERT_EQ(corpus.GetSentenceCount(), 2);
    const auto first = corpus.SentenceAt(0);
    const CCorpusSentence& s0 = *first;
    EXPECT_EQ(s0.m_nStart, 0);
    EXPECT_EQ(s0.m_nEnd, 20);
    ASSERT_EQ(s0.GetCount(), 3);
    EXPECT_EQ(s0.m_Tokens[2].text, "walked");
    EXPECT_EQ(s0.m_Tokens[2].tagCount, 2);
    EXPECT_EQ(s0.m_Tokens[2].tags[1], 40);
    EXPECT_EQ(corpus.GetIndexCount(), 3);
    EXPECT_EQ(corpus.CountWord("Walked"), 1);
    EXPECT_FALSE(corpus.m_Preview.empty());

    const QString copy = dir.file(QStringLiteral("copy.ast"));
    ASSERT_EQ(corpus.SaveFile(copy), 1);
    EXPECT_EQ(twtest::readFile(copy), bytes);
}

TEST(CorpusFile, NarrowHeaderTextsReadAsWide)
{
    twtest::TempDir dir;
    CCorpus corpus;
    ASSERT_EQ(corpus.LoadFile(dir.write(QStringLiteral("narrow.ast"), goldenAst(false))), 1);
    EXPECT_EQ(corpus.m_strName, QStringLiteral("Ilsa"));
    EXPECT_EQ(corpus.m_strDescription, QString(300, QLatin1Char('d')));
    EXPECT_EQ(corpus.GetSentenceCount(), 2);
    EXPECT_EQ(corpus.GetIndexCount(), 3);
}

TEST(CorpusFile, EmptyAssistantLoadsEmpty)
{
    twtest::TempDir dir;
    CCorpus corpus;
    parse(corpus, "Something to clear. ");
    ASSERT_EQ(corpus.LoadFile(dir.write(QStringLiteral("empty.ast"), emptyAst())), 1);
    EXPECT_EQ(corpus.m_strName, QStringLiteral("Empty"));
    EXPECT_EQ(corpus.GetSentenceCount(), 0);
    EXPECT_EQ(corpus.GetIndexCount(), 0);
    EXPECT_TRUE(corpus.m_Preview.empty());
}

TEST(CorpusFile, CutFilesKeepWhatWasReadAndStillCountAsLoaded)
{
    twtest::TempDir dir;
    const std::string bytes = goldenAst();
    const QString path = dir.file(QStringLiteral("cut.ast"));
    for (size_t n = 0; n < bytes.size(); n += (n + 8 < bytes.size() ? 3 : 1)) {
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(n));
        CCorpus corpus;
        ASSERT_EQ(corpus.LoadFile(path), 1) << n;
        EXPECT_TRUE(corpus.m_bDamaged) << n;
        EXPECT_TRUE(corpus.m_Preview.empty()) << n;
        EXPECT_LE(corpus.GetSentenceCount(), 2) << n;
        EXPECT_LE(corpus.GetIndexCount(), 3) << n;
    }
    // The whole file is not damaged, and a load of it clears the mark of the last.
    CCorpus whole;
    ASSERT_EQ(whole.LoadFile(path), 1);
    ASSERT_TRUE(whole.m_bDamaged);
    ASSERT_EQ(whole.LoadFile(dir.write(QStringLiteral("whole.ast"), bytes)), 1);
    EXPECT_FALSE(whole.m_bDamaged);
    CCorpus missing;
    missing.m_strName = QStringLiteral("kept");
    EXPECT_EQ(missing.LoadFile(dir.file(QStringLiteral("none.ast"))), 0);
    EXPECT_EQ(missing.m_strName, QStringLiteral("kept"));
}

TEST(CorpusFile, HugeCountsEndTheReadingLikeACut)
{
    twtest::TempDir dir;
    const std::string header = strW("Big") + strW("") + strW("u") + strW("s");
    const struct {
        const char* what;
        std::string bytes;
        int sentences;
    } cases[] = {
        {"sentences", header + le32(0x7FFFFFFF), 0},
        {"negative sentences", header + le32(0xFFFFFFFF), 0},
        {"tokens", header + le32(1) + le32(0) + le32(0) + le32(0x10000000) + std::string(16, '\0'), 1},
        {"index entries", header + le32(0) + le32(222222) + le32(0x7FFFFFF0), 0},
        {"string length", header + le32(1) + le32(0) + le32(0) + le32(1) + "\xFF\xFF\xFF\xF0\xFF\xFF\x7F" + std::string(8, '\0'), 1},
    };
    for (const auto& c : cases) {
        CCorpus corpus;
        ASSERT_EQ(corpus.LoadFile(dir.write(QStringLiteral("big.ast"), c.bytes)), 1) << c.what;
        EXPECT_TRUE(corpus.m_bDamaged) << c.what;
        EXPECT_EQ(corpus.GetSentenceCount(), c.sentences) << c.what;
        EXPECT_EQ(corpus.m_strName, QStringLiteral("Big")) << c.what;
    }
}

TEST(CorpusFile, HeaderReadLeavesTheAssistantAlone)
{
    twtest::TempDir dir;
    const QString path = dir.write(QStringLiteral("golden.ast"), goldenAst());
    CCorpus corpus;
    parse(corpus, "Kept sentence here. ");
    corpus.m_Preview = "preview";
    EXPECT_EQ(corpus.ReadHeader(path), 2);
    EXPECT_EQ(corpus.m_strName, QStringLiteral("Ilsa"));
    EXPECT_EQ(corpus.GetSentenceCount(), 1);
    EXPECT_EQ(corpus.CountWord("kept"), 1);
    EXPECT_EQ(corpus.m_Preview, "preview");
    EXPECT_EQ(corpus.ReadHeader(dir.file(QStringLiteral("none.ast"))), 0);
}

TEST(CorpusFile, SavedCorpusReadsBackWhole)
{
    twtest::TempDir dir;
    Lexicon lexicon;
    lexicon.add("fox", {21}).add("ran", {38});
    CCorpus built;
    parse(built, "The fox ran, far away. A long extraordinarily-hyphenated word here.\n\nFox.", &lexicon);
    built.m_strName = QStringLiteral("Caf\u00e9");
    const QString path = dir.file(QStringLiteral("built.ast"));
    ASSERT_EQ(built.SaveFile(path), 1);
    CCorpus loaded;
    ASSERT_EQ(loaded.LoadFile(path), 1);
    EXPECT_EQ(loaded.m_strName, built.m_strName);
    EXPECT_EQ(tokensOf(loaded), tokensOf(built));
    EXPECT_EQ(loaded.SentenceAt(0)->m_nEnd, built.SentenceAt(0)->m_nEnd);
    EXPECT_EQ(loaded.SentenceAt(0)->m_Tokens[1].tags[0], 21);
    tw::ArchiveWriter a, b;
    built.m_WordIndex.Write(a);
    loaded.m_WordIndex.Write(b);
    EXPECT_EQ(a.data(), b.data());

    QString error;
    EXPECT_EQ(built.SaveFile(dir.file(QStringLiteral("no/such/folder/x.ast")), &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

// A save that the disk refuses on the way, at its first block or with
// blocks still waiting to be written, reports it and keeps the old file.
TEST(CorpusFile, ASaveTheDiskRefusesKeepsTheOldFile)
{
    twtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("kept.ast"));
    CCorpus old;
    parse(old, "The old assistant.");
    ASSERT_EQ(old.SaveFile(path), 1);
    const std::string before = twtest::readFile(path);
    std::string book;
    for (int i = 0; i < 40000; ++i)
        book += "The fox ran over hill number " + std::to_string(i) + " and slept in the extraordinary heather.\n\n";
    CCorpus large;
    parse(large, book);
    ASSERT_GT(large.StoredSize(), uint64_t(6) << 20);   // several blocks
    for (const int64_t limit : {int64_t(1), int64_t(1) << 20, int64_t(5) << 20}) {
        const std::string failed = twtest::inChild(
            [&] {
                QString error;
                if (large.SaveFile(path, &error) != 0)
                    return std::string("the save was reported as done");
                if (error.isEmpty())
                    return std::string("no reason given");
                return std::string();
            },
            {limit, 0});
        EXPECT_EQ(failed, "") << "limit " << limit;
        EXPECT_TRUE(twtest::readFile(path) == before) << "limit " << limit;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.ast")})
            << "limit " << limit;
    }
    ASSERT_EQ(large.SaveFile(path), 1);
    CCorpus back;
    ASSERT_EQ(back.LoadFile(path), 1);
    EXPECT_EQ(back.GetSentenceCount(), large.GetSentenceCount());
}

// A sentence's text as the book has it is kept in a block of its own after
// all that an assistant's file always held. A file without that block (made
// before sentences kept their text) opens as it always did, quotes its
// sentences from their words and is saved back as it was; bytes after it that
// are not the block are left alone as they always were; a damaged block loses
// the texts only.
TEST(CorpusFile, SentenceTextsFollowWhatTheFileAlwaysHeld)
{
    twtest::TempDir dir;
    CCorpus made;
    made.m_CorpusText = DecodeBookText(
        "\xE2\x80\x9CLet us hear it,\xE2\x80\x9D cried Bingley; \"is it so: all [of] it (truly)?\"\n",
        &made.m_CorpusMarks);
    ASSERT_EQ(made.SplitSentences(), 1);
    ASSERT_EQ(made.GetSentenceCount(), 1);
    const std::string quote = "\x93Let us hear it,\x94 cried Bingley; \"is it so: all [of] it (truly)?\"";
    const QString path = dir.file(QStringLiteral("quote.ast"));
    ASSERT_EQ(made.SaveFile(path), 1);
    const std::string bytes = twtest::readFile(path);
    ASSERT_EQ(bytes.size(), made.StoredSize());
    const std::string older = bytes.substr(0, bytes.size() - made.m_Sentences.TextsStoredSize());
    EXPECT_EQ(bytes.substr(older.size()), le32(SentenceStore::kTextsMark) + le32(1) + str8(quote) + u8(0));

    CCorpus loaded;
    ASSERT_EQ(loaded.LoadFile(path), 1);
    EXPECT_FALSE(loaded.m_bDamaged);
    EXPECT_EQ(loaded.m_Preview, quote);
    EXPECT_EQ(loaded.SentenceAt(0)->QuoteText(), quote);
    EXPECT_EQ(tokensOf(loaded), tokensOf(made));
    // Saved again, the same bytes.
    ASSERT_EQ(loaded.SaveFile(dir.file(QStringLiteral("again.ast"))), 1);
    EXPECT_TRUE(twtest::readFile(dir.file(QStringLiteral("again.ast"))) == bytes);

    const std::string mark = le32(SentenceStore::kTextsMark);
    const struct {
        const char* what;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"a file made before the texts", older, false},
        {"bytes after it that are not the block", older + "\x01\x02\x03\x04\x05", false},
        {"a mark cut short", older + mark.substr(0, 3), false},
        {"the block cut", bytes.substr(0, bytes.size() - 5), true},
        {"the texts of other sentences", older + mark + le32(2) + str8("a") + str8("b") + u8(0), true},
        {"a text longer than the file", older + mark + le32(1) + "\xFF\xFF\xFF\xF0\xFF\xFF\x7F" + u8(0), true},
    };
    for (const auto& c : cases) {
        CCorpus corpus;
        ASSERT_EQ(corpus.LoadFile(dir.write(QStringLiteral("older.ast"), c.bytes)), 1) << c.what;
        EXPECT_EQ(corpus.m_bDamaged, c.damaged) << c.what;
        // The sentence and its index as the file holds them, quoted from its words.
        EXPECT_EQ(tokensOf(corpus), tokensOf(made)) << c.what;
        EXPECT_EQ(corpus.GetIndexCount(), made.GetIndexCount()) << c.what;
        EXPECT_EQ(corpus.m_Sentences.Text(0), "") << c.what;
        const std::string words = corpus.SentenceAt(0)->RebuildText();
        EXPECT_EQ(corpus.SentenceAt(0)->QuoteText(), words) << c.what;
        EXPECT_EQ(corpus.m_Preview, words) << c.what;
        if (!c.damaged) {
            ASSERT_EQ(corpus.SaveFile(dir.file(QStringLiteral("saved.ast"))), 1) << c.what;
            EXPECT_TRUE(twtest::readFile(dir.file(QStringLiteral("saved.ast"))) == older) << c.what;
        }
    }
}

TEST(CorpusFile, PreviewComesFromTheAssistantJustLoaded)
{
    twtest::TempDir dir;
    CCorpus first, second;
    parse(first, "Alpha alpha alpha alpha alpha alpha alpha alpha alpha alpha alpha. ");
    parse(second, "Beta beta. Gamma gamma. ");
    const QString a = dir.file(QStringLiteral("a.ast")), b = dir.file(QStringLiteral("b.ast"));
    ASSERT_EQ(first.SaveFile(a), 1);
    ASSERT_EQ(second.SaveFile(b), 1);
    CCorpus corpus;
    ASSERT_EQ(corpus.LoadFile(a), 1);
    // The first drawn sentence is already longer than 50 characters: one piece.
    EXPECT_EQ(corpus.m_Preview, first.SentenceAt(0)->QuoteText());
    ASSERT_EQ(corpus.LoadFile(b), 1);
    EXPECT_EQ(corpus.m_Preview.find("lpha"), std::string::npos);
    EXPECT_NE(corpus.m_Preview.find("eta"), std::string::npos);
}

// The preview quotes whole sentences, each ending as a sentence does: a
// sentence kept as the book has it with its own marks, and one kept only as
// words (an older assistant's) with a full stop, so that two of them never
// run together.
TEST(CorpusFile, PreviewEndsEverySentenceItQuotes)
{
    twtest::TempDir dir;
    CCorpus made;
    parse(made, "Chapter One\n\nShe walked to the cafe at dusk\n\nMorning came with rain.");
    ASSERT_EQ(made.GetSentenceCount(), 3);
    const QString path = dir.file(QStringLiteral("short.ast"));
    ASSERT_EQ(made.SaveFile(path), 1);
    const std::string withTexts = twtest::readFile(path);
    const struct {
        const char* what;
        std::string bytes;
        std::set<std::string> quotes;   // each followed by what the preview puts after it
    } cases[] = {
        {"as the book has them", withTexts,
         {"She walked to the cafe at dusk. ", "Morning came with rain. "}},
        {"kept as words", withTexts.substr(0, withTexts.size() - made.m_Sentences.TextsStoredSize()),
         {" She walked to the cafe at dusk.", " Morning came with rain."}},
    };
    for (const auto& c : cases) {
        dir.write(QStringLiteral("short.ast"), c.bytes);
        for (int round = 0; round < 20; ++round) {
            CCorpus corpus;
            ASSERT_EQ(corpus.LoadFile(path), 1);
            EXPECT_FALSE(corpus.m_bDamaged);
            // The preview and what follows it: its pieces one after the other.
            const bool words = c.quotes.begin()->starts_with(' ');
            std::string rest = corpus.m_Preview + (words ? "." : EndsLikeASentence(corpus.m_Preview) ? " " : ". ");
            size_t pieces = 0;
            for (bool found = true; found && !rest.empty(); ++pieces) {
                found = false;
                for (const std::string& q : c.quotes)
                    if (!found && rest.starts_with(q)) {
                        rest.erase(0, q.size());
                        found = true;
                    }
            }
            EXPECT_EQ(rest, "") << c.what << ": \"" << corpus.m_Preview << "\"";
            EXPECT_GE(pieces, 2u) << corpus.m_Preview;   // no sentence alone is longer than 50 characters
        }
    }
}

// A quote of the assistant is made of the book's sentences: never a heading
// line, never the same sentence twice.
TEST(CorpusFile, PreviewQuotesNoHeadingAndNoSentenceTwice)
{
    twtest::TempDir dir;
    const struct {
        const char* book;
        std::set<std::string> quotable;
    } cases[] = {
        {"Chapter One\n\nThe tide came in.\n\nChapter Two\n\nShe waited.\n\nCHAPTER III\n\n"
         "Part Four: The Storm\n\nIt rained.",
         {"The tide came in", "She waited", "It rained"}},
        // One short sentence: quoted once, not five times.
        {"Chapter One\n\nIt was cold.", {"It was cold"}},
        // Only headings: no quote.
        {"Chapter One\n\nChapter Two", {}},
    };
    for (const auto& c : cases) {
        CCorpus made;
        parse(made, c.book);
        const QString path = dir.file(QStringLiteral("book.ast"));
        ASSERT_EQ(made.SaveFile(path), 1);
        std::set<std::string> seen;
        // Quotes are drawn at random: after 20 rounds, draw on until every sentence
        // came up, as it will long before the bound, whatever was drawn before.
        for (int round = 0; round < 20 || (seen != c.quotable && round < 2000); ++round) {
            CCorpus corpus;
            ASSERT_EQ(corpus.LoadFile(path), 1);
            std::set<std::string> pieces;
            // The sentences as the book has them, each with its full stop.
            ASSERT_TRUE(corpus.m_Preview.empty() || corpus.m_Preview.ends_with('.')) << corpus.m_Preview;
            const std::string preview = " " + corpus.m_Preview.substr(0, corpus.m_Preview.size() - 1);
            for (size_t from = 1; from < preview.size();) {
                const size_t to = std::min(preview.find(". ", from), preview.size());
                const std::string piece = preview.substr(from, to - from);
                EXPECT_TRUE(c.quotable.count(piece)) << "\"" << preview << "\"";
                EXPECT_TRUE(pieces.insert(piece).second) << "\"" << preview << "\"";
                seen.insert(piece);
                from = to + 2;
            }
        }
        // Over the rounds, every sentence of the book can come up.
        EXPECT_EQ(seen, c.quotable) << c.book;
    }
}

namespace {

// Quotes an assistant made of the book again and again: each quote must be
// made of the pieces, whole and one after the other, and every piece comes up.
void expectQuotesOfPieces(const std::string& book, const std::set<std::string>& pieces)
{
    twtest::TempDir dir;
    CCorpus made;
    made.m_CorpusText = DecodeBookText(book, &made.m_CorpusMarks);
    ASSERT_EQ(made.SplitSentences(), 1);
    const QString path = dir.file(QStringLiteral("speech.ast"));
    ASSERT_EQ(made.SaveFile(path), 1);
    std::set<std::string> seen;
    // Drawn at random: after 60 rounds, on until every piece came up (long before the bound).
    for (int round = 0; round < 60 || (seen != pieces && round < 2000); ++round) {
        CCorpus corpus;
        ASSERT_EQ(corpus.LoadFile(path), 1);
        std::string rest = corpus.m_Preview;
        ASSERT_FALSE(rest.empty());
        while (!rest.empty()) {
            bool found = false;
            for (const std::string& p : pieces)
                if (rest.starts_with(p) && (rest.size() == p.size() || rest[p.size()] == ' ')) {
                    seen.insert(p);
                    rest.erase(0, std::min(rest.size(), p.size() + 1));
                    found = true;
                    break;
                }
            ASSERT_TRUE(found) << "\"" << corpus.m_Preview << "\" goes on with \"" << rest << "\"";
        }
    }
    EXPECT_EQ(seen, pieces);
}

} // namespace

// A quote of the assistant starts where a speech starts and ends where it
// ends: a sentence in the middle of a speech comes with the sentences of the
// speech before and after it, so that its marks are the book's pair. A speech
// that runs on past its paragraph, or past what a quote may hold, is not
// quoted; narration around speech is quoted as it is.
TEST(CorpusFile, PreviewQuotesWholeSpeeches)
{
    const std::string book =
        "\"I will come tomorrow. But not before noon, I think,\" said Anne. She left.\n\n"
        "The rain fell all day. \xE2\x80\x9CWill you stay? We have room,\xE2\x80\x9D he asked. Nobody answered.\n\n"
        "\"One. Two. Three. Four. Five. Six. Seven. Eight. Nine. Ten.\n\n"
        "\"Eleven, twelve.\" The end came.";
    // Every piece a quote may hold; each must appear whole, one after the other.
    expectQuotesOfPieces(book, {
                                   "\"I will come tomorrow. But not before noon, I think,\" said Anne.",
                                   "She left.",
                                   "The rain fell all day.",
                                   "\x93Will you stay? We have room,\x94 he asked.",
                                   "Nobody answered.",
                                   "\"Eleven, twelve.\"",
                                   "The end came.",
                               });
}

// A speech that ends with "!" or "?" does not end the book's sentence when it
// goes on in small letters ("Heyday!" said Edmund), nor when its tag starts
// with a name ("Hush!" Tom whispered) or leads on to the rest of the speech
// after a comma: a quote starts at the start of that sentence, never in the
// middle of it, and ends at its end. A sentence of its own after such a
// speech ("Be quiet!" Then the door opened.) is quoted on its own.
TEST(CorpusFile, PreviewQuotesStartWhereTheBooksSentenceStarts)
{
    const std::string book =
        "\"Heyday!\" said Edmund, \"here's company.\" They all turned.\n\n"
        "Nobody spoke. \"Why?\" asked Fanny.\n\n"
        "\xE2\x80\x9C" "Ah, no! Oh!\xE2\x80\x9D cried she, \xE2\x80\x9Cthe rain!\xE2\x80\x9D It fell.\n\n"
        "\"Hush!\" Tom whispered, \"they come.\" The lamp went out.\n\n"
        "\"Run!\" Aunt Polly cried. The boys ran.\n\n"
        "\"Who?\" The old woman leaned closer to him, \"who is there?\"\n\n"
        "\"Be quiet!\" Then the door opened.\n\n"
        "\"Where is he?\" Nobody spoke.\n\n"
        "\"Wait for me!\" Tom ran to the door.";
    expectQuotesOfPieces(book, {
                                   "\"Heyday!\" said Edmund, \"here's company.\"",
                                   "They all turned.",
                                   "Nobody spoke.",
                                   "\"Why?\" asked Fanny.",
                                   "\x93" "Ah, no! Oh!\x94 cried she, \x93the rain!\x94",
                                   "It fell.",
                                   "\"Hush!\" Tom whispered, \"they come.\"",
                                   "The lamp went out.",
                                   "\"Run!\" Aunt Polly cried.",
                                   "The boys ran.",
                                   "\"Who?\" The old woman leaned closer to him, \"who is there?\"",
                                   "\"Be quiet!\"",
                                   "Then the door opened.",
                                   "\"Where is he?\"",
                                   "\"Wait for me!\"",
                                   "Tom ran to the door.",
                               });
}

// The tag after a speech that ends with "!" or "?" is known by its speaker
// and a verb of speaking or of a voice's sound, however the speaker is named
// (a title, an apostrophe, two names) and whatever follows the verb: the
// quote starts at the speech, never at the tag. Narration of its own after
// such a speech is still quoted on its own.
TEST(CorpusFile, PreviewQuotesStartAtTheSpeechWhateverItsTagsSpeakerAndVerb)
{
    const struct {
        const char* speech;
        const char* tag;   // the rest of the book's sentence; nullptr: none
        const char* next;  // a sentence of its own
    } cases[] = {
        {"\"Stop!\"", "Mr. Grant whispered, \"they hear us.\"", "The boat drifted."},
        {"\"Quiet!\"", "Tom hissed.", "The door creaked."},
        {"\"Get back!\"", "Tom roared at the men.", "They fled."},
        {"\"Hurrah!\"", "Tom and Huck cried together.", "The raft spun."},
        {"\"Who goes there?\"", "O'Brien said.", "Nobody moved."},
        {"\"Look out!\"", "Mrs. O'Hara and Dr. Bell shrieked.", "Rain fell."},
        {"\"Run for it!\"", nullptr, "Tom opened the door."},
        {"\"Is it now?\"", nullptr, "Mr. Grant left the room."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speech);
        const std::string first = c.tag ? std::string(c.speech) + " " + c.tag : std::string(c.speech);
        const std::string book = "The night was long.\n\n" + first + " " + c.next;
        if (c.tag)
            expectQuotesOfPieces(book, {"The night was long.", first, c.next});
        else
            expectQuotesOfPieces(book, {"The night was long.", c.speech, c.next});
    }
}

// A book that marks its speech with single quotation marks, curly or
// straight, is quoted by whole speeches as well; its apostrophes (it's, the
// boys' end, 'tis) open and close nothing, and a double mark within a
// speech quotes there.
TEST(CorpusFile, PreviewQuotesWholeSpeechesInSingleMarks)
{
    const struct {
        const char* open;    // in the book (UTF-8)
        const char* close;
        const char* opened;  // in the quote (Windows-1252)
        const char* closed;
    } marks[] = {
        {"\xE2\x80\x98", "\xE2\x80\x99", "\x91", "\x92"},
        {"'", "'", "'", "'"},
    };
    for (const auto& m : marks) {
        const std::string o = m.open, c = m.close, qo = m.opened, qc = m.closed;
        const std::string book =
            o + "I will come tomorrow. But it" + c + "s not before noon, I think," + c + " said Anne. She left.\n\n"
            "The rain fell all day. " + o + "Will you stay? We have room at the boys" + c + " end," + c
            + " he asked. Nobody answered.\n\n"
            + o + "One. Two. Three. Four. Five. Six. Seven. Eight. Nine. Ten.\n\n"
            "Nobody" + c + "d come. " + o + "He said \"never\" to me. Eleven, twelve." + c + " The end came.";
        SCOPED_TRACE(m.opened);
        expectQuotesOfPieces(book, {
                                       qo + "I will come tomorrow. But it" + qc + "s not before noon, I think," + qc
                                           + " said Anne.",
                                       "She left.",
                                       "The rain fell all day.",
                                       qo + "Will you stay? We have room at the boys" + qc + " end," + qc + " he asked.",
                                       "Nobody answered.",
                                       "Nobody" + qc + "d come.",
                                       qo + "He said \"never\" to me. Eleven, twelve." + qc,
                                       "The end came.",
                                   });
    }
}

TEST(CorpusSentence, RebuildsAndReadsTokens)
{
    CCorpusSentence s;
    for (const auto& [text, tag] : std::vector<std::pair<std::string, uint8_t>>{
             {"big", 16}, {"dogs", 24}, {",", 47}, {"bark", 37}, {"loudly", 29}})
        s.m_Tokens.push_back({text, {tag, 0, 0, 0, 0}, 1});
    EXPECT_EQ(s.RebuildText(), " big dogs, bark loudly");
    int tag = 99;
    EXPECT_EQ(s.GetTokenText(-1, tag), "");
    EXPECT_EQ(s.GetTokenText(5, tag), "");
    EXPECT_EQ(tag, 99);
    EXPECT_EQ(s.GetTokenText(1, tag), "dogs");
    EXPECT_EQ(tag, 24);
}

// An assistant file the disk cannot give is neither taken (the assistant
// stays empty) nor written over by a save of the assistant, and the writer
// is told once; once it reads again it loads and saves as always.
TEST(CorpusFile, AnAssistantThatCannotBeReadIsNotWrittenOver)
{
    twtest::TempDir dir;
    const QString path = dir.write(QStringLiteral("mine.ast"), goldenAst());
    twtest::MessageBoxRecorder boxes;
    CCorpus loaded;
    {
        const twtest::FailingReads failing(path);
        EXPECT_EQ(loaded.LoadFile(path), 0);
    }
    EXPECT_EQ(loaded.GetSentenceCount(), 0);
    QString error;
    EXPECT_EQ(loaded.SaveFile(path, &error), 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(twtest::readFile(path) == goldenAst());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("mine.ast")) << boxes.lastText().toStdString();
    ASSERT_EQ(loaded.LoadFile(path), 1);
    EXPECT_EQ(loaded.SaveFile(path), 1);
    EXPECT_TRUE(twtest::readFile(path) == goldenAst());
}
