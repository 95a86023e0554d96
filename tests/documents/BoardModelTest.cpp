// The image board model: its ".img" body, the clamps and pastes, the strings'
// physics, picking and archive, and the item drawing's sizes.
#include <cmath>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "documents/ImageBoardData.h"
#include "documents/PlotBoardData.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"
#include "BoardBytes.h"

namespace {

std::string Store(CImageBoardData& board)
{
    tw::ArchiveWriter ar;
    board.Serialize(ar);
    return ar.take();
}

void Load(CImageBoardData& board, const std::string& bytes)
{
    tw::ArchiveReader ar(bytes);
    board.Serialize(ar);
}

// The small board: a picture, a note and one string.
std::string SmallBoard()
{
    Bytes b;
    b.i32(232414).str(QStringLiteral("Wall")).i32(0x404040).i32(1).i32(0).i32(120).i32(2);
    // picture item
    b.str(QStringLiteral("Mill")).str(QStringLiteral("mill.png")).dbl(0.1).dbl(0.2).dbl(0.3).dbl(0.2).dbl(0.666)
        .i32(0xFAFAFA).i32(1).i32(1).i32(0xFFFFFF).i32(1).i32(100).i32(0).i32(1).str(QStringLiteral("x")).noPicture().u8(0);
    // note item
    b.str(QStringLiteral("Edit note")).str({}).dbl(0.5).dbl(0.5).dbl(0.2).dbl(0.1).dbl(0.5)
        .i32(0).i32(0).i32(0).i32(0x40D8FB).i32(0).i32(150).i32(0).i32(0).str({}).noPicture().u8(0);
    // strings: one string of 45 bytes
    b.i32(1).i32(0x2020FF).i32(6).i32(20).dbl(0.25).dbl(0.3).dbl(0.75).dbl(0.35).u8(0);
    b.u8(0).u8(0);
    return b.str();
}

} // namespace

TEST(ImageBoardBody, EmptyBoardHasTheGoldenBytes)
{
    const std::string golden("\xDE\x8B\x03\x00" "\xFF\xFE\xFF\x00" "\x40\x40\x40\x00" "\x01\x00\x00\x00"
                             "\x00\x00\x00\x00" "\x64\x00\x00\x00" "\x00\x00\x00\x00" "\x00\x00\x00\x00"
                             "\x00\x00", 34);
    CImageBoardData board;
    EXPECT_EQ(Store(board), golden);
    board.m_strTitle = QStringLiteral("stays");
    Load(board, golden);
    EXPECT_EQ(board.GetCount(), 0);
    EXPECT_EQ(Store(board), golden);
}

TEST(ImageBoardBody, SmallBoardLoadsAndStoresBackByteForByte)
{
    const std::string bytes = SmallBoard();
    CImageBoardData board;
    Load(board, bytes);
    ASSERT_EQ(board.GetCount(), 2);
    EXPECT_EQ(board.m_strTitle, QStringLiteral("Wall"));
    EXPECT_EQ(board.m_nZoom, 120);
    EXPECT_EQ(board.GetAt(0)->m_nSpare, 0xFAFAFA);
    EXPECT_EQ(board.GetAt(0)->m_strText3, QStringLiteral("x"));
    EXPECT_EQ(board.GetAt(1)->m_nTextSize, 150);
    ASSERT_EQ(board.m_ropes.GetCount(), 1);
    const CRope* rope = board.m_ropes.GetAt(0);
    EXPECT_EQ(rope->m_points.size(), 20u);
    EXPECT_EQ(rope->m_sticks.size(), 19u);
    EXPECT_TRUE(rope->First()->pinned && rope->Last()->pinned);
    EXPECT_DOUBLE_EQ(rope->m_points[1]->x, 0.25 + 0.5 / 20);
    EXPECT_EQ(board.m_bModified, 0);
    EXPECT_EQ(Store(board), bytes);
}

TEST(ImageBoardBody, PictureAndFieldsSurviveARoundTrip)
{
    CISImageEx picture;
    ASSERT_EQ(picture.Create(30, 20, 24), IMG_OK);
    picture.Fill(0x3366CC);
    CImageBoardData board;
    board.m_nWidth = 1000;
    board.m_nHeight = 1000;
    board.AddImageItem(QStringLiteral("p.png"), picture, 100, 100, 300, 200);
    board.GetAt(0)->m_nReserved = 7;
    const std::string bytes = Store(board);
    CImageBoardData back;
    Load(back, bytes);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetAt(0)->m_image.Width(), 30u);
    EXPECT_EQ(back.GetAt(0)->m_nReserved, 7);
    EXPECT_DOUBLE_EQ(back.GetAt(0)->m_dAspect, 20.0 / 30.0);
    EXPECT_EQ(Store(back), bytes);
}

TEST(ImageBoardBody, WrongMagicLeavesAnEmptyBoardAndDamagedCountsThrow)
{
    CImageBoardData board;
    Load(board, SmallBoard());
    Load(board, Bytes().i32(4711).i32(99).str());
    EXPECT_EQ(board.GetCount(), 0);
    EXPECT_EQ(board.m_ropes.GetCount(), 0);

    const struct { const char* what; std::string bytes; } damaged[] = {
        {"item count beyond the bytes", Bytes().i32(232414).str({}).i32(0).i32(0).i32(0).i32(100).i32(50000).str()},
        {"negative item count", Bytes().i32(232414).str({}).i32(0).i32(0).i32(0).i32(100).i32(-1).str()},
        {"string count beyond the bytes", Bytes().i32(232414).str({}).i32(0).i32(0).i32(0).i32(100).i32(0).i32(0x7FFFFFFF).str()},
        {"short string", Bytes().i32(232414).str({}).i32(0).i32(0).i32(0).i32(100).i32(0).i32(1).i32(0).i32(6).i32(2).dbl(1).str()},
        {"picture length beyond the bytes", Bytes().i32(232414).str({}).i32(0).i32(0).i32(0).i32(100).i32(1)
             .str({}).str({}).dbl(0).dbl(0).dbl(0).dbl(0).dbl(0).i32(0).i32(0).i32(1).i32(0).i32(0).i32(100).i32(0).i32(0).str({})
             .i32(1).i32(4).i32(4).i32(3).i32(0x7FFFFFF0).str()},
    };
    for (const auto& c : damaged) {
        CImageBoardData b;
        EXPECT_THROW(Load(b, c.bytes), tw::ArchiveError) << c.what;
    }
}

TEST(ImageBoardModel, ClampsAndPastesKeepItemsOnTheBoard)
{
    CImageBoardData board;
    board.m_nWidth = 1000;
    board.m_nHeight = 2000;   // H / W = 2
    CISImageEx picture;
    picture.Create(10, 10, 24);
    // A picture wider than the board keeps its x and gets w = 1 - x.
    board.AddImageItem(QStringLiteral("a"), picture, 700, 0, 500, 500);
    EXPECT_DOUBLE_EQ(board.GetAt(0)->x, 0.7);
    EXPECT_NEAR(board.GetAt(0)->w, 0.3, 1e-12);

    const struct { double x, y, w, h, wantX, wantY; } moves[] = {
        {-0.2, 0.5, 0.3, 0.3, 0.0, 0.5},    // negative x becomes 0
        {0.2, -1.0, 0.3, 0.3, 0.2, 0.0},
        {0.9, 0.1, 0.3, 0.3, 0.7, 0.1},     // x + w > 1: x = 1 - w
        {0.1, 1.9, 0.3, 0.4, 0.1, 1.6},     // beyond the bottom: y = H/W - h, h kept
    };
    for (const auto& m : moves) {
        CImageBoardItem* item = board.GetAt(0);
        item->x = m.x, item->y = m.y, item->w = m.w, item->h = m.h;
        board.ClampItemPosition(0);
        EXPECT_NEAR(item->x, m.wantX, 1e-12) << m.x;
        EXPECT_NEAR(item->y, m.wantY, 1e-12) << m.y;
        EXPECT_DOUBLE_EQ(item->h, m.h);
    }

    // The copy buffer is process-wide: a second board pastes what the first copied.
    CImageBoardItem* item = board.GetAt(0);
    item->x = 0.95, item->y = 0.3, item->w = 0.2, item->h = 0.1;
    BoardCopyBuffer().CopyFrom(*item);
    BoardCopyBufferFull() = true;
    CImageBoardData other;
    other.m_nWidth = 1000;
    other.m_nHeight = 1000;
    other.PasteFromBuffer(true);
    ASSERT_EQ(other.GetCount(), 1);
    EXPECT_NEAR(other.GetAt(0)->x, 0.96, 1e-12);   // moved by 0.01 ...
    EXPECT_NEAR(other.GetAt(0)->y, 0.31, 1e-12);
    EXPECT_NEAR(other.GetAt(0)->w, 0.04, 1e-12);   // ... and shrunk rather than moved back
    other.PasteFromBuffer(false);
    EXPECT_NEAR(other.GetAt(1)->x, 0.95, 1e-12);
    EXPECT_EQ(other.m_bModified, 1);
}

// A larger item added where a smaller one lies does not cover it whole: a
// picture, a note or a plot card, over an item of its own kind or another.
TEST(ImageBoardModel, ALargerNewItemLeavesTheSmallerOneInSight)
{
    CISImageEx picture;
    picture.Create(10, 10, 24);
    // Whether a covers b whole, to within a quarter step on every side.
    const auto covers = [](QRectF a, QRectF b, double step) {
        const double m = step / 4;
        return a.left() < b.left() + m && a.top() < b.top() + m && a.right() > b.right() - m &&
               a.bottom() > b.bottom() - m;
    };
    const struct {
        const char* name;
        bool smallNote, largeNote;
        QRect small, large;   // board pixels (1000 x 1000)
    } cases[] = {
        {"picture on picture, same corner", false, false, {300, 300, 100, 80}, {300, 300, 400, 300}},
        {"picture on picture, corner above", false, false, {300, 300, 100, 80}, {250, 260, 400, 300}},
        {"note on picture", false, true, {300, 300, 100, 80}, {290, 290, 300, 200}},
        {"picture on note near the far corner", true, false, {850, 850, 60, 40}, {700, 700, 300, 300}},
    };
    for (const auto& c : cases) {
        CImageBoardData board;
        board.m_nWidth = 1000;
        board.m_nHeight = 1000;
        const auto add = [&](bool note, QRect r) {
            if (note)
                board.AddNoteItem(QStringLiteral("n"), r.left(), r.top(), r.width(), r.height());
            else
                board.AddImageItem(QStringLiteral("p"), picture, r.left(), r.top(), r.width(), r.height());
        };
        add(c.smallNote, c.small);
        add(c.largeNote, c.large);
        const auto rect = [&](int i) {
            const CImageBoardItem& a = *board.GetAt(i);
            return QRectF(a.x, a.y, a.w, a.h);
        };
        EXPECT_NEAR(rect(1).width(), c.large.width() / 1000.0, 1e-12) << c.name;
        EXPECT_FALSE(covers(rect(1), rect(0), CImageBoardData::kNewItemStep)) << c.name;
        EXPECT_LE(rect(1).right(), 1.0 + 1e-12) << c.name;
    }
    // A plot card added over a smaller one.
    CPlotBoardData plot;
    plot.AddCard(QStringLiteral("small"), {}, 600, 600, 150, 75);
    plot.AddCard(QStringLiteral("large"), {}, 580, 590, 450, 300);
    const CPlotCard& a = *plot.GetAt(0);
    const CPlotCard& b = *plot.GetAt(1);
    EXPECT_FALSE(covers(QRectF(b.x, b.y, b.width, b.height), QRectF(a.x, a.y, a.width, a.height),
                        CPlotBoardData::kNewCardStep));
}

// A new picture or note never lands on another item while there is room:
// added at one spot again and again, pasted again and again, and near the
// board's far corner. Each goes to the free spot nearest to where it was
// wanted, keeps its size and stays on the board.
TEST(ImageBoardModel, NewItemsNeverLandOnAnotherWhileThereIsRoom)
{
    CISImageEx picture;
    picture.Create(10, 10, 24);
    const struct {
        const char* name;
        int left, top;   // board pixels of the wanted spot (1000 x 1000)
    } cases[] = {
        {"middle", 300, 300},
        {"far corner", 1000 - 200, 1000 - 100},
    };
    for (const auto& c : cases) {
        CImageBoardData board;
        board.m_nWidth = 1000;
        board.m_nHeight = 1000;
        board.AddImageItem(QStringLiteral("a"), picture, c.left, c.top, 200, 100);
        board.AddImageItem(QStringLiteral("b"), picture, c.left, c.top, 200, 100);
        board.AddNoteItem(QStringLiteral("n"), c.left, c.top, 200, 100);
        BoardCopyBuffer().CopyFrom(*board.GetAt(0));
        BoardCopyBufferFull() = true;
        board.PasteFromBuffer(true);
        board.PasteFromBuffer(true);
        ASSERT_EQ(board.GetCount(), 5) << c.name;
        EXPECT_NEAR(board.GetAt(0)->x, c.left / 1000.0, 1e-12) << c.name;
        EXPECT_NEAR(board.GetAt(0)->y, c.top / 1000.0, 1e-12) << c.name;
        for (int i = 0; i < board.GetCount(); ++i) {
            const CImageBoardItem& a = *board.GetAt(i);
            const QRectF ra(a.x, a.y, a.w, a.h);
            EXPECT_NEAR(a.w, 0.2, 1e-12) << c.name << " item " << i;   // moved rather than shrunk
            EXPECT_GE(a.x, -1e-12) << c.name << " item " << i;
            EXPECT_LE(ra.right(), 1.0 + 1e-12) << c.name << " item " << i;
            EXPECT_LE(ra.bottom(), 1.0 + 1e-12) << c.name << " item " << i;
            for (int j = 0; j < i; ++j) {
                const CImageBoardItem& b = *board.GetAt(j);
                const QRectF common = ra.intersected(QRectF(b.x, b.y, b.w, b.h));
                EXPECT_TRUE(common.width() < 1e-9 || common.height() < 1e-9)
                    << c.name << ": item " << i << " lies on item " << j;
            }
        }
        // The nearest free spot: the second one right beside the first.
        const CImageBoardItem& second = *board.GetAt(1);
        EXPECT_NEAR(std::hypot(second.x - board.GetAt(0)->x, second.y - board.GetAt(0)->y), 0.1, 1e-12) << c.name;
    }
}

TEST(ImageBoardModel, PropertiesKeepTheTextSizeInRange)
{
    CImageBoardData board;
    board.AddNoteItem(QStringLiteral("n"), 0, 0, 100, 50);
    const struct { int entered, stored; } sizes[] = {{500, 200}, {0, 10}, {75, 75}};
    for (const auto& s : sizes) {
        board.EditItemProperties(0, [&](BoardItemProperties& p) {
            EXPECT_EQ(p.kind, 0);
            p.textSize = s.entered;
            return true;
        });
        EXPECT_EQ(board.GetAt(0)->m_nTextSize, s.stored);
    }
    board.m_bModified = 0;
    board.EditItemProperties(0, [](BoardItemProperties& p) {
        p.label = QStringLiteral("changed");
        return false;
    });
    EXPECT_EQ(board.GetAt(0)->m_strCaption, QStringLiteral("n"));
    EXPECT_EQ(board.m_bModified, 0);   // a cancelled dialog changes nothing
    // OK without a change changes nothing either; OK with one marks the board.
    board.EditItemProperties(0, [](BoardItemProperties&) { return true; });
    EXPECT_EQ(board.m_bModified, 0);
    board.EditItemProperties(0, [](BoardItemProperties& p) { return p.shadow = 1, true; });
    EXPECT_EQ(board.m_bModified, 1);
}

// A new picture's label placeholder and a new note's text are shown, not
// handed to the label box as the writer's own label: the box gets them as its
// hint and opens empty, and accepted so it leaves them as they are; a label
// the writer gave opens as it is.
TEST(ImageBoardModel, APlaceholderLabelOpensAnEmptyLabelBox)
{
    const struct {
        const char* name;
        bool picture;
        bool placeholderless;   // a board with no label placeholder (the character and place boards)
        const char* caption;    // null: as the board made it
        const char* opened;     // what the label box gets
        const char* hint;
        const char* typed;      // then accepted
        const char* after;
    } cases[] = {
        {"new picture, accepted empty", true, false, nullptr, "", "<double-click to add label>", "",
         "<double-click to add label>"},
        {"new picture, labelled", true, false, nullptr, "", "<double-click to add label>", "Mill", "Mill"},
        {"labelled picture", true, false, "Mill", "Mill", "<double-click to add label>", "Mill", "Mill"},
        {"picture on a board with no placeholder", true, true, nullptr, "", "", "Mill", "Mill"},
        {"new note", false, false, "Edit note", "", "Edit note", "Rain at noon", "Rain at noon"},
        {"new note, accepted empty", false, false, "Edit note", "", "Edit note", "", "Edit note"},
        {"labelled picture, label emptied", true, false, "Mill", "Mill", "<double-click to add label>", "", ""},
        {"written note", false, false, "Rain", "Rain", "Edit note", "Rain", "Rain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImageBoardData board;
        if (c.placeholderless)
            board.m_strLabelPlaceholder.clear();
        if (c.picture)
            board.AddImageItem(QStringLiteral("p.png"), CISImageEx(), 0, 0, 100, 50);
        else
            board.AddNoteItem(QString::fromLatin1(CImageBoardData::kNoteHint), 0, 0, 100, 50);
        if (c.caption)
            board.GetAt(0)->m_strCaption = QString::fromLatin1(c.caption);
        BoardItemProperties seen;
        board.EditItemProperties(0, [&](BoardItemProperties& p) {
            seen = p;
            p.label = QString::fromLatin1(c.typed);
            return true;
        });
        EXPECT_EQ(seen.label, QString::fromLatin1(c.opened));
        EXPECT_EQ(seen.labelHint, QString::fromLatin1(c.hint));
        EXPECT_EQ(board.GetAt(0)->m_strCaption, QString::fromLatin1(c.after));
    }
}

// --- strings ----------------------------------------------------------------------------

TEST(BoardStrings, ANewStringSagsWithItsEndsFixed)
{
    CRopeSystem ropes;
    const int index = ropes.AddRope(0.2, 0.3, 0.02);
    const CRope* rope = ropes.GetAt(index);
    for (int i = 0; i < 200; ++i)
        ropes.Step();
    EXPECT_DOUBLE_EQ(rope->First()->x, 0.2);
    EXPECT_DOUBLE_EQ(rope->First()->y, 0.3);
    EXPECT_DOUBLE_EQ(rope->Last()->x, 0.2 + 19 * 0.02);
    EXPECT_DOUBLE_EQ(rope->Last()->y, 0.3);
    EXPECT_GT(rope->m_points[10]->y, 0.31);
    EXPECT_EQ(ropes.m_nStepCounter, 200);
}

TEST(BoardStrings, AWallHoldsAPointAndKeepsThePreviousPositionRule)
{
    CRope rope;
    rope.AddPoint(0.995, 0.5, -0.01, 0, 0.0052);   // moving right
    rope.Update();
    const RopePoint& p = *rope.m_points[0];
    const double hi = 1 - 0.0052;
    const double vx = (0.995 + 0.01 * 0.99) - 0.995;   // velocity after integration, before the clamp
    EXPECT_DOUBLE_EQ(p.x, hi);
    EXPECT_NEAR(p.px, (hi + vx) * 0.99, 1e-12);
}

TEST(BoardStrings, PickingPrefersAnEndAndDoesNothingWithoutStrings)
{
    CRopeSystem none;
    EXPECT_EQ(none.HitTestPoint(10, 10), -1);
    EXPECT_EQ(none.NudgeNear(10, 10), 0);
    none.AttachEndsInRect(QRect(0, 0, 500, 500));
    EXPECT_TRUE(none.m_attached.empty());

    for (bool endFirst : {false, true}) {
        CRopeSystem ropes;
        ropes.m_nWidth = ropes.m_nHeight = 1000;
        // A string whose middle point lies at (0.5, 0.5) and one whose end does.
        const int middle = endFirst ? 1 : 0;
        for (int i = 0; i < 2; ++i) {
            if (i == middle)
                ropes.AddRope(0.5 - 10 * 0.01, 0.5, 0.01);
            else
                ropes.AddRope(0.505, 0.505, 0.01);
        }
        EXPECT_EQ(ropes.HitTestPoint(500, 500), 1 - middle) << endFirst;
        EXPECT_EQ(ropes.m_bDragging, 1);
        EXPECT_EQ(ropes.m_pDragged, ropes.GetAt(1 - middle)->First());
    }
}

TEST(BoardStrings, SizeIsResetAfterReopeningAndShortStringsAreSkipped)
{
    CRopeSystem ropes;
    ropes.AddRope(0.1, 0.1, 0.01);
    ropes.GetAt(0)->m_nSize = 40;
    ropes.GetAt(0)->m_nWidth = 9;
    ropes.GetAt(0)->m_crColor = 0x123456;
    tw::ArchiveWriter w;
    ropes.Serialize(w);
    EXPECT_EQ(w.size(), 4u + 45u + 1u);
    CRopeSystem back;
    tw::ArchiveReader r(w.data());
    back.Serialize(r);
    EXPECT_EQ(back.GetAt(0)->m_nSize, 100);
    EXPECT_EQ(back.GetAt(0)->m_nWidth, 9);
    EXPECT_EQ(back.GetAt(0)->m_crColor, 0x123456u);

    // A string stored with one point comes back without points; drawing,
    // picking and attaching pass over it.
    const std::string shortOne = Bytes().i32(1).i32(0xFF).i32(6).i32(1).u8(0).u8(0).str();
    tw::ArchiveReader r2(shortOne);
    back.Serialize(r2);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_FALSE(back.GetAt(0)->HasEnds());
    QImage image(200, 200, QImage::Format_RGB32);
    QPainter dc(&image);
    back.Draw(dc, 200, 200, 0);
    EXPECT_EQ(back.HitTestPoint(0, 0), -1);
    back.AttachEndsInRect(QRect(0, 0, 200, 200));
    EXPECT_TRUE(back.m_attached.empty());
    back.Step();
}

// --- drawing sizes -----------------------------------------------------------------------

TEST(BoardDrawing, BaseUnitAndNoteHeightFollowTheLayoutAndText)
{
    twtest::ensureApp();
    CImageBoardData board;
    board.m_nUnit = 10;
    const struct { int width, base; } bases[] = {{600, 6}, {1200, 10}, {2400, 14}, {100, 6}};
    for (const auto& b : bases) {
        board.m_nWidth = b.width;
        EXPECT_EQ(board.BaseTextUnit(), b.base) << b.width;
    }

    board.m_nWidth = board.m_nHeight = 1200;
    board.AddNoteItem(QStringLiteral("One line"), 100, 100, 200, 100);
    QImage image(1200, 1200, QImage::Format_RGB32);
    QPainter dc(&image);
    board.DrawItem(dc, 0, 0);
    const double oneLine = board.GetAt(0)->h;
    board.GetAt(0)->m_strCaption = QStringLiteral("One line\nand a second\nand a third");
    board.DrawItem(dc, 0, 0);
    EXPECT_GT(board.GetAt(0)->h, oneLine);

    // A picture one pixel wide draws its frame only and never its label.
    CISImageEx thin;
    thin.Create(1, 50, 24);
    board.AddImageItem(QStringLiteral("thin"), thin, 400, 400, 100, 100);
    board.GetAt(1)->m_strCaption = QStringLiteral("label");
    const double h = board.GetAt(1)->h;
    image.fill(Qt::black);
    board.DrawItem(dc, 1, 0);
    EXPECT_DOUBLE_EQ(board.GetAt(1)->h, h);
    EXPECT_EQ(image.pixel(450, 450), QColor(0xF0, 0xF0, 0xF0).rgb());   // the white frame's fill
    EXPECT_EQ(image.pixel(450, 495), QColor(0xF0, 0xF0, 0xF0).rgb());
}

namespace {

// The shadow as it was first drawn, one pixel line (and one corner pixel) at
// a time: what the faster drawing must match pixel for pixel.
void LineByLineShadow(QPainter& dc, const QRect& rect, int depth)
{
    if (depth < 1 || rect.isEmpty() || depth >= rect.width() || depth >= rect.height())
        return;
    const int step = 50 / depth;
    const int l = rect.left(), t = rect.top();
    const int r = rect.left() + rect.width(), b = rect.top() + rect.height();
    auto darken = [&dc](const QRect& area, int percent) {
        percent = std::min(100, percent);
        const int v = std::min(255, percent * 255 / 100);
        dc.setCompositionMode(QPainter::CompositionMode_Multiply);
        dc.fillRect(area, QColor(v, v, v));
        dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
        dc.fillRect(area, QColor(0xC0, 0xC0, 0xC0, 64));
    };
    dc.save();
    for (int i = 0; i < depth; ++i) {
        darken(QRect(r + i, t + depth, 1, b - t - depth), 50 + i * step);
        darken(QRect(l + depth, b + i, r - l - depth, 1), 50 + i * step);
    }
    for (int i = 0; i < depth; ++i)
        for (int j = 0; j < depth; ++j)
            darken(QRect(r + i, b + j, 1, 1), 50 + std::max(i, j) * step);
    dc.restore();
}

// A background with every channel varying, so that each rounding shows.
QImage Backdrop(QImage::Format format)
{
    QImage image(160, 120, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 5 + x * 3) % 256, (x * y) % 256));
    return image;
}

} // namespace

TEST(BoardDrawing, ShadowMatchesTheLineByLineShadow)
{
    twtest::ensureApp();
    const struct { QRect rect; int depth; } cases[] = {
        {QRect(10, 10, 60, 40), 7},
        {QRect(20, 30, 50, 50), 1},
        {QRect(5, 5, 100, 80), 30},     // steps of 1%
        {QRect(5, 5, 40, 30), 60},      // too deep for the rectangle: nothing
        {QRect(120, 90, 35, 25), 9},    // running off the picture's right and bottom
        {QRect(-20, -10, 50, 40), 6},   // starting above and left of it
    };
    // The painter as the board paint and export set it up, moved, clipped,
    // and on a pixmap (the last two are drawn through the painter).
    enum Target { Plain, Premultiplied, Moved, Clipped, Pixmap };
    for (Target target : {Plain, Premultiplied, Moved, Clipped, Pixmap}) {
        for (const auto& c : cases) {
            const QImage backdrop = Backdrop(target == Premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                                     : QImage::Format_RGB32);
            auto draw = [&](void (*shadow)(QPainter&, const QRect&, int)) {
                QPixmap pixmap = QPixmap::fromImage(backdrop);
                QImage image = backdrop;
                QPainter p;
                if (target == Pixmap)
                    p.begin(&pixmap);
                else
                    p.begin(&image);
                if (target == Moved)
                    p.translate(3, -4);
                if (target == Clipped)
                    p.setClipRect(QRect(15, 12, 90, 70));
                shadow(p, c.rect, c.depth);
                p.end();
                return target == Pixmap ? pixmap.toImage() : image;
            };
            EXPECT_EQ(draw(&DrawShadow), draw(&LineByLineShadow))
                << "target " << int(target) << " depth " << c.depth << " at " << c.rect.x() << "," << c.rect.y();
        }
    }
}
