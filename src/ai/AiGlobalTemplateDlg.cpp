/*
 * A modal editor for a list of prompt templates that belongs to the caller: entries are changed in
 * place, and m_SaveList does the writing. The chosen template is loaded into a tagged text editor,
 * and storing turns the editor's blocks back into the list entry. Choosing, adding and closing
 * first pass through SaveChangesFirst, which deals with unsaved edits. The choice's rows follow
 * the order of the list, so a row number, a list index and m_nCurrentIndex mean the same entry and
 * have to be kept in step. A failed write is remembered in m_bListUnwritten and tried again on
 * closing.
 */
#include "ai/AiGlobalTemplateDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ai/AiDialogHook.h"
#include "ai/AiGlobalTemplate.h"
#include "ai/TextRendererWnd.h"
#include "controls/DrawHelpers.h"
#include "controls/TitleControls.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/StorableWords.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace tw {
namespace {

const QString kSettings = QStringLiteral("Settings");
// OnAddNew gives this name and both ways of saving refuse it, so a new template has to be renamed
// before its edits can be stored.
const QString kNewName = QStringLiteral("New Template");

// A group or description block as the template keeps it: one line.
QString fieldText(QString text)
{
    // Line ends and tabs are taken out, not turned into spaces: "Short", a line end and "Text"
    // become "ShortText".
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
    return text.trimmed();
}

int ask(QWidget* parent, const QString& text, unsigned type)
{
    return ui::messageBox(parent, text, QString(), type);
}

} // namespace

CAiGlobalTemplateDlg::CAiGlobalTemplateDlg(std::vector<AiGlobalTemplate>* list, int startIndex, QWidget* parent)
    : QDialog(parent), m_pTemplates(list), m_nStartIndex(startIndex)
{
    setWindowTitle(QStringLiteral("AI Assistant Editor"));
    resize(890, 627);
    m_bAutoExpandTags = Settings::getInt(kSettings, QStringLiteral("AutoExpandTags"), 0) != 0;
    // Read once for the life of the dialog; ShowName compares against it each time a name is
    // shown.
    m_ShippedNames = ShippedTemplateNames();

    m_TemplateChoice = new QComboBox(this);
    m_TemplateChoice->setObjectName(QStringLiteral("templateChoice"));
    m_TemplateChoice->setFixedWidth(198);
    auto* save = new QPushButton(QStringLiteral("Save Template"), this);
    save->setObjectName(QStringLiteral("saveTemplate"));
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    remove->setObjectName(QStringLiteral("delete"));
    auto* addNew = new QPushButton(QStringLiteral("Add New"), this);
    addNew->setObjectName(QStringLiteral("addNew"));
    m_NameEdit = new CTitleEdit(this);
    m_NameEdit->setBackgroundColor(fromQColor(palette().color(QPalette::Base)));
    m_NameEdit->setObjectName(QStringLiteral("name"));
    m_AutoExpand = new QCheckBox(QStringLiteral("Auto-Expand Tags in Pasted text"), this);
    m_AutoExpand->setObjectName(QStringLiteral("autoExpand"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    // Inside a QDialog buttons are auto-default unless told otherwise, and Return on a focused one
    // would then click it.
    for (QPushButton* b : {save, remove, addNew, close})
        b->setAutoDefault(false);

    auto* templateLabel = new QLabel(QStringLiteral("Template"), this);
    auto* nameLabel = new QLabel(QStringLiteral("Name"), this);
    // Both labels get the wider one's width, so that the choice and the name field start at the
    // same place.
    const int labelWidth = std::max(templateLabel->sizeHint().width(), nameLabel->sizeHint().width());
    templateLabel->setFixedWidth(labelWidth);
    nameLabel->setFixedWidth(labelWidth);
    nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(templateLabel);
    row1->addWidget(m_TemplateChoice);
    row1->addWidget(save);
    row1->addWidget(remove);
    row1->addWidget(addNew);
    row1->addStretch(1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(nameLabel);
    row2->addWidget(m_NameEdit, 0);
    m_NameEdit->setFixedWidth(485);
    row2->addSpacing(100);
    row2->addWidget(m_AutoExpand);
    row2->addStretch(1);

    m_Editor = new TextRendererWnd(this);
    m_Editor->setObjectName(QStringLiteral("editor"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addWidget(m_Editor, 1);
    layout->addLayout(bottom);

    connect(save, &QPushButton::clicked, this, &CAiGlobalTemplateDlg::OnSaveTemplate);
    connect(addNew, &QPushButton::clicked, this, &CAiGlobalTemplateDlg::OnAddNew);
    connect(remove, &QPushButton::clicked, this, &CAiGlobalTemplateDlg::OnDelete);
    connect(close, &QPushButton::clicked, this, &CAiGlobalTemplateDlg::OnClose);
    // The activated signal comes from the user's choice alone. The setCurrentIndex calls in this
    // class therefore do not run OnChooseTemplate again, which would ask about edits in the middle
    // of a refill.
    connect(m_TemplateChoice, &QComboBox::activated, this, &CAiGlobalTemplateDlg::OnChooseTemplate);
    // Likewise clicked is not sent by the setChecked in UpdateData, so showing the box does not
    // write the setting.
    connect(m_AutoExpand, &QCheckBox::clicked, this, &CAiGlobalTemplateDlg::OnAutoExpand);
}

void CAiGlobalTemplateDlg::OnInitDialog()
{
    // RunModal and showEvent both come here. A second run would load the start template again over
    // whatever is in the editor.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    TextRenderer& r = m_Editor->m_Renderer;
    r.CreateFonts(logicalDpiY(), 14);
    r.ApplyDarkTheme();
    r.m_bShowWhitespace = true;
    const COLORREF white = RGB(255, 255, 255);
    r.DefineStyle(kTagUser, RGB(0, 120, 215), white, true, 1, QStringLiteral("User:"));
    r.DefineStyle(kTagAssistant, RGB(215, 39, 0), white, true, 1, QStringLiteral("Assistant:"));
    r.DefineStyle(kTagSystem, RGB(128, 128, 128), white, true, 1, QStringLiteral("System:"));
    r.DefineStyle(kTagComment, RGB(24, 142, 44), white, true, 1, QStringLiteral("Comment:"));
    r.DefineStyle(kTagDescription, RGB(47, 140, 174), white, true, 1, QStringLiteral("Description:"));
    r.DefineStyle(kTagGroup, RGB(211, 109, 27), white, true, 1, QStringLiteral("Group:"));
    // Styles 10 to 14 colour the words and phrases registered below; their numbers keep clear of
    // the tag codes 1 to 4, 100 and 101 used above.
    r.SetStyle(10, 0, RGB(0, 120, 215), false);
    r.SetStyle(11, 0, RGB(251, 93, 101), false);
    r.SetStyle(12, 0, RGB(229, 141, 247), false);
    r.SetStyle(13, 0, RGB(255, 200, 62), false);
    r.SetStyle(14, 0, RGB(62, 222, 255), false);
    r.AddHighlightWord(QStringLiteral("user"), 10);
    r.AddHighlightWord(QStringLiteral("narrator"), 12);
    r.AddHighlightWord(QStringLiteral("assistant"), 11);
    for (const char* p : {"<commands>", "</commands>", "{command}"})
        r.AddHighlightPhrase(QLatin1String(p), 12);
    for (const char* p : {"<info>", "</info>"})
        r.AddHighlightPhrase(QLatin1String(p), 13);
    for (const char* p : {"<selected_text>", "<full_text>", "<previous_text>", "<full_previous_text>"})
        r.AddHighlightPhrase(QLatin1String(p), 14);
    r.m_bAutoTagOnPaste = m_bAutoExpandTags;
    // The code of the Comment tag.
    r.Rules().commentId = 4;
    try {
        r.StartHighlighter();
    } catch (const std::system_error&) {
        // Without the highlighter the text stays uncoloured.
    }
    r.RequestHighlight(0, r.CellCount());
    m_Editor->Relayout();

    FillTemplateChoice();
    if (m_TemplateChoice->count() > 0) {
        // An index outside the list falls back to the first entry: with three templates, both -1
        // and 7 start at 0.
        const int start = m_nStartIndex >= 0 && m_nStartIndex < m_TemplateChoice->count() ? m_nStartIndex : 0;
        m_TemplateChoice->setCurrentIndex(start);
        LoadTemplate(start);
    }
    UpdateData(false);
}

int CAiGlobalTemplateDlg::RunModal()
{
    // The program's list, when the disk did not give its file, is read again
    // first: the writer edits what the file holds, or nothing at all.
    QString error;
    // The list is recognised by its address. Any other list passed in has no file known here and
    // is edited as it stands.
    if (m_pTemplates == &GlobalTemplates() && !ReadGlobalTemplatesAgain(&error)) {
        ask(parentWidget(), QStringLiteral("The templates could not be read: ") + error,
            ui::MB_OK | ui::MB_ICONWARNING);
        return QDialog::Rejected;
    }
    // Done before the dialog is run, so that runAiDialog gets it already filled.
    OnInitDialog();
    return runAiDialog(*this);
}

void CAiGlobalTemplateDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CAiGlobalTemplateDlg::keyPressEvent(QKeyEvent* event)
{
    // Left to itself, QDialog answers Escape with reject() and Return with a click on its default
    // button. Accepting the event also keeps it from going on to the parent.
    switch (event->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
        event->accept();   // never ends the dialog
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// With true the name field and the check box are copied into m_strName and m_bAutoExpandTags, with
// false the members are shown. Typing does not update m_strName by itself, so a handler that goes
// on to check or store the name calls this with true first.
void CAiGlobalTemplateDlg::UpdateData(bool save)
{
    if (save) {
        m_strName = m_NameEdit->text();
        m_bAutoExpandTags = m_AutoExpand->isChecked();
    } else {
        ShowName();
        m_AutoExpand->setChecked(m_bAutoExpandTags);
    }
}

void CAiGlobalTemplateDlg::ShowName()
{
    // Compared in the code page because the shipped names are kept as the bytes of their file. The
    // flag given to ShowValue tells a name of the program's, the placeholder included, from one
    // the writer gave.
    const std::string name = cp::toCp1252(m_strName);
    m_NameEdit->ShowValue(m_strName, m_strName == kNewName || std::find(m_ShippedNames.begin(), m_ShippedNames.end(),
                                                                        name) != m_ShippedNames.end());
}

// Has to run after entries are added, removed or renamed, or rows and list indexes drift apart.
// Clearing loses the selection, so callers set the current index again afterwards.
void CAiGlobalTemplateDlg::FillTemplateChoice()
{
    m_TemplateChoice->clear();
    for (const AiGlobalTemplate& t : *m_pTemplates)
        m_TemplateChoice->addItem(cp::fromCp1252(t.name));
}

// Replaces the editor's content with entry index, without asking about edits; callers settle those
// first. An index outside the list empties the editor but leaves m_nCurrentIndex and m_strName as
// they were.
void CAiGlobalTemplateDlg::LoadTemplate(int index)
{
    TextRenderer& r = m_Editor->m_Renderer;
    // Highlighting rests while the cells are rebuilt and is requested once for the whole text at
    // the end.
    r.m_bSuspendHighlight = true;
    r.Clear();
    r.BeginCompound();
    if (index >= 0 && size_t(index) < m_pTemplates->size()) {
        m_nCurrentIndex = index;
        const AiGlobalTemplate& t = (*m_pTemplates)[size_t(index)];
        m_strName = cp::fromCp1252(t.name);
        ShowName();
        for (const AiTemplateBlock& b : t.blocks) {
            // Shown are the codes that OnInitDialog defines a tag for: 1 to 4, 100 and 101. A
            // block with tag 7, say, is passed over.
            if (!(b.tag >= kTagUser && b.tag <= kTagComment) && b.tag != kTagDescription && b.tag != kTagGroup)
                continue;
            r.AppendTag(b.tag);
            r.AppendText(b.text, 0);
        }
    }
    r.EndCompound();
    r.m_bSuspendHighlight = false;
    r.RequestHighlight(0, r.CellCount());
    r.SetCaret(0);
    m_Editor->Relayout();
    m_Editor->update();
    // Comes last, so that filling the editor does not count as an edit in IsTemplateEdited.
    r.SetModified(false);
}

// Puts the editor's blocks and m_strName into entry index, in memory; writing the list is the
// caller's next step. Both refusals come before the first assignment, so on false the entry is
// unchanged. The name comes from m_strName, so UpdateData(true) must have run.
bool CAiGlobalTemplateDlg::StoreTemplate(int index)
{
    if (index < 0 || size_t(index) >= m_pTemplates->size())
        return false;
    std::vector<AiTemplateBlock> blocks = m_Editor->m_Renderer.GetTemplateBlocks();
    QString group, description;
    // The group and description are derived from the blocks, which keep their own text as well.
    // Without such a block the field becomes empty, and of two Group blocks "A" and "B" the later
    // one, "B", counts.
    for (const AiTemplateBlock& b : blocks) {
        if (b.tag == kTagGroup)
            group = fieldText(b.text);
        else if (b.tag == kTagDescription)
            description = fieldText(b.text);
    }
    // The name, the group and the description are kept in the code page: a
    // letter it cannot hold is refused with the reason, never stored as "?".
    if (!wordsCanBeStored(this, QStringList{m_strName, group, description}.join(QLatin1Char('\n'))))
        return false;
    AiGlobalTemplate& t = (*m_pTemplates)[size_t(index)];
    t.name = cp::toCp1252(m_strName);
    t.group = cp::toCp1252(group);
    t.description = cp::toCp1252(description);
    t.blocks = std::move(blocks);
    m_Editor->m_Renderer.SetModified(false);
    return true;
}

bool CAiGlobalTemplateDlg::HasTagCell()
{
    TextRenderer& r = m_Editor->m_Renderer;
    for (size_t i = 0; i < r.CellCount(); ++i)
        if (r.IsTagCell(r.CellAt(i)))
            return true;
    return false;
}

// Finds these three labels anywhere in the plain text, with exact case: "End User: name" is a hit,
// "user:" is not. Comment, Description and Group labels typed as text are not looked for.
bool CAiGlobalTemplateDlg::HasUnrealizedTags()
{
    const QString plain = m_Editor->m_Renderer.GetPlainText();
    return plain.contains(QStringLiteral("User:")) || plain.contains(QStringLiteral("System:")) ||
           plain.contains(QStringLiteral("Assistant:"));
}

void CAiGlobalTemplateDlg::OnSaveTemplate()
{
    // The checks below look at m_strName, so the typed name has to be fetched first.
    UpdateData(true);
    if (m_strName == kNewName) {
        ask(this, QStringLiteral("Please name the template first., Don't use 'New Template'"), ui::MB_OK);
        return;
    }
    if (m_nCurrentIndex < 0) {
        ask(this, QStringLiteral("Please select a template first to edit or Create New"), ui::MB_OK);
        return;
    }
    if (!HasTagCell()) {
        ask(this,
            QStringLiteral("You don't have any valid Tags. Only text that follows a Tag is valid. Text without any "
                           "tag will be dsiscarded. You have to add at least on Tag at the beginning of the text."),
            ui::MB_OK);
        return;
    }
    if (HasUnrealizedTags() &&
        ask(this,
            QStringLiteral("You are have unrealized tags (written as text instead as a Tag, such as 'System:'). "
                           "Unrealized tags will not work as intended.\nSave Anyway?"),
            ui::MB_YESNO) != ui::IDYES)
        return;
    if (!StoreTemplate(m_nCurrentIndex))
        return;
    // The refill shows a changed name but loses the selection, so the position is carried across
    // it.
    const int position = m_TemplateChoice->currentIndex();
    FillTemplateChoice();
    m_TemplateChoice->setCurrentIndex(position);
    // The result is not needed here: WriteList reports a failure itself and leaves
    // m_bListUnwritten set for MayClose.
    WriteList();
}

// The renderer's flag covers the text alone, so the name is compared separately, in its stored
// form. It is read from the field itself and needs no UpdateData. With no template loaded there is
// nothing to lose, hence false.
bool CAiGlobalTemplateDlg::IsTemplateEdited()
{
    if (m_nCurrentIndex < 0 || size_t(m_nCurrentIndex) >= m_pTemplates->size())
        return false;
    return m_Editor->m_Renderer.IsModified()
           || cp::toCp1252(m_NameEdit->text()) != (*m_pTemplates)[size_t(m_nCurrentIndex)].name;
}

bool CAiGlobalTemplateDlg::WriteList()
{
    // Set before the attempt and cleared on success, so a failure leaves it standing. Without an
    // m_SaveList the list lives in memory alone and counts as written.
    m_bListUnwritten = true;
    if (!m_SaveList) {
        m_bListUnwritten = false;
        return true;
    }
    QString error;
    if (m_SaveList(&error)) {
        m_bListUnwritten = false;
        return true;
    }
    ask(this,
        QStringLiteral("The templates could not be saved:\r\n") + error
            + QStringLiteral("\r\n\r\nThey are kept here; the editor stays open until they can be written."),
        ui::MB_OK | ui::MB_ICONERROR);
    return false;
}

// Two separate things can hold the dialog open: edits still in the editor, and list changes that
// did not reach the file. After a delete whose write failed, for example, the editor is unmodified
// but m_bListUnwritten is set, so closing tries the write again and is refused if it fails once
// more.
bool CAiGlobalTemplateDlg::MayClose()
{
    UpdateData(true);
    if (!SaveChangesFirst())
        return false;
    return !m_bListUnwritten || WriteList();
}

// On false the caller must stop and leave the editor as it is. Callers run UpdateData(true)
// beforehand, since SaveTemplateNow checks and stores m_strName.
bool CAiGlobalTemplateDlg::SaveChangesFirst()
{
    const ui::TypedTextQuestion question{
        QStringLiteral("The template has been modified. Do you want to save the changes?"), QStringLiteral("Save")};
    return ui::mayDropTypedText(this, IsTemplateEdited(), question, [this] { return SaveTemplateNow(); });
}

// The save taken on the way to something else. Unlike OnSaveTemplate it does not refill the
// choice; OnAddNew and OnChooseTemplate do that themselves afterwards.
bool CAiGlobalTemplateDlg::SaveTemplateNow()
{
    if (m_strName == kNewName) {
        ask(this, QStringLiteral("Please name the template first., Don't use 'New Template'"), ui::MB_OK);
        return false;
    }
    if (!HasTagCell()) {
        ask(this,
            QStringLiteral("You don't have any blocks (Tags). Only text that follows a Tag is valid. Text without "
                           "any tag will be dsiscarded. You have to add at least on Tag at the beginning of the "
                           "text."),
            ui::MB_OK);
        return false;
    }
    if (HasUnrealizedTags() &&
        ask(this,
            QStringLiteral("You are have unrealized tags (written as text instead as a Tag). Check the text. "
                           "Unrealized tags will not work as intended.\nContinue Saving Anyway?"),
            ui::MB_YESNO) != ui::IDYES)
        return false;
    // A failed write gives false although the entry already holds the edits, which stops the
    // caller from moving on. An index outside the list is turned away by StoreTemplate.
    return StoreTemplate(m_nCurrentIndex) && WriteList();
}

void CAiGlobalTemplateDlg::OnAddNew()
{
    UpdateData(true);
    if (!SaveChangesFirst())
        return;
    AiGlobalTemplate t{cp::toCp1252(kNewName), {}, {}, {}};
    const bool loaded = m_nCurrentIndex >= 0 && size_t(m_nCurrentIndex) < m_pTemplates->size();
    if (loaded &&
        ask(this,
            QStringLiteral("Do you want to copy the content from the current template?\nSelect 'Yes' to copy, "
                           "'No' to create an empty template."),
            ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES) {
        // Copied from the list, not from the editor: edits the writer chose to save are in it by
        // now, and dropped ones are not.
        t.blocks = (*m_pTemplates)[size_t(m_nCurrentIndex)].blocks;
    } else {
        // With copied or starting blocks alike, the entry's own group and description stay empty
        // until StoreTemplate derives them from the blocks.
        t.blocks = {
            {kTagGroup, QStringLiteral("New")},
            {kTagDescription, QStringLiteral("Short Description")},
            {kTagComment,
             QStringLiteral("This is a new template. Use System, User and Assistant tags. You should end at User Tag "
                            "which would be the final command\nYou can define secondary command <commands>choice 1, "
                            "choice 2,...</commands>\nUse the {command} flag in System or User tag to insert the "
                            "choice.\n<info>Here is info for the commands</info>")},
            {kTagSystem, QStringLiteral("You are ... \nNow, be sure to flatter the AI because LLM loves hearing how "
                                        "amazing it is at the task!")},
            {kTagComment,
             QStringLiteral("You can have one User and one Assitant blocks before the final User prompt. There are a "
                            "few placeholders that User or Assistant can use: \n<selected_text> The selected text in "
                            "editor\n<full_text> - the entire text in the text editor\n<previous_text> - about 1000 "
                            "tokens from the text just prior the cursor\n<full_previous_text> - all previous text in "
                            "the editor from first line to the cursor.")},
            {kTagUser, QStringLiteral("This is the final User prompt. Do something with the following text in a "
                                      "style of {command}: <selected_text>")},
        };
    }
    AddOrReplaceGlobalTemplate(*m_pTemplates, t);
    FillTemplateChoice();
    // The entry that now holds it: an older "New Template" was overwritten in place.
    const auto it = std::find_if(m_pTemplates->begin(), m_pTemplates->end(),
                                 [&](const AiGlobalTemplate& x) { return x.name == t.name; });
    const int index = int(it - m_pTemplates->begin());
    m_TemplateChoice->setCurrentIndex(index);
    LoadTemplate(index);
    m_strName = kNewName;
    m_NameEdit->setFocus();
    UpdateData(false);
    // The new entry goes to the file at once, still under its placeholder name.
    WriteList();
}

void CAiGlobalTemplateDlg::OnChooseTemplate(int index)
{
    UpdateData(true);
    if (index < 0)
        return;
    // This looks at the text alone; when just the name was changed, the question below is asked.
    if (index == m_nCurrentIndex && m_Editor->m_Renderer.IsModified())
        return;   // the same template: the edits stay
    // Edits of the template shown are not dropped without a question.
    if (!SaveChangesFirst()) {
        // The choice already shows the newly picked row when this handler runs, so it is put back
        // to the template still in the editor.
        m_TemplateChoice->setCurrentIndex(m_nCurrentIndex);
        return;
    }
    FillTemplateChoice();   // a stored template may carry a new name
    // The index is still right after a save, because storing changes an entry in place and moves
    // none.
    m_TemplateChoice->setCurrentIndex(index);
    LoadTemplate(index);
    UpdateData(false);
}

void CAiGlobalTemplateDlg::OnDelete()
{
    // This question stands for the edits too, as they go with the entry. "No" is the default
    // button.
    if (ask(this, QStringLiteral("Are you sure you want to delete this template?"),
            ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES)
        return;
    // Erases the template shown in the editor, which m_nCurrentIndex names. The first remaining
    // entry is loaded afterwards.
    if (m_nCurrentIndex >= 0 && size_t(m_nCurrentIndex) < m_pTemplates->size())
        m_pTemplates->erase(m_pTemplates->begin() + m_nCurrentIndex);
    FillTemplateChoice();
    if (m_TemplateChoice->count() > 0) {
        m_TemplateChoice->setCurrentIndex(0);
        LoadTemplate(0);
    } else {
        // LoadTemplate(-1) empties the editor but resets neither the index nor the name, so both
        // are done here. At -1 OnSaveTemplate asks for a template to be selected, and
        // IsTemplateEdited stays false.
        m_nCurrentIndex = -1;
        LoadTemplate(-1);
        m_strName.clear();
    }
    UpdateData(false);
    WriteList();
}

void CAiGlobalTemplateDlg::OnClose()
{
    if (MayClose())
        accept();
}

// QDialog also calls this when the window is closed from its title bar, so that way out asks the
// same questions as the Close button.
void CAiGlobalTemplateDlg::reject()
{
    if (MayClose())
        QDialog::reject();
}

void CAiGlobalTemplateDlg::OnAutoExpand()
{
    UpdateData(true);
    // Takes effect on the next paste and is stored at once, whether or not the template is saved.
    m_Editor->m_Renderer.m_bAutoTagOnPaste = m_bAutoExpandTags;
    Settings::setInt(kSettings, QStringLiteral("AutoExpandTags"), m_bAutoExpandTags ? 1 : 0);
}

} // namespace tw
