// The reader of word lists in JSON, beside the page readers: the answers of a
// word-finding service that gives, for a word, a ranked array of related
// words with their scores, syllable counts and word classes. The answer is
// read in one pass (events, no tree), so a deep or huge answer costs no more
// than its bytes; the words are then filed into the lists each look-up mode
// fills.
#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/CodePage.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/ReaderRules.h"
#include "thesaurus/WebSources.h"

namespace webread {
namespace {

using json = nlohmann::json;

// Collects the objects of the top-level array; everything else is passed over.
class WordsReader : public nlohmann::json_sax<json> {
public:
    explicit WordsReader(std::vector<JsonWord>& out) : m_out(out) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t v) override { return number(double(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(double(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(std::isfinite(v) ? v : 0.0); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& s) override
    {
        if (m_depth == 2 && m_key == Key::Word) {
            m_word.word = s;
            m_hasWord = true;
        } else if (m_depth == 3 && m_key == Key::Tags) {
            tag(s);
        }
        return value();
    }
    bool start_object(std::size_t) override
    {
        if (m_depth == 1) {
            m_word = JsonWord();
            m_hasWord = false;
        }
        return open(false);
    }
    bool key(string_t& k) override
    {
        if (m_depth == 2)
            m_key = k == "word" ? Key::Word : k == "score" ? Key::Score : k == "numSyllables" ? Key::Syllables
                                                          : k == "tags"  ? Key::Tags
                                                                         : Key::Other;
        return true;
    }
    bool end_object() override
    {
        --m_depth;
        if (m_depth == 1 && m_hasWord)
            m_out.push_back(std::move(m_word));
        return true;
    }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override
    {
        --m_depth;
        if (m_depth == 2)
            m_key = Key::Other;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool sawList() const { return m_topIsArray; }

private:
    enum class Key { Other, Word, Score, Syllables, Tags };

    bool open(bool array)
    {
        if (m_depth == 0) {
            if (!array)
                return false;   // the answer must be a list
            m_topIsArray = true;
        }
        ++m_depth;
        return true;
    }
    bool value()
    {
        if (m_depth == 0)
            return false;   // a bare value is no list
        return true;
    }
    bool number(double v)
    {
        if (m_depth == 2 && m_key == Key::Score)
            m_word.score = v;
        else if (m_depth == 2 && m_key == Key::Syllables)
            m_word.syllables = v >= 1 && v <= 100 ? int(v) : 0;
        return value();
    }
    void tag(const std::string& t)
    {
        if (t == "syn") {
            m_word.synonym = true;
            return;
        }
        if (m_word.wordClass >= 0)
            return;   // the first class tag is the most likely one
        m_word.wordClass = t == "n" ? 0 : t == "adj" ? 1 : t == "v" ? 2 : t == "adv" ? 3 : -1;
    }

    std::vector<JsonWord>& m_out;
    JsonWord m_word;
    bool m_hasWord = false;
    bool m_topIsArray = false;
    int m_depth = 0;
    Key m_key = Key::Other;
};

// A word as the lists hold it; "" when it cannot be written in Windows-1252
// or holds a control character.
std::string listForm(const std::string& utf8)
{
    bool lossless = true;
    std::string w = tw::cp::toCp1252(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed(), &lossless);
    if (!lossless)
        return std::string();
    for (unsigned char c : w)
        if (c < 0x20 || c == 0x7F)
            return std::string();
    return w;
}

// How closely a word belongs to the word looked up, 0 to 100: 100 for a word
// the service marks as a synonym, otherwise its score against the best one's.
int relevanceOf(const JsonWord& w, double best)
{
    if (w.synonym)
        return 100;
    if (best <= 0 || w.score <= 0)
        return 0;
    return std::min(99, int(w.score * 100.0 / best));
}

bool singleWord(const std::string& w)
{
    return !w.empty() && w.find(' ') == std::string::npos;
}

const char* const kInflectionClass[4] = {"noun", "adj.", "verb", "adv."};

} // namespace

bool ReadJsonWords(std::string_view text, std::vector<JsonWord>& out)
{
    std::vector<JsonWord> read;
    WordsReader reader(read);
    if (!json::sax_parse(text, &reader) || !reader.sawList())
        return false;
    out.clear();
    out.reserve(read.size());
    for (JsonWord& w : read) {
        w.word = listForm(w.word);
        if (!w.word.empty())
            out.push_back(std::move(w));
    }
    return true;
}

void FileJsonWords(CFetchData& f, int mode, const std::vector<JsonWord>& words, const std::vector<JsonWord>& antonyms,
                   const std::string& word)
{
    double best = 0;
    for (const JsonWord& w : words)
        best = std::max(best, w.score);
    // Into a class list of the first (0-3) or the second set (6-9), with the class's kind or without.
    auto file = [&f](int list, const std::string& w, bool kind) {
        f.m_Lists[list].AddOrCount(w);
        if (kind)
            f.AddKind(kClassKinds[list < 4 ? list : list - 6]);
    };
    switch (mode) {
    case 1: {
        // At most the maximum per class, words refused by the rules counted.
        int considered[4] = {0, 0, 0, 0};
        for (const JsonWord& w : words) {
            if (w.wordClass < 0)
                continue;
            if (PassesWordRules(f, w.word) && considered[w.wordClass] < f.m_Maximum)
                file(w.wordClass, w.word, true);
            ++considered[w.wordClass];
        }
        break;
    }
    case 2:
        for (const JsonWord& w : words)
            if (w.wordClass >= 0 && PassesWordRules(f, w.word))
                file(w.wordClass, w.word, false);
        break;
    case 3: {
        int before[4];
        for (int i = 0; i < 4; ++i)
            before[i] = f.m_Lists[i].GetSize();
        for (const JsonWord& w : words) {
            if (w.wordClass < 0 || !PassesWordRules(f, w.word))
                continue;
            f.AddKind(kClassKinds[w.wordClass]);
            if (f.m_Lists[w.wordClass].GetSize() < before[w.wordClass] + f.m_Mode3Maximum)
                f.m_Lists[w.wordClass].AddOrCount(w.word);
        }
        if (f.m_Mode3SecondBlock)
            for (const JsonWord& w : antonyms)
                if (PassesWordRules(f, w.word) && f.m_Lists[4].GetSize() < f.m_Mode3SecondMaximum)
                    f.m_Lists[4].AddOrCount(w.word);
        break;
    }
    case 4: {
        // Class words of at least the least relevance (26 a class at most),
        // strongly related ones beside them, antonyms in list 4; all in the
        // form of the word looked up.
        const int form = WordFormOf(f, word);
        auto usable = [](const std::string& w) { return w.size() > 3 && w.find_first_of("- ") == std::string::npos; };
        int taken[4] = {0, 0, 0, 0};
        for (const JsonWord& w : words) {
            const int relevance = relevanceOf(w, best);
            if (w.wordClass < 0 || !usable(w.word) || relevance < f.m_Maximum)
                continue;
            const std::string inflected = InflectLike(f, form, kInflectionClass[w.wordClass], w.word);
            if (taken[w.wordClass] < 26) {
                ++taken[w.wordClass];
                file(w.wordClass, inflected, true);
            }
            if (relevance > 50)
                file(6 + w.wordClass, inflected, false);
        }
        for (const JsonWord& w : antonyms)
            if (usable(w.word))
                f.m_Lists[4].AddOrCount(InflectLike(f, form, "ant", w.word));
        break;
    }
    case 5: {
        // Rhymes grouped by their number of syllables, fewest first; a group
        // drops capitalised words and is sorted.
        f.m_Lists[0].RemoveAll();
        std::map<int, CWordList> groups;
        for (const JsonWord& w : words)
            groups[w.syllables > 0 ? w.syllables : 1000].AddOrCount(w.word);
        for (auto& [syllables, group] : groups) {
            group.RemoveCapitalised();
            if (group.IsEmpty())
                continue;
            if (group.GetSize() >= 2)
                group.SortNoCase();
            f.m_Lists[0].AddOrCount("##Beat " + (syllables == 1000 ? std::string("?") : std::to_string(syllables)) +
                                    "##");
            for (int i = 0; i < group.GetSize(); ++i)
                f.m_Lists[0].AddOrCount(group.GetWord(i));
        }
        break;
    }
    case 6:
        // Synonyms into the first set, strongly related words into the second.
        for (const JsonWord& w : words) {
            if (w.wordClass < 0 || !singleWord(w.word))
                continue;
            if (w.synonym)
                file(w.wordClass, w.word, true);
            else if (relevanceOf(w, best) > 50)
                file(6 + w.wordClass, w.word, true);
        }
        break;
    case 7:
        // Single-word synonyms into the second set, every class word into the
        // first, antonyms into list 4.
        for (const JsonWord& w : words) {
            if (w.wordClass < 0)
                continue;
            if (w.synonym && singleWord(w.word))
                file(6 + w.wordClass, w.word, true);
            file(w.wordClass, w.word, true);
        }
        for (const JsonWord& w : antonyms)
            f.m_Lists[4].AddOrCount(w.word);
        break;
    case 8:
        // Words of at least the least score: by class, or into list 10 without one.
        for (const JsonWord& w : words) {
            if (!singleWord(w.word) || relevanceOf(w, best) < f.m_Maximum)
                continue;
            if (w.wordClass < 0)
                f.m_Lists[10].AddOrCount(w.word);
            else
                file(w.wordClass, w.word, true);
        }
        break;
    default:
        break;
    }
}

void LookUpJsonWords(CFetchData& f, const WebSourceConfig& c, int mode, const std::string& word)
{
    const QString start = c.Address(mode).trimmed();
    const std::optional<QString> form = EncodeWordForAddress(word, QStringLiteral("%20"));
    if (start.isEmpty() || !form || form->isEmpty()) {
        f.m_Outcome = CFetchData::Outcome::NotAsked;
        return;
    }
    QString agent = c.ModeAgent(mode);
    if (agent.isEmpty())
        agent = c.Agent("fixed");
    auto ask = [&](const QString& address, std::vector<JsonWord>& into) {
        const std::string answer = RequestPage(f, address + *form + c.Suffix(mode), agent);
        if (f.m_Outcome != CFetchData::Outcome::Answered)
            return false;
        if (!ReadJsonWords(answer, into)) {
            f.m_Outcome = CFetchData::Outcome::Failed;
            f.m_Error = "the answer is not a word list";
            return false;
        }
        return true;
    };
    std::vector<JsonWord> words, antonyms;
    if (!ask(start, words))
        return;
    // The antonyms are asked for only when the mode's caller reads them.
    const QString antonymsStart = tw::cp::fromCp1252(c.Marker(mode, "antonyms")).trimmed();
    const bool wantsAntonyms = (mode == 3 && f.m_Mode3SecondBlock) || mode == 4 || mode == 7;
    if (wantsAntonyms && !antonymsStart.isEmpty() && !ask(antonymsStart, antonyms))
        return;
    if (f.StopRequested()) {
        f.m_Outcome = CFetchData::Outcome::Failed;
        f.m_Error = "stopped";
        return;
    }
    FileJsonWords(f, mode, words, antonyms, word);
}

} // namespace webread
