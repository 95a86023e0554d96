#pragma once
// Helpers of the sheet tests: hand-written little-endian bodies and a short
// way to put cells on a sheet.
#include <cstdint>
#include <string>

#include <QString>

#include "sheets/GridData.h"

namespace sheettest {

// Bytes written field by field, as the file format's table gives them.
class Bytes {
public:
    Bytes& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_s += char((uint32_t(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& u8(uint8_t v)
    {
        m_s += char(v);
        return *this;
    }
    // A wide string: 0xFF, 0xFFFE, the length byte, UTF-16LE units.
    Bytes& str(const QString& s)
    {
        m_s += "\xFF\xFE\xFF";
        m_s += char(s.size());
        for (QChar c : s) {
            m_s += char(c.unicode() & 0xFF);
            m_s += char(c.unicode() >> 8);
        }
        return *this;
    }
    const std::string& data() const { return m_s; }

private:
    std::string m_s;
};

inline CGridCell* text(CGridData& g, int column, int row, const QString& t)
{
    g.SetCellText(column, row, t);
    return g.FindCell(column, row);
}

inline void select(CGridData& g, int left, int top, int right, int bottom)
{
    g.m_bSelection = 1;
    g.m_rcSelection = {left, top, right, bottom};
}

inline void cursor(CGridData& g, int column, int row)
{
    g.m_nCursorColumn = column;
    g.m_nCursorRow = row;
}

} // namespace sheettest
