// Reads arbitrary bytes as a keyword set (a ".kwd" file: the keyword
// categories and spelling exceptions), then uses it as the editor does: each
// category's words as text, a word's category, and storing it again. Nothing
// may crash, memory follows the bytes present, and a set read whole is
// stored and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzSeeds.h"
#include "platform/Archive.h"
#include "project/UserKeywordList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UserKeywordList list;
    bool whole = true;
    try {
        tw::ArchiveReader r(std::string_view(reinterpret_cast<const char*>(data), size));
        list.Read(r);
    } catch (const tw::ArchiveError&) {
        whole = false;
    }
    for (int i = 0; i < list.GetCategoryCount(); ++i)
        (void)list.GetCategoryWordsText(i);
    (void)list.FindWordCategory("storm");
    (void)list.FindWordCategory(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 12)));
    tw::ArchiveWriter first;
    list.Write(first);
    if (whole) {
        UserKeywordList again;
        tw::ArchiveReader r(first.data());
        again.Read(r);
        tw::ArchiveWriter second;
        again.Write(second);
        if (second.data() != first.data())
            __builtin_trap();
    }
    return 0;
}

// Keyword sets as the program stores them: the default one, and one with
// words in categories and spelling exceptions.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    UserKeywordList list;
    tw::ArchiveWriter plain;
    list.Write(plain);
    seeds.push_back(plain.take());
    list.SetCategoryWords(0, QStringLiteral("alot, irregardless, could of"));
    list.SetCategoryWords(1, QStringLiteral("very, really, just"));
    list.SetSpellingExceptions(QStringLiteral("Tamblewick, Brackenhyde"));
    tw::ArchiveWriter filled;
    list.Write(filled);
    seeds.push_back(filled.take());
    return seeds;
}
