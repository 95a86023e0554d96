#pragma once
// The window thread's wait, seen from outside: the window manager's ping
// (_NET_WM_PING) sent to a window on an X connection of the caller's own. The
// process answers a ping on its window thread when that thread next takes
// input, so a ping waits exactly as long as a key pressed at the same moment
// would. One connection is used by one thread at a time.
#include <poll.h>
#include <time.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace benchsupport {

inline long long monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class XPing {
public:
    // Every event that comes while a ping waits and is not its answer, with
    // the time it came (CLOCK_MONOTONIC ns).
    using OtherEvent = std::function<void(xcb_generic_event_t* e, long long at)>;

    XPing(xcb_connection_t* c, xcb_window_t root) : m_c(c)
    {
        // A client sends its answer to the root window, for structure
        // notifications (Qt 6) or substructure notifications (as EWMH has it).
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, root, XCB_CW_EVENT_MASK, &mask);
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        xcb_flush(m_c);
    }

    bool ok() const { return m_protocols != XCB_NONE && m_ping != XCB_NONE; }
    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* r
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }

    // When the ping still unanswered was sent; 0 when none waits. Any thread.
    long long waitingSinceNs() const { return m_sentNs.load(); }

    // Pings the window and waits for the answer: the time it took in ns, or
    // -1 when none came within timeoutMs, the connection broke, or stop was
    // raised meanwhile.
    long long ping(xcb_window_t window, int timeoutMs, const OtherEvent& other = {},
                   const std::atomic<bool>* stop = nullptr)
    {
        xcb_client_message_event_t e {};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = m_protocols;
        e.data.data32[0] = m_ping;
        e.data.data32[1] = ++m_serial;
        e.data.data32[2] = window;
        const long long sent = monotonicNs();
        m_sentNs = sent;
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
        const long long end = sent + timeoutMs * 1000000LL;
        pollfd p {xcb_get_file_descriptor(m_c), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(m_c)) {
                const long long at = monotonicNs();
                auto* c = reinterpret_cast<xcb_client_message_event_t*>(ev);
                const bool answer = (ev->response_type & 0x7F) == XCB_CLIENT_MESSAGE && c->type == m_protocols
                                    && c->data.data32[0] == m_ping;
                if (answer && c->data.data32[1] == m_serial) {
                    std::free(ev);
                    m_sentNs = 0;
                    return at - sent;
                }
                if (!answer && other)
                    other(ev, at);
                std::free(ev);
            }
            const long long left = (end - monotonicNs()) / 1000000LL;
            if (xcb_connection_has_error(m_c) || left <= 0 || (stop && stop->load()))
                return -1;
            // A stop is seen within 5 ms.
            poll(&p, 1, int(std::min(left, stop ? 5LL : left)));
        }
    }

    // Pings the window one ping after the other, about a millisecond apart (a
    // key may come at any time), while more() says so; took(sent, tookNs) for
    // each answer. False when a ping went unanswered (see ping).
    template <typename More, typename Took>
    bool pingOnAndOn(xcb_window_t window, int timeoutMs, More&& more, Took&& took, const OtherEvent& other = {},
                     const std::atomic<bool>* stop = nullptr)
    {
        while (more()) {
            const long long sent = monotonicNs();
            const long long t = ping(window, timeoutMs, other, stop);
            if (t < 0)
                return false;
            took(sent, t);
            const timespec pause {0, 1000000};
            nanosleep(&pause, nullptr);
        }
        return true;
    }

private:
    xcb_connection_t* m_c;
    xcb_atom_t m_protocols = XCB_NONE;
    xcb_atom_t m_ping = XCB_NONE;
    uint32_t m_serial = 0;
    std::atomic<long long> m_sentNs {0};
};

} // namespace benchsupport
