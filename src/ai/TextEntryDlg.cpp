#include "ai/TextEntryDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ai/AiDialogHook.h"
#include "ai/ChatStyles.h"
#include "ai/TextRendererWnd.h"
#include "ai/UnicodeText.h"
#include "controls/DrawHelpers.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace tw {
namespace {

const QString kProduct = QStringLiteral("Tamblewick");
const QString kFolder = QStringLiteral("AISettings");

} // namespace

CTextEntryDlg::CTextEntryDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Template Editor"));
    setFixedSize(890, 627);

    auto* label = new QLabel(QStringLiteral("Template"), this);
    m_TemplateList = new QComboBox(this);
    m_TemplateList->setObjectName(QStringLiteral("templateList"));
    m_TemplateList->setFixedWidth(172);
    auto* overwrite = new QPushButton(QStringLiteral("Overwrite"), this);
    overwrite->setObjectName(QStringLiteral("overwrite"));
    auto* saveAsNew = new QPushButton(QStringLiteral("Save as New"), this);
    saveAsNew->setObjectName(QStringLiteral("saveAsNew"));
    m_NewNameEdit = new CTitleEdit(this);
    m_NewNameEdit->setObjectName(QStringLiteral("newName"));
    m_NewNameEdit->setBackgroundColor(fromQColor(palette().color(QPalette::Base)));
    m_NewNameEdit->setFixedWidth(118);
    m_NewNameEdit->hide();
    m_CreateButton = new QPushButton(QStringLiteral("Create"), this);
    m_CreateButton->setObjectName(QStringLiteral("create"));
    m_CreateButton->hide();
    for (QPushButton* b : {overwrite, saveAsNew, m_CreateButton})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_TemplateList);
    top->addWidget(overwrite);
    top->addWidget(saveAsNew);
    top->addWidget(m_NewNameEdit);
    top->addWidget(m_CreateButton);
    top->addStretch(1);

    m_TextWnd = new TextRendererWnd(this);
    m_TextWnd->setObjectName(QStringLiteral("editor"));

    auto* setDefault = new QPushButton(QStringLiteral("Set as Default"), this);
    setDefault->setObjectName(QStringLiteral("setAsDefault"));
    setDefault->setAutoDefault(false);
    auto* useNow = new QPushButton(QStringLiteral("Use now"), this);
    useNow->setObjectName(QStringLiteral("useNow"));
    useNow->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(setDefault);
    bottom->addStretch(1);
    bottom->addWidget(useNow);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_TextWnd, 1);
    layout->addLayout(bottom);

    connect(m_TemplateList, &QComboBox::activated, this, &CTextEntryDlg::OnSelectTemplate);
    connect(overwrite, &QPushButton::clicked, this, &CTextEntryDlg::OnOverwrite);
    connect(saveAsNew, &QPushButton::clicked, this, &CTextEntryDlg::OnSaveAsNew);
    connect(m_CreateButton, &QPushButton::clicked, this, &CTextEntryDlg::OnCreate);
    connect(setDefault, &QPushButton::clicked, this, &CTextEntryDlg::OnSetAsDefault);
    connect(useNow, &QPushButton::clicked, this, &CTextEntryDlg::OnUseNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CTextEntryDlg::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    TextRenderer& r = m_TextWnd->m_Renderer;
    SetUpEntryEditor(r, logicalDpiY());
    m_TextWnd->LoadFromString(m_TemplateText);
    r.SetModified(false);   // what it opens with is no edit
    r.Rules().commentId = 4;
    r.StartHighlighter();
    r.RequestHighlight(0, r.CellCount());
    FillTemplateList();
    m_TextWnd->setFocus();
}

int CTextEntryDlg::RunModal()
{
    OnInitDialog();
    return runAiDialog(*this);
}

void CTextEntryDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CTextEntryDlg::FillTemplateList()
{
    m_TemplatePaths.clear();
    QStringList files;
    CUserDiffData(kProduct, kFolder).ListFiles(QStringLiteral("txt"), files, QString(), true);
    QString defaultPath;
    for (qsizetype i = files.size(); i-- > 0;)
        if (GetFileNameFromPath(files[i]).compare(QStringLiteral("DefaultPrompt.txt"), Qt::CaseInsensitive) == 0) {
            defaultPath = files[i];
            files.removeAt(i);
            break;
        }
    m_TemplateList->clear();
    m_TemplateList->addItem(QStringLiteral("Default Template"));
    m_TemplatePaths << defaultPath;
    for (const QString& path : files) {
        m_TemplateList->addItem(RemoveFileExtension(GetFileNameFromPath(path)));
        m_TemplatePaths << path;
    }
    m_TemplateList->setCurrentIndex(0);
    m_nShownTemplate = 0;
}

void CTextEntryDlg::OnSelectTemplate(int index)
{
    if (index < 0 || index >= m_TemplatePaths.size())
        return;
    // Whatever keeps the editor's text shows its template in the list again.
    const auto keep = [this] { m_TemplateList->setCurrentIndex(m_nShownTemplate); };
    QString text;
    if (!ReadUnicodeTextFile(m_TemplatePaths[index], text)) {
        keep();
        ui::messageBox(this, QStringLiteral("The template could not be read: ") + m_TemplatePaths[index]
                                 + QStringLiteral("\r\nThe text in the editor is unchanged."),
                       QString(), ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    TextRenderer& r = m_TextWnd->m_Renderer;
    // Text typed here is replaced only when the writer says so, and one Undo
    // brings it back.
    if (r.IsModified()
        && ui::messageBox(this, QStringLiteral("Replace the text in the editor with this template?"),
                          QStringLiteral("Load Template"), ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2)
               != ui::IDYES) {
        keep();
        return;
    }
    m_nShownTemplate = index;
    r.ReplaceWithString(text);
    r.RequestHighlight(0, r.CellCount());
    m_TextWnd->Relayout();
    m_TextWnd->update();
}

void CTextEntryDlg::OnOverwrite()
{
    const int index = m_TemplateList->currentIndex();
    if (index <= 0 || index >= m_TemplatePaths.size()) {
        ui::messageBox(this, QStringLiteral("Please select a template to overwrite"), QStringLiteral("Warning"),
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    const QString target = CUserDiffData(kProduct, kFolder).GetUserFilePath(GetFileNameFromPath(m_TemplatePaths[index]));
    // Named, with its file: the writer hears which template the editor's text replaces.
    if (ui::messageBox(this,
                       QStringLiteral("Are you sure you want to overwrite the template \"%1\"?\n%2")
                           .arg(m_TemplateList->itemText(index), QDir::toNativeSeparators(target)),
                       QStringLiteral("Confirm Overwrite"), ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2)
        != ui::IDYES)
        return;
    if (target.isEmpty() || !WriteUtf8TextFile(target, m_TextWnd->m_Renderer.GetMarkedText()))
        ui::messageBox(this, QStringLiteral("Failed to save template"), QStringLiteral("Error"),
                       ui::MB_OK | ui::MB_ICONERROR);
}

void CTextEntryDlg::OnSaveAsNew()
{
    if (m_bNewNameShown == 1) {
        m_NewNameEdit->hide();
        m_CreateButton->hide();
        m_bNewNameShown = 0;
        m_NewNameEdit->SetWindowText(m_NewName);
    } else {
        m_NewNameEdit->show();
        m_CreateButton->show();
        m_NewName = QStringLiteral("New_template");
        m_bNewNameShown = 1;
        m_NewNameEdit->ShowGivenText(m_NewName);
        m_NewNameEdit->setFocus();
    }
}

bool CTextEntryDlg::OnCreate()
{
    m_NewName = m_NewNameEdit->text();
    if (m_NewName.isEmpty()) {
        ui::messageBox(this, QStringLiteral("Please enter a filename"), QStringLiteral("Warning"),
                       ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    QString name = m_NewName;
    for (QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.remove(c);
    if (!name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        name += QStringLiteral(".txt");
    const QString target = CUserDiffData(kProduct, kFolder).GetUserFilePath(name);
    if (!target.isEmpty() && QFileInfo::exists(target) &&
        ui::messageBox(this, QStringLiteral("File already exists. Do you want to overwrite it?"),
                       QStringLiteral("Confirm Overwrite"), ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2)
            != ui::IDYES)
        return false;
    const bool written = !target.isEmpty() && WriteUtf8TextFile(target, m_TextWnd->m_Renderer.GetMarkedText());
    if (written) {
        m_NewName.clear();
        m_NewNameEdit->SetWindowText(m_NewName);
        FillTemplateList();
    } else {
        ui::messageBox(this, QStringLiteral("Failed to save template"), QStringLiteral("Error"),
                       ui::MB_OK | ui::MB_ICONERROR);
    }
    m_NewNameEdit->hide();
    m_CreateButton->hide();
    m_bNewNameShown = 0;
    return written;
}

void CTextEntryDlg::reject()
{
    // A name typed for a new template and not created goes only when the
    // writer says so; "Create" writes the template under it.
    const QString typedName = m_NewNameEdit->text().trimmed();
    const ui::TypedTextQuestion unnamed{
        QStringLiteral("You typed the name \"%1\" for a new template and did not create it.\r\n\r\n"
                       "Create the template before closing?")
            .arg(typedName),
        QStringLiteral("Create"), QStringLiteral("Close without it")};
    const bool nameTyped = m_bNewNameShown == 1 && !typedName.isEmpty() && !m_NewNameEdit->givenTextShown();
    if (!ui::mayDropTypedText(this, nameTyped, unnamed, [this] { return OnCreate(); }))
        return;
    // Saving here would mean choosing between "Set as Default" and "Use now":
    // the writer is asked only whether to drop the edits.
    const ui::TypedTextQuestion question{
        QStringLiteral("The template was changed.\r\n\r\nDiscard the changes?"),
        QString()};
    if (ui::mayDropTypedText(this, m_TextWnd && m_TextWnd->m_Renderer.IsModified(), question, [] { return false; }))
        QDialog::reject();
}

void CTextEntryDlg::OnSetAsDefault()
{
    m_CloseMode = 0;
    m_TemplateText = m_TextWnd->m_Renderer.GetMarkedText();
    accept();
}

void CTextEntryDlg::OnUseNow()
{
    if (ui::messageBox(this, QStringLiteral("This will replace the current chat with this template."),
                       QStringLiteral("Confirm Replace"), ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2)
        != ui::IDYES)
        return;
    m_CloseMode = 1;
    m_TemplateText = m_TextWnd->m_Renderer.GetMarkedText();
    accept();
}

} // namespace tw
