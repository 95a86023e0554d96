// The planner: a paint of a real-time planner at scale 32 over 3,650 days
// with 100 items, 10 of them start events (goal under 16 ms, one frame),
// at the start and scrolled to the far end; a paint at the far end of a
// planner whose file asks for a huge range of days (the calendar's whole
// span, and 100,000,000 days), read through the reader as a user would open
// it (budget: one frame, whatever the range); and the first load of such a
// planner from its file bytes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "documents/PlannerCanvas.h"
#include "platform/Archive.h"
#include "support/DidWork.h"

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_planner";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

void Fill(CPlannerData& d)
{
    d.m_nType = 1;
    d.m_nDays = 3650;
    d.m_dScale = 32;
    for (int i = 0; i < 100; ++i) {
        const int kind = i % 10 == 0 ? CPlannerItem::StartEvent : (i % 10 == 1 ? CPlannerItem::EventRange : i % 10);
        CPlannerItem* item = d.AddItem(PlannerPaletteColor(i), i * 36.5, i * 36.5 + 1.5, i % 50, kind == 4 ? 0 : kind);
        item->m_strCaption = QStringLiteral("Event %1").arg(i);
        item->m_strDescription = QStringLiteral("What happens on this day, in a few words.");
        if (i > 0)
            item->m_nConnection = i;   // each item points to the one before
    }
}

// A window of 1240 x 700 after its first paint (which sets the scroll
// range), scrolled to the far end when asked.
QImage Prepare(PlannerCanvas& canvas, bool atEnd)
{
    canvas.m_nFontSize = 13;
    canvas.m_nRowHeight = 23;
    canvas.SetClientSize(1240, 700);
    QImage image(1240, 700, QImage::Format_RGB32);
    {
        QPainter dc(&image);
        canvas.Paint(dc);
    }
    if (atEnd)
        canvas.m_hBar.m_nOffset = canvas.m_hBar.m_nRange;
    return image;
}

void Paint(benchmark::State& state, bool atEnd)
{
    app();
    PlannerCanvas canvas;
    Fill(canvas.Data());
    QImage image = Prepare(canvas, atEnd);
    image.fill(Qt::black);
    const QImage blank = image;
    for (auto _ : state) {
        QPainter dc(&image);
        canvas.Paint(dc);
        benchmark::DoNotOptimize(image.constBits());
    }
    benchsupport::requireWork(state, canvas.Data().GetCount() > 0 && image != blank, "the planner painted");
}

void BM_PlannerPaintScale32(benchmark::State& state)
{
    Paint(state, false);
}
BENCHMARK(BM_PlannerPaintScale32)->Unit(benchmark::kMillisecond);

void BM_PlannerPaintScale32AtTheEnd(benchmark::State& state)
{
    Paint(state, true);
}
BENCHMARK(BM_PlannerPaintScale32AtTheEnd)->Unit(benchmark::kMillisecond);

// A planner with a range of `days` days from 1 January 2020, read from its
// file bytes, painted once at scale 1 scrolled to the far right.
void BM_PlannerPaintHugeRangeAtTheEnd(benchmark::State& state)
{
    app();
    CPlannerData source;
    Fill(source);
    source.m_dScale = 1;
    source.m_nDays = int32_t(state.range(0));
    tw::ArchiveWriter ar;
    source.Serialize(ar);
    const std::string bytes = ar.take();
    PlannerCanvas canvas;
    tw::ArchiveReader in(bytes);
    canvas.Data().Serialize(in);
    QImage image = Prepare(canvas, true);
    for (auto _ : state) {
        QPainter dc(&image);
        canvas.Paint(dc);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["days_kept"] = double(canvas.Data().m_nDays);
    benchsupport::requireWork(state, canvas.Data().GetCount() * state.counters["days_kept"], "the items painted");
}
// 3,652,059 days: 1 January 2020 to well past the calendar's last day.
BENCHMARK(BM_PlannerPaintHugeRangeAtTheEnd)->Arg(3652059)->Arg(100000000)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PlannerFirstLoad(benchmark::State& state)
{
    CPlannerData source;
    Fill(source);
    tw::ArchiveWriter ar;
    source.Serialize(ar);
    const std::string bytes = ar.take();
    int items = 0;
    for (auto _ : state) {
        CPlannerData planner;
        tw::ArchiveReader in(bytes);
        planner.Serialize(in);
        items = planner.GetCount();
        benchmark::DoNotOptimize(items);
    }
    benchsupport::requireWork(state, items, "items read");
}
BENCHMARK(BM_PlannerFirstLoad)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
