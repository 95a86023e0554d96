#pragma once
// The order of the undo steps of a window whose parts keep steps of their
// own (a form's text boxes, its sheet, its board, its item lists): each part
// stamps its step from this one clock when the step is made (or made again)
// and when Undo takes it back, so that the window's Undo takes back the step
// made last, whichever part holds it, and its Redo makes again the step
// taken back last. Window thread only.
#include <cstdint>

namespace tw {

// A stamp later than every one given before (never 0).
inline uint64_t NextUndoStamp()
{
    static uint64_t clock = 0;
    return ++clock;
}

} // namespace tw
