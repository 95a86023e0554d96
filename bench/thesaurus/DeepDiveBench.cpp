// The deep-dive dialog from opening to its first paint, on the shipped
// thesaurus and lexicon (the 121-node cap keeps the graph small), for a few
// words with large entries.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "controls/WordGraph.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "support/DidWork.h"
#include "thesaurus/DeepDiveSynDlg.h"

namespace {

CDictionary* thesaurus()
{
    static CDictionary* d = [] {
        auto* t = new CDictionary;
        t->Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/en_thesaurus.dic"));
        return t;
    }();
    return d;
}

CPosLexicon* lexicon()
{
    static CPosLexicon* l = [] {
        auto* x = new CPosLexicon(false);
        x->Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/lexicon.pos"));
        return x;
    }();
    return l;
}

void BM_DeepDiveOpenToFirstPaint(benchmark::State& st)
{
    const char* words[] = {"run", "light", "walked", "break"};
    DeepDiveRequest r;
    r.thesaurus = thesaurus();
    r.lexicon = lexicon();
    r.word = words[st.range(0)];
    QImage target(950, 700, QImage::Format_ARGB32_Premultiplied);
    int nodes = 0;
    // The first dialog of the process also sets up what every later one finds
    // ready (the fonts and their glyphs, the dialog's first allocations): in
    // the program the main window has done that by the time the dialog opens.
    // Timed alone, as first_open_ms, so that the iterations time the dialog.
    {
        QElapsedTimer first;
        first.start();
        CDeepDiveSynDlg dlg(r);
        dlg.resize(950, 700);
        dlg.m_Graph->StopLayout();
        dlg.render(&target);
        st.counters["first_open_ms"] = double(first.nsecsElapsed()) / 1e6;
    }
    for (auto _ : st) {
        CDeepDiveSynDlg dlg(r);
        dlg.resize(950, 700);
        dlg.m_Graph->StopLayout();
        dlg.render(&target);
        nodes = int(dlg.m_Graph->m_nodes.size());
    }
    st.counters["nodes"] = nodes;
    benchsupport::requireWork(st, nodes, "nodes laid out");
}
BENCHMARK(BM_DeepDiveOpenToFirstPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// One tick of the graph's settling animation on the window thread (every
// 30 ms), on the word with the largest graph above, at the dialog's first
// size and maximized on a full-HD screen. Third argument 1: as the animation
// runs it (a layout step, the picture asked of the worker, the newest picture
// that came shown); 0: the same step with the window thread drawing the
// picture itself (what the worker now does; each tick stalled that long).
// Budget: the 30 ms step.
void BM_DeepDiveAnimationFrame(benchmark::State& st)
{
    DeepDiveRequest r;
    r.thesaurus = thesaurus();
    r.lexicon = lexicon();
    r.word = "light";
    CDeepDiveSynDlg dlg(r);
    dlg.resize(int(st.range(0)), int(st.range(1)));
    dlg.m_Graph->StopLayout();
    const bool worker = st.range(2) != 0;
    QImage target(dlg.m_Graph->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        dlg.m_Graph->step();
        if (worker) {
            dlg.m_Graph->requestFrame();
            QCoreApplication::processEvents();
        }
        dlg.m_Graph->render(&target);
    }
    st.counters["nodes"] = double(dlg.m_Graph->m_nodes.size());
    benchsupport::requireWork(st, st.counters["nodes"], "nodes laid out");
}
BENCHMARK(BM_DeepDiveAnimationFrame)
    ->Args({950, 700, 1})->Args({950, 700, 0})->Args({1920, 1050, 1})->Args({1920, 1050, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
