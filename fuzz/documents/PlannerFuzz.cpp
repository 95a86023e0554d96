// Reads a timeline (".tml") body from arbitrary bytes. Every failure must be
// an ArchiveError, never a crash or a count allocated before its bytes. What
// was read is stored and read back, and painted at a small size.
#include <cstddef>
#include <cstdint>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "documents/PlannerCanvas.h"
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
