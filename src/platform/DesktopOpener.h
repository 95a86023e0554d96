#pragma once
// The desktop's opener (xdg-open), run as a child of this process so that its
// answer is heard: it says with its exit status whether it found a program for
// what it was given (0) or why not (1 to 4), and it may stay until the program
// it started ends, so the answer is waited for on no thread: the window thread
// hears of the opener's end as an event. Window thread only.
#include <functional>

#include <QString>

namespace tw {

enum class OpenerStart {
    Started,      // it runs; a failure comes to `failed` later
    NoOpener,     // none here (or the program runs in a sandbox, whose portal opens things)
    NotStarted,   // there is one, and it could not be started
};

// Starts the opener on target (a URL, "file://" for a file or folder, never a
// bare path, so that nothing given is taken for an option). When it ends with
// an exit status other than 0, or by a signal (-1), failed(status) runs on the
// window thread; nothing runs when it succeeds or is still running when the
// program ends (it is not stopped then).
OpenerStart startDesktopOpener(const QString& target, std::function<void(int status)> failed);
// The opener's answer in the writer's words ("it found no program for it").
QString openerAnswer(int status);
// How many openers were started whose end has not been heard yet.
int openersRunning();
// Tests: the program started as the opener, found on PATH like it (default "xdg-open").
void setDesktopOpenerName(const QString& name);

} // namespace tw
