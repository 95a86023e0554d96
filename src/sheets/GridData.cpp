#include "sheets/GridData.h"

#include <algorithm>
#include <climits>

#include "core/Disposal.h"
#include "core/UndoStamps.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"

namespace {

// Smallest cell record: eight int32 fields before and after the selected
// byte, the text's shortest form and the closing byte.
constexpr uint64_t kMinCellRecord = 4 * 11 + 1 + 1 + 1;
constexpr uint64_t kWidthEntryBytes = 8;

int clampToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}

} // namespace

// --- position index ---------------------------------------------------------

void GridCellIndex::clear()
{
    if (m_count == 0)
        return;
    std::fill(m_table.begin(), m_table.end(), Entry{});
    m_count = 0;
}

// The table is kept at most three quarters full: the keys are spread by the
// hash, so a look-up stays within a few neighbouring entries, and a large
// sheet's table takes half the memory a half-full one would.
void GridCellIndex::reserve(size_t cells)
{
    size_t size = 64;
    while (size * 3 < (cells + 1) * 4)
        size *= 2;
    if (size <= m_table.size())
        return;
    tw::LargeVector<Entry> old = std::move(m_table);
    m_table.assign(size, Entry{});
    m_count = 0;
    for (const Entry& e : old)
        if (e.cell)
            emplace(e.key, e.cell);
}

void GridCellIndex::grow()
{
    reserve(std::max<size_t>(m_count + 1, m_table.size()));
}

void GridCellIndex::emplace(uint64_t key, CGridCell* cell)
{
    if ((m_count + 1) * 4 > m_table.size() * 3)
        grow();
    const size_t mask = m_table.size() - 1;
    for (size_t i = slot(key, mask);; i = (i + 1) & mask) {
        Entry& e = m_table[i];
        if (!e.cell) {
            e = {key, cell};
            ++m_count;
            return;
        }
        if (e.key == key)
            return;
    }
}

CGridCell* GridCellIndex::find(uint64_t key) const
{
    if (m_table.empty())
        return nullptr;
    const size_t mask = m_table.size() - 1;
    for (size_t i = slot(key, mask);; i = (i + 1) & mask) {
        const Entry& e = m_table[i];
        if (!e.cell)
            return nullptr;
        if (e.key == key)
            return e.cell;
    }
}

// --- GridCell ---------------------------------------------------------------

void CGridCell::CopyFrom(const CGridCell& other)
{
    m_nRow = other.m_nRow;
    m_nColumn = other.m_nColumn;
    m_nReservedA = other.m_nReservedA;
    m_nReservedB = other.m_nReservedB;
    m_nNumberKind = other.m_nNumberKind;
    m_nType = other.m_nType;
    m_nAlign = other.m_nAlign;
    m_crBack = other.m_crBack;
    m_crText = other.m_crText;
    m_nValue = other.m_nValue;
    m_nBorders = other.m_nBorders;
    m_strText = other.m_strText;
    m_bSelected = other.m_bSelected;
    m_bChanged = true;
    m_rcScreen.setEmpty();
}

void CGridCell::Store(tw::ArchiveWriter& ar)
{
    ar.writeI32(m_nRow);
    ar.writeI32(m_nColumn);
    ar.writeI32(m_nReservedA);
    ar.writeI32(m_nReservedB);
    ar.writeU8(m_bSelected ? 1 : 0);
    ar.writeI32(m_nType);
    ar.writeI32(m_nAlign);
    ar.writeU32(m_crBack);
    ar.writeU32(m_crText);
    ar.writeI32(m_nValue);
    ar.writeU32(m_nBorders);
    ar.writeI32(m_nNumberKind);
    ar.writeString(m_strText);
    ar.writeU8(0);
    m_bChanged = false;
}

void CGridCell::Load(tw::ArchiveReader& ar)
{
    m_nRow = ar.readI32();
    m_nColumn = ar.readI32();
    m_nReservedA = ar.readI32();
    m_nReservedB = ar.readI32();
    m_bSelected = ar.readU8() != 0;
    m_nType = ar.readI32();
    m_nAlign = ar.readI32();
    m_crBack = ar.readU32();
    m_crText = ar.readU32();
    m_nValue = ar.readI32();
    m_nBorders = ar.readU32();
    m_nNumberKind = ar.readI32();
    m_strText = ar.readString();
    ar.readU8();
    m_bChanged = false;
}

// --- life ---------------------------------------------------------------------

CGridData::CGridData()
{
    SetColumnWidth(0, 50);
    m_bModified = 0;   // a new sheet has nothing to save
}

CGridData::~CGridData()
{
    RemoveAll();
}

void CGridData::RemoveAll()
{
    ++m_changes;
    m_drawnValid = false;
    m_cells.clear();
    m_index.clear();
    m_indexValid = true;
    m_undo = {};
    m_hasUndo = false;
    m_undone = false;
    ResetLayout();
}

void CGridData::ResetLayout()
{
    m_widths.clear();
    m_rcCopyMarquee.setEmpty();
    m_rcSelection.setEmpty();
    m_bSelection = 0;
    m_nCursorRow = m_nCursorColumn = -1;
    m_nCursorCellType = 0;
    m_nCursorBorders = 0;
    m_bCursorOnCell = 0;
    m_nCursorAlign = -1;
    m_nRowCount = m_nInitialRowCount;
    m_nColumnCount = kInitialColumnCount;
    m_nZoom = 110;
    m_nDefaultColumnWidth = 100;
    m_nFindRow = m_nFindColumn = 1;
    m_nGridDimming = 30;
}

bool CGridData::IsModified() const
{
    if (m_bModified)
        return true;
    return std::any_of(m_cells.begin(), m_cells.end(), [](const auto& c) { return c->IsChanged(); });
}

void CGridData::ClearModified()
{
    m_bModified = 0;
    for (auto& c : m_cells)
        c->m_bChanged = false;
}

// --- undo ---------------------------------------------------------------------

namespace {

// Whether two cells say the same: every field the file keeps but the
// selected flag (a selection is no change).
bool sameCell(const CGridCell& a, const CGridCell& b)
{
    return a.m_nRow == b.m_nRow && a.m_nColumn == b.m_nColumn && a.m_nReservedA == b.m_nReservedA
           && a.m_nReservedB == b.m_nReservedB && a.m_nNumberKind == b.m_nNumberKind && a.m_nType == b.m_nType
           && a.m_nAlign == b.m_nAlign && a.m_crBack == b.m_crBack && a.m_crText == b.m_crText
           && a.m_nValue == b.m_nValue && a.m_nBorders == b.m_nBorders && a.m_strText == b.m_strText;
}

bool sameWidths(const std::vector<CGridColum>& a, const std::vector<CGridColum>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CGridColum& x, const CGridColum& y) {
        return x.m_nColumn == y.m_nColumn && x.m_nWidth == y.m_nWidth;
    });
}

std::unique_ptr<CGridCell> copyOf(const CGridCell& cell)
{
    auto copy = std::make_unique<CGridCell>();
    copy->CopyFrom(cell);
    return copy;
}

// Frees a state's cells (a large sheet's on the freeing worker).
void dropState(CGridData::UndoState&& state)
{
    if (state.cells.size() > 1024) {
        tw::FreeOnWorker(std::move(state.cells));
        tw::FreeOnWorker(std::move(state.index));
    }
}

} // namespace

CGridData::UndoStep::UndoStep(CGridData& sheet) : m_sheet(&sheet), m_before(sheet.CaptureSheet())
{
    ++sheet.m_changes;
    if (!sheet.m_openStep)
        sheet.m_openStep = this;
}

CGridData::UndoStep::UndoStep(CGridData& sheet, int column, int row)
    : m_sheet(&sheet), m_before(sheet.CaptureCell(column, row))
{
    ++sheet.m_changes;
    if (!sheet.m_openStep)
        sheet.m_openStep = this;
}

void CGridData::UndoStep::Close()
{
    CGridData* sheet = std::exchange(m_sheet, nullptr);
    if (!sheet)
        return;
    sheet->CommitStep(std::move(m_before), this);
    if (sheet->m_openStep == this)
        sheet->m_openStep = nullptr;
}

void CGridData::UndoStep::Revert()
{
    if (!m_sheet)
        return;
    m_sheet->ExchangeWith(m_before);
    Close();
}

CGridData::UndoState CGridData::CaptureSheet() const
{
    std::vector<std::unique_ptr<CGridCell>> cells;
    cells.reserve(m_cells.size());
    for (const auto& c : m_cells)
        cells.push_back(copyOf(*c));
    return StateWithCells(std::move(cells));
}

CGridData::UndoState CGridData::CaptureCell(int column, int row) const
{
    UndoState s;
    s.column = column;
    s.row = row;
    if (const CGridCell* c = FindCell(column, row))
        s.cells.push_back(copyOf(*c));
    return s;
}

CGridData::UndoState CGridData::StateWithCells(std::vector<std::unique_ptr<CGridCell>> cells) const
{
    UndoState s;
    s.whole = true;
    s.cells = std::move(cells);
    s.widths = m_widths;
    s.rowCount = m_nRowCount;
    s.columnCount = m_nColumnCount;
    s.title = m_strTitle;
    s.zoom = m_nZoom;
    s.defaultColumnWidth = m_nDefaultColumnWidth;
    return s;
}

CGridData::UndoState CGridData::TakeCellsAsState()
{
    ClearScreenRects();
    UndoState s = StateWithCells(std::move(m_cells));
    m_cells.clear();
    s.index = std::move(m_index);
    s.indexed = m_indexValid;
    m_index = GridCellIndex();
    m_indexValid = false;
    m_drawn.clear();
    m_drawnValid = true;
    return s;
}

bool CGridData::Matches(const UndoState& state) const
{
    if (!state.whole) {
        const CGridCell* now = FindCell(state.column, state.row);
        if (state.cells.empty())
            return now == nullptr;
        return now && sameCell(*now, *state.cells.front());
    }
    // The size the sheet shows grows by itself as cells are written: only
    // what the writer sees and the file keeps counts.
    if (state.title != m_strTitle || state.zoom != m_nZoom || state.defaultColumnWidth != m_nDefaultColumnWidth
        || state.columnCount != m_nColumnCount || !sameWidths(state.widths, m_widths)
        || state.cells.size() != m_cells.size())
        return false;
    size_t i = 0;
    while (i < m_cells.size() && sameCell(*m_cells[i], *state.cells[i]))
        ++i;
    if (i == m_cells.size())
        return true;
    // The same cells in another order (a command that took cells out and put
    // them back): each position's cell is compared. A sheet holding two cells
    // at one position is taken as changed.
    GridCellIndex before;
    before.reserve(state.cells.size());
    size_t positions = 0;
    for (const auto& c : state.cells) {
        if (before.find(Key(c->m_nColumn, c->m_nRow)))
            return false;   // two cells at one position before
        before.emplace(Key(c->m_nColumn, c->m_nRow), c.get());
        ++positions;
    }
    for (const auto& c : m_cells) {
        const CGridCell* old = before.find(Key(c->m_nColumn, c->m_nRow));
        if (!old || !sameCell(*old, *c) || FindCell(c->m_nColumn, c->m_nRow) != c.get())
            return false;   // a new position, another cell, or two cells at one position now
    }
    return positions == m_cells.size();
}

void CGridData::CommitStep(UndoState before, const UndoStep* by, bool changed)
{
    ++m_changes;
    // Inside another open step, or nothing changed: the undo before it stays.
    if ((m_openStep && m_openStep != by) || (!changed && Matches(before))) {
        dropState(std::move(before));
        return;
    }
    std::swap(m_undo, before);
    dropState(std::move(before));
    m_hasUndo = true;
    m_undone = false;
    m_stepMade = tw::NextUndoStamp();
}

void CGridData::GrowToShowCells()
{
    for (const auto& c : m_cells) {
        if (c->m_nRow >= m_nRowCount)
            m_nRowCount = int(std::min<int64_t>(int64_t(c->m_nRow) + 1, kMaxRows));
        GrowColumnsFor(c->m_nColumn);
    }
}

void CGridData::ExchangeWith(UndoState& state)
{
    ++m_changes;
    if (!state.whole) {
        m_drawnValid = false;
        // The cell as it is now goes into the state.
        std::vector<std::unique_ptr<CGridCell>> now;
        if (const CGridCell* c = FindCell(state.column, state.row))
            now.push_back(copyOf(*c));
        if (!state.cells.empty())
            GetOrCreateCell(state.column, state.row)->CopyFrom(*state.cells.front());
        else
            DeleteCell(state.column, state.row);
        state.cells = std::move(now);
        m_bModified = 1;
        return;
    }
    // The cells change places as they are, each side with its position index
    // when it has one: nothing here walks them. The sheet's drawn cells lose
    // their screen rectangles first, so that neither side holds one (a state
    // never does); the sheet is marked modified as a whole.
    ClearScreenRects();
    std::swap(m_cells, state.cells);
    std::swap(m_index, state.index);
    const bool sheetIndexed = m_indexValid;
    m_indexValid = state.indexed;
    state.indexed = sheetIndexed;
    if (!state.indexed)
        state.index = GridCellIndex();   // a stale index is not kept
    std::swap(m_widths, state.widths);
    std::swap(m_strTitle, state.title);
    std::swap(m_nZoom, state.zoom);
    std::swap(m_nDefaultColumnWidth, state.defaultColumnWidth);
    // The sheet takes back its size (at least what shows every cell).
    std::swap(m_nRowCount, state.rowCount);
    std::swap(m_nColumnCount, state.columnCount);
    if (!state.reordered)
        GrowToShowCells();
    m_bModified = 1;
}

void CGridData::Undo()
{
    if (m_openStep || !m_hasUndo)
        return;
    ExchangeWith(m_undo);
    m_undone = !m_undone;
    (m_undone ? m_stepTakenBack : m_stepMade) = tw::NextUndoStamp();
}

void CGridData::Redo()
{
    if (m_openStep || !HasRedo())
        return;
    ExchangeWith(m_undo);
    m_undone = false;
    m_stepMade = tw::NextUndoStamp();
}

void CGridData::DiscardUndo()
{
    m_drawnValid = false;
    dropState(std::move(m_undo));
    m_undo = {};
    m_hasUndo = false;
    m_undone = false;
}

// --- cells --------------------------------------------------------------------

void CGridData::EnsureIndex() const
{
    if (m_indexValid)
        return;
    m_index.clear();
    // The first cell of a position wins.
    m_index.emplaceAll(m_cells.size(), [this](size_t i) {
        return std::pair(Key(m_cells[i]->m_nColumn, m_cells[i]->m_nRow), m_cells[i].get());
    });
    m_indexValid = true;
}

CGridCell* CGridData::FindCell(int column, int row) const
{
    EnsureIndex();
    return m_index.find(Key(column, row));
}

CGridCell* CGridData::AppendCell(std::unique_ptr<CGridCell> cell)
{
    CGridCell* p = cell.get();
    m_cells.push_back(std::move(cell));
    if (m_indexValid)
        m_index.emplace(Key(p->m_nColumn, p->m_nRow), p);
    return p;
}

CGridCell* CGridData::GetOrCreateCell(int column, int row)
{
    if (CGridCell* c = FindCell(column, row))
        return c;
    auto cell = std::make_unique<CGridCell>();
    cell->m_nColumn = column;
    cell->m_nRow = row;
    return AppendCell(std::move(cell));
}

void CGridData::EraseCellsIf(const std::function<bool(const CGridCell&)>& pred, bool markModified)
{
    const auto it = std::remove_if(m_cells.begin(), m_cells.end(), [&](const auto& c) { return pred(*c); });
    if (it == m_cells.end())
        return;
    m_drawnValid = false;
    m_cells.erase(it, m_cells.end());
    m_indexValid = false;
    if (markModified)
        m_bModified = 1;
}

void CGridData::DeleteCell(int column, int row)
{
    CGridCell* target = FindCell(column, row);
    if (!target)
        return;
    const auto it = std::find_if(m_cells.begin(), m_cells.end(), [&](const auto& c) { return c.get() == target; });
    m_drawnValid = false;
    m_cells.erase(it);
    m_indexValid = false;
    m_bModified = 1;
}

void CGridData::DeleteSelectedCells()
{
    EraseCellsIf([](const CGridCell& c) { return c.m_bSelected; }, true);
}

void CGridData::DropCellsOutside(int lastColumn)
{
    EraseCellsIf(
        [lastColumn](const CGridCell& c) {
            return c.m_nColumn < 0 || c.m_nColumn > lastColumn || c.m_nRow < 0 || c.m_nRow > kLastRow;
        },
        true);
}

QString CGridData::GetCellTextAndRect(int column, int row, int originX, int originY, GridRect& rect) const
{
    if (const CGridCell* c = FindCell(column, row)) {
        rect = c->m_rcScreen;
        return c->m_strText;
    }
    const auto [left, right] = GetColumnSpan(column);
    rect = {left + originX, row * m_nRowHeight + originY, right + originX, (row + 1) * m_nRowHeight + originY};
    return {};
}

int CGridData::GetMaxRow() const
{
    int r = 0;
    for (const auto& c : m_cells)
        r = std::max(r, c->m_nRow);
    return r;
}

int CGridData::GetMaxColumn() const
{
    int col = 0;
    for (const auto& c : m_cells)
        col = std::max(col, c->m_nColumn);
    return col;
}

void CGridData::GrowColumnsFor(int column)
{
    // A cell pushed past the last column would be saved unseen and could share
    // its position with another: the sheet grows to show it instead.
    if (column >= m_nColumnCount)
        m_nColumnCount = int(std::min<int64_t>(int64_t(column) + 1, kMaxColumns));
}

// --- selection ------------------------------------------------------------------

GridRect CGridData::NormalizedSelection() const
{
    GridRect s = m_rcSelection;
    if (s.left > s.right)
        std::swap(s.left, s.right);
    if (s.top > s.bottom)
        std::swap(s.top, s.bottom);
    return s;
}

void CGridData::MarkSelectedCells()
{
    if (!m_bSelection)
        return;
    const GridRect s = NormalizedSelection();
    for (auto& c : m_cells)
        c->m_bSelected = c->m_nColumn >= s.left && c->m_nColumn <= s.right && c->m_nRow >= s.top
                         && c->m_nRow <= s.bottom;
}

void CGridData::ClearSelection()
{
    for (auto& c : m_cells)
        c->m_bSelected = false;
    m_rcSelection.setEmpty();
    m_bSelection = 0;
}

int CGridData::GetLastUsedRow() const
{
    const GridRect s = NormalizedSelection();
    int best = 0;
    bool found = false;
    for (const auto& c : m_cells) {
        if (c->m_nColumn >= s.left && c->m_nColumn <= s.right && c->m_nRow >= s.top && c->m_nRow <= s.bottom) {
            best = found ? std::max(best, c->m_nRow) : c->m_nRow;
            found = true;
        }
    }
    return found ? best + 1 : 1;
}

std::pair<int, int> CGridData::SelectionRows(bool raiseToOne) const
{
    const GridRect s = NormalizedSelection();
    int first = s.top;
    if (raiseToOne && first < 1)
        first = 1;
    int last = s.bottom;
    if (m_rcSelection.top == 0)
        last = GetLastUsedRow() - 1;
    return {first, last};
}

// --- column geometry --------------------------------------------------------------

CGridColum* CGridData::FindColumnEntry(int column)
{
    for (CGridColum& e : m_widths)
        if (e.m_nColumn == column)
            return &e;
    return nullptr;
}

int CGridData::GetColumnWidth(int column) const
{
    for (const CGridColum& e : m_widths)
        if (e.m_nColumn == column)
            return e.m_nWidth;
    return column == 0 ? m_nHeaderColumnWidth : m_nDefaultColumnWidth;
}

int CGridData::GetColumnEdge(int column, bool right) const
{
    const int count = std::max(0, m_nColumnCount);
    const int end = column >= count ? count : std::max(0, column) + (right ? 1 : 0);
    int64_t x = 0;
    for (int c = 0; c < end; ++c)
        x += GetColumnWidth(c);
    return clampToInt(x);
}

std::pair<int, int> CGridData::GetColumnSpan(int column) const
{
    if (column < 0 || column >= m_nColumnCount)
        return {0, 0};
    const int left = GetColumnEdge(column, false);
    return {left, clampToInt(int64_t(left) + GetColumnWidth(column))};
}

int CGridData::GetColumnAt(int x) const
{
    int64_t left = 0;
    for (int c = 0; c < m_nColumnCount; ++c) {
        const int64_t right = left + GetColumnWidth(c);
        if (left <= x && x <= right)
            return c;
        left = right;
    }
    return -1;
}

void CGridData::SetColumnWidth(int column, int width)
{
    if (CGridColum* e = FindColumnEntry(column)) {
        e->m_nWidth = width;
    } else {
        m_widths.push_back({std::max(width, m_nRowHeight), column});
        std::stable_sort(m_widths.begin(), m_widths.end(),
                         [](const CGridColum& a, const CGridColum& b) { return a.m_nColumn < b.m_nColumn; });
    }
    m_bModified = 1;
}

// --- storage ------------------------------------------------------------------

void CGridData::Serialize(tw::ArchiveWriter& ar)
{
    ar.writeI32(kMagic);
    ar.writeString(m_strTitle);
    // A sheet grown past the largest size a file holds is stored at that size
    // (its cells never lie beyond it), so that it opens again.
    ar.writeI32(int32_t(std::clamp<int64_t>(m_nRowCount, 0, kMaxRows)));
    ar.writeI32(m_nColumnCount);
    ar.writeI32(m_bSelection);
    ar.writeI32(m_rcSelection.left);
    ar.writeI32(m_rcSelection.right);
    ar.writeI32(m_rcSelection.top);
    ar.writeI32(m_rcSelection.bottom);
    ar.writeI32(m_nZoom);
    ar.writeI32(int32_t(m_cells.size()));
    for (auto& c : m_cells)
        c->Store(ar);
    ar.writeI32(int32_t(m_widths.size()));
    for (const CGridColum& e : m_widths) {
        ar.writeI32(e.m_nColumn);
        ar.writeI32(e.m_nWidth);
    }
    ar.writeU8(0);
    m_bModified = 0;
}

void CGridData::Serialize(tw::ArchiveReader& ar)
{
    RemoveAll();
    if (ar.readI32() != kMagic)
        return;
    m_strTitle = ar.readString();
    const int32_t rows = ar.readI32();
    const int32_t columns = ar.readI32();
    if (rows < 0 || rows > kMaxRows || columns < 1 || columns > kMaxColumns)
        throw tw::ArchiveError("the sheet's size is damaged");
    m_nRowCount = rows;
    m_nColumnCount = columns;
    m_bSelection = ar.readI32();
    m_rcSelection.left = ar.readI32();
    m_rcSelection.right = ar.readI32();
    m_rcSelection.top = ar.readI32();
    m_rcSelection.bottom = ar.readI32();
    m_nZoom = ar.readI32();
    // A selection outside the sheet (a damaged body) would make the commands
    // visit billions of positions: it is kept within the sheet.
    auto within = [](int v, int high) { return std::clamp(v, 0, high); };
    m_rcSelection.left = within(m_rcSelection.left, m_nColumnCount + 1);
    m_rcSelection.right = within(m_rcSelection.right, m_nColumnCount + 1);
    m_rcSelection.top = within(m_rcSelection.top, m_nRowCount);
    m_rcSelection.bottom = within(m_rcSelection.bottom, m_nRowCount);
    m_nDefaultColumnWidth = std::max(50, int(std::clamp(m_nZoom / 110.0 * 100.0, -1e9, 1e9)));

    const int32_t n = ar.readI32();
    if (n < 0)
        throw tw::ArchiveError("the cell count is damaged");
    ar.checkCount(uint64_t(n), kMinCellRecord);
    m_cells.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        auto cell = std::make_unique<CGridCell>();
        cell->Load(ar);
        if (cell->m_nRow > m_nRowCount) {
            const int64_t grown = int64_t(cell->m_nRow) + 10;
            if (grown > kMaxRows)
                throw tw::ArchiveError("a cell lies beyond the sheet's last row");
            m_nRowCount = int(grown);
        }
        AppendCell(std::move(cell));
    }

    const int32_t m = ar.readI32();
    if (m < 0)
        throw tw::ArchiveError("the column count is damaged");
    ar.checkCount(uint64_t(m), kWidthEntryBytes);
    for (int32_t i = 0; i < m; ++i) {
        const int32_t column = ar.readI32();
        const int32_t width = ar.readI32();
        if (column >= 500)
            continue;
        if (CGridColum* e = FindColumnEntry(column))
            e->m_nWidth = width;
        else
            m_widths.push_back({std::max(width, int32_t(m_nRowHeight)), column});
    }
    ar.readU8();
    m_bModified = 0;
}

bool CGridData::LoadFromFile(const QString& path)
{
    std::string bytes;
    if (!tw::readWholeFile(path, bytes))
        return false;
    try {
        tw::ArchiveReader ar(bytes);
        Serialize(ar);
    } catch (const tw::ArchiveError&) {
        // A damaged body keeps what was read until then.
    }
    return true;
}

std::unique_ptr<CGridData> CGridData::ReadBody(std::string_view bytes, int initialRowCount, QString* reason)
{
    auto loaded = std::make_unique<CGridData>();
    loaded->m_nInitialRowCount = initialRowCount;
    try {
        tw::ArchiveReader ar(bytes);
        if (ar.readI32() != kMagic) {
            if (reason)
                *reason = QStringLiteral("The file is not a wordsheet.");
            return nullptr;
        }
        ar.seek(0);
        loaded->Serialize(ar);
    } catch (const tw::ArchiveError& e) {
        if (reason)
            *reason = QStringLiteral("The wordsheet is damaged (%1).").arg(QString::fromUtf8(e.what()));
        return nullptr;
    }
    return loaded;
}

bool CGridData::ReplaceFromBody(std::string_view bytes, QString* reason)
{
    const std::unique_ptr<CGridData> loaded = ReadBody(bytes, m_nInitialRowCount, reason);
    if (!loaded)
        return false;
    TakeSheet(*loaded);
    return true;
}

void CGridData::TakeSheet(CGridData& loaded)
{
    // What the sheet held becomes its undo step, with its widths, size,
    // title, zoom and default column width.
    UndoState before = TakeCellsAsState();
    ResetLayout();
    m_strTitle = loaded.m_strTitle;
    m_nRowCount = loaded.m_nRowCount;
    m_nColumnCount = loaded.m_nColumnCount;
    m_bSelection = loaded.m_bSelection;
    m_rcSelection = loaded.m_rcSelection;
    m_nZoom = loaded.m_nZoom;
    m_nDefaultColumnWidth = loaded.m_nDefaultColumnWidth;
    m_cells.swap(loaded.m_cells);
    m_widths.swap(loaded.m_widths);
    m_indexValid = false;
    m_bModified = 1;
    CommitStep(std::move(before), nullptr);
}
