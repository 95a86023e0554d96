// Style highlighting on novel-length manuscripts (Jane Austen's novels with
// the shipped lexicon and the shipped assistant, see NovelFixture.h): the
// whole-document re-highlight of every mode (with and without spelling) on
// 1 MB and 5 MB, and what the view does for keys typed in the middle of the
// text. Times are CPU time of the window thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QKeyEvent>

#include <Qsci/qsciscintillabase.h>

#include "NovelFixture.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "support/DidWork.h"
#include "support/QtBenchmarkMain.h"

namespace {

using S = QsciScintillaBase;

std::unique_ptr<CQuorvelWriterView> openNovel(int mb)
{
    novel::InstallLanguage();
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->OpenDocument(novel::ManuscriptFile(mb));
    novel::WaitForText(*view);
    view->resize(900, 700);
    return view;
}

// Whole-document re-highlight: args mode, spelling mode, megabytes. CPU time
// of the window thread; 5 MB should take about five times 1 MB.
void BM_RehighlightDocument(benchmark::State& state)
{
    auto view = openNovel(int(state.range(2)));
    view->m_HighlightMode = int(state.range(0));
    view->m_SpellingMode = int(state.range(1));
    const int n = int(view->Sci(S::SCI_GETLENGTH));
    for (auto _ : state)
        view->RehighlightRange(0, n);
    state.counters["MB"] = double(n) / (1 << 20);
    benchsupport::requireWork(state, n, "the text highlighted");
    view->GetDocument()->SetModifiedFlag(false);
}

// The same through the steps the view takes when the window thread is idle
// (run back to back here): args mode, spelling mode, megabytes.
void BM_RehighlightDocumentInSteps(benchmark::State& state)
{
    auto view = openNovel(int(state.range(2)));
    view->m_HighlightMode = int(state.range(0));
    view->m_SpellingMode = int(state.range(1));
    for (auto _ : state) {
        view->ScheduleRehighlight();
        view->FinishHighlighting();
    }
    benchsupport::requireWork(state, double(novel::TextLength(*view)), "the text highlighted");
    view->GetDocument()->SetModifiedFlag(false);
}

// The window thread's part of a whole-text re-highlight as the view runs it
// when a novel is reopened (mode 2 with the spelling underline, the window
// shown): from the request through the idle steps to the end of the walk.
// Args: megabytes, marks worked out ahead on a worker (1) or every word
// looked up on the window thread (0). Time: the window thread's CPU ms, all
// slices; counters: the longest slice, the slices, the machine's load.
void BM_RehighlightWindowBusy(benchmark::State& state)
{
    auto view = openNovel(int(state.range(0)));
    view->m_HighlightMode = 2;
    view->m_SpellingMode = 1;
    view->SetWordMarksAhead(state.range(1) != 0);
    view->show();
    view->FinishHighlighting();
    QApplication::processEvents();
    double longest = 0, slices = 0, walked = 0;
    for (auto _ : state) {
        const double t0 = novel::ThreadCpuMs();
        view->ScheduleRehighlight();
        longest = std::max(longest, novel::ThreadCpuMs() - t0);
        slices = 1;
        QElapsedTimer waited;
        waited.start();
        while (view->IsHighlighting() && waited.elapsed() < 60000) {
            const double s0 = novel::ThreadCpuMs();
            QApplication::processEvents();
            const double slice = novel::ThreadCpuMs() - s0;
            longest = std::max(longest, slice);
            slices += slice > 0.5 ? 1 : 0;
        }
        if (!view->IsHighlighting())
            walked += double(novel::TextLength(*view));
        state.SetIterationTime((novel::ThreadCpuMs() - t0) / 1e3);
    }
    state.counters["longest_slice_ms"] = longest;
    state.counters["slices"] = slices;
    double load = 0;
    if (getloadavg(&load, 1) == 1)
        state.counters["machine_load_1min"] = load;
    benchsupport::requireWork(state, walked, "the text highlighted");
    view->GetDocument()->SetModifiedFlag(false);
}

// What the view does for the keys of a sentence typed in the middle of the
// text at a fast typist's pace: each key goes to the shown editor as a key
// event and the editor repaints; between keys (120 ms apart) and in the pause
// after the sentence the event loop runs what the view put off for them (the
// running word count, the word look-up, the re-highlighting that waits for a
// pause) until the view is idle. Time: the window thread's CPU per key, all of
// it; key_max_ms: the longest key event with its repaint; pause_ms: the work
// done in the pause after the sentence.
void BM_TypeInTheMiddle(benchmark::State& state)
{
    auto view = openNovel(int(state.range(2)));
    view->m_HighlightMode = int(state.range(0));
    view->m_SpellingMode = int(state.range(1));
    CQuorvelWriterCtrl* ctrl = view->GetCtrl();
    view->show();
    view->FinishHighlighting();
    const int middle = int(view->Sci(S::SCI_GETLENGTH)) / 2;
    const long line = view->Sci(S::SCI_LINEFROMPOSITION, middle);
    const int at = int(view->Sci(S::SCI_POSITIONFROMLINE, line));
    const char typed[] = "And then the harbour was quiet, and she said nothing. ";
    constexpr int kKeys = sizeof(typed) - 1;
    const auto runEventsFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const auto viewBusy = [&view] {
        return view->IsCountTimerActive() || view->IsLookupTimerActive() || view->IsHighlightTimerActive();
    };
    // Until the view and the editor are idle: the editor wraps the whole text
    // in idle steps after it is shown.
    const auto settle = [&] {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const double c0 = novel::ThreadCpuMs();
            runEventsFor(50);
            if ((!viewBusy() && novel::ThreadCpuMs() - c0 < 1) || waited.elapsed() > 60000)
                break;
        }
    };
    double keyMax = 0, pause = 0;
    for (auto _ : state) {
        view->Sci(S::SCI_SETEMPTYSELECTION, at);
        view->Sci(S::SCI_SETFIRSTVISIBLELINE, view->Sci(S::SCI_VISIBLEFROMDOCLINE, line));
        settle();
        const double t0 = novel::ThreadCpuMs();
        for (int i = 0; i < kKeys; ++i) {
            const char c = typed[i];
            const double k0 = novel::ThreadCpuMs();
            QKeyEvent press(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier,
                            QString(QLatin1Char(c)));
            QApplication::sendEvent(ctrl, &press);
            ctrl->viewport()->repaint();
            keyMax = std::max(keyMax, novel::ThreadCpuMs() - k0);
            runEventsFor(120);
        }
        const double p0 = novel::ThreadCpuMs();
        QElapsedTimer waited;
        waited.start();
        while (viewBusy() && waited.elapsed() < 10000)
            runEventsFor(10);
        pause = novel::ThreadCpuMs() - p0;
        state.SetIterationTime((novel::ThreadCpuMs() - t0) / 1e3 / kKeys);
        view->Sci(S::SCI_DELETERANGE, at, kKeys);
    }
    state.counters["key_max_ms"] = keyMax;
    state.counters["pause_ms"] = pause;
    benchsupport::requireWork(state, double(novel::TextLength(*view) > kKeys), "the text typed into");
    view->GetDocument()->SetModifiedFlag(false);
}

void documentArgs(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 5}) {
        for (int mode = 0; mode <= 9; ++mode)
            b->Args({mode, 0, mb});
        for (int spelling : {1, 2})
            b->Args({0, spelling, mb});
        b->Args({2, 1, mb});
        b->Args({9, 2, mb});
    }
}

void typingArgs(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 5}) {
        b->Args({0, 0, mb});
        for (int mode = 1; mode <= 9; ++mode)
            b->Args({mode, 1, mb});
    }
}

BENCHMARK(BM_RehighlightDocument)->Apply(documentArgs)->ArgNames({"mode", "spelling", "MB"})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RehighlightDocumentInSteps)->Args({2, 1, 1})->Args({2, 1, 5})->ArgNames({"mode", "spelling", "MB"})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RehighlightWindowBusy)->Args({1, 0})->Args({1, 1})->Args({5, 0})->Args({5, 1})
    ->ArgNames({"MB", "ahead"})->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInTheMiddle)->Apply(typingArgs)->ArgNames({"mode", "spelling", "MB"})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

TW_QT_BENCHMARK_MAIN()
