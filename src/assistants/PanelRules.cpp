/*
 * Reduces a phrase to search text or to its last word in lower case, and computes the panel's
 * rectangles. These run left to right, each placed from the one before, with the board below.
 */
#include "assistants/PanelRules.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace board {

namespace {

std::string withoutMarks(const std::string& phrase)
{
    std::string out;
    out.reserve(phrase.size());
    for (char ch : phrase)
        if (ch != '[' && ch != ']' && ch != '.' && ch != ',' && ch != '"')
            out += ch;
    return out;
}

} // namespace

std::string ReduceSearchText(const std::string& phrase)
{
    // The length is tested before the marks go: "a" gives nothing, but "[a]" gives "a".
    if (phrase.size() < 2)
        return {};
    return withoutMarks(phrase);
}

std::string ReduceDeepDiveWord(const std::string& phrase)
{
    std::string s = tw::cp::lower8(withoutMarks(phrase));
    const size_t blank = s.rfind(' ');
    // Searching from 1 ignores a leading blank: "Red Fox." is cut to "fox", while " fox" is left
    // to the trimming below.
    if (blank != std::string::npos && s.find(' ', 1) != std::string::npos)
        s = s.substr(blank + 1);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    const size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

PanelLayout LayOutPanel(int cx, int cy, int h, int suggestWidth, int wordBoardWidth, int viewBarWidth)
{
    PanelLayout l;
    const int m = h / 2;
    const int H = h + h * 80 / 100;
    const int w = std::max(50, (cx - 2 * m) / 6);
    l.edit = {m, m, w, H};
    l.search = {m + w + m / 2, m, H, H};
    l.suggest = {l.search.x + H, m, suggestWidth, H};
    l.wordBoard = {l.suggest.x + suggestWidth, m, wordBoardWidth, H};
    l.viewBar = {l.wordBoard.x + wordBoardWidth + m, m, viewBarWidth, H};
    const int barRight = l.viewBar.x + viewBarWidth;
    const int a = 3 * H / 4;
    const int freeRoom = cx - (barRight + m) - m;
    // With H 36, a is 27: free room of 200 gives a span of 200, but 50 gives 127, and the maximum
    // below then keeps pick clear of the view bar.
    const int span = std::max(std::min(a + 380, freeRoom), a + 100);
    const int xPick = std::max(barRight + m, cx - span);
    l.pick = {xPick, m, a, H};
    l.banner = {xPick + a, m, cx - xPick - a - m, H};
    l.board = {m, 2 * m + H, cx - 2 * m, cy - 2 * m - H};
    return l;
}

} // namespace board
