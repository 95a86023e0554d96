/*
 * Turns a zoom or the menu font height into pixel sizes for cells and forms. The getters read one
 * shared height, so SetMenuFontHeight has to run before sizes are taken from them.
 */
#include "sheets/GridMetrics.h"

#include <algorithm>
#include <cstdint>

#include <QFontInfo>
#include <QGuiApplication>

namespace GridMetrics {

namespace {
int g_menuFontHeight = 0;

// Zooms come from files: the sizes stay within what a screen can show.
int clampSize(int64_t v)
{
    return int(std::min<int64_t>(v, 2000));
}
} // namespace

void SetMenuFontHeight(int pixels)
{
    // A negative height counts by its magnitude; 0 leaves the choice to the application font, or
    // 12 without one.
    g_menuFontHeight = pixels < 0 ? -pixels : pixels;
}

int MenuFontHeight()
{
    if (g_menuFontHeight > 0)
        return g_menuFontHeight;
    if (qGuiApp)
        return std::max(1, QFontInfo(QGuiApplication::font()).pixelSize());
    return 12;
}

int CellFontSize(int zoom)
{
    const int64_t z = zoom;
    return clampSize(std::max<int64_t>(10, z * MenuFontHeight() / 96));
}

int RowHeight(int zoom)
{
    const int64_t z = zoom;
    // Zoom 100 at height 12: 180 * 12 / 96 = 22.
    return clampSize(std::max<int64_t>(18, (z + z * 80 / 100) * MenuFontHeight() / 96));
}

int FormFontSize()
{
    return std::max(10, MenuFontHeight() * 120 / 96);
}

int FormLineHeight()
{
    return std::max(18, MenuFontHeight() * 200 / 96);
}

} // namespace GridMetrics
