// The project tree and the project document list over a large project:
// 5,000 records in twelve folders, every folder open.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "items/TraitsItemList.h"
#include "navigation/DocumentLists.h"
#include "navigation/MultiTreeCtrl.h"
#include "project/ProjectItem.h"
#include "support/DidWork.h"

namespace {

// Fills the project with twelve folders and an equal share of documents in each. The folders count
// as records and the division rounds down: 5,000 gives 415 documents a folder, 4,992 records in
// all.
void fill(ProjectItemArray& items, int records)
{
    const struct { const char* title; const char* folder; int kind; } folders[] = {
        {"Manuscript", "Texts", 2}, {"Characters", "Characters", 6}, {"Settings", "Settings", 12},
        {"Plot Board", "Plots", 16}, {"Image Board", "Images", 3}, {"Notes", "Notes", 7},
        {"AI Chat", "Chat", 17}, {"Planner", "Timelines", 8}, {"Wordsheets", "Wordsheets", 15},
        {"Snapshot Archive", "Archive", 5}, {"Options", "Options", 4}, {"Bin", "", 9},
    };
    const int perFolder = (records - 12) / 12;
    // Runs on across the folders while i starts again in each, so file names stay unique:
    // "Characters 0" is Doc00415.txt.
    int n = 0;
    for (const auto& f : folders) {
        ProjectItem* folder = items.AddFolder(f.title, f.kind, f.folder, f.kind, 1);
        for (int i = 0; i < perFolder; ++i, ++n) {
            ProjectItem* doc = items.AddDocument(folder, QStringLiteral("%1 %2").arg(f.title).arg(i), f.kind, f.folder,
                                                 QStringLiteral("Doc%1.txt").arg(n, 5, 10, QLatin1Char('0')), f.kind);
            // Values derived from n vary between rows but are the same on every run. Document 415
            // gets 3355 words, colour tag 1 and revision 0.
            doc->wordCount = (n * 37) % 4000;
            doc->colorTag = n % 9;
            doc->revision = n % 5;
        }
    }
}

void BM_TreeRebuildAndPaint(benchmark::State& state)
{
    // Declared before the tree, which is given a pointer to it, so that the tree is destroyed
    // first.
    ProjectItemArray items;
    fill(items, 5000);
    CMultiTreeCtrl tree;
    tree.SetItems(&items);
    tree.resize(260, 800);
    tree.m_ShowWordCounts = 1;
    tree.m_ShowRevisions = 0;
    // Takes its size from the tree, so it has to come after the resize.
    QImage image(tree.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        tree.RebuildItems();
        tree.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows"] = tree.RowCount();
    benchsupport::requireWork(state, state.counters["rows"], "rows shown");
}
BENCHMARK(BM_TreeRebuildAndPaint)->Unit(benchmark::kMillisecond);

void BM_BuildDocumentTagList(benchmark::State& state)
{
    ProjectItemArray items;
    fill(items, 5000);
    int tags = 0;
    for (auto _ : state) {
        // A new list for each pass, so that tags from earlier passes don't add up in the count.
        TraitsItemList list;
        BuildDocumentTagList(items, list, true, nullptr, [] { return RandomLightColor(); });
        tags = list.GetSize();
        benchmark::DoNotOptimize(tags);
    }
    benchsupport::requireWork(state, tags, "tags listed");
}
BENCHMARK(BM_BuildDocumentTagList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A platform already set by the caller is kept. This has to happen before QApplication is
    // made, because that is when Qt chooses its platform.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
