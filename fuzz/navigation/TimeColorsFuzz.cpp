// Reads arbitrary bytes as the user's "timecolors.clr" palette the way the
// smart tag and smart link dialogs do: a damaged file must give the default
// swatches or what could be read, never a crash, a read past the end or a
// huge allocation; what was read is written back and read again.
#include <cstddef>
#include <cstdint>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "core/UserDiffData.h"
#include "FuzzSeeds.h"
#include "items/TraitsItemList.h"
#include "navigation/SmartTagRules.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"

namespace {

QTemporaryDir& setUp()
{
    static QTemporaryDir* dir = nullptr;
    if (dir)
        return *dir;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    tw::ui::Hooks h;
    h.messageBox = [](const tw::ui::MessageBoxRequest&) { return tw::ui::IDOK; };
    tw::ui::setHooks(h);
    dir = new QTemporaryDir;
    CUserDiffData::SetDocumentsRootForTesting(dir->filePath("docs"));
    CUserDiffData::SetProgramFolderForTesting(dir->filePath("program"));
    return *dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir& dir = setUp();
    const QString path = dir.filePath("docs/Tamblewick/Settings/timecolors.clr");
    CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Settings")).CreateUserFolder();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TraitsItemList palette;
    LoadTimeColors(palette, kPaletteColors5, 5);
    if (palette.GetSize() > 0 && size > 0) {
        palette.modified = 1;
        SaveTimeColors(palette);
        TraitsItemList again;
        LoadTimeColors(again, kPaletteColors5, 5);
    }
    QFile::remove(path);
    return 0;
}

// "timecolors.clr" as the dialogs save it: colour swatches, their colour also their kind.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    for (int count : {5, 14}) {
        TraitsItemList palette;
        for (int i = 0; i < count; ++i) {
            const uint32_t c = count == 5 ? kPaletteColors5[i] : kPaletteColors14[i];
            palette.AddColorSwatch(c, int(c));
        }
        palette.AddColorSwatch(0xFFFFFF, 0xFFFFFF);
        tw::ArchiveWriter w;
        palette.Write(w);
        seeds.push_back(w.take());
    }
    return seeds;
}
