#pragma once
// The files a project document is made of, named here and nowhere else for
// every kind: its own file, known by its extension, and the files beside it
// under the same name that belong to it (a text's side file, a chat's side
// file and embedding, the side file a save cut short left pending). Making,
// importing, copying to the archive, shredding, finding, exporting and
// recovering a document all take its files from this table (a rename and a
// move to the Bin change only its record), so that a file added to a kind
// travels with it everywhere.
// No windows; any thread.
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/UnreadFiles.h"

namespace tw {

// What a file beside a document holds.
enum class Companion {
    SideFile,          // ".meta": the title, the tags and the settings
    PendingSideFile,   // ".meta-new": the side file of a save cut short, until the next opening decides
    Embedding,         // ".emb1": a chat's embedding blocks
};

// Where a document's own title is stored in its files.
enum class TitleIn {
    SideFile,   // the side file's title field
    Header,     // the string after the leading int32 of the document's own file
    Nowhere,    // not stored
};

// What an export of a document writes.
enum class ExportWrites {
    Document,      // a copy of the document's own file
    Transcript,    // the text alone, without any file beside it (a chat)
};

struct CompanionFile {
    Companion role;
    QString suffix;   // takes the place of the document's extension
    bool exported;    // written beside an export of the document
    bool recovered;   // kept in a recovery copy and written back from it
};

struct DocumentKindFiles {
    QString extension;     // "txt", without the dot: the document's own file
    int kind;              // the kind of the project item it is imported or found as
    QString folder;        // the project subfolder its kind is kept in
    TitleIn title;
    QString foundTitle;    // title of one found without a stored title ("": its file name)
    ExportWrites exports;
    std::vector<CompanionFile> companions;

    const CompanionFile* Find(Companion role) const;
};

// Every kind of document file, in the order the archive is searched for files
// no record names.
const std::vector<DocumentKindFiles>& documentKinds();
// The row of the file's extension (letter case ignored); null for a file of no kind.
const DocumentKindFiles* documentKindOf(const QString& path);
// The path of a file beside path: its extension (after the last dot of the
// file's name) replaced by the companion's suffix. Known for every role,
// whether or not the document's kind has that file.
QString companionPath(const QString& documentPath, Companion role);
// The suffix of a companion: ".meta".
QString companionSuffix(Companion role);
// Every file beside the document that belongs to it by its kind, there or not, in table order.
QStringList companionPaths(const QString& documentPath);
// Those an export of the document writes beside it.
QStringList exportedCompanionPaths(const QString& documentPath);
// The suffix of each companion of any kind, once each: a number whose file of
// any of them is left is taken.
QStringList companionSuffixes();
// The file that holds the document's title as its kind stores it (its side
// file or its own file); "" for a kind that stores none.
QString titleFilePath(const QString& documentPath);
// The title the document's files store, read as its kind stores it ("" when
// they store none). A file that is there and could not be read gives "" with
// *unread set: the title is not known, and what a caller shows in its place is
// a stand-in (see ReadArchiveTitle).
QString storedTitle(const QString& documentPath, bool* unread = nullptr, QString* reason = nullptr,
                    ReadFailure failure = ReadFailure::Notice);

// Copies a document's file and each file beside it that is there to `to` and
// beside it (the companions first and the document's own file last, so that
// a copy cut short is never found as a document without the files beside it).
// Each file goes through a temporary file and a rename. On failure what was
// copied is removed again, *failedFile names the file that failed and
// *readFailed says whether it was its read (else the write of its copy).
bool copyDocumentFiles(const QString& from, const QString& to, QString* error, QString* failedFile = nullptr,
                       bool* readFailed = nullptr);

} // namespace tw
