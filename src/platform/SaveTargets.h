#pragma once
// A save that writes more than one file (a document and its side files, a
// project and its text order) checks them all before it writes any, so that a
// file that cannot be replaced never leaves the others half saved.
#include <QStringList>

namespace tw {

// True when every path may be replaced; else false and *error names the first
// that may not (a read-only file, a folder in its place). Any thread.
bool checkSaveTargets(const QStringList& paths, QString* error);

} // namespace tw
