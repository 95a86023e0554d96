// Start-up work waits for the widget's first paint (or the first turn of the
// event loop when the widget is not shown), and never outlives the widget.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include "controls/FirstPaint.h"
#include "support/TestSupport.h"
#include "WaitUntil.h"

namespace {

// Notes whether the widget had painted when the work ran.
class Painted : public QWidget {
public:
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override { painted = true; }
};

} // namespace

TEST(FirstPaint, WorkWaitsForTheFirstPaintOrRunsWhenTheWidgetIsNotShown)
{
    twtest::ensureApp();
    for (const bool shown : {true, false}) {
        Painted w;
        w.resize(100, 80);
        int ran = 0;
        bool paintedFirst = false;
        tw::AfterFirstPaint(&w, [&] {
            ++ran;
            paintedFirst = w.painted;
        });
        if (shown)
            w.show();
        EXPECT_EQ(ran, 0) << shown;   // nothing at once
        EXPECT_TRUE(controls_test::waitUntil([&] { return ran == 1; })) << shown;
        EXPECT_EQ(paintedFirst, shown) << shown;
        // Work given later runs at the next turn of the event loop, once.
        int later = 0;
        tw::AfterFirstPaint(&w, [&] { ++later; });
        EXPECT_EQ(later, 0);
        EXPECT_TRUE(controls_test::waitUntil([&] { return later == 1; }));
        QApplication::processEvents();
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(later, 1);
    }
}

TEST(FirstPaint, NothingRunsOnceTheWidgetIsGone)
{
    twtest::ensureApp();
    bool ran = false;
    {
        auto* w = new QWidget;
        w->show();
        tw::AfterFirstPaint(w, [&] { ran = true; });
        delete w;
    }
    // The turns of the event loop at which it would have run.
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
    EXPECT_FALSE(ran);
}
