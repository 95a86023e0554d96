#pragma once
// The program as a user starts it, watched from outside: fresh processes with a
// home folder of their own (settings and lists stay there), the X map events
// of their windows, and the window thread's waits, timed with the window
// manager's ping (support/XPing.h). Run under an X server of its own.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/uio.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <benchmark/benchmark.h>

#include "support/MachineLoad.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/FreshProcess.h"
#include "support/XPing.h"

namespace programrun {

using benchsupport::monotonicNs;

using benchsupport::reportLoad;

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The key that types keysym on the X server of c (0 when none does).
inline xcb_keycode_t keycodeOf(xcb_connection_t* c, uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    if (!r)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    xcb_keycode_t found = 0;
    for (int i = 0; i < count && !found; ++i)
        for (int k = 0; k < r->keysyms_per_keycode; ++k)
            if (syms[i * r->keysyms_per_keycode + k] == keysym) {
                found = xcb_keycode_t(setup->min_keycode + i);
                break;
            }
    free(r);
    return found;
}

// Input as the writer's own: sent through the server's input test extension
// (XTEST), so that the program takes it as it takes real keys and clicks.
inline xcb_extension_t& xtestExtension()
{
    static xcb_extension_t xtest = {"XTEST", 0};
    return xtest;
}

// Whether the server of c takes input sent that way.
inline bool hasXtest(xcb_connection_t* c)
{
    if (xcb_connection_has_error(c))
        return false;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xtestExtension());
    return xtest && xtest->present;
}

// One key or button pressed or let go, or the pointer moved to (x, y) of root.
inline void fakeInput(xcb_connection_t* c, uint8_t type, uint8_t detail, xcb_window_t root, int16_t x = 0,
                      int16_t y = 0)
{
    struct FakeInputRequest {
        uint8_t majorOpcode;
        uint8_t minorOpcode;
        uint16_t length;
        uint8_t type;
        uint8_t detail;
        uint8_t pad0[2];
        uint32_t time;
        xcb_window_t root;
        uint8_t pad1[8];
        int16_t rootX;
        int16_t rootY;
        uint8_t pad2[7];
        uint8_t deviceid;
    };
    static_assert(sizeof(FakeInputRequest) == 36);
    static const xcb_protocol_request_t request = {2, &xtestExtension(), 2 /* FakeInput */, 1};
    FakeInputRequest out {};
    out.type = type;
    out.detail = detail;
    out.root = root;
    out.rootX = x;
    out.rootY = y;
    iovec parts[4] {};
    parts[2].iov_base = &out;
    parts[2].iov_len = sizeof out;
    xcb_send_request(c, 0, parts + 2, &request);
}

// The load, then every counter on the error output as well (a failed
// benchmark shows no counters); a run that failed (failed not empty) ends the
// benchmark with its reason. False when it failed.
inline bool reportFigures(benchmark::State& state, const std::string& failed = {})
{
    reportLoad(state);
    for (const auto& [name, counter] : state.counters)
        std::fprintf(stderr, "%s %.1f\n", name.c_str(), double(counter));
    if (failed.empty())
        return true;
    state.SkipWithError(failed.c_str());
    return false;
}

// Keys and clicks through the server's input test extension (XTEST), on an X
// connection of its own, as a writer's keyboard and mouse give them.
class XInput {
public:
    XInput()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_ok = hasXtest(m_c);
    }
    ~XInput() { xcb_disconnect(m_c); }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    bool ok() const { return m_ok; }

    // Presses the keys in order, then lets them go in the opposite order,
    // and waits until the server has taken them.
    bool chord(const std::vector<uint32_t>& keysyms)
    {
        std::vector<xcb_keycode_t> codes;
        for (uint32_t k : keysyms) {
            codes.push_back(keycodeOf(m_c, k));
            if (!codes.back())
                return false;
        }
        for (xcb_keycode_t code : codes)
            fakeInput(m_c, XCB_KEY_PRESS, code, m_root);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            fakeInput(m_c, XCB_KEY_RELEASE, *it, m_root);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        return true;
    }
    bool type(uint32_t keysym) { return chord({keysym}); }

    // A click in the middle of the window.
    bool clickMiddle(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr);
        xcb_translate_coordinates_reply_t* at = nullptr;
        if (g)
            at = xcb_translate_coordinates_reply(
                m_c, xcb_translate_coordinates(m_c, window, m_root, int16_t(g->width / 2), int16_t(g->height / 2)),
                nullptr);
        const bool clicked = at != nullptr;
        if (at) {
            fakeInput(m_c, XCB_MOTION_NOTIFY, 0, m_root, at->dst_x, at->dst_y);
            fakeInput(m_c, XCB_BUTTON_PRESS, 1, m_root);
            fakeInput(m_c, XCB_BUTTON_RELEASE, 1, m_root);
            free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        }
        free(at);
        free(g);
        return clicked;
    }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    bool m_ok = false;
};

// One connection of our own to the X server: the map and unmap events of
// top-level windows, pings, and keys sent to a window.
class XWatch {
public:
    struct Mapped {
        long long ns = 0;   // CLOCK_MONOTONIC as the event arrived; 0: not seen
        xcb_window_t window = 0;
        // The process's own window, which answers pings and takes keys: the
        // window itself, or inside the frame a window manager put it in.
        xcb_window_t client = 0;
    };

    XWatch()
    {
        int screenNumber = 0;
        // A busy server may turn a connection away for a moment.
        for (int attempt = 0; attempt < 50; ++attempt) {
            m_c = xcb_connect(nullptr, &screenNumber);
            if (!xcb_connection_has_error(m_c))
                break;
            xcb_disconnect(m_c);
            m_c = nullptr;
            const timespec pause {0, 100000000};
            nanosleep(&pause, nullptr);
        }
        if (!m_c)
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        // Substructure notifications of the root bring the maps, as they
        // bring the answers to pings.
        m_ping.emplace(m_c, m_root);
        m_pidAtom = m_ping->atom("_NET_WM_PID");
        m_ok = m_pidAtom != XCB_NONE && m_ping->ok();
    }
    ~XWatch()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;
    bool ok() const { return m_ok; }

    // Drops the maps and unmaps seen so far.
    void drain()
    {
        pump(0);
        m_maps.clear();
        m_unmaps.clear();
    }

    // The next normal window (not a menu or tip) of the process that is
    // mapped; {} after timeoutMs.
    Mapped waitForMap(pid_t pid, int timeoutMs)
    {
        const long long end = monotonicNs() + timeoutMs * 1000000LL;
        for (;;) {
            while (!m_maps.empty()) {
                const Mapped m = m_maps.front();
                m_maps.pop_front();
                if (pidOf(m.window) == pid)
                    return {m.ns, m.window, m.window};
                if (const xcb_window_t client = clientOf(m.window, pid))
                    return {m.ns, m.window, client};
            }
            const long long left = (end - monotonicNs()) / 1000000LL;
            if (left <= 0 || !pump(int(left)))
                return {};
        }
    }

    // When the window was unmapped; 0 after timeoutMs.
    long long waitForUnmap(xcb_window_t window, int timeoutMs)
    {
        const long long end = monotonicNs() + timeoutMs * 1000000LL;
        for (;;) {
            for (auto it = m_unmaps.begin(); it != m_unmaps.end(); ++it)
                if (it->window == window) {
                    const long long at = it->ns;
                    m_unmaps.erase(it);
                    return at;
                }
            const long long left = (end - monotonicNs()) / 1000000LL;
            if (left <= 0 || !pump(int(left)))
                return 0;
        }
    }

    // Pings the window and waits for the answer: the time it took in ns, or
    // -1 when none came within timeoutMs.
    long long ping(xcb_window_t window, int timeoutMs) { return m_ping->ping(window, timeoutMs, keep()); }
    // One ping after the other (XPing::pingOnAndOn); the maps and unmaps
    // that come meanwhile are kept.
    template <typename More, typename Took>
    bool pingOnAndOn(xcb_window_t window, int timeoutMs, More&& more, Took&& took)
    {
        return m_ping->pingOnAndOn(window, timeoutMs, more, took, keep());
    }

    // Presses and releases the key of keysym (XK_Return is 0xff0d) in the window.
    bool pressKey(xcb_window_t window, uint32_t keysym)
    {
        const xcb_keycode_t code = keycodeOf(m_c, keysym);
        if (code == 0)
            return false;
        for (uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t k {};
            k.response_type = type;
            k.detail = code;
            k.time = XCB_CURRENT_TIME;
            k.root = m_root;
            k.event = window;
            k.child = XCB_NONE;
            k.same_screen = 1;
            xcb_send_event(m_c, 1, window, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&k));
        }
        xcb_flush(m_c);
        return true;
    }

private:
    benchsupport::XPing::OtherEvent keep()
    {
        return [this](xcb_generic_event_t* e, long long at) { take(e, at); };
    }

    // Takes the events that came, waiting up to timeoutMs for the first;
    // false once the connection is broken.
    bool pump(int timeoutMs)
    {
        pollfd p {xcb_get_file_descriptor(m_c), POLLIN, 0};
        bool waited = false;
        for (;;) {
            bool any = false;
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                any = true;
                take(e, monotonicNs());
                free(e);
            }
            if (xcb_connection_has_error(m_c))
                return false;
            if (any || waited || timeoutMs <= 0)
                return true;
            poll(&p, 1, timeoutMs);
            waited = true;
        }
    }

    void take(xcb_generic_event_t* e, long long at)
    {
        switch (e->response_type & 0x7F) {
        case XCB_MAP_NOTIFY: {
            auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (!m->override_redirect)
                m_maps.push_back({at, m->window});
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(e);
            m_unmaps.push_back({at, u->window});
            break;
        }
        default:
            break;
        }
    }

    pid_t pidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (r && xcb_get_property_value_length(r) == 4)
            pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(r)));
        free(r);
        return pid;
    }

    // Under a window manager that reparents, the window mapped on the root
    // is its frame: the window inside it that the process says is its own
    // (0 when none does).
    xcb_window_t clientOf(xcb_window_t frame, pid_t pid)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, frame), nullptr);
        if (!tree)
            return 0;
        xcb_window_t client = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && client == 0; ++i)
            if (pidOf(children[i]) == pid)
                client = children[i];
        free(tree);
        return client;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    std::optional<benchsupport::XPing> m_ping;
    xcb_atom_t m_pidAtom = XCB_NONE;
    bool m_ok = false;
    std::deque<Mapped> m_maps;
    std::deque<Mapped> m_unmaps;
};

// The lines "key value" a program printed (TW_STARTUP_TIMINGS, see
// src/app/StartupTiming.h): times as CLOCK_MONOTONIC ns, and counts.
struct Printed {
    long long execNs = 0;   // just before the spawn
    std::map<std::string, long long> values;

    bool has(const std::string& key) const { return values.count(key) != 0; }
    // A printed time, in ms after the start; 0 when not printed.
    double msTo(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? 0 : double(it->second - execNs) / 1e6;
    }
    double value(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? 0 : double(it->second);
    }
};

// A started program: its process, what it printed so far and its memory.
class Program : public Printed {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() { end(); }

    // Starts program with args in the home folder, with TW_STARTUP_TIMINGS=timings.
    bool start(const std::string& program, const std::vector<std::string>& args, const std::string& home,
               const std::string& timings)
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
        env.push_back("TW_STARTUP_TIMINGS=" + timings);
        std::vector<char*> envp;
        for (std::string& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        execNs = monotonicNs();
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            m_pid = 0;
            return false;
        }
        m_out = out[0];
        return true;
    }

    pid_t pid() const { return m_pid; }

    // Takes what the program printed so far, without waiting.
    void readAvailable()
    {
        if (m_out < 0)
            return;
        pollfd p {m_out, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) && readSome()) {
        }
        parse();
    }

    // Reads until the program ends, then waits for it; true for a clean exit.
    // A program still running after timeoutMs is ended (false); *how says
    // how it ended when it did not end cleanly.
    bool waitForExit(int timeoutMs = 60000, std::string* how = nullptr)
    {
        const long long giveUp = monotonicNs() + timeoutMs * 1000000LL;
        bool late = false;
        while (m_out >= 0) {
            const long long left = (giveUp - monotonicNs()) / 1000000LL;
            pollfd p {m_out, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, int(left)) == 0) {
                late = true;
                break;
            }
            readSome();
        }
        parse();
        if (m_pid == 0)
            return false;
        if (late) {
            end();
            if (how)
                *how = "did not end within " + std::to_string((timeoutMs + 999) / 1000) + " s";
            return false;
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
        if (how)
            *how = WIFSIGNALED(status) ? "was ended by signal " + std::to_string(WTERMSIG(status))
                                       : "ended with status " + std::to_string(WEXITSTATUS(status));
        return false;
    }

    // A field of the running program's /proc status in kB ("VmHWM": the peak
    // of its resident memory so far; "VmRSS"); 0 when absent.
    long statusKb(const char* field) const
    {
        return m_pid == 0 ? 0 : benchsupport::statusKbIn("/proc/" + std::to_string(m_pid) + "/status", field);
    }

    // Ends the program at once (a measuring run saves nothing).
    void end()
    {
        if (m_out >= 0) {
            close(m_out);
            m_out = -1;
        }
        if (m_pid == 0)
            return;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }

private:
    // Reads what the pipe holds once; false (the pipe closed) at its end.
    bool readSome()
    {
        char buf[512];
        const ssize_t n = read(m_out, buf, sizeof buf);
        if (n <= 0) {
            close(m_out);
            m_out = -1;
            return false;
        }
        m_text.append(buf, size_t(n));
        return true;
    }

    void parse()
    {
        size_t end;
        while ((end = m_text.find('\n', m_parsed)) != std::string::npos) {
            std::istringstream in(m_text.substr(m_parsed, end - m_parsed));
            std::string key;
            long long value = 0;
            if (in >> key >> value)
                values[key] = value;
            m_parsed = end + 1;
        }
    }

    pid_t m_pid = 0;
    int m_out = -1;
    std::string m_text;
    size_t m_parsed = 0;
};

// Every start is a start after a clean exit: a recovery session that an
// earlier start left behind (a run ended from outside, or an earlier build
// that ended at once without ending it) would be found and offered by this one.
inline void removeRecoverySessions(const std::string& home)
{
    const QDir recovery(QString::fromStdString(home) + QStringLiteral("/.local/share/Brackenhyde/Writer/Recovery"));
    for (const QString& session : recovery.entryList({QStringLiteral("session-*")}, QDir::Dirs))
        QDir(recovery.filePath(session)).removeRecursively();
}

struct Start : Printed {
    long long mappedNs = 0;   // the map event, when watched
    bool ok = false;
    std::string fault;        // why not ok: how the start went wrong
};

// Starts the program in the home folder with TW_STARTUP_TIMINGS=timings and
// waits for it to end (its map event too, when a watch is given). It is ok
// once it ended cleanly having printed "window-shown" and every key of
// `printed` (and its window was seen mapped, when watched).
inline Start startOnce(const std::string& program, const std::vector<std::string>& args, const std::string& home,
                       const std::string& timings, XWatch* watch, const std::vector<std::string>& printed = {})
{
    removeRecoverySessions(home);
    if (watch)
        watch->drain();
    Program p;
    Start s;
    const std::string name = program.substr(program.rfind('/') + 1);
    if (!p.start(program, args, home, timings)) {
        s.fault = name + " could not be started";
        return s;
    }
    if (watch)
        s.mappedNs = watch->waitForMap(p.pid(), 60000).ns;
    std::string how;
    const bool clean = p.waitForExit(60000, &how);
    s.execNs = p.execNs;
    s.values = p.values;
    if (!clean)
        s.fault = name + " " + how;
    std::vector<std::string> keys = {"window-shown"};
    keys.insert(keys.end(), printed.begin(), printed.end());
    for (const std::string& key : keys)
        if (s.fault.empty() && !s.values.count(key))
            s.fault = name + " printed no \"" + key + "\"";
    if (s.fault.empty() && watch && s.mappedNs == 0)
        s.fault = name + ": its window was not seen mapped";
    s.ok = s.fault.empty();
    return s;
}

// The waits of a window thread as pings saw them: each ping's sending and
// answering time.
struct Waits {
    struct Ping {
        long long sentNs = 0;
        long long answeredNs = 0;
    };
    std::vector<Ping> pings;
    bool lost = false;   // a ping went unanswered

    // The first wait of a key pressed at `from` or later, in ms.
    double firstFrom(long long from) const
    {
        for (const Ping& p : pings)
            if (p.answeredNs >= from)
                return double(p.answeredNs - std::max(p.sentNs, from)) / 1e6;
        return 0;
    }
    // The longest wait of a key pressed at `from` or later, in ms.
    double longestFrom(long long from) const
    {
        long long longest = 0;
        for (const Ping& p : pings)
            if (p.answeredNs >= from)
                longest = std::max(longest, p.answeredNs - std::max(p.sentNs, from));
        return double(longest) / 1e6;
    }
    // How many waits from `from` on were longer than ms.
    int over(long long from, double ms) const
    {
        int n = 0;
        for (const Ping& p : pings)
            if (p.sentNs >= from && double(p.answeredNs - p.sentNs) / 1e6 > ms)
                ++n;
        return n;
    }
};

// Pings the window one ping after the other, a millisecond apart, until
// `until` (CLOCK_MONOTONIC ns) or until stop(program) says so, taking what
// the program prints meanwhile. A ping that waits longer than 20 s ends it.
template <typename Stop>
Waits watchWaits(XWatch& watch, Program& program, xcb_window_t window, long long until, Stop stop)
{
    Waits w;
    w.lost = !watch.pingOnAndOn(
        window, 20000,
        [&] {
            program.readAvailable();
            return monotonicNs() < until && !stop(program);
        },
        [&](long long sent, long long took) { w.pings.push_back({sent, sent + took}); });
    program.readAvailable();
    return w;
}

// A home folder used by a first start (closed as the user does, with the
// layout saved), and a copy of the shipped introduction project in it (its
// assistant is the shipped one).
struct Home {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString();
    std::string project;
    bool ready = false;
    std::string fault;   // why not ready

    Home(const std::string& program, const std::string& floor)
    {
        const QString from = QStringLiteral(TW_PROGRAM_DIR "/Projects/IntroductionV3");
        const QString to = dir.filePath(QStringLiteral("Projects/IntroductionV3"));
        QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(file, target);
            if (file.endsWith(QStringLiteral(".korrin")))
                project = target.toStdString();
        }
        if (project.empty()) {
            fault = "there is no shipped project";
            return;
        }
        const Start first = startOnce(program, {project}, path, "close", nullptr);
        const Start bare = first.ok ? startOnce(floor, {}, path, "1", nullptr) : Start{};
        fault = first.ok ? bare.fault : first.fault;
        ready = fault.empty();
    }
};

} // namespace programrun
