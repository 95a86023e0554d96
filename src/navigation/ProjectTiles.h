#pragma once
// The project tile window without its window: the (title, path) tiles, their
// grid layout, hit test, scroll range and the mouse rules that decide which
// notification goes to the start dialog. CProjectWnd paints it.
//
// Notifications carry the tile index in the high word: (index << 16) | 8 a tile
// was selected, (index << 16) | 6 "Remove" was chosen. Window thread only.
#include <vector>

#include <QRect>
#include <QString>
#include <QStringList>

class ProjectTiles {
public:
    ProjectTiles();
    virtual ~ProjectTiles() = default;

    // Sizes from the menu font's height in pixels (its absolute value is used).
    void SetMenuFontHeight(int height);

    void AddTile(const QString& title, const QString& path);
    void RemoveAllTiles();
    int Count() const { return int(m_Paths.size()); }
    QString GetSelectedPath() const;

    // Layout over a client area of width w and height h with a scroll bar of width b.
    // At least one column, also when not even one tile fits.
    int Columns(int w, int b) const;
    int PaintColumns(int w, int b) const;
    void ComputeMargin(int w, int b);
    QRect TileRect(int index, int w, int b) const;
    QRect ThumbnailArea(const QRect& tile) const;
    // The placeholder box inside a thumbnail area (the 2-pixel frame included).
    QRect PlaceholderRect(const QRect& area) const;
    // The most negative scroll offset: two empty rows beyond the full ones.
    int ScrollRange(int w, int h, int b) const;
    void ClampOffset(int w, int h, int b);
    int HitTest(int x, int y, int w, int b) const;

    // Mouse; each returns the notifications to post (already shifted).
    void LButtonDown(int x, int y, int w, int b, bool scrollBarTook);
    std::vector<int> LButtonUp();
    std::vector<int> LButtonDblClk();
    std::vector<int> RButtonDown(int x, int y, int w, int b);
    void Wheel(int delta, int w, int h, int b);
    int RemoveRequest() const { return (m_Selection << 16) | 6; }

    // The path the new-project tile carries in place of a project file.
    static QString NewProjectPath() { return QStringLiteral("NEW"); }
    // Whether a tile stands for a project file, which can be removed from the
    // list or have its folder opened (not the new-project tile, not a gap).
    bool IsProjectTile(int index) const;

    QStringList m_Titles;
    QStringList m_Paths;
    int m_Selection = -1;
    int m_TextHeight = 10;
    int m_Unit = 18;
    int m_TileWidth = 90;
    int m_TileHeight = 108;
    int m_Margin = 0;
    int m_ScrollOffset = 0;   // 0 or negative
    bool m_PressedOnTile = false;
    bool m_OpenOnSelect = false;

    int ThumbnailHeight() const { return int(m_TileHeight * 0.55); }
};
