#pragma once
// Keeping a user's file that could not be read, so that nothing is written over it.
#include <QString>

namespace tw {

// Renames the file (or whatever stands at path) to "<name>.damaged-<date>-<time>"
// beside it: the new path, or "" when it could not be moved (it is left where it is).
QString KeepDamagedFileAside(const QString& path);
// The same under "<name>.<why>-<date>-<time>" (why: "damaged", "other-text").
QString KeepFileAside(const QString& path, const QString& why);

} // namespace tw
