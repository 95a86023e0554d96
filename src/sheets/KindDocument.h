#pragma once
// The document of the sheet, board and story kinds (wordsheet, image board,
// character, place, plot board, timeline): one record stored as the whole
// file, the project item's title and colour tag, silent saving, and export of
// a copy. Each kind derives from it with its record. No windows: the view
// asks the questions and shows the reports.
//
// Files are written through a temporary file and an atomic rename; a failed
// save is reported and leaves the document modified.
#include <cstdint>

#include <QString>
#include <QStringList>

#include "platform/UnreadFiles.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }

class KindDocument {
public:
    virtual ~KindDocument();

    // --- the kind --------------------------------------------------------------
    // The first int32 of the kind's files.
    virtual int32_t FileMagic() const = 0;
    virtual int ProjectKind() const = 0;
    // "*.xbl", "Export XBL", "Z-Avavo Wordsheet (*.xbl)|*.xbl||" and the like.
    virtual QString DefaultExtensionText() const = 0;
    virtual QString ExportDialogTitle() const = 0;
    virtual QString ExportFilter() const = 0;

    // --- the record --------------------------------------------------------------
    // Stores the whole file (clears the record's modified state).
    virtual void StoreRecord(tw::ArchiveWriter& ar) = 0;
    // Loads the whole file; throws tw::ArchiveError for a damaged body.
    virtual void LoadRecord(tw::ArchiveReader& ar) = 0;
    virtual bool IsModified() const = 0;
    // A note naming each picture the record holds as a placeholder (damaged,
    // or past the file's budget: kept as it is in the file); none for kinds
    // without pictures. The view says them once the file is open.
    virtual QStringList PlaceholderNotes() const { return {}; }
    // Marks the record modified again (after a save that failed, or an export).
    virtual void SetModifiedFlag() = 0;
    // The record counts as saved: its changes were kept elsewhere or given up
    // (closing a read-only file). Nothing is written.
    virtual void ClearModifiedFlag() = 0;

    // --- opening and saving ---------------------------------------------------------
    // Reads the file at path. A new file (magic 0, or no bytes) opens empty; a
    // file of another kind or a damaged one is refused with the reason in
    // *error ("File is corrupted: " and the path) and nothing is changed on disk.
    // On success takes the path and asks the host for the project item.
    bool OnOpenDocument(const QString& path, QString* error);
    // The same with the record of a recovery copy (at copyPath) for the
    // document at path, whose file is not read.
    bool OnOpenRecoveryCopy(const QString& path, const QString& copyPath, QString* error);
    // Stores the record at path; with replace the path becomes the document's.
    bool DoSave(const QString& path, bool replace, QString* error);
    // "Save": writes the document's file, also when the file was deleted
    // meanwhile. True without a path (nothing to write to).
    bool DoFileSave(QString* error);
    // Writes a copy to path; the document's path, title and modified state stay.
    bool ExportCopy(const QString& path, QString* error);
    // The file name an export suggests: the title cut before ":", "/" or "\",
    // then to 256 characters.
    static QString SuggestedExportName(const QString& title);

    QString PathName() const { return m_strPathName; }
    void SetPathName(const QString& path) { m_strPathName = path; }
    // The document's title (the tab's text before shortening).
    QString m_strTitle;

    // From the project item when the file was opened.
    int m_nItemKind = 0;
    QString m_strItemTitle;
    int m_nItemMarker = 0;
    int m_nItemColorTag = 0;

private:
    // Takes the path and asks the host for its project item.
    void TakePath(const QString& path);

    QString m_strPathName;
    tw::WholeFileHold m_hold;   // the file whose record the document holds
};
