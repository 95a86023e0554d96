// The word index and the crawls: what the writer waits for. The crawl runs on
// a scripted fetch source with no pauses, so the figure is the editor's own
// cost per word (look-ups, merges, entry display and graph rebuild).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "core/UserDiffData.h"
#include "dictionary_editor/DictCrawlers.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/WordIndex.h"
#include "platform/UiHooks.h"
#include "support/StallMeter.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgress.h"

namespace {
const QString kThesaurus = QStringLiteral(TW_SHIPPED_DICTIONARIES "/en_thesaurus.dic");

void quietHooks()
{
    tw::ui::Hooks h;
    h.messageBox = [](const tw::ui::MessageBoxRequest&) { return tw::ui::IDYES; };
    tw::ui::setHooks(h);
}

// Pumping costs what a window repaint would not: the share of time in Pump() is
// measured with a clock around it. The longest time between two pumps is how
// long the window goes unanswered.
struct PumpFigures {
    std::chrono::nanoseconds spent{0};
    std::chrono::nanoseconds longestGap{0};
    long pumps = 0;
    std::chrono::steady_clock::time_point last{};
};
struct TimedProgress : NullProgress {
    PumpFigures* figures;
    explicit TimedProgress(PumpFigures* f) : figures(f) {}
    void Pump() override
    {
        const auto t0 = std::chrono::steady_clock::now();
        if (figures->last != std::chrono::steady_clock::time_point{})
            figures->longestGap = std::max(figures->longestGap, std::chrono::nanoseconds(t0 - figures->last));
        QCoreApplication::processEvents();
        figures->last = std::chrono::steady_clock::now();
        figures->spent += figures->last - t0;
        ++figures->pumps;
    }
};
} // namespace

static void BM_CrawlPerWord(benchmark::State& state)
{
    quietHooks();
    QTemporaryDir dir;
    CUserDiffData::SetDocumentsRootForTesting(dir.path());
    auto script = std::make_shared<ScriptedFetchSource>();
    for (int i = 0; i < 1000; ++i) {
        const std::string w = "crawl" + std::to_string(i);
        script->Set(1, w, {{{0, {"alpha", "beta", "gamma"}}, {2, {"delta"}}}, {}});
    }
    for (auto _ : state) {
        state.PauseTiming();
        CDictionary dict;
        dicted::DictionaryEditorModel m;
        m.m_Dictionary = &dict;
        m.m_MainThesaurusMode = 0;
        m.m_FileName = "bench.dic";
        dicted::WordIndexer ix(m);
        ix.m_SettingsFolder = dir.path();
        dicted::DictCrawler crawler(m, ix);
        crawler.m_Source = script;
        crawler.m_Clock = {[] { return 0u; }, [](int) {}};
        m.m_FetchPause = 0;
        m.m_LookupP6 = m.m_LookupP2 = m.m_LookupP3 = m.m_LookupP4 = m.m_LookupP5 = m.m_LookupP7 = 0;
        for (int i = 0; i < 1000; ++i)
            m.m_WordIndex.Add("crawl" + std::to_string(i), 1);
        state.ResumeTiming();
        crawler.LookupWithIndex();
    }
    state.counters["per_word_us"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    CUserDiffData::SetDocumentsRootForTesting(QString());
}
BENCHMARK(BM_CrawlPerWord)->Unit(benchmark::kMillisecond)->Iterations(3);

// A generated 5 MB book: mostly short words, a few hundred thousand distinct,
// most of them once (the counts the index sort meets in a real book).
QString writeBook(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("book.txt");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    std::string text;
    uint32_t seed = 7;
    while (text.size() < 5u * 1024 * 1024) {
        seed = seed * 1103515245u + 12345u;
        const int len = 3 + int(seed >> 28);
        for (int i = 0; i < len; ++i)
            text += char('a' + (seed >> (i % 24)) % 26);
        text += (seed & 0x700) == 0 ? ". " : " ";
    }
    f.write(text.data(), qint64(text.size()));
    return path;
}

// The window thread's longest wait while a pass runs: the pass pumps through
// its progress window, and a timer beating every millisecond on the window
// thread measures the longest gap between two beats (StallMeter).
struct PumpingProgress : NullProgress {
    void Pump() override { QCoreApplication::processEvents(); }
};

static void BM_LoadIndex5MB(benchmark::State& state)
{
    quietHooks();
    QTemporaryDir dir;
    const QString path = writeBook(dir);
    double longest = 0;
    int words = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDictionary dict;
        dicted::DictionaryEditorModel m;
        m.m_Dictionary = &dict;
        m.makeProgress = [] { return std::make_unique<PumpingProgress>(); };
        dicted::WordIndexer ix(m);
        ix.m_SettingsFolder = dir.path();
        state.ResumeTiming();
        benchsupport::StallMeter meter;
        ix.LoadIndexFromText(path, false);
        longest = std::max(longest, meter.LongestMs());
        words = m.m_WordIndex.GetSize();
    }
    state.counters["longest_wait_ms"] = longest;
    state.counters["index_words"] = words;
}
BENCHMARK(BM_LoadIndex5MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The passes along the index on the shipped thesaurus, with the 5 MB book's
// words in the index: "Deep Clean (via Index)" and "Remove all synonyms that
// are NOT in Index". The window thread's longest wait.
static void BM_IndexPassesShipped(benchmark::State& state)
{
    quietHooks();
    QTemporaryDir dir;
    CWordList bookIndex;
    {
        CDictionary none;
        dicted::DictionaryEditorModel m;
        m.m_Dictionary = &none;
        dicted::WordIndexer ix(m);
        ix.m_SettingsFolder = dir.path();
        ix.LoadIndexFromText(writeBook(dir), false);
        bookIndex = m.m_WordIndex;
    }
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDictionary dict;
        dict.Load(kThesaurus);
        dicted::DictionaryEditorModel m;
        m.m_Dictionary = &dict;
        m.m_MainThesaurusMode = 0;
        m.makeProgress = [] { return std::make_unique<PumpingProgress>(); };
        dicted::WordIndexer ix(m);
        ix.m_SettingsFolder = dir.path();
        // The book's words and the first synonym of every other entry: words the thesaurus has.
        m.m_WordIndex = bookIndex;
        for (int slot = 2; slot < 16; ++slot) {
            const CWordBucket* bucket = dict.wordStore.GetBucket(slot);
            for (int i = 0; i < bucket->GetSize(); i += 2) {
                const std::string text = bucket->GetAt(i)->GetText();
                m.m_WordIndex.Add(text.substr(0, text.find(',')), 1);
            }
        }
        state.ResumeTiming();
        benchsupport::StallMeter meter;
        if (state.range(0) == 0)
            ix.DeepCleanViaIndex();
        else
            ix.RemoveSynonymsNotInIndex();
        longest = std::max(longest, meter.LongestMs());
    }
    state.SetLabel(state.range(0) == 0 ? "Deep Clean via Index" : "Remove synonyms not in Index");
    state.counters["longest_wait_ms"] = longest;
}
BENCHMARK(BM_IndexPassesShipped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Deep Clean All" on the shipped thesaurus: the writer waits for all of it, and
// the progress window must stay answered (no gap between pumps over 100 ms)
// without the pumping itself taking a noticeable share.
static void BM_DeepCleanAllShipped(benchmark::State& state)
{
    quietHooks();
    PumpFigures pumping;
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        state.PauseTiming();
        CDictionary dict;
        dict.Load(kThesaurus);
        dicted::DictionaryEditorModel m;
        m.m_Dictionary = &dict;
        m.m_MainThesaurusMode = 0;
        m.makeProgress = [&pumping]() -> std::unique_ptr<FetchProgress> {
            pumping.last = {};
            return std::make_unique<TimedProgress>(&pumping);
        };
        dicted::WordIndexer ix(m);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        ix.DeepCleanAll();
        total += std::chrono::steady_clock::now() - t0;
    }
    state.counters["pump_share_pct"] =
        total.count() ? 100.0 * double(pumping.spent.count()) / double(total.count()) : 0.0;
    state.counters["pumps"] = double(pumping.pumps);
    state.counters["longest_gap_ms"] = std::chrono::duration<double, std::milli>(pumping.longestGap).count();
}
BENCHMARK(BM_DeepCleanAllShipped)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
