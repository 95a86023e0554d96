// Reads a wordsheet body from arbitrary bytes: every failure must be an
// ArchiveError, never a crash or a count allocated before its bytes. What was
// read is then stored, read back, drawn and exported as text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "FuzzSeeds.h"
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

// Wordsheets as their documents store them: texts, numbers, a gauge, a
// checkbox, borders, a selection and a column width.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    {
        CGridData empty;
        tw::ArchiveWriter w;
        empty.Serialize(w);
        seeds.push_back(w.take());
    }
    CGridData g;
    g.m_strTitle = QStringLiteral("Cast");
    g.SetCellText(1, 1, QStringLiteral("Name"));
    g.SetCellText(2, 1, QStringLiteral("12.5"));
    g.SetGauge(3, 2, 0xE9B97B, 1);
    g.SetCheckbox(4, 2, 0x4040EB);
    g.SetCellBorder(1, 1, 200, true);
    g.SetHeaderText(1, 0, QStringLiteral("Who"));
    g.SetColumnWidth(2, 140);
    g.m_bSelection = 1;
    g.m_rcSelection = {1, 1, 3, 2};
    tw::ArchiveWriter w;
    g.Serialize(w);
    seeds.push_back(w.take());
    return seeds;
}
