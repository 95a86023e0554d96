#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "controls/DrawHelpers.h"

static void BM_MemDCCopy(benchmark::State& st)
{
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        QPainter p(&target);
        tw::CMemDC2 dc(&p, QRect(0, 0, 800, 600));
        dc->fillRect(QRect(0, 0, 800, 600), Qt::gray);
    }
}
BENCHMARK(BM_MemDCCopy);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
