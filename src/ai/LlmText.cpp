#include "ai/LlmText.h"

namespace {

// Length announced by a lead byte of the 2-, 3- or 4-byte form, else 0.
int sequenceLength(unsigned char b)
{
    if (b >= 0xC0 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF7) return 4;
    return 0;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// True when bytes[i..] holds a lead byte and all its continuation bytes.
bool hasShape(std::string_view bytes, std::size_t i, int n)
{
    if (n == 0 || i + n > bytes.size()) return false;
    for (int k = 1; k < n; ++k)
        if (!isContinuation(static_cast<unsigned char>(bytes[i + k]))) return false;
    return true;
}

bool validSequence(std::string_view bytes, std::size_t i, int n)
{
    if (!hasShape(bytes, i, n)) return false;
    auto b = [&](int k) { return static_cast<unsigned char>(bytes[i + k]); };
    char32_t v = 0;
    if (n == 2) v = ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    else if (n == 3) v = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    else v = ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < minimum[n]) return false;
    if (v >= 0xD800 && v <= 0xDFFF) return false;
    return v <= 0x10FFFF;
}

char latinLetter(unsigned char b)
{
    if (b >= 0xC0 && b <= 0xC5) return 'A';
    if (b >= 0xC8 && b <= 0xCB) return 'E';
    if (b >= 0xCC && b <= 0xCF) return 'I';
    if (b >= 0xD2 && b <= 0xD6) return 'O';
    if (b >= 0xD9 && b <= 0xDC) return 'U';
    return '?';
}

// Copies ASCII bytes and every sequence that keep accepts; every other byte of
// 0x80 or above becomes substitute(byte).
template <typename Keep, typename Substitute>
std::string rewriteHighBytes(std::string_view bytes, Keep keep, Substitute substitute)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) { out += bytes[i++]; continue; }
        int n = sequenceLength(c);
        if (keep(bytes, i, n)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += substitute(c);
            ++i;
        }
    }
    return out;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) { ++i; continue; }
        int n = sequenceLength(c);
        if (!validSequence(bytes, i, n)) return false;
        i += n;
    }
    return true;
}

std::string ReplaceMalformedUtf8(std::string_view bytes)
{
    return rewriteHighBytes(bytes, hasShape, [](unsigned char) { return ' '; });
}

std::string TransliterateInvalidUtf8(std::string_view bytes)
{
    return rewriteHighBytes(bytes, validSequence, latinLetter);
}

std::string CleanErrorText(std::string_view text, std::size_t maxBytes)
{
    std::string valid = IsValidUtf8(text) ? std::string(text)
                                          : TransliterateInvalidUtf8(ReplaceMalformedUtf8(text));
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        auto c = static_cast<unsigned char>(valid[i]);
        if (c == '\r') {
            if (i + 1 < valid.size() && valid[i + 1] == '\n') continue;
            out += '\n';
        } else if (c == '\n' || c == '\t') {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < valid.size()
                   && static_cast<unsigned char>(valid[i + 1]) >= 0x80
                   && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
            out += ' '; // C1 control character
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    std::size_t b = 0, e = out.size();
    while (b < e && isSpace(out[b])) ++b;
    while (e > b && isSpace(out[e - 1])) --e;
    out = out.substr(b, e - b);
    if (out.size() > maxBytes) {
        std::size_t keep = maxBytes >= 3 ? maxBytes - 3 : 0;
        while (keep > 0 && isContinuation(static_cast<unsigned char>(out[keep]))) --keep;
        out.resize(keep);
        out += "...";
    }
    return out;
}
