/*
 * Decides which transfers bypass the environment's proxies and predicts whether a given one will
 * use a proxy. URLs are split by libcurl's own parser, and the host found is tested against the
 * loopback names and ranges. One entry point writes the resulting exception list into a curl
 * handle; the other walks the proxy variables and the exception list without touching a handle.
 * The two have to agree, so a change to the rules of one usually needs the same change in the
 * other.
 */
#include "platform/CurlProxy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace tw {

bool IsLoopbackHost(std::string host)
{
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (host == "localhost" || host == "localhost.")
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    // A mapped address keeps its IPv4 octets in bytes 12 to 15, so byte 12 is the one to compare
    // with 127.
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

namespace {

// One part of a URL as libcurl reads it; false when the URL or the part is missing.
bool urlPart(const std::string& url, CURLUPart part, std::string& value)
{
    struct UrlDeleter {
        void operator()(CURLU* u) const { curl_url_cleanup(u); }
    };
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME)
                       != CURLUE_OK)
        return false;
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), part, &raw, 0) != CURLUE_OK || !raw)
        return false;
    value = raw;
    // The string belongs to libcurl's allocator, so it is copied first and then released with
    // curl_free.
    curl_free(raw);
    return true;
}

} // namespace

bool UrlGoesToLoopback(const std::string& url)
{
    std::string host;
    return urlPart(url, CURLUPART_HOST, host) && IsLoopbackHost(host);
}

// Call this before the transfer is performed. The option replaces libcurl's own reading of
// no_proxy, which is why the environment's list has to be carried over here.
void KeepLoopbackOffProxies(CURL* easy, const std::string& url)
{
    const char* own = std::getenv("no_proxy");
    if (!own || !*own)
        own = std::getenv("NO_PROXY");
    const std::string theirs = own ? own : "";
    std::string list;
    // libcurl takes "*" as a wildcard when it is the whole list, so it is set alone and not joined
    // to other names.
    if (UrlGoesToLoopback(url) || theirs == "*") {
        list = "*";
    } else {
        // Addresses as a range need libcurl 7.86; the common ones are named too.
        list = "localhost,127.0.0.1,::1,127.0.0.0/8";
        if (!theirs.empty())
            list += "," + theirs;
    }
    curl_easy_setopt(easy, CURLOPT_NOPROXY, list.c_str());
}

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A variable that is set but empty is passed over, and the next name is tried.
const char* environmentValue(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return nullptr;
}

// Whether a "no_proxy" entry names host: the same name, a name below it, or
// the same address.
bool noProxyEntryMatches(std::string entry, const std::string& host)
{
    if (!entry.empty() && entry.front() == '.')
        entry.erase(0, 1);
    if (entry.empty())
        return false;
    if (entry == host)
        return true;
    return host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0
           && host[host.size() - entry.size() - 1] == '.';
}

} // namespace

bool TransferUsesProxy(const std::string& url)
{
    std::string scheme, host;
    if (!urlPart(url, CURLUPART_SCHEME, scheme) || !urlPart(url, CURLUPART_HOST, host))
        return false;
    scheme = lowered(scheme);
    host = lowered(host);
    if (IsLoopbackHost(host))
        return false;
    // Entries are compared with the bare address, so an IPv6 host loses its brackets first.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const char* proxy = nullptr;
    if (scheme == "http")
        proxy = environmentValue({"http_proxy"});   // never "HTTP_PROXY", as libcurl
    else if (scheme == "https")
        proxy = environmentValue({"https_proxy", "HTTPS_PROXY"});
    if (!proxy)
        proxy = environmentValue({"all_proxy", "ALL_PROXY"});
    if (!proxy)
        return false;
    const char* list = environmentValue({"no_proxy", "NO_PROXY"});
    std::string entries = list ? lowered(list) : std::string();
    // Blanks become commas so that one separator is left; the empty entries this can create match
    // nothing.
    for (char& c : entries)
        if (c == ' ' || c == '\t')
            c = ',';
    size_t start = 0;
    while (start <= entries.size()) {
        // Without a further comma, find returns npos and min turns it into the list's length. For
        // "a,b" start goes 0, 2, 4, and 4 is past the size of 3, which ends the loop.
        const size_t end = std::min(entries.find(',', start), entries.size());
        const std::string entry = entries.substr(start, end - start);
        if (entry == "*" || noProxyEntryMatches(entry, host))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace tw
