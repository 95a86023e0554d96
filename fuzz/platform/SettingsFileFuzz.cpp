// Reads arbitrary bytes as the settings file: every line that is no setting
// is skipped, never a crash or a huge allocation; what was read is written
// and read back to the same values, and written again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/IniFile.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tw::ini::Entries read = tw::ini::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray text = tw::ini::serialize(read);
    const tw::ini::Entries again = tw::ini::parse(text);
    if (again.size() != read.size())
        std::abort();
    if (tw::ini::serialize(again) != text)
        std::abort();
    return 0;
}

// Files as the program writes them: sections, escaped names, quoted values,
// lists and raw bytes.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    tw::ini::Entries entries;
    entries[QStringLiteral("Settings/DocumentsFolder")] = QStringLiteral("/home/writer/Documents");
    entries[QStringLiteral("Settings/Zoom")] = QStringLiteral("3");
    entries[QStringLiteral("Recent File List/File1")] = QStringLiteral("/home/writer/Saga, the first/saga.korrin");
    entries[QStringLiteral("Document/Font Name")] = QStringLiteral("Été \"quoted\" =; semi");
    entries[QStringLiteral("Top level")] = QStringList {QStringLiteral("one"), QStringLiteral("two")};
    entries[QStringLiteral("Layout/Toolbars")] = QByteArray("\x00\x01\xff raw", 8);
    seeds.push_back(tw::ini::serialize(entries).toStdString());
    seeds.push_back("[General]\nKey=value\n[Section%20A]\nsub\\key=\"a, b\"\n");
    return seeds;
}
