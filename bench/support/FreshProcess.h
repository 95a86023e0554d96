#pragma once
// First loads and memory as a user meets them: measured in a fresh process.
//
// A benchmark program registers jobs by name; runFresh starts the program file
// itself again with "--fresh-job NAME ARGS..." and returns what the job
// printed. The program's main calls runJobIfAsked first: in such a child it
// runs the job and ends. The child has touched nothing before the job, so a
// job's memory counts only what the job itself made resident.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace benchsupport {

using Job = std::function<std::string(const std::vector<std::string>& args)>;

inline std::map<std::string, Job>& jobs()
{
    static std::map<std::string, Job> all;
    return all;
}

inline void registerJob(const std::string& name, Job job)
{
    jobs()[name] = std::move(job);
}

// In main, before anything else: true when this process was started for a job
// (it has run and printed its result; main returns at once).
inline bool runJobIfAsked(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--fresh-job") != 0)
        return false;
    const auto it = jobs().find(argv[2]);
    if (it == jobs().end()) {
        std::fprintf(stderr, "no job %s\n", argv[2]);
        std::exit(2);
    }
    const std::string out = it->second(std::vector<std::string>(argv + 3, argv + argc));
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return true;
}

// Starts this program again for the job and returns what it printed ("" when
// it could not start or failed).
inline std::string runFresh(const std::string& job, const std::vector<std::string>& args = {})
{
    std::string self = "/proc/self/exe";
    std::vector<std::string> words = {self, "--fresh-job", job};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (rc == 0) {
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
            text.append(buf, size_t(n));
    }
    close(out[0]);
    if (rc != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

// CPU time (user and system) this process has used so far, in ms.
inline double cpuMs()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A field of a /proc status file in kB ("VmRSS", "VmHWM"); 0 when absent.
inline long statusKbIn(const std::string& statusFile, const char* field)
{
    FILE* f = std::fopen(statusFile.c_str(), "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when absent.
inline long statusKb(const char* field)
{
    return statusKbIn("/proc/self/status", field);
}

// Starts a new peak of resident memory at what is resident now (Linux: the
// high-water mark is reset through clear_refs), so that the peak read later
// is what was done since. False when the mark cannot be reset.
inline bool resetPeak()
{
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The value of the line "key value" in a job's output, or 0.
inline double valueOf(const std::string& text, const std::string& key)
{
    const std::string line = "\n" + text;
    const size_t at = line.find("\n" + key + " ");
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + key.size() + 2);
}

} // namespace benchsupport

// The main of a benchmark program whose jobs register themselves before it
// runs (from the initialisers of its source files).
#define TW_FRESH_BENCHMARK_MAIN()                                                                                      \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        if (benchsupport::runJobIfAsked(argc, argv))                                                                   \
            return 0;                                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
