// The JSON word-list reader on any answer: the first byte picks the mode (and
// its parameters), the rest is the answer; the answer is read as the words and
// as the antonyms, then filed as the mode files them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
