#include "core/RandMT.h"

#include <ctime>
#include <mutex>

namespace {

constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

std::mutex s_mutex;
MT19937 s_shared;

} // namespace

void MT19937::Seed(uint32_t s)
{
    m_mt[0] = s;
    for (int i = 1; i < kN; ++i)
        m_mt[i] = 0x6C078965u * (m_mt[i - 1] ^ (m_mt[i - 1] >> 30)) + static_cast<uint32_t>(i);
    m_index = kN;
}

void MT19937::SeedByArray(const uint32_t* key, size_t length)
{
    Seed(19650218u);
    if (length == 0 || !key) {
        m_mt[0] = 0x80000000u;
        return;
    }
    int i = 1;
    size_t j = 0;
    for (int k = (kN > static_cast<long long>(length) ? kN : static_cast<int>(length)); k; --k) {
        m_mt[i] = (m_mt[i] ^ ((m_mt[i - 1] ^ (m_mt[i - 1] >> 30)) * 0x19660Du)) + key[j] + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kN) {
            m_mt[0] = m_mt[kN - 1];
            i = 1;
        }
        if (j >= length)
            j = 0;
    }
    for (int k = kN - 1; k; --k) {
        m_mt[i] = (m_mt[i] ^ ((m_mt[i - 1] ^ (m_mt[i - 1] >> 30)) * 0x5D588B65u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= kN) {
            m_mt[0] = m_mt[kN - 1];
            i = 1;
        }
    }
    m_mt[0] = 0x80000000u;
    m_index = kN;
}

void MT19937::Regenerate()
{
    if (m_index == kN + 1)
        Seed(5489u);
    int kk = 0;
    for (; kk < kN - kM; ++kk) {
        const uint32_t y = (m_mt[kk] & kUpperMask) | (m_mt[kk + 1] & kLowerMask);
        m_mt[kk] = m_mt[kk + kM] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    for (; kk < kN - 1; ++kk) {
        const uint32_t y = (m_mt[kk] & kUpperMask) | (m_mt[kk + 1] & kLowerMask);
        m_mt[kk] = m_mt[kk + (kM - kN)] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    const uint32_t y = (m_mt[kN - 1] & kUpperMask) | (m_mt[0] & kLowerMask);
    m_mt[kN - 1] = m_mt[kM - 1] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    m_index = 0;
}

uint32_t MT19937::Next()
{
    if (m_index >= kN)
        Regenerate();
    uint32_t y = m_mt[m_index++];
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= (y >> 18);
    return y;
}

uint32_t CRandMT::NextUInt32()
{
    std::lock_guard g(s_mutex);
    return s_shared.Next();
}

void CRandMT::SeedByArray(const uint32_t* key, size_t length)
{
    std::lock_guard g(s_mutex);
    s_shared.SeedByArray(key, length);
}

void CRandMT::SeedFromClock(uint32_t secondsSince1970)
{
    const uint32_t key[4] = {0x123u, secondsSince1970, 0x345u, 0x456u};
    std::lock_guard g(s_mutex);
    s_shared.SeedByArray(key, 4);
    s_shared.Next();
    s_shared.Next();
}

void CRandMT::SeedFromClock()
{
    SeedFromClock(static_cast<uint32_t>(std::time(nullptr)));
}

int CRandMT::Choose(uint32_t output, int n)
{
    if (n < 1)
        return 0;
    const int index = static_cast<int>(static_cast<double>(output) * (1.0 / 4294967296.0) * n);
    return index >= n ? n - 1 : index;
}
