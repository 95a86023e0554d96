/*
 * Lays out parallel lists of titles and paths as a grid of equal tiles, scrolled by an offset, and
 * turns mouse input into a selection and its notifications. The tile sizes follow from the menu
 * font height. ComputeMargin has to run again when the width changes, because TileRect and HitTest
 * both use the stored margin.
 */
#include "navigation/ProjectTiles.h"

#include <algorithm>
#include <cstdlib>

ProjectTiles::ProjectTiles()
{
    SetMenuFontHeight(0);
}

// A height of -16 gives text 16, unit 31 (3040 / 96) and tiles of 155 by 186; a height of 0 still
// gives 10 and 18.
void ProjectTiles::SetMenuFontHeight(int height)
{
    const int h = std::abs(height);
    m_TextHeight = std::max(10, h * 100 / 96);
    m_Unit = std::max(18, h * 190 / 96);
    m_TileWidth = 5 * m_Unit;
    m_TileHeight = 6 * m_Unit;
}

void ProjectTiles::AddTile(const QString& title, const QString& path)
{
    m_Titles.append(title);
    m_Paths.append(path);
}

void ProjectTiles::RemoveAllTiles()
{
    m_Titles.clear();
    m_Paths.clear();
}

QString ProjectTiles::GetSelectedPath() const
{
    // RemoveAllTiles leaves m_Selection as it was, so an index from an earlier list can reach
    // here.
    if (m_Selection < 0 || m_Selection >= m_Paths.size())
        return {};
    return m_Paths[m_Selection];
}

bool ProjectTiles::IsProjectTile(int index) const
{
    return index >= 0 && index < m_Paths.size() && !m_Paths[index].isEmpty() && m_Paths[index] != NewProjectPath();
}

int ProjectTiles::Columns(int w, int b) const
{
    return std::max(1, (w - b) / m_TileWidth);
}

int ProjectTiles::PaintColumns(int w, int b) const
{
    // With w 500, b 20 and tiles 90 wide the margin is 15, and 465 / 90 gives the same 5 columns
    // as Columns.
    return std::max(1, (w - m_Margin - b) / m_TileWidth);
}

void ProjectTiles::ComputeMargin(int w, int b)
{
    m_Margin = std::max(0, ((w - b) % m_TileWidth) / 2);
}

QRect ProjectTiles::TileRect(int index, int w, int b) const
{
    const int cols = PaintColumns(w, b);
    const int left = m_Margin + m_TileWidth * (index % cols);
    const int top = (index / cols) * m_TileHeight + m_ScrollOffset;
    return QRect(left, top, m_TileWidth, m_TileHeight);
}

QRect ProjectTiles::ThumbnailArea(const QRect& tile) const
{
    return tile.adjusted(0, 0, 0, -2 * m_TextHeight);
}

QRect ProjectTiles::PlaceholderRect(const QRect& area) const
{
    const int dx = int(m_Unit * 1.3);
    const int dy = int(m_Unit * 0.9);
    return area.adjusted(dx, dy, -dx, -dy);
}

int ProjectTiles::ScrollRange(int w, int h, int b) const
{
    return h - (Count() / Columns(w, b) + 2) * m_TileHeight;
}

void ProjectTiles::ClampOffset(int w, int h, int b)
{
    // When the rows fit, ScrollRange is positive and the outer min brings the offset back to 0.
    m_ScrollOffset = std::min(0, std::max(m_ScrollOffset, ScrollRange(w, h, b)));
}

int ProjectTiles::HitTest(int x, int y, int w, int b) const
{
    const int yy = y - m_ScrollOffset;
    if (yy < 0)
        return -1;
    const int cols = Columns(w, b);
    const int column = std::min((x - m_Margin) / m_TileWidth, cols - 1);
    int index = cols * (yy / m_TileHeight) + column;
    index = std::max(index, 0);
    // A point past the last tile gets the last one; without tiles this is -1.
    return std::min(index, Count() - 1);
}

void ProjectTiles::LButtonDown(int x, int y, int w, int b, bool scrollBarTook)
{
    m_PressedOnTile = false;
    if (scrollBarTook)
        return;
    m_PressedOnTile = true;
    m_Selection = HitTest(x, y, w, b);
}

std::vector<int> ProjectTiles::LButtonUp()
{
    std::vector<int> out;
    if (m_PressedOnTile && m_Selection >= 0)
        out.push_back((m_Selection << 16) | 8);
    m_PressedOnTile = false;
    return out;
}

std::vector<int> ProjectTiles::LButtonDblClk()
{
    // Works on the selection of the press before it, as no point is passed.
    m_OpenOnSelect = true;
    if (m_Selection >= 0)
        return {(m_Selection << 16) | 8};
    return {};
}

std::vector<int> ProjectTiles::RButtonDown(int x, int y, int w, int b)
{
    m_PressedOnTile = false;
    m_Selection = HitTest(x, y, w, b);
    if (m_Selection >= 0)
        return {(m_Selection << 16) | 8};
    return {};
}

void ProjectTiles::Wheel(int delta, int w, int h, int b)
{
    // One unit a call, whatever the size of delta.
    if (delta > 0)
        m_ScrollOffset += m_Unit;
    else if (delta < 0)
        m_ScrollOffset -= m_Unit;
    ClampOffset(w, h, b);
}
