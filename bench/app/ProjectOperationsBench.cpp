// The frame's tab colours with many tabs over a large project.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "navigation/DocumentView.h"
#include "project/ProjectModel.h"

namespace {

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
}
BENCHMARK(BM_UpdateTabColors)->Unit(benchmark::kMillisecond);

} // namespace
