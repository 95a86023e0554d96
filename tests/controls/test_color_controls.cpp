#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "controls/ColorControls.h"
#include "controls/WaitUntil.h"

using namespace tw;

namespace {
RandomSource sequence(std::vector<int> values)
{
    auto v = std::make_shared<std::vector<int>>(std::move(values));
    auto i = std::make_shared<size_t>(0);
    return [v, i] { return (*v)[(*i)++ % v->size()]; };
}
} // namespace

TEST(ColorWell, JitterStaysWithin25AndGreyStaysGrey)
{
    // 0 -> -25, 32767 -> +25, 16383 -> 0 (truncated).
    EXPECT_EQ(JitterColor(RGB(100, 100, 200), sequence({0, 32767, 16383})), RGB(75, 125, 200));
    EXPECT_EQ(JitterColor(RGB(250, 5, 128), sequence({32767, 0, 0})), RGB(255, 0, 103));
    EXPECT_EQ(JitterColor(0x808080, sequence({0, 32767, 32767})), RGB(136, 136, 136));

    const RandomSource rnd = defaultRandomSource();
    for (int i = 0; i < 200; ++i) {
        const COLORREF c = JitterColor(RGB(100, 150, 200), rnd);
        EXPECT_LE(std::abs(GetRValue(c) - 100), 25);
        EXPECT_LE(std::abs(GetGValue(c) - 150), 25);
        EXPECT_LE(std::abs(GetBValue(c) - 200), 25);
        const COLORREF g = JitterColor(0xC0C0C0, rnd);
        EXPECT_TRUE(GetRValue(g) == GetGValue(g) && GetGValue(g) == GetBValue(g));
    }
}

TEST(ColorWell, FiveSlicesCoverTheInside)
{
    const auto s = CColorWell::slices(53, 20);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s.front().left, 1);
    EXPECT_EQ(s.back().right, 52);
    for (size_t i = 1; i < s.size(); ++i)
        EXPECT_EQ(s[i].left, s[i - 1].right);
    EXPECT_EQ(s[0].right, 11); // 1 + 51 / 5.0 cut to an integer
}

TEST(ColorEdit, DisabledUsesSystemColours)
{
    CColorEdit e;
    e.setBackgroundColor(0xD7FBFF);
    EXPECT_EQ(e.palette().color(QPalette::Base), toQColor(0xD7FBFF));
    e.setEnabled(false);
    EXPECT_NE(e.palette().color(QPalette::Base), toQColor(0xD7FBFF));
    e.setEnabled(true);
    EXPECT_EQ(e.palette().color(QPalette::Base), toQColor(0xD7FBFF));
}

TEST(ColorfulButton, LayoutAndWidth)
{
    CColorfulButton b;
    b.resize(600, 40);
    b.AddItem("Simple", 0xFFFFFF, 0);
    b.AddItem("", 0xBDB2F4, 1);
    b.layoutBoxes();
    const int p = b.fontHeight;
    EXPECT_EQ(b.items[0].box.left, p); // no caption: starts at the padding
    EXPECT_EQ(b.items[0].box.width(), b.textWidth("Simple") + p);
    EXPECT_EQ(b.items[1].box.width(), b.itemHeight); // empty label: a square
    EXPECT_EQ(b.items[1].box.height(), b.itemHeight);
    EXPECT_EQ(b.CalcWidth(), p + 2 * p + b.textWidth("Simple") + 2 * p);
    b.caption = "Word View";
    EXPECT_EQ(b.CalcWidth(), 3 * p + b.textWidth("Word View") + 4 * p + b.textWidth("Simple"));
    b.layoutBoxes();
    EXPECT_EQ(b.items[0].box.left, p + b.textWidth("Word View") + p + p);
}

TEST(ColorfulButton, ReleaseSelectsThePressedItem)
{
    CColorfulButton b(nullptr);
    b.resize(600, 40);
    for (auto [label, colour, style] : {std::tuple{"Simple", 0xFFFFFFu, 0}, {"Colored", 0xBDB2F4u, 0},
                                         {"Buttonized", 0xCBF4B2u, 1}, {"Categorized", 0xB2E5F4u, 2}})
        b.AddItem(label, colour, style);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    b.layoutBoxes();
    QSignalSpy spy(&b, &NotifyingWidget::notify);
    auto centre = [&](int i) { return b.items[size_t(i)].box.toQRect().center(); };

    QTest::mouseClick(&b, Qt::LeftButton, {}, centre(0)); // already selected
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(2, 2)); // outside every item
    controls_test::handlePending();
    EXPECT_EQ(spy.count(), 0);

    QTest::mousePress(&b, Qt::LeftButton, {}, centre(2));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, centre(3)); // the pressed one wins
    ASSERT_TRUE(controls_test::waitForSignal(spy));
    EXPECT_EQ(b.selectedIndex, 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(0).at(1).toInt(), kPlaceholderControlId);
}
