#pragma once
// Document kinds by extension and the small file writers and readers that the
// project's item operations share.
#include <string>
#include <string_view>

#include <QString>

#include "platform/UnreadFiles.h"

// Kind codes of project items.
enum ProjectKind : int {
    KIND_TEXT = 2, KIND_IMAGE_BOARD = 3, KIND_OPTIONS = 4, KIND_SNAPSHOT = 5, KIND_CHARACTER = 6,
    KIND_NOTE = 7, KIND_TIMELINE = 8, KIND_BIN = 9, KIND_IMPORTED = 10, KIND_SETTING = 12,
    KIND_USER_FOLDER = 14, KIND_WORDSHEET = 15, KIND_PLOT_BOARD = 16, KIND_AI_CHAT = 17, KIND_PROJECT = 100,
};

int GetDocumentKindFromPath(const QString& path);
QString GetExtensionForKind(int kind);

// Writes the bytes through a temporary file and a rename. On failure shows
// "Cannot create <path> file:" with the reason and returns false; the old
// file is kept.
bool WriteTextFile(const QString& path, const std::string& bytes);
// Writes the empty document file (four zero bytes). No message.
bool CreateArchiveFile(const QString& path);
// The string stored after the leading int32 of an archive file (a character's
// or place's name, a side file's title); "" when the file is not there, holds
// none or is damaged. A file that is there and could not be read (an I/O
// error) gives "" with *unread set: its title is not known, and whatever a
// caller shows in its place is a stand-in, never the writer's title. The read
// claims such a file as unread and says so, unless failure is CallerSays (see
// UnreadFiles.h); *reason says why.
QString ReadArchiveTitle(const QString& path, bool* unread = nullptr, QString* reason = nullptr,
                         tw::ReadFailure failure = tw::ReadFailure::Notice);
// The same from the bytes of such a file.
QString ArchiveTitleOf(std::string_view bytes);
// The path with its extension replaced by ".meta".
QString SideFilePath(const QString& path);
// Copies a file through a temporary file and a rename; false (with the
// reason) when it could not be read or written.
// readFailed, when given, says which side failed: the read of from, or the
// write of to.
// copied, when given, receives the bytes written.
bool CopyFileAtomic(const QString& from, const QString& to, QString* error = nullptr, bool* readFailed = nullptr,
                    std::string* copied = nullptr);
