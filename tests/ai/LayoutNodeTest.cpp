// The layout tree that divides the chat view.
#include <gtest/gtest.h>

#include "ai/LayoutNode.h"

using tw::LayoutNode;
using tw::RECT;

TEST(LayoutNode, DividesAnExtentAmongFixedAndFlexibleChildren)
{
    struct Case {
        const char* what;
        int flexMax1;          // maximum of the first flexible child
        bool second;           // a second flexible child at the end
        int expect1, expect2;  // their extents
    };
    // The fixed children take 20 + 100 + 20 + 40 = 180 of the height of 500, which leaves 320 for
    // the flexible ones. That is 320 for one alone, 160 each for two, or 100 and 220 when the
    // first stops at its maximum and the second takes what it leaves.
    const Case cases[] = {
        {"one flexible child takes the rest", INT_MAX, false, 320, 0},
        {"a maximum below the share is kept", 100, true, 100, 220},
        {"two flexible children share equally", INT_MAX, true, 160, 160},
    };
    for (const Case& c : cases) {
        tw::LayoutNodeMap map;
        LayoutNode root(0, true, 1, &map);
        LayoutNode* flex = root.AddChild(1, true, 0);
        flex->maximum = c.flexMax1;
        const int fixed[] = {20, 100, 20, 40};
        int id = 10;
        for (int f : fixed)
            root.AddChild(id++, false, 0)->minimum = f;
        if (c.second)
            root.AddChild(2, true, 0);
        root.rect = {0, 0, 300, 500};
        LayoutNode::Arrange(&root);
        EXPECT_EQ(root.GetNodeRect(1), (RECT{0, 0, 300, c.expect1})) << c.what;
        EXPECT_EQ(root.GetNodeRect(10), (RECT{0, c.expect1, 300, c.expect1 + 20})) << c.what;
        if (c.second) {
            EXPECT_EQ(root.GetNodeRect(2).height(), c.expect2) << c.what;
        }
        // The last child must end exactly at the parent's edge, with no units lost in the
        // division. The fixed children have the ids 10 to 13, so 13 is last when no second
        // flexible child follows.
        EXPECT_EQ(root.GetNodeRect(c.second ? 2 : 13).bottom, 500) << c.what;
    }
}

TEST(LayoutNode, NestedRowsAndDegenerateCases)
{
    tw::LayoutNodeMap map;
    LayoutNode root(0, true, 1, &map);
    root.AddChild(1, true, 0);
    LayoutNode* row = root.AddChild(2, false, 0);
    row->minimum = 100;
    row->AddChild(6, false, 0)->minimum = 10;
    row->AddChild(3, true, 0);
    row->AddChild(4, false, 0)->minimum = 100;
    root.rect = {0, 50, 400, 450};
    LayoutNode::Arrange(&root);
    // The row keeps its 100 at the bottom, 350 to 450. Inside it the children lie side by side: 10
    // on the left and 100 on the right leave 10 to 300.
    EXPECT_EQ(root.GetNodeRect(3), (RECT{10, 350, 300, 450}));
    // The root enters itself in the map too: ids 0, 1, 2, 6, 3 and 4.
    EXPECT_EQ(map.size(), 6u);

    // A window made very small: the rectangles stay as they were.
    root.rect = {0, 50, 400, 50};
    LayoutNode::Arrange(&root);
    EXPECT_EQ(root.GetNodeRect(3), (RECT{10, 350, 300, 450}));

    EXPECT_TRUE(root.GetNodeRect(99).isEmpty());
    EXPECT_EQ(root.GetNodeRect(99), RECT{});
    // The union also covers the gap between the two rectangles, here 10 to 20.
    EXPECT_EQ(tw::UnionRect({0, 0, 10, 10}, {0, 20, 10, 30}), (RECT{0, 0, 10, 30}));
}
