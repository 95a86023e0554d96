// Reads arbitrary bytes as a manuscript's ".meta" side file: every failure must
// be an archive error, never a crash or an allocation the bytes do not back.
// A file that reads whole is written back and must read again the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "editor/CQuorvelWriterDoc.h"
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
