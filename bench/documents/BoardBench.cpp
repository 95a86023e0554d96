// The corkboard: a paint of 30 pictures of 800 pixels with shadows and 10
// strings (goal under a frame, 16 ms) beside the same paint without
// shadows (its floor; the CPU time counts the painter's worker threads too),
// one physics step of 100 strings, and the export of a sheet's board of
// height factor 4 (2000 x 8000) with its peak memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "documents/BoardCanvas.h"
#include "support/DidWork.h"
#include "support/MachineLoad.h"

namespace {

QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_documents";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

// A picture of 800 x 600 with some detail in it.
void MakePicture(CISImageEx& picture, int seed)
{
    QImage image(800, 600, QImage::Format_RGB888);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv(seed * 37 % 360, 120, 220));
    for (int i = 0; i < 40; ++i)
        p.fillRect((i * 53 + seed * 11) % 760, (i * 31) % 560, 40, 40, QColor::fromHsv(i * 17 % 360, 200, 150));
    p.end();
    picture.FromQImage(image);
}

void FillBoard(CBoardCanvas& canvas, int pictures, int strings, bool shadows = true)
{
    canvas.Layout(1216, 900);
    CImageBoardData& board = canvas.Board();
    for (int i = 0; i < pictures; ++i) {
        CISImageEx picture;
        MakePicture(picture, i);
        board.AddImageItem(QStringLiteral("p%1.png").arg(i), picture, (i % 6) * 190, (i / 6) * 170, 240, 180);
        board.GetAt(i)->m_bShadow = shadows ? 1 : 0;
        board.GetAt(i)->m_strCaption = QStringLiteral("Picture %1").arg(i);
    }
    for (int i = 0; i < strings; ++i)
        board.m_ropes.AddRope(0.05 + 0.04 * (i % 10), 0.05 + 0.008 * i, 0.02);
    for (int i = 0; i < 50; ++i)
        board.m_ropes.Step();
}

// Arg 1: shadows on; arg 0: the same board without them (the floor). The
// time is the process's processor time (the painter's threads too); paint_ms
// is the median wall time of a paint after the first (the first one scales
// the pictures for the board). Goal: paint_ms at most a frame, 16 ms; past
// it the benchmark fails.
void BM_BoardPaint(benchmark::State& state)
{
    app();
    CBoardCanvas canvas;
    FillBoard(canvas, 30, 10, state.range(0) != 0);
    QImage buffer(1216, 900, QImage::Format_RGB32);
    buffer.fill(Qt::black);
    const QImage blank = buffer;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QPainter dc(&buffer);
        canvas.Paint(dc);
        dc.end();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(buffer.constBits());
    }
    const double first = ms.front();
    ms.erase(ms.begin());
    std::sort(ms.begin(), ms.end());
    const double paint = ms.empty() ? first : ms[ms.size() / 2];
    state.counters["first_paint_ms"] = first;
    state.counters["paint_ms"] = paint;
    benchsupport::reportLoad(state);
    if (benchsupport::requireWork(state, buffer != blank, "the board painted") && paint > 16)
        state.SkipWithError("a paint of the board took more than a frame");
}
BENCHMARK(BM_BoardPaint)->Arg(1)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StringStep(benchmark::State& state)
{
    CRopeSystem ropes;
    for (int i = 0; i < 100; ++i)
        ropes.AddRope(0.01 * (i % 50), 0.005 * i, 0.02);
    // The ends are pinned: the points between them are what a step moves.
    const auto middles = [&ropes] {
        std::vector<std::pair<double, double>> at;
        for (const auto& rope : ropes.m_ropes)
            for (size_t i = 1; i + 1 < rope->m_points.size(); ++i)
                at.emplace_back(rope->m_points[i]->x, rope->m_points[i]->y);
        return at;
    };
    const std::vector<std::pair<double, double>> before = middles();
    for (auto _ : state)
        ropes.Step();
    const std::vector<std::pair<double, double>> after = middles();
    double moved = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        moved += before[i] != after[i] ? 1 : 0;
    state.counters["points_moved"] = moved;
    benchsupport::requireWork(state, moved, "the string points moved");
}
BENCHMARK(BM_StringStep)->Unit(benchmark::kMicrosecond);

void BM_SheetBoardExport(benchmark::State& state)
{
    app();
    CBoardCanvas canvas;
    canvas.m_nHeightFactor = 4;
    canvas.m_nUnit = 12;
    FillBoard(canvas, 30, 10);
    int width = 0;
    for (auto _ : state) {
        const QImage image = canvas.RenderExport(2000);
        CISImageEx picture;
        picture.FromQImage(image);
        benchmark::DoNotOptimize(picture.Pixels());
        width = image.width();
    }
    benchsupport::requireWork(state, width, "the picture exported");
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_SheetBoardExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
