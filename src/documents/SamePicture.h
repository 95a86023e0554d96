#pragma once
// Whether two pictures show the same: what the undo of the boards and the
// planner asks of a picture kept in a step. No windows.
class CISImageEx;

// Same size, depth, palette and pixels (a shared buffer is the same at once);
// two empty pictures are the same.
bool SamePicture(const CISImageEx& a, const CISImageEx& b);
