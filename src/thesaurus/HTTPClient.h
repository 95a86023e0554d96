#pragma once
// One HTTP/1.0 GET of a web look-up, read as text. Every answer is text: an
// answer that declares a file attachment is read like any other and nothing is
// written to disk. The body is capped, the connection and a stalled transfer
// time out, certificates and host names are checked, and an error status (4xx,
// 5xx), a broken or oversized transfer all leave the response text empty.
// Runs on the look-up worker's thread; the stop test is polled during the
// transfer, so a stop ends it within about a second.
#include <cstddef>
#include <functional>
#include <string>

#include <QString>

struct SplitAddress {
    QString scheme;   // as written ("http" when the address has none)
    QString host;
    int port = 80;
    QString path;     // from the first "/" after the host, query included; may be empty
};

// Splits an address into scheme, host, port and path. Without an explicit port
// an "https" scheme (in any letter case) gets 443, every other one 80.
SplitAddress SplitUrl(const QString& address);

class CHTTPClient {
public:
    struct Limits {
        long connectTimeoutMs = 10000;
        long lowSpeedTimeS = 20;          // a transfer slower than 1 byte/s for this long ends
        long totalTimeoutMs = 60000;      // the whole request
        std::size_t maxBytes = 4u << 20;  // a longer body is refused
    };

    CHTTPClient();
    ~CHTTPClient();
    CHTTPClient(const CHTTPClient&) = delete;
    CHTTPClient& operator=(const CHTTPClient&) = delete;

    // One GET of the address with the agent text. True when a page of at least
    // one byte arrived; otherwise false, the response text empty and the
    // reason in m_LastError.
    bool Get(const QString& address, const QString& agent);

    std::string m_ResponseText;   // appended to; the readers use a new client per request
    std::string m_RawHeaders;     // the answer's headers, at most 16 384 bytes
    std::string m_LastError;      // "" after a good request
    QString m_Scheme;             // the scheme of the last address
    long m_Status = 0;            // the HTTP status of the last answer
    Limits m_Limits;
    // Polled during the transfer; true ends it.
    std::function<bool()> m_ShouldStop;
};
