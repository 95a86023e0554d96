// libsodium, loaded on its first use instead of at start.
//
// Only the protected secrets (Secrets.cpp) use it, and most starts open no
// secret before the window is on the screen; linked, the library would be
// mapped and searched at every symbol look-up of every start. The program
// links this file instead: each libsodium function used here opens
// "libsodium.so.23" on the first call (any thread; once) and calls the
// function of that name in it. When the library cannot be opened,
// sodium_init() fails as libsodium's own does when it cannot start (-1), so
// that no secret is sealed or opened, the sealing functions fail too, and the
// reason is said once on the error output.
#include <sodium.h>

#include "platform/SodiumLoader.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/LibraryLoader.h"

namespace {

struct Api {
    int (*init)();
    void (*memzero)(void*, size_t);
    void (*random)(void*, size_t);
    int (*seal)(unsigned char*, const unsigned char*, unsigned long long, const unsigned char*,
                const unsigned char*);
    int (*open)(unsigned char*, const unsigned char*, unsigned long long, const unsigned char*,
                const unsigned char*);
};

bool resolveAll(tw::LibraryLoader& lib, Api& a)
{
    return lib.resolve("sodium_init", a.init) && lib.resolve("sodium_memzero", a.memzero)
           && lib.resolve("randombytes_buf", a.random) && lib.resolve("crypto_secretbox_easy", a.seal)
           && lib.resolve("crypto_secretbox_open_easy", a.open);
}

constinit tw::LazyLibrary<Api> g_library("libsodium.so.23", "the security library", resolveAll);

// The library's functions, or null when it cannot be opened (said once).
const Api* api()
{
    const Api* a = g_library.api();
    static std::once_flag said;
    if (!a)
        std::call_once(said, [] {
            std::fprintf(stderr, "No secret can be stored or read: %s\n", g_library.problem().c_str());
        });
    return a;
}

} // namespace

namespace tw {

std::string SodiumProblem()
{
    return g_library.problem();
}

void SetSodiumLibraryForTests(const char* file)
{
    g_library.setFileForTests(file);
}

} // namespace tw

extern "C" {

int sodium_init(void)
{
    const Api* a = api();
    return a ? a->init() : -1;
}

// Wipes even without the library: a caller's buffer is cleared either way.
void sodium_memzero(void* const pnt, const size_t len)
{
    if (const Api* a = api())
        a->memzero(pnt, len);
    else
        explicit_bzero(pnt, len);
}

// libsodium's functions are called only once sodium_init() succeeded; without
// the library the buffer is left zeroed and the sealing calls fail.
void randombytes_buf(void* const buf, const size_t size)
{
    if (const Api* a = api())
        a->random(buf, size);
    else
        explicit_bzero(buf, size);
}

int crypto_secretbox_easy(unsigned char* c, const unsigned char* m, unsigned long long mlen, const unsigned char* n,
                          const unsigned char* k)
{
    const Api* a = api();
    return a ? a->seal(c, m, mlen, n, k) : -1;
}

int crypto_secretbox_open_easy(unsigned char* m, const unsigned char* c, unsigned long long clen,
                               const unsigned char* n, const unsigned char* k)
{
    const Api* a = api();
    return a ? a->open(m, c, clen, n, k) : -1;
}

} // extern "C"
