// Reads arbitrary bytes as the "last.num" counter of a project's subfolder,
// as a new document takes its number from it. Whatever the counter holds,
// the name handed out is one no file of the folder has (in any letter case,
// side files included), its number is at least 1 and is what the counter
// holds afterwards. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FuzzFiles.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"
#include "project/ProjectFolder.h"

namespace {

std::string counter(int32_t value)
{
    tw::ArchiveWriter ar;
    ar.writeI32(value);
    return ar.take();
}

// A project folder made once, whose "Texts" holds numbers taken in several
// ways: a text, a side file left without its text, another letter case, and
// the last number there is.
const ProjectFolder& project()
{
    static QTemporaryDir dir;
    static const ProjectFolder folder = [] {
        ProjectFolder f(dir.path(), QStringLiteral("Mill"));
        const QString texts = f.GetFilePath(QStringLiteral("Texts"), QString());
        for (const char* name : {"Text00001.txt", "Text00002.meta", "text00003.TXT", "Text00005.emb1",
                                 "Text2147483647.txt"})
            writeFile(texts + QLatin1String(name), "x");
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ProjectFolder& folder = project();
    const QString texts = folder.GetFilePath(QStringLiteral("Texts"), QString());
    if (texts.isEmpty() || !writeFile(texts + QStringLiteral("last.num"),
                                      std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    if (folder.ReadCounter(QStringLiteral("Texts")) < 1)
        __builtin_trap();
    const QString path = folder.GetNewNumberedFilePath(QStringLiteral("Texts"), QStringLiteral("Text.txt"));
    const QString name = QFileInfo(path).fileName();
    if (!path.startsWith(texts) || !name.startsWith(QStringLiteral("Text")) || !name.endsWith(QStringLiteral(".txt")))
        __builtin_trap();
    bool ok = false;
    const int number = name.mid(4, name.size() - 8).toInt(&ok);
    if (!ok || number < 1 || folder.ReadCounter(QStringLiteral("Texts")) != number)
        __builtin_trap();
    const QString stem = name.left(name.size() - 4).toLower();
    for (const QString& there : QDir(texts).entryList(QDir::Files))
        if (there.toLower() == stem + QStringLiteral(".txt") || there.toLower().startsWith(stem + u'.'))
            __builtin_trap();
    return 0;
}

// Counters as the project writes them: the first number, one whose next
// numbers are taken, and the last number there is.
std::vector<std::string> twFuzzSeeds()
{
    return {counter(1), counter(2), counter(2147483647)};
}
