/*
 * Checks the scroll bars as plain arithmetic objects, then buttons and static texts as live Qt
 * widgets. A bar takes view and content sizes through SetRange, which limits its offset, and
 * Layout then places bar and thumb, so the tests call them in that order before sending points to
 * the press and move handlers. After a handler has changed the offset, Layout runs again before
 * the moved thumb is relied on. The help text test at the end drives a bar through the widget that
 * owns it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "controls/FlatScrollBar.h"
#include "controls/OwnerButtons.h"
#include "controls/Statics.h"

using namespace tw;

TEST(FlatScrollBar, ThumbArithmetic)
{
    struct Case { int view, content, offset, thumbLen, thumbStart; };
    // The thumb gives up one pixel per pixel of overflow, down to a minimum of 16: with 100 of 150
    // visible it is 100 - 50 = 50 long, not the proportional 66. Its start maps the offset onto
    // the remaining travel, so -450 of -900 with a travel of 100 - 16 = 84 gives 42.
    const Case cases[] = {
        {100, 150, 0, 50, 0},
        {100, 150, -50, 50, 50},
        {100, 150, -25, 50, 25},
        {100, 200, 0, 16, 0},
        {100, 1000, -900, 16, 84},
        {100, 1000, -450, 16, 42},
    };
    for (const auto& c : cases) {
        FlatVScrollBar b;
        b.m_nOffset = c.offset;
        b.SetRange(c.view, c.content);
        b.Layout(0, 200);
        EXPECT_EQ(b.m_rcThumb.height(), c.thumbLen) << c.content << " " << c.offset;
        EXPECT_EQ(b.m_rcThumb.top, c.thumbStart) << c.content << " " << c.offset;
    }
}

TEST(FlatScrollBar, RangeKeepsOffsetInside)
{
    FlatVScrollBar b;
    // Offsets are zero or negative, and the lowest one allowed is view - content, here 100 - 300 =
    // -200.
    b.m_nOffset = -200;
    b.SetRange(100, 300); // scrolled to the end
    EXPECT_EQ(b.m_nOffset, -200);
    b.SetRange(100, 200); // content shrank
    EXPECT_EQ(b.m_nOffset, -100);
    b.SetRange(100, 80); // nothing to scroll
    EXPECT_EQ(b.m_nOffset, 0);
    b.Layout(0, 200);
    // The point lies where a bar would stand, yet without overflow the press is refused and no
    // drag begins.
    EXPECT_FALSE(b.OnLButtonDown(QPoint(195, 10), 0));
    EXPECT_FALSE(b.m_bDragging);
}

TEST(FlatScrollBar, OddThicknessLosesInnerPixel)
{
    FlatVScrollBar v;
    v.SetRange(100, 300);
    v.m_nThickness = 17;
    v.Layout(10, 200);
    // The thickness of 17 is cut to the even 16 while the right edge stays at 200, so the bar
    // begins at 184. This bar's Layout takes its top and right edge; the horizontal one below
    // takes its left and bottom edge.
    EXPECT_EQ(v.m_rcBar, (WRect{184, 10, 200, 110}));
    FlatHScrollBar h;
    h.SetRange(100, 300);
    h.Layout(40, 300);
    EXPECT_EQ(h.m_rcBar, (WRect{40, 284, 140, 300}));
}

TEST(FlatScrollBar, TrackPressJumpsAndClamps)
{
    FlatVScrollBar b;
    b.SetRange(100, 200);
    b.Layout(0, 200);
    // A press on the track aims to centre the thumb on the pointer. The 16 pixel thumb would start
    // at 99 - 8 = 91, past its travel of 84, so the offset stops at -100.
    EXPECT_TRUE(b.OnLButtonDown(QPoint(190, 99), 0)); // far end
    EXPECT_EQ(b.m_nOffset, -100);
    b.Layout(0, 200);
    EXPECT_TRUE(b.OnLButtonDown(QPoint(190, 0), 0)); // near end
    EXPECT_EQ(b.m_nOffset, 0);
    EXPECT_FALSE(b.OnLButtonDown(QPoint(100, 50), 0)); // beside the bar
}

TEST(FlatScrollBar, OffCentreGrabFollowsThePointer)
{
    FlatVScrollBar b;
    b.SetRange(100, 150); // thumb 50, travel 50
    b.Layout(0, 200);
    ASSERT_TRUE(b.OnLButtonDown(QPoint(190, 10), 0));
    // The grab is the distance from the pointer to the thumb's centre, 25 - 10 = 15. The move to
    // 30 then puts the centre at 45 and the start at 20, and since travel and range are both 50,
    // the offset becomes -20.
    EXPECT_EQ(b.m_nGrab, 15);
    EXPECT_EQ(b.m_nOffset, 0); // grabbing does not move it
    EXPECT_TRUE(b.OnMouseMove(QPoint(190, 30), 0));
    EXPECT_EQ(b.m_nOffset, -20);
    b.Layout(0, 200);
    EXPECT_EQ(b.m_rcThumb.top, 20);
    // With the drag flag cleared by hand, the same handler serves hovering: it returns true over
    // the bar and false at x 10, beside it.
    b.m_bDragging = false;
    EXPECT_TRUE(b.OnMouseMove(QPoint(190, 30), 0));
    EXPECT_TRUE(b.m_bHover);
    EXPECT_FALSE(b.OnMouseMove(QPoint(10, 30), 0));
}

TEST(FlatScrollBar, HorizontalMapsFromItsLeftEdge)
{
    FlatHScrollBar b;
    b.SetRange(100, 150);
    b.Layout(40, 300);
    EXPECT_TRUE(b.OnLButtonDown(QPoint(100, 290))); // on the track past the thumb
    // x 100 is 60 pixels into a bar that starts at 40; half of the 50 pixel thumb is taken off,
    // leaving 35.
    EXPECT_EQ(b.m_nOffset, -35);
}

TEST(OwnerButtons, ArrowColours)
{
    EXPECT_EQ(CArrowButton::arrowColor(0xFFFFFF, false), 0x808080u);
    EXPECT_EQ(CArrowButton::arrowColor(0xFFFFFF, true), 0x000000u);
    EXPECT_EQ(CArrowButton::arrowColor(0x202020, false), 0xC8C8C8u);
    EXPECT_EQ(CArrowButton::arrowColor(0x202020, true), 0xFFFFFFu);
    // RGB() puts red in the lowest byte, so hex colours of this type read as blue, green, red.
    EXPECT_EQ(CArrowButton::pressedFace(0xFFFFFF), RGB(199, 223, 253));
    EXPECT_LE(CArrowButton::arrowLines(7), 1); // too low: no arrow
}

TEST(OwnerButtons, IconButtonClicksTooltipAndImages)
{
    CIconButton b;
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    EXPECT_TRUE(b.LoadImageList(strip));
    EXPECT_EQ(b.imageCount(), 3);
    EXPECT_TRUE(b.SetToolTip("Assistant's Suggestions"));
    EXPECT_TRUE(b.SetToolTip("Other"));
    // The first text stays although the second call also reports success, so a true result does
    // not mean that the tip changed.
    EXPECT_EQ(b.toolTip(), "Assistant's Suggestions");
    b.resize(24, 24);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    QSignalSpy spy(&b, &QAbstractButton::clicked);
    // A double click arrives as press, release, press, double click, release.
    QTest::mouseClick(&b, Qt::LeftButton);
    // The mouseClick above supplies the first press and release of that sequence, and these three
    // calls the rest.
    QTest::mousePress(&b, Qt::LeftButton);
    QTest::mouseDClick(&b, Qt::LeftButton);
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2); // the second click of a double click counts
}

TEST(OwnerButtons, ComboButtonElidesLongText)
{
    CComboButton b(QString(200, QChar('w')));
    b.resize(120, 24);
    EXPECT_TRUE(b.displayedText().endsWith(QChar(0x2026)));
    // The text may use 120 - 18 - 16 = 86 pixels of the button's width.
    EXPECT_LE(QFontMetrics(b.font()).horizontalAdvance(b.displayedText()), 120 - 18 - 16);
}

TEST(Statics, HeaderSchemes)
{
    struct Case { Qt::Alignment align; COLORREF face; };
    const Case cases[] = {{Qt::AlignRight, 0xC08080}, {Qt::AlignHCenter, 0x8080C0}, {Qt::AlignLeft, 0x112233}};
    for (const auto& c : cases) {
        CHeadStatic h("Caption", nullptr, CHeadStatic::schemeForAlignment(c.align));
        // The accent is set in each case, but only the left-aligned scheme shows it; the other two
        // keep their fixed faces.
        h.accentColor = 0x112233;
        EXPECT_EQ(h.faceColor(), c.face);
        h.resize(100, 20);
        const QImage img = h.grab().toImage();
        EXPECT_EQ(fromQColor(img.pixelColor(1, 1)), c.face);
    }
    CHeadStatic h;
    EXPECT_TRUE(h.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(Statics, HelpTextScrolling)
{
    CHelpStatic s;
    s.AppendLine("more");
    EXPECT_EQ(s.text, "This is some sort of help file\r\nmore");
    s.resize(200, 300);
    s.updateScrollState();
    // m_nRange is the lowest offset and is negative when the text overflows, so the wheel step
    // below has nowhere to go.
    EXPECT_GE(s.scrollBar.m_nRange, 0); // short text: nothing to scroll
    s.wheelBy(-120);
    EXPECT_EQ(s.scrollBar.m_nOffset, 0);

    for (int i = 0; i < 60; ++i)
        s.AppendLine("A paragraph of help text long enough to wrap in the box.");
    s.updateScrollState();
    // Two downward steps of 10 follow, so the range must reach beyond -20 or clamping would hide
    // the step size.
    ASSERT_LT(s.scrollBar.m_nRange, -20);
    s.wheelBy(-120);
    EXPECT_EQ(s.scrollBar.m_nOffset, -10);
    // The sign of the delta sets the direction and its size does not count: -120 and -30 each
    // scroll by 10, as does 500 the other way.
    s.wheelBy(-30);
    EXPECT_EQ(s.scrollBar.m_nOffset, -20);
    s.wheelBy(0);
    EXPECT_EQ(s.scrollBar.m_nOffset, -20);
    s.wheelBy(500);
    EXPECT_EQ(s.scrollBar.m_nOffset, -10);

    // Dragging the bar to the bottom reaches the end of the text.
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    s.repaint();
    // Moving over the bar without a button lights the thumb; leaving it again does not.
    QTest::mouseMove(&s, QPoint(s.width() - 4, 40));
    EXPECT_TRUE(s.scrollBar.m_bHover);
    QTest::mouseMove(&s, QPoint(20, 40));
    EXPECT_FALSE(s.scrollBar.m_bHover);
    // The last pixel row lies beyond the centre of a thumb at its end position, so the press
    // clamps to the lowest offset.
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(s.width() - 4, s.height() - 1));
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(s.width() - 4, s.height() - 1));
    EXPECT_EQ(s.scrollBar.m_nOffset, s.scrollBar.m_nRange);
}
