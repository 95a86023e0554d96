// The plot board model: its ".plb" bytes, the loading limits, the card
// geometry (clamps and edge drags), copies and the one-level undo, the card
// painter's chip row and hit rectangles, and which chip notes may be opened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include "BoardBytes.h"
#include "documents/PlotBoardData.h"
#include "documents/PlotBoardDoc.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"

namespace {

std::string Store(CPlotBoardData& board)
{
    tw::ArchiveWriter ar;
    board.Serialize(ar);
    return ar.take();
}

void Load(CPlotBoardData& board, const std::string& bytes)
{
    tw::ArchiveReader ar(bytes);
    board.Serialize(ar);
}

std::string Float(float v)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// The board header up to the card count.
Bytes Header(const QString& title, float zoom, int count)
{
    Bytes b;
    b.i32(232415).str(title).i32(0xF6F5F4).i32(0).i32(0).raw(Float(zoom)).i32(count);
    return b;
}

// One stored linked item.
Bytes& Item(Bytes& b, const char* text, uint32_t color, int kind, int linkId, int tag, int linkType, const char* note)
{
    return b.str(QString::fromUtf8(text)).i32(int32_t(color)).i32(kind).i32(linkId).i32(tag).i32(linkType)
        .str(QString::fromUtf8(note)).i32(0).i32(0).u8(0);
}

// The two-card board of the golden test, as written by hand from the format.
std::string TwoCardBytes()
{
    Bytes b = Header(QStringLiteral("Act One"), 1.0f, 2);
    // Card 1: two linked items.
    b.str(QStringLiteral("Inciting")).str(QStringLiteral("The letter")).dbl(0.1).dbl(0.2).dbl(0.25).dbl(0.125)
        .i32(0xA2F1F7).i32(255).i32(0).i32(0).i32(0).i32(100).i32(0).i32(0).str({});
    b.i32(2);
    Item(b, "Chapter 1", 0xC0FFEE, 2, 41, 3, 0, "");
    Item(b, "Wiki", 0xE5E0D8, 0, 0, 0, 2, "https://example.org/page");
    b.i32(0).u8(0).u8(0);   // no pictures, end of the collection, end of the list
    b.u8(0);
    // Card 2: no items, odd reserved values kept.
    b.str(QStringLiteral("Twist")).str({}).dbl(0.5).dbl(0.5).dbl(0.3).dbl(0.2).i32(0xFFFFFF).i32(7).i32(1).i32(2)
        .i32(3).i32(4).i32(5).i32(6).str(QStringLiteral("kept"));
    b.i32(0).i32(0).u8(0).u8(0);
    b.u8(0);
    b.u8(0);
    return b.str();
}

} // namespace

TEST(PlotBoardBytes, EmptyBoardIsTitlePlusTwentyFiveBytes)
{
    CPlotBoardData board;
    EXPECT_EQ(board.zoom, 1.0f);
    EXPECT_EQ(board.backgroundColor, 0xF6F5F4u);
    EXPECT_EQ(board.corkboard, 0);
    std::string expected = Header({}, 1.0f, 0).u8(0).str();
    EXPECT_EQ(Store(board), expected);
    EXPECT_EQ(expected.size(), 4u + 25u);   // the empty title is 4 bytes

    board.title = QStringLiteral("Plot");
    expected = Header(QStringLiteral("Plot"), 1.0f, 0).u8(0).str();
    EXPECT_EQ(Store(board), expected);
}

TEST(PlotBoardBytes, TwoCardsLoadAndStoreBackByteForByte)
{
    const std::string golden = TwoCardBytes();
    CPlotBoardData board;
    board.modified = 1;
    Load(board, golden);
    ASSERT_EQ(board.GetCount(), 2);
    EXPECT_EQ(board.modified, 0);
    EXPECT_EQ(board.selected, -1);
    EXPECT_EQ(board.title, QStringLiteral("Act One"));
    const CPlotCard& first = *board.GetAt(0);
    EXPECT_EQ(first.text, QStringLiteral("The letter"));
    EXPECT_EQ(first.width, 0.25);
    ASSERT_EQ(first.linkedItems.GetSize(), 2);
    EXPECT_EQ(first.linkedItems.items[0].linkId, 41);
    EXPECT_EQ(first.linkedItems.items[1].extra1, 2);
    EXPECT_EQ(first.linkedItems.items[1].note, QStringLiteral("https://example.org/page"));
    const CPlotCard& second = *board.GetAt(1);
    EXPECT_EQ(second.kind, 1);
    EXPECT_EQ(second.reserved1, 7);
    EXPECT_EQ(second.reserved6, 6);
    EXPECT_EQ(second.reservedText, QStringLiteral("kept"));
    EXPECT_EQ(Store(board), golden);

    // The text colour is neither stored nor read.
    board.GetAt(0)->textColor = 0xFFFFFF;
    EXPECT_EQ(Store(board), golden);
    CPlotBoardData again;
    Load(again, golden);
    EXPECT_EQ(again.GetAt(0)->textColor, 0u);
}

TEST(PlotBoardBytes, WrongMagicEmptiesAndDamageThrows)
{
    CPlotBoardData board;
    Load(board, TwoCardBytes());
    board.title = QStringLiteral("Kept");
    board.locked = 1;
    std::string other = TwoCardBytes();
    other[0] = 0x10;
    Load(board, other);
    EXPECT_EQ(board.GetCount(), 0);
    EXPECT_EQ(board.locked, 0);
    EXPECT_EQ(board.title, QStringLiteral("Kept"));   // a wrong magic reads nothing more

    const std::string golden = TwoCardBytes();
    std::string hugeCount = Header({}, 1.0f, 0).str();
    hugeCount.replace(hugeCount.size() - 4, 4, std::string("\xFF\xFF\xFF\x0F", 4));
    std::string negativeCount = Header({}, 1.0f, -1).u8(0).str();
    for (const std::string& bad : {golden.substr(0, golden.size() - 1), golden.substr(0, 60), hugeCount,
                                   negativeCount}) {
        CPlotBoardData damaged;
        EXPECT_THROW(Load(damaged, bad), tw::ArchiveError) << bad.size();
    }
}

TEST(PlotBoardBytes, LoadingHoldsZoomAndSizes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct { float stored; float loaded; } zooms[] = {
        {0.0f, 0.4f}, {-3.0f, 0.4f}, {0.39f, 0.4f}, {1.6f, 1.6f}, {2.5f, 2.0f}, {nan, 1.0f},
    };
    for (const auto& z : zooms) {
        CPlotBoardData board;
        Load(board, Header({}, z.stored, 0).u8(0).str());
        EXPECT_EQ(board.zoom, z.loaded) << z.stored;
    }
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    const struct { double stored; double loaded; } sizes[] = {
        {0.0, 0.01}, {-0.25, 0.25}, {0.3, 0.3}, {0.004, 0.004}, {dnan, 0.01},
    };
    for (const auto& s : sizes) {
        Bytes b = Header({}, 1.0f, 1);
        b.str({}).str({}).dbl(0).dbl(0).dbl(s.stored).dbl(s.stored);
        b.i32(0).i32(255).i32(0).i32(0).i32(0).i32(100).i32(0).i32(0).str({}).i32(0).i32(0).u8(0).u8(0).u8(0).u8(0);
        CPlotBoardData board;
        Load(board, b.str());
        ASSERT_EQ(board.GetCount(), 1);
        EXPECT_EQ(board.GetAt(0)->width, s.loaded) << s.stored;
        EXPECT_EQ(board.GetAt(0)->height, s.loaded) << s.stored;
    }
}

TEST(PlotBoardBytes, NewFileOpensEmptyAndIsStoredInFull)
{
    twtest::TempDir dir;
    for (const std::string& fresh : {std::string(), std::string(4, '\0')}) {
        const QString path = dir.write(QStringLiteral("new.plb"), fresh);
        CPlotBoardDoc doc;
        QString error;
        ASSERT_TRUE(doc.OnOpenDocument(path, &error)) << error.toStdString();
        EXPECT_EQ(doc.Board().GetCount(), 0);
        doc.Board().title = QStringLiteral("Plot");
        ASSERT_TRUE(doc.DoSave(path, true, &error));
        EXPECT_EQ(twtest::readFile(path), Header(QStringLiteral("Plot"), 1.0f, 0).u8(0).str());
    }
    // Another kind's file is refused and left alone.
    const QString image = dir.write(QStringLiteral("wall.plb"), Bytes().i32(232414).u8(0).str());
    CPlotBoardDoc doc;
    QString error;
    EXPECT_FALSE(doc.OnOpenDocument(image, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("File is corrupted")));
}

// --- geometry ---------------------------------------------------------------------------------

TEST(PlotBoardGeometry, ClampsAndEdgeDrags)
{
    enum Op { Clamp, Left, Right, Top, Bottom };
    const struct {
        const char* what;
        double x, y, w, h;   // the card (also the drag's start)
        Op op;
        int pixels;          // the dragged edge's position on a 1000-pixel canvas
        double ex, ey, ew, eh;
    } cases[] = {
        {"x 0.95 width 0.1 moves to 0.9", 0.95, 0.2, 0.1, 0.1, Clamp, 0, 0.9, 0.2, 0.1, 0.1},
        {"negative corner comes to 0", -0.2, -0.1, 0.3, 0.3, Clamp, 0, 0.0, 0.0, 0.3, 0.3},
        {"wider than the canvas ends left of 0", 0.1, 0.0, 1.5, 0.2, Clamp, 0, -0.5, 0.0, 1.5, 0.2},
        {"left edge out keeps the right edge", 0.4, 0.4, 0.2, 0.2, Left, 300, 0.3, 0.4, 0.3, 0.2},
        {"left edge past the right leaves 0.01", 0.4, 0.4, 0.2, 0.2, Left, 900, 0.59, 0.4, 0.01, 0.2},
        {"left edge past the canvas is held at 0", 0.1, 0.4, 0.2, 0.2, Left, -200, 0.0, 0.4, 0.3, 0.2},
        {"right edge grows", 0.4, 0.4, 0.2, 0.2, Right, 500, 0.4, 0.4, 0.3, 0.2},
        {"right edge past the left leaves 0.01", 0.4, 0.4, 0.2, 0.2, Right, 0, 0.4, 0.4, 0.01, 0.2},
        {"right edge stops at the canvas", 0.7, 0.4, 0.2, 0.2, Right, 900, 0.7, 0.4, 0.3, 0.2},
        {"top edge past the bottom leaves minHeight", 0.4, 0.4, 0.2, 0.2, Top, 900, 0.4, 0.58, 0.2, 0.02},
        {"top edge up keeps the bottom", 0.4, 0.4, 0.2, 0.2, Top, 300, 0.4, 0.3, 0.2, 0.3},
        {"bottom edge past the top leaves minHeight", 0.4, 0.4, 0.2, 0.2, Bottom, 0, 0.4, 0.4, 0.2, 0.02},
        {"bottom edge stops at the canvas", 0.4, 0.7, 0.2, 0.2, Bottom, 900, 0.4, 0.7, 0.2, 0.3},
    };
    for (const auto& c : cases) {
        CPlotBoardData board;
        board.canvasWidth = board.canvasHeight = 1000;
        board.minHeight = 0.02;
        board.AddCard({}, {}, 0, 0, 10, 10);
        CPlotCard& card = *board.GetAt(0);
        card.x = c.x, card.y = c.y, card.width = c.w, card.height = c.h;
        board.dragStart.x = c.x, board.dragStart.y = c.y, board.dragStart.width = c.w, board.dragStart.height = c.h;
        switch (c.op) {
        case Clamp: board.ClampCard(0); break;
        case Left: board.DragLeftEdge(0, c.pixels); break;
        case Right: board.DragRightEdge(0, c.pixels); break;
        case Top: board.DragTopEdge(0, c.pixels); break;
        case Bottom: board.DragBottomEdge(0, c.pixels); break;
        }
        EXPECT_NEAR(card.x, c.ex, 1e-9) << c.what;
        EXPECT_NEAR(card.y, c.ey, 1e-9) << c.what;
        EXPECT_NEAR(card.width, c.ew, 1e-9) << c.what;
        EXPECT_NEAR(card.height, c.eh, 1e-9) << c.what;
    }
}

TEST(PlotBoardGeometry, AddCopyAndUndo)
{
    CPlotBoardData board;
    board.Undo();   // an empty snapshot changes nothing
    EXPECT_EQ(board.GetCount(), 0);
    EXPECT_EQ(board.modified, 0);

    board.AddCard(QStringLiteral("A"), QStringLiteral("a"), 150, 300, 300, 150);
    ASSERT_EQ(board.GetCount(), 1);
    const CPlotCard& a = *board.GetAt(0);
    EXPECT_EQ(a.x, 0.1);
    EXPECT_EQ(a.y, 0.2);
    EXPECT_EQ(a.width, 0.2);
    EXPECT_EQ(a.color, 0xA2F1F7u);
    EXPECT_EQ(board.selected, 0);
    // The first card is taken back as any other: two undos after adding, the
    // first drops the new card, the second brings it back.
    board.Undo();
    ASSERT_EQ(board.GetCount(), 0);
    board.Undo();
    ASSERT_EQ(board.GetCount(), 1);
    board.AddCard(QStringLiteral("B"), {}, 0, 0, 30, 30);
    board.Undo();
    EXPECT_EQ(board.GetCount(), 1);
    board.Undo();
    ASSERT_EQ(board.GetCount(), 2);
    EXPECT_EQ(board.GetAt(1)->title, QStringLiteral("B"));
    board.RemoveCard(1);

    CPlotCard& source = *board.GetAt(0);
    source.linkedItems.AddItem(QStringLiteral("Ch 1"), 0xE1E1E1, 2, 5, 0);
    source.color = 0x123456;
    source.reserved4 = 7;
    board.AddCardCopy(source, true);
    ASSERT_EQ(board.GetCount(), 2);
    const CPlotCard& copy = *board.GetAt(1);
    // Wanted a step down and right of its source, the copy goes to the
    // nearest spot where it covers nothing: right under the source.
    EXPECT_NEAR(copy.x, 0.11, 1e-12);
    EXPECT_NEAR(copy.y, 0.3, 1e-12);
    EXPECT_EQ(copy.color, 0x123456u);
    EXPECT_EQ(copy.title, QStringLiteral("A"));
    EXPECT_EQ(copy.linkedItems.GetSize(), 0);
    EXPECT_EQ(copy.reserved4, 100);
    EXPECT_EQ(board.selected, 1);
    // Three pastes of one copied card each land where they cover nothing:
    // under the source, over it, under the first copy.
    CPlotCard held;
    held.CopyFrom(source);
    EXPECT_EQ(held.linkedItems.GetSize(), 1);
    board.AddCardCopy(held, true);
    board.AddCardCopy(held, true);
    EXPECT_NEAR(board.GetAt(2)->x, 0.11, 1e-12);
    EXPECT_NEAR(board.GetAt(2)->y, 0.1, 1e-12);
    EXPECT_NEAR(board.GetAt(3)->x, 0.11, 1e-12);
    EXPECT_NEAR(board.GetAt(3)->y, 0.4, 1e-12);
    // A move after the last add is dropped by the undo with the add itself.
    board.GetAt(3)->x = 0.7;
    board.Undo();
    EXPECT_EQ(board.GetCount(), 3);
}

// A new card never lands on another while there is room: Add Card at one
// spot again and again, pastes of one card, and the same near the board's far
// corner. Each goes to the free spot nearest to where it was wanted and stays
// on the board; a duplicate dragged away starts on its source.
TEST(PlotBoardGeometry, NewCardsNeverLandOnAnotherWhileThereIsRoom)
{
    const struct {
        const char* name;
        int left, top;         // canvas pixels of the wanted spot (1500 x 1500)
    } cases[] = {
        {"middle", 600, 600},
        {"far corner", 1500 - 300, 1500 - 150},
    };
    for (const auto& c : cases) {
        CPlotBoardData board;
        for (int i = 0; i < 4; ++i)
            board.AddCard(QStringLiteral("card"), {}, c.left, c.top, 300, 150);
        CPlotCard held;
        held.CopyFrom(*board.GetAt(0));
        for (int i = 0; i < 2; ++i)
            board.AddCardCopy(held, true);
        ASSERT_EQ(board.GetCount(), 6) << c.name;
        EXPECT_NEAR(board.GetAt(0)->x, c.left / 1500.0, 1e-12) << c.name;
        EXPECT_NEAR(board.GetAt(0)->y, c.top / 1500.0, 1e-12) << c.name;
        for (int i = 0; i < board.GetCount(); ++i) {
            const CPlotCard& a = *board.GetAt(i);
            const QRectF ra(a.x, a.y, a.width, a.height);
            EXPECT_GE(a.x, -1e-12) << c.name << " card " << i;
            EXPECT_GE(a.y, -1e-12) << c.name << " card " << i;
            EXPECT_LE(ra.right(), 1.0 + 1e-12) << c.name << " card " << i;
            EXPECT_LE(ra.bottom(), 1.0 + 1e-12) << c.name << " card " << i;
            for (int j = 0; j < i; ++j) {
                const CPlotCard& b = *board.GetAt(j);
                const QRectF common = ra.intersected(QRectF(b.x, b.y, b.width, b.height));
                EXPECT_TRUE(common.width() < 1e-9 || common.height() < 1e-9)
                    << c.name << ": card " << i << " lies on card " << j;
            }
        }
        board.AddCardCopy(*board.GetAt(0), false);
        EXPECT_EQ(board.GetAt(6)->x, board.GetAt(0)->x) << c.name;
    }
}

TEST(PlotBoardGeometry, RestackingFollowsTheSelection)
{
    CPlotBoardData board;
    for (const char* t : {"a", "b", "c"})
        board.AddCard(QString::fromLatin1(t), {}, 0, 0, 10, 10);
    auto order = [&] {
        QString s;
        for (const auto& c : board.cards)
            s += c->title;
        return s;
    };
    board.selected = 0;
    board.BringToFront();
    EXPECT_EQ(order(), QStringLiteral("bca"));
    EXPECT_EQ(board.selected, 2);
    board.modified = 0;
    board.BringForward();   // already last: nothing changes, nothing is marked
    EXPECT_EQ(order(), QStringLiteral("bca"));
    EXPECT_EQ(board.modified, 0);
    board.SendBackward();
    EXPECT_EQ(order(), QStringLiteral("bac"));
    EXPECT_EQ(board.selected, 1);
    board.SendToBack();
    EXPECT_EQ(order(), QStringLiteral("abc"));
    EXPECT_EQ(board.selected, 0);
    board.SendBackward();
    EXPECT_EQ(order(), QStringLiteral("abc"));
    board.selected = -1;
    board.BringToFront();
    EXPECT_EQ(board.selected, -1);
}

// --- drawing ------------------------------------------------------------------------------------

TEST(PlotBoardDrawing, GeometryFollowsTheZoom)
{
    CPlotBoardData board;
    board.zoom = 2.0f;
    board.UpdateGeometry(12);
    EXPECT_EQ(board.textUnit, 24);
    EXPECT_EQ(board.canvasWidth, 3600);
    // u = 28, band 28 + 22, plus 2.
    EXPECT_DOUBLE_EQ(board.minHeight, 52.0 / 3600.0);
    board.zoom = 1.0f;
    board.UpdateGeometry(12);
    const QImage one = board.RenderCanvas(nullptr, 0);
    board.zoom = 2.0f;
    board.UpdateGeometry(12);
    const QImage two = board.RenderCanvas(nullptr, 0);
    EXPECT_EQ(two.width(), 2 * one.width());
    EXPECT_EQ(two.height(), 2 * one.height());
}

TEST(PlotBoardDrawing, ChipsThatDoNotFitAreSkipped)
{
    CPlotBoardData board;
    board.UpdateGeometry(10);   // textUnit 10, canvas 1500
    board.AddCard(QStringLiteral("T"), QStringLiteral("body"), 0, 0, 150, 150);
    CPlotCard& card = *board.GetAt(0);
    card.linkedItems.AddItem(QStringLiteral("Al"), 0x202020, 0, 1, 0);
    card.linkedItems.AddItem(QStringLiteral("A much too long document title for this card"), 0xF0F0F0, 0, 2, 0);
    card.linkedItems.AddItem(QStringLiteral("Bo"), 0xF0F0F0, 0, 3, 0);
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter dc(&image);
    board.DrawCard(dc, 0, 0, 0);
    const auto& items = card.linkedItems.items;
    ASSERT_FALSE(card.itemsRect.isEmpty());
    EXPECT_FALSE(items[0].rect.isEmpty());
    EXPECT_TRUE(items[1].rect.isEmpty());
    ASSERT_FALSE(items[2].rect.isEmpty());
    EXPECT_EQ(items[2].rect.left(), items[0].rect.right() + 1);   // right after the first
    EXPECT_EQ(items[0].rect.bottom(), card.itemsRect.bottom());
    EXPECT_LE(items[2].rect.right(), card.itemsRect.right());
    EXPECT_GT(card.textRect.top(), card.titleRect.bottom());
    EXPECT_EQ(card.textRect.bottom() + 1, card.itemsRect.top());
    // White text on the dark chip, black on the light one.
    const QRect dark = items[0].rect, light = items[2].rect;
    auto countInk = [&](const QRect& r, bool white) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const int v = qGray(image.pixel(x, y));
                n += white ? v > 200 : v < 60;
            }
        return n;
    };
    EXPECT_GT(countInk(dark, true), 0);
    EXPECT_GT(countInk(light, false), 0);

    // A card too low for the band shows no chips; its text ends t / 2 above the bottom.
    card.height = 36.0 / 1500;
    board.DrawCard(dc, 0, 0, 0);
    EXPECT_TRUE(card.itemsRect.isEmpty());
    EXPECT_EQ(card.textRect.top() + card.textRect.height(), 36 - 1 - 5);
    // Another kind draws nothing and keeps no band.
    card.kind = 2;
    card.height = 0.1;
    board.DrawCard(dc, 0, 0, 0);
    EXPECT_TRUE(card.itemsRect.isEmpty());
}

TEST(PlotBoardDrawing, HandlesFollowTheCardKind)
{
    const struct { int kind; int handles; } cases[] = {{0, 8}, {1, 4}, {5, 0}};
    for (const auto& c : cases) {
        CPlotBoardData board;
        board.UpdateGeometry(10);
        board.AddCard({}, {}, 300, 300, 300, 300);
        board.GetAt(0)->kind = c.kind;
        QImage image(700, 700, QImage::Format_RGB32);
        QPainter dc(&image);
        board.DrawSelection(dc, 0, 0, 0);
        int drawn = 0;
        for (const QRect& r : board.handleRects)
            drawn += !r.isEmpty();
        EXPECT_EQ(drawn, c.handles) << c.kind;
        if (c.kind == 1) {
            EXPECT_TRUE(board.handleRects[CPlotBoardData::LeftEdge].isEmpty());
        }
    }
}

TEST(PlotBoardDrawing, ShadesRoundHalfAwayFromZero)
{
    const struct { uint32_t color; int k; uint32_t shaded; } cases[] = {
        {0xFFFFFF, 235, 0xEBEBEB}, {0x010101, 128, 0x010101}, {0x010101, 127, 0x000000},
        {0xA2F1F7, 245, 0x9CE8ED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plotcolor::Shade(c.color, c.k), c.shaded) << std::hex << c.color << " " << std::dec << c.k;
    EXPECT_TRUE(plotcolor::IsDark(0x404040));
    EXPECT_FALSE(plotcolor::IsDark(0xA2F1F7));
    EXPECT_EQ(plotcolor::Luma(0x0000FF), 76);   // red is the low byte
}
