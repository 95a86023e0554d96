// A 30,000 x 26 wordsheet: CSV import, a paint scrolled to the bottom (goal
// under 16 ms), a sort by one column and CSV export. The import and the sort
// run on a worker in the window; their window-thread parts (taking the read
// cells in place of a full sheet's; preparing and applying the sort) are
// measured beside the whole work, against the 100 ms budget of a stall.
#include <benchmark/benchmark.h>

#include <chrono>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "core/CSVFile.h"
#include "core/Disposal.h"
#include "sheets/GridData.h"
#include "sheets/GridMetrics.h"
#include "platform/UiHooks.h"
#include "sheets/GridWnd.h"
#include "support/StallMeter.h"

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_sheets";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* created = new QApplication(argc, argv);
        GridMetrics::SetMenuFontHeight(12);
        return created;
    }();
    return *a;
}

// 30,000 rows of 26 fields: words, numbers, gauges and checkboxes.
const QString& csvPath()
{
    static QTemporaryDir dir;
    static QString path = [] {
        const QString p = dir.filePath(QStringLiteral("big.csv"));
        CCSVFile file(p, CCSVFile::Mode::Write);
        QStringList fields;
        uint32_t n = 7;
        for (int r = 1; r <= 30000; ++r) {
            fields.clear();
            for (int c = 1; c <= 26; ++c) {
                n = n * 1103515245u + 12345u;
                const int v = int((n >> 16) % 1000);
                switch (c % 4) {
                case 0: fields << QStringLiteral("word%1").arg(v); break;
                case 1: fields << QString::number(v); break;
                case 2: fields << QStringLiteral("%1%").arg(v % 100); break;
                default: fields << (v % 2 ? QStringLiteral("[TRUE]") : QStringLiteral("[FALSE]")); break;
                }
            }
            file.WriteRow(fields);
        }
        file.Close();
        return p;
    }();
    return path;
}

// Selects a whole column, as a click on its header does.
void SelectColumn(CGridData& g, int column)
{
    g.m_bSelection = 1;
    g.m_rcSelection = {column, 0, column, g.m_nRowCount};
}

void BM_CsvImport(benchmark::State& st)
{
    app();
    const QString path = csvPath();
    for (auto _ : st) {
        CGridData g;
        g.ImportCsv(path);
        benchmark::DoNotOptimize(g.GetCellCount());
    }
}
BENCHMARK(BM_CsvImport)->Unit(benchmark::kMillisecond);

// The window thread's part of an import into a full sheet (the reading is
// the worker's), timed alone.
void BM_CsvImportWindowPart(benchmark::State& st)
{
    app();
    const QString path = csvPath();
    CGridData g;
    g.ImportCsv(path);
    for (auto _ : st) {
        std::unique_ptr<CGridData::CsvImport> import = CGridData::ReadCsv(path, nullptr);
        tw::WaitForFreeing();   // the cells let go of before are freed
        const auto t0 = std::chrono::steady_clock::now();
        g.TakeCsv(*import);
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    st.counters["cells"] = g.GetCellCount();
}
BENCHMARK(BM_CsvImportWindowPart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PaintScrolledToBottom(benchmark::State& st)
{
    app();
    CGridWnd grid;
    grid.Model().ImportCsv(csvPath());
    grid.resize(1280, 800);
    QImage target(1280, 800, QImage::Format_RGB32);
    // To the bottom: the wheel with Shift moves 50 rows a step.
    for (int i = 0; i < 700; ++i) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&grid, &e);
    }
    for (auto _ : st) {
        QPainter p(&target);
        grid.render(&p);
    }
    st.counters["scrollY"] = grid.ScrollY();
}
BENCHMARK(BM_PaintScrolledToBottom)->Unit(benchmark::kMillisecond);

void BM_SortByOneColumn(benchmark::State& st)
{
    app();
    CGridData g;
    g.ImportCsv(csvPath());
    bool ascending = true;
    for (auto _ : st) {
        SelectColumn(g, 4);
        g.SortByColumn(ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortByOneColumn)->Unit(benchmark::kMillisecond);

// The window thread's part of that sort (the keys' index, the new order and
// the undo copy are the worker's), timed alone.
void BM_SortWindowPart(benchmark::State& st)
{
    app();
    CGridData g;
    g.ImportCsv(csvPath());
    bool ascending = true;
    for (auto _ : st) {
        SelectColumn(g, 4);
        auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<CGridData::SortJob> job = g.PrepareSort(ascending);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        CGridData::ComputeSort(*job, nullptr);
        tw::WaitForFreeing();
        t0 = std::chrono::steady_clock::now();
        g.ApplySort(*job);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st.SetIterationTime(seconds);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortWindowPart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CsvExport(benchmark::State& st)
{
    app();
    CGridData g;
    g.ImportCsv(csvPath());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    for (auto _ : st)
        g.ExportCsv(out);
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond);

// The import and the sort as the window runs them (the file chosen, the work
// on a worker, the sheet taking the result): the window thread's longest
// stall meanwhile, against the 100 ms budget.
void BM_ImportAndSortThroughTheWindow(benchmark::State& st)
{
    app();
    const QString path = csvPath();
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.fileDialog = [path](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    double importStall = 0, sortStall = 0;
    for (auto _ : st) {
        CGridWnd grid;
        grid.resize(1280, 800);
        {
            benchsupport::StallMeter meter;
            grid.ImportCsv();
            importStall = std::max(importStall, meter.LongestMs());
        }
        SelectColumn(grid.Model(), 4);
        {
            benchsupport::StallMeter meter;
            grid.SortColumn(true);
            sortStall = std::max(sortStall, meter.LongestMs());
        }
        st.counters["cells"] = grid.Model().GetCellCount();
    }
    tw::ui::setHooks(old);
    st.counters["import_stall_ms"] = importStall;
    st.counters["sort_stall_ms"] = sortStall;
}
BENCHMARK(BM_ImportAndSortThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
