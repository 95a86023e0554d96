#pragma once
// A benchmark that did none of its work stops with an error instead of timing
// nothing: after its loop each benchmark gives requireWork a count of what it
// did (words counted, cells read, nodes laid out, bytes written ...), so that
// a change elsewhere (a file that now loads on a worker, a fixture that found
// no data) cannot empty it without a word.
#include <benchmark/benchmark.h>

#include <string>

namespace benchsupport {

// True when done is above 0; otherwise the benchmark is marked failed with
// what it did not do.
inline bool requireWork(benchmark::State& state, double done, const std::string& what)
{
    if (done > 0)
        return true;
    if (!state.error_occurred())
        state.SkipWithError(("did no work: " + what + " is 0").c_str());
    return false;
}

} // namespace benchsupport
