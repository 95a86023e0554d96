#pragma once
// The text changes an editing component announces before it makes them, kept
// until the event or message that made them is over. Each kept change is moved
// by the ones after it, so that its range says where its text is now. Past
// kMaxKept changes (a replace over the whole text) only the fact is kept.
#include <vector>

struct TextChange {
    int position = 0;
    int length = 0;         // an insertion: its bytes are now [position, position + length)
    bool inserted = false;  // else a removal of length bytes at position
    friend bool operator==(const TextChange&, const TextChange&) = default;
};

class TextChanges {
public:
    static constexpr int kMaxKept = 64;

    void Add(const TextChange& change);
    // No change since the last Clear.
    bool Empty() const { return m_changes.empty() && !m_overflowed; }
    // More than kMaxKept changes came: Changes() is then empty.
    bool Overflowed() const { return m_overflowed; }
    const std::vector<TextChange>& Changes() const { return m_changes; }
    void Clear();

private:
    std::vector<TextChange> m_changes;
    bool m_overflowed = false;
};
