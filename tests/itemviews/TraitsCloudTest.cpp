// The item cloud's layout, hit tests, drag and drop, notifications and flash,
// driven without a window through a host that records what the cloud asks.
#include <functional>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ItemViewsTestSupport.h"
#include "itemviews/TraitsCloud.h"
#include "itemviews/TraitsRow.h"

using namespace tw;
using itemviews_test::fixedMeasure;

namespace {

// Drives TraitsCloud with no window and checks its layout, painting, input handling and
// notifications. TestCloud overrides the calls the cloud makes on its host: it records posts,
// editor and picker calls, hands back prepared answers, and answers a repaint request with an
// immediate Layout. Tests fill the list, run Layout so that rectangles exist, then call the mouse,
// key, wheel and timer handlers directly and read back item rectangles, shapes, posts and the
// list. The layout tests use a cloud of their own; the input tests share the CloudInput fixture or
// build a fresh cloud for each table row.
class TestCloud : public TraitsCloud {
public:
    // The literal coordinates in the tests rest on these settings. With the fixed measure a text
    // box is 7 pixels a character plus 15, so "abc" is 36 wide and "+" is 22.
    TestCloud()
    {
        InitSizes(12);   // font height 15, row height 30, caption band 21
        m_measure = fixedMeasure;
        m_crButtonFace = 0xF0F0F0;
    }
    // The size Invalidate lays out with. A test that calls Layout with another size gets 400 x 200
    // back as soon as the cloud asks for a repaint, unless it changes these too.
    int width = 400, height = 200;
    std::vector<std::pair<int, int>> posts;
    int editorCalls = 0;
    TraitsEditRequest lastRequest;
    // Set by the test before the gesture, since RunEditor returns it at once instead of waiting
    // for a user.
    TraitsEditResult answer;
    int pickCalls = 0;
    bool pickAnswer = false;
    COLORREF pickedColor = 0;
    int timerStarts = 0;

    // Keeps the notifications in call order, so comparing the whole vector also catches one that
    // is missing, doubled or out of order. A click on the second item, for example, records {8,
    // 1}.
    void Post(int code, int id) override { posts.push_back({code, id}); }
    // Laying out at once keeps rectangles and shapes in step with the cloud's state, so the next
    // simulated press hits what a user would see at that moment.
    void Invalidate() override { Layout(width, height); }
    std::function<void()> onEditor;   // what the editor does to the list while open
    // The request is saved before the hook runs and the answer is returned after it, so onEditor
    // can alter the list in the middle of the call, as an open editor would.
    TraitsEditResult RunEditor(const TraitsEditRequest& r) override
    {
        ++editorCalls;
        lastRequest = r;
        if (onEditor)
            onEditor();
        return answer;
    }
    // On a cancelled pick the colour passed in stays untouched and false is returned, so the
    // caller must go by the return value and not by the colour.
    bool PickColor(COLORREF& c) override
    {
        ++pickCalls;
        if (pickAnswer)
            c = pickedColor;
        return pickAnswer;
    }
    // Counts the starts and ignores the delay; no timer runs here, so a test moves the flash on by
    // calling OnTimer itself.
    void StartFlashTimer(int) override { ++timerStarts; }

    void add(const QString& text, COLORREF color = 0x806040) { List()->AddItem(text, color, 0, 0, 0); }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& it : List()->items)
            out << it.text;
        return out;
    }
    // Gives the rectangle of the last Layout, in list order. It is empty for an item that is not
    // shown, such as one being dragged or one replaced by a notice. The index must be within the
    // list.
    WRect rectOf(int i) const { return WRect::from(List()->items[size_t(i)].rect); }
    // Finds the first box whose text matches exactly, or null if there is none. The caption, a
    // notice and the ghost of a dragged item are boxes too. The pointer leads into the cloud's
    // shapes, so look the box up again after another Layout.
    const CloudShape* boxWithText(const QString& t) const
    {
        for (const auto& s : Shapes())
            if (s.kind == CloudShape::Box && s.text == t)
                return &s;
        return nullptr;
    }
};

TEST(TraitsCloudLayout, SizesFollowTheMenuFont)
{
    TestCloud c;
    EXPECT_EQ(c.m_nFontHeight, 15);
    EXPECT_EQ(c.m_nRowHeight, 30);
    EXPECT_EQ(c.CalcLayoutExtent(), 52);   // 30 + 1 + 0.7 * 30
    // Without a caption the 21-pixel band drops out of the sum: two rows of 30, plus 1, plus 1 for
    // the bottom line make 62.
    c.m_strCaption.clear();
    c.m_nVisibleRows = 2;
    c.m_bBottomLine = 1;
    EXPECT_EQ(c.CalcLayoutExtent(), 62);
    c.SetTextSize(200);                    // 200 * 12 / 96 and int(370) * 12 / 96
    EXPECT_EQ(c.m_nFontHeight, 25);
    EXPECT_EQ(c.m_nRowHeight, 46);
    c.InitSizes(5);                        // small fonts keep the minimums
    EXPECT_EQ(c.m_nFontHeight, 10);
    EXPECT_EQ(c.m_nRowHeight, 18);
}

TEST(TraitsCloudLayout, ItemsFlowUnderTheCaptionFollowedByTheAddBox)
{
    TestCloud c;
    c.Layout(400, 200);
    EXPECT_EQ(c.m_rcAdd, (WRect{1, 21, 23, 51}));   // an empty list shows only "+" at (1, ch)
    EXPECT_EQ(c.m_rcCaption, (WRect{0, 0, 400, 19}));

    // Boxes sit edge to edge from x = 1: "abc" takes 36 and ends at 37, "de" takes 29 and ends at
    // 66, "+" takes 22 and ends at 88. The trailing area begins one row height further on, at 118,
    // and reaches the cloud's right and bottom edges.
    c.add("abc");
    c.add("de");
    c.Layout(400, 200);
    EXPECT_EQ(c.rectOf(0), (WRect{1, 21, 37, 51}));
    EXPECT_EQ(c.rectOf(1), (WRect{37, 21, 66, 51}));
    EXPECT_EQ(c.m_rcAdd, (WRect{66, 21, 88, 51}));
    EXPECT_EQ(c.m_rcTrailing, (WRect{118, 21, 400, 200}));

    c.m_strCaption.clear();   // no band: items start at the scroll offset itself
    c.Layout(400, 200);
    EXPECT_EQ(c.rectOf(0), (WRect{1, 0, 37, 30}));
    EXPECT_TRUE(c.m_rcCaption.isEmpty());
}

TEST(TraitsCloudLayout, LongTextsAreShortenedToTheMaximumLength)
{
    // The limit counts characters. The shortened form keeps 14 of them and appends the original
    // length in brackets: 14 + 9 = 23 characters, hence the width 7 * 23 + 15 below.
    TestCloud c;
    c.m_nMaxTextLength = 20;
    c.add(QString(25, u'w'));
    c.add(QString(20, u'v'));
    c.Layout(600, 200);
    EXPECT_NE(c.boxWithText(QString(14, u'w') + " ... [25]"), nullptr);
    EXPECT_NE(c.boxWithText(QString(20, u'v')), nullptr);   // at the limit: whole
    EXPECT_EQ(c.rectOf(0).width(), 7 * 23 + 15);
}

TEST(TraitsCloudLayout, TooWideItemWrapsOverflowsAndHalvesTheScrollBar)
{
    TestCloud c;
    c.add(QString(20, u'x'));   // 155 wide in a 100-pixel cloud
    c.Layout(100, 200);
    // An item wider than the cloud moves down a row even when it is the first one, so its top is
    // 21 + 30 = 51. It keeps its full width of 155 and runs past the right edge.
    EXPECT_EQ(c.rectOf(0), (WRect{1, 51, 156, 81}));
    EXPECT_EQ(c.m_bOverflow, 1);
    EXPECT_EQ(c.m_scroll.m_rcBar.width(), 8);

    // Overflow is worked out anew by each Layout: "xx" is 29 wide and fits, so the flag clears and
    // the bar returns to its full 16 pixels.
    c.List()->items[0].text = "xx";
    c.Layout(100, 200);
    EXPECT_EQ(c.m_bOverflow, 0);
    EXPECT_EQ(c.m_scroll.m_rcBar.width(), 16);
}

TEST(TraitsCloudLayout, TwoRowPictureKeepsTheNextRowToItsRight)
{
    TestCloud c;
    c.m_nPictureRows = 2;
    CISImageEx img;
    itemviews_test::makePicture(img, 40, 40);
    // The picture goes into the list's own store first, because the item refers to it by the id
    // that Add returns.
    const int id = c.List()->images.Add(img);
    c.List()->AddImageItem("pic", 0x808080, 0, id);
    // Each "ab" is 29 wide. Beside the picture, which ends at 61, four of them reach 61 + 4 * 29 =
    // 177; a fifth would end at 206, past the cloud's 200.
    for (int i = 0; i < 6; ++i)
        c.add("ab");
    c.Layout(200, 300);
    EXPECT_EQ(c.rectOf(0), (WRect{1, 21, 61, 81}));   // two rows of 30, 6 + 54 wide
    // The fifth "ab" does not fit in the first row; its row starts right of the picture.
    EXPECT_EQ(c.rectOf(4), (WRect{148, 21, 177, 51}));
    EXPECT_EQ(c.rectOf(5), (WRect{61, 51, 90, 81}));
    EXPECT_EQ(c.rectOf(6), (WRect{90, 51, 119, 81}));
    const CloudShape* pic = nullptr;
    for (const auto& s : c.Shapes())
        if (s.kind == CloudShape::Picture)
            pic = &s;
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->imageMode, CloudShape::Stretch);
}

TEST(TraitsCloudLayout, PictureRowsFollowThePictureHeight)
{
    // Row height 30: margin 6, inner heights 24 / 54 / 84, threshold 24.
    const struct { int w, h, pictureRows; int rows; CloudShape::ImageMode mode; int width; } cases[] = {
        {40, 20, 3, 1, CloudShape::Stretch, 6 + 48},   // below 24: scaled to 24
        {40, 24, 3, 1, CloudShape::OwnSize, 6 + 40},   // below 54 - 24: own size
        {40, 40, 1, 1, CloudShape::Clipped, 6 + 40},   // one picture row: own size, cropped
        {40, 40, 3, 2, CloudShape::Stretch, 6 + 54},   // below 84 - 24: two rows
        {40, 80, 3, 3, CloudShape::Stretch, 6 + 42},   // three rows, 84 * 40 / 80 = 42
        {41, 20, 3, 1, CloudShape::Stretch, 6 + 50},   // 49.2 -> 49, box rounded up to even
    };
    // Being "below" a limit is strict: a height of 24 is not below 24 and so keeps its own size,
    // while 40 is past 54 - 24 = 30 but below 84 - 24 = 60 and gets two rows. Each case needs a
    // new cloud, since its list would otherwise still hold the picture before it.
    for (const auto& k : cases) {
        TestCloud c;
        c.m_nPictureRows = k.pictureRows;
        CISImageEx img;
        itemviews_test::makePicture(img, k.w, k.h);
        c.List()->AddImageItem("p", 0x808080, 0, c.List()->images.Add(img));
        c.Layout(400, 300);
        EXPECT_EQ(c.rectOf(0).height(), 30 * k.rows) << k.w << "x" << k.h;
        EXPECT_EQ(c.rectOf(0).width(), k.width) << k.w << "x" << k.h;
        for (const auto& s : c.Shapes()) {
            if (s.kind == CloudShape::Picture) {
                EXPECT_EQ(s.imageMode, k.mode) << k.w << "x" << k.h;
            }
        }
    }
}

TEST(TraitsCloudLayout, DisabledColoursMixWithTheBackgroundButANoticeKeepsItsOwn)
{
    TestCloud c;
    c.add("abc", 0x0000FF);
    c.m_bDisabled = true;
    c.Layout(400, 200);
    const CloudShape* box = c.boxWithText("abc");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->fill, BlendColor(COLORREF(0x0000FF), c.m_crBack, 0.3));
    EXPECT_EQ(box->ink, BlendColor(COLORREF(0xFFFFFF), c.m_crBack, 0.3));
    // The outline is derived from the fill after that has been dimmed, and is then mixed with the
    // background once more, so it is not simply the dimmed form of the normal outline.
    EXPECT_EQ(box->outline, BlendColor(ScaleChannels(box->fill, 155), c.m_crBack, 0.3));

    // The disabled flag stays set here, so the plain colours expected below show that a notice
    // overrides the dimming and not that the cloud was enabled again.
    c.m_strNotice = "Nothing planned";
    c.m_crNotice = 0x20A020;
    c.Layout(400, 200);
    EXPECT_EQ(c.boxWithText("abc"), nullptr);   // a notice replaces the items
    const CloudShape* notice = c.boxWithText("Nothing planned");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->fill, 0x20A020u);
    EXPECT_EQ(notice->ink, ContrastColor(0x20A020));
    EXPECT_EQ(notice->rect.top, 21);
    // The item is still in the list; it just has no area, so there is nothing of it to hit while
    // the notice shows.
    EXPECT_TRUE(c.rectOf(0).isEmpty());
    const CloudShape* caption = c.boxWithText("Add traits");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->fill, c.m_crAccent);   // the caption stays undimmed beside a notice
}

TEST(TraitsCloudLayout, StickToBottomShowsTheEndAfterTheNextPaint)
{
    TestCloud c;
    c.m_bStickToBottom = 1;
    for (int i = 0; i < 40; ++i)
        c.add("word");
    // The first Layout places the items with the old offset of 0 and only then learns the range
    // and moves the offset to it. The second Layout is the first to place them scrolled, which is
    // why both are checked.
    c.Layout(200, 100);
    EXPECT_EQ(c.rectOf(0).top, 21);
    ASSERT_LT(c.m_scroll.m_nRange, 0);
    EXPECT_EQ(c.m_scroll.m_nOffset, c.m_scroll.m_nRange);
    c.Layout(200, 100);
    EXPECT_EQ(c.rectOf(0).top, 21 + c.m_scroll.m_nRange);
    // Together the two limits put the bottom of the last row within the final 30 pixels of the
    // view: the add box is in sight and the cloud has not scrolled past its content.
    EXPECT_LE(c.m_rcAdd.bottom, 100);
    EXPECT_GT(c.m_rcAdd.bottom, 100 - 30);
}

TEST(TraitsCloudLayout, FlashLightensDarkFillsAndDarkensLightOnes)
{
    TestCloud c;
    c.add("dark", 0x202020);
    c.add("light", 0xF0F0F0);
    // Starting the flash puts it in its "on" phase at once, so the very next Layout shows the
    // changed fill without a timer tick.
    c.StartFlash(0);
    c.Layout(400, 200);
    EXPECT_EQ(c.boxWithText("dark")->fill, LightenColor(0x202020, 200));
    // Moves the running flash to the light item without touching the phase; a second StartFlash is
    // not needed.
    c.m_nFlashIndex = 1;
    c.Layout(400, 200);
    EXPECT_EQ(c.boxWithText("light")->fill, ScaleChannels(0xF0F0F0, 215));
}

TEST(TraitsCloudLayout, PaintsItemsCaptionAndGradient)
{
    TestCloud c;
    c.add("abc", 0x2040C0);
    c.Layout(300, 100);
    QImage img(300, 100, QImage::Format_RGB32);
    // Black differs from the colours expected below, so a pixel the cloud failed to paint cannot
    // pass by chance.
    img.fill(Qt::black);
    QPainter p(&img);
    c.Paint(&p, QRect());
    p.end();
    EXPECT_EQ(img.pixelColor(19, 25), toQColor(0x2040C0));         // inside the item, left of its text
    EXPECT_EQ(img.pixelColor(2, 2), toQColor(c.m_crAccent));       // the caption label
    const COLORREF top = BlendColor(c.m_crButtonFace, c.m_crAccent, 0.96);
    EXPECT_EQ(img.pixelColor(250, 21), toQColor(top));             // gradient's first row
    EXPECT_EQ(img.pixelColor(250, 20), toQColor(LightenColor(c.m_crBack, 50)));   // the line under the band
}

// ---------------------------------------------------------------------------
// Interaction

struct Step {
    // Key stands for the Delete key alone, and its point is ignored.
    enum Kind { Down, Move, Up, Dbl, Key } kind;
    QPoint pt;
};

// Starts each test with four equal items already laid out, so x positions can be written as plain
// numbers. A test that changes a text or adds items must run Layout again before it relies on new
// positions.
class CloudInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* t : {"A", "B", "C", "D"})
            cloud.add(QString(t) + "xx");   // 36 wide: 1..37, 37..73, 73..109, 109..145; "+" 145..167
        cloud.Layout(400, 200);
    }
    // Static, so that a table test can replay the same steps on a cloud of its own. The handlers
    // are called directly, one after the other, with no event queue between them.
    static void runOn(TestCloud& c, const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            switch (s.kind) {
            case Step::Down: c.OnLButtonDown(s.pt); break;
            case Step::Move: c.OnMouseMove(s.pt); break;
            case Step::Up: c.OnLButtonUp(s.pt); break;
            case Step::Dbl: c.OnLButtonDblClk(s.pt); break;
            case Step::Key: c.OnKeyDown(Qt::Key_Delete); break;
            }
        }
    }
    // Steps act on the fixture's cloud and its state carries over between calls, so one call can
    // leave a drag open and the next can continue it.
    void run(const std::vector<Step>& steps) { runOn(cloud, steps); }
    TestCloud cloud;
    itemviews_test::DataFolders folders;
};

TEST_F(CloudInput, PressMoveReleaseSequences)
{
    using P = std::vector<std::pair<int, int>>;
    // A drag takes two moves: the first goes far enough to start it, the second picks the target.
    // Moving item 0 past item 2 ends at index 2, not 3, because taking it out shifts the others
    // left. The moved item stays selected, while a deleted one leaves the selection at -1.
    const struct {
        const char* name;
        int deleteByDrop;
        std::vector<Step> steps;
        P posts;
        QStringList after;
        int selected;
    } cases[] = {
        {"item 0 onto the right half of item 2", 1,
         {{Step::Down, {10, 30}}, {Step::Move, {20, 30}}, {Step::Move, {100, 30}}, {Step::Up, {100, 30}}},
         {{4, 3000}}, {"Bxx", "Cxx", "Axx", "Dxx"}, 2},
        {"item 2 onto the left half of item 0", 1,
         {{Step::Down, {80, 30}}, {Step::Move, {70, 30}}, {Step::Move, {5, 30}}, {Step::Up, {5, 30}}},
         {{4, 3000}}, {"Cxx", "Axx", "Bxx", "Dxx"}, 0},
        {"the last item onto the add box", 1,
         {{Step::Down, {120, 30}}, {Step::Move, {130, 30}}, {Step::Move, {150, 30}}, {Step::Up, {150, 30}}},
         {{4, 3000}}, {"Axx", "Bxx", "Cxx", "Dxx"}, 3},
        {"dropped on the caption", 1,
         {{Step::Down, {10, 30}}, {Step::Move, {20, 30}}, {Step::Move, {20, 5}}, {Step::Up, {20, 5}}},
         {{4, 1000}}, {"Bxx", "Cxx", "Dxx"}, -1},
        {"dropped on the caption without delete by drop", 0,
         {{Step::Down, {10, 30}}, {Step::Move, {20, 30}}, {Step::Move, {20, 5}}, {Step::Up, {20, 5}}},
         {{4, 3000}}, {"Axx", "Bxx", "Cxx", "Dxx"}, 0},
        {"dropped on the trailing area", 1,
         {{Step::Down, {10, 30}}, {Step::Move, {20, 30}}, {Step::Move, {300, 40}}, {Step::Up, {300, 40}}},
         {{4, 1000}}, {"Bxx", "Cxx", "Dxx"}, -1},
        {"5 across and 4 down is a click", 1,
         {{Step::Down, {10, 30}}, {Step::Move, {15, 34}}, {Step::Up, {15, 34}}},
         {{8, 0}}, {"Axx", "Bxx", "Cxx", "Dxx"}, 0},
        {"Delete without a selection", 1, {{Step::Key, {}}}, {{4, 1000}}, {"Axx", "Bxx", "Cxx", "Dxx"}, -1},
        {"Delete after a click", 1,
         {{Step::Down, {40, 30}}, {Step::Up, {40, 30}}, {Step::Key, {}}},
         {{8, 1}, {4, 1000}}, {"Axx", "Cxx", "Dxx"}, -1},
        {"a double-click on empty space", 1, {{Step::Dbl, {300, 150}}}, {{4, 4000}}, {"Axx", "Bxx", "Cxx", "Dxx"}, -1},
        {"a click on empty space", 1, {{Step::Down, {300, 150}}, {Step::Up, {300, 150}}}, {},
         {"Axx", "Bxx", "Cxx", "Dxx"}, -1},
    };
    for (const auto& k : cases) {
        twtest::MessageBoxRecorder yes({ui::IDYES});   // a delete is asked first
        TestCloud c;
        for (const char* t : {"A", "B", "C", "D"})
            c.add(QString(t) + "xx");
        // Decides what a drop outside the items means: with it set, the caption and the trailing
        // area delete; without it, the caption drop is reported as a move that leaves the order
        // alone.
        c.m_bDeleteByDrop = k.deleteByDrop;
        c.m_strDictionaryFile = "none.dcc";
        c.Layout(400, 200);
        runOn(c, k.steps);
        EXPECT_EQ(c.posts, k.posts) << k.name;
        EXPECT_EQ(c.texts(), k.after) << k.name;
        EXPECT_EQ(c.m_nSelected, k.selected) << k.name;
        // Holds for the double-click on empty space as well: it posts 4000 but opens no editor.
        EXPECT_EQ(c.editorCalls, 0) << k.name;
        EXPECT_FALSE(c.m_bDragging) << k.name;
        EXPECT_EQ(c.List()->modified, k.posts.empty() || k.posts[0].first == 8 ? c.List()->modified : 1) << k.name;
    }
}

TEST_F(CloudInput, DragStartsPastFivePixelsAcrossOrFourDown)
{
    const struct { QPoint to; bool drag; } cases[] = {
        {{15, 34}, false}, {{5, 26}, false}, {{16, 30}, true}, {{4, 30}, true}, {{10, 35}, true}, {{10, 25}, true},
    };
    // The two axes count separately and in both directions: exactly 5 across with 4 up or down is
    // still a click, while 6 across or 5 up or down is enough alone. The release ends the drag
    // before the next case presses.
    for (const auto& k : cases) {
        cloud.OnLButtonDown({10, 30});
        cloud.OnMouseMove(k.to);
        EXPECT_EQ(bool(cloud.m_bDragging), k.drag) << k.to.x() << "," << k.to.y();
        cloud.OnLButtonUp(k.to);
    }
}

TEST_F(CloudInput, AnItemNamedLikeTheMoveMarkerSurvivesAMove)
{
    // The text is set directly in the list, so Layout must run before the press: the box grows
    // from 36 to 8 * 7 + 15 = 71 and pushes everything after it to the right.
    cloud.List()->items[1].text = "*DELETE*";
    cloud.Layout(400, 200);
    // A 1..37, the marker 37..108, C, D, then the add box at 180..202.
    run({{Step::Down, {40, 30}}, {Step::Move, {50, 30}}, {Step::Move, {190, 30}}, {Step::Up, {190, 30}}});
    EXPECT_EQ(cloud.texts(), (QStringList{"Axx", "Cxx", "Dxx", "*DELETE*"}));
}

TEST_F(CloudInput, DraggingHidesTheItemAndMarksTheGapWithAGhost)
{
    // No release is sent, so the state in the middle of the drag can be read.
    run({{Step::Down, {10, 30}}, {Step::Move, {20, 30}}, {Step::Move, {100, 30}}});
    EXPECT_TRUE(cloud.rectOf(0).isEmpty());
    // The drop index counts positions with the dragged item still in the list: 3 means "before D",
    // although A will end up at index 2.
    EXPECT_EQ(cloud.m_nDropIndex, 3);
    // B and C closed up; the ghost (a box with the dragged text) sits before D.
    EXPECT_EQ(cloud.rectOf(1).left, 1);
    // B takes 1..37, C 37..73 and the ghost 73..109, so D stays where it was.
    EXPECT_EQ(cloud.rectOf(3).left, 73 + 36);
    int ghosts = 0;
    for (const auto& s : cloud.Shapes())
        if (s.kind == CloudShape::Box && s.text == "Axx")
            ++ghosts;
    EXPECT_EQ(ghosts, 2);   // the ghost and the overlay under the pointer
    // Continues the same drag. Over the caption it turns into a delete, which the "Delete:" box
    // announces before the button is released.
    run({{Step::Move, {20, 5}}});
    EXPECT_EQ(cloud.m_bDeleteMode, 1);
    EXPECT_NE(cloud.boxWithText("Delete:"), nullptr);
}

TEST_F(CloudInput, DoubleClickOnAPictureItemOpensTheEditorOnThatPicture)
{
    TraitsItemList* list = cloud.List();
    CISImageEx img;
    itemviews_test::makePicture(img, 10, 10);
    // Starting the ids at 11 keeps them apart from positions, so a mix-up of the two would show.
    // The item's text names id 12, and the editor must be asked for position 1.
    list->Dictionary().images.m_nNextId = 11;
    list->Dictionary().images.Add(img);   // id 11, position 0
    list->Dictionary().images.Add(img);   // id 12, position 1
    list->items[2].text = "face <#IMG:12>";
    cloud.m_strDictionaryFile = "faces.dcc";
    cloud.m_nWordMode = 1;
    cloud.answer.accepted = true;
    cloud.answer.word = "chin";
    cloud.answer.color = 0x112233;
    cloud.answer.pictureIndex = 0;
    cloud.Layout(400, 200);
    cloud.OnLButtonDblClk({80, 30});
    ASSERT_EQ(cloud.editorCalls, 1);
    EXPECT_EQ(cloud.lastRequest.pictureIndex, 1);
    EXPECT_EQ(cloud.lastRequest.replaceText, "face <#IMG:12>");
    EXPECT_EQ(cloud.lastRequest.wordMode, 1);
    EXPECT_EQ(cloud.posts, (std::vector<std::pair<int, int>>{{4, 4000}}));
    // The item took the chosen word, colour and a copy of picture 11.
    const TraitsItem& it = list->items[2];
    EXPECT_EQ(it.text, "chin");
    EXPECT_EQ(it.color, 0x112233u);
    // The item's picture id belongs to the cloud's own list and not to the dictionary; 0 means no
    // picture.
    ASSERT_GT(it.imageId, 0);
    EXPECT_EQ(list->images.m_entries.size(), 1u);
    EXPECT_EQ(list->modified, 1);
    // In integers 30 / 4 is 7, which leaves 23; the 1 makes it the even 24.
    EXPECT_EQ(list->itemHeight, 30 - 30 / 4 + 1);   // row height less a quarter, made even

    // Replacing it with a plain word drops the picture nobody else shows.
    cloud.answer.pictureIndex = -1;
    cloud.OnLButtonDblClk({80, 30});
    EXPECT_EQ(list->items[2].imageId, 0);
    EXPECT_TRUE(list->images.m_entries.empty());
}

TEST_F(CloudInput, AddBoxOpensTheEditorOrTheColourPickerThenPosts2000)
{
    cloud.m_strDictionaryFile = "traits.dcc";
    cloud.answer.dictionaryChanged = false;
    run({{Step::Down, {150, 30}}, {Step::Up, {150, 30}}});
    EXPECT_EQ(cloud.editorCalls, 1);
    // An empty text to replace is what tells adding from editing; a double click on an item sends
    // that item's text instead.
    EXPECT_TRUE(cloud.lastRequest.replaceText.isEmpty());
    EXPECT_EQ(cloud.posts, (std::vector<std::pair<int, int>>{{4, 2000}}));

    TestCloud palette;
    palette.m_bPaletteMode = 1;
    palette.m_strCaption.clear();
    palette.List()->AddColorSwatch(0x0000FF, 0x0000FF);
    palette.pickAnswer = true;
    palette.pickedColor = 0x00FF00;
    palette.Layout(400, 200);
    // Taken from the layout, since this cloud has no caption band and holds a swatch, so the
    // fixture's numbers do not apply.
    const QPoint add = palette.m_rcAdd.toQRect().center();
    palette.OnLButtonDown({5, 5});   // the swatch: its colour starts the picker
    palette.OnLButtonUp({5, 5});
    palette.OnLButtonDown(add);
    palette.OnLButtonUp(add);
    EXPECT_EQ(palette.pickCalls, 1);
    ASSERT_EQ(palette.List()->GetSize(), 2);
    EXPECT_EQ(palette.List()->items[1].color, 0x00FF00u);
    EXPECT_EQ(palette.posts, (std::vector<std::pair<int, int>>{{8, 0}, {4, 2000}}));

    palette.pickAnswer = false;   // cancelled: nothing added, 2000 all the same
    // The swatch just added has pushed the "+" along, so its centre must be read again; the
    // earlier point would be out of date.
    const QPoint moved = palette.m_rcAdd.toQRect().center();
    palette.OnLButtonDown(moved);
    palette.OnLButtonUp(moved);
    EXPECT_EQ(palette.List()->GetSize(), 2);
    EXPECT_EQ(palette.posts.back(), std::make_pair(4, 2000));
}

// Only a change marks the cloud's list: "+" then Cancel in the item
// dictionary editor or the colour picker, Delete with nothing selected, a
// double click whose editor was cancelled and a drop back into its own place
// leave it unmarked; an added word, a new swatch or a delete mark it.
TEST_F(CloudInput, OnlyAChangeMarksTheList)
{
    const QPoint plus{150, 30};
    const struct {
        const char* name;
        bool palette;
        bool accepted;
        std::vector<Step> steps;
        bool marked;
    } cases[] = {
        {"+ then Cancel", false, false, {{Step::Down, plus}, {Step::Up, plus}}, false},
        {"+ then Add", false, true, {{Step::Down, plus}, {Step::Up, plus}}, true},
        {"Delete with nothing selected", false, false, {{Step::Key, {}}}, false},
        {"Delete on Bxx", false, false, {{Step::Down, {50, 30}}, {Step::Up, {50, 30}}, {Step::Key, {}}}, true},
        {"double click then Cancel", false, false, {{Step::Dbl, {50, 30}}}, false},
        {"Bxx dropped onto itself", false, false, {{Step::Down, {50, 30}}, {Step::Move, {60, 30}}, {Step::Move, {58, 30}},
                                                   {Step::Up, {58, 30}}}, false},
    };
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder yes({ui::IDYES});   // a delete is asked first
        TestCloud one;
        for (const char* t : {"A", "B", "C", "D"})
            one.add(QString(t) + "xx");
        one.Layout(400, 200);
        one.m_strDictionaryFile = "traits.dcc";
        one.answer.accepted = c.accepted;
        one.answer.word = "Exx";
        // Adding the four items marks the list too, so the mark is cleared last, just before the
        // steps under test.
        one.List()->modified = 0;
        if (c.accepted)   // the editor delivers its word into the list while it is open
            one.onEditor = [&one] { one.List()->AddItem("Exx", 0x806040, 0, 0, 0); };
        // The drop case ends at x = 58, still within Bxx's own span of 37..73. The drag is real,
        // since its first move covers 10 pixels, but the order does not change.
        runOn(one, c.steps);
        EXPECT_EQ(one.List()->modified != 0, c.marked) << c.name;
    }

    for (bool picked : {false, true}) {
        TestCloud palette;
        palette.m_bPaletteMode = 1;
        palette.pickAnswer = picked;
        palette.pickedColor = 0x00FF00;
        palette.Layout(400, 200);
        palette.List()->modified = 0;
        const QPoint add = palette.m_rcAdd.toQRect().center();
        palette.OnLButtonDown(add);
        palette.OnLButtonUp(add);
        EXPECT_EQ(palette.List()->modified != 0, picked) << "palette, picked " << picked;
    }
}

// Delete and a drop on the delete area ask first: No (the default) keeps the
// item and the list unmarked, Yes removes it.
TEST_F(CloudInput, EveryDeleteAsksAndNoKeepsTheItem)
{
    // A row set up like TestCloud, with fixed text widths and an immediate Layout on each repaint
    // request, so that both views go through the same checks.
    struct Row : TraitsRow {
        Row()
        {
            InitSizes(12);
            m_measure = fixedMeasure;
            for (const char* t : {"T1", "T2", "T3"})
                List()->AddItem(t, 0x4080C0, 0, 0, 0);
            Layout(400, 100);
        }
        void Invalidate() override { Layout(400, 100); }
    };
    // Returns an action that builds a new cloud on each call, because every path runs twice, once
    // for No and once for Yes. The steps are captured by value, as the action outlives this call.
    const auto onCloud = [](std::vector<Step> steps) {
        return [steps]() -> std::pair<QStringList, bool> {
            TestCloud c;
            for (const char* t : {"A", "B", "C", "D"})
                c.add(QString(t) + "xx");
            // Needed for the two drop paths; without it a drop on the caption is a move and asks
            // nothing.
            c.m_bDeleteByDrop = 1;
            c.Layout(400, 200);
            c.List()->modified = 0;
            runOn(c, steps);
            return {c.texts(), c.List()->modified != 0};
        };
    };
    const auto onRow = [](bool byKey) {
        return [byKey]() -> std::pair<QStringList, bool> {
            Row r;
            r.List()->modified = 0;
            // The press lands on T2, the item the question must name. The key path releases before
            // Delete; the drop path moves 10 pixels to start the drag and only then goes to the
            // far left.
            r.OnLButtonDown({330, 15});
            if (byKey) {
                r.OnLButtonUp({330, 15});
                r.OnKeyDown(Qt::Key_Delete);
            } else {
                r.OnMouseMove({320, 15});
                r.OnMouseMove({100, 15});
                r.OnLButtonUp({100, 15});
            }
            QStringList texts;
            for (const auto& it : r.List()->items)
                texts << it.text;
            return {texts, r.List()->modified != 0};
        };
    };
    const struct {
        const char* path;
        std::function<std::pair<QStringList, bool>()> act;
        QString item;
        QStringList removed, kept;
    } paths[] = {
        {"cloud: Delete", onCloud({{Step::Down, {50, 30}}, {Step::Up, {50, 30}}, {Step::Key, {}}}), "Bxx",
         {"Axx", "Cxx", "Dxx"}, {"Axx", "Bxx", "Cxx", "Dxx"}},
        {"cloud: dropped on the caption",
         onCloud({{Step::Down, {50, 30}}, {Step::Move, {60, 30}}, {Step::Move, {20, 5}}, {Step::Up, {20, 5}}}), "Bxx",
         {"Axx", "Cxx", "Dxx"}, {"Axx", "Bxx", "Cxx", "Dxx"}},
        {"cloud: dropped on the trailing area",
         onCloud({{Step::Down, {50, 30}}, {Step::Move, {60, 30}}, {Step::Move, {300, 40}}, {Step::Up, {300, 40}}}),
         "Bxx", {"Axx", "Cxx", "Dxx"}, {"Axx", "Bxx", "Cxx", "Dxx"}},
        {"row: Delete", onRow(true), "T2", {"T1", "T3"}, {"T1", "T2", "T3"}},
        {"row: dropped left of the label", onRow(false), "T2", {"T1", "T3"}, {"T1", "T2", "T3"}},
    };
    for (const auto& p : paths) {
        for (const int answer : {int(ui::IDNO), int(ui::IDYES)}) {
            const bool yes = answer == ui::IDYES;
            twtest::MessageBoxRecorder boxes({answer});
            const auto [after, marked] = p.act();
            const std::string name = std::string(p.path) + (yes ? ", Yes" : ", No");
            // Stops the test here if there was no question, since the checks below read the first
            // request.
            ASSERT_EQ(boxes.requests().size(), 1u) << name;
            EXPECT_EQ(boxes.lastText(), "Remove \"" + p.item + "\"?") << name;
            // The second button of a Yes/No box is No, so pressing Enter without reading keeps the
            // item.
            EXPECT_TRUE(boxes.requests().front().type & ui::MB_DEFBUTTON2) << name;
            EXPECT_EQ(after, yes ? p.removed : p.kept) << name;
            EXPECT_EQ(marked, yes) << name;
        }
    }
}

TEST_F(CloudInput, ArrowButtonOfTheSelectedItemPosts2500)
{
    cloud.m_bArrowMode = 1;
    // The first click selects the item, and that gives it the arrow. The arrow's rectangle must
    // therefore be read after this step and not before.
    run({{Step::Down, {10, 30}}, {Step::Up, {10, 30}}});
    ASSERT_FALSE(cloud.m_rcArrow.isEmpty());
    EXPECT_EQ(cloud.rectOf(0).width(), 36 + 15);   // one font height wider
    const QPoint arrow = cloud.m_rcArrow.toQRect().center();
    run({{Step::Down, arrow}, {Step::Up, arrow}});
    // The press on the arrow does not report the selection a second time: a single {8, 0} comes
    // from the first click.
    EXPECT_EQ(cloud.posts, (std::vector<std::pair<int, int>>{{8, 0}, {4, 2500}}));
}

TEST_F(CloudInput, WheelScrollsOneRowAndClamps)
{
    for (int i = 0; i < 60; ++i)
        cloud.add("more");
    cloud.Layout(200, 100);
    const int range = cloud.m_scroll.m_nRange;
    // Leaves room for two whole rows of scrolling, so the first two steps are not cut short by the
    // limit.
    ASSERT_LT(range, -60);
    cloud.OnMouseWheel(-120);
    EXPECT_EQ(cloud.m_scroll.m_nOffset, -30);
    // Only the sign of the wheel delta counts: -1 scrolls down a row just as -120 did, and 500
    // scrolls back one row, not four.
    cloud.OnMouseWheel(-1);
    EXPECT_EQ(cloud.m_scroll.m_nOffset, -60);
    cloud.OnMouseWheel(500);
    EXPECT_EQ(cloud.m_scroll.m_nOffset, -30);
    for (int i = 0; i < 100; ++i)
        cloud.OnMouseWheel(-120);
    // Compared with the range as it is now and not with the saved one, because a repaint request
    // lays the cloud out at 400 x 200 and works the range out again.
    EXPECT_EQ(cloud.m_scroll.m_nOffset, cloud.m_scroll.m_nRange);
}

TEST_F(CloudInput, FlashShowsOnOffOnOffOnThenPlain)
{
    cloud.StartFlash(1);
    std::vector<int> phases{cloud.m_nFlashPhase};
    // Each tick flips the phase. The first four ticks start the timer again, 1 + 4 = 5 starts in
    // all; the fifth ends the flash and resets its index to -1 without another start.
    for (int i = 0; i < 5; ++i) {
        cloud.OnTimer();
        phases.push_back(cloud.m_nFlashPhase);
    }
    EXPECT_EQ(phases, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(cloud.m_nFlashIndex, -1);
    EXPECT_EQ(cloud.timerStarts, 5);   // the start and four restarts
}

TEST_F(CloudInput, HiddenItemsIgnorePresses)
{
    // No Layout runs between setting the flag and the press, so Axx still has its rectangle from
    // SetUp under the pointer, and the press must be ignored all the same.
    cloud.m_bHideItems = 1;
    run({{Step::Down, {10, 30}}, {Step::Up, {10, 30}}});
    EXPECT_TRUE(cloud.posts.empty());
    EXPECT_EQ(cloud.m_nSelected, -1);
}

} // namespace
