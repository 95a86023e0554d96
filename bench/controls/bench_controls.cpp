/*
 * Times the painting of the drawing helpers, the word graph and the colour wheel, the loading of
 * thumbnails, and the closing of windows whose workers are busy. The first four are measured in
 * this process. The closing is measured in a child process: the benchmark starts a named job, the
 * job is registered before main runs, and main hands over to it before creating an application of
 * its own. The job's figures come back as lines of text, which the benchmark turns into counters.
 * Each benchmark passes some evidence of its result to requireWork.
 */
#include <benchmark/benchmark.h>

#include "support/MachineLoad.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "controls/ColorWheel.h"
#include "controls/DrawHelpers.h"
#include "controls/ImageBrowser.h"
#include "controls/WordGraph.h"
#include "core/Thread.h"
#include "support/FreshProcess.h"
#include "support/DidWork.h"
#include "support/StallMeter.h"

using namespace tw;

static void BM_MemDCCopy(benchmark::State& st)
{
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    for (auto _ : st) {
        QPainter p(&target);
        // dc is declared after p, so it is destroyed first, while the painter it was given is
        // still active.
        CMemDC2 dc(&p, QRect(0, 0, 800, 600));
        dc->fillRect(QRect(0, 0, 800, 600), Qt::gray);
    }
    // The target starts white, so a gray pixel in the middle can only come from the loop.
    benchsupport::requireWork(st, target.pixel(400, 300) == QColor(Qt::gray).rgb(), "the copy to the target");
}
BENCHMARK(BM_MemDCCopy);

// One paint of a settled 20-word graph; the layout steps every 30 ms, so a
// paint must stay far below that. Argument: UI scale percent.
static void BM_WordGraphPaint(benchmark::State& st)
{
    CFroceDirectedGraph g;
    // A fixed generator in place of chance, so each run draws the same numbers. The unsigned
    // arithmetic wraps at 32 bits and the result lies between 0 and 32767; the first draw is
    // 16838.
    g.random = [n = 1u]() mutable { n = n * 1103515245u + 12345u; return int((n >> 16) % 32768u); };
    g.applySizes(12, int(st.range(0)));
    g.resize(420, 320);
    g.AddRootNode("lantern", 0xFFFFFF, 0);
    for (int i = 0; i < 20; ++i)
        g.AddNode(QString("word %1").arg(i), 0xC2DFFF, i);
    // The layout is stepped before the timed loop, so only rendering is measured.
    for (int i = 0; i < 101; ++i)
        g.step();
    QImage target(g.size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    const QImage blank = target;
    for (auto _ : st)
        g.render(&target);
    st.counters["supersample"] = g.m_dSupersample;
    // 21 nodes are the root and the 20 words added to it.
    benchsupport::requireWork(st, double(g.m_nodes.size() == 21 && target != blank), "the graph painted");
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
    benchsupport::requireWork(st, double(!w.ring.isNull()), "the wheel built");
}
BENCHMARK(BM_ColorWheelBuild)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

// Thumbnails made per second by the browser's loader for a folder of 200
// large JPEGs (3000 x 2000), all cells visible.
static void BM_BrowserThumbnails(benchmark::State& st)
{
    // Both are static because the library may call this function more than once: the photos are
    // written the first time only, and the folder stays until the process ends.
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
        // 1370 x 4420 pixels: at 170 a cell, 8 columns and 26 rows make 208 places, enough for the
        // 200 photos.
        b.resize(8 * 170 + 10, 26 * 170);
        b.Init();
        const auto start = std::chrono::steady_clock::now();
        QImage target(b.size(), QImage::Format_ARGB32_Premultiplied);
        b.render(&target); // requests every thumbnail
        // The count is polled every 5 ms, so the measured time can run past the last load by about
        // that much.
        while (b.loadedThumbnails() < 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // With UseManualTime this value is the iteration's time, so scanning the folder, Init and
        // stopping the loader are left out.
        st.SetIterationTime(secs);
        total += secs;
        b.stopLoader();
    }
    // For example, one iteration that took 4 seconds gives 200 * 1 / 4 = 50 thumbnails per second.
    st.counters["thumbs_per_s"] = benchmark::Counter(200.0 * double(st.iterations()) / total);
    benchsupport::requireWork(st, total, "thumbnails made");
}
BENCHMARK(BM_BrowserThumbnails)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

static double sinceMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The window thread's longest wait while a window closes with its worker in
// flight, in a fresh process: close_ms is the longest the closing call took
// over 20 closes, stall_ms the window thread's longest gap between two events
// from just before a close to the events after it (goal for both: 50 ms).
// 0: a word graph of 150 words at 1400 x 900 closed while its animation runs
// (its worker draws a frame); 1: the picture browser closed while its loader
// reads a 24-megapixel progressive JPEG.
static void BM_CloseWithWorkerInFlight(benchmark::State& st)
{
    st.SetLabel(st.range(0) == 0 ? "word graph" : "picture browser");
    double close = 0, stall = 0;
    for (auto _ : st) {
        const std::string out = benchsupport::runFresh("close-with-worker", {std::to_string(st.range(0))});
        if (out.empty()) {
            st.SkipWithError("the closing process failed");
            break;
        }
        // The worst figure is kept, not the mean, since a single long wait is what a user notices.
        close = std::max(close, benchsupport::valueOf(out, "close_ms"));
        stall = std::max(stall, benchsupport::valueOf(out, "stall_ms"));
    }
    st.counters["close_ms"] = close;
    st.counters["stall_ms"] = stall;
    st.counters["load_1min"] = benchsupport::machineLoad();
    benchsupport::requireWork(st, close, "windows closed");
}
BENCHMARK(BM_CloseWithWorkerInFlight)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The initialiser runs before main, so the job is already registered when runJobIfAsked looks for
// it. The returned true only gives the constant a value.
static const bool kCloseJob = [] {
    benchsupport::registerJob("close-with-worker", [](const std::vector<std::string>& args) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so these locals are declared before it
        // and outlive it.
        int argc = 1;
        char name[] = "bench";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        const bool graph = args.at(0) == "0";
        QTemporaryDir dir;
        if (!graph) {
            // Large progressive photos: each read takes a good part of a second.
            QImage img(6000, 4000, QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    row[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
            }
            CISImageEx picture;
            picture.FromQImage(img);
            picture.m_bJpegWriteFlag = true;
            for (int i = 0; i < 4; ++i)
                picture.Save(dir.filePath(QString("photo%1.jpg").arg(i)));
        }
        double longestClose = 0, longestStall = 0;
        // Each round builds a new window, lets its worker get going, then times the deletion. The
        // two maxima run over all 20 rounds.
        for (int round = 0; round < 20; ++round) {
            QWidget* window = nullptr;
            if (graph) {
                auto* g = new CFroceDirectedGraph;
                g->resize(1400, 900);
                g->AddRootNode("lantern", 0xFFFFFF, 0);
                for (int i = 0; i < 150; ++i)
                    g->AddNode(QString("word %1").arg(i), 0xC2DFFF, i);
                g->show();
                g->StartLayout();
                window = g;
            } else {
                auto* b = new CMultipleSelectorBrowser;
                b->loaderIntervalMs = 5;
                b->ScanFolder(dir.path());
                b->resize(4 * 170 + 10, 600);
                b->show();
                b->Init();
                QImage target(b->size(), QImage::Format_ARGB32_Premultiplied);
                b->render(&target);   // asks for the thumbnails
                window = b;
            }
            const auto shown = std::chrono::steady_clock::now();
            // Events have to be processed during the wait, since the window's timers and paints
            // run on this thread; a plain sleep would hold them back.
            while (sinceMs(shown) < 150)   // the worker is drawing or reading by now
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The meter is created before the deletion and read after it, so its span includes the
            // closing call.
            benchsupport::StallMeter stalls;
            const auto start = std::chrono::steady_clock::now();
            // The window has no parent and is owned here. Deleting it runs its destructor on this
            // thread, so the clock covers everything the destructor waits for.
            delete window;
            longestClose = std::max(longestClose, sinceMs(start));
            longestStall = std::max(longestStall, stalls.LongestMs());
        }
        // This waits outside the timed part, and before the return destroys dir and app: a worker
        // still reading a photo would otherwise lose its folder.
        WaitForHandedOffWorkers(CThread::kWaitForever);
        // One name and value a line, the names being those the benchmark passes to valueOf; 12.5
        // is written as "close_ms 12.500000".
        return "close_ms " + std::to_string(longestClose) + "\nstall_ms " + std::to_string(longestStall) + "\n";
    });
    return true;
}();

int main(int argc, char** argv)
{
    // This comes before the QApplication below because the job constructs its own, and a process
    // may hold only one at a time. In the child, main ends here without running a benchmark.
    if (benchsupport::runJobIfAsked(argc, argv))
        return 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
