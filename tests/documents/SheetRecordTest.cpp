// The character and place records: their file bodies and their text blocks.
#include <gtest/gtest.h>

#include <typeinfo>

#include "documents/PlotBoardDoc.h"
#include "documents/SheetDocuments.h"
#include "documents/TimelineDoc.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "sheets/GridDoc.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"
#include "BoardBytes.h"

namespace {

// Runs the record's Serialize against an ArchiveWriter and hands back the bytes gathered. The
// record comes by non-const reference because Load passes a reader to the same Serialize; the
// archive's type picks the direction, so one byte string can check both.
template <class Record>
std::string Store(Record& r)
{
    tw::ArchiveWriter ar;
    r.Serialize(ar);
    return ar.take();
}

// Reads into the record given, not a new one, so a second Load shows what Serialize does to values
// already there. A tw::ArchiveError raised on the way passes through to the caller.
template <class Record>
void Load(Record& r, const std::string& bytes)
{
    tw::ArchiveReader ar(bytes);
    r.Serialize(ar);
}

// A character body in file order: magic 23232, three strings, the board, five lists, the 51-row
// sheet, then the page and one byte. The lists differ in text, so reading them in another order
// would show in the checks.
std::string FullCharacter()
{
    Bytes b;
    b.i32(23232).str(QStringLiteral("Ada")).str(QStringLiteral("the Miller")).str(QStringLiteral("Tall.\nQuiet."));
    b.sheetBoard();
    b.list({"Sage"});                    // archetype
    b.list({"brave", "stubborn"});       // traits
    b.list({"curious"});                 // personality
    // The item with "#img" counts in GetSize, which gives 2, but ExportText leaves it out and
    // writes "grey eyes" alone.
    b.list({"scar #img", "grey eyes"});  // physical
    b.list({"find the mill"});           // custom
    b.emptySheet(51);
    // The 1 is what the load test finds in m_nPage.
    b.i32(1).u8(0);
    return b.str();
}

// Same magic as a character, but two strings instead of three, two lists instead of five, and no
// page number before the last byte.
std::string FullPlace()
{
    Bytes b;
    b.i32(23232).str(QStringLiteral("The Mill")).str(QStringLiteral("Old stones."));
    b.sheetBoard();
    b.list({"gloomy", "damp"});
    b.list({"smell of flour"});
    b.emptySheet(51);
    b.u8(0);
    return b.str();
}

} // namespace

TEST(CharacterRecord, FullBodyLoadsAndStoresBackByteForByte)
{
    const std::string bytes = FullCharacter();
    CCharacterData c;
    // Set beforehand so that the 0 checked below must come from the load and not from a fresh
    // record.
    c.m_bModified = 1;
    Load(c, bytes);
    EXPECT_EQ(c.m_strName, QStringLiteral("Ada"));
    EXPECT_EQ(c.m_nPage, 1);
    EXPECT_EQ(c.m_bModified, 0);
    // The lists are stored as archetype, traits, personality, physical, custom.
    EXPECT_EQ(c.m_personality.GetItemsText(), QStringLiteral("curious"));
    EXPECT_EQ(c.m_physical.GetSize(), 2);
    EXPECT_EQ(c.m_custom.GetItemsText(), QStringLiteral("find the mill"));
    EXPECT_EQ(c.m_sheet.m_nRowCount, 51);
    EXPECT_EQ(Store(c), bytes);
}

TEST(CharacterRecord, OtherMagicGivesAnEmptyRecordThatStoresWhole)
{
    CCharacterData c;
    // Filled first, so the empty name and archetype below prove that reading another magic clears
    // old values. The page is the exception: set to 1 here, it is still 1 afterwards.
    Load(c, FullCharacter());
    c.m_nPage = 1;
    Load(c, Bytes().i32(42345).i32(0).str());
    EXPECT_TRUE(c.m_strName.isEmpty());
    EXPECT_EQ(c.m_archetype.GetSize(), 0);
    EXPECT_EQ(c.m_sheet.m_nRowCount, 51);
    EXPECT_EQ(c.m_nPage, 1);   // the page stays
    // Brings the page in line with the i32(0) near the end of the expected bytes.
    c.m_nPage = 0;
    const std::string stored = Store(c);
    EXPECT_EQ(stored, Bytes().i32(23232).str({}).str({}).str({}).sheetBoard().list({}).list({}).list({}).list({})
                          .list({}).emptySheet(51).i32(0).u8(0).str());
    // The body ends with a four-byte page and one more byte. Cutting three leaves two bytes of the
    // page, so the reader runs out inside that number and must throw instead of accepting a short
    // record.
    EXPECT_THROW(Load(c, stored.substr(0, stored.size() - 3)), tw::ArchiveError);
}

TEST(PlaceRecord, FullBodyLoadsAndStoresBackByteForByte)
{
    const std::string bytes = FullPlace();
    CPlacesData p;
    Load(p, bytes);
    EXPECT_EQ(p.m_strDescription, QStringLiteral("Old stones."));
    // The second list of the body; a swap with the first would bring up the gloomy and damp items
    // here.
    EXPECT_EQ(p.m_feels.GetItemsText(), QStringLiteral("smell of flour"));
    EXPECT_EQ(p.m_board.m_crBackground, 0x4B3E33u);
    EXPECT_EQ(Store(p), bytes);
}

TEST(SheetRecordText, BlocksAreExact)
{
    CCharacterData empty;
    // Name and other names are joined with a space even when both are empty, hence the single
    // blank between the quotes. A place has one name, so its quotes stay empty.
    EXPECT_EQ(empty.ExportText(), QStringLiteral("<character name=\" \">\n</character>"));
    CPlacesData emptyPlace;
    EXPECT_EQ(emptyPlace.ExportText(), QStringLiteral("<place name=\"\">\n</place>"));

    CCharacterData c;
    Load(c, FullCharacter());
    EXPECT_EQ(c.ExportText(), QStringLiteral("<character name=\"Ada the Miller\">\n"
                                             "  <description>Tall.\nQuiet.</description>\n"
                                             "  <archetype>Sage</archetype>\n"
                                             "  <traits>brave, stubborn</traits>\n"
                                             "  <personality>curious</personality>\n"
                                             "  <physical_features>grey eyes</physical_features>\n"
                                             "  <misc>find the mill</misc>\n"
                                             "</character>"));
    // Picture items alone give no element; quotes and commas stay as typed.
    c.m_physical.RemoveAll();
    // The tag stands in the middle of the text here, not at its end, and still marks the item as a
    // picture.
    c.m_physical.AddItem(QStringLiteral("a #img b"), 0, 0, 0, 0);
    c.m_strOtherNames = QStringLiteral("\"Mills\", Jr.");
    c.m_strDescription.clear();
    const QString text = c.ExportText();
    // Nothing is escaped inside the name attribute, and the archetype follows the first line
    // directly because the emptied description gives no element.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<character name=\"Ada \"Mills\", Jr.\">\n  <archetype>")));
    EXPECT_FALSE(text.contains(QStringLiteral("physical")));
    EXPECT_FALSE(text.contains(QStringLiteral("description")));

    CPlacesData p;
    Load(p, FullPlace());
    EXPECT_EQ(p.ExportText(), QStringLiteral("<place name=\"The Mill\">\n"
                                             "  <description>Old stones.</description>\n"
                                             "  <mood>gloomy, damp</mood>\n"
                                             "  <feels>smell of flour</feels>\n"
                                             "</place>"));
}

TEST(SheetRecordText, FilesReadAsTextForTheAssistant)
{
    twtest::TempDir dir;
    // An empty text in a row means the result must be empty; otherwise the result must begin with
    // it. Kind 6 is read as a character and 12 as a place, while 3 gives nothing even for a whole
    // place body.
    const struct { int kind; std::string bytes; QString text; } cases[] = {
        {6, FullCharacter(), QStringLiteral("<character name=\"Ada the Miller\">")},
        {12, FullPlace(), QStringLiteral("<place name=\"The Mill\">")},
        {6, Bytes().i32(1).str(), QStringLiteral("<character name=\" \">\n</character>")},   // other magic
        {12, FullPlace().substr(0, 40), QString()},                                          // damaged
        {3, FullPlace(), QString()},
    };
    for (const auto& c : cases) {
        const QString path = dir.write(QStringLiteral("item.bin"), c.bytes);
        const QString text = ReadSheetRecordText(c.kind, path);
        if (c.text.isEmpty())
            EXPECT_TRUE(text.isEmpty()) << c.kind;
        else
            EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
    }
    EXPECT_TRUE(ReadSheetRecordText(6, dir.file(QStringLiteral("missing.chr"))).isEmpty());
}

// Every sheet kind opens a new item's file (no bytes, or the four zero bytes
// the project makes) as an empty document. A file that starts with those
// zeros but goes on (a file filled with zeros after a crash), or that the
// disk cannot give, is refused and kept byte for byte: no empty record is
// ever saved over it.
TEST(SheetKinds, OnlyANewItemsFileOpensEmptyAndADamagedOrUnreadOneIsKept)
{
    twtest::TempDir dir;
    CCharacterDoc character;
    CPlacesDoc places;
    CImageDoc image;
    CPlotBoardDoc plot;
    CTimelineDoc timeline;
    CGridDoc sheet;
    KindDocument* kinds[] = {&character, &places, &image, &plot, &timeline, &sheet};
    // The second and third rows differ just in length: four zero bytes open, 8192 of them are
    // refused.
    const struct { const char* what; std::string bytes; bool opens; } cases[] = {
        {"no bytes", std::string(), true},
        {"a new item's four zero bytes", std::string(4, '\0'), true},
        {"zeros after a crash", std::string(8192, '\0'), false},
        {"zero magic before a record", std::string(4, '\0') + std::string("\x01\x00\x00\x00text", 8), false},
    };
    for (KindDocument* kind : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(typeid(*kind).name()) + ": " + c.what);
            const QString path = dir.write("item.bin", c.bytes);
            QString error;
            EXPECT_EQ(kind->OnOpenDocument(path, &error), c.opens);
            if (c.opens)
                continue;
            EXPECT_TRUE(error.startsWith(QStringLiteral("File is corrupted: ") + path)) << error.toStdString();
            EXPECT_EQ(twtest::readFile(path), c.bytes);
        }
        SCOPED_TRACE(typeid(*kind).name());
        // A file of its own: the kinds before it hold theirs.
        const QString path = dir.write(QStringLiteral("unread-%1.bin").arg(typeid(*kind).name()), std::string(4, '\0'));
        QString error;
        {
            // These four zero bytes would open as a new item, so the refusal comes from the
            // failing read. The inner block ends the failure before the file is opened again
            // below.
            const twtest::FailingReads failing(path);
            EXPECT_FALSE(kind->OnOpenDocument(path, &error));
        }
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        // Refused with its reason, and claimed: no save writes over it until it is read whole.
        EXPECT_FALSE(tw::saveFileAtomic(path, "empty record"));
        // A whole read lifts the claim, so the save on the next line goes through.
        EXPECT_TRUE(kind->OnOpenDocument(path, &error));
        EXPECT_TRUE(tw::saveFileAtomic(path, std::string(4, '\0')));
    }
}
