/*
 * Lets the user pick or type a word, colour it and hand it to a cloud while browsing and editing
 * the dictionary behind it. SetRequest() has to come before the first show, because InitDialog()
 * reads the request once, at that point. Graph clicks, Find and the entry commands lead to
 * ShowWord(), which sets the shown entry and the field; SetCurrentWord() then derives the word to
 * deliver and UpdateWordPair() previews it. OnAdd() and reject() both pass through
 * PromptSaveChanges(), whose flags Result() reports.
 */
#include "itemviews/TraitsDlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/TitleControls.h"
#include "controls/WordBubble.h"
#include "controls/WordGraph.h"
#include "imaging/PictureBudget.h"
#include "itemviews/ItemDictionaryEdit.h"
#include "itemviews/TraitsWnd.h"
#include "platform/StorableWords.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace tw {

namespace {

const COLORREF kDefaultSwatches[28] = {
    0xFFFFFF, 0xDBF8EC, 0xDFF0FB, 0xE0DDFF, 0xFFF8DD, 0xFBDDE0, 0xDCD9D4, 0x51B1CC, 0x1C89A7, 0x5F78A3,
    0x3E4F6D, 0x494A4C, 0xE4A88A, 0x75DBFF, 0x9FCDBD, 0x9F9EF0, 0xE1A6BA, 0xB4BF9A, 0x83B6F7, 0xC0ABD8,
    0x83F7BB, 0x8AC1E4, 0x8AE492, 0xC38AE4, 0xF7F183, 0x8398F7, 0xC16365, 0x60178A,
};

const QString kPaletteFile = QStringLiteral("colors.clr");


} // namespace

CTraitsDlg::CTraitsDlg(QWidget* parent)
    : QDialog(parent),
      m_graph(new CFroceDirectedGraph(this)),
      m_words(new CDrawWordwnd(this)),
      m_palette(new CTraitsWnd(this)),
      m_edit(new CTitleEdit(this)),
      m_find(itemdict::DialogButton(this, QStringLiteral("Find"), 1015)),
      m_addEntry(itemdict::DialogButton(this, QStringLiteral("Add Entry"), 1075)),
      m_deleteEntry(itemdict::DialogButton(this, QStringLiteral("Delete Entry"), 1055)),
      m_single(new QRadioButton(QStringLiteral("Single Word"), this)),
      m_parentWord(new QRadioButton(QStringLiteral("Parent, Word"), this)),
      m_plusAdd(itemdict::DialogButton(this, QStringLiteral("+Add"), 1120)),
      m_add(itemdict::DialogButton(this, QStringLiteral("Add"), 1076)),
      m_close(itemdict::DialogButton(this, QStringLiteral("Close"), 2))
{
    setWindowTitle(QStringLiteral("Keywords"));
    setObjectName(QStringLiteral("dialog349"));
    m_graph->setObjectName(QStringLiteral("graph1016"));
    m_words->setObjectName(QStringLiteral("words1017"));
    m_palette->setObjectName(QStringLiteral("palette1069"));
    m_edit->setObjectName(QStringLiteral("edit1001"));
    m_edit->setBackgroundColor(0xFFFFFF);
    m_single->setObjectName(QStringLiteral("radio1060"));
    m_parentWord->setObjectName(QStringLiteral("radio1061"));
    m_add->setDefault(true);
    m_add->setAutoDefault(true);

    m_graph->setMinimumSize(520, 330);
    m_words->setMinimumHeight(56);
    m_palette->setMinimumHeight(60);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_graph, 1);
    auto* entry = new QHBoxLayout;
    entry->addWidget(m_edit, 1);
    entry->addWidget(m_find);
    entry->addWidget(m_addEntry);
    entry->addWidget(m_deleteEntry);
    layout->addLayout(entry);
    auto* mode = new QHBoxLayout;
    mode->addWidget(m_single);
    mode->addWidget(m_parentWord);
    mode->addStretch(1);
    layout->addLayout(mode);
    layout->addWidget(m_palette);
    layout->addWidget(m_words);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_plusAdd);
    buttons->addWidget(m_add);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_find, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_addEntry, &QPushButton::clicked, this, [this] { OnAddEntry(); });
    connect(m_deleteEntry, &QPushButton::clicked, this, [this] { OnDeleteEntry(); });
    connect(m_plusAdd, &QPushButton::clicked, this, [this] { OnPlusAdd(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    // Typed text is no longer the shown entry, so it may be added but not deleted. The empty
    // argument makes SetCurrentWord() read the field.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        SetCurrentWord(QString());
        m_addEntry->setEnabled(true);
        m_deleteEntry->setEnabled(false);
    });
    // Switching modes toggles both radio buttons; the one going off is ignored, so the word is
    // composed once, under the new mode.
    auto modeChanged = [this](bool on) {
        if (!on)
            return;
        ReadControls();
        SetCurrentWord(QString());
    };
    connect(m_single, &QRadioButton::toggled, this, modeChanged);
    connect(m_parentWord, &QRadioButton::toggled, this, modeChanged);
    connect(m_graph, &NotifyingWidget::notify, this, [this](int, int) { OnGraphClicked(); });
    connect(m_palette, &NotifyingWidget::notify, this, [this](int code, int id) {
        if (code == kNotifyItem)
            OnPaletteClicked(id);
    });
    setAcceptDrops(true);
}

CTraitsDlg::~CTraitsDlg()
{
    // Done while the graph still exists: as a child widget it is deleted later, by the base class
    // destructor.
    m_graph->StopLayout();
}

void CTraitsDlg::SetRequest(const TraitsEditRequest& r)
{
    m_pList = r.list;
    m_repaintOwner = r.repaintOwner;
    m_strReplace = r.replaceText;
    m_crReplaced = r.replacedColor;
    m_nPictureIndex = r.pictureIndex;
    m_nWordMode = r.wordMode;
}

// Meaningful once the dialog has closed, since accepted comes from QDialog::result(). After the
// answer NO both dictionaryChanged and discardChanges are true, so a caller has to look at
// discardChanges before saving.
TraitsEditResult CTraitsDlg::Result() const
{
    TraitsEditResult r;
    r.accepted = result() == QDialog::Accepted;
    // Changes this dialog wrote itself leave nothing for the cloud to save.
    r.dictionaryChanged = m_bDictionaryChanged != 0 && !m_bSaved;
    r.discardChanges = m_bDiscardChanges != 0;
    r.word = m_strCurrentWord;
    r.color = m_crCurrent;
    r.pictureIndex = m_nPictureIndex;
    return r;
}

QString CTraitsDlg::StartEntry() const
{
    return m_pList ? m_pList->Dictionary().description : QString();
}

void CTraitsDlg::showEvent(QShowEvent* e)
{
    InitDialog();
    QDialog::showEvent(e);
}

// Called on each show but does its work only the first time: a dialog shown again keeps its word,
// colour and palette, and a later SetRequest() does not switch it to replace mode.
void CTraitsDlg::InitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    if (!m_strReplace.isEmpty()) {
        m_bReplaceMode = 1;
        m_add->setText(QStringLiteral("Replace"));
        m_crCurrent = m_crReplaced;
    }
    (m_nWordMode == 1 ? m_parentWord : m_single)->setChecked(true);
    m_graph->ApplyUiScale();
    m_words->SetLargeFonts();
    // Puts the start entry in the field, so the replaced item's text has to be set afterwards,
    // below.
    ShowWord(StartEntry());
    LoadPalette();
    m_palette->m_bPaletteMode = 1;
    m_palette->m_bShowAddBox = 1;
    m_palette->m_strCaption.clear();
    m_palette->SetTextSize(100);
    if (m_bReplaceMode) {
        SetFieldText(m_strReplace);
        m_words->SetWords(QString(), 0, m_strReplace, m_crCurrent);
    }
}

void CTraitsDlg::LoadPalette()
{
    m_palette->List()->LoadSettingsPaletteOr(kPaletteFile,
                                             std::vector<uint32_t>(std::begin(kDefaultSwatches), std::end(kDefaultSwatches)));
}

void CTraitsDlg::ReadControls()
{
    m_nWordMode = m_parentWord->isChecked() ? 1 : 0;
}

// Moves the dialog to one entry. The graph is filled before SetCurrentWord() runs, because in
// parent mode that asks the graph for the previous word. Without a list only the mode is read.
void CTraitsDlg::ShowWord(const QString& word)
{
    ReadControls();
    if (!m_pList)
        return;
    const QString lower = itemdict::wide(itemdict::narrowLower(word));
    m_strShownWord = lower;
    itemdict::ShowInGraph(*m_graph, m_pList->Dictionary(), lower);
    {
        // Keeps the typing handler from running for a word the dialog puts in itself; the current
        // word and the buttons are set below instead.
        const QSignalBlocker block(m_edit);
        SetFieldText(lower);
    }
    SetCurrentWord(QString());
    // Nothing new has been typed, so there is nothing to add. The start entry must stay; the
    // comparison ignores case because lower has lost any capitals.
    m_addEntry->setEnabled(false);
    m_deleteEntry->setEnabled(lower.compare(StartEntry(), Qt::CaseInsensitive) != 0);
}

QLineEdit* CTraitsDlg::wordField() const
{
    return m_edit;
}

void CTraitsDlg::SetFieldText(const QString& text)
{
    m_fieldText = text;
    if (text.isEmpty())
        m_edit->SetWindowText(text);
    else
        m_edit->ShowGivenText(text);
}

// Typing enables Add Entry and ShowWord() disables it, so the button marks input not yet handled.
// With "sun" shown, typing "moon" gives true; typing "sun" again leaves the button enabled, but
// the text equals m_fieldText and the result is false.
bool CTraitsDlg::WordNotAdded() const
{
    return m_addEntry->isEnabled() && !m_edit->text().trimmed().isEmpty() && m_edit->text() != m_fieldText;
}

// An empty argument stands for the text in the field. In parent mode the result also depends on
// the graph's previous word and the start entry.
void CTraitsDlg::SetCurrentWord(const QString& given)
{
    QString word = given.isEmpty() ? m_edit->text() : given;
    if (m_nWordMode == 1)
        word = itemdict::ComposeWithParent(word, m_graph->GetPreviousWord(), StartEntry());
    m_strCurrentWord = word;
    UpdateWordPair();
}

// The old word appears beside the new one only when they differ: when "sea" is being replaced, the
// preview shows "sea" alone until "lake" is typed, then both, each in its own colour.
void CTraitsDlg::UpdateWordPair()
{
    const bool noFirst = m_strReplace.isEmpty() || m_strReplace == m_strCurrentWord;
    m_words->SetWords(noFirst ? QString() : m_strReplace, m_crReplaced, m_strCurrentWord, m_crCurrent);
}

void CTraitsDlg::OnFind()
{
    ReadControls();
    // With a list set, ShowWord() disables Add Entry, so a word that was looked up no longer
    // counts as typed and reject() does not ask about it.
    ShowWord(m_edit->text());
}

void CTraitsDlg::OnAddEntry()
{
    ReadControls();
    if (!m_pList)
        return;
    const QString text = m_edit->text();
    // A word the dictionary's code page cannot hold is named, and nothing is stored.
    if (text.trimmed().isEmpty() || !wordsCanBeStored(this, text))
        return;
    CDictionary& dict = m_pList->Dictionary();
    // With an entry shown, the typed word goes under it; without one it becomes a head word. The
    // view returns to the shown entry even if nothing was added.
    if (!m_strShownWord.isEmpty()) {
        const itemdict::AddResult added = itemdict::AddSubEntry(dict, m_strShownWord, text);
        if (added != itemdict::AddResult::SameWord && added != itemdict::AddResult::Refused)
            m_bDictionaryChanged = 1;
        ShowWord(m_strShownWord);
        return;
    }
    const QString head = itemdict::AddHeadWord(dict, text);
    if (head.isEmpty())
        return;
    m_bDictionaryChanged = 1;
    ShowWord(head);
}

void CTraitsDlg::OnDeleteEntry()
{
    ReadControls();
    if (!m_pList || m_strShownWord.isEmpty())
        return;
    const std::string doomed = itemdict::narrowLower(m_edit->text().trimmed());
    if (itemdict::wide(doomed).compare(StartEntry(), Qt::CaseInsensitive) == 0) {
        ui::messageBox(this, QStringLiteral("Start Entry cannot be removed"), QString(), ui::MB_OK);
        return;
    }
    const QString question = QStringLiteral("Do you want to delete the entry: ") + m_edit->text() +
                             QStringLiteral("\r\nand all associated sub-entries?");
    if (ui::messageBox(this, question, QString(), ui::MB_YESNO | ui::MB_DEFBUTTON2) != ui::IDYES)
        return;
    // Read before the deletion and PopHistory() can alter the graph's history; it is both the
    // parent passed to DeleteEntry() and the entry shown next.
    QString parent = m_graph->GetPreviousWord();
    if (parent.isEmpty())
        parent = StartEntry();
    const itemdict::DeleteOutcome out =
        itemdict::DeleteEntry(m_pList->Dictionary(), doomed, itemdict::narrowLower(parent), itemdict::DeleteOptions{});
    if (out.changed()) {
        m_bDictionaryChanged = 1;
        m_graph->PopHistory();
    }
    ShowWord(parent);
}

// Appends the current word to the list, with a picture if one was chosen. An index of -1, or one
// past the dictionary's images, means text only. With itemHeight 20, AddPicture() is given 80 and
// 20.
void CTraitsDlg::DeliverCurrentWord()
{
    if (!m_pList)
        return;
    const COLORREF ink = itemdict::ItemTextColor(m_crCurrent);
    const auto& pictures = m_pList->Dictionary().images.m_entries;
    if (m_nPictureIndex >= 0 && size_t(m_nPictureIndex) < pictures.size()) {
        const int h = m_pList->itemHeight;
        const int id = m_pList->AddPicture(pictures[size_t(m_nPictureIndex)]->m_image, 4 * h, h);
        if (id > 0) {
            m_pList->AddImageItem(m_strCurrentWord, m_crCurrent, int(ink), id);
            return;
        }
        // The word goes in without its picture, and that is said.
        tw::ui::messageBox(this, tw::imaging::PictureNotAddedMessage(m_strCurrentWord), QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    }
    m_pList->AddItem(m_strCurrentWord, m_crCurrent, int(ink), 0, 0);
}

// Adds without closing. Both history lists are emptied before ShowWord() refills the graph, so the
// next word begins at the start entry and not on the path just walked.
void CTraitsDlg::OnPlusAdd()
{
    DeliverCurrentWord();
    if (m_repaintOwner)
        m_repaintOwner();
    m_graph->m_history.clear();
    m_graph->m_historyIds.clear();
    ShowWord(StartEntry());
}

void CTraitsDlg::OnAdd()
{
    // Asked before anything is delivered, so Cancel or a failed save leaves the cloud as it was.
    if (!PromptSaveChanges())
        return;
    // A replaced item is not touched here: the caller takes its new word, colour and picture from
    // Result().
    if (!m_bReplaceMode)
        DeliverCurrentWord();
    m_graph->StopLayout();
    accept();
}

void CTraitsDlg::reject()
{
    // The word typed is what "Add" puts on the cloud (or "Replace" puts in
    // place of the item): it goes only when the writer says so.
    const QString typed = m_strCurrentWord.trimmed();
    // Passing both words to one arg() call fills the two places in a single pass, so a "%2" inside
    // the typed word is not taken for a place marker.
    const ui::TypedTextQuestion question =
        m_bReplaceMode
            ? ui::TypedTextQuestion{QStringLiteral("You typed \"%1\" and did not put it in place of \"%2\".\r\n\r\n"
                                                   "Replace it before closing?")
                                        .arg(typed, m_strReplace),
                                    QStringLiteral("Replace"), QStringLiteral("Close without it")}
            : ui::TypedTextQuestion{QStringLiteral("You typed \"%1\" and did not add it.\r\n\r\nAdd it before closing?")
                                        .arg(typed),
                                    QStringLiteral("Add"), QStringLiteral("Close without it")};
    if (!ui::mayDropTypedText(this, WordNotAdded(), question, [this] {
            OnAdd();   // closes as "Add" does, or stays open when the dictionary's question was cancelled
            // OnAdd() has already asked the dictionary's question and closed the dialog if it
            // could, so the reject under way must not go on.
            return false;
        }))
        return;
    if (!PromptSaveChanges())
        return;
    m_graph->StopLayout();
    QDialog::reject();
}

bool CTraitsDlg::PromptSaveChanges()
{
    ReadControls();
    m_bDiscardChanges = 0;
    TraitsItemList* palette = m_palette->List();
    // Palette edits are saved whatever the answer to the dictionary's question, Cancel included.
    if (palette->modified)
        palette->SaveSettingsPalette(kPaletteFile);
    if (m_bDictionaryChanged) {
        const int answer = ui::messageBox(
            this,
            QStringLiteral("You have made changes to the dictionary.\r\nPress YES to save the changes permanently, NO to ignore."),
            QString(), ui::MB_YESNOCANCEL);
        if (answer == ui::IDNO) {
            m_bDiscardChanges = 1;
        } else if (answer != ui::IDYES) {
            return false;   // Cancel: back to the dictionary, every change kept
        } else if (m_pList && !m_pList->dictionaryFile.isEmpty()) {
            if (!m_pList->SaveDictionary())
                return false;   // the failure has been said; the dialog stays open with the changes
            // Makes Result() report no change. When the list has no dictionary file, YES leaves
            // this at 0, so the change is still reported to the caller.
            m_bSaved = 1;
        }
    }
    return true;
}

void CTraitsDlg::OnGraphClicked()
{
    // Colour and picture are taken first, because ShowWord() redraws the preview with m_crCurrent.
    m_crCurrent = m_graph->m_crClicked;
    m_nPictureIndex = m_graph->m_nClickedImage;
    ShowWord(m_graph->m_strClickedKey);
}

void CTraitsDlg::OnPaletteClicked(int index)
{
    const TraitsItemList* list = m_palette->List();
    if (index < 0 || index >= list->GetSize())
        return;
    const COLORREF c = list->items[size_t(index)].color;
    // Colour 0 counts as no choice, so the current colour stays.
    if (c == 0)
        return;
    m_crCurrent = c;
    UpdateWordPair();
}

void CTraitsDlg::AddDroppedPicture(const QString& path)
{
    if (!m_pList)
        return;
    CISImageEx picture;
    if (!itemdict::PrepareDroppedPicture(path, m_pList->itemHeight, picture))
        return;
    // The picture goes in under the shown entry, and the word returned is the one to show next. An
    // empty one means it was not stored, so the dictionary is not marked as changed.
    const QString show = itemdict::AddPictureEntry(m_pList->Dictionary(), m_strShownWord, picture);
    if (show.isEmpty()) {
        tw::ui::messageBox(this, tw::imaging::PictureNotAddedMessage(QFileInfo(path).fileName()), QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return;
    }
    m_bDictionaryChanged = 1;
    ShowWord(show);
}

void CTraitsDlg::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CTraitsDlg::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    e->acceptProposedAction();
    AddDroppedPicture(urls.first().toLocalFile());
}

} // namespace tw
