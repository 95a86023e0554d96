// The chat view with a long conversation: opening a 2 or 10 MB transcript
// until it is painted, typing in the input box while it is open (the transcript is not
// re-wrapped), and painting the whole view at 1920 x 1080.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>

#include "ai/AiView.h"
#include "core/UserDiffData.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "support/ChatTranscript.h"
#include "support/QtBenchmarkMain.h"
#include "support/StallMeter.h"
#include "support/DidWork.h"

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Alternating turns of prose, about `bytes` long.
QString chatFile(size_t bytes)
{
    const QString path = folder().filePath(QStringLiteral("long%1.chat").arg(bytes >> 20));
    if (QFile::exists(path))
        return path;
    const std::string out = benchsupport::chatTranscript(bytes);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(out.data(), qint64(out.size()));
    return path;
}

void isolate()
{
    static bool once = [] {
        tw::Settings::setFile(folder().filePath(QStringLiteral("Writer.ini")));
        tw::setSecretKeyFile(folder().filePath(QStringLiteral("Writer.key")));
        CUserDiffData::SetDocumentsRootForTesting(folder().filePath(QStringLiteral("docs")));
        CUserDiffData::SetProgramFolderForTesting(folder().filePath(QStringLiteral("program")));
        return true;
    }();
    (void)once;
}

void paint(tw::CAiView& view, QImage& image)
{
    QPainter p(&image);
    view.OnDraw(p, image.rect());
}

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// A view with a long chat that has come in whole (it comes in on workers).
void openWhole(tw::CAiView& view, const QString& path)
{
    view.OpenDocument(path);
    view.FinishLoading();
}

// Opening a chat of 2 or 10 MB until its transcript is painted, as the program
// opens it (the view made and shown at its size, the file read and laid out
// while the window goes on): the time, the window thread's longest stall
// (budget 100 ms) and the process's peak memory (run one size per process for
// it: --benchmark_filter=OpenChatToFirstPaint/10).
void OpenChatToFirstPaint(benchmark::State& state)
{
    isolate();
    const QString path = chatFile(size_t(state.range(0)) << 20);
    QImage image(1280, 860, QImage::Format_RGB32);
    double stall = 0, cells = 0;
    for (auto _ : state) {
        benchsupport::StallMeter meter;
        tw::CAiView view;
        view.resize(image.size());
        view.show();
        view.OpenDocument(path);
        while (view.IsLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        paint(view, image);
        stall = std::max(stall, meter.LongestMs());
        cells = double(view.m_Transcript.CellCount());
        state.PauseTiming();
        view.GetDocument()->m_bModified = 0;
        view.m_Transcript.SetModified(false);
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["stall_ms"] = stall;
    benchsupport::requireWork(state, cells, "the chat's cells laid out");
}
BENCHMARK(OpenChatToFirstPaint)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void TypeInTheInputBesideTwoMegabytes(benchmark::State& state)
{
    isolate();
    tw::CAiView view;
    view.resize(1280, 860);
    openWhole(view, chatFile(2u << 20));
    QImage image(1280, 860, QImage::Format_RGB32);
    paint(view, image);
    int n = 0;
    for (auto _ : state) {
        const bool lineBreak = ++n % 40 == 0;
        QKeyEvent key(QEvent::KeyPress, lineBreak ? Qt::Key_Return : Qt::Key_A,
                      lineBreak ? Qt::ShiftModifier : Qt::NoModifier, lineBreak ? QStringLiteral("\r") : QStringLiteral("a"));
        QApplication::sendEvent(&view, &key);
        paint(view, image);
    }
    benchsupport::requireWork(state, double(view.m_Transcript.CellCount()), "the chat's cells beside the input");
    benchsupport::requireWork(state, double(view.m_Input.CellCount()), "the typed input");
    view.GetDocument()->m_bModified = 0;
    view.m_Transcript.SetModified(false);
}
BENCHMARK(TypeInTheInputBesideTwoMegabytes)->Unit(benchmark::kMillisecond);

void PaintTheWholeViewAt1080p(benchmark::State& state)
{
    isolate();
    tw::CAiView view;
    view.resize(1920, 1080);
    openWhole(view, chatFile(2u << 20));
    QImage image(1920, 1080, QImage::Format_RGB32);
    paint(view, image);
    for (auto _ : state)
        paint(view, image);
    benchsupport::requireWork(state, double(view.m_Transcript.CellCount()), "the chat's cells painted");
    view.GetDocument()->m_bModified = 0;
    view.m_Transcript.SetModified(false);
}
BENCHMARK(PaintTheWholeViewAt1080p)->Unit(benchmark::kMillisecond);

// The process's resident memory in bytes, as the kernel counts it.
double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// What a chat view holds as the writer opens one: made, sized and painted
// once, with no conversation yet (what the window thread does at the click
// that opens it). Eight views are kept open at a time; the resident memory
// the process gained for each (kb_per_view) and the time to make one. Its
// text renderers keep their tables per code unit only for the characters they
// met. Goal: at most 256 KB a view; past it the benchmark fails.
void MakeAChatView(benchmark::State& state)
{
    isolate();
    QImage image(1280, 860, QImage::Format_RGB32);
    std::vector<double> grown;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<tw::CAiView>> views;
        const double before = residentBytes();
        state.ResumeTiming();
        for (int i = 0; i < 8; ++i) {
            views.push_back(std::make_unique<tw::CAiView>());
            views.back()->resize(image.size());
            paint(*views.back(), image);
        }
        state.PauseTiming();
        grown.push_back((residentBytes() - before) / 8 / 1024);
        for (auto& view : views) {
            view->GetDocument()->m_bModified = 0;
            view->m_Transcript.SetModified(false);
        }
        views.clear();
        state.ResumeTiming();
    }
    std::sort(grown.begin(), grown.end());
    state.counters["kb_per_view"] = grown[grown.size() / 2];
    state.counters["views"] = benchmark::Counter(double(state.iterations()) * 8);
    // goal: kb_per_view at most 256
    if (benchsupport::requireWork(state, state.counters["views"], "chat views made")
        && grown[grown.size() / 2] > 256) {
        // A failed benchmark shows no counters: the figure goes to the error output as well.
        std::fprintf(stderr, "kb_per_view %.1f\n", grown[grown.size() / 2]);
        state.SkipWithError("a chat view took over 256 KB");
    }
}
BENCHMARK(MakeAChatView)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

TW_QT_BENCHMARK_MAIN()
