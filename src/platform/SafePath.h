#pragma once
// Names read from files (data-file names, folder and file names in a project)
// are single path components. These helpers refuse anything else and keep
// resolved paths inside their folder.
#include <QString>

namespace tw::paths {

// Turns "\" into "/".
QString fromStored(const QString& stored);
// True for a non-empty single component: no "/" or "\", not "." or "..",
// no drive prefix ("C:"), no NUL.
bool isSafeComponent(const QString& name);
// folder + "/" + name when name is a safe component, else an empty string.
QString childPath(const QString& folder, const QString& name);
// Joins a relative path of safe components (separators "/" or "\") below folder;
// empty when any component is unsafe or the result would leave the folder.
QString childPathMulti(const QString& folder, const QString& relative);
// True when path lies inside folder (after cleaning both, resolving symbolic links
// of what exists). The folder itself does not count as inside.
bool isInside(const QString& folder, const QString& path);
// The name of an existing entry of folder equal to name ignoring case (the exact
// spelling wins), or an empty string.
QString findIgnoringCase(const QString& folder, const QString& name);
// The last component of a stored name ("a\\b.txt" -> "b.txt").
QString lastComponent(const QString& stored);

} // namespace tw::paths
