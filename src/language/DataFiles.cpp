#include "language/DataFiles.h"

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
    if (m_mapped)
        munmap(m_data, m_mapped);
}

bool FileBytes::Read(const QString& path)
{
    if (m_mapped)
        munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = m_mapped = 0;
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        return false;
    }
    m_size = size_t(st.st_size);
    if (m_size > 0) {
        void* p = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            m_size = 0;
            return false;
        }
        m_data = static_cast<char*>(p);
        m_mapped = m_size;
    }
    close(fd);
    return true;
}

} // namespace lang
