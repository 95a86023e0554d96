#include "platform/CurlProxy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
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
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

bool UrlGoesToLoopback(const std::string& url)
{
    struct UrlDeleter {
        void operator()(CURLU* u) const { curl_url_cleanup(u); }
    };
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME)
                       != CURLUE_OK)
        return false;
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host)
        return false;
    const std::string text(host);
    curl_free(host);
    return IsLoopbackHost(text);
}

void KeepLoopbackOffProxies(CURL* easy, const std::string& url)
{
    const char* own = std::getenv("no_proxy");
    if (!own || !*own)
        own = std::getenv("NO_PROXY");
    const std::string theirs = own ? own : "";
    std::string list;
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

} // namespace tw
