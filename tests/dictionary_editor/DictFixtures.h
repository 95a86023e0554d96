#pragma once
// Small dictionaries built in the tests, and their entries read back in store order.
#include <string>
#include <tuple>
#include <vector>

#include "language/Dictionary.h"

namespace dicttest {

struct Entry {
    std::string text;
    int kind = 0;
    uint32_t flags = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << "{" << e.text << ", kind " << e.kind << ", flags " << e.flags << "}";
}

// Adds entries in the order given; the word store puts a newer entry of a
// head word in front of the older ones, so they are added last-first here to
// read back in the order written.
inline void add(CDictionary& d, const std::string& word, std::vector<Entry> entries)
{
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        d.wordStore.AddEntry(word, it->text, int32_t(word.size()), it->flags, uint8_t(it->kind));
}

// The head word's entries in store order (links not followed).
inline std::vector<Entry> entriesOf(const CDictionary& d, const std::string& word)
{
    std::vector<Entry> out;
    WordCursor cursor;
    for (const DictionaryEntry* e = d.wordStore.FindFirst(word, cursor); e; e = d.wordStore.FindNext(cursor))
        out.push_back({e->GetText(), e->tags[0], e->flags});
    return out;
}

} // namespace dicttest
