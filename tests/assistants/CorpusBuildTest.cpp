/*
 * Checks the way from a book's bytes to searchable data: bytes are decoded to plain Windows-1252
 * text, a Gutenberg frame is cut away, the text is split into tagged, indexed sentences, and its
 * words are counted into a vocabulary. A CCorpus carries the state between these steps, so its
 * lexicon and m_CorpusText have to be set before SplitSentences or BuildVocabulary runs. Small
 * tables state expected results by hand; the larger tests compare the fast code with a slow
 * reference, either the rules spelled out below or insertion one item at a time. Random texts come
 * from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include <QStringDecoder>

#include "AssistantTestUtil.h"
#include "items/TraitsItemList.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "support/TestSupport.h"

using namespace asttest;

namespace {

// Writes each code unit as two bytes and adds no byte-order mark; callers put one in front where
// the case needs it. U+2019 becomes 19 20 in little-endian order and 20 19 in big-endian.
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

// Texts made of random pieces, the same in every run.
std::vector<std::string> piecedTexts(const std::vector<std::string>& pieces, int count, int maxPieces)
{
    // The standard fixes the output of mt19937 for a given seed but not that of its distributions,
    // so the draws below use % to stay the same with every library.
    std::mt19937 random(20240611);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string text;
        // Runs from 0 to maxPieces inclusive, so empty texts turn up too.
        const int n = int(random() % uint32_t(maxPieces + 1));
        for (int k = 0; k < n; ++k)
            text += pieces[random() % pieces.size()];
        out.push_back(std::move(text));
    }
    return out;
}

// The rules of e-book text one character at a time: Qt's decoder, each
// UTF-16 unit made plain, then doubled quotes, back-ticks and bars.
std::string plainByTheRules(const QString& text)
{
    std::string mapped;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int b;
        // Several typographic characters fall together here, and both curly double quotes become
        // the straight one. That is why the doubled quotes are looked for afterwards, in the
        // mapped text.
        switch (c) {
        case 0x00A0: b = ' '; break;
        case 0x201C: case 0x201D: b = '"'; break;
        case 0x2018: case 0x2019: b = '\''; break;
        case 0x2026: b = '.'; break;
        case 0x2014: case 0x2013: case 0x2012: b = '-'; break;
        default: b = tw::cp::toCp1252Byte(c);
        }
        // A negative byte means the code page has no such character. A surrogate pair counts as
        // one: U+1F600 is D83D DE00, the high half gives '?' and the low half is skipped, so one
        // '?' comes out and not two.
        if (b < 0) {
            b = '?';
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        mapped += char(b);
    }
    std::string out;
    for (size_t i = 0; i < mapped.size(); ++i) {
        char c = mapped[i];
        // Skips the second quote of a pair and writes the first. Quotes are paired from the left,
        // so three in a row leave two.
        if (c == '"' && i + 1 < mapped.size() && mapped[i + 1] == '"')
            ++i;
        else if (c == '`')
            c = '\'';
        else if (c == '|')
            c = ',';
        out += c;
    }
    return out;
}

// The sentence's byte range in the text, end exclusive, and its words after stripping. The
// defaulted comparison covers all three, so a sentence with the right words in the wrong place
// still counts as different.
struct SentenceSpan {
    int start = 0, end = 0;
    std::vector<std::string> words;
    friend bool operator==(const SentenceSpan&, const SentenceSpan&) = default;
};

// The sentences of a text by the tokenizer's rules, one byte at a time.
std::vector<SentenceSpan> sentencesByTheRules(const std::string& text)
{
    // Expects a byte value of 0 to 255. The end marker -1 would pass the c < 32 test as well,
    // which is why the loops below check ahead >= 0 first. A zero byte is a separator too.
    auto separator = [](int c) {
        return c < 32 || c == ' ' || c == '(' || c == ')' || c == ',' || c == '/' || c == ':' || c == ';' || c == '['
               || c == ']' || c == '{' || c == '}' || c == '~' || (c >= 168 && c <= 191);
    };
    auto mark = [](int c) { return c == '!' || c == '.' || c == '?'; };
    auto wordChar = [&](int c) { return !separator(c) && !mark(c) && c != '"'; };
    // Other covers what neither adds a word nor ends a sentence: numbers, double quotes and the
    // mark after a title such as "Mr".
    enum { End, Word, Other, LineBreak, SentenceEnd };
    // The reader holds one byte in ahead, and pos is already one past it. Sentence ends are taken
    // from pos, so they include that byte: "A. B" gives the ranges 0 to 3 and 3 to 4, the blank
    // going to the first. At the end of the text pos stays at its size.
    int pos = 0, ahead = -1;
    std::string last;   // the last word or comma
    // The cast to unsigned char keeps bytes above 127 positive, so they can't be mistaken for the
    // end marker.
    auto consume = [&] { ahead = pos < int(text.size()) ? static_cast<unsigned char>(text[size_t(pos++)]) : -1; };
    auto next = [&]() -> int {
        if (ahead < 0)
            return End;
        while (ahead >= 0 && separator(ahead)) {
            // A comma is a separator that also counts as a word, so it lands in the sentence as a
            // token of its own. Setting last to it also means that a mark after "Mr," ends the
            // sentence.
            if (ahead == ',') {
                consume();
                last = ",";
                return Word;
            }
            // CR LF is one line break. The bytes are consumed here, so pos moves past them before
            // the caller may close a sentence.
            if (ahead == '\r') {
                consume();
                if (ahead == '\n')
                    consume();
                return LineBreak;
            }
            // The line feed is turned into a blank and not consumed, so pos stays put and the next
            // call skips it. In "a\nb" a sentence closed at this break ends at 2, while in "a\rb"
            // it ends at 3.
            if (ahead == '\n') {
                ahead = ' ';
                return LineBreak;
            }
            consume();
            if (ahead < 0)
                return End;
        }
        if (mark(ahead)) {
            // Blanks and line breaks leave last as it was, so the title is still known when the
            // mark comes after a space. One mark is taken per call; a further one meets the same
            // test again.
            if (last == "Mrs" || last == "Mr" || last == "Ms" || last == "Dr") {
                consume();
                return Other;
            }
            // A run such as "?!" or "..." ends one sentence, not several.
            while (ahead >= 0 && mark(ahead))
                consume();
            return SentenceEnd;
        }
        if (wordChar(ahead)) {
            // The first byte alone decides: "42nd" is a number and adds no word, "b52" is a word.
            // Both are stored in last.
            const bool number = ahead >= '0' && ahead <= '9';
            last.clear();
            while (ahead >= 0 && wordChar(ahead)) {
                last += char(ahead);
                consume();
            }
            return number ? Other : Word;
        }
        // The double quote is the one byte that gets this far, being neither separator, mark nor
        // word character.
        consume();
        return Other;
    };
    auto strip = [](std::string w, char c) {
        while (!w.empty() && w.front() == c)
            w.erase(0, 1);
        while (!w.empty() && w.back() == c)
            w.pop_back();
        return w;
    };
    // A text that writes a paragraph a line (line breaks but no blank line,
    // or more than one line in twenty longer than 120 bytes) ends a sentence
    // at every line break.
    std::vector<std::string> lines;   // every piece between line ends, the last one too
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the LF of a CR LF, which would otherwise look like an extra blank line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    // Asked before the piece after the last line end is added, so a non-empty list means the text
    // has at least one line break.
    const bool lineEnds = !lines.empty();
    bool blankLine = false;
    // Starts at the second line, so a blank first line does not count; the piece after the last
    // line end is not in the list yet, so a final line break makes no blank line either.
    for (size_t i = 1; i < lines.size(); ++i)
        blankLine = blankLine || lines[i].find_first_not_of(" \t") == std::string::npos;
    lines.push_back(line);
    size_t filled = 0, longLines = 0;
    for (const std::string& l : lines) {
        filled += l.empty() ? 0 : 1;
        longLines += l.size() > 120 ? 1 : 0;
    }
    // The product avoids a division: one long line among 20 filled ones gives 20 > 20, false, and
    // one among 19 gives 20 > 19, true. Empty lines are left out of the count.
    const bool eachLine = (lineEnds && !blankLine) || longLines * 20 > filled;
    std::vector<SentenceSpan> out;
    SentenceSpan current;
    // Drops empty sentences and headings of exactly two words such as "CHAPTER I"; "CHAPTER" alone
    // is kept. The start moves on even when nothing is stored, so the next sentence does not take
    // in the dropped text.
    auto close = [&](int end) {
        current.end = end;
        if (!current.words.empty() && !(current.words.size() == 2 && current.words[0] == "CHAPTER"))
            out.push_back(current);
        current.words.clear();
        current.start = end;
    };
    // Loads the first byte into ahead; without it next() would report the end at once.
    consume();
    for (;;) {
        int k = next();
        bool endOfSentence = false;
        if (k == LineBreak && eachLine) {
            endOfSentence = true;
        } else if (k == LineBreak) {
            // In wrapped text one break is mere spacing, so the token after it is read to see if a
            // second break follows. If it is something else, k now holds it and the code below
            // treats it as usual: in "line\nsame" the word "same" joins the current sentence.
            k = next();
            endOfSentence = k == LineBreak;
        }
        if (k == SentenceEnd || endOfSentence) {
            close(pos);
            continue;
        }
        if (k == End)
            break;
        if (k == Word) {
            // Apostrophes go first and hyphens second, and the order shows: "'-a-'" becomes "a",
            // but "-'a'-" keeps its apostrophes. A word of nothing but hyphens ends up empty and
            // is dropped.
            const std::string w = strip(strip(last, '\''), '-');
            if (!w.empty())
                current.words.push_back(w);
        }
    }
    // Closes a last sentence that has no mark after it.
    close(pos);
    return out;
}

} // namespace

TEST(BookText, DecodesAndMapsTheCharactersOfEbooks)
{
    // Expected texts are Windows-1252 bytes, so é is \xE9. In the no-break space case the literal
    // is split before "b", which would otherwise be read as one more hex digit of the escape. Up
    // to two leading marks disappear; a later one is a character outside the code page and gives
    // '?'.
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
    // A file that can't be read gives an empty text here, and LoadText below reports it with 0.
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
    // The UTF-16 reading is the yardstick, and the UTF-8 bytes have to match it both without and
    // with a byte-order mark.
    for (const std::u16string& t : texts) {
        const std::string utf8 = QString::fromStdU16String(t).toUtf8().toStdString();
        const std::string viaUtf16 = DecodeBookText("\xFF\xFE" + utf16(t, false));
        EXPECT_EQ(DecodeBookText(utf8), viaUtf16) << utf8;
        EXPECT_EQ(DecodeBookText("\xEF\xBB\xBF" + utf8), viaUtf16) << utf8;
    }
}

// The text is made plain in one pass over the bytes; it says what the rules
// say character by character, for UTF-8, UTF-16 and Windows-1252 books.
TEST(BookText, OnePassReadsAsTheRulesCharacterByCharacter)
{
    const std::vector<std::string> pieces = {
        "a", "Word ", "\"", "\"\"", "`", "|", " ", "\n", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x98",
        "\xE2\x80\x99", "\xE2\x80\xA6", "\xE2\x80\x94", "\xE2\x80\x93", "\xC2\xA0", "\xC3\xA9", "\xE2\x82\xAC",
        "\xC4\x81", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xE4\xB8\xAD", std::string(1, '\0')};
    for (const std::string& utf8 : piecedTexts(pieces, 3000, 24)) {
        // Mostly zero bytes: read as UTF-16 (another rule).
        if (std::count(utf8.begin(), utf8.end(), '\0') * 4 >= std::ptrdiff_t(utf8.size()))
            continue;
        // A UTF-8 book loses up to two byte-order marks at its start.
        std::string_view body = utf8;
        for (int k = 0; k < 2 && body.substr(0, 3) == "\xEF\xBB\xBF"; ++k)
            body.remove_prefix(3);
        // By default the decoder swallows a leading byte-order mark itself. Both marks the book
        // may lose are already gone from body, so the flag makes a third one stay in the text,
        // where the rules turn it into '?'.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder(QByteArrayView(body.data(), qsizetype(body.size())));
        EXPECT_EQ(DecodeBookText(utf8), plainByTheRules(text)) << utf8;
        // UTF-16 text ends at a zero unit.
        const QString upToZero = text.left(text.indexOf(QChar(0)));
        // Where the text has no zero, indexOf gives -1 and left(-1) returns the whole string, so
        // nothing is cut.
        const std::u16string units(reinterpret_cast<const char16_t*>(upToZero.utf16()), size_t(upToZero.size()));
        EXPECT_EQ(DecodeBookText("\xFF\xFE" + utf16(units, false)), plainByTheRules(upToZero)) << utf8;
    }
    // Not UTF-8: each byte a Windows-1252 character.
    const std::vector<std::string> bytes = {"a", "\"", "`", "|", " ", "\x93", "\x94", "\x85", "\x97", "\xA0", "\xE9",
                                            "\x80", "\x81", "\xC3"};
    for (const std::string& cp1252 : piecedTexts(bytes, 2000, 24)) {
        // Pieces of plain ASCII, or bytes that happen to form UTF-8, would be decoded by the other
        // rule, so such texts are passed over.
        if (tw::cp::isValidUtf8(cp1252) || cp1252.empty())
            continue;
        EXPECT_EQ(DecodeBookText(cp1252), plainByTheRules(tw::cp::fromCp1252(cp1252))) << cp1252;
    }
}

// The cases mark the limits: markers without the word GUTENBERG stay; so does everything when the
// word starts at offset 1, while at offset 2 the end marker is honoured. An end marker works
// without a start marker, and a start marker takes the rest of its line with it.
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

// The expected words are written out by hand, so this table checks the rules independently of
// sentencesByTheRules. A change of rule has to be made in both places.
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
    // With no text there is nothing to split, and the result is 0 where a successful split gives
    // 1.
    CCorpus empty;
    EXPECT_EQ(empty.SplitSentences(), 0);
}

// Where each paragraph is one line (an e-book's text, a manuscript), a line
// break ends the sentence, so a heading or a paragraph without a full stop
// never runs into the next; a text wrapped at a fixed width keeps its rule
// that only a blank line does.
TEST(Sentences, ALineBreakEndsTheSentenceWhereEachParagraphIsALine)
{
    const std::string walk = "She walked to the cafe at dusk and sat by the window while the lamps came on along the "
                             "harbour wall and the boats knocked together";
    const std::string rain = "Morning came with rain and a letter that nobody in the house had expected to arrive "
                             "before the end of the long wet summer.";
    // The cases below rest on these two paragraphs counting as long lines; should the limit be
    // raised past them, the test stops here instead of failing in a puzzling way.
    ASSERT_GT(walk.size(), CCorpus::kWrappedLineBytes);
    ASSERT_GT(rain.size(), CCorpus::kWrappedLineBytes);
    auto words = [](const std::string& s) {
        std::vector<std::string> out;
        std::string w;
        // The added blank flushes the last word, which is otherwise stored only when a non-letter
        // follows it.
        for (const char c : s + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                w += c;
            } else if (!w.empty()) {
                out.push_back(w);
                w.clear();
            }
        }
        return out;
    };
    // The same two paragraphs wrapped at 60 bytes, without a blank line between them.
    std::string wrapped;
    for (const std::string& paragraph : {walk, rain}) {
        size_t column = 0;
        for (const std::string& w : words(paragraph)) {
            // The column includes the blank written after each word. A word that would pass 60
            // starts a new line, so each line stays well under the length that counts as long.
            if (column + w.size() > 60) {
                wrapped += '\n';
                column = 0;
            }
            wrapped += w + ' ';
            column += w.size() + 1;
        }
        wrapped += '\n';
    }
    // words() drops the full stop of the second paragraph and the wrapped text is built from it,
    // so both paragraphs run together into one expected sentence.
    std::vector<std::string> both = words(walk);
    for (const std::string& w : words(rain))
        both.push_back(w);
    // Either sign is enough for eachLine. The CR LF case has a blank line but two long lines among
    // three filled ones, 40 > 3; the short-line case has no long line but no blank one either. The
    // wrapped text has a blank line and no long lines, so it keeps the other rule.
    const struct {
        const char* name;
        std::string text;
        bool eachLine;
        Sentences sentences;
    } cases[] = {
        {"a paragraph a line", "Chapter One\n" + walk + "\n" + rain + "\n", true,
         {{"Chapter", "One"}, words(walk), words(rain)}},
        {"with CR LF and a blank line", "Chapter One\r\n\r\n" + walk + "\r\n" + rain, true,
         {{"Chapter", "One"}, words(walk), words(rain)}},
        {"wrapped", "Chapter One\n\n" + wrapped, false, {{"Chapter", "One"}, both}},
        {"short lines, no blank line", "Chapter One\nShe walked at dusk\nMorning came.\n", true,
         {{"Chapter", "One"}, {"She", "walked", "at", "dusk"}, {"Morning", "came"}}},
        {"short lines parted by blank lines", "one line\nsame sentence\n\nnew one", false,
         {{"one", "line", "same", "sentence"}, {"new", "one"}}},
        {"no line break", "Chapter One It rained", false, {{"Chapter", "One", "It", "rained"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCorpus::OneParagraphPerLine(c.text), c.eachLine) << c.name;
        CCorpus corpus;
        parse(corpus, c.text);
        EXPECT_EQ(tokensOf(corpus), c.sentences) << c.name;
    }
}

// Words are read in place in the book's text; the sentences, their words and
// their places are those of the tokenizer's rules read one byte at a time.
TEST(Sentences, ReadInPlaceAsTheRulesByteByByte)
{
    const std::vector<std::string> pieces = {
        "word", "Word", " ", " ", "Mr", "Mrs", "Dr", "Ms", "Mrs.", ".", "!", "?", "...", ",", "\n", "\n\n", "\r",
        "\r\n", "'", "-", "--", "'-", "\"", "42", "7th", "CHAPTER", "\t", "(", ")", ";", "/", "\xA8", "\xBF",
        "\xC0", "\xE9t\xE9", "a'", "-b-", "'tis", std::string(1, '\0'), "x_y", "~"};
    // The pieces favour the awkward spots: titles with and without their full stop, lone CR, bytes
    // on both edges of the 168 to 191 separator range, and words wrapped in apostrophes and
    // hyphens.
    for (const std::string& text : piecedTexts(pieces, 3000, 40)) {
        CCorpus corpus;
        parse(corpus, text);
        std::vector<SentenceSpan> read;
        for (int i = 0; i < corpus.GetSentenceCount(); ++i) {
            const auto sentence = corpus.SentenceAt(i);
            // Offsets are compared along with the words, since the reference reproduces where each
            // sentence begins and ends.
            SentenceSpan span{sentence->m_nStart, sentence->m_nEnd, {}};
            for (const CCorpusToken& t : sentence->m_Tokens)
                span.words.push_back(t.text);
            read.push_back(span);
        }
        const std::vector<SentenceSpan> expected = sentencesByTheRules(text);
        EXPECT_TRUE(read == expected) << "text: \"" << text << "\"";
    }
}

// A text parsed in pieces on several threads gives the sentences, index and
// file of one parse from start to end, also after a book the corpus holds.
TEST(Sentences, ParsedInPiecesAsInOne)
{
    Lexicon lexicon;
    lexicon.add("the", {12}).add("a", {12}).add("to", {20}).add("fox", {21}).add("run", {38, 21}).add("runs", {38})
        .add("hid", {38}).add("Mr", {22}).add("and", {10});
    const std::vector<std::string> pieces = {
        "the", "a", "to", "fox", "run", "runs", "hid", "and", "Fox", "Mr", "Mrs", "Dr", "Ms", " ", " ", " ", ".",
        "!", "?", "...", ",", "\n", "\n\n", "\r", "\r\n", "'", "-", "\"", "42", "CHAPTER", "\t", "(", "\xA8",
        "\xE9t\xE9", "'tis", std::string(1, '\0'), "extraordinarily", "x_y"};
    std::vector<std::string> texts = piecedTexts(pieces, 400, 300);
    std::string book;   // long enough for the usual pieces
    std::mt19937 random(7);
    // The first twelve pieces are bare words, so the separators come from the second half of the
    // expression: mostly a blank, about once in five a sentence or paragraph end. The length,
    // 1348576 bytes, lies above the 1 << 20 by which large texts are told from small ones below.
    while (book.size() < (1 << 20) + 300000)
        book += pieces[random() % 12] + (random() % 5 ? " " : random() % 2 ? ". " : "\n\n");
    texts.push_back(book);
    // Sentences of more than a thousand words, whose index entries are kept
    // aside in every piece.
    std::string longSentences;
    for (int words = 1; longSentences.size() < (1 << 20) + 300000; ++words)
        longSentences += pieces[random() % 12] + (words % 1500 == 0 ? ". " : " ");
    texts.push_back(longSentences);

    // The serialized bytes stand for the whole corpus, so a difference in the order of stored data
    // shows as well as one in content.
    auto fileOf = [](const CCorpus& c) {
        tw::ArchiveWriter out;
        c.Serialize(out);
        return out.data();
    };
    const struct {
        const char* what;
        CCorpus::ParseSharing sharing;
        bool earlierBook;
    } cases[] = {
        {"four threads, pieces of any size", {4, 1}, false},
        {"three threads, after a book", {3, 16}, true},
        {"the usual sharing", {}, false},
        {"the usual sharing, after a book", {}, true},
    };
    for (const auto& c : cases) {
        int shared = 0;
        for (const std::string& text : texts) {
            // Matches texts to sharings: the default sharing runs on the two large texts, the
            // small piece sizes on the short ones. The short texts have at most 300 pieces of up
            // to 15 bytes, 4500 in all, so none is near the 1 << 20 bound.
            const bool usual = c.sharing.minPieceBytes == CCorpus::ParseSharing{}.minPieceBytes;
            if (text.empty() || usual != (text.size() > (1 << 20)))
                continue;
            CCorpus one, inPieces;
            // One thread gives the reference result that the parse in pieces has to equal.
            one.m_ParseSharing.threads = 1;
            inPieces.m_ParseSharing = c.sharing;
            for (CCorpus* corpus : {&one, &inPieces}) {
                // With sentences already in place, those of the second text must be numbered and
                // indexed after them, whichever piece they come from.
                if (c.earlierBook)
                    parse(*corpus, "An earlier book with the fox. Mr. Fox ran to a den.", &lexicon);
                parse(*corpus, text, &lexicon);
            }
            // Each piece ended where the next one began.
            ASSERT_GE(inPieces.m_ParseSharing.lastPieces, 1) << c.what << ": \"" << text << "\"";
            // Counts the texts that were really divided. The check after the loop wants at least
            // one per case; otherwise a parse that never split would pass unnoticed.
            shared += inPieces.m_ParseSharing.lastPieces > 1;
            ASSERT_EQ(inPieces.GetSentenceCount(), one.GetSentenceCount()) << c.what << ": \"" << text << "\"";
            ASSERT_EQ(inPieces.GetIndexCount(), one.GetIndexCount()) << c.what << ": \"" << text << "\"";
            // Compared inside ASSERT_TRUE so that a failure does not print two whole files; the
            // counts before it give a readable hint first.
            ASSERT_TRUE(fileOf(inPieces) == fileOf(one)) << c.what << ": \"" << text << "\"";
            ASSERT_EQ(inPieces.TokenText(), one.TokenText()) << c.what;
            // The index answers alike.
            for (const char* word : {"fox", "run", "hid", "extraordinarily", "\xE9t\xE9"})
                ASSERT_EQ(inPieces.CountWord(word), one.CountWord(word)) << c.what << " " << word;
        }
        EXPECT_GT(shared, 0) << c.what;
    }
}

TEST(Sentences, TagAndIndexTheirWords)
{
    Lexicon lexicon;
    // The comma needs no entry here, since the fixture's constructor adds it with tag 47.
    lexicon.add("the", {12}).add("fox", {21}).add("ran", {38}).add("and", {10}).add("hid", {38});
    CCorpus corpus;
    parse(corpus, "The fox ran, and I hid. A fox.", &lexicon);
    ASSERT_EQ(corpus.GetSentenceCount(), 2);
    const auto first = corpus.SentenceAt(0);
    const CCorpusSentence& s = *first;
    EXPECT_EQ(s.m_Tokens[1].tags[0], 21);
    EXPECT_EQ(s.m_Tokens[3].tags[0], 47);      // the comma, tagged by the lexicon
    EXPECT_EQ(s.m_Tokens[3].tagCount, 1);
    // Rebuilding puts a blank before each word but not before the comma, hence the leading one,
    // and the closing full stop is lost because it is no token.
    EXPECT_EQ(s.RebuildText(), " The fox ran, and I hid");
    // "the", "and", the comma and one-letter words are not indexed.
    EXPECT_EQ(corpus.GetIndexCount(), 4);
    // The four entries are fox, ran, hid and the second fox; the look-up ignores case.
    EXPECT_EQ(corpus.CountWord("FOX"), 2);
    CorpusIndex::Cursor cursor;
    // The cursor remembers where the search stands, so FindNext must be given the one FindFirst
    // filled. An entry's value is its sentence number, and Token gives the word's place within it:
    // "fox" is token 1 of "A fox".
    const CorpusIndex::Entry* e = corpus.m_WordIndex.FindFirst("fox", cursor);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, 1);                    // the newest sentence first
    EXPECT_EQ(corpus.m_WordIndex.Token(*e), 1u);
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
    // The remainders 37 and 11 make words and numbers come back in changing combinations, so the
    // index holds both repeated and fresh words over the 400 sentences.
    for (int i = 0; i < 400; ++i)
        text += "Word" + std::to_string(i % 37) + " and other words of sentence " + std::to_string(i % 11)
                + " about extraordinarily long adventures.\n\n";
    CCorpus bulk;
    parse(bulk, "An earlier book with words. ");
    parse(bulk, text);   // appended to what the corpus holds

    CCorpus single;
    // Feeds the bulk parse's own tokens back in, so a difference can come only from the indexing.
    // The places 0, 0 are enough because just the index is compared.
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

// A short text's table of the words met starts small and grows as new words
// come: a few pages of a thousand distinct words, each met twice, index as
// the sentences added one by one do.
TEST(Sentences, AShortTextOfManyDistinctWordsIndexesAsOneByOne)
{
    std::string text;
    for (int round = 0; round < 2; ++round)
        for (int n = 0; n < 1000; ++n) {
            // Writes n as three letters in base 26, which makes all 1000 words distinct: n = 28
            // gives 0, 1, 2 and so "quabc".
            text += std::string("qu") + char('a' + n / 676) + char('a' + n / 26 % 26) + char('a' + n % 26);
            // A full stop after each tenth word makes 100 sentences a round, 200 in all, and the
            // 2000 words each give one index entry.
            text += n % 10 == 9 ? ". " : " ";
        }
    CCorpus bulk;
    parse(bulk, text);
    ASSERT_EQ(bulk.GetSentenceCount(), 200);

    CCorpus single;
    for (const auto& sentence : tokensOf(bulk)) {
        single.m_SentenceTokens = sentence;
        single.AddSentence(0, 0);
    }
    tw::ArchiveWriter a, b;
    bulk.m_WordIndex.Write(a);
    single.m_WordIndex.Write(b);
    EXPECT_EQ(bulk.GetIndexCount(), 2000);
    EXPECT_EQ(bulk.GetIndexCount(), single.GetIndexCount());
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(bulk.CountWord("quabc"), 2);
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
    // Returns the number of occurrences, which the entry keeps in flags, and the word's group from
    // value. The pair (0, -1) means the word is not in the vocabulary.
    auto count = [&](const std::string& w) {
        const DictionaryEntry* e = corpus.m_Vocabulary.Lookup(w);
        return e ? std::make_pair(int(e->flags), e->value) : std::make_pair(0, -1);
    };
    // The group is not simply the tag: "cats" is tagged 24 but grouped under 21, and "runs" is
    // tagged 42 but grouped under 37, while "big" keeps 16.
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
    // The text has far fewer than a hundred distinct words, so no progress is due. Building the
    // vocabulary makes no sentences either.
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(corpus.GetSentenceCount(), 0);

    // Progress once per hundred distinct words, shown in the cloud.
    std::string many;
    // Each word stands twice, yet progress follows distinct words: 250 of them pass 100 and 200,
    // which gives two pumps and the text "200".
    for (int i = 0; i < 250; ++i)
        many += "word" + std::to_string(i) + " word" + std::to_string(i) + " ";
    corpus.m_CorpusText = many;
    ASSERT_EQ(corpus.BuildVocabulary(&progress), 1);
    // Exactly 250, so the words of the first text are gone: each build starts the vocabulary
    // afresh.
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
        // A small generator whose unsigned arithmetic wraps by definition, so the words are the
        // same on every platform.
        seed = seed * 1103515245u + 12345u;
        std::string w;
        // Three to five letters, because the vocabulary leaves out two-letter words such as "ox"
        // and the two counts have to cover the same words.
        const int length = 3 + int(seed >> 28) % 3;
        // Four letters allow 64 + 256 + 1024 = 1344 spellings before capitals, so 4000 words
        // repeat often. The shift of at least 4 keeps the value positive as an int, and % 4 stays
        // within a to d.
        for (int c = 0; c < length; ++c)
            w += char('a' + int(seed >> (4 + 3 * c)) % 4);
        // Capitalises about a third of the words, so the same spelling arrives in both forms and
        // in either order, which is what the folding has to cope with.
        if ((seed >> 8) % 3 == 0)
            w[0] = char(w[0] - 'a' + 'A');
        text += w + (i % 9 == 8 ? ". " : " ");
        expected.AddWordOccurrence(w, 0, w);
    }
    CCorpus corpus;
    corpus.m_CorpusText = text;
    ASSERT_EQ(corpus.BuildVocabulary(), 1);
    // Must hold before the loop, which walks both by one index; comparing entry by entry checks
    // the order as well as the counts.
    ASSERT_EQ(corpus.m_Vocabulary.GetSize(), expected.GetSize());
    for (int i = 0; i < expected.GetSize(); ++i) {
        const DictionaryEntry* got = corpus.m_Vocabulary.GetAt(i);
        const DictionaryEntry* want = expected.GetAt(i);
        EXPECT_EQ(got->hash, want->hash) << i;
        EXPECT_EQ(got->GetText(), want->GetText()) << i;
        EXPECT_EQ(got->flags, want->flags) << want->GetText();
    }
}

// A sentence keeps its text as the book has it, beside its tokens: its
// punctuation, quotation marks and brackets, its numbers, and the typographic
// characters its text was made plain from; a closing quotation mark or bracket
// after the marks that end a sentence is that sentence's. Blanks and line
// breaks become single spaces.
TEST(Sentences, KeepTheirTextAsTheBookHasIt)
{
    // The stored text keeps what the plain text loses: curly quotes come back as \x93 and \x94,
    // and back-ticks and bars stay as written. Doubled quotes are still reduced to one.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> texts;   // Windows-1252
    } cases[] = {
        {"straight quotes and brackets",
         "\"Let us hear it!\" cried Bingley. (He smiled.) 'Is it so?' she asked... Yes; [quite] so: yes.",
         {"\"Let us hear it!\"", "cried Bingley.", "(He smiled.)", "'Is it so?'", "she asked...",
          "Yes; [quite] so: yes."}},
        {"UTF-8 curly quotes, dashes and an ellipsis",
         "\xE2\x80\x9CLet us hear it,\xE2\x80\x9D cried Bingley; \xE2\x80\x98is it so: all [of] it?\xE2\x80\x99 "
         "Mr. Darcy said nothing\xE2\x80\xA6 It was 1811 \xE2\x80\x94 cold \xE2\x80\x93 {grey}!",
         {"\x93Let us hear it,\x94 cried Bingley; \x91is it so: all [of] it?\x92", "Mr. Darcy said nothing\x85",
          "It was 1811 \x97 cold \x96 {grey}!"}},
        {"Windows-1252 wrapped over CRLF lines",
         "\x93Wait,\x94 she said;\r\nand then: \x93why?\x94\r\n\r\nA heading\r\n\r\nIt ended\r\nthere.",
         {"\x93Wait,\x94 she said; and then: \x93why?\x94", "A heading", "It ended there."}},
        {"UTF-16 with its mark",
         std::string("\xFF\xFE", 2) + utf16(u"\u201CNo!\u201D he cried (twice).", false),
         {"\x93No!\x94", "he cried (twice)."}},
        {"a paragraph a line", "Chapter One\nShe walked;\n\"Yes!\" he said\n",
         {"Chapter One", "She walked;", "\"Yes!\"", "he said"}},
        {"doubled quotes, back-ticks and bars", "\"\"Yes,\"\" she said. ``Quoted'' | ok.",
         {"\"Yes,\" she said.", "``Quoted'' | ok."}},
        {"a heading the parse skips", "CHAPTER I\n\nIt began. CHAPTER\n\n", {"It began.", "CHAPTER"}},
        {"in a Gutenberg frame",
         "The Project Gutenberg eBook \xE2\x80\x9C" "Emma\xE2\x80\x9D\n*** START OF THE PROJECT GUTENBERG EBOOK EMMA "
         "***\n\xE2\x80\x9CHello,\xE2\x80\x9D she said.\n*** END OF THE PROJECT GUTENBERG EBOOK EMMA ***\n"
         "\xE2\x80\x9CLicence.\xE2\x80\x9D",
         {"\x93Hello,\x94 she said."}},
    };
    for (const auto& c : cases) {
        CCorpus corpus;
        // The decoder also fills m_CorpusMarks, from which the typographic characters are
        // restored. Stripping the frame then has to keep text and marks in step, which the
        // Gutenberg case shows: its curly quotes come after a removed beginning.
        corpus.m_CorpusText = DecodeBookText(c.bytes, &corpus.m_CorpusMarks);
        corpus.StripGutenbergFrame();
        ASSERT_EQ(corpus.SplitSentences(), 1) << c.what;
        std::vector<std::string> texts;
        for (int i = 0; i < corpus.GetSentenceCount(); ++i) {
            texts.emplace_back(corpus.m_Sentences.Text(i));
            // SentenceAt builds its view from the same store, so quoting the sentence must give
            // the text just read.
            EXPECT_EQ(corpus.SentenceAt(i)->QuoteText(), texts.back()) << c.what;
        }
        EXPECT_EQ(texts, c.texts) << c.what;
        // The tokens are those of the text made plain, with no marks.
        CCorpus plain;
        // Parsed again without marks: keeping the book's own text may not change how it is cut
        // into words.
        parse(plain, corpus.m_CorpusText);
        EXPECT_EQ(tokensOf(plain), tokensOf(corpus)) << c.what;
    }

    // A sentence added word by word has no text: it is quoted from its words.
    CCorpus corpus;
    // AddSentence takes its words from m_SentenceTokens, so they are set first. With no book text
    // behind them Text is empty, and QuoteText falls back on the rebuilt words.
    corpus.m_SentenceTokens = {"She", "left", ",", "quietly"};
    ASSERT_EQ(corpus.AddSentence(0, 10), 1);
    EXPECT_EQ(corpus.m_Sentences.Text(0), "");
    EXPECT_EQ(corpus.SentenceAt(0)->QuoteText(), corpus.SentenceAt(0)->RebuildText());
}
