// What the mouse does on a sheet: cursor, selections from cells and headers,
// column resizing, gauge dragging, checkbox toggling and moving or copying
// whole rows and columns by their header band.
#include <algorithm>
#include <cstdlib>

#include "sheets/GridData.h"


namespace {

bool shiftOrCtrl(int modifiers)
{
    return (modifiers & (kModShift | kModCtrl)) != 0;
}

} // namespace

// Column and row become -1 rather than 0, because 0 is a real position: the header row or header
// column.
void CGridData::ResetCursorState()
{
    m_nCursorCellType = 0;
    m_nCursorBorders = 0;
    m_bCursorOnCell = 0;
    m_nCursorAlign = -1;
    m_nCursorColumn = m_nCursorRow = -1;
}

// Fills the cursor fields for a point, from a painted cell if one holds it, otherwise by
// arithmetic on the column edges and the row height. MouseDown, MouseMove and RightMouseDown read
// the cursor right after calling it.
void CGridData::HitTestCell(GridPoint pt, int originX, int originY)
{
    // While the header row is frozen, points in the top strip belong to row 0 whatever the scroll
    // origin, so cells scrolled beneath it must not be hit.
    const bool band = m_bHeaderRowFrozen && pt.y < m_nRowHeight;
    auto holds = [&](const CGridCell& c) {
        return (!band || c.m_nRow == 0) && !c.m_rcScreen.isEmpty() && c.m_rcScreen.contains(pt.x, pt.y);
    };
    // The first cell in list order whose last painted rectangle holds the
    // point (text running into empty neighbours is found this way).
    const CGridCell* hit = nullptr;
    // With a valid list of painted cells only those are tested. The list may name a cell twice and
    // need not follow m_cells, so repeats are dropped and a tie is settled by walking m_cells.
    if (m_drawnValid) {
        std::vector<const CGridCell*> found;
        for (const CGridCell* c : m_drawn)
            if (holds(*c) && std::find(found.begin(), found.end(), c) == found.end())
                found.push_back(c);
        if (found.size() == 1) {
            hit = found.front();
        } else if (found.size() > 1) {
            for (const auto& c : m_cells)
                if (std::find(found.begin(), found.end(), c.get()) != found.end()) {
                    hit = c.get();
                    break;
                }
        }
    } else {
        for (const auto& c : m_cells)
            if (holds(*c)) {
                hit = c.get();
                break;
            }
    }
    if (hit) {
        m_nCursorColumn = hit->m_nColumn;
        m_nCursorRow = hit->m_nRow;
        m_nCursorCellType = hit->m_nType;
        m_nCursorAlign = hit->m_nAlign;
        m_nCursorBorders = int(hit->m_nBorders);
        m_bCursorOnCell = 1;
        return;
    }
    // No painted cell here: the position is still set but marked as off any cell. With row height
    // 20 and originY -40, y = 50 gives row (50 + 40) / 20 = 4; points above or left of the sheet
    // end up at 0.
    const int column = GetColumnAt(pt.x - originX);
    m_nCursorColumn = column < 0 ? 0 : column;
    m_nCursorRow = band ? 0 : std::max(0, (pt.y - originY) / std::max(1, m_nRowHeight));
    m_bCursorOnCell = 0;
    m_nCursorCellType = 0;
    m_nCursorAlign = -1;
    m_nCursorBorders = 0;
}

// Returns the column whose right edge lies near the point in the header row, or -1. It also stores
// the sheet x in m_nLastMouseX, which MouseMove takes as the starting point of a resize.
int CGridData::HitTestColumnBorder(GridPoint pt, int originX, int originY)
{
    m_nLastMouseX = 0;
    if (m_bHeaderRowFrozen && pt.y < m_nRowHeight)
        originY = 0;
    if ((pt.y - originY) / std::max(1, m_nRowHeight) != 0)
        return -1;
    const int x = pt.x - originX;
    m_nLastMouseX = x;
    // The reach is a third of the row height to either side: 7 pixels for a height of 22. Where
    // two edges are in reach, the lower column wins.
    const int reach = m_nRowHeight / 3;
    for (int c = 0; c < m_nColumnCount; ++c) {
        const int right = GetColumnEdge(c, true);
        if (std::abs(right - x) <= reach)
            return c;
    }
    return -1;
}

// Turns a cursor on the header row or column into a selection of whole columns or rows. Left 0
// marks whole rows and top 0 whole columns, so a cursor elsewhere moves such an edge back to 1. It
// reads the cursor, so HitTestCell must come first.
void CGridData::ApplyHeaderRules(int modifiers)
{
    const bool extend = shiftOrCtrl(modifiers);
    GridRect& s = m_rcSelection;
    if (m_nCursorColumn == 0) {
        m_bSelection = 1;
        // Shift or Ctrl keeps the old top as the anchor: with top 5, a press on row header 2 gives
        // 5 to 2, swapped to 2 to 5.
        if (extend) {
            if (s.top <= 0)
                s.top = 1;
            s.right = m_nColumnCount;
            s.bottom = m_nCursorRow;
            s.left = 0;
            if (s.bottom < s.top)
                std::swap(s.top, s.bottom);
        } else {
            s = {0, m_nCursorRow, m_nColumnCount, m_nCursorRow};
        }
    } else if (s.left == 0) {
        s.left = 1;
    }
    if (m_nCursorRow == 0) {
        m_bSelection = 1;
        if (extend) {
            if (s.left <= 0)
                s.left = 1;
            s.top = 0;
        } else {
            s.left = m_nCursorColumn;
            s.top = 0;
        }
        s.right = m_nCursorColumn;
        s.bottom = m_nRowCount;
    } else if (s.top == 0) {
        s.top = 1;
    }
    // The corner passes through both rules above, so the whole sheet is set last, over what they
    // left.
    if (m_nCursorColumn == 0 && m_nCursorRow == 0) {
        s = {0, 0, m_nColumnCount, m_nRowCount};
        m_bSelection = 1;
    }
}

// Decides what a press starts: a column resize, a selection or cursor move, or the dragging of
// whole rows or columns. MouseMove and MouseUp then act on m_nResizeColumn, m_bSelection and
// m_nDragMode as set here.
bool CGridData::MouseDown(GridPoint pt, int originX, int originY, int modifiers)
{
    // Kept before the reset below, since a Shift or Ctrl press without a selection starts one at
    // the old cursor.
    const int oldColumn = m_nCursorColumn, oldRow = m_nCursorRow;
    m_nEditWidth = 0;
    m_nCursorCellType = 0;
    m_nCursorBorders = 0;
    m_bCursorOnCell = 0;
    m_nGrabOffset = 0;
    m_ptLastMouse = pt;
    m_nCursorColumn = m_nCursorRow = -1;
    m_nDropTarget = -1;
    m_nCursorAlign = -1;

    // A press moves the cursor or the selection, neither of which is kept in
    // the file: what it then changes (a width, a drop, a gauge, a checkbox)
    // marks the sheet.
    m_nResizeColumn = HitTestColumnBorder(pt, originX, originY);
    if (m_nResizeColumn >= 0) {
        m_bMouseCaptured = 1;
        return true;
    }
    const bool extend = shiftOrCtrl(modifiers);
    // Shift or Ctrl on the header band extends the selection instead of starting a move; Ctrl asks
    // for a copy only when held at release, in MouseUp.
    if (!m_bSelection || m_rcHeaderBand.isEmpty() || !m_rcHeaderBand.contains(pt.x, pt.y) || extend) {
        m_bMouseCaptured = 1;
        if (!m_bSelection && oldColumn >= 0 && oldRow >= 0 && extend) {
            m_bSelection = 1;
            m_rcSelection.left = oldColumn;
            m_rcSelection.top = oldRow;
        }
        HitTestCell(pt, originX, originY);
        if (m_bSelection) {
            if (extend) {
                m_rcSelection.right = m_nCursorColumn;
                m_rcSelection.bottom = m_nCursorRow;
            } else {
                ClearSelection();
            }
        }
        // Comes after ClearSelection, because a press on a header has to be able to set
        // m_bSelection again.
        ApplyHeaderRules(modifiers);
        if (!m_bSelection)
            return true;
        // A selection and a cursor do not stand together: once cells are selected the cursor is
        // emptied. Without a selection it stays, and MouseMove and MouseUp use it for gauges and
        // checkboxes.
        ResetCursorState();
        return true;
    }
    // A press inside the header band of whole rows or columns: a move begins.
    if (m_rcSelection.left != 0) {
        m_bMouseCaptured = 1;
        if (m_rcSelection.top != 0)
            return true;
        HitTestCell(pt, originX, originY);
        // The distance from the pressed column to the first selected one. Columns 3 to 5 grabbed
        // at 4 give -1, so with the pointer over column 8 the drop target is 7.
        m_nGrabOffset = m_rcSelection.left - m_nCursorColumn;
        m_nDragMode = 1;
    } else if (m_rcSelection.top != 0) {
        m_bMouseCaptured = 1;
        HitTestCell(pt, originX, originY);
        m_nGrabOffset = m_rcSelection.top - m_nCursorRow;
        m_nDragMode = 2;
    } else {
        m_nDragMode = 0;
    }
    ResetCursorState();
    return true;
}

// Without capture it only tracks the column border under the pointer. With capture, the order of
// tests matters: a header drag, then a resize, then a growing selection, then a gauge, and last
// the start of a new selection.
bool CGridData::MouseMove(GridPoint pt, int originX, int originY, int modifiers)
{
    if (!m_bMouseCaptured) {
        const int old = m_nHoverBorderColumn;
        m_nHoverBorderColumn = HitTestColumnBorder(pt, originX, originY);
        return old != m_nHoverBorderColumn;
    }
    if (m_nDragMode == 1 || m_nDragMode == 2) {
        HitTestCell(pt, originX, originY);
        m_nDropTarget = m_nGrabOffset + (m_nDragMode == 2 ? m_nCursorRow : m_nCursorColumn);
        // Row 0 and column 0 are the headers, so nothing can be dropped before 1.
        if (m_nDropTarget <= 0)
            m_nDropTarget = 1;
        m_nCursorColumn = m_nCursorRow = -1;
        m_nCursorAlign = -1;
        m_nCursorBorders = 0;
        m_ptLastMouse = pt;
        return true;
    }
    if (m_nResizeColumn >= 0) {
        const int x = pt.x - originX;
        const int d = x - m_nLastMouseX;
        if (d == 0)
            return true;
        // d is the change since the last move, not since the press. A column with its own entry is
        // changed in place and stays at least one row height wide.
        if (CGridColum* e = FindColumnEntry(m_nResizeColumn)) {
            e->m_nWidth += d;
            if (e->m_nWidth < m_nRowHeight)
                e->m_nWidth = m_nRowHeight;
        } else {
            SetColumnWidth(m_nResizeColumn, GetColumnWidth(m_nResizeColumn) + d);
        }
        m_nLastMouseX = x;
        m_bModified = 1;
        return true;
    }
    if (m_bSelection) {
        // Left and top are the anchor of the drag; right and bottom follow the pointer and may be
        // smaller until MouseUp puts them in order.
        const int prevColumn = m_rcSelection.left, prevRow = m_rcSelection.top;
        HitTestCell(pt, originX, originY);
        GridRect& s = m_rcSelection;
        const int col = m_nCursorColumn, row = m_nCursorRow;
        if (col >= 1 && s.left == 0)
            s.left = 1;
        if (row != 0) {
            if (s.top == 0)
                s.top = 1;
            s.right = col;
            s.bottom = row;
        } else {
            // Over the header row the drag takes whole columns from the anchor column to the
            // pointer; over column 0, below, whole rows from the anchor row.
            s.right = col;
            s.bottom = m_nRowCount;
            s.top = 0;
            s.left = prevColumn;
        }
        if (col == 0) {
            s.right = m_nColumnCount;
            s.bottom = row;
            s.left = 0;
            s.top = prevRow;
        }
        if (col == 0 && row == 0)
            s = {0, 0, m_nColumnCount, m_nRowCount};
        m_nCursorColumn = m_nCursorRow = -1;
        m_nCursorAlign = -1;
        m_nCursorBorders = 0;
        return true;
    }
    const bool extend = shiftOrCtrl(modifiers);
    // With Shift or Ctrl held, a drag that starts on a gauge selects cells instead of changing its
    // value.
    if (m_nCursorCellType == kCellGauge && CursorValid() && !extend) {
        const int oldX = m_ptLastMouse.x;
        m_ptLastMouse = pt;
        if (CursorOnData()) {
            if (CGridCell* c = FindCell(m_nCursorColumn, m_nCursorRow)) {
                const int dx = pt.x - oldX;
                // One pixel is one percent, and alignment 2 counts the other way. From 95, ten
                // pixels to the right give 105, held at 100, or 85 with alignment 2. The sum is
                // 64-bit so that it cannot overflow before the clamp.
                const int64_t v = c->m_nAlign == 2 ? int64_t(c->m_nValue) - dx : int64_t(c->m_nValue) + dx;
                const int value = int(std::clamp<int64_t>(v, 0, 100));
                if (value != c->m_nValue) {
                    c->m_nValue = value;
                    m_bModified = 1;
                }
            }
        }
        return true;
    }
    // m_ptLastMouse still holds the press point here, so slow movement adds up. Up to 5 pixels
    // across and 4 down still count as a click.
    const int dx = pt.x - m_ptLastMouse.x, dy = pt.y - m_ptLastMouse.y;
    if ((std::abs(dx) <= 5 && std::abs(dy) < 5) || !CursorValid())
        return false;
    m_rcSelection = {m_nCursorColumn, m_nCursorRow, m_nCursorColumn, m_nCursorRow};
    m_bSelection = 1;
    // Emptying the cursor also forgets the cell type, so a drag that began on a checkbox does not
    // toggle it on release.
    ResetCursorState();
    return true;
}

// Ends what MouseDown began: drops dragged rows or columns, turns a selection of one cell back
// into a cursor, or toggles a checkbox.
bool CGridData::MouseUp(int modifiers)
{
    m_nResizeColumn = -1;
    m_bMouseCaptured = 0;
    if (m_bSelection) {
        m_rcSelection = NormalizedSelection();
        GridRect& s = m_rcSelection;
        const bool copying = (modifiers & kModCtrl) != 0;
        if ((m_nDragMode == 2 || m_nDragMode == 1) && m_nDropTarget >= 0) {
            const bool rows = m_nDragMode == 2;
            // Dropped where it already stands: leaving before the undo step is made keeps the
            // sheet unmarked and adds nothing to undo. A press without a move has target -1 and
            // does not get here.
            if (m_nDropTarget == (rows ? s.top : s.left)) {
                m_rcCopyMarquee.setEmpty();
                m_nDropTarget = -1;
                m_nDragMode = 0;
                return true;
            }
            // Made before the first change, so that Revert below can take back the removal, the
            // shift and the paste together.
            UndoStep step(*this);
            MarkSelectedCells();
            // The cells are copied out before their rows or columns are removed. Positions become
            // relative to the selection: in rows 4 to 6, a cell of row 5 is stored as row 1.
            CGridData block;
            for (const auto& c : m_cells) {
                if (!c->m_bSelected)
                    continue;
                auto copy = std::make_unique<CGridCell>();
                copy->CopyFrom(*c);
                if (rows)
                    copy->m_nRow -= s.top;
                else
                    copy->m_nColumn -= s.left;
                block.AppendCell(std::move(copy));
            }
            block.m_bModified = 1;
            block.DropCellsOutside(int(kMaxColumns));
            const int drop = m_nDropTarget;
            // s refers to m_rcSelection, which the branches below overwrite, so a refused drop
            // needs this copy to put it back.
            const GridRect before = s;
            bool opened;
            if (rows) {
                if (!copying)
                    RemoveRows(s.top, s.bottom + 1);
                // The target is used as it stands after the removal. Moving rows 4 and 5 to 8
                // removes 4 up to but not including 6, opens 8 up to 10 and selects 8 to 9.
                const int h = s.bottom - s.top;
                s.top = drop;
                s.bottom = drop + h;
                opened = ShiftRows(drop, drop + h + 1);
                if (opened)
                    PasteShiftedRows(block, drop);
            } else {
                if (!copying)
                    RemoveColumns(s.left, s.right + 1);
                const int w = s.right - s.left;
                s.left = drop;
                s.right = drop + w;
                opened = ShiftColumns(drop, drop + w + 1);
                if (opened)
                    PasteShiftedColumns(block, drop);
            }
            // A move or copy that would push cells past the last row or
            // column a sheet holds is taken back whole, and says why.
            const bool beyond = !opened || std::any_of(m_cells.begin(), m_cells.end(), [](const auto& c) {
                return c->m_nRow > kLastRow || c->m_nColumn > kLastColumn;
            });
            if (beyond) {
                step.Revert();
                m_rcSelection = before;
                // A reason that is already set is kept; this general one only fills the gap.
                if (m_strRefusal.isEmpty())
                    m_strRefusal = rows ? QStringLiteral("Nothing was moved: cells would be pushed past the "
                                                         "sheet's last row (row %1).").arg(kLastRow)
                                        : QStringLiteral("Nothing was moved: cells would be pushed past the "
                                                         "sheet's last column (column %1).").arg(kLastColumn);
            } else {
                GrowToShowCells();
                m_bModified = 1;
            }
            MarkSelectedCells();
            m_rcCopyMarquee.setEmpty();
            m_nDragMode = 0;
        } else if (s.left == s.right && s.top == s.bottom) {
            // Read before ClearSelection, as s is the selection itself.
            m_nCursorColumn = s.left;
            m_nCursorRow = s.top;
            ClearSelection();
        }
    } else if (m_nCursorCellType == kCellCheckbox && !shiftOrCtrl(modifiers) && CursorOnData()) {
        if (CGridCell* c = FindCell(m_nCursorColumn, m_nCursorRow)) {
            // 0 or less becomes 1, and each value above 0 becomes 0.
            c->m_nValue = c->m_nValue <= 0 ? 1 : 0;
            m_bModified = 1;
        }
    }
    m_nDragMode = 0;
    return true;
}

// Keeps an existing selection when the press falls inside it or on a header, otherwise drops it
// and puts the cursor under the pointer. Without a selection, a press on a header selects its
// whole row or column through ApplyHeaderRules.
bool CGridData::RightMouseDown(GridPoint pt, int originX, int originY, int modifiers)
{
    if (m_bSelection) {
        // Worked out locally instead of through HitTestCell, which would overwrite the cursor even
        // when the selection stays.
        const int column = GetColumnAt(pt.x - originX);
        const int row = std::max(0, (pt.y - originY) / std::max(1, m_nRowHeight));
        const GridRect s = NormalizedSelection();
        const bool inside = column >= s.left && column <= s.right && row >= s.top && row <= s.bottom;
        if (inside || column <= 0 || row == 0)
            return true;
    }
    m_bSelection = 0;
    m_ptLastMouse = pt;
    m_nCursorColumn = m_nCursorRow = -1;
    m_nDropTarget = -1;
    m_nEditWidth = 0;
    m_nCursorCellType = 0;
    m_nCursorBorders = 0;
    m_bCursorOnCell = 0;
    m_nGrabOffset = 0;
    // No capture, so the moves that follow only track column borders and do not start a selection.
    m_bMouseCaptured = 0;
    m_nCursorAlign = -1;
    HitTestCell(pt, originX, originY);
    ApplyHeaderRules(modifiers);
    return true;
}
