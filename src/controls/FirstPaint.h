#pragma once
// Start-up work that can wait until the user sees the window: it runs on the
// window thread right after the widget's first paint, so that no file is read
// and nothing is decoded before the window is on the screen.
#include <functional>

class QWidget;

namespace tw {

// Runs work once `widget` has been painted for the first time, right after
// that paint. When the event loop finds the widget not shown (a window built
// but never shown), the work runs then; a shown widget that is never painted
// gets it after two seconds. Nothing runs once the widget is gone. Works given
// after the first paint run at the next turn of the event loop.
void AfterFirstPaint(QWidget* widget, std::function<void()> work);

} // namespace tw
