#pragma once
// Walks over the runs of an editor's indicators instead of testing every
// position: an indicator's values form alternating runs (unmarked, marked)
// that the editor reports by start and end. The editor is reached through a
// small interface so that the walks are tested on any run source.
#include <cstdint>
#include <vector>

class IndicatorRuns {
public:
    virtual ~IndicatorRuns() = default;
    virtual int Length() = 0;
    // The value of indicator at position (0: not marked).
    virtual int ValueAt(int indicator, int position) = 0;
    // Start and end (exclusive) of the run of equal values that holds position;
    // an end of 0 or not beyond the position means there is nothing more.
    virtual int RunStart(int indicator, int position) = 0;
    virtual int RunEnd(int indicator, int position) = 0;
};

// Appends every marked range of indicator, in text order, with the indicator
// as its kind.
void CollectIndicatorRanges(IndicatorRuns& runs, int indicator, std::vector<int32_t>& starts,
                            std::vector<int32_t>& ends, std::vector<int32_t>& kinds);

// From position, steps out of any run marked by one of the indicators [first,
// last], then finds the first position after it that one of them marks.
// -1 when there is none before the end of the text.
int FindNextMarkedPosition(IndicatorRuns& runs, int position, int firstIndicator, int lastIndicator);
