#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Archive.h"

using tw::ArchiveError;
using tw::ArchiveReader;
using tw::ArchiveWriter;

namespace {

std::string hex(const std::string& s, size_t max = 16)
{
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < s.size() && i < max; ++i) {
        out += d[(unsigned char)s[i] >> 4];
        out += d[(unsigned char)s[i] & 15];
    }
    return out;
}

struct PrefixCase {
    size_t length;
    std::string narrowPrefixHex;
};

class ArchiveStringPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ArchiveStringPrefix, NarrowAndWideRoundTripWithTheRightPrefix)
{
    const PrefixCase& c = GetParam();
    std::string text(c.length, 'x');
    ArchiveWriter w;
    w.writeStringA(text);
    ASSERT_EQ(hex(w.data(), c.narrowPrefixHex.size() / 2), c.narrowPrefixHex);
    EXPECT_EQ(w.size(), c.narrowPrefixHex.size() / 2 + c.length);

    QString wide(static_cast<qsizetype>(c.length), QChar(0x263A));
    ArchiveWriter ww;
    ww.writeString(wide);
    EXPECT_EQ(hex(ww.data(), 3 + c.narrowPrefixHex.size() / 2), "FFFEFF" + c.narrowPrefixHex);
    EXPECT_EQ(ww.size(), 3 + c.narrowPrefixHex.size() / 2 + 2 * c.length);

    ArchiveReader r(w.data());
    EXPECT_EQ(r.readStringA(), text);
    EXPECT_TRUE(r.atEnd());
    ArchiveReader rw(ww.data());
    EXPECT_EQ(rw.readString(), wide);
    EXPECT_TRUE(rw.atEnd());
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ArchiveStringPrefix,
    ::testing::Values(PrefixCase{0, "00"}, PrefixCase{254, "FE"}, PrefixCase{255, "FFFF00"},
                      PrefixCase{0xFFFD, "FFFDFF"}, PrefixCase{0xFFFE, "FFFFFFFEFF0000"},
                      PrefixCase{0xFFFF, "FFFFFFFFFF0000"}, PrefixCase{0x10000, "FFFFFF00000100"}));

TEST(Archive, IntegersAreLittleEndianAndRoundTrip)
{
    ArchiveWriter w;
    w.writeI8(-2);
    w.writeU16(0x1234);
    w.writeI32(-5);
    w.writeU32(0xDEADBEEF);
    w.writeI64(-0x123456789LL);
    w.writeDouble(3.25);
    w.writeFloat(-1.5f);
    w.writeColor(0x00563412);
    w.writeBool32(true);
    EXPECT_EQ(hex(w.data(), 7), "FE3412FBFFFFFF");
    ArchiveReader r(w.data());
    EXPECT_EQ(r.readI8(), -2);
    EXPECT_EQ(r.readU16(), 0x1234);
    EXPECT_EQ(r.readI32(), -5);
    EXPECT_EQ(r.readU32(), 0xDEADBEEFu);
    EXPECT_EQ(r.readI64(), -0x123456789LL);
    EXPECT_EQ(r.readDouble(), 3.25);
    EXPECT_EQ(r.readFloat(), -1.5f);
    EXPECT_EQ(r.readColor(), 0x00563412u);
    EXPECT_TRUE(r.readBool32());
    EXPECT_TRUE(r.atEnd());
    EXPECT_THROW(r.readU8(), ArchiveError);
}

TEST(Archive, MixedFormsAreReadEitherWay)
{
    ArchiveWriter w;
    w.writeStringA("caf\xE9");
    w.writeString(QStringLiteral("na\u00EFve \u20AC"));
    ArchiveReader r(w.data());
    EXPECT_EQ(r.readString(), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(r.readStringA(), std::string("na\xEFve \x80"));
}

TEST(Archive, MalformedInputThrowsWithoutAllocating)
{
    const std::vector<std::string> bad = {
        std::string(""),                                  // nothing
        std::string("\x05" "abc", 4),                     // short narrow
        std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7),   // claims 2 GB
        std::string("\xFF\xFE\xFF\x03" "a\0", 6),         // wide, 3 chars, 1 present
        std::string("\xFF\xFE\xFF\xFF\xFE\xFF\x01", 7),   // marker twice
        std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7),   // 0xFFFFFFFF length
        std::string("\xFF\x10", 2),                       // short u16 prefix
    };
    for (const std::string& b : bad) {
        ArchiveReader r(b);
        EXPECT_THROW(r.readString(), ArchiveError) << hex(b);
    }
    const std::string count("\x10\x00\x00\x00", 4);
    ArchiveReader r(count);
    uint32_t n = r.readU32();
    EXPECT_THROW(r.checkCount(n, 4), ArchiveError);
    EXPECT_NO_THROW(r.checkCount(0, 4));
}

TEST(Archive, CountForm)
{
    ArchiveWriter w;
    w.writeCount(0xFFFE);
    w.writeCount(0xFFFF);
    EXPECT_EQ(hex(w.data()), "FEFFFFFFFFFF0000");
    ArchiveReader r(w.data());
    EXPECT_EQ(r.readCount(), 0xFFFEu);
    EXPECT_EQ(r.readCount(), 0xFFFFu);
}

} // namespace

namespace {

// A file read as it goes: the bytes handed out in pieces of at most `piece`
// (a disk may give fewer than asked), or cut after `cut` bytes; the largest
// request is kept.
struct PieceSource {
    std::string bytes;
    size_t piece = 1 << 20;
    size_t cut = std::string::npos;
    size_t at = 0;
    size_t largestAsked = 0;

    ArchiveReader::Source source()
    {
        return [this](char* dst, size_t max) {
            largestAsked = std::max(largestAsked, max);
            const size_t end = std::min(bytes.size(), cut);
            const size_t n = std::min({max, piece, end - std::min(at, end)});
            std::memcpy(dst, bytes.data() + at, n);
            at += n;
            return n;
        };
    }
};

} // namespace

TEST(Archive, AFileReadAsItGoesReadsWhatTheWholeFileHolds)
{
    ArchiveWriter w;
    w.writeU8(7);
    w.writeU16(0xBEEF);
    w.writeStringA(std::string(1000, 'a') + "z");   // longer than the smaller blocks
    w.writeString(QStringLiteral("na\u00EFve \u20AC"));
    w.writeI64(-0x123456789LL);
    w.writeCount(70000);
    w.writeBytes(std::string(5000, 'q'));            // skipped
    w.writeDouble(3.25);
    w.writeStringA("end");
    const struct {
        size_t block;
        size_t piece;
    } cases[] = {{1, 1}, {3, 2}, {7, 7}, {64, 5}, {4096, 4096}, {size_t(1) << 20, 100}};
    for (const auto& c : cases) {
        PieceSource file {w.data(), c.piece};
        ArchiveReader r(file.source(), file.bytes.size(), c.block);
        EXPECT_EQ(r.readU8(), 7) << c.block;
        EXPECT_EQ(r.readU16(), 0xBEEF) << c.block;
        EXPECT_EQ(r.readStringA(), std::string(1000, 'a') + "z") << c.block;
        EXPECT_EQ(r.readString(), QStringLiteral("na\u00EFve \u20AC")) << c.block;
        EXPECT_EQ(r.readI64(), -0x123456789LL) << c.block;
        EXPECT_EQ(r.readCount(), 70000u) << c.block;
        // The bytes left count as in a whole file (5012 of them).
        EXPECT_NO_THROW(r.checkCount(1002, 5)) << c.block;
        EXPECT_THROW(r.checkCount(1003, 5), ArchiveError) << c.block;
        r.skip(5000);
        EXPECT_EQ(r.readDouble(), 3.25) << c.block;
        EXPECT_EQ(r.remaining(), 4u) << c.block;
        EXPECT_EQ(r.readStringA(), "end") << c.block;
        EXPECT_TRUE(r.atEnd()) << c.block;
        EXPECT_THROW(r.readU8(), ArchiveError) << c.block;
        // Never the whole file at once: a block, or the one value that is longer.
        EXPECT_LE(file.largestAsked, std::max<size_t>(c.block, 1001)) << c.block;
    }
}

TEST(Archive, AFileReadAsItGoesFailsAsACutFileDoes)
{
    ArchiveWriter w;
    w.writeStringA(std::string(300, 'b'));
    w.writeU32(42);
    w.writeU32(43);
    // The file said it was whole but ended early: the read that passes the end throws.
    PieceSource cut {w.data(), 16, w.size() - 2};
    ArchiveReader r(cut.source(), cut.bytes.size(), 32);
    EXPECT_EQ(r.readStringA(), std::string(300, 'b'));
    EXPECT_EQ(r.readU32(), 42u);
    EXPECT_THROW(r.readU32(), ArchiveError);

    // It goes forward only: a seek ahead skips, a seek back past what it holds throws.
    PieceSource file {w.data()};
    ArchiveReader s(file.source(), file.bytes.size(), 8);
    s.seek(w.size() - 8);
    EXPECT_EQ(s.readU32(), 42u);
    EXPECT_THROW(s.seek(0), ArchiveError);
    EXPECT_THROW(s.seek(w.size() + 1), ArchiveError);
    EXPECT_EQ(s.readU32(), 43u);
}

// A deferring writer keeps the places of the parts made later and of the
// large bytes others hold: finished, or handed on piece by piece, it gives
// what a plain writer writes at once, the held bytes handed on where they
// lie and each part made only when its turn comes; a write that fails stops
// it, and a part that cannot be made throws.
TEST(Archive, ADeferringWriterPutsItsLaterPartsInPlace)
{
    const auto held = std::make_shared<const std::string>(std::string(200000, 'k') + "end");
    const std::string_view small("tiny");
    int made = 0;
    // As a format writes a costly part: later when the writer defers.
    const auto part = [](ArchiveWriter& w, ArchiveWriter::Producer producer) {
        if (w.deferring())
            w.writeLater(std::move(producer));
        else
            producer(w);
    };
    const auto fill = [&](ArchiveWriter& w) {
        w.writeStringA("head");
        part(w, [&made](ArchiveWriter& out) {
            ++made;
            out.writeI32(7);
            out.writeStringA("made later");
        });
        w.writeU8(1);
        w.writeShared(held, *held);
        w.writeShared(held, small);
        part(w, [](ArchiveWriter&) {});   // a part of no bytes
        w.writeStringA("tail");
    };
    ArchiveWriter plain;
    fill(plain);
    EXPECT_FALSE(plain.hasLaterParts());
    EXPECT_EQ(made, 1);

    ArchiveWriter finished;
    finished.setDeferring(true);
    fill(finished);
    EXPECT_TRUE(finished.hasLaterParts());
    EXPECT_LT(finished.size(), 1000u);   // the held bytes are not copied yet
    EXPECT_EQ(made, 1);
    finished.finishLaterParts();
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(finished.hasLaterParts());
    EXPECT_TRUE(finished.data() == plain.data());

    ArchiveWriter pieces;
    pieces.setDeferring(true);
    fill(pieces);
    std::string joined;
    bool heldWhereItLies = false;
    EXPECT_TRUE(pieces.writeInPieces([&](std::string_view piece) {
        heldWhereItLies |= piece.data() == held->data() && piece.size() == held->size();
        joined.append(piece);
        return true;
    }));
    EXPECT_TRUE(joined == plain.data());
    EXPECT_TRUE(heldWhereItLies);

    ArchiveWriter stopped;
    stopped.setDeferring(true);
    fill(stopped);
    int pieceCount = 0;
    EXPECT_FALSE(stopped.writeInPieces([&](std::string_view) { return ++pieceCount < 2; }));
    EXPECT_EQ(pieceCount, 2);

    ArchiveWriter failing;
    failing.setDeferring(true);
    failing.writeU8(1);
    failing.writeLater([](ArchiveWriter&) { throw ArchiveError("The picture could not be encoded."); });
    EXPECT_THROW(failing.writeInPieces([](std::string_view) { return true; }), ArchiveError);
}
