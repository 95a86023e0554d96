#pragma once
// The one level of undo of a plot board, an image board or a planner, kept
// the way a wordsheet keeps its own. Every command opens a Step before it
// changes anything; when the step closes, the content is compared with what
// it was. Only a change becomes the undo and marks the content modified; a
// command that changed nothing leaves the undo before it in place and the
// modified flag as it was. Undo exchanges the content with the kept state,
// so the next Undo, or Redo, brings the change back. A step opened while
// another is open becomes part of it (a paste inside a drag), and Undo and
// Redo wait until the open step closes. Window thread only.
//
// The content's class gives its slot what it needs:
//   UndoSlot<Content, State>& Undos();      the slot
//   State CaptureUndo() const;              the content as it is (a copy)
//   bool MatchesUndo(const State&) const;   whether the content is as the state holds it
//   void ExchangeUndo(State& state);        takes the state's content, leaving its own in it
//   int& UndoModified();                    the modified flag
#include <cstdint>
#include <optional>
#include <utility>

#include "core/UndoStamps.h"

template <class Content, class State>
class UndoSlot {
public:
    class Step {
    public:
        // mergeKey: steps of one typing that goes on in one field (not 0) are
        // kept as one: a step whose key is the key of the step kept last,
        // with nothing between them, leaves that step's state as the undo.
        explicit Step(Content& content, int mergeKey = 0) : m_content(&content), m_mergeKey(mergeKey)
        {
            UndoSlot& slot = content.Undos();
            if (slot.m_open)
                return;   // part of the step already open
            slot.m_open = this;
            m_generation = slot.m_generation;
            m_modified = content.UndoModified();
            m_before.emplace(content.CaptureUndo());
        }
        ~Step() { Close(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

        // Ends the step now (it ends by itself when it goes out of scope).
        void Close()
        {
            Content* content = std::exchange(m_content, nullptr);
            if (!content)
                return;
            UndoSlot& slot = content->Undos();
            if (slot.m_open != this)
                return;
            slot.m_open = nullptr;
            // The content was replaced (read again from its file) while the step was open.
            if (slot.m_generation != m_generation)
                return;
            if (content->MatchesUndo(*m_before)) {
                content->UndoModified() = m_modified;
                return;
            }
            content->UndoModified() = 1;
            const bool goesOn = m_mergeKey != 0 && slot.m_mergeKey == m_mergeKey && slot.m_kept && !slot.m_undone;
            if (!goesOn)
                slot.m_kept = std::move(m_before);
            slot.m_undone = false;
            slot.m_mergeKey = m_mergeKey;
            slot.m_made = tw::NextUndoStamp();
        }

    private:
        Content* m_content = nullptr;
        int m_mergeKey = 0;
        uint64_t m_generation = 0;
        int m_modified = 0;
        std::optional<State> m_before;
    };

    bool CanUndo() const { return m_kept.has_value() && !m_open; }
    // Redo applies right after an Undo.
    bool CanRedo() const { return CanUndo() && m_undone; }
    // A step is open: Undo and Redo wait until it closes.
    bool Waits() const { return m_open != nullptr; }
    // When the step Undo would take back was made (or made again), and when
    // the step Redo would make again was taken back (tw::NextUndoStamp; 0:
    // there is none): a form whose board is one of its parts takes back the
    // step made last among them.
    uint64_t UndoStamp() const { return CanUndo() && !m_undone ? m_made : 0; }
    uint64_t RedoStamp() const { return CanRedo() ? m_takenBack : 0; }
    // The state Undo (or Redo) would bring; null when there is none.
    const State* Kept() const { return m_kept ? &*m_kept : nullptr; }

    // False when there was nothing to take back.
    bool Undo(Content& content)
    {
        if (!CanUndo())
            return false;
        content.ExchangeUndo(*m_kept);
        content.UndoModified() = 1;
        m_undone = !m_undone;
        (m_undone ? m_takenBack : m_made) = tw::NextUndoStamp();
        m_mergeKey = 0;
        return true;
    }
    bool Redo(Content& content) { return CanRedo() && Undo(content); }
    // Typing in a field shown anew starts a step of its own.
    void EndMerge() { m_mergeKey = 0; }
    // Forgets the undo (the content was read anew); a step still open keeps nothing.
    void Clear()
    {
        m_kept.reset();
        m_undone = false;
        m_mergeKey = 0;
        ++m_generation;
    }

private:
    std::optional<State> m_kept;
    bool m_undone = false;
    uint64_t m_made = 0, m_takenBack = 0;
    int m_mergeKey = 0;
    const Step* m_open = nullptr;
    uint64_t m_generation = 0;
};
