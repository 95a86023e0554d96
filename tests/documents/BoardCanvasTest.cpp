// The corkboard's gestures and commands, without a window.
#include <algorithm>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "documents/BoardCanvas.h"
#include "support/TestSupport.h"

namespace {

// A canvas 1016 pixels wide: the board is 1000 pixels wide beside the bar.
class BoardCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        canvas.m_bWindowExists = true;
        canvas.callbacks.stringTimer = [this](bool on) { stringTimer = on; };
        canvas.callbacks.statusTimer = [this](bool on) { statusTimer = on; };
        canvas.Layout(1016, 800);
        board().m_strLabelPlaceholder.clear();
        BoardCopyBufferFull() = false;
    }
    CImageBoardData& board() { return canvas.Board(); }
    int addPicture(int left, int top, int width, int height)
    {
        CISImageEx picture;
        picture.Create(40, 20, 24);
        board().AddImageItem(QStringLiteral("p"), picture, left, top, width, height);
        return board().GetCount() - 1;
    }
    // Paints once so that the selection's handles are laid out.
    void paint()
    {
        QImage image(1016, 800, QImage::Format_RGB32);
        QPainter dc(&image);
        canvas.Paint(dc);
    }
    CBoardCanvas canvas;
    bool stringTimer = false;
    bool statusTimer = false;
};

} // namespace

TEST_F(BoardCanvasTest, ClickSelectsTheUpperItemAndEmptySpotDeselects)
{
    addPicture(100, 100, 300, 150);
    addPicture(500, 150, 300, 150);
    board().GetAt(1)->x = 0.2;   // moved by the writer onto the first one
    canvas.LButtonDown(250, 200);
    canvas.LButtonUp();
    EXPECT_EQ(board().m_nSelected, 1);
    canvas.LButtonDown(900, 700);
    canvas.LButtonUp();
    EXPECT_EQ(board().m_nSelected, -1);
}

TEST_F(BoardCanvasTest, CtrlDragMovesOneCopyAndLeavesTheItem)
{
    addPicture(100, 100, 200, 100);
    canvas.LButtonDown(150, 150);
    canvas.MouseMove(250, 150, true);
    canvas.MouseMove(350, 250, true);   // held Ctrl makes no second copy
    canvas.LButtonUp();
    ASSERT_EQ(board().GetCount(), 2);
    EXPECT_DOUBLE_EQ(board().GetAt(0)->x, 0.1);
    EXPECT_DOUBLE_EQ(board().GetAt(1)->x, 0.3);
    EXPECT_DOUBLE_EQ(board().GetAt(1)->y, 0.2);
    EXPECT_EQ(board().m_nSelected, 1);
}

TEST_F(BoardCanvasTest, ResizesKeepAspectAndStopAtTheMinimum)
{
    const int i = addPicture(100, 100, 200, 100);   // aspect 0.5 from the picture
    canvas.SelectItem(i);
    paint();
    // Bottom-right handle: keeps h = aspect * w.
    const QRect br = board().m_rcHandles[CImageBoardData::BottomRight];
    canvas.LButtonDown(br.center().x(), br.center().y());
    EXPECT_EQ(canvas.m_nHit, CBoardCanvas::HitBottomRight);
    canvas.MouseMove(br.center().x() + 100, br.center().y() + 7, false);
    canvas.LButtonUp();
    const CImageBoardItem* item = board().GetAt(i);
    EXPECT_NEAR(item->w, 0.3, 1e-9);
    EXPECT_NEAR(item->h, 0.5 * item->w, 1e-9);

    // Top-left dragged past the opposite corner: 0.01, the right and bottom edges stay.
    paint();
    const double right = item->x + item->w, bottom = item->y + item->h;
    const QRect tl = board().m_rcHandles[CImageBoardData::TopLeft];
    canvas.LButtonDown(tl.center().x(), tl.center().y());
    EXPECT_EQ(canvas.m_nHit, CBoardCanvas::HitTopLeft);
    board().GetAt(i)->m_bKeepAspect = 0;
    canvas.MouseMove(tl.center().x() + 600, tl.center().y() + 600, false);
    canvas.LButtonUp();
    EXPECT_DOUBLE_EQ(item->w, 0.01);
    EXPECT_NEAR(item->x + item->w, right, 1e-12);
    EXPECT_DOUBLE_EQ(item->h, 0.01);
    EXPECT_NEAR(item->y + item->h, bottom, 1e-12);
}

TEST_F(BoardCanvasTest, LockedBoardShowsItsMessageAndRefusesDelete)
{
    addPicture(100, 100, 200, 100);
    canvas.SelectItem(0);
    board().m_bLocked = 1;
    canvas.DeleteSelected();
    EXPECT_EQ(board().GetCount(), 1);
    canvas.LButtonDown(150, 150);
    EXPECT_EQ(canvas.m_strStatus, QString::fromLatin1(CBoardCanvas::kLockedMessage));
    EXPECT_TRUE(statusTimer);
    EXPECT_EQ(board().m_nSelected, -1);
    canvas.OnStatusTimer();
    EXPECT_TRUE(canvas.m_strStatus.isEmpty());
    EXPECT_FALSE(statusTimer);
}

TEST_F(BoardCanvasTest, PlacedStringSettlesAndItsTimerStops)
{
    canvas.BeginAddString();
    canvas.LButtonDown(200, 100);
    EXPECT_EQ(canvas.m_nStringMode, 2);
    EXPECT_TRUE(stringTimer);
    canvas.LButtonUp();
    canvas.MouseMove(600, 100, false);   // the free end follows without a button
    canvas.LButtonDown(600, 100);
    canvas.LButtonUp();
    EXPECT_EQ(canvas.m_nStringMode, 0);
    const CRope* rope = board().m_ropes.GetAt(0);
    ASSERT_NE(rope, nullptr);
    EXPECT_NEAR(rope->Last()->x * board().m_ropes.m_nWidth, 600, 1);
    int ticks = 0;
    while (stringTimer && ticks < 1000) {
        canvas.OnStringTimer();
        ++ticks;
    }
    EXPECT_FALSE(stringTimer);
    EXPECT_GT(ticks, 150);
    EXPECT_GT(rope->m_points[10]->y, rope->First()->y);   // it sags
}

TEST_F(BoardCanvasTest, DroppedPicturesAreScaledAndStayVisibleAtTheRightEdge)
{
    twtest::TempDir dir;
    QImage big(3000, 1500, QImage::Format_RGB32);
    big.fill(Qt::red);
    const QString bigPath = dir.file(QStringLiteral("big.png"));
    ASSERT_TRUE(big.save(bigPath));
    QImage small(60, 60, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const QString smallPath = dir.file(QStringLiteral("small.png"));
    ASSERT_TRUE(small.save(smallPath));

    canvas.Layout(900, 800);
    QString said;
    canvas.callbacks.tell = [&said](const QString& text) { said = text; };
    EXPECT_EQ(canvas.AddImageFiles({bigPath, dir.file(QStringLiteral("notes.txt"))}, 800, 300), 1);
    EXPECT_TRUE(said.contains(QStringLiteral("\"notes.txt\" is not added"))) << said.toStdString();
    ASSERT_EQ(board().GetCount(), 1);
    const CImageBoardItem* item = board().GetAt(0);
    EXPECT_EQ(item->m_image.Width(), 800u);
    EXPECT_EQ(item->m_strPath, QStringLiteral("big.png"));
    const double W = board().m_nWidth;
    EXPECT_EQ(int(item->x * W + item->w * W + 0.5), 900 - 20);

    canvas.AddImageFiles({smallPath}, 899, 300);
    ASSERT_EQ(board().GetCount(), 2);
    const QRect box = board().ItemBox(1);
    EXPECT_GE(box.width(), CBoardCanvas::kMinDropWidth - 1);
    EXPECT_GT(box.height(), 0);
    EXPECT_LE(box.left() + box.width(), board().m_nWidth);
}

TEST_F(BoardCanvasTest, RestackingAndNotes)
{
    addPicture(0, 0, 100, 100);
    addPicture(0, 0, 100, 100);
    canvas.SelectItem(1);
    canvas.BringForward();
    EXPECT_EQ(board().m_nSelected, 1);
    canvas.SelectItem(0);
    canvas.SendBackward();
    EXPECT_EQ(board().m_nSelected, 0);
    canvas.BringToFront();
    EXPECT_EQ(board().m_nSelected, 1);

    // A note on a narrow canvas gets the width left right of its left edge.
    canvas.Layout(150, 400);
    int dialogs = 0;
    canvas.callbacks.itemProperties = [&](BoardItemProperties&) { return ++dialogs, false; };
    canvas.AddNote(QStringLiteral("Edit note"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(board().m_nSelected, 2);
    EXPECT_DOUBLE_EQ(board().GetAt(2)->x, 0.0);
    EXPECT_DOUBLE_EQ(board().GetAt(2)->w, 1.0);

    // Copy with nothing selected leaves the buffer empty.
    canvas.SelectItem(-1);
    EXPECT_FALSE(canvas.CopySelected());
    EXPECT_FALSE(canvas.PasteFromBuffer());
}

// A picture is shown on the board at every depth, one with alpha too (a
// picture read from a stored block of R,G,B,A, or a PNG with alpha).
TEST_F(BoardCanvasTest, PicturesOfEveryDepthAreDrawn)
{
    for (const int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        board().RemoveAll();
        CISImageEx picture;
        ASSERT_EQ(picture.Create(60, 40, bpp), IMG_OK);
        picture.Fill(0x0000FF);   // red
        board().AddImageItem(QStringLiteral("red"), picture, 200, 100, 300, 200);
        QImage image(1016, 800, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter dc(&image);
        canvas.Paint(dc);
        dc.end();
        qsizetype red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        const QRect box = board().ItemBox(0);
        EXPECT_GT(red, qsizetype(box.width()) * box.height() / 2) << "the picture is not drawn";
    }
}

// A picture is scaled for the board once and drawn from that copy at later
// paints; a picture changed in place, one put in its place and one drawn at
// another size are scaled anew, so that the board shows what it holds.
TEST_F(BoardCanvasTest, APaintShowsThePictureAsItIsNow)
{
    const auto paintAndCount = [this](QRgb colour) {
        QImage image(1016, 800, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter dc(&image);
        canvas.Paint(dc);
        dc.end();
        qsizetype n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour ? 1 : 0;
        return n;
    };
    const qint64 red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
    CISImageEx picture;
    ASSERT_EQ(picture.Create(60, 40, 24), IMG_OK);
    picture.Fill(0x0000FF);
    board().AddImageItem(QStringLiteral("red"), picture, 200, 100, 300, 200);
    CImageBoardItem& item = *board().GetAt(0);
    const qsizetype shown = paintAndCount(QRgb(red));
    ASSERT_GT(shown, 0);
    const qint64 kept = item.m_shown.Kept().cacheKey();
    EXPECT_EQ(paintAndCount(QRgb(red)), shown);
    EXPECT_EQ(item.m_shown.Kept().cacheKey(), kept) << "the second paint scaled the picture again";

    item.m_image.Fill(0xFF0000);   // changed in place: blue
    EXPECT_EQ(paintAndCount(QRgb(blue)), shown);
    EXPECT_EQ(paintAndCount(QRgb(red)), 0);

    CISImageEx other;
    ASSERT_EQ(other.Create(60, 40, 24), IMG_OK);
    other.Fill(0x00FF00);
    item.m_image.ShareFrom(other);   // another picture of the same size in its place
    EXPECT_EQ(paintAndCount(QRgb(green)), shown);

    item.w *= 0.5;   // drawn smaller
    item.h *= 0.5;
    const qsizetype smaller = paintAndCount(QRgb(green));
    EXPECT_GT(smaller, 0);
    EXPECT_LT(smaller, shown / 2);
}

TEST_F(BoardCanvasTest, ExportIsTwoThousandWideAndStartsAtTheTop)
{
    canvas.m_nHeightFactor = 4;
    canvas.Layout(400, 300);
    board().m_crBackground = 0x000000;
    board().AddNoteItem(QStringLiteral("top"), 0, 0, 100, 50);
    canvas.SetScrollOffset(-800);
    EXPECT_EQ(canvas.m_nScrollOffset, -800);
    const QImage image = canvas.RenderExport();
    EXPECT_EQ(image.size(), QSize(2000, 8000));
    EXPECT_NE(image.pixel(20, 10), qRgb(0, 0, 0));   // the note is at the top
}

// A larger picture added where a smaller one lies goes where it covers none of
// it while the window shows room for it, wherever the board is scrolled; with
// no room in sight it goes where the board has room.
TEST_F(BoardCanvasTest, ALargerPictureGoesWhereItCoversNothingWhileThereIsRoomInSight)
{
    const struct {
        const char* name;
        int width, height;   // the window
        int scroll;          // how far the board is scrolled down
        bool room;
    } cases[] = {
        {"wide window", 1616, 1000, 0, true},
        {"wide window, scrolled down", 1616, 1000, 600, true},
        {"tall window", 1016, 1400, 0, true},
        {"no room in sight, room below", 1016, 800, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBoardCanvas canvas;
        canvas.m_bWindowExists = true;
        canvas.m_nHeightFactor = 2;
        canvas.Layout(c.width, c.height);
        canvas.SetScrollOffset(-c.scroll);
        ASSERT_EQ(canvas.m_nScrollOffset, -c.scroll);
        CImageBoardData& b = canvas.Board();
        CISImageEx small, large;
        small.Create(100, 80, 24);
        large.Create(600, 450, 24);
        ASSERT_TRUE(canvas.AddPictureAt(QStringLiteral("small"), small, c.width / 2, c.height / 2));
        ASSERT_TRUE(canvas.AddPictureAt(QStringLiteral("large"), large, c.width / 2, c.height / 2));
        ASSERT_EQ(b.GetCount(), 2);
        const QRect a = b.ItemBox(0), n = b.ItemBox(1);
        EXPECT_EQ(n.size(), QSize(600, 450));
        const QRect seen(0, c.scroll, b.m_nWidth, c.height);
        EXPECT_TRUE(seen.contains(a));
        EXPECT_FALSE(n.intersects(a.adjusted(1, 1, -1, -1))) << "the large one covers the small one";
        EXPECT_TRUE(QRect(0, 0, b.m_nWidth, b.m_nHeight).adjusted(-1, -1, 1, 1).contains(n));
        if (c.room)
            EXPECT_TRUE(seen.adjusted(-1, -1, 1, 1).contains(n)) << "the large one is out of sight";
    }
}

// A picture added twice at one spot, with no free spot for the second in
// sight (it is as wide, or as tall, as the window shows, and may have to
// cover a smaller picture wherever it goes): the second is moved off the
// first, so that both show and a click picks either.
TEST_F(BoardCanvasTest, ASameSizePictureAddedTwiceCanBeSeenAndPicked)
{
    const struct {
        const char* name;
        int width, height;     // the window
        int heightFactor;
        QSize picture;
        std::vector<QRectF> lying;   // pictures on the board first (fractions of its width)
    } cases[] = {
        {"wider than the window", 600, 600, 1, {1000, 750}, {}},
        {"taller than the board", 600, 600, 1, {300, 800}, {}},
        {"wider, on a tall board", 600, 500, 3, {1000, 750}, {}},
        {"wider, over a small picture", 571, 690, 1, {1000, 750}, {{0.42, 0.56, 0.18, 0.11}}},
        {"wider, over two small pictures", 571, 690, 1, {1000, 750},
         {{0.33, 0.22, 0.35, 0.285}, {0.056, 0.58, 0.265, 0.03}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBoardCanvas canvas;
        canvas.m_bWindowExists = true;
        canvas.m_nHeightFactor = c.heightFactor;
        canvas.Layout(c.width, c.height);
        CImageBoardData& b = canvas.Board();
        for (const QRectF& r : c.lying) {
            CISImageEx picture;
            ASSERT_EQ(picture.Create(40, 30, 24), IMG_OK);
            b.AddImageItem(QStringLiteral("lying"), picture, 0, 0, 10, 10);
            CImageBoardItem& item = *b.GetAt(b.GetCount() - 1);
            item.x = r.x();
            item.y = r.y();
            item.w = r.width();
            item.h = r.height();
        }
        for (int i = 0; i < 2; ++i) {
            CISImageEx picture;
            ASSERT_EQ(picture.Create(unsigned(c.picture.width()), unsigned(c.picture.height()), 24), IMG_OK);
            ASSERT_TRUE(canvas.AddPictureAt(QStringLiteral("same"), picture, c.width / 2, c.height / 2));
            if (i == 0) {   // shown before the second comes: a framed picture grows by its label strip
                QImage shown(c.width, c.height, QImage::Format_RGB32);
                QPainter dc(&shown);
                canvas.Paint(dc);
            }
        }
        const int one = b.GetCount() - 2, two = b.GetCount() - 1;
        ASSERT_GE(one, 0);
        const QRect first = b.ItemBox(one), second = b.ItemBox(two);
        EXPECT_NE(first.topLeft(), second.topLeft());
        EXPECT_TRUE(QRect(0, 0, b.m_nWidth, b.m_nHeight).contains(second)) << "the second leaves the board";
        // A strip of the first at least a step wide is left to be seen.
        const int strip = std::max({second.left() - first.left(), first.right() - second.right(),
                                    second.top() - first.top(), first.bottom() - second.bottom()});
        EXPECT_GE(strip, int(CImageBoardData::kNewItemStep * b.m_nWidth) - 1);
        // A corner of the first that the second leaves free picks the first.
        QPoint free(-1, -1);
        for (const QPoint& corner : {first.topLeft() + QPoint(1, 1), first.topRight() + QPoint(-1, 1),
                                     first.bottomLeft() + QPoint(1, -1), first.bottomRight() + QPoint(-1, -1)})
            if (!second.contains(corner))
                free = corner;
        ASSERT_NE(free, QPoint(-1, -1)) << "the second hides the first";
        canvas.LButtonDown(free.x(), free.y());
        canvas.LButtonUp();
        EXPECT_EQ(b.m_nSelected, one);
        canvas.LButtonDown(second.center().x(), second.center().y());
        canvas.LButtonUp();
        EXPECT_EQ(b.m_nSelected, two);
    }
}
