#pragma once
// The names in the folders this process saves into, kept up to date by the
// system's change notices (inotify) instead of being read again each time: a
// save looks for the copies a killed save left, and a new document for a free
// name, and in a folder of thousands of files reading it whole cost more than
// the save itself. A folder is read once, when first asked about; every
// change made to it afterwards, by this process or any other, is seen by the
// next question. Any thread.
//
// When the system gives no notices (none left, a file system without them)
// the answers are "unknown" and the caller reads the folder itself.
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace tw::folders {

// The names (as stored, in bytes) in folder that begin with prefix; nothing
// when the folder cannot be watched.
std::optional<std::vector<QByteArray>> namesStartingWith(const QByteArray& folder, const QByteArray& prefix);

// Whether folder holds a name equal to name ignoring letter case; nothing
// when the folder cannot be watched.
std::optional<bool> holdsIgnoringCase(const QByteArray& folder, const QString& name);

} // namespace tw::folders
