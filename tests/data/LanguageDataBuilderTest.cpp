#include <gtest/gtest.h>

#include <map>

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

TEST(LanguageDataBuilder, ComparisonForms)
{
    struct { const char* adjective; const char* er; const char* est; } cases[] = {
        {"sweet", "sweeter", "sweetest"}, {"wise", "wiser", "wisest"}, {"happy", "happier", "happiest"},
        {"big", "bigger", "biggest"}, {"pleasant", "pleasanter", "pleasantest"}, {"grey", "greyer", "greyest"},
        {"few", "fewer", "fewest"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(regularComparison(c.adjective), std::make_pair(std::string(c.er), std::string(c.est))) << c.adjective;
}

TEST(LanguageDataBuilder, WordListNamesComparativesAndClosedClassWords)
{
    SourceData src;
    src.tagged["walk"] = {{"VB", 10}};
    src.tagged["dear"] = {{"JJ", 10}};
    src.index[0] = {{"horse", {1}}, {"th", {2}}};       // "th": thorium, WordNet's lower case
    src.index[1] = {{"walk", {3}}};
    src.index[2] = {{"sweet", {4}}, {"dear", {5}}, {"handsome", {6}}, {"famous", {7}}};
    src.closedClass = {{"cannot", {"MD"}}, {"thee", {"PRP"}}, {"walk", {"UH"}}};
    src.wordList = {{"Elinor", "M"},  {"dearer", ""},    {"handsome", "PYTR"}, {"horses", ""},
                    {"walked", ""},   {"sweetest", ""},  {"curricle", ""},     {"unreserve", ""},
                    {"superadd", "DGS"}, {"Walk", ""},   {"hastily", ""},      {"Pyrenees", ""},
                    {"stiff", "SMDNRYPXTG"}, {"phony", "PTGDRSM"}, {"kosher", "DSG"}, {"walk", "SDG"},
                    {"go", "JMRHZG"}};
    LanguageData d = buildLanguageData(src);

    auto tagsOf = [&](const std::string& w) {
        for (const auto& r : d.lexicon)
            if (r.word == w)
                return r.tags;
        return std::vector<std::string>{};
    };
    using Tags = std::vector<std::string>;
    EXPECT_EQ(tagsOf("Elinor"), Tags{"NNP"});
    EXPECT_EQ(tagsOf("sweeter"), Tags{});                  // in no source
    EXPECT_EQ(tagsOf("sweetest"), Tags{"JJS"});             // listed
    EXPECT_EQ(tagsOf("dearer"), Tags{"JJR"});
    EXPECT_EQ(tagsOf("handsomer"), Tags{"JJR"});            // the flags allow -er and -est
    EXPECT_EQ(tagsOf("handsomest"), Tags{"JJS"});
    EXPECT_EQ(tagsOf("famouser"), Tags{});
    EXPECT_EQ(tagsOf("cannot"), Tags{"MD"});
    EXPECT_EQ(tagsOf("thee"), Tags{"PRP"});
    EXPECT_EQ(tagsOf("walk"), Tags{"VB"});                  // a tagged word keeps its tags
    EXPECT_EQ(tagsOf("Walk"), Tags{});                      // known through its lower case
    EXPECT_EQ(tagsOf("curricle"), Tags{"NN"});
    EXPECT_EQ(tagsOf("superadd"), (Tags{"VB", "NN"}));      // takes -ed, -ing and -s
    EXPECT_EQ(tagsOf("unreserve"), Tags{"NN"});
    EXPECT_EQ(tagsOf("hastily"), (Tags{"RB", "JJ"}));
    EXPECT_EQ(tagsOf("Pyrenees"), Tags{"NNP"});
    EXPECT_EQ(tagsOf("horses"), Tags{"NNS"});               // built from WordNet already
    EXPECT_EQ(tagsOf("th"), Tags{});                        // a symbol, not a word
    // The "ed" forms the word list's flags allow are listed, as Hunspell builds them.
    EXPECT_EQ(tagsOf("superadded"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("stiffed"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("phonied"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("koshered"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("walked"), (Tags{"VBD", "VBN"}));      // built from WordNet already, once
    EXPECT_EQ(tagsOf("goed"), Tags{});                      // no flag for it
    EXPECT_EQ(tagsOf("handsomed"), Tags{});
}

TEST(LanguageDataBuilder, DerivedTagsFollowTheBaseWord)
{
    const std::map<std::string, std::vector<std::string>> known = {
        {"grandpapa", {"NN"}}, {"repass", {"VB"}}, {"kind", {"JJ", "NN"}}, {"clergyman", {"NN"}},
        {"Darcy", {"NNP"}}, {"cheerful", {"JJ"}}, {"stop", {"VB", "NN"}},
    };
    auto tagsOf = [&](const std::string& w) -> const std::vector<std::string>* {
        auto it = known.find(w);
        return it == known.end() ? nullptr : &it->second;
    };
    using Tags = std::vector<std::string>;
    const struct { const char* word; const char* flags; Tags tags; } cases[] = {
        {"grandpapas", "", {"NNS"}},
        {"repassed", "", {"VBD", "VBN"}},
        {"repassing", "", {"VBG"}},
        {"stopped", "", {"VBD", "VBN"}},
        {"stops", "", {"NNS", "VBZ"}},
        {"kindest", "", {"JJS"}},
        {"clergymen", "", {"NNS"}},
        {"cheerfully", "", {"RB"}},
        {"Darcys", "", {"NNPS"}},
        {"Norland", "M", {"NNP"}},
        {"unreserve", "", {"NN"}},
        {"conversable", "", {"JJ"}},
        {"gratulation", "", {"NN"}},
        {"recompose", "DSG", {"VB"}},
        {"massy", "RT", {"JJ"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deriveTags(c.word, c.flags, tagsOf), c.tags) << c.word;
}
