#pragma once
// Start-up timing for the start-up benchmark. With TW_STARTUP_TIMINGS set in
// the environment, the program prints lines on stdout, the times as
// CLOCK_MONOTONIC in nanoseconds:
//     window-shown N       the main window's first paint has been flushed
//     panes-ready N        the panes' contents, made after that paint, are there
//     data-ready N         the language worker has loaded the shipped data
//     assistant-ready N    (only with TW_STARTUP_TIMINGS=assistant) the
//     assistant-loaded 0|1 project's style assistant has loaded, and whether
//     resident-kb N        resident memory at that moment
// and then ends at once, saving nothing (no settings, lists or projects).
// With TW_STARTUP_TIMINGS=close (and a project to open) it waits for the
// project's assistant too and then closes
// the window as the user does, so that the layout, the settings and the lists
// are saved as after a first use. With TW_STARTUP_TIMINGS=watch each line is
// printed as it happens (assistant-ready and assistant-loaded too, when a
// project is open; no resident-kb) and the program goes on running: the
// benchmark watches it from outside and ends it. Without the variable nothing
// here does anything.
class CMainFrame;

namespace startup {

bool timingRequested();
// Call once, after the frame's OnCreate and before the event loop runs.
void watchStartup(CMainFrame* frame);

} // namespace startup
