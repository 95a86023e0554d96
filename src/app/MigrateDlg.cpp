/*
 * Shows four tick boxes and turns them into the flags of one migration::Migrate call. Copy runs
 * that call inside the click handler, reports the outcome and closes the dialog; Cancel, Escape
 * and the window's close button all lead to a question first, because reject() is overridden to
 * call OnCancel. The Documents path is read at construction and may be replaced before Copy is
 * pressed.
 */
#include "app/MigrateDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Migration.h"
#include "core/UserDiffData.h"
#include "platform/UiHooks.h"

// knownProjects stays the caller's and must outlive the dialog, which keeps just the pointer. Null
// is accepted: the copied projects are then not listed.
CMigrateDlg::CMigrateDlg(QStringList* knownProjects, QWidget* parent)
    : QDialog(parent), m_pKnownProjects(knownProjects), m_strDocuments(GetDocumentsFolder())
{
    setWindowTitle(QStringLiteral("Migration Wizard"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("We are migrating the Documents folder from: \n"
                                                "Documents\\KorrinWriter to Documents\\Tamblewick"), this));
    layout->addWidget(new QLabel(QStringLiteral("You can copy the previous projects and files from the KorrinWriter "
                                                "folder to the new Tamblewick."), this));
    layout->addWidget(new QLabel(QStringLiteral("Copy to Tamblewick:"), this));
    m_bProjects = new QCheckBox(QStringLiteral("Projects"), this);
    m_bDictionaries = new QCheckBox(QStringLiteral("Custom Dictionaries"), this);
    m_bAssistants = new QCheckBox(QStringLiteral("Custom Assistants"), this);
    m_bOtherFiles = new QCheckBox(QStringLiteral("Other files such as custom color palettes"), this);
    for (QCheckBox* b : {m_bProjects, m_bDictionaries, m_bAssistants, m_bOtherFiles}) {
        b->setChecked(true);
        layout->addWidget(b);
    }
    layout->addWidget(new QLabel(QStringLiteral("The KorrinWriter folder will remain unchanged, as this will only copy "
                                                "the files, not delete"), this));
    layout->addWidget(new QLabel(QStringLiteral("Even if you don't migrate the projects, you can alway open them "
                                                "manually with \"Open Other Project\""), this));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter presses Copy, and with the boxes ticked from the start it copies all four parts.
    copy->setDefault(true);
    row->addWidget(copy);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(copy, &QPushButton::clicked, this, &CMigrateDlg::OnCopy);
    connect(cancel, &QPushButton::clicked, this, &CMigrateDlg::OnCancel);
}

// Takes otherFiles before assistants, while the boxes stand the other way round. With four bools
// in a row the compiler would not notice a swap.
bool CMigrateDlg::Migrate(bool projects, bool dictionaries, bool otherFiles, bool assistants)
{
    return migration::Migrate(m_strDocuments, projects, dictionaries, otherFiles, assistants, m_pKnownProjects);
}

void CMigrateDlg::OnCopy()
{
    const bool ok = Migrate(m_bProjects->isChecked(), m_bDictionaries->isChecked(), m_bOtherFiles->isChecked(),
                            m_bAssistants->isChecked());
    tw::ui::messageBox(this, ok ? QStringLiteral("Migration finished.")
                                : QStringLiteral("Migration failed. Some files may not have been copied."),
                       QString(), tw::ui::MB_OK);
    // Accepted means that the user chose to copy, not that the copy succeeded; a caller cannot
    // tell a failure from the dialog's result.
    done(QDialog::Accepted);
}

void CMigrateDlg::OnCancel()
{
    const int answer = tw::ui::messageBox(
        this,
        QStringLiteral("If you cancel the Migration you will not see the the Korrin projects in the Tamblewick "
                       "Project window.\r\n(You can always open them manually).\r\n\r\nContinue?"),
        QString(), tw::ui::MB_YESNO);
    // Calls done() because reject() leads back to OnCancel and would ask the question again. An
    // answer other than Yes leaves the dialog open with its ticks unchanged.
    if (answer == tw::ui::IDYES)
        done(QDialog::Rejected);
}
