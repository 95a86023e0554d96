/*
 * Runs a dialog that walks a dictionary word by word. Navigation ends in ShowWord, which redraws
 * the graph, refills the word field and sets the buttons; typing in the field goes through the
 * textChanged handler instead, which makes the typed text the result and swaps which of the two
 * edit buttons is enabled. Edits change only the dictionary in memory and raise
 * m_bDictionaryChanged, and PromptSaveChanges settles that flag before the dialog may end.
 * LoadDictionary has to succeed before the dialog is shown, since the first showEvent picks the
 * opening word from it.
 */
#include "itemviews/TraitsActionDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "controls/WordBubble.h"
#include "controls/WordGraph.h"
#include "core/UserDiffData.h"
#include "itemviews/ItemDictionaryEdit.h"
#include "items/SharedItemDictionaries.h"
#include "platform/SafePath.h"
#include "platform/StorableWords.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace tw {

namespace {

const QString kProduct = QStringLiteral("Tamblewick");
const QString kDictionaries = QStringLiteral("Dictionaries");


// Lower case serves the extension test alone: "Names.DCC" passes and is looked up with its own
// letters, "names.txt" is refused.
bool acceptableName(const QString& name)
{
    if (!paths::isSafeComponent(name))
        return false;
    const QString lower = name.toLower();
    return lower.endsWith(QStringLiteral(".dcc")) || lower.endsWith(QStringLiteral(".dic"));
}

} // namespace

CTraitsActionDlg::CTraitsActionDlg(QWidget* parent)
    : QDialog(parent),
      m_graph(new CFroceDirectedGraph(this)),
      m_words(new CDrawWordwnd(this)),
      m_header(new CHeadStatic(QStringLiteral("Current Word"), this)),
      m_edit(new CTitleEdit(this)),
      m_find(itemdict::DialogButton(this, QStringLiteral("Find"), 1094)),
      m_root(itemdict::DialogButton(this, QStringLiteral("Go to Root"), 1015)),
      m_addEntry(itemdict::DialogButton(this, QStringLiteral("Add Entry"), 1075)),
      m_deleteEntry(itemdict::DialogButton(this, QStringLiteral("Delete Entry"), 1055)),
      m_replace(itemdict::DialogButton(this, QStringLiteral("Replace in Text"), 1076)),
      m_close(itemdict::DialogButton(this, QStringLiteral("Close"), 2))
{
    setWindowTitle(QStringLiteral("User Dictionary"));
    setObjectName(QStringLiteral("dialog353"));
    m_graph->setObjectName(QStringLiteral("graph1016"));
    m_words->setObjectName(QStringLiteral("words1017"));
    m_header->setObjectName(QStringLiteral("header1046"));
    m_edit->setObjectName(QStringLiteral("edit1001"));
    m_edit->setBackgroundColor(0xFFFFFF);
    // DialogButton hands out buttons that are never default, so the one that Enter presses is set
    // here.
    m_replace->setDefault(true);
    m_replace->setAutoDefault(true);
    m_graph->setMinimumSize(520, 330);
    m_words->setMinimumHeight(56);
    m_header->setMinimumHeight(24);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_graph, 1);
    auto* label = new QLabel(QStringLiteral("Add Entries"), this);
    label->setObjectName(QStringLiteral("static1047"));
    layout->addWidget(label);
    auto* entry = new QHBoxLayout;
    entry->addWidget(m_edit, 1);
    entry->addWidget(m_find);
    entry->addWidget(m_root);
    entry->addWidget(m_addEntry);
    entry->addWidget(m_deleteEntry);
    layout->addLayout(entry);
    layout->addWidget(m_header);
    layout->addWidget(m_words);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_replace);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_find, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_root, &QPushButton::clicked, this, [this] { OnGoToRoot(); });
    connect(m_addEntry, &QPushButton::clicked, this, [this] { OnAddEntry(); });
    connect(m_deleteEntry, &QPushButton::clicked, this, [this] { OnDeleteEntry(); });
    connect(m_replace, &QPushButton::clicked, this, [this] { OnReplaceInText(); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    // Fires for the writer's typing and for the field text InitDialog sets, but not for ShowWord,
    // which blocks it. m_strShownWord is left alone, so a word typed while a head word is shown is
    // added under that head word.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        SetCurrentWord(QString());
        m_addEntry->setEnabled(true);
        m_deleteEntry->setEnabled(false);
    });
    connect(m_graph, &NotifyingWidget::notify, this, [this](int, int) { OnGraphClicked(); });
}

CTraitsActionDlg::~CTraitsActionDlg()
{
    // The graph is a child widget and is deleted by the base destructor, after m_Dictionary and
    // the other members are gone; its layout is stopped while they still exist.
    m_graph->StopLayout();
}

QLineEdit* CTraitsActionDlg::wordField() const
{
    return m_edit;
}

bool CTraitsActionDlg::LoadDictionary(const QString& fileName, QString* damage)
{
    if (!acceptableName(fileName))
        return false;
    CUserDiffData data(kProduct, kDictionaries);
    const QString path = data.FindDataFile(fileName);
    if (path.isEmpty())
        return false;
    // The path that was found must also lie inside one of the two data folders; otherwise the load
    // is refused and *damage stays as it was.
    if (!paths::isInside(data.GetUserFolder(), path) && !paths::isInside(data.GetFactoryFolder(), path))
        return false;
    if (m_Dictionary.Load(path, damage) != 1)
        return false;
    // Only the name is kept, not the path: a dictionary loaded from the factory folder is saved to
    // the user's folder, and the factory file stays unchanged.
    m_strDictionaryFile = fileName;
    return true;
}

bool CTraitsActionDlg::SaveDictionary()
{
    CUserDiffData data(kProduct, kDictionaries);
    // The name is a public member and is empty before a load, so it is tested again; a bad name
    // gives an empty path and ends in the message below.
    const QString path = acceptableName(m_strDictionaryFile) ? data.GetUserFilePath(m_strDictionaryFile) : QString();
    if (path.isEmpty()) {
        ui::messageBox(this, QStringLiteral("The dictionary could not be saved: ") + m_strDictionaryFile, QString(),
                       ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    data.CreateUserFolder();
    if (m_Dictionary.Save(path) != 1)
        return false;   // the reason has been shown
    ItemDictionaryWritten(path);
    return true;
}

void CTraitsActionDlg::showEvent(QShowEvent* e)
{
    InitDialog();
    QDialog::showEvent(e);
}

void CTraitsActionDlg::InitDialog()
{
    // A dialog that is hidden and shown again gets another showEvent; the word reached so far and
    // the result must survive it.
    if (m_initialised)
        return;
    m_initialised = true;
    m_crCurrent = m_crWord;
    m_graph->ApplyUiScale();
    m_words->SetLargeFonts();
    QString first = StartEntry();
    // A selection that is no head word opens the graph at the start entry, while the field and the
    // result still take the selection below.
    if (!m_strSelectedWord.isEmpty() && itemdict::HasHeadWord(m_Dictionary, m_strSelectedWord))
        first = m_strSelectedWord;
    ShowWord(first);
    SetFieldText(m_strSelectedWord);   // a change enables "Add Entry" and disables "Delete Entry"
    m_strResult = m_strSelectedWord;
    m_words->SetWords(QString(), 0, m_strSelectedWord, m_crCurrent);
}

// The word is narrowed and widened again, so the graph, the field and m_strShownWord hold the form
// the dictionary uses, while the result keeps the caller's letters: "Paris" shows "paris" in the
// field but gives "Paris" back.
void CTraitsActionDlg::ShowWord(const QString& word)
{
    const QString lower = itemdict::wide(itemdict::narrowLower(word));
    m_strShownWord = lower;
    itemdict::ShowInGraph(*m_graph, m_Dictionary, lower);
    {
        const QSignalBlocker block(m_edit);
        SetFieldText(lower);
    }
    SetCurrentWord(word);
    m_addEntry->setEnabled(false);
    // The start entry cannot be deleted. With no start entry and no word both sides are empty and
    // compare equal, so the button is off then too.
    m_deleteEntry->setEnabled(lower.compare(StartEntry(), Qt::CaseInsensitive) != 0);
}

void CTraitsActionDlg::SetFieldText(const QString& text)
{
    m_fieldText = text;
    if (text.isEmpty())
        m_edit->SetWindowText(text);
    else
        m_edit->ShowGivenText(text);
}

// True needs all three conditions. ShowWord turns the button off, so a word just found or added
// does not count, and neither does text edited back to what the dialog had put there.
bool CTraitsActionDlg::EntryNotAdded() const
{
    return m_addEntry->isEnabled() && !m_edit->text().trimmed().isEmpty() && m_edit->text() != m_fieldText;
}

void CTraitsActionDlg::SetCurrentWord(const QString& word)
{
    // An empty word means that the field decides, which is how typed text becomes the result.
    m_strResult = word.isEmpty() ? m_edit->text() : word;
    UpdateWordPair();
}

void CTraitsActionDlg::UpdateWordPair()
{
    // One word is drawn when there is no selection or the result equals it. The comparison is
    // case-sensitive, so "Paris" and "paris" are drawn as a pair.
    const bool noFirst = m_strSelectedWord.isEmpty() || m_strSelectedWord == m_strResult;
    m_words->SetWords(noFirst ? QString() : m_strSelectedWord, m_crWord, m_strResult, m_crCurrent);
}

void CTraitsActionDlg::OnFind()
{
    ShowWord(m_edit->text());
}

void CTraitsActionDlg::OnGoToRoot()
{
    ShowWord(StartEntry());
}

void CTraitsActionDlg::OnAddEntry()
{
    const QString text = m_edit->text();
    // A word the dictionary's code page cannot hold is named, and nothing is stored.
    if (text.trimmed().isEmpty() || !wordsCanBeStored(this, text))
        return;
    if (!m_strShownWord.isEmpty()) {
        const itemdict::AddResult added = itemdict::AddSubEntry(m_Dictionary, m_strShownWord, text);
        if (added != itemdict::AddResult::SameWord && added != itemdict::AddResult::Refused)
            m_bDictionaryChanged = 1;
        // Showing the same word again draws the new node, and it also resets the field and turns
        // "Add Entry" off, so EntryNotAdded is false afterwards.
        ShowWord(m_strShownWord);
        return;
    }
    const QString head = itemdict::AddHeadWord(m_Dictionary, text);
    if (head.isEmpty())
        return;
    m_bDictionaryChanged = 1;
    ShowWord(head);
}

void CTraitsActionDlg::OnDeleteEntry()
{
    if (m_strShownWord.isEmpty())
        return;
    const std::string doomed = itemdict::narrowLower(m_edit->text().trimmed());
    if (itemdict::wide(doomed).compare(StartEntry(), Qt::CaseInsensitive) == 0) {
        ui::messageBox(this, QStringLiteral("Start Entry cannot be removed"), QString(), ui::MB_OK);
        return;
    }
    const QString question = QStringLiteral("Do you want to delete the entry : '") + m_edit->text() +
                             QStringLiteral("' ?\r\nThis will remove all sub-entries and any references to it.");
    if (ui::messageBox(this, question, QString(), ui::MB_YESNO | ui::MB_DEFBUTTON2) != ui::IDYES)
        return;
    // The word to delete from is the one visited before this one in the graph, or the start entry
    // when there is none. It is also the word shown afterwards, whether or not anything was
    // removed.
    QString parent = m_graph->GetPreviousWord();
    if (parent.isEmpty())
        parent = StartEntry();
    // Each of the three options is the opposite of its default.
    itemdict::DeleteOptions options;
    options.pictureReferences = false;
    options.everyParentEntry = true;
    options.removeEmptiedEntries = false;
    const itemdict::DeleteOutcome out =
        itemdict::DeleteEntry(m_Dictionary, doomed, itemdict::narrowLower(parent), options);
    if (out.changed()) {
        m_bDictionaryChanged = 1;
        m_graph->PopHistory();
    }
    ShowWord(parent);
}

void CTraitsActionDlg::OnGraphClicked()
{
    // Taken before ShowWord, which draws the word pair in this colour.
    m_crCurrent = m_graph->m_crClicked;
    ShowWord(m_graph->m_strClickedKey);
}

// Returns true when the dialog may end. The flag is cleared only after a save that worked, and the
// graph's layout is stopped only once leaving is certain, so a dialog that stays open keeps both
// its changes and its moving graph.
bool CTraitsActionDlg::PromptSaveChanges()
{
    if (m_bDictionaryChanged) {
        // Cancel goes back to the dictionary with every change kept.
        const int answer = ui::messageBox(
            this,
            QStringLiteral("You have made changes to the dictionary.\r\nPress YES to save the changes permanently, NO to ignore."),
            QString(), ui::MB_YESNOCANCEL);
        if (answer != ui::IDYES && answer != ui::IDNO)
            return false;
        if (answer == ui::IDYES && !SaveDictionary())
            return false;   // said why; the dialog stays open with the changes
        if (answer == ui::IDYES)
            m_bDictionaryChanged = 0;
    }
    m_graph->StopLayout();
    return true;
}

void CTraitsActionDlg::OnReplaceInText()
{
    if (PromptSaveChanges())
        accept();
}

void CTraitsActionDlg::reject()
{
    // A word typed in "Add Entries" and not added goes only when the writer
    // says so; "Add Entry" adds it, and the dictionary's own question follows.
    // ("Replace in Text" puts the word into the text: nothing is dropped.)
    const ui::TypedTextQuestion question{
        QStringLiteral("You typed \"%1\" in \"Add Entries\" and did not add it to the dictionary.\r\n\r\n"
                       "Add it before closing?")
            .arg(m_edit->text().trimmed()),
        QStringLiteral("Add Entry"), QStringLiteral("Close without it")};
    // The callback reports whether the word is settled: a successful OnAddEntry ends in ShowWord,
    // EntryNotAdded turns false and closing goes on. The dictionary question has to come second,
    // because this step can itself change the dictionary.
    if (!ui::mayDropTypedText(this, EntryNotAdded(), question, [this] {
            OnAddEntry();
            return !EntryNotAdded();   // a word the dictionary cannot hold was named and stays
        }))
        return;
    if (PromptSaveChanges())
        QDialog::reject();
}

void CTraitsActionDlg::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);   // the close box asks as Close does
    // QDialog ignores the event when reject left the dialog visible, and the layout then keeps
    // running.
    if (e->isAccepted())
        m_graph->StopLayout();
}

} // namespace tw
