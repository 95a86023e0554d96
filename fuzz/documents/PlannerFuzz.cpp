// Reads a timeline (".tml") body from arbitrary bytes. Every failure must be
// an ArchiveError, never a crash or a count allocated before its bytes. What
// was read is stored and read back, and painted at a small size.
#include <cstddef>
#include <cstdint>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "documents/PlannerCanvas.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"

// fontconfig keeps blocks it allocates on the first text drawn without a
// pointer LeakSanitizer can see; they are not the planner's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "fuzz_planner";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    app();
    PlannerCanvas canvas;
    CPlannerData& planner = canvas.Data();
    try {
        tw::ArchiveReader ar(reinterpret_cast<const char*>(data), size);
        planner.Serialize(ar);
    } catch (const tw::ArchiveError&) {
        return 0;
    }
    tw::ArchiveWriter out;
    planner.Serialize(out);
    CPlannerData back;
    tw::ArchiveReader again(out.data());
    back.Serialize(again);   // what was stored must read back
    canvas.m_nFontSize = 10;
    canvas.m_nRowHeight = 20;
    canvas.SetClientSize(320, 240);
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter dc(&image);
    canvas.Paint(dc);
    canvas.HitTestBar(150, 2);
    canvas.HitTestShape(QPoint(150, 100), nullptr);
    return 0;
}

// Timelines as the document stores them: a real-time one with every kind of
// item, lane labels and a connection, and an item-based one.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    for (const bool realTime : {true, false}) {
        CPlannerData planner;
        planner.m_strTitle = QStringLiteral("Act One");
        planner.m_nType = realTime ? 1 : 0;
        planner.m_nStartDay = 27;
        planner.m_nStartMonth = 2;
        planner.m_nStartYear = 2020;
        planner.m_nDays = 60;
        planner.m_nLength = 12;
        const int kinds[] = {CPlannerItem::Bar, CPlannerItem::Pin, CPlannerItem::Thumbnail, CPlannerItem::EventRange,
                             CPlannerItem::StartEvent, CPlannerItem::Divider, CPlannerItem::Label, CPlannerItem::Note};
        for (int i = 0; i < 8; ++i) {
            CPlannerItem* item = planner.AddItem(PlannerPaletteColor(i), 2.0 * i, 2.0 * i + 3, i, kinds[i]);
            item->m_strCaption = QStringLiteral("Item %1").arg(i);
            item->m_strDescription = QStringLiteral("What happens here.");
            if (kinds[i] == CPlannerItem::Thumbnail) {
                item->m_picture.Create(5, 3, 24);
                item->m_picture.Fill(0x208040);
            }
            if (i > 0)
                item->m_nConnection = i;
        }
        planner.GetAt(1)->m_nTargetType = 2;
        planner.GetAt(1)->m_strTarget = QStringLiteral("https://example.org/notes");
        planner.SetLaneLabel(0, QStringLiteral("Ada"));
        planner.SetLaneLabel(3, QStringLiteral("Ben"));
        tw::ArchiveWriter w;
        planner.Serialize(w);
        seeds.push_back(w.take());
    }
    return seeds;
}
