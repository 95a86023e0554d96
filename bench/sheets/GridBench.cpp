// A 30,000 x 26 wordsheet: CSV import, a paint scrolled to the bottom (goal
// under 16 ms), a sort by one column and CSV export.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "core/CSVFile.h"
#include "sheets/GridData.h"
#include "sheets/GridMetrics.h"
#include "sheets/GridWnd.h"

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
        g.m_bSelection = 1;
        g.m_rcSelection = {4, 0, 4, g.m_nRowCount};
        g.SortByColumn(ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortByOneColumn)->Unit(benchmark::kMillisecond);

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

} // namespace

BENCHMARK_MAIN();
