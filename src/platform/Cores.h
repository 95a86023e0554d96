#pragma once
// How many processors this process may run its threads on: the ones its
// affinity allows (the share of the machine given to it, as `taskset` or a
// container sets), not all the machine has. Work cut into a piece per thread
// asks this: more threads than processors only take turns. Header only (the
// EPUB converter, a program of its own, uses it too); any thread.
#include <sched.h>

#include <thread>

namespace tw {

// At least 1.
inline int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? int(all) : 1;
}

} // namespace tw
