#pragma once
// A small HTTP server on 127.0.0.1 (free port) that plays a language-model
// server: canned answers per path, sent whole or in pieces of a given size,
// with pauses, a cut connection, or silence. Every wait is bounded and ends
// when the server is destroyed.
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib { class Server; }

namespace twtest {

class MockLlmServer {
public:
    struct Reply {
        int status = 200;
        std::string contentType = "text/event-stream";
        std::string body;
        std::size_t pieceSize = 0;       // 0: the body at once (with a length)
        int delayBeforeMs = 0;           // silence before the status line
        int delayBetweenMs = 0;          // pause after every piece
        std::size_t cutAt = std::string::npos; // close the connection after this many bytes
    };
    struct Request {
        std::string method, path, body;
        std::multimap<std::string, std::string> headers;
        std::string header(const std::string& name) const;
    };

    MockLlmServer();
    ~MockLlmServer();
    MockLlmServer(const MockLlmServer&) = delete;
    MockLlmServer& operator=(const MockLlmServer&) = delete;

    // The answer for one path, or for every path without its own.
    void setReply(const std::string& path, Reply reply);
    void setDefaultReply(Reply reply);
    std::string baseUrl() const;
    int port() const { return m_port; }
    std::vector<Request> requests() const;

private:
    Reply replyFor(const std::string& path) const;
    bool pause(int ms); // false when the server is shutting down

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_closing = false;
    std::map<std::string, Reply> m_replies;
    Reply m_default;
    std::vector<Request> m_requests;
};

// Server-sent events of a streamed chat answer, one event per piece of text.
std::string sseAnswer(const std::vector<std::string>& pieces, const std::string& lineEnd = "\n");
// One chat-completions event whose delta content is the given JSON value text.
std::string sseDelta(const std::string& contentJson, const std::string& lineEnd = "\n");

} // namespace twtest
