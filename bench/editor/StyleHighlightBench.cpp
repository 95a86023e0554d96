// Style highlighting on novel-length manuscripts (Jane Austen's novels with
// the shipped lexicon and the shipped assistant, see NovelFixture.h): the
// whole-document re-highlight of every mode (with and without spelling) on
// 1 MB and 5 MB, and what the view does for keys typed in the middle of the
// text. Times are CPU time of the window thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QKeyEvent>

#include <Qsci/qsciscintillabase.h>

#include "NovelFixture.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/EditorHost.h"
#include "support/DidWork.h"
#include "support/MachineLoad.h"
#include "support/QtBenchmarkMain.h"

namespace {

using S = QsciScintillaBase;

// The writer's keyword lists that mode 1 marks: the novels' people and places.
void giveKeywords()
{
    UserKeywordList& keywords = editorProject()->m_Keywords;
    const char* const categories[] = {
        "Elizabeth,Darcy,Bennet,Bingley,Jane,Wickham,Lydia,Collins",
        "Emma,Knightley,Harriet,Elton,Weston,Churchill,Woodhouse",
        "Elinor,Marianne,Willoughby,Edward,Brandon,Dashwood,Ferrars",
        "Anne,Wentworth,Elliot,Fanny,Edmund,Crawford,Catherine,Tilney,Morland",
        "Pemberley,Longbourn,Netherfield,Highbury,Hartfield,Bath,Mansfield,Norland,Barton",
    };
    int position = 0;
    for (const char* words : categories)
        keywords.SetCategoryWords(position++, QString::fromLatin1(words));
}

std::unique_ptr<CQuorvelWriterView> openNovel(int mb)
{
    novel::InstallLanguage();
    giveKeywords();
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->OpenDocument(novel::ManuscriptFile(mb));
    novel::WaitForText(*view);
    view->resize(900, 700);
    return view;
}

// The runs of the style indicators (0 to 9) in the view's text: what the
// highlighting marked.
double markedRuns(CQuorvelWriterView& view)
{
    const long n = view.Sci(S::SCI_GETLENGTH);
    double runs = 0;
    for (int indicator = 0; indicator <= StyleHighlighter::kLastStyleIndicator; ++indicator)
        for (long at = 0; at < n;) {
            if (view.Sci(S::SCI_INDICATORVALUEAT, indicator, at) != 0)
                ++runs;
            const long end = view.Sci(S::SCI_INDICATOREND, indicator, at);
            if (end <= at)
                break;
            at = end;
        }
    return runs;
}

// Whole-document re-highlight: args mode, spelling mode, megabytes. CPU time
// of the window thread; 5 MB should take about five times 1 MB. A re-highlight
// clears the style indicators over its range first, so the marks there after
// the loop are its own: a row that marks nothing times nothing and fails.
void BM_RehighlightDocument(benchmark::State& state)
{
    auto view = openNovel(int(state.range(2)));
    view->m_HighlightMode = int(state.range(0));
    view->m_SpellingMode = int(state.range(1));
    const int n = int(view->Sci(S::SCI_GETLENGTH));
    for (auto _ : state)
        view->RehighlightRange(0, n);
    state.counters["MB"] = double(n) / (1 << 20);
    const double marked = markedRuns(*view);
    state.counters["marked"] = marked;
    benchsupport::requireWork(state, n, "the text highlighted");
    benchsupport::requireWork(state, marked, "the words the re-highlight marked");
    benchsupport::reportLoad(state);
    view->GetDocument()->SetModifiedFlag(false);
}

// How the whole-document re-highlight grows with the text: 1 MB and 5 MB of
// the same mode timed in turns in the same run (CPU time of the window
// thread, medians of 5), so that both meet the same load. Args: mode,
// spelling mode. Goal: 5 MB within 5.5 times 1 MB (times_1MB); past it the
// benchmark fails.
void BM_RehighlightGrowth(benchmark::State& state)
{
    auto small = openNovel(1);
    auto large = openNovel(5);
    std::vector<double> smallMs, largeMs;
    double marked = 0;
    for (auto _ : state) {
        for (CQuorvelWriterView* view : {small.get(), large.get()}) {
            view->m_HighlightMode = int(state.range(0));
            view->m_SpellingMode = int(state.range(1));
            const int n = int(view->Sci(S::SCI_GETLENGTH));
            const double t0 = novel::ThreadCpuMs();
            view->RehighlightRange(0, n);
            (view == small.get() ? smallMs : largeMs).push_back(novel::ThreadCpuMs() - t0);
        }
        state.SetIterationTime((smallMs.back() + largeMs.back()) / 1e3);
    }
    marked = markedRuns(*small) + markedRuns(*large);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["1MB_ms"] = median(smallMs);
    state.counters["5MB_ms"] = median(largeMs);
    state.counters["size_ratio"]
        = double(large->Sci(S::SCI_GETLENGTH)) / std::max<double>(1, double(small->Sci(S::SCI_GETLENGTH)));
    state.counters["times_1MB"] = median(largeMs) / std::max(median(smallMs), 1e-3);
    benchsupport::reportLoad(state);
    small->GetDocument()->SetModifiedFlag(false);
    large->GetDocument()->SetModifiedFlag(false);
    // goal: times_1MB at most 5.5
    if (benchsupport::requireWork(state, marked * median(smallMs), "the words the re-highlights marked")
        && state.counters["times_1MB"] > 5.5) {
        // A failed benchmark shows no counters: the figures go to the error output as well.
        for (const auto& [name, counter] : state.counters)
            std::fprintf(stderr, "%s %.2f\n", name.c_str(), double(counter));
        state.SkipWithError("re-highlighting 5 MB took over 5.5 times 1 MB");
    }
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
    benchsupport::reportLoad(state);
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
    benchsupport::reportLoad(state);
    benchsupport::requireWork(state, walked, "the text highlighted");
    view->GetDocument()->SetModifiedFlag(false);
}

// What the view does for the keys of a sentence typed in the middle of the
// text at a fast typist's pace: each key goes to the shown editor as a key
// event and the editor repaints; between keys (120 ms apart) the event loop
// runs what the view put off for them (the running word count, the word
// look-up, the re-highlighting that waits for a pause), and in the pause after
// the sentence the view does that work until it is idle. Time: the window
// thread's CPU per key, all of it; key_max_ms: the longest key event with its
// repaint; pause_ms: the work done in the pause after the sentence.
// The running count reads the text a chunk a timer tick, a whole pass over a
// novel taking many seconds of waiting for little work: outside the keys its
// steps are run back to back (the same steps, without the waits between them).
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
    // Until the view is idle: the count's steps at once, the look-up and the
    // re-highlight when their timers come due (a few hundred ms at most).
    // False when it was still busy after a minute.
    const auto finishView = [&] {
        QElapsedTimer waited;
        waited.start();
        while (viewBusy() && waited.elapsed() < 60000) {
            if (view->IsCountTimerActive())
                view->UpdateWordCount();
            else
                runEventsFor(5);
            QApplication::processEvents();
        }
        return !viewBusy();
    };
    // Until the editor is idle too: it wraps the whole text in idle steps
    // after it is shown, so once a row, until the event loop has nothing to do.
    const auto settle = [&] {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (!finishView())
                break;
            const double c0 = novel::ThreadCpuMs();
            runEventsFor(50);
            if ((!viewBusy() && novel::ThreadCpuMs() - c0 < 1) || waited.elapsed() > 60000)
                break;
        }
    };
    view->Sci(S::SCI_SETEMPTYSELECTION, at);
    view->Sci(S::SCI_SETFIRSTVISIBLELINE, view->Sci(S::SCI_VISIBLEFROMDOCLINE, line));
    settle();
    double keyMax = 0, pause = 0, keys = 0;
    for (auto _ : state) {
        view->Sci(S::SCI_SETEMPTYSELECTION, at);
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
        const bool idle = finishView();
        pause = novel::ThreadCpuMs() - p0;
        state.SetIterationTime((novel::ThreadCpuMs() - t0) / 1e3 / kKeys);
        const bool typedIn = view->Bytes(at, at + kKeys) == typed;
        keys += typedIn ? kKeys : 0;
        view->Sci(S::SCI_DELETERANGE, at, kKeys);
        if (!idle || !finishView()) {
            state.SkipWithError("the view was still busy a minute after the keys");
            break;
        }
    }
    state.counters["key_max_ms"] = keyMax;
    state.counters["pause_ms"] = pause;
    benchsupport::requireWork(state, keys, "the keys typed into the text");
    benchsupport::reportLoad(state);
    view->GetDocument()->SetModifiedFlag(false);
}

void documentArgs(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 5}) {
        // Mode 0 marks only the spelling: it is timed with it below.
        for (int mode = 1; mode <= 9; ++mode)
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
BENCHMARK(BM_RehighlightGrowth)->Args({1, 0})->Args({3, 0})->Args({2, 1})->ArgNames({"mode", "spelling"})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RehighlightDocumentInSteps)->Args({2, 1, 1})->Args({2, 1, 5})->ArgNames({"mode", "spelling", "MB"})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RehighlightWindowBusy)->Args({1, 0})->Args({1, 1})->Args({5, 0})->Args({5, 1})
    ->ArgNames({"MB", "ahead"})->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInTheMiddle)->Apply(typingArgs)->ArgNames({"mode", "spelling", "MB"})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

TW_QT_BENCHMARK_MAIN()
