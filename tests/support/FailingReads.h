#pragma once
// A file whose every read fails with an I/O error, as on a failing disk or a
// network share that went away, for as long as a FailingReads lives: the
// test binary that uses it has its own read(2), which every read of the
// process goes through (the program's workers and the Qt library too), and
// which fails the reads of that one file (by its device and inode, so that
// every name and every descriptor of it fails). Opening it, its size and
// mapping it still work, but bringing a mapping's pages in from the disk
// (madvise MADV_POPULATE_READ) fails with EFAULT, as it does where a page
// cannot be read. Other files are read as always. Given from, the file's
// bytes before that offset still read, and a read that reaches past it fails,
// as on a disk that fails part-way through a file.
#include <QString>

namespace twtest {

class FailingReads {
public:
    explicit FailingReads(const QString& path, qint64 from = 0);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
    // How many reads of the file failed so far.
    int Failed() const;
};

} // namespace twtest
