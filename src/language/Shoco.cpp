/*
 * Shortens English text by coding frequent letter sequences in packs of 1, 2 or 4 bytes and
 * copying everything else through as literals. A pack stores its first character as an id among 32
 * characters and each later one as its rank among the likely successors of the character before
 * it. Both directions share one constant model, built on first use. The leading bits of a pack's
 * first byte tell the decompressor which layout follows.
 */
#include "language/Shoco.h"

#include <array>
#include <cstring>

namespace shoco {
namespace {

// The default model: 32 characters in id order, then for each of them its
// successor characters for successor ids 0..15 ('.' = unused id).
constexpr const char kChars[] = "eaiothnrslucwmdbpfgvyk-HMT'BxIWL";
constexpr const char* kSuccessors[32] = {
    "rndsaltemcvyixfp", // e
    "ntsrldiyvmbcgpku", // a
    "nstmolcdregafvzb", // i
    "unrfmtwoslvdpkic", // o
    "hoeiatruylswcf'-", // t
    "eaiotruymslb'-fd", // h
    "dgetocsianylk'fv", // n
    "eioasytdrncmlugf", // r
    "ethiosaupclwmkfy", // s
    "eliydoafutskwvmp", // l
    "rtlsngcpeiadmbfo", // u
    "oehatkirluycqs-d", // c
    "aiheonrsldk-f'cb", // w
    "eaoiupysbmf'n-lt", // m
    "eioasyrudl-gnvmf", // d
    "elouyarisjtbvhmd", // b
    "eraolpitushyb-'m", // p
    "oeraifutl-ysnc'k", // f
    "heoarilsungb-tym", // g
    "eiaoyur.........", // v
    "oestid'lb-marnpw", // y
    "enishlfy-aw'grot", // k
    "-tabshcrnwpmldif", // -
    "eaoiuAyE........", // H
    "riyaeouY........", // M
    "hoeEiurwaHyRZ...", // T
    "stclmadrvTALeMY-", // '
    "ueiaorylIER.....", // B
    "ptcaiehquf-yo...", // x
    "tnfs'mINAELZrVRC", // I
    "hieaorIy........", // W
    "oayiueILD'EY....", // L
};

constexpr int kMinChr = 39;   // the apostrophe
constexpr int kMaxChr = 122;  // 'z'

// One layout: word holds the fixed leading bits, offsets the shift of each index in the 32-bit
// word, and masks both the bits kept when reading and the largest index allowed when writing.
struct Pack {
    uint32_t word;
    unsigned bytesPacked;
    unsigned bytesUnpacked;
    unsigned offsets[8];
    int16_t masks[8];
};

// The leading bits 10, 110 and 1110 select rows 0, 1 and 2, so the row order must match the mark
// computed in ShocoDecompress. "he" fits row 0: h has id 5 and e is successor 0 of h, giving
// 0x80000000 | 5 << 26 = 0x94000000, of which the one byte 0x94 is written.
constexpr Pack kPacks[3] = {
    {0x80000000u, 1, 2, {26, 24, 24, 24, 24, 24, 24, 24}, {15, 3, 0, 0, 0, 0, 0, 0}},
    {0xC0000000u, 2, 4, {25, 22, 19, 16, 16, 16, 16, 16}, {15, 7, 7, 7, 0, 0, 0, 0}},
    {0xE0000000u, 4, 8, {23, 19, 15, 11, 8, 5, 2, 0}, {31, 15, 15, 15, 7, 7, 7, 3}},
};

struct Model {
    std::array<int8_t, 256> idByChr{};
    std::array<std::array<int8_t, 32>, 32> successorId{};
    std::array<std::array<char, 16>, kMaxChr - kMinChr + 1> chrBySuccessor{};

    Model()
    {
        idByChr.fill(-1);
        for (auto& row : successorId) row.fill(-1);
        for (auto& row : chrBySuccessor) row.fill(0);
        // All ids must be known before the successor rows are read, because a row can name
        // characters that come later in kChars. Characters outside the 32, such as j, q and z,
        // keep id -1 but can still be decoded as successors.
        for (int i = 0; i < 32; ++i)
            idByChr[static_cast<unsigned char>(kChars[i])] = static_cast<int8_t>(i);
        for (int i = 0; i < 32; ++i) {
            const char* row = kSuccessors[i];
            const int lead = static_cast<unsigned char>(kChars[i]);
            for (int s = 0; s < 16; ++s) {
                const char c = row[s];
                if (c == '.') continue;
                chrBySuccessor[lead - kMinChr][s] = c;
                const int id = idByChr[static_cast<unsigned char>(c)];
                if (id >= 0) successorId[i][id] = static_cast<int8_t>(s);
            }
        }
    }
};

const Model& model()
{
    static const Model m;
    return m;
}

} // namespace

size_t ShocoCompress(const char* in, size_t inLength, char* out, size_t outSize)
{
    const Model& m = model();
    const char* inEnd = in + (inLength ? inLength : std::strlen(in));
    char* const outStart = out;
    char* const outEnd = out + outSize;
    int16_t indices[8] = {};

    while (in < inEnd && *in != '\0') {
        int lastId = m.idByChr[static_cast<unsigned char>(in[0])];
        int packN = -1;
        if (lastId >= 0) {
            indices[0] = static_cast<int16_t>(lastId);
            const ptrdiff_t rest = inEnd - in;
            int n = 1;
            // Collects a chain of up to 8 characters, each a listed successor of the one before.
            // The test against rest comes before in[n] is read, so the scan stays inside the
            // input.
            for (; n <= 7; ++n) {
                if (n == rest) break;
                const int cur = m.idByChr[static_cast<unsigned char>(in[n])];
                if (cur < 0) break;
                const int succ = m.successorId[lastId][cur];
                if (succ < 0) break;
                indices[n] = static_cast<int16_t>(succ);
                lastId = cur;
            }
            if (n >= 2) {
                // Tries the largest layout first. A chain of 8 may miss the 4-byte pack because
                // one index is too big for its field and still fit a smaller pack; the characters
                // left over start the next round.
                for (int p = 2; p >= 0 && packN < 0; --p) {
                    if (static_cast<unsigned>(n) < kPacks[p].bytesUnpacked) continue;
                    bool fits = true;
                    for (unsigned i = 0; i < kPacks[p].bytesUnpacked; ++i)
                        if (indices[i] > kPacks[p].masks[i]) { fits = false; break; }
                    if (fits) packN = p;
                }
            }
        }
        if (packN >= 0) {
            const Pack& pk = kPacks[packN];
            if (static_cast<size_t>(outEnd - out) < pk.bytesPacked) return outSize + 1;
            uint32_t word = pk.word;
            for (unsigned i = 0; i < pk.bytesUnpacked; ++i)
                word |= static_cast<uint32_t>(indices[i]) << pk.offsets[i];
            for (unsigned i = 0; i < pk.bytesPacked; ++i)
                *out++ = static_cast<char>((word >> (24 - 8 * i)) & 0xFF);
            in += pk.bytesUnpacked;
        } else {
            // Bytes below 0x80 stand for themselves, as a pack's first byte has its top bit set.
            // Higher bytes need the 0x00 in front to be told apart from packs.
            if (static_cast<unsigned char>(*in) & 0x80) {
                if (outEnd - out < 2) return outSize + 1;
                *out++ = 0x00;
            } else if (outEnd - out < 1) {
                return outSize + 1;
            }
            *out++ = *in++;
        }
    }
    return static_cast<size_t>(out - outStart);
}

// Unlike in ShocoCompress, inLength 0 means empty input here, with no search for a terminator.
size_t ShocoDecompress(const char* in, size_t inLength, char* out, size_t outSize)
{
    const Model& m = model();
    const char* inEnd = in + inLength;
    char* const outStart = out;
    char* const outEnd = out + outSize;

    while (in < inEnd) {
        const unsigned char b = static_cast<unsigned char>(*in);
        int mark = -1;
        // Counts the leading 1 bits, less one: 0x94 is 10010100, so mark becomes 0 and row 0
        // applies. Four or more leading ones give 3 or above, which has no layout.
        for (unsigned char t = b; t & 0x80; t = static_cast<unsigned char>(t << 1)) ++mark;
        if (mark < 0) {
            if (out >= outEnd) return outSize + 1;
            if (b == 0x00) {
                if (++in >= inEnd) return SIZE_MAX;
            }
            *out++ = *in++;
            continue;
        }
        if (mark > 2) return SIZE_MAX;
        const Pack& pk = kPacks[mark];
        if (static_cast<size_t>(outEnd - out) < pk.bytesUnpacked) return outSize + 1;
        if (static_cast<size_t>(inEnd - in) < pk.bytesPacked) return SIZE_MAX;
        uint32_t word = 0;
        for (unsigned i = 0; i < pk.bytesPacked; ++i)
            word |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (24 - 8 * i);
        char last = kChars[(word >> pk.offsets[0]) & static_cast<uint32_t>(pk.masks[0])];
        *out++ = last;
        // An index has a meaning only together with the character just decoded, so the characters
        // must be recovered from left to right.
        for (unsigned i = 1; i < pk.bytesUnpacked; ++i) {
            const int lead = static_cast<unsigned char>(last);
            if (lead < kMinChr || lead > kMaxChr) return SIZE_MAX;
            last = m.chrBySuccessor[lead - kMinChr][(word >> pk.offsets[i]) & static_cast<uint32_t>(pk.masks[i])];
            if (last == 0) return SIZE_MAX;   // an id the model does not use
            *out++ = last;
        }
        in += pk.bytesPacked;
    }
    if (out < outEnd) *out = '\0';
    return static_cast<size_t>(out - outStart);
}

} // namespace shoco
