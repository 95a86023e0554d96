/*
 * Stores the export options as one block: five tag strings, ten int32 values, a counted list of
 * folder titles and a closing byte. The block carries no field names, so Write and Read must go
 * through the fields in the same order.
 */
#include "project/ExportSettings.h"

#include <QSet>

#include "platform/Archive.h"

void ExportSettings::Write(tw::ArchiveWriter& ar) const
{
    for (const QString* s : {&chapterNumberOpenTag, &chapterNumberCloseTag, &titleOpenTag, &titleCloseTag, &endTag})
        ar.writeString(*s);
    for (int32_t v : {plainText, allCapsTitle, breakLines, useChapterNumbering, useDocumentTitle,
                      emptyLinesBeforeTitle, emptyLinesAfterTitle, indentFirstLine, breakColumn, indentTitle})
        ar.writeI32(v);
    ar.writeI32(int32_t(folders.size()));
    for (const QString& f : folders)
        ar.writeString(f);
    ar.writeU8(0);
}

void ExportSettings::Read(tw::ArchiveReader& ar)
{
    for (QString* s : {&chapterNumberOpenTag, &chapterNumberCloseTag, &titleOpenTag, &titleCloseTag, &endTag})
        *s = ar.readString();
    for (int32_t* v : {&plainText, &allCapsTitle, &breakLines, &useChapterNumbering, &useDocumentTitle,
                       &emptyLinesBeforeTitle, &emptyLinesAfterTitle, &indentFirstLine, &breakColumn, &indentTitle})
        *v = ar.readI32();
    folders.clear();
    const int32_t n = ar.readI32();
    // A zero or negative count skips both this check and the loop, which leaves the list empty.
    if (n > 0)
        ar.checkCount(uint64_t(n), 1);
    QSet<QString> seen;
    // Repeats are still read, to keep the position right for the closing byte. The first of equal
    // titles keeps its place: A, B, A gives A, B.
    for (int32_t i = 0; i < n; ++i) {
        QString t = ar.readString();
        if (!seen.contains(t)) {
            seen.insert(t);
            folders.append(std::move(t));
        }
    }
    ar.readU8();
}
