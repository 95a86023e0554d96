// A sheet as text and text as cells: the whole sheet and the selection for
// the rest of the program, the clipboard's text, and CSV files.
#include <algorithm>

#include "core/CSVFile.h"
#include "core/Disposal.h"
#include "platform/HeapRoom.h"
#include "sheets/GridData.h"

QString CGridData::CellTextForm(const CGridCell& cell)
{
    if (cell.m_nType == kCellGauge)
        return QStringLiteral("%1%").arg(cell.m_nValue);
    if (cell.m_nType == kCellCheckbox)
        return cell.m_nValue == 1 ? QStringLiteral("[TRUE]") : QStringLiteral("[FALSE]");
    return cell.m_strText;
}

void CGridData::ReadBackField(CGridCell& cell, const QString& field)
{
    // Most fields are plain texts: only one that starts with "[" or ends with
    // "%" is looked at further (an import reads hundreds of thousands).
    if (field.isEmpty() || (field.front() != u'[' && field.back() != u'%')) {
        cell.m_strText = field;
        return;
    }
    if (field == u"[TRUE]" || field == u"[FALSE]") {
        cell.m_strText = field;
        cell.m_nType = kCellCheckbox;
        cell.m_nValue = field == u"[TRUE]" ? 1 : 0;
        cell.m_crBack = 0x0000FF;
        cell.m_nAlign = 1;
        return;
    }
    // Only the form a gauge is written in ("45%") comes back as a gauge, so a
    // text such as "05%" or "3%5" keeps what it says.
    if (field.size() >= 2 && field.size() <= 4 && field.endsWith(u'%')) {
        const QString rest = field.chopped(1);
        const bool digits = std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // Gauges run from 0 to 100 inclusive, so "100%" comes back as a gauge.
        if (digits && (rest.size() == 1 || rest[0] != u'0') && rest.toInt() <= 100) {
            cell.m_strText = rest;
            cell.m_nType = kCellGauge;
            cell.m_nValue = rest.toInt();
            cell.m_nNumberKind = 0;
            cell.m_crBack = 0xE9B97B;
            return;
        }
    }
    cell.m_strText = field;
}

QString CGridData::GetAllText() const
{
    const int rows = GetMaxRow();
    if (rows <= 0)
        return {};
    // The cells of rows 1.. and columns 1.. in reading order (the first cell
    // of a position only); every row ends with a line break.
    std::vector<const CGridCell*> cells;
    for (int i = 0; i < GetCellCount(); ++i) {
        const CGridCell* c = GetCellAt(i);
        if (c->m_nRow >= 1 && c->m_nColumn >= 1 && FindCell(c->m_nColumn, c->m_nRow) == c)
            cells.push_back(c);
    }
    std::sort(cells.begin(), cells.end(), [](const CGridCell* a, const CGridCell* b) {
        return a->m_nRow != b->m_nRow ? a->m_nRow < b->m_nRow : a->m_nColumn < b->m_nColumn;
    });
    QString out;
    int row = 1;
    for (const CGridCell* c : cells) {
        for (; row < c->m_nRow; ++row)
            out += u'\n';
        out += CellTextForm(*c);
        out += QStringLiteral(", ");
    }
    for (; row <= rows; ++row)
        out += u'\n';
    return out;
}

QString CGridData::GetRangeText() const
{
    GridRect s = NormalizedSelection();
    const int firstRow = std::max(1, s.top);
    const int firstColumn = std::max(1, s.left);
    // A selection never reaches past the sheet (one column more than its last
    // is what "Select Row" takes). A range beyond every real sheet (a damaged
    // file) is cut to its used part, and at last to a bounded size.
    s.bottom = std::min(s.bottom, m_nRowCount);
    s.right = std::min(s.right, m_nColumnCount + 1);
    auto positions = [&] { return (int64_t(s.bottom) - firstRow + 1) * (int64_t(s.right) - firstColumn + 1); };
    if (positions() > kMaxRangePositions) {
        s.bottom = std::min(s.bottom, GetMaxRow());
        s.right = std::min(s.right, GetMaxColumn());
    }
    if (positions() > kMaxRangePositions)
        s.bottom = int(firstRow + kMaxRangePositions / std::max<int64_t>(1, int64_t(s.right) - firstColumn + 1) - 1);
    QString out;
    for (int r = firstRow; r <= s.bottom; ++r) {
        if (r > firstRow)
            out += QStringLiteral("\r\n");
        for (int c = firstColumn; c <= s.right; ++c) {
            const CGridCell* cell = FindCell(c, r);
            if (c < s.right)
                out += cell ? CellTextForm(*cell) + u',' : QStringLiteral(" ,");
            else if (cell)
                out += CellTextForm(*cell);
        }
    }
    return out;
}

QString CGridData::GetSelectedText()
{
    if (m_bSelection) {
        if (m_rcSelection.left == 0)
            m_rcSelection.left = 1;
        if (m_rcSelection.top == 0)
            m_rcSelection.top = 1;
        MarkSelectedCells();
        return GetRangeText();
    }
    ClearSelection();
    m_rcCopyMarquee.setEmpty();
    CGridCell* c = CursorValid() ? FindCell(m_nCursorColumn, m_nCursorRow) : nullptr;
    if (!c)
        return {};
    c->m_bSelected = true;
    return CellTextForm(*c);
}

QString CGridData::PasteText(const QString& text)
{
    int column, row;
    if (m_bSelection) {
        const GridRect s = NormalizedSelection();
        column = s.left;
        row = s.top;
    } else {
        column = m_nCursorColumn;
        row = m_nCursorRow;
    }
    column = std::max(1, column);
    row = std::max(1, row);
    UndoStep step(*this);
    bool written = false;
    int columnsLeftOut = 0;
    int64_t rowsLeftOut = 0;
    QStringList fields;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype at = pos;
        if (!CCSVFile::ParseLineAt(fields, text, pos)) {
            if (pos == at)
                break;
            // An empty line is an empty row: the lines after it are pasted too.
            if (row <= kImportRowLimit)
                ++row;
            continue;
        }
        if (row > kImportRowLimit) {
            // Past the last row a paste writes: only counted.
            if (std::any_of(fields.begin(), fields.end(), [](const QString& f) { return !f.isEmpty(); }))
                ++rowsLeftOut;
            continue;
        }
        for (qsizetype k = 0; k < fields.size(); ++k) {
            const int64_t c = int64_t(column) + k;
            if (fields[k].isEmpty())
                continue;
            if (c >= m_nColumnCount) {
                columnsLeftOut = int(std::max<int64_t>(columnsLeftOut, c - m_nColumnCount + 1));
                continue;
            }
            ReadBackField(*GetOrCreateCell(int(c), row), fields[k]);
            written = true;
        }
        ++row;
    }
    if (row >= m_nRowCount)
        m_nRowCount = row + 10;
    if (written)
        m_bModified = 1;
    return LeftOutText(columnsLeftOut, m_nColumnCount - 1, rowsLeftOut, kImportRowLimit);
}

bool CGridData::ImportCsv(const QString& path)
{
    const std::unique_ptr<CsvImport> import = ReadCsv(path, nullptr);
    return TakeCsv(*import);
}

std::unique_ptr<CGridData::CsvImport> CGridData::ReadCsv(
    const QString& path, const std::function<bool(int64_t done, int64_t total)>& progress)
{
    auto import = std::make_unique<CsvImport>();
    std::unique_ptr<CCSVFile> file;
    try {
        file = std::make_unique<CCSVFile>(path, CCSVFile::Mode::Read);
    } catch (const CCSVFile::FileError&) {
        return import;
    }
    import->readable = true;
    // The cells of an emptied sheet: columns 1 to the last one it shows.
    const int columnCount = kInitialColumnCount;
    // Room for every cell the file can give at once (a value takes at least
    // one byte and a separator), so that the list is never copied as it grows.
    import->cells.reserve(size_t(std::min<int64_t>(int64_t(kImportRowLimit) * (columnCount - 1),
                                                   int64_t(file->TextLength()) / 2 + 1)));
    // The room of every cell and its text taken at once: in a thread's fresh
    // heap each page of it would be a step of its own (see HeapRoom). A
    // field that holds something takes a cell and a text: a header and two
    // bytes a character. The room's pages are mapped ahead of the reading:
    // empty fields take none of it.
    const int64_t mostFields = std::min<int64_t>(int64_t(kImportRowLimit) * (columnCount - 1),
                                                 int64_t(file->FilledFieldEstimate()));
    constexpr int64_t kRoomPerField = 96 + 40;
    const tw::HeapRoom room(size_t(mostFields * kRoomPerField + int64_t(file->TextLength()) * 2));
    QStringList fields;
    int row = 1;
    try {
        for (; row <= kImportRowLimit && file->ReadRow(fields); ++row) {
            if (progress && row % 256 == 0 && !progress(file->ReadPosition(), file->TextLength())) {
                import->cells.clear();
                import->stopped = true;
                return import;
            }
            for (qsizetype k = 0; k < fields.size(); ++k) {
                if (fields[k].isEmpty())
                    continue;
                if (k + 1 >= columnCount) {
                    import->columnsLeftOut = int(std::max<qsizetype>(import->columnsLeftOut, k + 2 - columnCount));
                    continue;
                }
                auto cell = std::make_unique<CGridCell>();
                cell->m_nColumn = int(k + 1);
                cell->m_nRow = row;
                ReadBackField(*cell, fields[k]);
                import->cells.push_back(std::move(cell));
            }
        }
        // The rows past the last one the sheet takes are only counted.
        for (int64_t past = 0; row > kImportRowLimit && file->ReadRow(fields); ++past) {
            if (progress && past % 256 == 255 && !progress(file->ReadPosition(), file->TextLength())) {
                import->cells.clear();
                import->stopped = true;
                return import;
            }
            if (std::any_of(fields.begin(), fields.end(), [](const QString& f) { return !f.isEmpty(); }))
                ++import->rowsLeftOut;
        }
        import->complete = true;
        import->rows = row;
    } catch (const CCSVFile::FileError&) {
        // A damaged file keeps the rows read so far, the sheet's size as it is.
    }
    import->index.emplaceAll(import->cells.size(), [&cells = import->cells](size_t i) {
        return std::pair(Key(cells[i]->m_nColumn, cells[i]->m_nRow), cells[i].get());
    });
    return import;
}

bool CGridData::TakeCsv(CsvImport& import)
{
    if (!import.readable || import.stopped)
        return false;
    // The sheet's old cells become its undo step as they are, with their index.
    UndoState before = TakeCellsAsState();
    ResetLayout();
    m_cells = std::move(import.cells);
    m_index = std::move(import.index);
    m_indexValid = true;
    // The read cells have never been drawn: no screen rectangle to empty
    // before the next paint.
    m_drawn.clear();
    m_drawnValid = true;
    if (import.rows >= m_nRowCount)
        m_nRowCount = import.rows + 10;
    // The imported cells replace what the document holds: it must be saved.
    m_bModified = 1;
    CommitStep(std::move(before), nullptr);
    return import.complete;
}

QString CGridData::LeftOutText(int columns, int lastColumn, int64_t rows, int lastRow)
{
    QStringList parts;
    if (columns > 0)
        parts << (columns == 1 ? QStringLiteral("1 column past column %1").arg(lastColumn)
                               : QStringLiteral("%1 columns past column %2").arg(columns).arg(lastColumn));
    if (rows > 0)
        parts << (rows == 1 ? QStringLiteral("1 row past row %1").arg(lastRow)
                            : QStringLiteral("%1 rows past row %2").arg(rows).arg(lastRow));
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Left out: %1 (the sheet takes %2 columns and %3 rows at a time).")
        .arg(parts.join(QStringLiteral(" and ")))
        .arg(lastColumn)
        .arg(lastRow);
}

QString CGridData::CsvLeftOutText(const CsvImport& import)
{
    return LeftOutText(import.columnsLeftOut, kInitialColumnCount - 1, import.rowsLeftOut, kImportRowLimit);
}

bool CGridData::ExportCsv(const QString& path) const
{
    try {
        CCSVFile file(path, CCSVFile::Mode::Write);
        const int rows = GetMaxRow();
        const int columns = GetMaxColumn();
        QStringList fields;
        for (int r = 1; r <= rows; ++r) {
            fields.clear();
            for (int c = 1; c <= columns; ++c) {
                const CGridCell* cell = FindCell(c, r);
                fields.append(cell ? CellTextForm(*cell) : QString());
            }
            file.WriteRow(fields);
        }
        file.Close();
    } catch (const CCSVFile::FileError&) {
        return false;
    }
    return true;
}
