// Opening and saving a large project, and the search for unreferenced files.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "project/ProjectFiles.h"
#include "project/ProjectModel.h"
#include "support/DidWork.h"

namespace {

// Times opening, saving, change checking and orphan recovery of a ProjectModel on real files in a
// temporary folder. Home points the settings, documents and program paths into that folder and
// answers message boxes with Yes, so a question cannot hold up a run. The benchmarks reach it
// through home(), directly or by way of makeProject, before they make their first model. Each ends
// in requireWork, which fails a run that handled too few records.
struct Home {
    QTemporaryDir dir;
    Home()
    {
        tw::Settings::setFile(dir.filePath("settings.ini"));
        CUserDiffData::SetDocumentsRootForTesting(dir.filePath("docs"));
        CUserDiffData::SetProgramFolderForTesting(dir.filePath("program"));
        tw::ui::Hooks h = tw::ui::hooks();
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDYES); };
        tw::ui::setHooks(h);
    }
};

Home& home()
{
    // Built on the first call and destroyed after main returns, when QTemporaryDir removes the
    // folder with the projects in it.
    static Home h;
    return h;
}

// A project with n text records (their files are not needed to open and save).
QString makeProject(int n)
{
    // The name depends on n alone, so the benchmarks that ask for 2000 share the folder big2000.
    const QString location = home().dir.filePath(QStringLiteral("big%1").arg(n));
    ProjectModel m;
    m.CreateProject(location, QStringLiteral("Big.korrin"));
    ProjectItem* texts = m.m_Items.FindFolderByKind(2);
    for (int i = 0; i < n; ++i) {
        // The number is padded with zeros to five digits: i = 0 gives Text00010.txt and i = 1999
        // gives Text02009.txt.
        ProjectItem* it = m.m_Items.AddDocument(texts, QStringLiteral("Chapter %1").arg(i), 2, QStringLiteral("Texts"),
                                                QStringLiteral("Text%1.txt").arg(i + 10, 5, 10, QChar(u'0')), 2);
        it->tags = QStringLiteral("draft, act one");
        it->wordCount = 1500;
    }
    m.Save();
    return m.m_FilePath;
}

void BM_OpenProject2000(benchmark::State& state)
{
    const QString path = makeProject(2000);
    int items = 0;
    for (auto _ : state) {
        // A new model for each pass, so Open never meets records already loaded; making and
        // destroying it is timed too.
        ProjectModel m;
        benchmark::DoNotOptimize(m.Open(path));
        items = m.m_Items.GetSize();
    }
    state.counters["records"] = items;
    benchsupport::requireWork(state, items >= 2000, "the records read");
}
BENCHMARK(BM_OpenProject2000)->Unit(benchmark::kMillisecond);

void BM_SaveProject2000(benchmark::State& state)
{
    const QString path = makeProject(2000);
    ProjectModel m;
    m.Open(path);
    bool saved = false;
    for (auto _ : state) {
        saved = m.Save();
        benchmark::DoNotOptimize(saved);
    }
    // The condition reaches requireWork as 1 or 0, and saved holds the result of the last pass
    // only.
    benchsupport::requireWork(state, saved && m.m_Items.GetSize() >= 2000, "the records saved");
}
BENCHMARK(BM_SaveProject2000)->Unit(benchmark::kMillisecond);

// What keeping the project file current costs the window thread: the check
// that runs after the user's input and every few seconds (nothing changed),
// and the write after a rename (the file written again, through a rename).
void BM_KeepProjectCurrent2000(benchmark::State& state)
{
    const QString path = makeProject(2000);
    ProjectModel m;
    m.Open(path);
    const bool changed = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        // The counter gives a new title each pass (Chapter 1, Chapter 2 and so on); a fixed one
        // would differ from the written file only once.
        if (changed)
            m.m_Items.GetAt(m.m_Items.GetSize() - 1)->title = QStringLiteral("Chapter %1").arg(++n);
        benchmark::DoNotOptimize(m.WriteIfChanged(nullptr));
    }
    state.SetLabel(changed ? "after a rename" : "nothing changed");
    benchsupport::requireWork(state, m.m_Items.GetSize() >= 2000, "the records kept");
    if (changed) {
        // Read back from disk by a second model, since m holds the new title whether or not it was
        // written.
        ProjectModel written;
        written.Open(path);
        benchsupport::requireWork(state, written.m_Items.GetAt(written.m_Items.GetSize() - 1)->title
                                             == QStringLiteral("Chapter %1").arg(n),
                                  "the renamed record written");
    }
}
BENCHMARK(BM_KeepProjectCurrent2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 2,000 files spread over the typed folders, none of them referenced.
void BM_RecoverOrphans2000(benchmark::State& state)
{
    const QString location = home().dir.filePath(QStringLiteral("orphans"));
    ProjectModel base;
    base.CreateProject(location, QStringLiteral("O.korrin"));
    const char* folders[][2] = {{"Texts", "txt"}, {"Characters", "chr"}, {"Wordsheets", "xbl"}, {"Archive", "plb"}};
    // The length is given because the bytes include zeros: without it the string would end after
    // two bytes.
    const std::string title = std::string("\x40\x5a\x00\x00\x04Mara", 9);
    for (int i = 0; i < 2000; ++i) {
        // The remainder deals the files out in turn, 500 to each folder.
        const auto& f = folders[i % 4];
        const QString dir = base.m_Folder + u'/' + QString::fromLatin1(f[0]);
        QDir().mkpath(dir);
        WriteTextFile(dir + QStringLiteral("/orphan%1.").arg(i) + QString::fromLatin1(f[1]), title);
    }
    base.Save();
    for (auto _ : state) {
        // Reopened off the clock from a file that lists none of the orphans, since the search adds
        // what it finds to the model it runs on.
        state.PauseTiming();
        ProjectModel m;
        m.Open(base.m_FilePath);
        state.ResumeTiming();
        m.FindOrphanFiles();
        state.counters["records"] = m.m_Items.GetSize();
    }
    benchsupport::requireWork(state, state.counters["records"] >= 2000, "the orphans recovered");
}
BENCHMARK(BM_RecoverOrphans2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
