// Opens libwebp on the first WebP picture read (WebPDecoder.h). Linked, it
// would be mapped and searched at every symbol look-up of every start,
// although few writers ever add a WebP picture.
#include "imaging/WebPDecoder.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace tw::imaging {

namespace {

const char* g_libraryFile = "libwebp.so.7";
std::mutex g_problemLock;
QString g_problem;   // set once when the library could not be used

template <class F>
bool resolve(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

const WebPDecoder* webpDecoder()
{
    static WebPDecoder functions {};
    static const WebPDecoder* decoder = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        if (void* lib = dlopen(g_libraryFile, RTLD_NOW | RTLD_LOCAL)) {
            // The library stays loaded for the life of the program.
            if (resolve(lib, "WebPGetInfo", functions.getInfo) && resolve(lib, "WebPDecodeRGBInto", functions.decodeRGBInto)) {
                decoder = &functions;
                return;
            }
            error = std::string(g_libraryFile) + " lacks functions this program uses";
        } else {
            const char* why = dlerror();
            error = why ? why : std::string(g_libraryFile) + ": cannot open shared object file";
        }
        const QString problem = QStringLiteral("The WebP decoder could not be opened (%1). No WebP picture can be read.")
                                    .arg(QString::fromStdString(error));
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        const std::lock_guard<std::mutex> lock(g_problemLock);
        g_problem = problem;
    });
    return decoder;
}

QString WebPProblem()
{
    const std::lock_guard<std::mutex> lock(g_problemLock);
    return g_problem;
}

void SetWebPLibraryForTests(const char* file)
{
    g_libraryFile = file;
}

} // namespace tw::imaging
