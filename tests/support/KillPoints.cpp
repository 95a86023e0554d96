#include "support/KillPoints.h"

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> g_killAt{0};
std::atomic<int> g_changes{0};

void countChange()
{
    const int n = g_changes.fetch_add(1) + 1;
    if (n == g_killAt.load())
        ::kill(::getpid(), SIGKILL);
}

} // namespace

namespace twtest {

void killBeforeNameChange(int n)
{
    g_changes.store(0);
    g_killAt.store(n);
}

int nameChanges()
{
    return g_changes.load();
}

} // namespace twtest

// Every rename and removal of the process comes here (the test binary's
// definition is the one the program and the shared libraries find first).
extern "C" int rename(const char* from, const char* to)
{
    countChange();
    return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    countChange();
    return int(::syscall(SYS_renameat2, fromDir, from, toDir, to, 0));
}

extern "C" int unlink(const char* path)
{
    countChange();
    return int(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

extern "C" int unlinkat(int dir, const char* path, int flags)
{
    countChange();
    return int(::syscall(SYS_unlinkat, dir, path, flags));
}
