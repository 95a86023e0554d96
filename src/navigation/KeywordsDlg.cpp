/*
 * Edits the smart tags of one document row in place and offers the project's tags to copy from.
 * m_WorkingTag is a copy of the tag being edited; the handlers change it and WriteWorkingTag
 * stores it at m_SelectedIndex in the row's list, so edits count at once and not on Close.
 * ShowSelectedTag goes the other way, from the copy to the controls. m_Quiet is raised while code
 * sets the edits, so that this is not taken for typing. SetTagRow must come before DoModal, or
 * there is no list to edit.
 */
#include "navigation/KeywordsDlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "itemviews/ItemCanvas.h"
#include "core/UserDiffData.h"
#include "navigation/DialogUnits.h"
#include "itemviews/TraitsMultiWnd.h"
#include "itemviews/TraitsRLWnd.h"
#include "itemviews/TraitsWnd.h"
#include "language/Dictionary.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

namespace {

// While this is set, DoModal returns its result and does not enter the event loop.
std::function<int(CKeywordsDlg&)> s_hook;

// The template entry among the project tags; OnProjectTagsNotify compares with this text to keep
// it from being deleted.
const QString kNewTag = QStringLiteral("+New Tag");
const QString kDictionaryFilter =
    QStringLiteral("Tamblewick/Korrin Partial Dictionary (*.dcc);;Tamblewick/Korrin Dictionary File (*.dic)");

QString userDictionaryFolder()
{
    CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"));
    return data.CreateUserFolder();
}

// Sets a line edit's text without moving the caret further than the text allows.
void setEditText(QLineEdit* edit, const QString& text)
{
    if (edit->text() == text)
        return;
    // setText moves the caret to the end, so the old position is put back, cut to the new length:
    // caret 9 with a text of 6 characters ends at 6.
    const int caret = edit->cursorPosition();
    edit->setText(text);
    edit->setCursorPosition(std::min<int>(caret, int(text.size())));
}

} // namespace

CKeywordsDlg::CKeywordsDlg(QWidget* parent)
    : QDialog(parent), m_ProjectHeader(new tw::CHeadStatic(QStringLiteral("Project Tags"), this)),
      m_ProjectTags(new tw::CTraitsMultiWnd(this)), m_NameEdit(new tw::CTitleEdit(this)),
      m_AddToUserTags(new QPushButton(QStringLiteral("Add to User Defined Tags"), this)),
      m_NameNotice(new QLabel(this)),
      m_DeleteUserTag(new QPushButton(QStringLiteral("Delete User Tag"), this)), m_ColorCloud(new tw::CTraitsWnd(this)),
      m_ActionHeader(new tw::CHeadStatic(QStringLiteral("Action"), this)),
      m_TriggerHeader(new tw::CHeadStatic(QStringLiteral("Action  Trigger"), this)),
      m_ActionRadios{new QRadioButton(QStringLiteral("No Action"), this),
                     new QRadioButton(QStringLiteral("Enter Text at cursor"), this),
                     new QRadioButton(QStringLiteral("Open Web Page"), this),
                     new QRadioButton(QStringLiteral("Open External File"), this),
                     new QRadioButton(QStringLiteral("Open User Dictionary"), this)},
      m_TriggerRadios{new QRadioButton(QStringLiteral("Single Click"), this),
                      new QRadioButton(QStringLiteral("Double Click"), this)},
      m_ParameterEdit(tw::NewValueEdit(this)), m_New(new QPushButton(QStringLiteral("New"), this)),
      m_Browse(new QPushButton(QStringLiteral("..."), this)),
      m_Tip(new QLabel(QStringLiteral("Tip: Use  #SELTEXT#  to enter selected word from editor in the URL"), this)),
      m_DocumentTags(new tw::CTraitsWnd(this)), m_RemoveAll(new QPushButton(QStringLiteral("Remove all Tags"), this)),
      m_Close(new QPushButton(QStringLiteral("Close"), this)), m_Cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Smart Tags"));
    m_WorkingTag.color = 0xF2D4C5;
    m_WebSearchTemplate = WebSearchTemplate();

    m_ProjectTags->setObjectName(QStringLiteral("ProjectTags"));
    m_NameEdit->setObjectName(QStringLiteral("TagName"));
    m_NameEdit->setBackgroundColor(tw::fromQColor(m_NameEdit->palette().color(QPalette::Base)));
    m_ParameterEdit->setObjectName(QStringLiteral("TagParameter"));
    m_DocumentTags->setObjectName(QStringLiteral("DocumentTags"));
    m_ColorCloud->setObjectName(QStringLiteral("TagColor"));

    const tw::COLORREF face = tw::fromQColor(palette().color(QPalette::Button));
    // The cloud draws the same list that OnInitDialog loads, so an id it reports is an index into
    // m_Colors.
    m_ColorCloud->m_pList = &m_Colors;
    m_ColorCloud->m_crBack = face;
    m_ColorCloud->m_bPaletteMode = 1;
    m_ColorCloud->m_bShowAddBox = 1;
    m_ColorCloud->m_strCaption = QStringLiteral("Color");
    m_ColorCloud->SetTextSize(100);

    m_ProjectTags->m_dTabScale = 1.0;
    // The tabs must exist before tabStripWidth measures them for the minimum size further down.
    for (const DocumentTab& t : kSmartTagTabs)
        m_ProjectTags->AddTab(QString::fromLatin1(t.caption), t.color, t.key);
    m_ProjectTags->m_bWrap = 1;
    m_ProjectTags->m_crBack = face;
    m_ProjectTags->UpdateTextSize();

    m_DocumentTags->m_crBack = 0xE1E1E1;
    m_DocumentTags->m_bShowAddBox = 1;
    m_DocumentTags->SetTextSize(100);
    m_DocumentTags->m_strCaption = QStringLiteral("Document Tags");
    m_DocumentTags->m_bUnderlineSelection = 1;
    m_DocumentTags->m_bPostEmptyClicks = 1;

    m_ActionHeader->accentColor = 0x86AEDD;
    m_AddToUserTags->hide();
    m_NameNotice->setObjectName(QStringLiteral("TagNameNotice"));
    m_NameNotice->setWordWrap(true);
    m_NameNotice->setStyleSheet(QStringLiteral("color: #A00000;"));
    m_NameNotice->hide();
    m_DeleteUserTag->hide();   // never shown: user tags are deleted in the project tags cloud
    m_Cancel->hide();
    m_Close->setDefault(true);

    // Layout: the project's tags on top, the name and colour of the tag, its
    // action and trigger, the document's tags at the bottom.
    const int unit = fontMetrics().height();
    m_ProjectTags->setMinimumSize(tabStripWidth(*m_ProjectTags), 9 * unit);
    m_ColorCloud->setMinimumSize(20 * unit, 6 * unit);
    m_DocumentTags->setMinimumHeight(4 * unit);
    m_ActionHeader->setMinimumHeight(unit + 4);
    m_TriggerHeader->setMinimumHeight(unit + 4);
    m_ProjectHeader->setMinimumHeight(unit + 4);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_ProjectHeader, 0, 0, 1, 3);
    grid->addWidget(m_ProjectTags, 1, 0, 1, 3);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->addWidget(m_NameEdit);
    nameColumn->addWidget(m_NameNotice);
    auto* nameButtons = new QHBoxLayout;
    nameButtons->addWidget(m_AddToUserTags);
    nameButtons->addWidget(m_DeleteUserTag);
    nameButtons->addStretch(1);
    nameColumn->addLayout(nameButtons);
    nameColumn->addStretch(1);
    grid->addLayout(nameColumn, 2, 0);
    grid->addWidget(m_ColorCloud, 2, 1, 1, 2);
    auto* actions = new QGridLayout;
    actions->addWidget(m_ActionHeader, 0, 0, 1, 2);
    actions->addWidget(m_TriggerHeader, 0, 2);
    auto* actionGroup = new QButtonGroup(this);
    auto* triggerGroup = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        m_ActionRadios[i]->setObjectName(QStringLiteral("Action%1").arg(i));
        actionGroup->addButton(m_ActionRadios[i], i);
        // Three radios to a column: 0 to 2 go to rows 1 to 3 of column 0, 3 and 4 to rows 1 and 2
        // of column 1. Row 0 holds the headers.
        actions->addWidget(m_ActionRadios[i], 1 + i % 3, i / 3);
        // The clicked signal comes from the user and not from setChecked, so RefreshControls can
        // set the radios without running the handler.
        connect(m_ActionRadios[i], &QRadioButton::clicked, this, [this, i] { OnActionClicked(i); });
    }
    for (int i = 0; i < 2; ++i) {
        m_TriggerRadios[i]->setObjectName(QStringLiteral("Trigger%1").arg(i));
        triggerGroup->addButton(m_TriggerRadios[i], i);
        actions->addWidget(m_TriggerRadios[i], 1 + i, 2);
        connect(m_TriggerRadios[i], &QRadioButton::clicked, this, [this, i] { OnTriggerClicked(i); });
    }
    actions->setColumnStretch(1, 1);
    grid->addLayout(actions, 3, 0, 1, 3);
    auto* parameterRow = new QHBoxLayout;
    parameterRow->addWidget(m_ParameterEdit, 1);
    parameterRow->addWidget(m_New);
    parameterRow->addWidget(m_Browse);
    grid->addLayout(parameterRow, 5, 0, 1, 3);
    grid->addWidget(m_Tip, 6, 0, 1, 3);
    grid->addWidget(m_DocumentTags, 7, 0, 1, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_RemoveAll);
    bottom->addStretch(1);
    bottom->addWidget(m_Cancel);
    bottom->addWidget(m_Close);
    grid->addLayout(bottom, 8, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 3);
    grid->setRowStretch(7, 1);
    m_Tip->setMinimumHeight(unit);
    resize(dialogUnitsToPixels(this, 540, 330).expandedTo(minimumSizeHint()));

    m_ActionRadios[0]->setChecked(true);
    m_TriggerRadios[0]->setChecked(true);

    connect(m_NameEdit, &QLineEdit::textChanged, this, &CKeywordsDlg::OnNameChanged);
    connect(m_ParameterEdit, &QLineEdit::textChanged, this, &CKeywordsDlg::OnParameterChanged);
    connect(m_Browse, &QPushButton::clicked, this, &CKeywordsDlg::OnBrowse);
    connect(m_New, &QPushButton::clicked, this, &CKeywordsDlg::OnNewDictionary);
    connect(m_RemoveAll, &QPushButton::clicked, this, &CKeywordsDlg::OnRemoveAll);
    connect(m_AddToUserTags, &QPushButton::clicked, this, &CKeywordsDlg::OnAddToUserTags);
    connect(m_Close, &QPushButton::clicked, this, &CKeywordsDlg::accept);
    connect(m_Cancel, &QPushButton::clicked, this, &CKeywordsDlg::reject);
    connect(m_DocumentTags, &tw::CTraitsWnd::notify, this, &CKeywordsDlg::OnDocumentTagsNotify);
    connect(m_ColorCloud, &tw::CTraitsWnd::notify, this, &CKeywordsDlg::OnColorNotify);
    connect(m_ProjectTags, &tw::CTraitsMultiWnd::notify, this, &CKeywordsDlg::OnProjectTagsNotify);
}

CKeywordsDlg::~CKeywordsDlg()
{
    // The clouds must not reach the row's list once the dialog is gone.
    m_DocumentTags->m_pList = nullptr;
}

// The row is not owned and has to outlive the dialog's use of it. The document cloud draws the
// row's own list, not a copy, so both show an edit once they are repainted. With a null row there
// is nothing to edit.
void CKeywordsDlg::SetTagRow(tw::CTraitsRLWnd* row)
{
    m_TagRow = row;
    m_DocumentTags->m_pList = row ? row->List() : nullptr;
    m_DocumentTags->update();
}

QLineEdit* CKeywordsDlg::NameEdit() const
{
    return m_NameEdit;
}

TraitsItemList* CKeywordsDlg::DocumentTags() const
{
    // Asked of the row each time and not kept; null without a row, which the callers check for.
    return m_TagRow ? m_TagRow->List() : nullptr;
}

void CKeywordsDlg::OnInitDialog()
{
    LoadTimeColors(m_Colors, kPaletteColors14, 14);
    FillProjectTags();
    m_SelectedIndex = -1;
    m_DocumentTags->m_nSelected = -1;
    UpdateActionControls();
    // Emptying the edits must not reach the handlers: with no tag selected, OnNameChanged would
    // take the empty text for the name of a new tag and put up the notice.
    const QSignalBlocker blockName(m_NameEdit), blockParameter(m_ParameterEdit);
    m_NameEdit->SetWindowText(QString());
    m_ParameterEdit->SetWindowText(QString());
}

int CKeywordsDlg::DoModal()
{
    // Runs before the hook as well, so a hook gets a filled dialog with no tag selected.
    OnInitDialog();
    if (s_hook)
        return s_hook(*this);
    return exec() == QDialog::Accepted ? tw::ui::IDOK : tw::ui::IDCANCEL;
}

void CKeywordsDlg::SetRunHook(std::function<int(CKeywordsDlg&)> hook)
{
    s_hook = std::move(hook);
}

void CKeywordsDlg::FillProjectTags()
{
    BuildProjectTags(*projectHost(), *m_ProjectTags->List());
    m_ProjectTags->AddUserTag(kNewTag);
    m_ProjectTags->update();
}

// --- showing and taking the working tag ------------------------------------------

void CKeywordsDlg::ReadControls()
{
    // The radio's index is the stored action code: 0 none, 1 text at the cursor, 2 web page, 3
    // external file, 4 user dictionary.
    for (int i = 0; i < 5; ++i)
        if (m_ActionRadios[i]->isChecked())
            m_Action = i;
    m_Trigger = m_TriggerRadios[1]->isChecked() ? 1 : 0;
    m_Parameter = m_ParameterEdit->text();
}

void CKeywordsDlg::RefreshControls()
{
    // ShowParameter changes the edit, which would otherwise come back through OnParameterChanged
    // and be stored as if typed. m_Quiet is a count and not a flag, so one quiet stretch may call
    // another without ending early.
    ++m_Quiet;
    m_ActionRadios[std::clamp(m_Action, 0, 4)]->setChecked(true);
    m_TriggerRadios[m_Trigger == 1 ? 1 : 0]->setChecked(true);
    ShowParameter();
    --m_Quiet;
}

void CKeywordsDlg::ShowParameter()
{
    // Whether the parameter counts as given depends on the action and the tag's name too, so
    // m_Action and m_WorkingTag must be up to date before this is called.
    m_ParameterEdit->ShowValue(m_Parameter, IsGivenTagParameter(m_Action, m_Parameter, m_WorkingTag.text));
}

// Loads the controls from m_WorkingTag; the caller fills that and m_SelectedIndex first. The name
// and parameter are set quietly, so showing a tag never writes it back.
void CKeywordsDlg::ShowSelectedTag()
{
    ++m_Quiet;
    if (IsGivenTagName(m_WorkingTag))
        m_NameEdit->ShowGivenText(m_WorkingTag.text);
    else
        m_NameEdit->SetWindowText(m_WorkingTag.text);
    // In a tag extra1 is the action, extra2 the trigger and note the parameter. A stored action
    // out of range is pulled in, so 9 is shown as 4, and a trigger other than 1 counts as a single
    // click.
    m_Action = std::clamp(int(m_WorkingTag.extra1), 0, 4);
    m_Parameter = m_WorkingTag.note;
    ShowParameter();
    m_Trigger = m_WorkingTag.extra2 == 1 ? 1 : 0;
    --m_Quiet;

    ShowNameNotice(QString());
    m_ColorCloud->m_strNotice.clear();
    m_NameEdit->setEnabled(true);
    m_ColorCloud->setEnabled(true);
    m_DeleteUserTag->hide();
    m_AddToUserTags->hide();
    // A linked tag's name is locked here. Its colour is locked only when colorTag is set as well,
    // and the notice in the colour cloud then says so. Only a tag without a link is offered for
    // the user defined tags.
    if (m_WorkingTag.linkId != 0) {
        m_NameEdit->setEnabled(false);
        if (m_WorkingTag.colorTag != 0) {
            m_ColorCloud->setEnabled(false);
            m_ColorCloud->m_strNotice = QString::fromLatin1(kLinkedColorNotice);
            m_ColorCloud->m_crNotice = m_WorkingTag.color;
        }
    } else {
        m_AddToUserTags->show();
    }
    m_ColorCloud->update();
    m_Parameter = m_WorkingTag.note;
    RefreshControls();
    UpdateActionControls();
}

// Takes the action, trigger and parameter from the members and not from the controls, so
// ReadControls has to run first or the members be set by hand. The cloud and the row are both
// repainted because they draw the same list.
void CKeywordsDlg::CommitTagControls()
{
    m_WorkingTag.extra1 = m_Action;
    m_WorkingTag.extra2 = m_Trigger;
    m_WorkingTag.note = m_Parameter;
    WriteWorkingTag();
    m_DocumentTags->update();
    if (m_TagRow)
        m_TagRow->update();
}

// Stores the working copy over the selected tag and returns false when its name was refused. The
// other fields are stored even then, while the list keeps the old name and m_WorkingTag the typed
// one: in a document with "Mara" and "Jon", renaming Jon to "Mara" leaves "Jon" in the list. No
// list or no selection counts as success, with nothing written.
bool CKeywordsDlg::WriteWorkingTag()
{
    TraitsItemList* list = DocumentTags();
    if (!list || m_SelectedIndex < 0 || m_SelectedIndex >= list->GetSize())
        return true;
    TraitsItem tag = m_WorkingTag;
    const QString taken = TakenTagName(*list, tag.text, m_SelectedIndex);
    // A null string means the name is free; otherwise it is the text of the notice to show.
    if (!taken.isNull())
        tag.text = list->items[size_t(m_SelectedIndex)].text;
    list->SetItem(m_SelectedIndex, &tag);
    return taken.isNull();
}

void CKeywordsDlg::ShowNameNotice(const QString& text)
{
    m_NameNotice->setText(text);
    m_NameNotice->setVisible(!text.isEmpty());
}

// Answers whether the caller may leave the name being edited. It asks only while the notice is up,
// the name can be edited and the typed text differs from what the list holds. After false the
// caller must leave the selection, or the open dialog, as it is.
bool CKeywordsDlg::MayDropRefusedName()
{
    TraitsItemList* list = DocumentTags();
    // isHidden looks at the label's own state, while isVisible would be false whenever the dialog
    // is not on screen, as it may be when a hook runs it.
    if (!list || m_NameNotice->isHidden() || !m_NameEdit->isEnabled())
        return true;
    // Empty when no tag is selected; the question then speaks of letting the typed name go instead
    // of the tag keeping its old one.
    const QString kept = m_SelectedIndex >= 0 && m_SelectedIndex < list->GetSize()
                             ? list->items[size_t(m_SelectedIndex)].text
                             : QString();
    const QString typed = m_NameEdit->text();
    if (typed == kept)
        return true;
    // Nothing can store that name here: the question offers only to let it go.
    const tw::ui::TypedTextQuestion question{
        m_NameNotice->text()
            + (kept.isEmpty() ? QStringLiteral("\r\n\r\nLet the name \"%1\" go?").arg(typed)
                              : QStringLiteral("\r\n\r\nThe tag keeps its name \"%1\".").arg(kept)),
        QString(), QStringLiteral("Let it go")};
    if (!tw::ui::mayDropTypedText(this, true, question, [] { return false; }))
        return false;
    ShowNameNotice(QString());
    return true;
}

// Brings the visible and enabled controls in line with m_Action, m_SelectedIndex and the working
// tag's link, so it has to run after a change to any of these.
void CKeywordsDlg::UpdateActionControls()
{
    // Browse serves files and dictionaries, New only dictionaries. The parameter can be typed for
    // actions 1 to 3; a dictionary's name comes through the two buttons.
    m_Browse->setVisible(m_Action == 3 || m_Action == 4);
    m_New->setVisible(m_Action == 4);
    // Without a tag shown nothing would keep an action or what is typed for it.
    const bool tagShown = DocumentTags() && m_SelectedIndex >= 0 && m_SelectedIndex < DocumentTags()->GetSize();
    for (QRadioButton* radio : m_ActionRadios)
        radio->setEnabled(tagShown);
    for (QRadioButton* radio : m_TriggerRadios)
        radio->setEnabled(tagShown);
    m_Browse->setEnabled(tagShown);
    m_New->setEnabled(tagShown);
    m_ParameterEdit->setEnabled(tagShown && m_Action >= 1 && m_Action <= 3);
    // Action 0 on a linked tag opens its document, so the label follows linkId.
    m_ActionRadios[0]->setText(m_WorkingTag.linkId != 0 ? QStringLiteral("Open Linked Document")
                                                        : QStringLiteral("No Action"));
    m_Tip->setVisible(m_Action == 2);
}

// Keeps the dialog's index and the cloud's equal; -1 means no tag. It neither loads m_WorkingTag
// nor shows the name and colour, which is left to the caller.
void CKeywordsDlg::SelectInDocument(int index)
{
    m_SelectedIndex = index;
    m_DocumentTags->m_nSelected = index;
    UpdateActionControls();
}

void CKeywordsDlg::Repaint()
{
    m_DocumentTags->update();
    if (m_TagRow)
        m_TagRow->update();
    update();
}

// --- edits ----------------------------------------------------------------------

void CKeywordsDlg::OnNameChanged(const QString& text)
{
    if (m_Quiet)
        return;
    TraitsItemList* list = DocumentTags();
    if (!list)
        return;
    m_WorkingTag.text = text;
    const QString taken = TakenTagName(*list, text, m_SelectedIndex);
    // With nothing selected, typing makes the tag: the first acceptable text is appended and
    // selected, and later keys rename it in the other branch. Typing "Ann" into a document without
    // tags appends "A", then renames it to "An" and "Ann".
    if (m_SelectedIndex < 0) {
        if (!taken.isNull()) {
            // No tag is made of a blank name or of one the document has.
            ShowNameNotice(taken);
            return;
        }
        // Starts from a fresh tag, so that the link, kind and note of the tag shown before do not
        // carry over.
        TraitsItem tag;
        tag.text = text;
        tag.color = kPlainTagColor;
        m_WorkingTag = tag;
        SelectInDocument(list->AppendItem(&m_WorkingTag));
        // The new tag has no action yet: show that.
        m_Action = 0;
        m_Trigger = 0;
        m_Parameter.clear();
        RefreshControls();
        UpdateActionControls();
    } else {
        WriteWorkingTag();
    }
    // When the name was accepted, taken is null, and this hides an earlier notice.
    ShowNameNotice(taken);
    if (m_WorkingTag.kind == 0 && m_AddToUserTags->isHidden())
        m_AddToUserTags->show();
    Repaint();
}

void CKeywordsDlg::OnParameterChanged(const QString& text)
{
    if (m_Quiet)
        return;
    // The stored form may differ from what was typed. The edit is then corrected quietly, so that
    // this handler does not run again for its own change.
    m_Parameter = StoredTagParameter(text);
    if (m_Parameter != text) {
        ++m_Quiet;
        setEditText(m_ParameterEdit, m_Parameter);
        --m_Quiet;
    }
    m_WorkingTag.note = m_Parameter;
    WriteWorkingTag();
    Repaint();
}

void CKeywordsDlg::OnActionClicked(int action)
{
    // Lets the handler work when called without a click: ReadControls takes the action from the
    // radios, so the right one has to be checked first.
    if (action >= 0 && action < 5 && !m_ActionRadios[action]->isChecked()) {
        ++m_Quiet;
        m_ActionRadios[action]->setChecked(true);
        --m_Quiet;
    }
    ReadControls();
    // Text and web page actions derive their parameter from the old one, the first also from the
    // tag's name. The other actions keep it as it stands.
    if (m_Action == 1)
        m_Parameter = TextAtCursorParameter(m_Parameter, m_WorkingTag.text);
    else if (m_Action == 2)
        m_Parameter = WebPageParameter(m_Parameter);
    CommitTagControls();
    UpdateActionControls();
    // The parameter may just have been rewritten for these two, so the edit has to show it again.
    if (m_Action == 1 || m_Action == 2)
        RefreshControls();
}

void CKeywordsDlg::OnTriggerClicked(int trigger)
{
    if (trigger >= 0 && trigger < 2 && !m_TriggerRadios[trigger]->isChecked()) {
        ++m_Quiet;
        m_TriggerRadios[trigger]->setChecked(true);
        --m_Quiet;
    }
    // Reading all the controls first means the commit also stores the current action and
    // parameter, not just the trigger.
    ReadControls();
    CommitTagControls();
}

void CKeywordsDlg::OnBrowse()
{
    // Makes m_Action current before it decides which file dialog opens. A cancelled dialog gives
    // an empty path, and the parameter then stays as it was.
    ReadControls();
    if (m_Action == 4) {
        const QString path = tw::ui::getOpenFileName(this, QStringLiteral("Open Dictionary"), userDictionaryFolder(),
                                                     kDictionaryFilter);
        // The dictionary is looked up by name in the Dictionaries data folders.
        if (!path.isEmpty())
            m_Parameter = GetFileNameFromPath(path);
    } else if (m_Action == 3) {
        const QString path = tw::ui::getOpenFileName(this, QStringLiteral("Open File/Application"), QString(),
                                                     QStringLiteral("Any File (*)"));
        // Kept with its whole path, unlike the bare file name stored for a dictionary.
        if (!path.isEmpty())
            m_Parameter = path;
    }
    RefreshControls();
    CommitTagControls();
}

void CKeywordsDlg::OnNewDictionary()
{
    ReadControls();
    const QString chosen = tw::ui::getSaveFileName(this, QStringLiteral("Create New Dictionary"),
                                                   userDictionaryFolder(), kDictionaryFilter, QStringLiteral("dcc"));
    if (chosen.isEmpty())
        return;
    const QString path = NewDictionaryPath(chosen);
    // The name comes from the path NewDictionaryPath returns, which may differ from the one
    // chosen, so the tag refers to the file that is saved.
    const QString fileName = GetFileNameFromPath(path);
    {
        CDictionary dictionary;
        // For "Names.dcc" the description is "Names".
        dictionary.description = RemoveFileExtension(fileName);   // its start entry
        dictionary.Save(path);   // a file that cannot be written is reported there
    }
    m_Parameter = fileName;
    RefreshControls();
    CommitTagControls();
}

void CKeywordsDlg::OnRemoveAll()
{
    // No is the default button, so a stray Enter keeps the tags.
    if (tw::ui::messageBox(this, QStringLiteral("Remove all tags from the current document?"), QString(),
                           tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
        return;
    if (TraitsItemList* list = DocumentTags())
        list->RemoveAll();
    // The old index has no tag in the emptied list. Dropping it also disables the action controls,
    // and a name typed next starts a new tag.
    SelectInDocument(-1);
    Repaint();
}

void CKeywordsDlg::OnAddToUserTags()
{
    // Stores what the controls show before promoting, so that the document's tag and the user tag
    // get the same action and parameter.
    ReadControls();
    CommitTagControls();
    if (m_WorkingTag.kind == 0 && m_WorkingTag.text.trimmed().isEmpty()) {
        // After its user tag was deleted the working tag has no name: nothing
        // to promote, and the document's own tag keeps its name.
        tw::ui::messageBox(this, QStringLiteral("A tag needs a name before it can be added to the user defined tags."),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        m_DocumentTags->update();
        return;
    }
    if (m_WorkingTag.kind == 0) {
        // A user tag of that name with its own action or text is replaced only when the writer says so.
        ProjectModel* project = projectHost()->Project();
        if (project && !MayReplaceSameNamedTag(this, project->m_UserTags, m_WorkingTag)) {
            m_DocumentTags->update();
            return;
        }
        if (project)
            project->m_UserTags.SetOrAddItem(&m_WorkingTag);
        // The list is rebuilt from the project and not patched, so it shows what the project holds
        // after the replacement or addition.
        m_ProjectTags->List()->RemoveAll();
        FillProjectTags();
        // Found again by its text, because the rebuild may have changed the indexes.
        m_ProjectTags->SelectItem(0, m_WorkingTag.text);
    }
    m_DocumentTags->update();
}

void CKeywordsDlg::accept()
{
    // A refused name that the user wants to go on editing keeps the dialog open.
    if (!MayDropRefusedName())
        return;
    ReadControls();
    QDialog::accept();
}

void CKeywordsDlg::reject()
{
    // QDialog sends Escape and the window's close button here, so they ask about a refused name
    // too. Edits already stored in the row's list stay there.
    if (MayDropRefusedName())
        QDialog::reject();
}

// --- the clouds ------------------------------------------------------------------

void CKeywordsDlg::OnDocumentTagsNotify(int code, int id)
{
    TraitsItemList* list = DocumentTags();
    if (!list)
        return;
    // Asked before anything changes, because a click on another tag and the add box both replace
    // m_WorkingTag and with it the typed name. Deleting, reordering and empty clicks do not ask.
    if ((code == tw::kNotifyItem || (code == tw::kNotifyEvent && id == tw::kEventAdd)) && !MayDropRefusedName()) {
        // Keep editing: the tag edited stays the one selected.
        m_DocumentTags->m_nSelected = m_SelectedIndex;
        Repaint();
        return;
    }
    if (code == tw::kNotifyItem) {
        // The index moves only if the tag could be copied, so the working copy and m_SelectedIndex
        // keep naming the same tag.
        if (list->GetItem(id, &m_WorkingTag))
            m_SelectedIndex = id;
        ShowSelectedTag();
    } else if (code == tw::kNotifyEvent) {
        switch (id) {
        case tw::kEventAdd: {
            TraitsItem tag;
            tag.text = QString::fromLatin1(kNewTagName);
            tag.color = kPlainTagColor;
            m_WorkingTag = tag;
            SelectInDocument(list->AppendItem(&m_WorkingTag));
            ShowSelectedTag();
            // The keys go to the new tag's name, which gives way to them.
            m_NameEdit->setFocus(Qt::OtherFocusReason);
            break;
        }
        case tw::kEventDelete:
            // With index -1 the working copy is still shown, but WriteWorkingTag stores nothing,
            // and a changed name goes into a new tag.
            m_SelectedIndex = -1;
            ShowSelectedTag();
            break;
        case tw::kEventReorder:
            // The cloud holds the index after the move. Keeping the old one would write later
            // edits over a different tag.
            m_SelectedIndex = m_DocumentTags->m_nSelected;
            list->GetItem(m_SelectedIndex, &m_WorkingTag);
            ShowSelectedTag();
            break;
        case tw::kEventEmptyClick:
            // An empty click leaves the tag selected; the cloud's index is put back from the
            // dialog's.
            m_DocumentTags->m_nSelected = m_SelectedIndex;
            break;
        default:
            break;
        }
    }
    Repaint();
}

void CKeywordsDlg::OnColorNotify(int code, int id)
{
    if (code == tw::kNotifyItem) {
        // An id outside the palette gives colour 0 instead of reading past the list.
        m_WorkingTag.color = id >= 0 && id < m_Colors.GetSize() ? m_Colors.items[size_t(id)].color : 0;
        WriteWorkingTag();
        Repaint();
    } else if (code == tw::kNotifyEvent) {
        // An event here means something other than a picked colour, so the palette itself is saved
        // and the selected tag is left alone.
        SaveTimeColors(m_Colors);
    }
}

void CKeywordsDlg::OnProjectTagsNotify(int code, int id)
{
    (void)id;
    TraitsItemList* projectTags = m_ProjectTags->List();
    // The item is read from the cloud's m_nSelected, and an index outside the list is ignored for
    // clicks and deletions alike.
    const int s = m_ProjectTags->m_nSelected;
    if (s < 0 || s >= projectTags->GetSize())
        return;
    // A copy, because RemoveItem below takes the entry out of the list while its name and colour
    // are still needed.
    const TraitsItem chosen = projectTags->items[size_t(s)];
    if (code == tw::kNotifyItem) {
        TraitsItemList* list = DocumentTags();
        if (!list || !MayDropRefusedName())
            return;
        TraitsItem tag = m_WorkingTag;
        tag.text = chosen.text;
        tag.color = chosen.color;
        tag.note = m_ProjectTags->GetItemNote(s);
        tag.extra1 = chosen.extra1;
        tag.extra2 = chosen.extra2;
        // The three link fields are taken over together or cleared together: a plain tag chosen
        // while a linked one was being edited must not keep that document's link.
        const bool linked = chosen.linkId != 0;
        tag.linkId = linked ? chosen.linkId : 0;
        tag.kind = linked ? chosen.kind : 0;
        tag.colorTag = linked ? chosen.colorTag : 0;
        if (!MayReplaceSameNamedTag(this, *list, tag)) {
            // The document's own tag stays as it is, and is the one shown.
            const int own = int(std::find_if(list->items.begin(), list->items.end(),
                                             [&](const TraitsItem& t) { return t.text == tag.text; }) -
                                list->items.begin());
            // Without a match the search above ends at the list's size, so the selection moves
            // only when GetItem reports a tag.
            if (list->GetItem(own, &m_WorkingTag))
                SelectInDocument(own);
            Repaint();
            ShowSelectedTag();
            return;
        }
        m_WorkingTag = tag;
        // SetOrAddItem returns the index of the tag whether it replaced one or was appended, and
        // that tag becomes the one being edited.
        SelectInDocument(list->SetOrAddItem(&m_WorkingTag));
        m_ProjectTags->update();
        Repaint();
        ShowSelectedTag();
    } else if (code == tw::kNotifyEvent && id == tw::kEventDelete) {
        // Only the project's own plain tags can go; documents and the template stay.
        if (chosen.linkId != 0 || chosen.kind != 0 || chosen.text == kNewTag)
            return;
        // It goes from the project, and from every document's offer: asked first.
        if (!tw::ConfirmItemRemove(this, chosen.text))
            return;
        // The cloud's list was filled from the project and is separate from it, so the tag is
        // removed from both, matched by name and colour. Tags already in the document are not
        // touched.
        projectTags->RemoveItem(chosen.text, chosen.color);
        projectHost()->RemoveProjectTag(chosen.text, chosen.color);
        m_ProjectTags->m_nSelected = -1;
        m_ProjectTags->update();
        // Cleared quietly, or OnNameChanged would try to give the selected document tag a blank
        // name. OnAddToUserTags checks for the blank working name this leaves behind.
        ++m_Quiet;
        m_WorkingTag.text.clear();
        m_NameEdit->clear();
        --m_Quiet;
    }
}

// Blocks until the dialog ends, so the row need only live through this call. The result is IDOK
// for Close and IDCANCEL otherwise, or whatever the hook returns; it tells how the dialog ended,
// not whether a tag changed, since edits go into the row as they are made.
int EditSmartTags(QWidget* parent, tw::CTraitsRLWnd* row)
{
    CKeywordsDlg dlg(parent);
    dlg.SetTagRow(row);
    return dlg.DoModal();
}
