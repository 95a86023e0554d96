/*
 * Verifies how the tab bar arranges, colours and reports its tabs. layoutTabs() turns texts and
 * values into one box per tab, measured in font heights, and the checks and simulated clicks read
 * those boxes, so it runs after the tabs are added. A tab's value has two readings: a colour in
 * colour mode, otherwise a kind number that also steers grouping and row breaks. Clicks are
 * reported through notify or command, depending on the notify mode.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "controls/TabBar.h"
#include "controls/WaitUntil.h"

using namespace tw;

TEST(TabBar, SingleRowGroupsAndDots)
{
    CNewTabBar bar;
    bar.m_bColorMode = true;
    bar.AddTab("All Words", 1, 0xFFFFFF);
    bar.AddTab("Short", 2, 0xFFFFFF);
    bar.AddTab(".Nouns", 3, 0xB2E5F4);
    // 2000 pixels leave room for a single row, so positions follow from the widths alone: text
    // plus two font heights per tab, and one more font height before a group.
    bar.layoutTabs(2000);
    const int f = bar.m_nFontHeight;
    const int w0 = bar.textWidth("All Words"), w1 = bar.textWidth("Short");
    EXPECT_EQ(bar.m_boxes[0], (WRect{0, 0, w0 + 2 * f, 2 * f}));
    EXPECT_EQ(bar.m_boxes[1].left, w0 + 2 * f);
    EXPECT_EQ(bar.m_boxes[2].left, bar.m_boxes[1].right + f); // "." opens a group
    EXPECT_EQ(bar.m_boxes[1].right - bar.m_boxes[1].left, w1 + 2 * f);
    EXPECT_EQ(bar.m_nRows, 1);

    // Kind mode: a value of 100 or more opens the group.
    CNewTabBar k;
    k.AddTab("a", 1, 0);
    // Outside colour mode the text needs no leading dot; 102 reaches the limit of 100 and puts a
    // gap of one font height before this tab.
    k.AddTab("b", 2, 102);
    k.layoutTabs(2000);
    EXPECT_EQ(k.m_boxes[1].left, k.m_boxes[0].right + k.m_nFontHeight);
}

TEST(TabBar, MultiRowJustifiesFullRows)
{
    CNewTabBar bar;
    bar.m_bMultiRow = true;
    for (int i = 0; i < 12; ++i)
        bar.AddTab(QString("Tab number %1").arg(i), unsigned(i + 1), 0);
    const int available = 400;
    bar.layoutTabs(available);
    const int f = bar.m_nFontHeight;
    ASSERT_GT(bar.m_nRows, 1);
    int rowsSeen = 0;
    for (size_t i = 0; i < bar.m_boxes.size(); ++i) {
        // A row ends where the next box has another top, or at the last tab.
        const bool lastInRow = i + 1 == bar.m_boxes.size() || bar.m_boxes[i + 1].top != bar.m_boxes[i].top;
        EXPECT_EQ(bar.m_boxes[i].height(), 2 * f);
        if (lastInRow && i + 1 != bar.m_boxes.size()) {
            // Full rows share one right edge, two font heights and a pixel short of the width. The
            // last row is exempt, which is why one is added to rowsSeen below.
            EXPECT_EQ(bar.m_boxes[i].right, available - 2 * f - 1) << i;
            ++rowsSeen;
        }
        if (i > 0 && bar.m_boxes[i].top == bar.m_boxes[i - 1].top) {
            EXPECT_LE(bar.m_boxes[i - 1].left, bar.m_boxes[i].left);
        }
    }
    EXPECT_EQ(rowsSeen + 1, bar.m_nRows);

    // A value of 1000 or more ends its row when little room is left after it.
    CNewTabBar forced;
    forced.m_bMultiRow = true;
    forced.AddTab("x", 1, 0);
    forced.AddTab("y", 2, 1000);
    forced.AddTab("z", 3, 0);
    forced.layoutTabs(forced.m_nFontHeight * 8);
    // Tab y closes the first row, so z starts at the left edge, one row height of two font heights
    // further down.
    EXPECT_EQ(forced.m_boxes[2].top, 2 * forced.m_nFontHeight);
    EXPECT_EQ(forced.m_boxes[2].left, 0);
}

TEST(TabBar, ColoursOfTheTabs)
{
    CNewTabBar bar;
    bar.AddTab("a", 1, 1);
    bar.AddTab("b", 2, 1112);
    EXPECT_EQ(bar.tabColors(0, true).first, 0x807EC4u);
    EXPECT_EQ(bar.tabColors(0, false).accent, 0xB0A39Fu);
    // In kind mode the value picks the colours; 1112 leads to palette entry 1.
    EXPECT_EQ(bar.tabColors(1, true).first, CNewTabBar::paletteColor(1));
    // Black rises to 204, four fifths of the way to 255.
    EXPECT_EQ(CNewTabBar::lightened(0x000000), RGB(204, 204, 204));
    bar.m_bColorMode = true;
    bar.m_values[0] = RGB(250, 100, 10);
    // Each channel gains 20 and stops at 255, so 250 becomes 255 while 100 becomes 120.
    EXPECT_EQ(bar.tabColors(0, true).first, RGB(255, 120, 30));
    // Dimmed: less 30, then three parts grey to one part colour.
    EXPECT_EQ(bar.tabColors(0, false).first, RGB((3 * 96 + 220) / 4, (3 * 96 + 70) / 4, (3 * 96 + 0) / 4));
}

TEST(TabBar, ClicksNotifyTheTabId)
{
    CNewTabBar bar;
    bar.resize(600, 40);
    bar.AddTab("Zero", 0, 0);
    bar.AddTab("Five", 5, 0);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // The lambda below finds its click points in m_boxes, so these must match the bar's real
    // width.
    bar.layoutTabs(bar.width());
    auto at = [&](int i) { return QPoint(bar.m_boxes[size_t(i)].left + 25, 10); };
    QSignalSpy notes(&bar, &NotifyingWidget::notify);
    QSignalSpy commands(&bar, &CNewTabBar::command);

    QTest::mouseClick(&bar, Qt::LeftButton, {}, at(1));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, at(1)); // the current tab again
    // The press alone settles the tab: letting go outside it does not cancel the note.
    QTest::mousePress(&bar, Qt::LeftButton, {}, at(0));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(590, 35)); // released elsewhere
    TW_WAIT_EQ(notes.count(), 3);
    EXPECT_EQ(notes.at(0).at(0).toInt(), 5);
    EXPECT_EQ(notes.at(1).at(0).toInt(), 5);
    EXPECT_EQ(notes.at(2).at(0).toInt(), 0); // id 0 is notified in this mode
    EXPECT_EQ(notes.at(0).at(1).toInt(), CNewTabBar::kControlId);

    // Mode 0 reports through command. The tab with id 0 is still current from the earlier press,
    // and clicking it sends nothing, so the one command comes from tab Five.
    bar.m_nNotifyMode = 0;
    QTest::mouseClick(&bar, Qt::LeftButton, {}, at(0));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, at(1));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 5);

    // Outside every tab: the current tab stays and nothing is notified.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(595, 10));
    EXPECT_EQ(bar.m_nCurrent, 1);
    EXPECT_EQ(commands.count(), 1);

    bar.SelectTabById(0);
    EXPECT_EQ(bar.m_nCurrent, 0);
    // An unknown id leaves the current tab as it is.
    bar.SelectTabById(99);
    EXPECT_EQ(bar.m_nCurrent, 0);
}

TEST(TabBar, EmptyBarIgnoresClicks)
{
    CNewTabBar bar;
    bar.resize(200, 30);
    QSignalSpy notes(&bar, &NotifyingWidget::notify);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(30, 10));
    // Pending events run first, so that a posted note would be counted.
    controls_test::handlePending();
    EXPECT_EQ(notes.count(), 0);
    const QImage img = bar.grab().toImage();
    EXPECT_EQ(fromQColor(img.pixelColor(100, 15)), 0x968984u);
}
