#pragma once
// Waiting on the window thread for a worker that cannot be cut short (a load of
// the language data the dictionary editor opens on), without a freeze and
// without a wait the user cannot end. The window's events flow throughout; the
// user's input waits for the wait's end and comes after it (tw::InputWaitsForJob),
// so that no second command starts meanwhile. A wait longer than a moment shows
// the progress window, whose "Stop" gives the wait up (the worker goes on).
#include <QString>

class CThread;
class QWidget;

namespace dicted {

struct WorkerWaitTexts {
    QString caption;
    QString title;
    QString message;
};

// The texts of the wait before the dictionary editor opens.
WorkerWaitTexts EditorOpeningWaitTexts();

// True once the worker has ended; false when the user pressed Stop first. The
// progress window appears over `over` after showAfterMs.
bool WaitForWorker(const CThread& worker, QWidget* over, const WorkerWaitTexts& texts, unsigned showAfterMs = 400);

} // namespace dicted
