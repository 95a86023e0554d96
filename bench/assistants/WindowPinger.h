#pragma once
// The window thread's longest wait, seen from outside: a thread with an X
// connection of its own pings a window (the window manager's _NET_WM_PING)
// again and again, and keeps the longest time an answer took. The process
// answers a ping on its window thread when that thread next takes input, so
// a ping waits exactly as long as a key pressed at the same moment would.
// Needs the xcb platform; on any other ok() is false and nothing is pinged.
#include <poll.h>
#include <time.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace benchsupport {

class WindowPinger {
public:
    explicit WindowPinger(unsigned long window) : m_window(xcb_window_t(window))
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        // The answer goes to the root window, for (sub)structure notifications.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        m_ok = m_window != 0 && m_protocols != XCB_NONE && m_ping != XCB_NONE;
        if (m_ok)
            m_thread = std::thread([this] { Run(); });
    }
    ~WindowPinger()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_c);
    }
    WindowPinger(const WindowPinger&) = delete;
    WindowPinger& operator=(const WindowPinger&) = delete;

    bool ok() const { return m_ok; }
    // The longest wait since the last Restart (or the start), in ms, the ping
    // still unanswered now included.
    double LongestMs() const
    {
        const long long open = m_sentNs.load();
        const long long now = open ? nowNs() - open : 0;
        return double(std::max<long long>(m_longestNs.load(), now)) / 1e6;
    }
    void Restart() { m_longestNs = 0; }

private:
    static long long nowNs()
    {
        timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    }
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }

    void Run()
    {
        pollfd p {xcb_get_file_descriptor(m_c), POLLIN, 0};
        uint32_t serial = 0;
        while (!m_stop) {
            xcb_client_message_event_t e {};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = m_window;
            e.type = m_protocols;
            e.data.data32[0] = m_ping;
            e.data.data32[1] = ++serial;
            e.data.data32[2] = m_window;
            const long long sent = nowNs();
            m_sentNs = sent;
            xcb_send_event(m_c, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
            xcb_flush(m_c);
            bool answered = false;
            while (!answered && !m_stop) {
                while (xcb_generic_event_t* ev = xcb_poll_for_event(m_c)) {
                    auto* c = reinterpret_cast<xcb_client_message_event_t*>(ev);
                    answered = answered
                               || ((ev->response_type & 0x7F) == XCB_CLIENT_MESSAGE && c->type == m_protocols
                                   && c->data.data32[0] == m_ping && c->data.data32[1] == serial);
                    std::free(ev);
                }
                if (xcb_connection_has_error(m_c))
                    return;
                if (!answered)
                    poll(&p, 1, 5);
            }
            if (answered) {
                const long long took = nowNs() - sent;
                m_sentNs = 0;
                long long longest = m_longestNs.load();
                while (took > longest && !m_longestNs.compare_exchange_weak(longest, took)) {
                }
            }
            // About a ping a millisecond: a key may come at any time.
            const timespec pause {0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = XCB_NONE;
    xcb_atom_t m_ping = XCB_NONE;
    bool m_ok = false;
    std::atomic<bool> m_stop {false};
    std::atomic<long long> m_sentNs {0};
    std::atomic<long long> m_longestNs {0};
    std::thread m_thread;
};

} // namespace benchsupport
