/*
 * Answers HTTP requests with replies prepared by a test, using one thread that accepts connections
 * and one more for each connection. A connection's thread reads the request head, records it,
 * copies the matching reply and sends it, then closes the socket, so a connection carries one
 * request. m_mutex guards the replies and the recorded requests, which the test's thread uses at
 * the same time. A reply has to be set before its request arrives, or the default is sent. Socket
 * waits last at most 50 ms before m_closing is looked at again, and pauses end early through
 * m_wake.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace twtest {

LoopbackServer::LoopbackServer()
{
    m_default.status = 404;
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one, for base().
    addr.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_listen, 16);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, since the loop needs the listening socket. Clients that connect earlier wait
    // in the listen queue.
    m_thread = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        // The flag is atomic, yet it is set under the lock so that a thread in pause() cannot miss
        // the wake-up between testing it and going to sleep. The lock is released before the joins
        // because workers still need it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    // The accepting thread goes first: it alone adds workers, so the list no longer changes while
    // it is walked.
    m_thread.join();
    for (std::thread& t : m_workers)
        t.join();
    ::close(m_listen);
}

void LoopbackServer::setReply(const std::string& prefix, Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[prefix] = std::move(reply);
}

void LoopbackServer::setDefaultReply(Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = std::move(reply);
}

std::string LoopbackServer::base() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Returns a copy made under the lock, so a later setReply cannot alter an answer that is being
// sent.
LoopbackServer::Reply LoopbackServer::replyFor(const std::string& target) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Reply* best = &m_default;
    size_t bestLength = 0;
    for (const auto& [prefix, reply] : m_replies)
        if (target.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
            best = &reply;
            bestLength = prefix.size();
        }
    return *best;
}

bool LoopbackServer::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for returns the predicate's value, so the negation gives true when the full time passed
    // and false on closing.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_closing.load(); });
}

void LoopbackServer::acceptLoop()
{
    while (!m_closing) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.emplace_back([this, fd] { serve(fd); });
    }
}

namespace {
bool sendAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // hung up into an error instead of a SIGPIPE that would end the test process.
        const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        n -= size_t(sent);
    }
    return true;
}
} // namespace

void LoopbackServer::serve(int fd)
{
    std::string head;
    char buf[4096];
    // The whole head is searched again after each read, so a blank line split over two reads is
    // still found.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !m_closing) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        head.append(buf, size_t(n));
    }
    Request request;
    const size_t sp1 = head.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
    if (sp2 == std::string::npos) {
        // Closed before its request line came (a client stopped between
        // connecting and asking): it asked for nothing, and is no request.
        ::close(fd);
        return;
    }
    // For "GET /m6/walk HTTP/1.0" the spaces are at 3 and 12, which gives the 8 characters
    // "/m6/walk".
    request.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    const size_t ua = head.find("\r\nUser-Agent: ");
    if (ua != std::string::npos) {
        // 14 is the length of the marker, its leading line break included.
        const size_t start = ua + 14;
        request.agent = head.substr(start, head.find("\r\n", start) - start);
    }
    {
        // Recorded before any delay or silence, so a test can see the request while its client is
        // still waiting.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }
    const Reply r = replyFor(request.target);
    if (r.silent) {
        while (pause(50)) {}
        ::close(fd);
        return;
    }
    if (r.delayBeforeMs > 0 && !pause(r.delayBeforeMs)) {
        ::close(fd);
        return;
    }
    std::string response = "HTTP/1.0 " + std::to_string(r.status) + " Answer\r\n" + r.headers;
    // The length is that of the full body even when cutAt ends it sooner, so the client can tell
    // that the answer was cut short.
    if (r.sendLength)
        response += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    response += "\r\n";
    bool ok = sendAll(fd, response.data(), response.size());
    const size_t end = std::min(r.body.size(), r.cutAt);
    const size_t piece = r.pieceSize ? r.pieceSize : std::max<size_t>(end, 1);
    // With 10 bytes, cutAt 7 and pieceSize 3, the pieces are 3, 3 and 1 bytes.
    for (size_t at = 0; ok && at < end; at += piece) {
        ok = sendAll(fd, r.body.data() + at, std::min(piece, end - at));
        if (ok && r.delayBetweenMs > 0)
            ok = pause(r.delayBetweenMs);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace twtest
