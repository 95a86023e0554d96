#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "controls/ColorWheel.h"
#include "controls/DrawHelpers.h"
#include "controls/ImageBrowser.h"
#include "controls/WordGraph.h"

using namespace tw;

static void BM_MemDCCopy(benchmark::State& st)
{
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        QPainter p(&target);
        CMemDC2 dc(&p, QRect(0, 0, 800, 600));
        dc->fillRect(QRect(0, 0, 800, 600), Qt::gray);
    }
}
BENCHMARK(BM_MemDCCopy);

// One paint of a settled 20-word graph; the layout steps every 30 ms, so a
// paint must stay far below that. Argument: UI scale percent.
static void BM_WordGraphPaint(benchmark::State& st)
{
    CFroceDirectedGraph g;
    g.random = [n = 1u]() mutable { n = n * 1103515245u + 12345u; return int((n >> 16) % 32768u); };
    g.applySizes(12, int(st.range(0)));
    g.resize(420, 320);
    g.AddRootNode("lantern", 0xFFFFFF, 0);
    for (int i = 0; i < 20; ++i)
        g.AddNode(QString("word %1").arg(i), 0xC2DFFF, i);
    for (int i = 0; i < 101; ++i)
        g.step();
    QImage target(g.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st)
        g.render(&target);
    st.counters["supersample"] = g.m_dSupersample;
}
BENCHMARK(BM_WordGraphPaint)->Arg(100)->Arg(151)->Unit(benchmark::kMillisecond);

static void BM_ColorWheelBuild(benchmark::State& st)
{
    CColorWheelCtrl w;
    w.resize(int(st.range(0)), int(st.range(0)) + 60);
    w.SetColor(0x3CB371);
    for (auto _ : st) {
        w.BuildWheel();
        benchmark::DoNotOptimize(w.ring.constBits());
    }
}
BENCHMARK(BM_ColorWheelBuild)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

// Thumbnails made per second by the browser's loader for a folder of 200
// large JPEGs (3000 x 2000), all cells visible.
static void BM_BrowserThumbnails(benchmark::State& st)
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        QImage img(3000, 2000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                row[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
        }
        for (int i = 0; i < 200; ++i)
            img.save(dir.filePath(QString("photo%1.jpg").arg(i, 3, 10, QChar('0'))), "JPG", 85);
        made = true;
    }
    double total = 0;
    for (auto _ : st) {
        CMultipleSelectorBrowser b;
        b.loaderIntervalMs = 5;
        b.ScanFolder(dir.path());
        b.resize(8 * 170 + 10, 26 * 170);
        b.Init();
        const auto start = std::chrono::steady_clock::now();
        QImage target(b.size(), QImage::Format_ARGB32_Premultiplied);
        b.render(&target); // requests every thumbnail
        while (b.loadedThumbnails() < 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        st.SetIterationTime(secs);
        total += secs;
        b.stopLoader();
    }
    st.counters["thumbs_per_s"] = benchmark::Counter(200.0 * double(st.iterations()) / total);
}
BENCHMARK(BM_BrowserThumbnails)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
