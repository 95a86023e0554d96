// The running word count over a plain string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/RunningWordCount.h"

namespace {

struct StringSource : RunningWordCount::Source {
    std::string text;
    int reads = 0;
    int Length() override { return int(text.size()); }
    void ReadRange(int from, int to, char* out) override
    {
        ++reads;
        std::memcpy(out, text.data() + from, size_t(to - from));
    }
};

// Steps until the count completes; returns the number of steps.
int runToEnd(RunningWordCount& count, StringSource& source)
{
    bool changed = false;
    int steps = 1;
    while (count.Step(source, &changed))
        ++steps;
    return steps;
}

} // namespace

TEST(RunningWordCount, CountsWordsBetweenBlanks)
{
    const struct { const char* text; unsigned words; } cases[] = {
        {"", 0}, {"one", 1}, {"  one two\tthree\r\nfour ", 4}, {"caf\xC3\xA9, d\xC3\xA9j\xC3\xA0-vu!", 2},
        {"\n\n\n", 0}, {"a.b,c", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunningWordCount::CountWords(c.text, int(std::strlen(c.text))), c.words) << c.text;
}

TEST(RunningWordCount, ShortTextIsExactAndAChunkBoundaryCountsTwice)
{
    StringSource source;
    RunningWordCount count;
    // 16377 bytes: one chunk, exact.
    source.text = std::string(16371, 'x') + " ab cd";
    ASSERT_EQ(source.text.size(), size_t(RunningWordCount::kChunk));
    EXPECT_EQ(runToEnd(count, source), 1);
    EXPECT_EQ(count.m_Words, 3u);
    EXPECT_EQ(count.m_CountDone, 1);

    // One byte more and the word across the boundary counts in both chunks.
    source.text += "e";
    count.Restart(0);
    EXPECT_EQ(runToEnd(count, source), 2);
    EXPECT_EQ(count.m_Words, 4u);
}

TEST(RunningWordCount, CompletesOverStepsWhileTheTextChanges)
{
    StringSource source;
    std::string chunkOfWords;
    while (chunkOfWords.size() < size_t(RunningWordCount::kChunk))
        chunkOfWords += "word ";
    chunkOfWords.resize(size_t(RunningWordCount::kChunk));   // ends with a space: no word is cut
    source.text = chunkOfWords + chunkOfWords + "tail";
    RunningWordCount count;
    count.Restart(7);   // the count of the side file shows meanwhile
    bool changed = false;

    EXPECT_TRUE(count.Step(source, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(count.m_Words, 7u);
    // Typing at the end between two ticks: the count goes on from where it was.
    source.text += " more";
    EXPECT_TRUE(count.Step(source, &changed));
    EXPECT_EQ(count.m_Words, 7u);
    EXPECT_FALSE(count.Step(source, &changed));
    EXPECT_TRUE(changed);
    const unsigned perChunk = RunningWordCount::CountWords(chunkOfWords.data(), int(chunkOfWords.size()));
    EXPECT_EQ(count.m_Words, 2 * perChunk + 2);
    EXPECT_EQ(count.m_CountDone, 1);
    EXPECT_EQ(count.m_CountPos, 0);

    // The next count runs from the start; the first step that does not reach
    // the end reports that the count is no longer complete.
    EXPECT_TRUE(count.Step(source, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(count.m_CountDone, 0);
    EXPECT_EQ(count.m_Words, 2 * perChunk + 2);

    // An emptied text completes at once with no words.
    source.text.clear();
    EXPECT_FALSE(count.Step(source, &changed));
    EXPECT_EQ(count.m_Words, 0u);
    EXPECT_EQ(count.m_CountDone, 1);
}
