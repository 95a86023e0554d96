#pragma once
// Work the writer does not sit and watch (recovery copies, documents and
// conversations loading behind the window, the language data, an index being
// read) gives way to the window thread when both want a processor, so that a
// key is answered at once on a busy machine. On Linux a thread's nice value is
// its own, and threads it starts inherit it; Qt's thread priorities change
// nothing there but the idle one, which would starve the work altogether on a
// busy machine. Any thread.
namespace tw {

// Makes the calling thread a background thread. Harmless when it is one
// already; a thread set lower still stays as it is.
void makeThisThreadBackground();

} // namespace tw
