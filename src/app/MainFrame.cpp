/*
 * Builds the main window and passes work between the open documents, the project model, the panes
 * and the language worker. OnCreate starts the data load and sets up tabs, menus, toolbar and
 * panes, whose contents follow after the first paint. Look-ups go to the worker, and its signals
 * come back on the window thread, where the handlers fill the thesaurus and assistant panels and
 * keep the result in m_lastLookup. m_Project is a working copy of the model's fields, moved across
 * by SyncFromModel and SyncToModel. Commands that change language data wait for the worker first,
 * and hold it where a dialog's event loop runs meanwhile. Most dialogs are reached through
 * shell::services(), where an entry may be empty.
 */
#include "app/MainFrame.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontInfo>
#include <QInputDialog>
#include <QPrinter>
#include <QLabel>
#include <QSessionManager>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "app/App.h"
#include "app/AssistantWiring.h"
#include "app/ChildFrame.h"
#include "app/CommandCustomizer.h"
#include "app/GlobalDg.h"
#include "app/Panes.h"
#include "app/ProjectKeeper.h"
#include "app/ProjectOperations.h"
#include "assistants/AssistantNames.h"
#include "core/Thread.h"
#include "dictionary_editor/WorkerWait.h"
#include "navigation/LeftBarWnd.h"
#include "navigation/MultiTreeCtrl.h"
#include "core/UserDiffData.h"
#include "project/ProjectFiles.h"
#include "controls/PageSetup.h"
#include "controls/FirstPaint.h"
#include "controls/GlobalScale.h"
#include "language/WordList.h"
#include "platform/CodePage.h"
#include "project/ProjectLock.h"
#include "project/ProjectModel.h"
#include "platform/Secrets.h"
#include "platform/SodiumLoader.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kWorkspace = QStringLiteral("Workspace");

// Folds related tags into one representative, so that their words share a colour: 22 gives 21, 46
// gives 29 and 40 gives 37. Tags outside the groups, 0 among them, come back unchanged.
int word_group(int tag)
{
    switch (tag) {
    case 16: case 17: case 18: return 16;
    case 21: case 22: case 23: case 24: case 28: return 21;
    case 29: case 30: case 31: case 46: return 29;
    default: break;
    }
    if (tag >= 37 && tag <= 42)
        return 37;
    return tag;
}

std::string to8(const QString& s)
{
    return tw::cp::toCp1252(s);
}

// The picture shares the assistant's base name: "Noir.AST" gives "Noir.jpg". The 4 is the length
// of the suffix just tested; a name with another ending keeps it and gets ".jpg" added.
QString jpgFor(QString name)
{
    if (name.endsWith(QStringLiteral(".ast"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".jpg");
}

// Qt stacks override cursors, so each one set needs exactly one restore. Tying the pair to a scope
// keeps the count right on early returns as well.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// In C++ the remainder keeps the sign of the left operand, hence the second step: with 10 colours,
// -3 gives -3, then 7, while 13 gives 3. The palette must not be empty, since n is the divisor.
uint32_t CMainFrame::TagColor(int colourTag)
{
    const int n = int(m_TagPalette.size());
    return m_TagPalette[size_t(((colourTag % n) + n) % n)];
}

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent), m_pProjectModel(std::make_unique<ProjectModel>()), m_worker(std::make_unique<CLanguageWorker>())
{
    setObjectName(QStringLiteral("MainFrame"));
    ReadSettings();
    // Reading the key here fills the cache behind ApiKey() once the window is on the screen, so
    // that opening the key does not delay the first paint. Whoever needs the key earlier simply
    // calls ApiKey() and gets it then.
    tw::AfterFirstPaint(this, [this] { ApiKey(); });
    // The worker is connected before OnCreate can start its first job, so no result is reported
    // while nobody listens.
    connect(m_worker.get(), &CLanguageWorker::lookupDone, this, &CMainFrame::OnLookupDone);
    connect(m_worker.get(), &CLanguageWorker::dictionariesLoaded, this, &CMainFrame::OnDictionariesLoaded);
    connect(m_worker.get(), &CLanguageWorker::assistantLoaded, this, &CMainFrame::OnAssistantLoaded);
    connect(m_worker.get(), &CLanguageWorker::thesaurusStatus, this,
            [this](const ThesaurusStatus& s) { ShowThesaurusStatus(s.title, s.text, s.colour); });
    // The pane's list goes back to the thesaurus still in use.
    connect(m_worker.get(), &CLanguageWorker::thesaurusNotRead, this, [this](const QString&, const QString& inUse) {
        if (m_wndProperties && m_wndProperties->HasContents()) {
            m_wndProperties->Panel()->SelectDictionaryName(inUse);
            m_wndProperties->UpdateCommandStates();
        }
    });
    InitProjectOperations();
}

CMainFrame::~CMainFrame()
{
    EndProjectOperations();
    // Left to Qt, a child window is deleted in the base class's destructor, when the members of
    // this class are already gone.
    delete m_FindTagDlg;   // it shows m_SearchTags
    // The worker reads the language data: end it before anything goes.
    m_worker->WaitIdle();
}

void CMainFrame::ReadSettings()
{
    // Read again after stand-ins: the start's own read of the enlargement
    // (before the window) was one too.
    const bool again = m_bSettingsStandIns;
    // A fresh form forgets what the previous one showed. The same form is kept for the settings
    // dialogs, whose store callbacks write through it, so the values below have to be read through
    // it and not directly.
    m_SettingsShown = tw::SettingsForm();
    tw::SettingsForm& form = m_SettingsShown;
    m_strApiUrl = form.getString(kSettings, QStringLiteral("GLBCurrent_API"));
    m_strModel = form.getString(kSettings, QStringLiteral("GLBCurrent_Model"));
    m_nApiType = form.getInt(kSettings, QStringLiteral("GLBCurrent_APItype"), 3);
    m_nMaxTokens = form.getInt(kSettings, QStringLiteral("GLBMaxTokens"), 4096);
    m_nPredictWords = form.getInt(kSettings, QStringLiteral("PredictWords"), 2);
    m_nPredictRand = form.getInt(kSettings, QStringLiteral("PredictRand"), 1);
    if (again)
        g_nGlobFontSize = tw::clampGlobFontSize(form.getInt(kSettings, QStringLiteral("GlobFontSize"), 100));
    form.Showed(kSettings, QStringLiteral("GlobFontSize"), g_nGlobFontSize);
    m_bSettingsStandIns = form.ShowedStandIns();
    m_strApiKey.clear();
    m_bApiKeyRead = false;   // its stored form goes with the rest
}

void CMainFrame::RefreshSettings()
{
    if (m_bSettingsStandIns && !tw::Settings::unreadable())
        ReadSettings();
}

// Opens the stored key on first use and caches it. RefreshSettings comes before the test of the
// cache because a new read of the settings clears that cache. The reference is to the member,
// which a later read can change, so a caller that must compare with the old key keeps a copy, as
// OnServerSettings does.
const QString& CMainFrame::ApiKey()
{
    RefreshSettings();
    if (m_bApiKeyRead)
        return m_strApiKey;
    const QString stored = tw::Settings::getString(kSettings, QStringLiteral("GLBCurrent_APIkey"));
    // Read while the file could not be: no key for now, read again next time.
    m_bApiKeyRead = !tw::Settings::unreadable();
    m_strApiKey = tw::unprotectSecret(stored);
    if (!stored.isEmpty() && !stored.startsWith(QStringLiteral("dpapi:"))) {
        // A key stored in plain by an earlier version: store it protected from now on.
        const QString sealed = tw::protectSecret(m_strApiKey);
        // If sealing yields nothing, the stored entry stays as it is and the key is not lost; the
        // next first read tries again.
        if (!sealed.isEmpty())
            tw::Settings::setString(kSettings, QStringLiteral("GLBCurrent_APIkey"), sealed);
    }
    return m_strApiKey;
}

// Makes an action owned by the window and files it under its id, where Action() and
// TriggerCommand() find it. A null menu gives a command without a menu entry. Ids must be unique:
// a second action under the same id would take the first one's place in the map, and state updates
// would no longer reach the first.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key)
{
    auto* a = new QAction(text, this);
    a->setData(id);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (menu)
        menu->addAction(a);
    m_actions[id] = a;
    return a;
}

QAction* CMainFrame::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// States are otherwise refreshed when a menu opens, so a command started from elsewhere refreshes
// them first. False means the id is unknown or the command is disabled now. True says that the
// action was triggered, not that the user carried it through.
bool CMainFrame::TriggerCommand(int id)
{
    UpdateCommandStates();
    QAction* a = Action(id);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    CQuorvelWriterApp* app = theApp();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    connect(AddCommand(file, ID_FILE_NEW, QStringLiteral("&New"), QKeySequence(QStringLiteral("Ctrl+N"))),
            &QAction::triggered, this, [app] { if (app) app->OnFileNew(); });
    connect(AddCommand(file, ID_FILE_OPEN, QStringLiteral("&Open Project..."), QKeySequence(QStringLiteral("Ctrl+O"))),
            &QAction::triggered, this, [app] { if (app) app->OnFileNew(); });
    // The active document's own commands, for every kind of document. Ctrl+S
    // is "Save" alone: one meaning per key.
    connect(AddCommand(file, ID_FILE_CLOSE, QStringLiteral("&Close")), &QAction::triggered, this, [this] {
        if (CChildFrame* child = m_tabs->ActiveChild())
            m_tabs->CloseChild(child);
    });
    connect(AddCommand(file, ID_FILE_SAVE, QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S"))),
            &QAction::triggered, this, [this] {
                if (DocumentView* view = ActiveDocumentView())
                    view->SaveDocument();
            });
    connect(AddCommand(file, ID_FILE_SAVE_AS, QStringLiteral("Export &As...")), &QAction::triggered, this, [this] {
        if (DocumentView* view = ActiveDocumentView())
            view->ExportDocument();
    });
    file->addSeparator();
    connect(AddCommand(file, ID_SAVE_PROJECT, QStringLiteral("Save Project")), &QAction::triggered, this,
            &CMainFrame::SaveAll);
    file->addSeparator();
    // The action is made before CreateEditCommands because that call is handed it together with
    // the File menu. Its own handler can be connected afterwards.
    QAction* printSetup = AddCommand(file, ID_FILE_PRINT_SETUP, QStringLiteral("P&rint Setup..."));
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    CreateEditCommands(edit, file, printSetup);
    connect(printSetup, &QAction::triggered, this,
            [this] { tw::print::RunPageSetup(this); });
    file->addSeparator();
    m_recentMenu = file->addMenu(QStringLiteral("Recent Projects"));
    file->addSeparator();
    connect(AddCommand(file, ID_APP_EXIT, QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

    QMenu* project = bar->addMenu(QStringLiteral("&Project"));
    connect(AddCommand(project, ID_EXPORT_MANUSCRIPT, QStringLiteral("Export Manuscript...")), &QAction::triggered,
            this, &CMainFrame::OnExportManuscript);
    QMenu* options = project->addMenu(QStringLiteral("Options"));
    connect(AddCommand(options, ID_PROJECT_TITLE, QStringLiteral("Project Title")), &QAction::triggered, this, [this] {
        QString author, title;
        EditProjectTitle(author, title);
    });
    connect(AddCommand(options, ID_GLOBAL_SETTINGS, QStringLiteral("Global...")), &QAction::triggered, this,
            &CMainFrame::OnGlobalSettings);
    QMenu* maintenance = project->addMenu(QStringLiteral("Maintenance"));
    connect(AddCommand(maintenance, ID_GOTO_DICTIONARIES, QStringLiteral("Go to Dictionary Folder")),
            &QAction::triggered, this, &CMainFrame::OnGoToDictionaryFolder);
    connect(AddCommand(maintenance, ID_GOTO_ASSISTANTS, QStringLiteral("Go to Assistants Folder")),
            &QAction::triggered, this, &CMainFrame::OnGoToAssistantsFolder);
    connect(AddCommand(maintenance, ID_FIND_ORPHANS, QStringLiteral("Find Orphans...")), &QAction::triggered, this,
            &CMainFrame::OnFindOrphans);

    QMenu* document = bar->addMenu(QStringLiteral("&Document"));
    QMenu* addNew = document->addMenu(QStringLiteral("Add New"));
    const struct { int id; const char* text; int kind; } items[] = {
        {ID_ADD_TEXT, "Text Document", 2}, {ID_ADD_NOTE, "Note", 7}, {ID_ADD_CHARACTER, "Character", 6},
        {ID_ADD_SETTING, "Setting", 12}, {ID_ADD_TIMELINE, "Timeline", 8}, {ID_ADD_WORDSHEET, "Wordsheet", 15},
        {ID_ADD_IMAGEBOARD, "Image Board", 3}, {ID_ADD_PLOTBOARD, "Plot Board", 16}, {ID_ADD_AICHAT, "AI Chat", 17},
    };
    for (const auto& it : items) {
        // The kind is copied for the lambda, since the table is gone by the time the command runs.
        // "Note", for example, ends in AddNewProjectItem(7).
        const int kind = it.kind;
        connect(AddCommand(addNew, it.id, QString::fromLatin1(it.text)), &QAction::triggered, this,
                [this, kind] { AddNewProjectItem(kind); });
    }
    connect(AddCommand(document, ID_IMPORT, QStringLiteral("Import...")), &QAction::triggered, this,
            &CMainFrame::OnImport);
    connect(AddCommand(document, ID_SEARCH_TAGS, QStringLiteral("Search for Tags")), &QAction::triggered, this,
            &CMainFrame::OnSearchForTags);
    QMenu* extras = document->addMenu(QStringLiteral("Extras"));
    connect(AddCommand(extras, ID_EPUB_TO_TXT, QStringLiteral("EPUB to TXT")), &QAction::triggered, this,
            &CMainFrame::OnEpubToTxt);

    QMenu* spelling = bar->addMenu(QStringLiteral("Spelling && Warnings"));
    connect(AddCommand(spelling, ID_USER_KEYWORDS, QStringLiteral("Define User Keywords")), &QAction::triggered, this,
            &CMainFrame::OnUserKeywords);
    // The manuscript view carries this one (it knows the word at the caret).
    AddCommand(spelling, ID_SPELLING_EXCEPTION, QStringLiteral("Add Word To Spelling Exceptions"));

    QMenu* dictionaries = bar->addMenu(QStringLiteral("Dictionaries"));
    connect(AddCommand(dictionaries, ID_DICTIONARY_EDITOR, QStringLiteral("Dictionary Editor")), &QAction::triggered,
            this, &CMainFrame::OnDictionaryEditor);
    connect(AddCommand(dictionaries, ID_SYNTH_THESAURUS, QStringLiteral("Synthetize Thematic Thesaurus...")),
            &QAction::triggered, this, &CMainFrame::OnSynthThesaurus);
    // Kept off the menus; reachable as commands only.
    connect(AddCommand(nullptr, ID_EDIT_LEXICON, QStringLiteral("Edit Main POS lexicon...")), &QAction::triggered,
            this, &CMainFrame::OnEditLexicon);
    connect(AddCommand(nullptr, ID_EDIT_THESAURUS, QStringLiteral("Edit Main Thesaurus...")), &QAction::triggered,
            this, &CMainFrame::OnEditMainThesaurus);

    QMenu* assistant = bar->addMenu(QStringLiteral("Style Assistant"));
    connect(AddCommand(assistant, ID_CREATE_ASSISTANT, QStringLiteral("Create new Assistant")), &QAction::triggered,
            this, &CMainFrame::OnCreateAssistant);
    connect(AddCommand(assistant, ID_MANAGE_ASSISTANTS, QStringLiteral("Manage Assistants")), &QAction::triggered,
            this, &CMainFrame::OnManageAssistants);
    connect(AddCommand(assistant, ID_SELECT_ASSISTANT, QStringLiteral("Select Assistant")), &QAction::triggered,
            this, &CMainFrame::OnSelectAssistant);
    QMenu* rudaze = assistant->addMenu(QStringLiteral("Rudaze Zodizira"));
    connect(AddCommand(rudaze, ID_PREDICT_SETTINGS, QStringLiteral("Vadore Settings...")), &QAction::triggered, this,
            &CMainFrame::OnMonkeySettings);

    QMenu* ai = bar->addMenu(QStringLiteral("Ai Assistant"));
    connect(AddCommand(ai, ID_EDIT_TEMPLATES, QStringLiteral("Edit Templates")), &QAction::triggered, this,
            &CMainFrame::OnEditTemplates);
    connect(AddCommand(ai, ID_SERVER_SETTINGS, QStringLiteral("Server Setting")), &QAction::triggered, this,
            &CMainFrame::OnServerSettings);
    connect(AddCommand(ai, ID_CONTEXT_SETTINGS, QStringLiteral("CTX Setting")), &QAction::triggered, this,
            &CMainFrame::OnContextSettings);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    QMenu* panes = view->addMenu(QStringLiteral("Panels"));
    panes->setObjectName(QStringLiteral("PanelsMenu"));
    view->addSeparator();
    connect(AddCommand(view, ID_CUSTOMIZE, QStringLiteral("Customize...")), &QAction::triggered, this,
            [this] { m_customizer->ShowDialog(); });
    connect(AddCommand(view, ID_RESET_LAYOUT, QStringLiteral("Reset Menus, Toolbars, Panels")), &QAction::triggered,
            this, [app] { if (app) app->OnResetLayout(); });

    QMenu* window = bar->addMenu(QStringLiteral("&Window"));
    connect(AddCommand(window, ID_NEW_TAB_GROUP, QStringLiteral("New Vertical Tab Group")), &QAction::triggered,
            this, [this] { m_tabs->NewTabGroup(); });
    connect(AddCommand(window, ID_WINDOWS, QStringLiteral("&Windows...")), &QAction::triggered, this, [this] {
        QStringList titles;
        const QList<CChildFrame*> children = m_tabs->Children();
        // A child without a document still adds an empty title, so that titles and children stay
        // parallel and an index found in one list is valid in the other.
        for (CChildFrame* c : children)
            titles << (c->Document() ? c->Document()->Title() : QString());
        if (titles.isEmpty())
            return;
        bool ok = false;
        const QString chosen = QInputDialog::getItem(this, QStringLiteral("Windows"), QStringLiteral("Select window:"),
                                                     titles, 0, false, &ok);
        const int i = titles.indexOf(chosen);
        if (ok && i >= 0)
            m_tabs->Activate(children[i]);
    });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    connect(AddCommand(help, ID_APP_ABOUT, QStringLiteral("&About Tamblewick...")), &QAction::triggered, this,
            [app] { if (app) app->OnAppAbout(); });

    // Menu entries follow what is installed and whether a project is open.
    for (QMenu* m : bar->findChildren<QMenu*>())
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);

    // The command is looked up when it is triggered, not when the menu is built, so it reaches
    // whatever is registered at that moment. With nothing registered it does nothing, and
    // UpdateCommandStates shows it disabled.
    connect(Action(ID_SPELLING_EXCEPTION), &QAction::triggered, this, [] {
        if (auto f = shell::command(ID_SPELLING_EXCEPTION))
            f();
    });
}

// Sets each command by what it needs: an open project, an active document, an installed service,
// or a mix of these. "Export Manuscript", for one, stays disabled with a project open if no
// exporter is installed. TriggerCommand depends on this too, so a new command with a precondition
// needs its line here.
void CMainFrame::UpdateCommandStates()
{
    const shell::Services& s = shell::services();
    auto enable = [this](int id, bool on) {
        if (QAction* a = Action(id))
            a->setEnabled(on);
    };
    // A project counts as open once it has a file path, which SyncFromModel copies from the model.
    const bool project = !m_Project.filePath.isEmpty();
    enable(ID_EXPORT_MANUSCRIPT, project && bool(s.exportManuscript));
    enable(ID_SEARCH_TAGS, project && bool(s.findTagDialog));
    enable(ID_USER_KEYWORDS, project && bool(s.userKeywords));
    enable(ID_PROJECT_TITLE, project);
    enable(ID_SAVE_PROJECT, project);
    const bool document = ActiveDocumentView() != nullptr;
    for (int id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS})
        enable(id, document);
    enable(ID_FIND_ORPHANS, project);
    enable(ID_SPELLING_EXCEPTION, bool(shell::command(ID_SPELLING_EXCEPTION)));
    enable(ID_DICTIONARY_EDITOR, bool(s.dictionaryEditor));
    enable(ID_EDIT_LEXICON, bool(s.dictionaryEditor));
    enable(ID_EDIT_THESAURUS, bool(s.editMainThesaurus));
    enable(ID_SYNTH_THESAURUS, bool(s.synthThesaurus));
    enable(ID_CREATE_ASSISTANT, bool(s.createAssistant));
    enable(ID_MANAGE_ASSISTANTS, bool(s.manageAssistants));
    enable(ID_SELECT_ASSISTANT, bool(s.selectAssistant));
    enable(ID_PREDICT_SETTINGS, bool(s.predictSettings));
    enable(ID_EPUB_TO_TXT, bool(s.epubToTxt));
    enable(ID_EDIT_TEMPLATES, bool(s.editTemplates));
    enable(ID_SERVER_SETTINGS, bool(s.serverSettings));
    enable(ID_CONTEXT_SETTINGS, bool(s.contextSettings));
    for (int id : {ID_ADD_TEXT, ID_ADD_NOTE, ID_ADD_CHARACTER, ID_ADD_SETTING, ID_ADD_TIMELINE, ID_ADD_WORDSHEET,
                   ID_ADD_IMAGEBOARD, ID_ADD_PLOTBOARD, ID_ADD_AICHAT})
        enable(id, project);
    // The window commands need something to work on.
    enable(ID_NEW_TAB_GROUP, m_tabs && m_tabs->CanNewTabGroup());
    enable(ID_WINDOWS, m_tabs && !m_tabs->Children().isEmpty());
    UpdateEditCommandStates();
}

void CMainFrame::CreateToolBar()
{
    m_wndToolBar = addToolBar(QStringLiteral("Standard"));
    // Qt's saveState and restoreState recognise a toolbar by its object name. Changing the name
    // would lose the place users have given it.
    m_wndToolBar->setObjectName(QStringLiteral("Standard"));
    const QStyle* st = style();
    // Action() returns null for an unknown id and is not tested here, so CreateMenus has to run
    // before this.
    Action(ID_FILE_NEW)->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    Action(ID_FILE_OPEN)->setIcon(st->standardIcon(QStyle::SP_DirOpenIcon));
    Action(ID_APP_ABOUT)->setIcon(st->standardIcon(QStyle::SP_MessageBoxQuestion));
    m_wndToolBar->addAction(Action(ID_FILE_NEW));
    m_wndToolBar->addAction(Action(ID_FILE_OPEN));
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(Action(ID_APP_ABOUT));
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    m_statusMessage = new QLabel(QStringLiteral("Ready"), bar);
    bar->addWidget(m_statusMessage, 1);
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* l = new QLabel(QString::fromLatin1(indicator), bar);
        l->setEnabled(false);
        bar->addPermanentWidget(l);
    }
}

bool CMainFrame::CreateDockingWindows()
{
    // Every pane is there, named and placed, before the window shows; what the
    // panes show is made right after the first paint (MakePaneContents) or as
    // soon as something asks for it.
    // Folders: the project tree pane's contents come from the project module.
    m_wndLeftBar = new CLazyPane(
        QStringLiteral("Folders"), 148,
        [](QWidget* parent) {
            // The factory may be missing or may return nothing; the plain CLeftBarWnd then fills
            // the pane, so the Folders pane never stays empty.
            QWidget* folders = shell::panelFactories().folders ? shell::panelFactories().folders(parent) : nullptr;
            return folders ? folders : new CLeftBarWnd(parent);
        },
        this);
    // The tree exists only once the pane's contents are made, so it is joined to the model here
    // and not where the pane is created. It is given a pointer to the model's own item list, not a
    // copy, so that list must stay in place while the tree uses it.
    connect(m_wndLeftBar, &CLazyPane::contentsMade, this, [this] {
        if (CMultiTreeCtrl* tree = Tree()) {
            tree->SetItems(&m_pProjectModel->m_Items);
            tree->RebuildItems();
        }
    });

    const int h = std::max(1, QFontInfo(menuBar()->font()).pixelSize());

    // The AI pane is tabbed behind the style assistant's; its panel reads the
    // global AI templates and system text (whoever used them first has).
    m_wndAiDock = new CLazyPane(
        QStringLiteral("AI Assistant"), 415,
        [](QWidget* parent) -> QWidget* {
            return shell::panelFactories().ai ? shell::panelFactories().ai(parent) : nullptr;
        },
        this);
    m_wndWordMemory = new CWordMemoryWnd(this);
    m_wndOutput = new COutputWnd(this);
    m_wndProperties = new CPropertiesWnd(this);
    // The worker keeps its own copy of the pane's view mode. It gets the saved setting here,
    // without the pane's contents having to be made for it, and cloudViewChanged keeps it in step
    // later.
    m_worker->SetSynColorView(CPropertiesWnd::CloudViewSetting());

    addDockWidget(Qt::LeftDockWidgetArea, m_wndLeftBar);
    addDockWidget(Qt::BottomDockWidgetArea, m_wndOutput);
    // The output pane must have its place before another can be tabbed with it. raise() then
    // leaves the output pane in front of the AI pane.
    tabifyDockWidget(m_wndOutput, m_wndAiDock);
    m_wndOutput->raise();
    addDockWidget(Qt::BottomDockWidgetArea, m_wndWordMemory);
    addDockWidget(Qt::RightDockWidgetArea, m_wndProperties);
    // The word board is hidden only after it has been given a dock area, so that showing it later
    // finds a place for it.
    m_wndWordMemory->hide();
    setDockNestingEnabled(true);
    resizeDocks({m_wndLeftBar, m_wndProperties}, {240, 200}, Qt::Horizontal);
    resizeDocks({m_wndOutput}, {AssistantPaneHeight(h)}, Qt::Vertical);

    connect(m_wndProperties, &CPropertiesWnd::deepDiveRequested, this, [this] { ShowDeepDiveDialog({}, {}, 0); });
    connect(m_wndProperties, &CPropertiesWnd::spellingSuggestionsRequested, this,
            [this](const QString& w) { ShowSpellingSuggestions(to8(w)); });
    connect(m_wndProperties, &CPropertiesWnd::cloudViewChanged, this,
            [this](bool cloud) { m_worker->SetSynColorView(cloud); });
    // Shows the status that arrived before the panel existed; see ShowThesaurusStatus.
    // std::exchange empties the slot while taking the value, so one status is not shown twice.
    connect(m_wndProperties, &CLazyPane::contentsMade, this, [this] {
        if (const std::optional<ThesaurusStatus> status = std::exchange(m_pendingStatus, std::nullopt))
            ShowThesaurusStatus(status->title, status->text, status->colour);
    });
    connect(m_wndWordMemory, &CWordMemoryWnd::wordActivated, this,
            [this](const QString& w) { InsertTextInActiveView(w, 3); });

    // A pane tabbed behind another can still count as visible, so the output pane must also have a
    // visible region before the assistant panel asks for results. The worker calls these on the
    // window thread when a look-up starts.
    m_worker->SetVisibilityQueries(
        [this] { return m_wndOutput && m_wndOutput->isVisible() && !m_wndOutput->visibleRegion().isEmpty(); },
        [this] { return m_wndProperties && m_wndProperties->isVisible(); });
    tw::AfterFirstPaint(this, [this] { MakePaneContents(); });
    return true;
}

void CMainFrame::MakePaneContents()
{
    // The panes in sight first, then the others, one a turn of the event
    // loop: the window answers in between. The next one queues behind the
    // other works that wait for the first paint, so that a turn runs one
    // piece of the start's work, never one of each.
    std::vector<CLazyPane*> panes = {m_wndLeftBar, m_wndProperties, m_wndOutput, m_wndAiDock, m_wndWordMemory};
    // The stable partition keeps the listed order within each group. It is worked out anew on each
    // turn, so a pane the user shows in the meantime moves ahead of those still hidden.
    std::stable_partition(panes.begin(), panes.end(), [](CLazyPane* p) { return p->isVisible(); });
    for (CLazyPane* pane : panes) {
        if (pane->HasContents())
            continue;
        // One pane is made, the next turn is queued, and the function returns. With all five panes
        // empty, five turns fill one each and a sixth finds nothing to do, which ends the chain.
        // Panes filled earlier on demand are passed over.
        pane->Contents();
        tw::AfterFirstPaint(this, [this] { MakePaneContents(); });
        return;
    }
}

QDockWidget* CMainFrame::FoldersPane() const
{
    return m_wndLeftBar;
}

QDockWidget* CMainFrame::AiPane() const
{
    return m_wndAiDock;
}

// The order of these steps matters. The toolbar takes its actions from the map CreateMenus fills,
// and the Panels submenu can be completed only when the toolbar and the panes exist, since their
// toggle actions go into it. False means that the panes could not be made.
bool CMainFrame::OnCreate()
{
    // The shipped language data loads on the worker while the window is built
    // (or from when it is shown, see LoadDataWhenShown).
    if (!m_bLoadDataWhenShown)
        StartLoadingData();
    setWindowTitle(QStringLiteral("Tamblewick"));
    setAcceptDrops(true);
    m_tabs = new CMdiTabHost(this);
    setCentralWidget(m_tabs);
    connect(m_tabs, &CMdiTabHost::activeChildChanged, this, &CMainFrame::OnActiveChildChanged);
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    if (!CreateDockingWindows())
        return false;
    if (QMenu* panes = menuBar()->findChild<QMenu*>(QStringLiteral("PanelsMenu"))) {
        panes->addAction(m_wndToolBar->toggleViewAction());
        for (CLazyPane* d : {m_wndLeftBar, static_cast<CLazyPane*>(m_wndOutput), m_wndAiDock,
                             static_cast<CLazyPane*>(m_wndWordMemory), static_cast<CLazyPane*>(m_wndProperties)})
            panes->addAction(d->toggleViewAction());
    }
    m_customizer = new CommandCustomizer(this);
    RebuildRecentMenu();
    UpdateCommandStates();
    // Until the worker's result is handled here, which is after this returns.
    ShowThesaurusStatus(QStringLiteral("Loading..."), QString(), 0xC8C8C8);
    return true;
}

// Called from OnCreate, or later when the load was put off until the window shows. The flag is set
// before the start, so a second call from either side does nothing.
void CMainFrame::StartLoadingData()
{
    if (m_bDataLoadStarted)
        return;
    m_bDataLoadStarted = true;
    m_worker->StartLoadDictionaries();
}

// Restores the layout of the last session, unless the stored marks show that it must be dropped.
// With an empty settings file both marks read 0, so both are written and the built-in layout
// stays. With MenuVersion 1 and ResetState 2 nothing is cleared and the toolbars, geometry and
// state are restored in turn. Raising either expected number makes each user's stored layout of
// that kind be dropped once.
void CMainFrame::LoadState(bool marksAfterFirstPaint)
{
    const bool menuReset = tw::Settings::getInt(kSettings, QStringLiteral("MenuVersion"), 0) != 1;
    const bool reset = tw::Settings::getInt(kSettings, QStringLiteral("ResetState"), 0) != 2;
    // The two flags are captured by value because the lambda may run after this function has
    // returned, when it is put off until the first paint.
    auto storeMarks = [menuReset, reset] {
        // A mark and the layout it clears go together.
        tw::SettingsGroup marks;
        if (menuReset) {
            tw::Settings::setInt(kSettings, QStringLiteral("MenuVersion"), 1);
            tw::Settings::remove(kWorkspace, QStringLiteral("MenuBar"));
        }
        if (reset) {
            tw::Settings::setInt(kSettings, QStringLiteral("ResetState"), 2);
            tw::Settings::remove(kWorkspace, QString());
        }
        marks.store();
    };
    if (reset) {
        // Nothing is restored: the built-in layout stands, its toolbars with
        // their customize buttons as at every start. The marks (each a
        // write of the settings file that waits for the disk) may wait until
        // the window is on the screen.
        m_customizer->AdoptToolbars();
        if (marksAfterFirstPaint)
            tw::AfterFirstPaint(this, storeMarks);
        else
            storeMarks();
        return;
    }
    storeMarks();   // the menu bar's old layout goes before the rest is restored
    // The user's own toolbars must be there before their places are restored.
    m_customizer->Restore();
    const QByteArray geometry = tw::Settings::getBinary(kWorkspace, QStringLiteral("Geometry"));
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray state = tw::Settings::getBinary(kWorkspace, QStringLiteral("State"));
    // Qt's restoreState returns false when the data does not match, and the built-in arrangement
    // then stands without the follow-up step.
    if (!state.isEmpty() && restoreState(state))
        RestoredPaneLayout();
    // Comes last because both restores can change where the window is and how large it is.
    KeepOnScreen();
}

// Counterpart of LoadState, which reads the same two entries. When the application has cleared
// m_bSaveState the stored layout is left untouched, so the arrangement on the screen is not
// written at closing.
void CMainFrame::SaveState()
{
    CQuorvelWriterApp* app = theApp();
    if (app && !app->m_bSaveState)
        return;
    // The window's place and its panes' layout go together.
    tw::SettingsGroup layout;
    tw::Settings::setBinary(kWorkspace, QStringLiteral("Geometry"), saveGeometry());
    tw::Settings::setBinary(kWorkspace, QStringLiteral("State"), saveState());
    layout.store();
}

void CMainFrame::RebuildRecentMenu()
{
    if (!m_recentMenu)
        return;
    // QMenu::clear also deletes the actions the menu owns, and their connections go with them, so
    // rebuilding does not pile up handlers.
    m_recentMenu->clear();
    CQuorvelWriterApp* app = theApp();
    if (!app)
        return;
    for (int i = 0; i < app->m_RecentFiles.GetSize(); ++i) {
        QString name;
        if (!app->m_RecentFiles.GetDisplayName(name, i, QStringLiteral("."), true))
            continue;
        // The number shown follows the list index, not the count of entries shown: if the first
        // entry has no display name and is skipped, the second still reads "2". The handler keeps
        // the same index, so the menu must be rebuilt whenever the list changes, or an entry would
        // open another file.
        QAction* a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
        a->setData(ID_FILE_MRU_FIRST + i);
        connect(a, &QAction::triggered, this, [app, i] { app->OnOpenRecentFile(i); });
    }
    m_recentMenu->setEnabled(!m_recentMenu->isEmpty());
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Anything that carries URLs is let in here; dropEvent then picks out the local files and
    // ignores the rest, such as a link dragged from a browser.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // Every dropped file in the order of the drop.
    activateWindow();
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    for (const QString& path : paths) {
        if (auto& drop = shell::services().dropFile)
            drop(path);
        else
            ImportOrOpenFile(path);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The worker is filling or reading the language data (a look-up for the
    // document that came to the front when a tab closed, the assistant still
    // loading): the window cannot go yet, but the close is not dropped. It is
    // made, questions and all, as soon as the worker is idle.
    const auto waitForTheWorker = [this, event] {
        // IsBusy covers a running job and also one that has ended but whose result is not handled
        // yet. m_bAssistantPending covers a load that has still to be started, which the worker
        // knows nothing of.
        if (!m_worker->IsBusy() && !m_bAssistantPending)
            return false;
        m_bCloseWhenIdle = true;
        m_idleCheck->start();
        event->ignore();
        return true;
    };
    if (waitForTheWorker())
        return;
    // Drops a wish left from an earlier attempt. If the user answers "cancel" below, CloseWhenIdle
    // must not close the window later on the strength of that old request.
    m_bCloseWhenIdle = false;
    // Every document is asked before anything closes: one that could not be
    // saved (it said why) or that the user keeps leaves the window open.
    if (!SaveBeforeClose()) {
        event->ignore();
        return;
    }
    if (waitForTheWorker())   // a question's event loop let a look-up start
        return;
    // The layout is written only when the close is certain, after the last test that could still
    // refuse it.
    SaveState();
    event->accept();
}

// Safe to call at any time: it acts only if a close was put off and nothing is running or waiting.
// The flag is cleared before the close is queued, so several reports of an idle worker lead to one
// close. closeEvent then goes through its tests again and may put the close off once more.
void CMainFrame::CloseWhenIdle()
{
    if (!m_bCloseWhenIdle || m_worker->IsBusy() || m_bAssistantPending)
        return;
    m_bCloseWhenIdle = false;
    m_idleCheck->stop();
    // Not inside the worker's report: the close runs its questions.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void CMainFrame::OnCommitDataRequest(QSessionManager& manager)
{
    // When the session allows questions, the normal one is asked for each document and a refusal
    // cancels the shutdown. release() gives the right to interact back, so that other programs can
    // have their turn.
    if (manager.allowsInteraction()) {
        if (!SaveBeforeClose())
            manager.cancel();
        manager.release();
        return;
    }
    // No window may be shown: the silent saves run with every question
    // answered "keep" and every report left unshown.
    tw::ui::Hooks quiet = tw::ui::hooks();
    // The low four bits of the type hold the kind of buttons. A box with just OK is answered with
    // OK; one with a choice, such as Yes and No, gets Cancel, whatever icon bits are set besides.
    quiet.messageBox = [](const tw::ui::MessageBoxRequest& r) {
        qWarning("%s", qPrintable(r.text));
        return (r.type & 0x0F) == tw::ui::MB_OK ? int(tw::ui::IDOK) : int(tw::ui::IDCANCEL);
    };
    // An empty list reads as a cancelled file dialog, so a document that would need a file name is
    // not given one.
    quiet.fileDialog = [](const tw::ui::FileDialogRequest&) { return QStringList(); };
    // The quiet set started as a copy of the hooks in force, so those not replaced above keep
    // working. The previous set is put back after the saves, since the session may go on and the
    // window would otherwise stay mute.
    const tw::ui::Hooks previous = tw::ui::setHooks(quiet);
    SaveModifiedDocuments();
    SaveProjectFile();
    tw::ui::setHooks(previous);
}

// --- documents and project --------------------------------------------------

void CMainFrame::SetOpenBehind(CChildFrame* shown)
{
    m_openBehind = shown;
}

CChildFrame* CMainFrame::AddDocument(ShellDocument* document, QWidget* view)
{
    auto* child = new CChildFrame(document, view);
    // The child named through SetOpenBehind goes along with each document added until it is set
    // anew, so a caller that sets it for one batch has to reset it afterwards.
    m_tabs->AddChild(child, m_openBehind);
    return child;
}

// Compares paths as plain strings, so the path must be spelled as the document holds it; another
// case or another separator finds nothing. Children without a document are skipped.
CChildFrame* CMainFrame::FindOpenDocument(const QString& path) const
{
    for (CChildFrame* c : m_tabs->Children())
        if (c->Document() && c->Document()->Path() == path)
            return c;
    return nullptr;
}

// Overwrites the frame's working copy with the model's values. Changes made in m_Project and not
// yet passed on by SyncToModel are lost, so the direction of a sync has to follow which side was
// changed last.
void CMainFrame::SyncFromModel()
{
    const ProjectModel& m = *m_pProjectModel;
    m_Project.filePath = m.m_FilePath;
    m_Project.author = m.m_Author;
    m_Project.title = m.m_BookTitle;
    m_Project.notes = m.m_WorkingTitles;
    m_Project.assistantFile = m.m_Assistant;
    m_Project.defaultAssistant = m.m_DefaultAssistant;
    m_Project.defaultThesaurus = m.m_DefaultThesaurus;
    m_Project.alwaysDefault = m.m_UseDefaults;
    m_Project.wordViewMode = m.m_AssistantViewMode;
    m_Project.firstTextDocument = m.m_FirstDocumentPath;
    m_Project.spellingExceptions = tw::cp::fromCp1252(m.m_Keywords.SpellingExceptions().JoinComma());
}

// The way back from m_Project to the model. The file path and the first text document are left
// out: they come from the model and are not changed through the working copy.
void CMainFrame::SyncToModel()
{
    ProjectModel& m = *m_pProjectModel;
    m.m_Author = m_Project.author;
    m.m_BookTitle = m_Project.title;
    m.m_WorkingTitles = m_Project.notes;
    m.m_Assistant = m_Project.assistantFile;
    m.m_DefaultAssistant = m_Project.defaultAssistant;
    m.m_DefaultThesaurus = m_Project.defaultThesaurus;
    m.m_UseDefaults = m_Project.alwaysDefault;
    m.m_AssistantViewMode = m_Project.wordViewMode;
    // The model keeps the exceptions as a word list and m_Project as one comma-separated text. The
    // model's list is brought into the same form to compare, and it is replaced only if the two
    // differ.
    if (tw::cp::fromCp1252(m.m_Keywords.SpellingExceptions().JoinComma()) != m_Project.spellingExceptions)
        m.m_Keywords.SetSpellingExceptions(m_Project.spellingExceptions);
}

void CMainFrame::AddNewProjectItem(int kind)
{
    // The menu's add commands make the kind's folder when it is missing.
    if (m_Project.filePath.isEmpty())
        return;
    const int folderId = m_pProjectModel->GetTypeFolderId(kind);
    AddNewProjectItem(folderId, kind);
}

// --- language worker --------------------------------------------------------

void CMainFrame::RequestThesaurusLookup(const QString& word, const std::string& context, bool force)
{
    m_worker->RequestThesaurusLookup(word, context, force);
}

void CMainFrame::StartThesaurusLookup(const QString& word)
{
    m_worker->StartThesaurusLookup(word);
}

void CMainFrame::SelectThesaurus(const QString& name)
{
    m_worker->SelectThesaurus(name);
    // The pane's commands follow the choice at once ("Swap Dictionaries" has
    // a dictionary to swap with now).
    if (m_wndProperties)
        m_wndProperties->UpdateCommandStates();
}

// While the pane has no contents, the status is stored and not shown, because asking for the panel
// would build it before the first paint. Only the latest is kept: "Loading..." is replaced if the
// load reports before the panel is made.
void CMainFrame::ShowThesaurusStatus(const QString& title, const QString& text, uint32_t colour)
{
    if (m_wndProperties && !m_wndProperties->HasContents())
        m_pendingStatus = ThesaurusStatus{title, text, colour};
    else if (m_wndProperties)
        m_wndProperties->Panel()->ShowEntry(title, QString(), text, QString(), QString(), QString(), false, false,
                                            colour);
}

void CMainFrame::OnLookupDone(const LookupResult& r)
{
    AssistantPanel* panel = m_wndOutput ? m_wndOutput->Panel() : nullptr;
    // The tag is stored before ShowWord, and even when the thesaurus pane wants nothing, because
    // the panel asks for it through its lastTag callback while it colours the word. Stored later,
    // the word would be coloured by the tag of the one before.
    m_lastLookup.currentTag = r.currentTag;   // the panel colours by it
    if (panel && m_wndOutput->isVisible())
        panel->ShowWord(tw::cp::fromCp1252(Corpus().CurrentWord()));
    // A look-up made without the thesaurus pane carries no entry for it. Returning here keeps the
    // earlier entry in m_lastLookup, which the deep dive and the spelling suggestions still read.
    if (!r.thesaurusPaneVisible)
        return;
    m_lastLookup = r;
    // The pane may have been hidden after the look-up started. The result is kept all the same,
    // but no panel is built or filled for a pane that is out of sight.
    if (!m_wndProperties || !m_wndProperties->isVisible())
        return;
    const uint32_t colour = GetWordKindColor(word_group(r.currentTag), 0xFFFFFF);
    m_wndProperties->Panel()->ShowEntry(r.entryTitle, r.tagDescription, r.entryText, r.baseTitle, r.baseClasses,
                                        r.baseEntry, r.nothingFound != 0, r.entryTruncated != 0, colour);
    m_wndProperties->UpdateCommandStates();
}

void CMainFrame::OnDictionariesLoaded(const ThesaurusStatus& s)
{
    ShowThesaurusStatus(s.title, s.text, s.colour);
}

// Name, description and preview come from the loaded assistant, but the picture is found through
// m_Project.assistantFile. A caller that switches assistants must store the new file name first,
// or the new text would appear beside the old picture.
void CMainFrame::ShowAssistantOnPanel()
{
    AssistantPanel* panel = m_wndOutput ? m_wndOutput->Panel() : nullptr;
    if (!panel)
        return;
    const CUserDiffData data(CLanguageWorker::ProductFolder(), QStringLiteral("Assistants"));
    const QString picture = data.FindDataFile(jpgFor(m_Project.assistantFile));
    // A cut or damaged file is in use as far as it could be read: the panel says so.
    const QString description = Corpus().Damaged() ? AssistantDamagedNote() : Corpus().Description();
    panel->SetAssistantInfo(Corpus().Name(), description, picture);
    panel->ShowAssistantPreview(Corpus().PreviewText(), Corpus().Name(), m_Project.wordViewMode);
}

void CMainFrame::OnAssistantLoaded(const AssistantLoadResult& r)
{
    if (m_bAssistantPending)
        return;   // the previous project's assistant: the next one loads once the worker is idle
    // The worker returns the old file name when the load failed, so this assignment is harmless
    // then and the project goes on naming the assistant it had.
    m_Project.assistantFile = r.assistantFile;
    ShowAssistantOnPanel();
    AssistantPanel* panel = m_wndOutput ? m_wndOutput->Panel() : nullptr;
    // An empty file title means that no assistant is loaded at all. The message replaces the
    // information set by the call just above, so it has to come after it.
    if (panel && Corpus().FileTitle().isEmpty())
        panel->SetAssistantInfo(QStringLiteral("Error loading"), m_Project.assistantFile, QString());
    if (!r.secondaryThesaurus.isEmpty() && m_wndProperties)
        m_wndProperties->Panel()->SelectDictionaryName(r.secondaryThesaurus);
    // With a project thesaurus in use, its name and size take the place of the main thesaurus's
    // status. The colour is 0x00BBGGRR, so 0xFFC8C8 is a light blue: blue 255, green and red 200.
    if (m_worker->SecondaryActive()) {
        const CDictionary& d = SecondaryThesaurus();
        ShowThesaurusStatus(d.name, QStringLiteral("%1 entries").arg(d.GetEntryCount()), 0xFFC8C8);
    }
}

// --- active view ------------------------------------------------------------

DocumentView* CMainFrame::ActiveDocumentView() const
{
    CChildFrame* child = m_tabs ? m_tabs->ActiveChild() : nullptr;
    return child ? child->ActiveView() : nullptr;
}

// Leaves out views of kind Other, which cannot take part in text commands. The functions below
// then fall back on the manuscript views of the same document.
DocumentView* CMainFrame::ActiveShellView() const
{
    DocumentView* view = ActiveDocumentView();
    return view && view->ViewKind() != DocumentView::Other ? view : nullptr;
}

QList<DocumentView*> CMainFrame::ActiveDocumentManuscriptViews() const
{
    QList<DocumentView*> views;
    CChildFrame* active = m_tabs ? m_tabs->ActiveChild() : nullptr;
    ShellDocument* doc = active ? active->Document() : nullptr;
    if (!doc)
        return views;
    for (CChildFrame* c : m_tabs->Children()) {
        // Two children belong together if they share the document object or if their documents
        // have the same path, so a second view opened with an object of its own is found as well.
        if (c->Document() != doc && !(c->Document() && c->Document()->Path() == doc->Path()))
            continue;
        if (DocumentView* v = c->ActiveView(); v && v->ViewKind() == DocumentView::Manuscript)
            views.append(v);
    }
    return views;
}

// The active view gets the text if it is of a kind that handles text. Otherwise, for instance with
// a side view in front, the text goes to the manuscript views of the active document; when there
// are none, nothing is inserted. The mode is handed on unchanged.
void CMainFrame::InsertTextInActiveView(const QString& text, int mode)
{
    if (DocumentView* v = ActiveShellView()) {
        v->InsertText(text, mode);
        return;
    }
    for (DocumentView* v : ActiveDocumentManuscriptViews())
        v->InsertText(text, mode);
}

// This and the two readers after it choose the view as InsertTextInActiveView does, but take just
// the first manuscript view as a fallback. An empty string can mean that there is no suitable view
// or that the view has nothing to give.
QString CMainFrame::GetActiveViewSelection() const
{
    if (DocumentView* v = ActiveShellView())
        return v->SelectedText();
    const auto views = ActiveDocumentManuscriptViews();
    return views.isEmpty() ? QString() : views.front()->SelectedText();
}

QString CMainFrame::GetActiveViewText() const
{
    if (DocumentView* v = ActiveShellView())
        return v->AllText();
    const auto views = ActiveDocumentManuscriptViews();
    return views.isEmpty() ? QString() : views.front()->AllText();
}

QString CMainFrame::GetActiveViewTextBefore() const
{
    if (DocumentView* v = ActiveShellView())
        return v->TextBeforeSelection();
    const auto views = ActiveDocumentManuscriptViews();
    return views.isEmpty() ? QString() : views.front()->TextBeforeSelection();
}

void CMainFrame::ShowDeepDiveDialog(const QString& word, const QString& text, int option)
{
    auto& dlg = shell::services().deepDive;
    if (!dlg)
        return;
    DeepDiveOptions o;
    // Called without a word, as the thesaurus pane's deep-dive signal does, it takes the title of
    // the last look-up shown. The text argument becomes the word the dialog can go back to.
    o.word = word.isEmpty() ? m_lastLookup.entryTitle : word;
    o.previousWord = text;
    o.presetFilter = option;
    QString chosen;
    int mode = 0;
    if (dlg(this, o, chosen, mode))
        InsertTextInActiveView(chosen, mode);
}

// Puts the suggestions in the pane in place of the entry text, while title, base entry and colour
// are repeated from the last look-up. m_lastLookup itself is not changed, so the entry can still
// be used afterwards. There is no wait for the lexicon: before it is ready, only the heading
// appears.
void CMainFrame::ShowSpellingSuggestions(const std::string& word)
{
    const std::string s = LexiconReady() ? Lexicon().GetSpellingSuggestions(word, 0) : std::string();
    const QString entry = QStringLiteral("Spelling:\r\n") + tw::cp::fromCp1252(s);
    const LookupResult& r = m_lastLookup;
    if (m_wndProperties)
        m_wndProperties->Panel()->ShowEntry(r.entryTitle, r.tagDescription, entry, r.baseTitle, r.baseClasses,
                                            r.baseEntry, r.nothingFound != 0, r.entryTruncated != 0,
                                            GetWordKindColor(word_group(r.currentTag), 0xFFFFFF));
}

void CMainFrame::ShowSpellingCloud(const std::string& text)
{
    if (text.size() < 2)
        return;
    const std::string s = LexiconReady() ? Lexicon().GetSpellingSuggestions(text, 1) : std::string();
    if (s.empty()) {
        tw::ui::messageBox(this, QStringLiteral("No alternative spelling or appropriate spell correction found"),
                           QString(), tw::ui::MB_OK);
        return;
    }
    std::string word = text;
    // A word the lexicon does not hold is marked in the dialog: "recieve" becomes "recieve [sic]".
    // The lexicon needs no second test for readiness, because an empty list has already returned
    // above and a filled one could only come from a loaded lexicon.
    if (!Lexicon().ContainsWord(text))
        word += " [sic]";
    auto& dlg = shell::services().deepDive;
    if (!dlg)
        return;
    CWordList list;
    // The suggestions arrive as one comma-separated text in the code page. CWordList splits it,
    // and each word is converted for the dialog by itself.
    list.AddOrCountCommaSeparated(s);
    DeepDiveOptions o;
    o.word = tw::cp::fromCp1252(word);
    o.title = QStringLiteral("Spellig Cloud - Misspells and Mistakes");
    for (const std::string& w : list.Words())
        o.presetWords << tw::cp::fromCp1252(w);
    QString chosen;
    int mode = 0;
    if (dlg(this, o, chosen, mode))
        InsertTextInActiveView(chosen, mode);
}

// --- document and project commands -------------------------------------------

bool CMainFrame::EditProjectTitle(QString& author, QString& title)
{
    ProjectTitleFields f;
    // A project without a default assistant of its own is shown the current one. Accepting the
    // dialog makes that the default, since the field is taken back as it stands.
    f.defaultAssistant = m_Project.defaultAssistant.isEmpty() ? m_Project.assistantFile : m_Project.defaultAssistant;
    f.defaultThesaurus = m_Project.defaultThesaurus;
    f.author = m_Project.author;
    // The title the window and the export show: the project's name while the
    // book has no title of its own.
    const QString shownTitle = ProjectModel::TitleOf(m_Project.title, m_pProjectModel->m_Name);
    // Take a project named Harbour without a title: the dialog shows "Harbour". Accepted as it is,
    // the test further down leaves the title empty, and renaming the project still changes what is
    // shown. "Tides" typed in its place is stored.
    f.title = shownTitle;
    f.notes = m_Project.notes;
    f.alwaysDefault = m_Project.alwaysDefault;
    // A cancelled dialog still hands back the current values.
    author = f.author;
    title = f.title;
    auto& dlg = shell::services().projectTitle;
    // The built-in dialog stands in when no service is installed. Both report a cancel with false,
    // and nothing in the project has been touched by then.
    if (dlg ? !dlg(this, f) : !RunProjectTitleDialog(this, f))
        return false;
    m_Project.defaultAssistant = f.defaultAssistant;
    m_Project.defaultThesaurus = f.defaultThesaurus;
    m_Project.author = f.author;
    // The name shown in place of a title is no title of the writer's: left as
    // it was, the book keeps none and goes on following the project's name.
    if (!(m_Project.title.isEmpty() && f.title == shownTitle))
        m_Project.title = f.title;
    m_Project.notes = f.notes;
    m_Project.alwaysDefault = f.alwaysDefault;
    // The model is brought up to date before the write is asked for, so that the new title and
    // defaults are in both copies by then.
    SyncToModel();
    m_keeper->WriteNow();
    author = f.author;
    title = f.title;
    return true;
}

bool CMainFrame::AddSpellingException(const QString& word)
{
    auto& dlg = shell::services().spellExceptions;
    // The dialog edits a local copy, so a cancel leaves the project's list alone. After an accept
    // the frame's copy and the model's list are both set; with one forgotten, the next sync would
    // undo the change or bring back the older list.
    QString list = m_Project.spellingExceptions;
    if (!dlg || !dlg(this, word, list))
        return false;
    m_Project.spellingExceptions = list;
    // The views' spelling test reads the project's list at once.
    Model().m_Keywords.SetSpellingExceptions(list);
    m_keeper->WriteNow();
    return true;
}

void CMainFrame::OnUserKeywords()
{
    auto& dlg = shell::services().userKeywords;
    if (!dlg || !dlg(this, m_Project))
        return;
    m_keeper->WriteNow();
    // The keywords colour the manuscript text, so the open manuscript views are coloured again;
    // views of other kinds are left alone.
    for (CChildFrame* c : m_tabs->Children())
        if (DocumentView* v = c->ActiveView(); v && v->ViewKind() == DocumentView::Manuscript)
            v->Rehighlight();
}

void CMainFrame::OnSearchForTags()
{
    // The search stays open beside the document, so there is one dialog at most, and asking again
    // brings the existing one to the front with its contents intact.
    if (m_FindTagDlg) {
        m_FindTagDlg->show();
        m_FindTagDlg->raise();
        m_FindTagDlg->activateWindow();
        return;
    }
    auto& make = shell::services().findTagDialog;
    if (!make)
        return;
    m_FindTagDlg = make(this, m_SearchTags, m_bTagMatchWhole, m_nTagSearchMode);
    if (m_FindTagDlg) {
        // The dialog destroys itself when it is closed; the test at the top relies on m_FindTagDlg
        // reading null from then on.
        m_FindTagDlg->setAttribute(Qt::WA_DeleteOnClose);
        m_FindTagDlg->show();
    }
}

void CMainFrame::OnExportManuscript()
{
    // Save first, so that the export reads what is on screen.
    SaveAll();
    if (auto& f = shell::services().exportManuscript)
        f(this, m_Project);
}

void CMainFrame::AddToWordBoard(const QString& word)
{
    if (!m_wndWordMemory->isVisible()) {
        m_wndWordMemory->show();
        m_wndWordMemory->raise();
    }
    uint32_t colour = 0xFFFFFF;
    // A phrase has no single part of speech, so text with a space stays white. A single word takes
    // the colour of its first tag; until the lexicon is loaded the tag is 0.
    if (!word.contains(QLatin1Char(' '))) {
        const int tag = LexiconReady() ? Lexicon().GetFirstTopTag(to8(word)) : 0;
        colour = GetWordKindColor(word_group(tag), 0xFFFFFF);
    }
    m_wndWordMemory->Panel()->AddWord(word, colour);
    m_keeper->Schedule();
}

static void openUserFolder(const QString& sub)
{
    // Constructing the resolver makes the user folder when it is missing; the
    // shipped folder is never opened.
    CUserDiffData data(CLanguageWorker::ProductFolder(), sub);
    const QString folder = data.CreateUserFolder();
    // The folder is checked again after it was to be made: an empty name or a file standing in its
    // place is reported, and nothing is opened.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        tw::ui::messageBox(QStringLiteral("The folder could not be made: %1").arg(data.GetUserFolder()),
                           tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        return;
    }
    tw::ui::openExternal(nullptr, folder);
}

void CMainFrame::OnGoToDictionaryFolder()
{
    openUserFolder(QStringLiteral("Dictionaries"));
}

void CMainFrame::OnGoToAssistantsFolder()
{
    openUserFolder(QStringLiteral("Assistants"));
}

void CMainFrame::OnImport()
{
    const QString start = tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("PathImport"));
    const QString filter = QStringLiteral(
        "All Supported Files (*.txt *.chr *.tml *.img *.xbl *.plb);;Text File (*.txt);;Character File (*.chr);;"
        "Image Board File (*.img);;Plot Board File (*.plb);;Timeline File (*.tml);;Wordsheet File (*.xbl);;"
        "Chat File (*.chat)");
    const QString path = tw::ui::getOpenFileName(this, QStringLiteral("Import Files"), start, filter);
    if (path.isEmpty())
        return;
    // Kind 0 stands for a file type that is not known. It is refused here, before any importer
    // sees the path and before the folder is remembered.
    if (GetDocumentKindFromPath(path) == 0) {
        tw::ui::messageBox(this, QStringLiteral("This kind of file cannot be imported: %1").arg(path), QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    // Files of kind 100 go to ImportOrOpenFile even if an importer is installed; so does
    // everything else when there is none.
    if (auto& f = shell::services().importFile; f && GetDocumentKindFromPath(path) != 100)
        f(m_Project, path);
    else
        ImportOrOpenFile(path);
    // The folder is remembered for the next import once a file of a known kind was chosen. A
    // cancelled dialog leaves the old starting folder.
    const QString folder = GetFolderFromPath(path);
    if (!folder.isEmpty())
        tw::Settings::setString(QStringLiteral("Document"), QStringLiteral("PathImport"), folder);
}

// --- settings commands ----------------------------------------------------------

void CMainFrame::OnMonkeySettings()
{
    auto& dlg = shell::services().predictSettings;
    if (!dlg)
        return;
    RefreshSettings();
    PredictSettings p;
    // The setting counts words from 1 while the dialog's list counts from 0: a stored 2 selects
    // index 1, and the chosen index gets 1 added again wherever it is stored.
    p.phraseLengthIndex = m_nPredictWords - 1;
    p.randomise = m_nPredictRand;
    // The dialog calls this to write the choice, so a failed write can be reported through error
    // while the dialog is there. If the first value fails, the second is not tried. The members
    // used for predictions change further down, after the dialog was accepted.
    p.store = [this](const PredictSettings& chosen, QString* error) {
        return m_SettingsShown.setInt(kSettings, QStringLiteral("PredictWords"), chosen.phraseLengthIndex + 1, error) &&
               m_SettingsShown.setInt(kSettings, QStringLiteral("PredictRand"), chosen.randomise, error);
    };
    if (!dlg(this, p))
        return;
    m_nPredictWords = p.phraseLengthIndex + 1;
    m_nPredictRand = p.randomise;
}

void CMainFrame::OnGlobalSettings()
{
    RefreshSettings();
    CGlobalDg dlg(this);
    dlg.SetPercent(g_nGlobFontSize);
    // The lambda refers to the local dialog, which is sound because the dialog runs and ends
    // within this function. The value is clamped here and again for the variable in use, so that
    // the stored and the current enlargement agree.
    dlg.SetStore([this, &dlg](QString* error) {
        return m_SettingsShown.setInt(kSettings, QStringLiteral("GlobFontSize"), tw::clampGlobFontSize(dlg.Percent()),
                                      error);
    });
    if (!CGlobalDg::Run(dlg))
        return;
    g_nGlobFontSize = tw::clampGlobFontSize(dlg.Percent());
    tw::ui::messageBox(this, QStringLiteral("You need to restart the application for the changes to appear."),
                       QString(), tw::ui::MB_OK);
}

void CMainFrame::OnEpubToTxt()
{
    if (auto& dlg = shell::services().epubToTxt)
        dlg(this);
}

void CMainFrame::OnEditTemplates()
{
    auto& dlg = shell::services().editTemplates;
    if (!dlg)
        return;
    // The editor writes each change it makes as it makes it, whatever way it
    // ends; always to the user folder, also when the shipped copy was loaded.
    const CUserDiffData data(CLanguageWorker::ProductFolder(), QStringLiteral("AISettings"));
    const QString path = data.GetUserFilePath(QStringLiteral("GlobalTemplate.tpl"));
    // The path is captured by value for use while the editor runs. Without a saver the callback
    // returns true, so the editor sees no failure. A failed save is reported as the path on one
    // line and the reason on the next.
    dlg(this, m_nGlobalTemplateIndex, [path](QString* error) {
        auto& save = shell::services().saveGlobalTemplates;
        if (!save)
            return true;
        QString reason;
        if (save(path, &reason))
            return true;
        if (error)
            *error = path + QStringLiteral("\r\n") + reason;
        return false;
    });
}

void CMainFrame::OnServerSettings()
{
    auto& dlg = shell::services().serverSettings;
    if (!dlg)
        return;
    RefreshSettings();
    ServerSettings s;
    s.models = m_ModelNames;
    // A key left as it was read stays as it is stored: one that could not be
    // opened, or not read at all, reads as none and is never replaced by none.
    const QString keyBefore = ApiKey();
    // The dialog is filled with the present server only if there is an address; otherwise it
    // starts from the defaults of ServerSettings.
    if (!m_strApiUrl.isEmpty()) {
        s.url = m_strApiUrl;
        s.key = keyBefore;
        s.model = m_strModel;
        s.kind = m_nApiType;
    }
    // Records whether the dialog stored the choice itself through the callback. If it was accepted
    // without a successful store, the settings are written once more below. The callback refers to
    // two locals and must not be kept after the dialog returns.
    bool stored = false;
    s.store = [this, &keyBefore, &stored](const ServerSettings& chosen, QString* error) {
        stored = StoreServer(chosen, keyBefore, error);
        return stored;
    };
    if (!dlg(this, s))
        return;
    if (!stored)
        StoreServer(s, keyBefore, nullptr);   // a failure is said by the settings
    m_strApiUrl = s.url;
    m_strApiKey = s.key;
    // The key in memory is now the one chosen, also when it could not be stored. Marking it as
    // read keeps ApiKey() from fetching the stored one over it.
    m_bApiKeyRead = true;
    m_strModel = s.model;
    m_nApiType = s.kind;
    // An empty list means that the dialog brought no new model names, so those already known are
    // kept.
    if (!s.models.isEmpty())
        m_ModelNames = s.models;
}

bool CMainFrame::StoreServer(const ServerSettings& chosen, const QString& keyBefore, QString* error)
{
    // Address, model, kind and key are one server: all are written, whichever
    // the writer changed, in one save, so that the stored kind always goes
    // with the stored address.
    QString sealed;
    // There are three cases. An unchanged key is not written, so its stored form stays exactly as
    // it is. A key changed to empty is stored as empty, which removes it. A new key is stored only
    // in sealed form; if sealing fails, the user is told and the address, model and kind are saved
    // without it.
    const bool keyChanged = chosen.key != keyBefore;
    if (keyChanged) {
        sealed = tw::protectSecret(chosen.key);
        if (!chosen.key.isEmpty() && sealed.isEmpty()) {
            // Without the security library the reason follows.
            const std::string why = tw::SodiumProblem();
            tw::ui::messageBox(this,
                               QStringLiteral("The server key could not be stored safely and was not saved.")
                                   + (why.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(why)),
                               QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        }
    }
    // The group is opened before the four entries are set and stored after them, which makes one
    // save of them. An entry set after store() would fall outside it.
    tw::SettingsGroup server;
    tw::Settings::setString(kSettings, QStringLiteral("GLBCurrent_API"), chosen.url);
    tw::Settings::setString(kSettings, QStringLiteral("GLBCurrent_Model"), chosen.model);
    tw::Settings::setInt(kSettings, QStringLiteral("GLBCurrent_APItype"), chosen.kind);
    if (keyChanged && (chosen.key.isEmpty() || !sealed.isEmpty()))
        tw::Settings::setString(kSettings, QStringLiteral("GLBCurrent_APIkey"), sealed);
    return server.store(error);
}

void CMainFrame::OnContextSettings()
{
    auto& dlg = shell::services().contextSettings;
    if (!dlg)
        return;
    RefreshSettings();
    ContextSettings c;
    c.maxTokens = m_nMaxTokens;
    c.temperature = m_dTemperature;
    c.topP = m_dTopP;
    c.overrideTemperature = m_bOverrideTemperature != 0;
    c.overrideTopP = m_bOverrideTopP != 0;
    // For this kind the model name may carry a tag after a colon, and the clone starts from the
    // part before it: "base:small" gives "base". The last colon counts, so "a:b:c" gives "a:b",
    // and a name without one is used whole.
    if (m_nApiType == 1) {
        const int colon = m_strModel.lastIndexOf(QLatin1Char(':'));
        c.cloneBaseModel = colon < 0 ? m_strModel : m_strModel.left(colon);
    }
    // Only the token limit is written to the settings. Temperature, top-p and their two switches
    // are kept in members, so they hold for the running session.
    c.store = [this](const ContextSettings& chosen, QString* error) {
        return m_SettingsShown.setInt(kSettings, QStringLiteral("GLBMaxTokens"), chosen.maxTokens, error);
    };
    if (!dlg(this, c))
        return;
    m_nMaxTokens = c.maxTokens;
    m_dTemperature = c.temperature;
    m_dTopP = c.topP;
    m_bOverrideTemperature = c.overrideTemperature;
    m_bOverrideTopP = c.overrideTopP;
    if (m_nApiType == 1 && !c.clonedModel.isEmpty())
        m_strModel = c.clonedModel;
}

std::string CMainFrame::GeneratePhrase(const std::string& first, const std::string& second, int option)
{
    // The assistant is the worker's while a look-up runs: queue behind it.
    WaitForThreadExit(*m_worker, CThread::kWaitForever);
    RefreshSettings();
    return Corpus().PredictPhrase(first, second, Thesaurus(), m_nPredictWords, m_nPredictRand, option);
}

// --- language commands ----------------------------------------------------------

bool CMainFrame::WaitForLanguageData()
{
    // A look-up ends as soon as it is asked to; a load cannot be cut short, so
    // the wait for it shows the progress window, whose Stop gives up the command.
    if (m_worker->WorkerMode() == CLanguageWorker::ModeLookup)
        m_worker->WaitIdle();
    // False means that the user pressed Stop. The worker may then still be loading, so a caller
    // must give up its command and leave the language data alone.
    const bool ended = dicted::WaitForWorker(*m_worker, this, dicted::EditorOpeningWaitTexts());
    // The thread may have ended while its result still waits to be handled here, and WaitIdle
    // settles that. After a Stop the thread is still running, and waiting would be the very thing
    // the user has just declined.
    if (!m_worker->IsRunning())
        m_worker->WaitIdle();
    return ended;
}

void CMainFrame::OnDictionaryEditor()
{
    auto& dlg = shell::services().dictionaryEditor;
    if (!dlg || !WaitForLanguageData())
        return;
    // The dialog returns the names of the files it wrote. After a cancel with nothing written the
    // list is empty, and the reload finds nothing to do.
    ReloadWrittenLanguageData(dlg(this, false));
}

void CMainFrame::ReloadWrittenLanguageData(const QStringList& written)
{
    // The dictionary editor works on a copy of its own: every file of the
    // language data it wrote is read again, so that look-ups show its work and
    // no later save (Edit Thesaurus, Re-Fetch Entry, the user additions) writes
    // the older copy over it.
    auto wrote = [&written](const QString& name) { return !name.isEmpty() && written.contains(name, Qt::CaseInsensitive); };
    // Files are matched by name without regard to case, and a dictionary with no file name is
    // passed over, so an unused secondary thesaurus is not touched. The main and the secondary
    // thesaurus are looked for through FindDataFile, but the additions are read from their path in
    // the user folder.
    const CUserDiffData data(CLanguageWorker::ProductFolder(), QStringLiteral("Dictionaries"));
    std::vector<std::pair<CDictionary*, QString>> dictionaries;
    for (CDictionary* d : {&Thesaurus(), &SecondaryThesaurus()})
        if (wrote(d->fileName))
            dictionaries.emplace_back(d, data.FindDataFile(d->fileName));
    const QString user = QStringLiteral("en_thesaurus.userdc");
    if (wrote(user))
        dictionaries.emplace_back(&UserDictionary(), data.GetUserFilePath(user));
    const QString lexicon = wrote(QStringLiteral("lexicon.pos")) ? data.FindDataFile(QStringLiteral("lexicon.pos")) : QString();
    // Nothing in use was written, so no job is started and the pane is not looked up again.
    if (dictionaries.empty() && lexicon.isEmpty())
        return;
    // The list and the lexicon path are captured by value because the job runs on the worker after
    // this function has returned. The dictionary pointers stay good, since the worker object owns
    // the dictionaries. StartLoadData lets a running job end first, so a look-up does not read a
    // dictionary while it is being filled.
    m_worker->StartLoadData(
        [this, dictionaries, lexicon] {
            for (const auto& [dictionary, path] : dictionaries)
                if (FileExists(path))
                    dictionary->Load(path);
            if (!lexicon.isEmpty() && Lexicon().Load(lexicon))
                Corpus().SetLexicon(&Lexicon());
        },
        [this] {
            // The pane shows the word as the files now have it.
            if (!m_worker->CurrentWord().isEmpty())
                m_worker->RequestThesaurusLookup(m_worker->CurrentWord(), std::string(), true);
        });
}

bool CMainFrame::SaveThesaurusAdditions()
{
    // Additions (Re-Fetch Entry) whose save was refused, such as while the
    // file could not be read: stored now, on top of the file as it is; when
    // that still fails, the writer chooses whether to go without them.
    // Before the shipped data has loaded there are none (the start on a
    // project closes what is open while it loads).
    if (m_worker->LoadingShippedData())
        return true;
    // As in other places that change the data, the hold is taken before the wait, because the wait
    // lets events run. It also covers the question at the end, whose event loop could otherwise
    // start a look-up. True tells the caller to go on, either because nothing is unsaved or
    // because the user agreed to lose the additions.
    CLanguageWorker::HoldGuard hold(*m_worker);
    m_worker->WaitIdle();
    CDictionary& user = UserDictionary();
    if (!user.HasUnsavedChanges())
        return true;
    CUserDiffData data(CLanguageWorker::ProductFolder(), QStringLiteral("Dictionaries"));
    data.CreateUserFolder();
    const QString path = data.GetUserFilePath(QStringLiteral("en_thesaurus.userdc"));
    QString error;
    // Save reports success with 1. An empty path means that there is no place to write to; it
    // skips the save and leads to the same question, with no reason given.
    if (!path.isEmpty() && user.Save(path, &error) == 1)
        return true;
    // "No" is the default button, so pressing Enter without reading keeps the additions and stops
    // the close.
    return tw::ui::messageBox(this,
                              QStringLiteral("The thesaurus additions could not be saved: %1\n%2\n\nClose without "
                                             "them?")
                                  .arg(QDir::toNativeSeparators(path), error),
                              QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONWARNING | tw::ui::MB_DEFBUTTON2) ==
           tw::ui::IDYES;
}

void CMainFrame::OnEditMainThesaurus()
{
    auto& dlg = shell::services().editMainThesaurus;
    if (!dlg)
        return;
    // The editor changes the main thesaurus in place: no look-up reads it
    // meanwhile. The word shown before is looked up again afterwards.
    const QString word = m_worker->CurrentWord();
    {
        // The inner block ends the hold before the look-up below, which could not start while the
        // hold lasts. If the user gives up the wait, the return leaves the block as well and the
        // guard lets go there.
        CLanguageWorker::HoldGuard hold(*m_worker);
        if (!WaitForLanguageData())
            return;
        dlg(this);
    }
    if (!word.isEmpty())
        m_worker->StartThesaurusLookup(word);
}

void CMainFrame::OnEditLexicon()
{
    auto& dlg = shell::services().dictionaryEditor;
    if (!dlg || !WaitForLanguageData())
        return;
    // Differs from OnDictionaryEditor in the flag alone; the files written are taken in again in
    // the same way.
    ReloadWrittenLanguageData(dlg(this, true));
}

void CMainFrame::OnSynthThesaurus()
{
    auto& dlg = shell::services().synthThesaurus;
    if (!dlg)
        return;
    // A thesaurus it saved over one in use is read again.
    ReloadWrittenLanguageData(dlg(this));
    WaitCursor wait;
    // The dialog may have saved new files, so the pane's list of dictionaries is read again even
    // if none of the files in use was changed.
    m_wndProperties->Panel()->ReloadDictionaryList();
}

void CMainFrame::OnCreateAssistant()
{
    auto& dlg = shell::services().createAssistant;
    if (!dlg)
        return;
    const QString saved = dlg(this);
    const QString loaded = Corpus().FileTitle();
    // Only an assistant saved under the name of the loaded one leaves an older copy in use. A
    // cancelled dialog, or a new assistant under another name, needs no reload and ends here.
    if (saved.isEmpty() || loaded.isEmpty() || saved != loaded)
        return;
    if (tw::ui::messageBox(this,
                           QStringLiteral("You re-saved Assistant that is in use, you need to reload it to get the "
                                          "changes.\r\nDo it now?"),
                           QString(), tw::ui::MB_YESNO) != tw::ui::IDYES)
        return;
    WaitCursor wait;
    AssistantPanel* panel = m_wndOutput->Panel();
    panel->SetAssistantInfo(QStringLiteral("Loading..."), QString(), QString());
    const CUserDiffData data(CLanguageWorker::ProductFolder(), QStringLiteral("Assistants"));
    const QString path = data.FindDataFile(saved);
    // A look-up reads the assistant on the worker, so it must have ended before the assistant is
    // loaded anew.
    m_worker->WaitIdle();
    if (!path.isEmpty() && LoadAssistantInBackground(this, Corpus(), path) != 0)
        ShowAssistantOnPanel();   // the new one, or the one in use when the load was stopped
}

void CMainFrame::OnManageAssistants()
{
    auto& dlg = shell::services().manageAssistants;
    if (!dlg)
        return;
    QString path;
    if (!dlg(this, path) || path.isEmpty())
        return;
    WaitCursor wait;
    AssistantPanel* panel = m_wndOutput->Panel();
    panel->SetAssistantInfo(QStringLiteral("Loading..."), QString(), QString());
    m_worker->WaitIdle();
    // The result is -1 if the user stopped the load, 1 if the assistant is loaded, and anything
    // else is a failure. The project takes over the new file name only in the second case, and
    // before ShowAssistantOnPanel, which finds the picture by that name.
    const int loaded = LoadAssistantInBackground(this, Corpus(), path);
    if (loaded == -1) {
        ShowAssistantOnPanel();   // stopped: the assistant in use stays
    } else if (loaded == 1) {
        m_Project.assistantFile = GetFileNameFromPath(path);
        ShowAssistantOnPanel();
        // A damaged file still counts as loaded, as far as it could be read, so the project keeps
        // it and the user is told in addition to the note on the panel.
        if (Corpus().Damaged())
            tw::ui::messageBox(this, AssistantDamagedText(Corpus().FileTitle(), true), QString(),
                               tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    } else {
        panel->SetAssistantInfo(QStringLiteral("Error loading"), QString(), QString());
    }
}

void CMainFrame::OnSelectAssistant()
{
    auto& dlg = shell::services().selectAssistant;
    if (!dlg)
        return;
    QString file, picture;
    // The picker loads into the assistant: no look-up may start during its event loop.
    CLanguageWorker::HoldGuard hold(*m_worker);
    m_worker->WaitIdle();
    const int r = dlg(this, file, picture);
    // With 1 the picker has already loaded the assistant, so the panel is only filled, using the
    // picture the picker returned. With 2 the user asked for a new assistant instead. Any other
    // value leaves the project and the panel as they are.
    if (r == 1) {
        m_Project.assistantFile = file;
        AssistantPanel* panel = m_wndOutput->Panel();
        panel->SetAssistantInfo(Corpus().Name(), Corpus().Description(), picture);
        panel->ShowAssistantPreview(Corpus().PreviewText(), Corpus().Name(), m_Project.wordViewMode);
    } else if (r == 2) {
        OnCreateAssistant();
    }
}
