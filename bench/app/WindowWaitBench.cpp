// What a writer waits for at the keyboard while the program starts on a long
// manuscript or takes many of them back, each start a fresh process watched
// from outside (see ProgramRun.h): the window thread's waits are timed with
// pings answered on that thread, from the first paint of the main window,
// beside the floor, a bare Qt Widgets window (bench/app/BareWindow.cpp)
// pinged the same way in the same run. Run it under an X server of its own:
//     xvfb-run -a -s "-screen 0 1280x900x24" build/bench/bench_window_waits
// Pin it to two cores (taskset -c 2,3) and note the machine's load.
//
// - BM_WindowWaitsWithLongLastDocument: the shipped introduction project whose
//   last document is a 5 MB manuscript (Jane Austen's novels, highlight mode 2
//   and spelling on), started with the project; the caret at the start, or
//   (caret_near_end:1) nine tenths into the text, where it was left. Goal:
//   from the first paint no wait over 100 ms, and after its first second none
//   over 50 ms.
// - BM_WindowWaitsAfterRestore: ten 1 MB manuscripts left unsaved by a program
//   that ended without cleaning up; the start offers them and the benchmark
//   answers "Restore" with the Return key, once the start's own work after
//   the first paint is done (the writer reads the offer first). The waits
//   count from that key: restore_ms is how long the key waited for the window
//   to answer again, and goal: restore_ms at most 50 and no wait over 100 ms
//   from it on, while the project and the ten documents open and nine of them
//   stay hidden in their tabs (their texts wait, read, until they are shown).
//   With pressed_at_once:1 the key comes as soon as the offer answers, while
//   the start's own work after the first paint is still to come: no step of
//   that work may hold the key past the same 50 ms. The benchmark fails when
//   the median restore_ms is over 50 or the median longest wait over 100 ms.
// - BM_KeysThroughAStart: a key at any moment of a start on the introduction
//   project, as shipped or with a last document of 1 MB, counted from the
//   map event of the window (see there). Goal: no wait over 50 ms.
// - BM_LongDocumentMemory: the peak and what stays of the program's resident
//   memory with the introduction project as shipped and with the 5 MB last
//   document, read from outside eight seconds after the first paint. Goal: the
//   document adds at most three times its size.
//
// With TW_BASELINE_PROGRAM naming another build of the program (an earlier
// one, in the same folder as the program so that it finds the same shipped
// data), each benchmark starts it too, in the same alternation, and reports
// its figures as baseline_*.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include <QDateTime>

#include "app/ProgramRun.h"
#include "editor/CQuorvelWriterDoc.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "project/ProjectModel.h"
#include "project/RecoveryStore.h"
#include "support/NovelParagraphs.h"
#include "support/DidWork.h"

namespace {

using namespace programrun;

const std::string kProgram = TW_PROGRAM;
const std::string kFloor = TW_FLOOR_PROGRAM;

// The builds to compare: the program, and the baseline when one is named.
std::vector<std::pair<std::string, std::string>> programs()
{
    std::vector<std::pair<std::string, std::string>> all = {{"program", kProgram}};
    if (const char* baseline = std::getenv("TW_BASELINE_PROGRAM"))
        all.push_back({"baseline", baseline});
    return all;
}
constexpr int kManuscriptKind = 2;
constexpr uint32_t kReturnKey = 0xff0d;

bool haveDisplay(benchmark::State& state)
{
    if (std::getenv("DISPLAY"))
        return true;
    state.SkipWithError("no X display: run under xvfb-run");
    return false;
}

// Jane Austen's novels as a writer's manuscript, one paragraph a line with an
// empty line after it, repeated or cut at a paragraph to about `bytes`.
std::string manuscript(size_t bytes)
{
    std::string text;
    while (text.size() < bytes) {
        const size_t before = text.size();
        for (const std::string& paragraph : novel::Paragraphs()) {
            text += paragraph + "\n\n";
            if (text.size() >= bytes)
                break;
        }
        if (text.size() == before)
            break;   // no novels
    }
    return text;
}

// The side file of a manuscript in highlight mode 2 with spelling on, the
// caret where the writer left it.
std::string metaModeTwoWithSpelling(int caret = 0)
{
    CQuorvelWriterDoc doc;
    doc.m_HighlightMode = 2;
    doc.m_SpellingMode = 1;
    doc.m_CaretPos = caret;
    tw::ArchiveWriter ar;
    doc.SerializeMeta(ar);
    return ar.take();
}

bool writeManuscript(const QString& path, const std::string& text, int caret = 0)
{
    return tw::saveFileAtomic(path, text)
           && tw::saveFileAtomic(CQuorvelWriterDoc::MetaPathFor(path), metaModeTwoWithSpelling(caret));
}

// The introduction project's last document made a manuscript of `bytes`,
// with the caret at its start or (caretNearTheEnd) where a writer goes on
// writing a novel: nine tenths into it.
bool makeLastDocumentLong(const Home& home, size_t bytes, bool caretNearTheEnd = false)
{
    ProjectModel model;
    const QString last = model.Open(QString::fromStdString(home.project));
    const std::string text = manuscript(bytes);
    return !last.isEmpty() && writeManuscript(last, text, caretNearTheEnd ? int(text.size() / 10 * 9) : 0);
}

// Ten manuscripts of 1 MB added to the introduction project.
std::vector<QString> addTenManuscripts(const Home& home)
{
    ProjectModel model;
    model.Open(QString::fromStdString(home.project));
    int folder = 0;
    for (int k = 0; k < model.m_Items.GetSize(); ++k)
        if (model.m_Items.GetAt(k)->isFolder && model.m_Items.GetAt(k)->title == QStringLiteral("Manuscript"))
            folder = model.m_Items.GetAt(k)->id;
    std::vector<QString> paths;
    const std::string text = manuscript(1 << 20);
    for (int i = 0; folder && i < 10; ++i) {
        const QString path = model.CreateNewItem(folder);
        if (path.isEmpty() || !writeManuscript(path, text))
            return {};
        model.RenameItem(path, QStringLiteral("Chapter %1").arg(i + 1));
        paths.push_back(path);
    }
    return model.Save() ? paths : std::vector<QString>();
}

// Leaves copies of the documents, each with a changed first paragraph, as a
// program that ended without cleaning up leaves them.
bool leaveUnsavedCopies(const Home& home, const std::vector<QString>& paths)
{
    tw::recovery::RecoveryStore store(QString::fromStdString(home.path)
                                      + QStringLiteral("/.local/share/Brackenhyde/Writer/Recovery"));
    if (!store.BeginSession(nullptr))
        return false;
    const std::string text = "A restored paragraph.\n\n" + manuscript(1 << 20);
    for (size_t i = 0; i < paths.size(); ++i) {
        tw::recovery::Copy copy;
        copy.kind = kManuscriptKind;
        copy.title = QStringLiteral("Chapter %1").arg(i + 1);
        copy.documentPath = paths[i];
        copy.projectPath = QString::fromStdString(home.project);
        copy.savedAtMs = QDateTime::currentMSecsSinceEpoch();
        copy.files.push_back({QStringLiteral(".txt"), text});
        copy.files.push_back({QStringLiteral(".meta"), metaModeTwoWithSpelling()});
        if (!store.WriteCopy(tw::recovery::RecoveryStore::KeyFor(paths[i]), copy, nullptr))
            return false;
    }
    store.AbandonSession();
    return true;
}

struct WaitFigures {
    std::vector<double> first, longest, longestAfterOneSecond, overFrame;
    void add(const Waits& w, long long from)
    {
        // With TW_WAIT_TRACE set, each wait over a frame goes to stderr:
        // when it began (ms after `from`) and how long it was.
        if (std::getenv("TW_WAIT_TRACE"))
            for (const Waits::Ping& p : w.pings)
                if (p.answeredNs - p.sentNs > 16700000)
                    std::fprintf(stderr, "wait at %8.1f ms: %6.1f ms\n", double(p.sentNs - from) / 1e6,
                                 double(p.answeredNs - p.sentNs) / 1e6);
        first.push_back(w.firstFrom(from));
        longest.push_back(w.longestFrom(from));
        longestAfterOneSecond.push_back(w.longestFrom(from + 1000000000LL));
        overFrame.push_back(w.over(from, 1000.0 / 60));
    }
};

// The floor: a bare window, pinged for two seconds from its first paint.
bool watchFloor(XWatch& watch, const Home& home, WaitFigures& figures)
{
    removeRecoverySessions(home.path);
    watch.drain();
    Program floor;
    if (!floor.start(kFloor, {}, home.path, "watch"))
        return false;
    const XWatch::Mapped mapped = watch.waitForMap(floor.pid(), 60000);
    if (!mapped.ns)
        return false;
    Waits w = watchWaits(watch, floor, mapped.client, monotonicNs() + 20000000000LL,
                         [](const Program& p) { return p.has("window-shown"); });
    const long long shown = floor.values["window-shown"];
    const Waits after
        = watchWaits(watch, floor, mapped.client, shown + 2000000000LL, [](const Program&) { return false; });
    w.pings.insert(w.pings.end(), after.pings.begin(), after.pings.end());
    if (w.lost || after.lost || !shown)
        return false;
    figures.add(w, shown);
    return true;
}

void report(benchmark::State& state, const char* who, const WaitFigures& f)
{
    const std::string p = who;
    state.counters[p + "_first_ms"] = median(f.first);
    state.counters[p + "_longest_ms"] = median(f.longest);
    state.counters[p + "_worst_longest_ms"]
        = f.longest.empty() ? 0 : *std::max_element(f.longest.begin(), f.longest.end());
    state.counters[p + "_longest_after_1s_ms"] = median(f.longestAfterOneSecond);
    state.counters[p + "_waits_over_frame"] = median(f.overFrame);
}

// Starts the program on the project and watches it from before its first
// paint until `seconds` after it; the figures count from the first paint.
bool watchProgramStart(const std::string& file, XWatch& watch, const Home& home, double seconds, WaitFigures& figures,
                       double* peakMb, double* residentMb)
{
    removeRecoverySessions(home.path);
    watch.drain();
    Program program;
    if (!program.start(file, {home.project}, home.path, "watch"))
        return false;
    const XWatch::Mapped mapped = watch.waitForMap(program.pid(), 60000);
    if (!mapped.ns)
        return false;
    Waits w = watchWaits(watch, program, mapped.client, monotonicNs() + 60000000000LL,
                         [](const Program& p) { return p.has("window-shown"); });
    const long long shown = program.values["window-shown"];
    if (!shown || w.lost)
        return false;
    const Waits after = watchWaits(watch, program, mapped.client, shown + (long long)(seconds * 1e9),
                                   [](const Program&) { return false; });
    if (after.lost)
        return false;
    w.pings.insert(w.pings.end(), after.pings.begin(), after.pings.end());
    figures.add(w, shown);
    if (peakMb)
        *peakMb = double(program.statusKb("VmHWM")) / 1024;
    if (residentMb)
        *residentMb = double(program.statusKb("VmRSS")) / 1024;
    return true;
}

void BM_WindowWaitsWithLongLastDocument(benchmark::State& state)
{
    if (!haveDisplay(state))
        return;
    XWatch watch;
    Home home(kProgram, kFloor);
    if (!watch.ok() || !home.ready) {
        state.SkipWithError("the programs did not start");
        return;
    }
    if (!makeLastDocumentLong(home, size_t(5) << 20, state.range(0) != 0)) {
        state.SkipWithError("the long manuscript could not be made");
        return;
    }
    std::map<std::string, WaitFigures> figures;
    for (auto _ : state) {
        if (!watchFloor(watch, home, figures["floor"])) {
            state.SkipWithError("the floor's window was not seen");
            return;
        }
        for (const auto& [name, file] : programs())
            if (!watchProgramStart(file, watch, home, 6, figures[name], nullptr, nullptr)) {
                state.SkipWithError("a start was not seen, or its window stopped answering");
                return;
            }
        state.SetIterationTime(figures["program"].longest.back() / 1e3);
    }
    // goal: program_longest_ms at most 100, program_longest_after_1s_ms at most 50
    for (const auto& [name, f] : figures)
        report(state, name.c_str(), f);
    reportLoad(state);
    benchsupport::requireWork(state, double(figures["program"].longest.size()), "the program's starts watched");
}
BENCHMARK(BM_WindowWaitsWithLongLastDocument)
    ->ArgName("caret_near_end")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The whole start as the writer meets it at the keyboard: a key may come at
// any moment once the window is on the screen. The program is started on the
// introduction project as shipped (last_document_MB:0) or with its last
// document a manuscript of 1 MB, and its window is pinged from its map event
// until six seconds after its first paint; beside it the bare window, watched
// the same way in the same run. first_ms is the wait of a key pressed as the
// window is mapped, longest_ms the longest wait of a key pressed at any moment
// from then on. window_manager says whether one framed the windows. Goal:
// program_longest_ms at most 50 by median; past it the benchmark fails.
bool watchFromTheMap(const std::string& file, const std::vector<std::string>& args, XWatch& watch, const Home& home,
                     WaitFigures& figures, bool& framed)
{
    removeRecoverySessions(home.path);
    watch.drain();
    Program p;
    if (!p.start(file, args, home.path, "watch"))
        return false;
    const XWatch::Mapped mapped = watch.waitForMap(p.pid(), 60000);
    if (!mapped.ns)
        return false;
    framed = framed || mapped.window != mapped.client;
    Waits w = watchWaits(watch, p, mapped.client, monotonicNs() + 60000000000LL,
                         [](const Program& q) { return q.has("window-shown"); });
    const long long shown = p.values["window-shown"];
    if (!shown || w.lost)
        return false;
    const Waits after
        = watchWaits(watch, p, mapped.client, shown + 6000000000LL, [](const Program&) { return false; });
    if (after.lost || w.pings.empty())
        return false;
    w.pings.insert(w.pings.end(), after.pings.begin(), after.pings.end());
    // A key pressed at the map waits until the window first answers after it.
    w.pings.insert(w.pings.begin(), {mapped.ns, w.pings.front().answeredNs});
    figures.add(w, mapped.ns);
    return true;
}

void BM_KeysThroughAStart(benchmark::State& state)
{
    if (!haveDisplay(state))
        return;
    XWatch watch;
    Home home(kProgram, kFloor);
    if (!watch.ok() || !home.ready) {
        state.SkipWithError("the programs did not start");
        return;
    }
    if (state.range(0) > 0 && !makeLastDocumentLong(home, size_t(state.range(0)) << 20)) {
        state.SkipWithError("the long manuscript could not be made");
        return;
    }
    std::map<std::string, WaitFigures> figures;
    bool framed = false;
    for (auto _ : state) {
        if (!watchFromTheMap(kFloor, {}, watch, home, figures["floor"], framed)) {
            state.SkipWithError("the floor's window was not seen");
            return;
        }
        for (const auto& [name, file] : programs())
            if (!watchFromTheMap(file, {home.project}, watch, home, figures[name], framed)) {
                state.SkipWithError("a start was not seen, or its window stopped answering");
                return;
            }
        state.SetIterationTime(figures["program"].longest.back() / 1e3);
    }
    // goal: program_longest_ms at most 50
    for (const auto& [name, f] : figures)
        report(state, name.c_str(), f);
    state.counters["window_manager"] = framed ? 1 : 0;
    reportFigures(state);
    if (benchsupport::requireWork(state, double(figures["program"].longest.size()), "the program's starts watched")
        && median(figures["program"].longest) > 50)
        state.SkipWithError("a key during the start waited past 50 ms");
}
BENCHMARK(BM_KeysThroughAStart)
    ->ArgName("last_document_MB")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Starts the program with unsaved copies of the documents left behind, answers
// the offer with Return and watches the window for eight seconds after that.
bool watchRestore(const std::string& file, XWatch& watch, const Home& home, const std::vector<QString>& documents,
                  bool pressAtOnce, WaitFigures& figures, std::vector<double>& restoreMs)
{
    removeRecoverySessions(home.path);
    if (!leaveUnsavedCopies(home, documents))
        return false;
    watch.drain();
    Program p;
    if (!p.start(file, {}, home.path, "watch"))
        return false;
    const XWatch::Mapped frame = watch.waitForMap(p.pid(), 60000);
    const XWatch::Mapped offer = frame.ns ? watch.waitForMap(p.pid(), 60000) : XWatch::Mapped {};
    // Once the offer answers a ping, it has the keyboard. The writer reads
    // it first: the key comes once the start's own work after the first
    // paint (the panes' contents) is done, so that the waits are the restore's;
    // or (pressAtOnce) the writer knows the offer and presses the key at
    // once, while the start's own work is still to come.
    if (!offer.ns || watch.ping(offer.client, 20000) < 0)
        return false;
    if (!pressAtOnce) {
        const Waits reading = watchWaits(watch, p, offer.client, monotonicNs() + 20000000000LL,
                                         [](const Program& program) { return program.has("panes-ready"); });
        if (reading.lost || !p.has("panes-ready"))
            return false;
    }
    const long long pressed = monotonicNs();
    if (!watch.pressKey(offer.client, kReturnKey) || !watch.waitForUnmap(offer.window, 20000))
        return false;
    Waits w = watchWaits(watch, p, frame.client, pressed + 8000000000LL, [](const Program&) { return false; });
    if (w.lost || w.pings.empty())
        return false;
    // A key pressed with Return waits until the window first answers after it.
    w.pings.insert(w.pings.begin(), {pressed, w.pings.front().answeredNs});
    restoreMs.push_back(double(w.pings.front().answeredNs - pressed) / 1e6);
    figures.add(w, pressed);
    return true;
}

void BM_WindowWaitsAfterRestore(benchmark::State& state)
{
    if (!haveDisplay(state))
        return;
    XWatch watch;
    Home home(kProgram, kFloor);
    const std::vector<QString> documents = home.ready ? addTenManuscripts(home) : std::vector<QString>();
    if (!watch.ok() || documents.size() != 10) {
        state.SkipWithError("the programs did not start, or the manuscripts could not be made");
        return;
    }
    std::map<std::string, WaitFigures> figures;
    std::map<std::string, std::vector<double>> restoreMs;
    for (auto _ : state) {
        if (!watchFloor(watch, home, figures["floor"])) {
            state.SkipWithError("the floor's window was not seen");
            return;
        }
        for (const auto& [name, file] : programs())
            if (!watchRestore(file, watch, home, documents, state.range(0) != 0, figures[name], restoreMs[name])) {
                state.SkipWithError("the restore was not seen, or the window stopped answering");
                return;
            }
        state.SetIterationTime(figures["program"].longest.back() / 1e3);
    }
    // goal: program_restore_ms at most 50, program_longest_ms at most 100
    for (const auto& [name, f] : figures)
        report(state, name.c_str(), f);
    reportLoad(state);
    for (const auto& [name, ms] : restoreMs) {
        state.counters[name + "_restore_ms"] = median(ms);
        state.counters[name + "_worst_restore_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    }
    // A failed benchmark shows no counters: the figures go to the error output as well.
    for (const auto& [name, counter] : state.counters)
        std::fprintf(stderr, "%s %.1f\n", name.c_str(), double(counter));
    if (!benchsupport::requireWork(state, double(restoreMs["program"].size()), "the restores watched"))
        return;
    if (median(restoreMs["program"]) > 50)
        state.SkipWithError("the Return key waited past 50 ms");
    else if (median(figures["program"].longest) > 100)
        state.SkipWithError("the window did not answer for more than 100 ms after the Return key");
}
BENCHMARK(BM_WindowWaitsAfterRestore)
    ->ArgName("pressed_at_once")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_LongDocumentMemory(benchmark::State& state)
{
    if (!haveDisplay(state))
        return;
    XWatch watch;
    Home shipped(kProgram, kFloor);
    Home longDocument(kProgram, kFloor);
    constexpr size_t kBytes = size_t(5) << 20;
    if (!watch.ok() || !shipped.ready || !longDocument.ready || !makeLastDocumentLong(longDocument, kBytes)) {
        state.SkipWithError("the programs did not start, or the long manuscript could not be made");
        return;
    }
    struct Memory {
        std::vector<double> peak, resident, peakLong, residentLong;
    };
    std::map<std::string, Memory> memory;
    for (auto _ : state) {
        for (const auto& [name, file] : programs()) {
            WaitFigures ignored;
            double p = 0, r = 0, pl = 0, rl = 0;
            if (!watchProgramStart(file, watch, shipped, 8, ignored, &p, &r)
                || !watchProgramStart(file, watch, longDocument, 8, ignored, &pl, &rl)) {
                state.SkipWithError("a start was not seen, or its window stopped answering");
                return;
            }
            Memory& m = memory[name];
            m.peak.push_back(p);
            m.resident.push_back(r);
            m.peakLong.push_back(pl);
            m.residentLong.push_back(rl);
        }
        state.SetIterationTime((memory["program"].peakLong.back() - memory["program"].peak.back()) / 1e3);
    }
    const double mb = double(kBytes) / (1 << 20);
    for (const auto& [name, m] : memory) {
        state.counters[name + "_shipped_peak_MB"] = median(m.peak);
        state.counters[name + "_shipped_resident_MB"] = median(m.resident);
        state.counters[name + "_long_peak_MB"] = median(m.peakLong);
        state.counters[name + "_long_resident_MB"] = median(m.residentLong);
        // goal: program_peak_growth_per_size at most 3
        state.counters[name + "_peak_growth_per_size"] = (median(m.peakLong) - median(m.peak)) / mb;
        state.counters[name + "_resident_growth_per_size"] = (median(m.residentLong) - median(m.resident)) / mb;
    }
    reportLoad(state);
    benchsupport::requireWork(state, double(memory["program"].peakLong.size()), "the program's starts measured");
}
BENCHMARK(BM_LongDocumentMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
