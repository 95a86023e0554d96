// What a writer waits for in the manuscript editor on novel-length texts:
// opening to the first painted screen with highlighting and spelling on, beside
// a bare editing component given the same text with word wrap; a key near the
// start and near the end of a long manuscript; the running count's tick and its
// complete count; "Find Next Marker" across a 5 MB text; saving 10,000 markers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <Qsci/qsciscintillabase.h>

#include "NovelFixture.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterDoc.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/IndicatorRuns.h"
#include "platform/FileIO.h"
#include "support/DidWork.h"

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

// Shows the window and runs the event loop until the editing control painted.
void showUntilPainted(QWidget* window, QsciScintillaBase* ctrl)
{
    bool painted = false;
    const auto c = QObject::connect(ctrl, &QsciScintillaBase::SCN_PAINTED, [&] { painted = true; });
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (!painted && waited.elapsed() < 20000)
        QApplication::processEvents();
    QObject::disconnect(c);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor: a bare editing component with the same text, font and word wrap.
std::unique_ptr<QsciScintillaBase> bareControl()
{
    auto ctrl = std::make_unique<QsciScintillaBase>();
    ctrl->resize(1000, 730);
    novel::SetUpBare(*ctrl, true);
    return ctrl;
}

// Reading the file into a bare control and its first paint, in CPU ms of the
// window thread; *length: the bytes of text it showed.
double bareOpenToFirstPaint(const QString& path, long* length = nullptr)
{
    const double t0 = novel::ThreadCpuMs();
    auto ctrl = bareControl();
    std::string bytes;
    tw::readWholeFile(path, bytes);
    ctrl->SendScintilla(S::SCI_SETTEXT, uintptr_t(0), bytes.c_str());
    showUntilPainted(ctrl.get(), ctrl.get());
    const double ms = novel::ThreadCpuMs() - t0;
    if (length)
        *length = ctrl->SendScintilla(S::SCI_GETLENGTH);
    return ms;
}

// A manuscript as the program opens it: the view reads the file and its side
// file (highlight mode 2, "words the assistant does not know", with the
// spelling underline), the frame gives it the project's title, and the window
// is shown, until the editing control has painted the text (a long one comes
// in from a worker); in CPU ms of the window thread. longestPieceMs: the most
// CPU the window thread spent in one piece (the open, or one turn of the
// event loop) on the way, which is what a key pressed meanwhile waits for.
double programOpenToFirstPaint(const QString& path, double* longestPieceMs = nullptr, long* length = nullptr)
{
    const double t0 = novel::ThreadCpuMs();
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->resize(1000, 800);
    view->OpenDocument(path);
    view->SetTitleAndColorTag(QStringLiteral("Novel"), 0, 0, path);   // as the frame does
    double longest = novel::ThreadCpuMs() - t0;
    // The text's own paint counts: one of the empty editor while the text is
    // on its way, in the same turn of the event loop as the text coming in,
    // does not.
    bool painted = false;
    const auto c = QObject::connect(view->GetCtrl(), &QsciScintillaBase::SCN_PAINTED,
                                    [&] { painted = !view->IsLoading(); });
    view->show();
    QElapsedTimer waited;
    waited.start();
    while ((!painted || view->IsLoading()) && waited.elapsed() < 20000) {
        const double before = novel::ThreadCpuMs();
        QApplication::processEvents();
        longest = std::max(longest, novel::ThreadCpuMs() - before);
    }
    QObject::disconnect(c);
    if (longestPieceMs)
        *longestPieceMs = longest;
    const double ms = novel::ThreadCpuMs() - t0;
    if (length)
        *length = painted ? novel::TextLength(*view) : 0;
    view->GetDocument()->SetModifiedFlag(false);
    return ms;
}

// The side file of the manuscript: highlight mode 2 with the spelling underline.
void writeModes(const QString& path, int highlightMode, int spellingMode)
{
    CQuorvelWriterView view(2);
    view.OpenDocument(path);
    view.GetDocument()->m_HighlightMode = highlightMode;
    view.GetDocument()->m_SpellingMode = spellingMode;
    view.GetDocument()->OnSaveDocument(path);
}

// Open to first paint beside the bare control, the two alternating in one run.
// Time: the program's CPU ms (window thread); counters: the bare control's and
// the ratio of the medians (goal: at most 0.7).
void BM_OpenToFirstPaint(benchmark::State& state)
{
    novel::InstallLanguage();
    const QString path = novel::ManuscriptFile(int(state.range(0)));
    writeModes(path, 2, 1);
    std::vector<double> program, bare, pieces;
    long shown = 0, bareShown = 0;
    for (auto _ : state) {
        bare.push_back(bareOpenToFirstPaint(path, &bareShown));
        double piece = 0;
        program.push_back(programOpenToFirstPaint(path, &piece, &shown));
        pieces.push_back(piece);
        state.SetIterationTime(program.back() / 1e3);
    }
    benchsupport::requireWork(state, double(shown), "the text the program painted");
    benchsupport::requireWork(state, double(bareShown), "the text the bare control painted");
    state.counters["program_ms"] = median(program);
    state.counters["program_longest_piece_ms"] = median(pieces);
    double load = 0;
    if (getloadavg(&load, 1) == 1)
        state.counters["machine_load_1min"] = load;
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(program) / std::max(median(bare), 1e-6);
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(1)->Arg(5)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// The floor alone: a bare editing component given the file's text with one
// SCI_SETTEXT, word wrap on, to its first paint (CPU ms of the window thread).
void BM_SetTextToFirstPaint(benchmark::State& state)
{
    const QString path = novel::ManuscriptFile(int(state.range(0)));
    long shown = 0;
    for (auto _ : state)
        state.SetIterationTime(bareOpenToFirstPaint(path, &shown) / 1e3);
    benchsupport::requireWork(state, double(shown), "the text painted");
}
BENCHMARK(BM_SetTextToFirstPaint)->Arg(1)->Arg(5)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// One typed character and the repaint after it, in CPU ms of the window thread;
// the character is removed again outside the timing. The caret's paragraph is
// put at the top of the screen first, so that the same text gives the same screen.
double keyAt(QsciScintillaBase* ctrl, int position)
{
    ctrl->SendScintilla(S::SCI_GOTOPOS, static_cast<unsigned long>(position));
    const long line = ctrl->SendScintilla(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    ctrl->SendScintilla(S::SCI_SETFIRSTVISIBLELINE,
                        static_cast<unsigned long>(ctrl->SendScintilla(S::SCI_VISIBLEFROMDOCLINE, line)));
    QApplication::processEvents();
    const double t0 = novel::ThreadCpuMs();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(ctrl, &press);
    ctrl->viewport()->repaint();
    const double ms = novel::ThreadCpuMs() - t0;
    ctrl->SendScintilla(S::SCI_DELETERANGE, static_cast<unsigned long>(position), 1);
    return ms;
}

// A 5 MB manuscript that begins with the same 100 KB of paragraphs it ends
// with (`ends` bytes), so that a key near its start and one near its end have
// the same screen.
struct SameEnds {
    QString path;
    int ends = 0;
};
const SameEnds& sameEndsManuscript()
{
    static QTemporaryDir dir;
    static const SameEnds made = [] {
        SameEnds m{dir.filePath(QStringLiteral("SameEnds.txt")), 0};
        const std::string& novel = novel::Manuscript(size_t(5) << 20);
        const size_t cut = novel.find("\n\n", novel.size() - (100 << 10)) + 2;
        const std::string ends = novel.substr(cut);
        const size_t middle = novel.rfind("\n\n", cut - ends.size()) + 2;
        tw::saveFileAtomic(m.path, ends + novel.substr(0, middle) + ends);
        m.ends = int(ends.size());
        return m;
    }();
    return made;
}

// A key near the start and near the end of a 5 MB manuscript in the program's
// editor (mode 2 with the spelling underline), beside the same keys in a bare
// editing component, alternating in one run; both places show the same text.
// Time: the program's key near the end; goals: at most 1.2 times its key near
// the start, under 16 ms.
void BM_KeyAtStartAndEnd(benchmark::State& state)
{
    novel::InstallLanguage();
    const QString path = sameEndsManuscript().path;
    writeModes(path, 2, 1);
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->resize(1000, 800);
    view->OpenDocument(path);
    view->SetTitleAndColorTag(QStringLiteral("Novel"), 0, 0, path);
    novel::WaitForText(*view);
    showUntilPainted(view.get(), view->GetCtrl());
    view->FinishHighlighting();   // typing in a text marked to its end
    auto bare = bareControl();
    std::string bytes;
    tw::readWholeFile(path, bytes);
    bare->SendScintilla(S::SCI_SETTEXT, uintptr_t(0), bytes.c_str());
    showUntilPainted(bare.get(), bare.get());
    // The start of a paragraph 20 KB into the first copy of the ends, and the same in the last.
    const int start = int(bytes.find("\n\n", 20000)) + 2;
    const int end = int(bytes.size()) - sameEndsManuscript().ends + start;
    // Scrolling to the end the first time wraps every line: not timed.
    keyAt(view->GetCtrl(), end);
    keyAt(bare.get(), end);
    std::vector<double> atStart, atEnd, bareStart, bareEnd;
    for (auto _ : state) {
        atStart.push_back(keyAt(view->GetCtrl(), start));
        atEnd.push_back(keyAt(view->GetCtrl(), end));
        bareStart.push_back(keyAt(bare.get(), start));
        bareEnd.push_back(keyAt(bare.get(), end));
        state.SetIterationTime(atEnd.back() / 1e3);
    }
    state.counters["start_ms"] = median(atStart);
    state.counters["end_ms"] = median(atEnd);
    state.counters["end_over_start"] = median(atEnd) / std::max(median(atStart), 1e-6);
    state.counters["bare_start_ms"] = median(bareStart);
    state.counters["bare_end_ms"] = median(bareEnd);
    benchsupport::requireWork(state, double(novel::TextLength(*view) >= end), "the program's text past the key near its end");
    view->GetDocument()->SetModifiedFlag(false);
}
BENCHMARK(BM_KeyAtStartAndEnd)->Arg(5)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// A view on the text without the side file an earlier benchmark left.
std::unique_ptr<CQuorvelWriterView> openedView(size_t mb)
{
    QFile::remove(CQuorvelWriterDoc::MetaPathFor(fixture().path(mb)));
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->OpenDocument(fixture().path(mb));
    novel::WaitForText(*view);
    return view;
}

void BM_WordCountTick(benchmark::State& state)
{
    auto view = openedView(5);
    double words = 0;
    for (auto _ : state) {
        view->UpdateWordCount();
        words = std::max(words, double(view->WordCount().m_CountTotal));
        if (view->WordCount().m_CountDone)
            view->RestartWordCount(0);
    }
    benchsupport::requireWork(state, words, "words counted");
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
    benchsupport::requireWork(state, state.counters["words"], "words counted");
    view->GetDocument()->SetModifiedFlag(false);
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
    int p = 0;
    for (auto _ : state) {
        p = 0;
        for (; p < n; ++p) {
            bool marked = false;
            for (int k = 10; k <= 14 && !marked; ++k)
                marked = view->Sci(S::SCI_INDICATORVALUEAT, k, p) != 0;
            if (marked)
                break;
        }
        benchmark::DoNotOptimize(p);
    }
    if (p != n - 20)
        state.SkipWithError("the marker was not found");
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
    benchsupport::requireWork(state, state.counters["markers"], "markers saved");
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
