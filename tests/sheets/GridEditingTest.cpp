// The operations that change a sheet.
#include <functional>

#include <gtest/gtest.h>

#include "sheets/GridData.h"
#include "support/QtPrinters.h"
#include "sheets/SheetTestUtil.h"

using namespace sheettest;

// Runs the editing calls of CGridData on in-memory sheets and checks the cells, cursor, borders
// and sheet size they leave behind. The helpers text, cursor and select put a sheet into its
// starting state; the call under test then takes a position as column and row, or works from the
// cursor or selection. FindCell reads the result back, and nullptr from it means that no cell
// exists there, which differs from a cell with empty text. Steps inside a test build on one
// another, so their order matters. The copy buffer is reached through a static call and serves
// several sheets at once.
TEST(GridEditing, SetCellTextKindsAndAlignment)
{
    CGridData g;
    const struct { QString text; int kind; int align; } steps[] = {
        {QStringLiteral("12"), 1, 2},
        {QStringLiteral("1.5"), 2, 2},   // still a number: alignment stays
        {QStringLiteral("abc"), 0, 0},
        {QStringLiteral("-3"), 2, 2},
    };
    // One cell is rewritten four times, so each step also shows what the previous one leaves
    // behind. Alignment goes 2, 2, 0, 2: text resets it and the next number sets it again. Kind 1
    // is given to "12", while a fraction or a minus sign gives kind 2.
    for (const auto& s : steps) {
        g.SetCellText(1, 1, s.text);
        EXPECT_EQ(g.FindCell(1, 1)->m_nNumberKind, s.kind) << s.text.toStdString();
        EXPECT_EQ(g.FindCell(1, 1)->m_nAlign, s.align) << s.text.toStdString();
    }
    // Empty text still makes a cell here, with the same kind and alignment as a whole number such
    // as "12".
    g.SetCellText(2, 1, QString());
    EXPECT_EQ(g.FindCell(2, 1)->m_nNumberKind, 1);
    EXPECT_EQ(g.FindCell(2, 1)->m_nAlign, 2);

    // The row count grows in reserve, beyond the row just written: row 99 leaves 110 rows, not
    // 100.
    g.SetCellText(3, 99, QStringLiteral("x"));
    EXPECT_EQ(g.m_nRowCount, 110);
    g.SetCellText(0, 3, QStringLiteral("header"));   // not a data position
    EXPECT_EQ(g.FindCell(0, 3), nullptr);
}

TEST(GridEditing, HeaderTextAndInsertAtCursor)
{
    CGridData g;
    g.SetHeaderText(2, 0, QStringLiteral("Name"));
    EXPECT_EQ(g.FindCell(2, 0)->m_nAlign, 1);
    // Empty header text removes the cell, whereas SetCellText keeps one for an empty string.
    g.SetHeaderText(2, 0, QString());
    EXPECT_EQ(g.FindCell(2, 0), nullptr);

    text(g, 1, 1, QStringLiteral("old"));
    cursor(g, 1, 1);
    // The second argument selects the place: 1 puts the text in front, 2 puts it behind, both
    // joined by a space, and 0 replaces what the cell holds.
    g.InsertTextAtCursor(QStringLiteral("new"), 1);
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("new old"));
    g.InsertTextAtCursor(QStringLiteral("end"), 2);
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("new old end"));
    g.InsertTextAtCursor(QStringLiteral("all"), 0);
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("all"));
}

TEST(GridEditing, Gauges)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("150"));
    // 150 lies outside the gauge range, so the call leaves the cell as text instead of clamping
    // the value to 100.
    g.SetGauge(1, 1, 0x9B68FB, 0);
    EXPECT_EQ(g.FindCell(1, 1)->m_nType, kCellText);

    text(g, 2, 1, QStringLiteral("42"));
    // Converting a text cell keeps its text and takes the value from it. The cell ends up with
    // 0xE9B97B and not the colour passed in, unlike the new gauge further down, which takes its
    // argument.
    g.SetGauge(2, 1, 0x9B68FB, 1);
    const CGridCell* c = g.FindCell(2, 1);
    EXPECT_EQ(c->m_nType, kCellGauge);
    EXPECT_EQ(c->m_nValue, 42);
    EXPECT_EQ(c->m_strText, QStringLiteral("42"));
    EXPECT_EQ(c->m_crBack, 0xE9B97Bu);
    EXPECT_EQ(c->m_nNumberKind, 1);

    text(g, 3, 1, QStringLiteral("100"));   // gauges run to 100 inclusive
    g.SetGauge(3, 1, 0x9B68FB, 0);
    EXPECT_EQ(g.FindCell(3, 1)->m_nType, kCellGauge);
    EXPECT_EQ(g.FindCell(3, 1)->m_nValue, 100);

    // With no cell to read a number from, the gauge starts at 50. The last argument ends up in
    // m_nNumberKind, here 1 and then 0 after the second call.
    g.SetGauge(4, 1, 0x123456, 1);   // a new gauge
    EXPECT_EQ(g.FindCell(4, 1)->m_nValue, 50);
    EXPECT_EQ(g.FindCell(4, 1)->m_crBack, 0x123456u);
    g.SetGauge(4, 1, 0x654321, 0);   // an existing gauge takes only the flag
    EXPECT_EQ(g.FindCell(4, 1)->m_crBack, 0x123456u);
    EXPECT_EQ(g.FindCell(4, 1)->m_nNumberKind, 0);
}

TEST(GridEditing, Checkboxes)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("[true]"));
    // The match on the text is exact: lower-case "[true]" is not taken as a checkbox value, so the
    // cell stays text, while "[FALSE]" below converts to value 0.
    g.SetCheckbox(1, 1, 0x4040EB);
    EXPECT_EQ(g.FindCell(1, 1)->m_nType, kCellText);
    text(g, 2, 1, QStringLiteral("[FALSE]"));
    g.SetCheckbox(2, 1, 0x4040EB);
    EXPECT_EQ(g.FindCell(2, 1)->m_nType, kCellCheckbox);
    EXPECT_EQ(g.FindCell(2, 1)->m_nValue, 0);
    EXPECT_EQ(g.FindCell(2, 1)->m_nAlign, 1);
    // A checkbox made at an empty position starts ticked and takes the colour passed in.
    g.SetCheckbox(3, 1, 0x4040EB);
    EXPECT_EQ(g.FindCell(3, 1)->m_nValue, 1);
    EXPECT_EQ(g.FindCell(3, 1)->m_crBack, 0x4040EBu);
}

TEST(GridEditing, ColourPicksTextColourByLuma)
{
    // In a grey all three channels are equal, so the luma is the channel value itself: 0x8F gives
    // 143. The switch from white to black text therefore lies above 128 and no higher than 143.
    const struct { uint32_t color; int luma; uint32_t text; } cases[] = {
        {0x808080, 128, 0xFFFFFF},
        {0x8F8F8F, 143, 0x000000},
        {0xC0C0C0, 192, 0x000000},
    };
    for (const auto& c : cases) {
        CGridData g;
        g.SetCellColor(1, 1, c.color);
        EXPECT_EQ(CGridData::Luma(c.color), c.luma);
        EXPECT_EQ(g.FindCell(1, 1)->m_crText, c.text) << std::hex << c.color;
    }
}

TEST(GridEditing, BorderFlags)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("a"));
    // Codes 4 and 5 toggle their bit although the flag is false: the first call turns 0x10 on, the
    // same call again turns it off. The bit is 1 shifted left by the code, so 5 gives 0x20.
    g.SetCellBorder(1, 1, 4, false);
    EXPECT_EQ(g.FindCell(1, 1)->m_nBorders, 0x10u);
    g.SetCellBorder(1, 1, 4, false);
    EXPECT_EQ(g.FindCell(1, 1)->m_nBorders, 0x00u);
    g.SetCellBorder(1, 1, 5, false);
    EXPECT_EQ(g.FindCell(1, 1)->m_nBorders, 0x20u);
    g.FindCell(1, 1)->m_nBorders = 0x30;
    // Code 200 sets the four sides and drops the two upper bits, so 0x30 becomes 0x0F. Code 100,
    // used at the end of this test, keeps them: 0x30 becomes 0x3F.
    g.SetCellBorder(1, 1, 200, true);
    EXPECT_EQ(g.FindCell(1, 1)->m_nBorders, 0x0Fu);
    EXPECT_EQ(g.m_nCursorBorders, 0x0F);
    // Code -1 clears every border bit of the cell.
    g.SetCellBorder(1, 1, -1, false);
    EXPECT_EQ(g.FindCell(1, 1)->m_nBorders, 0x00u);

    g.SetCellBorder(2, 2, 1, false);   // nothing made for "off"
    EXPECT_EQ(g.FindCell(2, 2), nullptr);
    // Turning a side on does make the missing cell; side 1 is bit 1 shifted left once, 0x02.
    g.SetCellBorder(2, 2, 1, true);
    EXPECT_EQ(g.FindCell(2, 2)->m_nBorders, 0x02u);

    // "Set Around Selection" on the cursor cell frames it on all four sides,
    // keeping thickness and strike-through.
    text(g, 3, 3, QStringLiteral("c"));
    g.FindCell(3, 3)->m_nBorders = 0x30;
    g.SetCellBorder(3, 3, 100, true);
    EXPECT_EQ(g.FindCell(3, 3)->m_nBorders, 0x3Fu);
}

TEST(GridEditing, BordersAroundSelection)
{
    CGridData g;
    select(g, 3, 4, 2, 2);   // columns 2..3, rows 2..4 given in reverse
    g.SetBordersAroundSelection();
    // A corner carries the flags of both edges it touches, while a cell between two corners
    // carries one.
    EXPECT_EQ(g.FindCell(2, 2)->m_nBorders, uint32_t(kBorderLeft | kBorderTop));
    EXPECT_EQ(g.FindCell(3, 4)->m_nBorders, uint32_t(kBorderRight | kBorderBottom));
    EXPECT_EQ(g.FindCell(2, 3)->m_nBorders, uint32_t(kBorderLeft));
    // The sheet was empty, so the border call made these cells. In a block two columns wide and
    // three rows high every cell touches the edge, which gives 2 x 3 = 6.
    EXPECT_EQ(g.GetCellCount(), 6);
}

TEST(GridEditing, SortByColumn)
{
    // Reads rows 1 to 3 of a column as strings. A missing cell reads as an empty string, so the
    // lists below also show where gaps have moved.
    auto column = [](CGridData& g, int c) {
        QStringList out;
        for (int r = 1; r <= 3; ++r)
            out << (g.FindCell(c, r) ? g.FindCell(c, r)->m_strText : QString());
        return out;
    };
    {
        CGridData g;
        text(g, 1, 1, QStringLiteral("b"));
        text(g, 1, 2, QStringLiteral("A"));
        text(g, 1, 3, QStringLiteral("c"));
        text(g, 2, 1, QStringLiteral("row1"));
        g.SetHeaderText(0, 1, QStringLiteral("first"));
        // The selection starts at row 0, as it does after a click on a column header. SortByColumn
        // needs that anchor; the last block here shows that it does nothing without it.
        select(g, 1, 0, 1, 101);
        g.SortByColumn(true);
        EXPECT_EQ(column(g, 1), (QStringList{"A", "b", "c"}));
        // "row1" shares its row with "b", so it follows "b" from row 1 to row 2.
        EXPECT_EQ(column(g, 2), (QStringList{"", "row1", ""}));   // rows move whole
        EXPECT_EQ(g.FindCell(0, 1)->m_strText, QStringLiteral("first"));   // row headers stay
        g.SortByColumn(false);
        EXPECT_EQ(column(g, 1), (QStringList{"c", "b", "A"}));
    }
    {
        CGridData g;   // entered by editing: numbers sort as numbers, text counts as 0
        text(g, 1, 1, QStringLiteral("10"));
        text(g, 1, 2, QStringLiteral("9"));
        text(g, 1, 3, QStringLiteral("x"));
        select(g, 1, 0, 1, 101);
        g.SortByColumn(true);
        // "x" counts as 0, which gives the order 0, 9, 10. Compared as text, "10" would come
        // before "9".
        EXPECT_EQ(column(g, 1), (QStringList{"x", "9", "10"}));
    }
    {
        CGridData g;   // read from CSV: plain text, sorted as text
        // The same three values as in the block above, but pasted cells are compared by character:
        // "1" sorts before "9", so "10" comes first.
        g.PasteText(QStringLiteral("10\n9\nx\n"));
        select(g, 1, 0, 1, 101);
        g.SortByColumn(true);
        EXPECT_EQ(column(g, 1), (QStringList{"10", "9", "x"}));
    }
    {
        CGridData g;   // anchor row not 0: nothing
        text(g, 1, 1, QStringLiteral("b"));
        text(g, 1, 2, QStringLiteral("a"));
        select(g, 1, 1, 1, 2);
        g.SortByColumn(true);
        EXPECT_EQ(column(g, 1), (QStringList{"b", "a", ""}));
    }
}

TEST(GridEditing, SumColumn)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("2"));
    text(g, 1, 2, QStringLiteral("1.25"));
    g.SetGauge(1, 3, 0xFFFFFF, 0);   // 50
    text(g, 1, 4, QStringLiteral("words"));
    // Adds the rows above the target: 2 + 1.25 + 50 from the gauge + 0 for the word = 53.25.
    g.SumColumn(1, 5);
    EXPECT_EQ(g.FindCell(1, 5)->m_strText, QStringLiteral("53.25"));
    // The target's own value and the rows below it are left out, so only the 2 in row 1 counts.
    g.SumColumn(1, 2);
    EXPECT_EQ(g.FindCell(1, 2)->m_strText, QStringLiteral("2"));
    // The sum replaces what the cell held: one undo step, and Undo again redoes.
    g.Undo();
    EXPECT_EQ(g.FindCell(1, 2)->m_strText, QStringLiteral("1.25"));
    g.Undo();
    EXPECT_EQ(g.FindCell(1, 2)->m_strText, QStringLiteral("2"));
}

TEST(GridEditing, FindNextContinuesAfterTheHit)
{
    CGridData g;
    text(g, 2, 3, QStringLiteral("Banana"));
    text(g, 1, 4, QStringLiteral("plan"));
    // The search goes row by row: column 2 of row 3 is found before column 1 of row 4.
    GridRect r = g.FindNext(QStringLiteral("an"), false);
    EXPECT_EQ(g.m_nCursorColumn, 2);
    EXPECT_EQ(g.m_nCursorRow, 3);
    // The rectangle is in pixels. The row header takes 50 and column 1 takes 100, so column 2
    // spans 150 to 250; row 3 spans 54 to 72 at 18 a row.
    EXPECT_EQ(r, (GridRect{150, 3 * 18, 250, 4 * 18}));
    // The next search resumes one column after the hit, so the second "an" inside "Banana" is not
    // reported separately.
    EXPECT_EQ(g.m_nFindColumn, 3);
    EXPECT_EQ(g.m_nFindRow, 3);
    // True as the second argument ignores case, which is how "AN" finds "plan".
    g.FindNext(QStringLiteral("AN"), true);
    EXPECT_EQ(g.m_nCursorRow, 4);
    // A miss returns an empty rectangle and sets the cursor column to -1.
    EXPECT_TRUE(g.FindNext(QStringLiteral("an"), false).isEmpty());
    EXPECT_EQ(g.m_nCursorColumn, -1);
    g.FindNext(QStringLiteral("an"), false);   // starts over at the top
    EXPECT_EQ(g.m_nCursorRow, 3);
}

TEST(GridEditing, ReplaceInSelection)
{
    const struct {
        const char* cell; const char* find; const char* replace; bool cs; bool eow; const char* result;
    } cases[] = {
        {"Cat cat", "cat", "dog", false, false, "dog cat"},
        {"Cat cat", "cat", "dog", true, false, "Cat dog"},
        {"an ant", "an", "a", true, true, "a ant"},
        {"an ant an", "an", "a", true, false, "a at a"},
    };
    // Ignoring case, just the first match changes: "Cat cat" becomes "dog cat". With case
    // respected, every match changes, as "an ant an" becomes "a at a". With the last flag set, the
    // "an" inside "ant" is left alone.
    for (const auto& c : cases) {
        CGridData g;
        text(g, 1, 1, QString::fromUtf8(c.cell));
        select(g, 1, 1, 1, 1);
        g.ReplaceInSelection(QString::fromUtf8(c.find), QString::fromUtf8(c.replace), c.cs, false, false, 0, c.eow);
        EXPECT_EQ(g.FindCell(1, 1)->m_strText, QString::fromUtf8(c.result)) << c.cell;
    }

    CGridData g;   // testing only: unmatched cells go, matched ones keep their text and take the colour
    text(g, 1, 1, QStringLiteral("red fox"));
    text(g, 1, 2, QStringLiteral("blue"));
    text(g, 1, 3, QStringLiteral("Fox"));
    text(g, 2, 2, QStringLiteral("outside"));
    select(g, 1, 1, 1, 3);
    g.ReplaceInSelection(QStringLiteral("fox"), QStringLiteral("fox"), true, true, true, 0xB99EF7, false);
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("red fox"));
    EXPECT_EQ(g.FindCell(1, 1)->m_crBack, 0xB99EF7u);
    EXPECT_EQ(g.FindCell(1, 2), nullptr);
    EXPECT_EQ(g.FindCell(1, 3), nullptr);   // case sensitive
    // This cell does not match either, but it lies in column 2, outside the selection, so it is
    // not removed.
    EXPECT_NE(g.FindCell(2, 2), nullptr);
}

TEST(GridEditing, CopyAndPastePositions)
{
    CGridData g;
    text(g, 3, 5, QStringLiteral("a"));
    text(g, 4, 5, QStringLiteral("b"));
    text(g, 3, 6, QStringLiteral("c"));
    g.SetGauge(4, 6, 0xFFFFFF, 0);
    select(g, 3, 5, 4, 6);
    const QString copied = g.CopyToClipboardGrid();
    // Columns are joined by commas and rows by CR LF, with no line break at the end. The gauge is
    // written as its value with a percent sign.
    EXPECT_EQ(copied, QStringLiteral("a,b\r\nc,50%"));
    CGridData* buffer = CGridData::CopyBuffer();
    EXPECT_EQ(buffer->GetCellCount(), 4);
    // Positions in the buffer count from the top left of the selection, so column 3, row 5 becomes
    // 0, 0.
    EXPECT_EQ(buffer->FindCell(0, 0)->m_strText, QStringLiteral("a"));
    EXPECT_EQ(buffer->FindCell(1, 1)->m_nType, kCellGauge);
    EXPECT_EQ(g.m_rcCopyMarquee, (GridRect{3, 5, 4, 6}));

    CGridData other;
    cursor(other, 1, 1);
    ASSERT_TRUE(other.PasteFromClipboardGrid());
    // Pasting adds the cursor position to the buffer position: 0, 0 lands on 1, 1 and the gauge at
    // 1, 1 lands on 2, 2, still a gauge.
    EXPECT_EQ(other.FindCell(1, 1)->m_strText, QStringLiteral("a"));
    EXPECT_EQ(other.FindCell(2, 2)->m_nType, kCellGauge);
    EXPECT_EQ(other.GetCellCount(), 4);

    // Pasted at the last column, the sheet grows instead of hiding cells.
    CGridData edge;
    cursor(edge, 26, 1);
    edge.PasteFromClipboardGrid();
    // The copied block is two columns wide, so it reaches column 27, and counting from column 0
    // that needs 28 columns.
    EXPECT_EQ(edge.m_nColumnCount, 28);

    // Without a selection only the cursor cell is copied, in its text form.
    CGridData one;
    one.SetCheckbox(2, 2, 0x4040EB);
    cursor(one, 2, 2);
    EXPECT_EQ(one.CopyToClipboardGrid(), QStringLiteral("[TRUE]"));
    // The pointer taken earlier sees the new copy, because the buffer is one lasting object. A
    // copy replaces its content: one cell now, not five.
    EXPECT_EQ(buffer->GetCellCount(), 1);
}

TEST(GridEditing, InsertAndDeleteCellsKeepEveryCell)
{
    // Columns 1 to 26 of row 1 are filled, leaving no free cell at the right end to absorb a
    // shift.
    CGridData g;
    for (int c = 1; c <= 26; ++c)
        text(g, c, 1, QString::number(c));
    cursor(g, 1, 1);
    g.InsertCells();   // the last column's cell moves right: the sheet grows to show it
    EXPECT_EQ(g.m_nColumnCount, 28);
    EXPECT_EQ(g.FindCell(27, 1)->m_strText, QStringLiteral("26"));
    EXPECT_EQ(g.FindCell(1, 1), nullptr);

    g.DeleteCells();   // the cursor cell (none now) and the row moves left
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("1"));
    EXPECT_EQ(g.GetCellCount(), 26);

    select(g, 2, 1, 3, 1);
    g.InsertCells();   // two empty cells in each row of the selection
    // The selection is two columns wide, so "2" moves from column 2 to column 4, and the delete
    // below brings it back by the same distance.
    EXPECT_EQ(g.FindCell(4, 1)->m_strText, QStringLiteral("2"));
    g.DeleteCells();
    EXPECT_EQ(g.FindCell(2, 1)->m_strText, QStringLiteral("2"));

    // Cells from column 20 onwards move by 25 - 20 = 5, so the last one goes from 26 to 31 and the
    // sheet needs at least 32 columns.
    g.ShiftColumns(20, 25);
    EXPECT_EQ(g.GetMaxColumn(), 31);
    EXPECT_GE(g.m_nColumnCount, 32);
}

TEST(GridEditing, RowsAndColumns)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("r1"));
    text(g, 1, 2, QStringLiteral("r2"));
    text(g, 2, 3, QStringLiteral("r3"));
    g.SetColumnWidth(2, 70);
    // Rows from 2 down move by 4 - 2 = 2: "r2" goes to row 4 and "r3" to row 5.
    g.ShiftRows(2, 4);
    EXPECT_EQ(g.FindCell(1, 4)->m_strText, QStringLiteral("r2"));
    // The end row is not removed: rows 2 and 3 go, and "r2" in row 4 moves back to row 2.
    // RemoveColumns below counts the same way and removes column 1 alone.
    g.RemoveRows(2, 4);
    EXPECT_EQ(g.FindCell(1, 2)->m_strText, QStringLiteral("r2"));
    g.RemoveColumns(1, 2);
    EXPECT_EQ(g.FindCell(1, 3)->m_strText, QStringLiteral("r3"));
    // Widths move with their columns: the 70 set on column 2 now belongs to column 1.
    EXPECT_EQ(g.GetColumnWidth(1), 70);
}

TEST(GridEditing, WriteLabelledListWrapsRows)
{
    CGridData g;
    QStringList items;
    for (int i = 0; i < 30; ++i)
        items << QStringLiteral("w%1").arg(i);
    // The label takes column 1 and 24 items fill columns 2 to 25, leaving column 26 empty. The
    // other six go to row 11 under the items, and the result is the next free row, 12.
    EXPECT_EQ(g.WriteLabelledList(1, 10, QStringLiteral("w"), items.join(u',')), 12);
    EXPECT_EQ(g.FindCell(1, 10)->m_strText, QStringLiteral("w"));
    EXPECT_EQ(g.FindCell(1, 10)->m_crBack, 0xFFE9C5u);
    EXPECT_EQ(g.FindCell(2, 10)->m_strText, QStringLiteral("w0"));
    EXPECT_EQ(g.FindCell(25, 10)->m_strText, QStringLiteral("w23"));
    EXPECT_EQ(g.FindCell(26, 10), nullptr);
    // The continuation row gets a coloured cell below the label, in a different colour.
    EXPECT_EQ(g.FindCell(1, 11)->m_crBack, 0xC5E0FFu);
    EXPECT_EQ(g.FindCell(2, 11)->m_strText, QStringLiteral("w24"));
    EXPECT_EQ(g.FindCell(7, 11)->m_strText, QStringLiteral("w29"));
    EXPECT_EQ(g.FindCell(8, 11), nullptr);

    CGridData two;
    // Labels are split at commas into columns 3 and 4, items follow from column 5, and the spaces
    // around the items are trimmed.
    EXPECT_EQ(two.WriteLabelledList(3, 1, QStringLiteral("word,(VB)"), QStringLiteral(" run , walk")), 2);
    EXPECT_EQ(two.FindCell(4, 1)->m_strText, QStringLiteral("(VB)"));
    EXPECT_EQ(two.FindCell(5, 1)->m_strText, QStringLiteral("run"));
    EXPECT_EQ(two.FindCell(6, 1)->m_strText, QStringLiteral("walk"));
}

// No writer puts a cell past the sheet's last column, where it would be saved
// and exported but never drawn; a labelled list wraps before it or, without
// room for its labels and one item, writes nothing.
TEST(GridEditing, NoWriterMakesACellOutsideTheSheet)
{
    const struct {
        const char* name;
        std::function<void(CGridData&, int column)> write;
    } writers[] = {
        {"text and colour", [](CGridData& g, int c) { g.SetCellTextAndColor(c, 2, QStringLiteral("x"), 0xFFFFFF); }},
        {"text", [](CGridData& g, int c) { g.SetCellText(c, 2, QStringLiteral("x")); }},
        {"header", [](CGridData& g, int c) { g.SetHeaderText(c, 0, QStringLiteral("x")); }},
        {"gauge", [](CGridData& g, int c) { g.SetGauge(c, 2, 0xFFFFFF, 0); }},
        {"checkbox", [](CGridData& g, int c) { g.SetCheckbox(c, 2, 0xFFFFFF); }},
        {"colour", [](CGridData& g, int c) { g.SetCellColor(c, 2, 0x00FF00); }},
        {"border", [](CGridData& g, int c) { g.SetCellBorder(c, 2, 0, true); }},
        {"at the cursor", [](CGridData& g, int c) { cursor(g, c, 2); g.InsertTextAtCursor(QStringLiteral("x"), 0); }},
        {"labelled list", [](CGridData& g, int c) { g.WriteLabelledList(c, 2, QStringLiteral("w,(VB)"), "a,b,c"); }},
    };
    for (const auto& w : writers) {
        CGridData g;
        // Column 0 holds the row headers and is part of the count, so the last column is the count
        // less one.
        const int last = g.m_nColumnCount - 1;
        for (int c = last + 1; c <= last + 3; ++c)
            w.write(g, c);
        EXPECT_EQ(g.GetCellCount(), 0) << w.name;
        // A position inside shows that the writer works at all, so the zero above means something.
        // Five columns before the end leaves room for the two labels and an item of the labelled
        // list.
        w.write(g, last - 5);
        EXPECT_GT(g.GetCellCount(), 0) << w.name << " inside the sheet";
    }
    // A list from any column, with any number of labels: every cell lies
    // inside the sheet, and a list with room writes all its items.
    QStringList items;
    // 40 items are more than one row of a new sheet holds, so every list that fits has to wrap.
    for (int i = 0; i < 40; ++i)
        items << QStringLiteral("i%1").arg(i);
    for (int labels = 0; labels <= 3; ++labels) {
        const QString labelText = QStringList{"w", "(VB)", "x"}.mid(0, labels).join(u',');
        // The range takes in the row header column 0 and starts beyond the last column, 26.
        for (int column = 0; column <= 30; ++column) {
            CGridData g;
            const int next = g.WriteLabelledList(column, 3, labelText, items.join(u','));
            const bool fits = g.LabelledListFits(column, labels);
            int written = 0;
            for (int i = 0; i < g.GetCellCount(); ++i) {
                EXPECT_LT(g.GetCellAt(i)->m_nColumn, g.m_nColumnCount) << labels << " labels from " << column;
                EXPECT_GE(g.GetCellAt(i)->m_nColumn, 1) << labels << " labels from " << column;
                // Items begin with "i" and none of the labels do, so labels are not counted.
                written += g.GetCellAt(i)->m_strText.startsWith(u'i') ? 1 : 0;
            }
            EXPECT_EQ(written, fits ? 40 : 0) << labels << " labels from " << column;
            // The returned row moves past the starting row 3 exactly when something was written.
            EXPECT_EQ(next > 3, fits) << labels << " labels from " << column;
        }
    }
}

TEST(GridEditing, SelectionColumnTexts)
{
    CGridData g;
    text(g, 2, 1, QStringLiteral("alpha"));
    g.SetGauge(2, 2, 0xFFFFFF, 0);
    text(g, 2, 4, QStringLiteral("delta"));
    select(g, 2, 0, 3, 101);
    QStringList words;
    // The pair is the column and the row of the first entry. Row 0 is the header, so a selection
    // that starts there reports row 1.
    EXPECT_EQ(g.GetSelectionColumnTexts(words), (std::pair{2, 1}));
    // There is one entry for each row, so an index maps back to its row: the gauge in row 2 and
    // the missing cell in row 3 both give an empty string. The list ends at the last filled row,
    // not at row 101.
    EXPECT_EQ(words, (QStringList{"alpha", "", "", "delta"}));

    CGridData c;
    text(c, 3, 3, QStringLiteral("one"));
    cursor(c, 3, 3);
    QStringList single;
    EXPECT_EQ(c.GetSelectionColumnTexts(single), (std::pair{3, 3}));
    EXPECT_EQ(single, QStringList{"one"});
}
