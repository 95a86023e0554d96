/*
 * Tests the force-directed word graph from its physics up to its painted pictures. Words become
 * nodes after a root at index 0, layout steps move them, and the geometry pass turns positions
 * into label rectangles on a canvas larger than the widget by the supersample factor. Tests either
 * start the timed layout and wait for its end, or call steps and geometry directly when they need
 * a fixed state. Clicks post a node's index and record its key, and the last test compares
 * pictures from two threads.
 */
#include <gtest/gtest.h>

#include <random>

#include <QSignalSpy>
#include <QTest>

#include "imaging/ImageCollection.h"
#include "controls/WordGraph.h"
#include "WaitUntil.h"

using namespace tw;

namespace {
// The lambda holds the generator by shared pointer, so copies of the source advance one sequence
// instead of each restarting it. Results lie in 0..32767, and since the standard fixes the output
// of mt19937, a seed gives the same numbers on each platform.
RandomSource seeded(unsigned seed)
{
    auto gen = std::make_shared<std::mt19937>(seed);
    return [gen] { return int((*gen)() % 32768u); };
}

// Gives each test a fresh graph with a fixed size and seed; the 1 ms step interval keeps the timed
// layouts short.
struct Graph : ::testing::Test {
    CFroceDirectedGraph g;
    void SetUp() override
    {
        g.random = seeded(7);
        g.stepIntervalMs = 1;
        g.resize(400, 300);
    }
    // Label rectangles are in canvas pixels, so the centre is divided by the supersample factor to
    // get the widget point that mouse events need. With a factor of 2, canvas x 300 becomes 150.
    QPoint centreOf(int i) const
    {
        const QRect r = g.m_nodes[size_t(i)].labelRect.toQRect();
        return QPoint(int(r.center().x() / g.m_dSupersample), int(r.center().y() / g.m_dSupersample));
    }
};
} // namespace

TEST_F(Graph, StarOfTwentyWordsLaysOutPaintsAndClicks)
{
    g.AddRootNode("centre", 0xFFFFFF, 1);
    for (int i = 0; i < 20; ++i)
        g.AddNode(QString("word%1").arg(i), 0xC2DFFF, 100 + i);
    ASSERT_EQ(g.m_nodes.size(), 21u);
    g.StartLayout();
    // 21 nodes give a limit of 100 steps. The counter ends at 101 because the run stops once it
    // has passed the limit.
    EXPECT_EQ(g.m_nStepLimit, 100);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    TW_WAIT_TRUE(!g.isLayoutRunning());
    EXPECT_EQ(g.m_nStep, 101);
    // However the forces push, each word ends at its own link length from the origin, so what the
    // layout settles is its direction.
    for (size_t i = 1; i < g.m_nodes.size(); ++i)
        EXPECT_NEAR(std::hypot(g.m_nodes[i].x, g.m_nodes[i].y), g.m_nodes[i].linkLength, 1e-9);

    const QImage shot = g.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The border check works in canvas pixels: each label but the root's must stay 2 away from the
    // edges.
    const QSize canvas(int(400 * g.m_dSupersample), int(300 * g.m_dSupersample));
    for (size_t i = 1; i < g.m_nodes.size(); ++i) {
        const WRect r = g.m_nodes[i].labelRect;
        EXPECT_GE(r.left, 2);
        EXPECT_GE(r.top, 2);
        EXPECT_LE(r.right, canvas.width() - 2);
        EXPECT_LE(r.bottom, canvas.height() - 2);
    }

    // The node with the highest index under the point wins; a click posts its index.
    int target = -1;
    for (int i = 20; i >= 1 && target < 0; --i) {
        bool covered = false;
        // The factor turns the widget point back into canvas pixels, the unit of the label
        // rectangles.
        for (int j = i + 1; j <= 20; ++j)
            covered |= g.m_nodes[size_t(j)].labelRect.contains(centreOf(i) * g.m_dSupersample);
        if (!covered) target = i;
    }
    ASSERT_GT(target, 0);
    QSignalSpy spy(&g, &NotifyingWidget::notify);
    QTest::mouseClick(&g, Qt::LeftButton, {}, centreOf(target));
    ASSERT_TRUE(controls_test::waitForSignal(spy));
    EXPECT_EQ(spy.at(0).at(0).toInt(), target);
    // The root takes index 0, so words and ids lag the index by one: node 20 carries word19 and id
    // 119.
    EXPECT_EQ(g.m_strClickedKey, QString("word%1").arg(target - 1));
    EXPECT_EQ(g.m_nClickedId, 100 + target - 1);

    // Pressing the root posts nothing.
    QTest::mouseClick(&g, Qt::LeftButton, {}, centreOf(0));
    controls_test::handlePending();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(Graph, HistoryAndBackNode)
{
    g.AddRootNode("one", 0xFFFFFF, 1);
    g.AddRootNode("one", 0xFFFFFF, 1);
    // Adding the same root again does not lengthen the history, and with one word in it there is
    // nothing to go back to, so AddBackNode() returns an empty string.
    EXPECT_EQ(g.m_history, QStringList{"one"});
    EXPECT_EQ(g.AddBackNode(), "");
    // Clear() drops the nodes but not the history, which still holds "one" for the back node
    // below.
    g.Clear();
    g.AddRootNode("two", 0xFFFFFF, 2);
    g.AddNodeIfNew("two", 0xC2DFFF, 5); // the root is not compared
    g.AddNodeIfNew("two", 0xC2DFFF, 6); // now it is there
    g.AddNodeIfNew("", 0xC2DFFF, 7);
    // The root and one word: the repeated and the empty one were refused.
    EXPECT_EQ(g.m_nodes.size(), 2u);
    EXPECT_EQ(g.AddBackNode(), "one");
    EXPECT_EQ(g.m_nodes.back().kind, 2);
    EXPECT_EQ(g.m_nodes.back().id, 1);
    EXPECT_EQ(g.GetHistoryText(), "one two ");
    EXPECT_EQ(g.GetPreviousWord(), "one");

    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // No layout was started, so the label rectangles are computed here before centreOf() reads
    // them.
    g.computeGeometry(g.size());
    QSignalSpy spy(&g, &NotifyingWidget::notify);
    QTest::mouseClick(&g, Qt::LeftButton, {}, centreOf(2));
    ASSERT_TRUE(controls_test::waitForSignal(spy));
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    // Going back removes both the current word and the one returned to, so adding "one" as root
    // again would enter it just once.
    EXPECT_TRUE(g.m_history.isEmpty()); // lost its last two entries
    EXPECT_EQ(g.m_strClickedKey, "one");
}

TEST_F(Graph, PhysicsAndStepLimits)
{
    g.AddRootNode("r", 0, 0);
    // These nodes are pushed in directly to control their positions. Both sit on the same spot,
    // where their distance gives no direction to push in, so the pair is split along x: the
    // earlier node goes left and the later one right.
    Node a, b;
    a.x = b.x = 0.5;
    g.m_nodes.push_back(a);
    g.m_nodes.push_back(b);
    g.repulsionStep();
    // The coincident pair gets 20 each along x; the root adds 0.002 / 0.5 to each.
    EXPECT_NEAR(g.m_nodes[1].forceX, -20.0 + 0.004, 1e-9);
    EXPECT_NEAR(g.m_nodes[2].forceX, 20.0 + 0.004, 1e-9);
    EXPECT_NEAR(g.m_nodes[1].forceY, 0.0, 1e-12);

    g.Clear();
    g.AddRootNode("r", 0, 0);
    for (int i = 0; i < 39; ++i)
        g.AddNode(QString::number(i), 0xC2DFFF, i);
    g.StartLayout();
    // 40 nodes, counting the root, raise the limit to 120.
    EXPECT_EQ(g.m_nStepLimit, 120);
    TW_WAIT_TRUE(!g.isLayoutRunning());
    EXPECT_EQ(g.m_nStep, 121);
}

TEST(WordGraph, TaggedWordsAndPictures)
{
    struct Case { const char* given; const char* key; const char* text; int image; };
    // A leading tag in angle brackets becomes the trimmed key, and what follows it the text.
    // Without a closing bracket the whole string serves as both. An image number that is missing
    // or not numeric counts as 0.
    const Case cases[] = {
        {"<#IMG:3>apple", "#IMG:3", "apple", 3}, {"< #IMG:0 >pear", "#IMG:0", "pear", 0},
        {"<#IMG:>fig", "#IMG:", "fig", 0}, {"<#IMG:ab>kiwi", "#IMG:ab", "kiwi", 0}, {"plain", "plain", "plain", 0},
        {"<open", "<open", "<open", 0},
    };
    for (const auto& c : cases) {
        QString key, text;
        CFroceDirectedGraph::splitTagged(c.given, key, text);
        EXPECT_EQ(key, c.key) << c.given;
        EXPECT_EQ(text, c.text) << c.given;
        EXPECT_EQ(CFroceDirectedGraph::imageNumber(key), c.image) << c.given;
    }

    // Declared before the graph, which holds a bare pointer to it, so the collection is destroyed
    // later.
    CImageCollection images;
    CISImageEx pic;
    QImage red(20, 10, QImage::Format_RGB888);
    red.fill(Qt::red);
    ASSERT_EQ(pic.FromQImage(red), 0);
    images.AddImage(pic); // id 1
    images.AddImage(pic); // id 2
    CFroceDirectedGraph g;
    g.resize(300, 200);
    g.m_pImages = &images;
    g.AddRootNode("root", 0xFFFFFF, 0);
    g.AddNode("<#IMG:2>apple", 0xC2DFFF, 0);
    g.AddNode("<#IMG:9>pear", 0xC2DFFF, 0);
    g.computeGeometry(g.size());
    // Picture ids start at 1 and the stored index at 0, so id 2 gives 1; id 9 has no picture and
    // gives -1.
    EXPECT_EQ(g.m_nodes[1].imageIndex, 1);
    EXPECT_EQ(g.m_nodes[2].imageIndex, -1);
    EXPECT_FALSE(g.grab().toImage().isNull());
}

TEST(WordGraph, SizesFollowTheUiScale)
{
    CFroceDirectedGraph g;
    g.applySizes(12, 151);
    EXPECT_EQ(g.m_dSupersample, 2.0);
    // 13 * 2 = 26, times 1.51 is 39.26, cut to 39. The label gap goes the same way: 36 * 1.51 =
    // 54.36, cut to 54.
    EXPECT_EQ(g.m_nFontHeight, int(int(13 * 2.0) * 1.51));
    EXPECT_EQ(g.m_nLabelGap, int(int(18 * 2.0) * 1.51));
    CFroceDirectedGraph h;
    const int before = h.m_nFontHeight;
    h.applySizes(12, 100);
    // A scale of 100 reproduces the font height a new graph starts with.
    EXPECT_EQ(h.m_nFontHeight, before);
    EXPECT_EQ(h.m_dSupersample, 4.0);

    // An empty graph paints white.
    h.resize(50, 40);
    EXPECT_EQ(h.grab().toImage().pixelColor(25, 20), QColor(Qt::white));
}

// The animation's pictures come from a worker; each one is the picture the
// window thread draws itself for the same graph, words, pictures, hovered and
// pressed node alike.
TEST(WordGraph, WorkerPicturesMatchThePaint)
{
    CImageCollection images;
    CISImageEx pic;
    QImage strip(40, 24, QImage::Format_RGB888);
    strip.fill(Qt::darkCyan);
    ASSERT_EQ(pic.FromQImage(strip), 0);
    images.AddImage(pic);   // id 1
    CFroceDirectedGraph g;
    g.random = seeded(11);
    g.resize(520, 380);
    g.m_pImages = &images;
    g.AddRootNode("lantern", 0xFFFFFF, 0);
    // A picture, a text long enough to wrap and other node kinds are mixed in so that the
    // comparison covers different ways of drawing.
    for (const char* w : {"lamp", "light", "torch", "<#IMG:1>beacon", "glow", "a rather long word to wrap", "flare"})
        g.AddNode(w, 0xC2DFFF, 0);
    g.AddShadedNode("shade", 0x80C0FF, 0);
    g.AddSecondaryNode("second");
    g.AddBackNode();
    // Steps are made by hand, so no running layout changes the graph between the two pictures
    // compared below.
    for (int i = 0; i < 60; ++i) {
        g.step();
        g.computeGeometry(g.size());
    }
    // -1 stands for no node; the others are node indexes.
    const struct { int hover, pressed; } states[] = {{-1, -1}, {2, -1}, {-1, 3}};
    for (const auto& s : states) {
        g.m_nHover = s.hover;
        g.m_nPressed = s.pressed;
        const QImage drawn = g.grab().toImage();   // no picture asked for: the window thread draws
        g.requestFrame();
        // Once the worker's picture is shown, grab() delivers that one, and it must equal the
        // earlier one pixel for pixel.
        TW_WAIT_TRUE(g.frameShown());
        EXPECT_EQ(g.grab().toImage(), drawn) << "hover " << s.hover << " pressed " << s.pressed;
        g.step();   // a step made through the graph's calls is drawn by the window again
        EXPECT_FALSE(g.frameShown());
    }
}
