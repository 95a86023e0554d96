// Reads a plot board (".plb") body from arbitrary bytes. Every failure must
// be an ArchiveError, never a crash or a count allocated before its bytes.
// What was read is stored and must read back to the same bytes; it is then
// drawn with a selection and its cards are moved, resized, copied and undone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "documents/PlotBoardData.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"

// The font library keeps a block from the first drawn text until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_plotboard";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    tw::ArchiveReader in(reinterpret_cast<const char*>(data), size);
    CPlotBoardData board;
    try {
        board.Serialize(in);
    } catch (const tw::ArchiveError&) {
    }
    tw::ArchiveWriter out;
    board.Serialize(out);
    {
        CPlotBoardData back;
        tw::ArchiveReader again(out.data());
        back.Serialize(again);   // what was stored must read back, byte for byte
        tw::ArchiveWriter second;
        back.Serialize(second);
        if (second.data() != out.data())
            std::abort();
    }
    // A small base text size keeps the canvas small whatever the zoom.
    board.UpdateGeometry(2);
    QImage image(320, 320, QImage::Format_RGB32);
    QPainter dc(&image);
    for (int i = 0; i < board.GetCount() && i < 50; ++i)
        board.DrawCard(dc, i, -10, -10);
    board.selected = board.GetCount() - 1;
    board.DrawSelection(dc, board.selected, 0, 0);
    if (CPlotCard* card = board.Selected()) {
        board.dragStart.CopyFrom(*card);
        board.DragLeftEdge(board.selected, 40);
        board.DragBottomEdge(board.selected, 500);
        board.ClampCard(board.selected);
        board.AddCardCopy(*card, true);
        board.BringToFront();
        board.SendBackward();
        board.Undo();
        board.Undo();
    }
    return 0;
}

// Plot boards as the document stores them: cards with texts, colours and
// linked chips, one board locked on cork.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    for (const bool cork : {false, true}) {
        CPlotBoardData board;
        board.title = QStringLiteral("Act One");
        board.corkboard = cork ? 1 : 0;
        board.locked = cork ? 1 : 0;
        board.AddCard(QStringLiteral("Opening"), QStringLiteral("A storm at sea."), 10, 10, 200, 100);
        board.AddCard(QStringLiteral("Landfall"), QStringLiteral("They reach the mill."), 300, 200, 200, 100);
        TraitsItem chip;
        chip.text = QStringLiteral("Chapter One");
        chip.linkId = 41;
        board.GetAt(0)->linkedItems.AppendItem(&chip);
        chip.text = QStringLiteral("Notes");
        chip.linkId = 0;
        chip.extra1 = 2;
        chip.note = QStringLiteral("https://example.org/notes");
        board.GetAt(1)->linkedItems.AppendItem(&chip);
        tw::ArchiveWriter w;
        board.Serialize(w);
        seeds.push_back(w.take());
    }
    return seeds;
}
