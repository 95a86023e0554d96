#pragma once
// The machine's load (one-minute average) and the cores a benchmark may use
// (its CPU affinity, as taskset sets it), printed beside its figures.
#include <sched.h>

#include <cstdlib>

#include <benchmark/benchmark.h>

namespace benchsupport {

inline void reportLoad(benchmark::State& state)
{
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        state.counters["machine_load_1min"] = load[0];
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        state.counters["cores"] = CPU_COUNT(&set);
}

} // namespace benchsupport
