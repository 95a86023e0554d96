#include <gtest/gtest.h>

#include "AssistantTestUtil.h"

using namespace asttest;

TEST(Prediction, StartsASentenceFromARandomSentence)
{
    const struct {
        const char* text;
        int chunks;
        std::string phrase;
        std::string pending;
    } cases[] = {
        {"would you like tea", 3, "Would you like tea?", "."},   // a question that reaches its end
        {"the cat sat", 3, "The cat sat!", "."},                 // any other sentence that reaches its end
        {"would you like some more tea", 2, "Would you like", "?"},
        {"he is, I think, tall and thin", 1, "He is ,", "."},
    };
    for (const auto& c : cases) {
        CCorpus corpus;
        parse(corpus, c.text);
        seedRandom(3);
        for (const auto& [previous, last] : std::vector<std::pair<std::string, std::string>>{{"", ""}, {"it", "."}}) {
            EXPECT_EQ(corpus.PredictPhrase(previous, last, nullptr, c.chunks, 1, 0), c.phrase) << c.text;
            EXPECT_EQ(corpus.m_PendingEndMark, c.pending) << c.text;
        }
    }
    CCorpus empty;
    EXPECT_EQ(empty.PredictPhrase("", "", nullptr, 2, 1, 0), "");
}

TEST(Prediction, ContinuesWithTheMostFrequentPhrase)
{
    CCorpus corpus;
    parse(corpus,
          "I saw the sea. We saw the sea. They saw the sea. You saw a ship. He saw a ship. Then she saw stars.");
    seedRandom(5);
    // Without randomising: the phrase after the same previous word comes first.
    EXPECT_EQ(corpus.PredictPhrase("she", "saw", nullptr, 1, 0, 0), "stars.");
    EXPECT_EQ(corpus.PredictPhrase("nobody", "saw", nullptr, 1, 0, 0), "the sea.");
    EXPECT_EQ(corpus.m_nNextCandidate, 1);
    // "Back and Try Again" walks the list and wraps after its last entry.
    EXPECT_EQ(corpus.PredictPhrase("nobody", "saw", nullptr, 1, 0, 1), "a ship.");
    EXPECT_EQ(corpus.PredictPhrase("nobody", "saw", nullptr, 1, 0, 1), "stars.");
    EXPECT_EQ(corpus.PredictPhrase("nobody", "saw", nullptr, 1, 0, 1), "the sea.");
    // A word at its sentence's end has nothing after it.
    EXPECT_EQ(corpus.PredictPhrase("the", "stars", nullptr, 1, 0, 0), ".");
}

TEST(Prediction, FallsBackToSynonymsThePreviousWordOrAComma)
{
    CCorpus corpus;
    parse(corpus, "The cat purred softly.");
    Thesaurus thesaurus;
    thesaurus.add("feline", 21, "kitty, cat, lion");
    seedRandom(9);
    EXPECT_EQ(corpus.PredictPhrase("the", "feline", &thesaurus, 2, 0, 0), "purred softly.");
    EXPECT_EQ(corpus.PredictPhrase("cat", "meowed", nullptr, 1, 0, 0), "purred");
    const std::string fallback = corpus.PredictPhrase("dog", "barked", nullptr, 2, 1, 0);
    EXPECT_EQ(fallback, ", The cat purred softly.");
    EXPECT_EQ(corpus.m_nNextCandidate, 0);
}

TEST(Prediction, EndsPhrasesCleanly)
{
    CCorpus corpus;
    parse(corpus, "It was cold, \n\nand dark and wet.");
    // A continuation whose last token is a comma ends with "." and not ",.".
    EXPECT_EQ(corpus.PredictPhrase("it", "was", nullptr, 3, 0, 0), "cold .");
    // Short words make one chunk of up to three tokens, four when the third is "and".
    EXPECT_EQ(corpus.SentenceAt(1)->ExtractPhrase(0, 1, "."), "and dark");
    const struct {
        std::vector<const char*> words;
        int chunks;
        std::string phrase;
    } cases[] = {
        {{"we", "sat", "by", "an", "old", "oak"}, 1, "we sat by"},
        {{"we", "sat", "by", "an", "old", "oak"}, 2, "we sat by an old oak."},
        {{"we", "sat", "and", "ate", "it", "all"}, 1, "we sat and ate"},
        {{"so", "it", "is"}, 5, "so it is."},
        {{",", "yes", "sir"}, 1, "yes sir."},   // leading commas go
        {{"we", "sat"}, 0, ""},
    };
    for (const auto& c : cases) {
        CCorpusSentence s;
        for (const char* w : c.words)
            s.m_Tokens.push_back({w, {}, 0});
        EXPECT_EQ(s.ExtractPhrase(0, c.chunks, "."), c.phrase) << c.words[0];
    }
}

TEST(Prediction, RandomChoiceFavoursTheFront)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k <= i; ++k)
            text += "He said word" + std::to_string(i) + " now.\n\n";
    CCorpus corpus;
    parse(corpus, text);
    seedRandom(21);
    int front = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string p = corpus.PredictPhrase("he", "said", nullptr, 1, 1, 0);
        const int n = std::stoi(p.substr(4));
        EXPECT_GE(n, 10) << p;            // one of the 20 most frequent
        front += n >= 25;
    }
    EXPECT_GT(front, 70);
}

TEST(Prediction, CountsAndPicksCorpusSynonyms)
{
    CCorpus corpus;
    parse(corpus, "A boat. A boat. A ship. The vessel.");
    Thesaurus thesaurus;
    thesaurus.add("craft", 21, "vessel, ship, boat").add("craft", 37, "make, ship");
    EXPECT_EQ(corpus.CountWord("Boat"), 2);
    EXPECT_EQ(corpus.CountWord("a"), 0);
    EXPECT_EQ(corpus.PickCorpusSynonym("craft", 21, &thesaurus), "boat");
    EXPECT_EQ(corpus.PickCorpusSynonym("craft", 37, &thesaurus), "ship");
    EXPECT_EQ(corpus.PickCorpusSynonym("craft", 0, &thesaurus), "boat");
    EXPECT_EQ(corpus.PickCorpusSynonym("none", 0, &thesaurus), "");
}
