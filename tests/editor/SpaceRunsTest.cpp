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
