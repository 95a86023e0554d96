// One undo step over a large document, as every press on a board and every
// key typed into a timeline's label opens and closes one: the content is
// copied when the step opens and compared when it closes (pictures shared,
// not copied). A planner of 2,000 items (goal: well under a keystroke's
// 16 ms), an image board of 30 pictures of 800 x 600 with 10 strings and a
// plot board of 500 cards (goal under a frame, 16 ms, for a press); each
// once changing nothing and once moving one item (which keeps the step).
#include <benchmark/benchmark.h>

#include <QImage>

#include "documents/ImageBoardData.h"
#include "documents/PlannerData.h"
#include "documents/PlotBoardData.h"
#include "support/DidWork.h"

namespace {

void FillPlanner(CPlannerData& d)
{
    for (int i = 0; i < 2000; ++i) {
        CPlannerItem* item = d.AddItem(PlannerPaletteColor(i), i * 1.5, i * 1.5 + 3, i % 50, i % 10 == 3 ? 3 : 0);
        item->m_strCaption = QStringLiteral("Event %1").arg(i);
        item->m_strDescription = QStringLiteral("What happens on this day, in a sentence or two of the writer's.");
    }
    for (int row = 0; row < 50; ++row)
        d.SetLaneLabel(row, QStringLiteral("Lane %1").arg(row));
}

void FillWall(CImageBoardData& b)
{
    b.m_nWidth = 1200;
    b.m_nHeight = 1200;
    QImage image(800, 600, QImage::Format_RGB888);
    for (int i = 0; i < 30; ++i) {
        image.fill(QColor::fromHsv(i * 37 % 360, 120, 220));
        CISImageEx picture;
        picture.FromQImage(image);
        b.AddImageItem(QStringLiteral("p%1.png").arg(i), picture, (i % 6) * 190, (i / 6) * 170, 240, 180);
    }
    for (int i = 0; i < 10; ++i)
        b.m_ropes.AddRope(0.05 + 0.04 * i, 0.05 + 0.01 * i, 0.02);
}

void FillPlot(CPlotBoardData& b)
{
    for (int i = 0; i < 500; ++i) {
        b.AddCard(QStringLiteral("Scene %1").arg(i), QStringLiteral("Who wants what, and what stands in the way."),
                  (i % 20) * 70, (i / 20) * 55, 60, 40);
        b.GetAt(i)->linkedItems.AddItem(QStringLiteral("Chapter %1").arg(i), 0xE1E1E1, 2, i + 1, 0);
    }
}

// Arg 0: the step changes nothing; arg 1: it moves one item.
template <class Content, class Move>
void Step(benchmark::State& state, Content& content, Move move)
{
    const bool change = state.range(0) != 0;
    int64_t steps = 0;
    for (auto _ : state) {
        typename Content::UndoStep step(content);
        if (change)
            move(content, steps);
        step.Close();
        ++steps;
    }
    state.SetItemsProcessed(steps);
    benchsupport::requireWork(state, double(steps) * (content.CanUndo() == change ? 1 : 0),
                              change ? "steps kept" : "steps that changed nothing and kept none");
}

void BM_UndoStepPlanner(benchmark::State& state)
{
    CPlannerData planner;
    FillPlanner(planner);
    Step(state, planner, [](CPlannerData& d, int64_t n) { d.GetAt(int(n % 2000))->m_dStart += 1; });
}
BENCHMARK(BM_UndoStepPlanner)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UndoStepImageBoard(benchmark::State& state)
{
    CImageBoardData board;
    FillWall(board);
    board.ClearUndo();
    Step(state, board, [](CImageBoardData& b, int64_t n) { b.GetAt(int(n % 30))->x += 0.001; });
}
BENCHMARK(BM_UndoStepImageBoard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UndoStepPlotBoard(benchmark::State& state)
{
    CPlotBoardData board;
    FillPlot(board);
    board.ClearUndo();
    Step(state, board, [](CPlotBoardData& b, int64_t n) { b.GetAt(int(n % 500))->x += 0.001; });
}
BENCHMARK(BM_UndoStepPlotBoard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
