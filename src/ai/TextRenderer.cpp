// Content, undo, styles and the highlighter thread of the rich text control.
#include "ai/TextRenderer.h"

#include <chrono>

#include "ai/HighlightPasses.h"

namespace tw {
namespace {

constexpr uint64_t kHighlightSlice = 4096;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TextRenderer::UiLock::UiLock(TextRenderer& r) : m_r(r)
{
    if (r.m_UiLockDepth++ > 0)
        return;
    if (r.m_Lock.try_lock())
        return;
    const int64_t t0 = nowNs();
    r.m_UiWaiting.store(true);
    r.m_Lock.lock();
    r.m_UiWaiting.store(false);
    r.m_LongestLockWaitNs = std::max(r.m_LongestLockWaitNs, nowNs() - t0);
}

TextRenderer::PassLock::PassLock(TextRenderer& r) : m_r(r)
{
    for (;;) {
        while (r.m_UiWaiting.load())
            std::this_thread::yield();
        r.m_Lock.lock();
        if (!r.m_UiWaiting.load())
            return;
        // The window thread began to wait meanwhile: it goes first.
        r.m_Lock.unlock();
    }
}

TextRenderer::UiLock::~UiLock()
{
    if (--m_r.m_UiLockDepth == 0)
        m_r.m_Lock.unlock();
}

TextRenderer::TextRenderer() : m_Measurer(std::make_unique<FixedMeasurer>(8, 14))
{
    ApplyLightTheme();
}

TextRenderer::~TextRenderer()
{
    if (m_Highlighter.joinable()) {
        {
            std::lock_guard<std::mutex> lk(m_QueueMutex);
            m_bStopHighlighter = true;
            m_bStopFlag = true;
        }
        m_QueueWake.notify_all();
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
    return index < m_Cells.size() && isDelimiterCode(m_Cells[index].code);
}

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

void TextRenderer::InsertText(uint64_t position, const TextCells& cells)
{
    if (cells.empty())
        return;
    UiLock lock(*this);
    const uint64_t n = cells.size();
    position = std::min<uint64_t>(position, m_Cells.size());
    m_Cells.insertDefault(position, n);
    for (uint64_t i = 0; i < n; ++i) {
        Cell& c = m_Cells[position + i];
        c.code = cells[i].code;
        c.style = cells[i].style;
    }
    if (m_SelStart >= position)
        m_SelStart += n;
    if (m_SelEnd >= position)
        m_SelEnd += n;
    if (m_Anchor >= position)
        m_Anchor += n;
    // The layout below scrolls the caret into view once the new cells have places.
    if (m_Caret >= position)
        m_Caret = std::min<uint64_t>(m_Caret + n, m_Cells.size() - 1);
    const uint64_t start = RelayoutStart(position);
    RelayoutFrom(start, position + n - start);
    RequestHighlight(start, position + n);
    m_bModified = true;
}

void TextRenderer::DeleteText(uint64_t start, uint64_t end)
{
    UiLock lock(*this);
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
    const uint64_t hlFirst = wordFirst > 20 ? wordFirst - 20 : 0;
    const uint64_t hlLast = std::min<uint64_t>(wordLast + 20, count - 1);

    m_Cells.erase(lo, hi);
    const uint64_t d = hi - lo;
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
    m_bModified = true;
}

void TextRenderer::SetText(const TextCells& cells)
{
    UiLock lock(*this);
    CellArray fresh;
    fresh.reserve(cells.size() + 1);
    for (const TextCell& c : cells)
        fresh.push_back(Cell{0, 0, 0, c.code, c.style, 0});
    m_Cells = std::move(fresh);
    Layout(0, true, 0);
    RequestHighlight(0, m_Cells.size());
    m_bModified = true;
}

TextCells TextRenderer::GetTextRange(uint64_t start, uint64_t end)
{
    UiLock lock(*this);
    const uint64_t count = m_Cells.size();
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
    UiLock lock(*this);
    return index < m_Cells.size() ? m_Cells[index] : Cell{};
}

// ---------------------------------------------------------------- undo

void TextRenderer::PushCommand(std::unique_ptr<TextCommand> command)
{
    if (!command)
        return;
    if (m_bCompound) {
        command->Execute();
        return;
    }
    m_RedoStack.clear();
    command->Execute();
    m_UndoStack.push_back(std::move(command));
    if (m_UndoStack.size() > m_UndoLimit)
        m_UndoStack.erase(m_UndoStack.begin());
}

void TextRenderer::Undo()
{
    // A locked text (an answer streams into it) changes only by what streams in.
    if (m_UndoStack.empty() || m_bLocked)
        return;
    const bool was = m_bNoUndo;
    m_bNoUndo = true;
    std::unique_ptr<TextCommand> command = std::move(m_UndoStack.back());
    m_UndoStack.pop_back();
    command->Undo();
    m_RedoStack.push_back(std::move(command));
    m_bNoUndo = was;
}

void TextRenderer::Redo()
{
    if (m_RedoStack.empty() || m_bLocked)
        return;
    const bool was = m_bNoUndo;
    m_bNoUndo = true;
    std::unique_ptr<TextCommand> command = std::move(m_RedoStack.back());
    m_RedoStack.pop_back();
    command->Execute();
    m_UndoStack.push_back(std::move(command));
    m_bNoUndo = was;
}

void TextRenderer::ClearUndoHistory()
{
    m_UndoStack.clear();
    m_RedoStack.clear();
}

void TextRenderer::BeginCompound()
{
    UiLock lock(*this);
    m_CompoundSnapshot = AllTextCells();
    m_bCompound = true;
}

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
        UiLock lock(*this);
        current = AllTextCells();
    }
    m_bCompound = false;
    PushCommand(std::make_unique<SetTextCommand>(this, std::move(m_CompoundSnapshot), std::move(current)));
    m_CompoundSnapshot.clear();
}

void TextRenderer::EndCompoundInsert()
{
    if (!m_bCompound)
        return;
    const uint64_t n = m_Cells.empty() ? 0 : m_Cells.size() - 1;
    if (m_CompoundInsertStart < n) {
        const uint64_t start = m_CompoundInsertStart;
        TextCells cells = GetTextRange(start, n);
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
    if (m_bNoUndo)
        InsertText(position, cells);
    else
        PushCommand(std::make_unique<InsertTextCommand>(this, position, std::move(cells)));
}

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

void TextRenderer::ReplaceText(const QString& text)
{
    TextCells cells = toTextCells(text, 0);
    if (m_bNoUndo) {
        SetText(cells);
        return;
    }
    TextCells old;
    {
        UiLock lock(*this);
        old = AllTextCells();
    }
    PushCommand(std::make_unique<SetTextCommand>(this, std::move(old), std::move(cells)));
}

void TextRenderer::AppendText(const QString& text, uint8_t style)
{
    if (text.isEmpty())
        return;
    {
        UiLock lock(*this);
        EnsureEndMarker();
    }
    const uint64_t position = m_Cells.size() - 1;
    if (m_bNoUndo)
        InsertText(position, toTextCells(text, style));
    else
        PushCommand(std::make_unique<InsertTextCommand>(this, position, toTextCells(text, style)));
}

void TextRenderer::AppendTag(uint8_t style)
{
    bool breakFirst = false;
    {
        UiLock lock(*this);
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
        UiLock lock(*this);
        position = std::min<uint64_t>(position, m_Cells.size());
        if (position > 0 && m_Cells[position - 1].code == kTagCode && m_Cells[position - 1].style == style)
            return;
        const bool empty = m_Cells.empty() || (m_Cells.size() == 1 && m_Cells[0].code == kEndMarker);
        breakFirst = !empty && position != 0 && m_Cells[position - 1].code != kLineFeed;
    }
    if (breakFirst) {
        InsertTextAt(position, QStringLiteral("\n"), 0);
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

bool TextRenderer::RemoveTextNear(const QString& text, uint64_t position)
{
    int64_t found = -1;
    const uint64_t L = uint64_t(text.size());
    {
        UiLock lock(*this);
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
    const uint64_t start = position > longer ? position - longer : 0;
    bool replaced = false;
    const std::pair<const QString*, uint8_t> roles[] = {{&userText, 1}, {&assistantText, 2}};
    for (const auto& [text, style] : roles) {
        uint64_t n = m_Cells.size();
        if (n > 0 && m_Cells.back().code == kEndMarker)
            --n;
        int64_t at = -1;
        {
            UiLock lock(*this);
            if (!text->isEmpty() && start < n)
                at = findCells(m_Cells, *text, start, n, n);
        }
        if (at < 0)
            continue;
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
        UiLock lock(*this);
        uint64_t n = m_Cells.size();
        if (n > 0 && m_Cells.back().code == kEndMarker)
            --n;
        int64_t tag = -1;
        for (uint64_t i = n; i-- > 0;)
            if (StyleKindOf(m_Cells[i].style) == 1) {
                tag = int64_t(i);
                break;
            }
        if (tag < 0)
            return false;
        uint64_t end = uint64_t(tag) + 1;
        while (end < n && m_Cells[end].code != kEndMarker)
            ++end;
        found = findCells(m_Cells, text, uint64_t(tag) + 1, end, end);
    }
    if (found < 0)
        return false;
    DeleteRange(uint64_t(found), uint64_t(found) + uint64_t(text.size()));
    return true;
}

void TextRenderer::SelectBlockAfter(uint64_t position)
{
    uint64_t start = 0, end = 0;
    {
        UiLock lock(*this);
        const uint64_t n = m_Cells.size();
        auto skippable = [&](uint64_t i) {
            const char16_t c = m_Cells[i].code;
            return c == kLineFeed || c == u' ' || c == u'\t' || c == u'\r';
        };
        start = position + 1;
        while (start < n && skippable(start))
            ++start;
        end = start;
        while (end < n && !IsTagCell(m_Cells[end]) && m_Cells[end].code != kEndMarker)
            ++end;
        while (end > start && (skippable(end - 1) || m_Cells[end - 1].code == kEndMarker))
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
        UiLock lock(*this);
        m_Cells.clear();
        EnsureEndMarker();
        m_Caret = 0;
        Layout(0, true, 0);
    }
    ClearUndoHistory();
    m_bModified = false;
}

bool TextRenderer::NormalizeEndMarker()
{
    UiLock lock(*this);
    if (NormalizeEndMarkerIn(m_Cells))
        return true;
    InvalidateLayout();
    return false;
}

bool TextRenderer::NormalizeEndMarkerIn(CellArray& cells)
{
    size_t markers = 0;
    for (const Cell& c : cells)
        markers += c.code == kEndMarker;
    if (markers == 0 || (markers == 1 && cells.back().code == kEndMarker))
        return true;
    const size_t last = cells.size() - 1;
    size_t w = 0;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].code != kEndMarker || i == last)
            cells[w++] = cells[i];
    cells.resize(w);
    EnsureEndMarkerIn(cells);
    return false;
}

// ---------------------------------------------------------------- caret and selection

void TextRenderer::SetCaret(uint64_t position)
{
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
    m_SelEnd = m_Cells.size() - 1;
    m_Anchor = 0;
    SetCaret(m_Cells.size() - 1);
}

void TextRenderer::SetSelection(uint64_t start, uint64_t end)
{
    const uint64_t n = m_Cells.size();
    start = std::min(start, n);
    end = std::min(end, n);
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
    if (!slot.defined)
        m_StyleOrder.push_back(id);
    InvalidateLayout();   // a tag's name is its width
    slot.defined = true;
    slot.style = CharStyle{background, textColor, hasBackground, true, kind, name, QString()};
}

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
    if (m_Cells.size() > 1)
        Layout(0, true, 0);
    return true;
}

CharStyle TextRenderer::StyleOf(uint8_t id) const
{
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
    const QString name = m_Styles[style].style.name;
    m_OnTagClick(index, style, name, kind);
    return true;
}

// ---------------------------------------------------------------- highlighter

void TextRenderer::StartHighlighter()
{
    if (m_Highlighter.joinable())
        return;
    m_bStopHighlighter = false;
    m_bStopFlag = false;
    m_Highlighter = std::thread([this] { HighlighterLoop(); });
}

void TextRenderer::RequestHighlight(uint64_t first, uint64_t end)
{
    if (!m_Highlighter.joinable() || m_bSuspendHighlight)
        return;
    if (m_bRulesChanged || !m_RulesSnapshot) {
        m_RulesSnapshot = std::make_shared<const HighlightRules>(m_HighlightRules);
        m_bRulesChanged = false;
    }
    const HighlightRules& r = *m_RulesSnapshot;
    {
        std::lock_guard<std::mutex> lk(m_QueueMutex);
        m_HighlightQueue.push_back(
            {first, end, m_RulesSnapshot, r.quoteId != 0, r.commentId != 0, r.italicId != 0, r.urlId != 0});
        m_bHighlightPending.exchange(true);
    }
    m_QueueWake.notify_one();
}

bool TextRenderer::HighlightIdle() const
{
    return !m_bHighlightPending.load() && !m_bHighlightBusy.load();
}

void TextRenderer::HighlighterLoop()
{
    for (;;) {
        std::vector<HighlightRequest> work;
        {
            std::unique_lock<std::mutex> lk(m_QueueMutex);
            m_QueueWake.wait(lk, [this] { return m_bHighlightPending.load() || m_bStopHighlighter; });
            if (m_bStopHighlighter)
                return;
            work.swap(m_HighlightQueue);
            m_bHighlightBusy.exchange(true);
            m_bHighlightPending.exchange(false);
        }
        const int64_t t0 = nowNs();
        // Requests that overlap or touch (a streamed answer, fast typing) are
        // coloured once: the passes widen each range to whole lines anyway.
        std::stable_sort(work.begin(), work.end(),
                         [](const HighlightRequest& a, const HighlightRequest& b) { return a.first < b.first; });
        std::vector<HighlightRequest> merged;
        for (HighlightRequest& r : work) {
            if (!merged.empty()) {
                HighlightRequest& m = merged.back();
                const bool sameRules = m.rules == r.rules && m.quotes == r.quotes && m.comments == r.comments &&
                                       m.emphasis == r.emphasis && m.urls == r.urls;
                if (sameRules && r.first <= m.end + 1) {
                    m.end = std::max(m.end, r.end);
                    continue;
                }
            }
            merged.push_back(std::move(r));
        }
        for (const HighlightRequest& r : merged) {
            if (HighlightStopRequested())
                break;
            HighlightWords(*r.rules, *this, r.first, r.end);
            if (r.quotes)
                HighlightQuotes(*r.rules, *this, r.first, r.end);
            if (r.emphasis)
                HighlightEmphasis(*r.rules, *this, r.first, r.end);
            if (r.comments)
                HighlightComments(*r.rules, *this, r.first, r.end);
            if (r.urls)
                HighlightUrls(*r.rules, *this, r.first, r.end);
        }
        m_HighlighterBusyNs += nowNs() - t0;
        m_bHighlightBusy.exchange(false);
    }
}

size_t TextRenderer::GetCellCountLocked()
{
    PassLock lk(*this);
    return m_Cells.size();
}

char16_t TextRenderer::GetCellCode(uint64_t index)
{
    PassLock lk(*this);
    return index < m_Cells.size() ? m_Cells[index].code : char16_t(0);
}

size_t TextRenderer::CopyCellCodes(uint64_t first, size_t count, char16_t* out, size_t* cellCount)
{
    PassLock lk(*this);
    const size_t n = m_Cells.size();
    if (cellCount)
        *cellCount = n;
    if (first >= n)
        return 0;
    const size_t copied = size_t(std::min<uint64_t>(count, n - first));
    const Cell* cells = m_Cells.begin() + first;
    for (size_t i = 0; i < copied; ++i)
        out[i] = cells[i].code;
    return copied;
}

uint8_t TextRenderer::GetCellHighlight(uint64_t index)
{
    PassLock lk(*this);
    return index < m_Cells.size() ? m_Cells[index].highlight : uint8_t(0);
}

// Long ranges are written in slices, each under its own short hold of the
// lock, so the window thread never waits long for it; every slice clamps to
// the cells there are at that moment.
template <typename Write>
void TextRenderer::WriteHighlightSlices(uint64_t first, uint64_t last, Write write)
{
    for (uint64_t from = first;; from += kHighlightSlice) {
        PassLock lk(*this);
        if (m_Cells.empty())
            return;
        const uint64_t maxIndex = m_Cells.size() - 1;
        const uint64_t a = std::min(from, maxIndex);
        const uint64_t b = std::min({last, from + kHighlightSlice - 1, maxIndex});
        for (uint64_t i = a; i <= b; ++i)
            write(m_Cells[i]);
        if (b >= std::min(last, maxIndex))
            return;
    }
}

void TextRenderer::ReplaceHighlight(uint64_t first, uint64_t last, uint8_t newId, uint8_t oldId)
{
    if (last < first)
        std::swap(first, last);
    WriteHighlightSlices(first, last, [=](Cell& c) {
        if (c.highlight == oldId)
            c.highlight = newId;
    });
}

void TextRenderer::FillHighlight(uint64_t first, uint64_t last, uint8_t id)
{
    WriteHighlightSlices(first, std::max(first, last), [=](Cell& c) { c.highlight = id; });
}

void TextRenderer::ReplaceCellCode(uint64_t index, char16_t expected, char16_t code)
{
    PassLock lk(*this);
    if (index < m_Cells.size() && m_Cells[index].code == expected && expected != code) {
        m_Cells[index].code = code;
        m_bCodesRewritten = true;   // its width may differ: the next whole layout is made
    }
}

} // namespace tw
