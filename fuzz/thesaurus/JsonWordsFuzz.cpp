// The JSON word-list reader on any answer: the first byte picks the mode (and
// its parameters), the rest is the answer; the answer is read as the words and
// as the antonyms, then filed as the mode files them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSeeds.h"
#include "thesaurus/FetchData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = 1 + data[0] % 8;
    const int parameter = data[0] >> 3;   // 0..31
    const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<webread::JsonWord> words;
    if (!webread::ReadJsonWords(answer, words))
        return 0;
    CFetchData f;
    f.m_AllowHyphenated = parameter & 1;
    f.m_AllowMultiWord = (parameter >> 1) & 1;
    f.m_Maximum = parameter * 4;
    f.m_Mode3Maximum = parameter;
    f.m_Mode3SecondBlock = parameter & 1;
    f.m_Mode3SecondMaximum = parameter / 2;
    webread::FileJsonWords(f, mode, words, words, "walk");
    return 0;
}

// Answers of the form the word service gives, written out by hand: words with
// scores and tags, an empty answer, and one with a number where text belongs.
std::vector<std::string> twFuzzSeeds()
{
    auto answer = [](int mode, int parameter, const std::string& body) {
        return std::string(1, char((mode - 1) | (parameter << 3))) + body;
    };
    return {
        answer(1, 3, R"([{"word":"stroll","score":3021,"tags":["syn","v"]},{"word":"march","score":2875,"tags":["syn","n"]}])"),
        answer(2, 6, R"([{"word":"amble","score":40012,"tags":["v"]},{"word":"go for a walk","score":39875}])"),
        answer(3, 1, R"([{"word":"run","score":100,"tags":["ant"]}])"),
        answer(5, 0, R"([{"word":"talk","score":3500,"numSyllables":1},{"word":"chalk","score":3400,"numSyllables":1}])"),
        answer(1, 0, "[]"),
        answer(4, 2, R"([{"word":12,"score":"x"}])"),
    };
}
