// The plot board's picture export at zoom 2.0 (a 3600-pixel square canvas
// with 40 cards carrying texts and chips): drawing the canvas alone, the
// whole export's work (drawing, conversion and the PNG file) with the
// process's peak memory, and the export as the window runs it (the work on a
// worker): the window thread's longest stall, against the 100 ms budget (past
// it that benchmark fails).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "documents/PlotBoardData.h"
#include "documents/PlotBoardWnd.h"
#include "imaging/ISImageEx.h"
#include "platform/UiHooks.h"
#include "support/StallMeter.h"
#include "support/DidWork.h"
#include "support/MachineLoad.h"

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_plotboard";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

void FillBoard(CPlotBoardData& board)
{
    board.zoom = 2.0f;
    board.UpdateGeometry(12);
    for (int i = 0; i < 40; ++i) {
        const int w = 20 * 12, h = 10 * 12;
        board.AddCard(QStringLiteral("Scene %1").arg(i + 1),
                      QStringLiteral("The storm breaks over the harbour while Mara searches the warehouse for the "
                                     "letter her brother hid before he left; card %1.")
                          .arg(i),
                      (i % 8) * 420 + 20, (i / 8) * 700 + 20, w * 2 - 40, h * 4);
        CPlotCard& card = *board.GetAt(i);
        card.color = 0xC9F0F7 + uint32_t(i * 0x030201);
        card.linkedItems.AddItem(QStringLiteral("Chapter %1").arg(i), 0xA1CEBE, 2, i + 1, 3);
        card.linkedItems.AddItem(QStringLiteral("Mara"), 0xF2D4C5, 6, 100, 1);
        card.linkedItems.AddItem(QStringLiteral("harbour"), 0xE5E0D8, 0, 0, 0);
    }
}

void PeakMemory(benchmark::State& state)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_PlotBoardRenderZoom2(benchmark::State& state)
{
    app();
    CPlotBoardData board;
    FillBoard(board);
    int width = 0;
    for (auto _ : state) {
        board.UpdateGeometry(12);
        const QImage image = board.RenderCanvas(nullptr, 0);
        benchmark::DoNotOptimize(image.constBits());
        width = image.width();
    }
    PeakMemory(state);
    benchsupport::requireWork(state, width, "the board drawn");
}
BENCHMARK(BM_PlotBoardRenderZoom2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlotBoardExportZoom2(benchmark::State& state)
{
    app();
    CPlotBoardData board;
    FillBoard(board);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    for (auto _ : state) {
        board.UpdateGeometry(12);
        const QImage image = board.RenderCanvas(nullptr, 0);
        CISImageEx picture;
        picture.FromQImage(image);
        if (picture.Save(path) != IMG_OK) {
            state.SkipWithError("the picture was not written");
            break;
        }
    }
    PeakMemory(state);
    benchsupport::requireWork(state, double(QFileInfo(path).size()), "the picture written");
}
BENCHMARK(BM_PlotBoardExportZoom2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlotBoardExportThroughTheWindow(benchmark::State& state)
{
    app();
    CPlotBoardWnd canvas;
    canvas.resize(1200, 800);
    FillBoard(canvas.Board());
    canvas.SetTextSizes(12);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.fileDialog = [path](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    double stall = 0;
    for (auto _ : state) {
        benchsupport::StallMeter meter;
        canvas.ExportAsImage();
        stall = std::max(stall, meter.LongestMs());
    }
    tw::ui::setHooks(old);
    state.counters["stall_ms"] = stall;
    benchsupport::reportLoad(state);
    // A failed benchmark shows no counters: the figures go to the error output as well.
    std::fprintf(stderr, "stall_ms %.1f machine_load_1min %.1f\n", stall, benchsupport::machineLoad());
    // Goal: no stall over 100 ms; past it the benchmark fails.
    if (benchsupport::requireWork(state, double(QFileInfo(path).size()), "the picture written") && stall > 100)
        state.SkipWithError("the export held the window thread for more than 100 ms");
}
BENCHMARK(BM_PlotBoardExportThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
