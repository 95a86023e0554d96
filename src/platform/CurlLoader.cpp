// libcurl, loaded on its first use instead of at start.
//
// libcurl brings in some thirty libraries (TLS, Kerberos, LDAP, SSH...) whose
// loading and set-up cost every start of the program about ten milliseconds,
// although only the AI chat and the web look-ups ever make a transfer. The
// program links this file instead of libcurl: each curl function used here
// opens "libcurl.so.4" on the first call (any thread; once) and calls the
// function of that name in it. When the library cannot be opened, the calls
// fail as libcurl's own do when it cannot start: no handle, CURLE_FAILED_INIT,
// and an error text that says why.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include "platform/CurlLoader.h"

#include <cstdarg>
#include <string>

#include "platform/LibraryLoader.h"

namespace {

struct Api {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd*, unsigned int, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
    const char* (*multi_strerror)(CURLMcode);
    struct curl_slist* (*slist_append)(struct curl_slist*, const char*);
    void (*slist_free_all)(struct curl_slist*);
    CURLU* (*url)();
    void (*url_cleanup)(CURLU*);
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
    void (*free)(void*);
};

bool resolveAll(tw::LibraryLoader& lib, Api& a)
{
    return lib.resolve("curl_global_init", a.global_init) && lib.resolve("curl_easy_init", a.easy_init)
           && lib.resolve("curl_easy_setopt", a.easy_setopt) && lib.resolve("curl_easy_perform", a.easy_perform)
           && lib.resolve("curl_easy_cleanup", a.easy_cleanup) && lib.resolve("curl_easy_getinfo", a.easy_getinfo)
           && lib.resolve("curl_easy_strerror", a.easy_strerror) && lib.resolve("curl_multi_init", a.multi_init)
           && lib.resolve("curl_multi_add_handle", a.multi_add_handle)
           && lib.resolve("curl_multi_remove_handle", a.multi_remove_handle)
           && lib.resolve("curl_multi_perform", a.multi_perform) && lib.resolve("curl_multi_poll", a.multi_poll)
           && lib.resolve("curl_multi_info_read", a.multi_info_read)
           && lib.resolve("curl_multi_cleanup", a.multi_cleanup)
           && lib.resolve("curl_multi_strerror", a.multi_strerror)
           && lib.resolve("curl_slist_append", a.slist_append) && lib.resolve("curl_slist_free_all", a.slist_free_all)
           && lib.resolve("curl_url", a.url) && lib.resolve("curl_url_cleanup", a.url_cleanup)
           && lib.resolve("curl_url_set", a.url_set) && lib.resolve("curl_url_get", a.url_get)
           && lib.resolve("curl_free", a.free);
}

constinit tw::LazyLibrary<Api> g_library("libcurl.so.4", "the network library", resolveAll);

// The library's functions, or null when it cannot be opened.
const Api* api()
{
    return g_library.api();
}

} // namespace

namespace tw {

std::string CurlProblem()
{
    return g_library.problem();
}

void SetCurlLibraryForTests(const char* file)
{
    g_library.setFileForTests(file);
}

} // namespace tw

extern "C" {

CURLcode curl_global_init(long flags)
{
    const Api* a = api();
    return a ? a->global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void)
{
    const Api* a = api();
    return a ? a->easy_init() : nullptr;
}

// One argument follows the option; its type comes from the option's range, as
// libcurl reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    const Api* a = api();
    if (!a)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = a->easy_setopt(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = a->easy_setopt(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = a->easy_setopt(handle, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = a->easy_setopt(handle, option, va_arg(args, curl_off_t));
    else
        result = a->easy_setopt(handle, option, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLcode curl_easy_perform(CURL* handle)
{
    const Api* a = api();
    return a ? a->easy_perform(handle) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* handle)
{
    if (const Api* a = api())
        a->easy_cleanup(handle);
}

// Every kind of information is given a pointer to store it in.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    const Api* a = api();
    if (!a)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* where = va_arg(args, void*);
    va_end(args);
    return a->easy_getinfo(handle, info, where);
}

const char* curl_easy_strerror(CURLcode code)
{
    const Api* a = api();
    return a ? a->easy_strerror(code) : g_library.problem().c_str();
}

CURLM* curl_multi_init(void)
{
    const Api* a = api();
    return a ? a->multi_init() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy)
{
    const Api* a = api();
    return a ? a->multi_add_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy)
{
    const Api* a = api();
    return a ? a->multi_remove_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    const Api* a = api();
    return a ? a->multi_perform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd* extra, unsigned int count, int timeoutMs, int* ready)
{
    const Api* a = api();
    return a ? a->multi_poll(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    const Api* a = api();
    return a ? a->multi_info_read(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    const Api* a = api();
    return a ? a->multi_cleanup(multi) : CURLM_INTERNAL_ERROR;
}

const char* curl_multi_strerror(CURLMcode code)
{
    const Api* a = api();
    return a ? a->multi_strerror(code) : g_library.problem().c_str();
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text)
{
    const Api* a = api();
    return a ? a->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list)
{
    if (const Api* a = api())
        a->slist_free_all(list);
}

CURLU* curl_url(void)
{
    const Api* a = api();
    return a ? a->url() : nullptr;
}

void curl_url_cleanup(CURLU* url)
{
    if (const Api* a = api())
        a->url_cleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part, unsigned int flags)
{
    const Api* a = api();
    return a ? a->url_set(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart what, char** part, unsigned int flags)
{
    const Api* a = api();
    if (part)
        *part = nullptr;
    return a ? a->url_get(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_free(void* p)
{
    if (const Api* a = api())
        a->free(p);
}

} // extern "C"
