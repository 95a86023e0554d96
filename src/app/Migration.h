#pragma once
// The one-time copy of the predecessor's per-user folder (Documents/KorrinWriter)
// into Documents/Tamblewick. Nothing in the old folder is changed. Symbolic
// links are not followed, so a copy never reaches outside the old folder.
#include <QString>
#include <QStringList>

namespace migration {

// Copies every file and folder below source into target. Copied files whose
// names end in "korrin" (case-sensitive) are appended to known, when given.
bool CopyProjectTree(const QString& source, const QString& target, QStringList* known);
// Copies the files (not the folders) of source into target.
bool CopyFolderFiles(const QString& source, const QString& target);
bool CopyFolderFilesExcept(const QString& source, const QString& target, const QString& excluded);

// Runs the chosen parts; documents is the user's Documents folder.
bool Migrate(const QString& documents, bool projects, bool dictionaries, bool otherFiles, bool assistants,
             QStringList* known);

} // namespace migration
