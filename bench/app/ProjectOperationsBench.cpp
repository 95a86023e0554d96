// The frame's tab colours with many tabs over a large project, and new
// documents made one after another in a folder that grows to 2,000.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <vector>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "navigation/DocumentView.h"
#include "project/ProjectModel.h"
#include "support/DidWork.h"

namespace {

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A tab's view that shows nothing: the benchmark times the frame's colour pass only.
class TabView : public QWidget, public DocumentView {
public:
    TabView(int kind, QString path) : m_kind(kind), m_path(std::move(path)) {}
    Kind ViewKind() const override { return Manuscript; }
    int DocumentKind() const override { return m_kind; }
    QString DocumentPath() const override { return m_path; }

private:
    int m_kind;
    QString m_path;
};

// 50 open tabs (texts and notes, some tagged) in a project of 5,000 records.
void BM_UpdateTabColors(benchmark::State& state)
{
    QTemporaryDir dir;
    CMainFrame frame;
    frame.OnCreate();
    ProjectModel& model = frame.Model();
    model.CreateProject(dir.path(), "big.korrin");
    ProjectItem* texts = model.m_Items.FindFolderByKind(2);
    for (int i = 0; i < 4985; ++i) {
        ProjectItem* doc = model.m_Items.AddDocument(texts, QStringLiteral("Chapter %1").arg(i), 2, "Texts",
                                                     QStringLiteral("Text%1.txt").arg(i, 5, 10, QLatin1Char('0')), 2);
        doc->colorTag = i % 9;
    }
    for (int i = 0; i < 50; ++i) {
        const QString path = dir.path() + QStringLiteral("/big/Texts/Text%1.txt").arg(i * 97, 5, 10, QLatin1Char('0'));
        auto* view = new TabView(i % 2 ? 7 : 2, path);
        frame.AddDocument(new ShellDocument(path, 2), view);
    }
    for (auto _ : state) {
        // Every other tab changes its colour: a tag moves on each round.
        for (int i = 0; i < model.m_Items.GetSize(); i += 2)
            ++model.m_Items.GetAt(i)->colorTag;
        frame.UpdateTabColors();
    }
    state.counters["tabs"] = double(frame.TabHost()->Children().size());
    state.counters["records"] = double(model.m_Items.GetSize());
    benchsupport::requireWork(state, state.counters["tabs"], "tabs coloured");
}
BENCHMARK(BM_UpdateTabColors)->Unit(benchmark::kMillisecond);

// "New" in the Notes folder 2,000 times through the frame (file, record,
// tree, project file written): the time of the first and of the last 100.
// A cost that grows with the folder shows as last_100 above first_100.
void BM_NewDocumentsInAGrowingFolder(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QString projectPath;
        {
            ProjectModel made;
            made.CreateProject(dir.path(), "grow.korrin");
            made.Save();
            projectPath = made.m_FilePath;
        }
        CMainFrame frame;
        frame.OnCreate();
        frame.OpenProject(projectPath);
        ProjectModel& model = frame.Model();
        const int folder = model.GetTypeFolderId(7);
        state.ResumeTiming();
        std::vector<double> ms, cpu;
        QElapsedTimer clock;
        for (int i = 0; i < 2000; ++i) {
            clock.start();
            const double cpu0 = threadCpuMs();
            frame.AddNewProjectItem(folder, 7);
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            cpu.push_back(threadCpuMs() - cpu0);
        }
        auto average = [](const std::vector<double>& v, size_t from) {
            double sum = 0;
            for (size_t i = from; i < from + 100; ++i)
                sum += v[i];
            return sum / 100;
        };
        state.counters["first_100_ms"] = average(ms, 0);
        state.counters["last_100_ms"] = average(ms, ms.size() - 100);
        // The window thread's CPU (the system's part included): the disk's
        // waits above vary with what else writes to it, this does not.
        state.counters["first_100_cpu_ms"] = average(cpu, 0);
        state.counters["last_100_cpu_ms"] = average(cpu, cpu.size() - 100);
        state.counters["records"] = double(model.m_Items.GetSize());
        state.counters["tree"] = frame.Tree() ? 1 : 0;
    }
    benchsupport::requireWork(state, state.counters["records"] >= 2000, "the new documents' records");
}
BENCHMARK(BM_NewDocumentsInAGrowingFolder)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
