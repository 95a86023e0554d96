// A chat's ".meta" side file from arbitrary bytes: every failure must be an
// ArchiveError, never a crash or a huge allocation; what was read writes back
// and reads again to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QTemporaryDir>

#include "ai/AiDoc.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"

namespace {

tw::CAiDoc& document()
{
    static QTemporaryDir dir;
    static bool once = [] {
        tw::Settings::setFile(dir.filePath(QStringLiteral("Writer.ini")));
        tw::setSecretKeyFile(dir.filePath(QStringLiteral("Writer.key")));
        return true;
    }();
    (void)once;
    static tw::CAiDoc doc;
    return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tw::CAiDoc& doc = document();
    doc.m_ApiUrl.clear();
    doc.m_ModelList.clear();
    tw::ArchiveReader in(reinterpret_cast<const char*>(data), size);
    try {
        doc.SerializeMeta(in);
    } catch (const tw::ArchiveError&) {
        return 0;
    }
    const QString url = doc.m_ApiUrl, model = doc.m_Model;
    const QStringList models = doc.m_ModelList;
    const int context = doc.m_ContextLength;
    const std::string bytes = doc.MetaBytes();
    tw::ArchiveReader again(bytes);
    doc.m_ApiUrl.clear();
    doc.SerializeMeta(again);
    if (doc.m_ApiUrl != url || doc.m_Model != model || doc.m_ModelList != models || doc.m_ContextLength != context)
        std::abort();
    return 0;
}

// ".meta" files as the chat document writes them.
std::vector<std::string> twFuzzSeeds()
{
    tw::CAiDoc& doc = document();
    std::vector<std::string> seeds{doc.MetaBytes()};
    doc.m_ApiUrl = QStringLiteral("https://api.example.org/v1/chat/completions");
    doc.m_Model = QStringLiteral("writer-small");
    doc.m_ModelList = QStringList{QStringLiteral("writer-small"), QStringLiteral("writer-large")};
    doc.m_ContextLength = 8192;
    seeds.push_back(doc.MetaBytes());
    // A key sealed under another key file: kept as it was stored.
    tw::ArchiveWriter sealedElsewhere;
    sealedElsewhere.writeI32(tw::CAiDoc::kMetaVersion);
    sealedElsewhere.writeString(QString());
    sealedElsewhere.writeI32(0);
    sealedElsewhere.writeString(QString());
    doc.m_Tags.Write(sealedElsewhere);
    sealedElsewhere.writeU8(0);
    sealedElsewhere.writeString(QString());
    sealedElsewhere.writeString(QString());
    sealedElsewhere.writeString(QStringLiteral("https://api.example.org"));
    sealedElsewhere.writeString(QStringLiteral("dpapi:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJyg="));
    sealedElsewhere.writeString(QStringLiteral("writer-small"));
    sealedElsewhere.writeI32(3);
    sealedElsewhere.writeI32(0);
    sealedElsewhere.writeI32(12);
    sealedElsewhere.writeU8(0);
    seeds.push_back(sealedElsewhere.take());
    doc.m_ApiUrl.clear();
    doc.m_ModelList.clear();
    return seeds;
}
