/*
 * Decides whether a keystroke joins the run of typing before it or starts a new one. TypingRun
 * judges by the time since it was last asked, a line break and the characters on both sides of the
 * insertion point. TextChangeRun has only the text before and after a change, so it works out what
 * was inserted or removed, puts the question of pause and word start to its own TypingRun, and
 * checks that the change meets the place where the last one ended.
 */
#include "platform/TypingRun.h"

#include <algorithm>

#include <QChar>

namespace tw {

bool isWordCharacter(char32_t c)
{
    return c == U'\'' || c == U'\u2019' || QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

char32_t TypingRun::CharacterBefore(const QString& text, qsizetype end)
{
    if (end <= 0 || end > text.size())
        return 0;
    const char16_t low = text[end - 1].unicode();
    // Characters beyond U+FFFF take two units: D83D DE00 ending at 2 gives U+1F600. An unpaired
    // half is returned as it is.
    if (QChar::isLowSurrogate(low) && end >= 2 && QChar::isHighSurrogate(text[end - 2].unicode()))
        return QChar::surrogateToUcs4(text[end - 2].unicode(), low);
    return low;
}

char32_t TypingRun::CharacterAfter(const QString& text, qsizetype at)
{
    if (at < 0 || at >= text.size())
        return 0;
    const char16_t high = text[at].unicode();
    if (QChar::isHighSurrogate(high) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode()))
        return QChar::surrogateToUcs4(high, text[at + 1].unicode());
    return high;
}

bool TypingRun::Continues(char32_t before, const QString& typed, bool lineBreak)
{
    const qint64 now = m_clock ? m_clock() : m_steady.elapsed();
    const bool paused = !m_lastAt || now - *m_lastAt >= m_pauseMs;
    // Stored after the comparison and whatever the answer, so the pause counts from the last key,
    // not from the start of the run.
    m_lastAt = now;
    const char32_t first = FirstCharacter(typed);
    // In "one two" the blank goes on the run and the t starts one.
    const bool wordStarts = before != 0 && first != 0 && isWordCharacter(first) && !isWordCharacter(before);
    return !(paused || lineBreak || wordStarts);
}

bool TextChangeRun::Continues(const QString& before, const QString& after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype at = 0;
    while (at < shorter && before[at] == after[at])
        ++at;
    qsizetype tail = 0;
    // Bounded by what the prefix left, so that no character counts twice: "aa" to "aaa" gives at
    // 2, tail 0 and one inserted a.
    while (tail < shorter - at && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype removed = before.size() - at - tail;
    const QString inserted = after.mid(at, after.size() - at - tail);
    const Kind was = m_kind;
    const qsizetype end = m_end;
    if (removed == 0 && !inserted.isEmpty()) {
        // Asked before the other tests, since a && that stopped early would leave the pause clock
        // at an older key.
        const bool goesOn = m_run.Continues(TypingRun::CharacterBefore(after, at), inserted, inserted.startsWith(u'\n'));
        m_kind = Kind::Typed;
        m_end = at + inserted.size();
        return goesOn && was == Kind::Typed && at == end;
    }
    if (removed > 0 && inserted.isEmpty()) {
        // One character at a time, by Backspace (ending where the last ended) or Delete (at the same place).
        const bool goesOn = m_run.Continues(0, QString(), false);
        m_kind = Kind::Deleted;
        m_end = at;
        // Two units allow for a surrogate pair. After a Backspace that ended at 2, the next
        // removes 1 at 1, and 1 + 1 meets that end.
        return goesOn && was == Kind::Deleted && removed <= 2 && (at + removed == end || at == end);
    }
    if (removed == 0)
        return true;   // no change
    // Asked only to restart the pause; the answer is false either way.
    m_run.Continues(0, QString(), false);
    m_kind = Kind::Typed;
    m_end = at + inserted.size();
    return false;
}

} // namespace tw
