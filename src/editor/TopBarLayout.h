#pragma once
// The document top bar without its window: where its controls go for a
// width, and the colours of its smart-tag row and colour-tag swatch. Colours
// are COLORREF values (0x00BBGGRR).
#include <cstdint>

#include <QRect>

struct TopBarGeometry {
    QRect pin, icon, title, colorTag, revision, tagRow;
};

struct TopBarSizes {
    int titleRowHeight = 18;     // d: the upper row, the icon's and pin's square
    bool showPin = true;
    int revisionWidth = 100;     // the steppers' own measured widths
    int colorTagWidth = 100;
    int tagRowHeight = 18;       // the smart-tag row's row height
    double tagRowScale = 1.0;
};

// The title's least width, in heights of the upper row.
constexpr int kTopBarTitleMinimumRows = 7;

// Pin at the left, icon beside it, the two steppers right-aligned (revision
// last), the title between icon and steppers, the tag row across the width
// below the upper row. Where the title would get less than its least width
// the revision stepper, and then the colour-tag stepper, are left out (an
// empty rectangle).
TopBarGeometry LayoutTopBar(int width, const TopBarSizes& sizes);

// Per channel 0.8 x background + add, in single precision, truncated, at most 255.
uint32_t TopBarShade(uint32_t background, float add);
// The tag row's background when the bar is built.
uint32_t TopBarInitialRowColor(uint32_t background);
// The tag row's background for a colour tag (0 or less: none) whose palette colour is tagColor.
uint32_t TopBarRowColor(uint32_t background, int colorTag, uint32_t tagColor);
// The colour-tag stepper's swatch.
uint32_t TopBarSwatchColor(int colorTag, uint32_t tagColor);
