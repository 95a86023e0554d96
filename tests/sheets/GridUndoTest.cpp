// A sheet's one undo step: a command that changes nothing leaves the step
// before it, a replaced sheet comes back whole, and no command moves a cell
// past the sheet's edge.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/Archive.h"
#include "sheets/GridData.h"
#include "sheets/SheetTestUtil.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace sheettest;

namespace {

// Every cell of a sheet with its position and what it shows, and the widths.
QStringList Cells(const CGridData& g)
{
    QStringList out;
    for (int i = 0; i < g.GetCellCount(); ++i) {
        const CGridCell* c = g.GetCellAt(i);
        out << QStringLiteral("%1,%2:%3:%4:%5:%6")
                   .arg(c->m_nColumn)
                   .arg(c->m_nRow)
                   .arg(c->m_strText)
                   .arg(c->m_nType)
                   .arg(c->m_crBack)
                   .arg(c->m_nBorders);
    }
    out.sort();
    for (const CGridColum& w : g.ColumnWidths())
        out << QStringLiteral("width %1=%2").arg(w.m_nColumn).arg(w.m_nWidth);
    return out;
}

// The point in the middle of a cell at scroll position 0.
GridPoint at(const CGridData& g, int column, int row)
{
    const auto [l, r] = g.GetColumnSpan(column);
    return {(l + r) / 2, row * g.m_nRowHeight + g.m_nRowHeight / 2};
}

// A cell put straight into the sheet, as a file or an earlier session left it.
void place(CGridData& g, int column, int row, const QString& text)
{
    auto cell = std::make_unique<CGridCell>();
    cell->m_nColumn = column;
    cell->m_nRow = row;
    cell->m_strText = text;
    g.AppendCell(std::move(cell));
    if (row >= g.m_nRowCount)
        g.m_nRowCount = std::min(row + 1, int(CGridData::kMaxRows));
}

// Rows 2 and 3 selected by their headers, their band pressed and the mouse
// moved by one pixel, then let go (with the modifiers given).
void dragRowsOnePixel(CGridData& g, int mods)
{
    select(g, 0, 2, g.m_nColumnCount, 3);
    g.m_rcHeaderBand = {0, 2 * 18, 50, 4 * 18};   // as the overlay draws it
    GridPoint p = at(g, 0, 2);
    g.MouseDown(p, 0, 0, kModNone);
    ++p.y;
    g.MouseMove(p, 0, 0, mods);
    g.MouseUp(mods);
}

std::string Body(CGridData& g)
{
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    return ar.take();
}

} // namespace

// After a step that replaced cells (an import, a template, a deleted column),
// a command that changed nothing takes no step: Undo still brings the old
// cells back.
TEST(GridUndo, ACommandThatChangesNothingKeepsTheStepBeforeIt)
{
    twtest::TempDir dir;
    const QString csv = dir.write(QStringLiteral("in.csv"), "new,cells\nmore\n");
    const struct {
        const char* name;
        std::function<void(CGridData&)> act;
    } priors[] = {
        {"Import CSV", [&](CGridData& g) { ASSERT_TRUE(g.ImportCsv(csv)); }},
        {"Import Template", [](CGridData& g) {
             CGridData t;
             t.SetCellText(1, 1, QStringLiteral("Height"));
             t.SetCellText(2, 1, QStringLiteral("Eyes"));
             tw::ArchiveWriter ar;
             t.Serialize(ar);
             QString reason;
             ASSERT_TRUE(g.ReplaceFromBody(ar.data(), &reason)) << reason.toStdString();
         }},
        {"Delete Column", [](CGridData& g) {
             CGridData::UndoStep step(g);
             g.RemoveColumns(2, 3);
         }},
    };
    const struct {
        const char* name;
        std::function<void(CGridData&)> act;
    } noOps[] = {
        {"a row drag dropped where it started", [](CGridData& g) { dragRowsOnePixel(g, kModNone); }},
        {"a column drag dropped where it started", [](CGridData& g) {
             select(g, 1, 0, 1, g.m_nRowCount);
             g.m_rcHeaderBand = {50, 0, 150, 18};
             GridPoint p = at(g, 1, 0);
             g.MouseDown(p, 0, 0, kModNone);
             ++p.x;
             g.MouseMove(p, 0, 0, kModNone);
             g.MouseUp(kModNone);
         }},
        {"a Ctrl-drag copy taken back at the sheet's edge", [](CGridData& g) {
             place(g, 1, CGridData::kLastRow, QStringLiteral("last"));
             select(g, 0, 2, g.m_nColumnCount, 3);
             g.m_rcHeaderBand = {0, 2 * 18, 50, 4 * 18};
             g.MouseDown(at(g, 0, 2), 0, 0, kModNone);
             g.MouseMove(at(g, 3, 6), 0, 0, kModCtrl);
             g.MouseUp(kModCtrl);
             EXPECT_FALSE(g.TakeRefusal().isEmpty());
         }},
        {"Insert Empty on an empty cell", [](CGridData& g) {
             cursor(g, 4, 40);
             g.InsertCells();
         }},
        {"Delete (Shift Cells) on an empty cell", [](CGridData& g) {
             cursor(g, 4, 40);
             g.DeleteCells();
         }},
        {"Insert Row refused at the sheet's last row", [](CGridData& g) {
             place(g, 2, CGridData::kLastRow, QStringLiteral("last"));
             CGridData::UndoStep step(g);
             EXPECT_FALSE(g.ShiftRows(5, 6));
         }},
        {"a cell given the text it holds", [](CGridData& g) {
             const CGridCell* c = g.FindCell(1, 1);
             g.SetCellText(1, 1, c ? c->m_strText : QString());
         }},
        {"a header left as it was", [](CGridData& g) { g.SetHeaderText(4, 0, QString()); }},
        {"text typed past the last column", [](CGridData& g) {
             g.SetCellText(g.m_nColumnCount + 1, 1, QStringLiteral("x"));
         }},
        {"a sort of an empty column", [](CGridData& g) {
             select(g, 7, 0, 7, g.m_nRowCount);
             g.SortByColumn(true);
         }},
        {"a replace that finds nothing", [](CGridData& g) {
             select(g, 1, 1, 5, 5);
             g.ReplaceInSelection(QStringLiteral("zzz"), QStringLiteral("y"), true, false, false, 0, false);
         }},
        {"a gauge on a cell that holds no number", [](CGridData& g) {
             g.ClearSelection();
             cursor(g, 1, 1);
             g.SetGaugeOnSelection(0x9B68FB, 0);
         }},
    };
    for (const auto& prior : priors) {
        for (const auto& noOp : noOps) {
            SCOPED_TRACE(std::string(prior.name) + ", then " + noOp.name);
            CGridData g;
            for (int r = 1; r <= 4; ++r)
                text(g, 1, r, QStringLiteral("old %1").arg(r));
            text(g, 2, 3, QStringLiteral("months of notes"));
            text(g, 3, 1, QStringLiteral("7"));
            g.SetColumnWidth(2, 240);
            const QStringList before = Cells(g);
            prior.act(g);
            ASSERT_NE(Cells(g), before);
            noOp.act(g);
            ASSERT_TRUE(g.HasUndo());
            g.Undo();
            EXPECT_EQ(Cells(g), before);
        }
    }
}

// A step that changes something replaces the step before it: one undo step
// is the sheet's design.
TEST(GridUndo, AChangeIsTheNewStep)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("one"));
    text(g, 1, 2, QStringLiteral("two"));
    cursor(g, 1, 1);
    g.InsertCells();
    EXPECT_EQ(g.FindCell(2, 1)->m_strText, QStringLiteral("one"));
    g.Undo();
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("one"));
    EXPECT_EQ(g.FindCell(2, 1), nullptr);
    g.Undo();   // the second undo redoes
    EXPECT_EQ(g.FindCell(2, 1)->m_strText, QStringLiteral("one"));
}

// Taking back a template gives back the sheet's title, zoom and default
// column width with its cells.
TEST(GridUndo, ATemplatesUndoBringsBackTheTitleZoomAndColumnWidth)
{
    CGridData g;
    g.m_strTitle = QStringLiteral("Cast");
    g.m_nZoom = 90;
    g.m_nDefaultColumnWidth = 82;
    text(g, 1, 1, QStringLiteral("Ann"));
    CGridData t;
    t.m_strTitle = QStringLiteral("Template");
    t.m_nZoom = 220;
    t.SetCellText(1, 1, QStringLiteral("Height"));
    tw::ArchiveWriter ar;
    t.Serialize(ar);
    QString reason;
    const std::unique_ptr<CGridData> loaded = CGridData::ReadBody(ar.data(), g.m_nInitialRowCount, &reason);
    ASSERT_TRUE(loaded) << reason.toStdString();
    g.TakeSheet(*loaded);
    EXPECT_EQ(g.m_strTitle, QStringLiteral("Template"));
    EXPECT_EQ(g.m_nZoom, 220);
    EXPECT_EQ(g.m_nDefaultColumnWidth, 200);
    g.Undo();
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("Ann"));
    EXPECT_EQ(g.m_strTitle, QStringLiteral("Cast"));
    EXPECT_EQ(g.m_nZoom, 90);
    EXPECT_EQ(g.m_nDefaultColumnWidth, 82);
    g.Undo();
    EXPECT_EQ(g.m_strTitle, QStringLiteral("Template"));
    EXPECT_EQ(g.m_nZoom, 220);
    EXPECT_EQ(g.m_nDefaultColumnWidth, 200);
}

// A step opened while another is open becomes part of it, and Undo waits
// until the open one closes.
TEST(GridUndo, AStepInsideAnOpenStepJoinsIt)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("before"));
    auto outer = std::make_unique<CGridData::UndoStep>(g);
    text(g, 3, 1, QStringLiteral("written meanwhile"));
    g.FindCell(1, 1)->m_strText = QStringLiteral("by the long command");
    g.Undo();   // waits
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("by the long command"));
    outer.reset();
    g.Undo();
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("before"));
    EXPECT_EQ(g.FindCell(3, 1), nullptr);
}

// No command moves a cell past the sheet's last row or column, where the
// saved sheet would no longer open: it refuses, says why and moves nothing.
TEST(GridEdge, CommandsThatMoveCellsKeepThemInside)
{
    const struct {
        const char* name;
        int column, row;   // where the far cell lies
        std::function<bool(CGridData&)> act;
    } cases[] = {
        {"Insert Row by the last row", 2, CGridData::kLastRow, [](CGridData& g) { return g.ShiftRows(3, 5); }},
        {"Insert Column by the last column", CGridData::kLastColumn, 2,
         [](CGridData& g) { return g.ShiftColumns(3, 4); }},
        {"Insert Empty by the last column", CGridData::kLastColumn, 2, [](CGridData& g) {
             cursor(g, 3, 2);
             g.InsertCells();
             return g.FindCell(CGridData::kLastColumn, 2) && !g.FindCell(4, 2);
         }},
        {"rows copied by their band", 1, CGridData::kLastRow, [](CGridData& g) {
             select(g, 0, 2, g.m_nColumnCount, 3);
             g.m_rcHeaderBand = {0, 2 * 18, 50, 4 * 18};
             g.MouseDown(at(g, 0, 2), 0, 0, kModNone);
             g.MouseMove(at(g, 3, 6), 0, 0, kModCtrl);
             g.MouseUp(kModCtrl);
             return false;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGridData g;
        if (c.column >= g.m_nColumnCount)
            g.m_nColumnCount = c.column + 1;
        text(g, 3, 2, QStringLiteral("near"));
        text(g, 1, 4, QStringLiteral("row four"));
        place(g, c.column, c.row, QStringLiteral("far"));
        const QStringList before = Cells(g);
        c.act(g);
        EXPECT_EQ(Cells(g), before);
        const QString refusal = g.TakeRefusal();
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Nothing was moved"))) << refusal.toStdString();
        EXPECT_TRUE(g.TakeRefusal().isEmpty());   // said once
        // The saved sheet opens again, every cell where it was.
        QString reason;
        const std::string body = Body(g);
        const std::unique_ptr<CGridData> back = CGridData::ReadBody(body, 101, &reason);
        ASSERT_TRUE(back) << reason.toStdString();
        EXPECT_EQ(Cells(*back), before);
    }
    // Away from the edge the same commands move the cells.
    CGridData g;
    text(g, 2, 5, QStringLiteral("x"));
    EXPECT_TRUE(g.ShiftRows(3, 5));
    EXPECT_EQ(g.FindCell(2, 7)->m_strText, QStringLiteral("x"));
    EXPECT_TRUE(g.ShiftColumns(1, 2));
    EXPECT_EQ(g.FindCell(3, 7)->m_strText, QStringLiteral("x"));
    EXPECT_TRUE(g.TakeRefusal().isEmpty());
}

// A paste near the sheet's edge says how many cells it left out.
TEST(GridEdge, APasteSaysWhatItLeftOut)
{
    CGridData source;
    text(source, 1, 1, QStringLiteral("a"));
    text(source, 2, 1, QStringLiteral("b"));
    text(source, 1, 2, QStringLiteral("c"));
    select(source, 1, 1, 2, 2);
    source.CopyToClipboardGrid();
    CGridData g;
    g.m_nColumnCount = CGridData::kLastColumn + 1;
    cursor(g, CGridData::kLastColumn, 5);
    ASSERT_TRUE(g.PasteFromClipboardGrid());
    EXPECT_EQ(g.FindCell(CGridData::kLastColumn, 5)->m_strText, QStringLiteral("a"));
    EXPECT_EQ(g.GetCellCount(), 2);
    EXPECT_TRUE(g.TakeRefusal().startsWith(QStringLiteral("Left out of the paste: 1 cell")));
    cursor(g, 1, 1);
    ASSERT_TRUE(g.PasteFromClipboardGrid());
    EXPECT_TRUE(g.TakeRefusal().isEmpty());
}
