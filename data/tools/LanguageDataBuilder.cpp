#include "LanguageDataBuilder.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace twdata {

namespace {

enum { Noun = 0, Verb = 1, Adj = 2, Adv = 3 };
const char* const kPosNames[4] = {"noun", "verb", "adj", "adv"};
const char kPosLetters[4] = {'n', 'v', 'a', 'r'};
const char* const kGroupTags[4] = {"NN", "VB", "JJ", "RB"};
const int kKinds[4] = {21, 37, 16, 29};

bool isVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

bool endsWith(const std::string& w, const std::string& s)
{
    return w.size() >= s.size() && w.compare(w.size() - s.size(), s.size(), s) == 0;
}

int syllables(const std::string& w)
{
    int n = 0;
    bool prev = false;
    for (char c : w) {
        bool v = isVowel(c) || c == 'y';
        if (v && !prev)
            ++n;
        prev = v;
    }
    if (n > 1 && endsWith(w, "e") && !endsWith(w, "le"))
        --n;
    return std::max(n, 1);
}

// A lexicon word: one token of letters, digits, "-", "." or "'".
bool isLexiconWord(const std::string& w)
{
    if (w.empty())
        return false;
    for (unsigned char c : w)
        if (!(std::isalnum(c) || c == '-' || c == '.' || c == '\'' || c >= 0x80))
            return false;
    return true;
}

bool isLowerWord(const std::string& w)
{
    if (w.empty())
        return false;
    for (unsigned char c : w)
        if (!(std::islower(c) || c == '-'))
            return false;
    return true;
}

bool readList(const std::string& path, std::vector<std::string>& out, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        out.push_back(line);
    }
    return true;
}

// "word TAG TAG..." lines.
bool readTaggedList(const std::string& path, std::vector<std::pair<std::string, std::vector<std::string>>>& out,
                    std::string* error)
{
    std::vector<std::string> lines;
    if (!readList(path, lines, error))
        return false;
    for (const std::string& l : lines) {
        std::istringstream ss(l);
        std::string word, tag;
        ss >> word;
        std::vector<std::string> tags;
        while (ss >> tag)
            tags.push_back(tag);
        if (!word.empty())
            out.emplace_back(word, std::move(tags));
    }
    return true;
}

class LexiconBuilder {
public:
    void add(const std::string& word, const std::string& tag)
    {
        if (!isLexiconWord(word))
            return;
        auto& tags = m_rows[word];
        if (std::find(tags.begin(), tags.end(), tag) == tags.end() && tags.size() < 5)
            tags.push_back(tag);
    }
    void setFirst(const std::string& word, const std::string& tag)
    {
        auto& tags = m_rows[word];
        tags.erase(std::remove(tags.begin(), tags.end(), tag), tags.end());
        tags.insert(tags.begin(), tag);
        if (tags.size() > 5)
            tags.resize(5);
    }
    bool has(const std::string& word) const { return m_rows.count(word) != 0; }
    const std::vector<std::string>* tags(const std::string& word) const
    {
        auto it = m_rows.find(word);
        return it == m_rows.end() ? nullptr : &it->second;
    }
    std::vector<std::string>* tagsMutable(const std::string& word)
    {
        auto it = m_rows.find(word);
        return it == m_rows.end() ? nullptr : &it->second;
    }
    std::vector<LexiconRow> rows() const
    {
        std::vector<LexiconRow> out;
        out.reserve(m_rows.size());
        for (const auto& [w, t] : m_rows)
            if (!t.empty())
                out.push_back({w, t});
        return out;
    }

private:
    std::map<std::string, std::vector<std::string>> m_rows;
};

int taggerCount(const TaggedWords& tagged, const std::string& word, const std::string& tag)
{
    auto it = tagged.find(word);
    if (it == tagged.end())
        return 0;
    for (const auto& [t, n] : it->second)
        if (t == tag)
            return n;
    return 0;
}

bool shouldDouble(const std::string& verb, const std::string& suffix, const TaggedWords& tagged,
                  const std::unordered_set<std::string>& listed)
{
    if (!endsConsonantVowelConsonant(verb))
        return false;
    if (syllables(verb) == 1)
        return true;
    // Longer verbs double only where the doubled form is attested (refer ->
    // referred), by the tagged corpus or by the word lists when they have it
    // and not the single one (backlog -> backlogged, not backloged).
    const std::string doubled = verb + verb.back() + suffix;
    return tagged.count(doubled) != 0 || (listed.count(doubled) && !listed.count(verb + suffix));
}

// A word's count in the shipped word counts, 0 for a word they lack.
using WordCounts = std::function<int(const std::string&)>;

// A head word's senses in one word class, each a list of words, and the
// antonyms of its senses in that class.
struct ClassSenses {
    std::vector<std::vector<std::string>> senses;
    std::vector<std::string> antonyms;
};
using HeadSenses = std::array<ClassSenses, 4>;   // noun, verb, adjective, adverb

// Puts each sense's words most common first by the word counts (a phrase or a
// word they lack counts 0); words of equal count keep the order they came in
// (WordNet's: the synset's own words, then those of its similar adjectives).
// Then, as the thesaurus pane shows a class's senses together, a word that the
// head word or an earlier sense already shows (in any case) is left out, and
// so is a sense left without words; at most the first twelve senses stay.
void settleSenses(const std::string& head, ClassSenses& cls, const WordCounts& countOf)
{
    std::unordered_set<std::string> shown{tw::cp::lower8(head)};
    std::vector<std::vector<std::string>> kept;
    for (std::vector<std::string>& sense : cls.senses) {
        std::vector<std::pair<int, std::string>> counted;
        counted.reserve(sense.size());
        for (std::string& w : sense)
            counted.emplace_back(countOf(w), std::move(w));
        std::stable_sort(counted.begin(), counted.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> words;
        for (auto& [count, w] : counted)
            if (shown.insert(tw::cp::lower8(w)).second)
                words.push_back(std::move(w));
        if (!words.empty() && kept.size() < 12)
            kept.push_back(std::move(words));
    }
    cls.senses = std::move(kept);
}

// The word class (0 noun, 1 verb, 2 adjective, 3 adverb) in which a tag marks
// an inflected form, or -1 for a tag of a base form or of no word class. The
// present "VBP" counts: it differs from the base in "am" and "are".
int inflectionClass(const std::string& tag)
{
    static const std::map<std::string, int> kClasses = {
        {"NNS", 0}, {"VBD", 1}, {"VBG", 1}, {"VBN", 1}, {"VBP", 1}, {"VBZ", 1},
        {"JJR", 2}, {"JJS", 2}, {"RBR", 3}, {"RBS", 3},
    };
    auto it = kClasses.find(tag);
    return it == kClasses.end() ? -1 : it->second;
}

std::string joinWords(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& w : words)
        text += (text.empty() ? "" : ", ") + w;
    return text;
}

} // namespace

bool endsConsonantVowelConsonant(const std::string& w)
{
    if (w.size() < 3)
        return false;
    char c3 = w[w.size() - 1], c2 = w[w.size() - 2], c1 = w[w.size() - 3];
    if (!std::islower(static_cast<unsigned char>(c3)) || isVowel(c3) || c3 == 'w' || c3 == 'x' || c3 == 'y')
        return false;
    return isVowel(c2) && !isVowel(c1) && !(c1 == 'q');
}

std::string regularPlural(const std::string& w)
{
    if (w.empty())
        return w;
    if (endsWith(w, "s") || endsWith(w, "x") || endsWith(w, "z") || endsWith(w, "ch") || endsWith(w, "sh"))
        return w + "es";
    if (w.size() >= 2 && w.back() == 'y' && !isVowel(w[w.size() - 2]))
        return w.substr(0, w.size() - 1) + "ies";
    return w + "s";
}

std::string regularPast(const std::string& w, bool doubleFinal)
{
    if (w.empty())
        return w;
    if (w.back() == 'e')
        return w + "d";
    if (w.size() >= 2 && w.back() == 'y' && !isVowel(w[w.size() - 2]))
        return w.substr(0, w.size() - 1) + "ied";
    if (w.back() == 'c')
        return w + "ked";
    if (doubleFinal)
        return w + w.back() + "ed";
    return w + "ed";
}

std::string regularIng(const std::string& w, bool doubleFinal)
{
    if (w.empty())
        return w;
    if (endsWith(w, "ie"))
        return w.substr(0, w.size() - 2) + "ying";
    if (w.size() > 2 && w.back() == 'e' && !endsWith(w, "ee") && !endsWith(w, "ye") && !endsWith(w, "oe"))
        return w.substr(0, w.size() - 1) + "ing";
    if (w.back() == 'c')
        return w + "king";
    if (doubleFinal)
        return w + w.back() + "ing";
    return w + "ing";
}

std::pair<std::string, std::string> regularComparison(const std::string& w)
{
    if (w.empty())
        return {w, w};
    if (w.back() == 'e')
        return {w + "r", w + "st"};
    if (w.size() >= 2 && w.back() == 'y' && !isVowel(w[w.size() - 2])) {
        const std::string stem = w.substr(0, w.size() - 1);
        return {stem + "ier", stem + "iest"};
    }
    if (syllables(w) == 1 && endsConsonantVowelConsonant(w))
        return {w + w.back() + "er", w + w.back() + "est"};
    return {w + "er", w + "est"};
}

namespace {

// The words an inflected form may come from by the regular endings: the form
// less one to four letters, each also with "e", "y" or "ie" put back.
std::vector<std::string> regularBaseCandidates(const std::string& form)
{
    std::vector<std::string> out;
    for (size_t cut = 1; cut <= 4 && cut + 1 < form.size(); ++cut) {
        const std::string stem = form.substr(0, form.size() - cut);
        for (const char* back : {"", "e", "y", "ie"})
            out.push_back(stem + back);
    }
    return out;
}

// Whether the form is the base's inflection for the tag by the regular rules;
// a verb's present takes "-s" or "-es" ("does", "goes"), a noun's plural only
// the one its rule makes (so "does" is no plural of the noun "do").
bool isRegularInflection(const std::string& base, const std::string& tag, const std::string& form)
{
    if (tag == "NNS")
        return form == regularPlural(base);
    if (tag == "VBZ")
        return form == regularPlural(base) || form == base + "s" || form == base + "es";
    if (tag == "VBD" || tag == "VBN")
        return form == regularPast(base, false) || form == regularPast(base, true);
    if (tag == "VBG")
        return form == regularIng(base, false) || form == regularIng(base, true);
    if (tag == "JJR" || tag == "RBR")
        return form == regularComparison(base).first;
    if (tag == "JJS" || tag == "RBS")
        return form == regularComparison(base).second;
    return false;
}

// Hunspell's affix condition, a run of letters, "." and bracketed sets, read
// against the word's end (a suffix) or start (a prefix).
bool matchesCondition(const std::string& word, const std::string& condition, bool atStart)
{
    std::vector<std::pair<std::string, bool>> sets;   // letters, negated
    for (size_t i = 0; i < condition.size(); ++i) {
        if (condition[i] == '.') {
            sets.emplace_back(std::string(), true);
        } else if (condition[i] == '[') {
            const size_t close = condition.find(']', i);
            if (close == std::string::npos)
                return false;
            const bool negated = close > i + 1 && condition[i + 1] == '^';
            sets.emplace_back(condition.substr(i + 1 + negated, close - i - 1 - negated), negated);
            i = close;
        } else {
            sets.emplace_back(std::string(1, condition[i]), false);
        }
    }
    if (sets.size() > word.size())
        return false;
    const size_t from = atStart ? 0 : word.size() - sets.size();
    for (size_t k = 0; k < sets.size(); ++k) {
        const bool in = sets[k].first.find(word[from + k]) != std::string::npos;
        if (in == sets[k].second)
            return false;
    }
    return true;
}

// The word one rule makes, or "" when the rule does not apply to it.
std::string applyAffix(const std::string& word, const AffixRule& rule, bool prefix)
{
    if (rule.strip.size() >= word.size() || !matchesCondition(word, rule.condition, prefix))
        return {};
    if (prefix)
        return word.compare(0, rule.strip.size(), rule.strip) == 0 ? rule.add + word.substr(rule.strip.size())
                                                                   : std::string();
    return endsWith(word, rule.strip) ? word.substr(0, word.size() - rule.strip.size()) + rule.add : std::string();
}

} // namespace

std::vector<AffixForm> affixForms(const ListedWord& listed, const AffixTable& affixes)
{
    std::vector<AffixForm> forms{{listed.word, 0, 0}};
    std::vector<const AffixClass*> classes(listed.flags.size(), nullptr);
    for (size_t i = 0; i < listed.flags.size(); ++i)
        if (auto it = affixes.find(listed.flags[i]); it != affixes.end())
            classes[i] = &it->second;
    for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i] && !classes[i]->prefix)
            for (const AffixRule& rule : classes[i]->rules)
                if (std::string w = applyAffix(listed.word, rule, false); !w.empty())
                    forms.push_back({std::move(w), listed.flags[i], 0});
    const size_t suffixed = forms.size();
    for (size_t i = 0; i < classes.size(); ++i) {
        if (!classes[i] || !classes[i]->prefix)
            continue;
        for (const AffixRule& rule : classes[i]->rules)
            for (size_t k = 0; k < suffixed; ++k) {
                // The word itself, and each suffixed form whose suffix crosses too.
                const AffixForm& base = forms[k];
                if (k > 0 && !(classes[i]->crossProduct && affixes.at(base.suffix).crossProduct))
                    continue;
                if (std::string w = applyAffix(base.word, rule, true); !w.empty())
                    forms.push_back({std::move(w), base.suffix, listed.flags[i]});
            }
    }
    return forms;
}

std::vector<std::string> deriveTags(
    const std::string& w, const std::string& flags,
    const std::function<const std::vector<std::string>*(const std::string&)>& tagsOf)
{
    if (w.empty())
        return {};
    auto hasGroup = [&](const std::string& base, const char* group) {
        if (base.size() < 2 || base == w)
            return false;
        const auto* tags = tagsOf(base);
        if (!tags)
            return false;
        const size_t n = std::strlen(group);
        for (const auto& t : *tags)
            if (t.compare(0, n, group) == 0 && (n > 2 || t.size() < 3 || t[2] != 'P'))
                return true;
        return false;
    };
    if (tw::cp::isUpper8(static_cast<unsigned char>(w[0]))) {
        if (w.size() > 3 && w.back() == 's' && hasGroup(w.substr(0, w.size() - 1), "NNP"))
            return {"NNPS"};
        return {"NNP"};
    }
    auto cut = [&](size_t n, const char* add = "") {
        return w.size() > n ? w.substr(0, w.size() - n) + add : std::string();
    };
    std::vector<std::string> tags;
    auto add = [&](const char* t) {
        if (std::find(tags.begin(), tags.end(), t) == tags.end())
            tags.push_back(t);
    };
    // Inflections of a base word the lexicon knows, by the same rules that built it.
    if (endsWith(w, "s")) {
        for (const std::string& b : {cut(1), cut(2), cut(3, "y")}) {
            if (b.empty() || regularPlural(b) != w)
                continue;
            if (hasGroup(b, "NN"))
                add("NNS");
            if (hasGroup(b, "VB"))
                add("VBZ");
        }
    }
    if (endsWith(w, "men") && hasGroup(cut(3, "man"), "NN"))
        add("NNS");
    if (endsWith(w, "ed"))
        for (const std::string& b : {cut(1), cut(2), cut(3, "y"), cut(3), cut(3, "c")})
            for (bool dbl : {false, true})
                if (!b.empty() && regularPast(b, dbl) == w && hasGroup(b, "VB")) {
                    add("VBD");
                    add("VBN");
                }
    if (endsWith(w, "ing"))
        for (const std::string& b : {cut(3), cut(3, "e"), cut(4), cut(4, "ie"), cut(4, "c")})
            for (bool dbl : {false, true})
                if (!b.empty() && regularIng(b, dbl) == w && hasGroup(b, "VB"))
                    add("VBG");
    if (endsWith(w, "er") || endsWith(w, "est"))
        for (const std::string& b : {cut(1), cut(2), cut(3), cut(3, "y"), cut(4), cut(4, "y")})
            if (!b.empty() && hasGroup(b, "JJ")) {
                const auto [er, est] = regularComparison(b);
                if (er == w)
                    add("JJR");
                if (est == w)
                    add("JJS");
            }
    if (endsWith(w, "ly"))
        for (const std::string& b : {cut(2), cut(3, "y"), cut(1, "e"), cut(4)})
            if (!b.empty() && hasGroup(b, "JJ")) {
                add("RB");
                break;
            }
    if (!tags.empty())
        return tags;
    // No known base: the affix flags show the word class, else the ending decides.
    auto flag = [&](char f) { return flags.find(f) != std::string::npos; };
    if (flag('D') || flag('G'))
        return flag('S') && !endsWith(w, "e") ? std::vector<std::string>{"VB", "NN"} : std::vector<std::string>{"VB"};
    if (flag('R') || flag('T'))
        return {"JJ"};
    if (flag('S') && !endsWith(w, "ly"))
        return {"NN"};
    static const struct { const char* suffix; const char* tags[2]; } kEndings[] = {
        {"ically", {"RB"}}, {"ly", {"RB", "JJ"}},
        {"ness", {"NN"}}, {"ment", {"NN"}}, {"tion", {"NN"}}, {"sion", {"NN"}}, {"ity", {"NN"}},
        {"ism", {"NN"}}, {"ist", {"NN"}}, {"ship", {"NN"}}, {"hood", {"NN"}}, {"ance", {"NN"}},
        {"ence", {"NN"}}, {"dom", {"NN"}},
        {"ous", {"JJ"}}, {"ful", {"JJ"}}, {"ive", {"JJ"}}, {"able", {"JJ"}}, {"ible", {"JJ"}},
        {"al", {"JJ", "NN"}}, {"ic", {"JJ", "NN"}}, {"less", {"JJ"}}, {"ish", {"JJ"}}, {"esque", {"JJ"}},
        {"ing", {"VBG", "NN"}}, {"ed", {"VBN", "JJ"}},
        {"ss", {"NN"}}, {"us", {"NN"}}, {"is", {"NN"}}, {"s", {"NNS"}},
    };
    for (const auto& e : kEndings)
        if (w.size() > std::strlen(e.suffix) + 1 && endsWith(w, e.suffix)) {
            for (const char* t : e.tags)
                if (t)
                    tags.push_back(t);
            return tags;
        }
    return {"NN"};
}

bool loadSources(const std::string& taggerDir, const std::string& wordnetDir,
                 const std::string& codespellFile, const std::string& wordListFile,
                 const std::vector<std::string>& plainWordLists,
                 const std::string& dataDir, SourceData& out, std::string* error)
{
    if (!readTaggerWords(taggerDir + "/words.yml", out.tagged, error))
        return false;
    for (int p = 0; p < 4; ++p) {
        if (!readWordNetData(wordnetDir + "/data." + kPosNames[p], kPosLetters[p], out.synsets[p], error)
            || !readWordNetIndex(wordnetDir + "/index." + kPosNames[p], out.index[p], error)
            || !readWordNetExceptions(wordnetDir + "/" + kPosNames[p] + ".exc", out.exceptions[p], error))
            return false;
    }
    if (!readCodespell(codespellFile, out.misspellings, error))
        return false;
    if (!readList(dataDir + "/uncountable.txt", out.uncountable, error))
        return false;
    if (!readTaggedList(dataDir + "/contractions.txt", out.contractions, error)
        || !readTaggedList(dataDir + "/closed_class.txt", out.closedClass, error))
        return false;
    if (!readWordList(wordListFile, out.wordList, error))
        return false;
    if (endsWith(wordListFile, ".dic")
        && !readAffixFile(wordListFile.substr(0, wordListFile.size() - 4) + ".aff", out.affixes, error))
        return false;
    for (const std::string& list : plainWordLists)
        if (!readWordList(list, out.wordList, error))
            return false;
    return true;
}

LanguageData buildLanguageData(const SourceData& src)
{
    LanguageData data;
    LexiconBuilder lex;

    // 1. Tagged corpus words, most frequent tag first.
    // Tags seen far less often than the word's main one are tagging noise. A
    // corpus word that is a known misspelling and no WordNet lemma ("begining")
    // is left out, so that spelling flags it.
    std::unordered_set<std::string> lemmas;
    for (int p = 0; p < 4; ++p)
        for (const auto& entry : src.index[p])
            lemmas.insert(entry.first);
    std::unordered_set<std::string> misspelt;
    for (const auto& m : src.misspellings)
        misspelt.insert(m.first);
    for (const auto& [word, tags] : src.tagged)
        if (!misspelt.count(word) || lemmas.count(word))
            for (const auto& t : tags)
                if (t.second * 50 >= tags.front().second)
                    lex.add(word, t.first);

    // Every form the word list's flags make, by its affix rules: the words,
    // the words the prefixes make (reapply, unhappy), their -ed forms
    // (reapplied) and their -er and -est forms.
    std::vector<AffixForm> forms;
    std::vector<const ListedWord*> formSource;
    for (const ListedWord& l : src.wordList)
        for (AffixForm& f : affixForms(l, src.affixes))
            if (f.suffix == 0 || f.suffix == 'D' || f.suffix == 'R' || f.suffix == 'T') {
                forms.push_back(std::move(f));
                formSource.push_back(&l);
            }
    std::unordered_set<std::string> listed, listedAll;
    for (const AffixForm& f : forms) {
        if (f.suffix != 'D')
            listed.insert(f.word);
        listedAll.insert(f.word);
    }

    // 2. Open-class words of WordNet, ordered by how many senses each class has.
    // WordNet stores abbreviations and symbols in lower case ("th" thorium, "nd"
    // neodymium, "un"): a two-letter lemma enters only when the tagged corpus or
    // the word list has it too, so that spelling flags "th" and "nd" typed for
    // "the" and "and".
    std::unordered_map<std::string, std::vector<std::pair<int, int>>> classes; // word -> (senses, pos)
    for (int p = 0; p < 4; ++p)
        for (const auto& [lemma, offsets] : src.index[p])
            if (lemma.find(' ') == std::string::npos
                && (lemma.size() > 2 || src.tagged.count(lemma) || listed.count(lemma)))
                classes[lemma].emplace_back(static_cast<int>(offsets.size()), p);
    std::vector<std::string> wnWords;
    wnWords.reserve(classes.size());
    for (const auto& kv : classes)
        wnWords.push_back(kv.first);
    std::sort(wnWords.begin(), wnWords.end());
    for (const std::string& w : wnWords) {
        auto cls = classes[w];
        std::stable_sort(cls.begin(), cls.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (const auto& [senses, p] : cls) {
            (void)senses;
            const auto* have = lex.tags(w);
            std::string tag = kGroupTags[p];
            if (p == Noun && !w.empty() && std::isupper(static_cast<unsigned char>(w[0])))
                tag = "NNP";
            if (have) {
                // Keep the corpus order; add the class only when no tag of the group is there.
                bool present = false;
                for (const auto& t : *have)
                    if (t.compare(0, 2, tag.substr(0, 2)) == 0)
                        present = true;
                if (present)
                    continue;
            }
            lex.add(w, tag);
        }
    }

    // 3. Inflected forms: WordNet's irregular forms first, then the regular rules.
    // Each form remembers the lemmas and word classes it is a form of, for
    // its thesaurus entries (step 5).
    std::map<std::string, std::vector<std::pair<std::string, int>>> formBases;
    auto noteForm = [&](const std::string& form, const std::string& base, int p) {
        if (form == base)
            return;
        auto& bases = formBases[form];
        if (std::find(bases.begin(), bases.end(), std::make_pair(base, p)) == bases.end())
            bases.emplace_back(base, p);
    };
    auto addForm = [&](const std::string& form, const char* tag, const std::string& base, int p) {
        lex.add(form, tag);
        noteForm(form, base, p);
    };
    std::unordered_map<std::string, std::vector<std::string>> irregular[4]; // base -> forms
    std::unordered_set<std::string> baseSeen;
    for (int p = 0; p < 4; ++p)
        for (const auto& [form, bases] : src.exceptions[p]) {
            if (form.find(' ') != std::string::npos)
                continue;
            for (const auto& b : bases)
                irregular[p][b].push_back(form);
            // One base per form: the first word class that lists it wins
            // (nouns, verbs, adjectives, adverbs: "better" gives "good").
            if (!bases.empty() && bases.front() != form && baseSeen.insert(form).second)
                data.baseForms.emplace_back(form, bases.front());
        }
    std::unordered_set<std::string> uncountable(src.uncountable.begin(), src.uncountable.end());

    for (const auto& [lemma, offsets] : src.index[Noun]) {
        (void)offsets;
        if (!isLowerWord(lemma) || lemma.size() < 3)
            continue;
        auto it = irregular[Noun].find(lemma);
        if (it != irregular[Noun].end()) {
            for (const auto& f : it->second)
                addForm(f, "NNS", lemma, Noun);
        } else if (!uncountable.count(lemma)) {
            addForm(regularPlural(lemma), "NNS", lemma, Noun);
        }
    }

    std::map<std::string, VerbRow> verbRows;
    for (const auto& [lemma, offsets] : src.index[Verb]) {
        (void)offsets;
        if (!isLowerWord(lemma))
            continue;
        auto it = irregular[Verb].find(lemma);
        std::string past, third, pastBest, thirdBest;
        int pastScore = -1, thirdScore = -1;
        bool hasIng = false, hasZ = false;
        int pastOrThirdForms = 0;
        std::string lastForm;
        if (it != irregular[Verb].end()) {
            std::vector<std::string> unseenForms;
            for (const std::string& f : it->second) {
                if (endsWith(f, "ing")) {
                    addForm(f, "VBG", lemma, Verb);
                    hasIng = true;
                    continue;
                }
                int vbd = taggerCount(src.tagged, f, "VBD");
                int vbn = taggerCount(src.tagged, f, "VBN");
                int vbz = taggerCount(src.tagged, f, "VBZ");
                if (vbz > vbd + vbn || (vbd + vbn == 0 && endsWith(f, "s") && !endsWith(lemma, "s"))) {
                    addForm(f, "VBZ", lemma, Verb);
                    hasZ = true;
                    continue;
                }
                ++pastOrThirdForms;
                lastForm = f;
                if (vbd == 0 && vbn == 0) {
                    unseenForms.push_back(f);
                    continue;
                }
                // A form the corpus uses as past is a past candidate, one it uses as
                // participle a third-form candidate; "brought" is both.
                if (vbd > 0) {
                    addForm(f, "VBD", lemma, Verb);
                    if (vbd > pastScore) { pastScore = vbd; pastBest = f; }
                }
                if (vbn > 0) {
                    addForm(f, "VBN", lemma, Verb);
                    if (vbn > thirdScore) { thirdScore = vbn; thirdBest = f; }
                }
            }
            // A form the corpus never uses as a verb fills the column still empty
            // (drank seen, drunk not: drunk is the participle), else goes by its ending.
            for (const std::string& f : unseenForms) {
                const bool participle = pastBest.empty() != thirdBest.empty()
                    ? thirdBest.empty()
                    : endsWith(f, "n");
                if (participle) {
                    addForm(f, "VBN", lemma, Verb);
                    if (thirdBest.empty())
                        thirdBest = f;
                } else {
                    addForm(f, "VBD", lemma, Verb);
                    if (pastBest.empty())
                        pastBest = f;
                }
            }
        }
        // A missing column is the base itself when the corpus uses it so (put, run);
        // else a verb with a single irregular form uses it for both (bring, brought).
        if (pastOrThirdForms > 0 && pastBest.empty() && taggerCount(src.tagged, lemma, "VBD") > 0)
            pastBest = lemma;
        if (pastOrThirdForms > 0 && thirdBest.empty() && taggerCount(src.tagged, lemma, "VBN") > 0)
            thirdBest = lemma;
        if (pastOrThirdForms == 1) {
            if (pastBest.empty()) { pastBest = lastForm; addForm(lastForm, "VBD", lemma, Verb); }
            if (thirdBest.empty()) { thirdBest = lastForm; addForm(lastForm, "VBN", lemma, Verb); }
        }
        const bool dblEd = shouldDouble(lemma, "ed", src.tagged, listedAll);
        const bool dblIng = shouldDouble(lemma, "ing", src.tagged, listedAll);
        if (!hasZ)
            addForm(regularPlural(lemma), "VBZ", lemma, Verb);
        if (!hasIng)
            addForm(regularIng(lemma, dblIng), "VBG", lemma, Verb);
        // A base used as its own past ("put", "cut") is attested by the corpus.
        if (pastBest.empty() && !thirdBest.empty() && taggerCount(src.tagged, lemma, "VBD") > 0)
            pastBest = lemma;
        if (pastBest.empty() && thirdBest.empty()) {
            // A verb WordNet lists no form for: its past is the base itself
            // when the corpus uses the base so more than the regular past
            // (cut, hit, spread: cutted and spreaded are no words), else the
            // regular past.
            const std::string reg = regularPast(lemma, dblEd);
            if (taggerCount(src.tagged, lemma, "VBD") + taggerCount(src.tagged, lemma, "VBN")
                > taggerCount(src.tagged, reg, "VBD") + taggerCount(src.tagged, reg, "VBN")) {
                verbRows[lemma] = VerbRow{lemma, lemma, lemma};
                lex.add(lemma, "VBD");
                lex.add(lemma, "VBN");
            } else {
                addForm(reg, "VBD", lemma, Verb);
                addForm(reg, "VBN", lemma, Verb);
            }
            continue;
        }
        if (pastBest.empty())
            pastBest = regularPast(lemma, dblEd);
        if (thirdBest.empty())
            thirdBest = taggerCount(src.tagged, lemma, "VBN") > 0 ? lemma : pastBest;
        verbRows[lemma] = VerbRow{lemma, pastBest, thirdBest};
    }
    for (auto& [b, row] : verbRows)
        data.verbs.push_back(row);

    for (int p : {Adj, Adv})
        for (const auto& [base, forms] : irregular[p])
            for (const std::string& f : forms) {
                if (endsWith(f, "st"))
                    addForm(f, p == Adj ? "JJS" : "RBS", base, p);
                else
                    addForm(f, p == Adj ? "JJR" : "RBR", base, p);
            }

    // Comparatives and superlatives of WordNet's adjectives where the word list
    // or the tagged corpus shows the form in use ("pleasanter" is, "famouser" is not).
    for (const auto& [lemma, offsets] : src.index[Adj]) {
        (void)offsets;
        if (!isLowerWord(lemma) || lemma.find('-') != std::string::npos)
            continue;
        const auto [er, est] = regularComparison(lemma);
        if (listed.count(er) || taggerCount(src.tagged, er, "JJR") > 0) {
            if (!lex.has(er))
                lex.add(er, "JJR");
            noteForm(er, lemma, Adj);
        }
        if (listed.count(est) || taggerCount(src.tagged, est, "JJS") > 0) {
            if (!lex.has(est))
                lex.add(est, "JJS");
            noteForm(est, lemma, Adj);
        }
    }

    // The form in "ed" of every word the word list lets take it (its "D" flag,
    // with or without a prefix), where the rules above made none: the spelling
    // check builds no "ed" on a verb whose past is another word (goed,
    // thinked) nor on an adjective (safed), so the regular past beside an
    // irregular one (misspelled, mowed, strewed), the past of a verb made from
    // another word (stiffed, koshered) and of one made with a prefix
    // (reapplied) are listed here.
    for (const AffixForm& f : forms) {
        const std::string& past = f.word;
        if (f.suffix != 'D' || !isLowerWord(past) || lex.has(past) || (misspelt.count(past) && !lemmas.count(past)))
            continue;
        lex.add(past, "VBD");
        lex.add(past, "VBN");
    }

    // Closed-class and archaic words the sources miss; a word they have keeps its tags.
    for (const auto& [form, tags] : src.closedClass)
        if (!lex.has(form))
            for (const auto& t : tags)
                lex.add(form, t);

    // The word list's other words and the words its prefixes make, unless the
    // spelling check already takes them (a capitalised word whose lower case
    // is known) or codespell calls them misspellings. A word made with a
    // prefix is of its base word's class (reapply as apply, unhappy as happy).
    auto tagsOf = [&](const std::string& w) { return lex.tags(w); };
    for (size_t i = 0; i < forms.size(); ++i) {
        const AffixForm& f = forms[i];
        const std::string& w = f.word;
        if (f.suffix != 0 || !isLexiconWord(w) || lex.has(w) || (misspelt.count(w) && !lemmas.count(w)))
            continue;
        const std::string lower = tw::cp::lower8(w);
        if (lower != w && lex.has(lower))
            continue;
        const ListedWord& source = *formSource[i];
        const std::vector<std::string>* baseTags = f.prefix ? lex.tags(source.word) : nullptr;
        for (const std::string& t : baseTags ? std::vector<std::string>(*baseTags)
                                             : deriveTags(w, source.flags, tagsOf))
            lex.add(w, t);
    }

    // 4. The program's own tags.
    for (const auto& [form, tags] : src.contractions) {
        lex.setFirst(form, "CNT");
        for (const auto& t : tags)
            lex.add(form, t);
    }
    lex.setFirst(",", "CMM");
    for (const std::string& noun : src.uncountable) {
        auto* tags = lex.tagsMutable(noun);
        if (!tags)
            continue;
        if (std::find(tags->begin(), tags->end(), "UNC") != tags->end())
            continue;
        auto nn = std::find(tags->begin(), tags->end(), "NN");
        if (nn == tags->end())
            continue;
        tags->insert(nn + 1, "UNC");
        if (tags->size() > 5)
            tags->resize(5);
    }
    data.lexicon = lex.rows();

    // 5. Thesaurus: a head word's senses in each of its word classes, then
    // its antonyms; the inflected forms show their base word's senses.
    std::unordered_map<std::string, int> counts;   // the counts the lexicon keeps
    for (const auto& row : data.lexicon)
        if (auto it = src.tagged.find(row.word); it != src.tagged.end())
            for (const auto& tagCount : it->second)
                counts[row.word] += tagCount.second;
    const WordCounts countOf = [&counts](const std::string& w) {
        auto it = counts.find(w);
        return it == counts.end() ? 0 : it->second;
    };
    std::map<std::string, HeadSenses> heads;
    for (int p = 0; p < 4; ++p) {
        for (const auto& indexEntry : src.index[p]) {
            // Named, not a structured binding: clang 14 cannot capture bindings in the lambdas below.
            const std::string& lemma = indexEntry.first;
            const auto& offsets = indexEntry.second;
            if (lemma.find(' ') != std::string::npos)
                continue;
            ClassSenses cls;
            for (uint32_t off : offsets) {
                auto sit = src.synsets[p].find(off);
                if (sit == src.synsets[p].end())
                    continue;
                const Synset& s = sit->second;
                std::vector<std::string> words;
                auto addWord = [&](const std::string& w) {
                    if (!w.empty() && std::find(words.begin(), words.end(), w) == words.end())
                        words.push_back(w);
                };
                const std::string lowerLemma = tw::cp::lower8(lemma);
                int self = -1;
                for (size_t i = 0; i < s.words.size(); ++i) {
                    if (s.words[i] == lemma || (self < 0 && tw::cp::lower8(s.words[i]) == lowerLemma))
                        self = static_cast<int>(i);
                    addWord(s.words[i]);
                }
                // A head adjective lists the words of its similar satellites.
                if (p == Adj)
                    for (uint32_t sim : s.similar) {
                        auto sat = src.synsets[p].find(sim);
                        if (sat != src.synsets[p].end())
                            for (const auto& w : sat->second.words)
                                addWord(w);
                    }
                for (const auto& a : s.antonyms) {
                    if (a.from != self)
                        continue;
                    auto t = src.synsets[p].find(a.target);
                    if (t != src.synsets[p].end() && a.to >= 0 && a.to < static_cast<int>(t->second.words.size()))
                        cls.antonyms.push_back(t->second.words[static_cast<size_t>(a.to)]);
                }
                cls.senses.push_back(std::move(words));
            }
            settleSenses(lemma, cls, countOf);
            if (!cls.senses.empty() || !cls.antonyms.empty())
                heads[lemma][static_cast<size_t>(p)] = std::move(cls);
        }
    }
    // An inflected form shows the senses of its base word in the word classes
    // the lexicon gives the form as an inflection ("was" the verb senses of
    // "be", not the element Be; "lights" those of the noun and of the verb
    // "light"); a form that is a head word of its own gets them in the
    // classes where it has no senses of its own ("are": the verb's beside the
    // unit of area). Forms the word counts know and irregular forms get
    // entries; the other regular forms of rare words do not.
    std::unordered_set<std::string> irregularForms;
    for (int p = 0; p < 4; ++p)
        for (const auto& exception : src.exceptions[p])
            irregularForms.insert(exception.first);
    auto hasEntries = [&heads](const std::string& w, int p) {
        auto it = heads.find(w);
        return it != heads.end() && !it->second[static_cast<size_t>(p)].senses.empty();
    };
    // A counted form whose base the rules above did not note (the corpus's
    // "does" and "goes") finds it by the regular endings read backwards.
    for (const auto& taggedWord : src.tagged) {
        const std::string& form = taggedWord.first;
        const std::vector<std::string>* tags = lex.tags(form);
        if (!tags || !isLowerWord(form))
            continue;
        for (const std::string& tag : *tags) {
            const int p = inflectionClass(tag);
            if (p < 0)
                continue;
            for (const std::string& base : regularBaseCandidates(form))
                if (hasEntries(base, p) && isRegularInflection(base, tag, form))
                    noteForm(form, base, p);
        }
    }
    std::map<std::string, HeadSenses> formSenses;
    for (const auto& [form, bases] : formBases) {
        const std::vector<std::string>* tags = lex.tags(form);
        if (!tags || !(src.tagged.count(form) || irregularForms.count(form)))
            continue;
        std::set<int> inflectedIn;
        for (const std::string& tag : *tags)
            inflectedIn.insert(inflectionClass(tag));
        auto own = heads.find(form);
        HeadSenses senses = own != heads.end() ? own->second : HeadSenses{};
        bool added = false;
        for (const auto& [base, p] : bases) {
            if (!inflectedIn.count(p) || !hasEntries(base, p)
                || (own != heads.end() && !own->second[static_cast<size_t>(p)].senses.empty()))
                continue;
            const ClassSenses& from = heads.at(base)[static_cast<size_t>(p)];
            ClassSenses& to = senses[static_cast<size_t>(p)];
            to.senses.insert(to.senses.end(), from.senses.begin(), from.senses.end());
            to.antonyms.insert(to.antonyms.end(), from.antonyms.begin(), from.antonyms.end());
            added = true;
        }
        if (!added)
            continue;
        for (ClassSenses& cls : senses)
            settleSenses(form, cls, countOf);
        formSenses.emplace(form, std::move(senses));
    }
    for (auto& [form, senses] : formSenses)
        heads[form] = std::move(senses);

    for (const auto& [word, classes] : heads) {
        std::vector<std::string> antonyms;
        for (int p = 0; p < 4; ++p) {
            const ClassSenses& cls = classes[static_cast<size_t>(p)];
            for (const auto& sense : cls.senses)
                data.thesaurus.push_back({word, kKinds[p], joinWords(sense)});
            antonyms.insert(antonyms.end(), cls.antonyms.begin(), cls.antonyms.end());
        }
        // One antonym list for the word's classes together, as the look-up shows them.
        ClassSenses all;
        all.senses.push_back(std::move(antonyms));
        settleSenses(word, all, countOf);
        if (!all.senses.empty())
            data.thesaurus.push_back({word, 101, joinWords(all.senses.front())});
    }

    // 6. Autocorrect: single-word misspellings that are not words themselves,
    // whose correction the lexicon knows.
    std::unordered_set<std::string> known;
    for (const auto& r : data.lexicon)
        known.insert(r.word);
    auto isKnown = [&](const std::string& w) {
        if (known.count(w))
            return true;
        std::string l = w;
        std::transform(l.begin(), l.end(), l.begin(), ::tolower);
        return known.count(l) != 0;
    };
    std::set<std::string> seen;
    for (const auto& [wrong, right] : src.misspellings) {
        if (wrong.find(' ') != std::string::npos || isKnown(wrong) || !seen.insert(wrong).second)
            continue;
        bool ok = true;
        size_t pos = 0;
        while (pos <= right.size()) {
            size_t e = right.find(' ', pos);
            if (e == std::string::npos)
                e = right.size();
            if (e == pos || !isKnown(right.substr(pos, e - pos)))
                ok = false;
            pos = e + 1;
        }
        if (ok)
            data.autocorrect.emplace_back(wrong, right);
    }
    std::sort(data.autocorrect.begin(), data.autocorrect.end());
    return data;
}

} // namespace twdata
