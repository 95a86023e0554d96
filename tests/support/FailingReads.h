#pragma once
// A file whose every read fails with an I/O error, as on a failing disk or a
// network share that went away, for as long as a FailingReads lives: the
// test binary that uses it has its own read(2), which every read of the
// process goes through (the program's workers and the Qt library too), and
// which fails the reads of that one file (by its device and inode, so that
// every name and every descriptor of it fails). Opening it and its size still
// work. Other files are read as always.
#include <QString>

namespace twtest {

class FailingReads {
public:
    explicit FailingReads(const QString& path);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
    // How many reads of the file failed so far.
    int Failed() const;
};

} // namespace twtest
