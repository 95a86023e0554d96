// Content, undo, styles and the highlighter thread of the rich text control.
#include "ai/TextRenderer.h"
#include <algorithm>
#include <chrono>
#include <ctime>

#include "ai/HighlightPasses.h"
#include "core/Disposal.h"
#include "platform/ThreadPriority.h"

namespace tw {

// One job of the highlighter: copies of whole lines, coloured there.
struct TextRenderer::HighlightJob {
    // Held in one vector for the life of the job: the highlighter colours these buffers in place
    // and TakeColouring later reads the ids out of them, a slice at a time.
    std::vector<HighlightBuffer> spans;
    // The rules as they stood at the hand over. Being a shared, constant snapshot, they stay
    // unchanged for a running job while the window thread edits m_HighlightRules.
    std::shared_ptr<const HighlightRules> rules;
    // Set with release once the highlighter has finished with the job and read with acquire in
    // TakeColouring, so the ids written before it are visible to the window thread. Until it is
    // true the buffers belong to the highlighter.
    std::atomic<bool> done{false};
};

namespace {

// Codes copied for the highlighter and ids put back by one thread at a time.
constexpr uint64_t kCopyPart = uint64_t(1) << 20;
// The most cells whose colours go in at one look of the colour timer.
constexpr uint64_t kPutSlice = uint64_t(1) << 20;

// Sorted ranges, those that overlap or touch as one.
std::vector<std::pair<uint64_t, uint64_t>> mergeTouching(const std::vector<std::pair<uint64_t, uint64_t>>& sorted)
{
    std::vector<std::pair<uint64_t, uint64_t>> merged;
    for (const auto& range : sorted) {
        // The second number is the last index, hence the + 1: {0, 4} and {5, 9} become {0, 9},
        // while {0, 4} and {6, 9} stay apart. Comparing with the last merged range alone is enough
        // because the input is sorted; the max keeps a range that encloses the next one whole.
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

// The calling thread's processor time: what the window thread itself spends,
// whether or not it is kept from running meanwhile.
int64_t threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TextRenderer::CellAccess::CellAccess(TextRenderer& r) : m_r(r)
{
    // The depth is raised before TakeColouring runs, so an access opened while colours go in finds
    // a depth of at least 1 and does not start the same work again. Nested accesses inside an edit
    // likewise leave the colouring to the outermost one.
    if (r.m_AccessDepth++ == 0)
        r.TakeColouring();
}

TextRenderer::TextRenderer() : m_Measurer(std::make_unique<FixedMeasurer>(8, 14))
{
    m_ColourTimer.setInterval(10);
    QObject::connect(&m_ColourTimer, &QTimer::timeout, &m_ColourTimer, [this] {
        {
            CellAccess access(*this);
            TakeColouring(true);
        }
        // The flag is copied and cleared, and the timer stopped, before the host is told. The
        // host's callback may edit the text; the timer that such an edit starts is then not
        // stopped again here, and colours it brings in are reported at a later tick. The access
        // above is closed by then too.
        const bool arrived = m_bColoursArrived;
        m_bColoursArrived = false;
        if (!m_Job && m_PendingHighlight.empty())
            m_ColourTimer.stop();
        if (arrived && m_OnColoured)
            m_OnColoured();
    });
    ApplyLightTheme();
}

TextRenderer::~TextRenderer()
{
    // The flag is set before the counter is raised, so a highlighter that wakes finds it. The
    // thread works on members of this object and on buffers owned by m_Job, so it has to be joined
    // before any of them is destroyed.
    if (m_Highlighter.joinable()) {
        m_bStopFlag = true;
        m_HighlighterWake.fetch_add(1);
        m_HighlighterWake.notify_one();
        m_Highlighter.join();
    }
}

// ---------------------------------------------------------------- content

void TextRenderer::EnsureEndMarkerIn(CellArray& cells)
{
    if (cells.empty() || cells.back().code != kEndMarker)
        cells.push_back(Cell{0, 0, 0, kEndMarker, 0, 0});
}

bool TextRenderer::IsDelimiterAt(uint64_t index) const
{
    // An index past the end counts as no delimiter, so callers may probe there without a check of
    // their own.
    return index < m_Cells.size() && isDelimiterCode(m_Cells[index].code);
}

// Finds where line breaking has to start again for a change at p. A change at the start of the
// text or just after a delimiter starts there; one inside a word goes back over the word and the
// delimiters before it, because the word may now fit on, or fall off, the line above. If the space
// is a delimiter, "ab  cd" with p = 5 goes back to 4, the start of "cd", and then to 2, just after
// "ab".
uint64_t TextRenderer::RelayoutStart(uint64_t p) const
{
    p = std::min<uint64_t>(p, m_Cells.size());
    if (p == 0 || IsDelimiterAt(p - 1))
        return p;
    uint64_t k = p;
    while (k > 0 && !IsDelimiterAt(k - 1))
        --k;
    if (k == 0)
        return 0;
    while (k > 0 && IsDelimiterAt(k - 1))
        --k;
    return k;
}

// The bare edit under the undo commands: it makes no undo step itself. InsertTextAt and
// ReplaceRange choose between calling it directly and going through a command.
void TextRenderer::InsertText(uint64_t position, const TextCells& cells)
{
    if (cells.empty())
        return;
    CellAccess access(*this);
    const uint64_t n = cells.size();
    position = std::min<uint64_t>(position, m_Cells.size());
    // Noted before the cells move, with the clamped position, so that waiting ranges and the
    // colours of a running job can be carried along to the new places.
    NoteEdit(position, n, 0);
    m_Cells.insertDefault(position, n);
    for (uint64_t i = 0; i < n; ++i) {
        Cell& c = m_Cells[position + i];
        c.code = cells[i].code;
        c.style = cells[i].style;
    }
    // Positions at the insertion point move as well as those after it. With the caret at 5, three
    // cells put in at 5 leave it at 8, behind the new text.
    if (m_SelStart >= position)
        m_SelStart += n;
    if (m_SelEnd >= position)
        m_SelEnd += n;
    if (m_Anchor >= position)
        m_Anchor += n;
    // The layout below scrolls the caret into view once the new cells have places.
    if (m_Caret >= position)
        m_Caret = std::min<uint64_t>(m_Caret + n, m_Cells.size() - 1);
    // The start may lie before the insertion, so the length has to reach from there to the end of
    // the new cells: for position 10, a start of 7 and 3 new cells it is 6, cells 7 to 12.
    const uint64_t start = RelayoutStart(position);
    RelayoutFrom(start, position + n - start);
    RequestHighlight(start, position + n);
    NoteChanged();
}

// Takes its two positions in either order and cuts the upper one to the text. Like InsertText it
// makes no undo step; DeleteRange is the way in that does.
void TextRenderer::DeleteText(uint64_t start, uint64_t end)
{
    CellAccess access(*this);
    const uint64_t count = m_Cells.size();
    uint64_t lo = std::min(start, end);
    uint64_t hi = std::min<uint64_t>(std::max(start, end), count);
    if (lo >= count || lo >= hi)
        return;

    // The words around the first argument, widened by 20 cells, on the old content.
    uint64_t s = std::min<uint64_t>(start, count - 1);
    uint64_t wordFirst = s;
    while (wordFirst > 0 && !IsDelimiterAt(wordFirst - 1))
        --wordFirst;
    uint64_t wordLast = s;
    while (wordLast + 1 < count && !IsDelimiterAt(wordLast + 1))
        ++wordLast;
    // Compared before subtracting because the indices are unsigned: a word that starts at cell 12
    // gives 0, not a huge number.
    const uint64_t hlFirst = wordFirst > 20 ? wordFirst - 20 : 0;
    const uint64_t hlLast = std::min<uint64_t>(wordLast + 20, count - 1);

    NoteEdit(lo, 0, hi - lo);
    m_Cells.erase(lo, hi);
    const uint64_t d = hi - lo;
    // Moves a position across the deletion. With cells 5 to 7 taken out (lo 5, hi 8), 6 falls back
    // to 5, 8 becomes 5, 10 becomes 7, and 5 or less stays.
    auto shift = [&](uint64_t& b) {
        if (b > lo)
            b = b < hi ? lo : b - d;
    };
    shift(m_SelStart);
    shift(m_SelEnd);
    shift(m_Anchor);
    if (m_Caret > lo) {
        shift(m_Caret);
        const uint64_t last = m_Cells.empty() ? 0 : m_Cells.size() - 1;
        m_Caret = std::min(m_Caret, last);
    }
    RelayoutFrom(RelayoutStart(lo), 0);
    RequestHighlight(hlFirst, std::min<uint64_t>(hlLast, m_Cells.size()));
    NoteChanged();
}

// Replaces the whole content without an undo step. There is no mapping from old positions to new
// ones, so it calls TextReplaced in place of NoteEdit, and it leaves the caret and the selection
// to its callers.
void TextRenderer::SetText(const TextCells& cells)
{
    CellAccess access(*this);
    CellArray fresh;
    // One cell more than the text, room for the end marker without a second allocation of a long
    // array.
    fresh.reserve(cells.size() + 1);
    for (const TextCell& c : cells)
        fresh.push_back(Cell{0, 0, 0, c.code, c.style, 0});
    m_Cells = std::move(fresh);
    TextReplaced();
    Layout(0, true, 0);
    RequestHighlight(0, m_Cells.size());
    NoteChanged();
}

TextCells TextRenderer::GetTextRange(uint64_t start, uint64_t end)
{
    CellAccess access(*this);
    const uint64_t count = m_Cells.size();
    // A range that is empty, reversed or reaches past the end gives no cells at all; it is not cut
    // to fit as DeleteText does.
    if (!(start < count && end <= count && start < end))
        return {};
    TextCells out(end - start);
    for (uint64_t i = start; i < end; ++i)
        out[i - start] = {m_Cells[i].code, m_Cells[i].style};
    return out;
}

TextCells TextRenderer::AllTextCells() const
{
    TextCells out(m_Cells.size());
    for (size_t i = 0; i < m_Cells.size(); ++i)
        out[i] = {m_Cells[i].code, m_Cells[i].style};
    return out;
}

Cell TextRenderer::CellAt(size_t index)
{
    CellAccess access(*this);
    return index < m_Cells.size() ? m_Cells[index] : Cell{};
}

// ---------------------------------------------------------------- undo

namespace {
// The clock of the steps of the window thread's texts, and the time a joint
// step's steps share while it lives (0 outside one).
thread_local uint64_t t_stepClock = 0;
// JointStep sets this and PushCommand stamps it on each step made meanwhile, in whichever text of
// this thread; JoinedPartner finds the pair by the equal stamps.
thread_local uint64_t t_jointStep = 0;
// Gives each recorded step a number of its own, while the time above may be shared by several. It
// starts at 1, so 0 is free in m_SavedAt for the beginning of the history and in m_TypingStep for
// no run.
thread_local uint64_t t_stepSerial = 0;
} // namespace

// Marking the text unmodified makes the top undo step the save point. Marking it modified gives
// the save point up, so that no walk through the history can bring the unmodified state back.
void TextRenderer::SetModified(bool modified)
{
    m_bModified = modified;
    m_SavedAt = modified ? kUnreachable : TopSerial();
}

void TextRenderer::NoteChanged()
{
    m_bModified = true;
    // An edit made outside a command and outside a compound edit is not in the history, so undoing
    // steps can't lead back to the saved text. During commands m_bNoUndo is on, and the save point
    // is kept.
    if (!m_bCompound && !m_bNoUndo)
        m_SavedAt = kUnreachable;
}

// Only the outermost joint step draws a new time; nested ones go on with the one already set, so
// all their steps belong together. The destructor puts back what was there before, which is 0 for
// the outermost.
TextRenderer::JointStep::JointStep() : m_outer(t_jointStep)
{
    if (t_jointStep == 0)
        t_jointStep = ++t_stepClock;
}

TextRenderer::JointStep::~JointStep() { t_jointStep = m_outer; }

void TextRenderer::PushCommand(std::unique_ptr<TextCommand> command)
{
    if (!command)
        return;
    // Inside a compound edit the command just does its work and is dropped: EndCompound or
    // EndCompoundInsert records the sum of it as one step.
    if (m_bCompound) {
        command->Execute();
        return;
    }
    m_RedoStack.clear();
    // The command edits through the same methods as everyone else, so recording is off while it
    // runs, or it would push further steps. The earlier value is put back, not false, because the
    // caller may have had recording off already.
    const bool was = m_bNoUndo;
    m_bNoUndo = true;
    command->Execute();
    m_bNoUndo = was;
    command->m_Made = t_jointStep != 0 ? t_jointStep : ++t_stepClock;
    command->m_Serial = ++t_stepSerial;
    m_UndoStack.push_back(std::move(command));
    // Checked after each push, so at most one step has to go. With a limit of 100, the 101st push
    // drops the first step, and a save point just after that step becomes 0, the new beginning.
    if (m_UndoStack.size() > m_UndoLimit) {
        // The oldest step goes: the text before it is out of reach, the text
        // after it is now where the history begins.
        if (m_SavedAt == 0)
            m_SavedAt = kUnreachable;
        else if (m_SavedAt == m_UndoStack.front()->m_Serial)
            m_SavedAt = 0;
        m_UndoStack.erase(m_UndoStack.begin());
    }
    FollowSavePoint();
}

// Gives the partner only when the top of its matching stack was made in the same joint step. If
// the partner has gone on with a step of its own since, the stamps differ and this text moves
// alone.
TextRenderer* TextRenderer::JoinedPartner(bool redo, uint64_t made) const
{
    if (!m_UndoPartner)
        return nullptr;
    const auto& stack = redo ? m_UndoPartner->m_RedoStack : m_UndoPartner->m_UndoStack;
    return !stack.empty() && stack.back()->m_Made == made ? m_UndoPartner : nullptr;
}

// Takes the top step from one stack to the other while running it. The stack must not be empty:
// Undo and Redo check their own, and JoinedPartner has checked the partner's. Recording is off
// meanwhile, as in PushCommand, so the edits make no new steps and don't clear the stack being
// filled.
void TextRenderer::MoveStep(bool undo, uint64_t now)
{
    auto& from = undo ? m_UndoStack : m_RedoStack;
    auto& to = undo ? m_RedoStack : m_UndoStack;
    const bool was = m_bNoUndo;
    m_bNoUndo = true;
    std::unique_ptr<TextCommand> command = std::move(from.back());
    from.pop_back();
    if (undo) {
        command->Undo();
        command->m_TakenBack = now;
    } else {
        command->Execute();
    }
    to.push_back(std::move(command));
    m_bNoUndo = was;
    FollowSavePoint();
}

void TextRenderer::Undo()
{
    // A locked text (an answer streams into it) changes only by what streams
    // in; a step made with the partner's goes back with it, or not at all.
    if (m_UndoStack.empty() || m_bLocked)
        return;
    // Looked up, and its lock checked, before anything moves. Asked after the first move, it would
    // be too late to refuse, and one text would go back without the other.
    TextRenderer* partner = JoinedPartner(false, m_UndoStack.back()->m_Made);
    if (partner && partner->m_bLocked)
        return;
    // One time for both texts, so the two halves of a joint step carry the same m_TakenBack.
    const uint64_t now = ++t_stepClock;
    // Ends the typing run. After an Undo and a Redo the run's step would be on top again with the
    // same serial, and the next key would otherwise be joined to it.
    m_TypingStep = 0;
    MoveStep(true, now);
    if (partner)
        partner->MoveStep(true, now);
}

void TextRenderer::Redo()
{
    if (m_RedoStack.empty() || m_bLocked)
        return;
    TextRenderer* partner = JoinedPartner(true, m_RedoStack.back()->m_Made);
    if (partner && partner->m_bLocked)
        return;
    m_TypingStep = 0;
    // The 0 is not used: MoveStep writes m_TakenBack only when undoing.
    MoveStep(false, 0);
    if (partner)
        partner->MoveStep(false, 0);
}

void TextRenderer::ClearUndoHistory()
{
    m_UndoStack.clear();
    m_RedoStack.clear();
    // A changed text stays changed; an unchanged one is where the history begins.
    m_SavedAt = m_bModified ? kUnreachable : 0;
}

// Keeps a copy of the whole text and of the caret, selection and modified state. EndCompound
// compares against the copy, and CancelCompound goes back to it.
void TextRenderer::BeginCompound()
{
    CellAccess access(*this);
    m_CompoundSnapshot = AllTextCells();
    m_CompoundStart = {m_bModified, m_Caret, m_SelStart, m_SelEnd, m_Anchor, m_FirstLine};
    m_CompoundSide.clear();
    m_bCompound = true;
}

// Changes beside the text that belong to the same undo step. Outside a compound edit the change is
// dropped, as there is no step for it to go with.
void TextRenderer::AddToCompound(StepSideChange change)
{
    if (m_bCompound)
        m_CompoundSide.push_back(std::move(change));
}

// The lighter form for text that grows at the end: it remembers the start and copies nothing. It
// pairs with EndCompoundInsert, which takes whatever lies from here to the end marker as the
// inserted text.
void TextRenderer::BeginCompoundInsert(uint64_t position)
{
    m_CompoundInsertStart = position;
    m_bCompound = true;
}

void TextRenderer::EndCompound()
{
    if (!m_bCompound)
        return;
    TextCells current;
    {
        CellAccess access(*this);
        current = AllTextCells();
    }
    // Switched off before PushCommand below, which would otherwise run the command and drop it
    // unrecorded. The snapshot and side changes are moved out first, so nothing of this edit is
    // left for the next.
    m_bCompound = false;
    TextCells before = std::move(m_CompoundSnapshot);
    m_CompoundSnapshot.clear();
    std::vector<StepSideChange> side = std::move(m_CompoundSide);
    m_CompoundSide.clear();
    // Both must be unchanged: an edit that left the cells alone but has side changes still becomes
    // a step, or those could not be undone.
    if (current == before && side.empty()) {
        // An edit that left the text as it was: no step, Redo stays, and the
        // text is as modified as before, its caret and selection where they were.
        RestoreCompoundStart();
        return;
    }
    PushCommand(std::make_unique<SetTextCommand>(this, std::move(before), std::move(current), std::move(side)));
}

void TextRenderer::RestoreCompoundStart()
{
    const CompoundStart& was = m_CompoundStart;
    // Each position is cut to the last cell, so that none of them can point past the text as it is
    // now.
    const uint64_t last = m_Cells.empty() ? 0 : m_Cells.size() - 1;
    m_Caret = std::min(was.caret, last);
    m_SelStart = std::min(was.selStart, last);
    m_SelEnd = std::min(was.selEnd, last);
    m_Anchor = std::min(was.anchor, last);
    m_FirstLine = was.firstLine;
    m_bModified = was.modified;
    UpdateCaretPosition();
}

// Records a change from one whole text to another and tells whether there was one. Equal texts
// leave the history alone, so Redo is not lost to an edit that did nothing.
bool TextRenderer::PushTextChange(TextCells before, TextCells after)
{
    if (before == after)
        return false;
    PushCommand(std::make_unique<SetTextCommand>(this, std::move(before), std::move(after)));
    return true;
}

void TextRenderer::CancelCompound()
{
    if (!m_bCompound)
        return;
    // The text as it was is put back inside the edit: no change of the history's.
    SetText(m_CompoundSnapshot);
    m_bCompound = false;
    m_CompoundSnapshot.clear();
    m_CompoundSide.clear();
    // Comes after SetText, which marks the text modified; this puts back the modified state and
    // the caret from before the edit.
    RestoreCompoundStart();
}

void TextRenderer::EndCompoundInsert()
{
    if (!m_bCompound)
        return;
    // The end marker is left out of the count. With the start at 10 and 16 cells in all, n is 15
    // and cells 10 to 14 are the inserted text.
    const uint64_t n = m_Cells.empty() ? 0 : m_Cells.size() - 1;
    if (m_CompoundInsertStart < n) {
        const uint64_t start = m_CompoundInsertStart;
        TextCells cells = GetTextRange(start, n);
        // The cells are taken out and put in again by the command, since PushCommand always runs
        // what it records. The compound flag stays on during the deletion so that NoteChanged
        // keeps the save point, and goes off before the push so that the step is recorded.
        DeleteText(start, n);
        m_bCompound = false;
        PushCommand(std::make_unique<InsertTextCommand>(this, start, std::move(cells)));
    } else {
        m_bCompound = false;
    }
}

// ---------------------------------------------------------------- editing operations

void TextRenderer::InsertTextAt(uint64_t position, const QString& text, uint8_t style)
{
    if (text.isEmpty())
        return;
    position = std::min<uint64_t>(position, m_Cells.size());
    TextCells cells = toTextCells(text, style);
    // With recording off the text is changed directly. Otherwise a command does it, and inside a
    // compound edit PushCommand runs that command without keeping it.
    if (m_bNoUndo)
        InsertText(position, cells);
    else
        PushCommand(std::make_unique<InsertTextCommand>(this, position, std::move(cells)));
}

// Unlike DeleteText, this ignores a reversed range; it does not swap the two ends.
void TextRenderer::DeleteRange(uint64_t start, uint64_t end)
{
    if (!(start < end && start < m_Cells.size()))
        return;
    end = std::min<uint64_t>(end, m_Cells.size());
    if (m_bNoUndo)
        DeleteText(start, end);
    else
        PushCommand(std::make_unique<DeleteTextCommand>(this, start, end));
}

void TextRenderer::ReplaceRange(uint64_t start, uint64_t end, TextCells cells)
{
    const uint64_t n = m_Cells.size();
    start = std::min(start, n);
    // An end before the start becomes the start, which turns the call into a plain insertion:
    // start 4 and end 2 replace nothing at 4.
    end = std::clamp(end, start, n);
    if (start == end && cells.empty())
        return;
    if (m_bNoUndo) {
        DeleteText(start, end);
        InsertText(start, cells);
        return;
    }
    PushCommand(std::make_unique<ReplaceTextCommand>(this, start, end, std::move(cells)));
}

void TextRenderer::ReplaceSelection(TextCells cells)
{
    if (HasSelection())
        ReplaceRange(m_SelStart, m_SelEnd, std::move(cells));
    else
        ReplaceRange(m_Caret, m_Caret, std::move(cells));
    CollapseSelection();
}

bool TextRenderer::TypingGoesOn(const QString& typed, bool lineBreak, uint64_t at)
{
    char32_t before = 0;
    if (at > 0 && at <= m_Cells.size()) {
        // A character outside the basic plane takes two cells. When the cell before is a low
        // surrogate and the one before that a high one, they are joined, so that the run is judged
        // by the whole character and not by half of it.
        const char16_t c = m_Cells[at - 1].code;
        before = c;
        if (QChar::isLowSurrogate(c) && at >= 2 && QChar::isHighSurrogate(m_Cells[at - 2].code))
            before = QChar::surrogateToUcs4(m_Cells[at - 2].code, c);
    }
    // Every key asks, so that the pause is measured from the last one.
    const bool continues = m_TypingRun.Continues(before, typed, lineBreak);
    // The run's step may grow only while it is still the top step and recording is on. It must not
    // be the save point either: joining more cells to it would change the text under a serial that
    // stands for the saved one. Inside a joint step a key needs a step with that time, so it
    // starts a new one.
    return continues && !m_bCompound && !m_bNoUndo && t_jointStep == 0 && m_TypingStep != 0 &&
           TopSerial() == m_TypingStep && m_SavedAt != m_TypingStep;
}

void TextRenderer::TypeCells(TextCells cells, bool lineBreak)
{
    if (cells.empty())
        return;
    const uint64_t at = HasSelection() ? m_SelStart : std::min<uint64_t>(m_Caret, m_Cells.size());
    QString typed;
    for (const TextCell& c : cells)
        typed += QChar(c.code);
    // The order matters: TypingGoesOn comes first so that each key is seen, even one that replaces
    // a selection, and JoinTyped comes last because it takes the cells into the step, after which
    // they must go into the text as well.
    if (TypingGoesOn(typed, lineBreak, at) && !HasSelection() && m_UndoStack.back()->JoinTyped(at, cells)) {
        // The run's step takes the cells in; they go in as its Redo would put them.
        m_RedoStack.clear();
        const bool was = m_bNoUndo;
        m_bNoUndo = true;
        InsertText(at, cells);
        m_bNoUndo = was;
        FollowSavePoint();
        CollapseSelection();
        return;
    }
    ReplaceSelection(std::move(cells));
    // The step just pushed starts a new run, which the following keys may join.
    m_TypingStep = TopSerial();
}

void TextRenderer::DeleteTyped(uint64_t start, uint64_t end)
{
    end = std::min<uint64_t>(end, m_Cells.size());
    if (!(start < end))
        return;
    if (TypingGoesOn(QString(), false, start)) {
        // Read before the deletion: the step needs the removed cells to put them back on Undo.
        const TextCells removed = GetTextRange(start, end);
        if (m_UndoStack.back()->JoinDeleted(start, end, removed)) {
            m_RedoStack.clear();
            const bool was = m_bNoUndo;
            m_bNoUndo = true;
            DeleteText(start, end);
            m_bNoUndo = was;
            FollowSavePoint();
            CollapseSelection();
            return;
        }
    }
    DeleteRange(start, end);
    CollapseSelection();
    m_TypingStep = TopSerial();
}

void TextRenderer::ReplaceText(const QString& text)
{
    TextCells cells = toContentCells(text);
    if (m_bNoUndo) {
        SetText(cells);
        return;
    }
    // With recording on, the old text is copied whole and the change becomes one step, or none
    // when the new text is the same.
    TextCells old;
    {
        CellAccess access(*this);
        old = AllTextCells();
    }
    PushTextChange(std::move(old), std::move(cells));
}

void TextRenderer::AppendText(const QString& text, uint8_t style)
{
    if (text.isEmpty())
        return;
    {
        CellAccess access(*this);
        EnsureEndMarker();
    }
    // The new text goes in before the end marker, which therefore stays last. Making sure of the
    // marker first also means the size is at least 1 and the subtraction can't wrap.
    const uint64_t position = m_Cells.size() - 1;
    if (m_bNoUndo)
        InsertText(position, toTextCells(text, style));
    else
        PushCommand(std::make_unique<InsertTextCommand>(this, position, toTextCells(text, style)));
}

void TextRenderer::AppendTag(uint8_t style)
{
    // A tag starts a line of its own. A break goes in first unless the text is empty or already
    // ends with a line feed; the end marker is stepped over to see the last real cell. Outside a
    // compound edit the break and the tag are separate undo steps.
    bool breakFirst = false;
    {
        CellAccess access(*this);
        size_t n = m_Cells.size();
        if (n > 0 && m_Cells.back().code == kEndMarker)
            --n;
        breakFirst = n > 0 && m_Cells[n - 1].code != kLineFeed;
    }
    if (breakFirst)
        AppendText(QStringLiteral("\n"), 0);
    AppendText(QString(QChar(kTagCode)), style);
}

void TextRenderer::InsertTagAt(uint64_t position, uint8_t style)
{
    bool breakFirst = false;
    {
        CellAccess access(*this);
        position = std::min<uint64_t>(position, m_Cells.size());
        // The same tag directly before the position counts as already there, so asking twice does
        // not double it.
        if (position > 0 && m_Cells[position - 1].code == kTagCode && m_Cells[position - 1].style == style)
            return;
        const bool empty = m_Cells.empty() || (m_Cells.size() == 1 && m_Cells[0].code == kEndMarker);
        breakFirst = !empty && position != 0 && m_Cells[position - 1].code != kLineFeed;
    }
    if (breakFirst) {
        InsertTextAt(position, QStringLiteral("\n"), 0);
        // The break has moved the place for the tag on by one.
        ++position;
    }
    InsertTextAt(position, QString(QChar(kTagCode)), style);
}

void TextRenderer::InsertTagLine(uint64_t position, uint8_t style, bool withLineBreak)
{
    position = std::min<uint64_t>(position, m_Cells.size());
    InsertTextAt(position, QString(QChar(kTagCode)), style);
    if (withLineBreak)
        InsertTextAt(position + 1, QStringLiteral("\n"), 0);
    // The caret goes behind the tag and before the line break, if one was added, and the selection
    // collapses there, ready for typing on the tag's line.
    SetCaret(position + 1);
    m_SelStart = m_SelEnd = m_Anchor = m_Caret;
}

namespace {

// First start in [from, to] where the cells spell text; -1 when none.
int64_t findCells(const CellArray& cells, const QString& text, uint64_t from, uint64_t to, uint64_t limit)
{
    const uint64_t L = uint64_t(text.size());
    if (L == 0 || limit < L)
        return -1;
    // The last start from which a full match still ends before limit: with a limit of 10 and a
    // text of 3 it is 7, which reads cells 7, 8 and 9. The check above keeps the subtraction from
    // wrapping.
    to = std::min(to, limit - L);
    for (uint64_t s = from; s <= to; ++s) {
        uint64_t i = 0;
        while (i < L && cells[s + i].code == text[qsizetype(i)].unicode())
            ++i;
        if (i == L)
            return int64_t(s);
    }
    return -1;
}

} // namespace

// Looks for the text at starts from its own length before the position to its own length after it,
// and removes the first match from the left, not the nearest. For a text of 4 and position 10 in a
// long content, starts 6 to 14 are tried. The end marker is never part of a match.
bool TextRenderer::RemoveTextNear(const QString& text, uint64_t position)
{
    int64_t found = -1;
    const uint64_t L = uint64_t(text.size());
    {
        CellAccess access(*this);
        uint64_t n = m_Cells.size();
        if (n > 0 && m_Cells.back().code == kEndMarker)
            --n;
        if (L == 0 || n < L)
            return false;
        const uint64_t p = std::min<uint64_t>(position, n - 1);
        const uint64_t from = p > L ? p - L : 0;
        found = findCells(m_Cells, text, from, std::min(p + L, n - L), n);
    }
    if (found < 0)
        return false;
    DeleteRange(uint64_t(found), uint64_t(found) + L);
    return true;
}

bool TextRenderer::ReplaceRoleMarkers(uint64_t position, const QString& userText, const QString& assistantText)
{
    if (m_Cells.empty())
        return false;
    const uint64_t longer = uint64_t(std::max(userText.size(), assistantText.size()));
    // Goes back by the longer of the two markers, so a marker that ends at the position is found
    // whichever role it names. The search then runs on to the end of the text.
    const uint64_t start = position > longer ? position - longer : 0;
    bool replaced = false;
    const std::pair<const QString*, uint8_t> roles[] = {{&userText, 1}, {&assistantText, 2}};
    for (const auto& [text, style] : roles) {
        // Counted anew for each role, because replacing the first marker changes the length.
        uint64_t n = m_Cells.size();
        if (n > 0 && m_Cells.back().code == kEndMarker)
            --n;
        int64_t at = -1;
        {
            CellAccess access(*this);
            if (!text->isEmpty() && start < n)
                at = findCells(m_Cells, *text, start, n, n);
        }
        if (at < 0)
            continue;
        // The marker text goes first, so that InsertTagAt sees what really stands before the tag
        // and adds a line break only when it is needed. At most one marker of each role is
        // replaced per call.
        DeleteRange(uint64_t(at), uint64_t(at) + uint64_t(text->size()));
        InsertTagAt(uint64_t(at), style);
        replaced = true;
    }
    return replaced;
}

bool TextRenderer::RemoveTextAfterLastRoleTag(const QString& text)
{
    if (text.isEmpty())
        return false;
    int64_t found = -1;
    {
        CellAccess access(*this);
        uint64_t n = m_Cells.size();
        if (n > 0 && m_Cells.back().code == kEndMarker)
            --n;
        int64_t tag = -1;
        // Searches backwards for the last cell whose style is of kind 1. The test comes before the
        // decrement takes effect in the body, so the unsigned index ends cleanly at 0. Matches
        // before that tag are left alone.
        for (uint64_t i = n; i-- > 0;)
            if (StyleKindOf(m_Cells[i].style) == 1) {
                tag = int64_t(i);
                break;
            }
        if (tag < 0)
            return false;
        const uint64_t end = n;   // the text after the tag, up to the end marker
        found = findCells(m_Cells, text, uint64_t(tag) + 1, end, end);
    }
    if (found < 0)
        return false;
    DeleteRange(uint64_t(found), uint64_t(found) + uint64_t(text.size()));
    return true;
}

// Selects what follows a tag cell at the position, up to the next tag or the end of the text,
// without the blanks and line breaks at either end. If nothing is left, the caret and selection
// stay as they were.
void TextRenderer::SelectBlockAfter(uint64_t position)
{
    uint64_t start = 0, end = 0;
    {
        CellAccess access(*this);
        const uint64_t n = textCellCount(m_Cells);   // never the end marker
        auto skippable = [&](uint64_t i) {
            const char16_t c = m_Cells[i].code;
            return c == kLineFeed || c == u' ' || c == u'\t' || c == u'\r';
        };
        start = position + 1;
        while (start < n && skippable(start))
            ++start;
        end = start;
        while (end < n && !IsTagCell(m_Cells[end]))
            ++end;
        while (end > start && skippable(end - 1))
            --end;
    }
    if (end <= start)
        return;
    m_SelStart = start;
    m_SelEnd = end;
    m_Anchor = start;
    SetCaret(end);
}

void TextRenderer::Clear()
{
    {
        CellAccess access(*this);
        m_Cells.clear();
        TextReplaced();
        EnsureEndMarker();
        m_Caret = 0;
        Layout(0, true, 0);
    }
    // Inside a compound edit the text before it comes back with the edit's
    // one undo step; a clear of its own starts a new text.
    if (m_bCompound) {
        m_bModified = true;
        return;
    }
    // Clearing the history alone would leave a changed text without a save point. SetModified then
    // makes the empty text the saved one.
    ClearUndoHistory();
    SetModified(false);
}

bool TextRenderer::NormalizeEndMarker()
{
    // The end marker is the last cell; a cell of its code before it is the
    // character U+001A of the text, typed, pasted or answered, and stays.
    // The content's end is the layout's to add: nothing here is repaired.
    return true;
}

// ---------------------------------------------------------------- caret and selection

void TextRenderer::SetCaret(uint64_t position)
{
    // The last cell is the furthest the caret goes, so with an end marker present it stops in
    // front of it. The selection is left alone; callers set it themselves.
    const uint64_t last = m_Cells.empty() ? 0 : m_Cells.size() - 1;
    m_Caret = std::min(position, last);
    ScrollCaretIntoView();
    UpdateCaretPosition();
}

void TextRenderer::MoveCaretToEnd()
{
    SetCaret(m_Cells.empty() ? 0 : m_Cells.size() - 1);
}

void TextRenderer::SelectAll()
{
    if (m_Cells.empty())
        return;
    m_SelStart = 0;
    // The end is exclusive, so the last cell, the end marker, is not selected.
    m_SelEnd = m_Cells.size() - 1;
    m_Anchor = 0;
    SetCaret(m_Cells.size() - 1);
}

void TextRenderer::SetSelection(uint64_t start, uint64_t end)
{
    const uint64_t n = m_Cells.size();
    start = std::min(start, n);
    end = std::min(end, n);
    // The order of the arguments is kept in the anchor and the caret, while the selection is
    // stored low to high: SetSelection(9, 4) gives the anchor 9, the selection 4 to 9 and the
    // caret 4.
    m_Anchor = start;
    m_SelStart = std::min(start, end);
    m_SelEnd = std::max(start, end);
    SetCaret(end);
}

// ---------------------------------------------------------------- styles

void TextRenderer::DefineStyle(uint8_t id, COLORREF background, COLORREF textColor, bool hasBackground,
                               uint8_t kind, const QString& name)
{
    StyleSlot& slot = m_Styles[id];
    // An id enters the order once, at its first definition. Defining it again replaces the whole
    // style, its label included, and keeps its place.
    if (!slot.defined)
        m_StyleOrder.push_back(id);
    InvalidateLayout();   // a tag's name is its width
    slot.defined = true;
    slot.style = CharStyle{background, textColor, hasBackground, true, kind, name, QString()};
}

// Highlight styles have a table of their own, so the same id can mean one thing here and another
// among the character styles.
void TextRenderer::SetStyle(uint8_t id, COLORREF background, COLORREF textColor, bool hasBackground)
{
    m_HighlightStyles[id].defined = true;
    m_HighlightStyles[id].style = CharStyle{background, textColor, hasBackground, true, 0, {}, {}};
}

bool TextRenderer::SetStyleLabel(uint8_t id, const QString& label)
{
    StyleSlot& slot = m_Styles[id];
    if (!slot.defined || slot.style.label == label)
        return false;
    slot.style.label = label;
    // Labels change the width of their tags.
    InvalidateLayout();
    // With no more than the end marker there is nothing to lay out.
    if (m_Cells.size() > 1)
        Layout(0, true, 0);
    return true;
}

CharStyle TextRenderer::StyleOf(uint8_t id) const
{
    // An id that was never defined falls back to the current theme's text and background colours,
    // with no background of its own.
    if (m_Styles[id].defined)
        return m_Styles[id].style;
    return CharStyle{m_BackColor, m_TextColor, false, false, 0, {}, {}};
}

CharStyle TextRenderer::GetStyle(uint8_t id) const
{
    return StyleOf(id);
}

CharStyle TextRenderer::GetHighlightStyle(uint8_t id) const
{
    if (m_HighlightStyles[id].defined)
        return m_HighlightStyles[id].style;
    return CharStyle{m_BackColor, m_TextColor, false, false, 0, {}, {}};
}

namespace {

struct ThemeColors {
    COLORREF text, selection, whitespace, track, thumb;
    // Indexed by the style id minus 1, as ids start at 1: the first entry is highlight style 1,
    // the last is style 8.
    struct { COLORREF background, text; bool hasBackground; } highlight[8];
};

constexpr ThemeColors kLightTheme{
    RGB(0, 0, 0), RGB(200, 200, 255), RGB(255, 192, 192), RGB(200, 200, 200), RGB(120, 120, 120),
    {{RGB(240, 255, 240), RGB(0, 128, 0), false},
     {RGB(255, 240, 240), RGB(163, 21, 21), false},
     {RGB(240, 240, 255), RGB(0, 0, 255), false},
     {RGB(240, 255, 240), RGB(9, 136, 90), false},
     {RGB(255, 250, 240), RGB(140, 69, 44), false},
     {RGB(0, 0, 0), RGB(0, 0, 255), false},
     {RGB(216, 247, 208), RGB(31, 54, 6), true},
     {RGB(247, 208, 208), RGB(54, 6, 6), true}}};

constexpr ThemeColors kDarkTheme{
    RGB(220, 220, 220), RGB(70, 70, 90), RGB(180, 60, 60), RGB(50, 50, 50), RGB(80, 80, 80),
    {{RGB(40, 44, 40), RGB(98, 151, 85), false},
     {RGB(40, 40, 40), RGB(206, 145, 120), false},
     {RGB(40, 40, 40), RGB(86, 156, 214), false},
     {RGB(40, 40, 40), RGB(181, 206, 168), false},
     {RGB(40, 40, 40), RGB(209, 185, 83), false},
     {RGB(0, 0, 0), RGB(78, 150, 255), false},
     {RGB(0, 0, 0), RGB(146, 209, 83), false},
     {RGB(0, 0, 0), RGB(209, 83, 102), false}}};

} // namespace

// Colours, highlight styles 1 to 8 and the pass ids; the comment id, the quote
// mode, the character styles and the fonts stay as they are.
void TextRenderer::ApplyTheme(bool dark)
{
    const ThemeColors& t = dark ? kDarkTheme : kLightTheme;
    m_TextColor = t.text;
    m_BackColor = dark ? m_DarkBackground : m_LightBackground;
    m_SelectionColor = t.selection;
    m_WhitespaceColor = t.whitespace;
    m_TrackColor = t.track;
    m_ThumbColor = t.thumb;
    m_bDarkTheme = dark;
    for (uint8_t id = 1; id <= 8; ++id)
        SetStyle(id, t.highlight[id - 1].background, t.highlight[id - 1].text, t.highlight[id - 1].hasBackground);
    // The passes are told ids 5 to 8, which the loop above has just given their colours; moving an
    // entry in the theme tables means changing these too.
    HighlightRules& r = Rules();
    r.quoteId = 5;
    r.urlId = 6;
    r.italicId = 7;
    r.boldId = 8;
}

bool TextRenderer::ClickTag(uint64_t index)
{
    // Only style ids are read: the highlighter never writes them.
    if (!m_OnTagClick || index >= m_Cells.size())
        return false;
    const uint8_t style = m_Cells[index].style;
    const uint8_t kind = StyleKindOf(style);
    if (kind != 2 && kind != 3)
        return false;
    m_PressedTag = int64_t(index);
    // A copy, not a reference into the style table, so the name stays whole if the host redefines
    // the style during the callback.
    const QString name = m_Styles[style].style.name;
    m_OnTagClick(index, style, name, kind);
    return true;
}

// ---------------------------------------------------------------- highlighter

void TextRenderer::StartHighlighter()
{
    // A second call does nothing while the thread exists. Before the first one RequestHighlight
    // returns at once, so text set earlier is coloured only if it is asked for again.
    if (m_Highlighter.joinable())
        return;
    m_bStopFlag = false;
    m_Highlighter = std::thread([this] { HighlighterLoop(); });
}

void TextRenderer::RequestHighlight(uint64_t first, uint64_t end)
{
    if (!m_Highlighter.joinable() || m_bSuspendHighlight)
        return;
    // Ranges that overlap or touch (a streamed answer, fast typing) wait as one.
    bool merged = false;
    for (auto& [f, l] : m_PendingHighlight)
        if (first <= l + 1 && f <= end + 1) {
            f = std::min(f, first);
            l = std::max(l, end);
            merged = true;
            break;
        }
    if (!merged)
        m_PendingHighlight.emplace_back(first, end);
    TakeColouring();
}

// Asking also moves the work on: finished colours go in and waiting ranges are handed over,
// whatever their size, before the answer is given.
bool TextRenderer::HighlightIdle()
{
    CellAccess access(*this);
    TakeColouring(true);
    return !m_Job && m_PendingHighlight.empty();
}

void TextRenderer::HighlighterLoop()
{
    tw::makeThisThreadBackground();
    for (;;) {
        // Read before the flag and the slot are looked at. A wake that comes after this changes
        // the counter, so the wait below returns at once; read later, that wake could be missed
        // and the job would lie there.
        const uint32_t seen = m_HighlighterWake.load();
        if (m_bStopFlag.load())
            return;
        // Emptying the slot makes sure a job is run once. The acquire pairs with the release in
        // HandOverHighlight, so the copied cells and rules are visible here. The pointer is
        // borrowed: m_Job owns the job.
        HighlightJob* job = m_HandedOver.exchange(nullptr, std::memory_order_acq_rel);
        if (!job) {
            m_HighlighterWake.wait(seen);
            continue;
        }
        const int64_t t0 = nowNs();
        for (HighlightBuffer& buffer : job->spans) {
            if (m_bStopFlag.load(std::memory_order_relaxed))
                break;
            RunHighlightPasses(*job->rules, buffer);
        }
        m_HighlighterBusyNs += nowNs() - t0;
        // The last touch of the job in this loop, since the window thread may free it as soon as
        // it sees the flag. That is also why the busy time is added first.
        job->done.store(true, std::memory_order_release);
    }
}

void TextRenderer::EnsureEndMarker()
{
    if (m_Cells.empty() || m_Cells.back().code != kEndMarker)
        NoteEdit(m_Cells.size(), 1, 0);
    EnsureEndMarkerIn(m_Cells);
}

// Has to be called for each change of the cells' positions. A job in work gets the edit in its
// list, in order, for PutColours to replay; waiting ranges are moved right away.
void TextRenderer::NoteEdit(uint64_t position, uint64_t inserted, uint64_t deleted)
{
    DropWholeCopy();
    if (m_Job)
        m_EditsSinceHandover.push_back({position, inserted, deleted});
    // What waits to be handed over moves with the text.
    const uint64_t end = position + deleted;
    for (auto& [first, last] : m_PendingHighlight)
        for (uint64_t* p : {&first, &last}) {
            // Each end of a range moves by itself. When 5 cells are deleted at 10, an end at 20
            // becomes 15, one at 12 falls back to 10, and one at 7 stays.
            if (inserted && *p >= position)
                *p += inserted;
            else if (deleted && *p >= end)
                *p -= deleted;
            else if (deleted && *p > position)
                *p = position;
        }
}

void TextRenderer::DropWholeCopy()
{
    // The copy matches the text only until the next edit. A long one takes time to free, so that
    // is done on a worker and not on the window thread.
    if (m_WholeCopy)
        FreeOnWorker(std::move(m_WholeCopy));
}

void TextRenderer::TextReplaced()
{
    DropWholeCopy();
    // Positions of the old text mean nothing in the new one.
    if (!m_Job && m_PendingHighlight.empty())
        return;
    // A job in work can't be called back, so it is marked: TakeColouring throws its ids away when
    // it is done. Whatever was still waiting becomes one range over the whole new text.
    m_bJobStale = m_Job != nullptr;
    m_EditsSinceHandover.clear();
    m_PendingHighlight.assign(1, {0, m_Cells.size()});
}

void TextRenderer::TakeColouring(bool all)
{
    // There is one job at a time. First a finished one is put in and freed, then the next is
    // handed over; until the last slice is in, m_Job stays set and new requests wait.
    if (m_Job && m_Job->done.load(std::memory_order_acquire)) {
        const int64_t t0 = threadCpuNs();
        bool allIn = true;
        if (!m_bJobStale) {
            allIn = PutColourSlice();
            m_bColoursArrived = true;   // whoever put them in, the timer tells the host
        }
        if (allIn) {
            // A long text's copy and ids go on the freeing worker.
            FreeOnWorker(std::move(m_Job));
            m_EditsSinceHandover.clear();
            m_bJobStale = false;
            m_PutSpan = 0;
            m_PutFrom = 0;
        }
        m_LongestHandoffNs = std::max(m_LongestHandoffNs, threadCpuNs() - t0);
    }
    if (!m_Job && !m_PendingHighlight.empty()) {
        uint64_t waiting = 0;
        // The ends are cut to the text first, since a waiting range may reach past it after a
        // deletion.
        for (const auto& [first, last] : m_PendingHighlight)
            waiting += std::min<uint64_t>(last, m_Cells.size()) - std::min<uint64_t>(first, m_Cells.size());
        // An access or an edit hands over small amounts at once. From 1048576 waiting cells on,
        // the copying is left to the callers that pass all, such as the colour timer, so that a
        // key press does not pay for it.
        if (all || waiting < kCopyPart)
            HandOverHighlight();
    }
    // Colours that have arrived keep the timer running even when no work is left, because its tick
    // is what tells the host.
    const bool waiting = m_Job || !m_PendingHighlight.empty() || m_bColoursArrived;
    if (waiting && !m_ColourTimer.isActive() && m_Highlighter.joinable())
        m_ColourTimer.start();
}

void TextRenderer::HandOverHighlight()
{
    if (!m_Highlighter.joinable()) {
        m_PendingHighlight.clear();
        return;
    }
    const int64_t t0 = threadCpuNs();
    // The rules are copied again only after a change; otherwise one job after another shares the
    // same snapshot.
    if (m_bRulesChanged || !m_RulesSnapshot) {
        m_RulesSnapshot = std::make_shared<const HighlightRules>(m_HighlightRules);
        m_bRulesChanged = false;
    }
    // The lines of every range asked for, those that overlap or touch as one.
    const uint64_t n = m_Cells.size();
    std::vector<std::pair<uint64_t, uint64_t>> lines;
    std::sort(m_PendingHighlight.begin(), m_PendingHighlight.end());
    // Merged twice: first the ranges asked for, so that fewer line searches are needed, then the
    // lines they widen to, since two separate ranges on one line give the same line twice.
    for (const auto& [first, last] : mergeTouching(m_PendingHighlight)) {
        const auto span = HighlightBuffer::LinesOf(m_Cells.begin(), n, first, last);
        if (span.first <= span.second)
            lines.push_back(span);
    }
    m_PendingHighlight.clear();
    if (lines.empty())
        return;
    std::sort(lines.begin(), lines.end());
    const auto merged = mergeTouching(lines);
    auto job = std::make_unique<HighlightJob>();
    job->rules = m_RulesSnapshot;
    struct Part {
        HighlightBuffer* buffer;
        uint64_t from, to;
    };
    std::vector<Part> parts;
    // Needed, not just quicker: the parts below keep pointers to the buffers in this vector, and
    // growing it would move them.
    job->spans.reserve(merged.size());
    // The copy a long text came with, when the whole of it is asked for.
    const bool copied = m_WholeCopy && merged.size() == 1 && merged[0].first == m_WholeCopy->first()
                        && merged[0].second == m_WholeCopy->last() && m_WholeCopy->count() == n;
    if (copied) {
        job->spans.push_back(std::move(*m_WholeCopy));
        job->spans.back().stop = &m_bStopFlag;
        m_WholeCopy.reset();
    }
    DropWholeCopy();
    for (const auto& [first, last] : merged) {
        if (copied)
            break;
        HighlightBuffer& buffer = job->spans.emplace_back(n, first, last);
        buffer.stop = &m_bStopFlag;
        // A buffer whose copy runs from 0 to 2500000 gives three parts: two of 1048576 codes and
        // one of 402848. They don't overlap, so each thread writes its own stretch.
        for (uint64_t from = buffer.copyBegin(); from < buffer.copyEnd(); from += kCopyPart)
            parts.push_back({&buffer, from, std::min(from + kCopyPart, buffer.copyEnd())});
    }
    // A long text's copy is taken on several threads.
    const Cell* const cells = m_Cells.begin();
    auto copy = [&](size_t k) { parts[k].buffer->CopyCodes(cells, parts[k].from, parts[k].to); };
    if (parts.size() > 1)
        RunOnThreads(parts.size(), copy);
    else if (!parts.empty())
        copy(0);
    // Edits count from the moment of the copy. Older ones are already in the cells just copied and
    // would shift the colours twice.
    m_EditsSinceHandover.clear();
    m_bJobStale = false;
    // The slot gets the bare pointer before the counter is raised, so a woken highlighter finds
    // the job. Moving the unique_ptr into m_Job afterwards leaves the job at the same address.
    m_HandedOver.store(job.get(), std::memory_order_release);
    m_Job = std::move(job);
    m_HighlighterWake.fetch_add(1);
    m_HighlighterWake.notify_one();
    m_LongestHandoffNs = std::max(m_LongestHandoffNs, threadCpuNs() - t0);
}

// A long text's colours go in a slice at a time, one per look of the colour
// timer: the window thread goes on between them. Edits made meanwhile are
// noted with the job, so each slice lands where its cells are then.
bool TextRenderer::PutColourSlice()
{
    // The allowance is shared by all buffers of the job. For one buffer of 1500000 cells the first
    // call puts in 1048576 and returns false; the second puts in the other 451424 and returns
    // true.
    uint64_t room = kPutSlice;
    while (m_PutSpan < m_Job->spans.size()) {
        const HighlightBuffer& buffer = m_Job->spans[m_PutSpan];
        const uint64_t from = std::max(m_PutFrom, buffer.first());
        const uint64_t end = buffer.empty() ? from : buffer.last() + 1;
        // A finished buffer is passed before the allowance is checked, so a job whose last cell
        // uses up the allowance still counts as complete.
        if (from >= end) {
            ++m_PutSpan;
            m_PutFrom = 0;
            continue;
        }
        if (room == 0)
            return false;
        const uint64_t to = std::min(end, from + room);
        PutColours(buffer, m_EditsSinceHandover, from, to);
        room -= to - from;
        m_PutFrom = to;
    }
    return true;
}

// The ids of the buffer's lines go where those cells are now: each edit since
// the copy was taken moves the cells after it, and cells it took out are left.
void TextRenderer::PutColours(const HighlightBuffer& buffer, const std::vector<TextEdit>& edits, uint64_t from,
                              uint64_t end)
{
    if (buffer.empty())
        return;
    from = std::max(from, buffer.first());
    end = std::min(end, buffer.last() + 1);
    if (from >= end)
        return;
    struct Piece {
        uint64_t from;    // in the copy
        uint64_t to;      // in the cells now
        uint64_t count;
    };
    // Starts with the whole copy as one piece, whatever slice is wanted, and replays the edits in
    // their order. Since each call starts from the copy again, edits that come between two slices
    // are taken into account.
    std::vector<Piece> pieces{{buffer.first(), buffer.first(), buffer.last() - buffer.first() + 1}};
    std::vector<Piece> next;
    for (const TextEdit& e : edits) {
        next.clear();
        for (const Piece& p : pieces) {
            const uint64_t end = p.to + p.count;
            // NoteEdit is given either an insertion or a deletion, so one branch is enough. With
            // 10 cells at 100 and 3 put in at 104, the first 4 stay at 100 and the other 6 go to
            // 107.
            if (e.inserted) {
                if (e.position <= p.to) {
                    next.push_back({p.from, p.to + e.inserted, p.count});
                } else if (e.position < end) {
                    const uint64_t k = e.position - p.to;
                    next.push_back({p.from, p.to, k});
                    next.push_back({p.from + k, e.position + e.inserted, p.count - k});
                } else {
                    next.push_back(p);
                }
                continue;
            }
            // The part before the deletion stays and the part after it moves down; what was taken
            // out appears in neither. With 10 cells at 100 and 103 to 106 deleted, 3 stay at 100
            // and the last 3, from offset 7, go to 103.
            const uint64_t hi = e.position + e.deleted;
            if (p.to < e.position)
                next.push_back({p.from, p.to, std::min(end, e.position) - p.to});
            if (end > hi) {
                const uint64_t s = std::max(p.to, hi);
                next.push_back({p.from + (s - p.to), s - e.deleted, end - s});
            }
        }
        pieces.swap(next);
    }
    const uint64_t n = m_Cells.size();
    const std::vector<uint8_t>& ids = buffer.ids();
    if (ids.size() != buffer.last() - buffer.first() + 1)
        return;   // not coloured: stopped
    std::vector<Piece> parts;
    for (const Piece& whole : pieces) {
        // Only the slice's cells of the piece.
        const uint64_t a = std::max(whole.from, from);
        const uint64_t b = std::min(whole.from + whole.count, end);
        if (a >= b)
            continue;
        // Cutting the front off a piece moves its place in the text by the same amount, so copy
        // and cells stay in step.
        const Piece p{a, whole.to + (a - whole.from), b - a};
        for (uint64_t j = 0; j < p.count; j += kCopyPart)
            parts.push_back({p.from + j, p.to + j, std::min(kCopyPart, p.count - j)});
    }
    Cell* const cells = m_Cells.begin();
    auto put = [&](size_t k) {
        const Piece& p = parts[k];
        // The pieces cover separate cells, so the threads never write the same one. The bound n
        // keeps the writes inside the text.
        for (uint64_t j = 0; j < p.count && p.to + j < n; ++j)
            cells[p.to + j].highlight = ids[p.from - buffer.first() + j];
    };
    if (parts.size() > 1)
        RunOnThreads(parts.size(), put);
    else if (!parts.empty())
        put(0);

    // Starts as an impossible range, so lo <= hi holds below only if a code was really rewritten.
    uint64_t lo = ~uint64_t(0), hi = 0;
    for (const CodeRewrite& w : buffer.rewrites()) {
        if (w.index < from || w.index >= end)
            continue;   // another slice's
        for (const Piece& p : pieces)
            if (w.index >= p.from && w.index < p.from + p.count) {
                const uint64_t at = p.to + (w.index - p.from);
                // The code is replaced only if the cell still holds what the pass saw in its copy;
                // a cell that has changed since is left as it is.
                if (at < n && m_Cells[at].code == w.expected) {
                    m_Cells[at].code = w.code;
                    lo = std::min(lo, at);
                    hi = std::max(hi, at);
                }
                break;
            }
    }
    if (lo <= hi)
        RelayoutFrom(lo, hi - lo + 1);   // a rewritten quote may be wider or narrower
}

// Does the whole way on the calling thread: copy the lines, run the passes, put the ids in. No
// edit can come in between, so the list of edits is empty, and the highlighter's job is not
// touched.
void TextRenderer::ColourNow(const HighlightRules& rules, uint64_t first, uint64_t last)
{
    CellAccess access(*this);
    const auto span = HighlightBuffer::LinesOf(m_Cells.begin(), m_Cells.size(), first, last);
    HighlightBuffer buffer(m_Cells.begin(), m_Cells.size(), span.first, span.second);
    RunHighlightPasses(rules, buffer);
    PutColours(buffer, {});
}

void TextRenderer::FillHighlight(uint64_t first, uint64_t last, uint8_t id)
{
    CellAccess access(*this);
    // The last index is included, and one past the end of the text is cut off by the second test.
    for (uint64_t i = first; i <= last && i < m_Cells.size(); ++i)
        m_Cells[i].highlight = id;
}

} // namespace tw
