#pragma once
// The cell storage of the rich text control: a growable array of trivially
// copyable cells. Large arrays live in a memory mapping of their own with room
// to grow, so a transcript of millions of cells is never copied (nor fresh
// memory touched for a copy) while an answer streams in.
#include <cstddef>

#include "ai/TextCell.h"

namespace tw {

class CellArray {
public:
    CellArray() = default;
    ~CellArray();
    CellArray(CellArray&& other) noexcept;
    CellArray& operator=(CellArray&& other) noexcept;
    CellArray(const CellArray&) = delete;
    CellArray& operator=(const CellArray&) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    Cell& operator[](size_t i) { return m_p[i]; }
    const Cell& operator[](size_t i) const { return m_p[i]; }
    Cell& back() { return m_p[m_size - 1]; }
    const Cell& back() const { return m_p[m_size - 1]; }
    Cell* begin() { return m_p; }
    Cell* end() { return m_p + m_size; }
    const Cell* begin() const { return m_p; }
    const Cell* end() const { return m_p + m_size; }

    void reserve(size_t capacity);
    // New cells are default cells (all zero).
    void resize(size_t n);
    void clear() { m_size = 0; }
    void push_back(const Cell& c);
    // Inserts n default cells before position.
    void insertDefault(size_t position, size_t n);
    void erase(size_t first, size_t last);

private:
    Cell* m_p = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_mappedBytes = 0;   // non-zero while the storage is a mapping of its own
};

// The end marker is the content's last cell (code 26): a cell of that code
// anywhere before it is the character U+001A of the text, which is kept,
// saved and given back like any other.
inline bool isEndMarkerAt(const CellArray& cells, size_t i)
{
    return i + 1 == cells.size() && cells[i].code == kEndMarker;
}
// The cells before the end marker (all of them when there is none).
inline size_t textCellCount(const CellArray& cells)
{
    return !cells.empty() && cells.back().code == kEndMarker ? cells.size() - 1 : cells.size();
}

} // namespace tw
