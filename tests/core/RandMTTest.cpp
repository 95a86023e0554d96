/*
 * Compares the generator's outputs with published sequences, first on a generator object and then
 * on the shared one behind CRandMT. The shared one is static state that outlives a test, so each
 * test that draws from it seeds it first. The rule that turns an output into an index is checked
 * apart, without drawing.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/RandMT.h"

TEST(RandMT, UnseededGivesTheReferenceOutputsOfSeed5489)
{
    MT19937 mt;
    EXPECT_EQ(mt.Next(), 3499211612u);
    EXPECT_EQ(mt.Next(), 581869302u);
    EXPECT_EQ(mt.Next(), 3890346734u);
    EXPECT_EQ(mt.Next(), 3586334585u);
    // Four outputs are drawn already; these 9995 bring the count to 9999.
    for (int i = 5; i < 10000; ++i)
        mt.Next();
    EXPECT_EQ(mt.Next(), 4123659995u); // the 10000th output
}

TEST(RandMT, SeedByArrayGivesThePublishedTestVector)
{
    const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u,
                                 3344332714u, 3355579695u, 227628506u, 810200273u, 2591290167u};
    MT19937 mt;
    mt.SeedByArray(key, 4);
    for (uint32_t e : expected)
        EXPECT_EQ(mt.Next(), e);
    for (int i = 10; i < 999; ++i)
        mt.Next();
    EXPECT_EQ(mt.Next(), 3460025646u); // the 1000th output of the published list

    // The shared generator draws the same sequence.
    CRandMT::SeedByArray(key, 4);
    for (uint32_t e : expected)
        EXPECT_EQ(CRandMT::NextUInt32(), e);
}

TEST(RandMT, StartUpSeedingPutsTheTimeSecondAndSkipsTwoOutputs)
{
    // With the time 0x234 the start-up key is the published test key.
    CRandMT::SeedFromClock(0x234);
    // This is the third number of the published list: the first two were discarded by the seeding.
    EXPECT_EQ(CRandMT::NextUInt32(), 477289528u);
    EXPECT_EQ(CRandMT::NextUInt32(), 4107218783u);
    CRandMT::SeedFromClock(1700000000u);
    const uint32_t a = CRandMT::NextUInt32();
    CRandMT::SeedFromClock(1700000001u);
    EXPECT_NE(CRandMT::NextUInt32(), a);
}

TEST(RandMT, ChoiceRule)
{
    struct Case { uint32_t output; int n; int index; };
    // The index is the output's share of the 32-bit range: 0x80000000 is half of it and gives 5 of
    // 10. A count of zero or less gives 0.
    for (const Case& c : {Case{0, 1, 0}, Case{0xFFFFFFFFu, 1, 0}, Case{0xFFFFFFFFu, 10, 9},
                          Case{0x80000000u, 10, 5}, Case{0x7FFFFFFFu, 2, 0}, Case{0x80000000u, 2, 1},
                          Case{0, 10, 0}, Case{0xFFFFFFFFu, 0, 0}, Case{12345, -3, 0}})
        EXPECT_EQ(CRandMT::Choose(c.output, c.n), c.index) << c.output << " of " << c.n;
}

TEST(RandMT, ConcurrentDrawsTakeEachOutputOnce)
{
    const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    MT19937 reference;
    reference.SeedByArray(key, 4);
    std::vector<uint32_t> expected(4000);
    for (auto& e : expected)
        e = reference.Next();

    CRandMT::SeedByArray(key, 4);
    std::vector<std::vector<uint32_t>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& d : drawn)
        threads.emplace_back([&d] {
            for (int i = 0; i < 1000; ++i)
                d.push_back(CRandMT::NextUInt32());
        });
    for (auto& t : threads)
        t.join();
    std::vector<uint32_t> all;
    for (auto& d : drawn)
        all.insert(all.end(), d.begin(), d.end());
    // Threads interleave freely, so the order of the outputs is not fixed. Sorting takes it out,
    // and a lost or doubled output still shows.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}
