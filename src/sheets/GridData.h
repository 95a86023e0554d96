#pragma once
// The wordsheet model: a sparse sheet of cells with a header row and a header
// column, column widths, a cursor, a rectangular selection, one undo snapshot
// and a modified state. The wordsheet document stores it as the whole ".xbl"
// body; character and place sheets embed one; the grid control draws and edits
// the model it is bound to. No windows; window thread only.
//
// Cells keep their creation order (the order of the file) and are found
// through a position index, so look-ups stay fast on large imports.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "assistants/LargeArray.h"
#include "imaging/ISImageEx.h"
#include "sheets/GridCell.h"

class QPainter;

namespace tw { class ArchiveReader; class ArchiveWriter; }

// Keyboard state handed to the mouse operations.
enum GridModifier : int { kModNone = 0, kModShift = 1, kModCtrl = 2 };

struct GridPoint {
    int x = 0, y = 0;
    friend constexpr bool operator==(const GridPoint&, const GridPoint&) = default;
};

// The position index of a sheet: an open-addressing table from a position
// key to the first cell at that position (no allocation per cell). A large
// sheet's table is mapped in 2 MB pages where the system offers them.
class GridCellIndex {
public:
    void clear();
    void reserve(size_t cells);
    // Keeps the value already there (the first cell of a position wins).
    void emplace(uint64_t key, CGridCell* cell);
    CGridCell* find(uint64_t key) const;
    // Emplaces the n pairs (key, cell) that at(i) gives, in order. The table
    // is far larger than the caches: each entry is fetched a few pairs ahead
    // of its turn, so that its wait overlaps the others' instead of adding up.
    template <class At>
    void emplaceAll(size_t n, At&& at)
    {
        reserve(m_count + n);
        constexpr size_t kAhead = 16;
        std::pair<uint64_t, CGridCell*> ahead[kAhead];
        const size_t mask = m_table.size() - 1;
        for (size_t i = 0; i < n + kAhead; ++i) {
            if (i >= kAhead)
                emplace(ahead[i % kAhead].first, ahead[i % kAhead].second);
            if (i < n) {
                ahead[i % kAhead] = at(i);
                __builtin_prefetch(&m_table[slot(ahead[i % kAhead].first, mask)], 1);
            }
        }
    }

private:
    static size_t slot(uint64_t key, size_t mask)
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return size_t(key) & mask;
    }
    void grow();
    struct Entry {
        uint64_t key = 0;
        CGridCell* cell = nullptr;
    };
    tw::LargeVector<Entry> m_table;
    size_t m_count = 0;
};

class CGridData {
public:
    static constexpr int32_t kMagic = 42345;
    static constexpr int kImportRowLimit = 30000;
    // Counts a body may carry; beyond them the body is damaged.
    static constexpr int64_t kMaxRows = 1'000'000;
    static constexpr int64_t kMaxColumns = 1'000;
    // The last row a cell may take and the file still loads (the sheet shows
    // one row past its last cell).
    static constexpr int kLastRow = int(kMaxRows) - 1;
    // The last column a cell may take and the sheet still show it.
    static constexpr int kLastColumn = int(kMaxColumns) - 1;
    // A range text beyond this many positions is taken over the used cells only
    // (every row of the largest sheet at its usual width fits).
    static constexpr int64_t kMaxRangePositions = kMaxRows * 27;

    CGridData();
    ~CGridData();
    CGridData(const CGridData&) = delete;
    CGridData& operator=(const CGridData&) = delete;

    // --- life --------------------------------------------------------------
    // Frees every cell and the undo snapshot and resets the sheet to an empty
    // 101 x 27 one; keeps the title and the modified flag.
    void RemoveAll();
    bool IsModified() const;
    void SetModified(bool on = true) { m_bModified = on ? 1 : 0; }
    // Clears the modified flag and every cell's changed flag.
    void ClearModified();

    // --- undo ----------------------------------------------------------------
    // What one undo step holds: the whole sheet as it was (its cells, column
    // widths, size, title, zoom and default column width), or one cell as it
    // was (or its absence).
    struct UndoState {
        bool whole = false;
        std::vector<std::unique_ptr<CGridCell>> cells;   // one cell: the cell, or none
        std::vector<CGridColum> widths;
        int rowCount = 0, columnCount = 0;
        QString title;
        int zoom = 0, defaultColumnWidth = 0;
        int column = 0, row = 0;                        // one cell: its position
        // The whole sheet's position index of these cells, when it went with
        // them (indexed): the exchange of a large sheet then builds none.
        GridCellIndex index;
        bool indexed = false;
        // The sheet's own cells at other rows (a sort's step): the size that
        // shows one side shows the other.
        bool reordered = false;
    };
    // The one way a command takes the sheet's undo step: it opens a step
    // before it changes anything, and the step closes when the command ends
    // (or the step goes out of scope). The sheet keeps it as its undo only
    // when the command changed something; a command that changed nothing
    // leaves the step before it. A step opened while another is open (a
    // crawl that writes as its answers come) becomes part of that one, and
    // Undo waits until the open step closes.
    class UndoStep {
    public:
        // A step over the whole sheet.
        explicit UndoStep(CGridData& sheet);
        // A step over one cell (an edit of that cell).
        UndoStep(CGridData& sheet, int column, int row);
        ~UndoStep() { Close(); }
        UndoStep(const UndoStep&) = delete;
        UndoStep& operator=(const UndoStep&) = delete;
        // Ends the step now.
        void Close();
        // Puts the sheet back as it was when the step opened and ends the
        // step: nothing changed, so the step before it stays.
        void Revert();

    private:
        CGridData* m_sheet = nullptr;
        UndoState m_before;
    };
    // Exchanges the sheet (or the cell of a one-cell step) with the undo step
    // (a second call redoes). Waits (does nothing) while a step is open. A
    // whole sheet changes places with the step's cells as they are, with
    // their position indexes: no cell is walked or copied.
    void Undo();
    // Brings back what the last Undo took back; nothing when the last step
    // was not undone (or a second Undo brought it back already).
    void Redo();
    void DiscardUndo();
    bool HasUndo() const { return m_hasUndo; }
    bool HasRedo() const { return m_hasUndo && m_undone; }
    // When the step Undo would take back was made (or made again), and when
    // the step Redo would make again was taken back (tw::NextUndoStamp; 0:
    // there is none): a form whose sheet is one of its parts takes back the
    // step made last among them.
    uint64_t UndoStamp() const { return m_hasUndo && !m_undone ? m_stepMade : 0; }
    uint64_t RedoStamp() const { return HasRedo() ? m_stepTakenBack : 0; }
    // A step is open: Undo waits until it closes.
    bool UndoWaits() const { return m_openStep != nullptr; }
    // Whether the sheet is as the state holds it (the "changed anything?"
    // check every step goes through before it is kept).
    bool Matches(const UndoState& state) const;

    // --- cells -------------------------------------------------------------
    int GetCellCount() const { return int(m_cells.size()); }
    // No cell at all, headers included: nothing a replacement could lose.
    bool IsEmpty() const { return m_cells.empty(); }
    CGridCell* GetCellAt(int index) const { return m_cells[size_t(index)].get(); }
    CGridCell* FindCell(int column, int row) const;
    CGridCell* GetOrCreateCell(int column, int row);
    // Appends a cell as it is (the loaders and pastes use it).
    CGridCell* AppendCell(std::unique_ptr<CGridCell> cell);
    void DeleteCell(int column, int row);
    void DeleteSelectedCells();
    // Drops the cells past the column and past the last row a sheet holds.
    void DropCellsOutside(int lastColumn);
    QString GetCellTextAndRect(int column, int row, int originX, int originY, GridRect& rect) const;
    // Call after changing cells' positions directly.
    void PositionsChanged() { m_indexValid = false; }
    // A position the editing commands may write: a data row and a column
    // the sheet shows (a whole-row selection reaches one column past them).
    bool IsDataCell(int column, int row) const
    {
        return row >= 1 && row <= kLastRow && column >= 1 && column < m_nColumnCount;
    }
    // Highest row and column of any cell (0 when none).
    int GetMaxRow() const;
    int GetMaxColumn() const;

    // --- selection ------------------------------------------------------------
    void MarkSelectedCells();
    void ClearSelection();
    int GetLastUsedRow() const;
    // The selection with the smaller column and row first.
    GridRect NormalizedSelection() const;

    // --- column geometry -------------------------------------------------------
    int GetColumnWidth(int column) const;
    int GetColumnEdge(int column, bool right) const;
    std::pair<int, int> GetColumnSpan(int column) const;
    int GetColumnAt(int x) const;
    void SetColumnWidth(int column, int width);
    // The width entry of a column, or null.
    CGridColum* FindColumnEntry(int column);
    const std::vector<CGridColum>& ColumnWidths() const { return m_widths; }

    // --- storage -------------------------------------------------------------
    // The ".xbl" body. Loading throws tw::ArchiveError on short or damaged input
    // (the cells read until then stay); a wrong magic leaves an empty sheet.
    void Serialize(tw::ArchiveWriter& ar);
    void Serialize(tw::ArchiveReader& ar);
    // False when the file cannot be read; a damaged body keeps what was read.
    bool LoadFromFile(const QString& path);
    // Replaces the sheet by a ".xbl" body read whole into a sheet of its own.
    // Another kind of file, or a short or damaged body, leaves this sheet, its
    // undo and its selection untouched: false with the reason in *reason.
    // On success the sheet is marked modified and one Undo brings back what
    // it held.
    bool ReplaceFromBody(std::string_view bytes, QString* reason);
    // The same in two steps, so that the caller can ask before replacing:
    // ReadBody reads the body into a sheet of its own (null with the reason
    // when it does not load), TakeSheet puts that sheet in place of this one.
    static std::unique_ptr<CGridData> ReadBody(std::string_view bytes, int initialRowCount, QString* reason);
    void TakeSheet(CGridData& loaded);

    // --- writing text (GridEditing.cpp) ------------------------------------
    void SetHeaderText(int column, int row, const QString& text);
    void SetCellText(int column, int row, const QString& text);
    void SetCellTextAndColor(int column, int row, const QString& text, uint32_t background);
    void InsertTextAtCursor(const QString& text, int mode);
    // 1 whole number, 2 decimal, 0 plain text.
    static int DetectNumberKind(const QString& text);
    // Puts the text an open editor holds into a cell or header, touching
    // neither the modified state nor the undo, and returns what puts the cell
    // back as it was (called before anything else changes the sheet); empty
    // when the cell already holds the text.
    std::function<void()> PutTextForCopy(int column, int row, const QString& text);

    // --- types, colours and borders --------------------------------------------
    void SetGaugeOnSelection(uint32_t color, int percent);
    void SetGauge(int column, int row, uint32_t color, int percent);
    void SetCheckbox(int column, int row, uint32_t color);
    void SetColorOnSelection(uint32_t color);
    void SetCellColor(int column, int row, uint32_t color);
    static int Luma(uint32_t color);
    void SetCellBorder(int column, int row, int type, bool on);
    void SetBordersAroundSelection();

    // --- rows, columns and cells ------------------------------------------------
    // Moves the cells that `moves` picks by (columns, rows): the one way
    // commands move cells. A cell never goes past the sheet's last row or
    // column: when one would, nothing moves, the reason is kept for
    // TakeRefusal and false is returned. The sheet grows to show every cell.
    bool MoveCells(const std::function<bool(const CGridCell&)>& moves, int columns, int rows);
    // Why the last command moved no cells, or which cells a paste left out
    // ("" when none), once: the grid control shows it.
    QString TakeRefusal();
    // False (nothing moved) when cells would pass the sheet's edge.
    bool ShiftRows(int from, int to);
    bool ShiftColumns(int from, int to);
    void RemoveRows(int first, int end);
    void RemoveColumns(int first, int end);
    void InsertCells();
    void DeleteCells();

    // --- sorting, summing, finding -------------------------------------------
    void SortByColumn(bool ascending);
    // The same sort in three steps, for a sheet too large to sort while the
    // window waits: PrepareSort on the window thread (null when the selection
    // is no whole column), ComputeSort on any thread while nobody changes the
    // sheet (the rows' new order, the sorted sheet's cells and its position
    // index; false when stop() said so, and nothing changed), ApplySort on the
    // window thread, which only puts those in place: the cells the sheet held
    // become the undo step as they are. A sheet that changed after
    // PrepareSort (a cell written while the worker sorted) is not sorted from
    // what the worker read: ApplySort changes nothing and returns false, and
    // the caller sorts the sheet as it is now.
    struct SortJob;
    std::unique_ptr<SortJob> PrepareSort(bool ascending);
    static bool ComputeSort(SortJob& job, const std::function<bool()>& stop);
    bool ApplySort(SortJob& job);
    void SumColumn(int column, int row);
    GridRect FindNext(const QString& text, bool ignoreCase);
    void ReplaceInSelection(const QString& findText, const QString& replaceText, bool caseSensitive,
                            bool deleteWhenNoMatch, bool colorWhenMatch, uint32_t color, bool endOfWord);

    // --- grid clipboard -------------------------------------------------------
    // The process-wide copy buffer every sheet copies into and pastes from.
    static CGridData* CopyBuffer();
    QString CopyToClipboardGrid();
    bool PasteFromClipboardGrid();
    void CopySelectedCellsTo(CGridData& target) const;
    void PasteCellsAt(const CGridData& source, int columnOffset, int rowOffset);
    void PasteShiftedRows(const CGridData& source, int rowOffset);
    void PasteShiftedColumns(const CGridData& source, int columnOffset);

    // --- word lists ------------------------------------------------------------
    // Writes the labels (one CSV line), then the items (another), from column
    // on in row, starting a new row with the labels again before the last
    // column; the row after the list. Writes nothing and returns row when the
    // labels and one item do not fit before the last column (LabelledListFits).
    int WriteLabelledList(int column, int row, const QString& labels, const QString& items);
    bool LabelledListFits(int column, int labelCount) const;
    std::pair<int, int> GetSelectionColumnTexts(QStringList& list) const;

    // --- text and CSV (GridText.cpp) ---------------------------------------
    // A text cell's text, a gauge "%d%", a checkbox "[TRUE]" / "[FALSE]".
    static QString CellTextForm(const CGridCell& cell);
    // Writes a field read from text into a cell: checkbox and gauge forms become
    // those cells, everything else stays text.
    static void ReadBackField(CGridCell& cell, const QString& field);
    QString GetAllText() const;
    QString GetRangeText() const;
    QString GetSelectedText();
    // One undo step. Returns what the sheet could not take, in words ("" when
    // it took everything).
    QString PasteText(const QString& text);
    // False when the file cannot be read (the sheet unchanged) or is damaged
    // (the rows read so far stay).
    bool ImportCsv(const QString& path);
    // The same in two steps: ReadCsv on any thread reads the file into cells
    // of its own (progress gets the bytes read of all; returning false
    // stops the reading and leaves nothing to take), TakeCsv on the window
    // thread puts them in place of the sheet's cells and answers as ImportCsv.
    // What the sheet held before becomes its undo: one Undo brings it back.
    struct CsvImport;
    static std::unique_ptr<CsvImport> ReadCsv(const QString& path,
                                              const std::function<bool(int64_t done, int64_t total)>& progress);
    bool TakeCsv(CsvImport& import);
    // What an import could not take, in words ("" when it took everything).
    static QString CsvLeftOutText(const CsvImport& import);
    static QString LeftOutText(int columns, int lastColumn, int64_t rows, int lastRow);
    bool ExportCsv(const QString& path) const;

    // --- mouse (GridMouse.cpp) -----------------------------------------------
    void HitTestCell(GridPoint pt, int originX, int originY);
    int HitTestColumnBorder(GridPoint pt, int originX, int originY);
    bool MouseDown(GridPoint pt, int originX, int originY, int modifiers);
    bool MouseMove(GridPoint pt, int originX, int originY, int modifiers);
    bool MouseUp(int modifiers);
    bool RightMouseDown(GridPoint pt, int originX, int originY, int modifiers);
    bool CursorValid() const { return m_nCursorRow >= 0 && m_nCursorColumn >= 0; }
    bool CursorOnData() const { return m_nCursorRow >= 1 && m_nCursorColumn >= 1; }

    // --- drawing (GridDrawing.cpp) --------------------------------------------
    void DrawCell(QPainter& dc, int column, int row, const GridRect& rect);
    void DrawSelectionOverlay(QPainter& dc, int originX, int originY, const GridRect& client, bool ctrlHeld);
    void TintCheckImage(uint32_t background, uint32_t foreground);
    int GetOverflowWidth(int column, int row, int needed) const;
    void ClearScreenRects();
    // Records a cell whose screen rectangle a painter set.
    void NoteDrawn(CGridCell* cell) { if (m_drawnValid) m_drawn.push_back(cell); }
    // Whether no cell was freed or put in since the screen rectangles were
    // last set, and how many changes the sheet has seen (m_changes): a window
    // that painted at these lays its cells out again before it finds a cell
    // by its rectangle.
    bool DrawnCellsKnown() const { return m_drawnValid; }
    uint64_t Changes() const { return m_changes; }

    // --- fields --------------------------------------------------------------
    int m_nRowHeight = 18;
    int m_nDefaultColumnWidth = 100;
    int m_nHeaderColumnWidth = 50;
    int m_nInitialRowCount = 101;
    int m_nRowCount = 101;
    int m_nColumnCount = 27;
    QString m_strTitle;
    int m_nZoom = 110;
    int m_nFindRow = 1, m_nFindColumn = 1;
    int m_bCursorOnCell = 0;
    int m_nEditWidth = 0;
    int m_nCursorCellType = 0;
    int m_nCursorRow = -1, m_nCursorColumn = -1;
    int m_nCursorAlign = -1;
    int m_nCursorBorders = 0;
    int m_nLastMouseX = 0;
    int m_nGridDimming = 30;
    CISImageEx m_checkImage;
    uint32_t m_crTintBack = 0, m_crTintFore = 0;
    CISImageEx m_tintedCheckImage;
    GridRect m_rcCursorCell;
    uint32_t m_crSelection = 0xFFDDC5;
    uint32_t m_crHeader = 0xFAF9F8;
    uint32_t m_crSelectedHeader = 0xF5C5A1;
    uint32_t m_crEmptyCell = 0xFFFFFF;
    // Selection: left = anchor column, top = anchor row, right = end column,
    // bottom = end row; not normalised.
    GridRect m_rcSelection;
    int m_bSelection = 0;
    GridRect m_rcCopyMarquee;
    GridPoint m_ptLastMouse;
    int m_nHoverBorderColumn = -1;
    int m_nResizeColumn = -1;
    int m_bMouseCaptured = 0;
    int m_bModified = 0;
    GridRect m_rcHeaderBand;
    GridRect m_rcSelectionFrame;
    QString m_strRefusal;
    int m_nDragMode = 0;          // 0 none, 1 moving columns, 2 moving rows
    int m_nGrabOffset = 0;
    int m_nDropTarget = -1;
    CGridCell m_emptyCell;
    int m_bHeaderRowFrozen = 1;

    // The work of PrepareSort / ComputeSort / ApplySort.
    struct SortJob {
        bool ascending = true;
        int sortColumn = 1;
        int last = 0;              // the last row sorted (the highest row); below 2 nothing moves
        int lastColumn = 0;        // cells beyond it keep their rows
        GridRect selection;        // normalised: the cells it covers at their old places are marked
        std::vector<const CGridCell*> cells;   // the sheet's cells in their order
        const GridCellIndex* sheetIndex = nullptr;
        std::vector<int> newRow;   // index = old row
        std::vector<size_t> order; // the cells' new order (indexes into cells)
        // The sorted sheet's cells (copies, at their new rows and marked by
        // the selection) in their new order, and its position index.
        std::vector<std::unique_ptr<CGridCell>> sorted;
        bool moved = false;        // a cell's row changed
        GridCellIndex index;
        uint64_t changes = 0;      // the sheet's change count when it was prepared
    };
    // What ReadCsv read.
    struct CsvImport {
        bool readable = false;     // the file could be opened
        bool complete = false;     // read to its end
        bool stopped = false;      // progress said stop: nothing to take
        int rows = 0;              // the row after the last one read (complete files)
        int columnsLeftOut = 0;    // columns past the sheet's last one that held a value
        int64_t rowsLeftOut = 0;   // rows past the import's last row that held a value
        std::vector<std::unique_ptr<CGridCell>> cells;
        GridCellIndex index;
    };
    // The columns of a new or emptied sheet.
    static constexpr int kInitialColumnCount = 27;

private:
    void EnsureIndex() const;
    static uint64_t Key(int column, int row)
    {
        return (uint64_t(uint32_t(column)) << 32) | uint32_t(row);
    }
    void GrowColumnsFor(int column);
    // Empties the widths, the selection, the cursor and the find position and
    // gives the sheet the size, zoom and column width of a new one.
    void ResetLayout();
    void ApplyHeaderRules(int modifiers);
    void ResetCursorState();
    void EraseCellsIf(const std::function<bool(const CGridCell&)>& pred, bool markModified);
    // The sheet as it is, for an undo step; the cells are copied.
    UndoState CaptureSheet() const;
    UndoState CaptureCell(int column, int row) const;
    // The sheet's state with the given cells in place of its own (which a
    // replacing command has already taken away).
    UndoState StateWithCells(std::vector<std::unique_ptr<CGridCell>> cells) const;
    // The sheet's state with its own cells taken out as they are (no copy),
    // with their position index, for a command that replaces every cell: the
    // sheet is left without cells. An undo state never holds a cell with a
    // screen rectangle: the drawn cells' rectangles are emptied here.
    UndoState TakeCellsAsState();
    // Ends a step: the state becomes the sheet's undo when the sheet no
    // longer matches it and no other step is open; otherwise it goes, and
    // the undo before it stays.
    // A command that knows it changed the sheet says so (changed): the
    // sheet is then not compared with the state.
    void CommitStep(UndoState before, const UndoStep* by, bool changed = false);
    // Puts a state in place of the sheet (or its cell) and keeps what was
    // there in the state.
    void ExchangeWith(UndoState& state);
    // Grows the sheet's size to show every cell it holds.
    void GrowToShowCells();
    // The rows of the selection as operations visit them (see GetLastUsedRow).
    std::pair<int, int> SelectionRows(bool raiseToOne) const;

    std::vector<std::unique_ptr<CGridCell>> m_cells;
    UndoState m_undo;
    bool m_hasUndo = false;
    bool m_undone = false;   // the undo step holds what Undo took back
    uint64_t m_stepMade = 0, m_stepTakenBack = 0;
    const UndoStep* m_openStep = nullptr;
    // Counts the changes of the sheet's cells: every step opened or ended,
    // every exchange with the undo step, every text put in for a copy (a job
    // prepared on the sheet sees whether it still holds what the job read).
    uint64_t m_changes = 0;
    std::vector<CGridColum> m_widths;
    mutable GridCellIndex m_index;
    mutable bool m_indexValid = false;
    // The cells given a screen rectangle since the last ClearScreenRects; valid
    // only while no cell object was freed since then.
    std::vector<CGridCell*> m_drawn;
    bool m_drawnValid = false;
    friend class CGridCell;
};
