/*
 * Converts between the bytes of text files and QString. Reading picks a decoder by the leading
 * mark; unmarked bytes are tried as strict UTF-8 and fall back to Windows-1252, so decoding yields
 * text for whatever bytes come in. decodeOne is the single judge of a UTF-8 sequence, shared by
 * the strict and the lenient pass. Writing goes through AppendUtf8, whose three-byte form for lone
 * surrogates is one that decodeOne accepts, so such text survives a round trip.
 */
#include "ai/UnicodeText.h"

#include <QFile>

#include "platform/CodePage.h"
#include "platform/FileIO.h"

namespace tw {
namespace {

// Decodes one sequence at p; answers its length and writes one or two units,
// or 0 when the bytes there are not a sequence this reader accepts. Accepted:
// shortest forms up to U+10FFFF, and single surrogates in three bytes.
size_t decodeOne(const unsigned char* p, size_t left, char16_t* units, int& count)
{
    // Read without a length check: the caller must have at least one byte left.
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        units[0] = b0;
        count = 1;
        return 1;
    }
    // Tests the length before the byte, so a sequence cut off at the end is refused without
    // reading past it.
    auto cont = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    // Leads C0 and C1 could only start overlong forms, so the range begins at C2. Example: C3 A9
    // gives (3 << 6) | 29 hex = U+00E9.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1))
            return 0;
        units[0] = char16_t(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
        count = 1;
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        const uint32_t cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        // Below 0x800 two bytes would have been enough, so the form is overlong. Surrogates pass
        // on purpose: ED A0 BD gives D83D.
        if (cp < 0x800)
            return 0;
        units[0] = char16_t(cp);
        count = 1;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        const uint32_t cp = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        // Refuses overlong forms after F0 and values past the Unicode limit after F4. For F0 9F 98
        // 80 the value is 1F600; less 10000 it is F600, which splits into D83D and DE00.
        if (cp < 0x10000 || cp > 0x10FFFF)
            return 0;
        units[0] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        units[1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        count = 2;
        return 4;
    }
    return 0;
}

// Strict: false at the first bad sequence. Otherwise each bad byte becomes U+FFFD.
bool decodeUtf8(std::string_view bytes, QString& out, bool strict)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // One unit per byte is enough: a bad byte gives one unit, and a four-byte sequence gives two.
    out.reserve(out.size() + qsizetype(n));
    char16_t units[2];
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII go in one step.
        if (p[i] < 0x80) {
            size_t j = i;
            while (j < n && p[j] < 0x80)
                ++j;
            out.append(QLatin1StringView(reinterpret_cast<const char*>(p + i), qsizetype(j - i)));
            i = j;
            continue;
        }
        int count = 0;
        const size_t len = decodeOne(p + i, n - i, units, count);
        if (len == 0) {
            // Units already appended stay in out, so a strict caller must discard it on false.
            if (strict)
                return false;
            out.append(QChar(0xFFFD));
            // Moves on by one byte only, so the rest is tried again: E2 82 41 gives two U+FFFD and
            // then "A".
            ++i;
            continue;
        }
        out.append(reinterpret_cast<const QChar*>(units), count);
        i += len;
    }
    return true;
}

QString decodeUtf16(std::string_view bytes, bool bigEndian)
{
    QString out;
    out.reserve(qsizetype(bytes.size() / 2 + 1));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    // The pair 41 00 is U+0041 in little-endian order and U+4100 in big-endian order.
    for (; i + 1 < bytes.size(); i += 2)
        out.append(QChar(bigEndian ? char16_t((p[i] << 8) | p[i + 1]) : char16_t(p[i] | (p[i + 1] << 8))));
    if (i < bytes.size())
        out.append(QChar(0xFFFD));
    return out;
}

QString bytesAsText(std::string_view bytes)
{
    return cp::fromCp1252(bytes);
}

} // namespace

QString DecodeUnicodeText(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n == 0)
        return {};
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        const std::string_view body = bytes.substr(3);
        char16_t units[2];
        int count = 0;
        // The mark is passed to the fallback along with the rest, so its three bytes show up as
        // characters.
        if (body.empty() || decodeOne(p + 3, body.size(), units, count) == 0)
            return bytesAsText(bytes);   // not even the first character reads
        QString out;
        decodeUtf8(body, out, false);
        return out;
    }
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        // Fewer than four bytes means the mark is not followed by even one whole unit.
        if (n < 4)
            return bytesAsText(bytes);
        return decodeUtf16(bytes.substr(2), p[0] == 0xFE);
    }
    QString out;
    if (decodeUtf8(bytes, out, true))
        return out;
    // Example: 63 61 66 E9 fails the strict pass, because E9 needs two more bytes, and reads as
    // "café".
    return bytesAsText(bytes);
}

// Appends to out without clearing it. A surrogate pair must lie within one call; split over two
// calls, each half would get its own three bytes.
void AppendUtf8(std::string& out, const char16_t* u, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = u[i];
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600 hex, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

std::string EncodeUtf8(const QString& text)
{
    std::string out;
    out.reserve(size_t(text.size()) + 16);
    AppendUtf8(out, reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    return out;
}

bool ReadUnicodeTextFile(const QString& path, QString& text)
{
    std::string bytes;
    if (!readWholeFile(path, bytes))
        return false;
    text = DecodeUnicodeText(bytes);
    return true;
}

bool WriteUtf8TextFile(const QString& path, const QString& text, QString* error)
{
    std::string bytes;
    // No mark for an empty text: a mark alone would be read back as three characters rather than
    // as nothing.
    if (!text.isEmpty()) {
        bytes = "\xEF\xBB\xBF";
        bytes += EncodeUtf8(text);
    }
    return saveFileAtomic(path, bytes, error);
}

} // namespace tw
