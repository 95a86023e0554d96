#include "support/FailingReads.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>

#include "platform/UnreadFiles.h"

namespace {

std::atomic<bool> g_armed{false};
std::atomic<int> g_failed{0};
dev_t g_device = 0;
ino_t g_inode = 0;
std::atomic<int64_t> g_from{0};   // the bytes before it read

// The mappings of the failing file: bringing their pages in fails as the disk
// would make it fail.
std::mutex g_mapsMutex;
std::vector<std::pair<char*, size_t>> g_maps;

bool isFailingFile(int fd)
{
    struct stat st {};
    return g_armed.load(std::memory_order_acquire) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == g_device && st.st_ino == g_inode;
}

} // namespace

// Every read of the process comes here (the test binary's definition is the
// one the program and the shared libraries find first).
extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    if (isFailingFile(fd) && (g_from.load() == 0 || ::lseek(fd, 0, SEEK_CUR) + int64_t(count) > g_from.load())) {
        g_failed.fetch_add(1);
        errno = EIO;
        return -1;
    }
    return ssize_t(::syscall(SYS_read, fd, buffer, count));
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    if (isFailingFile(fd) && (g_from.load() == 0 || int64_t(offset) + int64_t(count) > g_from.load())) {
        g_failed.fetch_add(1);
        errno = EIO;
        return -1;
    }
    return ssize_t(::syscall(SYS_pread64, fd, buffer, count, offset));
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    return pread64(fd, buffer, count, offset);
}

// A mapping of the file maps, as on a failing disk: its pages fail only when
// they are brought in (see madvise).
extern "C" void* mmap(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    const long r = ::syscall(SYS_mmap, address, length, prot, flags, fd, offset);
    if (r == -1)
        return MAP_FAILED;
    void* p = reinterpret_cast<void*>(r);
    if (fd >= 0 && isFailingFile(fd)) {
        std::lock_guard<std::mutex> lock(g_mapsMutex);
        g_maps.emplace_back(static_cast<char*>(p), length);
    }
    return p;
}

extern "C" void* mmap64(void* address, size_t length, int prot, int flags, int fd, off_t offset)
{
    return mmap(address, length, prot, flags, fd, offset);
}

extern "C" int munmap(void* address, size_t length)
{
    {
        std::lock_guard<std::mutex> lock(g_mapsMutex);
        std::erase_if(g_maps, [&](const auto& m) { return m.first == address; });
    }
    return int(::syscall(SYS_munmap, address, length));
}

extern "C" int madvise(void* address, size_t length, int advice)
{
    constexpr int kPopulateRead = 22;   // MADV_POPULATE_READ
    if (advice == kPopulateRead && g_armed.load(std::memory_order_acquire)) {
        const char* a = static_cast<const char*>(address);
        std::lock_guard<std::mutex> lock(g_mapsMutex);
        for (const auto& [start, size] : g_maps)
            if (a < start + size && start < a + length) {
                g_failed.fetch_add(1);
                errno = EFAULT;
                return -1;
            }
    }
    return int(::syscall(SYS_madvise, address, length, advice));
}

namespace twtest {

FailingReads::FailingReads(const QString& path, qint64 from)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    g_device = st.st_dev;
    g_inode = st.st_ino;
    g_failed = 0;
    g_from = from;
    {
        std::lock_guard<std::mutex> lock(g_mapsMutex);
        g_maps.clear();
    }
    g_armed.store(true, std::memory_order_release);
}

FailingReads::~FailingReads()
{
    g_armed.store(false, std::memory_order_release);
    // The reads that failed are said now, while the test that made them fail
    // still answers its boxes, not at some later test's turn of the event loop.
    tw::sayUnreadFiles();
}

int FailingReads::Failed() const
{
    return g_failed.load();
}

} // namespace twtest
