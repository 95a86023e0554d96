#pragma once
// The running word count of a manuscript: at most one chunk of 16377 bytes is
// read and counted per step, so a novel is counted over many timer ticks while
// the writer goes on typing. The shown count changes only when a count
// completes. No windows.
#include <cstdint>
#include <memory>

class RunningWordCount {
public:
    static constexpr int kChunk = 16377;

    // The text being counted.
    class Source {
    public:
        virtual ~Source() = default;
        virtual int Length() = 0;
        // Copies the bytes [from, to) into out.
        virtual void ReadRange(int from, int to, char* out) = 0;
    };

    // Words of one chunk: a word starts at every byte that is not a space,
    // tab, line feed or carriage return and follows one of them or the
    // chunk's start.
    static unsigned CountWords(const char* bytes, int length);

    // One step. True when the count goes on (the caller runs the next step a
    // timer tick later); *statusChanged when the shown values changed.
    bool Step(Source& text, bool* statusChanged);
    // A new count from the start, showing words until it completes.
    void Restart(unsigned words);

    int m_CountPos = 0;        // start of the next chunk
    int m_CountTotal = 0;      // words counted so far
    int m_CountLength = 0;     // text length when the current step began
    int m_CountDone = 0;       // the last count ran through to the end
    unsigned m_Words = 0;      // the last complete count

private:
    std::unique_ptr<char[]> m_CountBuffer;   // kChunk + 1 bytes, allocated once
};
