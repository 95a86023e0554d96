/*
 * Reads and writes the prompt template list in its binary archive form and holds the program's one
 * copy of it. The two SerializeGlobalTemplates functions mirror each other field by field, so a
 * change to one has to be made in the other or existing files stop reading. Loading parses into a
 * list of its own and hands it over once the whole parse has worked; saving tries that same loader
 * on the file it is about to replace. The program's list is a static vector which its
 * GlobalListFile fills through LoadGlobalTemplates.
 */
#include "ai/AiGlobalTemplate.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "core/UserDiffData.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"

namespace tw {

namespace {

// A template holds at least its three lengths, its block count and its end
// byte; a block its tag, its length and its end byte.
constexpr uint64_t kMinTemplateBytes = 4 * 4 + 1;
constexpr uint64_t kMinBlockBytes = 1 + 4 + 1;
// Larger files are not ours; reading them whole would only waste memory.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

void writeString8(ArchiveWriter& a, const std::string& s)
{
    // The prefix and the bytes share one cap, so the length written matches what follows even for
    // an oversized string.
    a.writeI32(static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX)));
    a.writeBytes(s.data(), std::min<size_t>(s.size(), INT32_MAX));
}

std::string readString8(ArchiveReader& a)
{
    const int32_t n = a.readI32();
    // Zero and negative lengths both read as an empty string, and nothing more is consumed.
    if (n <= 0)
        return {};
    return a.readBytes(static_cast<size_t>(n));   // throws when fewer bytes remain
}

int32_t readCount(ArchiveReader& a, uint64_t minBytesEach)
{
    const int32_t n = a.readI32();
    if (n < 0)
        throw ArchiveError("negative count");
    // Checked before the caller resizes its vector: at 17 bytes a template, a count of 1000 needs
    // at least 17000 bytes still to come, so a damaged count cannot cause a huge allocation.
    a.checkCount(static_cast<uint64_t>(n), minBytesEach);
    return n;
}

void writeBlock(ArchiveWriter& a, const AiTemplateBlock& b)
{
    a.writeU8(b.tag);
    const auto n = static_cast<int32_t>(std::min<qsizetype>(b.text.size(), INT32_MAX));
    a.writeI32(n);
    // The units go out one by one without conversion, so even a lone surrogate is kept.
    for (int32_t i = 0; i < n; ++i)
        a.writeU16(b.text.at(i).unicode());
    a.writeU8(0);
}

void readBlock(ArchiveReader& a, AiTemplateBlock& b)
{
    b.tag = a.readU8();
    const int32_t n = a.readI32();
    if (n < 0)
        throw ArchiveError("negative text length");
    // Widened before doubling, because 1500000000 units are 3000000000 bytes, more than an int32
    // holds. It comes before the resize for the same reason as the check in readCount.
    a.need(uint64_t(n) * 2);
    b.text.resize(n);
    char16_t* out = reinterpret_cast<char16_t*>(b.text.data());
    for (int32_t i = 0; i < n; ++i)
        out[i] = a.readU16();
    a.readU8();
}

} // namespace

void SerializeGlobalTemplates(ArchiveWriter& archive, const std::vector<AiGlobalTemplate>& list)
{
    archive.writeI32(static_cast<int32_t>(list.size()));
    for (const AiGlobalTemplate& t : list) {
        writeString8(archive, t.name);
        writeString8(archive, t.group);
        writeString8(archive, t.description);
        archive.writeI32(static_cast<int32_t>(t.blocks.size()));
        for (const AiTemplateBlock& b : t.blocks)
            writeBlock(archive, b);
        archive.writeU8(0);
    }
}

void SerializeGlobalTemplates(ArchiveReader& archive, std::vector<AiGlobalTemplate>& list)
{
    list.clear();
    list.resize(readCount(archive, kMinTemplateBytes));
    for (AiGlobalTemplate& t : list) {
        t.name = readString8(archive);
        t.group = readString8(archive);
        t.description = readString8(archive);
        t.blocks.resize(readCount(archive, kMinBlockBytes));
        for (AiTemplateBlock& b : t.blocks)
            readBlock(archive, b);
        archive.readU8();
    }
}

bool SaveGlobalTemplates(const std::vector<AiGlobalTemplate>& list, const QString& path, QString* error,
                         QString* keptAside)
{
    // The probe loads into a throwaway list, so testing the old file leaves the list being saved
    // alone.
    const auto readable = [](const QString& p) {
        std::vector<AiGlobalTemplate> read;
        return LoadGlobalTemplates(read, p);
    };
    if (!KeepUnreadableFileAside(path, readable, keptAside, error))
        return false;
    ArchiveWriter w;
    SerializeGlobalTemplates(w, list);
    return saveFileAtomic(path, w.data(), error);
}

bool LoadGlobalTemplates(std::vector<AiGlobalTemplate>& list, const QString& path)
{
    std::string bytes;
    QString error;
    if (!readWholeFile(path, bytes, kMaxFileBytes, &error)) {
        // The two failures are told apart by the wording of readWholeFile's message, so this test
        // depends on it.
        if (error.contains(QStringLiteral("too large")))
            list.clear();   // it opened, but it is no list of ours
        return false;
    }
    try {
        ArchiveReader r(bytes);
        // A throw halfway leaves the list being read partly filled, so that happens to a local
        // one.
        std::vector<AiGlobalTemplate> read;
        SerializeGlobalTemplates(r, read);
        list = std::move(read);
        return true;
    } catch (const ArchiveError&) {
    } catch (const std::bad_alloc&) {
    }
    list.clear();
    return false;
}

void AddOrReplaceGlobalTemplate(std::vector<AiGlobalTemplate>& list, const AiGlobalTemplate& tpl)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const AiGlobalTemplate& t) { return t.name == tpl.name; });
    if (it == list.end()) {
        list.push_back(tpl);
        return;
    }
    // tpl may be an element of this very list; then there is nothing to copy.
    if (&*it != &tpl)
        *it = tpl;
}

namespace {

std::vector<AiGlobalTemplate>& templates()
{
    static std::vector<AiGlobalTemplate> list;
    return list;
}

// Lives as long as the program: its claim is let go of with the claims.
GlobalListFile& globalTemplatesFile()
{
    // The loader works directly on the shared vector: a file that parses replaces it, a damaged
    // one empties it.
    static auto* file = new GlobalListFile(QStringLiteral("GlobalTemplate.tpl"),
                                           [](const QString& path) { return LoadGlobalTemplates(templates(), path); });
    return *file;
}

} // namespace

std::vector<AiGlobalTemplate>& GlobalTemplates()
{
    globalTemplatesFile().ReadFirst();
    return templates();
}

bool LoadGlobalTemplatesFile(const QString& path)
{
    return globalTemplatesFile().Load(path);
}

bool ReadGlobalTemplatesAgain(QString* error)
{
    return globalTemplatesFile().ReadAgain(error);
}

void ForgetGlobalTemplatesForTesting()
{
    globalTemplatesFile().Forget([] { templates().clear(); });
}

std::vector<std::string> ShippedTemplateNames()
{
    const QString folder = CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("AISettings")).GetFactoryFolder();
    const QString path = QDir(folder).filePath(QStringLiteral("GlobalTemplate.tpl"));
    // A separate list, so the program's own stays untouched. The names are returned in their
    // stored 8-bit form, and a missing folder or unreadable file gives none.
    std::vector<AiGlobalTemplate> shipped;
    if (folder.isEmpty() || !QFileInfo(path).isFile() || !LoadGlobalTemplates(shipped, path))
        return {};
    std::vector<std::string> names;
    for (const AiGlobalTemplate& t : shipped)
        names.push_back(t.name);
    return names;
}

} // namespace tw
