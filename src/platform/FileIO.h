#pragma once
// Whole-file reading and atomic saving. Every save of the program goes through
// saveFileAtomic: the bytes are written to a temporary file in the same folder
// and renamed over the target only when everything was written, so a failed
// save leaves the old file whole.
#include <string>
#include <string_view>

#include <QString>

namespace tw {

// Reads the whole file into out. On failure returns false and, when error is
// given, a short reason (the system's own message).
bool readWholeFile(const QString& path, std::string& out, QString* error = nullptr);
// Reads at most maxBytes; a larger file fails with "file too large".
bool readWholeFile(const QString& path, std::string& out, qint64 maxBytes, QString* error);

// Writes data to path through a temporary file and an atomic rename.
bool saveFileAtomic(const QString& path, std::string_view data, QString* error = nullptr);

} // namespace tw
