// The operations that change a sheet: text, cell types, colours, borders,
// rows and columns, sorting, sums, find and replace, the grid clipboard and
// word lists.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "core/CSVFile.h"
#include "core/Disposal.h"
#include "sheets/GridData.h"

namespace {

bool isHeader(int column, int row)
{
    return row == 0 || column == 0;
}

// Whether a sort over rows 1..last moves the cell: header cells keep their places.
bool movedBySort(const CGridCell& c, int last)
{
    return c.m_nRow >= 1 && c.m_nRow <= last && c.m_nColumn >= 1;
}

// The row a cell has in the sorted sheet; cells beyond the last column keep theirs.
int rowAfterSort(const CGridData::SortJob& job, const CGridCell& c)
{
    return movedBySort(c, job.last) && c.m_nColumn <= job.lastColumn ? job.newRow[size_t(c.m_nRow)] : c.m_nRow;
}

bool allOf(const QString& text, QStringView allowed)
{
    // True for an empty text, which has no character to refuse; DetectNumberKind and its callers
    // depend on that.
    return std::all_of(text.begin(), text.end(), [&](QChar c) { return allowed.contains(c); });
}

// The value of a whole-number text (digits only), saturated; 0 for "".
long long wholeNumber(const QString& text)
{
    long long v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        // Capped at each digit, so v stays small enough for the next multiplication: "99999999999"
        // gives 2147483647.
        v = std::min<long long>(v * 10 + (c.unicode() - u'0'), INT_MAX);
    }
    return v;
}

// The value of a decimal text the way a C conversion reads its leading part.
double decimalNumber(const QString& text)
{
    const QByteArray a = text.toLatin1();
    // Reading stops at the first character that does not continue the number: "1.2.3" gives 1.2,
    // and a lone "-" gives 0.
    return std::atof(a.constData());
}

// The numeric value a cell takes in sorting and sums; nullopt for a plain text.
std::optional<double> numericValue(const CGridCell* c)
{
    if (!c)
        return std::nullopt;
    // Gauges and checkboxes count with their value, so a ticked box adds 1 to a sum. For a text
    // the stored m_nNumberKind decides, not the characters it holds now.
    if (c->m_nType == kCellGauge || c->m_nType == kCellCheckbox)
        return double(c->m_nValue);
    if (c->m_nType == kCellText) {
        if (c->m_nNumberKind == 1)
            return double(wholeNumber(c->m_strText));
        if (c->m_nNumberKind == 2)
            return decimalNumber(c->m_strText);
    }
    return std::nullopt;
}

// Turns a border command into the bits it stands for. 100 and 200 both mean the four lines;
// SetCellBorder treats them differently on an existing cell. An unknown type gives no bits.
uint32_t bitForBorderType(int type)
{
    switch (type) {
    case 0: return kBorderBottom;
    case 1: return kBorderLeft;
    case 2: return kBorderTop;
    case 3: return kBorderRight;
    case 4: return kBorderThick;
    case 5: return kBorderStrike;
    case 100:
    case 200: return kBorderLines;
    default: return 0;
    }
}

} // namespace

// --- writing text -------------------------------------------------------------

int CGridData::DetectNumberKind(const QString& text)
{
    // Only the characters are looked at, not their order: "12" gives 1, "-3.5" gives 2, and so
    // does "1-2". An empty text passes the first test and counts as 1.
    if (allOf(text, u"0123456789"))
        return 1;
    if (allOf(text, u"-0123456789."))
        return 2;
    return 0;
}

void CGridData::SetHeaderText(int column, int row, const QString& text)
{
    if (column < 0 || row < 0 || !isHeader(column, row) || column >= m_nColumnCount)
        return;
    // Opened after the checks, so a refused call leaves no undo step.
    UndoStep step(*this, column, row);
    if (CGridCell* c = FindCell(column, row)) {
        c->m_strText = text;
        c->m_nAlign = 1;
        // A header cell without text is removed, and DrawTextCell then shows the default letter or
        // number again. c must not be used after this.
        if (text.isEmpty())
            DeleteCell(column, row);
    } else if (!text.isEmpty()) {
        CGridCell* n = GetOrCreateCell(column, row);
        n->m_strText = text;
        n->m_nAlign = 1;
    }
    m_bModified = 1;
}

void CGridData::SetCellText(int column, int row, const QString& text)
{
    if (!IsDataCell(column, row))
        return;
    UndoStep step(*this, column, row);
    const int kind = DetectNumberKind(text);
    if (CGridCell* c = FindCell(column, row)) {
        c->m_strText = text;
        // The alignment changes only when the cell turns from plain text to number or back: "abc"
        // to "12" aligns right, "12" to "13" keeps whatever alignment was chosen, "12" to "abc"
        // aligns left.
        if (kind != 0) {
            if (c->m_nNumberKind == 0)
                c->m_nAlign = 2;
            c->m_nNumberKind = kind;
        } else {
            if (c->m_nNumberKind != 0)
                c->m_nAlign = 0;
            c->m_nNumberKind = 0;
        }
    } else {
        CGridCell* n = GetOrCreateCell(column, row);
        n->m_strText = text;
        n->m_nNumberKind = kind;
        if (kind != 0)
            n->m_nAlign = 2;
        // A new cell in one of the last two rows makes the sheet longer, so that free rows stay
        // below it: with 100 rows, text in row 98 gives 109 rows.
        if (row >= m_nRowCount - 2)
            m_nRowCount = row + 11;
    }
    m_bModified = 1;
}

std::function<void()> CGridData::PutTextForCopy(int column, int row, const QString& text)
{
    // Returns a function that takes the change back, or an empty one if nothing changed. The
    // functions hold pointers to cells, so they must run while those cells exist, and the latest
    // first: the undo of an added cell erases it, which would leave a later undo for the same cell
    // without its target.
    if (column < 0 || row < 0)
        return {};
    if (CGridCell* c = FindCell(column, row)) {
        if (c->m_strText == text)
            return {};
        // Counting the change makes ApplySort reject a sort that was prepared before it. Taking
        // the text back counts as well.
        ++m_changes;
        QString old = std::exchange(c->m_strText, text);
        return [this, c, old = std::move(old)] {
            ++m_changes;
            c->m_strText = old;
        };
    }
    if (text.isEmpty())
        return {};
    // Taking an added cell back also restores the modified flag from before, so a sheet that was
    // unmodified is so again.
    const int wasModified = m_bModified;
    ++m_changes;
    CGridCell* added = GetOrCreateCell(column, row);
    added->m_strText = text;
    added->m_nNumberKind = DetectNumberKind(text);
    return [this, added, wasModified] {
        ++m_changes;
        // Looks for the cell by address, so another cell at the same position would be kept.
        EraseCellsIf([added](const CGridCell& c) { return &c == added; }, false);
        m_bModified = wasModified;
    };
}

void CGridData::SetCellTextAndColor(int column, int row, const QString& text, uint32_t background)
{
    if (!IsDataCell(column, row))
        return;
    // An existing cell of another type becomes a text cell; an empty text for a missing cell
    // creates none. No undo step is opened here, so a caller that wants one opens it around its
    // calls.
    if (CGridCell* c = FindCell(column, row)) {
        c->m_nType = kCellText;
        c->m_strText = text;
        c->m_crBack = background;
    } else if (!text.isEmpty()) {
        CGridCell* n = GetOrCreateCell(column, row);
        n->m_strText = text;
        n->m_crBack = background;
    }
    m_bModified = 1;
}

void CGridData::InsertTextAtCursor(const QString& text, int mode)
{
    if (!IsDataCell(m_nCursorColumn, m_nCursorRow))
        return;
    if (CGridCell* c = FindCell(m_nCursorColumn, m_nCursorRow)) {
        // Gauges and checkboxes keep their content. In a text cell mode 1 puts the new text before
        // the old, mode 2 after it, with a blank between; other modes replace the old text.
        if (c->m_nType == kCellText) {
            if (mode == 1)
                c->m_strText = text + u' ' + c->m_strText;
            else if (mode == 2)
                c->m_strText = c->m_strText + u' ' + text;
            else
                c->m_strText = text;
        }
    } else {
        GetOrCreateCell(m_nCursorColumn, m_nCursorRow)->m_strText = text;
        if (m_nCursorRow >= m_nRowCount - 2)
            m_nRowCount = m_nCursorRow + 11;
    }
    m_bModified = 1;
}

// --- types and colours ------------------------------------------------------------

void CGridData::SetGaugeOnSelection(uint32_t color, int percent)
{
    // One step spans the whole loop, so the command is undone at once; SetGauge opens none of its
    // own.
    UndoStep step(*this);
    if (!m_bSelection) {
        // The cursor may stand on a header or nowhere; SetGauge refuses such positions itself, as
        // it does for header cells inside a selection.
        SetGauge(m_nCursorColumn, m_nCursorRow, color, percent);
        return;
    }
    const GridRect s = NormalizedSelection();
    const auto [first, last] = SelectionRows(false);
    for (int r = first; r <= last; ++r)
        for (int c = s.left; c <= s.right; ++c)
            SetGauge(c, r, color, percent);
}

void CGridData::SetGauge(int column, int row, uint32_t color, int percent)
{
    if (!IsDataCell(column, row))
        return;
    CGridCell* c = FindCell(column, row);
    if (!c) {
        c = GetOrCreateCell(column, row);
        // An empty position gets a gauge at 50 in the given colour. percent is the flag for
        // showing the number, not the value of the gauge.
        c->m_nType = kCellGauge;
        c->m_nValue = 50;
        c->m_crBack = color;
        c->m_nNumberKind = percent;
    } else if (c->m_nType == kCellGauge) {
        // A cell that is a gauge already takes only the new flag; its colour and value stay.
        c->m_nNumberKind = percent;
    } else if (c->m_nType == kCellText && DetectNumberKind(c->m_strText) == 1
               && wholeNumber(c->m_strText) <= 100) {
        // Gauges run from 0 to 100 inclusive.
        c->m_nType = kCellGauge;
        // A text becomes a gauge only if it is a whole number up to 100: "75" gives a bar of 75,
        // "150" and "abc" stay text. An empty text counts as 0.
        c->m_nValue = int(wholeNumber(c->m_strText));
        c->m_nNumberKind = percent;
        // The back colour becomes the bar colour, and a white bar would be lost on the white cell,
        // so white is exchanged for a light blue. Another colour is kept.
        if (c->m_crBack == 0xFFFFFF)
            c->m_crBack = 0xE9B97B;
    }
    m_bModified = 1;
}

void CGridData::SetCheckbox(int column, int row, uint32_t color)
{
    if (!IsDataCell(column, row))
        return;
    CGridCell* c = FindCell(column, row);
    if (!c) {
        c = GetOrCreateCell(column, row);
        c->m_nType = kCellCheckbox;
        // A new checkbox starts ticked and centred.
        c->m_nValue = 1;
        c->m_nAlign = 1;
        c->m_crBack = color;
    } else if (c->m_nType == kCellText && (c->m_strText == u"[TRUE]" || c->m_strText == u"[FALSE]")) {
        // Only these two exact texts turn into a checkbox, capitals included; other cells stay as
        // they are. The text itself is kept, which is why it can still be read after the type has
        // changed.
        c->m_nType = kCellCheckbox;
        c->m_nValue = c->m_strText == u"[TRUE]" ? 1 : 0;
        c->m_nAlign = 1;
        if (c->m_crBack == 0xFFFFFF)
            c->m_crBack = 0xE9B97B;
    }
    m_bModified = 1;
}

void CGridData::SetColorOnSelection(uint32_t color)
{
    // As for gauges, one undo step covers the whole selection.
    UndoStep step(*this);
    if (!m_bSelection) {
        SetCellColor(m_nCursorColumn, m_nCursorRow, color);
        return;
    }
    const GridRect s = NormalizedSelection();
    const auto [first, last] = SelectionRows(false);
    for (int r = first; r <= last; ++r)
        for (int c = s.left; c <= s.right; ++c)
            SetCellColor(c, r, color);
}

int CGridData::Luma(uint32_t color)
{
    const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
    // The weights add up to 1000, so the result stays within 0 to 255: white gives 255, pure red
    // 76, pure green 149.
    return (r * 299 + g * 587 + b * 114) / 1000;
}

void CGridData::SetCellColor(int column, int row, uint32_t color)
{
    if (!IsDataCell(column, row))
        return;
    // Dark backgrounds get white text and light ones black: pure red at 76 gets white, yellow at
    // 225 black.
    const uint32_t text = Luma(color) < 143 ? 0xFFFFFF : 0;
    // A colour needs a cell to hold it, so an empty position gets one.
    CGridCell* c = GetOrCreateCell(column, row);
    c->m_crBack = color;
    c->m_crText = text;
    m_bModified = 1;
}

// --- borders -------------------------------------------------------------------

void CGridData::SetCellBorder(int column, int row, int type, bool on)
{
    if (!IsDataCell(column, row))
        return;
    if (CGridCell* c = FindCell(column, row)) {
        switch (type) {
        // -1 removes the four lines but keeps thickness and strike, while 200 sets exactly the
        // four lines and drops both.
        case -1: c->m_nBorders &= ~uint32_t(kBorderLines); break;
        case 200: c->m_nBorders = kBorderLines; break;
        // The frame of one cell: its four lines, thickness and strike kept.
        case 100: c->m_nBorders |= kBorderLines; break;
        // Thickness and strike toggle, whatever on says; only the single lines follow it.
        case 4: c->m_nBorders ^= kBorderThick; break;
        case 5: c->m_nBorders ^= kBorderStrike; break;
        case 0: case 1: case 2: case 3:
            if (on)
                c->m_nBorders |= bitForBorderType(type);
            else
                c->m_nBorders &= ~bitForBorderType(type);
            break;
        default: return;
        }
        // Remembers the borders of the cell edited last.
        m_nCursorBorders = int(c->m_nBorders);
        m_bModified = 1;
        return;
    }
    // There is nothing to remove where no cell exists, so none is created for it.
    if (!on)
        return;
    CGridCell* n = GetOrCreateCell(column, row);
    n->m_nBorders = bitForBorderType(type);
    m_nCursorBorders = int(n->m_nBorders);
    m_bModified = 1;
}

void CGridData::SetBordersAroundSelection()
{
    const GridRect s = NormalizedSelection();
    const int left = s.left == 0 ? 1 : s.left;
    const int top = s.top == 0 ? 1 : s.top;
    // A whole-row selection ends one column past the sheet: its frame is
    // drawn on the last column.
    const int right = std::min(s.right, m_nColumnCount - 1);
    // A selection of whole columns has no lower end of its own; its frame closes at a row taken
    // from the last used one.
    const int last = m_rcSelection.top == 0 ? GetLastUsedRow() - 1 : s.bottom;
    auto addBit = [this](int column, int row, uint32_t bit) {
        if (!IsDataCell(column, row))
            return;
        CGridCell* c = GetOrCreateCell(column, row);
        c->m_nBorders |= bit;
        m_nCursorBorders = int(c->m_nBorders);
    };
    // The sides are drawn here and top and bottom below. Bits are added to what a cell has, so a
    // corner cell ends with two lines and earlier borders stay.
    for (int r = top; r <= last; ++r) {
        addBit(left, r, kBorderLeft);
        if (right > 0)
            addBit(right, r, kBorderRight);
    }
    for (int c = left; c <= right; ++c) {
        addBit(c, top, kBorderTop);
        if (last > 0)
            addBit(c, last, kBorderBottom);
    }
    m_bModified = 1;
}

// --- rows, columns and cells ----------------------------------------------------

bool CGridData::MoveCells(const std::function<bool(const CGridCell&)>& moves, int columns, int rows)
{
    // Every cell a command moves stays inside the sheet, or none moves: a
    // cell past the last row or column would make the saved sheet unreadable.
    bool pastRow = false, pastColumn = false;
    for (const auto& c : m_cells) {
        if (!moves(*c))
            continue;
        // Computed in 64 bits, so that a large shift cannot overflow before it is compared with
        // the limits.
        const int64_t column = int64_t(c->m_nColumn) + columns, row = int64_t(c->m_nRow) + rows;
        pastRow = pastRow || row > kLastRow;
        pastColumn = pastColumn || column > kLastColumn;
    }
    // The reason is kept for TakeRefusal. If both limits would be passed, the message names the
    // row.
    if (pastRow || pastColumn) {
        m_strRefusal = pastRow ? QStringLiteral("Nothing was moved: cells would be pushed past the sheet's last row "
                                                "(row %1).").arg(kLastRow)
                               : QStringLiteral("Nothing was moved: cells would be pushed past the sheet's last "
                                                "column (column %1).").arg(kLastColumn);
        return false;
    }
    bool moved = false;
    for (auto& c : m_cells) {
        // The condition sees each cell at its old place, since it is asked before that cell moves.
        if (!moves(*c))
            continue;
        c->m_nColumn += columns;
        c->m_nRow += rows;
        moved = moved || columns != 0 || rows != 0;
    }
    if (moved) {
        // The index finds cells by position and is stale once one has moved. It is rebuilt later;
        // the list of drawn cells is dropped for the same reason.
        m_indexValid = false;
        m_drawnValid = false;
        m_bModified = 1;
        GrowToShowCells();
    }
    // True also when no cell matched: only a refusal gives false.
    return true;
}

QString CGridData::TakeRefusal()
{
    // Hands the message over and clears it, so a refusal is reported once.
    return std::exchange(m_strRefusal, QString());
}

bool CGridData::ShiftRows(int from, int to)
{
    for (auto& c : m_cells)
        c->m_bSelected = false;
    // Opens a gap of to - from rows: from 3 to 5, row 3 becomes row 5 and rows 3 and 4 are free.
    // On a refusal the cells stay in place, though their selection marks are already cleared.
    if (!MoveCells([from](const CGridCell& c) { return c.m_nRow >= from; }, 0, to - from))
        return false;
    // One row more than the last cell's shows below it.
    const int highest = GetMaxRow();
    // Keeps a row below the last used one: with 50 rows and a cell now in row 49 the count becomes
    // 51, limited to kMaxRows.
    if (highest >= m_nRowCount - 1)
        m_nRowCount = int(std::min<int64_t>(int64_t(highest) + 2, kMaxRows));
    m_bModified = 1;
    return true;
}

bool CGridData::ShiftColumns(int from, int to)
{
    for (auto& c : m_cells)
        c->m_bSelected = false;
    // The refusal must return before the widths are touched, or they would move away from their
    // columns.
    if (!MoveCells([from](const CGridCell& c) { return c.m_nColumn >= from; }, to - from, 0))
        return false;
    const int delta = to - from;
    for (CGridColum& e : m_widths)
        if (e.m_nColumn >= from)
            e.m_nColumn += delta;
    m_bModified = 1;
    return true;
}

void CGridData::RemoveRows(int first, int end)
{
    for (auto& c : m_cells)
        c->m_bSelected = false;
    // end is the first row that stays. The rows must be erased before the others move up, or the
    // moved cells would land among them: with first 2 and end 4, rows 2 and 3 go and row 4 becomes
    // row 2.
    EraseCellsIf([&](const CGridCell& c) { return c.m_nRow >= first && c.m_nRow < end; }, false);
    MoveCells([end](const CGridCell& c) { return c.m_nRow >= end; }, 0, -(end - first));
    // MoveCells leaves the index alone if nothing lay below the removed rows, so it is dropped
    // here in either case.
    m_indexValid = false;
    m_bModified = 1;
}

void CGridData::RemoveColumns(int first, int end)
{
    for (auto& c : m_cells)
        c->m_bSelected = false;
    EraseCellsIf([&](const CGridCell& c) { return c.m_nColumn >= first && c.m_nColumn < end; }, false);
    MoveCells([end](const CGridCell& c) { return c.m_nColumn >= end; }, -(end - first), 0);
    // The widths follow the same order as the cells: those of the removed columns go first, since
    // a width shifted into their range could no longer be told from them.
    std::erase_if(m_widths, [&](const CGridColum& e) { return e.m_nColumn >= first && e.m_nColumn < end; });
    for (CGridColum& e : m_widths)
        if (e.m_nColumn >= end)
            e.m_nColumn -= end - first;
    m_indexValid = false;
    m_bModified = 1;
}

void CGridData::InsertCells()
{
    // Pushes cells to the right within the selected rows only; other rows and the column widths
    // stay as they are.
    UndoStep step(*this);
    int firstRow, lastRow, firstColumn, count;
    if (m_bSelection) {
        const GridRect s = NormalizedSelection();
        std::tie(firstRow, lastRow) = SelectionRows(true);
        firstColumn = std::max(1, s.left);
        // As many places as the selection is wide: columns 2 to 4 give 3, so the cell in column 2
        // goes to column 5. A selection from the row header counts from column 1.
        count = s.right - firstColumn + 1;
    } else if (CursorOnData()) {
        firstRow = lastRow = m_nCursorRow;
        firstColumn = m_nCursorColumn;
        count = 1;
    } else {
        return;
    }
    if (count <= 0 || lastRow < firstRow)
        return;
    // If this is refused nothing moves, and the reason waits in m_strRefusal.
    MoveCells([&](const CGridCell& c) { return c.m_nRow >= firstRow && c.m_nRow <= lastRow && c.m_nColumn >= firstColumn; },
              count, 0);
}

void CGridData::DeleteCells()
{
    // The counterpart of InsertCells: the selected cells go and the rest of their rows closes up
    // from the right.
    UndoStep step(*this);
    int firstRow, lastRow, firstColumn, lastColumn;
    if (m_bSelection) {
        const GridRect s = NormalizedSelection();
        std::tie(firstRow, lastRow) = SelectionRows(true);
        firstColumn = std::max(1, s.left);
        lastColumn = s.right;
    } else if (CursorOnData()) {
        firstRow = lastRow = m_nCursorRow;
        firstColumn = lastColumn = m_nCursorColumn;
    } else {
        return;
    }
    if (lastColumn < firstColumn || lastRow < firstRow)
        return;
    const int count = lastColumn - firstColumn + 1;
    auto inRows = [&](const CGridCell& c) { return c.m_nRow >= firstRow && c.m_nRow <= lastRow; };
    const size_t before = m_cells.size();
    EraseCellsIf([&](const CGridCell& c) {
        return inRows(c) && c.m_nColumn >= firstColumn && c.m_nColumn <= lastColumn;
    }, false);
    // MoveCells sets the flag only if something moved, so erasing the last cells of a row has to
    // be noted here.
    if (m_cells.size() != before)
        m_bModified = 1;
    MoveCells([&](const CGridCell& c) { return inRows(c) && c.m_nColumn > lastColumn; }, -count, 0);
}

// --- sorting and summing ------------------------------------------------------------

void CGridData::SortByColumn(bool ascending)
{
    // Runs the three stages at once on the calling thread. PrepareSort and ApplySort touch the
    // sheet; ComputeSort only reads it, which lets another caller run it on a worker.
    if (const std::unique_ptr<SortJob> job = PrepareSort(ascending)) {
        ComputeSort(*job, nullptr);
        ApplySort(*job);
    }
}

std::unique_ptr<CGridData::SortJob> CGridData::PrepareSort(bool ascending)
{
    // Only a selection that starts in the header row, one of whole columns, can be sorted by.
    if (!m_bSelection || m_rcSelection.top != 0)
        return nullptr;
    auto job = std::make_unique<SortJob>();
    job->ascending = ascending;
    job->sortColumn = m_rcSelection.left <= 0 ? 1 : m_rcSelection.left;
    job->lastColumn = m_nColumnCount - 1;
    job->selection = NormalizedSelection();
    // ApplySort compares this count with the sheet's to learn whether anything changed in between.
    job->changes = m_changes;
    // The job borrows the cells: the sheet still owns them, and they must stay until ComputeSort
    // has finished.
    job->cells.reserve(m_cells.size());
    for (const auto& c : m_cells)
        job->cells.push_back(c.get());
    // The worker finds the rows' keys through the sheet's index, which stays
    // as it is while nobody changes the sheet.
    EnsureIndex();
    job->sheetIndex = &m_index;
    return job;
}

bool CGridData::ComputeSort(SortJob& job, const std::function<bool()>& stop)
{
    // Asks for a stop at every 4096th cell only, so the question costs little. A stopped sort
    // returns false and its job is not to be applied.
    auto stopped = [&](size_t i) { return stop && i % 4096 == 0 && stop(); };
    int last = 0;
    for (const CGridCell* c : job.cells)
        last = std::max(last, c->m_nRow);
    job.last = last;
    // With fewer than two rows there is nothing to order. job.sorted stays empty, and ApplySort
    // recognises the case by job.last.
    if (last < 2)
        return !(stop && stop());

    struct RowKey { const CGridCell* cell; std::optional<double> number; };
    // Indexed by row number, with slot 0 unused. The numbers are read once here, as the sort
    // compares each row many times.
    std::vector<RowKey> keys(size_t(last) + 1);
    for (int r = 1; r <= last; ++r) {
        const CGridCell* c = job.sheetIndex->find(Key(job.sortColumn, r));   // the row's cell in the sort column
        keys[size_t(r)] = {c, numericValue(c)};
    }
    // Whether the sort would exchange the rows first and second (then in that
    // order); equal keys never exchange, so the order is stable.
    const bool ascending = job.ascending;
    auto exchanges = [&](int first, int second) {
        const RowKey& a = keys[size_t(first)];
        const RowKey& b = keys[size_t(second)];
        if (a.number || b.number) {
            const double x = a.number ? *a.number : (a.cell ? a.cell->m_nValue : 0);
            const double y = b.number ? *b.number : (b.cell ? b.cell->m_nValue : 0);
            return ascending ? x > y : x < y;
        }
        const QString ta = a.cell ? a.cell->m_strText : QString();
        const QString tb = b.cell ? b.cell->m_strText : QString();
        // The arguments are in reverse order: a negative result means that the second text comes
        // before the first, which is an exchange when ascending.
        const int cmp = QString::compare(tb, ta, Qt::CaseInsensitive);
        return ascending ? cmp < 0 : cmp > 0;
    };
    std::vector<int> order(static_cast<size_t>(last));
    for (int r = 1; r <= last; ++r)
        order[size_t(r - 1)] = r;
    if (stop && stop())
        return false;
    // x goes before y exactly when the pair standing as y, x would be exchanged.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return exchanges(y, x); });
    if (stop && stop())
        return false;
    // order lists the old rows by new place; newRow turns that round into the new place of each
    // old row. For the order 3, 1, 2 it gives row 3 the place 1, row 1 the place 2 and row 2 the
    // place 3.
    job.newRow.assign(size_t(last) + 1, 0);
    for (int i = 0; i < last; ++i)
        job.newRow[size_t(order[size_t(i)])] = i + 1;

    // The data cells leave the sheet and come back, in their old order, at
    // their new rows; header cells keep their places.
    job.order.clear();
    job.order.reserve(job.cells.size());
    // Two passes over the same cells: those that keep their row first, then the data cells.
    for (size_t i = 0; i < job.cells.size(); ++i)
        if (!movedBySort(*job.cells[i], last))
            job.order.push_back(i);
    for (size_t i = 0; i < job.cells.size(); ++i)
        if (movedBySort(*job.cells[i], last))
            job.order.push_back(i);
    // The sorted sheet is made of copies: the sheet's own cells stay as they
    // are and become the undo step. Each copy is marked by the selection at
    // its old place, then moved to its new row; a moved cell is changed.
    const GridRect& s = job.selection;
    job.sorted.clear();
    job.sorted.reserve(job.cells.size());
    job.moved = false;
    for (size_t k = 0; k < job.order.size(); ++k) {
        if (stopped(k))
            return false;
        const CGridCell& from = *job.cells[job.order[k]];
        auto c = std::make_unique<CGridCell>();
        c->CopyFrom(from);
        c->m_bChanged = from.m_bChanged;
        // Uses the row the copy still has from its original, so it must come before the new row is
        // set.
        c->m_bSelected = c->m_nColumn >= s.left && c->m_nColumn <= s.right && c->m_nRow >= s.top && c->m_nRow <= s.bottom;
        if (movedBySort(from, last)) {
            c->m_nRow = rowAfterSort(job, from);
            c->m_bChanged = true;
            // Only a real change of row counts; a sheet that was in order already lets ApplySort
            // keep its cells.
            job.moved = job.moved || c->m_nRow != from.m_nRow;
        }
        job.sorted.push_back(std::move(c));
    }
    // The position index of the sorted sheet (the first cell of a position wins).
    job.index.clear();
    job.index.reserve(job.sorted.size());
    for (size_t k = 0; k < job.sorted.size(); ++k) {
        if (stopped(k))
            return false;
        CGridCell* c = job.sorted[k].get();
        // emplace leaves an entry that exists untouched, which gives the first cell its
        // precedence.
        job.index.emplace(Key(c->m_nColumn, c->m_nRow), c);
    }
    return !(stop && stop());
}

bool CGridData::ApplySort(SortJob& job)
{
    // The sheet changed while the worker sorted: what it made is of cells the
    // sheet no longer holds as they were, and would put back the old ones.
    if (job.changes != m_changes) {
        // The copies may be many, so they are released on a worker and the caller does not wait
        // for it.
        if (!job.sorted.empty())
            tw::FreeOnWorker(std::move(job.sorted));
        return false;
    }
    // No row moved: the sheet keeps its cells, only the selection marks them.
    if (job.last < 2 || !job.moved) {
        MarkSelectedCells();
        if (!job.sorted.empty())
            tw::FreeOnWorker(std::move(job.sorted));
        return true;
    }
    // The sorted cells take the place of the sheet's, which become the undo
    // step as they are, with their index: nothing here walks the cells.
    UndoState before = TakeCellsAsState();
    before.reordered = true;
    // The vector owns its cells through pointers, so moving it keeps their addresses and the
    // prepared index stays right.
    m_cells = std::move(job.sorted);
    m_index = std::move(job.index);
    m_indexValid = true;
    m_bModified = 1;
    CommitStep(std::move(before), nullptr, true);
    return true;
}

void CGridData::SumColumn(int column, int row)
{
    if (!IsDataCell(column, row))
        return;
    double sum = 0;
    // Adds what stands above the target row in the same column; plain texts and empty positions
    // are passed over.
    for (int r = 1; r < row; ++r)
        if (auto v = numericValue(FindCell(column, r)))
            sum += *v;
    QString text;
    // Whole sums are written without decimals: 2 + 3 gives "5", 2 + 3.5 gives "5.50". Below 9.0e15
    // a double still holds each whole number exactly, and the conversion to an integer cannot
    // overflow.
    if (sum == std::floor(sum) && std::fabs(sum) < 9.0e15)
        text = QString::number(qlonglong(sum));
    else
        text = QString::asprintf("%0.2f", sum);
    // Written like typed text, so the sum gets its number kind, right alignment in a new cell and
    // an undo step.
    SetCellText(column, row, text);
}

// --- finding and replacing ------------------------------------------------------

GridRect CGridData::FindNext(const QString& text, bool ignoreCase)
{
    const int last = GetMaxRow();
    // The sheet may have shrunk since the last search; a position past its end starts over at the
    // top.
    if (m_nFindRow > last) {
        m_nFindRow = 1;
        m_nFindColumn = 1;
    }
    // The first matching position in reading order from the find position:
    // the rest of the find row, then the following rows from column 1.
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int startRow = std::max(0, m_nFindRow), startColumn = std::max(0, m_nFindColumn);
    const CGridCell* best = nullptr;
    // The cells are in no set order, so each one is looked at and the earliest match kept. The
    // text is compared last, after the cheap tests of position have ruled most cells out.
    for (const auto& cell : m_cells) {
        const int r = cell->m_nRow, c = cell->m_nColumn;
        if (r < startRow || r > last || c >= m_nColumnCount || c < (r == startRow ? startColumn : 1))
            continue;
        if (best && (r > best->m_nRow || (r == best->m_nRow && c >= best->m_nColumn)))
            continue;
        // Where two cells share a position, only the one that the index finds can match.
        if (FindCell(c, r) == cell.get() && cell->m_strText.contains(text, cs))
            best = cell.get();
    }
    if (best) {
        const int r = best->m_nRow, c = best->m_nColumn;
        m_nFindRow = r;
        // The next search starts one column further on. In a sheet of 10 columns a match in column
        // 9 sends it to column 1 of the following row.
        m_nFindColumn = c + 1;
        if (m_nFindColumn >= m_nColumnCount) {
            m_nFindColumn = 1;
            m_nFindRow = r + 1;
        }
        m_nCursorColumn = c;
        m_nCursorRow = r;
        const auto [left, right] = GetColumnSpan(c);
        // The rectangle is in sheet coordinates, before any scrolling, with exclusive right and
        // bottom edges.
        return {left, r * m_nRowHeight, right, (r + 1) * m_nRowHeight};
    }
    // No match leaves the sheet without a cursor and resets the find position, so the next call
    // searches from the top.
    m_nCursorColumn = m_nCursorRow = -1;
    m_nFindRow = m_nFindColumn = 1;
    return {};
}

void CGridData::ReplaceInSelection(const QString& findText, const QString& replaceText, bool caseSensitive,
                                   bool deleteWhenNoMatch, bool colorWhenMatch, uint32_t color, bool endOfWord)
{
    if (!m_bSelection)
        return;
    UndoStep step(*this);
    // The loop goes by the marks on the cells, which must first be brought in line with the
    // selection.
    MarkSelectedCells();
    // With nothing to replace, the texts are only tested, which still serves to colour or delete
    // cells.
    const bool replacing = replaceText != findText && !findText.isEmpty();
    bool changed = false;
    std::vector<const CGridCell*> unmatched;
    for (auto& cell : m_cells) {
        if (!cell->m_bSelected)
            continue;
        QString& text = cell->m_strText;
        bool match = false;
        if (replacing && caseSensitive) {
            const QString before = text;
            if (endOfWord) {
                // A blank is added so that a word at the very end of the text matches too.
                // Replacing "ing" by "ed" turns "playing ingot" into "played ingot", as only the
                // first "ing" has a blank after it. The trimming afterwards removes the added
                // blank and any white space the text ended with.
                text += u' ';
                const qsizetype n = text.count(findText + u' ');
                text.replace(findText + u' ', replaceText + u' ');
                while (!text.isEmpty() && text.back().isSpace())
                    text.chop(1);
                match = n > 0;
            } else {
                match = text.contains(findText);
                text.replace(findText, replaceText);
            }
            changed = changed || text != before;
        } else if (replacing) {
            // Without regard to case, the first occurrence in a cell is replaced; the branch above
            // replaces each one.
            const qsizetype at = text.indexOf(findText, 0, Qt::CaseInsensitive);
            if (at >= 0) {
                text = text.left(at) + replaceText + text.mid(at + findText.size());
                match = true;
                changed = true;
            }
        } else {
            // An empty findText is contained in every text, so each selected cell then matches:
            // colouring takes them all and deleting none.
            match = text.contains(findText, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        }
        if (match && colorWhenMatch) {
            cell->m_crBack = color;
            changed = true;
        }
        // Only noted here, because erasing inside the loop would disturb the list it walks.
        if (!match && deleteWhenNoMatch)
            unmatched.push_back(cell.get());
    }
    if (!unmatched.empty()) {
        EraseCellsIf([&](const CGridCell& c) {
            return std::find(unmatched.begin(), unmatched.end(), &c) != unmatched.end();
        }, false);
        changed = true;
    }
    if (changed)
        m_bModified = 1;
}

// --- grid clipboard ----------------------------------------------------------------

CGridData* CGridData::CopyBuffer()
{
    // One buffer for the whole program, made at the first call, so cells copied in one sheet can
    // be pasted into another.
    static CGridData buffer;
    return &buffer;
}

QString CGridData::CopyToClipboardGrid()
{
    CGridData* buffer = CopyBuffer();
    // The buffer cannot be copied into itself: the next line would empty it first.
    if (!buffer || buffer == this)
        return {};
    buffer->RemoveAll();
    QString text;
    if (m_bSelection) {
        // Headers are not copied. The sheet's own selection is trimmed, so the marks, the marquee
        // and the text agree on the same cells.
        if (m_rcSelection.left == 0)
            m_rcSelection.left = 1;
        if (m_rcSelection.top == 0)
            m_rcSelection.top = 1;
        MarkSelectedCells();
        m_rcCopyMarquee = m_rcSelection;
        CopySelectedCellsTo(*buffer);
        const GridRect s = NormalizedSelection();
        for (auto& c : buffer->m_cells) {
            // Positions in the buffer count from 0 at the selection's corner: with a selection
            // from column 3, row 5, the cell at (4, 5) is kept as (1, 0) and, pasted at (7, 2),
            // lands at (8, 2).
            c->m_nColumn -= s.left;
            c->m_nRow -= s.top;
        }
        // The positions were changed directly, so the index no longer fits them.
        buffer->m_indexValid = false;
        text = GetRangeText();
    } else {
        ClearSelection();
        m_rcCopyMarquee.setEmpty();
        // Without a selection the cell under the cursor is copied alone, as (0, 0). An empty
        // position leaves the buffer empty and the text as well.
        if (CGridCell* c = CursorValid() ? FindCell(m_nCursorColumn, m_nCursorRow) : nullptr) {
            c->m_bSelected = true;
            auto copy = std::make_unique<CGridCell>();
            copy->CopyFrom(*c);
            copy->m_nColumn = 0;
            copy->m_nRow = 0;
            buffer->AppendCell(std::move(copy));
            text = CellTextForm(*c);
        }
    }
    buffer->m_bModified = 1;
    buffer->DropCellsOutside(int(kMaxColumns));
    return text;
}

bool CGridData::PasteFromClipboardGrid()
{
    CGridData* buffer = CopyBuffer();
    // PasteCellsAt walks the buffer's cells while it places cells in this sheet, so the two must
    // differ.
    if (!buffer || buffer == this)
        return false;
    UndoStep step(*this);
    int column, row;
    if (m_bSelection) {
        // The corners are put in order first, so that left and top are the upper left cell, where
        // the paste begins. The size of the selection does not limit what is pasted.
        m_rcSelection = NormalizedSelection();
        if (m_rcSelection.left < 1)
            m_rcSelection.left = 1;
        if (m_rcSelection.top < 1)
            m_rcSelection.top = 1;
        column = m_rcSelection.left;
        row = m_rcSelection.top;
    } else if (CursorValid()) {
        column = m_nCursorColumn;
        row = m_nCursorRow;
    } else {
        // With no place to paste, the marquee still goes and the call counts as done.
        m_rcCopyMarquee.setEmpty();
        return true;
    }
    PasteCellsAt(*buffer, column, row);
    m_bModified = 1;
    m_rcCopyMarquee.setEmpty();
    return true;
}

void CGridData::CopySelectedCellsTo(CGridData& target) const
{
    // Goes by the marks on the cells, so MarkSelectedCells has to run first if the selection has
    // changed. The copies belong to target and keep their old positions; the caller shifts them.
    for (const auto& c : m_cells) {
        if (!c->m_bSelected)
            continue;
        auto copy = std::make_unique<CGridCell>();
        copy->CopyFrom(*c);
        target.AppendCell(std::move(copy));
    }
    target.m_bModified = 1;
}

namespace {

// Writes a copy of source at (column, row): over the cell there, or as a new one.
void placeCopy(CGridData& target, const CGridCell& source, int column, int row)
{
    // CopyFrom brings the source's position along, so the new one has to be written after it in
    // both cases.
    if (CGridCell* existing = target.FindCell(column, row)) {
        existing->CopyFrom(source);
        existing->m_nColumn = column;
        existing->m_nRow = row;
        return;
    }
    auto copy = std::make_unique<CGridCell>();
    copy->CopyFrom(source);
    copy->m_nColumn = column;
    copy->m_nRow = row;
    target.AppendCell(std::move(copy));
}

} // namespace

void CGridData::PasteCellsAt(const CGridData& source, int columnOffset, int rowOffset)
{
    int highestColumn = 0, highestRow = 0;
    int64_t leftOut = 0;
    for (const auto& c : source.m_cells) {
        // Computed in 64 bits so that the sum can be compared with the limits before it is
        // narrowed to an int.
        const int64_t column = int64_t(c->m_nColumn) + columnOffset;
        const int64_t row = int64_t(c->m_nRow) + rowOffset;
        // A paste leaves out the single cells that do not fit and counts them, while MoveCells
        // moves all or none.
        if (column <= 0 || row <= 0 || column > kLastColumn || row > kLastRow) {
            ++leftOut;
            continue;
        }
        placeCopy(*this, *c, int(column), int(row));
        highestColumn = std::max(highestColumn, int(column));
        highestRow = std::max(highestRow, int(row));
    }
    // Cells pasted past the sheet's end would be kept unseen: the sheet grows.
    GrowColumnsFor(highestColumn);
    // Rows count from 0, so a cell in row 20 needs a count of at least 21.
    if (highestRow >= m_nRowCount)
        m_nRowCount = highestRow + 1;
    m_bModified = 1;
    if (leftOut > 0)
        m_strRefusal = QStringLiteral("Left out of the paste: %1 past the sheet's last row (row %2) or column "
                                      "(column %3).")
                           .arg(leftOut == 1 ? QStringLiteral("1 cell") : QStringLiteral("%1 cells").arg(leftOut))
                           .arg(kLastRow)
                           .arg(kLastColumn);
}

void CGridData::PasteShiftedRows(const CGridData& source, int rowOffset)
{
    // Moves the rows only and checks no limits, unlike PasteCellsAt: the caller has to choose an
    // offset that keeps the cells in the sheet.
    for (const auto& c : source.m_cells)
        placeCopy(*this, *c, c->m_nColumn, c->m_nRow + rowOffset);
    m_bModified = 1;
}

void CGridData::PasteShiftedColumns(const CGridData& source, int columnOffset)
{
    int highest = 0;
    for (const auto& c : source.m_cells) {
        placeCopy(*this, *c, c->m_nColumn + columnOffset, c->m_nRow);
        highest = std::max(highest, c->m_nColumn + columnOffset);
    }
    // The highest column is known only after the loop; the sheet then grows so that the shifted
    // cells can be seen.
    GrowColumnsFor(highest);
    m_bModified = 1;
}

// --- word lists ----------------------------------------------------------------

bool CGridData::LabelledListFits(int column, int labelCount) const
{
    // Rows wrap before the last column: the labels and at least one item
    // must lie before it.
    return column >= 1 && int64_t(column) + std::max(0, labelCount) < int64_t(m_nColumnCount) - 1;
}

int CGridData::WriteLabelledList(int column, int row, const QString& labels, const QString& items)
{
    QStringList fields;
    // ParseLine takes its text by a reference it may change, so it gets a copy.
    QString itemText = items;
    CCSVFile::ParseLine(fields, itemText);
    QStringList labelFields;
    if (!labels.isEmpty()) {
        QString labelText = labels;
        CCSVFile::ParseLine(labelFields, labelText);
    }
    // Blank labels are skipped when writing, so they must not count for the room either.
    qsizetype labelCount = 0;
    for (const QString& label : labelFields)
        labelCount += label.trimmed().isEmpty() ? 0 : 1;
    // The returned row tells the outcome: unchanged if nothing was written, else the first row
    // below the list. The count is limited before it is narrowed to an int.
    if (row < 1 || !LabelledListFits(column, int(std::min<qsizetype>(labelCount, m_nColumnCount))))
        return row;   // no room: nothing is written outside the sheet
    if (row >= m_nRowCount)
        m_nRowCount = row + 10;
    int current = column;
    // Writes the labels from the current column on and moves current past them, so the items
    // follow directly. It also runs again after each wrap.
    auto writeLabels = [&](uint32_t background) {
        for (const QString& label : labelFields) {
            const QString t = label.trimmed();
            if (t.isEmpty())
                continue;
            SetCellTextAndColor(current, row, t, background);
            ++current;
        }
    };
    // The first row's labels get a light blue background, those repeated after a wrap a light
    // orange one.
    writeLabels(0xFFE9C5);
    m_bModified = 1;
    for (const QString& item : fields) {
        if (item.isEmpty())
            continue;
        // Rows wrap before the last column: with 10 columns, a start at column 1 and two labels,
        // the items take columns 3 to 8. LabelledListFits has made sure that a place for an item
        // is left after the labels.
        if (current >= m_nColumnCount - 1) {
            current = column;
            ++row;
            if (row >= m_nRowCount)
                m_nRowCount = row + 10;
            writeLabels(0xC5E0FF);
        }
        SetCellTextAndColor(current, row, item.trimmed(), 0xFFFFFF);
        ++current;
    }
    return row + 1;
}

std::pair<int, int> CGridData::GetSelectionColumnTexts(QStringList& list) const
{
    auto textOf = [](const CGridCell* c) {
        // Gauges, checkboxes and missing cells give an empty text.
        return c && c->m_nType == kCellText && !c->m_strText.isEmpty() ? c->m_strText : QString();
    };
    if (m_bSelection) {
        const GridRect s = NormalizedSelection();
        // Only the first data column of the selection is read, however wide it is.
        const int column = std::max(1, s.left);
        const int first = std::max(1, s.top);
        const int last = std::min(s.bottom, GetMaxRow());
        // Each row adds one entry, an empty one included, so entry i of what is added belongs to
        // row first + i. The returned pair is the position of the first entry. The list is added
        // to, not cleared.
        for (int r = first; r <= last; ++r)
            list.append(textOf(FindCell(column, r)));
        return {column, first};
    }
    // (0, 0) is the header corner and means that there is no position.
    if (!CursorValid())
        return {0, 0};
    // For a single cell an empty text adds nothing, but the cursor's position is returned all the
    // same.
    const QString t = textOf(FindCell(m_nCursorColumn, m_nCursorRow));
    if (!t.isEmpty())
        list.append(t);
    return {m_nCursorColumn, m_nCursorRow};
}
