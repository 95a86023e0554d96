// Style highlighting on novel-length manuscripts (Jane Austen's novels with
// the shipped lexicon and the shipped assistant, see NovelFixture.h): the
// whole-document re-highlight of every mode (with and without spelling) on
// 1 MB and 5 MB, and the re-highlighting a typed character causes in the middle
// of the text. Times are CPU time of the window thread.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QKeyEvent>

#include <Qsci/qsciscintillabase.h>

#include "NovelFixture.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "support/QtBenchmarkMain.h"

namespace {

using S = QsciScintillaBase;

std::unique_ptr<CQuorvelWriterView> openNovel(int mb)
{
    novel::InstallLanguage();
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->OpenDocument(novel::ManuscriptFile(mb));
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
    view->GetDocument()->SetModifiedFlag(false);
}

// The re-highlighting a typed key causes, 200 keys in the middle of the text:
// each key goes to the editor as a key event (not timed), then what the view
// re-highlights for it (the inserted range, the word before a space and the
// word at the caret) is done again and timed. Time: CPU ms for the 200 keys.
void BM_TypeInTheMiddle(benchmark::State& state)
{
    auto view = openNovel(int(state.range(2)));
    view->m_HighlightMode = int(state.range(0));
    view->m_SpellingMode = int(state.range(1));
    view->RehighlightRange(0, int(view->Sci(S::SCI_GETLENGTH)));
    CQuorvelWriterCtrl* ctrl = view->GetCtrl();
    const int middle = int(view->Sci(S::SCI_GETLENGTH)) / 2;
    const int at = int(view->Sci(S::SCI_POSITIONFROMLINE, view->Sci(S::SCI_LINEFROMPOSITION, middle)));
    const char typed[] = "and then the harbour was quiet ";
    for (auto _ : state) {
        state.PauseTiming();
        view->Sci(S::SCI_SETEMPTYSELECTION, at);
        double ms = 0;
        for (int i = 0; i < 200; ++i) {
            const char c = typed[i % (sizeof(typed) - 1)];
            QKeyEvent press(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier,
                            QString(QLatin1Char(c)));
            QApplication::sendEvent(ctrl, &press);
            const int caret = view->GetCaretPosition();
            const double t0 = novel::ThreadCpuMs();
            view->RehighlightRange(caret - 1, 1);
            if (c == ' ')
                view->RehighlightWordAt(caret - 2);
            benchmark::DoNotOptimize(view->RehighlightWordAtCaret());
            ms += novel::ThreadCpuMs() - t0;
        }
        view->Sci(S::SCI_DELETERANGE, at, 200);
        state.SetIterationTime(ms / 1e3);
        state.ResumeTiming();
    }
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
BENCHMARK(BM_TypeInTheMiddle)->Apply(typingArgs)->ArgNames({"mode", "spelling", "MB"})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

TW_QT_BENCHMARK_MAIN()
