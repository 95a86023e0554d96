#pragma once
// The small pictures of the sheet forms, drawn by the program: the pin (off
// and on), the document icon and the check mark of checkbox cells.
#include <QImage>

namespace SheetPictures {
// The 64 x 68 check mark, dark on white.
QImage CheckMark();
QImage Pin(bool on, int height);
QImage DocumentIcon(int height);
} // namespace SheetPictures
