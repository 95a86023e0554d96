// Start-up of the program as the user sees it, each start a fresh process with
// TW_STARTUP_TIMINGS set (see src/app/StartupTiming.h), beside the floor: a bare
// Qt Widgets window (bench/app/BareWindow.cpp) started the same way in the same
// run. Run it under an X server of its own with a window manager (openbox;
// window_manager says whether one ran), started once openbox has taken the
// screen (a window mapped while openbox starts may never be framed):
//     xvfb-run -a -s "-screen 0 1280x900x24" sh -c 'openbox & until xprop -root
//         _NET_SUPPORTING_WM_CHECK | grep -q window; do sleep 0.1; done; build/bench/bench_startup'
//
// - BM_ExecToMapped: from just before exec to the X map event of the main
//   window, the program and the floor taking turns, medians of 7; goal: the
//   program within 1.15x the floor. Also when each first paint was flushed,
//   and when the program's panes had their contents (made after that paint).
//   project:0 starts the program with no project (it shows the start dialog
//   after its first paint); project:1 starts it on the introduction project,
//   as a writer starts it from a project file (the project opens after the
//   first paint, as the start dialog does). fresh:0 starts in the used home folder (below); fresh:1 starts
//   each program, the floor too, in a home folder of its own that no start has
//   used: the first start ever, with no settings, no saved layout and no lists.
// - BM_StartFromExec: when the first paint was flushed and when the shipped
//   language data was ready.
// - BM_ResidentMemory: resident memory of the floor after its first paint, of
//   the program once its data is loaded, and of the program with a project and
//   the shipped style assistant loaded: what stays two seconds after the load,
//   and the peak of the whole start (goal: at most 80 MB), both read from
//   outside. The peak is VmHWM as the kernel counts it: anonymous memory and
//   the pages of mapped files (the libraries) the program touched. A start
//   that does not end cleanly within a minute, or does not print its
//   "resident-kb", stops it with the program and what went wrong.
//
// The programs run with a temporary home folder (settings and lists stay
// there); one start before the timed ones opens the shipped introduction
// project and is closed as the user closes the window, so that the settings,
// the saved window layout and the project lists are there as after a first use.
// Each benchmark prints the machine's 1-minute load average at its end
// (machine_load_1min) beside its figures.
// With TW_BASELINE_PROGRAM naming another build of the program (an earlier
// one), BM_ExecToMapped starts it too, taking turns with them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "support/DidWork.h"

namespace {

using namespace programrun;

const std::string kProgram = TW_PROGRAM;
const std::string kFloor = TW_FLOOR_PROGRAM;

void countLoad(benchmark::State& state)
{
    double load = 0;
    if (getloadavg(&load, 1) == 1)
        state.counters["machine_load_1min"] = load;
}

// Whether a window manager runs on the display (one that says so on the root
// window, as openbox does): a start under one waits for it to frame and map
// its window, as a writer's does.
bool underWindowManager()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool found = false;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(sizeof name - 1), name), nullptr);
        if (a && a->atom != XCB_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            xcb_get_property_reply_t* r = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            found = r && xcb_get_property_value_length(r) == 4;
            free(r);
        }
        free(a);
    }
    xcb_disconnect(c);
    return found;
}

bool haveDisplay(benchmark::State& state)
{
    if (std::getenv("DISPLAY"))
        return true;
    state.SkipWithError("no X display: run under xvfb-run");
    return false;
}

void BM_ExecToMapped(benchmark::State& state)
{
    if (!haveDisplay(state))
        return;
    XWatch watch;
    Home home(kProgram, kFloor);
    if (!watch.ok() || !home.ready) {
        state.SkipWithError(home.ready ? "the windows cannot be watched on this display"
                                       : ("the programs did not start: " + home.fault).c_str());
        return;
    }
    const char* baselineProgram = std::getenv("TW_BASELINE_PROGRAM");
    const std::string baseline = baselineProgram ? baselineProgram : "";
    if (!baseline.empty() && !startOnce(baseline, {}, home.path, "1", nullptr).ok) {
        state.SkipWithError("the baseline program did not start");
        return;
    }
    const std::vector<std::string> args =
        state.range(0) ? std::vector<std::string>{home.project} : std::vector<std::string>{};
    const bool fresh = state.range(1) != 0;
    auto start = [&](const std::string& program, const std::vector<std::string>& words) {
        if (!fresh)
            return startOnce(program, words, home.path, "1", &watch);
        const QTemporaryDir unused;
        if (unused.isValid())
            return startOnce(program, words, unused.path().toStdString(), "1", &watch);
        Start none;
        none.fault = "no home folder could be made for a first start";
        return none;
    };
    const bool framed = underWindowManager();
    std::vector<double> program, floor, programShown, programPanes, floorShown, before;
    // The starts take turns in a different order each round, so that none
    // always comes right after the same other one.
    int round = 0;
    for (auto _ : state) {
        Start f, p, b;
        std::vector<std::pair<Start*, const std::string*>> turns = {{&f, &kFloor}, {&p, &kProgram}};
        if (!baseline.empty())
            turns.emplace_back(&b, &baseline);
        std::rotate(turns.begin(), turns.begin() + (round++ % int(turns.size())), turns.end());
        for (auto& [result, name] : turns)
            *result = start(*name, name == &kFloor ? std::vector<std::string>{} : args);
        if (!f.ok || !p.ok || (!baseline.empty() && !b.ok)) {
            const std::string why = !f.ok ? f.fault : !p.ok ? p.fault : b.fault;
            state.SkipWithError(("a start did not report its map event and times: " + why).c_str());
            return;
        }
        if (!baseline.empty())
            before.push_back(double(b.mappedNs - b.execNs) / 1e6);
        floor.push_back(double(f.mappedNs - f.execNs) / 1e6);
        program.push_back(double(p.mappedNs - p.execNs) / 1e6);
        floorShown.push_back(f.msTo("window-shown"));
        programShown.push_back(p.msTo("window-shown"));
        programPanes.push_back(p.msTo("panes-ready"));
        state.SetIterationTime(program.back() / 1e3);
    }
    state.counters["program_mapped_ms"] = median(program);
    state.counters["floor_mapped_ms"] = median(floor);
    state.counters["ratio_mapped"] = median(program) / median(floor);   // goal: at most 1.15
    state.counters["window_manager"] = framed ? 1 : 0;   // the goal holds under one
    benchsupport::requireWork(state, double(program.size()), "starts watched");
    state.counters["program_painted_ms"] = median(programShown);
    // The panes' contents are made right after the first paint.
    state.counters["program_panes_ms"] = median(programPanes);
    state.counters["floor_painted_ms"] = median(floorShown);
    if (!before.empty()) {
        state.counters["baseline_mapped_ms"] = median(before);
        state.counters["baseline_ratio_mapped"] = median(before) / median(floor);
    }
    countLoad(state);
}
BENCHMARK(BM_ExecToMapped)
    ->ArgNames({"project", "fresh"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

void BM_StartFromExec(benchmark::State& state)
{
    if (!haveDisplay(state))
        return;
    Home home(kProgram, kFloor);
    if (!home.ready) {
        state.SkipWithError(("the program did not report its start-up times: " + home.fault).c_str());
        return;
    }
    std::vector<double> shown, ready;
    for (auto _ : state) {
        const Start s = startOnce(kProgram, {}, home.path, "1", nullptr);
        if (!s.ok) {
            state.SkipWithError(("the program did not report its start-up times: " + s.fault).c_str());
            return;
        }
        shown.push_back(s.msTo("window-shown"));
        ready.push_back(s.msTo("data-ready"));
        state.SetIterationTime(ready.back() / 1e3);
    }
    state.counters["windowShownMs"] = median(shown);
    state.counters["dataReadyMs"] = median(ready);
    state.counters["worstWindowShownMs"] = *std::max_element(shown.begin(), shown.end());
    state.counters["worstDataReadyMs"] = *std::max_element(ready.begin(), ready.end());
    benchsupport::requireWork(state, double(shown.size()), "starts timed");
    countLoad(state);
}
BENCHMARK(BM_StartFromExec)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_ResidentMemory(benchmark::State& state)
{
    if (!haveDisplay(state))
        return;
    Home home(kProgram, kFloor);
    if (!home.ready) {
        state.SkipWithError(("the programs did not start: " + home.fault).c_str());
        return;
    }
    std::vector<double> floor, bare, project, peak, assistantMs;
    for (auto _ : state) {
        const Start f = startOnce(kFloor, {}, home.path, "1", nullptr, {"resident-kb"});
        const Start b = startOnce(kProgram, {}, home.path, "1", nullptr, {"resident-kb"});
        if (!f.ok || !b.ok) {
            state.SkipWithError(("a start did not report its memory: " + (f.ok ? b.fault : f.fault)).c_str());
            break;
        }
        // With the project: read from outside once the assistant is loaded and
        // the program has been left alone for two seconds more, so that the
        // peak of the whole start is in it, not only what stays.
        removeRecoverySessions(home.path);
        Program p;
        if (!p.start(kProgram, {home.project}, home.path, "watch")) {
            state.SkipWithError("the program could not be started with the project");
            break;
        }
        const long long giveUp = monotonicNs() + 60000000000LL;
        while (!p.has("assistant-ready") && monotonicNs() < giveUp) {
            const timespec tick {0, 5000000};
            nanosleep(&tick, nullptr);
            p.readAvailable();
        }
        if (p.value("assistant-loaded") != 1) {
            state.SkipWithError(p.has("assistant-ready") ? "the project's assistant did not load"
                                                         : "the program with the project printed no \"assistant-ready\" within 60 s");
            break;
        }
        const timespec settle {2, 0};
        nanosleep(&settle, nullptr);
        const long rss = p.statusKb("VmRSS"), hwm = p.statusKb("VmHWM");
        if (rss == 0 || hwm == 0) {
            state.SkipWithError("the program with the project ended before its memory was read");
            break;
        }
        floor.push_back(f.value("resident-kb") / 1024);
        bare.push_back(b.value("resident-kb") / 1024);
        project.push_back(double(rss) / 1024);
        peak.push_back(double(hwm) / 1024);
        assistantMs.push_back(p.msTo("assistant-ready"));
        p.end();
        state.SetIterationTime(assistantMs.back() / 1e3);
    }
    state.counters["floor_MB"] = median(floor);
    state.counters["program_MB"] = median(bare);
    state.counters["with_project_MB"] = median(project);     // what stays
    state.counters["with_project_peak_MB"] = median(peak);   // goal: at most 80
    state.counters["assistant_ready_ms"] = median(assistantMs);
    benchsupport::requireWork(state, median(floor), "the floor's memory");
    benchsupport::requireWork(state, median(bare), "the program's memory");
    countLoad(state);
    if (benchsupport::requireWork(state, double(project.size()), "starts with the project measured")
        && median(peak) > 80) {
        // A failed benchmark shows no counters: the figures go to the error output as well.
        for (const auto& [name, counter] : state.counters)
            std::fprintf(stderr, "%s %.1f\n", name.c_str(), double(counter));
        state.SkipWithError("the peak of a start with the project was over 80 MB");
    }
}
BENCHMARK(BM_ResidentMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
