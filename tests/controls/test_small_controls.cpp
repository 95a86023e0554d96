/*
 * Exercises small controls by painting into images, sending mouse events and reading back
 * geometry, pixels and signals. The button strip tests share a fixture with four buttons above
 * another widget in a shown dialog, and reach a button through the centre of its cell. Menu notes
 * are awaited before they are counted, whereas strip commands are checked at once. The colour
 * dialog is driven first by emitting its wheel's signal by hand, then by resizing the shown
 * window.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QDialogButtonBox>
#include <QSignalSpy>
#include <QTest>

#include "controls/ColorWheel.h"
#include "controls/SmallControls.h"
#include "WaitUntil.h"

using namespace tw;

TEST(MemAlphaDc, LaysDrawingOverTranslucently)
{
    QImage target(40, 40, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        // dc is declared after p, so it is destroyed first, while the painter is still active, and
        // the pixels are read once both are gone. Alpha 128 over white leaves 255 - 128 = 127
        // where black was drawn.
        CMemAlphaDc dc(&p, QRect(10, 10, 20, 20), 128, false);
        // Drawing uses the target's own coordinates, not ones relative to the buffer's rectangle.
        dc->fillRect(QRect(10, 10, 5, 5), Qt::black);
    }
    EXPECT_NEAR(target.pixelColor(12, 12).red(), 127, 2); // drawn: half black
    EXPECT_EQ(target.pixelColor(25, 25), QColor(Qt::white)); // untouched: transparent
    {
        QPainter p(&target);
        // Nothing is drawn here: with the last argument true the untouched buffer itself is laid
        // over, and at alpha 255 it turns the target black.
        CMemAlphaDc opaque(&p, QRect(0, 0, 5, 5), 255, true);
        CMemAlphaDc none(&p, QRect(30, 30, 5, 5), 0, true);
        // An empty rectangle still gets a buffer of 1 by 1, so there is a real image behind it.
        CMemAlphaDc empty(&p, QRect(), 255, true);
        EXPECT_EQ(empty.buffer().size(), QSize(1, 1));
    }
    EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::black)); // opaque: every pixel counts
    EXPECT_EQ(target.pixelColor(32, 32), QColor(Qt::white)); // alpha 0: nothing
}

TEST(MenuEdit, SelectionTrimAndMenu)
{
    EXPECT_EQ(CMenuEdit::trimSelection(" word,, "), "word");
    // Outer spaces go first and trailing commas after them, with no second pass, so the space
    // uncovered by the last comma stays.
    EXPECT_EQ(CMenuEdit::trimSelection("word, ,"), "word, ");
    EXPECT_EQ(CMenuEdit::trimSelection("  "), "");

    CMenuEdit e;
    e.setText("a fine word");
    QMenu* m = e.buildMenu();
    for (QAction* a : m->actions())
        EXPECT_FALSE(!a->isSeparator() && a->isEnabled()) << a->text().toStdString();
    // The caller owns the menu that buildMenu() returns.
    delete m;

    e.setSelection(2, 4);
    QSignalSpy spy(&e, &CMenuEdit::notify);
    m = e.buildMenu();
    ASSERT_EQ(m->actions().size(), 4);
    EXPECT_EQ(m->actions()[0]->text(), "Word Cloud");
    EXPECT_TRUE(m->actions()[3]->isEnabled());
    m->actions()[3]->trigger();
    m->actions()[0]->trigger();
    delete m;
    // The menu is already deleted here; the notes must still arrive, in the order in which the
    // entries were triggered.
    TW_WAIT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0x402);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 0x401);
    e.resize(100, 20);
    // With true the given point is ignored in favour of the field's centre; for pixels 0..99 and
    // 0..19 integer halving gives 49 and 9.
    EXPECT_EQ(e.menuPosition(QPoint(1, 1), true), e.mapToGlobal(QPoint(49, 9)));
}

namespace {
// Sets up one button of each behaviour: plain, toggle, separator, and one put into state 10, which
// ignores clicks. Three of them share the id 1002, so a command alone does not tell which was
// pressed; m_nLastPressed does.
struct Strip : ::testing::Test {
    QWidget dlg;
    QWidget* below = nullptr;
    CMiniButtons* strip = nullptr;
    void SetUp() override
    {
        dlg.resize(300, 200);
        below = new QWidget(&dlg);
        below->setGeometry(10, 20, 200, 150);
        strip = new CMiniButtons;
        strip->CreateAbovePlaceholder(&dlg, below);
        strip->AddButton("Push", 1002, 0, 7);
        strip->AddButton("Toggle", 1002, 1, 8);
        strip->AddButton("", 1003, 2, 9);
        strip->AddButton("Greyed", 1002, 0, 10);
        strip->m_states[3] = 10;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    QPoint at(int i) const { return strip->cell(i).toQRect().center(); }
};
} // namespace

TEST_F(Strip, SitsOnTopOfItsControl)
{
    // The strip takes the top 16 pixels of the control, which moves to 20 + 16 = 36 and shrinks to
    // 150 - 16 = 134. Hiding the strip gives them back, and showing it again takes the same 16.
    EXPECT_EQ(strip->geometry(), QRect(10, 20, 200, 16));
    EXPECT_EQ(below->geometry(), QRect(10, 36, 200, 134));
    strip->ShowStrip(false);
    EXPECT_EQ(below->geometry(), QRect(10, 20, 200, 150));
    EXPECT_TRUE(strip->isHidden());
    strip->ShowStrip(true);
    EXPECT_EQ(below->geometry(), QRect(10, 36, 200, 134));
}

TEST_F(Strip, PressesTogglesAndCommands)
{
    QSignalSpy spy(strip, &CMiniButtons::command);
    QTest::mousePress(strip, Qt::LeftButton, {}, at(1));
    EXPECT_EQ(strip->m_states[1], 1u); // flips on press
    EXPECT_EQ(spy.count(), 0);
    // The command waits for the release, which goes to the button chosen by the press.
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(250, 10)); // outside: still sent
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toUInt(), 1002u);
    EXPECT_EQ(strip->m_nLastPressed, 1);
    // Reset so that the check after the separator click can tell that nothing wrote a new index.
    strip->m_nLastPressed = -1;

    QTest::mouseClick(strip, Qt::LeftButton, {}, at(3)); // state 10: ignored
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(strip->hitTest(at(3)), -1);

    QTest::mouseClick(strip, Qt::LeftButton, {}, at(2)); // separator: own id, last pressed untouched
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toUInt(), 1003u);
    EXPECT_EQ(strip->m_nLastPressed, -1);

    strip->setStripEnabled(false);
    QTest::mouseClick(strip, Qt::LeftButton, {}, at(0));
    EXPECT_EQ(spy.count(), 2);
    // The mask drops the alpha byte of the QRgb. Mid grey is darkened, while magenta passes
    // through unchanged.
    EXPECT_EQ(CMiniButtons::replaceStripColor(qRgb(0x80, 0x80, 0x80)) & 0xFFFFFF, 0x646464u);
    EXPECT_EQ(CMiniButtons::replaceStripColor(qRgb(0xFF, 0, 0xFF)) & 0xFFFFFF, 0xFF00FFu);
}

TEST(MonoButton, TintAndFlatFields)
{
    QImage bw(2, 1, QImage::Format_RGB888);
    bw.setPixelColor(0, 0, Qt::white);
    bw.setPixelColor(1, 0, Qt::black);
    // White pixels take the first colour and black ones the second, which is red as a COLORREF.
    // Scaling divides by 256, hence 254 instead of 255.
    const QImage t = CMonoButton::tint(bw, 0xFFFFFF, 0x0000FF);
    EXPECT_EQ(t.pixelColor(0, 0), QColor(254, 254, 254)); // (255 * 255) / 256
    EXPECT_EQ(t.pixelColor(1, 0), QColor(254, 0, 0));

    CMonoButton b;
    b.resize(20, 20);
    b.m_crBack = 0x00FF00;
    const QImage rest = b.grab().toImage();
    EXPECT_EQ(fromQColor(rest.pixelColor(5, 5)), 0x00FF00u);
    b.setDown(true);
    EXPECT_EQ(fromQColor(b.grab().toImage().pixelColor(5, 5)), b.m_crPressed);
}

TEST(ColorDialog, CancelKeepsTheColour)
{
    CMyColorDlg dlg;
    dlg.m_crColor = 0x123456;
    dlg.initDialog();
    dlg.wheel()->hue = 120;
    // Takes the place of a user picking a hue, upon which the dialog changes its colour. reject()
    // must then bring back the one it had when initDialog() ran.
    emit dlg.wheel()->notify(0, kPlaceholderControlId);
    EXPECT_NE(dlg.m_crColor, 0x123456u);
    dlg.reject();
    EXPECT_EQ(dlg.m_crColor, 0x123456u);
}

TEST(ColorDialog, WheelKeepsItsPlaceAboveTheButtons)
{
    CMyColorDlg dlg;
    dlg.m_crColor = 0x3050A0;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    controls_test::handlePending();
    const auto* ok = dlg.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(ok && dlg.wheel());
    EXPECT_LE(dlg.wheel()->geometry().bottom(), ok->geometry().top());
    const QSize before = dlg.wheel()->size();
    dlg.resize(dlg.width() + 40, dlg.height() + 40);
    // The wheel receives the whole growth of the dialog. The size is awaited because a layout may
    // be applied through posted events.
    TW_WAIT_EQ(dlg.wheel()->size(), before + QSize(40, 40));
    EXPECT_LE(dlg.wheel()->geometry().bottom(), ok->geometry().top());
}
