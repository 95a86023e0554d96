/*
 * A small modal dialog that edits the two names of a role-play chat. The constructor fills both
 * fields and then records them in m_Shown, which reject compares with the fields to see whether
 * something typed would be lost. Each way of keeping the names ends in accept, which copies the
 * fields into the public members for the caller to read after RunModal; a plain cancel leaves the
 * members as they were passed in.
 */
#include "ai/AiRoleplayDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ai/AiDialogHook.h"
#include "controls/ColorControls.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace tw {

CAiRoleplayDlg::CAiRoleplayDlg(const QString& assistantName, const QString& userName, QWidget* parent)
    : QDialog(parent), m_AssistantName(assistantName), m_UserName(userName)
{
    setWindowTitle(QStringLiteral("Roleplay"));
    setObjectName(QStringLiteral("RoleplayDlg"));
    m_UserEdit = new CColorEdit;
    m_UserEdit->setObjectName(QStringLiteral("userName"));
    m_UserEdit->setBackgroundColor(0xFFD1C2);
    m_UserEdit->setText(m_UserName);
    m_AssistantEdit = new CColorEdit;
    m_AssistantEdit->setObjectName(QStringLiteral("assistantName"));
    m_AssistantEdit->setBackgroundColor(0xC6C2FF);
    m_AssistantEdit->setText(m_AssistantName);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("User")), 0, 0, Qt::AlignRight);
    grid->addWidget(m_UserEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Assistant")), 1, 0, Qt::AlignRight);
    grid->addWidget(m_AssistantEdit, 1, 1);
    grid->setColumnMinimumWidth(1, 260);

    auto* reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("reset"));
    // Push buttons in a dialog are auto-default unless told otherwise; turning this off here and
    // on Cancel keeps Enter on Set.
    reset->setAutoDefault(false);
    auto* set = new QPushButton(QStringLiteral("Set"));
    set->setObjectName(QStringLiteral("set"));
    set->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, &CAiRoleplayDlg::OnReset);
    connect(set, &QPushButton::clicked, this, &CAiRoleplayDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAiRoleplayDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(set);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(16);
    layout->addLayout(buttons);
    // Taken last, when both fields hold their first texts and the layout has made them children of
    // the dialog.
    m_Shown.Take(*this);
}

int CAiRoleplayDlg::RunModal() { return runAiDialog(*this); }

void CAiRoleplayDlg::OnReset()
{
    // With both fields already empty there is nothing to lose and no question. No is the default
    // button.
    if (!(m_UserEdit->text().isEmpty() && m_AssistantEdit->text().isEmpty())
        && ui::messageBox(this, QStringLiteral("Remove both role-play names from this chat?"), QStringLiteral("Reset"),
                          ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2)
               != ui::IDYES)
        return;
    m_UserEdit->clear();
    m_AssistantEdit->clear();
    accept();
}

void CAiRoleplayDlg::reject()
{
    const ui::TypedTextQuestion question{
        QStringLiteral("The role-play names were changed.\r\n\r\nSave the changes?"),
        QStringLiteral("Save")};
    // The save path closes through accept and returns false, so QDialog::reject does not run on
    // top of it and turn the result into a cancel.
    if (ui::mayDropTypedText(this, m_Shown.Changed(*this), question, [this] {
            accept();   // closes the dialog, or says why it cannot
            return false;
        }))
        QDialog::reject();
}

void CAiRoleplayDlg::accept()
{
    // The members must be set before QDialog::accept ends the modal run.
    m_UserName = m_UserEdit->text();
    m_AssistantName = m_AssistantEdit->text();
    QDialog::accept();
}

} // namespace tw
