// Opens the image engine's decoder module on first use (MagickCodec.h). It is
// looked for beside the program file (where the program's shipped folders are
// too), then where the build put it (test and benchmark programs run from
// other folders of the build).
#include "imaging/MagickCodec.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <QString>

#include "imaging/ImageFiles.h"
#include "imaging/WebPDecoder.h"

namespace tw::imaging {

namespace {

constexpr char kModuleName[] = "libtw_magick.so";

std::mutex g_problemLock;
QString g_problem;       // set once when the module could not be opened
std::string g_testModule;

std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string file(path, size_t(n));
    return file.substr(0, file.rfind('/'));
}

std::vector<std::string> modulePlaces()
{
    std::vector<std::string> places;
    if (!g_testModule.empty()) {
        places.push_back(g_testModule);
        return places;
    }
    std::string beside = programFolder();
    beside += '/';
    beside += kModuleName;
    places.push_back(std::move(beside));
#ifdef TW_MAGICK_MODULE
    const std::string built = TW_MAGICK_MODULE;
    if (built != places.front())
        places.push_back(built);
#endif
    return places;
}

} // namespace

const MagickCodec* magickCodec()
{
    static const MagickCodec* codec = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::vector<std::string> places = modulePlaces();
        std::string error;
        for (const std::string& path : places) {
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                const char* why = dlerror();
                // The first place is the one that counts (the program's own
                // folder); a later one that is missing too says nothing new.
                if (error.empty())
                    error = why ? why : path + ": cannot open shared object file";
                continue;
            }
            auto entry = reinterpret_cast<const MagickCodec* (*)(int)>(dlsym(module, "twMagickCodec"));
            codec = entry ? entry(kMagickCodecVersion) : nullptr;
            if (codec)
                return;   // kept open for the rest of the run
            error = path + " is not the picture decoder of this version of the program";
            dlclose(module);
        }
        const QString problem = QStringLiteral("The picture decoder could not be opened (%1). Only JPEG, PNG and WebP "
                                               "pictures can be read, and none written; install the program again "
                                               "with its %2.")
                                    .arg(QString::fromStdString(error), QString::fromLatin1(kModuleName));
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        const std::lock_guard<std::mutex> lock(g_problemLock);
        g_problem = problem;
    });
    return codec;
}

void SetDecoderModuleForTests(const std::string& path)
{
    g_testModule = path;
}

} // namespace tw::imaging

QString DecoderProblem()
{
    QString problem;
    {
        const std::lock_guard<std::mutex> lock(tw::imaging::g_problemLock);
        problem = tw::imaging::g_problem;
    }
    const QString webp = tw::imaging::WebPProblem();
    if (problem.isEmpty() || webp.isEmpty())
        return problem + webp;
    return problem + QLatin1Char('\n') + webp;
}
