// The ".xbl" body: golden bytes, the load rules, and undo.
#include <gtest/gtest.h>

#include "platform/Archive.h"
#include "sheets/GridData.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "sheets/SheetTestUtil.h"

using sheettest::Bytes;

namespace {

// Serialize works both ways, and the kind of archive decides: a writer here, a reader in load().
// Storing also clears the sheet's modified flag, so the sheet can't be const.
std::string store(CGridData& g)
{
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    return ar.take();
}

// The sheet is not emptied first, and whatever Serialize throws passes through to the caller,
// which the tests of damaged bodies rely on. Bytes left over at the end go unnoticed here, so the
// golden tests store the sheet again and compare.
void load(CGridData& g, const std::string& bytes)
{
    tw::ArchiveReader ar(bytes);
    g.Serialize(ar);
}

// Everything that precedes the cells of a body.
Bytes head(const QString& title, int rows, int columns, int selection, int l, int r, int t, int b, int zoom)
{
    // The order of these calls is the file format. The selection goes in as left, right, top,
    // bottom, while a GridRect lists left, top, right, bottom.
    Bytes x;
    x.i32(42345).str(title).i32(rows).i32(columns).i32(selection).i32(l).i32(r).i32(t).i32(b).i32(zoom);
    return x;
}

void cellRecord(Bytes& x, int row, int column, int type, int align, uint32_t back, uint32_t textColor, int value,
                uint32_t borders, int kind, const QString& text, bool selected = false)
{
    // The row is written before the column, the reverse of FindCell(column, row). Colours and
    // borders are unsigned, so they are cast to go through i32 with their bits unchanged.
    x.i32(row).i32(column).i32(1).i32(0).u8(selected ? 1 : 0).i32(type).i32(align).i32(int32_t(back))
        .i32(int32_t(textColor)).i32(value).i32(int32_t(borders)).i32(kind).str(text).u8(0);
}

} // namespace

TEST(GridStorage, EmptySheetGoldenBytes)
{
    Bytes golden = head(QString(), 101, 27, 0, 0, 0, 0, 0, 110);
    // No cells, then one width entry (column 0, 50 wide) and the closing byte. Even a new sheet
    // stores its header column's width, while column 5 has no entry and falls back to the default
    // of 100.
    golden.i32(0).i32(1).i32(0).i32(50).u8(0);

    CGridData g;
    EXPECT_EQ(store(g), golden.data());
    EXPECT_FALSE(g.IsModified());

    CGridData back;
    load(back, golden.data());
    // Comparing the bytes again after a load shows that each field was kept, not just read past.
    EXPECT_EQ(store(back), golden.data());
    EXPECT_EQ(back.m_nRowCount, 101);
    EXPECT_EQ(back.m_nColumnCount, 27);
    EXPECT_EQ(back.m_nCursorColumn, -1);
    EXPECT_EQ(back.GetColumnWidth(0), 50);
    EXPECT_EQ(back.GetColumnWidth(5), 100);
}

TEST(GridStorage, SheetWithEveryCellKindLoadsAndStoresByteForByte)
{
    // Selection stored left, right, top, bottom: columns 1..3, rows 2..4.
    Bytes golden = head(QStringLiteral("Names"), 101, 27, 1, 1, 3, 2, 4, 110);
    // This count must match the number of cellRecord() calls that follow, or the load would take
    // the widths for a cell or a cell for the widths.
    golden.i32(4);
    cellRecord(golden, 1, 1, 0, 0, 0xFFFFFF, 0, 0, 0x13, 0, QStringLiteral("Ann"));
    cellRecord(golden, 1, 2, 0, 2, 0xC5E9FF, 0, 0, 0, 1, QStringLiteral("42"), true);
    cellRecord(golden, 2, 3, 1, 0, 0x9B68FB, 0, 40, 0, 1, QStringLiteral("40"));
    cellRecord(golden, 3, 3, 2, 1, 0x4040EB, 0xFFFFFF, 1, 0x20, 0, QString());
    // Two width entries, column 0 at 50 and column 2 at 120, then the closing byte.
    golden.i32(2).i32(0).i32(50).i32(2).i32(120).u8(0);

    CGridData g;
    load(g, golden.data());
    // An assert, because the lines below use the cells that FindCell returns without testing for
    // null.
    ASSERT_EQ(g.GetCellCount(), 4);
    EXPECT_EQ(g.m_strTitle, QStringLiteral("Names"));
    // The head holds 1, 3, 2, 4. Read in GridRect's own order it would give {1, 3, 2, 4}, so this
    // catches a swap of right and top.
    EXPECT_EQ(g.m_rcSelection, (GridRect{1, 2, 3, 4}));
    EXPECT_EQ(g.FindCell(2, 1)->m_strText, QStringLiteral("42"));
    EXPECT_TRUE(g.FindCell(2, 1)->m_bSelected);
    EXPECT_EQ(g.FindCell(3, 2)->m_nValue, 40);
    EXPECT_EQ(g.FindCell(3, 3)->m_nType, kCellCheckbox);
    EXPECT_EQ(g.GetColumnWidth(2), 120);
    EXPECT_FALSE(g.IsModified());
    EXPECT_EQ(store(g), golden.data());
}

TEST(GridStorage, LoadRules)
{
    struct Case {
        const char* what;
        Bytes body;
        std::function<void(CGridData&)> check;
    };
    std::vector<Case> cases;
    {
        Bytes b = head(QString(), 101, 27, 0, 0, 0, 0, 0, 110);
        // Three width entries follow the cell count of 0: column 600 at 70 is dropped, column 4 at
        // 5 is new and goes up to 18, and column 4 at 33 then replaces it as given. One entry is
        // left.
        b.i32(0).i32(3).i32(600).i32(70).i32(4).i32(5).i32(4).i32(33).u8(0);
        cases.push_back({"width index 500 or more dropped; a new width raised to the row height; a repeat "
                         "replaces without the minimum",
                         b, [](CGridData& g) {
                             EXPECT_EQ(g.ColumnWidths().size(), 1u);
                             EXPECT_EQ(g.GetColumnWidth(600), 100);
                             EXPECT_EQ(g.GetColumnWidth(4), 33);
                             EXPECT_EQ(g.GetColumnWidth(0), 50);   // no entry: the header column width
                         }});
    }
    {
        // The head claims 101 rows, too few for row 150, so the load raises the count to 150 + 10.
        Bytes b = head(QString(), 101, 27, 0, 0, 0, 0, 0, 110);
        b.i32(1);
        cellRecord(b, 150, 1, 0, 0, 0xFFFFFF, 0, 0, 0, 0, QStringLiteral("far"));
        b.i32(0).u8(0);
        cases.push_back({"a cell at row 150 gives 160 rows", b,
                         [](CGridData& g) { EXPECT_EQ(g.m_nRowCount, 160); }});
    }
    {
        // Left -4 becomes 0, right is cut to 28 (the column count plus one) and bottom to 101 (the
        // row count). Top 3 is within the sheet and stays.
        Bytes b = head(QString(), 101, 27, 1, -4, 2000000000, 3, 900000000, 110);
        b.i32(0).i32(0).u8(0);
        cases.push_back({"a selection beyond the sheet is kept within it", b, [](CGridData& g) {
                             EXPECT_EQ(g.m_rcSelection, (GridRect{0, 3, 28, 101}));
                         }});
    }
    // The widths follow zoom * 100 / 110, with 50 as the least: 330 gives 300 and 55 gives 50,
    // while 20 would give 18 and is raised to 50. The zoom itself is kept as stored.
    for (auto [zoom, width] : {std::pair{330, 300}, {20, 50}, {55, 50}, {110, 100}}) {
        Bytes b = head(QString(), 101, 27, 0, 0, 0, 0, 0, zoom);
        b.i32(0).i32(0).u8(0);
        // The check runs after this loop has ended, so it captures its own copies of both values.
        cases.push_back({"zoom sets the default column width", b, [zoom, width](CGridData& g) {
                             EXPECT_EQ(g.m_nZoom, zoom);
                             EXPECT_EQ(g.m_nDefaultColumnWidth, width) << zoom;
                         }});
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new sheet, so no width or size carries over from the case before.
        CGridData g;
        load(g, c.body.data());
        c.check(g);
    }
}

TEST(GridStorage, WrongMagicReadsFourBytesAndLeavesAnEmptySheet)
{
    CGridData g;
    sheettest::text(g, 1, 1, QStringLiteral("old"));
    g.m_strTitle = QStringLiteral("kept");
    Bytes b;
    b.i32(42346).str(QStringLiteral("other")).i32(5);
    // The reader is made here and not in load(), because the test needs its position afterwards.
    // Only the magic is read; the title behind it must stay unread.
    tw::ArchiveReader ar(b.data());
    g.Serialize(ar);
    EXPECT_EQ(ar.position(), 4u);
    EXPECT_EQ(g.GetCellCount(), 0);
    EXPECT_EQ(g.m_nRowCount, 101);
    EXPECT_EQ(g.m_nColumnCount, 27);
    EXPECT_EQ(g.m_strTitle, QStringLiteral("kept"));
    EXPECT_TRUE(g.IsModified());   // not cleared
}

TEST(GridStorage, DamagedBodiesThrowWithoutAllocatingTheirCounts)
{
    // The first three bodies give counts that their remaining bytes cannot hold or that are
    // negative. The last one announces a cell and ends after its row and column.
    const struct { const char* what; Bytes body; } cases[] = {
        {"cell count beyond the bytes", head(QString(), 101, 27, 0, 0, 0, 0, 0, 110).i32(0x7FFFFFFF)},
        {"negative cell count", head(QString(), 101, 27, 0, 0, 0, 0, 0, 110).i32(-1)},
        {"width count beyond the bytes", head(QString(), 101, 27, 0, 0, 0, 0, 0, 110).i32(0).i32(100000000)},
        {"row count out of range", head(QString(), -5, 27, 0, 0, 0, 0, 0, 110).i32(0).i32(0).u8(0)},
        {"column count out of range", head(QString(), 101, 0, 0, 0, 0, 0, 0, 110).i32(0).i32(0).u8(0)},
        {"truncated cell", head(QString(), 101, 27, 0, 0, 0, 0, 0, 110).i32(1).i32(1).i32(1)},
    };
    for (const auto& c : cases) {
        CGridData g;
        EXPECT_THROW(load(g, c.body.data()), tw::ArchiveError) << c.what;
    }
    // A cell far below every row limit is a damaged body too (its row count would overflow).
    Bytes b = head(QString(), 101, 27, 0, 0, 0, 0, 0, 110);
    b.i32(1);
    // The rest of this body is well formed, so only the row number can cause the throw.
    cellRecord(b, 0x7FFFFFF0, 1, 0, 0, 0xFFFFFF, 0, 0, 0, 0, QString());
    b.i32(0).u8(0);
    CGridData g;
    EXPECT_THROW(load(g, b.data()), tw::ArchiveError);
}

TEST(GridStorage, RoundTripKeepsCellsAndClearsChangedFlags)
{
    CGridData g;
    sheettest::text(g, 2, 3, QStringLiteral("12"));
    g.SetGauge(4, 4, 0x123456, 1);
    g.SetCheckbox(5, 5, 0x4040EB);
    g.SetColumnWidth(3, 77);
    g.m_strTitle = QStringLiteral("Places");
    // Left 3 is greater than right 2 on purpose: a selection within the sheet comes back as it
    // was, with its sides not put in order.
    sheettest::select(g, 3, 1, 2, 4);
    g.m_nZoom = 150;
    const std::string bytes = store(g);
    EXPECT_FALSE(g.IsModified());
    CGridData back;
    load(back, bytes);
    EXPECT_FALSE(back.IsModified());
    EXPECT_EQ(store(back), bytes);
    EXPECT_EQ(back.GetColumnWidth(3), 77);
    EXPECT_EQ(back.m_rcSelection, (GridRect{3, 1, 2, 4}));
    EXPECT_EQ(back.FindCell(4, 4)->m_nType, kCellGauge);
}

TEST(GridModel, NewModelAndGeometry)
{
    CGridData g;
    EXPECT_EQ(g.m_nRowCount, 101);
    EXPECT_EQ(g.m_nColumnCount, 27);
    EXPECT_EQ(g.m_nZoom, 110);
    EXPECT_EQ(g.GetColumnWidth(0), 50);
    EXPECT_EQ(g.GetColumnWidth(26), 100);
    // Column 0 covers the first 50 pixels and column 1 the next 100, so x = 150 is its right
    // border and 151 starts column 2.
    EXPECT_EQ(g.GetColumnAt(150), 1);    // the right border of column 1 belongs to it
    EXPECT_EQ(g.GetColumnAt(151), 2);
    EXPECT_EQ(g.GetColumnAt(50 + 26 * 100 + 1), -1);
    // Column 27 is one past the last. Its left edge is still defined, as the sheet's right end at
    // 2650, but its span is empty.
    EXPECT_EQ(g.GetColumnEdge(27, false), 50 + 26 * 100);
    EXPECT_EQ(g.GetColumnSpan(27), (std::pair{0, 0}));

    g.SetColumnWidth(3, 5);
    EXPECT_EQ(g.GetColumnWidth(3), 18);   // a new entry is at least one row high
    // Column 3 has an entry by now, so the minimum no longer applies and 5 is taken as given.
    g.SetColumnWidth(3, 5);
    EXPECT_EQ(g.GetColumnWidth(3), 5);
}

TEST(GridUndo, SnapshotExchangeAndDoubleUndo)
{
    CGridData empty;
    {
        // The step closes at the end of this block. The block is needed, because Undo does nothing
        // while a step is open.
        CGridData::UndoStep step(empty);
        empty.SetColumnWidth(2, 300);
    }
    empty.Undo();   // a sheet without cells has its widths back too
    EXPECT_EQ(empty.GetColumnWidth(2), 100);

    CGridData g;
    sheettest::text(g, 1, 1, QStringLiteral("before"));
    g.ClearModified();
    {
        CGridData::UndoStep step(g);
        // The text is changed through the cell itself, bypassing SetCellText and its one-cell
        // undo, so only the step's snapshot can bring it back.
        g.FindCell(1, 1)->m_strText = QStringLiteral("after");
    }
    g.Undo();
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("before"));
    EXPECT_TRUE(g.IsModified());
    g.Undo();   // the second undo redoes
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("after"));

    // An edit of one cell drops the snapshot and is undone on its own.
    g.SetCellText(1, 2, QStringLiteral("edit"));
    g.Undo();
    // The edit created this cell, so undoing it removes the cell and doesn't just empty its text.
    EXPECT_EQ(g.FindCell(1, 2), nullptr);
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("after"));
    g.Undo();
    EXPECT_EQ(g.FindCell(1, 2)->m_strText, QStringLiteral("edit"));
    // This time the cell exists already, so undo returns its former text.
    g.SetCellText(1, 2, QStringLiteral("again"));
    g.Undo();
    EXPECT_EQ(g.FindCell(1, 2)->m_strText, QStringLiteral("edit"));
}

// Taking back a whole-sheet replacement gives back the sheet's size too, and
// a sheet is never left too small to show its cells.
TEST(GridUndo, TheSheetsSizeComesBackWithItsCells)
{
    CGridData g;
    // Column 35 lies outside a new sheet's 27 columns, so the count is raised before the cell is
    // written.
    g.m_nColumnCount = 40;
    sheettest::text(g, 35, 200, QStringLiteral("far right"));
    const int rows = g.m_nRowCount;
    // An import with no cells still counts as a good one. It empties the sheet and resets its
    // size, so the 40 columns can only come back through Undo.
    CGridData::CsvImport nothing;
    nothing.readable = nothing.complete = true;
    ASSERT_TRUE(g.TakeCsv(nothing));
    EXPECT_EQ(g.m_nColumnCount, CGridData::kInitialColumnCount);
    g.Undo();
    EXPECT_EQ(g.m_nColumnCount, 40);
    EXPECT_EQ(g.m_nRowCount, rows);
    EXPECT_EQ(g.FindCell(35, 200)->m_strText, QStringLiteral("far right"));
}

// A sheet typed into down to its last row opens again with every cell; no
// cell is written past that row.
TEST(GridStorage, ASheetFilledToItsLastRowOpensAgain)
{
    CGridData g;
    sheettest::text(g, 1, 1, QStringLiteral("first"));
    sheettest::text(g, 2, CGridData::kLastRow, QStringLiteral("last"));
    sheettest::text(g, 2, CGridData::kLastRow + 1, QStringLiteral("beyond"));
    EXPECT_EQ(g.FindCell(2, CGridData::kLastRow + 1), nullptr);
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    const std::string bytes = ar.take();
    CGridData back;
    tw::ArchiveReader in(bytes);
    // The load throws on a row out of range, so writing cells and loading them must agree on
    // kLastRow.
    ASSERT_NO_THROW(back.Serialize(in));
    ASSERT_NE(back.FindCell(2, CGridData::kLastRow), nullptr);
    EXPECT_EQ(back.FindCell(2, CGridData::kLastRow)->m_strText, QStringLiteral("last"));
    EXPECT_EQ(back.FindCell(1, 1)->m_strText, QStringLiteral("first"));
}
