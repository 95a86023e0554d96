#pragma once
// The one main window: menu bar, Standard toolbar, status bar, the tabbed
// document area and five docking panes. It owns the open project, the AI
// server settings and (through its language worker) the lexicon, the thesauri
// and the style assistant, and carries the program's frame-level commands.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <functional>

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "app/LanguageWorker.h"
#include "app/ShellServices.h"
#include "items/TraitsItemList.h"
#include "navigation/ProjectHost.h"
#include "platform/Settings.h"

class QAction;
class QDockWidget;
class QSessionManager;
class QLabel;
class QMenu;
class QTimer;
class CChildFrame;
class CommandCustomizer;
class CMdiTabHost;
class CLazyPane;
class COutputWnd;
class CPropertiesWnd;
class CWordMemoryWnd;
class ShellDocument;
class DocumentView;
class ProjectModel;
class CMultiTreeCtrl;
class CProjectKeeper;
class TraitsItemList;
namespace tw { class ProjectLock; }

// Command ids of the menus (the numbers the rest of the program uses).
enum ShellCommand : int {
    ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_PRINT_SETUP = 57606, ID_FILE_MRU_FIRST = 57616,
    ID_FILE_CLOSE = 57602, ID_FILE_SAVE = 57603, ID_FILE_SAVE_AS = 57604,
    ID_APP_ABOUT = 57664, ID_APP_EXIT = 57665, ID_RESET_LAYOUT = 33014, ID_WINDOWS = 131, ID_CUSTOMIZE = 126,
    ID_NEW_TAB_GROUP = 32891,
    ID_DICTIONARY_EDITOR = 32817, ID_SYNTH_THESAURUS = 32818, ID_CREATE_ASSISTANT = 32819,
    ID_MANAGE_ASSISTANTS = 32820, ID_SELECT_ASSISTANT = 32821, ID_EDIT_LEXICON = 32903, ID_EDIT_THESAURUS = 32816,
    ID_EXPORT_MANUSCRIPT = 32887, ID_USER_KEYWORDS = 32890, ID_PROJECT_TITLE = 32904, ID_IMPORT = 32920,
    ID_ADD_TEXT = 32834, ID_ADD_NOTE = 32885, ID_ADD_CHARACTER = 32883, ID_ADD_SETTING = 32949,
    ID_ADD_TIMELINE = 32850, ID_ADD_WORDSHEET = 32950, ID_ADD_IMAGEBOARD = 32884, ID_ADD_PLOTBOARD = 32965,
    ID_ADD_AICHAT = 33034, ID_GOTO_DICTIONARIES = 32982, ID_GOTO_ASSISTANTS = 32983, ID_SEARCH_TAGS = 32995,
    ID_SPELLING_EXCEPTION = 32895,
    ID_PREDICT_SETTINGS = 33009, ID_GLOBAL_SETTINGS = 33023, ID_EPUB_TO_TXT = 33030, ID_EDIT_TEMPLATES = 33059,
    ID_SERVER_SETTINGS = 33062, ID_CONTEXT_SETTINGS = 33063,
    ID_VIEW_TOOLBAR = 59392, ID_VIEW_STATUS_BAR = 59393, ID_SAVE_PROJECT = 32829, ID_FIND_ORPHANS = 32852,
    ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644, ID_EDIT_CUT = 57635, ID_EDIT_COPY = 57634, ID_EDIT_PASTE = 57637,
    ID_EDIT_CLEAR = 57632, ID_EDIT_SELECT_ALL = 57642, ID_EDIT_FIND = 57636, ID_EDIT_REPLACE = 57641,
    ID_FILE_PRINT = 57607, ID_FILE_PRINT_PREVIEW = 57609,
};

class CMainFrame : public QMainWindow, public ProjectHost {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds bars, panes and the document area and starts the language worker
    // (unless the load waits for StartLoadingData).
    bool OnCreate();
    // A frame about to be shown is built first and loads the shipped language
    // data once it is on its way to the screen: set before OnCreate, the load
    // waits for StartLoadingData (called right after show()). The load on the
    // worker would otherwise slow the building of the window it runs beside.
    void LoadDataWhenShown() { m_bLoadDataWhenShown = true; }
    void StartLoadingData();
    // Restores the saved layout unless a reset is due (settings "ResetState", "MenuVersion").
    // At a reset (the first start) the marks that it was done are stored at
    // once, or with marksAfterFirstPaint once the window has been painted.
    void LoadState(bool marksAfterFirstPaint = false);
    void SaveState();

    // The project and the language data. m_Project is the shell's view of the
    // open project model; SyncFromModel/SyncToModel move the fields across.
    ShellProject m_Project;
    ProjectModel& Model() { return *m_pProjectModel; }
    void SyncFromModel();
    void SyncToModel();
    CLanguageWorker& Worker() { return *m_worker; }
    LexiconAccess& Lexicon() { return m_worker->Lexicon(); }
    AssistantAccess& Corpus() { return m_worker->Corpus(); }
    CDictionary& Thesaurus() { return m_worker->Thesaurus(); }
    CDictionary& UserDictionary() { return m_worker->UserDictionary(); }
    CDictionary& SecondaryThesaurus() { return m_worker->SecondaryThesaurus(); }
    bool IsWorkerBusy() const { return m_worker->IsBusy(); }
    // The lexicon may be read on this thread once the worker has loaded it.
    // False while the worker loads language data (the window thread must not read it then).
    bool LexiconReady() const
    {
        const int mode = m_worker->WorkerMode();
        return mode != CLanguageWorker::ModeLoadDictionaries && mode != CLanguageWorker::ModeLoadData;
    }

    // The settings the window uses and offers (the AI server and context
    // length, the prediction, the font enlargement). Read at the start; when
    // the settings file could not be read then, what the window holds are
    // stand-ins (the defaults) until the file reads whole, and the first use
    // after that reads them again. Every use of them goes through here.
    void RefreshSettings();
    // AI server settings ("Settings" section).
    QString m_strApiUrl, m_strModel;
    // The server key. Its stored form is opened on the first use or right
    // after the window's first paint, whichever comes first: opening it loads
    // the security library, which the first window does not need.
    const QString& ApiKey();
    int m_nApiType = 3;
    int m_bOverrideTemperature = 0, m_bOverrideTopP = 0;
    double m_dTemperature = 1.0, m_dTopP = 1.0;
    int m_nMaxTokens = 4096;
    int m_nGlobalTemplateIndex = 0;
    QStringList m_ModelNames;
    int m_nPredictWords = 2, m_nPredictRand = 1;
    // The tag search: its tags and options, kept while the program runs.
    TraitsItemList m_SearchTags;
    int m_bTagMatchWhole = 1, m_nTagSearchMode = 1;
    static constexpr std::array<uint32_t, 7> m_TagPalette = {0xF2D4C5, 0xA1A0F0, 0xA1CEBE, 0xD7C2A5,
                                                             0x78DCFF, 0xE1A8BC, 0x86B8F7};
    static uint32_t TagColor(int colourTag);

    // Results of the last look-up, kept for the word dialogs.
    LookupResult m_lastLookup;

    // Bars and panes.
    CMdiTabHost* TabHost() const { return m_tabs; }
    // The panes are there from OnCreate; what they show is made right after
    // the window's first paint, or when first asked for (Panes.h).
    QDockWidget* FoldersPane() const;
    QDockWidget* AiPane() const;
    COutputWnd* StyleAssistantPane() const { return m_wndOutput; }
    CPropertiesWnd* ThesaurusPane() const { return m_wndProperties; }
    CWordMemoryWnd* WordBoardPane() const { return m_wndWordMemory; }
    QAction* Action(int id) const;
    // The toolbars' buttons and the commands' keys as the user arranged them
    // (CommandCustomizer.cpp); null before OnCreate.
    CommandCustomizer* Customizer() const { return m_customizer; }
    // Enables the frame's commands by what is installed and open now (menus
    // do it as they open; toolbars keep up through the customizer).
    void UpdateCommandUI() { UpdateCommandStates(); }
    QMenu* createPopupMenu() override;
    // Runs a menu command as if chosen.
    bool TriggerCommand(int id);
    // Sizes the window from the screen's available area (at most 1280 x 860 and
    // 90% of the area), centres it there and shares the room: each pane gets
    // its wished size up to a share of the window, so the documents keep the
    // larger part (FrameLayout.cpp).
    void FitToScreen();
    // A restored window that does not fit or lies off every screen is fitted again.
    void KeepOnScreen();
    // Pane sizes: the user's choice (or the first size) up to the pane's
    // share, a bottom pane never below its usable height while the documents
    // keep most of the height. When the window is fitted or a bottom pane
    // shows, bottom panes side by side also share the width; a pane shown at
    // the bottom leaves the side panes as they are; contents just made only
    // raise a bottom pane that is too low for them.
    enum class PaneSharing { Resized, Fitted, BottomPaneShown, ContentsMade };
    void SharePanes(PaneSharing how = PaneSharing::Resized);
    // Pane heights for a menu font height (absolute pixels).
    static int AssistantPaneHeight(int menuFontHeight) { return 25 * std::abs(menuFontHeight); }
    static int WordBoardHeight(int menuFontHeight) { return 6 * std::abs(menuFontHeight); }

    // Documents.
    CChildFrame* AddDocument(ShellDocument* document, QWidget* view);
    CChildFrame* FindOpenDocument(const QString& path) const;

    // --- project operations (ProjectOperations.cpp) ---
    ProjectModel* Project() override { return m_pProjectModel.get(); }
    // Opens a project file and returns its last document's path. A file that
    // cannot be read is reported and leaves no project open. The project's
    // assistant loads once the worker is idle; until then another open or a
    // close is refused ("" / false, with a message).
    QString OpenProject(const QString& path);
    // Asks every document to save before it closes, then saves the project,
    // then closes the documents. False, with everything left open, while the
    // project opens or when a document or the project file could not be saved
    // (the user was told why) or the user kept a document.
    bool CloseProject();
    // Saves every document and the project (never a project that was not loaded or created).
    void SaveAll();
    // Takes the lock of a project about to be opened (before the open project
    // closes for it). False, after saying which program holds it, when
    // another running program has it open: nothing is to be opened then. A
    // folder where no lock can be made opens unlocked.
    bool ClaimProject(const QString& path);
    // Lets go of a lock claimed for a project that did not open after all.
    void DropClaim();
    // The question for a project file that could not be written on a close
    // path, told why; true to close without it. Without one, the close stops.
    void SetUnsavedProjectQuestion(std::function<bool(const QString& reason)> question)
    {
        m_unsavedProjectClose = std::move(question);
    }
    // A new project item beside the document at path (in its folder, else in
    // the folder of its kind) with the title, in the tree and the project
    // file; its path, or "" when none could be made (said).
    QString AddProjectItemBeside(const QString& path, int kind, const QString& title);
    // Lists a file of the project that has no record in the folder of its
    // kind under title; that folder's title, "" when it cannot be listed.
    QString ListDocumentInProject(const QString& path, int kind, const QString& title);
    // What closing the window or ending the session asks first: every open
    // document's SaveBeforeClose, then the project file. Stops at the first
    // that fails (its tab is brought to the front); nothing closes here.
    bool SaveBeforeClose();
    // The desktop session ends: everything is saved as for closing the window.
    // A failure cancels the end of the session when the session lets the user
    // answer; otherwise nothing asks (the recovery copies keep what failed).
    void OnCommitDataRequest(QSessionManager& manager);
    QStringList SaveModifiedDocuments() override;
    // A project created in a model of its own becomes the open project.
    void TakeOverProject(ProjectModel& created);
    // From the open until the project's assistant is loaded and its last
    // document, when that opens a moment later, is open.
    bool IsProjectOpening() const { return m_bAssistantPending || m_bLastDocumentPending || m_bRestoringDocuments; }
    void SetLastDocumentPending(bool pending) { m_bLastDocumentPending = pending; }
    // Restored documents are still to open (one a turn of the event loop).
    void SetRestoringDocuments(bool restoring) { m_bRestoringDocuments = restoring; }
    // The document at path opens with the content of the file source (a
    // recovery copy) instead of its own file's, when its view can take it:
    // TakeOpenSource gives the source once, and OpenSourceTaken says so.
    void SetOpenSource(const QString& path, const QString& source)
    {
        m_openSourcePath = path;
        m_openSource = source;
        m_openSourceTaken = false;
    }
    QString TakeOpenSource(const QString& path)
    {
        if (m_openSource.isEmpty() || path != m_openSourcePath || m_openSourceTaken)
            return QString();
        m_openSourceTaken = true;
        return m_openSource;
    }
    bool OpenSourceTaken() const { return m_openSourceTaken; }
    // While set, a document window opens behind this one (its tab just
    // before it), which stays on the screen.
    void SetOpenBehind(CChildFrame* shown);
    // Writes the project file after each change of the project (ProjectKeeper.h).
    CProjectKeeper* Keeper() const { return m_keeper; }
    void OnUpdateFrameTitle();
    void SelectActiveDocumentInTree() override;
    void OpenProjectItem(int id, int callerKind, bool noOptionDialog) override;
    bool ActivateOpenDocument(const QString& path);
    // Shows the file in an unpinned tab of that kind; false when none could
    // take it (the tabs keep their documents). *refused is set when a tab's
    // view refused the file (it said why): no other window should try it.
    bool ReuseUnpinnedTab(const QString& path, int kind, bool* refused = nullptr);
    void AddNewProjectItem(int folderId, int kind) override;
    void ShredBinItems(const QStringList& relativePaths) override;
    // A dropped or imported file: a project file opens, a document is imported and opened.
    void ImportOrOpenFile(const QString& path);
    void RenameProjectItem(const QString& documentPath, const QString& title) override;
    void SetItemColorTag(const QString& documentPath, int revision, int colorTag) override;
    void OpenItemByLinkKey(int32_t linkKey, int callerKind) override;
    QString ReadItemAsText(int id) override;
    int ShowDictionaryEditor(const QString& word) override;
    void UpdateTabColors() override;
    void RefreshOpenViews() override;
    void BuildDocumentTagList(TraitsItemList& list, bool force, int64_t* savedStamp) override;
    uint32_t RandomLightColor() override;
    void RemoveProjectTag(const QString& text, uint32_t colorref) override;
    void OnFindOrphans();
    CMultiTreeCtrl* Tree() const;
    // Opens a document window for the file with the view of its kind; null,
    // and no tab, when there is no view of that kind or the view refused the
    // file (it said why).
    ShellDocument* OpenDocumentWindow(const QString& path, int kind);

    // Language worker entry points.
    void RequestThesaurusLookup(const QString& word, const std::string& context, bool force = false);
    void StartThesaurusLookup(const QString& word);
    void SelectThesaurus(const QString& name);
    void ShowThesaurusStatus(const QString& title, const QString& text, uint32_t colour);

    // Active-view operations.
    void InsertTextInActiveView(const QString& text, int mode);
    // One of the Edit menu's commands (a DocumentView::EditCommand) where the
    // writer is: in the focused field when it is the field's (Undo and Redo
    // only while the field has text undo of its own), else in the active
    // document. The menu and the Undo and Redo keys left unused come here.
    void RunEditCommandAtFocus(int command);
    QString GetActiveViewSelection() const;
    QString GetActiveViewText() const;
    QString GetActiveViewTextBefore() const;
    void ShowDeepDiveDialog(const QString& word, const QString& text, int option);
    void ShowSpellingSuggestions(const std::string& word);
    void ShowSpellingCloud(const std::string& text);

    // Document and project commands.
    bool EditProjectTitle(QString& author, QString& title) override;
    bool AddSpellingException(const QString& word);
    void OnUserKeywords();
    void OnSearchForTags();
    void OnExportManuscript();
    QWidget* FindTagDialog() const { return m_FindTagDlg; }
    void AddToWordBoard(const QString& word);
    void OnGoToDictionaryFolder();
    void OnGoToAssistantsFolder();
    void OnImport();

    // Settings commands.
    void OnMonkeySettings();
    void OnGlobalSettings();
    void OnEpubToTxt();
    void OnEditTemplates();
    void OnServerSettings();
    void OnContextSettings();
    std::string GeneratePhrase(const std::string& first, const std::string& second, int option);

    // Language commands.
    void OnDictionaryEditor();
    // Reads again each dictionary, user addition and lexicon file that the
    // dictionary editor wrote (names in the user's "Dictionaries" folder).
    void ReloadWrittenLanguageData(const QStringList& written);
    // Before the program ends: the user's thesaurus additions not stored yet
    // are saved; false when they could not be and the writer keeps the window.
    bool SaveThesaurusAdditions();
    void OnEditLexicon();
    void OnEditMainThesaurus();
    void OnSynthThesaurus();
    void OnCreateAssistant();
    void OnManageAssistants();
    void OnSelectAssistant();

    // The recent-project entries of the File menu.
    void RebuildRecentMenu();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    bool CreateDockingWindows();
    // Makes what every pane shows (after the first paint), one pane a turn.
    void MakePaneContents();
    void ReadSettings();
    // The values ReadSettings read, which the settings commands store back
    // only where the writer changed them.
    tw::SettingsForm m_SettingsShown;
    bool m_bSettingsStandIns = false;   // ReadSettings could not read the file
    QString m_strApiKey;
    bool m_bApiKeyRead = false;
    // Stores the global server the writer chose in the server dialog (the
    // key only when it is not keyBefore, the one the dialog was given).
    bool StoreServer(const ServerSettings& chosen, const QString& keyBefore, QString* error);
    QAction* AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key = {});
    void UpdateCommandStates();
    // --- editing, find and print (EditCommands.cpp) ---
    // Undo to Replace into the Edit menu, Print and Print Preview into the
    // File menu before `before`.
    void CreateEditCommands(QMenu* edit, QMenu* file, QAction* before);
    void UpdateEditCommandStates();
    // The active tab's view when it is one of the shell's kinds (not Other).
    DocumentView* ActiveShellView() const;
    QList<DocumentView*> ActiveDocumentManuscriptViews() const;
    void ShowAssistantOnPanel();
    // Waits until the language worker has ended, with progress and Stop for a
    // long load; false when the user stopped waiting.
    bool WaitForLanguageData();
    void OnLookupDone(const LookupResult& r);
    void OnDictionariesLoaded(const ThesaurusStatus& s);
    void OnAssistantLoaded(const AssistantLoadResult& r);
    void AddNewProjectItem(int kind);
    void InitProjectOperations();
    void EndProjectOperations();
    void StartAssistantWhenIdle();
    // A close asked for while the language worker ran, made once it is idle.
    void CloseWhenIdle();
    // Loads the project's assistant (and default thesaurus) once the worker is idle.
    void LoadProjectAssistant();
    // The Word Board pane shows the project's own word list.
    void ShowProjectWordBoard();
    void OnActiveChildChanged(CChildFrame* child);
    bool RefuseWhileOpening();
    // Writes the project file (true when none is open or the user declined to
    // save over a damaged one); a failure has been reported.
    // Writes the project file; a failure is said, or with error given only
    // told to the caller.
    bool SaveProjectFile(QString* error = nullptr);
    // The document commands of the File menu on the active tab's view.
    DocumentView* ActiveDocumentView() const;
    // The documents of the project's Bin that a shred is about to delete.
    QList<CChildFrame*> DocumentsAmong(const QStringList& relativePaths) const;

    // The size each docked pane should have (width or height), as the user left it.
    std::map<QDockWidget*, int> m_paneWish;
    bool m_sharingPanes = false;
    bool m_layoutReady = false;     // FitToScreen ran: window resizes share the panes
    bool m_panesFromLayout = false; // a restored layout gives the first wishes
    bool m_draggingSeparator = false; // the mouse button that took a pane separator is down
    void RestoredPaneLayout();
    void ShareBottomWidths(const QList<QDockWidget*>& bottom);
    // The height of the tabs under panes tabbed together (0 when none show).
    int DockTabsHeight() const;
    QSize m_lastFrameSize;
    std::unique_ptr<ProjectModel> m_pProjectModel;
    std::unique_ptr<CLanguageWorker> m_worker;
    bool m_bLoadDataWhenShown = false;
    bool m_bDataLoadStarted = false;
    std::map<int, QAction*> m_actions;
    QMenu* m_recentMenu = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    CommandCustomizer* m_customizer = nullptr;
    CMdiTabHost* m_tabs = nullptr;
    CLazyPane* m_wndLeftBar = nullptr;
    CLazyPane* m_wndAiDock = nullptr;
    CWordMemoryWnd* m_wndWordMemory = nullptr;
    COutputWnd* m_wndOutput = nullptr;
    CPropertiesWnd* m_wndProperties = nullptr;
    QLabel* m_statusMessage = nullptr;
    QPointer<QWidget> m_FindTagDlg;
    bool m_bAssistantPending = false;
    bool m_bCloseWhenIdle = false;
    bool m_bLastDocumentPending = false;
    bool m_bRestoringDocuments = false;
    QString m_openSourcePath, m_openSource;
    bool m_openSourceTaken = false;
    QPointer<CChildFrame> m_openBehind;
    AssistantJob m_pendingAssistant;
    QTimer* m_idleCheck = nullptr;
    // The thesaurus pane's status line, kept until the pane's contents are made.
    std::optional<ThesaurusStatus> m_pendingStatus;
    CProjectKeeper* m_keeper = nullptr;
    // The lock of the open project, and one taken for the project about to open.
    std::unique_ptr<tw::ProjectLock> m_projectLock;
    std::unique_ptr<tw::ProjectLock> m_claimedLock;
    // A project claimed without a lock (nothing can be made in the lock's place), said once.
    QString m_claimedUnlocked;
    std::function<bool(const QString& reason)> m_unsavedProjectClose;
};
