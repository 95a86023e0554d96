#include "dictionary_editor/WorkerWait.h"

#include <chrono>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

#include "controls/JobWait.h"
#include "core/Thread.h"
#include "thesaurus/FetchProgressDlg.h"

namespace dicted {

namespace {
// Between two looks at the worker; short against the 100 ms a window may stall.
constexpr auto kPollSlice = std::chrono::milliseconds(5);
} // namespace

WorkerWaitTexts EditorOpeningWaitTexts()
{
    return {QStringLiteral("Wait..."), QStringLiteral("Loading the language data"),
            QStringLiteral("The dictionary editor opens as soon as the thesaurus and the lexicon have finished "
                           "loading.\r\nStop: do not open it now.")};
}

bool WaitForWorker(const CThread& worker, QWidget* over, const WorkerWaitTexts& texts, unsigned showAfterMs)
{
    using Clock = std::chrono::steady_clock;
    const auto showAt = Clock::now() + std::chrono::milliseconds(showAfterMs);
    // What the writer types or clicks meanwhile waits for the wait's end
    // (only the progress window's Stop takes a click) and comes after it.
    tw::InputWaitsForJob input;
    std::unique_ptr<CFetchProgressDlg> window;
    bool stopped = false;
    while (worker.IsRunning()) {
        if (!window && Clock::now() >= showAt) {
            window = std::make_unique<CFetchProgressDlg>();
            window->SetCaption(texts.caption);
            window->SetTitle(texts.title);
            window->SetMessage(texts.message);
            window->SetRange(0, 0);   // no measure of the rest: the bar only moves
            window->SetCloudText(QStringLiteral("Wait..."), 0xFFD5C2);
            input.SetProgressWindow(window.get());
            if (!window->ShowModeless(over))
                window->show();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (window && window->Cancelled() && worker.IsRunning()) {
            stopped = true;
            break;
        }
        std::this_thread::sleep_for(kPollSlice);
    }
    if (window)
        window->DestroyWindow();
    return !stopped;
}

} // namespace dicted
