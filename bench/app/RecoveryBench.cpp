// What an autosave round costs the window thread: ten open, modified documents
// (a 1 MB manuscript, texts, chats and wordsheets) hand over their content;
// the writer thread stores the copies meanwhile (timed apart), and the
// window thread's longest wait is taken over the whole round.
#include <benchmark/benchmark.h>

#include "support/MachineLoad.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "ai/AiDoc.h"
#include "ai/AiView.h"
#include "app/AiWiring.h"
#include "app/ChildFrame.h"
#include "app/DocumentsWiring.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "app/RecoveryManager.h"
#include "app/SheetsWiring.h"
#include "core/UserDiffData.h"
#include "documents/SheetDocuments.h"
#include "imaging/ISImageEx.h"
#include "editor/CQuorvelWriterView.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "project/ProjectModel.h"
#include "sheets/GridDoc.h"
#include "sheets/SheetKindView.h"
#include "app/ProgramRun.h"
#include "support/FreshProcess.h"
#include "support/StallMeter.h"
#include "support/DidWork.h"

namespace {

// A main window with every kind of view, in a folder of its own.
struct World {
    QTemporaryDir dir;
    CMainFrame frame;
    World()
    {
        tw::Settings::setFile(dir.filePath(QStringLiteral("Writer.ini")));
        CUserDiffData::SetDocumentsRootForTesting(dir.filePath(QStringLiteral("Documents")));
        shell::installAiWiring();
        frame.OnCreate();
        InstallEditorWiring(&frame);
        InstallSheetsWiring(&frame);
        InstallDocumentsWiring(&frame);
    }
    ~World() { CUserDiffData::SetDocumentsRootForTesting({}); }
};

// The figures of one round, as the interval starts it (StartRound): taken_ms
// runs until the round has taken every document (a document a turn of the
// event loop); wait_ms is the window thread's longest wait from the round's
// start until the writer thread has stored every copy (a beat on the window
// thread every millisecond, as a user's input would wait); written_ms runs
// until the copies are stored; idle_wait_ms, the floor, is the longest wait
// of the idle window for as long, which a loaded machine alone causes.
struct RoundFigures {
    double takenMs = 0, waitMs = 0, writtenMs = 0, idleWaitMs = 0;
    int copies = 0;
};

// The views' own work after a change (highlighting, layout) is done before
// the round: it is not the round's.
void settle()
{
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

RoundFigures timeRound(CRecoveryManager& rec)
{
    RoundFigures f;
    {
        benchsupport::StallMeter meter;
        const auto t0 = std::chrono::steady_clock::now();
        rec.StartRound();
        // The window goes on with its events while the round and the writer work.
        while (rec.RoundRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto t1 = std::chrono::steady_clock::now();
        while (!rec.WaitForWrites(0))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto t2 = std::chrono::steady_clock::now();
        f.waitMs = meter.LongestMs();
        f.takenMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        f.writtenMs = std::chrono::duration<double, std::milli>(t2 - t0).count();
    }
    f.copies = int(rec.Store().CopyKeys().size());
    benchsupport::StallMeter idle;
    QElapsedTimer stretch;
    stretch.start();
    while (double(stretch.nsecsElapsed()) / 1e6 < f.writtenMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.idleWaitMs = idle.LongestMs();
    return f;
}

// Times the rounds: modify (untimed) makes the documents unsaved again. The
// averages of taken_ms and written_ms, the worst wait_ms and idle_wait_ms.
void TimeRounds(benchmark::State& state, CRecoveryManager& rec, const std::function<void()>& modify)
{
    double takenMs = 0, writtenMs = 0, longestWait = 0, idleWait = 0;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        modify();
        settle();
        state.ResumeTiming();
        const RoundFigures f = timeRound(rec);
        takenMs += f.takenMs;
        writtenMs += f.writtenMs;
        longestWait = std::max(longestWait, f.waitMs);
        idleWait = std::max(idleWait, f.idleWaitMs);
        ++rounds;
        state.counters["copies"] = f.copies;
    }
    rounds = std::max(rounds, 1);   // a run stopped before its first round reports zeros, not NaN
    state.counters["taken_ms"] = takenMs / rounds;
    state.counters["wait_ms"] = longestWait;
    state.counters["idle_wait_ms"] = idleWait;
    state.counters["written_ms"] = writtenMs / rounds;
    state.counters["machine_load_1min"] = benchsupport::machineLoad();
    benchsupport::requireWork(state, state.counters["copies"], "copies written");
    rec.Finish();
}

void BM_AutosaveTenDocuments(benchmark::State& state)
{
    World world;
    QTemporaryDir& dir = world.dir;
    CMainFrame& frame = world.frame;
    ProjectModel made;
    made.CreateProject(dir.filePath(QStringLiteral("Documents/Projects")), "saga.korrin");
    struct Doc { QString path; int kind; };
    std::vector<Doc> docs;
    for (int kind : {2, 2, 2, 2, 7, 17, 17, 15, 15, 15})
        docs.push_back({made.CreateNewItem(made.GetTypeFolderId(kind)), kind});
    made.Save();
    // The first text is a 1 MB manuscript.
    std::string big;
    while (big.size() < (1u << 20))
        big += "The rain kept on falling over the harbour, and nobody came to the door. ";
    tw::saveFileAtomic(docs[0].path, big);
    frame.OpenProject(made.m_FilePath);
    for (const Doc& d : docs)
        frame.OpenDocumentWindow(d.path, d.kind);
    CRecoveryManager rec(&frame, dir.filePath(QStringLiteral("Recovery")));
    rec.Start();

    TimeRounds(state, rec, [&] {
        for (const Doc& d : docs) {
            QWidget* w = frame.FindOpenDocument(d.path)->ViewWidget();
            if (auto* t = qobject_cast<CQuorvelWriterView*>(w))
                t->InsertTextAtCaret(QStringLiteral("x"));
            else if (auto* c = dynamic_cast<tw::CAiView*>(w))
                c->m_Transcript.SetModified(true);
            else if (auto* s = dynamic_cast<CSheetKindView*>(w))
                static_cast<CGridDoc&>(s->Document()).Data().SetModified();
        }
    });
}
BENCHMARK(BM_AutosaveTenDocuments)->Unit(benchmark::kMillisecond)->Iterations(10);

// A picture-heavy project open: an image board of 30 photographs of 800 x 600
// and ten modified manuscripts of 1 MB.
struct BoardOfThirtyPictures {
    World world;
    std::vector<QString> texts;
    CImageBoardData* data = nullptr;
    std::unique_ptr<CRecoveryManager> rec;

    BoardOfThirtyPictures()
    {
        QTemporaryDir& dir = world.dir;
        CMainFrame& frame = world.frame;
        ProjectModel made;
        made.CreateProject(dir.filePath(QStringLiteral("Documents/Projects")), "atlas.korrin");
        std::string big;
        while (big.size() < (1u << 20))
            big += "The rain kept on falling over the harbour, and nobody came to the door. ";
        for (int i = 0; i < 10; ++i) {
            texts.push_back(made.CreateNewItem(made.GetTypeFolderId(2)));
            tw::saveFileAtomic(texts.back(), big);
        }
        const QString boardPath = made.CreateNewItem(made.GetTypeFolderId(3));
        made.Save();
        frame.OpenProject(made.m_FilePath);
        for (const QString& t : texts)
            frame.OpenDocumentWindow(t, 2);
        frame.OpenDocumentWindow(boardPath, 3);
        auto* board = dynamic_cast<CSheetKindView*>(frame.FindOpenDocument(boardPath)->ViewWidget());
        data = &static_cast<CImageDoc&>(board->Document()).Board();
        for (int i = 0; i < 30; ++i) {
            // A photograph-like picture: smooth gradients with grain, which PNG does not squeeze away.
            CISImageEx picture;
            picture.Create(800, 600, 24);
            uint8_t* p = picture.Pixels();
            uint32_t grain = 12345u + uint32_t(i);
            for (size_t k = 0; k < picture.ByteSize(); ++k) {
                grain = grain * 1664525u + 1013904223u;
                p[k] = uint8_t((k / 3 % 800) * 255 / 800 + (grain >> 28));
            }
            data->AddImageItem(QStringLiteral("photo.jpg"), picture, 10 * i, 10 * i, 200, 150);
        }
        rec = std::make_unique<CRecoveryManager>(&frame, dir.filePath(QStringLiteral("Recovery")));
        rec->Start();
    }
    ~BoardOfThirtyPictures() { rec->Finish(); }

    CQuorvelWriterView* Text(const QString& path)
    {
        return qobject_cast<CQuorvelWriterView*>(world.frame.FindOpenDocument(path)->ViewWidget());
    }

    void Modify()
    {
        for (const QString& t : texts)
            Text(t)->InsertTextAtCaret(QStringLiteral("x"));
        data->m_bModified = 1;
    }

    // The main window is not shown here, so every text walks its highlighting
    // as the one on the screen would (in the program the tabs behind it wait):
    // the walk is finished before the round, it is not the round's.
    void Settle()
    {
        settle();
        for (const QString& t : texts)
            Text(t)->FinishHighlighting();
    }
};

// In a fresh process: the program's first round with the board open (nothing
// it needs was made or loaded by an earlier round), then three more.
std::string boardRoundsJob(const std::vector<std::string>&)
{
    int argc = 1;
    char name[] = "bench_shell";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    CUserDiffData::SetProgramFolderForTesting(QStringLiteral(TW_PROGRAM_DIR));
    BoardOfThirtyPictures board;
    board.Modify();
    board.Settle();
    const RoundFigures first = timeRound(*board.rec);
    RoundFigures later;
    for (int round = 0; round < 3; ++round) {
        board.Modify();
        board.Settle();
        const RoundFigures f = timeRound(*board.rec);
        later.waitMs = std::max(later.waitMs, f.waitMs);
        later.idleWaitMs = std::max(later.idleWaitMs, f.idleWaitMs);
        later.takenMs = std::max(later.takenMs, f.takenMs);
        later.writtenMs = std::max(later.writtenMs, f.writtenMs);
    }
    auto us = [](const char* key, double ms) { return std::string(key) + " " + std::to_string(llround(ms * 1000)) + "\n"; };
    return us("first_wait_us", first.waitMs) + us("first_idle_wait_us", first.idleWaitMs)
           + us("first_taken_us", first.takenMs) + us("first_written_us", first.writtenMs)
           + us("later_wait_us", later.waitMs) + us("later_idle_wait_us", later.idleWaitMs)
           + us("later_taken_us", later.takenMs) + us("later_written_us", later.writtenMs)
           + "copies " + std::to_string(first.copies) + "\n";
}
const bool kBoardRoundsJob = (benchsupport::registerJob("board-rounds", boardRoundsJob), true);

// The rounds a writer waits for with the board open, each run a fresh
// process: its first round (first_*) and the worst of the three after it
// (later_*). The goal for wait_ms (the window thread's longest wait) is one
// frame, 16 ms, beside idle_wait_ms, the idle window's in the same process.
void BM_AutosaveBoardOfThirtyPictures(benchmark::State& state)
{
    std::map<std::string, std::vector<double>> ms;
    const char* keys[] = {"first_wait", "first_idle_wait", "first_taken", "first_written",
                          "later_wait", "later_idle_wait", "later_taken", "later_written"};
    double copies = 0, load = 0;
    for (auto _ : state) {
        load = std::max(load, benchsupport::machineLoad());
        const std::string out = benchsupport::runFresh("board-rounds");
        if (out.empty()) {
            state.SkipWithError("the rounds did not run in a fresh process");
            return;
        }
        for (const char* key : keys)
            ms[key].push_back(benchsupport::valueOf(out, std::string(key) + "_us") / 1000.0);
        copies = benchsupport::valueOf(out, "copies");
        state.SetIterationTime(ms["first_written"].back() / 1e3);
    }
    for (auto& [key, values] : ms) {
        std::sort(values.begin(), values.end());
        state.counters[key + "_ms"] = values[values.size() / 2];
        if (key.ends_with("wait"))
            state.counters["worst_" + key + "_ms"] = values.back();
    }
    state.counters["copies"] = copies;
    state.counters["machine_load_1min"] = std::max(load, benchsupport::machineLoad());
    benchsupport::requireWork(state, copies, "copies written");
}
BENCHMARK(BM_AutosaveBoardOfThirtyPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same rounds with the main window on the screen, its waits watched from
// outside (bench/app/ProgramRun.h): X pings answered on the window thread, as
// a key pressed at the same moment would wait. The job prints when each round
// starts and when its copies are stored; the watcher pings all along.
std::string boardRoundsShownJob(const std::vector<std::string>&)
{
    int argc = 1;
    char name[] = "bench_shell";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    CUserDiffData::SetProgramFolderForTesting(QStringLiteral(TW_PROGRAM_DIR));
    BoardOfThirtyPictures board;
    board.world.frame.resize(1280, 860);
    board.world.frame.show();
    auto print = [](const std::string& key, long long value) {
        std::printf("%s %lld\n", key.c_str(), value);
        std::fflush(stdout);
    };
    print("shown", benchsupport::monotonicNs());
    for (int round = 0; round < 4; ++round) {
        board.Modify();
        board.Settle();
        const std::string r = "round" + std::to_string(round);
        print(r + "-start", benchsupport::monotonicNs());
        const RoundFigures f = timeRound(*board.rec);
        print(r + "-stored", benchsupport::monotonicNs());
        print(r + "-copies", f.copies);
    }
    print("done", benchsupport::monotonicNs());
    // The watcher ends the process.
    for (;;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
const bool kBoardRoundsShownJob = (benchsupport::registerJob("board-rounds-shown", boardRoundsShownJob), true);

// The longest wait of a key pressed from `from` until `to` (ms).
double longestWithin(const programrun::Waits& w, long long from, long long to)
{
    long long longest = 0;
    for (const programrun::Waits::Ping& p : w.pings)
        if (p.answeredNs >= from && p.sentNs <= to)
            longest = std::max(longest, p.answeredNs - std::max(p.sentNs, from));
    return double(longest) / 1e6;
}

// The floor: a bare Qt window pinged the same way for `seconds` from a second
// after its first paint; its longest wait.
double bareWindowLongest(programrun::XWatch& watch, const std::string& home, double seconds)
{
    using namespace programrun;
    watch.drain();
    Program floor;
    if (!floor.start(TW_FLOOR_PROGRAM, {}, home, "watch"))
        return -1;
    const XWatch::Mapped mapped = watch.waitForMap(floor.pid(), 60000);
    if (!mapped.ns)
        return -1;
    watchWaits(watch, floor, mapped.client, monotonicNs() + 20000000000LL,
               [](const Program& p) { return p.has("window-shown"); });
    const long long from = monotonicNs() + 1000000000LL;
    const Waits w = watchWaits(watch, floor, mapped.client, from + (long long)(seconds * 1e9),
                               [](const Program&) { return false; });
    if (w.lost || !floor.has("window-shown"))
        return -1;
    return w.longestFrom(from);
}

// Each run a fresh process with the main window shown: the window thread's
// longest wait in its first round (first_wait_ms: from the round's start
// until its copies are stored) and the worst of the three after it
// (later_wait_ms), seen from outside; floor_wait_ms is a bare Qt window's
// longest wait over as long in the same run. Run it under an X server of its
// own, pinned to two cores:
//     taskset -c 2,3 xvfb-run -a -s "-screen 0 1280x900x24" build/bench/bench_shell
//         --benchmark_filter=AutosaveBoardOfThirtyPicturesWatched
// Goal: first_wait_ms at most 100, later_wait_ms at most 16.
void BM_AutosaveBoardOfThirtyPicturesWatched(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under an X server of its own");
        return;
    }
    programrun::XWatch watch;
    QTemporaryDir home;
    if (!watch.ok() || !home.isValid()) {
        state.SkipWithError("no X connection of our own, or no home folder");
        return;
    }
    std::vector<double> first, later, floor;
    double copies = 0;
    for (auto _ : state) {
        using namespace programrun;
        watch.drain();
        Program p;
        if (!p.start("/proc/self/exe", {"--fresh-job", "board-rounds-shown"}, home.path().toStdString(), "watch")) {
            state.SkipWithError("the rounds' program did not start");
            return;
        }
        const XWatch::Mapped frame = watch.waitForMap(p.pid(), 600000);
        if (!frame.ns) {
            state.SkipWithError("the main window was not seen");
            return;
        }
        // Only the rounds are watched: between them the job makes the
        // documents unsaved again and finishes their highlighting at once,
        // which is the set-up's, not the round's.
        double laterWorst = 0;
        double watchedNs = 0;
        for (int round = 0; round < 4; ++round) {
            const std::string r = "round" + std::to_string(round);
            const long long giveUp = monotonicNs() + 900000000000LL;
            while (!p.has(r + "-start") && monotonicNs() < giveUp && kill(p.pid(), 0) == 0) {
                const timespec pause {0, 1000000};
                nanosleep(&pause, nullptr);
                p.readAvailable();
            }
            const Waits w = watchWaits(watch, p, frame.client, giveUp,
                                       [&r](const Program& q) { return q.has(r + "-stored"); });
            if (w.lost || !p.has(r + "-stored")) {
                state.SkipWithError("the window stopped answering, or a round did not end");
                return;
            }
            const long long from = p.values[r + "-start"], to = p.values[r + "-stored"];
            const double ms = longestWithin(w, from, to);
            if (std::getenv("TW_WAIT_TRACE"))
                for (const Waits::Ping& ping : w.pings)
                    if (ping.answeredNs >= from && ping.sentNs <= to && ping.answeredNs - ping.sentNs > 16700000)
                        std::fprintf(stderr, "round %d: wait at %8.1f ms: %6.1f ms\n", round,
                                     double(std::max(ping.sentNs, from) - from) / 1e6,
                                     double(ping.answeredNs - std::max(ping.sentNs, from)) / 1e6);
            watchedNs = std::max(watchedNs, double(to - from));
            if (round == 0)
                first.push_back(ms);
            else
                laterWorst = std::max(laterWorst, ms);
            copies = std::max(copies, p.value(r + "-copies"));
        }
        later.push_back(laterWorst);
        p.end();
        const double f = bareWindowLongest(watch, home.path().toStdString(), std::max(watchedNs / 1e9, 1.0));
        if (f < 0) {
            state.SkipWithError("the bare window was not seen, or it stopped answering");
            return;
        }
        floor.push_back(f);
        state.SetIterationTime(first.back() / 1e3);
    }
    // goal: first_wait_ms at most 100, later_wait_ms at most 16
    state.counters["first_wait_ms"] = programrun::median(first);
    state.counters["worst_first_wait_ms"] = first.empty() ? 0 : *std::max_element(first.begin(), first.end());
    state.counters["later_wait_ms"] = programrun::median(later);
    state.counters["floor_wait_ms"] = programrun::median(floor);
    state.counters["copies"] = copies;
    programrun::reportLoad(state);
    benchsupport::requireWork(state, copies, "copies written");
}
BENCHMARK(BM_AutosaveBoardOfThirtyPicturesWatched)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// A chat with the largest embedding file a copy carries (256 MB): the round
// hands the transcript over on the window thread; the embedding is read by
// the writer. The goal for wait_ms is 100 ms.
void BM_AutosaveChatWithLargeEmbedding(benchmark::State& state)
{
    World world;
    QTemporaryDir& dir = world.dir;
    CMainFrame& frame = world.frame;
    ProjectModel made;
    made.CreateProject(dir.filePath(QStringLiteral("Documents/Projects")), "talks.korrin");
    const QString chatPath = made.CreateNewItem(made.GetTypeFolderId(17));
    made.Save();
    {
        QFile embedding(tw::CAiDoc::EmbeddingPath(chatPath));
        embedding.open(QIODevice::WriteOnly);
        const QByteArray block(1 << 20, 'e');
        for (int i = 0; i < 256; ++i)
            embedding.write(block);
    }
    frame.OpenProject(made.m_FilePath);
    frame.OpenDocumentWindow(chatPath, 17);
    auto* chat = dynamic_cast<tw::CAiView*>(frame.FindOpenDocument(chatPath)->ViewWidget());
    CRecoveryManager rec(&frame, dir.filePath(QStringLiteral("Recovery")));
    rec.Start();

    TimeRounds(state, rec, [&] {
        chat->m_Transcript.InsertTextAt(0, QStringLiteral("A question about the harbour. "));
        chat->m_Transcript.SetModified(true);
    });
}
BENCHMARK(BM_AutosaveChatWithLargeEmbedding)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
