/*
 * Both walks jump from run end to run end, so their cost follows the number of runs, not the text
 * length. Each guards against a source that reports no further end.
 */
#include "editor/IndicatorRuns.h"

#include <algorithm>

void CollectIndicatorRanges(IndicatorRuns& runs, int indicator, std::vector<int32_t>& starts,
                            std::vector<int32_t>& ends, std::vector<int32_t>& kinds)
{
    const int n = runs.Length();
    int position = 0;
    while (position < n) {
        const int end = std::min(runs.RunEnd(indicator, position), n);
        // Without progress the loop would never finish.
        if (end <= position)
            break;
        if (runs.ValueAt(indicator, position) != 0) {
            starts.push_back(runs.RunStart(indicator, position));
            ends.push_back(end);
            kinds.push_back(indicator);
        }
        position = end;
    }
}

int FindNextMarkedPosition(IndicatorRuns& runs, int position, int firstIndicator, int lastIndicator)
{
    const int n = runs.Length();
    if (position < 0)
        position = 0;
    // Out of the marked runs that hold the position (they may overlap and
    // end at different places: repeat until no indicator marks it).
    for (bool moved = true; moved && position < n;) {
        moved = false;
        for (int k = firstIndicator; k <= lastIndicator; ++k) {
            if (runs.ValueAt(k, position) != 0) {
                // Advances at least one position even when the reported end is 0. With runs 0 to 5
                // and 3 to 8, position 1 moves to 5, then 8; touching runs are left together too.
                position = std::max(position + 1, runs.RunEnd(k, position));
                moved = true;
            }
        }
    }
    if (position >= n)
        return -1;
    // The nearest hit so far bounds the scans of the remaining indicators.
    int best = -1;
    for (int k = firstIndicator; k <= lastIndicator; ++k) {
        int q = position;
        while (q < n && (best < 0 || q < best) && runs.ValueAt(k, q) == 0) {
            const int end = runs.RunEnd(k, q);
            if (end <= q) {
                q = n;
                break;
            }
            q = end;
        }
        if (q < n && (best < 0 || q < best))
            best = q;
    }
    return best;
}
