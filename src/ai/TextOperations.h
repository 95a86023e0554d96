#pragma once
// The editing interface of the rich text control and its undo commands. A
// command edits the renderer that made it and never owns it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ai/TextCell.h"

namespace tw {

class ITextOperations {
public:
    virtual ~ITextOperations() = default;
    virtual void InsertText(uint64_t position, const TextCells& cells) = 0;
    virtual void DeleteText(uint64_t start, uint64_t end) = 0;
    virtual void SetText(const TextCells& cells) = 0;
    virtual TextCells GetTextRange(uint64_t start, uint64_t end) = 0;
};

class TextCommand {
public:
    explicit TextCommand(ITextOperations* target) : m_pTarget(target) {}
    virtual ~TextCommand() = default;
    virtual void Execute() = 0;
    virtual void Undo() = 0;
    // Typing that goes on where this step's own typing left off becomes part
    // of it: cells typed at position, or the cells of start..end deleted by a
    // Backspace or Delete (removed: those cells). False when the step takes no
    // such part; then nothing changed.
    virtual bool JoinTyped(uint64_t /*position*/, const TextCells& /*cells*/) { return false; }
    virtual bool JoinDeleted(uint64_t /*start*/, uint64_t /*end*/, const TextCells& /*removed*/) { return false; }

    // When the step was made (the steps one command makes in two texts share
    // it) and when it was last taken back: which of two texts' steps is newer.
    uint64_t m_Made = 0;
    uint64_t m_TakenBack = 0;
    // Which step this is, never given twice on a thread: the place in the
    // history where the text was last saved (0: before every step).
    uint64_t m_Serial = 0;

protected:
    ITextOperations* m_pTarget;
};

class InsertTextCommand : public TextCommand {
public:
    InsertTextCommand(ITextOperations* target, uint64_t position, TextCells cells)
        : TextCommand(target), m_Position(position), m_Cells(std::move(cells)) {}
    void Execute() override { m_pTarget->InsertText(m_Position, m_Cells); }
    void Undo() override { m_pTarget->DeleteText(m_Position, m_Position + m_Cells.size()); }
    bool JoinTyped(uint64_t position, const TextCells& cells) override
    {
        if (position != m_Position + m_Cells.size())
            return false;
        m_Cells.insert(m_Cells.end(), cells.begin(), cells.end());
        return true;
    }

private:
    uint64_t m_Position;
    TextCells m_Cells;
};

// Takes the cells it removes when it is made.
class DeleteTextCommand : public TextCommand {
public:
    DeleteTextCommand(ITextOperations* target, uint64_t start, uint64_t end)
        : TextCommand(target), m_Start(start), m_End(end), m_Removed(target->GetTextRange(start, end)) {}
    void Execute() override { m_pTarget->DeleteText(m_Start, m_End); }
    void Undo() override { m_pTarget->InsertText(m_Start, m_Removed); }
    // Backspace takes the cells before the last deleted ones, Delete the cells after them.
    bool JoinDeleted(uint64_t start, uint64_t end, const TextCells& removed) override
    {
        if (end == m_Start) {
            m_Removed.insert(m_Removed.begin(), removed.begin(), removed.end());
            m_Start = start;
        } else if (start == m_Start) {
            m_Removed.insert(m_Removed.end(), removed.begin(), removed.end());
        } else {
            return false;
        }
        m_End = m_Start + m_Removed.size();
        return true;
    }

private:
    uint64_t m_Start;
    uint64_t m_End;
    TextCells m_Removed;
};

// A range replaced by other cells (a selection typed, pasted or chosen
// over): one step. Takes the cells it removes when it is made.
class ReplaceTextCommand : public TextCommand {
public:
    ReplaceTextCommand(ITextOperations* target, uint64_t start, uint64_t end, TextCells cells)
        : TextCommand(target), m_Start(start), m_Removed(target->GetTextRange(start, end)), m_Cells(std::move(cells))
    {
    }
    void Execute() override
    {
        m_pTarget->DeleteText(m_Start, m_Start + m_Removed.size());
        m_pTarget->InsertText(m_Start, m_Cells);
    }
    void Undo() override
    {
        m_pTarget->DeleteText(m_Start, m_Start + m_Cells.size());
        m_pTarget->InsertText(m_Start, m_Removed);
    }
    bool JoinTyped(uint64_t position, const TextCells& cells) override
    {
        if (position != m_Start + m_Cells.size())
            return false;
        m_Cells.insert(m_Cells.end(), cells.begin(), cells.end());
        return true;
    }

private:
    uint64_t m_Start;
    TextCells m_Removed;
    TextCells m_Cells;
};

// What a step changes besides the text (the names a chat gives its roles):
// each part puts one state in place, so that doing it twice does no harm.
struct StepSideChange {
    std::function<void()> undo;
    std::function<void()> redo;
};

// The text replaced as a whole, and what changed with it besides the text:
// made again and taken back together. A text that stayed is not set again.
class SetTextCommand : public TextCommand {
public:
    SetTextCommand(ITextOperations* target, TextCells oldCells, TextCells newCells,
                   std::vector<StepSideChange> side = {})
        : TextCommand(target), m_Old(std::move(oldCells)), m_New(std::move(newCells)), m_Side(std::move(side)) {}
    void Execute() override
    {
        if (m_Old != m_New)
            m_pTarget->SetText(m_New);
        for (const StepSideChange& s : m_Side)
            s.redo();
    }
    void Undo() override
    {
        if (m_Old != m_New)
            m_pTarget->SetText(m_Old);
        for (auto s = m_Side.rbegin(); s != m_Side.rend(); ++s)
            s->undo();
    }

private:
    TextCells m_Old;
    TextCells m_New;
    std::vector<StepSideChange> m_Side;
};

} // namespace tw
