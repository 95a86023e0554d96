// What a writer waits for at the keyboard while a 30,000-row wordsheet
// (780,000 cells) is sorted by one column, and while the sort is taken back
// and brought again, each run a fresh process watched from outside (see
// ProgramRun.h): the program is started on a project whose last document is
// that sheet, with the column the writer selected before (the sheet keeps
// its selection); once it has settled, the "Wordsheet" menu is opened with
// the keyboard (Alt, the arrows) down to the sort, and once the window has
// settled again Return chooses it; then Ctrl+Z and Ctrl+Y follow, each once
// the window has settled again. The sort's waits count from Return (the
// menu's own, before it, are menu_longest_ms). The keys go in through the
// server's input test extension (XTEST), as the keyboard's do. The window
// thread's waits are timed with pings answered on that thread, from each key
// on; beside them the floor, a bare Qt Widgets window (BareWindow.cpp) pinged
// the same way in the same run. That the sort, the Undo and the Redo did
// their work is seen on the screen: a strip of the sheet's rows is read back
// from the X server after each (sorted: it differs from before; undone: it is
// the one before again; redone: the sorted one again).
//
// Run it under an X server of its own with a window manager, pinned:
//     xvfb-run -a -s "-screen 0 1280x900x24" sh -c 'openbox & until xprop -root
//         _NET_SUPPORTING_WM_CHECK | grep -q window; do sleep 0.1; done;
//         taskset -c 4,5 build/bench/bench_sheet_waits'
// With TW_BASELINE_PROGRAM naming another build of the program (in the same
// folder as the program, so that it finds the same shipped data) it is
// started too, in the same alternation, and its figures are baseline_*.
// Goal: program_sort_longest_ms, program_undo_longest_ms and
// program_redo_longest_ms at most 100 in every run; past it, and when the
// sort, the Undo or the Redo was not seen on the screen, the benchmark fails.
#include <benchmark/benchmark.h>



#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QFileInfo>
#include <QTemporaryDir>

#include "app/ProgramRun.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "project/ProjectModel.h"
#include "sheets/GridData.h"
#include "support/DidWork.h"

namespace {

using namespace programrun;

const std::string kProgram = TW_PROGRAM;
const std::string kFloor = TW_FLOOR_PROGRAM;
constexpr int kRows = 30000;
constexpr int kColumns = 26;
constexpr int kSortColumn = 4;   // words
constexpr double kGoalMs = 100;
constexpr int kWordsheetKind = 15;
// Where the sort is in the menus, from the keyboard: "Wordsheet" is the
// menu bar's last menu (Alt, then Left from the first), and "Sort Sheet by
// Colum A-Z" comes after four items (Grid Settings and the three cell kinds).
constexpr int kItemsBefore = 4;

// The keys, as keysyms.
constexpr uint32_t kAlt = 0xffe9, kControl = 0xffe3, kLeft = 0xff51, kDown = 0xff54, kReturn = 0xff0d;
constexpr uint32_t kZ = 'z', kY = 'y';

std::vector<std::pair<std::string, std::string>> programs()
{
    std::vector<std::pair<std::string, std::string>> all = {{"program", kProgram}};
    if (const char* baseline = std::getenv("TW_BASELINE_PROGRAM"))
        all.push_back({"baseline", baseline});
    return all;
}

// A sheet of kRows rows of kColumns cells (words, numbers, gauges and
// checkboxes, as a CSV import makes them) whose column kSortColumn is
// selected whole, as a click on its header leaves it.
std::string sheetBody()
{
    CGridData g;
    for (int r = 1; r <= kRows; ++r)
        g.GetOrCreateCell(0, r)->m_strText = QString::number(r);
    uint32_t n = 7;
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            n = n * 1103515245u + 12345u;
            const int v = int((n >> 16) % 1000);
            auto cell = std::make_unique<CGridCell>();
            cell->m_nColumn = c;
            cell->m_nRow = r;
            switch (c % 4) {
            case 0: CGridData::ReadBackField(*cell, QStringLiteral("word%1").arg(v)); break;
            case 1: CGridData::ReadBackField(*cell, QString::number(v)); break;
            case 2: CGridData::ReadBackField(*cell, QStringLiteral("%1%").arg(v % 100)); break;
            default: CGridData::ReadBackField(*cell, v % 2 ? QStringLiteral("[TRUE]") : QStringLiteral("[FALSE]")); break;
            }
            if (c % 4 == 1)
                cell->m_nNumberKind = 1;
            g.AppendCell(std::move(cell));
        }
    g.m_nRowCount = kRows + 10;
    g.m_bSelection = 1;
    g.m_rcSelection = {kSortColumn, 0, kSortColumn, g.m_nRowCount};
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    return ar.take();
}

// A home folder with a project whose last document is the sheet, used once
// by a first start that was closed as the writer closes it (the layout saved),
// and by the bare window.
struct SheetHome {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString();
    std::string project;
    std::string fault;

    SheetHome()
    {
        ProjectModel made;
        QString sheet;
        if (made.CreateProject(dir.filePath(QStringLiteral("Projects")), QStringLiteral("sheets.korrin")))
            sheet = made.CreateNewItem(made.GetTypeFolderId(kWordsheetKind));
        if (sheet.isEmpty() || !tw::saveFileAtomic(sheet, sheetBody())) {
            fault = "the project with its sheet could not be made";
            return;
        }
        made.SetLastDocument(sheet);
        if (!made.Save()) {
            fault = "the project could not be saved";
            return;
        }
        project = QFileInfo(made.m_FilePath).absoluteFilePath().toStdString();
        const Start first = startOnce(kProgram, {project}, path, "close", nullptr);
        const Start bare = first.ok ? startOnce(kFloor, {}, path, "1", nullptr) : Start {};
        fault = first.ok ? bare.fault : first.fault;
    }
};

// A strip of the window's middle as the X server holds it: rows of the
// sheet, wherever its panes put it.
std::string windowStrip(xcb_window_t window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::string pixels;
    if (!xcb_connection_has_error(c)) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        if (g && g->width > 200 && g->height > 200) {
            const int16_t x = int16_t(g->width / 3), y = int16_t(g->height / 3);
            const uint16_t w = uint16_t(g->width / 2), h = uint16_t(g->height / 3);
            xcb_get_image_reply_t* image = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, w, h, ~0u), nullptr);
            if (image)
                pixels.assign(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                              size_t(xcb_get_image_data_length(image)));
            free(image);
        }
        free(g);
    }
    xcb_disconnect(c);
    return pixels;
}

// Watches the window of a command whose key went in at `from` until its work
// shows (done() says so, looked at every quarter second) and the window has
// then answered every ping within 20 ms for a second; at most 60 s. A window
// the program maps meanwhile (the progress window) is waited out first.
template <typename Done>
bool watchCommand(XWatch& watch, Program& p, const XWatch::Mapped& frame, long long from, Done done, Waits& w)
{
    const long long deadline = from + 60000000000LL;
    long long calmSince = 0, lookedAt = 0;
    xcb_window_t dialog = 0;
    bool finished = false;
    const bool answered = watch.pingOnAndOn(
        frame.client, 20000,
        [&] {
            p.readAvailable();
            const long long now = monotonicNs();
            if (const XWatch::Mapped m = watch.waitForMap(p.pid(), 0); m.ns)
                dialog = m.window;
            if (dialog && watch.waitForUnmap(dialog, 0))
                dialog = 0;
            if (!calmSince && !dialog && now - lookedAt > 250000000LL) {
                lookedAt = now;
                if (done())
                    calmSince = now;
            }
            finished = calmSince && now - calmSince >= 1000000000LL;
            return !finished && now < deadline;
        },
        [&](long long sent, long long took) {
            w.pings.push_back({sent, sent + took});
            if (calmSince && took > 20000000)
                calmSince = sent + took;
        });
    w.lost = !answered;
    return answered && finished;
}

struct Figures {
    std::vector<double> sort, undo, redo, sortFirst, undoFirst, redoFirst, floor, menu;
    int sorted = 0, undone = 0, redone = 0;   // seen on the screen
    int overGoal = 0;
};

void trace(const Waits& w, long long from, const char* what)
{
    if (!std::getenv("TW_WAIT_TRACE"))
        return;
    for (const Waits::Ping& ping : w.pings)
        if (ping.answeredNs - ping.sentNs > 16700000)
            std::fprintf(stderr, "%s: wait at %8.1f ms: %6.1f ms\n", what, double(ping.sentNs - from) / 1e6,
                         double(ping.answeredNs - ping.sentNs) / 1e6);
}

// One start of a program on the sheet: the sort through the menu, Ctrl+Z,
// Ctrl+Y, each watched until its work shows and the window has settled.
bool watchSortRun(const std::string& file, XWatch& watch, XInput& keys, const SheetHome& home, Figures& f,
                  std::string& why)
{
    removeRecoverySessions(home.path);
    watch.drain();
    Program p;
    why = file + " could not be started";
    if (!p.start(file, {home.project}, home.path, "watch"))
        return false;
    const XWatch::Mapped frame = watch.waitForMap(p.pid(), 60000);
    why = "the window of " + file + " was not seen";
    if (!frame.ns)
        return false;
    // The start's work: the sheet read and shown.
    Waits start;
    why = "the start did not settle within 60 s";
    if (!watchCommand(watch, p, frame, monotonicNs(), [&] { return p.has("panes-ready"); }, start))
        return false;
    const std::string before = windowStrip(frame.client);

    std::string sorted;
    const auto step = [&](const char* what, const std::vector<std::vector<uint32_t>>& chords,
                          const std::function<bool(const std::string&)>& shows, std::vector<double>& longest,
                          std::vector<double>& first) {
        const long long from = monotonicNs();
        for (const auto& chord : chords)
            if (!keys.chord(chord))
                return false;
        Waits w;
        std::string strip;
        const bool seen = watchCommand(watch, p, frame, from, [&] { return shows(strip = windowStrip(frame.client)); }, w);
        if (w.lost || w.pings.empty())
            return false;
        // A key waits until the window first answers after it.
        w.pings.insert(w.pings.begin(), {from, w.pings.front().answeredNs});
        trace(w, from, what);
        longest.push_back(w.longestFrom(from));
        first.push_back(w.firstFrom(from));
        f.overGoal += longest.back() > kGoalMs ? 1 : 0;
        if (sorted.empty())
            sorted = strip;
        return seen;
    };
    why = "the sort was not seen on the screen within 60 s, or the window stopped answering";
    // Wordsheet > Sort Sheet by Colum A-Z: the menu is opened and the item
    // found first (the writer reads the menu), then Return chooses it.
    std::vector<std::vector<uint32_t>> menuKeys = {{kAlt}, {kLeft}, {kDown}};
    for (int i = 0; i < kItemsBefore; ++i)
        menuKeys.push_back({kDown});
    why = "the window did not settle with the menu open";
    const long long menuFrom = monotonicNs();
    for (const auto& chord : menuKeys)
        if (!keys.chord(chord))
            return false;
    Waits menu;
    if (!watchCommand(watch, p, frame, menuFrom, [] { return true; }, menu))
        return false;
    f.menu.push_back(menu.longestFrom(menuFrom));
    // The sorted rows, seen twice in a row (not a menu still over them).
    std::string last;
    const auto sortedRows = [&](const std::string& s) {
        const bool same = s == last;
        last = s;
        return same && !s.empty() && s != before;
    };
    if (!step("sort", {{kReturn}}, sortedRows, f.sort, f.sortFirst))
        return false;
    ++f.sorted;
    why = "the Undo was not seen on the screen within 60 s, or the window stopped answering";
    if (!step("undo", {{kControl, kZ}}, [&](const std::string& s) { return s == before; }, f.undo, f.undoFirst))
        return false;
    ++f.undone;
    why = "the Redo was not seen on the screen within 60 s, or the window stopped answering";
    if (!step("redo", {{kControl, kY}}, [&](const std::string& s) { return s == sorted; }, f.redo, f.redoFirst))
        return false;
    ++f.redone;
    return true;
}

// The floor: a bare window, pinged for a few seconds from a second after its
// first paint.
bool watchFloor(XWatch& watch, const SheetHome& home, Figures& f)
{
    removeRecoverySessions(home.path);
    watch.drain();
    Program floor;
    if (!floor.start(kFloor, {}, home.path, "watch"))
        return false;
    const XWatch::Mapped mapped = watch.waitForMap(floor.pid(), 60000);
    if (!mapped.ns)
        return false;
    watchWaits(watch, floor, mapped.client, monotonicNs() + 20000000000LL,
               [](const Program& q) { return q.has("window-shown"); });
    const long long from = monotonicNs() + 1000000000LL;
    const Waits w = watchWaits(watch, floor, mapped.client, from + 3000000000LL, [](const Program&) { return false; });
    if (w.lost || !floor.has("window-shown"))
        return false;
    f.floor.push_back(w.longestFrom(from));
    return true;
}

double worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

void BM_SortUndoRedoWaitsFromOutside(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under an X server of its own");
        return;
    }
    XWatch watch;
    XInput keys;
    SheetHome home;
    if (!watch.ok() || !keys.ok() || !home.fault.empty()) {
        state.SkipWithError(!home.fault.empty() ? home.fault.c_str() : "no X connection with pings and XTEST");
        return;
    }
    std::map<std::string, Figures> figures;
    std::string failed;
    for (auto _ : state) {
        if (!watchFloor(watch, home, figures["floor"])) {
            failed = "the floor's window was not seen";
            break;
        }
        for (const auto& [name, file] : programs()) {
            std::string why;
            if (!watchSortRun(file, watch, keys, home, figures[name], why)) {
                failed = name + ": " + why;
                break;
            }
        }
        if (!failed.empty())
            break;
        state.SetIterationTime(worst(figures["program"].sort) / 1e3);
    }
    for (const auto& [name, f] : figures) {
        if (name == "floor") {
            state.counters["floor_longest_ms"] = median(f.floor);
            continue;
        }
        // goal: program_sort_longest_ms, _undo_ and _redo_ at most 100 in every run
        state.counters[name + "_sort_longest_ms"] = median(f.sort);
        state.counters[name + "_sort_worst_ms"] = worst(f.sort);
        state.counters[name + "_sort_first_ms"] = median(f.sortFirst);
        state.counters[name + "_menu_longest_ms"] = median(f.menu);
        state.counters[name + "_undo_longest_ms"] = median(f.undo);
        state.counters[name + "_undo_worst_ms"] = worst(f.undo);
        state.counters[name + "_redo_longest_ms"] = median(f.redo);
        state.counters[name + "_redo_worst_ms"] = worst(f.redo);
        state.counters[name + "_runs_over_goal"] = f.overGoal;
        state.counters[name + "_sorted_undone_redone"] = f.sorted * 100 + f.undone * 10 + f.redone;
    }
    if (!reportFigures(state, failed))
        return;
    const Figures& p = figures["program"];
    if (benchsupport::requireWork(state, double(p.sorted * p.undone * p.redone),
                                  "sorts, undos and redos seen on the screen")
        && std::max({worst(p.sort), worst(p.undo), worst(p.redo)}) > kGoalMs)
        state.SkipWithError("the sort, its Undo or its Redo held the window past 100 ms");
}
BENCHMARK(BM_SortUndoRedoWaitsFromOutside)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
