#include "language/DataFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>


#include <QFile>

#include <QCoreApplication>
#include <QThread>

#include "core/RandMT.h"
#include "core/UserDiffData.h"
#include "language/WordList.h"
#include "platform/UiHooks.h"
#include "platform/UnreadFiles.h"

namespace lang {

QString FindDictionaryFile(const QString& name)
{
    return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).FindDataFile(name);
}

QString UserDictionaryPath(const QString& name)
{
    return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).GetUserFilePath(name);
}

void ReportError(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        tw::ui::messageBox(text, tw::ui::MB_OK);
        return;
    }
    QMetaObject::invokeMethod(app, [text] { tw::ui::messageBox(text, tw::ui::MB_OK); }, Qt::QueuedConnection);
}

uint32_t NextProgramRandom() { return CRandMT::NextUInt32(); }

} // namespace lang

namespace lang {

FileBytes::~FileBytes()
{
    Clear();
}

namespace {

// Brings the whole mapping in from the disk now, so that a page the disk
// cannot give fails here instead of faulting (SIGBUS) when it is first
// touched. A system that cannot do that in place is answered with EINVAL.
bool populate(void* p, size_t size, int* error)
{
#ifndef MADV_POPULATE_READ
    constexpr int MADV_POPULATE_READ = 22;
#endif
    while (::madvise(p, size, MADV_POPULATE_READ) != 0) {
        if (errno == EINTR || errno == EAGAIN)
            continue;
        *error = errno;
        return false;
    }
    return true;
}

// Reads size bytes from fd into fresh memory (a system that cannot populate a
// mapping); nullptr with errno on failure.
char* readIntoMemory(int fd, size_t size)
{
    char* data = static_cast<char*>(std::malloc(size));
    if (!data)
        return nullptr;
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;   // cut short
            std::free(data);
            return nullptr;
        }
        got += size_t(n);
    }
    return data;
}

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

void FileBytes::Clear()
{
    if (m_mapped)
        munmap(m_data, m_mapped);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_mapped = 0;
}

bool FileBytes::Read(const QString& path)
{
    Clear();
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        tw::noteFileRead(path, false, systemReason(errno));
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        return false;
    }
    const size_t size = size_t(st.st_size);
    if (size > 0) {
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        int error = 0;
        if (p == MAP_FAILED) {
            error = errno;
        } else if (!populate(p, size, &error)) {
            munmap(p, size);
            p = MAP_FAILED;
            if (error == EINVAL) {
                error = 0;
                if (char* data = readIntoMemory(fd, size)) {
                    m_data = data;
                    m_size = size;
                } else {
                    error = errno;
                }
            }
        }
        if (p != MAP_FAILED) {
            m_data = static_cast<char*>(p);
            m_size = m_mapped = size;
        }
        if (error) {
            close(fd);
            // A page the disk could not give reads as EFAULT: the reason is the disk's.
            tw::noteFileRead(path, false, systemReason(error == EFAULT ? EIO : error));
            return false;
        }
    }
    close(fd);
    tw::noteFileRead(path, true);
    return true;
}

} // namespace lang
