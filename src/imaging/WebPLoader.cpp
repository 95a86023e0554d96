// Opens libwebp on the first WebP picture read (WebPDecoder.h). Linked, it
// would be mapped and searched at every symbol look-up of every start,
// although few writers ever add a WebP picture.
#include "imaging/WebPDecoder.h"

#include <cstdio>
#include <mutex>

#include "platform/LibraryLoader.h"

namespace tw::imaging {

namespace {

const char* g_libraryFile = "libwebp.so.7";
std::mutex g_problemLock;
QString g_problem;   // set once when the library could not be used

} // namespace

const WebPDecoder* webpDecoder()
{
    static WebPDecoder functions {};
    static const WebPDecoder* decoder = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        LibraryLoader lib(g_libraryFile, "the WebP library");
        if (lib.resolve("WebPGetInfo", functions.getInfo) && lib.resolve("WebPDecodeRGBInto", functions.decodeRGBInto)) {
            decoder = &functions;
            return;
        }
        const QString problem = QStringLiteral("The WebP decoder could not be opened: %1. No WebP picture can be read.")
                                    .arg(QString::fromStdString(lib.problem()));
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
