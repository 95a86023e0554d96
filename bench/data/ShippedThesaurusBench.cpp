// The shipped thesaurus against the mythes English thesaurus: loading, and
// looking up 10,000 words.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include <mythes.hxx>

#include "language/Dictionary.h"

namespace {

const std::string kOurs = std::string(TW_SHIPPED_DICTIONARIES) + "/en_thesaurus.dic";
const std::string kIdx = std::string(TW_MYTHES_DIR) + "/th_en_US_v2.idx";
const std::string kDat = std::string(TW_MYTHES_DIR) + "/th_en_US_v2.dat";

// 10,000 head words spread over the mythes index (the same list for both).
const std::vector<std::string>& words()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> all;
        std::ifstream in(kIdx);
        std::string line;
        std::getline(in, line); // encoding
        std::getline(in, line); // count
        while (std::getline(in, line)) {
            const size_t bar = line.find('|');
            if (bar != std::string::npos && line.find(' ') == std::string::npos)
                all.push_back(line.substr(0, bar));
        }
        std::vector<std::string> pick;
        const size_t step = all.size() / 10000 + 1;
        for (size_t i = 0; i < all.size() && pick.size() < 10000; i += step)
            pick.push_back(all[i]);
        while (!all.empty() && pick.size() < 10000)
            pick.push_back(all[pick.size() % all.size()]);
        return pick;
    }();
    return list;
}

void BM_LoadShippedThesaurus(benchmark::State& state)
{
    for (auto _ : state) {
        CDictionary d;
        benchmark::DoNotOptimize(d.Load(QString::fromStdString(kOurs)));
        benchmark::DoNotOptimize(d.GetEntryCount());
    }
}
BENCHMARK(BM_LoadShippedThesaurus)->Unit(benchmark::kMillisecond);

void BM_LoadMyThes(benchmark::State& state)
{
    for (auto _ : state) {
        MyThes t(kIdx.c_str(), kDat.c_str());
        benchmark::DoNotOptimize(t.get_th_encoding());
    }
}
BENCHMARK(BM_LoadMyThes)->Unit(benchmark::kMillisecond);

void BM_LookUp10000ShippedThesaurus(benchmark::State& state)
{
    CDictionary d;
    d.Load(QString::fromStdString(kOurs));
    const auto& list = words();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& w : list) {
            std::string tags;
            int cut = 0;
            found += !d.FormatWordEntries(w, 0, tags, 0, cut).empty();
        }
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_LookUp10000ShippedThesaurus)->Unit(benchmark::kMillisecond);

void BM_LookUp10000MyThes(benchmark::State& state)
{
    MyThes t(kIdx.c_str(), kDat.c_str());
    const auto& list = words();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& w : list) {
            mentry* m = nullptr;
            const int n = t.Lookup(w.c_str(), int(w.size()), &m);
            found += n > 0;
            t.CleanUpAfterLookup(&m, n);
        }
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_LookUp10000MyThes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
