/*
 * Answers GET and POST on any path through one handler, which records the request, picks the reply
 * for its path and sends it whole or through a chunked provider. The handler runs on the HTTP
 * library's threads while the test sets replies and reads requests, so m_mutex guards those
 * members and the closing flag. Pauses sleep on m_wake, which lets the destructor end them early.
 * The free functions at the end build event-stream bodies for such replies.
 */
#include "MockLlmServer.h"

#include <chrono>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace twtest {

std::string MockLlmServer::Request::header(const std::string& name) const
{
    // The copied headers sit in a plain multimap, so the name must match in case. A missing header
    // and an empty one both give an empty string.
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

MockLlmServer::MockLlmServer() : m_server(std::make_unique<httplib::Server>())
{
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        {
            // The lock ends with this block because replyFor and pause take the same non-recursive
            // mutex. Recording comes before the delay, so a test can see a request that is still
            // unanswered.
            std::lock_guard lock(m_mutex);
            Request r{req.method, req.path, req.body, {}};
            for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
            m_requests.push_back(std::move(r));
        }
        Reply reply = replyFor(req.path);
        if (reply.delayBeforeMs > 0 && !pause(reply.delayBeforeMs)) return;
        res.status = reply.status;
        if (reply.pieceSize == 0 && reply.cutAt == std::string::npos && reply.delayBetweenMs == 0) {
            res.set_content(reply.body, reply.contentType.c_str());
            return;
        }
        // The provider is called repeatedly after the handler has returned, so it holds the reply
        // by value and keeps its position in shared storage.
        auto offset = std::make_shared<std::size_t>(0);
        res.set_chunked_content_provider(
            reply.contentType, [this, reply, offset](std::size_t, httplib::DataSink& sink) {
                // Without a cut, cutAt is npos and the minimum is the body size. For a 10-byte
                // body and pieces of 4, the writes are 4, 4 and 2 bytes; with cutAt 6 they are 4
                // and 2, then the connection drops without the closing chunk.
                std::size_t end = std::min(reply.body.size(), reply.cutAt);
                if (*offset >= end) {
                    if (reply.cutAt != std::string::npos) return false; // drop the connection
                    sink.done();
                    return true;
                }
                std::size_t n = reply.pieceSize ? std::min(reply.pieceSize, end - *offset) : end - *offset;
                if (!sink.write(reply.body.data() + *offset, n)) return false;
                *offset += n;
                if (reply.delayBetweenMs > 0 && !pause(reply.delayBetweenMs)) return false;
                return true;
            });
    };
    m_server->set_keep_alive_max_count(1);
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    // Binding happens before the thread starts, so the port is known and baseUrl() is usable once
    // the constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("mock server: no free port on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

MockLlmServer::~MockLlmServer()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a pause cannot check the flag, miss the change and then sleep
        // through the notification.
        m_closing = true;
    }
    m_wake.notify_all();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

bool MockLlmServer::pause(int ms)
{
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate's value, so the negation gives true after a full pause and
    // false on closing. The mutex is released during the wait, leaving other requests free to
    // proceed.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_closing; });
}

void MockLlmServer::setReply(const std::string& path, Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

void MockLlmServer::setDefaultReply(Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_default = std::move(reply);
}

MockLlmServer::Reply MockLlmServer::replyFor(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_replies.find(path);
    return it == m_replies.end() ? m_default : it->second;
}

std::string MockLlmServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::vector<MockLlmServer::Request> MockLlmServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::string sseDelta(const std::string& contentJson, const std::string& lineEnd)
{
    // contentJson goes in as it stands, so text must already be quoted and escaped, while null can
    // be passed too. The doubled line end makes the blank line that closes an event.
    return "data: {\"id\":\"c1\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,"
           "\"delta\":{\"content\":" + contentJson + "},\"finish_reason\":null}]}" + lineEnd + lineEnd;
}

std::string sseAnswer(const std::vector<std::string>& pieces, const std::string& lineEnd)
{
    std::string out = "data: {\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}"
                      + lineEnd + lineEnd;
    // dump() adds the quotes and escapes that sseDelta expects. One piece gives three events in
    // all: the opening role with empty content, the piece and [DONE].
    for (const auto& p : pieces) out += sseDelta(nlohmann::json(p).dump(), lineEnd);
    out += "data: [DONE]" + lineEnd + lineEnd;
    return out;
}

} // namespace twtest
