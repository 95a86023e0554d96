// Start-up of the program as the user sees it: each iteration starts the built
// program as a fresh process with TW_STARTUP_TIMINGS set and reads when its
// main window was first shown and when the shipped language data was ready,
// both counted from just before exec. Run it under an X server:
//     xvfb-run -a -s "-screen 0 1280x900x24" build/bench/bench_startup
// The program runs with a temporary home folder (its settings and lists stay
// there); one start before the timed ones fills it, as after a first use.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

extern char** environ;

namespace {

long long monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct StartTimes {
    double windowShownMs = 0;
    double dataReadyMs = 0;
    bool ok = false;
};

StartTimes startOnce(const std::string& home)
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
    env.push_back("TW_STARTUP_TIMINGS=1");
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int out[2];
    StartTimes t;
    if (pipe(out) != 0)
        return t;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = TW_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const long long start = monotonicNs();
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return t;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream in(text);
    std::string key;
    long long ns = 0;
    while (in >> key >> ns) {
        if (key == "window-shown")
            t.windowShownMs = double(ns - start) / 1e6;
        else if (key == "data-ready")
            t.dataReadyMs = double(ns - start) / 1e6;
    }
    t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && t.windowShownMs > 0 && t.dataReadyMs > 0;
    return t;
}

void BM_StartFromExec(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    QTemporaryDir home;
    if (!startOnce(home.path().toStdString()).ok) {
        state.SkipWithError("the program did not report its start-up times");
        return;
    }
    double shown = 0, ready = 0, worstShown = 0, worstReady = 0;
    for (auto _ : state) {
        const StartTimes t = startOnce(home.path().toStdString());
        if (!t.ok) {
            state.SkipWithError("the program did not report its start-up times");
            return;
        }
        state.SetIterationTime(t.dataReadyMs / 1e3);
        shown += t.windowShownMs;
        ready += t.dataReadyMs;
        worstShown = std::max(worstShown, t.windowShownMs);
        worstReady = std::max(worstReady, t.dataReadyMs);
    }
    const double n = double(state.iterations());
    state.counters["windowShownMs"] = shown / n;
    state.counters["dataReadyMs"] = ready / n;
    state.counters["worstWindowShownMs"] = worstShown;
    state.counters["worstDataReadyMs"] = worstReady;
}
BENCHMARK(BM_StartFromExec)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
