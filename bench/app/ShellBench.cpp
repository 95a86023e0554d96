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
// - BM_FirstLongChatAfterStart: the window thread's waits, seen from outside,
//   from the click that opens the first 10 MB chat of a session (see there).
//
// The shipped files are read from the built program's folder (the benchmark
// targets build them). Every number printed is finite, so the JSON
// output (--benchmark_format=json) reads in any JSON reader.
#include <benchmark/benchmark.h>

#include <malloc.h>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "ai/AiView.h"
#include "app/App.h"
#include "app/LanguageWorker.h"
#include "app/MainFrame.h"
#include "app/ProgramRun.h"
#include "core/UserDiffData.h"
#include "navigation/MultiTreeCtrl.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "project/ProjectModel.h"
#include "support/ChatTranscript.h"
#include "support/FreshProcess.h"
#include "support/DidWork.h"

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

// The program as it starts on a project (args: the project and its chat), set
// up as its main sets it up, and running until the benchmark ends it. Once the
// project has settled (its data loaded, nothing opening) it prints where the
// chat's row in the Folders pane is in the main window ("click-x", "click-y",
// then "ready"), and once the chat's view has painted its transcript, the
// transcript's cells ("chat-cells") and "chat-painted"; times as
// CLOCK_MONOTONIC ns.
class ChatClickJob : public QObject {
public:
    ChatClickJob(CMainFrame* frame, const QString& chat) : m_frame(frame), m_chat(chat)
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start(20);
        m_settled.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_ready && !m_painted && event->type() == QEvent::Paint)
            if (auto* view = qobject_cast<tw::CAiView*>(watched); view && !view->IsLoading()) {
                m_painted = true;
                const long long cells = view->m_Transcript.CellCount();
                // After this paint has been drawn and handed on.
                QTimer::singleShot(0, [cells] {
                    print("chat-cells", cells);
                    print("chat-painted", monotonicNs());
                });
            }
        return QObject::eventFilter(watched, event);
    }

private:
    static void print(const char* key, long long value)
    {
        std::printf("%s %lld\n", key, value);
        std::fflush(stdout);
    }

    void Poll()
    {
        if (m_frame->IsWorkerBusy() || m_frame->IsProjectOpening())
            m_settled.restart();
        if (m_settled.elapsed() < 500)
            return;
        CMultiTreeCtrl* tree = m_frame->Tree();
        const int id = m_frame->Model().FindItemId(m_chat);
        if (!tree || id == 0)
            return;
        for (int row = 0; row < tree->RowCount(); ++row)
            if (tree->RowRecord(row) && tree->RowRecord(row)->id == id && !tree->RowIsAddNew(row)) {
                const QPoint at = tree->mapTo(m_frame, tree->RowRect(row, tree->width()).center());
                if (!m_frame->rect().contains(at))
                    return;
                m_poll.stop();
                qApp->installEventFilter(this);
                m_ready = true;
                print("click-x", at.x());
                print("click-y", at.y());
                print("ready", monotonicNs());
                return;
            }
        // The chats' folder opens, as the writer opens it.
        tree->SetFolderExpanded(m_frame->Model().m_Items.FindById(id), 1);
        tree->RebuildIfNeeded();
        tree->update();
    }

    CMainFrame* m_frame;
    QString m_chat;
    QTimer m_poll;
    QElapsedTimer m_settled;
    bool m_ready = false;
    bool m_painted = false;
};

std::string chatClickJob(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return {};
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    JobApp<QApplication> app;
    QApplication::setOrganizationName(QStringLiteral("Brackenhyde"));
    QApplication::setApplicationName(QStringLiteral("Writer"));
    tw::ui::installWidgetDefaults();
    tw::ui::keepDialogsOnScreen();
    InstallThreadSafeMessageBoxes();
    CUserDiffData::SetProgramFolderForTesting(QStringLiteral(TW_PROGRAM_DIR));
    CQuorvelWriterApp writer;
    if (!writer.InitInstance({QString::fromStdString(args[0])}))
        return {};
    ChatClickJob job(writer.MainFrame(), QString::fromStdString(args[1]));
    app.app.exec();
    return {};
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
    benchsupport::requireWork(state, double(program.size()), "starts timed");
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
    benchsupport::requireWork(state, entries, "entries loaded");
}
BENCHMARK(BM_LoadUntilFirstLookup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The first 10 MB chat opened in a session, as the writer opens it: the program
// started on a project that holds the chat, and once it has settled, a click
// on the chat's row in the Folders pane. Its window is watched from outside
// (bench/app/ProgramRun.h): the X pings answered on its window thread from the
// click until two seconds after the transcript was painted. Beside it the
// floor, a bare Qt window pinged the same way in the same run. Run it under an
// X server of its own with a window manager (openbox; window_manager says
// whether one framed the program's window), started once openbox has taken the
// screen, pinned to two cores:
//     xvfb-run -a -s "-screen 0 1280x900x24" sh -c 'openbox & until xprop -root
//         _NET_SUPPORTING_WM_CHECK | grep -q window; do sleep 0.1; done;
//         taskset -c 0,1 build/bench/bench_shell --benchmark_filter=FirstLongChat'
// On crowded cores: four busy loops beside it on the same two cores
// (taskset -c 0,1 sh -c 'while :; do :; done' &), ended after the run.
// Goal: no wait over 50 ms from the click on, in every run (MB:10), and an
// empty chat (MB:0, opened the same way, for what opening any chat costs) no
// slower. over_goal_runs counts the runs that missed it.
constexpr long long kWatchAfterPaintNs = 2000000000LL;
constexpr double kGoalMs = 50;

// Clicks the left button at (x, y) of the window; false when the server has
// no input test extension.
bool clickAt(xcb_window_t window, int x, int y)
{
    using programrun::fakeInput;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_translate_coordinates_reply_t* at = nullptr;
    if (programrun::hasXtest(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        at = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, root, int16_t(x), int16_t(y)), nullptr);
        if (at) {
            fakeInput(c, XCB_MOTION_NOTIFY, 0, root, at->dst_x, at->dst_y);
            fakeInput(c, XCB_BUTTON_PRESS, 1, root, 0, 0);
            fakeInput(c, XCB_BUTTON_RELEASE, 1, root, 0, 0);
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));   // all of it taken
        }
    }
    const bool clicked = at != nullptr;
    free(at);
    xcb_disconnect(c);
    return clicked;
}

struct ChatWaits {
    std::vector<double> answer, longest, painted, overFrame, floorLongest, cells;
    bool framed = false;   // a window manager put the program's window in a frame
};

// The floor: a bare window, pinged for as long as a chat is watched, from a
// second after its first paint.
bool watchBareWindow(programrun::XWatch& watch, const std::string& home, double seconds, ChatWaits& figures)
{
    using namespace programrun;
    watch.drain();
    Program floor;
    if (!floor.start(TW_FLOOR_PROGRAM, {}, home, "watch"))
        return false;
    const XWatch::Mapped mapped = watch.waitForMap(floor.pid(), 60000);
    if (!mapped.ns)
        return false;
    watchWaits(watch, floor, mapped.client, monotonicNs() + 20000000000LL,
               [](const Program& p) { return p.has("window-shown"); });
    const long long from = monotonicNs() + 1000000000LL;
    const Waits w = watchWaits(watch, floor, mapped.client, from + (long long)(seconds * 1e9),
                               [](const Program&) { return false; });
    if (w.lost || !floor.has("window-shown"))
        return false;
    figures.floorLongest.push_back(w.longestFrom(from));
    return true;
}

// Starts the program on the project, clicks the chat's row once it is ready
// and watches the window; the seconds it watched.
double watchChatClick(programrun::XWatch& watch, const std::string& home, const std::string& project,
                      const std::string& chat, ChatWaits& figures, std::string& why)
{
    using namespace programrun;
    watch.drain();
    Program p;
    why = "the program did not start";
    if (!p.start("/proc/self/exe", {"--fresh-job", "chat-click", project, chat}, home, "watch"))
        return -1;
    const XWatch::Mapped frame = watch.waitForMap(p.pid(), 60000);
    if (!frame.ns)
        return -1;
    figures.framed = figures.framed || frame.window != frame.client;
    why = "the project did not settle, or the chat's row was not seen";
    const Waits before = watchWaits(watch, p, frame.client, monotonicNs() + 60000000000LL,
                                    [](const Program& q) { return q.has("ready"); });
    if (before.lost || !p.has("ready"))
        return -1;
    const long long clicked = monotonicNs();
    why = "the click could not be sent";
    if (!clickAt(frame.client, int(p.value("click-x")), int(p.value("click-y"))))
        return -1;
    why = "the window stopped answering, or the chat was not painted within 120 s of the click (a busy machine)";
    Waits w = watchWaits(watch, p, frame.client, clicked + 120000000000LL,
                         [](const Program& q) { return q.has("chat-painted"); });
    const long long painted = p.has("chat-painted") ? p.values["chat-painted"] : 0;
    if (w.lost || w.pings.empty() || !painted)
        return -1;
    const Waits after = watchWaits(watch, p, frame.client, painted + kWatchAfterPaintNs,
                                   [](const Program&) { return false; });
    if (after.lost)
        return -1;
    w.pings.insert(w.pings.end(), after.pings.begin(), after.pings.end());
    // The click waits until the window first answers after it.
    w.pings.insert(w.pings.begin(), {clicked, w.pings.front().answeredNs});
    // With TW_WAIT_TRACE set, each wait over a frame goes to stderr: when it
    // began (ms after the click) and how long it was.
    if (std::getenv("TW_WAIT_TRACE")) {
        for (const Waits::Ping& ping : w.pings)
            if (ping.answeredNs - ping.sentNs > 16700000)
                std::fprintf(stderr, "wait at %8.1f ms: %6.1f ms\n", double(ping.sentNs - clicked) / 1e6,
                             double(ping.answeredNs - ping.sentNs) / 1e6);
        std::fprintf(stderr, "painted at %8.1f ms (clicked at %lld ns of the monotonic clock, pid %d)\n",
                     double(painted - clicked) / 1e6, clicked, int(p.pid()));
    }
    figures.answer.push_back(double(w.pings.front().answeredNs - clicked) / 1e6);
    figures.longest.push_back(w.longestFrom(clicked));
    figures.painted.push_back(double(painted - clicked) / 1e6);
    figures.cells.push_back(p.value("chat-cells"));
    figures.overFrame.push_back(w.over(clicked, 1000.0 / 60));
    return double(monotonicNs() - clicked) / 1e9;
}

void BM_FirstLongChatAfterStart(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under an X server of its own");
        return;
    }
    programrun::XWatch watch;
    const std::string transcript = benchsupport::chatTranscript(size_t(state.range(0)) << 20);
    ChatWaits figures;
    for (auto _ : state) {
        // Every start is a first start on a project whose chat was never opened.
        QTemporaryDir home;
        QString chat;
        ProjectModel made;
        if (made.CreateProject(home.filePath(QStringLiteral("Projects")), QStringLiteral("harbour.korrin")))
            chat = made.CreateNewItem(made.GetTypeFolderId(17));
        if (chat.isEmpty() || !made.Save() || !tw::saveFileAtomic(chat, transcript)) {
            state.SkipWithError("the project with its chat could not be made");
            return;
        }
        const std::string path = home.path().toStdString();
        std::string why;
        const double seconds
            = watchChatClick(watch, path, QFileInfo(made.m_FilePath).absoluteFilePath().toStdString(),
                             QFileInfo(chat).absoluteFilePath().toStdString(), figures, why);
        if (seconds < 0) {
            state.SkipWithError(why.c_str());
            return;
        }
        if (!watchBareWindow(watch, path, seconds, figures)) {
            state.SkipWithError("the bare window was not seen, or it stopped answering");
            return;
        }
        state.SetIterationTime(figures.longest.back() / 1e3);
    }
    // goal: worst_longest_wait_ms at most kGoalMs (over_goal_runs 0)
    state.counters["click_answered_ms"] = programrun::median(figures.answer);
    state.counters["worst_click_answered_ms"] = *std::max_element(figures.answer.begin(), figures.answer.end());
    state.counters["longest_wait_ms"] = programrun::median(figures.longest);
    state.counters["worst_longest_wait_ms"] = *std::max_element(figures.longest.begin(), figures.longest.end());
    state.counters["over_goal_runs"]
        = double(std::count_if(figures.longest.begin(), figures.longest.end(), [](double ms) { return ms > kGoalMs; }));
    state.counters["transcript_painted_ms"] = programrun::median(figures.painted);
    state.counters["waits_over_frame"] = programrun::median(figures.overFrame);
    state.counters["floor_longest_wait_ms"] = programrun::median(figures.floorLongest);
    programrun::reportLoad(state);
    state.counters["window_manager"] = figures.framed ? 1 : 0;
    state.counters["transcript_cells"] = *std::min_element(figures.cells.begin(), figures.cells.end());
    // A failed benchmark shows no counters: the figures go to the error output as well.
    for (const auto& [name, counter] : state.counters)
        std::fprintf(stderr, "%s %.1f\n", name.c_str(), double(counter));
    if (!benchsupport::requireWork(state, state.counters["transcript_painted_ms"], "the transcript painted"))
        return;
    if (state.range(0) > 0
        && !benchsupport::requireWork(state, state.counters["transcript_cells"], "the chat's text in every transcript painted"))
        return;
    if (state.counters["over_goal_runs"] > 0)
        state.SkipWithError("a wait from the click on was over 50 ms in a run");
}
BENCHMARK(BM_FirstLongChatAfterStart)
    ->ArgName("MB")
    ->Arg(10)
    ->Arg(0)   // an empty chat beside it: what opening any chat costs
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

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
    benchsupport::requireWork(state, answers, "look-ups answered");
}
BENCHMARK(BM_LookupRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::registerJob("frame", frameJob);
    benchsupport::registerJob("floor-frame", floorFrameJob);
    benchsupport::registerJob("first-lookup", lookupJob);
    benchsupport::registerJob("read-data", readJob);
    benchsupport::registerJob("chat-click", chatClickJob);
    // A job started by runFresh inherits the platform set here; the chat's
    // program, started on its own, draws on the X server.
    if (benchsupport::runJobIfAsked(argc, argv))
        return 0;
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
