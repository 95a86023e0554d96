#pragma once
// The window of an AI chat: the document top bar, the transcript, the rounded
// input box with its "Run" strip and spinner, and the strip of buttons along
// the bottom. Apart from the top bar it has no child windows: it paints
// everything itself, one back buffer per paint, and routes the mouse and the
// keys to its two renderers and its two strips. Window thread only.
//
// "Start" puts the transcript together into one request (AiViewRequest.cpp);
// the answer streams in through m_Request, a worker per request. The
// transcript commands and role-play live in AiViewCommands.cpp.
#include <functional>
#include <memory>
#include <string>

#include <QBasicTimer>
#include <QWidget>

#include "ai/AiDoc.h"
#include "ai/LayoutNode.h"
#include "ai/LlmRequest.h"
#include "ai/TextRenderer.h"
#include "controls/ButtonRenderer.h"
#include "editor/CTextEditroTopBar.h"
#include "navigation/DocumentView.h"

class QMenu;
class QPrinter;

namespace tw {

class CAiView : public QWidget, public DocumentView, public AiChatSurface, public TopBarOwner {
    Q_OBJECT
public:
    enum Command : int {
        ID_LLM_SETTINGS = 33035, ID_DARK_THEME = 33037, ID_PROMPT_TEMPLATE = 33038, ID_START = 33039,
        ID_STOP = 33040, ID_CONTINUE = 33042, ID_REMOVE_LAST = 33043, ID_CLEAR = 33044, ID_REPEAT = 33045,
        ID_REVERSE_ROLES = 33046, ID_SET_ROLEPLAY = 33048, ID_SWAP_MESSAGES = 33049, ID_INCREASE_FONT = 33052,
        ID_DECREASE_FONT = 33053, ID_SWAP_TAGS = 33054, ID_CTX_SETTINGS = 33055, ID_EDIT_EMBEDDING = 33056,
        ID_EDIT_DOCUMENTS = 33058, ID_GLOBAL_SYSTEM = 33061, ID_SELECT_ALL = 57642, ID_UNDO = 57643,
        ID_REDO = 57644, ID_COPY = 57634, ID_PASTE = 57637, ID_FIND = 57636, ID_PRINT = 57607,
        ID_PRINT_DIRECT = 57608, ID_PRINT_PREVIEW = 57609, ID_CLOSE = 57602, ID_SAVE = 57603, ID_EXPORT = 57604,
    };
    // The tool strip's gap and its "More" button; the least height of the input row.
    static constexpr int kToolGap = 6;
    static constexpr int kMoreTools = 15;
    static constexpr int kLeastInputRow = 32;
    enum Node : int { kRoot = 0, kTranscript = 1, kInputRow = 2, kInputText = 3, kRunStrip = 4, kLeftMargin = 6,
                      kRightMargin = 7, kPadAbove = 10, kPadBelow = 11, kToolStrip = 20 };

    explicit CAiView(QWidget* parent = nullptr);
    ~CAiView() override;

    // Opens the chat at path. False for a file that is not a ".chat"; a
    // transcript that exists but cannot be read is reported and never written over.
    bool OpenDocument(const QString& path);
    CAiDoc* GetDocument() { return &m_Doc; }

    // DocumentView
    DocumentView::Kind ViewKind() const override { return DocumentView::AiChat; }
    int DocumentKind() const override { return 17; }
    QString DocumentPath() const override { return m_Doc.GetPathName(); }
    bool IsPinned() const override { return m_Pinned != 0; }
    bool IsModified() const override;
    // A chat whose file is read-only is never written: false without a word.
    bool SaveModified() override;
    // A streaming answer ends first (what came is kept); a changed chat whose
    // file could not be read, or is read-only, asks whether to export or
    // discard it.
    bool SaveBeforeClose() override;
    // "Save": a read-only file offers the export instead.
    bool SaveDocument() override;
    bool ExportDocument() override;
    bool ReopenDocument(const QString& path) override;
    bool CaptureRecoveryCopy(std::vector<tw::recovery::File>& files) override;
    bool RestoreRecoveryCopy(const QString& path, QString* error) override;
    void SetTitleAndColorTag(const QString& title, int revision, int colorTag, const QString& path) override;
    // Only a title the side file does not hold yet makes a change to save.
    void MarkModified() override;
    QString SelectedText() const override;
    QString AllText() const override;
    QList<QMenu*> ViewMenus() const override;
    bool CanRunEditCommand(EditCommand command) override;
    bool RunEditCommand(EditCommand command) override;
    // The keys of a chat view: its own and its two text areas'.
    static QList<ViewKey> Keys();
    // The main frame's insertion of a chosen word: mode 0 replaces the
    // transcript's selection, mode 3 takes the focus.
    void InsertText(const QString& text, int mode) override;

    // TopBarOwner
    TopBarOwner::Kind TopBarOwnerKind() const override { return TopBarOwner::ChatOwner; }
    int& TopBarPinned() override { return m_Pinned; }
    QString TopBarDocumentPath() const override { return DocumentPath(); }
    void TopBarRename(const QString& title) override { RenameDocument(title); }
    void TopBarTagsEdited() override { UpdateDocumentsLine(); }
    // The view takes the keys for its active text (the input or the transcript).
    QWidget* TopBarTypingPlace() override { return this; }

    // AiChatSurface
    void SetChatFontSize(int points) override;
    // A chat file of this size or more comes in on workers: the view opens at
    // once with an empty, locked transcript while the file is read and decoded
    // and then laid out at the view's width, and the conversation appears
    // whole. Whatever needs the transcript before that (a command, a save, a
    // recovery copy, a click or a key that reaches it) waits for it; typing
    // in the input box does not. A file that turns out unreadable is reported
    // then and never written over.
    static constexpr qint64 kChatReadOnAWorkerBytes = 2 << 20;
    // The fonts a chat view draws with (its text, tag labels and button
    // strips at the default size), made ready on the window thread from now
    // on, one small step at a time between its events: the first chat opened
    // in a session then finds their glyphs rendered and their shaping set up,
    // and its first paint answers sooner. Called once the program's window is
    // on the screen. Steps not taken yet when owner goes are dropped; once is
    // enough for a session.
    static void PrepareFontsWhenIdle(QObject* owner);
    bool LoadChat(const QString& path, QString* error) override;
    bool IsLoading() const { return m_Load != nullptr; }
    // Waits for a chat still coming in and puts it in place.
    void FinishLoading();
    void TakeChatComingIn() override { FinishLoading(); }
    void SideFileTakenBack() override;
    bool TranscriptBytes(std::string& bytes, QString* error) override;
    void TranscriptSaved() override;
    void SetTitleAndColorTag(const QString& title, int revision, int colorTag) override;

    // Runs a command of the view; false when it is not the view's or it is
    // disabled (IsCommandEnabled).
    bool OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    // The commands that rebuild or replace the transcript; disabled while a request runs.
    static bool RebuildsTranscript(int id);

    // ---- Requests (AiViewRequest.cpp) ----
    void OnStart();
    // text: the new user message. showInput writes it into the transcript
    // with a new Assistant tag; otherwise the answer continues the last block.
    // False when nothing was sent (busy, or too long for the context: said in
    // the transcript).
    bool SendRequest(const QString& text, bool showInput);
    void InsertContextDocuments(std::vector<ChatBlock>& blocks);
    std::string GetRolePrefix(int kind) const;
    std::string GetRoleName(int kind) const;
    void OnStop();
    void StopRequest();
    // False when the chat's key would go in the clear and the user does not
    // want that; asked once a session for a server.
    bool MayUseServer();
    // Clears the busy flag and lets go of the client; the old busy flag.
    bool EndRequest();
    void OnChatPiece(quint64 number, const QString& text, bool isError);
    // A request that brought no answer text leaves no empty Assistant turn:
    // the tag it put up for the answer goes again (the request's undo step).
    void DropEmptyAnswer();
    void OnChatDone(quint64 number);
    void OnStopTimedOut(quint64 number);
    // The server has not answered for a while: asks whether to keep waiting.
    void OnServerSilent(quint64 number);

    // ---- Transcript commands (AiViewCommands.cpp) ----
    void OnContinue();
    void OnRemoveLast();
    void OnRepeat();
    void OnClear();
    void OnReverseRoles();
    void OnSwapMessages();
    void OnSwapMessagesAndTags();
    void OnCtxSettings();
    void OnEditEmbedding();
    void OnEditDocuments();
    void OnGlobalSystem();
    void OnSetRoleplay();
    // The roles take the names, and the transcript is rebuilt with them (the
    // Roleplay blocks' directives rewritten): one undo step, names included.
    void RebuildForRoleplay(const QString& userName, const QString& assistantName);

    void OnServerSettings();
    void OnDarkTheme();
    void OnPromptTemplate();
    // The prompt template editor on text (unsaved: text the writer set that
    // could not be written as the default); such a failed write opens it
    // again with what the writer set.
    void RunPromptTemplate(const QString& text, bool unsaved);
    void IncreaseFont();
    void DecreaseFont();
    // "Export As...": false when cancelled or the copy could not be written (reported).
    bool OnExport();
    // Stops a request that still streams, keeping what came as one undo step.
    void EndStreamingForClose();
    void OnPrintPreview();
    void RenameDocument(const QString& title);
    void UpdateDocumentsLine();
    // Busy while a request runs: "Run" hidden, the spinner and the typing
    // animation shown, both text areas locked, the rebuilding tool buttons off.
    void SetBusy(bool busy);
    bool IsBusy() const { return m_Busy; }

    void Relayout();
    void RelayoutKeepWidths();
    int TopOffset() const;
    RECT NodeRect(int id) const { return m_Layout.GetNodeRect(id); }
    // The input row's height for an input text height and the room below the
    // top bar: the text's height, at least minimum, at most a third of the room.
    static int InputRowHeight(int textHeight, int available, int minimum = 100);
    static QString StripLineComments(QString text);
    // Replaces (a non-empty "DefaultPrompt.txt") or extends the transcript with the default prompt.
    void ApplyDefaultPrompt();
    // Paints the whole view as the window shows it.
    void OnDraw(QPainter& painter, const QRect& client);
    bool InputIsActive() const { return m_Input.m_ActiveSince >= m_Transcript.m_ActiveSince; }
    void ActivateInput(bool input);

    TextRenderer m_Transcript;
    TextRenderer m_Input;
    ButtonRenderer m_RunButtons;
    ButtonRenderer m_ToolButtons;
    std::vector<ChatBlock> m_EmbeddingBlocks;
    // The running request: its client (shared with the worker), the worker
    // and the role prefixes and turn markers it set.
    std::shared_ptr<LlmClient> m_Client;
    LlmRequest m_Request;
    QString m_AssistantPrefix;
    QString m_UserPrefix;
    QString m_UserTagText;
    QString m_AssistantTagText;
    // The running request's answer: where its Assistant tag (with the line
    // break before it) starts and where its text starts, while it has one.
    uint64_t m_AnswerStart = 0;
    uint64_t m_AnswerTextStart = 0;
    bool m_bAnswerTagged = false;
    QString m_KeyInClearAccepted;   // the server the user let this chat's key go to in the clear
    int m_Pinned = 0;
    int64_t m_ProjectStamp = 0;
    int m_TypingPhase = 0;
    uint8_t m_bRelayout = 0;
    bool m_bLayoutPending = false; // loaded while hidden: laid out when shown or painted
    int m_PadSize = 10;
    int m_MinInputHeight = 100;
    int m_ToolbarHeight = 40;
    int m_RunStripWidth = 100;
    int m_InputCornerRadius = 20;
    COLORREF m_InputFrameColor = 0x1E1E1E;
    COLORREF m_InputBoxColor = 0x333333;
    RECT m_InputAreaRect;

signals:
    void titleChanged(const QString& windowTitle);
    // "Start" reached the view (Return in the input or "Run").
    void startRequested();
    // A command reached the view, before it runs.
    void commandRequested(int id);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct ChatLoad;
    // The loading steps (AiView.cpp): the worker's step is looked at by a timer.
    void StartLoadStep(std::function<void()> work);
    void StartPendingRead();
    void TakeLoadStep();
    void EndLoad(bool ok, const QString& error);
    // What follows a read of the transcript: the default prompt for a short
    // one, no undo steps, unmodified, laid out and coloured when shown.
    void AfterTranscriptRead();
    void CancelLoad();
    // Whether the event needs the whole transcript (anything but typing into the input box).
    bool NeedsTranscript(QEvent* event) const;
    void TellUnreadable(const QString& path, const QString& error);
    // The chat's embedding blocks from its file.
    void ReadEmbedding(const QString& path);
    // The embedding tag's label from the embedding's first Comment line.
    void SetEmbeddingLabel();
    // A command that sends (Start, Continue, Repeat) makes one undo step of
    // all it changes: the exchange it takes out to ask again, the message it
    // moves out of the input box, what it writes into the transcript and the
    // answer or the notice that comes back. The step opens before the first
    // change (Whole: the transcript is rebuilt first; Appended: the
    // transcript only grows at its end) and closes when the request ends, or
    // at once when nothing was sent; the transcript's part and the input's
    // are one step (Undo of either takes back both).
    enum class RequestStep { None, Appended, Whole };
    void OpenRequestStep(RequestStep kind);
    void CloseRequestStep();
    RequestStep m_RequestStep = RequestStep::None;
    // One undo step begins, and the transcript's blocks go (RemoveBlocks).
    void BeginRebuild();
    // Removes every tag and the text after it; the text before the first tag stays.
    void RemoveBlocks();
    void AppendBlock(uint8_t style, const QString& text);
    void FinishRebuild();
    // Inside a rebuild: the roles' names and the User and Assistant tags'
    // labels, as part of the rebuild's one undo step.
    void RenameRoles(QString user, QString assistant);   // by value: may be given the names it changes
    void SwapMessages(bool withTags);
    bool SaveBlocksOrTell(const QString& path, const std::vector<ChatBlock>& blocks);
    void BuildLayout();
    void ArrangeLayout();
    // Shows every tool button that fits the strip; the rest go behind "More".
    void FitToolButtons();
    // The menu of "More": the tool buttons the strip has no room for.
    void ShowMoreTools();
    void ApplyTheme();
    void SetDocumentsLabel();
    void RefreshLinkedTags(bool force);
    void AfterKey(bool changed);
    TextRenderer& Active() { return InputIsActive() ? m_Input : m_Transcript; }
    // Where Undo (redo false) or Redo goes: the active text; from the input,
    // the one of the two texts whose step is the newer (made, or taken back).
    TextRenderer& UndoTarget(bool redo);
    bool InRect(const RECT& r, QPoint p) const { return r.contains(p.x(), p.y()); }
    void PrintTo(QPrinter* printer);
    int ShowMenu(QPoint point, const std::vector<TextMenuItem>& items);

    CAiDoc m_Doc;
    LayoutNodeMap m_LayoutNodes;
    LayoutNode m_Layout;
    CTextEditroTopBar* m_TopBar = nullptr;
    bool m_Busy = false;
    bool m_bMouseDown = false;
    QBasicTimer m_TypingTimer;   // timer 1, 60 ms
    QBasicTimer m_PasteTimer;    // timer 2, 200 ms, one shot
    QBasicTimer m_Blink;
    std::unique_ptr<ChatLoad> m_Load;   // a long chat coming in
    ListFileRead m_EmbeddingRead;
    QBasicTimer m_LoadPoll;
    int m_TitleFontHeight = 16;
    int m_TitleRowHeight = 27;
    QMenu* m_Menu = nullptr;
};

} // namespace tw
