#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Settings.h"
#include "platform/UiDefaults.h"

namespace twtest {

TempDir::TempDir() = default;

// Missing parent folders are made first, so relative may name a file in a subfolder.
QString TempDir::write(const QString& relative, const std::string& bytes) const
{
    const QString path = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// Puts a folder with its own xdg-open at the front of PATH, so a lookup by name finds this script
// first. The script adds its first argument as a line to the handed file and exits with the given
// status.
FakeDesktopOpener::FakeDesktopOpener(const TempDir& dir, int status) : m_path(qgetenv("PATH"))
{
    const QString bin = dir.file(QStringLiteral("opener-bin"));
    handed = dir.file(QStringLiteral("opener-handed.txt"));
    // The script only appends, so lines of an earlier opener in the same folder would otherwise be
    // counted again.
    QFile::remove(handed);
    const QString script =
        dir.write(QStringLiteral("opener-bin/xdg-open"),
                  QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n").arg(handed).arg(status).toStdString());
    // Without the execute right the lookup along PATH would pass over the script.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
}

FakeDesktopOpener::~FakeDesktopOpener()
{
    qputenv("PATH", m_path);
}

// A file that cannot be opened gives an empty string, just as an empty file does. The explicit
// size keeps zero bytes inside the content.
std::string readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Adds whole paragraphs until the size is reached, so the text is at least bytes long and may run
// over by part of a paragraph; 0 gives an empty text.
std::string longParagraphs(size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "It was a truth universally acknowledged, that a single man in possession of a good fortune, must "
                "be in want of a wife. However little known the feelings or views of such a man may be on his "
                "first entering a neighbourhood, this truth is so well fixed in the minds of the surrounding "
                "families, that he is considered the rightful property of some one or other of their daughters.\n\n";
    return text;
}

FullDisk::FullDisk()
{
    // A write past the file size limit raises SIGXFSZ, which by default ends the process; ignored,
    // the write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    m_oldCur = old.rlim_cur;
    m_oldMax = old.rlim_max;
    rlimit none = old;
    // Only the soft limit drops to 0. The hard one stays, so the destructor may raise the soft one
    // again. The limit holds for every thread of the process.
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
}

FullDisk::~FullDisk()
{
    rlimit old{rlim_t(m_oldCur), rlim_t(m_oldMax)};
    ::setrlimit(RLIMIT_FSIZE, &old);
}

namespace {

// Whether every thread of this process but the calling one is blocked (in a
// wait, asleep, stopped): none is running or waiting for the disk, so none
// is inside the allocator or another lock's short critical section.
bool otherThreadsBlocked()
{
    const long self = ::syscall(SYS_gettid);
    DIR* tasks = ::opendir("/proc/self/task");
    // Without a thread list there is nothing to wait for, so the caller is not held up.
    if (!tasks)
        return true;
    bool blocked = true;
    while (const dirent* e = ::readdir(tasks)) {
        const long tid = std::strtol(e->d_name, nullptr, 10);
        // The entries "." and ".." parse as 0 and are skipped here too.
        if (tid <= 0 || tid == self)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
        FILE* f = std::fopen(path, "r");
        if (!f)
            continue;   // ended meanwhile
        char line[512] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        // "tid (name) S ...": the state follows the name's closing parenthesis.
        const char* close = std::strrchr(line, ')');
        // The last parenthesis is searched because a thread's name may hold one itself: in "812
        // (a) b) R" the state is the R two places after the last. A line too short to hold a state
        // counts as blocked.
        const char state = close && close + 2 < line + n ? close[2] : 'S';
        if (state == 'R' || state == 'D') {
            blocked = false;
            break;
        }
    }
    ::closedir(tasks);
    return blocked;
}

// Before a fork without an exec: waits until the runner's other threads are
// all blocked, seen so twice in a row, so that the child does not inherit a
// lock (the allocator's among them) that a thread running at the fork held.
// A thread that never blocks (a busy worker) is given up on after many
// looks; the rule beside inChild then holds for the test.
void waitForOtherThreadsBlocked()
{
    int quietLooks = 0;
    // One running thread sets the count back: blocked, running, blocked, blocked counts 1, 0, 1, 2
    // and ends the wait.
    for (int look = 0; look < 200000 && quietLooks < 2; ++look) {
        quietLooks = otherThreadsBlocked() ? quietLooks + 1 : 0;
        if (quietLooks < 2)
            sched_yield();
    }
}

} // namespace

// The body runs in a copy of the process: what it changes in memory is lost, and a failed EXPECT
// in it is not counted by the runner, so it must return its findings as text. Trouble with the
// child comes back as a message in place of the result.
std::string inChild(const std::function<std::string()>& body, const ChildLimits& limits)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe for the child";
    waitForOtherThreadsBlocked();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "the child could not be started";
    }
    // The child leaves through _exit below, which skips static destructors; an ordinary exit would
    // remove the runner's temporary home folder while the parent still uses it.
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        // A limit of 0 means none. The file size limit does not apply to pipes, so the result
        // still gets through.
        if (limits.fileSizeBytes > 0) {
            rlimit r{rlim_t(limits.fileSizeBytes), rlim_t(limits.fileSizeBytes)};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        if (limits.addressSpaceBytes > 0) {
            rlimit r{rlim_t(limits.addressSpaceBytes), rlim_t(limits.addressSpaceBytes)};
            ::setrlimit(RLIMIT_AS, &r);
        }
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        } catch (...) {
            result = "exception";
        }
        const char* p = result.data();
        size_t left = result.size();
        // A pipe may take only part of a long result at once, so the rest is offered again.
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= size_t(n);
        }
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent closed its own writing end above, else the end of the pipe would never be seen.
    // It reads before it waits, because a child with more output than the pipe holds would block
    // and never end.
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Text that arrived before the end is kept: a child killed by signal 9 after writing "x" gives
    // "the child ended by signal 9: x".
    if (WIFSIGNALED(status))
        return "the child ended by signal " + std::to_string(WTERMSIG(status)) + (out.empty() ? "" : ": " + out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed" + (out.empty() ? std::string() : ": " + out);
    return out;
}

// GCC defines a macro, Clang answers through __has_feature. That question has its own nested #if
// because a compiler without it could not parse the condition.
bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

namespace {

// Tests never touch the real user's settings, secret key, Documents or
// Pictures folder: the runner points them into a temporary folder of its own,
// removed at exit.
void isolateUserFolders()
{
    // Static, so that the folder outlives this call and serves the whole run.
    static QTemporaryDir home;
    if (!home.isValid())
        return;
    const QString config = home.filePath("config");
    const QString documents = home.filePath("Documents");
    const QString pictures = home.filePath("Pictures");
    QDir().mkpath(config);
    QDir().mkpath(documents);
    QDir().mkpath(pictures);
    // Qt looks up the Documents and Pictures folders in this file, below XDG_CONFIG_HOME.
    QFile dirs(config + "/user-dirs.dirs");
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\nXDG_PICTURES_DIR=\""
                   + QFile::encodeName(pictures) + "\"\n");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    tw::Settings::setFile(config + "/Brackenhyde/Writer.conf");
}

} // namespace

void ensureApp()
{
    if (QCoreApplication::instance())
        return;
    // Must come before the application is made, so that nothing reads the user's real
    // configuration first.
    isolateUserFolders();
    // A platform chosen by the caller stays; otherwise the tests run without a screen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // QApplication keeps references to argc and argv, so they must live as long as it does; hence
    // static.
    static int argc = 1;
    static char name[] = "tamblewick-tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    tw::ui::installWidgetDefaults();
}

namespace {

// What a box answers when a test gave no answer of its own: No or Cancel where
// the box has one, else OK.
int defaultAnswer(unsigned type)
{
    // The low four bits name the set of buttons; the mask drops the icon and other flags.
    switch (type & 0x0F) {
    case tw::ui::MB_YESNO: return int(tw::ui::IDNO);
    case tw::ui::MB_OKCANCEL:
    case tw::ui::MB_YESNOCANCEL:
    case tw::ui::MB_RETRYCANCEL: return int(tw::ui::IDCANCEL);
    default: return int(tw::ui::IDOK);
    }
}

} // namespace

void guardDialogs()
{
    tw::ui::Hooks h;
    h.messageBox = [](const tw::ui::MessageBoxRequest& r) {
        // The failure is recorded and an answer still given, so the test runs on instead of
        // waiting for a user.
        ADD_FAILURE() << "A message box came up that the test does not answer: "
                      << r.text.toStdString();
        return defaultAnswer(r.type);
    };
    h.fileDialog = [](const tw::ui::FileDialogRequest& r) {
        ADD_FAILURE() << "A file dialog came up that the test does not answer: " << r.caption.toStdString();
        return QStringList();
    };
    // Returns false, as for a cancelled dialog, and leaves the colour as it was.
    h.colorDialog = [](QWidget*, uint32_t&) {
        ADD_FAILURE() << "A colour dialog came up that the test does not answer";
        return false;
    };
    tw::ui::setHooks(h);
}

// Answers are used in order, one for each box. With a single answer given, the second box gets the
// default one, and unlike the guard this adds no failure.
MessageBoxRecorder::MessageBoxRecorder(std::vector<int> answers) : m_answers(std::move(answers))
{
    tw::ui::Hooks h = tw::ui::hooks();
    // The hook holds a pointer to this recorder, so the recorder must not be moved or end while
    // the hook is in force; the destructor takes it out.
    h.messageBox = [this](const tw::ui::MessageBoxRequest& r) {
        m_requests.push_back(r);
        if (m_next < m_answers.size())
            return m_answers[m_next++];
        return defaultAnswer(r.type);
    };
    m_old = tw::ui::setHooks(h);
}

MessageBoxRecorder::~MessageBoxRecorder() { tw::ui::setHooks(m_old); }

FileDialogAnswer::FileDialogAnswer(const QString& path)
{
    tw::ui::Hooks h = tw::ui::hooks();
    // The path is copied into the hook, which gives it to each file dialog, however many come up.
    h.fileDialog = [path](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
    m_old = tw::ui::setHooks(h);
}

FileDialogAnswer::~FileDialogAnswer() { tw::ui::setHooks(m_old); }

QString sourceDir()
{
    // The environment goes before the path built in; a variable that is set but empty counts as
    // unset.
    QString s = qEnvironmentVariable("TW_SOURCE_DIR");
    return s.isEmpty() ? QStringLiteral(TW_DEFAULT_SOURCE_DIR) : s;
}

QString programDir()
{
    QString s = qEnvironmentVariable("TW_PROGRAM_DIR");
    return s.isEmpty() ? QStringLiteral(TW_DEFAULT_PROGRAM_DIR) : s;
}

} // namespace twtest
