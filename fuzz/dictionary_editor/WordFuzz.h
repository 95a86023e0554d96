#pragma once
// What the word list and word index targets share: the application and its
// answers made once for the run, a folder in memory for their files, and the
// small dictionary an input's index reduces and cleans.
#include <cstddef>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "language/Dictionary.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

namespace wordfuzz {

// The quarantine that keeps freed memory from reuse, so that a use after
// free is caught: 32 MB hold what many inputs free (one frees well under a
// megabyte). The default 256 MB let the heap grow for minutes, every
// allocation touching fresh or long-cold memory, at half the speed.
inline const char* kAsanOptions = "quarantine_size_mb=32";

// A folder made once for the run, in memory where the system has such a
// folder: the lists are saved as the editor saves them, through a temporary
// file flushed to the disk, and on a disk the flushes took most of the time of
// an input.
inline const QTemporaryDir& folder()
{
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/tw-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/tw-fuzz-XXXXXX"));
    return dir;
}

// Empties the folder, so that an input starts from no files: the lists the
// last one saved, and the damaged ones it moved aside, would otherwise pile up
// and change what the next input finds. With the system's calls: a QDir
// listing cost more than the rest of an input.
inline void emptyFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    DIR* d = ::opendir(name.constData());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ::unlinkat(::dirfd(d), e->d_name, 0);
    ::closedir(d);
}

// The application, every question answered Yes, and the settings the editor
// model reads pointed at a file of the run's own (none is ever written: the
// model reads its defaults).
inline void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    tw::ui::Hooks h;
    h.messageBox = [](const tw::ui::MessageBoxRequest&) { return tw::ui::IDYES; };
    tw::ui::setHooks(h);
    tw::Settings::setFile(folder().filePath(QStringLiteral("Writer.conf")));
}

// With the system's calls: the bytes go straight to the file, with nothing
// to allocate and no look at the file besides.
inline bool writeFile(const QString& path, const char* data, size_t size)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return ::close(fd) == 0 && done == size;
}

// The edited dictionary: a head word in two kinds, and one whose synonym is
// its own word in another case, for the reduction and the deep clean.
inline void fillDictionary(CDictionary& dict)
{
    dict.wordStore.AddEntry("big", "large, huge, great", 3, 0, 21);
    dict.wordStore.AddEntry("big", "large, grow", 3, 0, 37);
    dict.wordStore.AddEntry("cat", "feline, Cat", 3, 0, 21);
}

} // namespace wordfuzz
