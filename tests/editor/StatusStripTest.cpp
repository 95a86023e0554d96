// The status strip's texts and the view's strips, without a window.
#include <gtest/gtest.h>

#include "editor/StatusStrip.h"

TEST(StatusStrip, StatisticsTexts)
{
    struct Case {
        int chars;
        unsigned words;
        bool done;
        const char* text;
        int documentCount;
    };
    const Case cases[] = {
        // The empty text completes at once.
        {0, 0, true, "Words 0    Characters 0    Pages 0    TTR ~", 0},
        {5750, 1000, true, "Words 1000    Characters 5750    Pages 4    TTR 4min    1.5k tokens", 1000},
        // Before the first count completes: the estimate (17391 words cut to 17300).
        {100000, 0, false, "Words ~17k 25k   Characters 100000    Pages 59    TTR ~1h 9min", 17391},
        // A short estimate shows the figures themselves.
        {575, 0, false, "Words ~100 148   Characters 575    Pages 1    TTR ~0h 0min", 100},
        // Between 40 and 90 seconds, and over an hour.
        {1000, 200, true, "Words 200    Characters 1000    Pages 1    TTR <1min    0.3k tokens", 200},
        {100000, 17000, true,
         "Words 17000    Characters 100000    Pages 59    TTR 1h 8min    25.7k tokens", 17000},
        // A side file's count shows before the running count completes ...
        {5750, 1000, false, "Words 1000    Characters 5750    Pages 4    TTR 4min    1.5k tokens", 1000},
        // ... unless its ten-thousands are more than 5 away from the estimate.
        {1000000, 10, false, "Words ~173k 256k   Characters 1000000    Pages 589    TTR ~11h 35min", 173913},
    };
    for (const Case& c : cases) {
        StatusValues v;
        v.chars = c.chars;
        v.words = c.words;
        v.countDone = c.done;
        int stored = -1;
        EXPECT_EQ(FormatStatusStatistics(v, &stored).toStdString(), c.text) << c.chars << "/" << c.words;
        EXPECT_EQ(stored, c.documentCount) << c.text;
    }
}

TEST(StatusStrip, CaretText)
{
    StatusValues v;
    EXPECT_EQ(FormatCaretPosition(v), QStringLiteral("Br 0   Ch 1 "));
    v.caretLine = 12;
    v.caretColumn = 40;
    EXPECT_EQ(FormatCaretPosition(v), QStringLiteral("Br 12   Ch 40 "));
}

TEST(StatusStrip, MetricsAndLayoutFollowTheMenuFont)
{
    // A 12-pixel menu font: status 15, title font 15, title row 25, tag row 23.
    const StripMetrics m = ComputeStripMetrics(-12);
    EXPECT_EQ(m.statusHeight, 15);
    EXPECT_EQ(m.titleFontHeight, 15);
    EXPECT_EQ(m.titleRowHeight, 25);
    EXPECT_EQ(m.tagRowHeight, 23);
    EXPECT_EQ(m.TopBarHeight(), 25 + 3 + 27);

    // Small fonts keep the minimum heights.
    const StripMetrics small = ComputeStripMetrics(6);
    EXPECT_EQ(small.statusHeight, 10);
    EXPECT_EQ(small.TopBarHeight(), 18 + 2 + 22);

    const ManuscriptLayout l = LayoutManuscriptView(800, 600, m);
    EXPECT_EQ(l.topBar, QRect(0, 0, 800, 56));
    EXPECT_EQ(l.editor, QRect(0, 55, 800, 600 - 15 - 55));   // over the bar's last pixel row
    EXPECT_EQ(l.status, QRect(0, 585, 800, 15));
}

// The statistics stay centred while that keeps them clear of the caret text
// at the right end; on a narrow strip they take the room left of it.
TEST(StatusStrip, StatisticsGiveWayToTheCaretText)
{
    const QRect strip(0, 100, 600, 20);   // gap before the caret text: 10
    const struct {
        int statistics, caret;
        QRect rect;
    } cases[] = {
        {300, 80, QRect(150, 100, 300, 20)},   // centred, clear of the caret text
        {400, 90, QRect(100, 100, 400, 20)},   // centred, ends right at the gap
        {400, 91, QRect(0, 100, 499, 20)},     // would touch it: the room left of it
        {700, 80, QRect(0, 100, 510, 20)},     // wider than the strip
        {300, 0, QRect(150, 100, 300, 20)},    // no caret text
        {100, 650, QRect(0, 100, 0, 20)},      // no room at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatisticsRect(strip, c.statistics, c.caret), c.rect) << c.statistics << " " << c.caret;
}
