// Words bound for an 8-bit list: which cannot be stored, and what the writer
// is told before anything is.
#include <gtest/gtest.h>

#include "platform/StorableWords.h"
#include "platform/UiHooks.h"
#include "support/TestSupport.h"

TEST(StorableWords, NamesEachWordTheCodePageCannotHoldOnceAsTyped)
{
    // The third row covers the splitting: commas and line ends separate words, and the spaces
    // around them are dropped. The repeated Greek word is named once, the gap between the last
    // comma and the line end is no word, and the euro sign is held.
    const struct { QString text; QStringList refused; } cases[] = {
        {QStringLiteral("café, naïve\r\nsmörgåsbord"), {}},   // Western European letters are held
        {QStringLiteral("truth, ἀλήθεια"), {QStringLiteral("ἀλήθεια")}},
        {QStringLiteral(" ἀλήθεια ,ἀλήθεια\nМосква,\r\n€"), {QStringLiteral("ἀλήθεια"), QStringLiteral("Москва")}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tw::unstorableWords(c.text), c.refused) << c.text.toStdString();
}

TEST(StorableWords, TheWriterIsToldWhichWordsAndOnlyWhenThereAreAny)
{
    {
        // This recorder's block ends before the next one starts, so the count of one below covers
        // the refused words alone.
        twtest::MessageBoxRecorder none;
        EXPECT_TRUE(tw::wordsCanBeStored(nullptr, QStringLiteral("brave, café")));
        EXPECT_TRUE(none.requests().empty());
    }
    twtest::MessageBoxRecorder told;
    EXPECT_FALSE(tw::wordsCanBeStored(nullptr, QStringLiteral("brave, ἀλήθεια, Москва")));
    ASSERT_EQ(told.requests().size(), 1u);
    const QString text = told.lastText();
    // The refused words stand one to a line, in the order they were typed.
    EXPECT_TRUE(text.contains(QStringLiteral("ἀλήθεια\nМосква"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("brave")));
    EXPECT_TRUE(text.contains(QStringLiteral("nothing has been stored")));
}
