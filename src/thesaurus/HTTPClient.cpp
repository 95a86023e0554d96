#include "thesaurus/HTTPClient.h"
#include "thesaurus/WebFailure.h"

#include <curl/curl.h>

#include <memory>

#include "platform/CurlLoader.h"
#include "platform/CurlProxy.h"

namespace {

constexpr std::size_t kMaxHeaderBytes = 16384;

struct Transfer {
    CHTTPClient* client = nullptr;
    std::string body;
    bool tooLong = false;
};

size_t onBody(char* data, size_t size, size_t count, void* context)
{
    auto* t = static_cast<Transfer*>(context);
    const size_t n = size * count;
    if (t->body.size() + n > t->client->m_Limits.maxBytes) {
        t->tooLong = true;
        return 0;   // ends the transfer
    }
    t->body.append(data, n);
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* context)
{
    auto* t = static_cast<Transfer*>(context);
    const size_t n = size * count;
    std::string& headers = t->client->m_RawHeaders;
    if (headers.size() < kMaxHeaderBytes)
        headers.append(data, std::min(n, kMaxHeaderBytes - headers.size()));
    return n;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(context);
    return (t->client->m_ShouldStop && t->client->m_ShouldStop()) ? 1 : 0;
}

struct CurlInit {
    CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool hasControlCharacters(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

} // namespace

SplitAddress SplitUrl(const QString& address)
{
    SplitAddress a;
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    qsizetype hostStart = 0;
    if (colon >= 0 && colon + 1 < address.size() && address[colon + 1] == QLatin1Char('/')) {
        a.scheme = address.left(colon);
        hostStart = std::min(colon + 3, address.size());
    } else {
        a.scheme = QStringLiteral("http");
    }
    const qsizetype slash = address.indexOf(QLatin1Char('/'), hostStart);
    QString host = slash < 0 ? address.mid(hostStart) : address.mid(hostStart, slash - hostStart);
    a.path = slash < 0 ? QString() : address.mid(slash);
    const qsizetype portColon = host.indexOf(QLatin1Char(':'));
    if (portColon >= 0) {
        a.port = atoi(host.mid(portColon + 1).toLatin1().constData());
        host.truncate(portColon);
    } else {
        a.port = a.scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    }
    a.host = host;
    return a;
}

CHTTPClient::CHTTPClient()
{
    static CurlInit init;
}

CHTTPClient::~CHTTPClient() = default;

bool CHTTPClient::Get(const QString& address, const QString& agent)
{
    m_LastError.clear();
    m_Status = 0;
    const SplitAddress parts = SplitUrl(address);
    m_Scheme = parts.scheme;
    const QString scheme = parts.scheme.toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        m_LastError = "unsupported scheme";
        return false;
    }
    if (parts.host.isEmpty() || hasControlCharacters(address) || hasControlCharacters(agent) || parts.port <= 0
        || parts.port > 65535) {
        m_LastError = "malformed address";
        return false;
    }

    // The address is put together from its parts by the URL builder; the path
    // and query must already be percent-encoded (the readers encode the word).
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    QString path = parts.path;
    QString query;
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        query = path.mid(q + 1);
        path.truncate(q);
    }
    if (path.isEmpty())
        path = QStringLiteral("/");
    const QByteArray schemeBytes = scheme.toUtf8(), hostBytes = parts.host.toUtf8(),
                     portBytes = QByteArray::number(parts.port), pathBytes = path.toUtf8(), queryBytes = query.toUtf8();
    if (!url || curl_url_set(url.get(), CURLUPART_SCHEME, schemeBytes.constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_HOST, hostBytes.constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PORT, portBytes.constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PATH, pathBytes.constData(), 0) != CURLUE_OK
        || (!query.isEmpty() && curl_url_set(url.get(), CURLUPART_QUERY, queryBytes.constData(), 0) != CURLUE_OK)) {
        m_LastError = "malformed address";
        return false;
    }

    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        const std::string problem = tw::CurlProblem();
        m_LastError = problem.empty() ? "out of memory" : problem;
        return false;
    }
    Transfer t;
    t.client = this;
    m_RawHeaders.clear();
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Pragma: no-cache"));
    const QByteArray agentBytes = agent.toUtf8();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_CURLU, url.get());
    char* full = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
        tw::KeepLoopbackOffProxies(c, full);
        curl_free(full);
    } else {
        tw::KeepLoopbackOffProxies(c, std::string());
    }
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(c, CURLOPT_USERAGENT, agentBytes.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, m_Limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, m_Limits.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, m_Limits.lowSpeedTimeS);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_Limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &m_Status);
    if (rc != CURLE_OK) {
        if (t.tooLong)
            m_LastError = "answer too long";
        else if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY)
            m_LastError = kNameNotFound;   // no network (or no name server): said as offline
        else
            m_LastError = curl_easy_strerror(rc);
        return false;
    }
    if (m_Status >= 400) {
        m_LastError = "HTTP status " + std::to_string(m_Status);
        return false;
    }
    m_ResponseText += t.body;
    return !t.body.empty();
}
