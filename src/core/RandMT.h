#pragma once
// The program-wide pseudo-random generator: the 32-bit Mersenne Twister
// MT19937 with the reference seeding. There is one sequence for the whole
// program; draws from any thread are serialised.
#include <array>
#include <cstddef>
#include <cstdint>

// The bare generator state (not thread-safe); CRandMT holds the shared one.
class MT19937 {
public:
    static constexpr int kN = 624;

    // Reference single-value seeding (multiplier 0x6C078965).
    void Seed(uint32_t s);
    // Reference seeding by array (init_by_array).
    void SeedByArray(const uint32_t* key, size_t length);
    // The next output; an unseeded generator seeds itself with 5489 first.
    uint32_t Next();

private:
    void Regenerate();

    std::array<uint32_t, kN> m_mt {};
    int m_index = kN + 1; // kN + 1: never seeded
};

class CRandMT {
public:
    virtual ~CRandMT() = default;

    static uint32_t NextUInt32();
    static void SeedByArray(const uint32_t* key, size_t length);
    // The start-up seeding: the key 0x123, time, 0x345, 0x456, then two outputs
    // drawn and discarded.
    static void SeedFromClock(uint32_t secondsSince1970);
    // The same with the current time.
    static void SeedFromClock();
    // An output turned into an index below n: floor(output * 2^-32 * n), kept
    // below n. n below 1 gives 0.
    static int Choose(uint32_t output, int n);
    // A fresh draw turned into an index below n.
    static int NextIndex(int n) { return Choose(NextUInt32(), n); }
};
