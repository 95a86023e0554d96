// Start-up work waits for the widget's first paint (or the first turn of the
// event loop when the widget is not shown), and never outlives the widget.
#include <utility>
#include <vector>

#include <QAbstractEventDispatcher>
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

// The works waiting for the first paint run one a turn of the event loop, in
// the order given: a key pressed meanwhile waits for one of them at most.
TEST(FirstPaint, WorksRunOneATurnInTheirOrder)
{
    twtest::ensureApp();
    Painted w;
    w.resize(100, 80);
    int turns = 0;
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++turns; });
    std::vector<std::pair<int, int>> ran;   // which work, at which turn
    for (int i = 0; i < 3; ++i)
        tw::AfterFirstPaint(&w, [&, i] { ran.push_back({i, turns}); });
    w.show();
    EXPECT_TRUE(controls_test::waitUntil([&] { return ran.size() == 3; }));
    QObject::disconnect(counting);
    ASSERT_EQ(ran.size(), 3u);
    for (size_t i = 0; i < ran.size(); ++i)
        EXPECT_EQ(ran[i].first, int(i));
    EXPECT_LT(ran[0].second, ran[1].second);
    EXPECT_LT(ran[1].second, ran[2].second);
}
