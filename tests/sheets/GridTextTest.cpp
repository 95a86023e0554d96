// A sheet as text, pasted text, and CSV files.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "platform/Archive.h"
#include "sheets/GridData.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "sheets/SheetTestUtil.h"

using namespace sheettest;

// GetAllText goes row by row, puts ", " after each cell and skips empty positions and the header
// row. GetRangeText keeps a place for each position in the range, so its columns still line up.
TEST(GridText, AllTextAndRangeText)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("a"));
    text(g, 3, 1, QStringLiteral("b"));
    g.SetGauge(2, 2, 0xFFFFFF, 0);
    g.FindCell(2, 2)->m_nValue = 40;
    g.SetHeaderText(1, 0, QStringLiteral("never"));
    EXPECT_EQ(g.GetAllText(), QStringLiteral("a, b, \n40%, \n"));

    CGridData r;
    text(r, 1, 1, QStringLiteral("a"));
    text(r, 3, 1, QStringLiteral("c"));
    text(r, 1, 2, QStringLiteral("d"));
    // Columns 1 to 3, rows 1 and 2. The empty cell in the middle of a row gives a space, the one
    // at the end of row 2 gives nothing, and no line break follows the last row.
    select(r, 1, 1, 3, 2);
    EXPECT_EQ(r.GetRangeText(), QStringLiteral("a, ,c\r\nd, ,"));
    EXPECT_EQ(CGridData().GetAllText(), QString());
}

TEST(GridText, SelectedTextFromAColumnHeaderStopsTheSort)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("b"));
    text(g, 1, 2, QStringLiteral("a"));
    // Top 0 takes in the column header, the kind of selection SortByColumn works on.
    // GetSelectedText moves top to 1, so the sort that follows leaves the rows alone.
    select(g, 1, 0, 1, 2);
    EXPECT_EQ(g.GetSelectedText(), QStringLiteral("b\r\na"));
    EXPECT_EQ(g.m_rcSelection.top, 1);
    g.SortByColumn(true);
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("b"));
}

TEST(GridText, FieldsReadBack)
{
    // Each row gives a field and the cell it must become. A gauge needs a whole number from 0 to
    // 100, without a leading zero, and one percent sign at the end; its text loses the sign. A
    // field that stays text keeps every character and has the value 0.
    const struct { const char* field; int type; int value; const char* text; uint32_t back; } cases[] = {
        {"45%", kCellGauge, 45, "45", 0xE9B97B},
        {"100%", kCellGauge, 100, "100", 0xE9B97B},   // gauges run to 100
        {"101%", kCellText, 0, "101%", 0xFFFFFF},
        {"0%", kCellGauge, 0, "0", 0xE9B97B},
        {"%5", kCellText, 0, "%5", 0xFFFFFF},
        // A text that only looks like a percentage keeps what it says.
        {"5%5", kCellText, 0, "5%5", 0xFFFFFF},
        {"3%5", kCellText, 0, "3%5", 0xFFFFFF},
        {"05%", kCellText, 0, "05%", 0xFFFFFF},
        {"007%", kCellText, 0, "007%", 0xFFFFFF},
        {"45%%", kCellText, 0, "45%%", 0xFFFFFF},
        {"1000%", kCellText, 0, "1000%", 0xFFFFFF},
        {"[TRUE]", kCellCheckbox, 1, "[TRUE]", 0x0000FF},
        {"[FALSE]", kCellCheckbox, 0, "[FALSE]", 0x0000FF},
        {"[true]", kCellText, 0, "[true]", 0xFFFFFF},
        {"x%y", kCellText, 0, "x%y", 0xFFFFFF},
    };
    for (const auto& c : cases) {
        // A new cell for each field, so that a type or colour set by the one before can't hide a
        // miss.
        CGridCell cell;
        CGridData::ReadBackField(cell, QString::fromUtf8(c.field));
        EXPECT_EQ(cell.m_nType, c.type) << c.field;
        EXPECT_EQ(cell.m_nValue, c.value) << c.field;
        EXPECT_EQ(cell.m_strText, QString::fromUtf8(c.text)) << c.field;
        EXPECT_EQ(cell.m_crBack, c.back) << c.field;
    }
}

TEST(GridText, PasteTextAtTheSelectionOrCursor)
{
    CGridData g;
    cursor(g, 2, 3);
    // The cursor is at column 2, row 3. The first line fills columns 2 and 4, the quoted "a,b"
    // stays one field in row 4 with the gauge beside it, and the last line lands in row 6. An
    // empty field makes no cell, which leaves five. The empty result means that nothing was left
    // out.
    EXPECT_EQ(g.PasteText(QStringLiteral("x,,y\r\n\"a,b\",45%\n\nafter an empty line")), QString());
    EXPECT_EQ(g.FindCell(2, 3)->m_strText, QStringLiteral("x"));
    EXPECT_EQ(g.FindCell(3, 3), nullptr);
    EXPECT_EQ(g.FindCell(4, 3)->m_strText, QStringLiteral("y"));
    EXPECT_EQ(g.FindCell(2, 4)->m_strText, QStringLiteral("a,b"));
    EXPECT_EQ(g.FindCell(3, 4)->m_nType, kCellGauge);
    // An empty line is an empty row: the lines after it are pasted too.
    ASSERT_NE(g.FindCell(2, 6), nullptr);
    EXPECT_EQ(g.FindCell(2, 6)->m_strText, QStringLiteral("after an empty line"));
    EXPECT_EQ(g.GetCellCount(), 5);
    EXPECT_TRUE(g.IsModified());
}

// Every line of a pasted text comes into the sheet, however many empty
// lines stand between them.
TEST(GridText, PasteTextTakesEveryLine)
{
    // The rows list what column 1 must show from row 1 down, with "-" where there is no cell. In
    // "b,c" only the b is looked at.
    const struct { const char* name; const char* text; QStringList rows; } cases[] = {
        {"one empty line", "a\n\nb", {"a", "-", "b"}},
        {"empty lines in a row", "a\r\n\r\n\r\nb,c\r\n", {"a", "-", "-", "b"}},
        {"an empty first line", "\na\nb", {"-", "a", "b"}},
        {"blank lines at the end", "a\nb\n\n\n", {"a", "b", "-", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGridData g;
        cursor(g, 1, 1);
        EXPECT_EQ(g.PasteText(QString::fromLatin1(c.text)), QString());
        QStringList rows;
        for (int r = 1; r <= int(c.rows.size()); ++r)
            rows << (g.FindCell(1, r) ? g.FindCell(1, r)->m_strText : QStringLiteral("-"));
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(GridText, CsvImport)
{
    twtest::TempDir dir;
    QString lines;
    lines += QStringLiteral("x,,y\n45%,100%,5%5,%5,[TRUE],[true]\n");
    QStringList forty;
    // Column n gets the number n - 1, so column 26 holds 25, and the fields from 26 to 39 are left
    // out.
    for (int i = 0; i < 40; ++i)
        forty << QString::number(i);
    lines += forty.join(u',') + u'\n';
    const QString path = dir.write(QStringLiteral("in.csv"), lines.toStdString());

    CGridData g;
    // This cell lies outside what the file fills, so it shows that an import replaces the sheet
    // and does not merge into it.
    text(g, 5, 5, QStringLiteral("replaced"));
    ASSERT_TRUE(g.ImportCsv(path));
    EXPECT_EQ(g.FindCell(5, 5), nullptr);
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("x"));
    EXPECT_EQ(g.FindCell(2, 1), nullptr);
    EXPECT_EQ(g.FindCell(3, 1)->m_strText, QStringLiteral("y"));
    EXPECT_EQ(g.FindCell(1, 2)->m_nValue, 45);
    EXPECT_EQ(g.FindCell(1, 2)->m_nNumberKind, 0);
    EXPECT_EQ(g.FindCell(2, 2)->m_nType, kCellGauge);
    EXPECT_EQ(g.FindCell(3, 2)->m_strText, QStringLiteral("5%5"));
    EXPECT_EQ(g.FindCell(4, 2)->m_nType, kCellText);
    EXPECT_EQ(g.FindCell(5, 2)->m_nType, kCellCheckbox);
    EXPECT_EQ(g.FindCell(5, 2)->m_crBack, 0x0000FFu);
    EXPECT_EQ(g.FindCell(6, 2)->m_nType, kCellText);
    EXPECT_EQ(g.FindCell(26, 3)->m_strText, QStringLiteral("25"));   // columns 1 to 26
    EXPECT_EQ(g.FindCell(27, 3), nullptr);
    EXPECT_TRUE(g.IsModified());   // the document must keep what was imported

    CGridData untouched;
    text(untouched, 1, 1, QStringLiteral("kept"));
    // A file that can't be read is refused before the sheet is touched.
    EXPECT_FALSE(untouched.ImportCsv(dir.file(QStringLiteral("missing.csv"))));
    EXPECT_EQ(untouched.FindCell(1, 1)->m_strText, QStringLiteral("kept"));
}

// What an import or a paste cannot take is counted and named; a file that
// fits gets no words at all.
TEST(GridText, WhatDoesNotFitIsCountedAndNamed)
{
    twtest::TempDir dir;
    // The expected counts are what lies past column 26 and row 30000: 30 columns leave out 4, and
    // 30005 rows leave out 5.
    const struct { const char* name; int columns; int rows; int columnsLeftOut; int64_t rowsLeftOut; } cases[] = {
        {"fits", 26, 3, 0, 0},
        {"thirty columns", 30, 2, 4, 0},
        {"one column more", 27, 1, 1, 0},
        {"rows past the last", 2, 30005, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        for (int r = 1; r <= c.rows; ++r) {
            for (int k = 1; k <= c.columns; ++k)
                body += (k > 1 ? "," : "") + std::to_string(k);
            body += "\n";
        }
        body += ",,\n";   // an empty last line is nothing left out
        const QString path = dir.write(QStringLiteral("in.csv"), body);
        const auto import = CGridData::ReadCsv(path, nullptr);
        EXPECT_EQ(import->columnsLeftOut, c.columnsLeftOut);
        EXPECT_EQ(import->rowsLeftOut, c.rowsLeftOut);
        const QString said = CGridData::CsvLeftOutText(*import);
        EXPECT_EQ(said.isEmpty(), c.columnsLeftOut == 0 && c.rowsLeftOut == 0) << said.toStdString();
        // The exact words are checked for counts above one only; for a single column it is enough
        // that the text isn't empty.
        if (c.columnsLeftOut > 1) {
            EXPECT_TRUE(said.contains(QStringLiteral("%1 columns past column 26").arg(c.columnsLeftOut)))
                << said.toStdString();
        }
        if (c.rowsLeftOut > 1) {
            EXPECT_TRUE(said.contains(QStringLiteral("%1 rows past row 30000").arg(c.rowsLeftOut)))
                << said.toStdString();
        }

        CGridData pasted;
        cursor(pasted, 1, 1);
        QString clip = QString::fromStdString(body);
        // All other lines end in a number, so this removes just the empty last line. The paste
        // starts at column 1, row 1, as an import does, and must report the same words.
        clip.replace(QStringLiteral(",,\n"), QString());
        EXPECT_EQ(pasted.PasteText(clip), said);
    }
}

// Pasted text is one undo step.
TEST(GridText, PasteTextIsOneUndoStep)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("note"));
    text(g, 2, 2, QStringLiteral("kept"));
    cursor(g, 1, 1);
    // The paste covers four cells: it overwrites (1, 1) and (2, 2) and creates (2, 1) and (1, 2).
    // One Undo must restore the first kind and remove the second.
    EXPECT_EQ(g.PasteText(QStringLiteral("x,y\nz,w")), QString());
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("x"));
    g.Undo();
    EXPECT_EQ(g.FindCell(1, 1)->m_strText, QStringLiteral("note"));
    EXPECT_EQ(g.FindCell(2, 2)->m_strText, QStringLiteral("kept"));
    EXPECT_EQ(g.FindCell(2, 1), nullptr);
}

// An import takes the place of the sheet, and one Undo gives the sheet back,
// whatever the file held (nothing at all included).
TEST(GridText, CsvImportIsOneUndoStep)
{
    twtest::TempDir dir;
    // The empty file is the harder case: it adds no cells, yet it clears the sheet and so must
    // leave a step to undo.
    for (const std::string& body : {std::string(), std::string("new,cells\n")}) {
        SCOPED_TRACE(body);
        const QString path = dir.write(QStringLiteral("in.csv"), body);
        CGridData g;
        text(g, 3, 7, QStringLiteral("months of work"));
        g.SetHeaderText(3, 0, QStringLiteral("Names"));
        g.SetColumnWidth(3, 240);
        ASSERT_TRUE(g.ImportCsv(path));
        EXPECT_EQ(g.FindCell(3, 7), nullptr);
        EXPECT_TRUE(g.HasUndo());
        g.Undo();
        ASSERT_NE(g.FindCell(3, 7), nullptr);
        EXPECT_EQ(g.FindCell(3, 7)->m_strText, QStringLiteral("months of work"));
        EXPECT_EQ(g.FindCell(3, 0)->m_strText, QStringLiteral("Names"));
        EXPECT_EQ(g.GetColumnWidth(3), 240);
        // The second file put "new" here, so Undo has to remove the imported cells as well as
        // return the old ones.
        EXPECT_EQ(g.FindCell(1, 1), nullptr);
        EXPECT_TRUE(g.IsModified());
    }
}

TEST(GridText, CsvImportStopsAtRow30000)
{
    twtest::TempDir dir;
    std::string body;
    // One word per line gives one cell per row, so the cell count equals the number of rows taken.
    for (int i = 1; i <= 40000; ++i)
        body += "w" + std::to_string(i) + "\n";
    const QString path = dir.write(QStringLiteral("big.csv"), body);
    CGridData g;
    ASSERT_TRUE(g.ImportCsv(path));
    EXPECT_EQ(g.GetCellCount(), 30000);
    EXPECT_EQ(g.FindCell(1, 30000)->m_strText, QStringLiteral("w30000"));
    // The row count leaves room below the last filled row: 30000 + 11.
    EXPECT_EQ(g.m_nRowCount, 30011);
}

TEST(GridText, CsvExportAndBack)
{
    twtest::TempDir dir;
    CGridData one;
    // The export runs from column 1, row 1 to the furthest cell, here column 2, row 3. That makes
    // three lines of two fields, and only an empty field at the end of a line gets quotes.
    text(one, 2, 3, QStringLiteral("x"));
    const QString path = dir.file(QStringLiteral("out.csv"));
    ASSERT_TRUE(one.ExportCsv(path));
    // UTF-8 with a byte-order mark; an empty last field is quoted so that it reads back.
    EXPECT_EQ(twtest::readFile(path), "\xEF\xBB\xBF,\"\"\r\n,\"\"\r\n,x\r\n");

    CGridData g;
    text(g, 1, 1, QStringLiteral("a, with comma"));
    g.SetGauge(2, 1, 0x123456, 1);
    g.SetCheckbox(3, 2, 0x4040EB);
    // The unchecked state must go out as [FALSE]; written as an empty field, it would come back as
    // no cell.
    g.FindCell(3, 2)->m_nValue = 0;
    ASSERT_TRUE(g.ExportCsv(path));
    CGridData back;
    ASSERT_TRUE(back.ImportCsv(path));
    EXPECT_EQ(back.FindCell(1, 1)->m_strText, QStringLiteral("a, with comma"));
    EXPECT_EQ(back.FindCell(2, 1)->m_nValue, 50);
    // The file holds the percentage alone, so a gauge read back has number kind 0.
    EXPECT_EQ(back.FindCell(2, 1)->m_nNumberKind, 0);
    EXPECT_EQ(back.FindCell(3, 2)->m_nType, kCellCheckbox);
    EXPECT_EQ(back.FindCell(3, 2)->m_nValue, 0);

    EXPECT_FALSE(g.ExportCsv(dir.file(QStringLiteral("no/such/folder/out.csv"))));
}

// The sheet an import makes, pinned as the body it stores: every field form
// (text, numbers, gauges, checkboxes, quoted fields with commas, quotes and
// line breaks, empty fields and lines, text in UTF-8 and past column 26), the
// sheet's size and its modified flag, written byte for byte as it always was.
TEST(GridText, AnImportedSheetIsStoredAsItAlwaysWas)
{
    twtest::TempDir dir;
    std::string body = "\xEF\xBB\xBF" "name,count,share,done,note\r\n";
    // The quoted field holds a comma, and each doubled quote stands for one quote character.
    body += "Elinor,12,45%,[TRUE],\"sense, and \"\"sensibility\"\"\"\r\n";
    // The line break is inside quotes, so the field goes on and no new row starts.
    body += "Marianne,,100%,[FALSE],\"two\nlines\"\r\n";
    body += "\r\n";
    body += "Willoughby,3.5,05%,[true],caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve\r\n";
    // Each row is 28 fields wide, two more than the sheet takes. The numbers run from 1 to 1120
    // without a repeat, so a misplaced cell changes the stored bytes. Every fifth column is a
    // plain number, the others have a "w" in front.
    for (int r = 0; r < 40; ++r) {
        for (int c = 1; c <= 28; ++c)
            body += (c > 1 ? "," : "") + std::string(c % 5 == 0 ? "" : "w") + std::to_string(r * 28 + c);
        body += "\n";
    }
    // This last line has only empty fields, one of them quoted.
    body += ",,\"\"\n";
    const QString path = dir.write(QStringLiteral("pinned.csv"), body);

    CGridData g;
    ASSERT_TRUE(g.ImportCsv(path));
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    const std::string stored = ar.take();
    // The size is checked apart from the digest: a wrong size points to a field or cell gained or
    // lost, while a right size with a wrong digest points to a changed value.
    EXPECT_EQ(stored.size(), 61183u);
    // The digest covers the whole body, so a change to the import, to a cell's defaults or to the
    // format makes it fail. It can't say which; compare the stored bytes to find out.
    EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(stored), QCryptographicHash::Sha256).toHex().toStdString(),
              "ed2ea32c13cf577584c5e82bba74026fd5dcce1b725a3b7688baa563c309183a");
}
