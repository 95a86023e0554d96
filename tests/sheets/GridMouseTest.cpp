// What the mouse does on a sheet (row height 18, origin 0, 0 unless said).
#include <gtest/gtest.h>

#include "sheets/GridData.h"
#include "support/QtPrinters.h"
#include "sheets/SheetTestUtil.h"

using namespace sheettest;

namespace {

// The point in the middle of a cell at scroll position 0.
GridPoint at(const CGridData& g, int column, int row)
{
    const auto [l, r] = g.GetColumnSpan(column);
    return {(l + r) / 2, row * g.m_nRowHeight + g.m_nRowHeight / 2};
}

void click(CGridData& g, GridPoint p, int mods = kModNone)
{
    g.MouseDown(p, 0, 0, mods);
    g.MouseUp(mods);
}

} // namespace

// A press marks the sheet only by what it changes: the cursor and the
// selection are not kept in the file, a column's width is.
TEST(GridMouse, APressMarksTheSheetOnlyWhenItChangesIt)
{
    CGridData g;
    g.ClearModified();
    click(g, at(g, 2, 2));
    EXPECT_FALSE(g.IsModified());
    EXPECT_EQ(g.m_nCursorColumn, 2);
    EXPECT_EQ(g.m_nCursorRow, 2);
    click(g, at(g, 3, 0));   // a whole column selected
    EXPECT_TRUE(g.m_bSelection);
    EXPECT_FALSE(g.IsModified());

    const GridPoint border{150, 5};   // column 1's right border, in the header row
    click(g, border);                 // pressed, not dragged
    EXPECT_FALSE(g.IsModified());
    const int width = g.GetColumnWidth(1);
    g.MouseDown(border, 0, 0, kModNone);
    g.MouseMove({170, 5}, 0, 0, kModNone);
    g.MouseUp(kModNone);
    EXPECT_EQ(g.GetColumnWidth(1), width + 20);
    EXPECT_TRUE(g.IsModified());
}

TEST(GridMouse, HeaderClicksSelectRowsColumnsAndAll)
{
    CGridData g;
    click(g, {50 + 26 * 100 + 40, 5 * 18 + 9});   // right of the last column: the row header
    EXPECT_TRUE(g.m_bSelection);
    EXPECT_EQ(g.m_rcSelection, (GridRect{0, 5, 27, 5}));

    click(g, at(g, 3, 0));
    EXPECT_EQ(g.m_rcSelection, (GridRect{3, 0, 3, 101}));
    click(g, at(g, 5, 0), kModShift);
    EXPECT_EQ(g.m_rcSelection, (GridRect{3, 0, 5, 101}));

    click(g, at(g, 0, 0));
    EXPECT_EQ(g.m_rcSelection, (GridRect{0, 0, 27, 101}));
}

TEST(GridMouse, ColumnBorderThresholds)
{
    CGridData g;
    // Column 1's right border lies at x 150; row height 18 reaches 6 pixels.
    EXPECT_EQ(g.HitTestColumnBorder({156, 5}, 0, 0), 1);
    EXPECT_EQ(g.HitTestColumnBorder({157, 5}, 0, 0), -1);
    EXPECT_EQ(g.HitTestColumnBorder({150, 25}, 0, 0), -1);   // not the header row
    EXPECT_EQ(g.HitTestColumnBorder({150, 5}, 0, -400), 1);  // scrolled: the header row stays on top
}

TEST(GridMouse, ColumnResize)
{
    CGridData g;
    g.SetColumnWidth(2, 50);   // column 2 spans 150..200
    g.MouseDown({200, 5}, 0, 0, kModNone);
    EXPECT_EQ(g.m_nResizeColumn, 2);
    g.MouseMove({160, 5}, 0, 0, kModNone);
    EXPECT_EQ(g.GetColumnWidth(2), 18);
    g.MouseMove({190, 5}, 0, 0, kModNone);
    EXPECT_EQ(g.GetColumnWidth(2), 48);
    g.MouseUp(kModNone);
    EXPECT_EQ(g.m_nResizeColumn, -1);

    g.MouseDown({298, 5}, 0, 0, kModNone);   // column 3 (198..298) has no entry yet
    g.MouseMove({328, 5}, 0, 0, kModNone);
    EXPECT_EQ(g.GetColumnWidth(3), 130);
}

TEST(GridMouse, DragSelectionThreshold)
{
    const struct { int dx, dy; bool selects; } cases[] = {
        {5, 4, false}, {6, 0, true}, {0, 5, true}, {-5, -4, false},
    };
    for (const auto& c : cases) {
        CGridData g;
        text(g, 2, 2, QStringLiteral("x"));
        GridPoint p = at(g, 2, 2);
        g.MouseDown(p, 0, 0, kModNone);
        const bool repaint = g.MouseMove({p.x + c.dx, p.y + c.dy}, 0, 0, kModNone);
        EXPECT_EQ(repaint, c.selects) << c.dx << "," << c.dy;
        EXPECT_EQ(bool(g.m_bSelection), c.selects) << c.dx << "," << c.dy;
    }
}

TEST(GridMouse, GaugeDrag)
{
    for (int align : {0, 2}) {
        CGridData g;
        g.SetGauge(2, 2, 0xFFFFFF, 0);
        g.FindCell(2, 2)->m_nAlign = align;
        g.FindCell(2, 2)->m_rcScreen = {150, 36, 250, 54};   // as painted
        g.MouseDown({160, 40}, 0, 0, kModNone);
        g.MouseMove({190, 40}, 0, 0, kModNone);
        EXPECT_EQ(g.FindCell(2, 2)->m_nValue, align == 0 ? 80 : 20);
        g.MouseMove({230, 40}, 0, 0, kModNone);
        EXPECT_EQ(g.FindCell(2, 2)->m_nValue, align == 0 ? 100 : 0);
    }
}

TEST(GridMouse, CheckboxTogglesOnRelease)
{
    CGridData g;
    g.SetCheckbox(2, 2, 0x4040EB);
    g.FindCell(2, 2)->m_rcScreen = {150, 36, 250, 54};
    click(g, {160, 40});
    EXPECT_EQ(g.FindCell(2, 2)->m_nValue, 0);
    g.FindCell(2, 2)->m_rcScreen = {150, 36, 250, 54};
    click(g, {160, 40}, kModShift);
    EXPECT_EQ(g.FindCell(2, 2)->m_nValue, 0);
    g.FindCell(2, 2)->m_rcScreen = {150, 36, 250, 54};
    click(g, {160, 40});
    EXPECT_EQ(g.FindCell(2, 2)->m_nValue, 1);
}

TEST(GridMouse, SpilledTextPutsTheCursorOnItsCell)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("a long text"));
    g.FindCell(1, 1)->m_rcScreen = {50, 18, 350, 36};   // painted across columns 1 to 3
    click(g, at(g, 2, 1));
    EXPECT_EQ(g.m_nCursorColumn, 1);
    EXPECT_EQ(g.m_nCursorRow, 1);
}

namespace {

// Rows 1..9 hold "r1".."r9"; rows 2 and 3 are selected by their headers and
// their band is dragged until the drop target is 6.
CGridData* dragRows(CGridData& g, int mods)
{
    for (int r = 1; r <= 9; ++r)
        text(g, 1, r, QStringLiteral("r%1").arg(r));
    click(g, at(g, 0, 2));
    g.MouseDown(at(g, 0, 3), 0, 0, kModShift);
    g.MouseUp(kModShift);
    EXPECT_EQ(g.NormalizedSelection(), (GridRect{0, 2, 27, 3}));
    g.m_rcHeaderBand = {0, 2 * 18, 50, 4 * 18};   // as the overlay draws it
    g.MouseDown(at(g, 0, 2), 0, 0, kModNone);
    EXPECT_EQ(g.m_nDragMode, 2);
    g.MouseMove(at(g, 5, 6), 0, 0, mods);
    EXPECT_EQ(g.m_nDropTarget, 6);
    g.MouseUp(mods);
    return &g;
}

QStringList rowTexts(CGridData& g, int last)
{
    QStringList out;
    for (int r = 1; r <= last; ++r)
        out << (g.FindCell(1, r) ? g.FindCell(1, r)->m_strText : QStringLiteral("-"));
    return out;
}

} // namespace

TEST(GridMouse, MoveRowsByTheirHeaderBand)
{
    CGridData g;
    dragRows(g, kModNone);
    EXPECT_EQ(rowTexts(g, 9), (QStringList{"r1", "r4", "r5", "r6", "r7", "r2", "r3", "r8", "r9"}));
    EXPECT_EQ(g.NormalizedSelection(), (GridRect{0, 6, 27, 7}));
    g.Undo();
    EXPECT_EQ(rowTexts(g, 9), (QStringList{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}));
}

TEST(GridMouse, CtrlCopiesRows)
{
    CGridData g;
    dragRows(g, kModCtrl);
    EXPECT_EQ(rowTexts(g, 11),
              (QStringList{"r1", "r2", "r3", "r4", "r5", "r2", "r3", "r6", "r7", "r8", "r9"}));
}

TEST(GridMouse, DropOnItsOwnFirstRowChangesNothing)
{
    CGridData g;
    for (int r = 1; r <= 4; ++r)
        text(g, 1, r, QStringLiteral("r%1").arg(r));
    select(g, 0, 2, 27, 3);
    g.m_rcHeaderBand = {0, 2 * 18, 50, 4 * 18};
    g.MouseDown(at(g, 0, 2), 0, 0, kModNone);
    g.MouseMove(at(g, 0, 2), 0, 0, kModNone);
    EXPECT_EQ(g.m_nDropTarget, 2);
    g.MouseUp(kModNone);
    EXPECT_EQ(rowTexts(g, 4), (QStringList{"r1", "r2", "r3", "r4"}));
    EXPECT_EQ(g.m_nDragMode, 0);
}

TEST(GridMouse, RightClickKeepsOrReplacesTheSelection)
{
    CGridData g;
    select(g, 2, 2, 4, 4);
    g.RightMouseDown(at(g, 3, 3), 0, 0, kModNone);
    EXPECT_TRUE(g.m_bSelection);
    g.RightMouseDown(at(g, 6, 6), 0, 0, kModNone);
    EXPECT_FALSE(g.m_bSelection);
    EXPECT_EQ(g.m_nCursorColumn, 6);
    EXPECT_EQ(g.m_nCursorRow, 6);
}

// A sheet holds up to a million rows: dragging rows keeps the cells far down,
// and a copy that would push a cell past the last row is taken back whole.
TEST(GridMouse, DraggingRowsKeepsTheCellsFarDown)
{
    const struct { const char* name; int mods; int farRow; int farRowAfter; } cases[] = {
        {"moved", kModNone, 150000, 150000},
        {"copied", kModCtrl, 150000, 150002},
        {"moved, at the last row", kModNone, CGridData::kLastRow, CGridData::kLastRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGridData g;
        text(g, 1, c.farRow, QStringLiteral("far"));
        dragRows(g, c.mods);
        ASSERT_NE(g.FindCell(1, c.farRowAfter), nullptr);
        EXPECT_EQ(g.FindCell(1, c.farRowAfter)->m_strText, QStringLiteral("far"));
        EXPECT_GT(g.m_nRowCount, c.farRowAfter);
    }
    // Copying two rows would push the last row's cell off the sheet.
    CGridData g;
    text(g, 1, CGridData::kLastRow, QStringLiteral("last"));
    dragRows(g, kModCtrl);
    EXPECT_EQ(rowTexts(g, 9), (QStringList{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}));
    ASSERT_NE(g.FindCell(1, CGridData::kLastRow), nullptr);
    EXPECT_EQ(g.FindCell(1, CGridData::kLastRow)->m_strText, QStringLiteral("last"));
}

// Copying a selection of more than 100,000 rows takes every row.
TEST(GridMouse, CopyingTakesEveryRowOfALargeSelection)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("first"));
    text(g, 1, 150000, QStringLiteral("far"));
    select(g, 1, 1, 1, 150000);
    g.CopyToClipboardGrid();
    CGridData other;
    cursor(other, 1, 1);
    ASSERT_TRUE(other.PasteFromClipboardGrid());
    ASSERT_NE(other.FindCell(1, 150000), nullptr);
    EXPECT_EQ(other.FindCell(1, 150000)->m_strText, QStringLiteral("far"));
}
