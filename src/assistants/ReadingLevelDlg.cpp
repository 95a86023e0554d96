/*
 * Shows a sentence with its reading level and lets the writer edit two integer thresholds.
 * showEvent fills the controls from the members and then records the edits in m_Shown, which
 * reject later compares with to decide whether to ask. The default buttons change only the edits;
 * the members change in DoDataExchange, after both edits have parsed.
 */
#include "assistants/ReadingLevelDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace {

// The program's thresholds: the adult ones are a new manuscript's.
struct Thresholds {
    int hard, veryHard;
};
// The same numbers as the header's initial m_HardThreshold and m_VeryHardThreshold; change them
// together.
constexpr Thresholds kAdult{14, 20};
constexpr Thresholds kYouth{10, 16};

} // namespace

CReadingLevelDlg::CReadingLevelDlg(QWidget* parent)
    : tw::SettingsDialog(parent, QStringLiteral("The reading level thresholds were not saved.")), m_level(new QLabel(QStringLiteral("Current Sentence reading level:"), this)),
      m_sentence(new tw::CHelpStatic(this)), m_hard(tw::NewValueEdit(this)), m_veryHard(tw::NewValueEdit(this))
{
    setWindowTitle(QStringLiteral("Reading Level Threshold"));
    auto* grid = new QGridLayout(this);
    m_level->setObjectName(QStringLiteral("label1123"));
    grid->addWidget(m_level, 0, 0, 1, 3);
    m_sentence->setObjectName(QStringLiteral("sentence1160"));
    m_sentence->text.clear();
    m_sentence->setMinimumSize(380, 90);
    grid->addWidget(m_sentence, 1, 0, 1, 3);
    m_hard->setObjectName(QStringLiteral("edit1001"));
    m_veryHard->setObjectName(QStringLiteral("edit1002"));
    m_hard->setMaximumWidth(60);
    m_veryHard->setMaximumWidth(60);
    grid->addWidget(new QLabel(QStringLiteral("Hard to read threshold"), this), 2, 0);
    grid->addWidget(m_hard, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Yellow"), this), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Very Hard to Read Threshold"), this), 3, 0);
    grid->addWidget(m_veryHard, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Red"), this), 3, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // An ActionRole button sets off neither accepted nor rejected, so both default buttons leave
    // the dialog open and need their own connections below.
    QPushButton* youth = buttons->addButton(QStringLiteral("Def. Youth"), QDialogButtonBox::ActionRole);
    QPushButton* adult = buttons->addButton(QStringLiteral("Def. Adult"), QDialogButtonBox::ActionRole);
    youth->setObjectName(QStringLiteral("button1015"));
    adult->setObjectName(QStringLiteral("button1016"));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // press one of these and replace the typed thresholds instead of confirming.
    youth->setAutoDefault(false);
    adult->setAutoDefault(false);
    connect(youth, &QPushButton::clicked, this, &CReadingLevelDlg::OnDefaultYouth);
    connect(adult, &QPushButton::clicked, this, &CReadingLevelDlg::OnDefaultAdult);
    connect(buttons, &QDialogButtonBox::accepted, this, &CReadingLevelDlg::accept);
    // reject is virtual, so this connection still runs the override below with its question.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 4, 0, 1, 3);
}

void CReadingLevelDlg::showEvent(QShowEvent* event)
{
    m_level->setText(QStringLiteral("Current sentence reading level: %1").arg(m_SentenceLevel));
    m_sentence->text = m_SentenceText;
    m_sentence->update();
    // The flag tells the edit that the number is one of the program's own. 14 and 10 count as such
    // here, 12 counts as the writer's. Each edit is judged alone, so 10 with 20 flags both.
    m_hard->ShowValue(QString::number(m_HardThreshold), m_HardThreshold == kAdult.hard || m_HardThreshold == kYouth.hard);
    m_veryHard->ShowValue(QString::number(m_VeryHardThreshold),
                          m_VeryHardThreshold == kAdult.veryHard || m_VeryHardThreshold == kYouth.veryHard);
    // Taken only after both edits are filled; earlier, the dialog's own filling would look like a
    // change by the writer.
    m_Shown.Take(*this);
    QDialog::showEvent(event);
}

void CReadingLevelDlg::OnDefaultYouth()
{
    // m_Shown is not taken again here, so it still holds the thresholds as they were when the
    // dialog was shown.
    m_hard->ShowGivenText(QString::number(kYouth.hard));
    m_veryHard->ShowGivenText(QString::number(kYouth.veryHard));
}

void CReadingLevelDlg::OnDefaultAdult()
{
    m_hard->ShowGivenText(QString::number(kAdult.hard));
    m_veryHard->ShowGivenText(QString::number(kAdult.veryHard));
}

bool CReadingLevelDlg::DoDataExchange()
{
    // Both edits are checked before either member is written, so a bad second edit cannot leave
    // the first threshold changed. " 14 " passes after trimming; an empty edit, "12.5" or a number
    // too large for int does not, and that edit gets the focus with its text selected.
    for (QLineEdit* edit : {m_hard, m_veryHard}) {
        bool ok = false;
        edit->text().trimmed().toInt(&ok);
        if (!ok) {
            tw::ui::messageBox(this, QStringLiteral("Please enter an integer."), QString(),
                               tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    m_HardThreshold = m_hard->text().trimmed().toInt();
    m_VeryHardThreshold = m_veryHard->text().trimmed().toInt();
    return true;
}

void CReadingLevelDlg::reject()
{
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You changed the reading level thresholds in this window.\r\n\r\nSave the changes?"),
        QStringLiteral("Save")};
    // The callback runs when the writer chooses to save. accept closes the dialog itself, so the
    // callback returns false to keep QDialog::reject from running as well; if accept fails, the
    // same false keeps the dialog open.
    if (tw::ui::mayDropTypedText(this, m_Shown.Changed(*this), question, [this] {
            accept();   // closes the dialog, or says why it cannot
            return false;
        }))
        QDialog::reject();
}
