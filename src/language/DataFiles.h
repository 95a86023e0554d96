#pragma once
// Where the language engine finds its shipped data files, and its random source.
#include <QString>

namespace lang {
// The readable copy of a file of the "Dictionaries" data folder (user copy
// first, then the shipped one), or "" when there is none.
QString FindDictionaryFile(const QString& name);
// The per-user path to write a file of the "Dictionaries" data folder.
QString UserDictionaryPath(const QString& name);
} // namespace lang

namespace lang {
// Shows a failure message with an OK button. Files are also read on the
// language worker: from there the message is handed to the window thread and
// the worker does not wait for it.
void ReportError(const QString& text);
} // namespace lang
