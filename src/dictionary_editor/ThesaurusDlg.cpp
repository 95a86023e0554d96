/*
 * Builds the dictionary editor's window from Qt widgets and keeps it in step with a model that
 * holds the editor's state. readControls copies the fields into the model, a command works on the
 * model, and writeControls copies the result back. The command buttons, the undo actions and the
 * function keys hand their work to run. Widgets are filed under numeric ids in build, and the
 * model uses the same ids to say what is enabled or shown. m_commandDepth counts the commands
 * under way; a close asked for meanwhile is noted in m_closeAsked and carried out once the count
 * is back at zero.
 */
#include "dictionary_editor/ThesaurusDlg.h"

#include <memory>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include "controls/ColorControls.h"
#include "controls/DrawHelpers.h"
#include "controls/SmallControls.h"
#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "controls/WordGraph.h"
#include "dictionary_editor/DictionaryChooserDlg.h"
#include "dictionary_editor/EntryImages.h"
#include "thesaurus/FetchSettingsDlg.h"
#include "platform/UiHooks.h"
#include "thesaurus/FetchProgressDlg.h"

using namespace dicted;

namespace {

// Dialog units of the editor's layout to pixels (the classic 8-point dialog font).
int dlux(int x) { return x * 3 / 2; }
// Both conversions multiply first and then cut off the fraction: dluy(11) is 143 / 8 = 17 pixels,
// and dlux(21) is 63 / 2 = 31.
int dluy(int y) { return y * 13 / 8; }

// The tools strip's icons, drawn here: one 16 x 12 cell per button, magenta behind.
QImage toolsIcons()
{
    // The order must match the tools array in build, where "a" belongs to "Make lower case" and
    // "az" to "Sort Entries". The strip width and the loop below both count on seven glyphs.
    const char* const glyphs[] = {"a", "ed", "ing", "B", "~", "az", "@"};
    QImage strip(16 * 7, 12, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x28, 0x7F, 0xD6));
    for (int i = 0; i < 7; ++i)
        p.drawText(QRect(i * 16, 0, 16, 12), Qt::AlignCenter, QString::fromLatin1(glyphs[i]));
    return strip;
}

QImage lookupIcons()
{
    // The eleventh glyph is empty, so its cell, x = 160 to 175, stays plain magenta. A new glyph
    // needs the 14 changed in the strip width and in the loop.
    const char* const glyphs[] = {"<", ">", "+", "L", "1", "I", "S", "R", "-", "*", "", "c", "ci", "ca"};
    QImage strip(16 * 14, 12, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x2F, 0x8A, 0x4E));
    for (int i = 0; i < 14; ++i)
        p.drawText(QRect(i * 16, 0, 16, 12), Qt::AlignCenter, QString::fromLatin1(glyphs[i]));
    return strip;
}

// The model keeps its lines parted by \r\n, while the text box works with \n alone; fromWindowText
// is the way back.
QString toWindowText(const QString& crlf)
{
    QString s = crlf;
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString fromWindowText(const QString& plain)
{
    QString s = plain;
    // Pairs already there are reduced first, so that the last step cannot double their \r: without
    // this line "a\r\nb" would come out as "a\r\r\nb".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// With keepDefault set the accent is ignored. The label is made without a parent and gets one from
// the layout it is put in, so the caller has to add it to a layout of the dialog.
tw::CHeadStatic* header(const QString& text, uint32_t accent, bool keepDefault = false)
{
    auto* h = new tw::CHeadStatic(text);
    if (!keepDefault)
        h->accentColor = accent;
    h->setFixedHeight(dluy(11));
    return h;
}

} // namespace

CThesaurusDlg::CThesaurusDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dictionary Editor"));
    m_model.m_ParentWindow = this;
    // Clean Up shows its progress over the editor, which stays disabled meanwhile.
    m_model.makeProgress = [this]() -> std::unique_ptr<FetchProgress> {
        auto window = std::make_unique<CFetchProgressDlg>();
        window->ShowModeless(this);
        // A pass owns its window and destroys it when it is done, which turns the QPointer here to
        // null. Such entries are dropped before the new one is added, so the list does not grow
        // with each pass.
        std::erase_if(m_passWindows, [](const QPointer<CFetchProgressDlg>& w) { return w.isNull(); });
        m_passWindows.emplace_back(window.get());
        if (m_closeAsked)
            window->Abandon();   // a pass that opens its window after the close was asked ends at once
        return window;
    };
    m_model.chooseDictionaryFile = [this](const DictionaryChoice& choice) {
        return CDictionaryChooserDlg::choose(choice, this);
    };
    setAcceptDrops(true);   // a dropped picture file goes to the shown head word
    m_crawler.editSettings = [this](FetchSettings& settings, const dicted::DictCrawler::SettingsStore& store) {
        CFetchSettingsDlg dlg(settings, this);
        dlg.OfferToEmptyNoSearchList(m_crawler.NoSearchCount(),
                                     [this](QString* error) { return m_crawler.EmptyNoSearchList(error); });
        // The lambda refers to dlg and store, so it must not outlive this call. It takes the
        // settings from the dialog at the moment it is called, not those the dialog was opened
        // with.
        if (store)
            dlg.SetStore([&dlg, &store](QString* error) { return store(dlg.settings(), error); });
        if (dlg.exec() != QDialog::Accepted)
            return false;
        settings = dlg.settings();
        return true;
    };
    // The widgets have to exist before connectCommands, which looks its buttons up by id.
    build();
    connectCommands();
    // F4..F9 pick their web look-up wherever the focus is, with Shift or Ctrl
    // held too; the key never reaches the focused control.
    for (int k = 0; k < 6; ++k) {
        // A QShortcut answers only to its exact combination of keys, so each of the six keys gets
        // four shortcuts, 24 in all. For k = 0 the key is F4 and the crawler is given 4; for k = 5
        // it is F9 and 9.
        for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                 Qt::KeyboardModifiers(Qt::ControlModifier),
                                                 Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)}) {
            auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(mods, Qt::Key(Qt::Key_F4 + k))), this);
            shortcut->setContext(Qt::WindowShortcut);
            // A key held down starts its look-up once and not over and over.
            shortcut->setAutoRepeat(false);
            connect(shortcut, &QShortcut::activated, this, [this, k] { run([this, k] { m_crawler.OnFunctionKey(4 + k); }); });
        }
    }
}

// The graph is a child widget, deleted by the base class after this body has run, so it can still
// be called here to end its layout before the window is taken apart.
CThesaurusDlg::~CThesaurusDlg()
{
    if (m_graph)
        m_graph->StopLayout();
}

// Gives null for an id that was never filed. connectCommands and writeControls cast the result
// without a check, so the ids they use must be filed in build first.
QWidget* CThesaurusDlg::control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QPushButton* CThesaurusDlg::button(int id, const QString& text)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QStringLiteral("ctl%1").arg(id));
    // Push buttons in a QDialog are auto-default otherwise, and Return in a text field would click
    // one of them. The search field has its own connection for Return.
    b->setAutoDefault(false);
    m_controls[id] = b;
    return b;
}

// The fields are made first, then the layouts are put together from the inside out and hung on the
// dialog near the end. The command buttons are made on the way, at the place where they are laid
// out.
void CThesaurusDlg::build()
{
    auto named = [this](QWidget* wdg, int id) {
        wdg->setObjectName(QStringLiteral("ctl%1").arg(id));
        m_controls[id] = wdg;
        return wdg;
    };
    m_fileName = tw::NewValueEdit(this);
    named(m_fileName, kFileNameEdit);
    m_startEntry = new CTitleEdit(this);
    m_startEntry->cueText = QStringLiteral("<Default Start Word>");
    m_startEntry->setBackgroundColor(0xFDEEF8);
    named(m_startEntry, kStartEntryEdit);
    m_description = tw::NewValueEdit(this);
    named(m_description, kDescriptionEdit);
    m_version = tw::NewValueEdit(this);
    named(m_version, kVersionEdit);
    m_addDate = new QCheckBox(QStringLiteral("Add Date"), this);
    named(m_addDate, kAddDate);
    m_search = new CTitleEdit(this);
    m_search->setBackgroundColor(0xFFF5F2);
    m_search->setAccessibleName(QStringLiteral("Search head word"));
    named(m_search, kSearchEdit);
    m_list = new QListWidget(this);
    named(m_list, kEntryList);
    m_kinds = new QComboBox(this);
    named(m_kinds, kKindCombo);
    m_swatch = new CColorWell(this, 0xC0C0C0);
    m_entry = new QPlainTextEdit(this);
    named(m_entry, kEntryEdit);
    {
        QFont f = tw::menuFont();
        // The size follows the menu font: a line height of 16 gives int(19.2) = 19, and 19 * 3 / 4
        // = 14 pixels. With a height of 8 the result would be 6, and the lower bound of 8 takes
        // over.
        const int h = int(QFontMetrics(f).height() * 1.2);
        f.setPixelSize(std::max(8, h * 3 / 4));
        m_entry->setFont(f);
    }
    m_newHeadWord = new CTitleEdit(this);
    m_newHeadWord->cueText = QStringLiteral("<New Head Word>");
    m_newHeadWord->setBackgroundColor(0xE5E5F7);
    named(m_newHeadWord, kNewHeadWordEdit);
    m_status = new QLineEdit(this);
    m_status->setReadOnly(true);
    named(m_status, kStatusEdit);
    m_graph = new tw::CFroceDirectedGraph(this);
    named(m_graph, kGraph);
    m_toolsStrip = new CMiniButtons(this);
    named(m_toolsStrip, kToolsStrip);
    m_toolsStrip->LoadImageStrip(toolsIcons());
    m_toolsStrip->m_crBack = 0xFFFFFF;
    const char* const tools[] = {"Make lower case", "Edify '-ed'", "Gerundify '-ing'", "Base Form",
                                 "Shuffle Entries", "Sort Entries", "Self Reference"};
    // The code handed over with each button is its place in tools, so a tool moved in that array
    // also changes the code that OnToolsMenu passes to the model.
    for (unsigned code = 0; code < 7; ++code)
        m_toolsStrip->AddButton(QString::fromLatin1(tools[code]), kToolsStripCommand, 0, code);
    m_toolsStrip->m_bShown = true;
    m_toolsStrip->setFixedHeight(m_toolsStrip->stripHeight());
    // This strip and the colour swatch are not filed in m_controls, so the loop in writeControls
    // neither disables nor hides them.
    m_lookupStrip = new CMiniButtons(this);
    m_lookupStrip->LoadImageStrip(lookupIcons());
    m_lookupStrip->m_crBack = 0xFFFFFF;
    // Positions count from 1 up to and including LookupButtonCount, unlike the codes of the tools
    // strip above, which start at 0.
    for (int position = 1; position <= dicted::DictCrawler::LookupButtonCount(); ++position) {
        const int code = dicted::DictCrawler::LookupCodeAt(position);
        // Code 100 gets no tooltip, and command 0 in place of kLookupStripCommand, the id that
        // connectCommands waits for.
        if (code == 100)
            m_lookupStrip->AddButton(QString(), 0, 2, unsigned(code));
        else
            m_lookupStrip->AddButton(dicted::DictCrawler::LookupTooltipAt(position), dicted::kLookupStripCommand, 0,
                                     unsigned(code));
    }
    m_lookupStrip->m_bShown = true;
    m_lookupStrip->setFixedHeight(m_lookupStrip->stripHeight());

    // ---- file and tools block, dictionary fields (top) ----
    auto* fileRow = new QHBoxLayout;
    m_fileName->setFixedWidth(dlux(152));
    fileRow->addWidget(m_fileName);
    fileRow->addWidget(button(kLoad, QStringLiteral("Load")));
    fileRow->addStretch();
    auto* tools1 = new QGridLayout;
    tools1->addWidget(button(kFindDups, QStringLiteral("Find Dups")), 0, 0);
    tools1->addWidget(button(kMerge, QStringLiteral("Merge")), 0, 1);
    tools1->addWidget(button(kSp, QStringLiteral("Sp")), 0, 2);
    tools1->addWidget(button(kCreateNew, QStringLiteral("Create New")), 0, 3);
    tools1->addWidget(button(kCleanUp, QStringLiteral("Clean Up")), 1, 0);
    tools1->addWidget(button(kRemove, QStringLiteral("Remove")), 1, 1);
    tools1->addWidget(button(kAllImages, QStringLiteral("All Images")), 1, 2);
    tools1->addWidget(button(kFindBiggest, QStringLiteral("Find Biggest")), 1, 3);
    // These are weights and not widths: the four columns share the row in the ratio 59 to 57 to 25
    // to 70, as far as the buttons' smallest sizes allow.
    tools1->setColumnStretch(0, 59);
    tools1->setColumnStretch(1, 57);
    tools1->setColumnStretch(2, 25);
    tools1->setColumnStretch(3, 70);
    tools1->setHorizontalSpacing(dlux(4));
    auto* leftTop = new QVBoxLayout;
    leftTop->addLayout(fileRow);
    leftTop->addWidget(header(QStringLiteral("Tools"), 0x8097C0));
    leftTop->addLayout(tools1);

    auto* fields = new QGridLayout;
    auto* startHeader = header(QStringLiteral("Start Entry"), 0xC080B1);
    fields->addWidget(startHeader, 0, 0);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(m_startEntry, 1);
    QPushButton* unlock = button(kUnlockStart, QStringLiteral("..."));
    unlock->setFixedWidth(dlux(21));
    QPushButton* goStart = button(kGoToStart, QStringLiteral(">"));
    goStart->setFixedWidth(dlux(16));
    startRow->addWidget(unlock);
    startRow->addWidget(goStart);
    fields->addLayout(startRow, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0);
    fields->addWidget(m_description, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Version"), this), 2, 0);
    auto* versionRow = new QHBoxLayout;
    m_version->setFixedWidth(dlux(63));
    versionRow->addWidget(m_version);
    versionRow->addWidget(m_addDate);
    versionRow->addStretch();
    fields->addLayout(versionRow, 2, 1);
    fields->setColumnStretch(1, 1);

    auto* topRow = new QHBoxLayout;
    // The gap of dlux(36) = 54 pixels is fixed, and the two blocks share the rest as 235 to 210:
    // of 890 pixels left over, 470 go to the left block and 420 to the fields.
    topRow->addLayout(leftTop, 235);
    topRow->addSpacing(dlux(36));
    topRow->addLayout(fields, 210);

    // ---- head-word column and entry column ----
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 151);
    searchRow->addWidget(button(kSearch, QStringLiteral("Search")), 70);
    auto* addHeadRow = new QHBoxLayout;
    addHeadRow->addWidget(new QLabel(QStringLiteral("Entries:"), this));
    addHeadRow->addStretch();
    addHeadRow->addWidget(button(kAddHeadWord, QStringLiteral("+ Add Head Word")));
    auto* headColumn = new QVBoxLayout;
    headColumn->addWidget(header(QStringLiteral("Head Word"), 0xCC8A72));
    headColumn->addLayout(searchRow);
    headColumn->addLayout(addHeadRow);
    headColumn->addWidget(m_lookupStrip);
    headColumn->addWidget(m_list, 1);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(m_kinds, 102);
    m_swatch->setFixedHeight(dluy(12));
    kindRow->addWidget(m_swatch, 61);
    kindRow->addWidget(button(kAddImage, QStringLiteral("+ Add Image")), 70);
    auto* addEntryRow = new QHBoxLayout;
    addEntryRow->addStretch();
    addEntryRow->addWidget(button(kAddEntry, QStringLiteral("+ Add Entry")));
    auto* entryColumn = new QVBoxLayout;
    entryColumn->setSpacing(dluy(3));
    entryColumn->addWidget(header(QStringLiteral("Entry"), 0xCCBD72));
    entryColumn->addLayout(kindRow);
    entryColumn->addLayout(addEntryRow);
    auto* entryBox = new QVBoxLayout;
    // No spacing, so that the tools strip sits right on top of the text box it works on.
    entryBox->setSpacing(0);
    entryBox->addWidget(m_toolsStrip);
    entryBox->addWidget(m_entry, 1);
    entryColumn->addLayout(entryBox, 1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(headColumn, 228);
    columns->addSpacing(dlux(6));
    columns->addLayout(entryColumn, 245);

    auto* commandRow = new QHBoxLayout;
    commandRow->addWidget(button(kDeleteHeadWord, QStringLiteral("Delete Head Word ")));
    m_newHeadWord->setFixedWidth(dlux(93));
    commandRow->addWidget(m_newHeadWord);
    commandRow->addWidget(button(kCopy, QStringLiteral("Copy")));
    commandRow->addWidget(button(kDeleteEntry, QStringLiteral("Delete Entry")));
    commandRow->addWidget(button(kDeleteChildren, QStringLiteral("Del Children")));
    commandRow->addStretch();
    commandRow->addWidget(button(kUpdateEntry, QStringLiteral("Update Entry")));

    auto* left = new QVBoxLayout;
    // The 0 is not a colour here: the true after it makes header leave the label's own accent
    // alone.
    left->addWidget(header(QStringLiteral("Dictionary"), 0, true));
    left->addLayout(topRow);
    left->addSpacing(dluy(4));
    left->addLayout(columns, 1);
    left->addLayout(commandRow);

    // ---- graph on the right ----
    auto* graphRow = new QHBoxLayout;
    graphRow->addWidget(button(kCountVocabulary, QStringLiteral("Count Vocabulary")));
    graphRow->addWidget(button(kGoToRoot, QStringLiteral("Go to Root")));
    graphRow->addStretch();
    graphRow->addWidget(button(kAddSynonyms, QStringLiteral("+ Syn F3")));
    auto* right = new QVBoxLayout;
    m_graph->setMinimumSize(dlux(328), dluy(240));
    right->addWidget(m_graph, 1);
    right->addLayout(graphRow);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 484);
    body->addSpacing(dlux(8));
    body->addLayout(right, 328);

    auto* bottom = new QHBoxLayout;
    m_status->setFixedWidth(dlux(476));
    bottom->addWidget(m_status);
    bottom->addStretch();
    bottom->addWidget(button(kSaveAs, QStringLiteral("Save As")));
    QPushButton* save = button(kSave, QStringLiteral("Save"));
    save->setMinimumWidth(dlux(100));
    bottom->addWidget(save);
    bottom->addWidget(button(kClose, QStringLiteral("Close")));

    auto* all = new QVBoxLayout(this);
    // Edit > Undo and Redo take back and bring again the dictionary's steps.
    // A text box takes the same keys for its own typing while it has the focus.
    auto* menus = new QMenuBar(this);
    QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
    m_undo = edit->addAction(QStringLiteral("&Undo"));
    m_undo->setObjectName(QStringLiteral("editUndo"));
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo = edit->addAction(QStringLiteral("&Redo"));
    m_redo->setObjectName(QStringLiteral("editRedo"));
    // Both redo keys are bound whatever the platform's own standard for redo is.
    m_redo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    for (QAction* a : {m_undo, m_redo}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);   // the keys work with the menu closed
    }
    all->setMenuBar(menus);
    all->setContentsMargins(dlux(7), dluy(7), dlux(7), dluy(7));
    all->addLayout(body, 1);
    all->addLayout(bottom);
    // This comes to 1243 by 513 pixels and is only the starting size; the layouts may ask for
    // more, and the user can change it.
    resize(dlux(829), dluy(316));
}

void CThesaurusDlg::connectCommands()
{
    // Ties a button to a model command through run. The cast is not checked, so the id must be
    // that of a push button made in build.
    auto on = [this](int id, void (DictionaryEditorModel::*command)()) {
        connect(static_cast<QPushButton*>(control(id)), &QPushButton::clicked, this,
                [this, command] { run([this, command] { (m_model.*command)(); }); });
    };
    on(kSearch, &DictionaryEditorModel::OnSearch);
    on(kAddHeadWord, &DictionaryEditorModel::OnAddHeadWord);
    on(kAddEntry, &DictionaryEditorModel::OnAddEntry);
    on(kDeleteEntry, &DictionaryEditorModel::OnDeleteEntry);
    on(kUpdateEntry, &DictionaryEditorModel::OnUpdateEntry);
    on(kSp, &DictionaryEditorModel::OnMarkUncountable);
    on(kLoad, &DictionaryEditorModel::OnLoad);
    on(kCreateNew, &DictionaryEditorModel::OnCreateNew);
    on(kSave, &DictionaryEditorModel::OnSave);
    on(kSaveAs, &DictionaryEditorModel::OnSaveAs);
    on(kGoToStart, &DictionaryEditorModel::OnGoToStartEntry);
    on(kUnlockStart, &DictionaryEditorModel::OnUnlockStartEntry);
    on(kGoToRoot, &DictionaryEditorModel::OnGoToRoot);
    on(kDeleteHeadWord, &DictionaryEditorModel::OnDeleteHeadWord);
    on(kCopy, &DictionaryEditorModel::OnCopyHeadWord);
    on(kDeleteChildren, &DictionaryEditorModel::OnDeleteChildren);
    on(kAddSynonyms, &DictionaryEditorModel::OnAddSynonyms);
    on(kFindBiggest, &DictionaryEditorModel::OnFindBiggest);
    on(kMerge, &DictionaryEditorModel::OnMerge);
    on(kRemove, &DictionaryEditorModel::OnRemoveDictionary);
    on(kFindDups, &DictionaryEditorModel::OnFindDups);
    on(kCleanUp, &DictionaryEditorModel::OnCleanUp);
    on(kCountVocabulary, &DictionaryEditorModel::OnCountVocabulary);
    on(kAddImage, &DictionaryEditorModel::OnAddImage);
    on(kAllImages, &DictionaryEditorModel::OnAllImages);
    // Close does not go through run: reject reads and writes the controls itself and has to see
    // whether some other command is still under way.
    connect(static_cast<QPushButton*>(control(kClose)), &QPushButton::clicked, this, &CThesaurusDlg::reject);
    connect(m_undo, &QAction::triggered, this, [this] { run([this] { m_model.Undo(); }); });
    connect(m_redo, &QAction::triggered, this, [this] { run([this] { m_model.Redo(); }); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { run([this] { m_model.OnSearch(); }); });
    // clicked comes from the user alone and not from setChecked, so this connection needs no
    // m_writing check, unlike the list and the kind box below.
    connect(m_addDate, &QCheckBox::clicked, this, [this] { run([this] { m_model.OnAddDate(); }); });
    // currentRowChanged also fires when the program changes the list, and writeControls clears,
    // fills and selects in it. Without the m_writing check a refresh would start a new command.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_writing)
            run([this, row] { m_model.OnSelectEntry(row); });
    });
    connect(m_kinds, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_writing)
            run([this] { m_model.OnSelectKind(); });
    });
    connect(m_graph, &tw::NotifyingWidget::notify, this, [this](int code, int) { onGraphNotify(code); });
    connect(m_toolsStrip, &CMiniButtons::command, this, [this](unsigned id) {
        if (id == kToolsStripCommand)
            OnToolsMenu();
    });
    connect(m_lookupStrip, &CMiniButtons::command, this, [this](unsigned id) {
        if (id == kLookupStripCommand)
            OnLookupMenu();
    });
}

// The text of the exception is decoded in the system's local 8-bit encoding. The callers here go
// on to writeControls afterwards, because the model may have changed before the exception came.
void CThesaurusDlg::reportFailure(const std::exception& e)
{
    tw::ui::messageBox(this, QStringLiteral("The command could not be completed: ") + QString::fromLocal8Bit(e.what()),
                       QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
}

void CThesaurusDlg::OnLookupMenu()
{
    const int pressed = m_lookupStrip->m_nLastPressed;
    // The press is used up at once, so that a later signal without a new press finds -1 and starts
    // nothing.
    m_lookupStrip->m_nLastPressed = -1;
    if (pressed < 0 || size_t(pressed) >= m_lookupStrip->m_tags.size()) {
        setFocus();
        return;
    }
    const int code = int(m_lookupStrip->m_tags[size_t(pressed)]);
    // The keys are read before the command starts, because a long look-up can outlast the moment
    // they are held.
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    m_indexer.m_Shift = mods.testFlag(Qt::ShiftModifier);
    m_indexer.m_Ctrl = mods.testFlag(Qt::ControlModifier);
    run([this, code] { m_crawler.OnLookupMenu(code); });
    setFocus();
}

void CThesaurusDlg::OnToolsMenu()
{
    const int pressed = m_toolsStrip->m_nLastPressed;
    m_toolsStrip->m_nLastPressed = -1;
    if (pressed >= 0 && size_t(pressed) < m_toolsStrip->m_tags.size()) {
        // The strip reports the place of the pressed button, and m_tags turns that place into the
        // command code.
        const int code = int(m_toolsStrip->m_tags[size_t(pressed)]);
        run([this, code] { m_model.OnToolsMenu(code); });
        // A transform is an edit of the entry box: the focus goes back there,
        // so that Ctrl+Z takes it back in the box.
        if (code != kToolSelfReference && m_entry->isEnabled()) {
            m_entry->setFocus();
            return;
        }
    }
    // Reached when no button was pressed, after Self Reference, and when the entry box is disabled
    // and cannot take the focus.
    setFocus();
}

void CThesaurusDlg::onGraphNotify(int index)
{
    // The window holds the model's nodes in the same order; the model keeps the
    // word as given (a picture reference keeps its "<#IMG:n>" form).
    if (index < 0 || size_t(index) >= m_model.m_Graph.nodes.size())
        return;
    // Taken as a copy, since the command may rebuild the node list and a reference into it would
    // then be left hanging.
    const QString word = m_model.m_Graph.nodes[size_t(index)].text;
    // The graph steps its own history back for the back node: take it over.
    m_model.m_Graph.history = m_graph->m_history;
    // Without these two copies the next showGraph would put the model's older history back into
    // the window and lose the step back.
    m_model.m_Graph.historyIds = m_graph->m_historyIds;
    run([this, word] { m_model.OnGraphClick(word); });
}

void CThesaurusDlg::readControls()
{
    // The text is kept apart from the model's copy, which a command may change. writeControls
    // passes both to ShowCommandText, the new text and the one the field held when it was read.
    m_searchRead = m_search->text();
    m_model.m_SearchText = m_searchRead;
    // Turned into the model's line ends here, which is also the form in which showEntryText
    // compares the box with the model.
    m_model.m_EntryText = fromWindowText(m_entry->toPlainText());
    // The index is -1 when no kind is chosen, and the model gets it as it is.
    m_model.m_KindIndex = m_kinds->currentIndex();
    m_model.m_FileName = m_fileName->text();
    m_model.m_StartEntry = m_startEntry->windowText();
    m_model.m_Description = m_description->text();
    m_model.m_NewHeadWord = m_newHeadWord->windowText();
    m_model.m_Version = m_version->text();
    m_model.m_AddDate = m_addDate->isChecked() ? 1 : 0;
}

void CThesaurusDlg::writeControls()
{
    // While this is set, the handlers of the list and the kind box pass over the signals that the
    // calls below set off.
    m_writing = true;
    const DictionaryEditorModel& m = m_model;
    setWindowTitle(m.m_Caption);
    // Only the number of kinds is compared, so the box is filled at the first call and then left
    // alone as long as the model has as many kinds.
    if (m_kinds->count() != int(m.m_KindTexts.size())) {
        m_kinds->clear();
        m_kinds->addItems(m.m_KindTexts);
    }
    m_search->ShowCommandText(m.m_SearchText, m_searchRead);
    // The list is refilled only when a line differs, which spares it the loss of its scroll
    // position. The line by line check runs only when the counts are equal, so the index stays
    // within m_ListLines.
    if (m_list->count() != m.m_ListLines.size() || [&] {
            for (int i = 0; i < m_list->count(); ++i)
                if (m_list->item(i)->text() != m.m_ListLines[i])
                    return true;
            return false;
        }()) {
        m_list->clear();
        m_list->addItems(m.m_ListLines);
    }
    // This has to follow the refill, as clear drops the current row. A row of -1 leaves no line
    // chosen.
    m_list->setCurrentRow(m.m_SelectedEntry);
    showEntryText();
    m_kinds->setCurrentIndex(m.m_KindIndex);
    m_swatch->color = m.m_KindColor;
    m_swatch->update();
    m_status->setText(m.m_Status);
    // The fields of a dictionary the program ships are the program's text.
    m_fileName->ShowValue(m.m_FileName, m.m_ReadFromShipped);
    m_startEntry->ShowValue(m.m_StartEntry, m.m_ReadFromShipped);
    if (m.m_StartEntry.isEmpty())
        m_startEntry->showCue();
    m_description->ShowValue(m.m_Description, m.m_ReadFromShipped);
    m_newHeadWord->SetWindowText(m.m_NewHeadWord);
    if (m.m_NewHeadWord.isEmpty())
        m_newHeadWord->showCue();
    m_version->ShowValue(m.m_Version, m.m_ReadFromShipped);
    m_addDate->setChecked(m.m_AddDate != 0);
    static_cast<QPushButton*>(control(kCopy))->setText(m.m_CopyCaption);
    for (const auto& [id, wdg] : m_controls) {
        // The graph and the status line are left as they are, whatever the model says about their
        // ids.
        if (id == kGraph || id == kStatusEdit)
            continue;
        // An id in m_NotYetWired stays disabled even when the model enables it.
        wdg->setEnabled(m.isEnabled(id) && !m_NotYetWired.count(id));
        // Whether the tools strip is seen is decided by m_ToolsStripShown below and not by
        // isShown.
        if (id != kToolsStrip)
            wdg->setVisible(m.isShown(id));
    }
    m_toolsStrip->setStripEnabled(m.isEnabled(kToolsStrip));
    m_toolsStrip->setVisible(m.m_ToolsStripShown);
    m_toolsStrip->m_bShown = m.m_ToolsStripShown;
    showGraph();
    // CanUndo is false while a step is still open, so a refresh in the middle of a command turns
    // the action off, and its key with it. After a picture was added the menu reads "Undo Add
    // Image".
    m_undo->setEnabled(m.CanUndo());
    m_undo->setText(m.CanUndo() ? QStringLiteral("&Undo %1").arg(m.UndoName()) : QStringLiteral("&Undo"));
    m_redo->setEnabled(m.CanRedo());
    m_redo->setText(m.CanRedo() ? QStringLiteral("&Redo %1").arg(m.RedoName()) : QStringLiteral("&Redo"));
    m_writing = false;
}

void CThesaurusDlg::showEntryText()
{
    const DictionaryEditorModel& m = m_model;
    // Tells a change of the text within one entry from a move to another entry. Only the first may
    // be taken back with the box's own undo.
    const bool sameEntry = m.m_EntryShown == m_entryShown;
    m_entryShown = m.m_EntryShown;
    if (!sameEntry) {
        // setPlainText also empties the box's undo history, so Ctrl+Z cannot bring the text of the
        // entry shown before into this one.
        m_entry->setPlainText(toWindowText(m.m_EntryText));
        return;
    }
    // Equal text is left untouched, which keeps the cursor, the selection and the undo history
    // where the writer left them.
    if (fromWindowText(m_entry->toPlainText()) == m.m_EntryText)
        return;
    QTextCursor edit(m_entry->document());
    // Replacing the whole text inside one edit block makes it a single step: one Ctrl+Z in the box
    // brings back all that stood there before.
    edit.beginEditBlock();
    edit.select(QTextCursor::Document);
    edit.insertText(toWindowText(m.m_EntryText));
    edit.endEditBlock();
    // The writer's cursor ends up behind the last character of the new text.
    m_entry->setTextCursor(edit);
}

void CThesaurusDlg::showGraph()
{
    const EditorGraph& g = m_model.m_Graph;
    // The window is rebuilt only for a new revision; otherwise each refresh would throw the nodes
    // away and start their layout again.
    if (g.revision == m_shownGraph)
        return;
    m_shownGraph = g.revision;
    m_graph->Clear();
    m_graph->m_pImages = g.imageSource;
    m_graph->m_history = g.history;
    m_graph->m_historyIds = g.historyIds;
    // The nodes go in one for one and in the model's order, since onGraphNotify uses the window's
    // index to find the word in the model's list. A back node carries no text over but takes up an
    // index as well.
    for (const GraphNode& n : g.nodes) {
        switch (n.style) {
        case GraphNode::Root: m_graph->AddRootNode(n.text, n.color, n.id); break;
        case GraphNode::Word: m_graph->AddNode(n.text, n.color, n.id); break;
        case GraphNode::Shaded: m_graph->AddShadedNode(n.text, n.color, n.id); break;
        case GraphNode::Back: m_graph->AddBackNode(); break;
        }
    }
    if (g.layoutRunning)
        m_graph->StartLayout();
    else
        m_graph->update();
}

void CThesaurusDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A show event comes each time the window is shown, but the model is set up only for the first
    // one.
    if (m_initialised)
        return;
    m_initialised = true;
    // Setting up counts as a command, so a close asked for while it runs waits until the controls
    // are written.
    ++m_commandDepth;
    m_model.OnInitDialog();
    writeControls();
    if (--m_commandDepth == 0 && m_closeAsked)
        closeAfterCommand();
}

// Only asks the running work to end and returns at once; the close itself follows in
// closeAfterCommand when the outermost command is done. Windows already destroyed read as null and
// are passed over.
void CThesaurusDlg::stopForClose()
{
    m_closeAsked = true;
    for (const QPointer<CFetchProgressDlg>& window : m_passWindows)
        if (window)
            window->Abandon();
    // The crawls and batches read their flag between words.
    m_indexer.m_BatchRunning = 0;
}

void CThesaurusDlg::closeAfterCommand()
{
    // Cleared before reject, because the model may turn the close down. A flag left standing would
    // then close the editor after the next command.
    m_closeAsked = false;
    m_passWindows.clear();
    // Asked as any close is, now that nothing runs any more.
    reject();
}

// The Close button, the Escape key and the title bar all end up here. A close already under way is
// left to go on, a running command is asked to stop first, and otherwise the model decides.
void CThesaurusDlg::reject()
{
    if (m_closing)
        return;   // the close under way goes on
    if (m_commandDepth > 0) {
        // Never inside a pass: the close would empty the dictionary the pass
        // goes on filling and saving.
        stopForClose();
        return;
    }
    // Message boxes and the progress window let further events in, so a second close can arrive
    // during the first. The flag is put back on leaving, also when the editor stays open.
    const QScopedValueRollback<bool> closing(m_closing, true);
    // What was typed last must be in the model before it decides about the close.
    readControls();
    // Declared outside the try block so that the window can still be taken down after an
    // exception. It is made only if the model asks for it, and the model gets a plain pointer
    // while the ownership stays here.
    std::unique_ptr<CFetchProgressDlg> progress;
    bool close = false;
    try {
        close = m_model.OnCloseButton([this, &progress]() -> FetchProgress* {
            progress = std::make_unique<CFetchProgressDlg>();
            progress->ShowModeless(this);
            return progress.get();
        });
    } catch (const std::exception& e) {
        reportFailure(e);
    }
    if (progress)
        progress->DestroyWindow();
    progress.reset();
    // Needed also when the editor stays open, as the attempt may have changed what the model
    // shows. After an exception close is still false, so the window remains.
    writeControls();
    if (close) {
        m_graph->StopLayout();
        // The base class is called by name, because this class's own reject would return at once
        // on m_closing.
        QDialog::reject();
    }
}

void CThesaurusDlg::dragEnterEvent(QDragEnterEvent* e)
{
    // Any drag with URLs is accepted here; which file it holds, and whether it can be taken as a
    // picture, comes out only after the drop.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CThesaurusDlg::dropEvent(QDropEvent* e)
{
    const QString path = FirstDroppedFile(*e->mimeData());
    // Accepted before the path is looked at, so a drop without a usable file is also taken and
    // then simply has no effect.
    e->acceptProposedAction();
    if (path.isEmpty())
        return;
    // The drop works on the fields as the last command left them: the controls are not read.
    ++m_commandDepth;
    // An exception must not pass out of a Qt event handler, so it is reported here and the
    // controls are written all the same.
    try {
        m_model.OnDropFiles(path);
    } catch (const std::exception& ex) {
        reportFailure(ex);
    }
    writeControls();
    // Only the outermost command carries out a waiting close; with a depth of 2 the count falls to
    // 1 and the close is left to the command around this one.
    if (--m_commandDepth == 0 && m_closeAsked)
        closeAfterCommand();
}

void CThesaurusDlg::closeEvent(QCloseEvent* e)
{
    m_graph->StopLayout();
    // The event is refused so that Qt does not hide the window by itself: reject may find that the
    // editor has to stay open, and it closes the dialog on its own when it may.
    e->ignore();
    reject();
}
