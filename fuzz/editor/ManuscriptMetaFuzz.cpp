// Reads arbitrary bytes as a manuscript's ".meta" side file: every failure must
// be an archive error, never a crash or an allocation the bytes do not back.
// A file that reads whole is written back and must read again the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "editor/CQuorvelWriterDoc.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
