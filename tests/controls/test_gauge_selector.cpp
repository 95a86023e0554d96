/*
 * Drives the counter control and the selector list with real mouse clicks and direct calls, then
 * compares their public state with worked values. The counter changes its value during the click
 * but its notifications are waited for, while the selector's itemChosen is expected as soon as the
 * click returns. The selector tests fill m_items, call RebuildRows to turn them into header and
 * item rows, size the window in whole rows and then call UpdateScrollRange, as scrolling depends
 * on both.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "controls/GaugeCounter.h"
#include "controls/SelectorWindow.h"
#include "WaitUntil.h"

using namespace tw;

TEST(GaugeCounter, ClicksStepWithinRangeAndAlwaysNotify)
{
    QWidget dlg;
    dlg.resize(300, 60);
    QWidget ph(&dlg);
    ph.setGeometry(10, 10, 200, 24);
    auto* g = new CRevCounterWnd;
    g->m_strTitle = "Color Tag";
    g->CreateOverPlaceholder(&dlg, &ph, 20, 30);
    g->m_nCount = 3;
    EXPECT_TRUE(ph.isHidden());
    EXPECT_EQ(g->geometry(), QRect(10, 10, 200, 24));
    EXPECT_EQ(g->m_nNeededWidth, 60 + QFontMetrics(g->labelFont()).horizontalAdvance("Color Tag") + 30);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    g->layoutZones();
    // The zones are laid from the right edge: plus takes 180 to 200, the 30 pixels of the value
    // box 150 to 180, and minus 130 to 150.
    EXPECT_EQ(g->m_rcPlus, (WRect{180, 0, 200, 24}));
    EXPECT_EQ(g->m_rcMinus, (WRect{130, 0, 150, 24}));
    const QPoint minus(140, 12), plus(190, 12), box(165, 12), title(20, 12);

    QSignalSpy spy(g, &NotifyingWidget::notify);
    struct Step { QPoint at; int value; };
    // A count of 3 allows the values 0 to 2, so the first minus and the third plus change nothing,
    // yet all seven clicks must notify.
    const Step steps[] = {{minus, 0}, {plus, 1}, {plus, 2}, {plus, 2}, {box, 2}, {title, 2}, {minus, 1}};
    for (const auto& s : steps) {
        QTest::mouseClick(g, Qt::LeftButton, {}, s.at);
        EXPECT_EQ(g->m_nValue, s.value);
    }
    TW_WAIT_EQ(spy.count(), 7);
    EXPECT_EQ(spy.at(3).at(0).toInt(), 2);

    // Creating again only takes the new sizes and shows the control.
    g->hide();
    g->Create(QRect(0, 0, 10, 10), &dlg, 12, 16);
    EXPECT_EQ(g->m_nFontHeight, 12);
    EXPECT_EQ(g->m_nValueWidth, 16);
    EXPECT_EQ(g->geometry(), QRect(10, 10, 200, 24));
    EXPECT_FALSE(g->isHidden());

    // The value is 1 here, so a plus click would have room to reach 2; being disabled is what
    // stops it.
    g->setEnabled(false);
    QTest::mouseClick(g, Qt::LeftButton, {}, plus);
    EXPECT_EQ(g->m_nValue, 1);
}

TEST(GaugeCounter, ValueColourWrapsOverEntries)
{
    CRevCounterWnd g;
    g.m_values = {0x0000FF, 0x00FF00, 0xFF0000};
    g.m_nValue = 4;
    // The index wraps over the entries: 4 % 3 is 1, the second colour. An empty list falls back to
    // the highlight colour.
    EXPECT_EQ(g.valueColor(), 0x00FF00u);
    g.m_values.clear();
    EXPECT_EQ(g.valueColor(), g.m_crHighlight);
}

namespace {
SelectorItem entry(const char* name, const char* cat, int id, const char* extra = "")
{
    return {name, cat, extra, id, false};
}
std::vector<std::string> rowTexts(const CSelectorWindow& w)
{
    std::vector<std::string> out;
    // Headers are put in brackets to tell them from items, and an empty category is written as
    // "Unsorted".
    for (const auto& r : w.m_rows)
        out.push_back(r.isHeader ? "[" + (r.category.empty() ? std::string("Unsorted") : r.category) + "]" : r.name);
    return out;
}
} // namespace

TEST(SelectorWindow, RowsFavoritesFirstUnsortedLast)
{
    CSelectorWindow w;
    w.m_items = {entry("zeta", "b", 1), entry("alpha", "Favorites", 2), entry("Beta", "a", 3),
                 entry("gamma", "", 4), entry("beta", "a", 5), entry("longest name", "b", 6)};
    w.RebuildRows();
    EXPECT_EQ(rowTexts(w), (std::vector<std::string>{"[Favorites]", "alpha", "[a]", "Beta", "beta", "[b]",
                                                     "longest name", "zeta", "[Unsorted]", "gamma"}));
    EXPECT_EQ(w.m_strLongest, "longest name");

    w.m_items = {entry("x", "R & D", 1)};
    w.RebuildRows();
    // The "Unsorted" header is there even when no item lacks a category.
    EXPECT_EQ(rowTexts(w), (std::vector<std::string>{"[R & D]", "x", "[Unsorted]"}));
    EXPECT_EQ(CSelectorWindow::headerText("R & D"), "R & D");
}

TEST(SelectorWindow, SelectionScrollingAndNotification)
{
    CSelectorWindow w;
    for (int i = 0; i < 40; ++i)
        w.m_items.push_back(entry(QString("item %1").arg(i, 2, 10, QChar('0')).toLatin1().constData(), "c", i));
    w.RebuildRows(); // 1 header, 40 entries, 1 "Unsorted" header
    w.resize(300, w.m_nRowHeight * 10);
    w.UpdateScrollRange();
    ASSERT_EQ(w.visibleRows(), 10);

    EXPECT_TRUE(w.SelectItemById(30)); // row 31
    // The header shifts item 30 to row 31, which is then centred: 31 - 10 / 2 = 26. For row 40
    // that would be 35, but 42 rows with 10 visible allow at most 32.
    EXPECT_EQ(w.m_nFirst, 26);
    EXPECT_TRUE(w.SelectItemById(39)); // row 40: limited to the end
    EXPECT_EQ(w.m_nFirst, 32);
    EXPECT_FALSE(w.SelectItemById(99));
    EXPECT_EQ(w.m_nSelected, 40);

    w.wheelSteps(120); // three lines up
    EXPECT_EQ(w.m_nFirst, 29);
    w.vScroll(CSelectorWindow::PageDown);
    EXPECT_EQ(w.m_nFirst, 32);
    w.vScroll(CSelectorWindow::ThumbTrack, -5);
    EXPECT_EQ(w.m_nFirst, 0);

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QSignalSpy spy(&w, &CSelectorWindow::itemChosen);
    const int rh = w.m_nRowHeight;
    // The list was just scrolled back to the top, so row 1 begins one row height down and this
    // hits its middle.
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(50, rh + rh / 2)); // row 1: "item 00"
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 0);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(50, rh / 2)); // header: keeps the selection
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(1).toInt(), 0);
}

TEST(SelectorWindow, ShortListDoesNotScroll)
{
    CSelectorWindow w;
    w.m_items = {entry("a", "", 1)};
    w.RebuildRows();
    w.resize(200, w.m_nRowHeight * 10);
    w.UpdateScrollRange();
    // Three wheel notches down must not move a list that is shorter than its window.
    w.wheelSteps(-360);
    EXPECT_EQ(w.m_nFirst, 0);
    EXPECT_FALSE(w.scrollBar()->isEnabled());
}
