#pragma once
// The assistant panel's rules that need no window: what its search and
// deep-dive buttons make of the phrase in the search edit, and where its
// controls go for a client size.
#include <string>

namespace board {

// "F" (and Enter): the phrase without "[", "]", ".", "," and double quotes;
// "" when the phrase is shorter than 2 characters.
std::string ReduceSearchText(const std::string& phrase);
// "S" and the deep dive of a board word: the phrase without those marks,
// lower-cased, only its last word when it holds a blank after its first
// character, blanks trimmed.
std::string ReduceDeepDiveWord(const std::string& phrase);

struct PanelPlace {
    int x = 0, y = 0, width = 0, height = 0;
};
struct PanelLayout {
    PanelPlace edit, search, suggest, wordBoard, viewBar, pick, banner, board;
};
// The panel's layout for client size (cx, cy), the layout unit h (the message
// font height × 1.2), the current widths of "S" and "M" and the view bar's
// measured width.
PanelLayout LayOutPanel(int cx, int cy, int h, int suggestWidth, int wordBoardWidth, int viewBarWidth);

} // namespace board
