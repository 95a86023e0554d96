// Reads arbitrary bytes as a manuscript's ".meta" side file: every failure must
// be an archive error, never a crash or an allocation the bytes do not back.
// A file that reads whole is written back and must read again the same way.
// The same bytes as a file beside a text, opened as the document opens it: a
// damaged one is kept aside as it was, a whole one stays where it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "editor/CQuorvelWriterDoc.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir* dir = [] {
        tw::ui::Hooks h;
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDOK); };
        tw::ui::setHooks(h);
        return new QTemporaryDir;
    }();
    return *dir;
}

// The side file opened beside its text: kept where it is when it parses,
// else moved aside whole.
void openBesideAText(const uint8_t* data, size_t size, bool parses)
{
    QTemporaryDir& dir = folder();
    const QString meta = dir.filePath(QStringLiteral("Chapter.meta"));
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!tw::saveFileAtomic(meta, bytes))
        return;
    CQuorvelWriterDoc doc;
    doc.LoadMeta(dir.filePath(QStringLiteral("Chapter.txt")));
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("Chapter.meta.damaged-*")}, QDir::Files);
    std::string kept;
    if (parses) {
        if (!aside.isEmpty() || !tw::readWholeFile(meta, kept) || kept != bytes)
            std::abort();
    } else {
        if (QFile::exists(meta) || aside.size() != 1 || !tw::readWholeFile(dir.filePath(aside.front()), kept) ||
            kept != bytes)
            std::abort();
    }
    for (const QString& name : aside)
        QFile::remove(dir.filePath(name));
    QFile::remove(meta);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool parses = true;
    {
        CQuorvelWriterDoc probe;
        try {
            tw::ArchiveReader in(reinterpret_cast<const char*>(data), size);
            probe.SerializeMeta(in);
        } catch (const tw::ArchiveError&) {
            parses = false;
        }
    }
    openBesideAText(data, size, parses);

    CQuorvelWriterDoc doc;
    try {
        tw::ArchiveReader in(reinterpret_cast<const char*>(data), size);
        doc.SerializeMeta(in);
    } catch (const tw::ArchiveError&) {
        return 0;
    }
    tw::ArchiveWriter out;
    try {
        doc.SerializeMeta(out);
    } catch (const tw::ArchiveError&) {
        return 0;   // a picture that cannot be stored again
    }
    CQuorvelWriterDoc again;
    tw::ArchiveReader back(out.data());
    again.SerializeMeta(back);   // throws (and fails the run) when the written file does not read
    if (again.m_MarkerStarts != doc.m_MarkerStarts || again.m_BookmarkLines != doc.m_BookmarkLines ||
        again.m_WordCount != doc.m_WordCount || again.m_Tags.GetSize() != doc.m_Tags.GetSize())
        std::abort();
    return 0;
}

// Side files as the manuscript document writes them: markers, bookmarks,
// settings and tags, one tag with a picture.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    for (const bool full : {false, true}) {
        CQuorvelWriterDoc doc;
        doc.m_WordCount = full ? 1234 : 0;
        if (full) {
            doc.m_MarkerStarts = {10, 200};
            doc.m_MarkerEnds = {20, 260};
            doc.m_MarkerKinds = {1, 3};
            doc.m_BookmarkLines = {4, 40};
            doc.m_Zoom = 2;
            doc.m_CaretPos = 17;
            doc.m_Tags.AddItem(QStringLiteral("storm"), 0xC9F0F7, 0, 0, 2);
            CISImageEx picture;
            picture.Create(4, 3, 24);
            doc.m_Tags.AddImageItem(QStringLiteral("map"), 0xE1E1E1, 0, doc.m_Tags.images.Add(picture));
        }
        tw::ArchiveWriter w;
        doc.SerializeMeta(w);
        seeds.push_back(w.take());
    }
    return seeds;
}
