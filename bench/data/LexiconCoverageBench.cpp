// The shipped lexicon against Hunspell's en_US over Jane Austen's six novels
// (public domain; the data of r-cran-janeaustenr, which scripts/deps.sh
// unpacks): how many word tokens each accepts that the other rejects, and how
// fast each checks them all.
//
// Words are runs of letters with apostrophes inside ("don't", "Elinor's");
// hyphens, digits, underscores and punctuation separate them, so both checkers
// see exactly the same tokens. The most frequent disagreements go to stderr.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <hunspell/hunspell.hxx>

#include "RLazyLoad.h"
#include "language/PosLexicon.h"
#include "platform/CodePage.h"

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
    printTop("accepted by Hunspell only", onlyHunspell);
    printTop("accepted by the shipped lexicon only", onlyOurs);
}
BENCHMARK(BM_CoverageSideBySide)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
