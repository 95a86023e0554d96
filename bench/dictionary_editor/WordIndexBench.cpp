// The word index and the crawls: what the writer waits for. The crawl runs on
// a scripted fetch source with no pauses, so the figure is the editor's own
// cost per word (look-ups, merges, entry display and graph rebuild).
#include <benchmark/benchmark.h>

#include "support/MachineLoad.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "core/UserDiffData.h"
#include "dictionary_editor/DictCrawlers.h"
#include "controls/SmallControls.h"
#include "dictionary_editor/DictionaryEditorIds.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "dictionary_editor/WordIndex.h"
#include "language/PosLexicon.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "support/FreshProcess.h"
#include "support/StallMeter.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgress.h"
#include "support/DidWork.h"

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
    // Head words as the crawl takes them: letters only (a word with a digit
    // in it is passed over without a look-up).
    std::vector<std::string> words;
    for (int i = 0; i < 1000; ++i)
        words.push_back(std::string("crawl") + char('a' + i / 676) + char('a' + i / 26 % 26) + char('a' + i % 26));
    auto script = std::make_shared<ScriptedFetchSource>();
    for (const std::string& w : words)
        script->Set(1, w, {{{0, {"alpha", "beta", "gamma"}}, {2, {"delta"}}}, {}});
    int entries = 0;
    size_t asked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDictionary dict;
        dicted::DictionaryEditorModel m;
        m.m_Dictionary = &dict;
        m.m_MainThesaurusMode = 0;
        m.m_FileName = "bench.dic";
        // The crawl saves the dictionary as it ends: each run writes a new file.
        QFile::remove(dir.filePath(QStringLiteral("Tamblewick/Dictionaries/bench.dic")));
        dicted::WordIndexer ix(m);
        ix.m_SettingsFolder = dir.path();
        dicted::DictCrawler crawler(m, ix);
        crawler.m_Source = script;
        // The pause after each pass passes at once: its clock moves by what it sleeps.
        auto now = std::make_shared<uint32_t>(0);
        crawler.m_Clock = {[now] { return *now; }, [now](int ms) { *now += uint32_t(ms); }};
        m.m_FetchPause = 0;
        m.m_LookupP6 = m.m_LookupP2 = m.m_LookupP3 = m.m_LookupP4 = m.m_LookupP5 = m.m_LookupP7 = 0;
        for (const std::string& w : words)
            m.m_WordIndex.Add(w, 1);
        const size_t before = script->Requests().size();
        state.ResumeTiming();
        crawler.LookupWithIndex();
        state.PauseTiming();
        entries = dict.GetEntryCount();
        asked = script->Requests().size() - before;
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
    state.counters["words_asked"] = double(asked);
    benchsupport::requireWork(state, double(entries) * double(asked), "entries crawled from the words asked");
    state.counters["per_word_us"] =
        benchmark::Counter(double(words.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

// In a fresh process: the dictionary editor open on the shipped thesaurus,
// with the shipped lexicon, as the program opens it. "Load Index" is pressed
// on its look-up strip and the 5 MB book chosen in the file dialog (through
// its hook); timed from the press until the window answers again after the
// command, with the window thread's longest wait meanwhile and the idle
// window's for as long after it.
std::string loadIndexJob(const std::vector<std::string>& args)
{
    int argc = 1;
    char name[] = "bench_word_index";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir home;
    tw::Settings::setFile(home.filePath(QStringLiteral("Writer.ini")));
    CUserDiffData::SetDocumentsRootForTesting(home.filePath(QStringLiteral("Documents")));
    const QString book = QString::fromStdString(args.at(0));
    tw::ui::Hooks h;
    h.messageBox = [](const tw::ui::MessageBoxRequest&) { return tw::ui::IDYES; };
    h.fileDialog = [book](const tw::ui::FileDialogRequest&) { return QStringList {book}; };
    tw::ui::setHooks(h);
    CDictionary dict;
    CPosLexicon lexicon;
    if (!dict.Load(kThesaurus) || !lexicon.Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/lexicon.pos")))
        return {};
    CThesaurusDlg dlg;
    dlg.model().m_Dictionary = &dict;
    dlg.model().m_Lexicon = &lexicon;
    dlg.model().m_MainThesaurusMode = 0;
    dlg.model().m_FileName = QStringLiteral("bench.dic");
    dlg.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const std::vector<unsigned>& tags = dlg.lookupStrip()->m_tags;
    const auto loadIndex = std::find(tags.begin(), tags.end(), 3u);
    if (loadIndex == tags.end())
        return {};
    double totalMs = 0, waitMs = 0;
    {
        benchsupport::StallMeter meter;
        QElapsedTimer total;
        total.start();
        dlg.lookupStrip()->m_nLastPressed = int(loadIndex - tags.begin());
        emit dlg.lookupStrip()->command(dicted::kLookupStripCommand);
        QCoreApplication::processEvents();
        totalMs = double(total.nsecsElapsed()) / 1e6;
        waitMs = meter.LongestMs();
    }
    benchsupport::StallMeter idle;
    QElapsedTimer stretch;
    stretch.start();
    while (double(stretch.nsecsElapsed()) / 1e6 < totalMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double idleMs = idle.LongestMs();
    const int words = dlg.model().m_WordIndex.GetSize();
    dlg.model().m_Modified = 0;
    dlg.reject();
    CUserDiffData::SetDocumentsRootForTesting(QString());
    tw::Settings::setFile(QString());
    auto us = [](const char* key, double ms) { return std::string(key) + " " + std::to_string(llround(ms * 1000)) + "\n"; };
    return us("total_us", totalMs) + us("wait_us", waitMs) + us("idle_wait_us", idleMs)
           + "index_words " + std::to_string(words) + "\n";
}
const bool kLoadIndexJob = (benchsupport::registerJob("load-index", loadIndexJob), true);

// "Load Index" of a 5 MB book as the writer gives it, each run a fresh
// process (loadIndexJob): total_ms from the press to the window answering
// after the command, wait_ms the window thread's longest wait meanwhile (goal
// 50 ms), idle_wait_ms the idle window's in the same process.
static void BM_LoadIndex5MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeBook(dir);
    std::map<std::string, std::vector<double>> ms;
    double words = 0, load = 0;
    for (auto _ : state) {
        load = std::max(load, benchsupport::machineLoad());
        const std::string out = benchsupport::runFresh("load-index", {path.toStdString()});
        if (out.empty()) {
            state.SkipWithError("the editor did not load the index in a fresh process");
            return;
        }
        for (const char* key : {"total", "wait", "idle_wait"})
            ms[key].push_back(benchsupport::valueOf(out, std::string(key) + "_us") / 1000.0);
        words = benchsupport::valueOf(out, "index_words");
        state.SetIterationTime(ms["total"].back() / 1e3);
    }
    for (auto& [key, values] : ms) {
        std::sort(values.begin(), values.end());
        state.counters[key + "_ms"] = values[values.size() / 2];
        state.counters["worst_" + key + "_ms"] = values.back();
    }
    state.counters["index_words"] = words;
    state.counters["machine_load_1min"] = std::max(load, benchsupport::machineLoad());
    benchsupport::requireWork(state, words, "words indexed");
}
BENCHMARK(BM_LoadIndex5MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
    double longest = 0, entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDictionary dict;
        dict.Load(kThesaurus);
        entries = dict.GetEntryCount();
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
    benchsupport::requireWork(state, entries, "entries passed along the index");
    benchsupport::requireWork(state, double(bookIndex.GetSize()), "the book's words in the index");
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
    double entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDictionary dict;
        dict.Load(kThesaurus);
        entries = dict.GetEntryCount();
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
    benchsupport::requireWork(state, entries, "entries cleaned");
}
BENCHMARK(BM_DeepCleanAllShipped)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (benchsupport::runJobIfAsked(argc, argv))
        return 0;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
