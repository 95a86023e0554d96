// Opening the dictionary editor while the language worker loads the language
// data (at start-up, or a project's assistant): how long the writer waits before
// the command goes on or can be given up, when the progress window appears, and
// the longest time the window thread goes unanswered (budget 100 ms; progress and
// Stop for anything over a second). The wait the editor used to make (for as
// long as the load took, with no window and no way out) runs beside it in the
// same process as its peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "assistants/Corpus.h"
#include "core/Thread.h"
#include "dictionary_editor/WorkerWait.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "support/QtBenchmarkMain.h"
#include "support/DidWork.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A load that cannot be cut short: a fixed time, or what opening a project loads
// from the shipped data (thesaurus, lexicon and the style assistant).
class LoadJob : public CThread {
public:
    explicit LoadJob(int ms) : m_ms(ms) {}
    ~LoadJob() override { Stop(kWaitForever); }

private:
    void Run() override
    {
        if (m_ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_ms));
            return;
        }
        CDictionary thesaurus;
        thesaurus.Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/en_thesaurus.dic"));
        CPosLexicon lexicon;
        lexicon.Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/lexicon.pos"));
        CCorpus assistant;
        assistant.LoadFile(QStringLiteral(TW_SHIPPED_ASSISTANTS "/Ilsa Morrow.ast"));
    }
    int m_ms;
};

// The window thread's heartbeat: the longest gap between two ticks of a 5 ms timer.
struct Heartbeat {
    QTimer timer;
    Clock::time_point last = Clock::now();
    double longestMs = 0;
    Heartbeat()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longestMs = std::max(longestMs, msSince(last));
            last = Clock::now();
        });
        timer.start(5);
    }
};

// The writer's hand: presses Stop once the progress window has been up for pressAfterMs.
struct Writer {
    QTimer look;
    double shownMs = -1;
    Writer(Clock::time_point t0, int pressAfterMs)
    {
        QObject::connect(&look, &QTimer::timeout, [this, t0, pressAfterMs] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("FetchProgressDlg") && w->isVisible()) {
                    if (shownMs < 0)
                        shownMs = msSince(t0);
                    if (pressAfterMs >= 0 && msSince(t0) >= shownMs + pressAfterMs)
                        if (auto* stop = w->findChild<QPushButton*>(QStringLiteral("stop")))
                            stop->click();
                }
        });
        look.start(10);
    }
};

// Arg 0: load length in ms (0: the shipped data); arg 1: 1 for the wait with
// progress (the writer presses Stop 600 ms after the window appears), 0 for the
// unbounded wait.
void BM_OpenEditorDuringALoad(benchmark::State& state)
{
    const int loadMs = int(state.range(0));
    const bool withProgress = state.range(1) != 0;
    double waited = 0, stall = 0, shown = -1;
    for (auto _ : state) {
        LoadJob job(loadMs);
        job.Start();
        const auto t0 = Clock::now();
        Heartbeat beat;
        Writer writer(t0, 600);
        if (withProgress)
            dicted::WaitForWorker(job, nullptr, dicted::EditorOpeningWaitTexts());
        else
            WaitForThreadExit(job, CThread::kWaitForever);
        waited = msSince(t0);
        stall = beat.longestMs;
        shown = writer.shownMs;
        state.SetIterationTime(waited / 1000.0);
    }
    state.counters["waited_ms"] = waited;
    state.counters["progress_shown_ms"] = shown;
    state.counters["longest_stall_ms"] = stall;
    benchsupport::requireWork(state, waited, "the wait for the load");
}
BENCHMARK(BM_OpenEditorDuringALoad)
    ->ArgNames({"load_ms", "progress"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({3000, 0})
    ->Args({3000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

TW_QT_BENCHMARK_MAIN()
