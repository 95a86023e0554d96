#include "platform/ThreadPriority.h"

#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace tw {
namespace {

// Against the window thread's 0: when both are ready to run, the window
// thread gets the processor first. The work still runs on a processor that
// nothing else wants, and gets about a tenth of one that others want; the idle
// class instead would stop it, and whoever waits for it (an exit waiting for
// the recovery writer), on a busy machine.
constexpr int kBackgroundNice = 10;

} // namespace

void makeThisThreadBackground()
{
    // Lowering one's own priority needs no rights.
    const pid_t self = gettid();
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, id_t(self));
    if (errno == 0 && now < kBackgroundNice)
        setpriority(PRIO_PROCESS, id_t(self), kBackgroundNice);
}

} // namespace tw
