#include "editor/TextChanges.h"

#include <algorithm>

void TextChanges::Add(const TextChange& change)
{
    if (m_overflowed)
        return;
    if (int(m_changes.size()) >= kMaxKept) {
        m_changes.clear();
        m_overflowed = true;
        return;
    }
    const int at = change.position;
    const int n = change.length;
    for (TextChange& kept : m_changes) {
        const int end = kept.position + (kept.inserted ? kept.length : 0);
        if (change.inserted) {
            if (kept.position >= at)
                kept.position += n;
            else if (kept.inserted && at < end)
                kept.length += n;   // typed into the inserted text
        } else {
            const int cut = at + n;
            if (kept.position >= cut) {
                kept.position -= n;
            } else if (kept.position > at) {
                if (kept.inserted)
                    kept.length = std::max(0, end - cut);
                kept.position = at;
            } else if (kept.inserted && end > at) {
                kept.length -= std::min(end, cut) - at;
            }
        }
    }
    m_changes.push_back(change);
}

void TextChanges::Clear()
{
    m_changes.clear();
    m_overflowed = false;
}
