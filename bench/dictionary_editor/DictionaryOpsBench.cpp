// The dictionary editor's whole-dictionary commands on the shipped thesaurus:
// what the writer waits for after a click.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <QCoreApplication>

#include "dictionary_editor/DictCleanup.h"
#include "dictionary_editor/DictMerge.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "language/Dictionary.h"
#include "support/DidWork.h"

namespace {
const QString kThesaurus = QStringLiteral(TW_SHIPPED_DICTIONARIES "/en_thesaurus.dic");

std::unique_ptr<CDictionary> loadThesaurus()
{
    auto d = std::make_unique<CDictionary>();
    d->Load(kThesaurus);
    return d;
}

// A dictionary of the same size with other texts: every entry's words reversed.
std::unique_ptr<CDictionary> reversedCopy(const CDictionary& from)
{
    auto d = std::make_unique<CDictionary>();
    for (int slot = 2; slot < 16; ++slot) {
        const CWordBucket* b = from.wordStore.GetBucket(slot);
        for (int i = 0; i < b->GetSize(); ++i) {
            auto e = b->GetAt(i)->Clone();
            std::string t = e->GetText();
            e->SetText(std::string(t.rbegin(), t.rend()));
            d->wordStore.GetBucket(slot)->Append(std::move(e));
        }
    }
    return d;
}

// Nothing to pump without a window: the figures are the clean-up's own work.
using CountingProgress = NullProgress;
} // namespace

static void BM_FindDups(benchmark::State& state)
{
    int entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = loadThesaurus();
        entries = d->GetEntryCount();
        state.ResumeTiming();
        benchmark::DoNotOptimize(dicted::RemoveDuplicateEntries(*d));
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    benchsupport::requireWork(state, entries, "entries worked on");
}
BENCHMARK(BM_FindDups)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CleanUp(benchmark::State& state)
{
    int entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = loadThesaurus();
        entries = d->GetEntryCount();
        d->secondFormat = 0;   // the shipped file links its entries, which Clean Up refuses
        CountingProgress progress;
        state.ResumeTiming();
        const auto r = dicted::CleanUpDictionary(*d, {state.range(0) != 0, false, false}, progress);
        state.counters["removed"] = r.removed;
        state.counters["outcome"] = r.outcome;
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    benchsupport::requireWork(state, entries, "entries worked on");
}
BENCHMARK(BM_CleanUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The content clean-up with every pump handing the event loop its turn, as the
// progress window does; "pump_share" is the part of the time spent pumping.
static void BM_CleanUpPumped(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    double pumping = 0, total = 0;
    int entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = loadThesaurus();
        entries = d->GetEntryCount();
        d->secondFormat = 0;
        NullProgress progress;
        progress.m_OnPump = [&](NullProgress&) {
            const auto t0 = std::chrono::steady_clock::now();
            QCoreApplication::processEvents();
            pumping += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        dicted::CleanUpDictionary(*d, {true, false, false}, progress);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    benchsupport::requireWork(state, entries, "entries worked on");
    state.counters["pump_share"] = total > 0 ? pumping / total : 0;
}
BENCHMARK(BM_CleanUpPumped)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CountVocabulary(benchmark::State& state)
{
    auto d = loadThesaurus();
    for (auto _ : state) {
        const auto c = dicted::CountDictionaryVocabulary(*d);
        state.counters["unique"] = c.unique;
        state.counters["entries"] = c.entries;
    }
    benchsupport::requireWork(state, state.counters["unique"], "words counted");
}
BENCHMARK(BM_CountVocabulary)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Merge(benchmark::State& state)
{
    auto base = loadThesaurus();
    auto other = reversedCopy(*base);
    int entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = loadThesaurus();
        entries = d->GetEntryCount();
        state.ResumeTiming();
        benchmark::DoNotOptimize(dicted::MergeDictionaries(*d, *other, state.range(0) != 0).added);
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    benchsupport::requireWork(state, entries, "entries worked on");
}
BENCHMARK(BM_Merge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// "Remove" of a dictionary that lists every word of the edited one: every entry empties.
static void BM_RemoveEverything(benchmark::State& state)
{
    auto other = loadThesaurus();
    int entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = loadThesaurus();
        entries = d->GetEntryCount();
        state.ResumeTiming();
        benchmark::DoNotOptimize(dicted::SubtractDictionary(*d, *other).removedWords);
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    benchsupport::requireWork(state, entries, "entries worked on");
}
BENCHMARK(BM_RemoveEverything)->Unit(benchmark::kMillisecond)->Iterations(1);

// The editor on the shipped thesaurus as "Edit Main Thesaurus..." opens it,
// showing the entries of "house".
static void editMainThesaurus(dicted::DictionaryEditorModel& m, CDictionary& thesaurus)
{
    m.m_Dictionary = &thesaurus;
    m.m_MainThesaurusMode = 1;
    m.m_SearchText = QStringLiteral("house");
    m.OnSearch();
}

// The undo step of a command on one head word of the shipped thesaurus, as
// "Edit Main Thesaurus..." edits it: the step takes the whole dictionary when
// it opens and keeps the bucket the command changed.
static void BM_UndoStepOfOneHeadWordCommand(benchmark::State& state)
{
    auto d = loadThesaurus();
    dicted::DictionaryEditorModel m;
    editMainThesaurus(m, *d);
    int steps = 0;
    for (auto _ : state) {
        m.OnAddEntry();
        state.PauseTiming();
        steps += m.CanUndo() ? 1 : 0;
        m.Undo();
        state.ResumeTiming();
    }
    state.counters["entries"] = d->GetEntryCount();
    benchsupport::requireWork(state, steps, "steps kept");
}
BENCHMARK(BM_UndoStepOfOneHeadWordCommand)->Unit(benchmark::kMillisecond)->Iterations(10);

// Undo and Redo of that step: the bucket held is exchanged with the dictionary's.
static void BM_UndoAndRedoOfOneHeadWordCommand(benchmark::State& state)
{
    auto d = loadThesaurus();
    dicted::DictionaryEditorModel m;
    editMainThesaurus(m, *d);
    m.OnAddEntry();
    int exchanged = 0;
    for (auto _ : state) {
        m.Undo();
        m.Redo();
        exchanged += m.CanUndo() ? 2 : 0;
    }
    benchsupport::requireWork(state, exchanged, "steps taken back and brought again");
}
BENCHMARK(BM_UndoAndRedoOfOneHeadWordCommand)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
