// One paint of an item cloud (layout and drawing, real fonts) of the size
// the Word Board holds after a long session, with and without pictures. The
// Word Board flashes a word every 100 ms; a paint must stay well below that.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "imaging/ISImageEx.h"
#include "itemviews/TraitsCloud.h"
#include "support/DidWork.h"

using namespace tw;

namespace {

const char* const kWords[] = {"lantern", "harbour", "whisper", "crooked", "gleaming", "restless", "ember", "salt",
                              "threadbare", "moonlit", "quarrel", "hollow", "brittle", "wandering", "ashen", "velvet"};

// Arguments: item count, picture items among them.
void BM_CloudPaint(benchmark::State& st)
{
    const int count = int(st.range(0)), pictures = int(st.range(1));
    TraitsCloud cloud;
    cloud.InitSizes(MenuFontPixelHeight());
    cloud.m_strCaption.clear();
    cloud.m_bShowAddBox = 0;
    cloud.m_crAccent = 0x2571C8;
    cloud.m_nMaxTextLength = 20;
    cloud.m_nPictureRows = 2;
    TraitsItemList* list = cloud.List();
    CISImageEx img;
    img.Create(120, 48, 24);
    img.Fill(0x3080C0);
    const int every = pictures > 0 ? count / pictures : 0;
    for (int i = 0; i < count; ++i) {
        const QString word = QString::fromLatin1(kWords[i % 16]) + QString::number(i);
        if (every > 0 && i % every == 0 && i / every < pictures)
            list->AddImageItem(word, 0xDDDDDD, 0, list->images.Add(img));
        else
            list->AddItem(word, 0x404040u + 0x0A0B0Cu * unsigned(i % 9), 0, 0, 0);
    }
    cloud.StartFlash(count / 2);
    QImage target(900, 260, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    const QImage blank = target;
    for (auto _ : st) {
        cloud.Layout(target.width(), target.height());
        QPainter p(&target);
        cloud.Paint(&p, QRect());
    }
    benchsupport::requireWork(st, list->GetSize() == count && target != blank, "the items painted");
}
BENCHMARK(BM_CloudPaint)->Args({500, 0})->Args({500, 50})->Args({2000, 0})->Args({2000, 50})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
