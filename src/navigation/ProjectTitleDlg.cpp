/*
 * Shows a project's title, author, notes and default files in a modal dialog built in code.
 * DoModal copies the public fields into the controls, then waits for the user or calls the hook.
 * Typed text and the check box stay in the controls until accept stores them, while a choice in
 * either list goes into its field at once. Until accept the text fields hold the opening values,
 * which is what reject compares the controls with.
 */
#include "navigation/ProjectTitleDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "controls/DrawHelpers.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "navigation/TitleChoices.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace {

// One hook for all dialogs of this class; while it is set, DoModal returns its result and does not
// call exec.
std::function<int(CProjectTitle&)> s_hook;

void colour(QWidget* w, tw::COLORREF c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, tw::toQColor(c));
    w->setPalette(pal);
}

} // namespace

CProjectTitle::CProjectTitle(QWidget* parent)
    : QDialog(parent), m_title(new tw::CTitleEdit(this)), m_author(new tw::CTitleEdit(this)),
      m_notes(new QPlainTextEdit(this)), m_assistants(new QComboBox(this)), m_thesauri(new QComboBox(this)),
      m_useDefaults(new QCheckBox(QStringLiteral("Always Open Project with the Default Assistant and Thesaurus"), this))
{
    setWindowTitle(QStringLiteral("Project Title"));
    m_title->setObjectName(QStringLiteral("BookTitle"));
    m_author->setObjectName(QStringLiteral("Author"));
    m_notes->setObjectName(QStringLiteral("Notes"));
    m_assistants->setObjectName(QStringLiteral("AssistantList"));
    m_thesauri->setObjectName(QStringLiteral("ThesaurusList"));
    m_useDefaults->setObjectName(QStringLiteral("UseDefaults"));

    // QFontInfo gives the pixel size really used, where QFont::pixelSize would be -1 for a font
    // set in points. A size of 16 makes h 19 and the title 22.
    const int h = int(std::abs(QFontInfo(tw::menuFont()).pixelSize()) * 1.2);
    m_title->setBackgroundColor(0xF8E1CF);
    m_title->SetFontHeight(int(h * 1.2));
    m_author->setBackgroundColor(0xFBE9F7);
    m_author->SetFontHeight(h);
    for (tw::CTitleEdit* e : {m_title, m_author})
        if (e->lineHeight > 0)
            e->setFixedHeight(e->lineHeight);
    colour(m_notes, 0xE9FAFB);
    QFont notesFont = m_notes->font();
    // QFont::setPixelSize does not accept 0 or less.
    notesFont.setPixelSize(std::max(1, h));
    m_notes->setFont(notesFont);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Project Title"), this), 0, 0, 1, 4);
    grid->addWidget(m_title, 1, 0, 1, 4);
    auto* by = new QLabel(QStringLiteral("by"), this);
    grid->addWidget(by, 2, 1, Qt::AlignRight);
    grid->addWidget(m_author, 2, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Working Titles / Notes"), this), 3, 0, 1, 4);
    grid->addWidget(m_notes, 4, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Default Assistant"), this), 5, 0, 1, 2, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Default Thesaurus"), this), 5, 2, 1, 2, Qt::AlignHCenter);
    grid->addWidget(m_assistants, 6, 0, 1, 2);
    grid->addWidget(m_thesauri, 6, 2, 1, 2);
    grid->addWidget(m_useDefaults, 7, 0, 1, 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 8, 0, 1, 4);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    resize(560, 470);

    connect(buttons, &QDialogButtonBox::accepted, this, &CProjectTitle::accept);
    // reject is virtual, so this connection still reaches the override below and its question.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_assistants, &QComboBox::currentIndexChanged, this, &CProjectTitle::OnAssistantChanged);
    connect(m_thesauri, &QComboBox::currentIndexChanged, this, &CProjectTitle::OnThesaurusChanged);
}

void CProjectTitle::OnInitDialog()
{
    m_title->setText(m_Title);
    m_author->setText(m_Author);
    m_notes->setPlainText(m_Notes);
    m_useDefaults->setChecked(m_UseDefaults != 0);
    FillAssistantList();
    FillThesaurusList();
}

void CProjectTitle::FillAssistantList()
{
    QStringList files;
    CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Assistants")).ListFiles(QStringLiteral("ast"), files, QString(), false);
    const FileChoices c = AssistantChoices(files, m_Assistant);
    // Filling an empty combo box selects its first entry; without the blocker OnAssistantChanged
    // would then overwrite m_Assistant with whatever came up during the refill. The name given by
    // the caller therefore stays until the user picks another.
    const QSignalBlocker block(m_assistants);
    m_assistants->clear();
    m_AssistantFiles = c.files;
    m_assistants->addItems(c.entries);
    m_assistants->setCurrentIndex(c.selected);
}

void CProjectTitle::FillThesaurusList()
{
    QStringList files;
    CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).ListFiles(QStringLiteral("dic"), files, QString(), false);
    const FileChoices c = ThesaurusChoices(files, m_Thesaurus);
    const QSignalBlocker block(m_thesauri);
    m_thesauri->clear();
    m_ThesaurusFiles = c.files;
    m_thesauri->addItems(c.entries);
    m_thesauri->setCurrentIndex(c.selected);
    // A selection of -1 is replaced by the first entry; signals are still blocked, so m_Thesaurus
    // keeps its value.
    if (m_thesauri->currentIndex() < 0)
        m_thesauri->setCurrentIndex(0);
}

void CProjectTitle::OnAssistantChanged()
{
    const int i = m_assistants->currentIndex();
    // The index is -1 while nothing is selected; the field then keeps its last value.
    if (i >= 0 && i < m_AssistantFiles.size())
        m_Assistant = m_AssistantFiles[i];
}

void CProjectTitle::OnThesaurusChanged()
{
    const int i = m_thesauri->currentIndex();
    if (i >= 0 && i < m_ThesaurusFiles.size())
        m_Thesaurus = StoredThesaurusName(m_ThesaurusFiles[i]);
}

// The check box and the two lists are not compared, so a change to those alone does not count as
// typed text.
bool CProjectTitle::HasTypedText() const
{
    return m_title->windowText() != m_Title || m_author->windowText() != m_Author ||
           m_notes->toPlainText() != m_Notes;
}

QString CProjectTitle::ChangedFields() const
{
    QStringList changed;
    if (m_title->windowText() != m_Title)
        changed << QStringLiteral("the title");
    if (m_author->windowText() != m_Author)
        changed << QStringLiteral("the author");
    if (m_notes->toPlainText() != m_Notes)
        changed << QStringLiteral("the notes");
    // One change stands alone and none gives an empty string; all three become "the title, the
    // author and the notes".
    if (changed.size() < 2)
        return changed.value(0);
    const QString last = changed.takeLast();
    return changed.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

void CProjectTitle::reject()
{
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You changed %1 in this window.\r\n\r\nKeep the changes?").arg(ChangedFields())};
    // Keeping the changes runs accept, which already ends the dialog with OK; its false says the
    // text may not be dropped, so that QDialog::reject does not follow.
    if (tw::ui::mayDropTypedText(this, HasTypedText(), question, [this] {
            accept();
            return false;
        }))
        QDialog::reject();
}

void CProjectTitle::accept()
{
    // Stored before QDialog::accept ends exec, so the caller finds the fields filled.
    m_Title = m_title->windowText();
    m_Author = m_author->windowText();
    m_Notes = m_notes->toPlainText();
    m_UseDefaults = m_useDefaults->isChecked() ? 1 : 0;
    QDialog::accept();
}

int CProjectTitle::DoModal()
{
    OnInitDialog();
    if (s_hook)
        return s_hook(*this);
    return exec() == QDialog::Accepted ? tw::ui::IDOK : tw::ui::IDCANCEL;
}

void CProjectTitle::SetRunHook(std::function<int(CProjectTitle&)> hook)
{
    s_hook = std::move(hook);
}
