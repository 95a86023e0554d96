// Checks the language files the build ships beside the program, read back
// through the program's own loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "language/Autocorrect.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "language/VerbTable.h"
#include "language/WordStore.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "support/TestSupport.h"

namespace {

QString shipped(const char* name)
{
    return twtest::programDir() + "/Dictionaries/" + name;
}

class ShippedLanguageData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_lexicon = new CPosLexicon(false);
        ASSERT_EQ(s_lexicon->m_VerbTable.Load(shipped("verbs.verb")), 1);
        ASSERT_EQ(s_lexicon->m_Autocorrect.Load(shipped("autocorrect.dcc")), 1);
        ASSERT_EQ(s_lexicon->Load(shipped("lexicon.pos")), 1);
        s_thesaurus = new CDictionary;
        ASSERT_EQ(s_thesaurus->Load(shipped("en_thesaurus.dic")), 1);
    }
    static void TearDownTestSuite()
    {
        delete s_lexicon;
        delete s_thesaurus;
        s_lexicon = nullptr;
        s_thesaurus = nullptr;
    }
    static CPosLexicon* s_lexicon;
    static CDictionary* s_thesaurus;
};

CPosLexicon* ShippedLanguageData::s_lexicon = nullptr;
CDictionary* ShippedLanguageData::s_thesaurus = nullptr;

TEST_F(ShippedLanguageData, FirstTagsOfCommonWords)
{
    struct { const char* word; const char* tag; } cases[] = {
        {"happy", "JJ"}, {"ran", "VBD"}, {",", "CMM"}, {"don't", "CNT"}, {"the", "DT"},
        {"dog", "NN"}, {"dogs", "NNS"}, {"quickly", "RB"}, {"walked", "VBD"}, {"and", "CC"},
        {"of", "IN"}, {"she", "PRP"}, {"London", "NNP"}, {"better", "JJR"}, {"mice", "NNS"},
    };
    for (const auto& c : cases) {
        int value = 0, count = 0;
        uint8_t tags[5] = {};
        ASSERT_EQ(s_lexicon->GetTags(c.word, 0, value, count, tags), 1) << c.word;
        EXPECT_EQ(int(tags[0]), GetPosTagIdByDescription(c.tag)) << c.word;
    }
    int uncountable = 0;
    s_lexicon->GetTagAndUncountable("information", uncountable);
    EXPECT_EQ(uncountable, 49);
    EXPECT_FALSE(s_lexicon->m_strVersion.isEmpty());
}

TEST_F(ShippedLanguageData, BaseForms)
{
    struct { const char* word; const char* base; } cases[] = {
        {"ran", "run"}, {"mice", "mouse"}, {"better", "good"}, {"walked", "walk"},
        {"cities", "city"}, {"went", "go"}, {"happiest", "happy"}, {"children", "child"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s_lexicon->GetBaseForm(c.word), c.base) << c.word;
    struct { const char* verb; const char* past; } pasts[] = {
        {"go", "went"}, {"Walk", "walked"}, {"bring", "brought"}, {"catch", "caught"},
        {"hear", "heard"}, {"make", "made"}, {"run", "ran"}, {"put", "put"}, {"be", "was"},
    };
    for (const auto& p : pasts)
        EXPECT_EQ(s_lexicon->m_VerbTable.GetPastForm(p.verb), p.past) << p.verb;
    struct { const char* verb; const char* third; } participles[] = {
        {"go", "gone"}, {"bring", "brought"}, {"drink", "drunk"}, {"run", "run"}, {"take", "taken"},
    };
    const CVerbTable& verbs = s_lexicon->m_VerbTable;
    for (const auto& p : participles) {
        auto at = std::find(verbs.baseForms.begin(), verbs.baseForms.end(), p.verb);
        ASSERT_NE(at, verbs.baseForms.end()) << p.verb;
        EXPECT_EQ(verbs.thirdForms[size_t(at - verbs.baseForms.begin())], p.third) << p.verb;
    }
}

TEST_F(ShippedLanguageData, ThesaurusLookUpOfHappy)
{
    std::string tags;
    int cut = 0;
    const std::string text = s_thesaurus->FormatWordEntries("happy", 16, tags, 0, cut);
    const size_t adjective = text.find("Adjective:\r\n");
    const size_t antonym = text.find("Antonym:\r\n");
    ASSERT_NE(adjective, std::string::npos) << text;
    ASSERT_NE(antonym, std::string::npos) << text;
    const size_t glad = text.find("glad");
    ASSERT_NE(glad, std::string::npos);
    EXPECT_GT(glad, adjective);
    EXPECT_LT(glad, antonym);
    EXPECT_NE(text.find("unhappy", antonym), std::string::npos);
    EXPECT_EQ(tags, "JJ");
    EXPECT_EQ(s_thesaurus->secondFormat, 1);
}

// The dictionary editor opens a dictionary on its start entry (the stored
// description): the shipped thesaurus's is one of its head words with entries.
TEST_F(ShippedLanguageData, ThesaurusStartEntryIsOneOfItsHeadWords)
{
    const std::string start = s_thesaurus->description.toStdString();
    ASSERT_FALSE(start.empty());
    EXPECT_TRUE(s_thesaurus->wordStore.ContainsWord(start)) << start;
    EXPECT_FALSE(s_thesaurus->GetEntryText(start).empty()) << start;
}

// An irregular form has entries of its own: its base word's senses in the
// form's word class.
TEST_F(ShippedLanguageData, IrregularFormsShowTheirBaseWordsSenses)
{
    std::string tags;
    int cut = 0;
    const std::string mice = s_thesaurus->FormatWordEntries("mice", 24, tags, 0, cut);
    EXPECT_NE(mice.find("Noun:"), std::string::npos) << mice;
    EXPECT_NE(mice.find("computer mouse"), std::string::npos) << mice;
    EXPECT_EQ(tags, "NN");
    const std::string ran = s_thesaurus->FormatWordEntries("ran", 38, tags, 0, cut);
    EXPECT_NE(ran.find("Verb:"), std::string::npos) << ran;
    EXPECT_EQ(ran.find("Noun:"), std::string::npos) << ran;
    EXPECT_EQ(tags, "VB");
}

TEST_F(ShippedLanguageData, Autocorrect)
{
    EXPECT_EQ(s_lexicon->m_Autocorrect.CorrectWord("teh"), "the");
    EXPECT_EQ(s_lexicon->m_Autocorrect.CorrectWord("recieve"), "receive");
    // A real word is never "corrected" by the table.
    EXPECT_EQ(s_lexicon->m_Autocorrect.GetEntryText("there"), "");
}

TEST_F(ShippedLanguageData, KnowsTheWordsOfAnOrdinaryParagraph)
{
    // Jane Austen, Pride and Prejudice, chapter 1 (public domain).
    const std::string paragraph =
        "It is a truth universally acknowledged, that a single man in possession of a good fortune, "
        "must be in want of a wife. However little known the feelings or views of such a man may be "
        "on his first entering a neighbourhood, this truth is so well fixed in the minds of the "
        "surrounding families, that he is considered the rightful property of some one or other of "
        "their daughters. My dear Mr. Bennet, said his lady to him one day, have you heard that "
        "Netherfield Park is let at last? Mr. Bennet replied that he had not. But it is, returned "
        "she; for Mrs. Long has just been here, and she told me all about it. Mr. Bennet made no "
        "answer. Do you not want to know who has taken it? cried his wife impatiently. You want to "
        "tell me, and I have no objection to hearing it. This was invitation enough.";
    std::istringstream in(paragraph);
    std::string token;
    int words = 0, known = 0;
    std::string unknown;
    while (in >> token) {
        while (!token.empty() && std::ispunct(static_cast<unsigned char>(token.back())) && token.back() != '.')
            token.pop_back();
        if (!token.empty() && token.back() == '.' && token != "Mr." && token != "Mrs.")
            token.pop_back();
        if (token.empty())
            continue;
        ++words;
        if (s_lexicon->IsKnownWord(token))
            ++known;
        else
            unknown += token + " ";
    }
    EXPECT_GE(known * 100, words * 95) << "unknown: " << unknown;
}

// Slips made of a known word and a plain ending, and the commonest
// misspellings, are underlined; the forms English spelling builds on the same
// words are not, nor the words a prefix makes (reapply) and the rarer regular
// pasts the word lists name beside an irregular one (kneeled, strived).
TEST_F(ShippedLanguageData, EndingSlipsAreUnknownAndRealFormsKnown)
{
    for (const char* w : {"hopeed", "likeed", "moveed", "smileed", "trembleed", "woned", "dading", "shoped",
                          "hopeing", "dieing", "goed", "thinked", "safed", "bringed", "catched", "teached", "buyed",
                          "occured", "refered", "begining", "commited", "truely", "argueing", "carryed", "babys",
                          "churchs", "reapplyed", "inpossible", "angryly", "wholely", "ablely", "forgeting", "regreted",
                          "beachs", "batchs", "taughted", "wented"})
        EXPECT_EQ(s_lexicon->IsKnownWord(w), 0) << w;
    for (const char* w : {"hoped", "liked", "agreed", "freed", "seed", "needed", "dying", "dyeing", "moved",
                          "smiled", "trembled", "stopped", "hoping", "winning", "visited", "opened", "dwelled",
                          "learned", "dreamed", "misspelled", "mowed", "shewed", "strewed", "stiffed", "hanged",
                          "lighted", "bearded", "talented", "spirited",
                          "reapply", "reapplied", "reapplies", "reapplying", "resupplied", "sallied", "unreserved",
                          "reentered", "unbidden",
                          "abided", "awaked", "beseeched", "goddamed", "interweaved", "kneeled", "outshined",
                          "reeved", "slinked", "strived", "angrily", "wholly", "ably", "forgetting", "regretted",
                          "beaches", "batches", "conchs", "stomachs"})
        EXPECT_EQ(s_lexicon->IsKnownWord(w), 1) << w;
}

TEST_F(ShippedLanguageData, KnowsNamesArchaicAndComparedForms)
{
    for (const char* w : {"cannot", "yourselves", "Yours", "thee", "thy", "hath", "ere", "aye", "Aye", "Dr",
                          "Elinor", "Marianne", "Louisa", "ELINOR", "shan't", "sweetest", "warmest", "dearer",
                          "wisest", "handsomest", "pleasanter", "curricle"})
        EXPECT_EQ(s_lexicon->IsKnownWord(w), 1) << w;
    // Typos that WordNet's lower-case symbols used to hide.
    for (const char* w : {"th", "nd"})
        EXPECT_EQ(s_lexicon->IsKnownWord(w), 0) << w;
    struct { const char* word; const char* tag; } cases[] = {
        {"sweetest", "JJS"}, {"pleasanter", "JJR"}, {"handsomest", "JJS"}, {"Elinor", "NNP"},
        {"cannot", "MD"}, {"thee", "PRP"},
    };
    for (const auto& c : cases) {
        int value = 0, count = 0;
        uint8_t tags[5] = {};
        ASSERT_EQ(s_lexicon->GetTags(c.word, 0, value, count, tags), 1) << c.word;
        EXPECT_EQ(int(tags[0]), GetPosTagIdByDescription(c.tag)) << c.word;
    }
}

} // namespace

namespace {

// The bucket search as it read the entries themselves before the hashes had an
// array of their own: the answers every look-up must still give.
int entryWalkingIndexOf(const CWordBucket& b, uint32_t hash)
{
    const int count = b.GetSize();
    int low = 0, high = count;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (mid >= count) break;
        const uint32_t h = b.GetAt(mid)->hash;
        if (h == hash) {
            int i = mid;
            if (b.allowDuplicates)
                while (i > 0 && b.GetAt(i - 1)->hash == hash) --i;
            return i;
        }
        if (hash < h) high = mid - 1;
        else low = mid + 1;
    }
    return -1;
}

// Every entry's hash and a miss beside it, and the entries' texts as words.
// Returns the first hash whose answer differs (0 when none does).
uint32_t firstDifferentAnswer(const CWordBucket& b)
{
    for (int i = 0; i < b.GetSize(); ++i) {
        for (const uint32_t h : {b.GetAt(i)->hash, b.GetAt(i)->hash + 1, b.GetAt(i)->hash - 1})
            if (b.LowerIndexOf(h) != entryWalkingIndexOf(b, h))
                return h;
        const std::string word = b.GetAt(i)->GetText();
        const int want = entryWalkingIndexOf(b, HashWord(word));
        if (b.Lookup(word) != (want < 0 ? nullptr : b.GetAt(want)))
            return HashWord(word);
    }
    return 0;
}

} // namespace

TEST_F(ShippedLanguageData, WordStoreLookUpsAnswerAsTheEntryWalkingSearch)
{
    for (CWordStore* store : {&s_lexicon->m_Words, &s_thesaurus->wordStore})
        for (bool duplicates : {true, false}) {
            store->SetAllowDuplicates(duplicates);
            for (int slot = 2; slot < 16; ++slot)
                EXPECT_EQ(firstDifferentAnswer(*store->GetBucket(slot)), 0u) << slot << " " << duplicates;
        }
    s_lexicon->m_Words.SetAllowDuplicates(true);
    s_thesaurus->wordStore.SetAllowDuplicates(true);

    // After each change of a bucket (a copy of the thesaurus's six-letter one).
    const CWordBucket& shipped = *s_thesaurus->wordStore.GetBucket(6);
    ASSERT_GT(shipped.GetSize(), 1000);
    tw::ArchiveWriter out;
    shipped.Write(out);
    const std::string bytes = out.take();
    CWordBucket other;
    for (int i = 0; i < shipped.GetSize(); i += 7)
        other.InsertCopy(shipped.GetAt(i));
    const std::string someWord = shipped.GetAt(shipped.GetSize() / 2)->GetText();
    const struct {
        const char* what;
        std::function<void(CWordBucket&)> change;
    } changes[] = {
        {"read", [](CWordBucket&) {}},
        {"entries added", [](CWordBucket& b) { b.AddEntry("zzyzxq", "x, y", 1, 1, 21); b.AddUniqueWord("qqqqqq", 0, "q"); }},
        {"a word counted", [](CWordBucket& b) { b.AddWordOccurrence("Harbor", 0, "harbor"); }},
        {"entries taken", [](CWordBucket& b) { b.TakeAt(0); b.TakeAt(b.GetSize() / 2); b.TakeAt(b.GetSize() - 1); }},
        {"a word removed", [&](CWordBucket& b) { b.RemoveWord(someWord); }},
        {"a bucket merged", [&](CWordBucket& b) { b.MergeBucket(other, false); }},
        {"a bucket subtracted", [&](CWordBucket& b) { b.SubtractBucket(other); }},
        {"duplicates removed", [](CWordBucket& b) { b.RemoveDuplicates(); }},
        {"merged by kind", [](CWordBucket& b) { b.MergeEntriesByKindSorted(); }},
        {"emptied entries removed", [](CWordBucket& b) {
             b.GetAt(5)->SetText("");
             b.GetAt(b.GetSize() - 2)->SetText("");
             b.RemoveEmptyEntries();
         }},
        {"appended out of order", [](CWordBucket& b) { auto e = b.TakeAt(0); b.Append(std::move(e)); }},
        {"swapped", [&](CWordBucket& b) { CWordBucket c; c.InsertCopy(shipped.GetAt(3)); b.SwapEntries(c); }},
    };
    for (const auto& c : changes) {
        CWordBucket b;
        tw::ArchiveReader in(bytes);
        ASSERT_TRUE(b.Read(in));
        c.change(b);
        EXPECT_EQ(firstDifferentAnswer(b), 0u) << c.what;
    }
}

namespace {

// The thesaurus pane's text of a word (the look-up the language worker makes:
// the word in lower case, its first tag as hint, no word limit), split into
// its headed sections, each a list of senses, each a list of words.
using PaneSections = std::map<std::string, std::vector<std::vector<std::string>>>;

PaneSections paneSections(const std::string& text)
{
    PaneSections sections;
    std::string heading;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.back() == ':') {
            heading = line.substr(0, line.size() - 1);
            continue;
        }
        std::vector<std::string> words;
        size_t from = 0;
        while (from <= line.size()) {
            size_t comma = line.find(", ", from);
            if (comma == std::string::npos)
                comma = line.size();
            words.push_back(line.substr(from, comma - from));
            from = comma + 2;
        }
        sections[heading].push_back(std::move(words));
    }
    return sections;
}

} // namespace

// For the 500 words most frequent in the shipped word counts (the counts the
// lexicon keeps), and some inflected forms a writer types, the thesaurus pane
// shows each sense's words most common first by those counts, no word twice
// under one heading, and for an inflected form only senses of the word
// classes the lexicon gives the form ("was" a form of the verb "be": no
// element Be).
TEST_F(ShippedLanguageData, CommonWordsShowSensesMostCommonFirstOnceAndOfTheirOwnClasses)
{
    std::vector<std::pair<int, std::string>> counted;
    for (int slot = 2; slot < 16; ++slot) {
        const CWordBucket& bucket = *s_lexicon->m_Words.GetBucket(slot);
        for (int i = 0; i < bucket.GetSize(); ++i)
            counted.emplace_back(bucket.GetAt(i)->value, bucket.GetAt(i)->GetText());
    }
    std::sort(counted.begin(), counted.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    ASSERT_GT(counted.size(), 500u);
    std::vector<std::string> words;
    for (size_t i = 0; i < 500; ++i)
        words.push_back(counted[i].second);
    for (const char* typed : {"was", "were", "is", "are", "has", "does", "goes", "saw", "lights", "darker", "mice", "dark"})
        words.push_back(typed);

    auto countOf = [](const std::string& w) {
        const DictionaryEntry* e = s_lexicon->m_Words.Lookup(w);
        return e ? e->value : 0;
    };
    std::set<int> inflectedTags;
    for (const char* t : {"NNS", "NNPS", "VBD", "VBG", "VBN", "VBP", "VBZ", "JJR", "JJS", "RBR", "RBS"})
        inflectedTags.insert(GetPosTagIdByDescription(t));
    const std::map<std::string, int> classOfHeading = {
        {"Noun", 21}, {"Verb", 37}, {"Adjective", 16}, {"Adverb", 29}};

    std::vector<std::string> faults;
    std::map<std::string, PaneSections> shown;
    int withEntries = 0, inflectedWithEntries = 0;
    for (const std::string& word : words) {
        int hint = 0;
        s_lexicon->DescribeWordTags(word, hint);
        const std::string lower = tw::cp::lower8(word);
        std::string classes;
        int cut = 0;
        const PaneSections sections = paneSections(s_thesaurus->FormatWordEntries(lower, hint, classes, 0, cut));
        shown[word] = sections;
        if (sections.empty())
            continue;
        ++withEntries;
        for (const auto& [heading, senses] : sections) {
            std::set<std::string> seen;
            for (const auto& sense : senses)
                for (size_t i = 0; i < sense.size(); ++i) {
                    if (!seen.insert(tw::cp::lower8(sense[i])).second)
                        faults.push_back(word + ": " + heading + " shows " + sense[i] + " twice");
                    if (i > 0 && countOf(sense[i - 1]) < countOf(sense[i]))
                        faults.push_back(word + ": " + heading + " lists " + sense[i - 1] + " ("
                                         + std::to_string(countOf(sense[i - 1])) + ") before " + sense[i] + " ("
                                         + std::to_string(countOf(sense[i])) + ")");
                }
        }
        // A word the lexicon knows only as an inflection; one it also tags as
        // a base form (set, cut, left) is a head word in its own right.
        const DictionaryEntry* known = s_lexicon->m_Words.Lookup(lower);
        if (!known)
            continue;
        std::set<int> groups;
        bool inflected = false, baseForm = false;
        for (uint32_t i = 0; i < known->flags && i < 5; ++i) {
            const int group = GetWordGroupOfTag(known->tags[i]);
            groups.insert(group);
            if (inflectedTags.count(known->tags[i]))
                inflected = true;
            else if (classOfHeading.end() != std::find_if(classOfHeading.begin(), classOfHeading.end(),
                                                          [&](const auto& c) { return c.second == group; }))
                baseForm = true;
        }
        if (!inflected || baseForm)
            continue;
        ++inflectedWithEntries;
        for (const auto& [heading, senses] : sections) {
            auto c = classOfHeading.find(heading);
            if (c != classOfHeading.end() && !groups.count(c->second))
                faults.push_back(word + " (" + s_lexicon->DescribeWordTags(word, hint) + ") shows " + heading
                                 + " senses: " + senses.front().front() + "...");
        }
    }
    std::string first;
    for (size_t i = 0; i < faults.size() && i < 40; ++i)
        first += faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first:\n" << first;
    // The look-ups found something to check.
    EXPECT_GT(withEntries, 250);
    EXPECT_GT(inflectedWithEntries, 60);
    const std::pair<const char*, std::vector<const char*>> headings[] = {
        {"was", {"Verb"}}, {"were", {"Verb"}}, {"is", {"Verb"}}, {"has", {"Verb"}}, {"goes", {"Verb"}},
        {"lights", {"Noun", "Verb"}}, {"darker", {"Adjective"}}, {"mice", {"Noun"}},
        // Head words of their own that are also forms of a verb show its senses too.
        {"are", {"Noun", "Verb"}}, {"saw", {"Noun", "Verb"}}, {"does", {"Noun", "Verb"}},
    };
    for (const auto& [word, expected] : headings) {
        std::vector<std::string> got;   // the word-class headings
        for (const auto& section : shown[word])
            if (classOfHeading.count(section.first))
                got.push_back(section.first);
        std::vector<std::string> want(expected.begin(), expected.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << word;
    }
    ASSERT_FALSE(shown["dark"]["Adjective"].empty());
    EXPECT_EQ(shown["dark"]["Adjective"].front().front(), "black");
}
