#include "editor/CSpellExceptions.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "controls/TitleControls.h"
#include "language/WordList.h"
#include "platform/CodePage.h"
#include "platform/StorableWords.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "project/UserKeywordList.h"

CSpellExceptions::CSpellExceptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SpellExceptionsDlg"));
    setWindowTitle(QStringLiteral("Spelling Exceptions"));
    auto* grid = new QGridLayout(this);
    m_wordEdit = tw::NewValueEdit(this);
    m_wordEdit->setObjectName(QStringLiteral("Word"));
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("Add"));
    add->setAutoDefault(false);
    m_listEdit = new QPlainTextEdit(this);
    m_listEdit->setObjectName(QStringLiteral("Exceptions"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(m_wordEdit, 0, 0);
    grid->addWidget(add, 0, 1);
    grid->addWidget(m_listEdit, 1, 0, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 2);
    connect(add, &QPushButton::clicked, this, &CSpellExceptions::OnAdd);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSpellExceptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSpellExceptions::reject);
    resize(460, 240);
}

void CSpellExceptions::showEvent(QShowEvent* event)
{
    WriteFields();
    QDialog::showEvent(event);
}

void CSpellExceptions::ReadFields()
{
    // Before the dialog was shown the members are what the fields would show.
    if (!m_written)
        WriteFields();
    m_Word = m_wordEdit->text();
    m_Exceptions = m_listEdit->toPlainText();
}

void CSpellExceptions::WriteFields()
{
    // Before the writer saw the dialog the word is the one it was opened for.
    m_wordEdit->ShowValue(m_Word, !m_written);
    m_listEdit->setPlainText(m_Exceptions);
    if (!m_written) {
        m_opened = m_listEdit->toPlainText();
        m_openedWord = m_wordEdit->text();
    }
    m_written = true;
}

QString CSpellExceptions::AddWord(const QString& exceptions, const QString& word)
{
    CWordList list;
    list.AddOrCountCommaSeparatedNoCase(tw::cp::toCp1252(exceptions));
    if (!word.isEmpty())
        list.AddOrCountNoCase(tw::cp::toCp1252(word));
    if (list.GetSize() > 1)
        list.SortNoCase();
    return tw::cp::fromCp1252(list.JoinComma());
}

QString CSpellExceptions::TidyOnOk(QString exceptions)
{
    // The edit field's line breaks are "\n" here; both forms count.
    exceptions.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    exceptions.replace(QStringLiteral("\n"), QStringLiteral(", "));
    exceptions.replace(QStringLiteral("  "), QStringLiteral(" "));
    exceptions.replace(QStringLiteral("  "), QStringLiteral(" "));
    exceptions.replace(QStringLiteral(",,"), QStringLiteral(","));
    return exceptions;
}

void CSpellExceptions::OnAdd()
{
    AddTypedWord();
}

bool CSpellExceptions::AddTypedWord()
{
    ReadFields();
    // The list is rewritten in the 8-bit form: it is checked whole, as typed.
    if (!tw::wordsCanBeStored(this, m_Exceptions + QLatin1Char('\n') + m_Word))
        return false;
    m_Exceptions = AddWord(m_Exceptions, m_Word);
    WriteFields();
    return true;
}

bool CSpellExceptions::WordNotAdded() const
{
    const QString word = m_wordEdit->text().trimmed();
    if (!m_written || word.isEmpty() || word == m_openedWord.trimmed())
        return false;
    const QString list = m_listEdit->toPlainText();
    return AddWord(list, word) != AddWord(list, QString());
}

namespace {

QString typedQuestion(bool listChanged, const QString& word)
{
    QString text;
    if (word.isEmpty())
        text = QStringLiteral("You changed the spelling exceptions in this window.");
    else if (!listChanged)
        text = QStringLiteral("You typed \"%1\" and did not add it to the spelling exceptions.").arg(word);
    else
        text = QStringLiteral("You changed the spelling exceptions in this window, and typed \"%1\" without "
                              "adding it.")
                   .arg(word);
    return text + QStringLiteral("\r\n\r\nKeep the changes?");
}

} // namespace

void CSpellExceptions::reject()
{
    const bool listChanged = m_written && m_listEdit->toPlainText() != m_opened;
    const bool wordTyped = WordNotAdded();
    const tw::ui::TypedTextQuestion question{
        typedQuestion(listChanged, wordTyped ? m_wordEdit->text().trimmed() : QString())};
    if (tw::ui::mayDropTypedText(this, listChanged || wordTyped, question, [this, wordTyped] {
            // Kept as OK keeps them, the word added first; the dialog stays
            // open, with a message, while a word cannot be stored.
            if (!wordTyped || AddTypedWord())
                accept();
            return false;
        }))
        QDialog::reject();
}

void CSpellExceptions::accept()
{
    // OK stores the list; a word typed and not added goes in only when the
    // writer says so ("Keep editing" stays here).
    const tw::ui::TypedTextQuestion question{typedQuestion(false, m_wordEdit->text().trimmed())};
    if (!tw::ui::mayDropTypedText(this, WordNotAdded(), question, [this] { return AddTypedWord(); }))
        return;
    ReadFields();
    if (!tw::wordsCanBeStored(this, m_Exceptions))
        return;
    m_Exceptions = TidyOnOk(m_Exceptions);
    QDialog::accept();
}
