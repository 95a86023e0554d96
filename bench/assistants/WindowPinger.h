#pragma once
// The window thread's longest wait, seen from outside: a thread with an X
// connection of its own pings a window (support/XPing.h) again and again, and
// keeps the longest time an answer took. Needs the xcb platform; on any other
// ok() is false and nothing is pinged.
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "support/XPing.h"

namespace benchsupport {

class WindowPinger {
public:
    explicit WindowPinger(unsigned long window) : m_window(xcb_window_t(window))
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_ping.emplace(m_c, xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root);
        m_ok = m_window != 0 && m_ping->ok();
        if (m_ok)
            m_thread = std::thread([this] {
                m_ping->pingOnAndOn(
                    m_window, 24 * 3600 * 1000, [this] { return !m_stop; },
                    [this](long long, long long took) {
                        long long longest = m_longestNs.load();
                        while (took > longest && !m_longestNs.compare_exchange_weak(longest, took)) {
                        }
                    },
                    {}, &m_stop);
            });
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
        const long long open = m_ok ? m_ping->waitingSinceNs() : 0;
        const long long now = open ? monotonicNs() - open : 0;
        return double(std::max<long long>(m_longestNs.load(), now)) / 1e6;
    }
    void Restart() { m_longestNs = 0; }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
    std::optional<XPing> m_ping;
    bool m_ok = false;
    std::atomic<bool> m_stop {false};
    std::atomic<long long> m_longestNs {0};
    std::thread m_thread;
};

} // namespace benchsupport
