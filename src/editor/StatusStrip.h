#pragma once
// The manuscript view's strips without painting: the heights that follow from
// the menu font, where the top bar, the editor and the status strip go, and
// the texts of the status strip.
#include <QRect>
#include <QString>

// Heights in pixels for a menu font of pixel height h (its absolute value).
struct StripMetrics {
    int statusHeight = 10;       // max(10, h * 120 / 96)
    int titleFontHeight = 10;    // the top bar's title font: max(10, h * 120 / 96)
    int titleRowHeight = 18;     // the top bar's upper row: max(18, h * 200 / 96)
    int tagRowHeight = 18;       // the smart-tag row: trunc(max(h * 185 / 96, 18) * scale)
    double tagRowScale = 1.0;
    // The height the view gives the top bar's strip (the editor starts there).
    int TopBarHeight() const;
};
StripMetrics ComputeStripMetrics(int menuFontHeight);

struct ManuscriptLayout {
    QRect topBar;     // across the full width, one pixel taller than the editor's offset
    QRect editor;     // covers the top bar's last pixel row
    QRect status;     // the bottom statusHeight pixels
};
ManuscriptLayout LayoutManuscriptView(int width, int height, const StripMetrics& metrics);

// What the strip shows of the text and the caret.
struct StatusValues {
    int chars = 0;           // the text's length in bytes
    unsigned words = 0;      // the last complete count
    bool countDone = false;
    int caretLine = 0;       // from 0
    int caretColumn = 1;     // bytes from the line start, plus 1
};

// The statistics text: exact figures once a count fits the text, else the
// estimate from the length. *documentWordCount gets the word count the
// document stores.
QString FormatStatusStatistics(const StatusValues& values, int* documentWordCount = nullptr);
// "Br <line>   Ch <column> ".
QString FormatCaretPosition(const StatusValues& values);

// Where the statistics go in the strip when the caret text takes its right
// end: centred in the strip where that leaves them clear of the caret text,
// else the room left of it (too narrow a room shows the statistics cut).
QRect StatisticsRect(const QRect& strip, int statisticsWidth, int caretWidth);
