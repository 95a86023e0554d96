// A project whose tag list holds large pictures, as the writer meets it: each
// run a fresh process of the program watched from outside (ProgramRun.h),
// beside the floor, a bare Qt Widgets window (BareWindow.cpp) watched the
// same way in the same run. Run it under an X server of its own, with a
// window manager and without one:
//     xvfb-run -a -s "-screen 0 1280x900x24" sh -c 'openbox & until xprop -root
//         _NET_SUPPORTING_WM_CHECK | grep -q window; do sleep 0.1; done;
//         build/bench/bench_project_picture_waits'
//     xvfb-run -a -s "-screen 0 1280x900x24" build/bench/bench_project_picture_waits
// With TW_BASELINE_PROGRAM naming another build of the program (in the same
// folder as the program, so that it finds the same shipped data) it is
// started too, in the same alternation, and its figures are baseline_*.
//
// - BM_LargeTagPictureIdleAndTyping: the project's tags hold a picture of
//   4,000 x 3,000 pixels that another writer stored compactly (a file of
//   about a quarter of a megabyte), its last document a manuscript. Once the
//   start has settled, ten seconds left alone, then ten seconds of typing
//   into the manuscript (eight keys a second, through the server's input test
//   extension, after a click into the text). The project's manuscript has its
//   words counted and its folder's sum not yet: the program sums it as the
//   project opens, so the project changes without the writer touching it. The window thread's waits are
//   timed with pings answered on that thread (*_longest_wait_ms), and how
//   long the thread ran within each wait is read from /proc (its schedstat,
//   the thread whose id is the process's): the longest is *_longest_busy_ms,
//   the stretches past 50 ms *_busy_over_50ms. A wait on a busy machine may
//   be long while the thread waits for a processor; a busy stretch is the
//   thread's own work. Its processor time in each part is
//   *_window_thread_cpu_ms. The project file's size after each part is file_*_KB, against
//   file_KB as it was put before the start; *_file_rewritten_runs counts the
//   runs in which the program wrote it, *_picture_stored_anew_runs those
//   after which it did not hold the picture's block as it was put there.
//   Goal: no busy stretch over 50 ms in either part, the window thread's time
//   while idle within what the floor's takes plus kIdleCpuSlackMs (nothing
//   encoded there) and while typing within kTypingShareGoal of the part, the
//   picture stored with its own bytes and the file never written larger than
//   it was by more than kFileSlackKB; past any of them the benchmark fails,
//   as it does when the typing did not show or the file was never written.
// - BM_FourLargeTagPicturesMemory: the project's tags hold four pictures of
//   4,096 x 4,096 R,G,B,A pixels (blocks as the program writes them), and
//   beside it the same project whose four pictures are of 16 x 16. The peak
//   resident memory (VmHWM) five seconds after each start has settled, and
//   the floor's: *_peak_MB; what the large pictures add, *_pictures_MB, and
//   the program with them beside the floor, *_beside_floor_MB. Goal:
//   program_pictures_MB at most kAddedLineMB, past which the benchmark fails.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../tests/imaging/HugePictureFiles.h"
#include "app/ProgramRun.h"
#include "imaging/ISImageEx.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "project/ProjectModel.h"
#include "support/DidWork.h"

namespace {

using namespace programrun;

const std::string kProgram = TW_PROGRAM;
const std::string kFloor = TW_FLOOR_PROGRAM;
constexpr double kGoalMs = 50;
constexpr double kIdleCpuSlackMs = 300;
constexpr double kFileSlackKB = 16;
constexpr double kTypingShareGoal = 0.25;
constexpr double kAddedLineMB = 400;
constexpr long long kSecond = 1000000000LL;
constexpr long long kPartNs = 10 * kSecond;

std::vector<std::pair<std::string, std::string>> programs()
{
    std::vector<std::pair<std::string, std::string>> all = {{"program", kProgram}};
    if (const char* baseline = std::getenv("TW_BASELINE_PROGRAM"))
        all.push_back({"baseline", baseline});
    return all;
}

// A home folder with a project whose tags hold the pictures (each block
// replacing a small stand-in's once the project is written) and whose last
// document is a manuscript; used once by a first start closed as the writer
// closes it (the layout saved), and by the bare window.
struct PictureHome {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString();
    std::string project;
    std::string bytes;   // the project file as it is put back before each start
    std::vector<std::string> blocks;
    std::string fault;

    PictureHome(const std::vector<std::string>& pictureBlocks) : blocks(pictureBlocks)
    {
        ProjectModel made;
        if (!made.CreateProject(dir.filePath(QStringLiteral("Projects")), QStringLiteral("pictures.korrin")) ||
            made.m_FirstDocumentPath.isEmpty() ||
            !tw::saveFileAtomic(made.m_FirstDocumentPath, std::string("The harbour lay quiet.\n\n"))) {
            fault = "the project could not be made";
            return;
        }
        made.SetLastDocument(made.m_FirstDocumentPath);
        // The manuscript's words counted, its folder's sum not yet: the
        // program sums it when the project opens, a change of the project
        // that the writer did not make.
        if (ProjectItem* text = made.m_Items.FindById(made.FindItemId(made.m_FirstDocumentPath)))
            text->wordCount = 4;
        std::vector<std::unique_ptr<CISImageEx>> standIns;
        for (size_t i = 0; i < blocks.size(); ++i) {
            standIns.push_back(std::make_unique<CISImageEx>());
            standIns.back()->Create(unsigned(i + 1), 1, 24);
            made.m_UserTags.AddImageItem(QStringLiteral("Moor %1").arg(i + 1), 0xE5E0D8, 0,
                                         made.m_UserTags.images.Add(*standIns.back()));
        }
        if (!made.Save() || !tw::readWholeFile(made.m_FilePath, bytes)) {
            fault = "the project could not be saved";
            return;
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            tw::ArchiveWriter small;
            standIns[i]->Serialize(small);
            const size_t at = bytes.find(small.data());
            if (at == std::string::npos) {
                fault = "the picture's place in the project file was not found";
                return;
            }
            bytes.replace(at, small.size(), blocks[i]);
        }
        project = QFileInfo(made.m_FilePath).absoluteFilePath().toStdString();
        if (!putBack()) {
            fault = "the project file could not be written";
            return;
        }
        const Start first = startOnce(kProgram, {project}, path, "close", nullptr);
        const Start bare = first.ok ? startOnce(kFloor, {}, path, "1", nullptr) : Start {};
        fault = first.ok ? bare.fault : first.fault;
    }

    bool putBack() const { return tw::saveFileAtomic(QString::fromStdString(project), bytes); }
    double fileKB() const { return double(QFileInfo(QString::fromStdString(project)).size()) / 1024; }
    // Whether the program wrote the file since it was put back, and whether
    // it holds every picture's block as it was put there.
    void look(bool& rewritten, bool& kept) const
    {
        std::string now;
        rewritten = kept = false;
        if (!tw::readWholeFile(QString::fromStdString(project), now))
            return;
        rewritten = now != bytes;
        kept = std::all_of(blocks.begin(), blocks.end(),
                           [&](const std::string& b) { return now.find(b) != std::string::npos; });
    }
};

// Processor time of the process's thread `tid` so far (its window thread
// when tid is the process's id), in ms; -1 when it cannot be read.
double threadCpuMs(pid_t pid, pid_t tid)
{
    const std::string file = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat";
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return -1;
    char line[1024] = {};
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* end = got ? std::strrchr(line, ')') : nullptr;
    if (!end)
        return -1;
    // After the name: state (3), then fields 4..13, utime (14) and stime (15).
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The window's pixels on the screen, as the X server holds them (the part of
// it the screen shows: a window manager's frame may put some past its edge).
std::string windowStrip(xcb_window_t window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::string pixels;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        xcb_translate_coordinates_reply_t* at =
            g ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr)
              : nullptr;
        if (at) {
            const int x0 = std::max(0, int(at->dst_x)), y0 = std::max(0, int(at->dst_y));
            const int x1 = std::min(int(screen->width_in_pixels), at->dst_x + int(g->width));
            const int y1 = std::min(int(screen->height_in_pixels), at->dst_y + int(g->height));
            xcb_get_image_reply_t* image =
                x1 > x0 && y1 > y0
                    ? xcb_get_image_reply(c,
                                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(x0),
                                                        int16_t(y0), uint16_t(x1 - x0), uint16_t(y1 - y0), ~0u),
                                          nullptr)
                    : nullptr;
            if (image)
                pixels.assign(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                              size_t(xcb_get_image_data_length(image)));
            free(image);
        }
        free(at);
        free(g);
    }
    xcb_disconnect(c);
    return pixels;
}

// The window thread's time on a processor so far, in ns (its schedstat: the
// thread whose id is the process's); -1 when it cannot be read. Time it
// spent waiting for a processor, as it does on a busy machine, is not in it.
long long windowThreadRunNs(pid_t pid)
{
    const std::string file = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return -1;
    long long run = -1;
    if (std::fscanf(f, "%lld", &run) != 1)
        run = -1;
    std::fclose(f);
    return run;
}

// The pings of one part of a run: when each was sent and answered, and how
// long the window thread ran meanwhile.
struct PartWaits {
    struct Ping {
        long long sentNs = 0, answeredNs = 0, runNs = 0;
    };
    std::vector<Ping> pings;
    bool lost = false;
};

// What one part of a run (idle, typing) gave.
struct Part {
    double longestMs = 0;      // the longest wait of a ping
    double longestRunMs = 0;   // the longest the window thread ran at a stretch (within one wait)
    int over = 0;              // stretches it ran past kGoalMs
    double cpuMs = 0;          // the window thread's processor time
    double fileKB = 0;         // the project file's size after it (the program only)
    bool rewritten = false;    // the file written since the start (the program only)
    bool kept = false;         // the file holds the pictures' blocks as they came (the program only)
};

struct Figures {
    std::vector<double> idleLongest, idleRun, idleCpu, typingLongest, typingRun, typingCpu, fileIdle, fileTyping;
    int idleOver = 0, typingOver = 0;
    int typed = 0;       // runs whose typing was seen on the screen
    int rewritten = 0;   // runs in which the program wrote the project file
    int renewed = 0;     // runs after which the file did not hold the pictures' blocks as they came
    void add(const Part& idle, const Part& typing, bool shown)
    {
        rewritten += idle.rewritten || typing.rewritten ? 1 : 0;
        renewed += !idle.kept || !typing.kept ? 1 : 0;
        idleLongest.push_back(idle.longestMs);
        idleRun.push_back(idle.longestRunMs);
        idleCpu.push_back(idle.cpuMs);
        idleOver += idle.over;
        typingLongest.push_back(typing.longestMs);
        typingRun.push_back(typing.longestRunMs);
        typingCpu.push_back(typing.cpuMs);
        typingOver += typing.over;
        fileIdle.push_back(idle.fileKB);
        fileTyping.push_back(typing.fileKB);
        typed += shown ? 1 : 0;
    }
};

double worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

Part partOf(const PartWaits& w, long long from, double cpuMs, const char* what)
{
    Part part;
    part.cpuMs = cpuMs;
    for (const PartWaits::Ping& p : w.pings) {
        const double ms = double(p.answeredNs - p.sentNs) / 1e6, runMs = double(p.runNs) / 1e6;
        part.longestMs = std::max(part.longestMs, ms);
        part.longestRunMs = std::max(part.longestRunMs, runMs);
        part.over += runMs > kGoalMs ? 1 : 0;
        if (std::getenv("TW_WAIT_TRACE") && ms > 16.7)
            std::fprintf(stderr, "%s: wait at %8.1f ms: %6.1f ms, %6.1f ms of it running\n", what,
                         double(p.sentNs - from) / 1e6, ms, runMs);
    }
    return part;
}

// Watches the window until `until`, typing a key every 125 ms when typing.
PartWaits watchPart(XWatch& watch, Program& p, xcb_window_t window, long long until, XInput* typing)
{
    static const uint32_t kKeys[] = {'t', 'h', 'e', ' ', 's', 'a', 'l', 't', ' ', 'm', 'o', 'o', 'r', ' '};
    size_t next = 0;
    long long nextKey = monotonicNs();
    long long runBefore = 0;
    PartWaits w;
    w.lost = !watch.pingOnAndOn(
        window, 20000,
        [&] {
            p.readAvailable();
            const long long now = monotonicNs();
            if (typing && now >= nextKey) {
                typing->type(kKeys[next++ % std::size(kKeys)]);
                nextKey += kSecond / 8;
            }
            runBefore = windowThreadRunNs(p.pid());
            return now < until;
        },
        [&](long long sent, long long took) {
            const long long run = windowThreadRunNs(p.pid());
            w.pings.push_back({sent, sent + took, run >= 0 && runBefore >= 0 ? run - runBefore : 0});
        });
    return w;
}

// One start of a program (or of the floor) in the home: settled, ten
// seconds alone, ten seconds of typing.
bool watchRun(const std::string& file, bool floor, XWatch& watch, XInput& input, PictureHome& home, Part& idle,
              Part& typing, bool& shown, std::string& why)
{
    removeRecoverySessions(home.path);
    watch.drain();
    why = "the project file could not be put back";
    if (!floor && !home.putBack())
        return false;
    Program p;
    why = file + " could not be started";
    if (!p.start(file, floor ? std::vector<std::string> {} : std::vector<std::string> {home.project}, home.path,
                 "watch"))
        return false;
    const XWatch::Mapped frame = watch.waitForMap(p.pid(), 60000);
    why = "the window of " + file + " was not seen";
    if (!frame.ns)
        return false;
    // The start: until its panes and data are there (the window alone for
    // the floor), then two seconds more.
    const Waits start = watchWaits(watch, p, frame.client, monotonicNs() + 60 * kSecond, [floor](const Program& q) {
        return q.has("window-shown") && (floor || (q.has("panes-ready") && q.has("data-ready")));
    });
    why = "the start of " + file + " did not end within 60 s";
    if (start.lost || !p.has("window-shown") || (!floor && !p.has("panes-ready")))
        return false;
    const Waits settle = watchWaits(watch, p, frame.client, monotonicNs() + 2 * kSecond, [](const Program&) { return false; });
    why = "the window of " + file + " stopped answering";
    if (settle.lost)
        return false;

    long long from = monotonicNs();
    double cpu = threadCpuMs(p.pid(), p.pid());
    const PartWaits alone = watchPart(watch, p, frame.client, from + kPartNs, nullptr);
    if (alone.lost)
        return false;
    double cpuAfter = threadCpuMs(p.pid(), p.pid());
    idle = partOf(alone, from, cpuAfter - cpu, "alone");
    idle.fileKB = home.fileKB();
    if (!floor)
        home.look(idle.rewritten, idle.kept);

    const std::string before = windowStrip(frame.client);
    why = "no click could be sent";
    if (!input.clickMiddle(frame.client))
        return false;
    from = monotonicNs();
    cpu = cpuAfter;
    const PartWaits keys = watchPart(watch, p, frame.client, from + kPartNs, &input);
    why = "the window of " + file + " stopped answering while typing";
    if (keys.lost)
        return false;
    cpuAfter = threadCpuMs(p.pid(), p.pid());
    typing = partOf(keys, from, cpuAfter - cpu, "typing");
    // The keys in the file's writes and on the screen.
    watchWaits(watch, p, frame.client, monotonicNs() + kSecond, [](const Program&) { return false; });
    typing.fileKB = home.fileKB();
    if (!floor)
        home.look(typing.rewritten, typing.kept);
    const std::string after = windowStrip(frame.client);
    shown = !after.empty() && after != before;
    if (std::getenv("TW_WAIT_TRACE"))
        std::fprintf(stderr, "%s: window pixels %zu before the typing, %zu after, %s\n", file.c_str(), before.size(),
                     after.size(), shown ? "changed" : "the same");
    return true;
}

void BM_LargeTagPictureIdleAndTyping(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under an X server of its own");
        return;
    }
    // Smooth light without grain, packed as tightly as deflate goes.
    const std::string png = imgtest::PngRowByRow(4000, 3000, 3, 9, false, PNG_FILTER_SUB, 8192, 0);
    XWatch watch;
    XInput input;
    PictureHome home({imgtest::BlockArchive(4000, 3000, 3, png)});
    if (!watch.ok() || !input.ok() || !home.fault.empty()) {
        state.SkipWithError(!home.fault.empty() ? home.fault.c_str() : "no X connection with pings and XTEST");
        return;
    }
    const double fileKB = double(home.bytes.size()) / 1024;
    std::map<std::string, Figures> figures;
    std::string failed;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> runs = {{"floor", kFloor}};
        for (const auto& p : programs())
            runs.push_back(p);
        for (const auto& [name, file] : runs) {
            Part idle, typing;
            bool shown = false;
            std::string why;
            if (!watchRun(file, name == "floor", watch, input, home, idle, typing, shown, why)) {
                failed = name + ": " + why;
                break;
            }
            figures[name].add(idle, typing, shown);
        }
        if (!failed.empty())
            break;
        state.SetIterationTime(figures["program"].idleLongest.back() / 1e3);
    }
    for (const auto& [name, f] : figures) {
        state.counters[name + "_idle_longest_wait_ms"] = worst(f.idleLongest);
        state.counters[name + "_idle_longest_busy_ms"] = worst(f.idleRun);
        state.counters[name + "_idle_busy_over_50ms"] = f.idleOver;
        state.counters[name + "_idle_window_thread_cpu_ms"] = median(f.idleCpu);
        state.counters[name + "_typing_longest_wait_ms"] = worst(f.typingLongest);
        state.counters[name + "_typing_longest_busy_ms"] = worst(f.typingRun);
        state.counters[name + "_typing_busy_over_50ms"] = f.typingOver;
        state.counters[name + "_typing_window_thread_cpu_ms"] = median(f.typingCpu);
        state.counters[name + "_typing_seen"] = f.typed;
        if (name != "floor") {
            state.counters[name + "_file_after_idle_KB"] = worst(f.fileIdle);
            state.counters[name + "_file_after_typing_KB"] = worst(f.fileTyping);
            state.counters[name + "_file_rewritten_runs"] = f.rewritten;
            state.counters[name + "_picture_stored_anew_runs"] = f.renewed;
        }
    }
    state.counters["file_KB"] = fileKB;
    if (!reportFigures(state, failed))
        return;
    const Figures& p = figures["program"];
    const Figures& floor = figures["floor"];
    if (!benchsupport::requireWork(state, double(p.typed), "runs whose typing showed") ||
        !benchsupport::requireWork(state, double(p.rewritten), "runs in which the program wrote the project file"))
        return;
    if (worst(p.idleRun) > kGoalMs || worst(p.typingRun) > kGoalMs)
        state.SkipWithError("the window thread was busy past 50 ms at a stretch");
    else if (median(p.idleCpu) > median(floor.idleCpu) + kIdleCpuSlackMs)
        state.SkipWithError("the window thread worked while the project was left alone");
    else if (median(p.typingCpu) > kTypingShareGoal * double(kPartNs) / 1e6)
        state.SkipWithError("the window thread was busy for much of the typing");
    else if (p.renewed > 0)
        state.SkipWithError("the project file did not keep the picture's own bytes");
    else if (std::max(worst(p.fileIdle), worst(p.fileTyping)) > fileKB + kFileSlackKB)
        state.SkipWithError("the project file was written larger than it was");
}
BENCHMARK(BM_LargeTagPictureIdleAndTyping)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The peak resident memory of a start, five seconds after it settled.
bool peakOfStart(const std::string& file, bool floor, XWatch& watch, PictureHome& home, double& peakMb,
                 std::string& why)
{
    removeRecoverySessions(home.path);
    watch.drain();
    why = "the project file could not be put back";
    if (!floor && !home.putBack())
        return false;
    Program p;
    why = file + " could not be started";
    if (!p.start(file, floor ? std::vector<std::string> {} : std::vector<std::string> {home.project}, home.path,
                 "watch"))
        return false;
    const XWatch::Mapped frame = watch.waitForMap(p.pid(), 60000);
    why = "the window of " + file + " was not seen";
    if (!frame.ns)
        return false;
    const Waits start = watchWaits(watch, p, frame.client, monotonicNs() + 60 * kSecond, [floor](const Program& q) {
        return q.has("window-shown") && (floor || (q.has("panes-ready") && q.has("data-ready")));
    });
    why = "the start of " + file + " did not end within 60 s";
    if (start.lost || !p.has("window-shown"))
        return false;
    const Waits after = watchWaits(watch, p, frame.client, monotonicNs() + 5 * kSecond, [](const Program&) { return false; });
    why = "the window of " + file + " stopped answering";
    if (after.lost)
        return false;
    peakMb = double(p.statusKb("VmHWM")) / 1024;
    return peakMb > 0;
}

void BM_FourLargeTagPicturesMemory(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under an X server of its own");
        return;
    }
    const std::string block =
        imgtest::BlockArchive(4096, 4096, 4, imgtest::PngRowByRow(4096, 4096, 4, 1, false, PNG_ALL_FILTERS));
    const std::string small = imgtest::BlockArchive(16, 16, 4, imgtest::PngRowByRow(16, 16, 4));
    XWatch watch;
    PictureHome large({block, block, block, block});
    PictureHome smallOnes({small, small, small, small});
    if (!watch.ok() || !large.fault.empty() || !smallOnes.fault.empty()) {
        state.SkipWithError(!large.fault.empty()       ? large.fault.c_str()
                            : !smallOnes.fault.empty() ? smallOnes.fault.c_str()
                                                       : "no X connection with pings");
        return;
    }
    std::map<std::string, std::vector<double>> peaks;
    std::string failed;
    for (auto _ : state) {
        double peak = 0;
        std::string why;
        if (!peakOfStart(kFloor, true, watch, large, peak, why)) {
            failed = "floor: " + why;
            break;
        }
        peaks["floor"].push_back(peak);
        for (const auto& [name, file] : programs()) {
            if (!peakOfStart(file, false, watch, smallOnes, peak, why)) {
                failed = name + ": " + why;
                break;
            }
            peaks[name + "_small_pictures"].push_back(peak);
            if (!peakOfStart(file, false, watch, large, peak, why)) {
                failed = name + ": " + why;
                break;
            }
            peaks[name].push_back(peak);
        }
        if (!failed.empty())
            break;
        state.SetIterationTime((peaks["program"].back() - peaks["program_small_pictures"].back()) / 1e3);
    }
    const auto pictures = [&](const std::string& name) {
        return worst(peaks[name]) - median(peaks[name + "_small_pictures"]);
    };
    for (const auto& [name, v] : peaks)
        state.counters[name + "_peak_MB"] = worst(v);
    for (const auto& [name, file] : programs()) {
        state.counters[name + "_pictures_MB"] = pictures(name);
        state.counters[name + "_beside_floor_MB"] = worst(peaks[name]) - median(peaks["floor"]);
    }
    state.counters["file_MB"] = double(large.bytes.size()) / double(1 << 20);
    reportLoad(state);
    for (const auto& [name, counter] : state.counters)
        std::fprintf(stderr, "%s %.1f\n", name.c_str(), double(counter));
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    if (benchsupport::requireWork(state, worst(peaks["program"]), "the program's peak read") &&
        pictures("program") > kAddedLineMB)
        state.SkipWithError("the project's pictures took more memory than any holder of pictures may");
}
BENCHMARK(BM_FourLargeTagPicturesMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
