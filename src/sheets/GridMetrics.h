#pragma once
// Sizes derived from the menu font: the grid's cell font and row height for a
// zoom, and the forms' font size and line height. h is the menu font's pixel
// height; the window layer sets it at start-up and tests set 12.
namespace GridMetrics {

void SetMenuFontHeight(int pixels);
int MenuFontHeight();

// max(10, z * h / 96)
int CellFontSize(int zoom);
// max(18, (z + z * 80 / 100) * h / 96)
int RowHeight(int zoom);
// Form metrics: max(10, h * 120 / 96) and max(18, h * 200 / 96).
int FormFontSize();
int FormLineHeight();

} // namespace GridMetrics
