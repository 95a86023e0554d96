#pragma once
// One cell of a wordsheet (a text, a gauge bar or a checkbox) and one column
// width entry. Positions are (column, row); row 0 is the header row and
// column 0 the header column. Colours are 0x00BBGGRR. No windows.
#include <cstdint>

#include <QString>

class QPainter;
class CGridData;

namespace tw { class ArchiveReader; class ArchiveWriter; }

// A rectangle with exclusive right and bottom edges (the layout arithmetic of
// the sheet is written that way).
struct GridRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    void setEmpty() { left = top = right = bottom = 0; }
    friend constexpr bool operator==(const GridRect&, const GridRect&) = default;
};

// Cell types.
enum GridCellType : int32_t { kCellText = 0, kCellGauge = 1, kCellCheckbox = 2 };

// Border flags.
enum GridBorder : uint32_t {
    kBorderBottom = 0x01, kBorderLeft = 0x02, kBorderTop = 0x04, kBorderRight = 0x08,
    kBorderLines = 0x0F, kBorderThick = 0x10, kBorderStrike = 0x20,
};

class CGridCell {
public:
    CGridCell() = default;
    CGridCell(const CGridCell&) = delete;
    CGridCell& operator=(const CGridCell&) = delete;

    bool IsSelected() const { return m_bSelected; }
    bool IsChanged() const { return m_bChanged; }

    // The copy every move, undo snapshot and clipboard makes: every field and
    // the text; the screen rectangle emptied; the selected flag as the source
    // has it; the changed flag set.
    void CopyFrom(const CGridCell& other);

    // The cell record of the sheet body. Both clear the changed flag; Load
    // throws tw::ArchiveError on short input.
    void Store(tw::ArchiveWriter& ar);
    void Load(tw::ArchiveReader& ar);

    // Painters (GridDrawing.cpp). The rectangle may be widened (text running
    // into empty neighbours) and is stored as the screen rectangle.
    void DrawTextCell(QPainter& dc, int column, int row, GridRect rect, CGridData& model);
    void DrawGauge(QPainter& dc, int column, int row, GridRect rect, CGridData& model);
    void DrawCheckbox(QPainter& dc, int column, int row, GridRect rect, CGridData& model);
    void DrawBorders(QPainter& dc, const GridRect& rect) const;

    int32_t m_nRow = 0;
    int32_t m_nColumn = 0;
    int32_t m_nReservedA = 1;     // no behaviour; kept as read
    int32_t m_nReservedB = 0;     // no behaviour; kept as read
    int32_t m_nNumberKind = 0;    // text: 0 plain, 1 whole number, 2 decimal; gauge: 1 shows "%"
    int32_t m_nType = kCellText;  // other values are kept but draw nothing
    int32_t m_nAlign = 0;         // 0 left, 1 centre, 2 right
    uint32_t m_crBack = 0xFFFFFF; // fill; the bar of a gauge, the mark of a checkbox
    uint32_t m_crText = 0;
    int32_t m_nValue = 0;         // gauge 0..100; checkbox 1 checked
    uint32_t m_nBorders = 0;
    GridRect m_rcScreen;          // where it was last drawn; never stored
    bool m_bSelected = false;
    bool m_bChanged = false;
    QString m_strText;
};
// A large sheet holds hundreds of thousands of cells, each its own
// allocation: the fields are ordered to leave no gaps, so that a cell takes
// the smallest allocation that holds it.
static_assert(sizeof(CGridCell) <= 88);

// One column-width entry.
struct CGridColum {
    int32_t m_nWidth = 0;
    int32_t m_nColumn = 0;
};
