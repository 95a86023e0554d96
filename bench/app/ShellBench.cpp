// Start-up of the main frame and the background load of the shipped language
// data. The shipped files are read from the built program's folder (build the
// "language_data" target first); without them the load figures measure an
// empty start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include "app/LanguageWorker.h"
#include "app/MainFrame.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

bool waitUntil(const std::function<bool()>& pred, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Main frame built, bars and panes created, window shown and exposed. The
// language data goes on loading in the background and is not waited for.
void BM_StartupToWindowShown(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* frame = new CMainFrame;
        frame->OnCreate();
        frame->resize(1280, 860);
        frame->show();
        waitUntil([&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); });
        state.SetIterationTime(seconds(start, Clock::now()));
        waitUntil([&] { return !frame->IsWorkerBusy(); });
        delete frame;
    }
}
BENCHMARK(BM_StartupToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From the start of the background load until the first look-up answers.
void BM_LoadUntilFirstLookup(benchmark::State& state)
{
    double load = 0, lookup = 0;
    for (auto _ : state) {
        CLanguageWorker worker;
        bool loaded = false, answered = false;
        LookupResult result;
        QObject::connect(&worker, &CLanguageWorker::dictionariesLoaded, [&](const ThesaurusStatus&) { loaded = true; });
        QObject::connect(&worker, &CLanguageWorker::lookupDone, [&](const LookupResult& r) {
            result = r;
            answered = true;
        });
        const auto start = Clock::now();
        worker.StartLoadDictionaries();
        worker.RequestThesaurusLookup("bright", "", false);   // asked while loading: answered afterwards
        waitUntil([&] { return loaded; });
        const auto mid = Clock::now();
        waitUntil([&] { return answered; });
        const auto end = Clock::now();
        load += seconds(start, mid);
        lookup += seconds(mid, end);
        state.SetIterationTime(seconds(start, end));
        benchmark::DoNotOptimize(worker.Thesaurus().GetEntryCount());
        state.counters["entries"] = worker.Thesaurus().GetEntryCount();
        state.counters["answer_chars"] = double(result.entryText.size() + result.tagDescription.size());
    }
    state.counters["load_ms"] = 1000 * load / double(state.iterations());
    state.counters["first_lookup_ms"] = 1000 * lookup / double(state.iterations());
}
BENCHMARK(BM_LoadUntilFirstLookup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One look-up round trip (request to posted result) once the data is loaded.
void BM_LookupRoundTrip(benchmark::State& state)
{
    CLanguageWorker worker;
    worker.SetSynColorView(false);   // the text view also asks for the base form
    bool loaded = false;
    int answers = 0;
    QObject::connect(&worker, &CLanguageWorker::dictionariesLoaded, [&](const ThesaurusStatus&) { loaded = true; });
    QObject::connect(&worker, &CLanguageWorker::lookupDone, [&](const LookupResult&) { ++answers; });
    worker.StartLoadDictionaries();
    waitUntil([&] { return loaded && !worker.IsBusy(); });
    const char* words[] = {"running", "house", "quickly", "bright", "walked", "stones"};
    size_t i = 0;
    for (auto _ : state) {
        const int before = answers;
        worker.RequestThesaurusLookup(words[i++ % std::size(words)], "", true);
        waitUntil([&] { return answers > before && !worker.IsBusy(); });
    }
}
BENCHMARK(BM_LookupRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir home;
    tw::Settings::setFile(home.filePath("Writer.ini"));
    CUserDiffData::SetDocumentsRootForTesting(home.filePath("Documents"));
    CUserDiffData::SetProgramFolderForTesting(QStringLiteral(TW_PROGRAM_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
