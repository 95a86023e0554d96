// The shipped thesaurus against the mythes English thesaurus: loading (again
// in a warm process, and the first load in a fresh process, which is what the
// user waits for at start), and looking up 10,000 words.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QProcess>

#include <mythes.hxx>

#include "language/Dictionary.h"
#include "support/DidWork.h"

namespace {

// Times CDictionary's Load and FormatWordEntries beside the MyThes constructor and Lookup, in
// pairs of benchmarks of the same shape. Both look-up benchmarks walk the one list that words()
// builds on its first call. For the first loads the program plays two roles: main keeps its own
// path in s_self, firstLoadInFreshProcess starts that path with a --first-load= argument, and main
// in the child goes to firstLoadChild instead of the benchmarks. The child's two printed numbers
// come back to the parent as its figures.
const std::string kOurs = std::string(TW_SHIPPED_DICTIONARIES) + "/en_thesaurus.dic";
const std::string kIdx = std::string(TW_MYTHES_DIR) + "/th_en_US_v2.idx";
const std::string kDat = std::string(TW_MYTHES_DIR) + "/th_en_US_v2.dat";

// 10,000 head words spread over the mythes index (the same list for both).
const std::vector<std::string>& words()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> all;
        std::ifstream in(kIdx);
        std::string line;
        std::getline(in, line); // encoding
        std::getline(in, line); // count
        while (std::getline(in, line)) {
            const size_t bar = line.find('|');
            // A space anywhere in the line drops it, so only single-word heads get into the list.
            if (bar != std::string::npos && line.find(' ') == std::string::npos)
                all.push_back(line.substr(0, bar));
        }
        std::vector<std::string> pick;
        // The step rounds up, so the walk covers the whole index but usually yields fewer than
        // 10,000: 25,000 heads give step 3 and 8,334 picks.
        const size_t step = all.size() / 10000 + 1;
        for (size_t i = 0; i < all.size() && pick.size() < 10000; i += step)
            pick.push_back(all[i]);
        // Tops the list up from the position equal to its present length: after 8,334 picks it
        // goes on with all[8334]. With only 4,000 heads the modulo wraps to all[0], so words
        // repeat. The empty check prevents a modulo by zero when the index could not be read.
        while (!all.empty() && pick.size() < 10000)
            pick.push_back(all[pick.size() % all.size()]);
        return pick;
    }();
    return list;
}

void BM_LoadShippedThesaurus(benchmark::State& state)
{
    int entries = 0;
    for (auto _ : state) {
        // Built and destroyed inside the loop, so the figure holds freeing the entries as well as
        // loading them; BM_LoadMyThes does the same with its object.
        CDictionary d;
        benchmark::DoNotOptimize(d.Load(QString::fromStdString(kOurs)));
        entries = d.GetEntryCount();
        benchmark::DoNotOptimize(entries);
    }
    benchsupport::requireWork(state, entries, "entries loaded");
}
BENCHMARK(BM_LoadShippedThesaurus)->Unit(benchmark::kMillisecond);

void BM_LoadMyThes(benchmark::State& state)
{
    bool read = false;
    for (auto _ : state) {
        MyThes t(kIdx.c_str(), kDat.c_str());
        read = t.get_th_encoding() != nullptr;
        benchmark::DoNotOptimize(read);
    }
    benchsupport::requireWork(state, read, "the index read");
}
BENCHMARK(BM_LoadMyThes)->Unit(benchmark::kMillisecond);

void BM_LookUp10000ShippedThesaurus(benchmark::State& state)
{
    CDictionary d;
    d.Load(QString::fromStdString(kOurs));
    // Fetched before the loop, so that reading the index on the first call of words() is not
    // timed.
    const auto& list = words();
    size_t found = 0;
    for (auto _ : state) {
        // Starts again in each iteration: the counter gives the hits of one pass over the list,
        // however many passes are run.
        found = 0;
        for (const std::string& w : list) {
            std::string tags;
            int cut = 0;
            found += !d.FormatWordEntries(w, 0, tags, 0, cut).empty();
        }
    }
    state.counters["found"] = double(found);
    benchsupport::requireWork(state, double(found), "words found");
}
BENCHMARK(BM_LookUp10000ShippedThesaurus)->Unit(benchmark::kMillisecond);

void BM_LookUp10000MyThes(benchmark::State& state)
{
    MyThes t(kIdx.c_str(), kDat.c_str());
    const auto& list = words();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& w : list) {
            mentry* m = nullptr;
            const int n = t.Lookup(w.c_str(), int(w.size()), &m);
            found += n > 0;
            // Lookup allocates the meanings and the caller must give them back with the same
            // count; this release is part of the timed look-up.
            t.CleanUpAfterLookup(&m, n);
        }
    }
    state.counters["found"] = double(found);
    benchsupport::requireWork(state, double(found), "words found");
}
BENCHMARK(BM_LookUp10000MyThes)->Unit(benchmark::kMillisecond);

// Started as "--first-load=ours" or "--first-load=mythes": loads once and
// prints the nanoseconds the load took.
int firstLoadChild(const char* which)
{
    timespec cpu0 {}, cpu1 {};
    // Processor time of the whole process, all its threads together.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    const auto start = std::chrono::steady_clock::now();
    // Any name other than "ours" loads mythes. In both branches the object is destroyed before the
    // clocks are read again, and a failed load returns 1 without printing.
    if (std::strcmp(which, "ours") == 0) {
        CDictionary d;
        if (d.Load(QString::fromStdString(kOurs)) != 1)
            return 1;
    } else {
        MyThes t(kIdx.c_str(), kDat.c_str());
        if (!t.get_th_encoding())
            return 1;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    // The nanosecond difference may be negative and the seconds make up for it: from 1 s
    // 900,000,000 ns to 2 s 100,000,000 ns is 1,000,000,000 - 800,000,000 = 200,000,000 ns.
    const long long cpuNs = (cpu1.tv_sec - cpu0.tv_sec) * 1000000000LL + (cpu1.tv_nsec - cpu0.tv_nsec);
    std::printf("%lld %lld\n", static_cast<long long>(ns.count()), cpuNs);
    return 0;
}

// Set by main before the benchmarks run, because firstLoadInFreshProcess starts the child from it.
std::string s_self;

// Each iteration starts this program again and times its first load; the
// counter "cpuMs" is the processor time the load took in the child, which a
// busy machine disturbs less than the elapsed time.
void firstLoadInFreshProcess(benchmark::State& state, const char* which)
{
    double cpuMs = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QString::fromStdString(s_self), {QStringLiteral("--first-load=%1").arg(QLatin1String(which))});
        // False when the child could not be started or takes over 60 seconds; a non-zero exit code
        // is a load that failed.
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        const QList<QByteArray> times = child.readAllStandardOutput().trimmed().split(' ');
        if (times.size() != 2) {
            state.SkipWithError("the child printed no times");
            return;
        }
        // Manual time is given in seconds, so 250,000,000 ns becomes 0.25. Starting the process
        // and Qt's piping stay out of it, as the child timed only the load.
        state.SetIterationTime(double(times[0].toLongLong()) / 1e9);
        cpuMs += double(times[1].toLongLong()) / 1e6;
    }
    state.counters["cpuMs"] = cpuMs / double(state.iterations());
}

void BM_FirstLoadShippedThesaurusFreshProcess(benchmark::State& state) { firstLoadInFreshProcess(state, "ours"); }
BENCHMARK(BM_FirstLoadShippedThesaurusFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FirstLoadMyThesFreshProcess(benchmark::State& state) { firstLoadInFreshProcess(state, "mythes"); }
BENCHMARK(BM_FirstLoadMyThesFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    const char* const kChild = "--first-load=";
    // Must come before Initialize: the child's argument is not a benchmark flag, and
    // ReportUnrecognizedArguments would end the program on it.
    if (argc == 2 && std::strncmp(argv[1], kChild, std::strlen(kChild)) == 0)
        return firstLoadChild(argv[1] + std::strlen(kChild));
    s_self = argv[0];
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
