#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "controls/ButtonRenderer.h"

using namespace tw;
using Item = ButtonRendererItem;

namespace {
Item item(int id, const QString& label, int kind = Item::Push, int percent = 100)
{
    Item it;
    it.id = id;
    it.label = label;
    it.kind = kind;
    it.widthPercent = percent;
    return it;
}

// A renderer at 96 DPI whose text is 10 pixels per character.
struct Strip : ButtonRenderer {
    Strip()
    {
        dpi = 96;
        topPadding = bottomPadding = gap = savedGap = 8;
        checkBoxSize = 16;
        measure = [](const QString& s) { return int(s.size()) * 10; };
    }
    std::vector<WRect> rects() const
    {
        std::vector<WRect> r;
        for (const auto& it : items) r.push_back(it.rect);
        return r;
    }
};
} // namespace

TEST(ButtonRenderer, Layouts)
{
    struct Case {
        int mode;
        int width;
        std::vector<Item> items;
        std::vector<std::pair<int, int>> spans; // left, right per item
        int contentWidth;
        bool shrunk;
    };
    const std::vector<Case> cases = {
        // From the left: push (30 + 32), label (20 + 8), push at 50 % of (40 + 32).
        {1, 300, {item(1, "abc"), item(0, "ab", Item::Label), item(2, "abcd", Item::Push, 50)},
         {{8, 70}, {78, 106}, {114, 150}}, 150, false},
        // From the right: the same buttons mirrored, the last one at the right edge.
        {2, 300, {item(1, "abc"), item(0, "ab", Item::Label), item(2, "abcd", Item::Push, 50)},
         {{150, 212}, {220, 248}, {256, 292}}, 150, false},
        // Proportional: 100 and 200 share 1 : 2, a hidden item still costs a gap.
        {3, 300, {item(1, "a", Item::Push, 100), item(2, "b", Item::Push, 200), [] { auto i = item(3, "c"); i.visible = false; return i; }()},
         {{8, 97}, {105, 283}, {0, 0}}, 300, false},
        // Overflow from the left: push loses 16, chip becomes a square, label collapses.
        {1, 100, {item(1, "abcdef"), item(2, "<sel>", Item::Chip), item(0, "xy", Item::Label)},
         {{8, 84}, {92, 108}, {116, 116}}, 0, true},
        // Overflow from the right walks from the last item.
        {2, 100, {item(1, "abcdef"), item(2, "<sel>", Item::Chip)},
         {{-8, 68}, {76, 92}}, 0, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Strip s;
        s.layoutMode = cases[i].mode;
        for (const auto& it : cases[i].items) s.AddButton(it);
        const bool shrunk = s.Layout({0, 0, cases[i].width, 40});
        EXPECT_EQ(shrunk, cases[i].shrunk) << "case " << i;
        if (!cases[i].shrunk) {
            EXPECT_EQ(s.contentWidth, cases[i].contentWidth) << "case " << i;
        }
        for (size_t k = 0; k < cases[i].spans.size(); ++k) {
            if (!s.items[k].visible) continue;
            EXPECT_EQ(s.items[k].rect.left, cases[i].spans[k].first) << "case " << i << " item " << k;
            EXPECT_EQ(s.items[k].rect.right, cases[i].spans[k].second) << "case " << i << " item " << k;
            EXPECT_EQ(s.items[k].rect.top, 8);
            EXPECT_EQ(s.items[k].rect.bottom, 32);
        }
    }
}

TEST(ButtonRenderer, VerticalStacksFromTheBottom)
{
    Strip s;
    s.orientation = 1;
    s.baseHeight = 50;
    s.AddButton(item(1, "one"));
    s.AddButton(item(2, "two"));
    s.Layout({0, 0, 120, 300});
    // top = bottom + 2 x top padding - base height; the next one a gap above.
    EXPECT_EQ(s.items[0].rect, (WRect{8, 258, 112, 292}));
    EXPECT_EQ(s.items[1].rect, (WRect{8, 216, 112, 250}));
}

TEST(ButtonRenderer, LabelsAndColours)
{
    Strip s;
    const Item push = item(1, "abcdef");
    EXPECT_EQ(s.FitLabel(push, 76), "abcdef");
    EXPECT_EQ(s.FitLabel(push, 75), "a");
    EXPECT_EQ(s.FitLabel(push, 25), "");
    EXPECT_EQ(s.FitLabel(item(0, "abcdef", Item::Label), 1), "abcdef");
    EXPECT_EQ(ButtonRenderer::chipInitial("<sel>"), "S");
    EXPECT_EQ(ButtonRenderer::chipInitial("noun"), "N");

    Item it = item(1, "x");
    it.fill = 0x646464;
    it.border = 0xC8C8C8;
    COLORREF f, t, b;
    it.hovered = true;
    s.GetButtonColors(it, f, t, b);
    EXPECT_EQ(f, 0x787878u);
    EXPECT_EQ(b, 0xF0F0F0u);
    it.pressed = true;
    s.GetButtonColors(it, f, t, b);
    EXPECT_EQ(f, 0x464646u);
    it.blinking = true;
    s.blinkPhase = true;
    it.pressed = it.hovered = false;
    s.GetButtonColors(it, f, t, b);
    EXPECT_EQ(f, 0x323232u);
    it.enabled = false;
    s.GetButtonColors(it, f, t, b);
    EXPECT_EQ(f, s.disabledFill);
    EXPECT_EQ(t, s.disabledText);
}

TEST(ButtonRenderer, PressAndRelease)
{
    QImage img(300, 40, QImage::Format_ARGB32);
    QPainter p(&img);
    Strip s;
    std::vector<int> clicks;
    s.onClick = [&](int id) { clicks.push_back(id); };
    s.AddButton(item(1, "abc"));          // [8, 70)
    s.AddButton(item(2, "abc"));          // [78, 140)
    s.AddButton(item(0, "abc"));          // [148, 210): id 0
    s.AddButton(item(4, "t", Item::Toggle));
    s.Draw(&p, {0, 0, 300, 40});
    const QPoint b1(20, 20), b2(90, 20), b0(160, 20), none(5, 20);

    EXPECT_TRUE(s.OnLButtonDown(b1));
    EXPECT_TRUE(s.OnLButtonUp(b1));
    EXPECT_EQ(clicks, std::vector<int>{1});

    // Released over another button or over empty space: press cleared, no call.
    s.OnLButtonDown(b1);
    EXPECT_TRUE(s.OnLButtonUp(b2));
    s.OnLButtonDown(b1);
    EXPECT_TRUE(s.OnLButtonUp(none));
    // Disabled while pressed.
    s.OnLButtonDown(b1);
    s.items[0].enabled = false;
    EXPECT_TRUE(s.OnLButtonUp(b1));
    EXPECT_FALSE(s.items[0].pressed);
    EXPECT_EQ(clicks, std::vector<int>{1});
    s.items[0].enabled = true;

    // Id 0 never hovers, presses or calls back.
    EXPECT_FALSE(s.OnMouseMove(b0));
    EXPECT_FALSE(s.OnLButtonDown(b0));
    EXPECT_FALSE(s.OnLButtonUp(b0));
    EXPECT_TRUE(s.OnMouseMove(b2));
    EXPECT_TRUE(s.items[1].hovered);

    // A toggle flips on release.
    const QPoint tg(s.items[3].rect.left + 2, 20);
    s.OnLButtonDown(tg);
    s.OnLButtonUp(tg);
    EXPECT_TRUE(s.items[3].checked);
    EXPECT_EQ(clicks, (std::vector<int>{1, 4}));

    // An empty strip leaves no hit area.
    s.Draw(&p, {10, 0, 10, 40});
    EXPECT_FALSE(s.OnLButtonDown(b1));
}

TEST(ButtonRenderer, GroupHeaderTogglesMembers)
{
    QImage img(400, 40, QImage::Format_ARGB32);
    QPainter p(&img);
    Strip s;
    s.AddButton(item(7, "grp", Item::GroupHeader));
    for (int id : {8, 9}) {
        Item m = item(id, "m");
        m.visible = false;
        s.AddButton(m);
    }
    s.AddButton(item(0, "end", Item::Label));
    s.AddButton(item(10, "after"));
    s.Draw(&p, {0, 0, 400, 40});
    const QPoint hp(s.items[0].rect.left + 3, 20);
    s.OnLButtonDown(hp);
    s.OnLButtonUp(hp);
    EXPECT_TRUE(s.items[1].visible);
    EXPECT_TRUE(s.items[2].visible);
    EXPECT_TRUE(s.items[4].visible);
    s.OnLButtonDown(hp);
    s.OnLButtonUp(hp);
    EXPECT_FALSE(s.items[1].visible);
    EXPECT_TRUE(s.items[4].visible); // after the label: not a member
}

TEST(ButtonRenderer, SpinnerStepsAtMostEvery16ms)
{
    Strip s;
    EXPECT_FALSE(s.OnTimer(100u)); // no spinner
    s.AddButton(item(5, "busy", Item::Spinner));
    s.lastSpinTick = 1000;
    EXPECT_FALSE(s.OnTimer(1010u));
    EXPECT_TRUE(s.OnTimer(1060u));
    EXPECT_NEAR(s.spinAngle, 7.776f, 0.001f);
    s.spinAngle = 355.0f;
    EXPECT_TRUE(s.OnTimer(1160u));
    EXPECT_NEAR(s.spinAngle, 355.0f + 12.96f - 360.0f, 0.01f);
}

TEST(ButtonRenderer, SpinnerDrawsAtItsButtonThroughAnOffsetBuffer)
{
    // A host buffering only part of its window: the painter it hands over is
    // translated, and the spinner's centre square must still land on the button.
    Strip s;
    s.background = 0xFFFFFF;
    s.AddButton(item(5, "busy", Item::Spinner));
    QImage target(400, 120, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        CMemDC2 dc(&p, QRect(50, 30, 300, 60));
        s.Draw(dc.painter(), WRect{50, 30, 350, 90});
    }
    const WRect r = s.items[0].rect;
    const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(target.pixel(centre) & 0xFFFFFF, 0u) << centre.x() << "," << centre.y();
}

TEST(ButtonRendererWnd, ClickCallsBackWithId)
{
    ButtonRendererWnd w;
    w.resize(300, 40);
    w.renderer().measure = [](const QString& s) { return int(s.size()) * 10; };
    std::vector<int> clicks;
    w.SetClickHandler([&](int id) { clicks.push_back(id); });
    w.AddButton(item(42, "ok"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.repaint();
    const WRect r = w.renderer().items[0].rect;
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, 20));
    EXPECT_EQ(clicks, std::vector<int>{42});
    w.SetItemEnabled(42, false);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, 20));
    EXPECT_EQ(clicks, std::vector<int>{42});
}
