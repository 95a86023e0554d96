#pragma once
// The self-drawn rich text control of every AI window: the chat transcript and
// input, the AI pane's output, the template and block editors. It is no window
// of its own: a host (TextRendererWnd, or a view with two renderers) gives it a
// size, asks it to paint into a QPainter and forwards mouse and keyboard input
// to the On... handlers, repainting when one answers true.
//
// Threads: everything runs on the window thread except the highlighter, which
// colours on its own thread. It never touches the cells: the window thread
// hands it a copy of the codes of the lines asked for (one job at a time; what
// is asked for meanwhile waits, merged), and when the job is done puts the ids
// it gave (and, in a quote mode, the rewritten quotes) into the cells, carried
// past whatever was edited since the copy was taken. So the window thread never
// waits for the highlighter, however long it is kept from running.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <QTimer>

#include "ai/CellArray.h"
#include "ai/ChatBlocks.h"
#include "ai/HighlightPasses.h"
#include "ai/TextCell.h"
#include "ai/TextMeasurer.h"
#include "ai/TextOperations.h"
#include "platform/TypingRun.h"

class QPainter;

namespace tw {

// One entry of the context menu the renderer offers; the host shows it.
struct TextMenuItem {
    int command = 0;          // 0 for a separator or a submenu
    QString text;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    std::vector<TextMenuItem> submenu;
    bool isSeparator() const { return text.isEmpty() && submenu.empty(); }
};

// Shows the menu at a point of the host (renderer coordinates) and answers the
// chosen command, 0 when none was chosen.
using TextMenuHandler = std::function<int(QPoint, const std::vector<TextMenuItem>&)>;
using TagClickHandler = std::function<void(uint64_t index, uint8_t style, const QString& name, uint8_t kind)>;

enum TextMenuCommand : int {
    kCmdUndo = 10000, kCmdRedo = 10001, kCmdCut = 10002, kCmdCopy = 10003, kCmdPaste = 10004,
    kCmdSelectAll = 10005, kCmdShowWhitespace = 10007, kCmdAddTag = 11000, kCmdAddFunction = 11100,
};

class TextRenderer : public ITextOperations {
public:
    // Texts of this many cells or more are laid out whole on several threads.
    static constexpr uint64_t kParallelLayoutCells = uint64_t(1) << 20;
    // What a whole layout needs away from the window thread (see PrepareWrap).
    struct WrapSetup;

    TextRenderer();
    ~TextRenderer() override;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // ---- Content: the editing interface (undo commands call these) ----
    void InsertText(uint64_t position, const TextCells& cells) override;
    void DeleteText(uint64_t start, uint64_t end) override;
    void SetText(const TextCells& cells) override;
    TextCells GetTextRange(uint64_t start, uint64_t end) override;

    // ---- Undo ----
    void PushCommand(std::unique_ptr<TextCommand> command);
    void Undo();
    void Redo();
    bool CanUndo() const { return !m_UndoStack.empty(); }
    bool CanRedo() const { return !m_RedoStack.empty(); }
    size_t UndoCount() const { return m_UndoStack.size(); }
    size_t RedoCount() const { return m_RedoStack.size(); }
    void ClearUndoHistory();
    // Two texts that one command may change together (a chat's transcript and
    // its input box), set both ways. The steps a command makes in both while
    // a JointStep lives are one step: Undo or Redo of either takes back or
    // makes again the other's as well.
    void SetUndoPartner(TextRenderer* partner) { m_UndoPartner = partner; }
    class JointStep {
    public:
        JointStep();
        ~JointStep();
        JointStep(const JointStep&) = delete;
        JointStep& operator=(const JointStep&) = delete;

    private:
        uint64_t m_outer;
    };
    // The order of the steps of two texts: when the step Undo would take back
    // was made, and when the one Redo would make again was taken back (0: none).
    uint64_t UndoStamp() const { return m_UndoStack.empty() ? 0 : m_UndoStack.back()->m_Made; }
    uint64_t RedoStamp() const { return m_RedoStack.empty() ? 0 : m_RedoStack.back()->m_TakenBack; }
    // A compound edit: whatever changes the text between BeginCompound and
    // EndCompound is one undo step. An edit that leaves the text as it was
    // takes no step, keeps Redo, and leaves the modified flag, the caret and
    // the selection as they were.
    void BeginCompound();
    void BeginCompoundInsert(uint64_t position);
    void EndCompound();
    void EndCompoundInsert();
    // Ends a compound edit (BeginCompound) by putting back the text, the
    // caret, the selection, the scroll and the modified flag it began with:
    // no undo step. For a command that works out what it would make before
    // it asks.
    void CancelCompound();
    // A change besides the text that belongs to the compound edit under way
    // (the role names of a chat): the edit's one step takes it back and makes
    // it again with the text, and the edit takes a step for it even when the
    // text stays as it was. The caller has made the change already.
    void AddToCompound(StepSideChange change);

    // ---- Editing operations for callers (each one undo step) ----
    void InsertTextAt(uint64_t position, const QString& text, uint8_t style = 0);
    void DeleteRange(uint64_t start, uint64_t end);
    // The one way text goes in over other text (a key typed, a paste, a word
    // chosen in another window): the cells of start..end and the new ones
    // change places in one undo step, which Redo makes again. An empty range
    // is a plain insertion, no new cells a deletion.
    void ReplaceRange(uint64_t start, uint64_t end, TextCells cells);
    // ReplaceRange over the selection, or at the caret when there is none;
    // the caret ends after the new cells, nothing selected.
    void ReplaceSelection(TextCells cells);
    // What a key types or deletes: a run of typing is one undo step, ended
    // where the manuscript's typing ends (TypingRun) and by any other step;
    // cells typed over a selection take its place as a step of their own,
    // which the typing after it goes on.
    void TypeCells(TextCells cells, bool lineBreak);
    void DeleteTyped(uint64_t start, uint64_t end);
    void SetTypingPause(int ms) { m_TypingRun.SetPause(ms); }
    // The whole text replaced as one undo step; the same text takes none.
    void ReplaceText(const QString& text);
    void AppendText(const QString& text, uint8_t style = 0);
    void AppendTag(uint8_t style);
    void InsertTagAt(uint64_t position, uint8_t style);
    void InsertTagLine(uint64_t position, uint8_t style, bool withLineBreak);
    bool RemoveTextNear(const QString& text, uint64_t position);
    bool ReplaceRoleMarkers(uint64_t position, const QString& userText, const QString& assistantText);
    bool RemoveTextAfterLastRoleTag(const QString& text);
    void SelectBlockAfter(uint64_t position);
    // Empties the text and its undo history; inside a compound edit the
    // history stays and the edit's one step brings the text back.
    void Clear();
    // The end marker is the content's last cell; an earlier cell of its code
    // is the character U+001A and stays. Nothing is repaired: true.
    bool NormalizeEndMarker();

    // ---- Caret and selection ----
    void SetCaret(uint64_t position);
    void MoveCaretToEnd();
    void SelectAll();
    void SetSelection(uint64_t start, uint64_t end);   // also the anchor (start) and the caret (end)
    uint64_t Caret() const { return m_Caret; }
    uint64_t SelStart() const { return m_SelStart; }
    uint64_t SelEnd() const { return m_SelEnd; }
    uint64_t Anchor() const { return m_Anchor; }
    bool HasSelection() const { return m_SelStart < m_SelEnd; }

    // ---- Reading cells (window thread) ----
    size_t CellCount() const { return m_Cells.size(); }
    Cell CellAt(size_t index);                 // a copy, under the lock
    // Whether the text differs from the one last marked as saved. Undo and
    // Redo back to that place in the history make it unmodified again; a
    // change made outside the history (a step-less edit, a history cleared
    // after a change) stays a change.
    bool IsModified() const { return m_bModified; }
    // False: the text as it now is counts as saved (its place in the history
    // is remembered); true: it counts as changed whatever Undo does.
    void SetModified(bool modified);

    // ---- Styles ----
    void DefineStyle(uint8_t id, COLORREF background, COLORREF textColor, bool hasBackground, uint8_t kind,
                     const QString& name);
    void SetStyle(uint8_t id, COLORREF background, COLORREF textColor, bool hasBackground);
    bool SetStyleLabel(uint8_t id, const QString& label);
    CharStyle GetStyle(uint8_t id) const;
    CharStyle GetHighlightStyle(uint8_t id) const;
    bool HasStyle(uint8_t id) const { return m_Styles[id].defined; }
    const std::vector<uint8_t>& StyleOrder() const { return m_StyleOrder; }   // definition order
    uint8_t StyleKindOf(uint8_t id) const { return m_Styles[id].defined ? m_Styles[id].style.kind : 0; }
    bool IsTagCell(const Cell& c) const { return StyleKindOf(c.style) >= 1 && StyleKindOf(c.style) <= 3; }
    void ApplyLightTheme() { ApplyTheme(false); }
    void ApplyDarkTheme() { ApplyTheme(true); }
    bool IsDarkTheme() const { return m_bDarkTheme; }
    void SetOnTagClick(TagClickHandler handler) { m_OnTagClick = std::move(handler); }
    bool ClickTag(uint64_t index);
    int64_t PressedTag() const { return m_PressedTag; }

    // The highlight rules; changing them takes effect at the next request.
    HighlightRules& Rules() { m_bRulesChanged = true; return m_HighlightRules; }
    const HighlightRules& Rules() const { return m_HighlightRules; }
    void AddHighlightWord(const QString& text, uint8_t id) { Rules().words.push_back({text, id}); }
    void AddHighlightPhrase(const QString& text, uint8_t id) { Rules().phrases.push_back({text, id}); }

    // ---- Highlighter ----
    // Throws std::system_error when the thread cannot be made; the renderer stays usable.
    void StartHighlighter();
    bool HighlighterRunning() const { return m_Highlighter.joinable(); }
    void RequestHighlight(uint64_t first, uint64_t end);
    // Puts finished colouring into the cells and hands on what was asked for
    // meanwhile; true when nothing is left to colour (tests and benchmarks wait for it).
    bool HighlightIdle();
    // Colours the lines that first..last touch with rules at once, on this thread.
    void ColourNow(const HighlightRules& rules, uint64_t first, uint64_t last);
    void FillHighlight(uint64_t first, uint64_t last, uint8_t id);
    // Called on the window thread when the highlighter's colours went into
    // the cells by themselves (the host repaints).
    void SetOnColoured(std::function<void()> handler) { m_OnColoured = std::move(handler); }
    // The most processor time the window thread spent at once on colouring so
    // far (copying lines for the highlighter, putting its colours in), in
    // nanoseconds. It never waits for the highlighter.
    int64_t LongestHandoffNs() const { return m_LongestHandoffNs; }
    void ResetHandoffStatistics() { m_LongestHandoffNs = 0; }
    // Time the highlighter spent in passes, in nanoseconds.
    int64_t HighlighterBusyNs() const { return m_HighlighterBusyNs.load(); }

    // ---- Layout and drawing ----
    void CreateFonts(int dpiY, int points);
    void SetFontSize(int points);
    int IncreaseFontSize();
    int DecreaseFontSize();
    int FontSize() const { return m_FontSize; }
    const QFont& TextFont() const { return m_Font; }
    const QFont& LabelFont() const { return m_LabelFont; }
    // Tests and benchmarks lay out with their own measurer (fonts stay as they are).
    void SetMeasurer(std::unique_ptr<TextMeasurer> measurer);
    void SetViewport(int width, int height);
    // A whole layout away from the window thread: PrepareWrap takes what it
    // needs from the renderer (the width, the rules, the advances measured
    // so far) on the window thread; WrapWhole lays cells out with it on any
    // thread, in pieces on several threads, and answers false when it met
    // characters not measured yet: MeasureUnmet measures them on the window
    // thread and WrapWhole goes on.
    std::shared_ptr<WrapSetup> PrepareWrap();
    static bool WrapWhole(CellArray& cells, WrapSetup& setup);
    void MeasureUnmet(WrapSetup& setup);
    // The advances a whole layout measures up front (the Latin code units),
    // measured on the calling thread with the text font of pixelSize: a
    // worker reading a long text measures them meanwhile, and TakeLatinWidths
    // gives them to the renderer whose text font that is, so that PrepareWrap
    // asks the font for none of them on the window thread.
    static std::vector<int16_t> MeasureLatinWidths(int pixelSize);
    // The text font's pixel size; 0 when it lays out with a measurer of its own.
    int TextPixelSize() const;
    void TakeLatinWidths(int pixelSize, const std::vector<int16_t>& widths);
    // Whether the renderer still lays out as it did when the setup was taken.
    bool PreparedFor(const WrapSetup& setup) const;
    // A new visible height without re-wrapping the text (the width stays).
    void SetVisibleHeight(int height);
    void Layout(uint64_t from, bool full, uint64_t changed);
    void RelayoutFrom(uint64_t position, uint64_t n);
    // Draws into the rectangle of the painter's device. Throws std::runtime_error
    // when the back buffer cannot be made.
    void Paint(QPainter& painter, const QRect& rect);
    uint64_t HitTest(int x, int y);
    void ScrollCaretIntoView();
    void UpdateCaretPosition();
    void CreateSystemCaret();
    void DestroySystemCaret();
    bool CaretExists() const { return m_bCaretExists; }
    bool CaretVisible() const { return m_bCaretExists && !m_bCaretHidden; }
    QRect CaretRect() const { return m_CaretRect; }   // host coordinates
    void ToggleCaretBlink() { m_bCaretBlinkOn = !m_bCaretBlinkOn; }
    void ResetCaretBlink() { m_bCaretBlinkOn = true; }
    int LineStep() const;
    int LineHeight() const { return m_LineHeight; }
    int ContentHeight() const { return m_ContentHeight; }
    int VisibleHeight() const { return m_VisibleHeight; }
    int TextWidth() const { return m_TextWidth; }
    int ClientWidth() const { return m_ClientWidth; }
    int ScrollBarWidth() const { return m_ScrollBarWidth; }
    int64_t FirstLine() const { return m_FirstLine; }
    void SetFirstLine(int64_t line);               // clamped
    int64_t MaxFirstLine() const;
    bool TakeHeightChanged() { bool c = m_bHeightChanged; m_bHeightChanged = false; return c; }
    QRect TrackRect() const { return m_TrackRect; }
    QRect ThumbRect() const { return m_ThumbRect; }
    QPoint WindowOffset() const { return m_WindowOffset; }

    // ---- Text forms, blocks, files and the clipboard ----
    QString GetPlainText();
    QString GetTextWithTagNames();
    QString GetMarkedText();
    QString GetSelectedText();
    QString GetTextBeforeSelection();
    // The text that stands above the first tag (all of it when there is none).
    QString GetTextBeforeFirstTag();
    std::vector<ChatBlock> GetBlocks();
    std::vector<AiTemplateBlock> GetTemplateBlocks();
    bool SaveToFile(const QString& path, QString* error = nullptr);
    // The bytes SaveToFile writes; the text stays modified. Text that reads
    // like a marker ("[###" and more) is written as "[###]" followed by its
    // "###...", so that it reads back as text and never as a tag.
    std::string SaveToBytes();
    bool LoadFromFile(const QString& path, QString* error = nullptr);
    // The decoding and marker conversion of LoadFromFile, for bytes in memory.
    // "[###]###" is the written form of the text "[###"; other files read as
    // they always did.
    void LoadFromBytes(std::string_view bytes);
    // LoadFromFile in steps, for a large file read away from the window
    // thread: DecodeCells makes the cells of a file's bytes (letting go of the
    // bytes once they are decoded), on any thread with the tag names taken
    // beforehand; WrapWhole may lay them out there too (see PrepareWrap);
    // TakeLoadedCells puts them in place of the text as LoadFromFile does.
    using TagNames = std::vector<std::pair<uint8_t, QString>>;
    TagNames MarkerTagNames() const;
    static CellArray DecodeCells(std::string bytes, const TagNames& tags);
    CellArray DecodeCells(std::string bytes) const { return DecodeCells(std::move(bytes), MarkerTagNames()); }
    // The highlighter's copy of all the codes of cells, made on any thread.
    static std::unique_ptr<HighlightBuffer> CopyForHighlight(const CellArray& cells);
    // laidOut: the setup the cells were laid out with; when the renderer
    // still lays out as it did then, the text is not laid out again. copy:
    // their CopyForHighlight, which the first colouring of the whole text
    // hands over instead of copying the codes on this thread.
    void TakeLoadedCells(CellArray cells, const WrapSetup* laidOut = nullptr,
                         std::unique_ptr<HighlightBuffer> copy = nullptr);
    // The clipboard records this renderer would paste.
    TextCells PastableCells(std::string_view records) const;
    // A new text: the undo history goes, unless inside a compound edit.
    bool LoadFromString(const QString& text);
    // The whole text replaced as one undo step (markers made tags); the same
    // text takes none and changes nothing.
    void ReplaceWithString(const QString& text);
    bool SetTextWithMarkers(const QString& text);
    bool ConvertMarkersToTags();
    bool AutoTagFunctionNames() { return AutoTagNames(2); }
    bool AutoTagRoleNames() { return AutoTagNames(1); }
    bool Copy();
    bool Paste();
    bool Cut();

    // ---- Input (Qt key codes and modifiers; points in host coordinates) ----
    bool OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers = {});
    bool OnLButtonUp(QPoint point);
    bool OnMouseMove(QPoint point);
    bool OnLButtonDblClk(QPoint point);
    bool OnMouseWheel(Qt::KeyboardModifiers modifiers, int delta);
    bool OnContextMenu(QPoint point);
    // low: the second half of a character outside the basic plane, typed with it as one step.
    bool OnChar(char16_t code, Qt::KeyboardModifiers modifiers = {}, char16_t low = 0);
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers = {});
    // Whether the pointer at the point should show the I-beam.
    bool OnSetCursor(QPoint point);
    void SetMenuHandler(TextMenuHandler handler) { m_ShowMenu = std::move(handler); }
    std::vector<TextMenuItem> BuildContextMenu() const;
    // Whether the context menu's command (kCmdUndo .. kCmdSelectAll) is on,
    // as the menu shows it. Only Paste asks the clipboard (a round trip to
    // the window system each time).
    bool IsMenuCommandEnabled(int command) const;
    void RunMenuCommand(int command);
    void SetActive(bool active);

    // ---- Settings hosts set directly ----
    bool m_bLocked = false;             // a request is running: no clicks, keys, Cut, Paste, Undo or Redo edit
    bool m_bAutoTagOnPaste = false;
    bool m_bSuspendHighlight = false;
    bool m_bShowWhitespace = false;
    bool m_bDoubleBuffer = true;
    bool m_bScrollBar = true;
    bool m_bAlwaysShowTrack = true;
    bool m_bUseBusyPlaceholder = false;
    bool m_bActive = false;
    uint64_t m_ActiveSince = 0;
    QString m_Placeholder;
    QString m_BusyPlaceholder;
    int m_Alignment = 0;                // 0 left, 1 justified, 2 right, 3 centred
    int m_TabWidth = 8;                 // in blanks
    float m_LineSpacing = 1.0f;
    int m_LeftMargin = 10;
    int m_RightMargin = 10;
    QPoint m_TextOrigin{10, 0};
    int m_SystemScrollBarWidth = 16;    // the host sets its style's width
    COLORREF m_TextColor = RGB(0, 0, 0);
    COLORREF m_BackColor = RGB(255, 255, 255);
    COLORREF m_SelectionColor = RGB(200, 200, 255);
    COLORREF m_WhitespaceColor = RGB(255, 192, 192);
    COLORREF m_TrackColor = RGB(200, 200, 200);
    COLORREF m_ThumbColor = RGB(120, 120, 120);
    COLORREF m_LightBackground = RGB(255, 255, 255);
    COLORREF m_DarkBackground = RGB(32, 32, 32);
    bool m_bHasHostWindow = false;      // the caret is placed only for a host window

private:
    struct StyleSlot {
        bool defined = false;
        CharStyle style;
    };
    // An operation's access to the cells: the outermost one first puts the
    // colouring the highlighter finished into them.
    class CellAccess {
    public:
        explicit CellAccess(TextRenderer& r);
        ~CellAccess() { --m_r.m_AccessDepth; }
        CellAccess(const CellAccess&) = delete;
        CellAccess& operator=(const CellAccess&) = delete;

    private:
        TextRenderer& m_r;
    };
    // An insertion or a deletion at position, since a job was handed over.
    struct TextEdit {
        uint64_t position;
        uint64_t inserted;
        uint64_t deleted;
    };
    struct HighlightJob;

    // Content helpers (lock held).
    void EnsureEndMarker();
    static void EnsureEndMarkerIn(CellArray& cells);
    uint64_t RelayoutStart(uint64_t p) const;
    // The step of a whole text replaced by another; none when they are the same.
    bool PushTextChange(TextCells before, TextCells after);
    // The partner whose newest step (of stack) was made with this one's
    // (made), or null.
    TextRenderer* JoinedPartner(bool redo, uint64_t made) const;
    // Moves the newest step from one stack to the other, taking it back (undo) or making it again.
    void MoveStep(bool undo, uint64_t now);
    // The newest step's serial (0: none), and the modified flag as the place
    // in the history says after a step was made, taken back or made again.
    uint64_t TopSerial() const { return m_UndoStack.empty() ? 0 : m_UndoStack.back()->m_Serial; }
    void FollowSavePoint() { m_bModified = TopSerial() != m_SavedAt; }
    // Whether typing at `at` goes on the step of the typing before it.
    bool TypingGoesOn(const QString& typed, bool lineBreak, uint64_t at);
    // The text changed by a cell edit: outside a step and a compound edit
    // (whose step comes at its end) the saved text is out of reach of Undo.
    void NoteChanged();
    // The modified flag, the caret, the selection and the scroll a compound
    // edit began with.
    void RestoreCompoundStart();
    std::pair<uint64_t, uint64_t> WordBounds(uint64_t index) const;
    bool IsDelimiterAt(uint64_t index) const;
    CharStyle StyleOf(uint8_t id) const;
    TextCells AllTextCells() const;
    void ReplaceCells(CellArray cells);
    // ConvertMarkersToTags; with fileEscapes, "[###]###" becomes the text "[###".
    void ConvertMarkers(bool fileEscapes);
    void ConvertMarkersIn(CellArray& cells, bool fileEscapes) const
    {
        ConvertMarkersWith(cells, fileEscapes, MarkerTagNames());
    }
    static void ConvertMarkersWith(CellArray& cells, bool fileEscapes, const TagNames& tags);
    bool AutoTagNames(uint8_t kind);
    void CollapseSelection();
    void DeleteSelectionForTyping();
    void MoveCaretWithSelection(uint64_t newCaret, bool shift, uint64_t caretBefore);
    uint64_t VisualLineStart(uint64_t index) const;
    uint64_t VisualLineEnd(uint64_t index) const;
    QString ExpandForSelection(uint64_t start, uint64_t end) const;
    QString CellsToText(int mode);
    // How lines wrap: the text width, the line step, the alignment and which
    // styles are tags.
    struct WrapRules {
        int textWidth = 400;
        int step = 1;
        int alignment = 0;
        uint8_t tagKind[256] = {};
        bool isTag(const Cell& c) const { return tagKind[c.style] >= 1 && tagKind[c.style] <= 3; }
    };
    WrapRules CurrentWrapRules() const;
    struct PreparedWidths;
    static void FinishLine(const WrapRules& rules, Cell* cells, uint64_t n, uint64_t first, uint64_t last,
                           int wrapped);
    // Where wrapping goes on: the pen's place, the first cell of its visual
    // line and the last blank on it (~0 for none).
    struct LayoutPen {
        int x = 0;
        int y = 0;
        uint64_t lineStart = 0;
        uint64_t lastBlank = ~uint64_t(0);
    };
    template <typename Width>
    static int LayoutRange(const WrapRules& rules, Cell* cells, uint64_t n, uint64_t from, uint64_t end,
                           LayoutPen pen, uint64_t stopAfter, Width width);
    // Runs work(k) for k in [0, count) on this thread and up to three more
    // (only this one when no thread can be made).
    static void RunOnThreads(size_t count, const std::function<void(size_t)>& work);
    void FinishLayout(bool whole);
    void ComputeScrollBar();
    void ScrollByLines(int64_t lines);
    void DrawCells(QPainter& p, const QRect& area);
    // Where DrawCells draws (and fills) the text in an area of that size.
    QRect TextAreaIn(const QRect& area) const;
    void DrawScrollBar(QPainter& p);
    int CellWidth(uint64_t i);
    void HighlighterLoop();
    // Every change of the cells goes through these for the colouring: an edit
    // carries positions on, a replaced text has everything coloured anew.
    void NoteEdit(uint64_t position, uint64_t inserted, uint64_t deleted);
    void TextReplaced();
    // The copy a loaded text came with is of no use once the text changes.
    void DropWholeCopy();
    // Puts finished colours in; hands on what waits unless it is long and
    // `all` is false (a long copy is left to the colouring timer, so that it
    // never adds to another stall of the window).
    void TakeColouring(bool all = false);
    void HandOverHighlight();
    // Puts the ids of the buffer's cells from..end (of the copy; all of
    // them by default) where those cells are now.
    void PutColours(const HighlightBuffer& buffer, const std::vector<TextEdit>& edits, uint64_t from = 0,
                    uint64_t end = ~uint64_t(0));
    // Puts the next slice of the finished job's colours; true once all are in.
    bool PutColourSlice();
    void ApplyTheme(bool dark);
    void RefreshMetrics();
    // What the last whole layout was made for: a view of the same width, with
    // the same measures and text, needs no new one (a resize of the height,
    // the input box growing, a line of documents changing).
    struct LayoutKey {
        int textWidth = -1;   // -1: nothing laid out whole yet
        int lineStep = 0;
        int alignment = 0;
        int tabWidth = 0;
        uint64_t generation = 0;
        friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
    };
    LayoutKey CurrentLayoutKey() const { return {m_TextWidth, LineStep(), m_Alignment, m_TabWidth, m_LayoutGeneration}; }
    // The cells or the measures changed other than by an edit that lays itself out.
    void InvalidateLayout() { ++m_LayoutGeneration; }

    CellArray m_Cells;
    LayoutKey m_LaidOutFor;
    uint64_t m_LayoutGeneration = 0;
    bool m_bModified = false;
    uint64_t m_Caret = 0;
    uint64_t m_SelStart = 0;
    uint64_t m_SelEnd = 0;
    uint64_t m_Anchor = 0;
    uint64_t m_CaretBeforeKey = 0;
    int64_t m_DragAnchor = -1;

    std::vector<std::unique_ptr<TextCommand>> m_UndoStack;
    std::vector<std::unique_ptr<TextCommand>> m_RedoStack;
    TextRenderer* m_UndoPartner = nullptr;
    uint64_t m_UndoLimit = 500;
    bool m_bCompound = false;
    bool m_bNoUndo = false;             // a step is being made, taken back or made again
    // Where in the history the text was as saved: the serial of the newest
    // step then (0: before every step), kUnreachable when no Undo or Redo leads there.
    static constexpr uint64_t kUnreachable = ~uint64_t(0);
    uint64_t m_SavedAt = 0;
    std::vector<StepSideChange> m_CompoundSide;
    TextCells m_CompoundSnapshot;
    uint64_t m_CompoundInsertStart = 0;
    // The step the last typing made or joined (its serial; 0: none), and where its run ends.
    uint64_t m_TypingStep = 0;
    TypingRun m_TypingRun;
    // What CancelCompound puts back besides the text.
    struct CompoundStart {
        bool modified = false;
        uint64_t caret = 0, selStart = 0, selEnd = 0, anchor = 0;
        int64_t firstLine = 0;
    } m_CompoundStart;

    StyleSlot m_Styles[256];
    StyleSlot m_HighlightStyles[256];
    std::vector<uint8_t> m_StyleOrder;
    HighlightRules m_HighlightRules;
    bool m_bRulesChanged = true;
    std::shared_ptr<const HighlightRules> m_RulesSnapshot;
    TagClickHandler m_OnTagClick;
    int64_t m_PressedTag = -1;
    bool m_bDarkTheme = false;

    // Highlighter.
    std::thread m_Highlighter;
    std::atomic<HighlightJob*> m_HandedOver{nullptr};   // for the highlighter to take
    std::atomic<uint32_t> m_HighlighterWake{0};
    std::atomic<bool> m_bStopFlag{false};
    std::atomic<int64_t> m_HighlighterBusyNs{0};
    std::unique_ptr<HighlightJob> m_Job;                 // handed over, until its colours are in
    bool m_bJobStale = false;                            // the text was replaced since
    std::vector<TextEdit> m_EditsSinceHandover;
    size_t m_PutSpan = 0;                                // the finished job's colours put so far: span,
    uint64_t m_PutFrom = 0;                              // and the first cell of it not put yet
    std::vector<std::pair<uint64_t, uint64_t>> m_PendingHighlight;   // first, last
    std::unique_ptr<HighlightBuffer> m_WholeCopy;                     // of the text as it was taken
    int m_AccessDepth = 0;
    QTimer m_ColourTimer;                                // looks for finished colours meanwhile
    std::function<void()> m_OnColoured;
    bool m_bColoursArrived = false;
    int64_t m_LongestHandoffNs = 0;

    // Drawing state.
    QFont m_Font;
    QFont m_LabelFont;
    bool m_bFontsCreated = false;
    int m_Dpi = 96;
    std::unique_ptr<TextMeasurer> m_Measurer;
    bool m_bFixedMeasurer = false;
    QRawFont m_RawFont;
    // Glyph index per code unit, ~0 until looked up, in blocks of 256 code
    // units made as a text first draws one of theirs: a renderer holds only
    // the blocks of the scripts it shows.
    static constexpr size_t kGlyphBlock = 256;
    std::array<std::unique_ptr<quint32[]>, 0x10000 / kGlyphBlock> m_GlyphBlocks;
    int m_FontSize = 12;
    int m_LineHeight = 14;
    int m_ClientWidth = 400;
    int m_TextWidth = 400;
    int m_VisibleHeight = 0;
    int m_ContentHeight = 0;
    bool m_bHeightChanged = false;
    int64_t m_FirstLine = 0;
    QPoint m_WindowOffset;
    int m_ScrollBarWidth = 0;
    QRect m_TrackRect;
    QRect m_ThumbRect;
    QImage m_BackBuffer;
    bool m_bCaretExists = false;
    bool m_bCaretHidden = true;
    bool m_bCaretBlinkOn = true;
    QRect m_CaretRect;

    // Input state.
    bool m_bSelecting = false;
    bool m_bThumbDrag = false;
    int m_ThumbGrab = 0;
    int m_WheelRemainder = 0;
    TextMenuHandler m_ShowMenu;
};

} // namespace tw
