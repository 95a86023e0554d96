#include "support/FailingReads.h"

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<int> g_failed{0};
dev_t g_device = 0;
ino_t g_inode = 0;

} // namespace

// Every read of the process comes here (the test binary's definition is the
// one the program and the shared libraries find first).
extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    if (g_armed.load(std::memory_order_acquire)) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == g_device && st.st_ino == g_inode) {
            g_failed.fetch_add(1);
            errno = EIO;
            return -1;
        }
    }
    return ssize_t(::syscall(SYS_read, fd, buffer, count));
}

namespace twtest {

FailingReads::FailingReads(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    g_device = st.st_dev;
    g_inode = st.st_ino;
    g_failed = 0;
    g_armed.store(true, std::memory_order_release);
}

FailingReads::~FailingReads()
{
    g_armed.store(false, std::memory_order_release);
}

int FailingReads::Failed() const
{
    return g_failed.load();
}

} // namespace twtest
