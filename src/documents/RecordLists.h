#pragma once
// The item lists of a character or place record (its traits, its moods) as
// one part of the record with one level of undo, kept the way a board keeps
// its own (UndoSlot): what changes the lists while a Step is open is one
// step; Undo takes it back (a second Undo, or Redo, brings it again); a step
// that leaves the lists as they were takes none and marks nothing. The items'
// pictures go with them. No windows; window thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "documents/UndoSlot.h"
#include "items/TraitsItemList.h"

struct RecordListsState {
    std::vector<std::unique_ptr<TraitsItemList>> lists;
};

class RecordLists {
public:
    using Step = UndoSlot<RecordLists, RecordListsState>::Step;

    // The record's lists, in a fixed order, and its modified flag; both live
    // as long as this.
    RecordLists(std::vector<TraitsItemList*> lists, int32_t& modified);
    RecordLists(const RecordLists&) = delete;
    RecordLists& operator=(const RecordLists&) = delete;

    void Undo() { m_undo.Undo(*this); }
    void Redo() { m_undo.Redo(*this); }
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    // The record was read anew: its lists' undo goes.
    void ClearUndo() { m_undo.Clear(); }

    UndoSlot<RecordLists, RecordListsState>& Undos() { return m_undo; }
    const UndoSlot<RecordLists, RecordListsState>& Undos() const { return m_undo; }
    RecordListsState CaptureUndo() const;
    bool MatchesUndo(const RecordListsState& state) const;
    void ExchangeUndo(RecordListsState& state);
    int& UndoModified() { return m_modified; }

private:
    std::vector<TraitsItemList*> m_lists;
    int32_t& m_modified;
    UndoSlot<RecordLists, RecordListsState> m_undo;
};
