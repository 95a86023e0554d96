#pragma once
// Where the language engine finds its shipped data files, and its random source.
#include <cstddef>
#include <string_view>

#include <QString>

namespace lang {
// The readable copy of a file of the "Dictionaries" data folder (user copy
// first, then the shipped one), or "" when there is none.
QString FindDictionaryFile(const QString& name);
// The per-user path to write a file of the "Dictionaries" data folder.
QString UserDictionaryPath(const QString& name);
} // namespace lang

namespace lang {
// The whole bytes of a file, mapped read-only from the system's file cache.
// Copying a large data file into fresh memory cost a fresh process more than
// parsing it. Every page is brought in from the disk when the file is read, so
// that a disk that cannot give one fails the read (the file is then claimed as
// unread, see platform/UnreadFiles.h) instead of faulting later; a system that
// cannot do that gets the file read into memory. The program replaces its data
// files by renaming a new file over the old one, which leaves a mapping of the
// old file whole.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();
    // False when the file cannot be opened or read whole.
    bool Read(const QString& path);
    std::string_view View() const { return {m_data, m_size}; }

private:
    void Clear();

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;
};

// Shows a failure message with an OK button. Files are also read on the
// language worker: from there the message is handed to the window thread and
// the worker does not wait for it.
void ReportError(const QString& text);
} // namespace lang
