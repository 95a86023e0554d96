// A key typed into one long paragraph with no line break (text pasted from a
// page without them): a megabyte of Jane Austen's novels joined with spaces,
// the caret at its start, middle or end, word wrap on or off. Each key goes to
// the shown editor as a key event; the event loop then runs what the key
// posted (the view's changes, the repaint) and the editor paints. Time: the
// window thread's CPU for that, which other processes on the machine leave
// alone. Goal: at most 16 ms in the manuscript view (highlight mode 2 with the
// spelling underline, the whole text marked before the keys) at every place,
// wrap on and off. Beside it, in the same run: a bare editing component with
// the same text, font and wrap mode. A benchmark whose key did not reach the
// text fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <Qsci/qsciscintillabase.h>

#include "NovelFixture.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterDoc.h"
#include "editor/CQuorvelWriterView.h"
#include "platform/FileIO.h"
#include "support/DidWork.h"
#include "support/MachineLoad.h"
#include "support/QtBenchmarkMain.h"

namespace {

using S = QsciScintillaBase;

constexpr double kGoalMs = 16;
constexpr size_t kParagraphBytes = size_t(1) << 20;
const double kPlaces[] = {0.0, 0.5, 1.0};   // start, middle, end

// The paragraph as a manuscript file, with a side file asking for highlight
// mode 2 and the spelling underline.
QString paragraphFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("Paragraph.txt"));
        tw::saveFileAtomic(p, novel::OneParagraph(kParagraphBytes));
        novel::InstallLanguage();
        novel::AskForStyleAndSpelling(p);
        return p;
    }();
    return path;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Puts the caret at position with its line at the top of the screen, and lets
// the editor settle.
void placeCaret(QsciScintillaBase* ctrl, int position)
{
    ctrl->SendScintilla(S::SCI_GOTOPOS, static_cast<unsigned long>(position));
    ctrl->SendScintilla(S::SCI_SCROLLCARET);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// One letter typed at the caret and the editor's answer, in CPU ms of the
// window thread; the letter is taken out again outside the timing.
double keyAndAnswer(QsciScintillaBase* ctrl, long* grewBy)
{
    const long before = ctrl->SendScintilla(S::SCI_GETLENGTH);
    const long caret = ctrl->SendScintilla(S::SCI_GETCURRENTPOS);
    const double t0 = novel::ThreadCpuMs();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(ctrl, &press);
    QApplication::processEvents();
    ctrl->viewport()->repaint();
    const double ms = novel::ThreadCpuMs() - t0;
    *grewBy = ctrl->SendScintilla(S::SCI_GETLENGTH) - before;
    ctrl->SendScintilla(S::SCI_DELETERANGE, static_cast<unsigned long>(caret), 1);
    ctrl->SendScintilla(S::SCI_GOTOPOS, static_cast<unsigned long>(caret));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    return ms;
}

// The floor: a bare editing component with the same text, font and wrap mode.
std::unique_ptr<QsciScintillaBase> bareControl(bool wrap)
{
    auto ctrl = std::make_unique<QsciScintillaBase>();
    ctrl->resize(1000, 760);
    novel::SetUpBare(*ctrl, wrap);
    ctrl->SendScintilla(S::SCI_SETTEXT, uintptr_t(0), novel::OneParagraph(kParagraphBytes).c_str());
    ctrl->show();
    return ctrl;
}

// Args: place (0 start, 1 middle, 2 end), wrap (1 on, 0 off). Time: the
// view's key; counters: the bare component's key beside it and the goal.
void BM_KeyInLongParagraph(benchmark::State& state)
{
    const QString path = paragraphFile();
    const bool wrap = state.range(1) != 0;
    const int at = novel::WordStartNear(novel::OneParagraph(kParagraphBytes), kPlaces[state.range(0)]);
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->resize(1000, 800);
    view->OpenDocument(path);
    view->SetTitleAndColorTag(QStringLiteral("Long paragraph"), 0, 0, path);
    novel::WaitForText(*view);
    view->show();
    if (!wrap)
        view->Sci(S::SCI_SETWRAPMODE, S::SC_WRAP_NONE);
    view->FinishHighlighting();   // keys in a text marked to its end
    auto bare = bareControl(wrap);
    placeCaret(view->GetCtrl(), at);
    placeCaret(bare.get(), at);
    // The first key after a caret move lays the paragraph out at its new
    // place: not timed.
    long grew = 0, viewGrew = 0, bareGrew = 0;
    keyAndAnswer(view->GetCtrl(), &grew);
    keyAndAnswer(bare.get(), &grew);
    std::vector<double> program, floor;
    for (auto _ : state) {
        program.push_back(keyAndAnswer(view->GetCtrl(), &grew));
        viewGrew += grew;
        floor.push_back(keyAndAnswer(bare.get(), &grew));
        bareGrew += grew;
        state.SetIterationTime(program.back() / 1e3);
    }
    state.counters["view_ms"] = median(program);
    state.counters["view_worst_ms"] = program.empty() ? 0 : *std::max_element(program.begin(), program.end());
    state.counters["bare_ms"] = median(floor);
    state.counters["goal_ms"] = kGoalMs;
    state.counters["goal_met"] = median(program) <= kGoalMs ? 1 : 0;
    benchsupport::reportLoad(state);
    benchsupport::requireWork(state, double(viewGrew), "the letters the view's text took");
    benchsupport::requireWork(state, double(bareGrew), "the letters the bare component's text took");
    view->GetDocument()->SetModifiedFlag(false);
}
BENCHMARK(BM_KeyInLongParagraph)
    ->ArgNames({"place", "wrap"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

} // namespace

TW_QT_BENCHMARK_MAIN()
