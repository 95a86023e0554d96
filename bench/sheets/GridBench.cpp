// A 30,000 x 26 wordsheet: CSV import, a paint scrolled to the bottom (goal
// under 16 ms), a sort by one column and CSV export. The import and the sort
// run on a worker in the window; their window-thread parts (taking the read
// cells in place of a full sheet's; preparing and applying the sort) are
// measured beside the whole work, against the 100 ms budget of a stall; the
// sort's Undo and Redo as the keys in the window with their paints.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "core/CSVFile.h"
#include "language/Dictionary.h"
#include "platform/FileIO.h"
#include "core/Disposal.h"
#include "sheets/GridData.h"
#include "sheets/GridMetrics.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "sheets/GridWnd.h"
#include "support/FreshProcess.h"
#include "support/MachineLoad.h"
#include "support/StallMeter.h"
#include "support/DidWork.h"

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_sheets";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))   // xcb under an X server of its own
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
    double cells = 0;
    for (auto _ : st) {
        CGridData g;
        g.ImportCsv(path);
        cells = double(g.GetCellCount());
        benchmark::DoNotOptimize(cells);
    }
    benchsupport::requireWork(st, cells, "cells imported");
}
BENCHMARK(BM_CsvImport)->Unit(benchmark::kMillisecond);

// 30,000 rows of 26 real words: the head words and synonyms of the shipped
// thesaurus in store order, an entry's words side by side, wrapping to the
// next row where a row is full.
const QString& realWordsCsvPath()
{
    static QTemporaryDir dir;
    static QString path = [] {
        CDictionary thesaurus;
        if (!thesaurus.Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/en_thesaurus.dic")))
            std::fprintf(stderr, "no shipped thesaurus under %s\n", TW_SHIPPED_DICTIONARIES);
        const QString p = dir.filePath(QStringLiteral("words.csv"));
        CCSVFile file(p, CCSVFile::Mode::Write);
        QStringList row;
        int rows = 0;
        for (int pass = 0; rows < 30000; ++pass)
            for (int slot = 0; slot < 16 && rows < 30000; ++slot) {
                const CWordBucket* b = thesaurus.wordStore.GetBucket(slot);
                for (int i = pass % 2; b && i < b->GetSize() && rows < 30000; i += 2) {
                    const std::string text = b->GetAt(i)->GetText();
                    for (const QString& word : QString::fromLatin1(text).split(QStringLiteral(", "))) {
                        row << word;
                        if (row.size() == 26) {
                            file.WriteRow(row);
                            row.clear();
                            ++rows;
                        }
                    }
                }
            }
        file.Close();
        return p;
    }();
    return path;
}

// Reads the file and splits it into its fields (a string each) at its line
// breaks and commas, as a plain Qt program would.
std::vector<QStringList> readAndSplit(const QString& path)
{
    std::string bytes;
    tw::readWholeFile(path, bytes);
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    std::vector<QStringList> rows;
    for (QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts))
        rows.push_back(line.toString().split(u','));
    return rows;
}

// Reading and splitting the file of real words: the floor of the import below
// (the fields are freed outside the timing, as the sheet's cells are).
void BM_CsvReadAndSplitRealWords(benchmark::State& st)
{
    const QString path = realWordsCsvPath();
    size_t fields = 0;
    for (auto _ : st) {
        std::vector<QStringList> rows = readAndSplit(path);
        st.PauseTiming();
        fields = 0;
        for (const QStringList& row : rows)
            fields += size_t(row.size());
        rows.clear();
        st.ResumeTiming();
    }
    st.counters["fields"] = double(fields);
    benchsupport::requireWork(st, st.counters["fields"], "fields split");
}
BENCHMARK(BM_CsvReadAndSplitRealWords)->Unit(benchmark::kMillisecond);

// The import of that file into a sheet, the worker's part and the window's
// together (goal: at most three times the floor above).
void BM_CsvImportRealWords(benchmark::State& st)
{
    app();
    const QString path = realWordsCsvPath();
    for (auto _ : st) {
        auto g = std::make_unique<CGridData>();
        g->ImportCsv(path);
        st.PauseTiming();
        st.counters["cells"] = g->GetCellCount();
        g.reset();
        tw::WaitForFreeing();
        st.ResumeTiming();
    }
    benchsupport::requireWork(st, st.counters["cells"], "cells imported");
}
BENCHMARK(BM_CsvImportRealWords)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Reading and splitting the file once steady, as BM_CsvReadAndSplitRealWords
// times it: the file in the page cache and the memory of the reads before in
// use again; the fields are freed outside the timing. The last of three reads.
double steadyReadMs(const QString& path)
{
    double ms = 0;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<QStringList> rows = readAndSplit(path);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (rows.empty())
            return 0;
    }
    return ms;
}

// The first import after the program starts, as a writer meets it: the menu
// command in a sheet window (the file chosen through the file dialog, the
// reading on a worker behind its progress window, the sheet taking the cells
// and painting them), each in a fresh process of its own, against reading and
// splitting the same file once steady in this process (steadyReadMs), taken
// between the imports so that both meet the same load; medians of 7, with the
// window thread's longest wait during the import. The fresh process reads and
// splits the file twice before the import; those reads (first_floor_ms,
// warm_floor_ms) are shown beside. Run it pinned to two cores (taskset -c
// 0,1). Goal: the import within three times the steady read.
void BM_FirstCsvImportRealWords(benchmark::State& st)
{
    const QString path = realWordsCsvPath();
    std::vector<double> steady, coldFloor, warmFloor, import, stall;
    for (auto _ : st)
        for (int i = 0; i < 7; ++i) {
            steady.push_back(steadyReadMs(path));
            const std::string out = benchsupport::runFresh("import-csv-window", {path.toStdString()});
            coldFloor.push_back(benchsupport::valueOf(out, "first_floor_ms"));
            warmFloor.push_back(benchsupport::valueOf(out, "floor_ms"));
            import.push_back(benchsupport::valueOf(out, "ms"));
            stall.push_back(benchsupport::valueOf(out, "stall_ms"));
            st.counters["cells"] = benchsupport::valueOf(out, "cells");
        }
    benchsupport::requireWork(st, st.counters["cells"] * median(steady), "cells imported beside a steady read");
    st.counters["first_floor_ms"] = median(coldFloor);
    st.counters["warm_floor_ms"] = median(warmFloor);
    st.counters["steady_floor_ms"] = median(steady);
    st.counters["import_ms"] = median(import);
    st.counters["times_floor"] = median(import) / std::max(median(steady), 1e-3);
    st.counters["stall_ms"] = median(stall);
    st.counters["worst_stall_ms"] = *std::max_element(stall.begin(), stall.end());
    benchsupport::reportLoad(st);
    // goal: times_floor at most 3
    if (st.counters["times_floor"] > 3) {
        // A failed benchmark shows no counters: the figures go to the error output as well.
        for (const auto& [name, counter] : st.counters)
            std::fprintf(stderr, "%s %.2f\n", name.c_str(), double(counter));
        st.SkipWithError("the first import took over three times a steady read");
    }
}
BENCHMARK(BM_FirstCsvImportRealWords)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string timed(const std::function<void()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return "ms " + std::to_string(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count())
           + "\n";
}

const bool kJobs = [] {
    benchsupport::registerJob("read-and-split", [](const std::vector<std::string>& args) {
        std::vector<QStringList> rows;
        return timed([&] { rows = readAndSplit(QString::fromStdString(args.at(0))); });
    });
    benchsupport::registerJob("import-csv-window", [](const std::vector<std::string>& args) {
        app();
        QTemporaryDir home;
        tw::Settings::setFile(home.filePath(QStringLiteral("settings.ini")));
        const QString path = QString::fromStdString(args.at(0));
        tw::ui::Hooks hooks = tw::ui::hooks();
        hooks.fileDialog = [path](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
        hooks.messageBox = [](const tw::ui::MessageBoxRequest&) { return tw::ui::IDYES; };
        tw::ui::setHooks(hooks);
        // The floor in this same process: the first read, and the second once warm.
        const auto floorMs = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            std::vector<QStringList> rows = readAndSplit(path);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            return rows.empty() ? 0.0 : ms;
        };
        const double firstFloor = floorMs();
        const double floor = floorMs();
        // The sheet is on screen and painted before the command.
        CGridWnd grid;
        grid.resize(1280, 800);
        grid.show();
        grid.repaint();
        QCoreApplication::processEvents();
        benchsupport::StallMeter meter;
        std::string out = timed([&] {
            grid.ImportCsv();
            grid.repaint();
        });
        out += "stall_ms " + std::to_string(meter.LongestMs()) + "\n";
        out += "cells " + std::to_string(grid.Model().GetCellCount()) + "\n";
        out += "first_floor_ms " + std::to_string(firstFloor) + "\n";
        out += "floor_ms " + std::to_string(floor) + "\n";
        return out;
    });
    return true;
}();

// The same import as the window runs it (the file chosen, the reading on a
// worker behind its progress window, the sheet taking the cells and painting
// them): from the command to the painted sheet, and the window thread's
// longest stall meanwhile.
void BM_CsvImportRealWordsThroughTheWindow(benchmark::State& st)
{
    app();
    const QString path = realWordsCsvPath();
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.fileDialog = [path](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    QImage target(1280, 800, QImage::Format_RGB32);
    double stall = 0;
    for (auto _ : st) {
        auto grid = std::make_unique<CGridWnd>();
        grid->resize(1280, 800);
        {
            benchsupport::StallMeter meter;
            grid->ImportCsv();
            QPainter p(&target);
            grid->render(&p);
            stall = std::max(stall, meter.LongestMs());
        }
        st.PauseTiming();
        st.counters["cells"] = grid->Model().GetCellCount();
        grid.reset();
        tw::WaitForFreeing();
        st.ResumeTiming();
    }
    tw::ui::setHooks(old);
    st.counters["stall_ms"] = stall;
    benchsupport::requireWork(st, st.counters["cells"], "cells imported");
}
BENCHMARK(BM_CsvImportRealWordsThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
    benchsupport::requireWork(st, st.counters["cells"], "cells taken");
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
    // The offset is 0 at the top and negative below it.
    st.counters["rows_scrolled_past"] = -grid.ScrollY() / std::max(1, grid.RowHeight());
    benchsupport::requireWork(st, st.counters["rows_scrolled_past"], "the rows scrolled past");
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
    benchsupport::requireWork(st, double(g.GetCellCount()), "cells sorted");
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
    benchsupport::requireWork(st, double(g.GetCellCount()), "cells sorted");
}
BENCHMARK(BM_SortWindowPart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Taking that sort back and bringing it again as the writer does: Ctrl+Z and
// Ctrl+Y given to the shown sheet window, each with the paint that shows what
// it did, after the sort was chosen in the window (its work on a worker). The
// time is the key's with its paint on the window thread: undo_ms and redo_ms
// each (the iteration's time is the Undo's). Each paint is compared with the
// sheet as it was before the sort and after it; a key that did not show its
// work counts for nothing. Goal: each key with its paint within a frame
// (16 ms); past it the benchmark fails.
void BM_SortUndoRedoKeysInTheWindow(benchmark::State& st)
{
    app();
    CGridWnd grid;
    grid.resize(1280, 800);
    grid.Model().ImportCsv(csvPath());
    grid.show();
    SelectColumn(grid.Model(), 4);
    grid.repaint();
    const QImage before = grid.grab().toImage();
    grid.SortColumn(true);
    grid.repaint();
    const QImage sorted = grid.grab().toImage();
    if (sorted == before) {
        st.SkipWithError("the sort did not change what the sheet shows");
        return;
    }
    // The key and the paint it asked for, at once; the key's time in ms.
    const auto key = [&grid](Qt::Key k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::ControlModifier);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::ControlModifier);
        const auto t0 = std::chrono::steady_clock::now();
        QApplication::sendEvent(&grid, &press);
        QApplication::sendEvent(&grid, &release);
        grid.repaint();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> undo, redo;
    double shown = 0;
    for (auto _ : st) {
        undo.push_back(key(Qt::Key_Z));
        const bool undone = grid.grab().toImage() == before;
        redo.push_back(key(Qt::Key_Y));
        const bool redone = grid.grab().toImage() == sorted;
        shown += undone && redone ? 2 : 0;
        st.SetIterationTime(undo.back() / 1e3);
    }
    st.counters["undo_ms"] = median(undo);
    st.counters["redo_ms"] = median(redo);
    st.counters["worst_key_ms"] = std::max(*std::max_element(undo.begin(), undo.end()),
                                           *std::max_element(redo.begin(), redo.end()));
    st.counters["cells"] = grid.Model().GetCellCount();
    benchsupport::reportLoad(st);
    if (benchsupport::requireWork(st, shown, "Undos and Redos seen in the window's paint")
        && std::max(median(undo), median(redo)) > 16)
        st.SkipWithError("an Undo or a Redo of the sort with its paint took more than a frame");
}
BENCHMARK(BM_SortUndoRedoKeysInTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_CsvExport(benchmark::State& st)
{
    app();
    CGridData g;
    g.ImportCsv(csvPath());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    for (auto _ : st)
        g.ExportCsv(out);
    benchsupport::requireWork(st, double(QFileInfo(out).size()), "bytes written");
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond);

// The import and the sort as the window runs them (the file chosen, the work
// on a worker, the sheet taking the result), the sheet on the screen: the
// window thread's longest stall meanwhile, against the 100 ms budget, beside
// the floor, the longest stall of a bare window left alone as long as the
// sort took, measured in turn with it. Goal: sort_stall_ms at most 100 (past
// it the benchmark fails).
void BM_ImportAndSortThroughTheWindow(benchmark::State& st)
{
    app();
    const QString path = csvPath();
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.fileDialog = [path](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    double importStall = 0, sortStall = 0, floorStall = 0;
    for (auto _ : st) {
        CGridWnd grid;
        grid.resize(1280, 800);
        grid.show();
        {
            benchsupport::StallMeter meter;
            grid.ImportCsv();
            importStall = std::max(importStall, meter.LongestMs());
        }
        SelectColumn(grid.Model(), 4);
        grid.repaint();
        double sortMs = 0;
        {
            benchsupport::StallMeter meter;
            const auto t0 = std::chrono::steady_clock::now();
            grid.SortColumn(true);
            grid.repaint();
            sortMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            sortStall = std::max(sortStall, meter.LongestMs());
        }
        st.counters["cells"] = grid.Model().GetCellCount();
        st.counters["sorted"] = grid.Model().HasUndo() ? 1 : 0;
        {
            QWidget bare;
            bare.resize(1280, 800);
            bare.show();
            benchsupport::StallMeter meter;
            QElapsedTimer idle;
            idle.start();
            while (idle.elapsed() < std::max(50.0, sortMs))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            floorStall = std::max(floorStall, meter.LongestMs());
        }
    }
    tw::ui::setHooks(old);
    st.counters["import_stall_ms"] = importStall;
    st.counters["sort_stall_ms"] = sortStall;
    st.counters["bare_window_stall_ms"] = floorStall;
    benchsupport::reportLoad(st);
    // A failed benchmark shows no counters: the figures go to the error output as well.
    std::fprintf(stderr, "sort_stall_ms %.1f bare_window_stall_ms %.1f import_stall_ms %.1f\n", sortStall,
                 floorStall, importStall);
    if (benchsupport::requireWork(st, st.counters["cells"] * st.counters["sorted"], "cells imported and sorted")
        && sortStall > 100)
        st.SkipWithError("the sort held the window thread past 100 ms");
}
BENCHMARK(BM_ImportAndSortThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

TW_FRESH_BENCHMARK_MAIN()
