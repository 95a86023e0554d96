// What a writer waits for after a key in a long paragraph, timed from outside
// the process: a measuring tool run by hand (not by the benchmarks target).
//
// Each case starts a fresh process showing one window: the program's
// manuscript view ("editor": the shipped lexicon and assistant, highlight mode
// 2 with the spelling underline, the whole text marked before the keys) or a
// bare editing component with the same text, font and wrap mode ("bare"). The
// text is one paragraph of about a megabyte with no line break (Jane Austen's
// novels joined with spaces), the caret at its start, middle or end. Once the
// window has been quiet for a while the tool presses a letter key in it and
// waits for the window to answer: the key goes in through the XTEST
// extension, as the keyboard's would, and the answer is the window's first
// repaint wider than a caret (seen through the DAMAGE extension) followed by
// a ping (support/XPing.h) that came back, so the key and the repaint it asked
// for are done. Another connection pings the window all the time: its longest
// wait is the stall. Run it under an X server of its own, with the machine's load
// printed before and after:
//     xvfb-run -a -s "-screen 0 1280x900x24" build/bench/key_latency [keys] [megabytes]
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <Qsci/qsciscintillabase.h>

#include "NovelFixture.h"
#include "app/ProgramRun.h"
#include "assistants/WindowPinger.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterDoc.h"
#include "editor/CQuorvelWriterView.h"
#include "platform/FileIO.h"

namespace {

using S = QsciScintillaBase;
using programrun::monotonicNs;

// --- the window a case shows (a child process) ------------------------------------------

int hostBare(const QString& path, int caret, bool wrap)
{
    std::string bytes;
    tw::readWholeFile(path, bytes);
    QsciScintillaBase ctrl;
    ctrl.setWindowTitle(QStringLiteral("Bare editing component"));
    ctrl.resize(1000, 800);
    novel::SetUpBare(ctrl, wrap);
    ctrl.SendScintilla(S::SCI_SETTEXT, uintptr_t(0), bytes.c_str());
    ctrl.SendScintilla(S::SCI_GOTOPOS, static_cast<unsigned long>(caret));
    ctrl.show();
    ctrl.setFocus();
    return QApplication::exec();
}

int hostEditor(const QString& path, int caret, bool wrap)
{
    novel::InstallLanguage();
    novel::AskForStyleAndSpelling(path);
    CQuorvelWriterView view(2);
    view.setWindowTitle(QStringLiteral("Manuscript view"));
    view.resize(1000, 800);
    view.OpenDocument(path);
    view.SetTitleAndColorTag(QStringLiteral("Long paragraph"), 0, 0, path);
    novel::WaitForText(view);
    view.show();
    if (!wrap)
        view.Sci(S::SCI_SETWRAPMODE, S::SC_WRAP_NONE);
    view.GoToPosition(caret);
    // The keys come into a text marked to its end.
    view.FinishHighlighting();
    view.GetCtrl()->setFocus();
    const int rc = QApplication::exec();
    view.GetDocument()->SetModifiedFlag(false);
    return rc;
}

// --- the tool ---------------------------------------------------------------------------

// Keys pressed through the XTEST extension (as the keyboard presses them: to
// the window that has the input focus) and the window's repaints seen through
// the DAMAGE extension, on a connection of the tool's own. The two requests
// are built by hand: the tool needs no more of either extension.
class KeyProbe {
public:
    explicit KeyProbe(xcb_window_t window) : m_window(window)
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_c, &m_xtestExt);
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_c, &m_damageExt);
        if (!xtest || !xtest->present || !damage || !damage->present)
            return;
        m_damageEvent = damage->first_event;
        // DamageQueryVersion 1.1 must come before the extension's other requests.
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t versionMajor, versionMinor;
        } version {0, 0, 3, 1, 1};
        xcb_generic_error_t* error = nullptr;
        free(xcb_wait_for_reply(m_c, send(&m_damageExt, 0, &version, sizeof version, false), &error));
        if (error) {
            free(error);
            return;
        }
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t damage, drawable;
            uint8_t level, pad1;
            uint16_t pad2;
        } create {0, 1, 4, xcb_generate_id(m_c), m_window, 0 /* raw rectangles */, 0, 0};
        send(&m_damageExt, 1, &create, sizeof create, true);
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        m_ping.emplace(m_c, m_root);
        m_ok = m_ping->ok() && !xcb_connection_has_error(m_c);
        xcb_flush(m_c);
    }
    ~KeyProbe() { xcb_disconnect(m_c); }
    KeyProbe(const KeyProbe&) = delete;
    KeyProbe& operator=(const KeyProbe&) = delete;
    bool ok() const { return m_ok; }

    // Presses and releases the key of an ASCII letter and waits until the
    // window has painted more than a caret's width and then answered a ping:
    // the ms from the key to that answer, or -1 after timeoutMs.
    double type(char letter, int timeoutMs)
    {
        const xcb_keycode_t code = programrun::keycodeOf(m_c, uint32_t(letter));
        if (code == 0)
            return -1;
        drain();
        const long long sent = monotonicNs();
        fakeKey(XCB_KEY_PRESS, code);
        fakeKey(XCB_KEY_RELEASE, code);
        xcb_flush(m_c);
        const long long end = sent + timeoutMs * 1000000LL;
        bool painted = false;
        pollfd p {xcb_get_file_descriptor(m_c), POLLIN, 0};
        while (!painted) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                painted = painted || isRepaint(e);
                free(e);
            }
            const long long left = (end - monotonicNs()) / 1000000LL;
            if (painted || xcb_connection_has_error(m_c) || left <= 0)
                break;
            poll(&p, 1, int(left));
        }
        if (!painted || m_ping->ping(m_window, timeoutMs, [](xcb_generic_event_t*, long long) {}) < 0)
            return -1;
        return double(monotonicNs() - sent) / 1e6;
    }

private:
    unsigned send(xcb_extension_t* ext, uint8_t minor, void* request, size_t size, bool isVoid)
    {
        iovec parts[4] = {};
        parts[2].iov_base = request;
        parts[2].iov_len = size;
        xcb_protocol_request_t r {1, ext, minor, uint8_t(isVoid ? 1 : 0)};
        return xcb_send_request(m_c, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &r);
    }
    void fakeKey(uint8_t type, xcb_keycode_t code)
    {
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint8_t type, detail;
            uint16_t pad0;
            uint32_t time, root, pad1, pad2;
            int16_t rootX, rootY;
            uint32_t pad3;
            uint16_t pad4;
            uint8_t pad5, deviceId;
        } fake {0, 2, 9, type, code, 0, XCB_CURRENT_TIME, m_root, 0, 0, 0, 0, 0, 0, 0, 0};
        static_assert(sizeof fake == 36);
        send(&m_xtestExt, 2, &fake, sizeof fake, true);
    }
    bool isRepaint(const xcb_generic_event_t* e) const
    {
        if ((e->response_type & 0x7F) != m_damageEvent)
            return false;
        // type, level, sequence, drawable, damage, timestamp, then the area.
        const auto* bytes = reinterpret_cast<const uint8_t*>(e);
        uint16_t width = 0;
        std::memcpy(&width, bytes + 20, sizeof width);
        return width > 4;
    }
    void drain()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c))
            free(e);
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window;
    xcb_window_t m_root = 0;
    xcb_extension_t m_xtestExt {"XTEST", 0};
    xcb_extension_t m_damageExt {"DAMAGE", 0};
    uint8_t m_damageEvent = 0;
    std::optional<benchsupport::XPing> m_ping;
    bool m_ok = false;
};

struct Case {
    const char* who;
    const char* place;
    double fraction;
    bool wrap;
};

struct Figures {
    std::vector<double> keys;   // ms from each key to the window's answer
    double stallMs = 0;
    bool ok = false;
};

double median(std::vector<double> v)
{
    return programrun::median(std::move(v));
}

void printLoad(const char* when)
{
    std::string load;
    tw::readWholeFile(QStringLiteral("/proc/loadavg"), load);
    std::printf("load %s: %s", when, load.c_str());
}

// Pings until the window has answered every ping within 3 ms for 300 ms.
bool waitUntilQuiet(programrun::XWatch& watch, xcb_window_t window)
{
    const long long end = monotonicNs() + 120000000000LL;
    long long quietSince = monotonicNs();
    while (monotonicNs() < end) {
        const long long t = watch.ping(window, 60000);
        if (t < 0)
            return false;
        if (t > 3000000)
            quietSince = monotonicNs();
        else if (monotonicNs() - quietSince > 300000000LL)
            return true;
        usleep(2000);
    }
    return false;
}

Figures runCase(const std::string& self, const std::string& file, const Case& c, int caret, int keys,
                const std::string& home)
{
    Figures f;
    programrun::XWatch watch;
    if (!watch.ok())
        return f;
    watch.drain();
    programrun::Program host;
    if (!host.start(self, {"--host", c.who, file, std::to_string(caret), c.wrap ? "1" : "0"}, home, "0"))
        return f;
    const programrun::XWatch::Mapped mapped = watch.waitForMap(host.pid(), 120000);
    if (!mapped.ns)
        return f;
    KeyProbe probe(mapped.client);
    if (!probe.ok() || !waitUntilQuiet(watch, mapped.client))
        return f;
    benchsupport::WindowPinger stall(mapped.client);
    static const char letters[] = "harbour";
    for (int k = 0; k < keys; ++k) {
        const double ms = probe.type(letters[k % 7], 60000);
        if (ms < 0)
            return f;
        f.keys.push_back(ms);
        usleep(150000);   // a quick typist's pace
    }
    // The work a key leaves for later counts too.
    usleep(1000000);
    f.stallMs = stall.LongestMs();
    f.ok = true;
    return f;
}

int runTool(const std::string& self, int keys, int megabytes)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Paragraph.txt"));
    const std::string& text = novel::OneParagraph(size_t(megabytes) << 20);
    if (text.empty() || !tw::saveFileAtomic(path, text)) {
        std::fprintf(stderr, "the paragraph could not be made\n");
        return 2;
    }
    QDir(dir.path()).mkpath(QStringLiteral("home"));
    const std::string home = dir.filePath(QStringLiteral("home")).toStdString();
    std::printf("one paragraph of %zu bytes, no line break; %d keys a case\n", text.size(), keys);
    printLoad("before");
    const Case cases[] = {
        {"bare", "start", 0.0, true},   {"editor", "start", 0.0, true},  {"bare", "middle", 0.5, true},
        {"editor", "middle", 0.5, true}, {"bare", "end", 1.0, true},     {"editor", "end", 1.0, true},
        {"bare", "start", 0.0, false},  {"editor", "start", 0.0, false}, {"bare", "middle", 0.5, false},
        {"editor", "middle", 0.5, false}, {"bare", "end", 1.0, false},   {"editor", "end", 1.0, false},
    };
    std::printf("%-7s %-7s %-5s %10s %10s %10s %10s\n", "window", "place", "wrap", "median_ms", "max_ms",
                "total_ms", "stall_ms");
    int failed = 0;
    for (const Case& c : cases) {
        const Figures f = runCase(self, path.toStdString(), c, novel::WordStartNear(text, c.fraction), keys, home);
        if (!f.ok) {
            std::printf("%-7s %-7s %-5s  (not measured: the window did not show or stopped answering)\n", c.who,
                        c.place, c.wrap ? "on" : "off");
            ++failed;
            continue;
        }
        double total = 0, longest = 0;
        for (double k : f.keys) {
            total += k;
            longest = std::max(longest, k);
        }
        std::printf("%-7s %-7s %-5s %10.1f %10.1f %10.1f %10.1f\n", c.who, c.place, c.wrap ? "on" : "off",
                    median(f.keys), longest, total, f.stallMs);
        std::fflush(stdout);
    }
    printLoad("after");
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 6 && std::strcmp(argv[1], "--host") == 0) {
        QApplication app(argc, argv);
        const QString path = QString::fromLocal8Bit(argv[3]);
        const int caret = std::atoi(argv[4]);
        const bool wrap = std::atoi(argv[5]) != 0;
        return std::strcmp(argv[2], "bare") == 0 ? hostBare(path, caret, wrap) : hostEditor(path, caret, wrap);
    }
    QCoreApplication app(argc, argv);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 2;
    const int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    return runTool(self, keys, megabytes);
}
