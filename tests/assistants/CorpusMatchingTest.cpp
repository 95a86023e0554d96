#include <gtest/gtest.h>

#include "AssistantTestUtil.h"

using namespace asttest;

namespace {

struct Match {
    std::string sentence;
    int token;
    int score;
    friend bool operator==(const Match&, const Match&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Match& m)
    {
        return os << "{" << m.sentence << ", " << m.token << ", " << m.score << "}";
    }
};

std::vector<Match> matches(CCorpus& corpus)
{
    std::lock_guard g(corpus.m_MatchList.m_lock);
    std::vector<Match> out;
    for (const CorpusMatch& m : corpus.m_MatchList.m_matches)
        out.push_back({m.sentence->RebuildText(), m.tokenIndex, m.score});
    return out;
}

std::vector<int> scores(CCorpus& corpus)
{
    std::vector<int> out;
    for (const Match& m : matches(corpus))
        out.push_back(m.score);
    return out;
}

class Matching : public ::testing::Test {
protected:
    void SetUp() override
    {
        seedRandom(11);
        lexicon.add("fox", {21}).add("walk", {37}).add("walked", {38, 40}).add("walking", {39})
            .add("jump", {37}).add("jumped", {38, 40}).add("jumping", {39}).add("quick", {16})
            .add("stroll", {37}).add("strolling", {39}).add("london", {22}).add("the", {12});
        parse(corpus,
              "The big red fox ran. A red fox slept. The fox was big. One fox alone.\n\n"
              "Anne walked home. Jumping is fun. They went fast. A speedy boat. He was strolling along.",
              &lexicon);
    }
    Lexicon lexicon;
    CCorpus corpus;
};

} // namespace

TEST_F(Matching, RanksSentencesByTheContextTheyShare)
{
    ASSERT_EQ(corpus.FindSuggestions("fox", "we saw a big red fox", nullptr), 1);
    EXPECT_EQ(matches(corpus), (std::vector<Match>{{" The big red fox ran", 3, 100},
                                                   {" A red fox slept", 2, 50},
                                                   {" The fox was big", 1, 1},
                                                   {" One fox alone", 1, 0}}));
    EXPECT_EQ(corpus.m_LookupWord, "fox");
    EXPECT_EQ(corpus.m_LookupPhrase, "[big red] fox");
    EXPECT_EQ(corpus.m_nMatchedTag, 21);
    EXPECT_EQ(corpus.m_MatchList.m_ready.load(), 1);

    // "the" as the third word back is declined: two words, no two-word tier.
    ASSERT_EQ(corpus.FindSuggestions("fox", "on the red fox", nullptr), 1);
    EXPECT_EQ(scores(corpus), (std::vector<int>{100, 100, 0, 0}));
    EXPECT_EQ(corpus.m_LookupPhrase, "[red] fox");

    // A comma between the word and the one before it: no context at all.
    ASSERT_EQ(corpus.FindSuggestions("fox", "big, fox", nullptr), 1);
    EXPECT_EQ(scores(corpus), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(corpus.m_LookupPhrase, "fox");

    // A phrase typed in the panel: its last word is looked up, lower-cased.
    ASSERT_EQ(corpus.FindSuggestions("Big Red FOX", "", nullptr), 1);
    EXPECT_EQ(corpus.m_LookupWord, "fox");
    EXPECT_EQ(corpus.m_LookupPhrase, "[big red] fox");
    EXPECT_EQ(scores(corpus)[0], 100);
}

TEST_F(Matching, RejectsSingleLettersButIAndA)
{
    ASSERT_EQ(corpus.FindSuggestions("fox", "", nullptr), 1);
    const size_t before = matches(corpus).size();
    EXPECT_EQ(corpus.FindSuggestions("i", "", nullptr), 0);
    EXPECT_EQ(corpus.FindSuggestions("A", "", nullptr), 0);
    EXPECT_EQ(matches(corpus).size(), before);
    EXPECT_EQ(corpus.m_LookupWord, "fox");
    for (const char* w : {"I", "a"}) {
        EXPECT_EQ(corpus.FindSuggestions(w, "", nullptr), 1) << w;
        EXPECT_TRUE(matches(corpus).empty()) << w;
        EXPECT_EQ(corpus.m_MatchList.m_ready.load(), 1);
    }
}

TEST_F(Matching, ProperNounsAndUnknownWordsEndEmpty)
{
    Thesaurus thesaurus;
    thesaurus.add("london", 21, "city, fox");
    EXPECT_EQ(corpus.FindSuggestions("London", "", &thesaurus), 0);
    EXPECT_TRUE(matches(corpus).empty());
    EXPECT_TRUE(corpus.m_MatchList.m_words.IsEmpty());
    EXPECT_EQ(corpus.m_MatchList.m_ready.load(), 1);
    EXPECT_EQ(corpus.FindSuggestions("zebra", "", &thesaurus), 1);
    EXPECT_TRUE(matches(corpus).empty());
}

TEST_F(Matching, ListsASentenceOnceWhenItHoldsTheWordTwice)
{
    CCorpus twice;
    parse(twice, "The fox saw a fox. ");
    ASSERT_EQ(twice.FindSuggestions("fox", "", nullptr), 1);
    EXPECT_EQ(matches(twice).size(), 1u);
}

TEST_F(Matching, TriesWordFormsOfAMissingWord)
{
    // A gerund: its base form, then the base form's past form.
    ASSERT_EQ(corpus.FindSuggestions("walking", "", nullptr), 1);
    ASSERT_EQ(matches(corpus).size(), 1u);
    EXPECT_EQ(matches(corpus)[0].sentence, " Anne walked home");
    // A past tense: its base form, then the base form's "-ing" form.
    ASSERT_EQ(corpus.FindSuggestions("jumped", "", nullptr), 1);
    ASSERT_EQ(matches(corpus).size(), 1u);
    EXPECT_EQ(matches(corpus)[0].sentence, " Jumping is fun");
}

TEST_F(Matching, SuggestsCorpusWordsWhenNothingMatches)
{
    Thesaurus thesaurus;
    thesaurus.add("quick", 16, "fast, rapid, speedy").add("quick", 21, "boat").add("walk", 37, "stroll, march");
    ASSERT_EQ(corpus.FindSuggestions("quick", "", &thesaurus), 1);
    EXPECT_TRUE(matches(corpus).empty());
    EXPECT_EQ(corpus.m_MatchList.m_words.Words(), (std::vector<std::string>{"fast", "speedy"}));

    // Forms of the base form's synonyms: "strolling" for a gerund.
    CCorpus other;
    parse(other, "He was strolling along. ", &lexicon);
    ASSERT_EQ(other.FindSuggestions("walking", "", &thesaurus), 1);
    EXPECT_EQ(other.m_MatchList.m_words.Words(), (std::vector<std::string>{"strolling"}));
}

TEST_F(Matching, ThinsAndCapsContextFreeLookups)
{
    CCorpus big;
    std::string text;
    for (int i = 0; i < 1500; ++i) {
        // Sentences that differ in words (numbers are not tokens).
        const std::string tag{char('a' + i % 26), char('a' + i / 26 % 26), char('a' + i / 676)};
        text += "The ox " + tag + " ran.\n\n";
    }
    parse(big, text);
    ASSERT_EQ(big.FindSuggestions("ox", "", nullptr), 1);
    const size_t n = matches(big).size();
    EXPECT_GT(n, 500u);
    EXPECT_LE(n, 502u);
    // Every occurrence would have given 1500; thinning left some out before the cap.
    ASSERT_EQ(big.FindSuggestions("ox", "the old grey ox", nullptr), 1);
    EXPECT_EQ(matches(big).size(), 500u);   // all in the 0 tier, capped
}
