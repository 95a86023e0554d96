// Building a corpus from e-book text: the text loader, the tokenizer, sentences
// with their word index, and the vocabulary count.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <unordered_map>
#include <utility>

#include <QFile>

#include "assistants/Corpus.h"
#include "assistants/LargeArray.h"
#include "core/Disposal.h"
#include "items/TraitsItemList.h"
#include "language/PosLexicon.h"
#include "language/WordList.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"

namespace {

enum : uint8_t { kSeparator = 1, kNumberStart = 2, kWordChar = 4, kQuote = 8, kSentenceMark = 16 };

// Which of the two byte orders the zero bytes of Latin text in UTF-16 point to:
// 1 little-endian, 2 big-endian, 0 neither.
int utf16Pattern(std::string_view b)
{
    const size_t pairs = std::min<size_t>(b.size(), 8192) / 2;
    if (pairs == 0)
        return 0;
    size_t evenZeros = 0, oddZeros = 0;
    for (size_t i = 0; i < pairs; ++i) {
        evenZeros += b[2 * i] == 0;
        oddZeros += b[2 * i + 1] == 0;
    }
    if (oddZeros * 10 >= pairs * 9 && evenZeros * 10 < pairs)
        return 1;
    if (evenZeros * 10 >= pairs * 9 && oddZeros * 10 < pairs)
        return 2;
    return 0;
}

QString fromUtf16(std::string_view b, bool bigEndian)
{
    QString out;
    out.reserve(qsizetype(b.size() / 2));
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(b[i + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(b[i + (bigEndian ? 0 : 1)]);
        const char16_t c = char16_t(lo | (hi << 8));
        if (c == 0)
            break;
        out.append(QChar(c));
    }
    return out;
}

// One UTF-16 unit of an e-book in the 8-bit code page, typographic characters
// made plain; -1 for a character the code page does not have.
int plainByte(char16_t c)
{
    switch (c) {
    case 0x00A0: return ' ';
    case 0x201C: case 0x201D: return '"';
    case 0x2018: case 0x2019: return '\'';
    case 0x2026: return '.';
    case 0x2014: case 0x2013: case 0x2012: return '-';
    default: return tw::cp::toCp1252Byte(c);
    }
}

// What a quote of the book shows for a unit that plainByte made plain: the
// typographic character itself where Windows-1252 has it.
char shownByte(char16_t c, char plain)
{
    switch (c) {
    case 0x201C: return char(0x93);
    case 0x201D: return char(0x94);
    case 0x2018: return char(0x91);
    case 0x2019: return char(0x92);
    case 0x2026: return char(0x85);
    case 0x2014: return char(0x97);
    case 0x2013: return char(0x96);
    default: return plain;
    }
}

// The plain text, written once into place: doubled quotes become one,
// back-ticks are apostrophes, bars are commas.
class PlainWriter {
public:
    // At most capacity bytes are put. marks, when given, receives where a
    // byte put differs from what the book shows there.
    PlainWriter(size_t capacity, TextMarks* marks) : m_out(capacity, '\0'), m_at(m_out.data()), m_marks(marks) {}
    // Over the text being read, never ahead of the reading (a character
    // read is never put as more bytes than it took).
    PlainWriter(std::string&& over, TextMarks* marks) : m_out(std::move(over)), m_at(m_out.data()), m_marks(marks)
    {
    }
    const char* data() const { return m_out.data(); }

    // c, which the book shows as shown.
    void Put(char c, char shown)
    {
        if (c == '"') {
            // The second quote of a pair goes.
            if (!m_quote)
                PutShown('"', shown);
            m_quote = !m_quote;
            return;
        }
        m_quote = false;
        PutShown(c == '`' ? '\'' : c == '|' ? ',' : c, shown);
    }
    void Put(char c) { Put(c, c); }
    // A run of bytes none of which Put would change.
    void PutPlain(const char* bytes, size_t n)
    {
        if (n == 0)
            return;
        if (m_at != bytes)
            std::memmove(m_at, bytes, n);
        m_at += n;
        m_quote = false;
    }
    std::string Take()
    {
        m_out.resize(size_t(m_at - m_out.data()));
        return std::move(m_out);
    }

private:
    void PutShown(char plain, char shown)
    {
        if (m_marks && plain != shown)
            m_marks->push_back({uint32_t(m_at - m_out.data()), shown});
        *m_at++ = plain;
    }

    std::string m_out;
    char* m_at;
    TextMarks* m_marks;
    bool m_quote = false;   // the last byte put was the first quote of a possible pair
};

// The typographic characters of e-books made plain, in the 8-bit code page.
std::string plain8(const QString& text, TextMarks* marks)
{
    PlainWriter out(size_t(text.size()), marks);
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        const char16_t c = *p;
        int b = plainByte(c);
        if (b < 0) {
            b = '?';
            if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1]))
                ++p;
        }
        out.Put(char(b), shownByte(c, char(b)));
    }
    return out.Take();
}

// The same for valid UTF-8 from offset `from` on, read directly and written
// over the text in place: a character beyond 16 bits (two UTF-16 units)
// becomes one '?', as in plain8. Runs of ASCII that stay as they are are
// copied whole (and not at all before the first change).
std::string plainUtf8(std::string&& text, size_t from, TextMarks* marks)
{
    static const auto kChanged = [] {
        std::array<bool, 256> t{};
        for (int c = 0x80; c < 256; ++c)
            t[size_t(c)] = true;
        t['"'] = t['`'] = t['|'] = true;
        return t;
    }();
    const size_t n = text.size() - from;
    PlainWriter out(std::move(text), marks);
    const std::string_view bytes(out.data() + from, n);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Whether eight bytes hold one that Put changes: a byte from 0x80 up, or a
    // quote, back-tick or bar.
    auto anyChanged = [](uint64_t w) {
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
        return ((w & kHigh) | hasZero(w ^ (kOnes * '"')) | hasZero(w ^ (kOnes * '`')) | hasZero(w ^ (kOnes * '|')))
               != 0;
    };
    for (size_t i = 0; i < n;) {
        size_t run = i;
        for (uint64_t w; run + 8 <= n; run += 8) {
            std::memcpy(&w, p + run, 8);
            if (anyChanged(w))
                break;
        }
        while (run < n && !kChanged[p[run]])
            ++run;
        out.PutPlain(bytes.data() + i, run - i);
        i = run;
        if (i == n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.Put(char(c));
            ++i;
            continue;
        }
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (p[i + k] & 0x3F);
        i += len;
        const int b = cp > 0xFFFF ? -1 : plainByte(char16_t(cp));
        const char plain = char(b < 0 ? '?' : b);
        out.Put(plain, cp > 0xFFFF ? plain : shownByte(char16_t(cp), plain));
    }
    return out.Take();
}

bool isOneOf(std::string_view s, std::initializer_list<std::string_view> words)
{
    for (const std::string_view w : words)
        if (s == w)
            return true;
    return false;
}

std::string_view stripEnds(std::string_view s, char c)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == c)
        ++b;
    while (e > b && s[e - 1] == c)
        --e;
    return s.substr(b, e - b);
}

// A word token's apostrophes, then hyphens, taken from both ends.
inline std::string_view cleanWord(std::string_view token)
{
    auto edge = [](char c) { return c == '\'' || c == '-'; };
    if (token.empty() || (!edge(token.front()) && !edge(token.back())))
        return token;
    return stripEnds(stripEnds(token, '\''), '-');
}

// Where " GUTENBERG" first stands in the text; npos when nowhere.
size_t findGutenberg(std::string_view t)
{
    constexpr std::string_view kWord = " GUTENBERG";
    constexpr size_t kU = 2;   // where its "U" stands in it
    const char* p = t.data() + std::min(kU, t.size());
    const char* const end = t.data() + t.size();
    while (p < end) {
        const auto* u = static_cast<const char*>(std::memchr(p, 'U', size_t(end - p)));
        if (!u)
            break;
        const size_t at = size_t(u - t.data()) - kU;
        if (t.substr(at, kWord.size()) == kWord)
            return at;
        p = u + 1;
    }
    return std::string_view::npos;
}

} // namespace

bool IsTitleAbbreviation(std::string_view word)
{
    return isOneOf(word, {"Mrs", "Mr", "Ms", "Dr"});
}

namespace {

// The book's bytes made its text, in their own buffer where they are UTF-8.
std::string decodeBook(std::string&& owned, TextMarks* marks)
{
    const std::string_view bytes = owned;
    if (bytes.empty())
        return {};
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
    if (b0 == 0xFF && b1 == 0xFE)
        return plain8(fromUtf16(bytes.substr(2), false), marks);
    if (b0 == 0xFE && b1 == 0xFF)
        return plain8(fromUtf16(bytes.substr(2), true), marks);
    if (const int pattern = utf16Pattern(bytes))
        return plain8(fromUtf16(bytes, pattern == 2), marks);
    if (tw::cp::isValidUtf8(bytes)) {
        // Up to two byte-order marks: the file's, and one more that Qt's decoder
        // would drop as well (so that UTF-8 books read as they always did).
        size_t from = 0;
        for (int k = 0; k < 2 && bytes.substr(from, 3) == "\xEF\xBB\xBF"; ++k)
            from += 3;
        return plainUtf8(std::move(owned), from, marks);
    }
    return plain8(tw::cp::fromCp1252(bytes), marks);
}

} // namespace

std::string DecodeBookText(std::string_view bytes, TextMarks* marks)
{
    if (marks)
        marks->clear();
    return decodeBook(std::string(bytes), marks);
}

std::string LoadTextFile(const QString& path, TextMarks* marks)
{
    if (marks)
        marks->clear();
    std::string bytes;
    if (path.isEmpty())
        return {};
    QFile file(path);
    const qint64 size = file.open(QIODevice::ReadOnly) ? file.size() : 0;
    if (size > 0) {
        // Read into memory that the text keeps: the book is decoded in place.
        // The room past the end lets 2 MB pages reach the end of the text.
        bytes.reserve(size_t(size) + (size_t(size) >= tw::kLargeArrayBytes ? tw::kLargeArrayBytes : 0));
        tw::adviseLargePages(bytes.data(), bytes.capacity());
        bytes.resize(size_t(size));
        qint64 got = 0;
        for (qint64 n; got < size && (n = file.read(bytes.data() + got, size - got)) > 0;)
            got += n;
        if (got != size)
            return {};
    } else if (!tw::readWholeFile(path, bytes)) {   // a file of unknown size (a pipe)
        return {};
    }
    return decodeBook(std::move(bytes), marks);
}

int CCorpus::LoadText(const QString& path)
{
    m_CorpusText = LoadTextFile(path, &m_CorpusMarks);
    return m_CorpusText.empty() ? 0 : 1;
}

void CCorpus::StripGutenbergFrame()
{
    std::string& t = m_CorpusText;
    // Most books have no frame: they are looked through for its "U", rare in
    // prose, with memchr, several times faster than memmem or a find.
    const size_t g = findGutenberg(t);
    if (t.empty() || g == std::string::npos || g == 0)
        return;
    // The marks go with the bytes they stand at.
    TextMarks& marks = m_CorpusMarks;
    const auto dropFront = [&](size_t n) {
        t.erase(0, n);
        const auto kept = std::lower_bound(marks.begin(), marks.end(), n,
                                           [](const TextMark& m, size_t at) { return m.at < at; });
        marks.erase(marks.begin(), kept);
        for (TextMark& m : marks)
            m.at -= uint32_t(n);
    };
    const size_t p = t.find("*** START OF ");
    if (p != std::string::npos && p > 0) {
        dropFront(std::min(t.size(), p + 10));
        const size_t q = t.find('\n');
        if (q != std::string::npos && q > 0)
            dropFront(q + 1);
    }
    const size_t e = t.find("*** END OF ");
    if (e != std::string::npos && e > 0) {
        t.resize(e);
        marks.erase(std::lower_bound(marks.begin(), marks.end(), e,
                                     [](const TextMark& m, size_t at) { return m.at < at; }),
                    marks.end());
    }
}

// --- tokenizer ---------------------------------------------------------------

namespace {

// What each byte is to the tokenizer.
const std::array<uint8_t, 256> kCharClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = kWordChar;
        if (c < 32 || c == ' ' || c == '(' || c == ')' || c == ',' || c == '/' || c == ':' || c == ';' || c == '['
            || c == ']' || c == '{' || c == '}' || c == '~' || (c >= 168 && c <= 191))
            k = kSeparator;
        else if (c == '!' || c == '.' || c == '?')
            k = kSentenceMark;
        else if (c == '"')
            k = kQuote;
        else if (c >= '0' && c <= '9')
            k = kNumberStart | kWordChar;
        t[size_t(c)] = k;
    }
    return t;
}();

} // namespace

void CCorpus::Tokenizer::StartAt(const std::string& over, int begin, std::string_view lastWord)
{
    text = over.c_str();
    size = int(over.size());
    readPosition = begin;
    tokenText = lastWord;
    lookahead = -1;
    Consume();
}

inline int CCorpus::Tokenizer::Next()
{
    if (lookahead < 0)
        return kTokenEnd;
    int c = lookahead;
    if (kCharClass[size_t(c)] & kSeparator) {
        for (;;) {
            switch (c) {
            case ',':
                Consume();
                tokenText = ",";
                return kTokenWord;
            case '\r':
                Consume();
                if (lookahead == '\n')
                    Consume();
                return kTokenLineBreak;
            case '\n':
                // Counted as consumed; what follows starts after a blank.
                lookahead = ' ';
                return kTokenLineBreak;
            default:
                break;
            }
            if (readPosition >= size) {
                lookahead = -1;
                return kTokenEnd;
            }
            c = static_cast<unsigned char>(text[readPosition++]);
            if (!(kCharClass[size_t(c)] & kSeparator))
                break;
        }
        lookahead = c;
    }
    const uint8_t cls = kCharClass[size_t(c)];
    if (cls & kWordChar) {
        // The word is read in place: its text is a view of the book's text,
        // whose closing zero byte (a separator) ends the last word.
        const int start = readPosition - 1;
        const char* end = text + readPosition;
        while (kCharClass[static_cast<unsigned char>(*end)] & kWordChar)
            ++end;
        tokenText = std::string_view(text + start, size_t(end - (text + start)));
        readPosition = int(end - text);
        Consume();
        return (cls & kNumberStart) ? kTokenNumber : kTokenWord;
    }
    if (cls & kSentenceMark) {
        if (IsTitleAbbreviation(tokenText)) {
            Consume();
            return kTokenAbbreviation;
        }
        while (lookahead >= 0 && (kCharClass[size_t(lookahead)] & kSentenceMark))
            Consume();
        return kTokenSentenceEnd;
    }
    Consume();
    return c;
}

void CCorpus::StartTokenizer()
{
    m_Tokenizer.Start(m_CorpusText);
}

int CCorpus::NextToken()
{
    // The text may have been given a new buffer since the start.
    m_Tokenizer.text = m_CorpusText.c_str();
    m_Tokenizer.size = int(m_CorpusText.size());
    return m_Tokenizer.Next();
}

// --- sentences ---------------------------------------------------------------

namespace {

// Where a piece of a text can be parsed on its own: right after the marks that
// end a sentence for certain, a mark straight after a word (the tokenizer meets
// both as tokens of their own, wherever it came from) that is not one of the
// abbreviations. The first such place in [from, to): where the piece's
// tokenizer begins (the byte after the marks) and the word before the mark;
// -1 when there is none.
std::pair<int, std::string_view> pieceStart(const std::string& text, int from, int to)
{
    const char* t = text.data();
    const int size = int(text.size());
    for (int p = std::max(from, 1); p < to && p < size; ++p) {
        if (!(kCharClass[static_cast<unsigned char>(t[p])] & kSentenceMark)
            || !(kCharClass[static_cast<unsigned char>(t[p - 1])] & kWordChar))
            continue;
        int w = p - 1;
        while (w > 0 && (kCharClass[static_cast<unsigned char>(t[w - 1])] & kWordChar))
            --w;
        const std::string_view word(t + w, size_t(p - w));
        if (IsTitleAbbreviation(word))
            continue;
        int after = p + 1;
        while (after < size && (kCharClass[static_cast<unsigned char>(t[after])] & kSentenceMark))
            ++after;
        if (after >= size)
            break;
        return {after, word};
    }
    return {-1, {}};
}

} // namespace

bool CCorpus::OneParagraphPerLine(std::string_view text)
{
    size_t lines = 0, longLines = 0;
    bool lineEnds = false, blankLine = false;
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto count = [&](const char* from, const char* to) {
        if (to > from) {
            ++lines;
            longLines += size_t(to - from) > kWrappedLineBytes ? 1 : 0;
        }
    };
    // Lines are found with memchr, which reads a book far faster than a loop
    // over its bytes; a lone CR ends a line as the tokenizer has it. The next
    // LF is looked for again only once it is passed, so that a book of CRs
    // alone is read once too.
    const char* lf = nullptr;   // the next LF at or after p; end when there is none
    while (p < end) {
        if (!lf || lf < p) {
            const void* found = std::memchr(p, '\n', size_t(end - p));
            lf = found ? static_cast<const char*>(found) : end;
        }
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(lf - p)));
        const char* lineEnd = cr ? cr : lf;
        if (lineEnd == end)
            break;
        const char* q = p;
        while (q < lineEnd && (*q == ' ' || *q == '\t'))
            ++q;
        // A line between two line ends with nothing on it parts paragraphs.
        blankLine = blankLine || (q == lineEnd && lineEnds);
        lineEnds = true;
        count(p, lineEnd);
        p = lineEnd + (cr && cr + 1 == lf && lf < end ? 2 : 1);
    }
    count(p, end);
    // Paragraphs wrapped at a width are parted by blank lines, and no line is
    // longer than the width.
    return (lineEnds && !blankLine) || longLines * 20 > lines;
}

int CCorpus::ParsePiece(ParseTarget& target, Tokenizer& tokenizer, int start, int stopAt,
                        const std::function<bool(int)>& sentenceEnded) const
{
    std::vector<std::string_view> words;   // of the sentence being read, in the text
    std::string quote;                     // the text of the sentence last read
    // A local copy, so that the tokenizer is worked in registers.
    Tokenizer t = tokenizer;
    const bool eachLine = m_bLineBreakEndsSentence;
    bool afterLineBreak = false;
    for (;;) {
        // One call of the tokenizer in the loop, so that it is worked in place.
        const int k = t.Next();
        if (k == kTokenLineBreak && !afterLineBreak && !eachLine) {
            afterLineBreak = true;
            continue;
        }
        // The end of a paragraph ends the sentence: a blank line, or any line
        // break where each paragraph is a line.
        const bool endOfSentence = (k == kTokenLineBreak && (afterLineBreak || eachLine)) || k == kTokenSentenceEnd;
        afterLineBreak = false;
        if (endOfSentence) {
            if (AddSentenceWords(target, words, start, t.readPosition))
                AddSentenceText(target.sentences, t, start, quote);
            words.clear();
            start = t.readPosition;
            if (stopAt >= 0 && t.readPosition >= stopAt)
                break;
            if (!sentenceEnded(t.readPosition)) {
                tokenizer = t;
                return -1;
            }
            continue;
        }
        if (k == kTokenEnd)
            break;
        if (k == kTokenWord) {
            const std::string_view w = cleanWord(t.tokenText);
            if (!w.empty())
                words.push_back(w);
        }
    }
    tokenizer = t;
    if (!words.empty() && AddSentenceWords(target, words, start, t.readPosition))
        AddSentenceText(target.sentences, t, start, quote);
    return t.readPosition;
}

namespace {

// A quotation mark or bracket that closes what the sentence before it opened.
inline bool isClosing(char c)
{
    return c == '"' || c == '\'' || c == ')' || c == ']' || c == '}';
}

// The plain byte the text holds where the book shows `shown`.
char plainOf(char shown)
{
    switch (static_cast<unsigned char>(shown)) {
    case 0x93: case 0x94: return '"';
    case 0x91: case 0x92: case '`': return '\'';
    case 0x85: return '.';
    case 0x96: case 0x97: return '-';
    case '|': return ',';
    default: return shown;
    }
}

} // namespace

void CCorpus::AddSentenceText(SentenceStore& sentences, const Tokenizer& t, int start, std::string& quote) const
{
    // The sentence began where the parse stood after the last one's end (the
    // byte there was read ahead: it is the sentence's first) and ends where
    // the parse stands now (the byte read ahead is the next one's).
    const char* text = t.text;
    int from = std::max(start - 1, 0);
    int to = std::min(t.lookahead >= 0 ? t.readPosition - 1 : t.readPosition, t.size);
    const auto endsSentence = [&](int i) { return (kCharClass[static_cast<unsigned char>(text[i])] & kSentenceMark) != 0; };
    const auto blank = [&](int i) { return static_cast<unsigned char>(text[i]) <= ' '; };
    // Quotation marks and brackets right after the marks that end a sentence
    // close it: they are the sentence's before, not the next one's.
    if (from > 0 && endsSentence(from - 1))
        while (from < to && isClosing(text[from]))
            ++from;
    if (to > from && endsSentence(to - 1))
        while (to < t.size && isClosing(text[to]))
            ++to;
    while (from < to && blank(from))
        ++from;
    while (to > from && blank(to - 1))
        --to;
    // Blanks and line breaks become single spaces; where the book showed a
    // typographic character, the quote shows it.
    // The quote is never longer than the bytes it is made from: written in
    // place, a run of unmarked bytes without other blanks than single spaces
    // at a time.
    quote.resize(size_t(std::max(to - from, 0)));
    char* out = quote.data();
    const TextMarks& marks = m_CorpusMarks;
    auto mark = std::lower_bound(marks.begin(), marks.end(), uint32_t(from),
                                 [](const TextMark& m, uint32_t at) { return m.at < at; });
    bool space = false;
    for (int i = from; i < to;) {
        if (blank(i)) {
            space = true;
            ++i;
            continue;
        }
        if (space)
            *out++ = ' ';
        space = false;
        while (mark != marks.end() && mark->at < uint32_t(i))
            ++mark;
        const int marked = mark != marks.end() && mark->at < uint32_t(to) ? int(mark->at) : to;
        if (i == marked) {
            const char c = text[i];
            *out++ = plainOf(mark->shown) == c ? mark->shown : c;
            ++mark;
            ++i;
            continue;
        }
        // A run that stays as it is, up to the next mark: its words with
        // the single spaces between them, copied at once.
        int j = i + 1;
        while (j < marked) {
            const auto c = static_cast<unsigned char>(text[j]);
            if (c > ' ')
                ++j;
            else if (c == ' ' && j + 1 < marked && !blank(j + 1))
                j += 2;
            else
                break;
        }
        std::memcpy(out, text + i, size_t(j - i));
        out += j - i;
        i = j;
    }
    quote.resize(size_t(out - quote.data()));
    sentences.SetLastText(quote);
}

int CCorpus::SplitSentences(CorpusProgress* progress)
{
    if (m_CorpusText.empty())
        return 0;
    if (progress && progress->percent)
        progress->percent(0);
    const std::string& text = m_CorpusText;
    const double length = double(text.size());
    m_bLineBreakEndsSentence = OneParagraphPerLine(text);
    m_SentenceTokens.clear();
    const int sentencesBefore = GetSentenceCount();
    int shown = -1;
    m_ParseSharing.lastPieces = 0;

    // Room for what a text of this many bytes brings, so that its arrays are
    // not copied again and again as they grow: about one word or comma in five
    // bytes, a sentence in a hundred, and a new word (with the kind of tag
    // before it, or a new token or index record) in 128 at most; the
    // sentences' texts are the text at most.
    auto reserveFor = [](ParseTarget& target, size_t bytes) {
        target.sentences.Reserve(bytes / 5, bytes / 100, bytes / 128, bytes);
        target.index.ReserveRecords(bytes / 128);
        target.words.Reserve(bytes / 128);
    };
    // The pieces after the first (which this thread parses into the corpus),
    // each parsed on a thread of its own into a store and index of its own.
    struct Piece {
        int begin = 0;               // where its tokenizer begins
        std::string_view lastWord;   // the word before that
        int stopAt = -1;             // where its last sentence ends: the next piece's start
        SentenceStore sentences;
        CorpusIndex index;
        ParsedWordTable words;
        std::vector<CorpusIndex::TokenRecord> byToken;
        CorpusIndex::SortedBuckets sorted;   // its index entries, by its own numbers
        Tokenizer tokenizer;
        std::atomic<int> read{0};    // bytes parsed so far
        int ended = 0;               // where its parse ended; -1 when stopped
    };
    // The record and bucket of each token of this corpus met in the parse.
    std::vector<CorpusIndex::TokenRecord> byToken;
    // The index entries of the sentences this thread parsed, by the numbers here.
    CorpusIndex::SortedBuckets ownSorted;
    // 1 when parsed, 0 when stopped, -1 when the pieces did not meet where they
    // should have (the parse then has to be made again in one piece).
    auto parse = [&](size_t threads) {
        // Every word is worked out again, so that each token met is noted.
        byToken.clear();
        ForgetParsedWords();
        const size_t piecesWanted = std::min(
            threads, std::max<size_t>(1, text.size() / std::max<size_t>(m_ParseSharing.minPieceBytes, 1)));
        std::vector<std::unique_ptr<Piece>> pieces;
        for (size_t i = 1; i < piecesWanted; ++i) {
            const int from = int(uint64_t(text.size()) * i / piecesWanted);
            const int to = int(uint64_t(text.size()) * (i + 1) / piecesWanted);
            const int after = pieces.empty() ? 0 : pieces.back()->begin + 1;
            const auto [begin, lastWord] = pieceStart(text, std::max(from, after), to);
            if (begin < 0)
                continue;
            auto piece = std::make_unique<Piece>();
            piece->begin = begin;
            piece->lastWord = lastWord;
            if (!pieces.empty())
                pieces.back()->stopAt = begin + 1;
            pieces.push_back(std::move(piece));
        }

        std::atomic<bool> stopped{false};
        std::vector<std::future<void>> helpers;
        // However this leaves, the helpers are told to stop before they are waited for.
        struct StopHelpers {
            std::atomic<bool>& stopped;
            std::vector<std::future<void>>& helpers;
            ~StopHelpers()
            {
                stopped = true;
                for (auto& h : helpers)
                    if (h.valid())
                        h.wait();
            }
        } stopHelpers{stopped, helpers};
        for (const auto& p : pieces) {
            helpers.push_back(std::async(std::launch::async, [&, piece = p.get()] {
                ParseTarget target{piece->sentences, piece->index, piece->words, &piece->byToken};
                const int end = piece->stopAt < 0 ? int(text.size()) : piece->stopAt;
                reserveFor(target, size_t(std::max(end - piece->begin, 0)));
                piece->tokenizer.StartAt(text, piece->begin, piece->lastWord);
                piece->ended = ParsePiece(target, piece->tokenizer, piece->tokenizer.readPosition, piece->stopAt,
                                          [&](int at) {
                                              piece->read.store(at - piece->begin, std::memory_order_relaxed);
                                              return !stopped.load(std::memory_order_relaxed);
                                          });
                // Its index entries are sorted here, while the other pieces are parsed.
                if (piece->ended >= 0)
                    piece->sorted = piece->index.SortSentences(0, piece->sentences.TokenIds(),
                                                               piece->sentences.TokenStarts(0), piece->byToken, 1);
            }));
        }

        // The progress of all pieces, this thread's read up to at; false when its stop came.
        auto report = [&](int at) {
            if (!progress)
                return true;
            double done = at;
            for (const auto& piece : pieces)
                done += piece->read.load(std::memory_order_relaxed);
            const int p = int(done / length * 100.0);
            if (p == shown)
                return true;
            shown = p;
            if (progress->stop && progress->stop())
                return false;
            if (progress->status)
                progress->status(QStringLiteral("Parsing text: %1 %").arg(p));
            if (progress->percent)
                progress->percent(p);
            if (progress->pump)
                progress->pump();
            return true;
        };

        ParseTarget own{m_Sentences, m_WordIndex, m_ParsedWords, &byToken};
        // The pieces' sentences, tokens and records join this thread's.
        reserveFor(own, text.size());
        StartTokenizer();
        const int ownStop = pieces.empty() ? -1 : pieces.front()->begin + 1;
        const int ended = ParsePiece(own, m_Tokenizer, 0, ownStop, report);
        if (ended < 0)
            return 0;
        // The index entries of this thread's sentences, sorted while the pieces are parsed.
        ownSorted = m_WordIndex.SortSentences(sentencesBefore, m_Sentences.TokenIds(),
                                              m_Sentences.TokenStarts(sentencesBefore), byToken,
                                              pieces.empty() ? threads : 1);
        bool met = ownStop < 0 || ended == ownStop;
        for (auto& h : helpers) {
            while (h.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                if (!report(ended))
                    return 0;
            h.get();
        }
        for (const auto& piece : pieces)
            met = met && piece->ended >= 0 && (piece->stopAt < 0 || piece->ended == piece->stopAt);
        if (!met)
            return -1;
        m_ParseSharing.lastPieces = int(pieces.size()) + 1;
        if (pieces.empty()) {
            m_WordIndex.PutSorted(std::move(ownSorted));
            return 1;
        }
        // The tokens and records of each piece are numbered in the order of
        // the text: those the first piece met are looked up for all pieces at
        // once, the rest are numbered one piece after the other. The
        // sentences are numbered and copied in on a thread of their own while
        // the records are numbered here and the index entries put in place.
        struct Known {
            std::vector<uint32_t> tokens, records;
        };
        std::vector<Known> known(pieces.size());
        std::vector<std::future<void>> looking;
        for (size_t i = 0; i < pieces.size(); ++i) {
            looking.push_back(std::async(std::launch::async,
                                         [&, i] { known[i].tokens = m_Sentences.KnownIds(pieces[i]->sentences); }));
            looking.push_back(std::async(std::launch::async,
                                         [&, i] { known[i].records = m_WordIndex.KnownRecords(pieces[i]->index); }));
        }
        for (auto& l : looking)
            l.get();
        std::vector<CorpusIndex::LaterPiece> later(pieces.size());
        std::vector<std::vector<uint32_t>> recordHere(pieces.size());
        int32_t shift = int32_t(m_Sentences.GetCount());
        for (size_t i = 0; i < pieces.size(); ++i) {
            later[i] = {&pieces[i]->index, &pieces[i]->sorted, shift, &recordHere[i]};
            shift += int32_t(pieces[i]->sentences.GetCount());
        }
        auto sentencesJoined = std::async(std::launch::async, [&] {
            std::vector<std::function<void()>> copies;
            for (size_t i = 0; i < pieces.size(); ++i)
                copies.push_back(m_Sentences.Join(pieces[i]->sentences, known[i].tokens));
            for (auto& copy : copies)
                copy();
        });
        for (size_t i = 0; i < pieces.size(); ++i)
            recordHere[i] = m_WordIndex.JoinRecords(pieces[i]->index, known[i].records);
        m_WordIndex.PutSorted(std::move(ownSorted), later, threads);
        sentencesJoined.get();
        m_Tokenizer = pieces.back()->tokenizer;
        return 1;
    };

    int parsed = parse(size_t(std::clamp(m_ParseSharing.threads, 1, 16)));
    if (parsed < 0) {
        m_WordIndex.DropPending();
        m_Sentences.Truncate(sentencesBefore);
        parsed = parse(1);
        m_ParseSharing.lastPieces = 0;
    }
    ForgetParsedWords();
    if (parsed == 0) {
        // Stopped: the corpus is left as it was before this book.
        m_WordIndex.DropPending();
        m_Sentences.Truncate(sentencesBefore);
        return 0;
    }
    m_WordIndex.Finish();
    m_Sentences.Finish();
    return 1;
}

const ParsedWordTable::Word& CCorpus::ParseWord(ParseTarget& target, std::string_view word, int previousTag,
                                                const uint32_t* hashAfterOther) const
{
    // The lexicon looks at the tag before a word only for these two.
    const char kind = previousTag == 12 ? 'a' : previousTag == 20 ? 'b' : 'c';
    const uint32_t hash = kind == 'c' && hashAfterOther ? *hashAfterOther : ParsedWordTable::HashOf(word, kind);
    return target.words.Find(word, kind, hash, [&](ParsedWordTable::Word& w) {
        CCorpusToken token;
        token.text = std::string(word);
        if (m_pLexicon) {
            int value = 0, count = 0;
            m_pLexicon->GetTagsWithFallback(token.text, previousTag, value, count, token.tags);
            token.tagCount = uint8_t(count);
        }
        w.tag = token.tags[0];
        w.token = target.sentences.TokenId(token);
        const std::string lower = tw::cp::lower8(word);
        if (lower.size() >= 2 && lower != "and" && lower != "the") {
            w.slot = int8_t(WordSlot(lower.size()));
            w.record = target.index.WordRecord(lower, token.tags);
        }
        if (target.byToken) {
            if (w.token >= target.byToken->size())
                target.byToken->resize(size_t(w.token) + 1);
            (*target.byToken)[w.token] = {w.record, w.slot};
        }
    });
}

void CCorpus::ForgetParsedWords()
{
    m_ParsedWords.Clear();
}

int CCorpus::AddSentence(int start, int end)
{
    const std::vector<std::string_view> words(m_SentenceTokens.begin(), m_SentenceTokens.end());
    ParseTarget own{m_Sentences, m_WordIndex, m_ParsedWords};
    return AddSentenceWords(own, words, start, end);
}

int CCorpus::AddSentenceWords(ParseTarget& target, const std::vector<std::string_view>& words, int start,
                              int end) const
{
    const size_t n = words.size();
    if (n == 0)
        return 0;
    if (n == 2 && words[0] == "CHAPTER")
        return 0;
    const int32_t si = int32_t(target.sentences.GetCount());
    target.sentences.BeginSentence(start, end);
    // Most words follow a tag the lexicon does not look at: where they are
    // found is asked of memory for the first words of the sentence at once.
    constexpr size_t kAhead = 32;
    uint32_t hashes[kAhead];
    const size_t ahead = std::min(n, kAhead);
    for (size_t t = 0; t < ahead; ++t) {
        hashes[t] = ParsedWordTable::HashOf(words[t], 'c');
        target.words.Prefetch(hashes[t]);
    }
    int previousTag = 0;
    for (size_t t = 0; t < n; ++t) {
        const ParsedWordTable::Word& w = ParseWord(target, words[t], previousTag, t < ahead ? &hashes[t] : nullptr);
        previousTag = w.tag;
        if (w.slot >= 0 && !target.byToken)
            target.index.AddRecord(w.slot, si, uint32_t(t), w.record);
        target.sentences.AddTokenId(w.token);
    }
    return 1;
}

// --- vocabulary --------------------------------------------------------------

namespace {

// Counts word occurrences as CWordBucket::AddWordOccurrence does, but keeps the
// entries grouped by hash until the end: a book's vocabulary can hold hundreds
// of thousands of words, and inserting each into a sorted array moves half of
// it every time. Within a hash the newest entry comes first, as in the bucket.
class VocabularyCounter {
public:
    int size() const { return m_size; }

    void addOccurrence(const std::string& word, int32_t value, const std::string& text)
    {
        if (word.empty())
            return;
        if (DictionaryEntry* e = find(word)) {
            ++e->flags;
            return;
        }
        const unsigned char first = static_cast<unsigned char>(word[0]);
        if (first >= 'A' && first <= 'Z') {
            if (DictionaryEntry* e = find(tw::cp::lower8(word))) {
                ++e->flags;
                return;
            }
            add(word, text, value, 1);
            return;
        }
        std::string capital = word;
        if (first >= 'a' && first <= 'z')
            capital[0] = char(first - 'a' + 'A');
        uint32_t count = 1;
        if (capital != word) {
            auto it = m_groups.find(HashWord(capital));
            if (it != m_groups.end() && !it->second.empty()) {
                count = it->second.front()->flags + 1;
                it->second.erase(it->second.begin());
                --m_size;
            }
        }
        add(word, text, value, count);
    }

    // Moves the entries into an empty bucket in hash order. A book's hundreds
    // of thousands of words take a while: step() runs every few thousand of
    // them (the window is answered there), and the emptied groups are freed on
    // the freeing worker.
    void moveInto(CWordBucket& bucket, const std::function<void()>& step = {})
    {
        using Group = std::vector<std::unique_ptr<DictionaryEntry>>;
        std::vector<std::pair<uint32_t, Group*>> groups;
        groups.reserve(m_groups.size());
        for (auto& [hash, group] : m_groups)
            groups.emplace_back(hash, &group);
        std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        size_t moved = 0;
        for (const auto& [hash, group] : groups) {
            for (auto& entry : *group)
                bucket.Append(std::move(entry));
            if (step && ++moved % 4096 == 0)
                step();
        }
        tw::FreeOnWorker(std::move(m_groups));
        m_groups.clear();   // moved from: empty it for reuse
        m_size = 0;
    }

private:
    DictionaryEntry* find(const std::string& word)
    {
        auto it = m_groups.find(HashWord(word));
        return it == m_groups.end() || it->second.empty() ? nullptr : it->second.front().get();
    }
    void add(const std::string& word, const std::string& text, int32_t value, uint32_t count)
    {
        auto e = std::make_unique<DictionaryEntry>();
        e->hash = HashWord(word);
        e->value = value;
        e->text.Set(text);
        e->flags = count;
        auto& group = m_groups[e->hash];
        group.insert(group.begin(), std::move(e));
        ++m_size;
    }

    std::unordered_map<uint32_t, std::vector<std::unique_ptr<DictionaryEntry>>> m_groups;
    int m_size = 0;
};

} // namespace

int CCorpus::BuildVocabulary(CorpusProgress* progress)
{
    if (m_CorpusText.empty())
        return 0;
    Clear();
    m_Vocabulary.RemoveAll();
    StartTokenizer();
    m_LookupWord.clear();
    bool firstNounPending = true;
    int reported = -1;
    VocabularyCounter counter;
    // Late in a book new words are rare, and the counts above come seldom:
    // the window is answered at least every few dozen milliseconds anyway.
    using Clock = std::chrono::steady_clock;
    constexpr auto kPumpEvery = std::chrono::milliseconds(40);
    auto lastPump = Clock::now();
    unsigned tokens = 0;
    for (;;) {
        if (++tokens % 1024 == 0 && progress && progress->pump && Clock::now() - lastPump >= kPumpEvery) {
            progress->pump();
            lastPump = Clock::now();
        }
        int k = NextToken();
        if (k == kTokenLineBreak)
            k = NextToken();
        if (k == kTokenEnd) {
            counter.moveInto(m_Vocabulary, [&] {
                if (progress && progress->pump && Clock::now() - lastPump >= kPumpEvery) {
                    progress->pump();
                    lastPump = Clock::now();
                }
            });
            return 1;
        }
        if (k != kTokenWord)
            continue;
        std::string w = lang::Trim(std::string(TokenText()));
        if (w.size() <= 2 || w.find('_') != std::string::npos)
            continue;
        w = std::string(cleanWord(w));
        int group = 0;
        int main = 0;
        if (m_pLexicon) {
            int value = 0, count = 0;
            uint8_t tags[5] = {};
            m_pLexicon->GetTags(w, 0, value, count, tags);
            main = tags[0];
        }
        if (main >= 16 && main <= 18) {
            group = 16;
        } else if (main >= 29 && main <= 31) {
            group = 29;
        } else if (main >= 37 && main <= 42) {
            group = 37;
        } else if (main >= 21 && main <= 24) {
            group = 21;
            if (firstNounPending) {
                m_LookupWord = w;
                firstNounPending = false;
            }
        } else if (main >= 100 && main <= 103) {
            group = main;
        } else if (main == 0 && !w.empty() && w[0] >= 'A' && w[0] <= 'Z' && m_pLexicon) {
            const std::string lower = tw::cp::lower8(w);
            if (m_pLexicon->ContainsWord(lower))
                w = lower;
        }
        counter.addOccurrence(w, group, w);
        const int count = counter.size();
        if (count % 100 == 0 && count != reported && progress && progress->pump) {
            reported = count;
            if (progress->status) {
                progress->status(QStringLiteral("Parsing vocabulary: %1 unique words").arg(count));
                progress->pump();
            }
            if (progress->cloud) {
                progress->cloud->RemoveAll();
                progress->cloud->AddItem(QStringLiteral("Parsing vocabulary"), 0xFFE3C2, 0, 0, 0);
                progress->cloud->AddItem(QString::number(count), 0xFFC2CD, 0, 0, 0);
                progress->cloud->AddItem(QStringLiteral(" unique words"), 0xFFC2E0, 0, 0, 0);
                if (progress->repaintCloud)
                    progress->repaintCloud();
                progress->pump();
            }
            lastPump = Clock::now();
        }
    }
}
