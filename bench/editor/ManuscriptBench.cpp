// What a writer waits for in the manuscript editor on novel-length texts:
// opening to the first painted screen (word wrap on), beside a single
// SCI_SETTEXT of the same text; the running count's tick and its complete
// count; "Find Next Marker" across a 5 MB text; saving 10,000 markers.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <Qsci/qsciscintillabase.h>

#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterDoc.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/IndicatorRuns.h"
#include "platform/FileIO.h"

namespace {

using S = QsciScintillaBase;

// Prose-like text: sentences of common words in paragraphs, some accented.
std::string novelText(size_t bytes)
{
    static const char* words[] = {"the", "harbour", "was", "quiet", "when", "she", "walked", "down", "to",
                                  "water", "and", "watched", "boats", "come", "in", "with", "evening",
                                  "light", "on", "their", "sails", "caf\xC3\xA9", "old", "man", "said",
                                  "nothing", "for", "a", "long", "while", "tide", "turned", "slowly"};
    std::mt19937 rnd(11);
    std::string t;
    t.reserve(bytes + 200);
    while (t.size() < bytes) {
        const int sentences = 3 + int(rnd() % 6);
        for (int s = 0; s < sentences; ++s) {
            const int n = 6 + int(rnd() % 14);
            for (int w = 0; w < n; ++w) {
                std::string word = words[rnd() % (sizeof(words) / sizeof(words[0]))];
                if (w == 0)
                    word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
                t += word;
                t += w + 1 < n ? " " : ". ";
            }
        }
        t += "\n\n";
    }
    t.resize(bytes);
    return t;
}

struct Fixture {
    QTemporaryDir dir;
    QString path(size_t mb) const { return dir.filePath(QStringLiteral("novel%1.txt").arg(mb)); }
    Fixture()
    {
        for (size_t mb : {1, 5})
            tw::saveFileAtomic(path(mb), novelText(mb << 20));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void paintNow(QWidget* w)
{
    w->show();
    QApplication::processEvents();
    w->repaint();
}

void BM_OpenToFirstPaint(benchmark::State& state)
{
    const QString path = fixture().path(size_t(state.range(0)));
    QFile::remove(CQuorvelWriterDoc::MetaPathFor(path));
    for (auto _ : state) {
        auto view = std::make_unique<CQuorvelWriterView>(2);
        view->resize(1000, 800);
        QElapsedTimer t;
        t.start();
        view->OpenDocument(path);
        const double a = double(t.nsecsElapsed()) / 1e6;
        paintNow(view.get());
        paintNow(view->GetCtrl()->viewport());
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["load_ms"] = a;   // reading the file into the editor, side file included
        view->GetDocument()->SetModifiedFlag(false);
        view.reset();   // closing writes the file again: not timed
    }
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(1)->Arg(5)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The same editor set-up filled with one SCI_SETTEXT of the file's bytes.
void BM_SetTextToFirstPaint(benchmark::State& state)
{
    const QString path = fixture().path(size_t(state.range(0)));
    for (auto _ : state) {
        auto host = std::make_unique<QWidget>();
        host->resize(1000, 800);
        auto* ctrl = new CQuorvelWriterCtrl(host.get());
        ctrl->setGeometry(0, 55, 1000, 730);
        ctrl->Sci(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
        ctrl->Sci(S::SCI_STYLESETSIZE, S::STYLE_DEFAULT, 11);
        ctrl->SendScintilla(S::SCI_STYLESETFONT, uintptr_t(S::STYLE_DEFAULT), "DejaVu Sans");
        ctrl->Sci(S::SCI_STYLECLEARALL);
        ctrl->Sci(S::SCI_SETWRAPMODE, S::SC_WRAP_WHITESPACE);
        QElapsedTimer t;
        t.start();
        std::string bytes;
        tw::readWholeFile(path, bytes);
        ctrl->SendScintilla(S::SCI_SETTEXT, uintptr_t(0), bytes.c_str());
        state.counters["load_ms"] = double(t.nsecsElapsed()) / 1e6;
        paintNow(host.get());
        paintNow(ctrl->viewport());
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SetTextToFirstPaint)->Arg(1)->Arg(5)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// A view on the text without the side file an earlier benchmark left.
std::unique_ptr<CQuorvelWriterView> openedView(size_t mb)
{
    QFile::remove(CQuorvelWriterDoc::MetaPathFor(fixture().path(mb)));
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->OpenDocument(fixture().path(mb));
    return view;
}

void BM_WordCountTick(benchmark::State& state)
{
    auto view = openedView(5);
    for (auto _ : state) {
        view->UpdateWordCount();
        if (view->WordCount().m_CountDone)
            view->RestartWordCount(0);
    }
    view->GetDocument()->SetModifiedFlag(false);
}
BENCHMARK(BM_WordCountTick)->Unit(benchmark::kMicrosecond);

// All the ticks of one count, without the 100 ms between them.
void BM_CompleteCount(benchmark::State& state)
{
    auto view = openedView(size_t(state.range(0)));
    for (auto _ : state) {
        view->RestartWordCount(0);   // the first tick
        while (!view->WordCount().m_CountDone)
            view->UpdateWordCount();
    }
    state.counters["words"] = double(view->WordCount().m_Words);
}
BENCHMARK(BM_CompleteCount)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

class ViewRuns : public IndicatorRuns {
public:
    explicit ViewRuns(CQuorvelWriterView& v) : m_v(v) {}
    int Length() override { return int(m_v.Sci(S::SCI_GETLENGTH)); }
    int ValueAt(int k, int p) override { return int(m_v.Sci(S::SCI_INDICATORVALUEAT, k, p)); }
    int RunStart(int k, int p) override { return int(m_v.Sci(S::SCI_INDICATORSTART, k, p)); }
    int RunEnd(int k, int p) override { return int(m_v.Sci(S::SCI_INDICATOREND, k, p)); }

private:
    CQuorvelWriterView& m_v;
};

// The search of "Find Next Marker": from the start to a marker at the end.
void BM_FindNextMarkerSearch5MB(benchmark::State& state)
{
    auto view = openedView(5);
    const int n = int(view->Sci(S::SCI_GETLENGTH));
    view->Sci(S::SCI_SETSEL, n - 20, n - 10);
    view->SetMarker(12);
    ViewRuns runs(*view);
    int found = 0;
    for (auto _ : state)
        found = FindNextMarkedPosition(runs, 0, 10, 14);
    if (found != n - 20)
        state.SkipWithError("the marker was not found");
    view->GetDocument()->SetModifiedFlag(false);
}
BENCHMARK(BM_FindNextMarkerSearch5MB)->Unit(benchmark::kMicrosecond);

// The whole command in a window whose text is wrapped: search, arrow, scroll.
void BM_FindNextMarkerCommand5MB(benchmark::State& state)
{
    auto view = openedView(5);
    view->resize(1000, 800);
    paintNow(view.get());
    const int n = int(view->Sci(S::SCI_GETLENGTH));
    view->Sci(S::SCI_SETSEL, n - 20, n - 10);
    view->SetMarker(12);
    // Wrap every line first, as the editor does in the background after opening.
    view->GoToPosition(n - 1);
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        view->GoToPosition(0);
        state.ResumeTiming();
        view->FindNextMarker();
    }
    if (view->GetCaretPosition() != n - 20)
        state.SkipWithError("the marker was not found");
    view->GetDocument()->SetModifiedFlag(false);
}
BENCHMARK(BM_FindNextMarkerCommand5MB)->Unit(benchmark::kMillisecond);

// The same search testing every position, for comparison.
void BM_FindNextMarkerPerPosition5MB(benchmark::State& state)
{
    auto view = openedView(5);
    const int n = int(view->Sci(S::SCI_GETLENGTH));
    view->Sci(S::SCI_SETSEL, n - 20, n - 10);
    view->SetMarker(12);
    for (auto _ : state) {
        int p = 0;
        for (; p < n; ++p) {
            bool marked = false;
            for (int k = 10; k <= 14 && !marked; ++k)
                marked = view->Sci(S::SCI_INDICATORVALUEAT, k, p) != 0;
            if (marked)
                break;
        }
        benchmark::DoNotOptimize(p);
    }
    view->GetDocument()->SetModifiedFlag(false);
}
BENCHMARK(BM_FindNextMarkerPerPosition5MB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaveWith10000Markers(benchmark::State& state)
{
    auto view = openedView(1);
    const int n = int(view->Sci(S::SCI_GETLENGTH));
    for (int i = 0; i < 10000; ++i) {
        const int at = int(int64_t(i) * (n - 40) / 10000);
        view->Sci(S::SCI_SETSEL, at, at + 30);
        view->SetMarker(10 + i % 5);
    }
    CQuorvelWriterDoc& doc = *view->GetDocument();
    for (auto _ : state)
        doc.OnSaveDocument(doc.GetPathName());
    state.counters["markers"] = double(doc.m_MarkerStarts.size());
    doc.SetModifiedFlag(false);
}
BENCHMARK(BM_SaveWith10000Markers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
