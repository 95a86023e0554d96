#include "editor/RunningWordCount.h"

#include <algorithm>
#include <cstring>

namespace {
inline bool isSeparator(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

unsigned RunningWordCount::CountWords(const char* bytes, int length)
{
    unsigned words = 0;
    bool inWord = false;
    for (int i = 0; i < length; ++i) {
        const bool sep = isSeparator(static_cast<unsigned char>(bytes[i]));
        if (!sep && !inWord)
            ++words;
        inWord = !sep;
    }
    return words;
}

void RunningWordCount::Restart(unsigned words)
{
    m_CountPos = 0;
    m_CountTotal = 0;
    m_Words = words;
}

bool RunningWordCount::Step(Source& text, bool* statusChanged)
{
    *statusChanged = false;
    const int length = text.Length();
    m_CountLength = length;
    if (length == 0) {
        m_CountDone = 1;
        m_Words = 0;
        m_CountTotal = 0;
        m_CountPos = 0;
        *statusChanged = true;
        return false;
    }
    if (!m_CountBuffer) {
        m_CountBuffer = std::make_unique<char[]>(kChunk + 1);
        std::memset(m_CountBuffer.get(), 0, kChunk + 1);
    }
    const int remaining = length - m_CountPos;
    if (remaining >= 1) {
        const int n = std::min(remaining, kChunk);
        text.ReadRange(m_CountPos, m_CountPos + n, m_CountBuffer.get());
        m_CountBuffer[size_t(n)] = 0;
        m_CountTotal += int(CountWords(m_CountBuffer.get(), n));
    }
    m_CountPos += kChunk;
    const int now = text.Length();
    if (m_CountPos < now || now != m_CountLength) {
        if (m_CountDone) {
            m_CountDone = 0;
            *statusChanged = true;
        }
        return true;
    }
    m_Words = unsigned(m_CountTotal);
    m_CountPos = 0;
    m_CountTotal = 0;
    m_CountDone = 1;
    *statusChanged = true;
    return false;
}
