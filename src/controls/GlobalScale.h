#pragma once
// The user-interface scale in percent (80..200, default 100). The shell reads
// the "GlobFontSize" setting into it at start; the global settings dialog
// changes it. Controls read it when they size their fonts and rows.
extern int g_nGlobFontSize;

namespace tw {
// Clamps a scale into 80..200: 0 and below give 80 like any value below 80
// (a missing or unreadable setting is read as the default, 100).
int clampGlobFontSize(int percent);
// value * g_nGlobFontSize / 100, rounded to nearest.
int scaleByGlob(int value);
} // namespace tw
