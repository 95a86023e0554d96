// The deep-dive dialog from opening to its first paint, on the shipped
// thesaurus and lexicon (the 121-node cap keeps the graph small), for a few
// words with large entries.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "controls/WordGraph.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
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
    for (auto _ : st) {
        CDeepDiveSynDlg dlg(r);
        dlg.resize(950, 700);
        dlg.m_Graph->StopLayout();
        dlg.render(&target);
        nodes = int(dlg.m_Graph->m_nodes.size());
    }
    st.counters["nodes"] = nodes;
}
BENCHMARK(BM_DeepDiveOpenToFirstPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
