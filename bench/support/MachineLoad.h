#pragma once
// The machine's load (one-minute average) and the cores a benchmark may use
// (its CPU affinity, as taskset sets it), printed beside its figures.
#include <sched.h>

#include <cstdlib>

#include <benchmark/benchmark.h>

namespace benchsupport {

// The one-minute load average, or -1 when the system does not say.
inline double machineLoad()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

inline void reportLoad(benchmark::State& state)
{
    if (const double load = machineLoad(); load >= 0)
        state.counters["machine_load_1min"] = load;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        state.counters["cores"] = CPU_COUNT(&set);
}

} // namespace benchsupport
