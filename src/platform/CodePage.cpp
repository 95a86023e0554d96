/*
 * Converts text between Windows-1252 bytes and UTF-16, maps 8-bit letter case, and tells UTF-8
 * from Windows-1252 in incoming bytes. One 32-entry table serves both directions of conversion,
 * read by index one way and searched the other. Case calls share two 256-entry tables built on
 * first use. Incoming text passes through the UTF-8 check first, and its result decides which
 * decoder runs.
 */
#include "platform/CodePage.h"

#include <array>
#include <cstring>

namespace tw::cp {

namespace {

// 0x80..0x9F of Windows-1252; undefined positions keep their C1 value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Both maps start as the identity, so a byte without a case partner maps to itself; the isUpper8
// and isLower8 tests depend on that.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    CaseTables()
    {
        for (int i = 0; i < 256; ++i) {
            upper[i] = static_cast<unsigned char>(i);
            lower[i] = static_cast<unsigned char>(i);
        }
        auto pair = [this](int lo, int up) {
            upper[lo] = static_cast<unsigned char>(up);
            lower[up] = static_cast<unsigned char>(lo);
        };
        for (int c = 'a'; c <= 'z'; ++c)
            pair(c, c - 32);
        // Lower and upper case lie 32 apart here too: 0xE9 pairs with 0xC9. 0xF7 is the division
        // sign and 0xD7 the multiplication sign, so that pair is left out.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7)
                pair(c, c - 32);
        pair(0x9A, 0x8A); // š Š
        pair(0x9C, 0x8C); // œ Œ
        pair(0x9E, 0x8E); // ž Ž
        pair(0xFF, 0x9F); // ÿ Ÿ
    }
};

const CaseTables& tables()
{
    static const CaseTables t;
    return t;
}

} // namespace

QString fromCp1252(std::string_view bytes)
{
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* d = out.data();
    for (unsigned char b : bytes)
        *d++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    return out;
}

// ASCII and 0xA0..0xFF have the same value in both sets; anything else is searched for in kHigh.
// U+0153 is found at index 28 and gives 0x9C. U+0080 gives -1, because its position holds the euro
// sign.
int toCp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

std::string toCp1252(const QString& text, bool* lossless)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    bool ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        int b = toCp1252Byte(c);
        if (b < 0) {
            ok = false;
            b = '?';
            // A surrogate pair is one character: one '?'.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        out.push_back(static_cast<char>(b));
    }
    if (lossless)
        *lossless = ok;
    return out;
}

unsigned char toUpper8(unsigned char c) { return tables().upper[c]; }
unsigned char toLower8(unsigned char c) { return tables().lower[c]; }
bool isUpper8(unsigned char c) { return tables().lower[c] != c; }
bool isLower8(unsigned char c) { return tables().upper[c] != c; }
bool isAlpha8(unsigned char c)
{
    // These letters have no partner in the case tables, so the two case tests miss them.
    return isUpper8(c) || isLower8(c) || c == 0xDF || c == 0xAA || c == 0xBA || c == 0xB5 || c == 0x83;
}

std::string upper8(std::string_view s)
{
    // The table fetched once, not for each byte.
    const unsigned char* upper = tables().upper.data();
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
    return out;
}

std::string lower8(std::string_view s)
{
    const unsigned char* lower = tables().lower.data();
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
    return out;
}

// Empty input counts as valid. A sequence cut off by the end of the input does not.
bool isValidUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time.
        uint64_t eight;
        // The length test must come before the copy, which would otherwise read past the end.
        // memcpy also allows any alignment. The mask finds a set top bit in any of the eight
        // bytes.
        while (i + 8 <= n && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080ull) == 0))
            i += 8;
        if (i >= n)
            break;
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF, so
        // neither is accepted as a lead byte.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Rejects values written with more bytes than they need, and surrogates. E0 80 80 decodes
        // to 0, below 0x800, and fails; ED A0 80 gives 0xD800 and fails.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

QString decodeText(std::string_view bytes)
{
    if (isValidUtf8(bytes)) {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return fromCp1252(bytes);
}

// Bytes that are not valid UTF-8 are taken to be in the code page already and come back unchanged:
// a lone E9 stays E9, while C3 A9 becomes E9. Characters the code page lacks turn into '?' without
// notice to the caller.
std::string readText8(std::string_view bytes)
{
    bool ascii = true;
    for (unsigned char c : bytes)
        if (c >= 0x80) { ascii = false; break; }
    if (ascii)
        return std::string(bytes);
    if (!isValidUtf8(bytes))
        return std::string(bytes);
    return toCp1252(decodeText(bytes));
}

} // namespace tw::cp
