#include <gtest/gtest.h>

#include <QFileInfo>

#include "assistants/Corpus.h"
#include "language/PosLexicon.h"
#include "support/TestSupport.h"

// The assistant that ships with the program, when the build made it.
TEST(ShippedAssistant, LoadsAndAnswers)
{
    const QString path = twtest::programDir() + QStringLiteral("/Assistants/Ilsa Morrow.ast");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no shipped assistant in this build";
    CCorpus corpus;
    ASSERT_EQ(corpus.LoadFile(path), 1);
    EXPECT_EQ(corpus.m_strName, QStringLiteral("Ilsa Morrow"));
    EXPECT_GT(corpus.GetSentenceCount(), 30000);
    EXPECT_GT(corpus.GetIndexCount(), 500000);
    EXPECT_FALSE(corpus.m_Preview.empty());
    // Commas are tagged as commas, so sentences rebuild with them in place.
    bool comma = false;
    auto hasComma = [&](int i) {
        const SentenceView s = corpus.ViewAt(i);
        for (int k = 0; k < s.GetCount(); ++k)
            comma = comma || (s.Token(k).text == "," && s.Token(k).tags[0] == 47);
    };
    hasComma(100);
    for (int i = 0; i < 200 && !comma; ++i)
        hasComma(i);
    EXPECT_TRUE(comma);
    EXPECT_EQ(corpus.FindSuggestions("letter", "she wrote a letter", nullptr), 1);
    EXPECT_FALSE(corpus.m_MatchList.m_matches.empty());
    EXPECT_FALSE(corpus.PredictPhrase("she", "was", nullptr, 2, 1, 0).empty());
    EXPECT_EQ(corpus.ContainsWord("Elizabeth"), 1);
}
