// The planner calendar without its window: item rectangles and hit tests,
// moving and resizing, drawing each kind with its tool, connections, copy
// and paste, zoom, the lane column, pictures, and what the header writes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "controls/FlatScrollBar.h"
#include "documents/PlannerCanvas.h"
#include "support/TestSupport.h"

namespace {

// Fixture for a canvas driven only through its public calls, with its callbacks recorded. Each
// test starts from the same geometry: a 1000 by 700 client area, a lane column 100 pixels wide, a
// header 60 high, and columns and rows of 20 pixels. The pixel numbers in the tests follow from
// these, so changing one here changes expected values throughout.
class PlannerCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        // The clipboard lives outside the canvas, so an item copied in one test would still be
        // there for the next one if it were not emptied here.
        plannerClipboard().filled = false;
        c.m_nFontSize = 10;   // I
        c.m_nRowHeight = 20;  // G
        c.SetClientSize(1000, 700);
        c.UpdateLayout();     // left margin 100, top margin 60, 20 pixels a column at scale 1
        c.callbacks.notify = [this](int code, int index) { notes.push_back({code, index}); };
        c.callbacks.ask = [](const QString&) { return true; };   // Yes to "Delete ...?"
        c.callbacks.editLane = [this](int row, const QRect&, const QString& text) {
            laneRow = row;
            laneText = text;
        };
    }
    // The point in the middle of a row's height at a given column, for an unscrolled canvas at
    // scale 1. Column 2.5 in row 1 gives x = 100 + 50 = 150 and y = 60 + 20 + 10 = 90.
    static QPoint At(double column, int row) { return QPoint(100 + int(20 * column), 60 + 20 * row + 10); }
    // Items take the next index in the order they are added. Tests keep the returned pointer while
    // more items are added, so they rely on an item staying at its address.
    CPlannerItem* Bar(double start, double end, int row, int kind = 0)
    {
        return c.Data().AddItem(0x8080F0, start, end, row, kind);
    }
    // The release carries no position, so the one move decides where the drag ends. Ctrl is
    // likewise read from the move, not from the press.
    void Drag(QPoint from, QPoint to, bool ctrl = false)
    {
        c.LButtonDown(from);
        c.MouseMove(to, ctrl);
        c.LButtonUp();
    }
    // Painting is also a step of its own: it brings the scroll bar ranges and the hit areas of
    // shapes up to date. Some tests call this for that effect and drop the image.
    QImage Painted()
    {
        QImage image(1000, 700, QImage::Format_RGB32);
        QPainter dc(&image);
        c.Paint(dc);
        return image;
    }
    std::vector<PlannerCanvas::HeaderText> Row(int row)
    {
        std::vector<PlannerCanvas::HeaderText> out;
        for (const auto& t : c.HeaderTexts())
            if (t.row == row)
                out.push_back(t);
        return out;
    }
    static QStringList Texts(const std::vector<PlannerCanvas::HeaderText>& texts, size_t n = 1000)
    {
        QStringList out;
        for (size_t i = 0; i < texts.size() && i < n; ++i)
            out << texts[i].text;
        return out;
    }

    PlannerCanvas c;
    // Each notification as its code and item index, in the order sent. Tests look at the last one,
    // or clear the list first to show that nothing was sent.
    std::vector<std::pair<int, int>> notes;
    int laneRow = -1;
    // Starts as a text no label has, so that a callback with an empty label can be told from no
    // callback at all.
    QString laneText = QStringLiteral("unset");
};

} // namespace

TEST_F(PlannerCanvasTest, ShortBarsAreEightPixelsWideAndGrabbedSixteenWide)
{
    Bar(2, 5, 0);       // 140..200
    // The middle of 300..302 is 301, and 4 pixels to each side give 297..305. Grabbing uses 8 to
    // each side, 293..309, which is why 294 and 308 hit below and 310 misses.
    Bar(10, 10.1, 1);   // 300..302: drawn 297..305
    Bar(20, 20, 2, CPlannerItem::Pin);
    EXPECT_EQ(c.GetItemRect(0), QRect(140, 60, 60, 20));
    EXPECT_EQ(c.GetItemRect(1), QRect(297, 80, 8, 20));
    EXPECT_EQ(c.GetItemRect(2), QRect(496, 100, 20, 20));   // a square of the row height
    EXPECT_TRUE(c.GetItemRect(3).isNull());
    // A hit is coded in one number: the index alone for the body, 10000 plus the index for the
    // start edge, 20000 plus the index for the end edge, and -1 for nothing.
    const struct { int x; int row; int hit; } cases[] = {
        {141, 0, 10000}, {170, 0, 0}, {199, 0, 20000}, {201, 0, -1}, {170, 1, -1},
        {294, 1, 10001}, {308, 1, 20001}, {310, 1, -1},
        {500, 2, -1},   // pins are shapes, not bars
    };
    for (const auto& t : cases)
        EXPECT_EQ(c.HitTestBar(t.x, t.row), t.hit) << t.x << " row " << t.row;
}

TEST_F(PlannerCanvasTest, MoveItemClampsTheStartAndKeepsTheOrder)
{
    // In the first case 1..3 moved by -2 would be -1..1. Only the start is held at 0, so the end
    // lands on 1 and the length drops from 2 to 1. In the third case the lock holds the row while
    // the times still move.
    const struct { double start, end, delta; int row, lock; double wantStart, wantEnd; int wantRow; } cases[] = {
        {1, 3, -2, -1, 0, 0, 1, 0},      // past column 0: the bar gets shorter
        {1, 3, 2.5, 4, 0, 3.5, 5.5, 4},
        {1, 3, 1, 4, 1, 2, 4, 0},        // a locked row stays
        {5, 2, 0, -1, 0, 2, 5, 0},       // reversed values are put in order
    };
    for (const auto& t : cases) {
        CPlannerItem* item = Bar(t.start, t.end, 0);
        item->m_nRowLock = t.lock;
        // Items of the earlier cases stay in the planner, so the one just added is the last index.
        c.MoveItem(c.Data().GetCount() - 1, t.delta, t.row);
        EXPECT_EQ(item->m_dStart, t.wantStart);
        EXPECT_EQ(item->m_dEnd, t.wantEnd);
        EXPECT_EQ(item->m_nRow, t.wantRow);
    }
}

TEST_F(PlannerCanvasTest, DraggingABarAndItsEdges)
{
    CPlannerItem* item = Bar(2, 5, 0);
    Drag(At(3, 0), At(1, 2));          // body: two columns left, two rows down
    EXPECT_EQ(item->m_dStart, 0.0);
    EXPECT_EQ(item->m_dEnd, 3.0);
    EXPECT_EQ(item->m_nRow, 2);
    // The press is at x = 102, close enough to the edge at 100 to take the edge and not the body.
    // The end at 3 stays fixed; once the pointer passes it, 3 becomes the start and the pointer's
    // column 6 the end. This is checked before the release, so the values are in order during the
    // drag too.
    c.LButtonDown(At(0.1, 2));         // start edge dragged past the end
    c.MouseMove(At(6, 2), false);
    EXPECT_EQ(item->m_dStart, 3.0);
    EXPECT_EQ(item->m_dEnd, 6.0);
    c.LButtonUp();
    c.LButtonDown(At(5.9, 2));         // end edge dragged before the start
    c.MouseMove(At(1, 2), false);
    c.LButtonUp();
    EXPECT_EQ(item->m_dStart, 1.0);
    EXPECT_EQ(item->m_dEnd, 3.0);
    // No press fell beside the bar, which would have drawn a second one.
    EXPECT_EQ(c.Data().GetCount(), 1);
}

TEST_F(PlannerCanvasTest, EveryToolMakesItsKindOnce)
{
    // Without a tool a drag on empty sheet still draws a plain bar of kind 0. Pins and labels are
    // placed by a click and have no length, so their start and end are the same column.
    const struct { int tool; bool click; int kind; const char* caption; const char* description; } cases[] = {
        {PlannerCanvas::NoTool, false, 0, "", ""},
        {PlannerCanvas::RangeTool, false, 5, "", ""},
        {PlannerCanvas::StartTool, false, 6, "", ""},
        {PlannerCanvas::DividerTool, false, 7, "", ""},
        {PlannerCanvas::NoteTool, false, 9, "Note", ""},   // it shows "This is a note" without holding it
        {PlannerCanvas::PinTool, true, 3, "Pin", ""},
        {PlannerCanvas::LabelTool, true, 8, "Label", ""},
    };
    // Each case works in a row of its own, so the row is also the new item's index, the number of
    // items before it and its place in the palette.
    int row = 0;
    for (const auto& t : cases) {
        c.SetTool(t.tool);
        notes.clear();
        if (t.click)
            Drag(At(4, row), At(4, row));
        else
            Drag(At(6, row), At(2, row));   // drawn leftwards: start and end are put in order
        ASSERT_EQ(c.Data().GetCount(), row + 1);
        const CPlannerItem* item = c.Data().GetAt(row);
        EXPECT_EQ(item->m_nKind, t.kind);
        EXPECT_EQ(item->m_nRow, row);
        EXPECT_EQ(item->m_dStart, t.click ? 4.0 : 2.0);
        EXPECT_EQ(item->m_dEnd, t.click ? 4.0 : 6.0);
        EXPECT_EQ(item->m_strCaption, QString::fromLatin1(t.caption));
        EXPECT_EQ(item->m_strDescription, QString::fromLatin1(t.description));
        EXPECT_EQ(item->m_crColor, PlannerPaletteColor(row));
        // A tool serves for one item and is then put down, so it has to be set again for each
        // case.
        EXPECT_EQ(c.m_nTool, PlannerCanvas::NoTool);
        EXPECT_EQ(c.m_nSelected, row);
        EXPECT_EQ(c.m_bFocusCaption, 1);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back(), std::make_pair(PlannerCanvas::kNotifySelection, row));
        ++row;
    }
    // A drag under 11 pixels makes nothing and drops the tool.
    c.SetTool(PlannerCanvas::RangeTool);
    // From x = 140 to 150 is 10 pixels, one short of the least drag that makes an item.
    Drag(At(2, 10), At(2.5, 10));
    EXPECT_EQ(c.Data().GetCount(), row);
    EXPECT_EQ(c.m_nTool, PlannerCanvas::NoTool);
}

TEST_F(PlannerCanvasTest, ConnectionsAreDrawnBetweenItemsAndRemovedByAClickOnEmptySheet)
{
    CPlannerItem* a = Bar(1, 3, 0);
    CPlannerItem* b = Bar(6, 9, 2);
    c.SetTool(PlannerCanvas::Connect);
    // Connecting takes two clicks. The first, on the item the arrow leaves, turns Connect into
    // Connecting; moving then marks the item under the pointer as the target, and the second click
    // ends it on that item or on empty sheet.
    c.LButtonDown(At(2, 0));
    c.LButtonUp();
    EXPECT_EQ(c.m_nTool, PlannerCanvas::Connecting);
    c.MouseMove(At(7, 2), false);
    EXPECT_EQ(c.m_nConnectTarget, 1);
    c.LButtonDown(At(7, 2));
    c.LButtonUp();
    // A connection holds the target's id, not its index. Here b has index 1, as the selection
    // below shows, but another id.
    EXPECT_EQ(a->m_nConnection, b->m_nId);
    EXPECT_EQ(c.m_nSelected, 1);
    EXPECT_EQ(c.m_nTool, PlannerCanvas::NoTool);
    c.SetTool(PlannerCanvas::Connect);
    c.LButtonDown(At(2, 0));
    c.LButtonUp();
    c.MouseMove(At(20, 5), false);
    c.LButtonDown(At(20, 5));
    c.LButtonUp();
    EXPECT_EQ(a->m_nConnection, -1);
    EXPECT_EQ(c.m_nSelected, -1);
    EXPECT_EQ(c.Data().GetCount(), 2);
}

TEST_F(PlannerCanvasTest, ArrowToADeletedItemKeepsItsNumberAndDrawsNothing)
{
    CPlannerItem* a = Bar(1, 3, 0);
    Bar(6, 9, 2);
    // Ids count from 1 and indexes from 0, so id 2 is the second bar, the same item that is
    // selected by index 1 below.
    a->m_nConnection = 2;
    const QImage withArrow = Painted();
    c.m_nSelected = 1;
    c.DeleteSelected();
    EXPECT_EQ(a->m_nConnection, 2);
    const QImage afterDelete = Painted();
    // The planner now holds the same single bar with no connection at all. If the two images are
    // equal, the arrow to the missing id left no pixel behind.
    a->m_nConnection = -1;
    const QImage noArrow = Painted();
    EXPECT_EQ(afterDelete, noArrow);
    EXPECT_NE(withArrow, noArrow);
    EXPECT_EQ(notes.back(), std::make_pair(PlannerCanvas::kNotifySelection, PlannerCanvas::kNoIndex));
}

TEST_F(PlannerCanvasTest, PastesLandOneAfterAnotherAndCtrlDragMovesACopy)
{
    CPlannerItem* original = Bar(2, 5, 3);
    original->m_nConnection = 1;
    original->m_strCaption = QStringLiteral("Ride");
    c.m_nSelected = 0;
    c.CopySelected();
    c.PasteItem();
    c.PasteItem();
    ASSERT_EQ(c.Data().GetCount(), 3);
    // The bar is 3 columns long, and each paste starts where the one before it ended: 2..5, then
    // 5..8, then 8..11. A copy gets the next free id and no connection, but keeps row, caption and
    // colour.
    const struct { double start, end; int id; } want[] = {{5, 8, 2}, {8, 11, 3}};
    for (int i = 0; i < 2; ++i) {
        const CPlannerItem* p = c.Data().GetAt(i + 1);
        EXPECT_EQ(p->m_dStart, want[i].start);
        EXPECT_EQ(p->m_dEnd, want[i].end);
        EXPECT_EQ(p->m_nId, want[i].id);
        EXPECT_EQ(p->m_nRow, 3);
        EXPECT_EQ(p->m_nConnection, -1);
        EXPECT_EQ(p->m_strCaption, QStringLiteral("Ride"));
        EXPECT_EQ(p->m_crColor, original->m_crColor);
    }
    EXPECT_EQ(c.m_nSelected, 2);

    // Ctrl-drag: the pressed item stays, a copy with a new id moves.
    c.LButtonDown(At(3, 3));
    // The first move with Ctrl stays on the pressed point, and the copy takes over the drag. The
    // second goes one column right, so the copy ends at 3..6 while the original stays at 2..5.
    c.MouseMove(At(3, 3), true);
    c.MouseMove(At(4, 3), true);
    c.LButtonUp();
    ASSERT_EQ(c.Data().GetCount(), 4);
    EXPECT_EQ(original->m_dStart, 2.0);
    const CPlannerItem* copy = c.Data().GetAt(3);
    EXPECT_EQ(copy->m_dStart, 3.0);
    EXPECT_EQ(copy->m_dEnd, 6.0);
    EXPECT_EQ(copy->m_nId, 4);
    EXPECT_EQ(copy->m_nConnection, -1);
    // The new ids went to the pasted and dragged copies; the item in the clipboard still carries
    // the id it was copied with.
    EXPECT_EQ(plannerClipboard().item.m_nId, original->m_nId);
}

TEST_F(PlannerCanvasTest, ZoomStepsStopAtTheirLimitsAndKeepThePositionInProportion)
{
    // Each step halves the scale, down to 0.25. From there to 32 takes seven doublings, so ten
    // steps in show that the upper limit holds as well.
    const double outSteps[] = {0.5, 0.25, 0.25, 0.25};
    for (double want : outSteps) {
        c.Zoom(false);
        EXPECT_EQ(c.Data().m_dScale, want);
    }
    for (int i = 0; i < 10; ++i)
        c.Zoom(true);
    EXPECT_EQ(c.Data().m_dScale, 32.0);
    EXPECT_EQ(c.m_nColumnWidth, 640);

    c.Data().m_dScale = 1.0;
    c.Data().m_nType = 1;
    c.Data().m_nDays = 365;
    // The range covers the lane column, 366 columns and the vertical bar.
    const int vbar = tw::FlatScrollBarBase::evenThickness(c.m_vBar.m_nThickness);
    Painted();
    // The range is the window's width less the content's, so it is negative when the calendar is
    // wider: 1000 - 7420 = -6420, less the bar. Offsets run from 0 at the left down to this value.
    const int range = 1000 - (100 + 366 * 20 + vbar);
    ASSERT_EQ(c.m_hBar.m_nRange, range);
    c.m_hBar.m_nOffset = range / 4;
    c.Zoom(true);
    // A quarter of the way along stays a quarter of the way along. Leaving the bar aside, -1605 of
    // -6420 becomes -3435 of -13740 once columns are 40 pixels wide.
    EXPECT_EQ(c.m_hBar.m_nOffset, int((1000 - (100 + 366 * 40 + vbar)) * (double(range / 4) / range)));
    c.Data().m_bModified = 0;
    c.Zoom(false);
    EXPECT_EQ(c.Data().m_bModified, 1);
}

// Scrolled to the far end, by the bar, the wheel or after a zoom, the last
// day stands whole left of the vertical bar, with at most one spare column.
TEST_F(PlannerCanvasTest, TheFarEndShowsTheLastDayBesideTheVerticalBar)
{
    const int vbar = tw::FlatScrollBarBase::evenThickness(c.m_vBar.m_nThickness);
    c.Data().m_nType = 1;
    for (const int days : {60, 365}) {
        for (const double scale : {0.25, 1.0, 4.0}) {
            c.Data().m_nDays = days;
            c.Data().m_dScale = scale;
            // The scale and days were set directly on the data, so a paint is needed before the
            // range and column width match them.
            Painted();
            const int columns = c.Data().Columns();
            const auto lastDayEnd = [&] { return c.ColumnX(columns); };
            c.m_hBar.m_nOffset = c.m_hBar.m_nRange;
            Painted();
            EXPECT_LE(lastDayEnd(), 1000 - vbar) << days << " days at " << scale;
            if (c.m_hBar.m_nRange < 0) {   // a calendar wider than the window ends at its right edge
                EXPECT_GE(lastDayEnd(), 1000 - vbar - c.m_nColumnWidth - 1) << days << " days at " << scale;
            }
            // More notches than any case needs: at the 20 pixels one moves at scale 1 they make
            // 40000, while the widest calendar here has 366 columns of 80 pixels, 29280. The
            // offset has to stop at the range.
            for (int i = 0; i < 2000; ++i)
                c.MouseWheel(-120);
            EXPECT_LE(lastDayEnd(), 1000 - vbar) << days << " days at " << scale << ", wheel";
            c.Zoom(true);
            // No paint comes between the zoom and this line, so the zoom itself must have renewed
            // the range.
            c.m_hBar.m_nOffset = c.m_hBar.m_nRange;
            EXPECT_LE(c.ColumnX(c.Data().Columns()), 1000 - vbar) << days << " days at " << scale << ", zoomed";
            c.m_hBar.m_nOffset = 0;
        }
    }
}

// A press marks the planner only by what it changes: selecting, a press in
// the header, a lane label left as it was do not; a label typed does.
TEST_F(PlannerCanvasTest, PressesMarkOnlyChangesAndTheLaneColumnEditsLabels)
{
    Bar(2, 5, 0);
    c.m_nSelected = 0;
    c.Data().m_bModified = 0;
    notes.clear();
    c.LButtonDown(QPoint(300, 30));   // in the header
    c.LButtonUp();
    EXPECT_EQ(c.Data().m_bModified, 0);
    EXPECT_EQ(c.m_nSelected, -1);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(c.Data().GetCount(), 1);

    c.Data().SetLaneLabel(4, QStringLiteral("Ada"));
    // Left of x = 100 is the lane column, and y = 145 lies in row 4, since (145 - 60) / 20 is 4.
    // The press only opens the editor through the callback; the text comes back through
    // LaneEdited.
    c.LButtonDown(QPoint(20, 60 + 4 * 20 + 5));
    c.LButtonUp();
    EXPECT_EQ(laneRow, 4);
    EXPECT_EQ(laneText, QStringLiteral("Ada"));
    c.LaneEdited(QStringLiteral("Ada"));
    // This also shows that SetLaneLabel does not mark the planner; only an edit that changes the
    // text does.
    EXPECT_EQ(c.Data().m_bModified, 0);
    c.LButtonDown(QPoint(20, 60 + 4 * 20 + 5));
    c.LButtonUp();
    c.LaneEdited(QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(c.Data().LaneLabel(4), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(c.Data().m_bModified, 1);
    c.LButtonDown(QPoint(20, 60 + 7 * 20 + 5));
    c.LaneEdited(QString());   // Escape on a new label still stores it
    c.LButtonUp();
    // Labels and their row numbers are kept in two lists that match by position, so the last row
    // number belongs to the empty label just stored.
    EXPECT_EQ(c.Data().m_laneLabels.size(), 2u);
    EXPECT_EQ(c.Data().m_laneRows.back(), 7u);
    EXPECT_EQ(c.m_nEditedLane, -1);
}

TEST_F(PlannerCanvasTest, WheelKeysAndDoubleClick)
{
    c.Data().m_nType = 1;
    c.Data().m_nDays = 365;
    // Without a paint the scroll range would not yet cover the 365 days, and the wheel needs that
    // room to move.
    Painted();
    c.MouseWheel(-120);
    EXPECT_EQ(c.ScrollX(), -20);
    c.MouseWheel(120);
    // One notch back already reaches 0; the second shows that the offset does not go past the left
    // end.
    c.MouseWheel(120);
    EXPECT_EQ(c.ScrollX(), 0);

    Bar(2, 5, 0);
    c.m_nSelected = 0;
    EXPECT_TRUE(c.KeyDown(Qt::Key_C, true));
    EXPECT_TRUE(c.KeyDown(Qt::Key_V, true));
    EXPECT_EQ(c.Data().GetCount(), 2);
    // The paste selected the copy, so Delete removes that one. Nothing is selected afterwards,
    // which is why the double click below reports no index.
    EXPECT_TRUE(c.KeyDown(Qt::Key_Delete, false));
    EXPECT_EQ(c.Data().GetCount(), 1);
    EXPECT_FALSE(c.KeyDown(Qt::Key_A, false));
    notes.clear();
    c.LButtonDblClk();
    EXPECT_EQ(notes.back(), std::make_pair(PlannerCanvas::kNotifyDoubleClick, PlannerCanvas::kNoIndex));
}

TEST_F(PlannerCanvasTest, PicturesBecomeThumbnailsOfAtMost172Pixels)
{
    twtest::TempDir dir;
    auto picture = [&](const char* name, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.file(QString::fromLatin1(name));
        image.save(path);
        return path;
    };
    c.InsertPicture(picture("wide.png", 400, 200), true);
    ASSERT_EQ(c.Data().GetCount(), 1);
    const CPlannerItem* item = c.Data().GetAt(0);
    EXPECT_EQ(item->m_nKind, CPlannerItem::Thumbnail);
    // The longer side is brought to 172 and the other keeps the proportion: 400 by 200 becomes 172
    // by 86, and 100 by 400 becomes 43 by 172.
    EXPECT_EQ(item->m_picture.Width(), 172u);
    EXPECT_EQ(item->m_picture.Height(), 86u);
    // The picture is placed by the middle of the window: y = 350 gives row 14, cut from 14.5. The
    // middle of the sheet right of the lane column, x = 550, gives column 22.5, which is kept as a
    // fraction.
    EXPECT_EQ(item->m_nRow, (350 - 60) / 20);
    EXPECT_EQ(item->m_dStart, (550 - 100) / 20.0);
    EXPECT_EQ(c.m_nSelected, 0);
    c.InsertPicture(picture("tall.png", 100, 400), true);
    EXPECT_EQ(c.Data().GetAt(1)->m_picture.Width(), 43u);
    EXPECT_EQ(c.Data().GetAt(1)->m_picture.Height(), 172u);
    // A text file and a picture one pixel wide change nothing, and are named.
    QStringList said;
    c.callbacks.tell = [&said](const QString& text) { said << text; };
    c.Data().m_bModified = 0;
    EXPECT_FALSE(c.InsertPicture(dir.write(QStringLiteral("notes.txt"), "text"), true));
    EXPECT_FALSE(c.InsertPicture(picture("thin.png", 1, 50), true));
    // The callback refers to a list local to this test, while the canvas belongs to the fixture
    // and outlives it.
    c.callbacks.tell = nullptr;
    EXPECT_EQ(c.Data().GetCount(), 2);
    EXPECT_EQ(c.Data().m_bModified, 0);
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("\"notes.txt\" is not added"))) << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("\"thin.png\" is not added"))) << said[1].toStdString();
    // Drawn at half size at scale 0.5, at its stored size at 2.
    c.Data().m_dScale = 0.5;
    c.UpdateLayout();
    EXPECT_EQ(c.GetItemRect(0).size(), QSize(86, 43));
    c.Data().m_dScale = 2;
    c.UpdateLayout();
    EXPECT_EQ(c.GetItemRect(0).size(), QSize(172, 86));
    // After a paint the picture is its own hit area.
    Painted();
    int row = -1;
    EXPECT_EQ(c.HitTestShape(c.GetItemRect(0).center(), &row), 0);
    EXPECT_EQ(row, item->m_nRow);
}

TEST_F(PlannerCanvasTest, RealTimeHeaderByScale)
{
    CPlannerData& d = c.Data();
    d.m_nType = 1;
    d.m_nStartDay = 1;
    d.m_nStartMonth = 1;
    d.m_nStartYear = 2023;   // a Sunday
    d.m_nDays = 400;
    d.m_dScale = 0.25;
    // Columns are 5 pixels wide at this scale, too narrow for every date, so each seventh day is
    // named. After 29 January comes 29 + 7 - 31 = 5 February.
    EXPECT_EQ(Texts(Row(1), 6), QStringList({"1", "8", "15", "22", "29", "5"}));
    EXPECT_EQ(Texts(Row(0), 2), QStringList({"January 2023", "February 2023"}));
    EXPECT_TRUE(Row(2).empty());
    EXPECT_TRUE(Row(3).empty());
    d.m_dScale = 0.5;
    EXPECT_EQ(Texts(Row(2), 3), QStringList({"S", "M", "T"}));
    d.m_dScale = 1;
    EXPECT_EQ(Texts(Row(2), 3), QStringList({"Su", "Mo", "Tu"}));
    EXPECT_EQ(Row(1)[0].color, 0x0000FFu);   // Sunday in red
    EXPECT_EQ(Row(1)[1].color, 0u);

    d.m_dScale = 4;
    // At scale 4 every fourth hour is named on a 12-hour clock: 1, 5, 9 in black for the first
    // half of the day and again in red for the second.
    auto hours = Row(3);
    ASSERT_GE(hours.size(), 6u);
    EXPECT_EQ(Texts(hours, 6), QStringList({"1", "5", "9", "1", "5", "9"}));
    const uint32_t colours4[] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(hours[size_t(i)].color, colours4[i]);
    for (double scale : {16.0, 32.0}) {
        d.m_dScale = scale;
        hours = Row(3);
        ASSERT_GE(hours.size(), 24u) << scale;
        QStringList want;
        for (int h = 1; h <= 12; ++h)
            want << QString::number(h);
        EXPECT_EQ(Texts(hours, 24), want + want) << scale;
        // The list counts from 0, so entry 11 is the last hour of the first half and entry 12 the
        // first of the second, where the colour changes.
        EXPECT_EQ(hours[11].color, 0u);
        EXPECT_EQ(hours[12].color, 0x0000FFu);
    }
}

TEST_F(PlannerCanvasTest, MonthThirteenAndLeapYears)
{
    CPlannerData& d = c.Data();
    d.m_nType = 1;
    d.m_nStartDay = 1;
    d.m_nStartMonth = 13;
    d.m_nStartYear = 2020;
    d.m_nDays = 70;
    // Month 13 is a 30-day "January" followed by January of the next year.
    EXPECT_EQ(Texts(Row(0)), QStringList({"January 2020", "January 2021"}));
    EXPECT_EQ(Row(1)[30].text, QStringLiteral("1"));

    // Starting on 27 February puts the end of the month in the first four columns. 1900 is
    // divisible by 100 but not by 400 and has no 29th; 2000 is divisible by 400 and has one.
    const struct { int year; QStringList days; } leaps[] = {
        {2020, {"27", "28", "29", "1"}}, {2021, {"27", "28", "1", "2"}},
        {1900, {"27", "28", "1", "2"}}, {2000, {"27", "28", "29", "1"}},
    };
    for (const auto& l : leaps) {
        d.m_nStartDay = 27;
        d.m_nStartMonth = 2;
        d.m_nStartYear = l.year;
        EXPECT_EQ(Texts(Row(1), 4), l.days) << l.year;
    }
    EXPECT_EQ(PlannerWeekday(29, 2, 2020), 6);   // a Saturday
    EXPECT_EQ(PlannerDaysInMonth(13, 2020), 30);
}

TEST_F(PlannerCanvasTest, ItemBasedHeaderNamesItsUnits)
{
    CPlannerData& d = c.Data();
    d.m_nType = 0;
    d.m_nLength = 25;
    d.m_strUnit = QStringLiteral("Chapter");
    EXPECT_EQ(Texts(Row(0), 3), QStringList({"Chapter 1", "Chapter 2", "Chapter 3"}));
    // Names no longer fit in columns of 5 pixels, so the numbers stand alone. An empty unit, set
    // next, gives no header text at all, not even the numbers.
    d.m_dScale = 0.25;
    EXPECT_EQ(Texts(Row(0), 3), QStringList({"1", "2", "3"}));
    d.m_strUnit.clear();
    EXPECT_TRUE(c.HeaderTexts().empty());
    // Drawing an empty unit name still draws the boundaries (and does not fail).
    d.m_dScale = 4;
    EXPECT_FALSE(Painted().isNull());
}
