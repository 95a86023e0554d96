// The cloud, row and tabbed cloud as windows: real mouse and key events,
// queued notifications, the editor and colour picker hooks.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ItemViewsTestSupport.h"
#include "itemviews/ItemViewHooks.h"
#include "itemviews/TraitsMultiWnd.h"
#include "itemviews/TraitsRLWnd.h"
#include "itemviews/TraitsWnd.h"

using namespace tw;

namespace {

// Swaps in the given hooks for one scope and puts the earlier ones back at its end, so no hook
// leaks into the next test. Declare it after the locals its lambdas capture by reference: it is
// then destroyed first, and no installed hook refers to a dead local.
class HookScope {
public:
    explicit HookScope(itemviews::Hooks h) : m_old(itemviews::setHooks(std::move(h))) {}
    ~HookScope() { itemviews::setHooks(std::move(m_old)); }

private:
    itemviews::Hooks m_old;
};

// Runs the event loop in 5 ms steps until the spy holds at least count signals; it has no time
// limit, so a notification that never comes hangs the test here. The result is a copy and the spy
// keeps its signals, so counts add up over a test. More than count may come back, hence the size
// checks in the callers.
QList<QList<QVariant>> waitForSignals(QSignalSpy& spy, int count)
{
    while (spy.count() < count)
        QTest::qWait(5);
    return QList<QList<QVariant>>(spy.begin(), spy.end());
}

TEST(TraitsWnd, NotificationsArriveQueuedAfterTheEditorClosed)
{
    itemviews_test::DataFolders folders;
    CTraitsWnd cloud;
    cloud.m_strDictionaryFile = "traits.dcc";
    cloud.resize(300, 120);
    cloud.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cloud));
    QSignalSpy spy(&cloud, &NotifyingWidget::notify);
    bool editorRan = false;
    // The hooks are filled by position: the editor first, the colour picker second.
    HookScope hooks({[&](QWidget* parent, const TraitsEditRequest& r) {
                         editorRan = true;
                         EXPECT_EQ(parent, &cloud);
                         EXPECT_EQ(spy.count(), 0);   // 2000 comes after the editor closed
                         r.list->AddItem("brave", 0x4060A0, 0, 0, 0);
                         TraitsEditResult res;
                         res.accepted = true;
                         return res;
                     },
                     {}, {}});
    // repaint() paints at once instead of at a later event, so the rectangle read next follows a
    // finished paint.
    cloud.repaint();
    const QPoint add = cloud.m_rcAdd.toQRect().center();
    QTest::mouseClick(&cloud, Qt::LeftButton, {}, add);
    EXPECT_TRUE(editorRan);
    auto got = waitForSignals(spy, 1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0][0].toInt(), 4);
    EXPECT_EQ(got[0][1].toInt(), 2000);

    // The list has gained "brave" since the last paint, so paint again before asking where the
    // item lies.
    cloud.repaint();
    const QPoint item = cloud.List()->items[0].rect.center();
    QTest::mouseClick(&cloud, Qt::LeftButton, {}, item);
    twtest::MessageBoxRecorder yes({ui::IDYES});   // a delete is asked first
    QTest::keyClick(&cloud, Qt::Key_Delete);
    // Three in all, counting the 2000 from the add: the click on the item is got[1], the delete
    // got[2].
    got = waitForSignals(spy, 3);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[1][0].toInt(), 8);
    EXPECT_EQ(got[1][1].toInt(), 0);
    EXPECT_EQ(got[2][1].toInt(), 1000);
    EXPECT_EQ(cloud.List()->GetSize(), 0);
}

TEST(TraitsWnd, PaletteAddBoxAsksTheColourHook)
{
    CTraitsWnd cloud;
    cloud.m_bPaletteMode = 1;
    cloud.m_strCaption.clear();
    cloud.resize(200, 60);
    cloud.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cloud));
    // The three bytes differ, so a swap of red and blue would show up as 0x563412.
    HookScope hooks({{}, [](QWidget*, COLORREF& c) { c = 0x123456; return true; }, {}});
    cloud.repaint();
    QTest::mouseClick(&cloud, Qt::LeftButton, {}, cloud.m_rcAdd.toQRect().center());
    ASSERT_EQ(cloud.List()->GetSize(), 1);
    EXPECT_EQ(cloud.List()->items[0].color, 0x123456u);
    EXPECT_EQ(cloud.List()->modified, 1);
}

TEST(TraitsWnd, RowAndTabbedCloudTakeClicks)
{
    CTraitsRLWnd row;
    row.List()->AddItem("tag", 0x4080C0, 0, 0, 0);
    row.resize(300, 40);
    row.show();
    CTraitsMultiWnd multi;
    multi.AddTab("Texts", 0x3060C0, 2);
    multi.List()->AddItem("chapter", 0x808080, 2, 0, 0);
    multi.resize(300, 80);
    multi.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&multi));
    row.repaint();
    multi.repaint();
    // A spy records only what is emitted after it is made, so both must exist before the clicks.
    QSignalSpy rowSpy(&row, &NotifyingWidget::notify), multiSpy(&multi, &NotifyingWidget::notify);
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.List()->items[0].rect.center());
    QTest::mouseClick(&multi, Qt::LeftButton, {}, multi.List()->items[0].rect.center());
    ASSERT_EQ(waitForSignals(rowSpy, 1).size(), 1);
    ASSERT_EQ(waitForSignals(multiSpy, 1).size(), 1);
    EXPECT_EQ(rowSpy[0][0].toInt(), 8);
    EXPECT_EQ(multiSpy[0][0].toInt(), 8);
    EXPECT_EQ(multiSpy[0][1].toInt(), 0);
}

} // namespace
