// Reads arbitrary bytes as a chat's two side files, the ".meta" (settings,
// smart tags, model list) and the ".emb1" (the embedding), as the chat view
// opens the chat: both go through the read that keeps a damaged side file
// aside. Nothing may crash or allocate what the bytes do not back, and no
// byte of the writer's is lost: each side file is either where it was as it
// was, or kept aside under a name of its own with the same bytes.
//
// The input is a 2-byte little-endian length of the ".meta" bytes, then
// those bytes, then the ".emb1" bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ai/AiDoc.h"
#include "ai/AiView.h"
#include "ai/ChatBlocks.h"
#include "FuzzFiles.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

namespace {

struct Folder {
    QTemporaryDir dir;
    QString chat;
};

// The application, the settings and key files (never the writer's own) and
// a short chat, made once.
const Folder& folder()
{
    static Folder f;
    static const bool made = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        tw::Settings::setFile(f.dir.filePath(QStringLiteral("Writer.ini")));
        tw::setSecretKeyFile(f.dir.filePath(QStringLiteral("Writer.key")));
        tw::ui::Hooks h;
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDOK); };
        tw::ui::setHooks(h);
        QDir().mkpath(f.dir.filePath(QStringLiteral("chats")));
        f.chat = f.dir.filePath(QStringLiteral("chats/c.chat"));
        return writeFile(f.chat, "[###User:]Hello\n[###Assistant:]Hi.\n");
    }();
    if (!made)
        __builtin_trap();
    return f;
}

// The side file's bytes are where they were, or in the one file kept aside
// for it (which is then removed, so that the next input starts afresh).
void checkKept(const QString& path, const std::string& bytes)
{
    const QFileInfo info(path);
    const QStringList aside = info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    if (QFile::exists(path)) {
        if (!aside.isEmpty() || readFile(path) != bytes)
            __builtin_trap();
        return;
    }
    if (aside.size() != 1 || readFile(info.dir().filePath(aside.front())) != bytes)
        __builtin_trap();
    QFile::remove(info.dir().filePath(aside.front()));
}

std::string lengthPrefix(size_t n)
{
    return {char(n & 0xFF), char((n >> 8) & 0xFF)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Folder& f = folder();
    if (size < 2)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t metaSize = std::min(bytes.size(), size_t(data[0]) | size_t(data[1]) << 8);
    const std::string meta = bytes.substr(0, metaSize), embedding = bytes.substr(metaSize);
    const QString metaPath = tw::CAiDoc::MetaPath(f.chat), embeddingPath = tw::CAiDoc::EmbeddingPath(f.chat);
    if (!writeFile(metaPath, meta) || !writeFile(embeddingPath, embedding))
        return 0;
    {
        tw::CAiView view;   // it saves nothing as it goes
        view.OpenDocument(f.chat);
    }
    checkKept(metaPath, meta);
    checkKept(embeddingPath, embedding);
    return 0;
}

// Side files as the chat writes them: settings with a model list, and an
// embedding of two blocks.
std::vector<std::string> twFuzzSeeds()
{
    folder();
    tw::CAiDoc doc;
    doc.m_ApiUrl = QStringLiteral("http://127.0.0.1:8080/v1");
    doc.m_Model = QStringLiteral("small");
    doc.m_ModelList = {QStringLiteral("small"), QStringLiteral("large")};
    const std::string meta = doc.MetaBytes();
    std::vector<tw::ChatBlock> blocks(2);
    blocks[0].text = QStringLiteral("The harbour at night.");
    blocks[1].text = QStringLiteral("Gulls over the wall.");
    tw::ArchiveWriter ar;
    tw::SerializeChatBlocks(ar, blocks);
    const std::string embedding = ar.take();
    return {lengthPrefix(meta.size()) + meta + embedding, lengthPrefix(0) + embedding, lengthPrefix(meta.size()) + meta};
}
