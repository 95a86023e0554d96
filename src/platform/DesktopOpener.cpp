#include "platform/DesktopOpener.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

extern char** environ;

namespace tw {

namespace {

int& running()
{
    static int n = 0;
    return n;
}

QString& openerName()
{
    static QString name = QStringLiteral("xdg-open");
    return name;
}

// Where a sandbox's portal opens things, Qt's own way goes through it.
bool inSandbox()
{
    return QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
}

// True once the child has ended (and is reaped), with its exit status (-1: a signal).
bool reap(pid_t pid, int& status)
{
    int raw = 0;
    pid_t r;
    do
        r = ::waitpid(pid, &raw, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    if (r < 0)
        status = 0;   // reaped by someone else: its answer is not known, and nothing is said
    else
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return true;
}

// Hears the end of one opener: through a descriptor of the process where the
// system has one, else by a look every so often.
class OpenerWatch : public QObject {
public:
    OpenerWatch(pid_t pid, std::function<void(int)> failed)
        : QObject(QCoreApplication::instance()), m_pid(pid), m_failed(std::move(failed))
    {
        ++running();
#ifdef SYS_pidfd_open
        m_fd = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
        if (m_fd >= 0) {
            auto* notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
                notifier->setEnabled(false);
                Look();
            });
        } else {
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { Look(); });
            timer->start(kLookEveryMs);
        }
    }
    ~OpenerWatch() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_ended)
            --running();
    }

private:
    static constexpr int kLookEveryMs = 250;

    void Look()
    {
        int status = 0;
        if (m_ended || !reap(m_pid, status))
            return;
        m_ended = true;
        deleteLater();
        --running();
        // The answer may be a question's loop of its own: the opener has ended.
        if (status != 0 && m_failed)
            m_failed(status);
    }

    pid_t m_pid;
    bool m_ended = false;
    int m_fd = -1;
    std::function<void(int)> m_failed;
};

} // namespace

int openersRunning()
{
    return running();
}

void setDesktopOpenerName(const QString& name)
{
    openerName() = name.isEmpty() ? QStringLiteral("xdg-open") : name;
}

OpenerStart startDesktopOpener(const QString& target, std::function<void(int status)> failed)
{
    if (inSandbox())
        return OpenerStart::NoOpener;
    const QString program = QStandardPaths::findExecutable(openerName());
    if (program.isEmpty())
        return OpenerStart::NoOpener;
    const QByteArray path = QFile::encodeName(program);
    const QByteArray argument = target.toUtf8();
    char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(argument.constData()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    // Nothing to read from the program's input; a session of its own, so that
    // what it starts outlives this program as a program started from the
    // desktop does; signals as a fresh program has them.
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return OpenerStart::NotStarted;
    if (QCoreApplication::instance())
        new OpenerWatch(pid, std::move(failed));
    return OpenerStart::Started;
}

QString openerAnswer(int status)
{
    const QString name = QFileInfo(openerName()).fileName();
    switch (status) {
    case 1: return QStringLiteral("the desktop's opener (%1) did not take the request").arg(name);
    case 2: return QStringLiteral("the desktop's opener (%1) found nothing there").arg(name);
    case 3:
        return QStringLiteral("the desktop's opener (%1) found no program for it (it answered %2: no method available)")
            .arg(name)
            .arg(status);
    case 4: return QStringLiteral("the program the desktop's opener (%1) started for it failed").arg(name);
    case -1: return QStringLiteral("the desktop's opener (%1) was stopped before it answered").arg(name);
    default: return QStringLiteral("the desktop's opener (%1) failed (it answered %2)").arg(name).arg(status);
    }
}

} // namespace tw
