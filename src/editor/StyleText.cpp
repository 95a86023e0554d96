#include "editor/StyleText.h"

#include <algorithm>
#include <cstring>

#include <QChar>
#include <QString>

#include "platform/CodePage.h"

namespace tw::style {

namespace {

bool isAsciiWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '\'' ||
           c == '-';
}

// Decodes the character at at; 0 and len 1 for an invalid sequence.
char32_t decodeAt(std::string_view t, size_t at, size_t& len)
{
    const auto c = static_cast<unsigned char>(t[at]);
    len = 1;
    size_t n = 0;
    char32_t cp = 0;
    if (c < 0x80)
        return c;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (at + n > t.size())
        return 0;
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(t[at + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    len = n;
    return cp;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to)
{
    if (s.find(from) == std::string::npos)
        return s;
    std::string out;
    out.reserve(s.size());
    size_t at = 0;
    for (size_t f; (f = s.find(from, at)) != std::string::npos; at = f + from.size()) {
        out.append(s, at, f - at);
        out.append(to);
    }
    out.append(s, at, std::string::npos);
    return out;
}

const char* const kGlueWords[] = {
    "in", "on", "the", "was", "for", "a", "if", "of", "as", "but", "to", "be", "get", "go", "and", "is", "an",
    "by", "it", "new", "that", "said", "will", "what", "like", "some", "make", "much", "main", "just", "this",
    "from", "with", "have", "than", "there", "every", "asked", "think", "until", "after", "while", "since",
    "rather",
};

} // namespace

bool IsWordCharAt(std::string_view text, size_t at, size_t* len)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
        if (len)
            *len = 1;
        return isAsciiWordChar(c);
    }
    size_t n = 1;
    const char32_t cp = decodeAt(text, at, n);
    if (len)
        *len = n;
    if (cp == 0)
        return false;
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier: case QChar::Letter_Other: case QChar::Number_DecimalDigit:
    case QChar::Number_Letter: case QChar::Number_Other: case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

size_t CharStartBefore(std::string_view text, size_t at)
{
    if (at == 0)
        return 0;
    size_t j = at - 1;
    while (j > 0 && at - j < 4 && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80)
        --j;
    return j;
}

size_t SnapForward(std::string_view text, size_t at)
{
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

size_t SnapBack(std::string_view text, size_t at)
{
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return std::min(at, text.size());
}

size_t WordStartIn(std::string_view text, size_t at)
{
    at = std::min(at, text.size());
    while (at > 0) {
        const size_t b = CharStartBefore(text, at);
        size_t n = 0;
        if (!IsWordCharAt(text, b, &n) || b + n != at)
            break;
        at = b;
    }
    return at;
}

size_t WordEndIn(std::string_view text, size_t at)
{
    while (at < text.size()) {
        size_t n = 1;
        if (!IsWordCharAt(text, at, &n))
            break;
        at += n;
    }
    return std::min(at, text.size());
}

std::string ToEightBit(std::string_view utf8)
{
    bool ascii = true;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return std::string(utf8);
    return tw::cp::toCp1252(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::string Lower8(std::string_view s)
{
    return tw::cp::lower8(s);
}

bool IsOneOf(std::string_view w, std::initializer_list<const char*> list)
{
    for (const char* s : list)
        if (w == s)
            return true;
    return false;
}

// --- sentences ---------------------------------------------------------------

bool IsSentenceEnd(std::string_view text, size_t k)
{
    const char c = text[k];
    if (c == '!' || c == '?')
        return true;
    if (c != '.')
        return false;
    if (k < 2)
        return true;
    char before[3];
    if (k == 2) {
        before[0] = ' ';
        before[1] = text[0];
        before[2] = text[1];
    } else {
        std::memcpy(before, text.data() + k - 3, 3);
    }
    const auto low = [](char ch) { return char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch); };
    const std::string three{low(before[0]), low(before[1]), low(before[2])};
    return three != " mr" && three != " dr" && three != " ms" && three != "mrs";
}

std::string ReplaceParagraphBreaks(std::string_view text)
{
    return replaceAll(replaceAll(std::string(text), "\r\n\r\n", "...."), "\n\n", "..");
}

SentenceSpan FindSentenceIn(std::string_view headBytes, std::string_view tailBytes, int p)
{
    SentenceSpan span;
    // Head: back to the last sentence end before p.
    const std::string head = ReplaceParagraphBreaks(headBytes);
    size_t t = 0;
    for (size_t k = head.size(); k-- > 0;)
        if (IsSentenceEnd(head, k)) {
            t = k + 1;
            break;
        }
    while (t < head.size() && isBlank(head[t]))
        ++t;
    const std::string_view headPart = std::string_view(headBytes).substr(t);
    span.start = p - int(headPart.size());

    // Tail: up to and with the first sentence end from p.
    std::string tail = ReplaceParagraphBreaks(std::string(tailBytes) + ' ');
    size_t count = tailBytes.size();
    for (size_t k = 0; k < tail.size(); ++k)
        if (IsSentenceEnd(tail, k)) {
            // A full stop made from a blank line is not part of the sentence.
            const bool fromBreak = k < tailBytes.size() && (tailBytes[k] == '\r' || tailBytes[k] == '\n');
            count = std::min(fromBreak ? k : k + 1, tailBytes.size());
            break;
        }
    while (count > 0 && isBlank(tailBytes[count - 1]))
        --count;
    const std::string_view tailPart = tailBytes.substr(0, count);
    span.end = p + int(tailPart.size());
    std::string whole;
    whole.reserve(headPart.size() + tailPart.size());
    whole.append(headPart);
    whole.append(tailPart);
    span.text8 = ToEightBit(whole);
    return span;
}

std::string CleanSentence(std::string_view text8, bool commas)
{
    std::string s = replaceAll(replaceAll(std::string(text8), "\r\n", " "), "\n", " ");
    if (commas)
        std::replace(s.begin(), s.end(), ',', ' ');
    return replaceAll(std::move(s), "  ", " ");
}

int CountSentenceWords(std::string_view cleaned)
{
    return int(std::count(cleaned.begin(), cleaned.end(), ' ')) + 1;
}

int ComputeReadabilityScore(std::string_view text8)
{
    const std::string s = CleanSentence(text8, false);
    const int spaces = int(std::count(s.begin(), s.end(), ' '));
    const double words = spaces + 1;
    const double characters = double(s.size()) - spaces;
    const double score = 4.71 * characters / words + 0.5 * words - 21.43;
    return int(score + 0.5);
}

double StickyRatio(std::string_view text8)
{
    const std::string s = CleanSentence(text8, true);
    int pieces = 0, glue = 0;
    size_t at = 0;
    while (at < s.size()) {
        size_t e = s.find(' ', at);
        if (e == std::string::npos)
            e = s.size();
        std::string_view piece(s.data() + at, e - at);
        while (!piece.empty() && isBlank(piece.front()))
            piece.remove_prefix(1);
        while (!piece.empty() && isBlank(piece.back()))
            piece.remove_suffix(1);
        if (!piece.empty()) {
            ++pieces;
            const std::string low = Lower8(piece);
            for (const char* g : kGlueWords)
                if (low == g) {
                    ++glue;
                    break;
                }
        }
        at = e + 1;
    }
    return pieces > 3 ? double(glue) / pieces : 0.0;
}

int EstimateContextTokens(std::u16string_view text)
{
    int words = 0, chars = 0;
    bool inWord = false;
    for (char16_t c : text) {
        const bool separator = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
        if (c != u' ')
            ++chars;
    }
    return int((0.9 * words + 0.1 * chars) * 1.08);
}

} // namespace tw::style
