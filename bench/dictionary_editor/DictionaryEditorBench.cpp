// What the user waits for in the dictionary editor on the shipped thesaurus:
// opening a file on its start entry, showing a large head word, saving, and
// "Close", which empties the dictionary bucket by bucket with a progress step
// after each.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "core/UserDiffData.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "platform/UiHooks.h"
#include "thesaurus/FetchProgress.h"
#include "support/DidWork.h"

namespace {

// Drives a DictionaryEditorModel without a window through opening, showing entries, closing and
// saving. Each benchmark first makes its static Setup, which points the user and program folders
// at test places and answers message boxes, and then calls open() on a model. The result of the
// last iteration goes to requireWork after the loop.
const QString kShipped = QStringLiteral(TW_SHIPPED_DICTIONARIES);

// Held as a static in each benchmark, so the temporary folder outlives every model made there, and
// a benchmark function called again for more iterations does not set it up twice.
struct Setup {
    Setup()
    {
        CUserDiffData::SetDocumentsRootForTesting(docs.path());
        // Drops the last path component: "/a/b/dictionaries" becomes "/a/b".
        CUserDiffData::SetProgramFolderForTesting(kShipped.section(u'/', 0, -2));
        tw::ui::Hooks h;
        // Answers No at once, so no message box waits for a click.
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDNO); };
        tw::ui::setHooks(h);
    }
    QTemporaryDir docs;
};

void open(dicted::DictionaryEditorModel& m)
{
    m.m_MainThesaurusMode = 0;
    m.m_AddDate = 0;
    m.m_OpenFile = QStringLiteral("en_thesaurus.dic");
    m.OnInitDialog();
}

void BM_OpenShippedThesaurus(benchmark::State& st)
{
    static Setup setup;
    qsizetype lines = 0;
    for (auto _ : st) {
        dicted::DictionaryEditorModel m;
        open(m);
        benchmark::DoNotOptimize(m.m_ListLines);
        lines = m.m_ListLines.size();
        st.PauseTiming();
        // Closing is kept off the clock, though the model's destructor runs after timing resumes.
        m.OnCloseButton();
        st.ResumeTiming();
    }
    st.counters["start_entry_lines"] = double(lines);
    benchsupport::requireWork(st, double(lines), "head words listed");
}
BENCHMARK(BM_OpenShippedThesaurus)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShowLargeHeadWords(benchmark::State& st)
{
    static Setup setup;
    dicted::DictionaryEditorModel m;
    open(m);
    // One iteration shows all five words, so the time is for the five together.
    for (auto _ : st)
        for (const char* w : {"run", "light", "break", "set", "good"})
            benchmark::DoNotOptimize(m.ShowEntries(w, 0));
    benchsupport::requireWork(st, double(m.m_ListLines.size()), "head words listed");
}
BENCHMARK(BM_ShowLargeHeadWords)->Unit(benchmark::kMillisecond);

void BM_Close(benchmark::State& st)
{
    static Setup setup;
    int64_t pumps = 0;
    bool closed = false;
    for (auto _ : st) {
        st.PauseTiming();
        dicted::DictionaryEditorModel m;
        open(m);
        NullProgress progress;
        progress.m_OnPump = [&pumps](NullProgress&) {
            QCoreApplication::processEvents();
            ++pumps;
        };
        st.ResumeTiming();
        // The callback lends a pointer to the local progress object, which must live until the
        // call returns.
        closed = m.OnCloseButton([&progress]() -> FetchProgress* { return &progress; });
        benchmark::DoNotOptimize(closed);
    }
    benchsupport::requireWork(st, closed, "the editor closed");
    // Pumps add up over all iterations, so the division gives the steps of one close: 70 pumps in
    // 5 iterations are 14.
    st.counters["progress_steps"] = double(pumps) / double(st.iterations());
}
BENCHMARK(BM_Close)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveShippedThesaurus(benchmark::State& st)
{
    static Setup setup;
    dicted::DictionaryEditorModel m;
    open(m);
    m.m_Modified = 1;
    int saved = 0;
    for (auto _ : st) {
        saved = m.SaveDictionary();
        benchmark::DoNotOptimize(saved);
    }
    benchsupport::requireWork(st, saved, "the thesaurus saved");
}
BENCHMARK(BM_SaveShippedThesaurus)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Made before the benchmarks and alive until they end, since BM_Close has the application
    // process its events at each pump.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
