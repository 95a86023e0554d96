/*
 * Checks conversion between Windows-1252 bytes and UTF-16, one-byte case mapping, and the choice
 * between UTF-8 and Windows-1252 when text is read. The tests compare literal inputs with literal
 * results and share no state.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"

using namespace tw::cp;

TEST(CodePage, EveryByteRoundTripsThroughUtf16)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    bool lossless = false;
    EXPECT_EQ(toCp1252(fromCp1252(all), &lossless), all);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(fromCp1252("\x80\x93\x94\x9F"), QStringLiteral("\u20AC\u201C\u201D\u0178"));
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks)
{
    bool lossless = true;
    // U+1F600 is two UTF-16 units but must give one question mark, so a surrogate pair counts as
    // one character.
    EXPECT_EQ(toCp1252(QStringLiteral("a\u4E2Db\U0001F600c"), &lossless), "a?b?c");
    EXPECT_FALSE(lossless);
}

TEST(CodePage, CaseMapping)
{
    struct { unsigned char lo, up; } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE9, 0xC9}, {0xFE, 0xDE},
                                                {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
    for (auto p : pairs) {
        EXPECT_EQ(toUpper8(p.lo), p.up);
        EXPECT_EQ(toLower8(p.up), p.lo);
    }
    // 0xD7 and 0xF7 lie 0x20 apart like a letter pair but are signs; 0xDF and 0xB5 have no
    // one-byte capital here.
    for (int c : {0xF7, 0xD7, 0xDF, 0xB5, int('1'), int(' ')}) {
        EXPECT_EQ(toUpper8(c), c);
        EXPECT_EQ(toLower8(c), c);
    }
    EXPECT_EQ(upper8("Caf\xE9 \xDF"), "CAF\xC9 \xDF");
    EXPECT_EQ(lower8("\xC0LPE"), "\xE0lpe");
}

TEST(CodePage, Utf8ValidationAndTheReadingRule)
{
    // The short invalid cases are a bare Latin byte, overlong forms (C0 AF, E0 80 AF), a surrogate
    // (ED A0 80), a cut sequence and a value above U+10FFFF.
    struct { std::string bytes; bool valid; } cases[] = {
        {"plain", true}, {"caf\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
        {"caf\xE9", false}, {"\xC0\xAF", false}, {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false},
        {"\xC3", false}, {"\xF4\x90\x80\x80", false},
        // Long runs of ASCII, read eight bytes at a time, around what follows them.
        {std::string(8, 'a') + "\xE9", false}, {std::string(7, 'a') + "\xC3\xA9" + std::string(9, 'b'), true},
        {std::string(16, 'a') + "\xC3", false}, {std::string(15, 'x') + "\xF0\x9F\x98\x80", true},
        {std::string(24, 'y') + "\xED\xA0\x80" + std::string(8, 'z'), false}, {std::string(17, 'q'), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
    // Valid UTF-8 is converted, C3 A9 to E9; a lone E9 is not valid UTF-8 and stays as it is.
    EXPECT_EQ(readText8("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(readText8("caf\xE9"), "caf\xE9");
    EXPECT_EQ(readText8("\xE2\x80\x9Cq\xE2\x80\x9D"), "\x93q\x94");
    EXPECT_EQ(decodeText("\xEF\xBB\xBFhi"), QStringLiteral("hi"));
}
