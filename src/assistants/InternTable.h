#pragma once
// A table that gives equal values one number: open addressing over a flat
// array of (hash, number) pairs, the values themselves kept by the caller in
// the order of their numbers. Used while an assistant is read or built, where
// hundreds of thousands of tokens come down to a few tens of thousands.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "assistants/LargeArray.h"

class InternTable {
public:
    // The number of the value with this hash for which same(number) holds;
    // otherwise make() is called for a new number (the count so far) and that
    // number is returned.
    template <class Same, class Make>
    uint32_t Find(uint32_t hash, Same&& same, Make&& make)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Start(hash);; i = (i + 1) & mask) {
            const uint64_t slot = m_slots[i];
            if (slot == 0) {
                const uint32_t number = m_count++;
                make();
                m_slots[i] = (uint64_t(hash) << 32) | (uint64_t(number) + 1);
                return number;
            }
            if (uint32_t(slot >> 32) == hash && same(uint32_t(slot) - 1))
                return uint32_t(slot) - 1;
        }
    }
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // The number of the value with this hash for which same(number) holds, or
    // kNone; changes nothing, so that several threads may look at once.
    template <class Same>
    uint32_t Lookup(uint32_t hash, Same&& same) const
    {
        if (m_slots.empty())
            return kNone;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Start(hash);; i = (i + 1) & mask) {
            const uint64_t slot = m_slots[i];
            if (slot == 0)
                return kNone;
            if (uint32_t(slot >> 32) == hash && same(uint32_t(slot) - 1))
                return uint32_t(slot) - 1;
        }
    }
    // Forgets every number (the caller's values stay).
    void Clear()
    {
        tw::LargeVector<uint64_t>().swap(m_slots);
        m_count = 0;
        m_shift = 64;
    }
    bool IsEmpty() const { return m_count == 0; }
    // Records a number already given, with its hash (for refilling the table).
    void Restore(uint32_t hash, uint32_t number);

    // A quick hash of a short text (a word): eight bytes at a time, the rest
    // in at most two fixed-size reads.
    static uint32_t HashText(std::string_view text, uint64_t seed)
    {
        const char* p = text.data();
        const size_t n = text.size();
        uint64_t h = seed ^ (uint64_t(n) * 0x9E3779B97F4A7C15ull);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            std::memcpy(&v, p + i, 8);
            h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        const size_t rest = n - i;
        uint64_t v = 0;
        if (rest >= 4) {
            uint32_t a, b;
            std::memcpy(&a, p + i, 4);
            std::memcpy(&b, p + n - 4, 4);
            v = (uint64_t(a) << 32) | b;
        } else if (rest > 0) {
            v = (uint64_t(static_cast<unsigned char>(p[i])) << 16)
                | (uint64_t(static_cast<unsigned char>(p[i + rest / 2])) << 8) | static_cast<unsigned char>(p[n - 1]);
        }
        h = (h ^ v) * 0x94D049BB133111EBull;
        return uint32_t((h ^ (h >> 29)) >> 16);
    }
    // FNV-1a over bytes, to start or continue a hash.
    static uint32_t HashBytes(std::string_view bytes, uint32_t hash = 2166136261u)
    {
        for (const char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 16777619u;
        }
        return hash;
    }

private:
    void Grow();
    // Fibonacci hashing: the high bits of the product, so that every bit of the hash counts.
    size_t Start(uint32_t hash) const { return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> m_shift); }

    tw::LargeVector<uint64_t> m_slots;   // (hash << 32) | (number + 1); 0 empty
    uint32_t m_count = 0;
    int m_shift = 64;
};

inline void InternTable::Restore(uint32_t hash, uint32_t number)
{
    if ((m_count + 1) * 4 > m_slots.size() * 3)
        Grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = Start(hash);
    while (m_slots[i] != 0)
        i = (i + 1) & mask;
    m_slots[i] = (uint64_t(hash) << 32) | (uint64_t(number) + 1);
    ++m_count;
}

inline void InternTable::Grow()
{
    tw::LargeVector<uint64_t> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
    m_shift = 64;
    for (size_t n = m_slots.size(); n > 1; n >>= 1)
        --m_shift;
    const size_t mask = m_slots.size() - 1;
    for (const uint64_t slot : old) {
        if (slot == 0)
            continue;
        size_t i = Start(uint32_t(slot >> 32));
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}
