/*
 * Checks the byte-level text helpers: UTF-8 validation, the two repair passes and the cleaning of
 * error texts. One table feeds the first three functions, so a row shows side by side what each
 * makes of the same bytes, and the passes are then chained as replace first, transliterate second.
 * CleanErrorText has its own table of input, byte limit and result.
 */
#include <gtest/gtest.h>

#include "ai/LlmText.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string in;
    bool valid;
    std::string replaced;      // ReplaceMalformedUtf8
    std::string transliterated; // TransliterateInvalidUtf8
};

// The replacing pass goes by the shape of a sequence: C0 80, a surrogate or a value above the
// maximum has a proper lead and continuation bytes, so it stays although it is invalid. The
// transliterating pass catches these byte by byte, turning "a\xC0\x80z" into "aA?z".
const Utf8Case kUtf8Cases[] = {
    {"ascii", "plain text", true, "plain text", "plain text"},
    {"twoByte", "caf\xC3\xA9", true, "caf\xC3\xA9", "caf\xC3\xA9"},
    {"fourByte", "\xF0\x9F\x98\x80!", true, "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
    {"maxScalar", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"latin1Alone", "caf\xE9 ok", false, "caf  ok", "caf? ok"},
    {"latin1Capitals", "\xC0\xC9\xCD\xD3\xDA\xC7", false, "      ", "AEIOU?"},
    {"overlongPair", "a\xC0\x80z", false, "a\xC0\x80z", "aA?z"},
    {"surrogate", "\xED\xA0\x80", false, "\xED\xA0\x80", "???"},
    {"aboveMax", "\xF4\x90\x80\x80", false, "\xF4\x90\x80\x80", "????"},
    {"overlongThree", "\xE0\x80\xAF", false, "\xE0\x80\xAF", "???"},
    {"truncatedAtEnd", "ab\xE2\x82", false, "ab  ", "ab??"},
    {"strayContinuation", "\x80x", false, " x", "?x"},
    {"leadF8", "\xF8\x88\x80\x80\x80", false, "     ", "?????"},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// a dump of the struct's bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Table : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Table, CheckReplaceAndTransliterate)
{
    const auto& c = GetParam();
    EXPECT_EQ(IsValidUtf8(c.in), c.valid);
    EXPECT_EQ(ReplaceMalformedUtf8(c.in), c.replaced);
    EXPECT_EQ(TransliterateInvalidUtf8(c.in), c.transliterated);
    // The two passes together, as a streamed payload is cleaned, always give valid text.
    EXPECT_TRUE(IsValidUtf8(TransliterateInvalidUtf8(ReplaceMalformedUtf8(c.in))));
}

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Table, testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CleanErrorText, ControlsLineEndsBoundsAndBadBytes)
{
    // The limit counts bytes and includes the three dots: with 8, five digits remain. With 6 there
    // is room for three bytes, but the second é would be split, so one é and the dots give five
    // bytes. A control character becomes a space, and spaces at the ends are trimmed.
    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    } cases[] = {
        {"  Model not found\r\n", 100, "Model not found"},
        {"a\r\nb\rc\nd\te", 100, "a\nb\nc\nd\te"},
        {"\x1B[31mred\x1B[0m\x07", 100, "[31mred [0m"},
        {"c1\xC2\x85here", 100, "c1 here"},
        {"bad \xE9 byte", 100, "bad   byte"},
        {"0123456789", 8, "01234..."},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 6, "\xC3\xA9..."},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanErrorText(c.in, c.max), c.out) << c.in;
}

} // namespace
