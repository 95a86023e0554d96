/*
 * Lets the writer choose text folders and formatting options for a manuscript, see a preview, and
 * export the result to one txt file. ExportProjectManuscript drives it: it gives the dialog a copy
 * of the project's export settings and a pointer to the stored folder names, runs it, and then
 * asks about unreadable documents and a file name before writing. Inside the dialog, m_Options is
 * the shared state: UpdateData carries it to and from the fields, and the preview and the enabling
 * of the tag edits read it from there. Folders move between two clouds, whose own lists hold the
 * current choice. The project, options and folder names must be set before Run, because the first
 * showing fills the controls from them.
 */
#include "editor/CExportDlg.h"

#include <climits>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/SmallControls.h"
#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/CTextPreviewDispWnd.h"
#include "editor/ManuscriptExport.h"
#include "itemviews/TraitsCloud.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/ProjectHost.h"
#include "platform/Settings.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "platform/WaitCursor.h"
#include "project/ProjectModel.h"

namespace {

// The hook lives in a function rather than in a global, so it is constructed on first use and
// SetRunHook works however early it is called.
CExportDlg::RunHook& runHook()
{
    static CExportDlg::RunHook hook;
    return hook;
}

QLabel* label(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromLatin1(text), parent);
}

} // namespace

// Replaces the hook for later dialogs too, as there is one for the whole program. Setting an empty
// hook makes Run show the dialog again.
void CExportDlg::SetRunHook(RunHook hook)
{
    runHook() = std::move(hook);
}

// Only builds and connects the controls. Nothing is filled in here, because the caller sets
// m_pProject, m_Options and m_pFolderNames after construction; OnInitDialog does the filling.
CExportDlg::CExportDlg(QWidget* parent)
    : QDialog(parent), m_AvailableCloud(new tw::CTraitsWnd(this)), m_IncludedCloud(new tw::CTraitsWnd(this)),
      m_Preview(new CTextPreviewDispWnd(this))
{
    setWindowTitle(QStringLiteral("Text Export"));
    m_Options.indentTitle = 0;
    const QFontMetrics fm(font());
    // Sizes are given in dialog units, a quarter of the average character width and an eighth of
    // the font height, so the layout grows with the font. With characters 6 pixels wide, dluX(31)
    // is 6 * 31 / 4 = 46; multiplying first keeps the integer division from losing more than the
    // final fraction.
    const auto dluX = [&](int x) { return fm.averageCharWidth() * x / 4; };
    const auto dluY = [&](int y) { return fm.height() * y / 8; };

    m_AvailableCloud->setObjectName(QStringLiteral("AvailableFolders"));
    m_IncludedCloud->setObjectName(QStringLiteral("IncludedFolders"));
    for (tw::CTraitsWnd* cloud : {m_AvailableCloud, m_IncludedCloud}) {
        cloud->m_crBack = 0xE1E1E1;
        cloud->m_bShowAddBox = 0;
        cloud->setMinimumSize(dluX(359), dluY(69));
    }
    m_AvailableCloud->m_strCaption = QStringLiteral("Available Text folders");
    m_AvailableCloud->m_crAccent = 0xE18B30;   // RGB(48, 139, 225)
    m_IncludedCloud->m_strCaption = QStringLiteral("Folders included in export");
    m_IncludedCloud->m_crAccent = 0x2571C8;    // RGB(200, 113, 37)
    // The id that comes with kNotifyItem is used as an index into the cloud's list; other
    // notification codes are ignored.
    connect(m_AvailableCloud, &tw::CTraitsWnd::notify, this, [this](int code, int id) {
        if (code == tw::kNotifyItem)
            OnAvailableClicked(id);
    });
    connect(m_IncludedCloud, &tw::CTraitsWnd::notify, this, [this](int code, int id) {
        if (code == tw::kNotifyItem)
            OnIncludedClicked(id);
    });
    m_Preview->setFixedSize(dluX(258), dluY(298));

    // Makes an edit that can show a value as the program's default or as the writer's own, which
    // UpdateData relies on through ShowValue.
    const auto textEdit = [this](const char* name, int width) {
        auto* e = tw::NewValueEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedWidth(width);
        return e;
    };
    const int intWidth = dluX(31), tagWidth = dluX(37);
    m_emptyBefore = textEdit("EmptyLinesBefore", intWidth);
    m_emptyAfter = textEdit("EmptyLinesAfter", intWidth);
    m_indentFirst = textEdit("IndentFirstLine", intWidth);
    m_indentTitle = textEdit("IndentTitle", intWidth);
    m_breakColumn = textEdit("BreakColumn", intWidth);
    m_pageBreak = textEdit("PageBreakTag", intWidth);
    m_numberOpen = textEdit("ChapterNumberOpen", tagWidth);
    m_numberClose = textEdit("ChapterNumberClose", tagWidth);
    m_titleOpen = textEdit("ChapterTitleOpen", tagWidth);
    m_titleClose = textEdit("ChapterTitleClose", tagWidth);
    // The book's author and title are the project's, changed in its title dialog.
    m_author = new QLineEdit(this);
    m_author->setObjectName(QStringLiteral("BookAuthor"));
    tw::showReadOnly(m_author, QStringLiteral("The author is the project's: change it with \"...\" beside the title "
                                              "(or Project > Options > Project Title)."));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("BookTitle"));
    tw::showReadOnly(m_title, QStringLiteral("The title is the project's: change it with \"...\" beside it "
                                             "(or Project > Options > Project Title)."));

    const auto check = [this](const char* name, const char* text) {
        auto* c = new QCheckBox(QString::fromLatin1(text), this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    m_plain = check("PlainText", "Plain text (no Markup Tags)");
    m_numbering = check("ChapterNumbering", "Use Chapter Numbering");
    m_docTitle = check("DocumentTitle", "Use Document Title");
    m_allCaps = check("AllCapsTitle", "All caps title");
    m_break = check("BreakLines", "Break Lines at column");

    auto* titlePage = new tw::CHeadStatic(QStringLiteral("Title Page (Same formatting as Chapter Title)"), this);
    titlePage->accentColor = 0xD39E43;   // RGB(67, 158, 211)
    auto* chapterTitle = new tw::CHeadStatic(QStringLiteral("Chapter Title"), this);
    auto* chapterText = new tw::CHeadStatic(QStringLiteral("Chapter text"), this);
    chapterText->accentColor = 0xE17E9F;   // RGB(159, 126, 225)
    // With a font 16 pixels high, dluY(8) gives 16 and the other term 20, so the heading is 20
    // high.
    for (tw::CHeadStatic* h : {titlePage, chapterTitle, chapterText})
        h->setFixedHeight(std::max(dluY(8), fm.height() + 4));

    auto* titleButton = new QPushButton(QStringLiteral("..."), this);
    titleButton->setObjectName(QStringLiteral("EditTitle"));
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would then take the Enter key. Switching it off here, for Update Preview and for Cancel
    // leaves Enter to Export.
    titleButton->setAutoDefault(false);
    titleButton->setFixedWidth(dluX(23));
    auto* update = new QPushButton(QStringLiteral("Update Preview"), this);
    update->setObjectName(QStringLiteral("UpdatePreview"));
    update->setAutoDefault(false);
    auto* exportButton = new QPushButton(QStringLiteral("Export"), this);
    exportButton->setObjectName(QStringLiteral("Export"));
    exportButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);

    // The left side: clouds, title page, chapter title and chapter text.
    auto* left = new QVBoxLayout;
    // Both clouds have the stretch factor 1, so they share spare height equally.
    left->addWidget(m_AvailableCloud, 1);
    left->addWidget(label("<Click item to add>", this), 0, Qt::AlignHCenter);
    left->addWidget(m_IncludedCloud, 1);
    left->addWidget(label("Exports all documents from folders into a single txt file", this));
    left->addWidget(m_plain);
    left->addSpacing(dluY(4));
    left->addWidget(titlePage);
    auto* names = new QHBoxLayout;
    names->addWidget(label("Author", this));
    // 101 and 186 are stretch factors, not widths: the title gets the larger part of the row's
    // spare width.
    names->addWidget(m_author, 101);
    names->addWidget(label("Title", this));
    names->addWidget(m_title, 186);
    names->addWidget(titleButton);
    left->addLayout(names);
    left->addSpacing(dluY(4));

    // Columns 0 to 2 hold the chapter title options and columns 4 and 5 those of the chapter text.
    // Column 3 stays empty and takes the spare width, which keeps the two groups apart.
    auto* options = new QGridLayout;
    options->addWidget(chapterTitle, 0, 0, 1, 3);
    options->addWidget(chapterText, 0, 4, 1, 2);
    options->addWidget(label("Empty Lines Before Title", this), 1, 0);
    options->addWidget(m_emptyBefore, 1, 1, 1, 2, Qt::AlignLeft);
    options->addWidget(label("Indent Title (in tabs)", this), 2, 0);
    options->addWidget(m_indentTitle, 2, 1, 1, 2, Qt::AlignLeft);
    options->addWidget(m_numbering, 3, 0);
    options->addWidget(m_numberOpen, 3, 1);
    options->addWidget(m_numberClose, 3, 2);
    options->addWidget(m_docTitle, 4, 0);
    options->addWidget(m_titleOpen, 4, 1);
    options->addWidget(m_titleClose, 4, 2);
    options->addWidget(m_allCaps, 5, 0);
    options->addWidget(label("Empty Lines After the Title", this), 6, 0);
    options->addWidget(m_emptyAfter, 6, 1, 1, 2, Qt::AlignLeft);
    options->addWidget(label("Indent first line (in tabs)", this), 1, 4);
    options->addWidget(m_indentFirst, 1, 5);
    options->addWidget(label("End  tag", this), 2, 4, Qt::AlignRight);
    options->addWidget(m_pageBreak, 2, 5);
    options->addWidget(m_break, 3, 4);
    options->addWidget(m_breakColumn, 3, 5);
    options->setColumnMinimumWidth(3, dluX(10));
    options->setColumnStretch(3, 1);
    left->addLayout(options);

    auto* right = new QVBoxLayout;
    right->addWidget(m_Preview);
    right->addWidget(update, 0, Qt::AlignLeft);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    buttons->addWidget(cancel);
    right->addLayout(buttons);

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addSpacing(dluX(8));
    top->addLayout(right);

    // The order matters: UpdatePreview first stores the check box in m_Options.plainText, and
    // EnableTagEdits reads it from there. The clicked signal is used because setChecked does not
    // emit it, so UpdateData(false) can fill the boxes without starting a preview.
    connect(m_plain, &QCheckBox::clicked, this, [this] {
        UpdatePreview();
        EnableTagEdits();
    });
    for (QCheckBox* c : {m_numbering, m_docTitle, m_allCaps, m_break})
        connect(c, &QCheckBox::clicked, this, &CExportDlg::UpdatePreview);
    // The edits have no connection of their own, so typed text reaches the preview only with this
    // button or with a click on one of the check boxes.
    connect(update, &QPushButton::clicked, this, &CExportDlg::UpdatePreview);
    connect(titleButton, &QPushButton::clicked, this, &CExportDlg::OnEditTitle);
    connect(exportButton, &QPushButton::clicked, this, &CExportDlg::accept);
    // reject is virtual, so this connection still runs CExportDlg::reject with its question about
    // changed options.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CExportDlg::~CExportDlg() = default;

// The list belongs to the cloud and is the current state of the choice. m_AvailableFolders serves
// only to build it in OnInitDialog and does not follow later clicks.
TraitsItemList& CExportDlg::AvailableList() const
{
    return *m_AvailableCloud->List();
}

TraitsItemList& CExportDlg::IncludedList() const
{
    return *m_IncludedCloud->List();
}

// Fills the controls before the base class handles the event. A dialog can be shown more than
// once, so OnInitDialog guards itself against a second run.
void CExportDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CExportDlg::OnInitDialog()
{
    // Filling again would overwrite what the writer has typed and moved since the first time. The
    // flag also tells reject that m_opened can be compared.
    if (m_initialised)
        return;
    m_initialised = true;

    // The project's text folders in project order, coloured by kind.
    m_AvailableFolders.RemoveAll();
    if (m_pProject) {
        const ProjectItemArray& items = m_pProject->m_Items;
        for (int i = 0; i < items.GetSize(); ++i) {
            const ProjectItem* it = items.GetAt(i);
            // Takes folders of three kinds only and skips null entries. All start with
            // kTextFolderColor; the loop below recolours kinds 2 and 7, so kind 14 keeps it.
            if (it && it->isFolder && (it->kind == 2 || it->kind == 7 || it->kind == 14))
                m_AvailableFolders.AddItem(it->title, kTextFolderColor, it->kind, it->id, 0);
        }
    }
    for (TraitsItem& it : m_AvailableFolders.items) {
        if (it.kind == 2)
            it.color = kManuscriptFolderColor;
        else if (it.kind == 7)
            it.color = kNotesFolderColor;
    }

    // The stored names are tried first, in their stored order. If the list is still empty after
    // that, as when no names are stored, MoveTextItemsFrom makes the first choice. Both take from
    // m_AvailableFolders, so they must run before what remains there is copied to the available
    // cloud.
    TraitsItemList included;
    if (m_pFolderNames)
        for (const QString& name : *m_pFolderNames)
            included.MoveItemFrom(m_AvailableFolders, name);
    if (included.GetSize() == 0)
        included.MoveTextItemsFrom(m_AvailableFolders);
    if (included.GetSize() > 0)
        IncludedList().CopyFrom(&included);
    if (m_AvailableFolders.GetSize() > 0)
        AvailableList().CopyFrom(&m_AvailableFolders);
    m_AvailableCloud->update();
    m_IncludedCloud->update();

    // Each step needs the one before: the fields show m_Options, the preview reads the fields
    // back, and EnableTagEdits uses the stored plain text flag. The snapshot comes last, so that
    // reject compares with the fields exactly as the writer first saw them.
    UpdateData(false);
    UpdatePreview();
    EnableTagEdits();
    m_opened = FieldState();
}

// Gives the fields as a list of strings, in a fixed order, for comparison with m_opened. Texts
// count as typed, so "1" changed to "01" is a change although the number is the same. The folder
// clouds are not included; moving folders alone raises no question.
QStringList CExportDlg::FieldState() const
{
    // The author and title are the project's, changed through their own dialog.
    QStringList state;
    for (const QLineEdit* e : {m_emptyBefore, m_emptyAfter, m_indentFirst, m_indentTitle, m_breakColumn, m_numberOpen,
                               m_numberClose, m_titleOpen, m_titleClose, m_pageBreak})
        state << e->text();
    for (const QCheckBox* b : {m_plain, m_numbering, m_docTitle, m_allCaps, m_break})
        state << QString::number(b->isChecked());
    return state;
}

void CExportDlg::reject()
{
    // Kept, the options are stored without exporting: the dialog still ends as Cancel.
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You changed the export options in this window.\r\n\r\nKeep the changes?")};
    // Before OnInitDialog has run, m_opened holds no snapshot and a comparison would report a
    // change nobody made, hence the test of m_initialised. The callback passes on a failed
    // UpdateData as false.
    if (tw::ui::mayDropTypedText(this, m_initialised && FieldState() != m_opened, question, [this] {
            if (!UpdateData(true))
                return false;   // a field holds no acceptable number (said): the dialog stays
            // ExportProjectManuscript looks at this flag after Run has returned false, and stores
            // the options only if it is set.
            m_bKeepOptions = true;
            return true;
        }))
        QDialog::reject();
}

// Moves all values between m_Options and the fields: to the fields with save false, which cannot
// fail, and from the fields with save true. Tables of field and value pairs serve both directions,
// so a new option needs one entry here, and one in FieldState if changing it should count.
bool CExportDlg::UpdateData(bool save)
{
    // What a project starts with: a value that is still the default is the program's.
    static const ExportSettings defaults;
    struct IntField {
        tw::CTitleEdit* edit;
        int32_t* value;
        int minimum;
        int32_t given;
    };
    // INT_MIN as the minimum lets every int through. Only the break column has a real limit: 0 is
    // a valid integer but below 1, so it is refused with "at least 1".
    const IntField ints[] = {
        {m_emptyBefore, &m_Options.emptyLinesBeforeTitle, INT_MIN, defaults.emptyLinesBeforeTitle},
        {m_emptyAfter, &m_Options.emptyLinesAfterTitle, INT_MIN, defaults.emptyLinesAfterTitle},
        {m_indentFirst, &m_Options.indentFirstLine, INT_MIN, defaults.indentFirstLine},
        {m_breakColumn, &m_Options.breakColumn, 1, defaults.breakColumn},
        {m_indentTitle, &m_Options.indentTitle, INT_MIN, defaults.indentTitle},
    };
    struct TagField {
        tw::CTitleEdit* edit;
        QString* value;
        QString given;
    };
    const TagField tags[] = {
        {m_numberOpen, &m_Options.chapterNumberOpenTag, defaults.chapterNumberOpenTag},
        {m_numberClose, &m_Options.chapterNumberCloseTag, defaults.chapterNumberCloseTag},
        {m_titleOpen, &m_Options.titleOpenTag, defaults.titleOpenTag},
        {m_titleClose, &m_Options.titleCloseTag, defaults.titleCloseTag},
        {m_pageBreak, &m_Options.endTag, defaults.endTag},
    };
    struct TextField {
        QLineEdit* edit;
        QString* value;
    };
    const TextField texts[] = {{m_author, &m_Options.author}, {m_title, &m_Options.title}};
    struct CheckField {
        QCheckBox* box;
        int32_t* value;
    };
    const CheckField checks[] = {
        {m_plain, &m_Options.plainText},       {m_numbering, &m_Options.useChapterNumbering},
        {m_docTitle, &m_Options.useDocumentTitle}, {m_allCaps, &m_Options.allCapsTitle},
        {m_break, &m_Options.breakLines},
    };
    if (!save) {
        // The second argument says whether the value equals the default. The comparison is by
        // value alone, so a default number the writer typed counts as the program's when it is
        // shown again.
        for (const IntField& f : ints)
            f.edit->ShowValue(QString::number(*f.value), *f.value == f.given);
        for (const TagField& f : tags)
            f.edit->ShowValue(*f.value, *f.value == f.given);
        for (const TextField& f : texts)
            f.edit->setText(*f.value);
        for (const CheckField& f : checks)
            f.box->setChecked(*f.value != 0);
        return true;
    }
    // Tags and texts are stored exactly as typed, spaces included; only the numbers below are
    // trimmed.
    for (const TagField& f : tags)
        *f.value = f.edit->text();
    for (const TextField& f : texts)
        *f.value = f.edit->text();
    for (const CheckField& f : checks)
        *f.value = f.box->isChecked() ? 1 : 0;
    // The numbers come last because they alone can fail. The loop stops at the first bad one, and
    // whatever was stored before it stays in m_Options. With "2" before the title and "x" after
    // it, the 2 is stored, the second value keeps its old number, and the remaining number fields
    // are not read.
    for (const IntField& f : ints) {
        bool ok = false;
        // An empty field, "3.5" or a number too large for an int all leave ok false and get the
        // integer message; " 3 " is read as 3.
        const int v = f.edit->text().trimmed().toInt(&ok);
        if (!ok || v < f.minimum) {
            const QString message = ok ? QStringLiteral("Please enter a number of at least %1.").arg(f.minimum)
                                       : QStringLiteral("Please enter an integer.");
            tw::ui::messageBox(this, message, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
            f.edit->setFocus();
            f.edit->selectAll();
            return false;
        }
        *f.value = v;
    }
    return true;
}

// Goes on even when UpdateData refuses a number: the writer gets the message, and the preview is
// built with the last accepted value of that field. The preview works on its own copy of the
// options.
void CExportDlg::UpdatePreview()
{
    UpdateData(true);
    m_Preview->m_Options = m_Options;
    m_Preview->BuildPreviewText();
    m_Preview->update();
}

// Goes by m_Options rather than the check box, so the options must be stored first. Disabled edits
// keep their texts and UpdateData still saves them, so the tags are there again when plain text is
// switched off.
void CExportDlg::EnableTagEdits()
{
    const bool tags = m_Options.plainText == 0;
    for (QLineEdit* e : {m_numberOpen, m_numberClose, m_titleOpen, m_titleClose, m_pageBreak})
        e->setEnabled(tags);
}

// Moves the clicked folder to the included list. The item is copied out before the deletion, after
// which the index no longer stands for it; that is also why m_nSelected is set back to -1. The
// preview depends only on m_Options and needs no rebuild.
void CExportDlg::OnAvailableClicked(int index)
{
    TraitsItem item;
    if (!AvailableList().GetItem(index, &item))
        return;
    IncludedList().AppendItem(&item);
    AvailableList().DeleteItem(index);
    m_AvailableCloud->m_nSelected = -1;
    m_AvailableCloud->update();
    m_IncludedCloud->update();
}

// The same move in the other direction. The last folder may be taken out too; accept is what
// refuses an empty list.
void CExportDlg::OnIncludedClicked(int index)
{
    TraitsItem item;
    if (!IncludedList().GetItem(index, &item))
        return;
    AvailableList().AppendItem(&item);
    IncludedList().DeleteItem(index);
    m_IncludedCloud->m_nSelected = -1;
    m_AvailableCloud->update();
    m_IncludedCloud->update();
}

void CExportDlg::OnEditTitle()
{
    // A field without an acceptable number is said and nothing else happens:
    // every field keeps what was typed in it.
    if (!UpdateData(true))
        return;
    // The host changes both strings through references, so it gets local copies, and the title
    // passes through ExportBookTitle before it reaches m_Options.
    QString author = m_Options.author, title = m_Options.title;
    // Cancelled or not, the host hands back the project's author and title.
    projectHost()->EditProjectTitle(author, title);
    m_Options.author = author;
    m_Options.title = m_pProject ? ExportBookTitle(*m_pProject, title) : title;
    // This rewrites every field from m_Options, not just author and title. Without the successful
    // save at the top, anything typed since the last one would be lost.
    UpdateData(false);
}

// Used both when the dialog is prepared and after the title was edited, so the title shown follows
// one rule in both cases.
QString ExportBookTitle(const ProjectModel& project, const QString& bookTitle)
{
    return ProjectModel::TitleOf(bookTitle, project.m_Name);
}

void CExportDlg::accept()
{
    // Every check first: a refused Export leaves the stored folders as they
    // were, whatever way the dialog ends afterwards.
    if (!UpdateData(true))
        return;
    if (IncludedList().GetSize() == 0) {
        tw::ui::messageBox(this, QStringLiteral("No folders seleced!"), QString(), tw::ui::MB_OK);
        return;
    }
    // The pointer leads into the project's stored settings, so the names change there at once,
    // before the caller stores the other options. The list is cleared first because AppendTextsTo
    // adds to it.
    if (m_pFolderNames) {
        m_pFolderNames->clear();
        IncludedList().AppendTextsTo(*m_pFolderNames);
    }
    // The caller exports from this copy once the dialog has closed.
    m_IncludedFolders.CopyFrom(&IncludedList());
    QDialog::accept();
}

bool CExportDlg::Run()
{
    // With a hook set, the dialog need not be shown, so no show event would fill it; OnInitDialog
    // is therefore called directly. The hook's result then stands for Export or Cancel.
    if (runHook()) {
        OnInitDialog();
        return runHook()(*this);
    }
    return exec() == QDialog::Accepted;
}

namespace {

// The texts of the manuscripts open with changes, by their files.
ExportTexts changedTextsOnScreen()
{
    // Walks all widgets of the application, hidden ones included. A manuscript without a path is
    // passed over, since the texts are keyed by file. The bytes are copied into strings of their
    // own, so the export works with the text as it was at this moment.
    ExportTexts texts;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* view = qobject_cast<CQuorvelWriterView*>(w); view && view->IsModified())
            if (const QString path = view->DocumentPath(); !path.isEmpty())
                texts[ExportTextKey(path)] = std::string(view->TextBytes());
    return texts;
}

} // namespace

void ExportProjectManuscript(QWidget* parent, ProjectModel* project)
{
    if (!project || project->m_FileName.isEmpty())
        return;
    // A reference: assigning to settings below changes the project itself. The dialog gets a copy
    // in m_Options, so Cancel leaves the project's options alone unless the writer chose to keep
    // the changes.
    ExportSettings& settings = project->m_Export;
    CExportDlg dlg(parent);
    dlg.m_pProject = project;
    dlg.m_Options = settings;
    dlg.m_Options.title = ExportBookTitle(*project, settings.title);
    dlg.m_pFolderNames = &settings.folders;
    if (!dlg.Run()) {
        if (dlg.m_bKeepOptions) {
            const QStringList folders = settings.folders;
            settings = dlg.m_Options;
            settings.folders = folders;
        }
        return;
    }
    // The folder names must be saved across the assignment. If the project had folder A and the
    // writer added B, accept has put A and B into settings.folders, while dlg.m_Options.folders
    // still has only A and would overwrite them. This needs a real copy; a reference would change
    // along with settings.
    const QStringList folders = settings.folders;
    // Stored before the questions below, so the options stay even if the writer then chooses no
    // file.
    settings = dlg.m_Options;
    settings.folders = folders;
    // accept refuses an empty choice, but a run hook can return true without having gone through
    // accept.
    if (dlg.m_IncludedFolders.GetSize() == 0)
        return;
    // A book sent on without a chapter is worse than no book: the writer
    // hears which documents cannot be read before anything is written.
    const ExportTexts onScreen = changedTextsOnScreen();
    const std::vector<ExportLeftOut> leftOut =
        FindUnreadableExportDocuments(*project, dlg.m_IncludedFolders, &onScreen);
    // Asked only if something cannot be read, and any answer but Yes ends the export before a file
    // is chosen. The same onScreen texts go to this check and to the writing, so both judge the
    // same content.
    if (!leftOut.empty() && tw::ui::messageBox(parent, LeftOutQuestion(leftOut), QString(),
                                               tw::ui::MB_YESNO | tw::ui::MB_ICONWARNING) != tw::ui::IDYES)
        return;

    const QString start = tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("PathExport"));
    const QString chosen = tw::ui::getSaveFileName(parent, QStringLiteral("Export Project"), start,
                                                   QStringLiteral("Text File (*.txt)"), QStringLiteral("txt"));
    if (chosen.isEmpty())
        return;
    // Accepts both kinds of separator and cuts at the later one; a missing one gives -1 and loses
    // the comparison. For "/docs/book.txt" cut is 5 and "/docs" is remembered as the next starting
    // folder. This happens before the writing, so the folder is kept even if that fails.
    const qsizetype cut = std::max(chosen.lastIndexOf(u'/'), chosen.lastIndexOf(u'\\'));
    tw::Settings::setString(QStringLiteral("Document"), QStringLiteral("PathExport"),
                            cut < 0 ? chosen : chosen.left(cut));

    QString error;
    bool written;
    {
        // The inner block ends the wait cursor's life before either message box below opens.
        tw::WaitCursor wait;
        // The argument after the error pointer is true only when documents are left out and the
        // writer has agreed to that above.
        written = WriteManuscriptExport(settings, *project, dlg.m_IncludedFolders, chosen, &error, !leftOut.empty(),
                                        &onScreen);
    }
    if (!written) {
        tw::ui::messageBox(parent, QStringLiteral("File could not be written: ") + error, QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        return;
    }
    tw::ui::messageBox(parent,
                       QStringLiteral("The manuscript was exported to:\n%1").arg(QDir::toNativeSeparators(chosen)),
                       QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
}
