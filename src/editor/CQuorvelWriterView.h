#pragma once
// The view of a manuscript text or note: the top bar's strip, the editing
// control (word wrap at white space) and a status strip with the words,
// characters, pages, reading time, tokens and the caret's line and column.
// Around the editor: the running word count, the thesaurus look-up of the word
// at the caret, the text access of the main frame and the panes, and the
// editor's markers and bookmarks. The view owns its document.
//
// Extension points for the highlighting: EditorLayer (one indicator per layer,
// repainted over the ranges RehighlightRange is given) and the mode members.
// The document top bar (CTextEditroTopBar) has the view as its owner.
// Window thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QMargins>
#include <QTimer>
#include <QWidget>

#include "editor/CQuorvelWriterDoc.h"
#include "editor/ManuscriptEditorLink.h"
#include "editor/RunningWordCount.h"
#include "editor/StatusStrip.h"
#include "editor/StyleHighlighter.h"
#include "editor/TextChanges.h"
#include "editor/WordMarks.h"
#include "navigation/DocumentView.h"
#include "platform/Settings.h"

class CQuorvelWriterCtrl;
class EditorLayer;
class CTextEditroTopBar;
class ManuscriptTopBarOwner;
class FindReplaceDlg;
class QLabel;
class QMenu;

class CQuorvelWriterView : public QWidget, public DocumentView, public ManuscriptEditorLink {
    Q_OBJECT
public:
    // Commands of the view's markers, bookmarks and line numbers.
    enum Command : int {
        ID_TOGGLE_BOOKMARK = 32771, ID_DELETE_BOOKMARK = 32772, ID_NEXT_BOOKMARK = 32773,
        ID_PREVIOUS_BOOKMARK = 32774, ID_MARK_REWRITE = 32781, ID_MARK_REMOVAL = 32786,
        ID_REMOVE_MARKER = 32787, ID_MARK_CLARIFY = 32788, ID_MARK_SHORTEN = 32789, ID_MARK_EXPAND = 32790,
        ID_FIND_NEXT_MARKER = 32791, ID_LINE_NUMBERS = 32793,
        // Highlighting, spelling, the sentence and the assistant (CQuorvelWriterViewStyle.cpp).
        ID_SELECT_SENTENCE = 32823, ID_ASSISTANT_SUGGESTIONS = 32825, ID_SPELLING_CLOUD = 32827,
        ID_HIGHLIGHT_KEYWORDS = 32892, ID_HIGHLIGHT_ASSISTANT = 32893, ID_HIGHLIGHT_POS = 32902,
        ID_HIGHLIGHT_ARTICLES = 32901, ID_HIGHLIGHT_ADVERBS = 32999, ID_HIGHLIGHT_PASSIVE = 33000,
        ID_HIGHLIGHT_READABILITY = 33002, ID_HIGHLIGHT_STICKY = 33025, ID_HIGHLIGHT_WEAK = 33027,
        ID_SPELLING_UNDERLINE = 32894, ID_SPELLING_PAINT = 32896, ID_ADD_EXCEPTION = 32895,
        ID_ADD_TO_WORD_BOARD = 32984, ID_ZOOM_IN = 32992, ID_ZOOM_OUT = 32993, ID_ZOOM_RESET = 32994,
        ID_READABILITY_SETTINGS = 33004, ID_TYPE_PHRASE = 33005, ID_TRY_AGAIN = 33011, ID_ESTIMATE_TOKENS = 33064,
    };
    // The highlight mode of a highlight command; 0 for another command.
    static int HighlightModeOf(int id);
    struct CommandState {
        bool enabled = false;
        bool checked = false;
    };
    // Marker kinds are the indicators 10 to 14; the two line markers.
    static constexpr int kFirstMarker = 10, kLastMarker = 14;
    static constexpr int kBookmarkMarker = 0, kArrowMarker = 1;
    static constexpr int kLookupDelayMs = 200, kCountDelayMs = 100;
    // The whole-text re-highlighting: steps of this many ms, put off this long by an edit,
    // walked this many bytes at a time (small enough that a step keeps to its time
    // when the cores are shared).
    static constexpr int kHighlightStepMs = 8, kTypingPauseMs = 300, kHighlightStepBytes = 4 << 10;
    // The whole-text walk waits while the editing component wraps in idle
    // steps, looking again every kHighlightGiveWayPollMs, for at most
    // kHighlightGivesWayMs in a row.
    static constexpr int kHighlightGiveWayPollMs = 5, kHighlightGivesWayMs = 10000;

    // kind: the project kind the document was opened as (2, 5, 7 or 14).
    explicit CQuorvelWriterView(int kind = 2, QWidget* parent = nullptr);
    ~CQuorvelWriterView() override;

    // Opens a file into the view: the document reads it and takes its path.
    bool OpenDocument(const QString& path);
    // Opens the document at path with the recovered text at copyPath as its
    // content, modified (its own file is not read).
    bool OpenRecoveryCopy(const QString& path, const QString& copyPath);
    CQuorvelWriterDoc* GetDocument() { return &m_Doc; }
    CQuorvelWriterCtrl* GetCtrl() const { return m_Ctrl; }
    CTextEditroTopBar* TopBar() const { return m_TopBar; }
    long Sci(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;

    // Commands: the view's own ids above and the document's Close, Save and
    // Export As. Close emits closeRequested once the document agreed.
    bool OnCommand(int id);
    CommandState GetCommandState(int id);
    // Called when the view's tab becomes the active one.
    void OnActivateView(bool activate);

    // --- DocumentView ---
    Kind ViewKind() const override { return Manuscript; }
    int DocumentKind() const override;
    QString DocumentPath() const override { return m_Doc.GetPathName(); }
    bool IsPinned() const override { return m_Pinned != 0; }
    bool IsModified() const override;
    bool SaveModified() override;
    bool SaveBeforeClose() override;
    bool SaveDocument() override;
    bool ExportDocument() override;
    bool ReopenDocument(const QString& path) override;
    bool CaptureRecoveryCopy(std::vector<tw::recovery::File>& files) override;
    std::shared_ptr<tw::recovery::SpareBytes> RecoverySpare(size_t& size) override;
    bool RestoreRecoveryCopy(const QString& path, QString* error) override;
    bool WorksInSteps() const override;
    void SetTitleAndColorTag(const QString& title, int revision, int colorTag, const QString& path) override;
    void InsertText(const QString& text, int mode) override { InsertWord(text, mode); }
    QString SelectedText() const override { return GetSelectedText(); }
    QString AllText() const override { return GetAllText(); }
    QString TextBeforeSelection() const override { return GetTextBeforeSelection(); }
    void Rehighlight() override;
    bool CanRunEditCommand(EditCommand command) override;
    bool RunEditCommand(EditCommand command) override;
    // The keys of a manuscript view: its own commands' and the editing control's.
    static QList<ViewKey> Keys();

    // --- ManuscriptEditorLink ---
    void ClearText() override;
    void LoadText(std::string_view bytes, bool readOnly) override;
    bool LoadFileInBackground(const QString& path, bool readOnly) override;
    // A file is still coming in on a worker (LoadFileInBackground).
    bool IsLoading() const { return m_load != nullptr; }
    // Read whole behind another tab, its text waits to be taken into the
    // editor until the tab is shown or anything asks for the text.
    bool WaitsToBeShown() const;
    // Its file could not be read: the tab shows no text, says so in a line
    // over the editor, and takes no typing (the first key says why).
    bool ReadFailed() const { return m_bLoadFailed; }
    QLabel* ReadFailedBanner() const { return m_ReadFailedBanner; }
    // Takes a file that is still coming in now, waiting for its worker.
    void FinishLoading() const;
    std::string_view TextBytes() override;
    bool IsTextModified() override;
    void SetSavePoint() override;
    void CollectMarkers(int kind, std::vector<int32_t>& starts, std::vector<int32_t>& ends,
                        std::vector<int32_t>& kinds) override;
    void CollectBookmarks(std::vector<int32_t>& lines) override;
    void RestoreMarkers(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends,
                        const std::vector<int32_t>& kinds) override;
    void RestoreBookmarks(const std::vector<int32_t>& lines) override;
    void FollowEditsForLaterMarks() override;
    void ContinueFollowingEdits(std::string_view followed) override;
    void StopFollowingEdits() override;
    void MoveThroughEdits(std::vector<int32_t>& starts, std::vector<int32_t>& ends, std::vector<int32_t>& kinds,
                          std::vector<int32_t>& lines) override;
    int GetCaretPosition() override;
    void GoToPosition(int position) override;
    void SetModes(int highlightMode, int spellingMode) override;
    void RestartWordCount(int storedWords) override;

    // --- status strip and running count ---
    void UpdateWordCount();
    void UpdateStatusValues();
    QString StatusText() const { return m_StatusText; }
    QString CaretText() const { return m_CaretText; }
    const StripMetrics& Metrics() const { return m_Metrics; }
    const RunningWordCount& WordCount() const { return m_Count; }
    bool IsCountTimerActive() const { return m_CountTimer.isActive(); }
    bool IsLookupTimerActive() const { return m_LookupTimer.isActive(); }
    int LookupTimerInterval() const { return m_LookupTimer.interval(); }
    bool IsHighlightTimerActive() const { return m_HighlightTimer.isActive(); }

    // --- text access (UTF-8 in the editor; 8-bit results are Windows-1252) ---
    QString GetTextRange(int start, int end) const;
    QString GetAllText() const;
    QString GetSelectedText() const;
    QString GetTextBeforeSelection() const;
    std::string GetWordAtPosition(int position, int* start, int* end) const;
    // The word at the caret, whole ("" when none); the selection stays as it
    // is. Commands that only read the word take it from here.
    QString WordAtCaret(int* start = nullptr, int* end = nullptr);
    // Selects the word at the caret and returns it whole ("" when none).
    QString SelectWordAtCaret();
    // Inserts a word chosen in another window: 0 replace the word at the caret
    // (or the selection), 1 before the word, 2 after it, 3 type it in.
    void InsertWord(const QString& text, int mode);
    // Inserts a smart tag's text at the caret (or over the selection).
    void InsertTextAtCaret(const QString& text);
    // Replaces the selection with the text as one undo step (a read-only text
    // asks once) and puts the caret after it; false when the text stayed read-only.
    bool ReplaceSelection(const QByteArray& utf8);

    // --- markers and bookmarks ---
    // Kind 10 to 14 marks the selection; -1 removes every kind from it.
    void SetMarker(int kind);
    void FindNextMarker();
    void ToggleBookmark();
    void DeleteBookmark();
    void FindNextBookmark();
    void FindPreviousBookmark();
    void ToggleLineNumbers();
    bool LineNumbersShown() const;

    // --- highlighting hooks ---
    // The word at the caret, whole ("" when none); takes the look-up context
    // (8-bit, up to 50 bytes ending at the word's end) and re-highlights the word.
    QString RehighlightWordAtCaret();
    std::string RehighlightWordAt(int position);
    void RehighlightRange(int position, int length);
    void RehighlightWord(int start, int length);
    // The whole text again: the part on screen at once, the rest in steps when
    // the window thread is idle, which edits put off (not again for the second
    // title of the same open). FinishHighlighting does the remaining steps now.
    // text: as for StartWordMarks.
    void ScheduleRehighlight(WordMarksText text = {});
    bool IsHighlighting() const { return m_Style.DocumentPending(); }
    // Off: every word is looked up on this thread (benchmarks compare the two).
    void SetWordMarksAhead(bool on) { m_bWordMarksAhead = on; }
    void FinishHighlighting();
    // Indicators 0 to 14, the line markers, the word characters; the colours of
    // 0 to 7 are the project's keyword categories' (red where one is missing).
    void SetupIndicators();
    StyleHighlighter& Style() { return m_Style; }
    StyleContext MakeStyleContext() const;
    // The sentence at the caret (8-bit, line breaks as spaces); the selection
    // stays as it is. start/end: the sentence's bytes (equal when there is none).
    std::string SentenceAtCaret(int* start = nullptr, int* end = nullptr);
    // The same, selected ("Select Sentence").
    std::string SelectSentenceAtCaret();
    // Types the assistant's phrase after the word at the caret as one undo step.
    void TypePhrase(int retry);
    // Removes the last typed phrase (one undo step) and types another.
    void BackAndTryAgain();
    // The view's context menu with its items' states (the caller owns it).
    // clicked: where a right click inside the selection was made (the
    // selection stays for Copy and Paste); the commands that work at the
    // caret (the word, sentence, phrase and bookmark ones) work there. -1:
    // at the caret.
    QMenu* CreateContextMenu(int clicked = -1);
    const std::string& LookupContext() const { return m_LookupContext; }
    const QString& LookupWord() const { return m_LookupWord; }

    // --- layers ---
    void AddLayer(EditorLayer* layer);
    void RemoveLayer(EditorLayer* layer);
    // The bytes [from, to) of the text.
    std::string Bytes(int from, int to) const;
    // The whole lines on screen.
    void VisibleRange(int& from, int& to) const;
    void ClearIndicator(int indicator, int from, int length);
    void FillIndicator(int indicator, int from, int length, int value);

    // --- editing, find and print ---
    void ShowFindReplace(bool replace);
    // The print dialog, then the text (or the selection) through the editing
    // component's printer; Print Preview shows the pages first.
    void Print();
    void PrintPreview();

    // Members the other parts of the editor read and set.
    int m_Pinned = 0;
    int m_ReadHard = 14;
    int m_ReadVHard = 20;
    tw::SettingsForm m_ReadingLevelsShown;   // what the two were read as
    int m_HighlightMode = 0;
    int m_SpellingMode = 0;
    int m_PhraseStart = 0;
    int m_PhraseLength = 0;     // bytes of the last typed phrase in the editor; 0 once the text changed
    int64_t m_TagStamp = -1;

signals:
    // The document agreed to close (Close command): the host closes the tab.
    void closeRequested();
    // The title of the view's tab changed.
    void titleChanged(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The editing control as the highlighter's text and indicators.
    class HighlightView : public HighlightTarget {
    public:
        explicit HighlightView(const CQuorvelWriterView& view) : m_view(view) {}
        int Length() override;
        std::string Bytes(int from, int to) override;
        void Fill(int indicator, int from, int length) override;
        void Clear(int indicator, int from, int length) override;

    private:
        const CQuorvelWriterView& m_view;
    };
    void SetupEditor();
    // The top bar, the banner of a text that could not be read, the editor.
    void PlaceChildren();
    // The settings the component keeps with its text (set again for a text
    // that came in on a worker).
    void SetupDocumentSettings();
    // A file read on a worker: its text replaces the empty one, and what the
    // document set up meanwhile is applied.
    struct BackgroundLoad;
    // Puts the text read into the editor, once the worker is done; all
    // false: a text read behind another tab waits until the tab is shown.
    void TakeLoadedText(bool all);
    void CancelLoading();
    bool OnStyleCommand(int id);
    bool StyleCommandState(int id, CommandState& state);
    void OnReadabilitySettings();
    void OnEstimateTokens();
    void ShowContextMenu(const QPoint& at);
    // A command of the context menu: one that works at the caret works at
    // clicked when that is given (see CreateContextMenu).
    void OnContextCommand(int id, int clicked);
    void OnCharAdded(int ch);
    void OnAboutToChange(int position, int removed, int inserted);
    void OnChangesMade(const TextChanges& changes);
    void OnHighlightStep();
    // Steps of the whole-text walk for budgetMs (all that is left when negative),
    // the layers repainted over what was walked; true while more is left.
    bool WalkHighlighting(int budgetMs);
    // The text on screen, when the whole-text walk has not reached it yet.
    void HighlightVisibleAhead();
    // Where the text that can be on the screen from `from` ends at the most,
    // counting lines not wrapped yet as wrapped (the end of the text when the
    // lines are not wrapped).
    int ScreenfulFrom(int from) const;
    void RepaintLayers(int position, int length);
    // SCI_SCROLLCARET that keeps the caret on the screen while the component
    // wraps the text in idle steps (the view is shown).
    void ScrollCaretIntoView();
    bool CaretOnScreen();
    // After a paint: the caret scrolled to is shown again when the wrapping
    // of the lines on the screen has moved it off.
    void KeepCaretOnScreen();
    void OnUpdateUi(int updated);
    void OnDoubleClick();
    void OnModifyAttemptReadOnly();
    void OnZoom();
    void OnLookupTimer();
    // Stores a word for the look-up and (re)starts the look-up timer, unless
    // it is one of the words that are never looked up.
    void QueueLookup(const QString& word, bool alsoSkipPunctuation);
    // The word range at a position (word characters only; else the character
    // before it). False when there is none.
    bool WordRangeAt(int position, int& start, int& end) const;
    // After an insert of [from, to): selects the word the inserted text holds
    // (the one two characters into it, else its first), cut to the inserted
    // text, so that a word of the writer's next to it is never selected; when
    // it holds no word (", "), the inserted text itself.
    void SelectInsertedWord(int from, int to);
    std::string EightBit(int start, int end) const;
    void RefreshLinks(bool force);
    int CaretLine() const;

    CQuorvelWriterDoc m_Doc;
    // The memory the text's recovery copies are taken into, round after round.
    std::shared_ptr<tw::recovery::SpareBytes> m_RecoverySpare = std::make_shared<tw::recovery::SpareBytes>();
    int m_kind;
    CQuorvelWriterCtrl* m_Ctrl = nullptr;
    CTextEditroTopBar* m_TopBar = nullptr;
    std::unique_ptr<ManuscriptTopBarOwner> m_TopBarOwner;
    StripMetrics m_Metrics;
    int m_StatusHeight = 10;

    QString m_LookupWord;   // whole, as the text holds it
    std::string m_LookupContext;
    int m_LookupContextEnd = 0;
    int m_CurWordStart = 0;
    int m_CurWordEnd = 0;
    int m_ContextClick = -1;   // a right click inside the selection, for the menu it opens
    QTimer m_LookupTimer;   // timer 1
    QTimer m_CountTimer;    // timer 2
    RunningWordCount m_Count;
    int m_Chars = 0;
    int m_CaretLine = 0;
    int m_CaretColumn = 1;
    QString m_StatusText;
    QString m_CaretText;
    bool m_bApplyingZoom = false;
    bool m_bScrollToCaretOnShow = false;
    int m_CaretKept = -1;   // the caret scrolled to, until a paint shows it
    // Markers and bookmarks a command added or removed, by their step in the
    // editor's undo history: Undo takes the command back, Redo does it again.
    struct MarkerRun {
        int kind, start, end;
    };
    struct MarkerStep {
        std::vector<MarkerRun> runs;
        std::vector<int> bookmarkLines;
        bool added = false;   // the command put them there (else it took them away)
        int from = 0, to = 0;   // the range whose markers it took away
    };
    std::map<int, MarkerStep> m_MarkerSteps;
    int m_LastMarkerStep = 0;
    // Carries out the command's change as one undo step (none when it changes nothing).
    void DoMarkerStep(MarkerStep step);
    void OnUndoStepOfMarkers(int type, int token);
    // Puts the step's markers and bookmarks there, or takes them away.
    void ApplyMarkerStep(const MarkerStep& step, bool put);
    // A step that takes marks away, done (or done again) as the step token:
    // it takes them off the marks of a side file read later too.
    void FollowTakingOff(const MarkerStep& step, int token);
    std::vector<EditorLayer*> m_layers;
    StyleHighlighter m_Style;
    // The marks of the word-only modes, worked out on a worker for each
    // whole-text walk; a map from an earlier request is not taken.
    // text: the editor's text as it is now, where the caller can read it
    // (else it is copied out of the editor, and let go of once its words are read).
    void StartWordMarks(WordMarksText text = {});
    std::unique_ptr<WordMarksWorker> m_WordMarksWorker;
    uint64_t m_WordMarksRequest = 0;
    bool m_bWordMarksAhead = true;
    QTimer m_HighlightTimer;        // the whole-text walk's next step
    QElapsedTimer m_HighlightGivingWay;   // since the walk gives way to the wrapping
    bool m_bWholePassDue = false;   // a text was loaded and not yet highlighted
    int m_VisibleDoneFrom = -1, m_VisibleDoneTo = -1;
    bool m_bTypingPhrase = false;   // edits of phrase typing keep the remembered phrase
    FindReplaceDlg* m_findDlg = nullptr;
    std::unique_ptr<BackgroundLoad> m_load;   // while a file comes in on a worker
    bool m_bLoadFailed = false;                // its text could not be read: never edited or saved
    bool m_bReadFailureSaidToTyping = false;   // a key typed into it was told why it is not taken
    QLabel* m_ReadFailedBanner = nullptr;      // over the editor while m_bLoadFailed
    // The text of the file at path could not be read (reason): shown, or (an
    // empty path) the banner goes.
    void ShowReadFailure(const QString& path, const QString& reason);
    // An error report, now or (while a menu is open) once the menu has closed.
    void ReportOutsideMenus(const QString& text);
};
