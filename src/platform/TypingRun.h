#pragma once
// Where a run of typing ends, so that one Undo takes back what was typed in
// one go rather than a letter or the whole text: a line break starts a run, so
// does the first letter of a word typed after a character outside words
// (a blank, a comma), and so does typing after a pause. The manuscript, the
// chat and AI boxes and the plain text boxes of the forms all ask here, so a
// typed run is the same everywhere. No windows; window thread.
#include <functional>
#include <optional>

#include <QElapsedTimer>
#include <QString>

namespace tw {

// Letters, digits, marks and the apostrophe inside a word such as "don't".
bool isWordCharacter(char32_t c);

class TypingRun {
public:
    static constexpr int kPauseMs = 2000;

    // Whether text typed now, right after `before` (the character before the
    // place it goes; 0 at the start of the text), goes on the run typed last;
    // false when it starts a run of its own. `typed` empty: a key that types
    // no character (a deletion), which only a pause ends. Every key that types
    // or deletes asks, which starts the pause anew.
    bool Continues(char32_t before, const QString& typed, bool lineBreak);
    // The character of text that ends at `end` (0 when none), and the first one of text.
    static char32_t CharacterBefore(const QString& text, qsizetype end);
    static char32_t FirstCharacter(const QString& text) { return CharacterAfter(text, 0); }
    static char32_t CharacterAfter(const QString& text, qsizetype at);
    // Tests and the settings of a window: how long a pause ends a run.
    void SetPause(int ms) { m_pauseMs = ms; }
    // Tests: the clock the pauses are measured on (ms), so that a test says
    // when time passes instead of waiting for it; a steady clock unless set.
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

private:
    QElapsedTimer m_steady = [] { QElapsedTimer t; t.start(); return t; }();
    std::function<qint64()> m_clock;
    std::optional<qint64> m_lastAt;   // when the last key asked
    int m_pauseMs = kPauseMs;
};

// The same runs in a box known only by its text before and after each change
// (a plain text box whose every change is stored as it is made): typing goes
// on a run where the last typing ended, a Backspace or Delete a run of them;
// text put over other text (typed over a selection, pasted) starts a run,
// which the typing right after it goes on.
class TextChangeRun {
public:
    bool Continues(const QString& before, const QString& after);
    // The next change starts a run (the box shows another text).
    void End() { m_kind = Kind::None; }
    void SetPause(int ms) { m_run.SetPause(ms); }

private:
    enum class Kind { None, Typed, Deleted };
    TypingRun m_run;
    Kind m_kind = Kind::None;
    qsizetype m_end = 0;   // where the run's last change ended
};

} // namespace tw
