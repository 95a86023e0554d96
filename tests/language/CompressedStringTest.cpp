#include <cstring>

#include "LangTestUtil.h"
#include "language/CompressedString.h"
#include "language/Shoco.h"
#include "platform/Archive.h"

using namespace langtest;

namespace {
std::string pack(const std::string& s, size_t room)
{
    std::string out(room, '\0');
    const size_t n = ShocoCompress(s.data(), s.size(), out.data(), out.size());
    if (n > room) return "<overflow>";
    out.resize(n);
    return out;
}
} // namespace

TEST(Shoco, PacksHandComputedCodes)
{
    // t h (pack 0), then a lone e as a literal.
    EXPECT_EQ(pack("the", 16), std::string("\x90" "e", 2));
    // Eight characters in one pack-2 code, then four in a pack-1 code; packed bytes may hold 0x00.
    EXPECT_EQ(pack("thethethethe", 16), std::string("\xE2\x00\x30\x18\xC1\x80", 6));
    // Bytes of 0x80 and above travel behind a 0x00 marker; digits are literals.
    EXPECT_EQ(pack("\xE9" "1", 16), std::string("\x00\xE9" "1", 3));
    // No room: buffer size + 1.
    std::string small(2, '\0');
    EXPECT_EQ(ShocoCompress("thethethethe", 12, small.data(), small.size()), 3u);
}

TEST(Shoco, RoundTripsAndRejectsMalformedInput)
{
    for (const std::string s : {"the quick brown fox jumps over the lazy dog", "Hello World, It's Mr. Brown",
                                "naïve café \xFF\x80 x", "---'''xxx", "0123456789"}) {
        const std::string packed = pack(s, s.size() * 2 + 2);
        std::string out(s.size(), '\0');
        EXPECT_EQ(ShocoDecompress(packed.data(), packed.size(), out.data(), out.size()), s.size()) << s;
        EXPECT_EQ(out, s);
    }
    char buf[16];
    EXPECT_EQ(ShocoDecompress("\x00", 1, buf, sizeof buf), SIZE_MAX);        // marker without its byte
    EXPECT_EQ(ShocoDecompress("\xE2\x00", 2, buf, sizeof buf), SIZE_MAX);    // pack-2 code cut short
    EXPECT_EQ(ShocoDecompress("\xF0", 1, buf, sizeof buf), SIZE_MAX);        // no pack has four header bits
    EXPECT_EQ(ShocoDecompress("\x90", 1, buf, 1), 2u);                       // two characters, room for one
}

TEST(CompressedString, StoresPlainOrPackedByTheRules)
{
    struct Case { std::string text; bool packed; };
    const Case cases[] = {
        {"", false},
        {"thethetheth", false},                     // 11 bytes: never packed
        {"thethethethe", true},                     // 12 bytes that shrink
        {"123456789012", false},                    // digits: no gain
        {"\xE9thethethethethethe", true},           // leading high byte packs behind a 0x00 marker
        {"\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", false},  // high bytes cost two each
        {std::string("thethe\0thethethe", 16), false},                  // a 0x00 byte would cut the text
    };
    for (const auto& c : cases) {
        CompressedString cs;
        cs.Set(c.text);
        EXPECT_EQ(cs.UnpackedLength() > 0, c.packed) << c.text;
        if (c.packed) {
            EXPECT_EQ(cs.UnpackedLength(), int32_t(c.text.size()));
            EXPECT_LT(cs.StoredBytes().size(), c.text.size());
        }
        EXPECT_EQ(cs.Get(), c.text);
    }
    CompressedString lead;
    lead.Set("\xE9thethethethethethe");
    EXPECT_EQ(lead.StoredBytes()[0], '\0');
}

TEST(CompressedString, GoldenRecordReadsAndWritesBack)
{
    const std::string record = str8(std::string("\xE2\x00\x30\x18\xC1\x80", 6)) + le32(12);
    tw::ArchiveReader ar(record);
    CompressedString cs;
    cs.Read(ar);
    EXPECT_EQ(cs.Get(), "thethethethe");
    tw::ArchiveWriter w;
    cs.Write(w);
    EXPECT_EQ(w.data(), record);

    CompressedString made;
    made.Set("thethethethe");
    tw::ArchiveWriter w2;
    made.Write(w2);
    EXPECT_EQ(w2.data(), record);
}

TEST(CompressedString, LongTextsUseTheThirdLengthForm)
{
    const std::string digits(70000, '7');   // no gain: stored plain
    CompressedString cs;
    cs.Set(digits);
    tw::ArchiveWriter w;
    cs.Write(w);
    EXPECT_EQ(w.data(), std::string("\xFF\xFF\xFF", 3) + le32(70000) + digits + le32(0));
    tw::ArchiveReader ar(w.data());
    CompressedString back;
    back.Read(ar);
    EXPECT_EQ(back.Get(), digits);
}

TEST(CompressedString, WrongRecordedLengthReadsEmpty)
{
    const std::string packed("\xE2\x00\x30\x18\xC1\x80", 6);
    for (int32_t len : {11, 13, -5, 0x7FFFFFFF}) {
        CompressedString cs;
        cs.SetRaw(packed, len);
        EXPECT_EQ(cs.Get(), "") << len;
    }
    CompressedString plain;
    plain.SetUncompressed(std::string(40, 'e'));
    EXPECT_EQ(plain.UnpackedLength(), 0);
    EXPECT_EQ(plain.Get(), std::string(40, 'e'));
}

// Every record a file may hold (stored bytes of any length beside any
// recorded length, damaged ones too) is kept as it came: copied, moved,
// assigned over another and written back byte for byte.
TEST(CompressedString, KeepsEveryRecordThroughCopiesMovesAndWrites)
{
    const std::string packed("\xE2\x00\x30\x18\xC1\x80", 6);
    const struct {
        std::string stored;
        int32_t unpacked;
    } cases[] = {
        {"", 0},
        {"", 300},                           // no bytes, a length anyway
        {"abcdefghijklm", 0},                // the most kept inside
        {"abcdefghijklmn", 0},               // one more
        {packed, 12},
        {packed, 255},
        {packed, 256},
        {std::string(13, '\0'), 0},
        {std::string(20, 'x'), 65535},
        {std::string(20, 'x'), 65536},
        {"short", -1},
        {"short", INT32_MIN},
        {std::string(300, 'y'), INT32_MAX},
    };
    CompressedString previous;
    previous.SetRaw(std::string(30, 'p'), 70000);   // on the heap, assigned over below
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.size() << " bytes, length " << c.unpacked);
        tw::ArchiveWriter recordWriter;
        recordWriter.writeStringA(c.stored);
        recordWriter.writeI32(c.unpacked);
        const std::string record = recordWriter.data();
        const auto expectRecord = [&c, &record](const CompressedString& s) {
            EXPECT_EQ(s.StoredBytes(), c.stored);
            EXPECT_EQ(s.UnpackedLength(), c.unpacked);
            EXPECT_EQ(s.IsEmpty(), c.stored.empty());
            tw::ArchiveWriter w;
            s.Write(w);
            EXPECT_EQ(w.data(), record);
        };
        CompressedString s;
        s.SetRaw(c.stored, c.unpacked);
        expectRecord(s);
        CompressedString copy(s);
        expectRecord(copy);
        previous = copy;
        expectRecord(previous);
        CompressedString moved(std::move(copy));
        expectRecord(moved);
        EXPECT_TRUE(copy.IsEmpty());
        copy = std::move(moved);
        expectRecord(copy);
        // Read from its record.
        tw::ArchiveReader ar(record);
        CompressedString read;
        read.Set("something before");
        read.Read(ar);
        expectRecord(read);
        // Given its own bytes again.
        read.SetRaw(read.StoredBytes(), read.UnpackedLength());
        expectRecord(read);
    }
}
