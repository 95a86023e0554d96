// Reads an image board (".img"), a character (".chr") or a place (".plc")
// body from arbitrary bytes; the first byte picks the kind. Every failure
// must be an ArchiveError, never a crash or a count allocated before its
// bytes. What was read is stored, read back, drawn and exported as text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "documents/SheetDocuments.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"

// fontconfig keeps blocks it allocates on the first text drawn without a
// pointer LeakSanitizer can see; they are not the boards'.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

template <class Record>
void RoundTrip(Record& r)
{
    tw::ArchiveWriter out;
    r.Serialize(out);
    Record back;
    tw::ArchiveReader again(out.data());
    back.Serialize(again);   // what was stored must read back
}

void DrawBoard(CImageBoardData& board)
{
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter dc(&image);
    board.m_nUnit = 10;
    board.DrawWhole(dc, 300, 1, nullptr, 0);
    board.DrawSelection(dc, 0, 0);
    board.m_ropes.Step();
    board.m_ropes.HitTestPoint(150, 150);
    board.m_ropes.AttachEndsInRect(QRect(0, 0, 300, 300));
    board.m_ropes.NudgeNear(150, 150);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_board";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    // Shared with the pictures, as a document's file is.
    tw::ArchiveReader in(std::make_shared<std::string>(reinterpret_cast<const char*>(data + 1), size - 1));
    if (kind == 0) {
        CImageBoardData board;
        try {
            board.Serialize(in);
        } catch (const tw::ArchiveError&) {
        }
        RoundTrip(board);
        DrawBoard(board);
    } else if (kind == 1) {
        CCharacterData c;
        try {
            c.Serialize(in);
        } catch (const tw::ArchiveError&) {
        }
        (void)c.ExportText();
        RoundTrip(c);
        DrawBoard(c.m_board);
    } else {
        CPlacesData p;
        try {
            p.Serialize(in);
        } catch (const tw::ArchiveError&) {
        }
        (void)p.ExportText();
        RoundTrip(p);
    }
    return 0;
}

// An image board, a character and a place as their documents store them,
// each behind the byte that picks its kind.
std::vector<std::string> twFuzzSeeds()
{
    CISImageEx picture;
    picture.Create(6, 4, 24);
    picture.Fill(0x3060C0);
    auto store = [](char kind, auto& record) {
        tw::ArchiveWriter w;
        record.Serialize(w);
        return std::string(1, kind) + w.take();
    };
    CImageBoardData board;
    board.m_strTitle = QStringLiteral("Evidence wall");
    board.AddImageItem(QStringLiteral("map.png"), picture, 10, 10, 60, 40);
    board.AddNoteItem(QStringLiteral("Who left the door open?"), 100, 20, 80, 50);
    board.m_ropes.AddRope(0.1, 0.1, 0.02);
    CCharacterData character;
    character.m_strName = QStringLiteral("Ada");
    character.m_strOtherNames = QStringLiteral("The Countess");
    character.m_strDescription = QStringLiteral("Tall and quiet.");
    character.m_traits.AddItem(QStringLiteral("brave"), 0xE1E1E1, 0, 0, 0);
    character.m_sheet.SetCellText(1, 1, QStringLiteral("Height"));
    character.m_board.AddImageItem(QStringLiteral("ada.png"), picture, 0, 0, 30, 20);
    character.m_nPage = 1;
    CPlacesData place;
    place.m_strName = QStringLiteral("The Mill");
    place.m_strDescription = QStringLiteral("Old stones.");
    place.m_mood.AddItem(QStringLiteral("damp"), 0xC9F0F7, 0, 0, 0);
    place.m_sheet.SetCellText(2, 3, QStringLiteral("Water wheel"));
    return {store(0, board), store(1, character), store(2, place)};
}
