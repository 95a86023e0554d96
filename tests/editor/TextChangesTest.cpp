// The changes an editing component announces before making them: each kept
// change's range follows the changes after it.
#include <gtest/gtest.h>

#include "editor/TextChanges.h"

// How a failing case prints a change (found beside TextChange, in the global namespace).
static std::ostream& operator<<(std::ostream& os, const TextChange& c)
{
    return os << (c.inserted ? "+" : "-") << c.length << "@" << c.position;
}

TEST(TextChanges, KeptRangesFollowLaterChanges)
{
    const struct {
        const char* what;
        std::vector<TextChange> made;
        std::vector<TextChange> kept;   // the first change as the text is now, then the others
    } cases[] = {
        {"a key", {{10, 1, true}}, {{10, 1, true}}},
        {"text put in before it", {{10, 3, true}, {2, 4, true}}, {{14, 3, true}, {2, 4, true}}},
        {"text put in at its start", {{10, 3, true}, {10, 2, true}}, {{12, 3, true}, {10, 2, true}}},
        {"typed into it", {{10, 3, true}, {11, 1, true}}, {{10, 4, true}, {11, 1, true}}},
        {"text put in after it", {{10, 3, true}, {13, 2, true}}, {{10, 3, true}, {13, 2, true}}},
        {"text taken out before it", {{10, 3, true}, {2, 4, false}}, {{6, 3, true}, {2, 4, false}}},
        {"part of it taken out", {{10, 3, true}, {11, 1, false}}, {{10, 2, true}, {11, 1, false}}},
        {"its start taken out", {{10, 3, true}, {8, 3, false}}, {{8, 2, true}, {8, 3, false}}},
        {"all of it taken out", {{10, 3, true}, {9, 6, false}}, {{9, 0, true}, {9, 6, false}}},
        {"a removal, text put in before", {{10, 5, false}, {0, 2, true}}, {{12, 5, false}, {0, 2, true}}},
        {"a removal inside a later one", {{10, 5, false}, {8, 4, false}}, {{8, 5, false}, {8, 4, false}}},
        {"a removal, text put in after", {{10, 5, false}, {10, 1, true}}, {{11, 5, false}, {10, 1, true}}},
    };
    for (const auto& c : cases) {
        TextChanges changes;
        for (const TextChange& m : c.made)
            changes.Add(m);
        EXPECT_EQ(changes.Changes(), c.kept) << c.what;
        EXPECT_FALSE(changes.Overflowed()) << c.what;
    }
}

TEST(TextChanges, TooManyKeepOnlyTheFact)
{
    TextChanges changes;
    EXPECT_TRUE(changes.Empty());
    for (int i = 0; i < TextChanges::kMaxKept; ++i)
        changes.Add({i * 10, 1, true});
    EXPECT_FALSE(changes.Overflowed());
    changes.Add({0, 1, false});
    EXPECT_TRUE(changes.Overflowed());
    EXPECT_TRUE(changes.Changes().empty());
    EXPECT_FALSE(changes.Empty());
    changes.Clear();
    EXPECT_TRUE(changes.Empty());
}
