#include <gtest/gtest.h>

#include "LanguageDataBuilder.h"

using namespace twdata;

TEST(LanguageDataBuilder, RegularInflections)
{
    struct { const char* base; const char* plural; const char* past; const char* ing; bool dbl; } cases[] = {
        {"walk", "walks", "walked", "walking", false},
        {"stop", "stops", "stopped", "stopping", true},
        {"carry", "carries", "carried", "carrying", false},
        {"bake", "bakes", "baked", "baking", false},
        {"die", "dies", "died", "dying", false},
        {"see", "sees", "seed", "seeing", false},
        {"panic", "panics", "panicked", "panicking", true},
        {"box", "boxes", "boxed", "boxing", false},
        {"play", "plays", "played", "playing", false},
        {"watch", "watches", "watched", "watching", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(regularPlural(c.base), c.plural) << c.base;
        EXPECT_EQ(regularPast(c.base, c.dbl), c.past) << c.base;
        EXPECT_EQ(regularIng(c.base, c.dbl), c.ing) << c.base;
        EXPECT_EQ(endsConsonantVowelConsonant(c.base), c.dbl) << c.base;
    }
}

TEST(LanguageDataBuilder, TagsAntonymsAndAutocorrectFromSmallSources)
{
    SourceData src;
    src.tagged["walk"] = {{"VB", 10}, {"NN", 5}};
    src.tagged["ran"] = {{"VBD", 7}};
    src.tagged["the"] = {{"DT", 1000}, {"JJ", 1}};
    src.tagged[","] = {{"CMM", 100}};
    src.synsets[2][1] = Synset{'a', {"happy"}, {2}, {{0, 3, 0}}};
    src.synsets[2][2] = Synset{'a', {"glad"}, {1}, {}};
    src.synsets[2][3] = Synset{'a', {"unhappy"}, {}, {{0, 1, 0}}};
    src.index[2] = {{"happy", {1}}, {"unhappy", {3}}};
    src.index[1] = {{"run", {9}}, {"walk", {10}}};
    src.synsets[1][9] = Synset{'v', {"run", "sprint"}, {}, {}};
    src.synsets[1][10] = Synset{'v', {"walk", "stroll"}, {}, {}};
    src.exceptions[1] = {{"ran", {"run"}}};
    src.misspellings = {{"teh", "the"}, {"walk", "wake"}, {"hapy", "happy"}, {"zzq", "qqz"}};
    src.uncountable = {};
    src.contractions = {{"don't", {"VBP"}}};
    LanguageData d = buildLanguageData(src);

    auto tagsOf = [&](const std::string& w) {
        for (const auto& r : d.lexicon)
            if (r.word == w)
                return r.tags;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(tagsOf("the"), (std::vector<std::string>{"DT"}));     // rare noise tag dropped
    EXPECT_EQ(tagsOf("walk"), (std::vector<std::string>{"VB", "NN"}));
    EXPECT_EQ(tagsOf("walked"), (std::vector<std::string>{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("don't").front(), "CNT");
    EXPECT_EQ(tagsOf(",").front(), "CMM");

    bool glad = false, antonym = false;
    for (const auto& e : d.thesaurus) {
        if (e.word == "happy" && e.kind == 16 && e.text.find("glad") != std::string::npos)
            glad = true;
        if (e.word == "happy" && e.kind == 101 && e.text == "unhappy")
            antonym = true;
    }
    EXPECT_TRUE(glad);
    EXPECT_TRUE(antonym);
    // Real words are never "corrected"; corrections must be known words.
    EXPECT_EQ(d.autocorrect, (std::vector<std::pair<std::string, std::string>>{{"hapy", "happy"}, {"teh", "the"}}));
    ASSERT_EQ(d.links.size(), 1u);
    EXPECT_EQ(d.links[0].word, "ran");
    EXPECT_EQ(d.links[0].target, "run");
}
