#pragma once
// A tiny HTTP server on 127.0.0.1 (a free port) for the web look-up tests:
// canned answers per path prefix, sent whole or in pieces, after a pause, cut
// off, or never (silence). It records each request's raw target and agent; a
// connection closed before its request line is no request.
// Every wait is bounded and ends when the server is destroyed.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace twtest {

class LoopbackServer {
public:
    struct Reply {
        int status = 200;
        std::string headers;             // extra header lines, each ending in "\r\n"
        std::string body;
        bool sendLength = true;          // a Content-Length header
        std::size_t pieceSize = 0;       // 0: the body at once
        int delayBeforeMs = 0;           // silence before the status line
        int delayBetweenMs = 0;          // pause after every piece
        std::size_t cutAt = std::string::npos; // close after this many bytes of the body
        bool silent = false;             // never answer
    };
    struct Request {
        std::string target;   // as sent, percent-encoding kept
        std::string agent;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // The answer for targets that begin with the prefix (the longest prefix
    // wins), or for every other target.
    void setReply(const std::string& prefix, Reply reply);
    void setDefaultReply(Reply reply);
    // "http://127.0.0.1:<port>"
    std::string base() const;
    std::vector<Request> requests() const;

private:
    void acceptLoop();
    void serve(int fd);
    bool pause(int ms);   // false when the server is closing
    Reply replyFor(const std::string& target) const;

    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<std::thread> m_workers;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_closing{false};
    std::map<std::string, Reply> m_replies;
    Reply m_default;
    std::vector<Request> m_requests;
};

} // namespace twtest
