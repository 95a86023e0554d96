// Loading the shipped style assistant as the program does when a project opens
// (into the live assistant, on the calling thread), each time in a fresh
// process: how long the load takes and how much resident memory it adds. The
// goal of the whole program with a project and this assistant is at most
// 100 MB resident; the assistant is most of what a project adds.
//
// And the window thread while the picker, the manager or the frame load it:
// the longest stall between two of its event rounds (budget: 100 ms), with
// the load on the window thread itself beside the load on a worker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <QApplication>
#include <QString>

#include "assistants/AssistantDialogs.h"
#include "assistants/LiveCorpus.h"
#include "support/FreshProcess.h"
#include "support/StallMeter.h"
#include "support/DidWork.h"

namespace {

const char* const kShipped = TW_PROGRAM_DIR "/Assistants/Ilsa Morrow.ast";

std::string loadJob(const std::vector<std::string>& args)
{
    const QString path = QString::fromStdString(args.empty() ? kShipped : args[0]);
    LiveCorpus live;
    const long before = benchsupport::statusKb("VmRSS");
    const double cpu0 = benchsupport::cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    const int loaded = live.LoadFile(path);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = benchsupport::cpuMs() - cpu0;
    const long after = benchsupport::statusKb("VmRSS");
    const int sentences = live.Read([](const CCorpus& c) { return c.GetSentenceCount(); });
    const int entries = live.Read([](const CCorpus& c) { return c.GetIndexCount(); });
    if (loaded != 1 || sentences == 0)
        return {};
    return "load_ms " + std::to_string(ms) + "\ncpu_ms " + std::to_string(cpu) + "\ngrowth_kb " + std::to_string(after - before) + "\nsentences "
           + std::to_string(sentences) + "\nentries " + std::to_string(entries) + "\n";
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Each iteration: a fresh process loads the assistant; the figures are medians.
void BM_LoadShippedAssistant(benchmark::State& state)
{
    std::vector<double> ms, cpu, growth;
    double sentences = 0, entries = 0;
    for (auto _ : state) {
        const std::string out = benchsupport::runFresh("load");
        if (out.empty()) {
            state.SkipWithError("the shipped assistant did not load (build the language_data target)");
            return;
        }
        ms.push_back(benchsupport::valueOf(out, "load_ms"));
        cpu.push_back(benchsupport::valueOf(out, "cpu_ms"));
        growth.push_back(benchsupport::valueOf(out, "growth_kb") / 1024.0);
        sentences = benchsupport::valueOf(out, "sentences");
        entries = benchsupport::valueOf(out, "entries");
        state.SetIterationTime(ms.back() / 1000.0);
    }
    state.counters["load_ms_median"] = median(ms);
    state.counters["load_ms_max"] = *std::max_element(ms.begin(), ms.end());
    state.counters["load_cpu_ms_median"] = median(cpu);
    state.counters["resident_growth_MB"] = median(growth);
    state.counters["sentences"] = sentences;
    state.counters["index_entries"] = entries;
    benchsupport::requireWork(state, sentences, "sentences loaded");
}
BENCHMARK(BM_LoadShippedAssistant)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// Arg 0: the load on the window thread (as the dialogs once did); 1: through
// the dialogs' worker, the window thread waiting for it.
void BM_WindowStallWhileLoading(benchmark::State& state)
{
    const bool onWorker = state.range(0) != 0;
    LiveCorpus live;
    double worst = 0;
    for (auto _ : state) {
        benchsupport::StallMeter meter;
        const QString path = QString::fromUtf8(kShipped);
        const int loaded = onWorker ? assistants::runFileWork(nullptr, QStringLiteral("Loading..."),
                                                              [&](CorpusProgress* p) { return live.LoadFile(path, p); })
                                    : live.LoadFile(path);
        const double longest = meter.LongestMs();
        if (loaded != 1) {
            state.SkipWithError("the shipped assistant did not load");
            return;
        }
        worst = std::max(worst, longest);
    }
    state.counters["longest_stall_ms"] = worst;   // budget: 100
    state.SetLabel(onWorker ? "worker" : "window thread");
    benchsupport::requireWork(state, live.Read([](const CCorpus& c) { return c.GetSentenceCount(); }), "sentences loaded");
}
BENCHMARK(BM_WindowStallWhileLoading)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::registerJob("load", loadJob);
    if (benchsupport::runJobIfAsked(argc, argv))
        return 0;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
