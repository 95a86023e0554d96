#pragma once
// Runs a long job on a worker thread while the window thread waits for it
// without freezing: the windows go on painting, and the user's input waits
// until the job ends. A job that takes longer than a moment gets a progress
// window, with a bar (when the job says how far it is) and "Stop", which asks
// the job to end early.
#include <functional>

#include <QString>

#include "core/JobProgress.h"

class QWidget;

namespace tw {

struct JobTexts {
    QString title;     // the progress window's title
    QString label;     // what is being done
};

// Runs job on a worker and returns once it has returned. True when it ran to
// its end without a stop request; false when the user pressed Stop (the job
// was asked to stop and has returned). The progress window appears over `over`
// after showAfterMs; it takes clicks on its Stop and nothing else. The
// writer's input that comes meanwhile (keys, clicks, a menu command's key, an
// input method's text) waits, in order, and is handed on once the command that
// ran the job is done, as if it came then: the keys to where the keys are then.
bool RunJobWithProgress(QWidget* over, const JobTexts& texts, const std::function<void(JobProgress&)>& job,
                        int showAfterMs = 1000);
// Tests: how many input events wait for a job's end to be handed on.
int InputHeldForJobs();

// For a wait that shows a progress window of its own: while it lives, the
// writer's input waits as it does for RunJobWithProgress, and is handed on
// once the command that waited is done; the window given takes its clicks.
class InputWaitsForJob {
public:
    InputWaitsForJob();
    ~InputWaitsForJob();
    InputWaitsForJob(const InputWaitsForJob&) = delete;
    InputWaitsForJob& operator=(const InputWaitsForJob&) = delete;
    void SetProgressWindow(const QWidget* window);

private:
    const QWidget* m_window = nullptr;
    bool m_holding = false;
};

// For a window that shows the progress itself: runs job on a worker with the
// caller's progress and returns once it has returned. Meanwhile every event of
// the window thread is handled (the caller keeps its other commands off), and
// tick runs every few milliseconds to show how far the job is; the caller's
// "Stop" sets progress.stopRequested.
void RunJobInWindow(JobProgress& progress, const std::function<void(JobProgress&)>& job,
                    const std::function<void()>& tick);

// Tests: called on the window thread with the job's progress right after a job
// started (even one that has already ended) and at every look at it while it
// runs, so that a test can ask it to stop. Returns the previous hook.
using JobWaitHook = std::function<void(JobProgress&)>;
JobWaitHook SetJobWaitHook(JobWaitHook hook);

} // namespace tw
