#pragma once
// Lock files that keep two programs (or two runs) from using one folder or
// project at once, over Qt's lock files. A lock file says which program made
// it; the system's lock on the open file says whether that program still
// runs: it goes when the program ends, however it ends. Any thread; the call
// may wait up to a second for a lock file that is being made this moment.
#include <QString>

class QLockFile;

namespace tw {

// Takes the lock. A lock file that no running program holds (its program
// was killed or crashed, even before it wrote its name into it, or its
// process number now belongs to another process, this one included) is
// removed and the lock taken. A lock named by a program on another computer
// is left alone. false when another program holds it or no lock file can be
// made; lock.error() tells which, except for something other than a file in
// the lock file's place (a folder): then lock.error() says "held" and
// *cannotMake the reason. *cannotMake is emptied otherwise.
bool tryLockTakingOver(QLockFile& lock, QString* cannotMake = nullptr);

// True when the lock file at path exists and no running program on this
// computer holds it (the test behind tryLockTakingOver; removes nothing).
bool isAbandonedLockFile(const QString& path);

} // namespace tw
