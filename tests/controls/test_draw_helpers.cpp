/*
 * Checks the per-channel colour arithmetic, the CMemDC2 paint buffer, the placing of a control
 * over a placeholder and the posting of notifications. The buffer tests that read pixels paint
 * inside an inner block, because the drawing reaches the target when the CMemDC2 goes out of
 * scope, and look at the image after that block. The placeholder tests go by geometry and hidden
 * state, and the notification tests must let the event loop run before they look at what arrived.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "controls/DrawHelpers.h"
#include "support/TestSupport.h"
#include "controls/WaitUntil.h"

using namespace tw;

TEST(ColorMath, WorkedValues)
{
    EXPECT_EQ(LightenColor(0x000000, 128), 0x808080u);
    // Lightening moves a channel towards 255 by amount/255 of the distance left: 0x3C is 60, and
    // 60 + 195 * 50 / 255 gives 98, which is 0x62.
    EXPECT_EQ(LightenColor(0x3C3C3C, 50), 0x626262u);
    EXPECT_EQ(DarkenColor(0xFFFFFF, 20), 0xEBEBEBu);
    // Darkening scales a channel by (255 - amount) / 255 rather than subtracting the amount: 0xE9
    // is 233, and 233 * 205 / 255 gives 187 (0xBB), where subtraction would give 183.
    EXPECT_EQ(DarkenColor(0xE99856, 50), 0xBB7A45u);
    // The weight belongs to the first colour and fractions are cut off: red, the low byte of a
    // COLORREF, gets 255 * 0.25 = 63.75, so 0x3F, and blue gets 255 * 0.75 = 191.25, so 0xBF.
    EXPECT_EQ(BlendColor(0x0000FF, 0xFF0000, 0.25f), 0xBF003Fu);
    EXPECT_EQ(BlendColor(0xFFFFFF, 0x000000, 0.5f), 0x7F7F7Fu);
    EXPECT_EQ(BlendColor(0x0000FF, 0xFF0000, 0.25), 0xBF003Fu);
}

TEST(ColorMath, LimitsDropTopByte)
{
    // Two inputs have a non-zero top byte, which must go even when the amount changes nothing:
    // 0x7F80FF01 comes back as 0x80FF01.
    const COLORREF cases[] = {0x00123456, 0xFF123456, 0x00000000, 0x00FFFFFF, 0x7F80FF01};
    for (COLORREF c : cases) {
        EXPECT_EQ(LightenColor(c, 0), c & 0xFFFFFF) << std::hex << c;
        EXPECT_EQ(DarkenColor(c, 0), c & 0xFFFFFF) << std::hex << c;
        EXPECT_EQ(LightenColor(c, 255), 0xFFFFFFu);
        EXPECT_EQ(DarkenColor(c, 255), 0u);
        EXPECT_EQ(BlendColor(c, 0x0A0B0C, 1.0f), c & 0xFFFFFF);
        EXPECT_EQ(BlendColor(c, 0x0A0B0C, 0.0f), 0x0A0B0Cu);
        EXPECT_EQ(BlendColor(c, 0x0A0B0C, 1.0), c & 0xFFFFFF);
    }
    // A weight outside 0..1 clamps at 255 rather than wrapping.
    EXPECT_EQ(GetRValue(BlendColor(0x0000FF, 0x000000, 2.0f)), 255);
}

TEST(MemDC, ScaledCopyHalvesOriginAndSize)
{
    QImage target(200, 200, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        CMemDC2 dc(&p, QRect(10, 10, 100, 50));
        EXPECT_TRUE(dc.isBuffered());
        dc->fillRect(QRect(10, 10, 100, 50), Qt::red);
        // Set after the drawing and still in time, since the scale is applied when the buffer is
        // copied out at the end of the block.
        dc.scale = 0.5;
        EXPECT_EQ(dc.destinationRect(), QRect(5, 5, 50, 25));
    }
    EXPECT_EQ(target.pixelColor(6, 6), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(53, 28), QColor(Qt::red));
    // The halved copy covers x 5 to 54 and y 5 to 29, so this point stays white although it lies
    // inside the unscaled rectangle.
    EXPECT_EQ(target.pixelColor(60, 35), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(4, 4), QColor(Qt::white));
}

TEST(MemDC, UnscaledCopyIsPixelExactAndUsesTargetCoordinates)
{
    QImage target(50, 50, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        p.setClipRect(QRect(20, 20, 10, 10));
        // With no rectangle given, the buffer takes its area from the painter's clip.
        CMemDC2 dc(&p);
        EXPECT_EQ(dc.rect(), QRect(20, 20, 10, 10));
        dc->fillRect(QRect(0, 0, 50, 50), Qt::blue);
        dc->fillRect(QRect(25, 25, 1, 1), Qt::green);
    }
    EXPECT_EQ(target.pixelColor(25, 25), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(19, 19), QColor(Qt::white));
    {
        QPainter p(&target);
        CMemDC2 dc(&p, QRect()); // empty: nothing copied, no crash
        dc->fillRect(QRect(0, 0, 50, 50), Qt::black);
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::white));
}

// Each paint starts on a clear buffer, and a paint inside another never
// draws on the outer one's buffer.
TEST(MemDC, EachPaintStartsClearAndAPaintInsideAnotherHasItsOwnBuffer)
{
    const QRect left(0, 0, 20, 20), right(20, 0, 20, 20);
    QImage target(40, 20, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        {
            CMemDC2 dc(&p, left);
            dc->fillRect(left, Qt::red);
        }
        // This area is as large as the first, so red left over in a reused buffer would show up at
        // (30, 10).
        CMemDC2 dc(&p, right);   // draws one pixel only: the rest stays as it was
        dc->fillRect(QRect(25, 5, 1, 1), Qt::green);
    }
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(25, 5), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(30, 10), QColor(Qt::white));

    target.fill(Qt::white);
    {
        QPainter p(&target);
        CMemDC2 outer(&p, left);
        outer->fillRect(left, Qt::blue);
        {
            CMemDC2 inner(&p, right);
            inner->fillRect(QRect(30, 10, 1, 1), Qt::yellow);
        }
        // Drawn once the inner buffer is gone, to prove that the outer one is still usable and
        // still copies its own pixels.
        outer->fillRect(QRect(1, 1, 1, 1), Qt::green);
    }
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(30, 10), QColor(Qt::yellow));
    EXPECT_EQ(target.pixelColor(25, 5), QColor(Qt::white));
}

TEST(MemDC, PrintingDrawsStraightToTheTarget)
{
    twtest::TempDir dir;
    QPdfWriter pdf(dir.file("out.pdf"));
    QPainter p(&pdf);
    {
        CMemDC2 dc(&p, QRect(0, 0, 100, 100));
        EXPECT_FALSE(dc.isBuffered());
        EXPECT_EQ(dc.painter(), &p);
        dc->drawLine(0, 0, 10, 10);
    }
    EXPECT_TRUE(p.isActive()); // the printer's painter survives
    p.end();
}

TEST(Placeholder, CreatesAtPlaceholderGeometryAndHidesIt)
{
    // The stack widgets are declared parent first, so they are destroyed child first and no parent
    // deletes a widget that lives on the stack.
    QDialog dlg;
    QWidget group(&dlg);
    group.setGeometry(10, 20, 300, 200);
    QLabel ph(&group);
    ph.setGeometry(5, 6, 70, 30);
    auto* ctl = new NotifyingWidget(nullptr, 1);
    CreateOverPlaceholder(ctl, &dlg, &ph);
    EXPECT_EQ(ctl->parentWidget(), &dlg);
    // The placeholder sits in a nested group, so its position is mapped to the dialog: 10 + 5 = 15
    // and 20 + 6 = 26.
    EXPECT_EQ(ctl->geometry(), QRect(15, 26, 70, 30));
    EXPECT_EQ(ctl->controlId(), kPlaceholderControlId);
    EXPECT_TRUE(ph.isHidden());
    // isHidden reports an explicit hide, not whether the widget is on screen, so this holds
    // although the dialog is never shown.
    EXPECT_FALSE(ctl->isHidden());

    // A second call only shows the control again: it keeps its place.
    ctl->move(100, 100);
    ctl->hide();
    ph.show();
    CreateOverPlaceholder(ctl, &dlg, &ph);
    EXPECT_EQ(ctl->pos(), QPoint(100, 100));
    EXPECT_FALSE(ctl->isHidden());
    EXPECT_TRUE(ph.isHidden());
}

TEST(Placeholder, HiddenPlaceholderKeepsItsRoomInALayout)
{
    // A dialog laid out as placeholder above a button row: once the control
    // stands over the placeholder the button must not move up into it.
    QDialog dlg;
    auto* lay = new QVBoxLayout(&dlg);
    auto* ph = new QWidget;
    ph->setMinimumSize(200, 150);
    auto* button = new QPushButton("OK");
    lay->addWidget(ph, 1);
    lay->addWidget(button);
    dlg.resize(240, 220);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QRect buttonBefore = button->geometry();
    auto* ctl = new NotifyingWidget;
    // A Qt layout normally hands the room of a hidden widget to the others, so hiding the
    // placeholder must not release its space.
    CreateOverPlaceholder(ctl, &dlg, ph);
    controls_test::handlePending(); // lets the layout run again
    EXPECT_TRUE(ph->isHidden());
    EXPECT_EQ(button->geometry(), buttonBefore);
    EXPECT_EQ(ctl->geometry(), ph->geometry());
    EXPECT_LE(ctl->geometry().bottom(), button->geometry().top());
}

namespace {
class Poster : public NotifyingWidget {
public:
    using NotifyingWidget::NotifyingWidget;
    // Gives the tests a public way to reach postNotify.
    void fire(int code) { postNotify(code); }
};
} // namespace

TEST(Notify, IsQueuedAndCarriesCodeAndId)
{
    Poster w(nullptr, 77);
    QSignalSpy spy(&w, &NotifyingWidget::notify);
    // The bit above the low 16 is dropped: 0x10005 & 0xFFFF is 5.
    w.fire(0x10005);
    EXPECT_EQ(spy.count(), 0); // not delivered synchronously
    ASSERT_TRUE(controls_test::waitForSignal(spy));
    EXPECT_EQ(spy.at(0).at(0).toInt(), 5); // 16 bits
    EXPECT_EQ(spy.at(0).at(1).toInt(), 77);

    QObject owner;
    auto* n = new ControlNotifier(&owner, 9);
    QSignalSpy spy2(n, &ControlNotifier::notify);
    n->post(3);
    ASSERT_TRUE(controls_test::waitForSignal(spy2));
    EXPECT_EQ(spy2.at(0).at(1).toInt(), 9);
}
