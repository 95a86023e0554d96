#pragma once
// Shared test helpers: a temporary folder per test, a QApplication for widget
// tests, and message boxes answered without blocking.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "platform/UiHooks.h"

namespace twtest {

// A fresh temporary folder that is removed at the end of its scope.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes into a file below the folder (creating subfolders) and returns its path.
    QString write(const QString& relative, const std::string& bytes) const;

private:
    QTemporaryDir m_dir;
};

std::string readFile(const QString& path);

// The desktop's opener ("xdg-open" first in PATH) for as long as it lives: a
// program in the folder given that appends what it is handed to `handed` and
// ends with the exit status given.
class FakeDesktopOpener {
public:
    FakeDesktopOpener(const TempDir& dir, int status);
    ~FakeDesktopOpener();
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;
    QString handed;

private:
    QByteArray m_path;
};

// A manuscript of at least `bytes` whose paragraphs each take several lines
// in an editor window, an empty line after each.
std::string longParagraphs(size_t bytes);

// Makes sure a QApplication exists (offscreen in tests).
void ensureApp();

// Installs hooks under which a message box, file dialog or colour dialog that
// no test answers fails the running test at once instead of blocking the run.
// The runner calls it before the tests start.
void guardDialogs();

// Answers message boxes with the given results in turn (then IDOK/IDCANCEL by type)
// and records every request; restores the previous hooks on destruction.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(std::vector<int> answers = {});
    ~MessageBoxRecorder();
    const std::vector<tw::ui::MessageBoxRequest>& requests() const { return m_requests; }
    QString lastText() const { return m_requests.empty() ? QString() : m_requests.back().text; }

private:
    tw::ui::Hooks m_old;
    std::vector<int> m_answers;
    size_t m_next = 0;
    std::vector<tw::ui::MessageBoxRequest> m_requests;
};

// Answers every file dialog with one path; restores the previous hooks on destruction.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(const QString& path);
    ~FileDialogAnswer();
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;

private:
    tw::ui::Hooks m_old;
};

// Limits of a child process started by inChild (0: not limited).
struct ChildLimits {
    int64_t fileSizeBytes = 0;      // no file may grow past it (a full disk, without root)
    int64_t addressSpaceBytes = 0;  // all the memory the child may map
};

// While it lives, no file of the process may grow: every write fails as on a
// full disk (SIGXFSZ is ignored, so the write returns EFBIG). Process-wide:
// the program's worker threads are limited too.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    uint64_t m_oldCur = 0, m_oldMax = 0;
};

// Runs body in a forked child under the limits and returns what it returned:
// "" when its checks passed, else what failed (or how the child ended). The
// runner itself is never limited. SIGXFSZ is ignored in the child, so a write
// past the file-size limit fails with EFBIG as on a full disk.
// The child is a fork without an exec, so it has only the thread that called:
// every other thread of the runner must be idle then (blocked, holding no
// lock, as a pool's idle threads are). One that runs (a worker that draws or
// allocates) may hold a lock the child then waits for forever, the
// allocator's among them: inChild forks once the runner's other threads are
// all seen blocked (a thread just ending, a pool finishing its task), and a
// body that needs a runner whose worker never rests (a window whose worker
// draws) uses FullDisk in the runner instead.
std::string inChild(const std::function<std::string()>& body, const ChildLimits& limits);

// Whether the tests run under a sanitizer that maps more memory than any
// address-space limit allows.
bool underAddressSanitizer();

// The source tree (for fixtures) and the built program's folder.
QString sourceDir();
QString programDir();

} // namespace twtest
