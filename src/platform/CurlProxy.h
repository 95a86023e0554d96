#pragma once
// Transfers to this machine never go through a proxy of the environment
// ("http_proxy", "all_proxy" and the like): such a proxy would see all that a
// request to a local server carries, an API key included, in the clear; and a
// request the program takes for one to this machine is never asked about.
#include <string>

#include <curl/curl.h>

namespace tw {

// Whether host, an address's host part (a name, an IPv4 address, an IPv6
// address with or without brackets), is this machine: "localhost",
// 127.0.0.0/8, ::1 or an IPv4-mapped 127.x.x.x.
bool IsLoopbackHost(std::string host);

// Whether url, read as a transfer reads it (an address without a scheme is
// HTTP), goes to this machine; false when it cannot be read.
bool UrlGoesToLoopback(const std::string& url);

// Sets a transfer's list of hosts reached without a proxy: a transfer to
// this machine uses none at all; any other one keeps the environment's own
// list ("no_proxy") with this machine's names and addresses added, so that a
// redirection to this machine does not pass a proxy either.
void KeepLoopbackOffProxies(CURL* easy, const std::string& url);

// Whether a transfer to url set up by KeepLoopbackOffProxies goes through a
// proxy of the environment, read as libcurl reads it ("http_proxy" for HTTP;
// "https_proxy" or "HTTPS_PROXY", then "all_proxy" or "ALL_PROXY"; the hosts
// of "no_proxy" and of this machine excepted). False when url cannot be read.
bool TransferUsesProxy(const std::string& url);

} // namespace tw
