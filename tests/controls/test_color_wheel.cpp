#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "controls/ColorWheel.h"
#include "controls/WaitUntil.h"

using namespace tw;

TEST(ColorWheel, HsvToRgbWorkedValues)
{
    struct Case { int h, s, v; COLORREF rgb; };
    const Case cases[] = {
        {0, 255, 255, 0x0000FF}, {240, 255, 255, 0xFF0000}, {330, 255, 255, 0x7F00FF},
        {120, 255, 255, 0x00FF00}, {60, 255, 255, 0x00FFFF}, {0, 0, 128, 0x808080}, {200, 0, 0, 0x000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HsvToRgb(c.h, c.s, c.v), c.rgb) << c.h << "," << c.s << "," << c.v;
}

TEST(ColorWheel, SetColorTakesTheColourApart)
{
    struct Case { COLORREF c; int h, s, v; };
    const Case cases[] = {{0x808080, 0, 0, 128}, {0x0000FF, 0, 255, 255}, {0xFF0000, 240, 255, 255},
                          {0x00FF00, 120, 255, 255}, {0xFF00FF, 300, 255, 255}};
    CColorWheelCtrl w;
    for (const auto& c : cases) {
        w.SetColor(c.c);
        EXPECT_EQ(w.hue, c.h) << std::hex << c.c;
        EXPECT_EQ(w.saturation, c.s) << std::hex << c.c;
        EXPECT_EQ(w.value, c.v) << std::hex << c.c;
        EXPECT_EQ(w.pickedColor(), c.c);
    }
}

TEST(ColorWheel, GeometryDragsAndNotification)
{
    CColorWheelCtrl w;
    w.resize(200, 260);
    w.SetColor(0x0000FF);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.repaint();
    EXPECT_EQ(w.ring.size(), QSize(200, 200));
    EXPECT_EQ(w.outerRadius, 87);
    EXPECT_EQ(w.innerRadius, 74);
    EXPECT_EQ(w.markerRadius, 80);
    EXPECT_EQ(w.square.size(), QSize(94, 94));
    EXPECT_GE(w.oldSwatch.top, 200);
    // The ring is red right of the centre and blue-ish above (hue 270).
    EXPECT_GT(qRed(w.ring.pixel(180, 100)), 200);
    EXPECT_LT(qGreen(w.ring.pixel(180, 100)), 60);

    EXPECT_EQ(w.dragModeAt(QPoint(100 + 74, 100)), 0); // exactly on the inner edge
    EXPECT_EQ(w.dragModeAt(QPoint(100 + 87, 100)), 0); // exactly on the outer edge
    EXPECT_EQ(w.dragModeAt(QPoint(100 + 80, 100)), 2);
    EXPECT_EQ(w.dragModeAt(QPoint(100, 100)), 1);

    QSignalSpy spy(&w, &NotifyingWidget::notify);
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(100, 100 + 80)); // below: hue 90
    EXPECT_EQ(w.hue, 90);
    QTest::mouseMove(&w, QPoint(100 - 80, 100));
    controls_test::handlePending();
    EXPECT_EQ(spy.count(), 0); // nothing while dragging
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(100 - 80, 100));
    ASSERT_TRUE(controls_test::waitForSignal(spy));
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);

    // A click beside the ring and the square (on the swatches) starts no drag
    // and reports nothing: the parent must not take a colour nobody picked.
    spy.clear();
    const int hueBefore = w.hue;
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.oldSwatch.left + 5, w.oldSwatch.top + 5));
    controls_test::handlePending();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(w.hue, hueBefore);

    // Dragging the square past its corner pins saturation and value.
    const WRect sq = w.GetValueBarRect();
    w.dragMode = 1;
    w.TrackPoint(QPoint(sq.right + 50, sq.top - 50));
    EXPECT_EQ(w.saturation, 255);
    EXPECT_EQ(w.value, 255);
    w.TrackPoint(QPoint(sq.left - 50, sq.bottom + 50));
    EXPECT_EQ(w.saturation, 0);
    EXPECT_EQ(w.value, 0);
}
