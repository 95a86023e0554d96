// Serves arbitrary bytes as a web server's whole answer (status line, headers,
// body) from 127.0.0.1 to the web look-ups' HTTP client, one connection per
// request, redirections included. Nothing may crash or hang past the
// client's time-outs; a good answer is a page of at least one byte within the
// cap, a failed one leaves the page empty, and the headers kept
// stay within their bound. Any other host than this machine is reached only
// through a proxy on a closed port of this machine, so nothing leaves it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FuzzSeeds.h"
#include "thesaurus/HTTPClient.h"

namespace {

class AnswerServer {
public:
    AnswerServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(m_listener, 16) != 0)
            std::abort();
        socklen_t len = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        std::thread([this] { Serve(); }).detach();   // lives as long as the process
    }
    int Port() const { return m_port; }
    void SetAnswer(std::string answer)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_answer = std::move(answer);
    }

private:
    void Serve()
    {
        for (;;) {
            const int c = accept(m_listener, nullptr, nullptr);
            if (c < 0)
                continue;
            // The request first (it is short), then the answer and the end.
            std::string request;
            char buffer[4096];
            pollfd p{c, POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && poll(&p, 1, 1000) > 0) {
                const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            std::string answer;
            {
                const std::lock_guard<std::mutex> lock(m_lock);
                answer = m_answer;
            }
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t n = send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            shutdown(c, SHUT_WR);
            while (poll(&p, 1, 200) > 0 && recv(c, buffer, sizeof buffer, 0) > 0) {
            }
            close(c);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::mutex m_lock;
    std::string m_answer;
};

AnswerServer& Server()
{
    static AnswerServer* server = [] {
        // Hosts named by the answers (redirections) go to a proxy that is not
        // there: refused at once, without a name looked up.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            setenv(name, "http://127.0.0.1:9", 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        return new AnswerServer;
    }();
    return *server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnswerServer& server = Server();
    server.SetAnswer(std::string(reinterpret_cast<const char*>(data), size));
    CHTTPClient client;
    client.m_Limits.connectTimeoutMs = 1000;
    client.m_Limits.lowSpeedTimeS = 1;
    client.m_Limits.totalTimeoutMs = 3000;
    client.m_Limits.maxBytes = 64 << 10;
    const bool ok = client.Get(QStringLiteral("http://127.0.0.1:%1/words/look?w=mill").arg(server.Port()),
                               QStringLiteral("Tamblewick/1.0"));
    if (ok && (client.m_ResponseText.empty() || client.m_ResponseText.size() > client.m_Limits.maxBytes))
        __builtin_trap();
    if (!ok && !client.m_ResponseText.empty())
        __builtin_trap();
    if (client.m_RawHeaders.size() > 16384)
        __builtin_trap();
    return 0;
}

// Answers as web servers send them (written by hand: a server writes them):
// a page with its length, one without (to the end of the connection), a
// chunked one, a redirection to the same server, an error page, and a
// declared attachment.
std::vector<std::string> twFuzzSeeds()
{
    return {
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 27\r\n\r\n<html><b>mill</b> n.</html>",
        "HTTP/1.0 200 OK\r\nServer: words\r\nContent-Type: application/json\r\n\r\n[{\"word\":\"mill\",\"score\":90}]",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nmill \r\n6\r\nstream\r\n0\r\n\r\n",
        "HTTP/1.1 301 Moved Permanently\r\nLocation: /words/look?w=mills\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nNo entry.",
        "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"../../x.sh\"\r\nContent-Encoding: identity\r\n"
        "Set-Cookie: a=b; Path=/\r\n\r\necho hi\n",
    };
}
