#pragma once
// Lock files as programs leave them: empty (killed before it wrote its name;
// also dated ahead of the clock, as a clock set back leaves it), damaged, naming a process that is gone or this very process, naming another
// computer, and one held by a program that still runs (a forked child).
#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

namespace locktest {

enum class Left { Empty, JustMadeEmpty, EmptyDatedAhead, Damaged, OwnProcess, GoneProcess, OtherComputer };

struct LeftCase {
    const char* name;
    Left left;
    bool takenOver;
};

inline const LeftCase kLeftCases[] = {
    {"empty", Left::Empty, true},
    {"empty, made this moment", Left::JustMadeEmpty, true},
    {"empty, dated a day ahead of the clock", Left::EmptyDatedAhead, true},
    {"damaged", Left::Damaged, true},
    {"names this process", Left::OwnProcess, true},
    {"names a process that is gone", Left::GoneProcess, true},
    {"names another computer", Left::OtherComputer, false},
};

inline qint64 goneProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Writes the lock file as the case leaves it; no program holds it.
inline void leave(const QString& path, Left left)
{
    QByteArray bytes;
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    switch (left) {
    case Left::Empty:
    case Left::JustMadeEmpty:
    case Left::EmptyDatedAhead: break;
    case Left::Damaged: bytes = "\x01\xff\xfe not a lock\n"; break;
    case Left::OwnProcess:
        bytes = QByteArray::number(QCoreApplication::applicationPid()) + "\ntamblewick\n" + host + "\n";
        break;
    case Left::GoneProcess: bytes = QByteArray::number(goneProcess()) + "\ntamblewick\n" + host + "\n"; break;
    case Left::OtherComputer: bytes = "4711\ntamblewick\nfar-away-desk\nffff\n"; break;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(bytes);
    if (left == Left::EmptyDatedAhead)
        f.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime);
    else if (left != Left::JustMadeEmpty)
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}

// A program that holds the lock at path until the holder goes.
class RunningHolder {
public:
    explicit RunningHolder(const QString& path)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(m_release[1]);
            QLockFile lock(path);
            const char ok = lock.tryLock(0) ? '1' : '0';
            (void)!write(ready[1], &ok, 1);
            char c;
            (void)!read(m_release[0], &c, 1);
            _exit(0);
        }
        char ok = '0';
        (void)!read(ready[0], &ok, 1);
        m_held = ok == '1';
        close(m_release[0]);
        close(ready[0]);
        close(ready[1]);
    }
    ~RunningHolder()
    {
        if (m_pid > 0) {
            close(m_release[1]);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool held() const { return m_held; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_held = false;
};

} // namespace locktest
