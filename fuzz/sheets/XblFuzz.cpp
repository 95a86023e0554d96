// Reads a wordsheet body from arbitrary bytes: every failure must be an
// ArchiveError, never a crash or a count allocated before its bytes. What was
// read is then stored, read back, drawn and exported as text.
#include <cstddef>
#include <cstdint>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "platform/Archive.h"
#include "sheets/GridData.h"

// fontconfig keeps a block it allocates on the first text drawn without a
// pointer LeakSanitizer can see; it is not the sheet's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_xbl";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    CGridData g;
    tw::ArchiveReader in(reinterpret_cast<const char*>(data), size);
    try {
        g.Serialize(in);
    } catch (const tw::ArchiveError&) {
    }
    tw::ArchiveWriter out;
    g.Serialize(out);
    CGridData back;
    tw::ArchiveReader again(out.data());
    back.Serialize(again);   // what was stored must read back
    (void)back.GetAllText();
    back.m_bSelection = 1;
    (void)back.GetSelectedText();
    QImage image(200, 120, QImage::Format_RGB32);
    QPainter p(&image);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            back.DrawCell(p, c, r, {c * 60, r * 18, c * 60 + 60, r * 18 + 18});
    back.DrawSelectionOverlay(p, 0, 0, {0, 0, 200, 120}, false);
    return 0;
}
