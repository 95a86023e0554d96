// The shipped lexicon against Hunspell's en_US over Jane Austen's six novels
// (public domain; the data of r-cran-janeaustenr, which scripts/deps.sh
// unpacks): how many word tokens each accepts that the other rejects, how
// fast each checks them all, and how well and how fast each suggests the
// meant word for misspellings of the novels' common words.
//
// Words are runs of letters with apostrophes inside ("don't", "Elinor's");
// hyphens, digits, underscores and punctuation separate them, so both checkers
// see exactly the same tokens. The most frequent disagreements go to stderr.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <hunspell/hunspell.hxx>

#include "RLazyLoad.h"
#include "language/PosLexicon.h"
#include "platform/CodePage.h"
#include "support/DidWork.h"

namespace {

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }

// Every word token of the novels, as UTF-8.
const std::vector<std::string>& tokens()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        std::ifstream in(TW_NOVELS_RDB, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::vector<std::vector<std::string>> novels;
        try {
            novels = rdata::ReadCharacterVectors(ss.str());
        } catch (const rdata::Error& e) {
            std::fprintf(stderr, "%s: %s\n", TW_NOVELS_RDB, e.what());
        }
        for (const auto& lines : novels) {
            std::string text;
            for (const std::string& line : lines)
                text += line + "\n";
            size_t i = 0;
            while (i < text.size()) {
                if (!isLetter(static_cast<unsigned char>(text[i]))) {
                    ++i;
                    continue;
                }
                size_t e = i;
                while (e < text.size()
                       && (isLetter(static_cast<unsigned char>(text[e]))
                           || (text[e] == '\'' && e + 1 < text.size()
                               && isLetter(static_cast<unsigned char>(text[e + 1])))))
                    ++e;
                out.push_back(text.substr(i, e - i));
                i = e;
            }
        }
        return out;
    }();
    return list;
}

std::string to8(const std::string& utf8)
{
    for (unsigned char c : utf8)
        if (c >= 0x80)
            return tw::cp::toCp1252(QString::fromUtf8(utf8));
    return utf8;
}

CPosLexicon& lexicon()
{
    static CPosLexicon* lex = [] {
        auto* l = new CPosLexicon(false);
        if (l->Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/lexicon.pos")) != 1)
            std::fprintf(stderr, "the shipped lexicon did not load\n");
        return l;
    }();
    return *lex;
}

Hunspell& hunspell()
{
    static Hunspell h(TW_HUNSPELL_DIR "/en_US.aff", TW_HUNSPELL_DIR "/en_US.dic");
    return h;
}

void BM_CheckNovelsShippedLexicon(benchmark::State& state)
{
    const CPosLexicon& lex = lexicon();
    std::vector<std::string> words;
    for (const std::string& t : tokens())
        words.push_back(to8(t));
    size_t rejected = 0;
    for (auto _ : state) {
        rejected = 0;
        for (const std::string& w : words)
            rejected += lex.IsKnownWord(w) == 0;
    }
    state.counters["tokens"] = double(words.size());
    state.counters["rejected"] = double(rejected);
    benchsupport::requireWork(state, double(words.size() - rejected), "words known");
}
BENCHMARK(BM_CheckNovelsShippedLexicon)->Unit(benchmark::kMillisecond);

void BM_CheckNovelsHunspell(benchmark::State& state)
{
    Hunspell& h = hunspell();
    const auto& words = tokens();
    size_t rejected = 0;
    for (auto _ : state) {
        rejected = 0;
        for (const std::string& w : words)
            rejected += !h.spell(w);
    }
    state.counters["tokens"] = double(words.size());
    state.counters["rejected"] = double(rejected);
    benchsupport::requireWork(state, double(words.size() - rejected), "words known");
}
BENCHMARK(BM_CheckNovelsHunspell)->Unit(benchmark::kMillisecond);

void printTop(const char* title, const std::unordered_map<std::string, int>& counts)
{
    std::vector<std::pair<std::string, int>> v(counts.begin(), counts.end());
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    std::fprintf(stderr, "%s (%zu distinct):", title, v.size());
    for (size_t i = 0; i < v.size() && i < 60; ++i)
        std::fprintf(stderr, " %s %d", v[i].first.c_str(), v[i].second);
    std::fprintf(stderr, "\n");
}

// One pass over every token with both checkers; the shares are of all tokens.
void BM_CoverageSideBySide(benchmark::State& state)
{
    const CPosLexicon& lex = lexicon();
    Hunspell& h = hunspell();
    const auto& words = tokens();
    std::unordered_map<std::string, std::pair<bool, bool>> verdicts;   // ours, hunspell
    std::unordered_map<std::string, int> onlyHunspell, onlyOurs;
    size_t bothReject = 0, hunspellOnly = 0, oursOnly = 0;
    for (auto _ : state) {
        verdicts.clear();
        onlyHunspell.clear();
        onlyOurs.clear();
        bothReject = hunspellOnly = oursOnly = 0;
        for (const std::string& w : words) {
            auto it = verdicts.find(w);
            if (it == verdicts.end())
                it = verdicts.emplace(w, std::make_pair(lex.IsKnownWord(to8(w)) != 0, h.spell(w))).first;
            const auto [ours, theirs] = it->second;
            if (!ours && theirs) {
                ++hunspellOnly;
                ++onlyHunspell[w];
            } else if (ours && !theirs) {
                ++oursOnly;
                ++onlyOurs[w];
            } else if (!ours && !theirs) {
                ++bothReject;
            }
        }
    }
    const double n = double(words.size());
    state.counters["tokens"] = n;
    state.counters["hunspellOnlyPct"] = 100.0 * double(hunspellOnly) / n;
    state.counters["oursOnlyPct"] = 100.0 * double(oursOnly) / n;
    state.counters["bothRejectPct"] = 100.0 * double(bothReject) / n;
    benchsupport::requireWork(state, double(verdicts.size()), "words judged");
    printTop("accepted by Hunspell only", onlyHunspell);
    printTop("accepted by the shipped lexicon only", onlyOurs);
}
BENCHMARK(BM_CoverageSideBySide)->Unit(benchmark::kMillisecond)->Iterations(1);

// Real words the spelling test calls unknown, with the lexicon and the
// misspelling table as the program loads them: the novels' distinct words
// (range 0) and Debian's American and British word lists (range 1; skipped
// when not installed). With TW_UNKNOWN_WORDS_OUT set, the unknown words go to
// that file, one a line, to compare two builds.
CPosLexicon& checkingLexicon();

void BM_RealWordsUnknown(benchmark::State& state)
{
    const CPosLexicon& lex = checkingLexicon();
    std::vector<std::string> words;
    if (state.range(0) == 0) {
        words = tokens();
    } else {
        for (const char* list : {"/usr/share/dict/american-english", "/usr/share/dict/british-english"}) {
            std::ifstream in(list);
            for (std::string line; std::getline(in, line);)
                if (!line.empty())
                    words.push_back(line);
        }
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    if (words.empty() || lex.m_Words.GetCount() == 0) {
        state.SkipWithError("no words or no lexicon");
        return;
    }
    std::vector<std::string> unknown;
    for (auto _ : state) {
        unknown.clear();
        for (const std::string& w : words)
            if (!lex.IsKnownWord(to8(w)))
                unknown.push_back(w);
    }
    state.counters["words"] = double(words.size());
    state.counters["unknown"] = double(unknown.size());
    if (const char* out = std::getenv("TW_UNKNOWN_WORDS_OUT")) {
        std::ofstream file(std::string(out) + (state.range(0) == 0 ? ".novels" : ".lists"));
        for (const std::string& w : unknown)
            file << w << "\n";
    }
}
BENCHMARK(BM_RealWordsUnknown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The lexicon as the program loads it for suggestions: with the autocorrect table.
CPosLexicon& suggestingLexicon()
{
    static CPosLexicon* lex = [] {
        auto* l = new CPosLexicon(false);
        l->m_Autocorrect.Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/autocorrect.dcc"));
        if (l->Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/lexicon.pos")) != 1)
            std::fprintf(stderr, "the shipped lexicon did not load\n");
        return l;
    }();
    return *lex;
}

struct Misspelling {
    std::string typed, meant;
};

// The letters around a key of an English keyboard (rows QWERTYUIOP, ASDFGHJKL
// and ZXCVBNM, each set half a key further right than the one above).
std::string keysAround(char key)
{
    static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    int row = -1;
    double x = 0;
    for (int r = 0; r < 3; ++r)
        if (const char* p = std::strchr(rows[r], key)) {
            row = r;
            x = double(p - rows[r]) + 0.5 * r;
        }
    std::string around;
    for (int r = 0; r < 3 && row >= 0; ++r)
        for (int c = 0; rows[r][c]; ++c) {
            const double dx = std::abs(double(c) + 0.5 * r - x);
            if ((r == row && dx == 1) || (std::abs(r - row) == 1 && dx <= 0.5))
                around += rows[r][c];
        }
    return around;
}

// 200 misspellings of common words, one edit each: every fifth of the 1,000
// most frequent lower-case words of minLength letters or more in the novels that
// both checkers accept, with a letter dropped, added, replaced or two letters
// swapped (in turn), at places drawn from a fixed seed, kept only where both
// checkers reject the result. Added and replacing letters are typing slips
// (a key next to the meant one, or a letter struck twice) or, with anyLetter,
// any letter.
const std::vector<Misspelling>& misspellings(bool anyLetter, uint32_t seed, size_t minLength)
{
    static std::map<std::tuple<bool, uint32_t, size_t>, std::vector<Misspelling>> made;
    auto found = made.find({anyLetter, seed, minLength});
    if (found != made.end())
        return found->second;
    std::unordered_map<std::string, int> counts;
    for (const std::string& t : tokens())
        if (t.size() >= minLength && std::all_of(t.begin(), t.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            ++counts[t];
    std::vector<std::pair<std::string, int>> byCount(counts.begin(), counts.end());
    std::sort(byCount.begin(), byCount.end(),
              [](auto& a, auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    const CPosLexicon& lex = suggestingLexicon();
    Hunspell& h = hunspell();
    std::vector<std::string> common;
    for (const auto& [w, n] : byCount) {
        if (common.size() == 1000)
            break;
        if (lex.IsKnownWord(w) && h.spell(w))
            common.push_back(w);
    }
    std::mt19937 rng(seed);
    // A letter typed for or beside the meant one.
    const auto slip = [&](char meant) {
        if (anyLetter)
            return char('a' + rng() % 26);
        const std::string around = keysAround(meant) + meant;
        return around[rng() % around.size()];
    };
    std::vector<Misspelling> out;
    for (size_t i = 0; i < common.size() && out.size() < 200; i += 5) {
        const std::string& w = common[i];
        for (int attempt = 0; attempt < 50; ++attempt) {
            std::string t = w;
            const size_t at = rng() % w.size();
            switch ((out.size() + size_t(attempt)) % 4) {
            case 0: t.erase(at, 1); break;
            case 1: t.insert(at + rng() % 2, 1, slip(w[at])); break;
            case 2: t[at] = slip(w[at]); break;
            default: if (at + 1 < t.size()) std::swap(t[at], t[at + 1]); break;
            }
            if (t != w && !lex.IsKnownWord(t) && !h.spell(t)) {
                out.push_back({t, w});
                break;
            }
        }
    }
    return made[{anyLetter, seed, minLength}] = std::move(out);
}

std::vector<std::string> splitComma(const std::string& text)
{
    std::vector<std::string> words;
    size_t from = 0;
    while (from < text.size()) {
        size_t comma = text.find(", ", from);
        if (comma == std::string::npos)
            comma = text.size();
        words.push_back(text.substr(from, comma - from));
        from = comma + 2;
    }
    return words;
}

// Where the meant word stands among the suggestions: 0 first, -1 not among them.
int rankOf(const std::vector<std::string>& suggestions, const std::string& meant)
{
    const auto it = std::find(suggestions.begin(), suggestions.end(), meant);
    return it == suggestions.end() ? -1 : int(it - suggestions.begin());
}

// The shipped lexicon's suggestions beside Hunspell's on the same 200
// misspellings (arguments: typing slips 0 or any letters 1, the seed of the
// set, the shortest word misspelt): how often the meant word comes first and among the first five, and
// the time each takes a word. Goal: first at least 90 % of the slips, at a
// small part of Hunspell's time.
void BM_SuggestionsSideBySide(benchmark::State& state)
{
    const CPosLexicon& lex = suggestingLexicon();
    Hunspell& h = hunspell();
    const std::vector<Misspelling>& set =
        misspellings(state.range(0) != 0, uint32_t(state.range(1)), size_t(state.range(2)));
    int oursFirst = 0, oursTop5 = 0, theirsFirst = 0, theirsTop5 = 0;
    double oursUs = 0, theirsUs = 0;
    std::vector<std::string> missed;
    for (auto _ : state) {
        oursFirst = oursTop5 = theirsFirst = theirsTop5 = 0;
        missed.clear();
        auto t0 = std::chrono::steady_clock::now();
        std::vector<std::vector<std::string>> ours;
        for (const Misspelling& m : set)
            ours.push_back(splitComma(lex.GetSpellingSuggestions(m.typed, true)));
        oursUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        t0 = std::chrono::steady_clock::now();
        std::vector<std::vector<std::string>> theirs;
        for (const Misspelling& m : set)
            theirs.push_back(h.suggest(m.typed));
        theirsUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        for (size_t i = 0; i < set.size(); ++i) {
            const int a = rankOf(ours[i], set[i].meant), b = rankOf(theirs[i], set[i].meant);
            oursFirst += a == 0;
            oursTop5 += a >= 0 && a < 5;
            theirsFirst += b == 0;
            theirsTop5 += b >= 0 && b < 5;
            if (a != 0)
                missed.push_back(set[i].typed + ">" + set[i].meant + "(" + (ours[i].empty() ? "" : ours[i][0]) + ")");
        }
    }
    const double n = double(std::max<size_t>(1, set.size()));
    state.counters["words"] = double(set.size());
    state.counters["first_pct"] = 100.0 * oursFirst / n;
    state.counters["top5_pct"] = 100.0 * oursTop5 / n;
    state.counters["hunspell_first_pct"] = 100.0 * theirsFirst / n;
    state.counters["hunspell_top5_pct"] = 100.0 * theirsTop5 / n;
    state.counters["us_per_word"] = oursUs / n;
    benchsupport::requireWork(state, double(oursTop5), "misspellings whose word was suggested");
    std::fprintf(stderr, "%s, seed %d, %d letters or more, not first:", state.range(0) ? "any letters" : "slips",
                 int(state.range(1)), int(state.range(2)));
    std::fprintf(stderr, "%s, seed %d, not first:", state.range(0) ? "any letters" : "slips", int(state.range(1)));
    for (const std::string& m : missed)
        std::fprintf(stderr, " %s", m.c_str());
    std::fprintf(stderr, "\n");
}
BENCHMARK(BM_SuggestionsSideBySide)
    ->ArgsProduct({{0, 1}, {1, 2, 3}, {3, 5}})
    ->ArgNames({"any", "seed", "letters"})->Unit(benchmark::kMillisecond)->Iterations(1);

// The lexicon as the spelling test uses it: with the misspelling table.
CPosLexicon& checkingLexicon()
{
    static CPosLexicon* lex = [] {
        auto* l = new CPosLexicon(false);
        l->m_Autocorrect.Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/autocorrect.dcc"));
        l->m_VerbTable.Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/verbs.verb"));
        if (l->Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/lexicon.pos")) != 1)
            std::fprintf(stderr, "the shipped lexicon did not load\n");
        return l;
    }();
    return *lex;
}

} // namespace

BENCHMARK_MAIN();
