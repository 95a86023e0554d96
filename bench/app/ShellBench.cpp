// Start-up of the main frame and the first load of the shipped language data,
// each start in a fresh process (this program started again for one job, see
// bench/support/FreshProcess.h) beside its floor started the same way in the
// same run:
//
// - BM_StartupToWindowShown: from exec to the main frame built, shown and
//   exposed; the floor a bare QMainWindow with a menu bar, a tool bar, a status
//   bar and a text edit.
// - BM_LoadUntilFirstLookup: from exec to the first look-up answered while the
//   shipped data loads; the floor reading the same data files whole.
// - BM_FirstLongChatAfterStart: the window thread's longest stall when the
//   first 10 MB chat is opened after the start.
//
// The shipped files are read from the built program's folder (the benchmark
// targets build them). Every number printed is finite, so the JSON
// output (--benchmark_format=json) reads in any JSON reader.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QToolBar>
#include <QWindow>

#include "app/AiWiring.h"
#include "app/LanguageWorker.h"
#include "app/MainFrame.h"
#include "core/UserDiffData.h"
#include "platform/FileIO.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "support/ChatTranscript.h"
#include "support/FreshProcess.h"
#include "support/StallMeter.h"

namespace {

long long monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A fresh world for a job: settings and the user's data in a temporary folder,
// the shipped data beside the built program.
struct JobWorld {
    QTemporaryDir home;
    JobWorld()
    {
        tw::Settings::setFile(home.filePath("Writer.ini"));
        CUserDiffData::SetDocumentsRootForTesting(home.filePath("Documents"));
        CUserDiffData::SetProgramFolderForTesting(QStringLiteral(TW_PROGRAM_DIR));
    }
};

// The application object of a job: the fresh process has none yet.
template <class App>
struct JobApp {
    int argc = 1;
    char name[12] = "bench_shell";
    char* argv[2] = {name, nullptr};
    App app {argc, argv};
};

std::string line(const char* key, long long value)
{
    return std::string(key) + " " + std::to_string(value) + "\n";
}

// The main frame: built, shown and exposed.
std::string frameJob(const std::vector<std::string>&)
{
    JobApp<QApplication> app;
    JobWorld world;
    auto* frame = new CMainFrame;
    frame->OnCreate();
    frame->resize(1280, 860);
    frame->show();
    if (!waitUntil([&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); }))
        return {};
    const long long shown = monotonicNs();
    // The language data goes on loading; it ends before the frame goes.
    waitUntil([&] { return !frame->IsWorkerBusy(); });
    delete frame;
    return line("shown", shown);
}

// The floor: a bare main window with what every desktop program shows.
std::string floorFrameJob(const std::vector<std::string>&)
{
    JobApp<QApplication> app;
    QMainWindow window;
    for (const char* title : {"&File", "&Edit", "&View", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));
    window.addToolBar(QStringLiteral("Standard"))->addAction(QStringLiteral("New"));
    window.setCentralWidget(new QTextEdit);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1280, 860);
    window.show();
    if (!waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return {};
    return line("shown", monotonicNs());
}

// The language worker's load, with a look-up asked for while it loads.
std::string lookupJob(const std::vector<std::string>&)
{
    JobApp<QCoreApplication> app;
    JobWorld world;
    CLanguageWorker worker;
    long long loaded = 0, answered = 0;
    LookupResult result;
    QObject::connect(&worker, &CLanguageWorker::dictionariesLoaded,
                     [&](const ThesaurusStatus&) { loaded = monotonicNs(); });
    QObject::connect(&worker, &CLanguageWorker::lookupDone, [&](const LookupResult& r) {
        result = r;
        answered = monotonicNs();
    });
    worker.StartLoadDictionaries();
    worker.RequestThesaurusLookup("bright", "", false);   // asked while loading: answered afterwards
    if (!waitUntil([&] { return answered != 0; }) || result.entryText.isEmpty())
        return {};
    return line("loaded", loaded) + line("answered", answered)
           + line("entries", worker.Thesaurus().GetEntryCount());
}

// The floor: the same data files read whole.
std::string readJob(const std::vector<std::string>&)
{
    std::string bytes;
    size_t total = 0;
    for (const char* file : {"lexicon.pos", "en_thesaurus.dic"}) {
        if (!tw::readWholeFile(QStringLiteral(TW_PROGRAM_DIR "/Dictionaries/") + QLatin1String(file), bytes))
            return {};
        total += bytes.size();
    }
    return line("read", monotonicNs()) + line("bytes", static_cast<long long>(total));
}

// The first chat opened after the program starts: the main frame built,
// shown and settled (its language data loaded), then a long chat (args: its
// path) opened in a tab as the tree opens it, and the event loop run for two
// seconds after it. The window thread's longest stall meanwhile.
std::string firstChatJob(const std::vector<std::string>& args)
{
    JobApp<QApplication> app;
    JobWorld world;
    tw::setSecretKeyFile(world.home.filePath("Writer.key"));
    shell::installAiWiring();   // chats open in their views, as in the program
    auto* frame = new CMainFrame;
    frame->OnCreate();
    frame->resize(1280, 860);
    frame->show();
    if (args.empty() || !waitUntil([&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); }))
        return {};
    waitUntil([&] { return !frame->IsWorkerBusy(); });
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 500; });
    double stall = 0;
    {
        benchsupport::StallMeter meter;
        if (!frame->OpenDocumentWindow(QString::fromStdString(args[0]), 17))
            return {};
        QElapsedTimer after;
        after.start();
        waitUntil([&] { return after.elapsed() > 2000; });
        stall = meter.LongestMs();
    }
    delete frame;
    return "stall_us " + std::to_string(llround(stall * 1000)) + "\n";
}

// Runs a job in a fresh process; ms from just before the start to the time it
// printed under key, or a negative number when it failed.
double freshMs(const std::string& job, const char* key, std::string* output = nullptr)
{
    const long long start = monotonicNs();
    const std::string out = benchsupport::runFresh(job);
    if (output)
        *output = out;
    const double at = benchsupport::valueOf(out, key);
    return out.empty() || at <= 0 ? -1 : (at - double(start)) / 1e6;
}

void BM_StartupToWindowShown(benchmark::State& state)
{
    std::vector<double> program, floor;
    for (auto _ : state) {
        const double p = freshMs("frame", "shown");
        const double f = freshMs("floor-frame", "shown");
        if (p < 0 || f < 0) {
            state.SkipWithError("a fresh start did not show its window");
            return;
        }
        program.push_back(p);
        floor.push_back(f);
        state.SetIterationTime(p / 1e3);
    }
    state.counters["frame_shown_ms"] = median(program);
    state.counters["floor_shown_ms"] = median(floor);
    state.counters["ratio"] = median(program) / std::max(median(floor), 1e-3);
}
BENCHMARK(BM_StartupToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_LoadUntilFirstLookup(benchmark::State& state)
{
    std::vector<double> loaded, answered, floor;
    double entries = 0;
    for (auto _ : state) {
        std::string out;
        const double a = freshMs("first-lookup", "answered", &out);
        const double f = freshMs("read-data", "read");
        if (a < 0 || f < 0) {
            state.SkipWithError("the shipped data did not load (build the language_data target)");
            return;
        }
        answered.push_back(a);
        loaded.push_back(a - (benchsupport::valueOf(out, "answered") - benchsupport::valueOf(out, "loaded")) / 1e6);
        floor.push_back(f);
        entries = benchsupport::valueOf(out, "entries");
        state.SetIterationTime(a / 1e3);
    }
    state.counters["loaded_ms"] = median(loaded);
    state.counters["first_lookup_ms"] = median(answered);
    state.counters["floor_read_ms"] = median(floor);
    state.counters["entries"] = entries;
}
BENCHMARK(BM_LoadUntilFirstLookup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One look-up round trip (request to posted result) once the data is loaded.
// The first 10 MB chat opened after the program starts (see firstChatJob),
// medians of 5 fresh processes: the window thread's longest stall (budget 100 ms).
void BM_FirstLongChatAfterStart(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Long.chat"));
    tw::saveFileAtomic(path, benchsupport::chatTranscript(size_t(10) << 20));
    std::vector<double> stalls;
    for (auto _ : state)
        for (int i = 0; i < 5; ++i) {
            const std::string out = benchsupport::runFresh("first-chat", {path.toStdString()});
            if (out.empty()) {
                state.SkipWithError("the chat did not open in a fresh process");
                return;
            }
            stalls.push_back(benchsupport::valueOf(out, "stall_us") / 1000.0);
        }
    state.counters["stall_ms"] = median(stalls);
    state.counters["worst_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
}
BENCHMARK(BM_FirstLongChatAfterStart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
    benchsupport::registerJob("frame", frameJob);
    benchsupport::registerJob("floor-frame", floorFrameJob);
    benchsupport::registerJob("first-lookup", lookupJob);
    benchsupport::registerJob("read-data", readJob);
    benchsupport::registerJob("first-chat", firstChatJob);
    if (benchsupport::runJobIfAsked(argc, argv))
        return 0;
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
