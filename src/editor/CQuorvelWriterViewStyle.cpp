// The manuscript view's highlighting, sentence, assistant and zoom commands,
// phrase typing and the context menu.
#include <cstring>
#include <utility>

#include <QMenu>

#include <Qsci/qsciscintillabase.h>

#include "assistants/AssistantDialogs.h"
#include "assistants/ReadingLevelDlg.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/EditorHost.h"
#include "editor/TextReplace.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

namespace {

using S = QsciScintillaBase;

// The editing commands of the context menu.
constexpr int kEditCopy = 57634, kEditPaste = 57637, kEditSelectAll = 57642;

// How one indicator is drawn. SetupIndicators sends an alpha only when it is 0 or more, so a -1
// leaves the component's value untouched.
struct IndicatorStyle {
    int style;
    int alpha;          // -1: the component's default
    int outlineAlpha;
};
// The index is the indicator number, so the order of the rows matters. The loop in SetupIndicators
// runs over the same ten numbers.
constexpr IndicatorStyle kStyleIndicators[10] = {
    {S::INDIC_SQUIGGLE, -1, -1}, {S::INDIC_SQUIGGLE, -1, -1}, {S::INDIC_FULLBOX, -1, -1},
    {S::INDIC_FULLBOX, -1, -1},  {S::INDIC_FULLBOX, -1, -1},  {S::INDIC_FULLBOX, 80, 120},
    {S::INDIC_FULLBOX, -1, -1},  {S::INDIC_FULLBOX, 80, 120}, {S::INDIC_ROUNDBOX, 80, -1},
    {S::INDIC_DOTBOX, 130, -1},
};

// One pass from left to right: the search goes on behind the text just put in, so a match formed
// by a replacement stays. Replacing " ," by "," turns "a  ," (two spaces) into "a ,". from must
// not be empty, as an empty string is found at every position and the loop would not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// Compares plain bytes, so the result does not depend on the locale; a Windows-1252 no-break space
// is kept.
std::string trimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

// A string of nothing but blanks is emptied by trimRight already, so b stays 0 and substr(0) gives
// "".
std::string trim(std::string s)
{
    s = trimRight(std::move(s));
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    return s.substr(b);
}

// strchr also finds the terminator of chars, so a null byte in s is dropped along with the listed
// characters.
std::string removeChars(std::string s, const char* chars)
{
    std::string out;
    for (char c : s)
        if (!std::strchr(chars, c))
            out.push_back(c);
    return out;
}

} // namespace

// The result serves as a test and a value at once: StyleCommandState and OnStyleCommand take 0 as
// "not a highlight command" and compare or store anything else as m_HighlightMode. A mode number
// must therefore never be 0.
int CQuorvelWriterView::HighlightModeOf(int id)
{
    switch (id) {
    case ID_HIGHLIGHT_KEYWORDS: return 1;
    case ID_HIGHLIGHT_ASSISTANT: return 2;
    case ID_HIGHLIGHT_POS: return 3;
    case ID_HIGHLIGHT_ARTICLES: return 4;
    case ID_HIGHLIGHT_ADVERBS: return 5;
    case ID_HIGHLIGHT_PASSIVE: return 6;
    case ID_HIGHLIGHT_READABILITY: return 7;
    case ID_HIGHLIGHT_STICKY: return 8;
    case ID_HIGHLIGHT_WEAK: return 9;
    default: return 0;
    }
}

void CQuorvelWriterView::SetupIndicators()
{
    // A view keeps the category colours of the moment it was made.
    const ProjectModel* project = editorProject();
    // Without an open project keywords is null and every indicator falls back to the default
    // colour below.
    const UserKeywordList* keywords = project ? &project->m_Keywords : nullptr;
    for (int k = 0; k < 10; ++k) {
        const IndicatorStyle& st = kStyleIndicators[k];
        // The component takes colours as 0xBBGGRR, so this is red.
        long colour = 0x0000FF;
        // Only indicators 0 to 7 can take a category's colour. With three categories, 0 to 2 get
        // theirs and 3 to 9 stay red.
        if (k < 8 && keywords && k < keywords->GetCategoryCount())
            colour = long(keywords->GetCategory(k)->colour & 0xFFFFFF);
        Sci(S::SCI_INDICSETSTYLE, k, st.style);
        Sci(S::SCI_INDICSETFORE, k, colour);
        if (st.alpha >= 0)
            Sci(S::SCI_INDICSETALPHA, k, st.alpha);
        if (st.outlineAlpha >= 0)
            Sci(S::SCI_INDICSETOUTLINEALPHA, k, st.outlineAlpha);
    }
}

// Gathers the modes and thresholds as they are at this moment; a later change of mode does not
// reach a context made before it. The keywords are a pointer into the project, so a context must
// not be kept longer than the project.
StyleContext CQuorvelWriterView::MakeStyleContext() const
{
    StyleContext ctx;
    ctx.highlightMode = m_HighlightMode;
    ctx.spellingMode = m_SpellingMode;
    ctx.readHard = m_ReadHard;
    ctx.readVeryHard = m_ReadVHard;
    const EditorHost& host = editorHost();
    ctx.corpus = host.styleCorpus ? host.styleCorpus() : nullptr;
    ctx.lexicon = host.styleLexicon ? host.styleLexicon() : nullptr;
    if (ProjectModel* project = editorProject())
        ctx.keywords = &project->m_Keywords;
    return ctx;
}

// --- command states -------------------------------------------------------------

bool CQuorvelWriterView::StyleCommandState(int id, CommandState& state)
{
    // Highlight commands are enabled in every mode; the tick shows which one is on, and none is
    // ticked in mode 0.
    if (const int mode = HighlightModeOf(id)) {
        state.enabled = true;
        state.checked = m_HighlightMode == mode;
        return true;
    }
    switch (id) {
    case ID_SPELLING_UNDERLINE: case ID_SPELLING_PAINT:
        // The sentence modes do not combine with spelling marks.
        state.enabled = m_HighlightMode != 7 && m_HighlightMode != 8;
        // Underline is spelling mode 1, paint is 2. The tick is independent of enabled: with
        // spelling mode 1 and highlight mode 7 the underline command is greyed but still ticked.
        state.checked = m_SpellingMode == (id == ID_SPELLING_UNDERLINE ? 1 : 2);
        return true;
    case kEditCopy:
        state.enabled = Sci(S::SCI_GETSELECTIONEMPTY) == 0;
        return true;
    case kEditPaste:
        state.enabled = Sci(S::SCI_CANPASTE) != 0;
        return true;
    case ID_SELECT_SENTENCE: case ID_ASSISTANT_SUGGESTIONS: case ID_SPELLING_CLOUD: case ID_ADD_EXCEPTION:
    case ID_ADD_TO_WORD_BOARD: case ID_ZOOM_IN: case ID_ZOOM_OUT: case ID_ZOOM_RESET: case ID_READABILITY_SETTINGS:
    case ID_TYPE_PHRASE: case ID_TRY_AGAIN: case ID_ESTIMATE_TOKENS: case kEditSelectAll:
        state.enabled = true;
        return true;
    default:
        // The id is not one of this group; state is left as the caller passed it.
        return false;
    }
}

// --- commands -------------------------------------------------------------------------

bool CQuorvelWriterView::OnStyleCommand(int id)
{
    const EditorHost& host = editorHost();
    const auto wholeText = [this] { ScheduleRehighlight(); };
    if (const int mode = HighlightModeOf(id)) {
        // Choosing the mode that is on turns it off: in mode 4, the command for 4 gives 0 and the
        // command for 7 gives 7. Only one highlight mode is on at a time.
        m_HighlightMode = m_HighlightMode == mode ? 0 : mode;
        // Tests the command's mode, not the new one, so the reset is also done when the command
        // turns mode 5 or 9 off. It has to come before the new walk is scheduled.
        if (mode == 5 || mode == 9)
            m_Style.ResetPreviousWord();
        wholeText();
        // The mode is kept with the document, so changing it counts as a modification even though
        // no text changed.
        m_Doc.SetModifiedFlag(true);
        m_Doc.m_HighlightMode = m_HighlightMode;
        return true;
    }
    switch (id) {
    case ID_SPELLING_UNDERLINE: case ID_SPELLING_PAINT: {
        // A command that is disabled at the moment changes nothing, yet is reported as handled.
        if (!GetCommandState(id).enabled)
            return true;
        const int mode = id == ID_SPELLING_UNDERLINE ? 1 : 2;
        m_SpellingMode = m_SpellingMode == mode ? 0 : mode;
        wholeText();
        m_Doc.SetModifiedFlag(true);
        m_Doc.m_SpellingMode = m_SpellingMode;
        return true;
    }
    case ID_SELECT_SENTENCE:
        SelectSentenceAtCaret();
        return true;
    // The word commands below only read the word: the selection stays as the
    // writer left it (a word chosen from what they show finds its word again).
    case ID_ASSISTANT_SUGGESTIONS: {
        const QString w = WordAtCaret();
        if (!w.isEmpty() && host.showDeepDiveSynonyms)
            host.showDeepDiveSynonyms(w);
        return true;
    }
    case ID_SPELLING_CLOUD: {
        const std::string w = tw::cp::toCp1252(WordAtCaret());
        if (!w.empty() && host.showSpellingCloud)
            host.showSpellingCloud(w);
        return true;
    }
    case ID_ADD_EXCEPTION: {
        const QString w = WordAtCaret();
        // The order of the tests matters: the host is asked to add the word even with spelling
        // marks off, and the text is walked again only when it reports success and marks are
        // showing.
        if (host.addSpellingException && host.addSpellingException(w) && m_SpellingMode != 0)
            wholeText();
        return true;
    }
    case ID_ADD_TO_WORD_BOARD: {
        if (!host.addToWordBoard)
            return true;
        // A selection goes to the board as it stands; the word at the caret is taken only when
        // nothing is selected.
        QString text = Sci(S::SCI_GETSELECTIONEMPTY) ? WordAtCaret() : GetSelectedText();
        if (!text.isEmpty())
            host.addToWordBoard(text);
        return true;
    }
    case ID_ZOOM_IN: case ID_ZOOM_OUT: case ID_ZOOM_RESET:
        // Raised around the zoom messages because the component sends its zoom notification from
        // within them; code run by it can tell this change from one made elsewhere.
        m_bApplyingZoom = true;
        if (id == ID_ZOOM_IN)
            Sci(S::SCI_ZOOMIN);
        else if (id == ID_ZOOM_OUT)
            Sci(S::SCI_ZOOMOUT);
        else
            Sci(S::SCI_SETZOOM, 0);
        m_bApplyingZoom = false;
        // Read back instead of counted, because the component stops at its smallest and largest
        // zoom.
        m_Doc.m_Zoom = id == ID_ZOOM_RESET ? 0 : int(Sci(S::SCI_GETZOOM));
        return true;
    case ID_READABILITY_SETTINGS:
        OnReadabilitySettings();
        return true;
    case ID_TYPE_PHRASE:
        TypePhrase(0);
        return true;
    case ID_TRY_AGAIN:
        BackAndTryAgain();
        return true;
    case ID_ESTIMATE_TOKENS:
        OnEstimateTokens();
        return true;
    case kEditCopy:
        Sci(S::SCI_COPY);
        return true;
    case kEditPaste:
        Sci(S::SCI_PASTE);
        return true;
    case kEditSelectAll:
        Sci(S::SCI_SELECTALL);
        return true;
    default:
        return false;
    }
}

// The bounds are byte offsets in the editor's UTF-8 text while the returned string is 8-bit with
// its line breaks replaced, so its length can differ from end - start. Either pointer may be null.
std::string CQuorvelWriterView::SentenceAtCaret(int* start, int* end)
{
    // A file still coming in on a worker must be in the editor before the caret and the text are
    // read.
    FinishLoading();
    HighlightView target(*this);
    const tw::style::SentenceSpan span =
        m_Style.FindSentenceBounds(target, GetCaretPosition(), StyleHighlighter::kCaretSentenceWindow);
    if (start)
        *start = int(span.start);
    if (end)
        *end = int(span.end);
    // "\r\n" goes first so that a pair becomes one space; the other way round "a\r\nb" would keep
    // its "\r".
    return replaceAll(replaceAll(span.text8, "\r\n", " "), "\n", " ");
}

std::string CQuorvelWriterView::SelectSentenceAtCaret()
{
    int s = 0, e = 0;
    std::string sentence = SentenceAtCaret(&s, &e);
    // Equal bounds mean no sentence was found; the selection is then left alone.
    if (e != s)
        Sci(S::SCI_SETSEL, s, e);
    return sentence;
}

void CQuorvelWriterView::OnReadabilitySettings()
{
    // Only read: the writer's caret and selection stay for the next key.
    const std::string sentence = SentenceAtCaret();
    CReadingLevelDlg dlg(this);
    if (!sentence.empty()) {
        // The dialog shows the cleaned sentence, but the level is computed from the uncleaned one.
        dlg.m_SentenceText = tw::cp::fromCp1252(tw::style::CleanSentence(sentence, false));
        dlg.m_SentenceLevel = tw::style::ComputeReadabilityScore(sentence);
    }
    dlg.m_HardThreshold = m_ReadHard;
    dlg.m_VeryHardThreshold = m_ReadVHard;
    // The callback holds dlg by reference, which works because dlg lives until this method
    // returns. The second value is written only when the first was stored; error tells of the one
    // that failed.
    dlg.SetStore([this, &dlg](QString* error) {
        return m_ReadingLevelsShown.setInt(QStringLiteral("Settings"), QStringLiteral("ReadHard"),
                                           dlg.m_HardThreshold, error) &&
               m_ReadingLevelsShown.setInt(QStringLiteral("Settings"), QStringLiteral("ReadVHard"),
                                           dlg.m_VeryHardThreshold, error);
    });
    if (assistants::runModal(dlg) != QDialog::Accepted)
        return;
    // The thresholds in use change only once the dialog is accepted; MakeStyleContext hands them
    // to the next highlighting.
    m_ReadHard = dlg.m_HardThreshold;
    m_ReadVHard = dlg.m_VeryHardThreshold;
    if (m_HighlightMode == 7) {
        ScheduleRehighlight();
        m_Doc.SetModifiedFlag(true);
        m_Doc.m_HighlightMode = m_HighlightMode;
    }
}

void CQuorvelWriterView::OnEstimateTokens()
{
    const QString text = GetAllText();
    if (text.isEmpty())
        return;
    // The view borrows text's buffer, so text must stay alive and unchanged during the call. The
    // count is in UTF-16 units, not characters.
    const int n = tw::style::EstimateContextTokens(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
    tw::ui::messageBox(this, QStringLiteral("Estimated context needed: %1").arg(n), QString(), tw::ui::MB_OK);
}

// --- phrase typing ---------------------------------------------------------------------

void CQuorvelWriterView::TypePhrase(int retry)
{
    FinishLoading();
    const EditorHost& host = editorHost();
    const int pos = GetCaretPosition();
    int ws = 0, we = 0;
    const std::string word = GetWordAtPosition(pos, &ws, &we);
    // Where the phrase goes in: the caret, or the end of the word when there is one. With a word
    // at bytes 10 to 15 and the caret at 12 it is 15, so the word is not split.
    int at = pos;
    std::string phrase;
    if (!word.empty()) {
        const std::string previous = GetWordAtPosition(ws - 1, nullptr, nullptr);
        at = we;
        if (host.generatePhrase)
            phrase = host.generatePhrase(previous, word, retry);
    } else if (host.generatePhrase) {
        phrase = host.generatePhrase("", "", retry);
    }
    phrase = trimRight(std::move(phrase));
    if (phrase.empty())
        return;
    // The space parts the phrase from the word before it. Joining comes before the replacing, so a
    // phrase that starts with punctuation loses that space again: ", then" becomes " , then" and
    // ends as ", then".
    std::string text = replaceAll(replaceAll(" " + phrase, " ,", ","), " .", ".");
    if (word.empty())
        text = removeChars(text, "?!");
    const QByteArray utf8 = tw::cp::fromCp1252(text).toUtf8();

    // A read-only text asks first; a phrase refused there did not go in, so
    // nothing of it is remembered and the caret stays where it was.
    m_bTypingPhrase = true;
    Sci(S::SCI_BEGINUNDOACTION);
    const bool inserted = ReplaceTextRange(m_Ctrl, at, at, utf8);
    if (inserted) {
        m_PhraseStart = at;
        // Counted in UTF-8 bytes and including the leading space, so that BackAndTryAgain removes
        // exactly what went in: " a café" is 7 characters but 8 bytes.
        m_PhraseLength = int(utf8.size());
        Sci(S::SCI_SETSEL, at + m_PhraseLength, at + m_PhraseLength);
    }
    // Closed before the refusal is looked at, so the undo group is ended on either path.
    Sci(S::SCI_ENDUNDOACTION);
    m_bTypingPhrase = false;
    if (!inserted)
        return;
    m_Ctrl->FinishChanges();

    // Without a word, "?" and "!" are gone from text already; after a word they stay in the
    // look-up. " big, red?" is looked up as "big red?".
    std::string lookup = removeChars(text, word.empty() ? "[].,\"?!" : "[].,\"");
    lookup = trim(std::move(lookup));
    if (host.requestThesaurusLookup)
        host.requestThesaurusLookup(tw::cp::fromCp1252(lookup), std::string(), true);
}

void CQuorvelWriterView::BackAndTryAgain()
{
    FinishLoading();
    // The phrase taken away and the one typed in its place are one undo
    // step: one Undo brings back the text with the phrase it had.
    Sci(S::SCI_BEGINUNDOACTION);
    const int n = int(Sci(S::SCI_GETLENGTH));
    // The remembered range must still lie inside the text. With no phrase remembered, nothing is
    // removed and a phrase is simply typed at the caret.
    if (m_PhraseLength > 0 && m_PhraseStart >= 0 && m_PhraseStart + m_PhraseLength <= n) {
        m_bTypingPhrase = true;
        const bool removed = ReplaceTextRange(m_Ctrl, m_PhraseStart, m_PhraseStart + m_PhraseLength, QByteArray());
        if (removed) {
            m_LookupTimer.stop();
            // The phrase began at the end of its word or at the caret, so going back there lets
            // TypePhrase start from the same place.
            Sci(S::SCI_SETSEL, m_PhraseStart, m_PhraseStart);
        }
        m_bTypingPhrase = false;
        // Kept read-only: the phrase stays, and no other one is typed after it.
        if (!removed) {
            // This early way out has to close the undo group opened above as well.
            Sci(S::SCI_ENDUNDOACTION);
            return;
        }
        // The removed phrase is gone: a retry without a phrase removes nothing next time.
        m_PhraseLength = 0;
    }
    // TypePhrase opens an undo group of its own; the component nests them, so the outer one still
    // makes a single step.
    TypePhrase(1);
    Sci(S::SCI_ENDUNDOACTION);
}

// --- context menu ------------------------------------------------------------------------

QMenu* CQuorvelWriterView::CreateContextMenu(int clicked)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ManuscriptContextMenu"));
    // An entry without text is a separator. What follows a "\t" is only shown as the shortcut; it
    // binds no key.
    const struct {
        int id;
        const char* text;
    } items[] = {
        {kEditCopy, "&Copy\tCtrl+C"}, {kEditPaste, "&Paste\tCtrl+V"}, {0, nullptr},
        {kEditSelectAll, "Select All\tCtrl+A"}, {ID_SELECT_SENTENCE, "Select Sentence"}, {0, nullptr},
        {ID_TOGGLE_BOOKMARK, "Toggle Bookmark"}, {ID_ADD_EXCEPTION, "Add to Exceptions"}, {0, nullptr},
        {ID_ASSISTANT_SUGGESTIONS, "Assistant's Suggestions"}, {ID_TYPE_PHRASE, "Rudaze Zodizira"},
        {ID_ADD_TO_WORD_BOARD, "Add to Word Board"}, {ID_SPELLING_CLOUD, "Spelling Cloud"},
    };
    for (const auto& it : items) {
        if (!it.text) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromLatin1(it.text));
        a->setData(it.id);
        // The states are those of the moment the menu is made, so a menu is built anew for each
        // showing.
        const CommandState st = GetCommandState(it.id);
        a->setEnabled(st.enabled);
        if (st.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        // The id is copied into the lambda because items is gone by the time an action is
        // triggered.
        connect(a, &QAction::triggered, this, [this, id = it.id, clicked] { OnContextCommand(id, clicked); });
    }
    return menu;
}

void CQuorvelWriterView::OnContextCommand(int id, int clicked)
{
    // The text may have become shorter since the menu was made; a position beyond its end is
    // treated like none.
    if (clicked < 0 || clicked > Sci(S::SCI_GETLENGTH)) {
        OnCommand(id);
        return;
    }
    switch (id) {
    case ID_SELECT_SENTENCE: case ID_ADD_EXCEPTION: case ID_ASSISTANT_SUGGESTIONS: case ID_SPELLING_CLOUD:
    case ID_TYPE_PHRASE:
        // They select what they take (or type after it): the selection
        // clicked in gives way to the word clicked on.
        Sci(S::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(clicked));
        OnCommand(id);
        return;
    case ID_TOGGLE_BOOKMARK: {
        // The line clicked on; the selection stays.
        const long anchor = Sci(S::SCI_GETANCHOR), caret = Sci(S::SCI_GETCURRENTPOS);
        Sci(S::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(clicked));
        OnCommand(id);
        // Anchor and caret are put back in their own roles, so a selection made backwards keeps
        // its direction. Toggling a bookmark moves no text, so both offsets still fit.
        Sci(S::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
        return;
    }
    default:
        OnCommand(id);   // Copy, Paste, "Add to Word Board": the selection
        return;
    }
}

void CQuorvelWriterView::ShowContextMenu(const QPoint& at)
{
    // Comes before the menu is made, so that its states are those of the loaded text.
    FinishLoading();
    // Takes the click and clears it in one go; otherwise a later menu opened without a click would
    // work at the old position.
    QMenu* menu = CreateContextMenu(std::exchange(m_ContextClick, -1));
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}
