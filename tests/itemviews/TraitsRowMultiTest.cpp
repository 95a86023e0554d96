// The tag row and the tabbed cloud: layout, reordering and deleting in the
// row, tabs, drag-scrolling and notifications of the tabbed cloud, driven
// without a window.
#include <functional>

#include <gtest/gtest.h>

#include "ItemViewsTestSupport.h"
#include "itemviews/TraitsMulti.h"
#include "itemviews/TraitsRow.h"

using namespace tw;
using itemviews_test::fixedMeasure;
using Posts = std::vector<std::pair<int, int>>;

namespace {

// Wraps either control so that it runs without a window: posted notifications are collected as
// (code, id) pairs, and a repaint request becomes an immediate layout. The members of Base are
// reached through this-> because Base is a template parameter.
template <class Base>
class Recorded : public Base {
public:
    Recorded()
    {
        this->InitSizes(12);
        // The fixed measure counts 7 units for each character, whatever fonts the machine has; the
        // exact rectangles expected below depend on it.
        this->m_measure = fixedMeasure;
    }
    // Used by each Invalidate(). A direct Layout() call with other sizes does not change them, so
    // the next Invalidate() would return to these.
    int width = 400, height = 100;
    Posts posts;
    void Post(int code, int id) override { posts.push_back({code, id}); }
    // Laying out at once keeps the rectangles current after each change, so a test can read them
    // or click again without waiting for a paint.
    void Invalidate() override { this->Layout(width, height); }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& it : this->List()->items)
            out << it.text;
        return out;
    }
    WRect rectOf(int i) const { return WRect::from(this->List()->items[size_t(i)].rect); }
    // The first move decides whether this becomes a drag. A via point 3 away from the press
    // remains a click, while one 8 or 10 away starts a drag.
    void drag(QPoint from, QPoint via, QPoint to)
    {
        this->OnLButtonDown(from);
        this->OnMouseMove(via);
        this->OnMouseMove(to);
        this->OnLButtonUp(to);
    }
};

class TestRow : public Recorded<TraitsRow> {
public:
    TestRow()
    {
        m_strLabel = "Smart Tags";
        for (const char* t : {"T1", "T2", "T3"})
            List()->AddItem(t, 0x4080C0, 0, 0, 0);
        Layout(width, height);
    }
};

TEST(TraitsRow, TagsReadLeftToRightBeforeThePlusBox)
{
    // Worked out from the right edge: the plus box is 22 wide and ends at 399, and each tag is 2 *
    // 7 + 15 = 29 wide, so T3 starts at 377 - 29 = 348. The label takes 10 * 7 + 15 = 85, and with
    // the row height of 30 the delete area ends at 175.
    TestRow row;
    EXPECT_EQ(row.m_rcAdd, (WRect{377, 2, 399, 32}));
    EXPECT_EQ(row.rectOf(2), (WRect{348, 2, 377, 32}));
    EXPECT_EQ(row.rectOf(1), (WRect{319, 2, 348, 32}));
    EXPECT_EQ(row.rectOf(0), (WRect{290, 2, 319, 32}));
    EXPECT_EQ(row.m_rcDelete, (WRect{0, 2, 290 - 85 - 30, 100}));   // left of the label, less a row height
}

TEST(TraitsRow, DragsReorderAndDeleteByIndex)
{
    // Code 4 carries a command (1000 delete, 2000 plus, 3000 drop) and code 8 the index of the
    // clicked tag. The half that is hit decides the side: T3 spans 348 to 377, so 370 is in its
    // right half and T1 goes after it. A drop that moves nothing still posts 3000.
    const struct { const char* name; QPoint from, via, to; QStringList after; Posts posts; } cases[] = {
        {"T1 onto the right half of T3", {300, 15}, {310, 15}, {370, 15}, {"T2", "T3", "T1"}, {{4, 3000}}},
        {"T3 onto the left half of T1", {360, 15}, {350, 15}, {295, 15}, {"T3", "T1", "T2"}, {{4, 3000}}},
        {"T2 left of the label", {330, 15}, {320, 15}, {100, 15}, {"T1", "T3"}, {{4, 1000}}},
        {"T2 back onto itself", {330, 15}, {338, 15}, {335, 15}, {"T1", "T2", "T3"}, {{4, 3000}}},
        {"a click on T2", {330, 15}, {333, 18}, {333, 18}, {"T1", "T2", "T3"}, {{8, 1}}},
        {"a click on the plus box", {390, 15}, {390, 15}, {390, 15}, {"T1", "T2", "T3"}, {{4, 2000}}},
    };
    for (const auto& k : cases) {
        twtest::MessageBoxRecorder yes({ui::IDYES});   // a delete is asked first
        TestRow row;
        row.drag(k.from, k.via, k.to);
        EXPECT_EQ(row.texts(), k.after) << k.name;
        EXPECT_EQ(row.posts, k.posts) << k.name;
        EXPECT_FALSE(row.m_bDragging) << k.name;
    }
}

// With no tag selected, Delete still posts 1000 but removes nothing, and a double click away from
// the tags still posts 4000. Once a click has selected T1, the same key removes it.
TEST(TraitsRow, DeleteKeyAndDoubleClickPostWithoutHitTests)
{
    twtest::MessageBoxRecorder yes({ui::IDYES});   // a delete is asked first
    TestRow row;
    row.OnKeyDown(Qt::Key_Delete);
    row.OnLButtonDblClk({5, 5});
    EXPECT_EQ(row.posts, (Posts{{4, 1000}, {4, 4000}}));
    EXPECT_EQ(row.List()->GetSize(), 3);
    row.OnLButtonDown({300, 15});
    row.OnLButtonUp({300, 15});
    row.OnKeyDown(Qt::Key_Delete);
    EXPECT_EQ(row.texts(), (QStringList{"T2", "T3"}));
}

// Only a change marks the row's list: "+" (whose owner adds, or not), Delete
// with nothing selected, a drop back into its own place and a click leave it
// unmarked; a real move or delete marks it.
TEST(TraitsRow, OnlyAChangeMarksTheList)
{
    // Dropping T2 on the right half of T1 means "after T1", which is where it already stands, so
    // this counts as no change although it was a real drag.
    const struct { const char* name; std::function<void(TestRow&)> act; bool marked; } cases[] = {
        {"the plus box", [](TestRow& r) { r.drag({390, 15}, {390, 15}, {390, 15}); }, false},
        {"Delete with nothing selected", [](TestRow& r) { r.OnKeyDown(Qt::Key_Delete); }, false},
        {"T2 back onto itself", [](TestRow& r) { r.drag({330, 15}, {338, 15}, {335, 15}); }, false},
        {"T2 onto the right half of T1", [](TestRow& r) { r.drag({330, 15}, {320, 15}, {310, 15}); }, false},
        {"a click on T2", [](TestRow& r) { r.drag({330, 15}, {333, 18}, {333, 18}); }, false},
        {"T1 onto the right half of T3", [](TestRow& r) { r.drag({300, 15}, {310, 15}, {370, 15}); }, true},
        {"T2 left of the label", [](TestRow& r) { r.drag({330, 15}, {320, 15}, {100, 15}); }, true},
        {"Delete on a selected tag",
         [](TestRow& r) {
             // A press and release in one place is a click; it selects T1, without which the
             // Delete key would have nothing to remove.
             r.drag({300, 15}, {300, 15}, {300, 15});
             r.OnKeyDown(Qt::Key_Delete);
         },
         true},
    };
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder yes({ui::IDYES});   // a delete is asked first
        TestRow row;
        // Cleared so that the mark seen afterwards comes from the action and not from filling the
        // row.
        row.List()->modified = 0;
        const QStringList before = row.texts();
        c.act(row);
        EXPECT_EQ(row.List()->modified != 0, c.marked) << c.name;
        EXPECT_EQ(row.texts() != before, c.marked) << c.name;
    }
}

TEST(TraitsRow, AmpersandIsAMnemonicAndOverflowWrapsRightAligned)
{
    TestRow row;
    row.List()->items[0].text = "R&D";
    row.Layout(400, 100);
    // The ampersand is not measured: "R&D" counts as two characters, as wide as "T1".
    EXPECT_EQ(row.rectOf(0).width(), 2 * 7 + 15);
    for (const auto& s : row.Shapes()) {
        if (s.kind == CloudShape::Box && s.text == "R&D") {
            EXPECT_TRUE(s.mnemonic);
        }
    }

    for (const char* t : {"T4", "T5", "T6"})
        row.List()->AddItem(t, 0x4080C0, 0, 0, 0);
    row.m_strLabel.clear();
    row.Layout(150, 100);
    // "+" 127..149, T6 98..127, T5 69..98, T4 40..69, T3 11..40; T2 starts a second row at the right edge.
    EXPECT_EQ(row.rectOf(2), (WRect{11, 2, 40, 32}));
    // After T3 at 11 there is no room for another 29, so T2 moves down by one row height of 30.
    // This row has no plus box and so starts at the full width: 150 - 29 = 121.
    EXPECT_EQ(row.rectOf(1), (WRect{121, 32, 150, 62}));
    EXPECT_EQ(row.rectOf(0).top, 32);
    EXPECT_EQ(row.rectOf(0).right, 121);
}

class TestMulti : public Recorded<TraitsMulti> {
public:
    TestMulti()
    {
        m_dTabScale = 1.0;   // strip 27 high
        m_bPostTabClicks = 1;
        width = 200;
        height = 100;
    }
};

// Items are shown through the tab of their kind, so without a tab the item gets an empty
// rectangle, no shape is drawn for it and a press finds nothing.
TEST(TraitsMulti, NoTabsShowNothing)
{
    TestMulti m;
    m.List()->AddItem("one", 0x808080, 2, 0, 0);
    m.Layout(200, 100);
    EXPECT_TRUE(m.rectOf(0).isEmpty());
    for (const auto& s : m.Shapes())
        EXPECT_NE(s.text, "one");
    m.OnLButtonDown({5, 40});
    m.OnLButtonUp({5, 40});
    EXPECT_TRUE(m.posts.empty());
}

// The list holds all kinds together, and the active tab picks out its own. Hidden items have empty
// rectangles, so they cannot be hit.
TEST(TraitsMulti, OnlyItemsOfTheActiveTabsKindAreShownAndHit)
{
    TestMulti m;
    m.AddTab("Texts", 0x3060C0, 2);
    m.AddTab("Notes", 0x30C060, 7);
    m.List()->AddItem("lost", 0x808080, 99, 0, 0);   // no tab for kind 99
    m.List()->AddItem("chapter", 0x808080, 2, 0, 0);
    m.List()->AddItem("idea", 0x808080, 7, 0, 0);
    m.Layout(200, 100);
    EXPECT_TRUE(m.rectOf(0).isEmpty());
    // Seven characters give 49 and the margin 15; the top of 29 lies just below the tab strip,
    // which is 27 high.
    EXPECT_EQ(m.rectOf(1), (WRect{1, 29, 1 + 49 + 15, 59}));
    EXPECT_TRUE(m.rectOf(2).isEmpty());
    m.OnLButtonDown({10, 40});
    m.OnLButtonUp({10, 40});
    EXPECT_EQ(m.posts, (Posts{{8, 1}}));   // the list index, not the place on the tab

    m.SelectItem(99, "lost");   // a kind without a tab: selected, tab kept
    EXPECT_EQ(m.m_nSelected, 0);
    EXPECT_EQ(m.m_nActiveTab, 0);
    // Selecting an item whose kind has a tab also brings that tab forward, so that the selection
    // can be seen.
    m.SelectItem(7, "idea");
    EXPECT_EQ(m.m_nSelected, 2);
    EXPECT_EQ(m.m_nActiveTab, 1);
    m.posts.clear();
    m.OnLButtonDblClk({0, 0});
    m.OnKeyDown(Qt::Key_Delete);
    // The double click at 0,0 reports the selected item and not what lies under the mouse. Delete
    // only posts here, unlike in the tag row, which removes the tag itself.
    EXPECT_EQ(m.posts, (Posts{{8, 2}, {4, 1000}}));
    EXPECT_EQ(m.List()->GetSize(), 3);   // the owner deletes
}

TEST(TraitsMulti, PressInTheStripActivatesATabAndPosts3500)
{
    TestMulti m;
    m.AddTab("One", 0x3060C0, 1);
    m.AddTab("Two", 0x30C060, 2);
    m.Layout(200, 100);
    const WRect one = m.m_arrTabs[0].rect, two = m.m_arrTabs[1].rect;
    ASSERT_LT(one.right, two.left);   // a gap between the tabs
    // A press in the gap keeps the active tab but still posts 3500, so an owner cannot take that
    // code as proof that the tab changed.
    m.OnLButtonDown({(one.right + two.left) / 2, 5});
    m.OnLButtonUp({(one.right + two.left) / 2, 5});
    EXPECT_EQ(m.m_nActiveTab, 0);
    m.OnLButtonDown({two.left + 3, 5});
    m.OnLButtonUp({two.left + 3, 5});
    EXPECT_EQ(m.m_nActiveTab, 1);
    EXPECT_EQ(m.posts, (Posts{{4, 3500}, {4, 3500}}));
}

TEST(TraitsMulti, DragPastTheEndMeetsGrowingResistanceAndSpringsBack)
{
    TestMulti m;
    m.AddTab("All", 0x3060C0, 0);
    for (int i = 0; i < 10; ++i)
        m.List()->AddItem("abcd", 0x808080, 0, 0, 0);   // 43 wide each: 430 in 200
    m.Layout(200, 100);
    // The lowest offset is the width less the content, 200 - 430 = -230, at which the last item
    // touches the right edge.
    EXPECT_EQ(m.m_nRangeX, -230);
    m.OnLButtonDown({150, 50});
    m.OnMouseMove({147, 50});
    EXPECT_EQ(m.m_nOffsetX, 0);   // below the threshold nothing moves
    std::vector<int> steps;
    int x = 147, before = 0;
    for (int i = 0; i < 30; ++i) {
        x -= 20;
        m.OnMouseMove({x, 50});
        steps.push_back(before - m.m_nOffsetX);
        before = m.m_nOffsetX;
    }
    // The 3 units held back by the threshold are made up: from the press at 150 to 127 is 23.
    // Later moves give 20 each until the end is passed; freely, the offset would be -223 at index
    // 10 and -243 at index 11.
    EXPECT_EQ(steps.front(), 23);   // the first move takes the whole way from the press
    EXPECT_EQ(steps[5], 20);
    EXPECT_LT(m.m_nOffsetX, -230);
    EXPECT_LT(steps.back(), steps[14]);
    EXPECT_GE(steps.back(), 0);
    // Starts at 13, past the point where the limit is crossed, since the steps need to shrink only
    // from there on.
    for (size_t i = 13; i + 1 < steps.size(); ++i)
        EXPECT_GE(steps[i], steps[i + 1]);
    m.OnLButtonUp({x, 50});
    EXPECT_EQ(m.m_nOffsetX, -230);
    EXPECT_TRUE(m.posts.empty());   // a drag is no click

    m.OnLButtonDown({50, 50});     // past the start: springs back to 0
    // From -230, moving 300 to the right would reach 70 without resistance, so the offset does
    // pass 0 before the release brings it back.
    for (int i = 1; i <= 10; ++i)
        m.OnMouseMove({50 + 30 * i, 50});
    EXPECT_GT(m.m_nOffsetX, 0);
    EXPECT_LT(m.m_nOffsetX, 300);
    m.OnLButtonUp({350, 50});
    EXPECT_EQ(m.m_nOffsetX, 0);
}

// The helpers append in call order and need no tab.
TEST(TraitsMulti, HelpersAddAndReadItems)
{
    TestMulti m;
    m.AddGeneralItem("general");
    m.AddUserTag("mine");
    ASSERT_EQ(m.List()->GetSize(), 2);
    EXPECT_EQ(m.List()->items[0].kind, 500);
    EXPECT_EQ(m.List()->items[0].color, 0xE5E0D8u);
    m.List()->items[1].note = "a note";
    EXPECT_EQ(m.GetItemNote(1), "a note");
    // Index 7 is beyond the two items and gives an empty note, so callers may pass an index that
    // is out of range.
    EXPECT_EQ(m.GetItemNote(7), "");
    m.UpdateTextSize();
    EXPECT_EQ(m.m_nFontHeight, 12);
    EXPECT_EQ(m.m_nRowHeight, 23);
}

} // namespace
