#pragma once
// The manuscript view's editing control: the editing component itself, with
// one filter on the keyboard. A key whose text is a single control character
// inserts nothing (Ctrl+B types no 0x02 into a manuscript); the editor's own
// commands on such keys (undo, cut, ...) and Enter, Tab and Backspace work.
//
// Text changes are reported in two signals: aboutToChange before each change,
// and changesMade once the event or message that made them is over (or, for a
// message sent from code, when control is back in the event loop, or at once
// through FinishChanges).
//
// QScintilla's accessibility counts the characters from the start of the text
// to a change (for the screen reader's text event) and to the caret (at every
// update of the screen, once its accessible interface exists, which Qt makes
// for any event of the widget); on a long manuscript that took most of a key's
// time. So while no accessibility client listens the control asks for no
// notification after a change and answers with a plain widget interface; when
// one listens, QScintilla's notifications and interface serve it as before.
//
// Laying out a paragraph measures its text piece by piece with Qt's text
// shaping, which took most of the time the component spends wrapping a long
// manuscript. Runs of spaces get a style of their own that looks exactly like
// the text's (every style is the default style), so each word is a piece of
// its own and the component's cache of measured pieces answers for the words
// it met before. The component already cuts long pieces at spaces, so the
// words stand where they stood (a line with right-to-left letters keeps its
// spaces in the text's style, see SpaceRuns.h). A paragraph the component
// lays out is laid out whole at every change in it: one longer than a few
// pages (text pasted without line breaks) gets a cache that holds a novel's
// vocabulary, so that a key there measures no word again. The component styles in text
// order; asked to style far past where it stopped (a paint at the caret in
// the middle of a novel), the control styles only the stretch before that
// place, and the text it jumped over a block at a time when the window is
// idle (styles are only a matter of speed here, never of what is seen).
//
// Typing is taken back a word at a time: the component joins every character
// typed in a row into one undo step (two paragraphs typed in one go went with
// one Undo), so the control starts a new step where a word begins after a
// space or punctuation, at a line break, and after a pause in typing.
//
// The component wraps the lines off the screen in idle steps after a change,
// a load or a resize. While the control is hidden in a window on the screen
// (a manuscript in a tab behind another) its wrapping is off, so that it
// costs nothing; it is back on before the control is painted again. Each idle
// step lays out a page and a hundred lines at once, and the screen is painted
// again after it: the view's own background work gives way while it runs
// (WrapsInIdleSteps: the lines' heights, and so the scroll bar's range,
// changed at one of the last turns of the event loop), so that the window
// never answers late for both. The turns are counted, not timed: the
// component takes one idle step a turn, and a turn held up by a busy machine
// is still one turn.
#include <functional>
#include <optional>
#include <string>

#include <Qsci/qsciscintillabase.h>

#include <QAccessible>
#include <QTimer>

#include "editor/MarkTrail.h"
#include "editor/TextChanges.h"
#include "navigation/DocumentView.h"
#include "platform/TypingRun.h"

class CQuorvelWriterCtrl : public QsciScintillaBase, private QAccessible::ActivationObserver {
    Q_OBJECT
public:
    explicit CQuorvelWriterCtrl(QWidget* parent = nullptr);
    ~CQuorvelWriterCtrl() override;

    long Sci(unsigned int message, unsigned long wParam = 0, long lParam = 0) const
    {
        return SendScintilla(message, wParam, lParam);
    }
    // Sends changesMade for the changes made so far, if any.
    void FinishChanges();
    // The modification events the component reports (SCI_SETMODEVENTMASK):
    // the ones before a change, the undo steps of markers and bookmarks, and
    // while accessibility is active those after a change.
    static int ModificationEvents(bool accessibilityActive);
    // Whether an accessibility client listens, as the platform last told.
    static bool AccessibilityActive();
    // The keys the editing component answers (its default key map).
    static QList<ViewKey> Keys();
    // Hidden in a window that is on the screen: the background work of the
    // control (and of its view) waits until it is shown.
    bool IsHiddenBehind() const;
    // Turns the wrapping off while hidden behind and on again when shown (the
    // control does so itself as it is hidden and shown; call it after text
    // came into a control that was never shown).
    void SyncWrapWithVisibility();
    // The component still wraps the lines off the screen in idle steps: the
    // wrapping is on and the scroll bar's range changed at one of the last
    // kWrapQuietTurns turns of the event loop.
    bool WrapsInIdleSteps() const;
    static constexpr int kWrapQuietTurns = 3;
    // The wrap mode the text has on the screen (whether or not put off now).
    int WrapModeShown() const;
    // A pause in typing this long starts a new undo step. The pauses are
    // measured on the clock given here (ms; a steady clock unless set), so
    // that a test says when time passes instead of waiting for it.
    static constexpr int kTypingPauseMs = tw::TypingRun::kPauseMs;
    void SetTypingPause(int ms) { m_typingRun.SetPause(ms); }
    void SetTypingClock(std::function<qint64()> clock) { m_typingRun.SetClock(std::move(clock)); }
    // The style of a run of spaces (looking like every other style).
    static constexpr int kSpaceStyle = 1;
    // Entries of the component's cache of measured pieces of text; a line
    // longer than kLongLine bytes raises them to kMeasuredPiecesLongLines
    // (the cache probes two places for a piece: a novel's 40,000 words fill
    // a third of it).
    static constexpr int kMeasuredPieces = 16384;
    static constexpr int kMeasuredPiecesLongLines = 131072;
    static constexpr long kLongLine = 64 << 10;
    // From here on every change of the text is followed, for markers and
    // bookmarks given later for the text as it is now (see MarkTrail).
    void FollowEditsForLaterMarks();
    // The same, going on from the changes of a stored trail (MarkTrail::Save)
    // that end at the text as it is now: false, following nothing, when the
    // bytes are not such a trail.
    bool ContinueFollowingEdits(std::string_view followed);
    void StopFollowingEdits();
    bool FollowsEditsForLaterMarks() const { return m_laterMarks.IsOn(); }
    // The writer's command id took marks off (or was undone): followed for
    // the marks given later too (MarkTrail::MarkersTakenOff and the like).
    void FollowMarkersTakenOff(int id, int from, int to);
    void FollowBookmarkTakenOff(int id, int line);
    void FollowTakingOffUndone(int id);
    // The changes followed so far.
    const MarkTrail& LaterMarks();

signals:
    // Before a change: `removed` bytes at position go, or `inserted` bytes come.
    void aboutToChange(int position, int removed, int inserted);
    // After the changes (see TextChanges: each range as the text is now).
    void changesMade(const TextChanges& changes);
    // After a paint (the component has wrapped the lines on the screen then).
    void painted();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void accessibilityActiveChanged(bool active) override;
    void OnModified(int position, int type, int length);
    // Before a change: tells the trail of later marks what it changes.
    void FollowForLaterMarks(int position, bool inserted, int length);
    // The insertion before the current change (or query), now that its bytes are in.
    void TakeInsertionForLaterMarks();
    // Before a change: what of the styles after it stays right (see m_kept).
    void KeepStylesAcross(int position, bool inserted, int length);
    bool KeepStylesAcrossKept(int position, bool inserted, int length);
    // Whether [from, to) is plain ASCII of one line, with ASCII on either side.
    bool PlainAround(long from, long to) const;
    // Before typed text (or a typed line break) goes in: ends the undo step
    // typing has been adding to when a new word, a new line or a pause begins.
    void GroupTyping(const QString& typed, bool lineBreak);
    // Styles the text from where styling stopped to upTo (SCN_STYLENEEDED).
    void StyleSpaceRuns(int upTo);
    // Styles [from, to) (the component's styling then stops at to).
    void StyleRange(long from, long to);
    // One block of the text jumped over.
    void StyleJumpedOver();
    // Keeps the text jumped over in step with a change.
    void FollowChange(int position, int removed, int inserted);
    // Raises the cache of measured pieces once a line is longer than kLongLine.
    void FitMeasuredPieces(long lineLength);

    TextChanges m_changes;
    MarkTrail m_laterMarks;
    struct PendingInsertion {
        int position, length;
        MarkTrail::Around around;
    };
    std::optional<PendingInsertion> m_insertionForLaterMarks;
    QTimer m_finishTimer;
    bool m_wrapPutOff = false;
    int m_wrapMode = SC_WRAP_NONE;   // while put off
    std::string m_styles;
    // Text not styled yet before where the component's styling stopped.
    long m_jumpedFrom = 0, m_jumpedTo = 0;
    // The component forgets every style from a change on, but a style is the
    // character's own and its line's (whether it runs right to left): a
    // change of plain letters and spaces between plain letters and spaces
    // leaves the styles of every other character as they were. Only
    // [from, to) is styled again; styling then goes on at styledTo.
    struct KeptStyles {
        long from = 0, to = 0, styledTo = 0;
        long document = 0, length = -1;   // the text the changes left
    };
    KeptStyles m_kept;
    bool m_keptSinceStyling = true;   // every change since the last styling was kept across
    static constexpr long kLongestKept = 4096;
    bool m_longLineCache = false;
    QTimer m_styleTimer;
    // Looks once a turn, while the heights changed at one of the last turns.
    QTimer m_wrapLook;
    bool m_heightsChanged = false;   // since the last look
    int m_quietTurns = 0;            // looks in a row that found no change
    tw::TypingRun m_typingRun;
};
