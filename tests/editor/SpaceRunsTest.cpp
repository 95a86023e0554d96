#include <gtest/gtest.h>

#include "editor/SpaceRuns.h"

namespace {

// The styles as text: '1' for the space style, '.' for style 0.
std::string shown(std::string_view lines, size_t from, size_t to)
{
    std::string styles;
    tw::editor::SpaceRunStyles(lines, from, to, 1, styles);
    for (char& c : styles)
        c = c == 1 ? '1' : '.';
    return styles;
}

} // namespace

TEST(SpaceRuns, SpacesHaveTheirStyleUnlessTheLineIsRightToLeft)
{
    const struct {
        const char* lines;
        size_t from, to;
        const char* styles;
    } cases[] = {
        {"Ann  met\tBen.", 0, 13, "...11........"},
        {"Ann met Ben.\n", 4, 12, "...1...."},                       // part of a line
        // Hebrew keeps its line in style 0.
        {"one two\n\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D x\nthree four", 0, 29, "...1....................1...."},
        {"a b\xE2\x80\x8F" "c d\nsix seven", 0, 19, ".............1....."},   // a right-to-left mark
        {"caf\xC3\xA9 au lait \xE2\x80\x94 done", 0, 22, ".....1..1....1...1...."},   // other letters do not
        {"one two\n\xD7\xA9 x\nthree four", 9, 17, "........"},            // the middle of a right-to-left line
        {"", 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.lines, c.from, c.to), c.styles) << c.lines;
}

TEST(SpaceRuns, RightToLeftIsFoundAfterAnyRunOfPlainLetters)
{
    // The plain letters before a character are passed over several at a time:
    // the character counts the same wherever such a run ends.
    const struct {
        const char* bytes;
        bool rightToLeft;
    } cases[] = {
        {"\xD7\xA9", true},            // Hebrew shin
        {"\xD8\xA8", true},            // Arabic beh
        {"\xE2\x80\x8F", true},        // right-to-left mark
        {"\xE2\x81\xA7", true},        // right-to-left isolate
        {"\xEF\xBB\xBB", true},        // Arabic presentation form
        {"\xC3\xA9", false},           // e acute
        {"\xE2\x80\x94", false},       // em dash
        {"\xF0\x9F\x98\x80", false},   // an emoji
    };
    for (const auto& c : cases)
        for (size_t before = 0; before <= 17; ++before)
            for (size_t after : {size_t(0), size_t(1), size_t(9)}) {
                const std::string text = std::string(before, 'a') + c.bytes + std::string(after, ' ');
                EXPECT_EQ(tw::editor::HasRightToLeft(text), c.rightToLeft)
                    << before << " letters, then " << c.bytes << ", then " << after << " spaces";
            }
}
