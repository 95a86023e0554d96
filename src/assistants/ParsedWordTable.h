#pragma once
// What each distinct word of a book becomes while the book is parsed, found
// again for every later occurrence: a table of 32-byte slots that hold the
// word (inline up to 10 bytes, the rest in one side buffer) with its answer, so
// that an occurrence costs one hash and, most of the time, one cache line.
// Not thread-safe; an answer is valid until the next Find.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assistants/InternTable.h"
#include "assistants/LargeArray.h"

class ParsedWordTable {
public:
    struct Word {
        uint32_t token = 0;    // the token's number in the sentence store
        uint32_t record = 0;   // its index record, when indexed
        int8_t slot = -1;      // its index bucket; -1 when not indexed
        uint8_t tag = 0;       // its main tag
    };

    // The answer for the word after the given kind of tag; make(Word&) works
    // out a word met for the first time.
    template <class Make>
    const Word& Find(std::string_view word, char kind, Make&& make)
    {
        return Find(word, kind, HashOf(word, kind), make);
    }
    // The same with the word's HashOf.
    template <class Make>
    const Word& Find(std::string_view word, char kind, uint32_t hash, Make&& make)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Start(hash);; i = (i + 1) & mask) {
            Slot& s = m_slots[i];
            if (!s.used) {
                s.used = 1;
                s.hash = hash;
                s.kind = kind;
                s.length = uint32_t(word.size());
                if (word.size() <= kInline) {
                    std::memcpy(s.text, word.data(), word.size());
                } else {
                    const uint32_t at = uint32_t(m_long.size());
                    m_long.append(word);
                    std::memcpy(s.text, &at, sizeof at);
                }
                ++m_count;
                make(s.word);
                return s.word;
            }
            if (s.hash == hash && s.kind == kind && s.length == word.size() && SameText(s, word))
                return s.word;
        }
    }
    static uint32_t HashOf(std::string_view word, char kind)
    {
        return InternTable::HashText(word, static_cast<unsigned char>(kind));
    }
    // Asks for the cache line where a search for the word begins, so that
    // the searches of several words wait for memory at once.
    void Prefetch(uint32_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[Start(hash)]);
    }
    // Room for about this many distinct words before the table first grows;
    // for an empty table only. A short text's table starts at 8 KB and grows
    // with its words: one of 128 KB, zeroed, cost more than parsing a page.
    void Reserve(size_t words)
    {
        if (m_count != 0)
            return;
        size_t size = 256;
        while (size < size_t(1) << 16 && size * 3 < words * 4)
            size *= 2;
        if (size > m_slots.size())
            Resize(size);
    }
    void Clear()
    {
        tw::LargeVector<Slot>().swap(m_slots);
        std::string().swap(m_long);
        m_count = 0;
        m_shift = 64;
    }

private:
    static constexpr size_t kInline = 10;
    struct alignas(32) Slot {
        uint32_t hash = 0;
        Word word;
        uint32_t length = 0;
        char kind = 0;
        uint8_t used = 0;
        char text[kInline] = {};   // the word, or where it starts in m_long
    };
    static_assert(sizeof(Slot) == 32, "a slot is half a cache line");

    static uint32_t Load4(const char* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static uint64_t Load8(const char* p)
    {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    // The slot's text against a word of the same length, with loads that stay
    // inside both.
    bool SameText(const Slot& s, std::string_view word) const
    {
        const char* a = s.text;
        const char* b = word.data();
        const size_t n = word.size();
        if (n > kInline) {
            uint32_t at;
            std::memcpy(&at, s.text, sizeof at);
            return std::memcmp(m_long.data() + at, b, n) == 0;
        }
        if (n >= 8)
            return Load8(a) == Load8(b) && Load4(a + n - 4) == Load4(b + n - 4);
        if (n >= 4)
            return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
        return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    }
    // Fibonacci hashing: the high bits of the product.
    size_t Start(uint32_t hash) const { return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> m_shift); }
    void Grow() { Resize(m_slots.empty() ? 4096 : m_slots.size() * 2); }
    void Resize(size_t size)
    {
        tw::LargeVector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(size, Slot{});
        m_shift = 64;
        for (size_t n = m_slots.size(); n > 1; n >>= 1)
            --m_shift;
        const size_t mask = m_slots.size() - 1;
        for (const Slot& s : old) {
            if (!s.used)
                continue;
            size_t i = Start(s.hash);
            while (m_slots[i].used)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }

    tw::LargeVector<Slot> m_slots;
    std::string m_long;   // the words longer than kInline, one after the other
    size_t m_count = 0;
    int m_shift = 64;
};
