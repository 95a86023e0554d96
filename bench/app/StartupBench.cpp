// Start-up of the program as the user sees it, each start a fresh process with
// TW_STARTUP_TIMINGS set (see src/app/StartupTiming.h), beside the floor: a bare
// Qt Widgets window (bench/app/BareWindow.cpp) started the same way in the same
// run. Run it under an X server of its own:
//     xvfb-run -a -s "-screen 0 1280x900x24" build/bench/bench_startup
//
// - BM_ExecToMapped: from just before exec to the X map event of the main
//   window, the program and the floor alternating, medians of 7; goal: the
//   program within 1.25x the floor. Also when each first paint was flushed,
//   and when the program's panes had their contents (made after that paint).
// - BM_StartFromExec: when the first paint was flushed and when the shipped
//   language data was ready.
// - BM_ResidentMemory: resident memory of the floor after its first paint, of
//   the program once its data is loaded, and of the program with a project and
//   the shipped style assistant loaded (goal: at most 100 MB).
//
// The programs run with a temporary home folder (settings and lists stay
// there); one start before the timed ones opens the shipped introduction
// project and is closed as the user closes the window, so that the settings,
// the saved window layout and the project lists are there as after a first use.
// With TW_BASELINE_PROGRAM naming another build of the program (an earlier
// one), BM_ExecToMapped starts it too, in the same alternation.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

extern char** environ;

namespace {

long long monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Map events of top-level windows, seen from a connection of our own.
class MapWatch {
public:
    MapWatch()
    {
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, it.data->root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr);
        if (atom) {
            m_pidAtom = atom->atom;
            free(atom);
        }
        xcb_flush(m_c);
        m_ok = m_pidAtom != XCB_NONE;
    }
    ~MapWatch()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool ok() const { return m_ok; }

    // Drops the events that came so far.
    void drain()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c))
            free(e);
    }

    // When a window of the process was mapped (a normal window, not a menu or
    // tip), CLOCK_MONOTONIC ns as the event arrived; 0 after timeoutMs.
    long long waitForMap(pid_t pid, int timeoutMs)
    {
        const long long end = monotonicNs() + timeoutMs * 1000000LL;
        pollfd p {xcb_get_file_descriptor(m_c), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                const long long at = monotonicNs();
                const bool mapped = (e->response_type & 0x7F) == XCB_MAP_NOTIFY;
                xcb_window_t window = 0;
                bool overrideRedirect = false;
                if (mapped) {
                    auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    window = m->window;
                    overrideRedirect = m->override_redirect;
                }
                free(e);
                if (mapped && !overrideRedirect && pidOf(window) == pid)
                    return at;
            }
            const long long left = (end - monotonicNs()) / 1000000LL;
            if (left <= 0 || xcb_connection_has_error(m_c))
                return 0;
            poll(&p, 1, int(left));
        }
    }

private:
    pid_t pidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (r && xcb_get_property_value_length(r) == 4)
            pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(r)));
        free(r);
        return pid;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_atom_t m_pidAtom = XCB_NONE;
    bool m_ok = false;
};

struct Start {
    long long execNs = 0;        // just before the spawn
    long long mappedNs = 0;      // the map event, when watched
    std::map<std::string, long long> values;   // what the process printed
    bool ok = false;

    double msTo(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? 0 : double(it->second - execNs) / 1e6;
    }
    double value(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? 0 : double(it->second);
    }
};

// Starts the program in the home folder with TW_STARTUP_TIMINGS=timings and
// waits for it to end (its map event too, when a watch is given).
Start startOnce(const std::string& program, const std::vector<std::string>& args, const std::string& home,
                const std::string& timings, MapWatch* watch)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0
            || v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("TW_STARTUP_TIMINGS=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    env.push_back("TW_STARTUP_TIMINGS=" + timings);
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    // Every start is a start after a clean exit: a recovery session that an
    // earlier start (of an earlier build, which ended at once without ending
    // it) left behind would be found and cleared by this one.
    const QDir recovery(QString::fromStdString(home) + QStringLiteral("/.local/share/Brackenhyde/Writer/Recovery"));
    for (const QString& session : recovery.entryList({QStringLiteral("session-*")}, QDir::Dirs))
        QDir(recovery.filePath(session)).removeRecursively();

    int out[2];
    Start s;
    if (pipe(out) != 0)
        return s;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (watch)
        watch->drain();
    pid_t pid = 0;
    s.execNs = monotonicNs();
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return s;
    }
    if (watch)
        s.mappedNs = watch->waitForMap(pid, 60000);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream in(text);
    std::string key;
    long long value = 0;
    while (in >> key >> value)
        s.values[key] = value;
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && s.values.count("window-shown")
           && (!watch || s.mappedNs > 0);
    return s;
}

const std::string kProgram = TW_PROGRAM;
const std::string kFloor = TW_FLOOR_PROGRAM;

// A home folder used by a first start (closed as the user does, with the
// layout saved), and a copy of the shipped introduction project in it (its
// assistant is the shipped one).
struct Home {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString();
    std::string project;
    bool ready = false;

    Home()
    {
        const QString from = QStringLiteral(TW_PROGRAM_DIR "/Projects/IntroductionV3");
        const QString to = dir.filePath(QStringLiteral("Projects/IntroductionV3"));
        QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(file, target);
            if (file.endsWith(QStringLiteral(".korrin")))
                project = target.toStdString();
        }
        ready = !project.empty() && startOnce(kProgram, {project}, path, "close", nullptr).ok
                && startOnce(kFloor, {}, path, "1", nullptr).ok;
    }
};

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
    MapWatch watch;
    Home home;
    if (!watch.ok() || !home.ready) {
        state.SkipWithError("the programs did not start or their windows were not seen");
        return;
    }
    const char* baselineProgram = std::getenv("TW_BASELINE_PROGRAM");
    const std::string baseline = baselineProgram ? baselineProgram : "";
    if (!baseline.empty() && !startOnce(baseline, {}, home.path, "1", nullptr).ok) {
        state.SkipWithError("the baseline program did not start");
        return;
    }
    std::vector<double> program, floor, programShown, programPanes, floorShown, before;
    for (auto _ : state) {
        const Start f = startOnce(kFloor, {}, home.path, "1", &watch);
        const Start p = startOnce(kProgram, {}, home.path, "1", &watch);
        const Start b = baseline.empty() ? Start{} : startOnce(baseline, {}, home.path, "1", &watch);
        if (!f.ok || !p.ok || (!baseline.empty() && !b.ok)) {
            state.SkipWithError("a start did not report its map event and times");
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
    state.counters["ratio_mapped"] = median(program) / median(floor);   // goal: at most 1.25
    state.counters["program_painted_ms"] = median(programShown);
    // The panes' contents are made right after the first paint.
    state.counters["program_panes_ms"] = median(programPanes);
    state.counters["floor_painted_ms"] = median(floorShown);
    if (!before.empty()) {
        state.counters["baseline_mapped_ms"] = median(before);
        state.counters["baseline_ratio_mapped"] = median(before) / median(floor);
    }
}
BENCHMARK(BM_ExecToMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_StartFromExec(benchmark::State& state)
{
    if (!haveDisplay(state))
        return;
    Home home;
    if (!home.ready) {
        state.SkipWithError("the program did not report its start-up times");
        return;
    }
    std::vector<double> shown, ready;
    for (auto _ : state) {
        const Start s = startOnce(kProgram, {}, home.path, "1", nullptr);
        if (!s.ok) {
            state.SkipWithError("the program did not report its start-up times");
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
}
BENCHMARK(BM_StartFromExec)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_ResidentMemory(benchmark::State& state)
{
    if (!haveDisplay(state))
        return;
    Home home;
    if (!home.ready || home.project.empty()) {
        state.SkipWithError("the programs did not start, or there is no shipped project");
        return;
    }
    std::vector<double> floor, bare, project, assistantMs;
    for (auto _ : state) {
        const Start f = startOnce(kFloor, {}, home.path, "1", nullptr);
        const Start b = startOnce(kProgram, {}, home.path, "1", nullptr);
        const Start p = startOnce(kProgram, {home.project}, home.path, "assistant", nullptr);
        if (!f.ok || !b.ok || !p.ok || p.value("assistant-loaded") != 1) {
            state.SkipWithError("a start did not report its memory, or the assistant did not load");
            return;
        }
        floor.push_back(f.value("resident-kb") / 1024);
        bare.push_back(b.value("resident-kb") / 1024);
        project.push_back(p.value("resident-kb") / 1024);
        assistantMs.push_back(p.msTo("assistant-ready"));
        state.SetIterationTime(assistantMs.back() / 1e3);
    }
    state.counters["floor_MB"] = median(floor);
    state.counters["program_MB"] = median(bare);
    state.counters["with_project_MB"] = median(project);   // goal: at most 100
    state.counters["assistant_ready_ms"] = median(assistantMs);
}
BENCHMARK(BM_ResidentMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
