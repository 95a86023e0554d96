// What a writer waits for in the tag dialogs: a tag search over 5,000 text
// documents with eight tags each up to the painted result cloud, and the
// "Smart Tags" dialog on a 5,000-record project up to its first paint.
#include <benchmark/benchmark.h>

#include <QImage>

#include "itemviews/TraitsMultiWnd.h"
#include "itemviews/TraitsRLWnd.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/DocumentLists.h"
#include "navigation/KeywordsDlg.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "project/ProjectModel.h"
#include "support/DidWork.h"

namespace {

// Stands in for the program's main window towards the dialog. It owns the model, so the pointer
// from Project() is good only while the host lives.
class BenchHost : public ProjectHost {
public:
    ProjectModel* Project() override { return &model; }
    // The leading colons in the body are needed: without them the name would mean this method and
    // not the free function.
    void BuildDocumentTagList(TraitsItemList& list, bool force, int64_t* savedStamp) override
    {
        ::BuildDocumentTagList(model.m_Items, list, force, savedStamp, [] { return ::RandomLightColor(); });
    }
    ProjectModel model;
};

// 5,000 documents: texts and notes with eight tags each out of 40, or a mix
// of every kind when allText is off.
void fillProject(ProjectModel& model, bool allText)
{
    static const int kinds[] = {2, 6, 12, 16, 3, 7, 17, 8, 15};
    ProjectItemArray& items = model.m_Items;
    ProjectItem* folder = items.AddFolder("Manuscript", 2, "Texts", 2, 1);
    // Each document is added with the one before it as its anchor, the first with the folder.
    ProjectItem* last = folder;
    for (int i = 0; i < 5000; ++i) {
        // With allText on, each fifth record is of kind 7 and the others of kind 2; otherwise the
        // nine kinds take turns.
        const int kind = allText ? (i % 5 == 0 ? 7 : 2) : kinds[i % 9];
        ProjectItem* doc = items.AddDocument(last, QStringLiteral("Document %1").arg(i), kind, "Texts",
                                             QStringLiteral("Text%1.txt").arg(i, 5, 10, QLatin1Char('0')), kind);
        QStringList tags;
        // The step of 5 gives eight different tags whose numbers share one remainder by 5.
        // Document 1 gets 7, 12, 17, 22, 27, 32, 37 and 2.
        for (int t = 0; t < 8; ++t)
            tags << QStringLiteral("Tag %1").arg((i * 7 + t * 5) % 40);
        doc->tags = tags.join(QStringLiteral(", "));
        doc->colorTag = i % 3 == 0 ? 0 : i % 7;
        last = doc;
    }
    for (int i = 0; i < 30; ++i)
        model.m_UserTags.AddItem(QStringLiteral("User tag %1").arg(i), TraitsItemList::kUserTagColor, 0, 0, 0);
}

void BM_TagSearchWithPaintedResults(benchmark::State& state)
{
    BenchHost host;
    fillProject(host.model, true);
    TraitsItemList searchTags;
    // Lower case on purpose of the data: the documents carry "Tag 3". Tags 3 and 12 differ in
    // their remainder by 5, so each is on 1,000 documents and no document has both.
    searchTags.AddItem("tag 3", 0xC8DCDC, 0, 0, 0);
    searchTags.AddItem("Tag 12", 0xC8DCDC, 0, 0, 0);
    tw::CTraitsWnd results;
    results.m_strCaption = QStringLiteral("Result (Documents)");
    results.m_bShowAddBox = 0;
    results.resize(660, 300);
    QImage image(results.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        // Without this the results of all passes would pile up, and each paint would have more to
        // draw than the last.
        results.m_List.RemoveAll();
        SearchTaggedDocuments(host.model.m_Items, searchTags, 1, true, results.m_List, [] { return RandomLightColor(); });
        results.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["found"] = results.m_List.GetSize();
    benchsupport::requireWork(state, state.counters["found"], "documents found");
}
BENCHMARK(BM_TagSearchWithPaintedResults)->Unit(benchmark::kMillisecond);

void BM_SmartTagsDialogToFirstPaint(benchmark::State& state)
{
    BenchHost host;
    fillProject(host.model, false);
    // Declared after the host, so it is gone before the host it points to.
    ScopedProjectHost scoped(&host);
    // Lives outside the loop because each dialog is handed a pointer to it.
    tw::CTraitsRLWnd row;
    row.List()->AddItem("Hero", 0xF8E1CF, 0, 0, 0);
    int projectTags = 0;
    for (auto _ : state) {
        // Made anew in each pass, so building and destroying the dialog are part of the time.
        CKeywordsDlg dlg;
        dlg.SetTagRow(&row);
        dlg.OnInitDialog();
        // Read inside the loop, as the cloud goes with the dialog at the end of the pass.
        projectTags = dlg.ProjectTagsCloud()->List()->GetSize();
        dlg.resize(900, 700);
        QImage image(dlg.size(), QImage::Format_RGB32);
        dlg.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    benchsupport::requireWork(state, projectTags, "the project's tags listed");
}
BENCHMARK(BM_SmartTagsDialogToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
