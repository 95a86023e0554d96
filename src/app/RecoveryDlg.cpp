/*
 * Shows the kept copies as a ticked list and records what the writer decides about them. The rows
 * go in once, at construction; each button's click handler sets the answer and closes the dialog,
 * and the caller reads Answer() and Chosen() after exec() returns. Position is the only link
 * between a tick and its row, so the list must stay in the order of the rows given: sorting it
 * would restore the wrong documents.
 */
#include "app/RecoveryDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/UiHooks.h"

// The rows are read only here and their texts copied into the list, so the dialog keeps no
// reference to them and changed ticks reach the caller through Chosen() alone.
CRecoveryDlg::CRecoveryDlg(const std::vector<RecoveryRow>& rows, bool crashed, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Recover Unsaved Work"));
    auto* layout = new QVBoxLayout(this);
    const QString why =
        crashed ? QStringLiteral("The program did not end properly last time. These documents had changes that were "
                                 "not saved.\n\n")
                : QStringLiteral("These documents have changes that are not in their files: they were kept when the "
                                 "documents could not be saved, or when this offer was put off.\n\n");
    auto* text = new QLabel(
        why + QStringLiteral(
            "Restore: opens the project of the ticked documents and shows each with its changes, not yet saved: "
            "they reach the files only when you save. A ticked document whose file was saved after its copy "
            "opens as a new document beside it, and the saved file stays as it is. One project is restored at "
            "a time: ticked documents of another project are offered again at the next start. Unticked "
            "documents are not restored; their text is kept as plain files in the \"Kept aside\" folder.\n"
            "Discard: throws all these changes away (you are asked first).\n"
            "Decide Later: keeps them all and offers them again at the next start."),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("RecoveredDocuments"));
    m_list->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Title"), QStringLiteral("Project"),
                             QStringLiteral("Changed"), QStringLiteral("Note")});
    m_list->setRootIsDecorated(false);
    for (const RecoveryRow& r : rows) {
        auto* item = new QTreeWidgetItem(m_list, {r.kind, r.title, r.project, r.time, r.note});
        // Note is the last column and may be cut off at the window's edge; the tooltip gives it in
        // full.
        item->setToolTip(4, r.note);
        if (r.restorable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // A tick box is drawn only once a check state is set, so rows that cannot be restored
            // show none.
            item->setCheckState(0, r.chosen ? Qt::Checked : Qt::Unchecked);
        } else {
            for (int c = 0; c < 5; ++c)
                item->setForeground(c, m_list->palette().color(QPalette::Disabled, QPalette::Text));
        }
    }
    for (int c = 0; c < 4; ++c)
        m_list->resizeColumnToContents(c);
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    QPushButton* discard = buttons->addButton(QStringLiteral("Discard"), QDialogButtonBox::DestructiveRole);
    QPushButton* later = buttons->addButton(QStringLiteral("Decide Later"), QDialogButtonBox::RejectRole);
    restore->setObjectName(QStringLiteral("Restore"));
    discard->setObjectName(QStringLiteral("Discard"));
    later->setObjectName(QStringLiteral("DecideLater"));
    restore->setDefault(true);
    layout->addWidget(buttons);
    // Restore and Discard both end in accept(), so the result of exec() cannot tell them apart:
    // the caller has to ask Answer().
    connect(restore, &QPushButton::clicked, this, [this] {
        m_answer = RecoveryAnswer::Restore;
        accept();
    });
    // Answering No leaves the offer open with its ticks as they were. No is the default button, so
    // a stray Enter discards nothing.
    connect(discard, &QPushButton::clicked, this, [this] {
        if (tw::ui::messageBox(this, QStringLiteral("The unsaved changes of all these documents will be lost. Discard them?"),
                               QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONWARNING | tw::ui::MB_DEFBUTTON2) == tw::ui::IDYES) {
            m_answer = RecoveryAnswer::Discard;
            accept();
        }
    });
    // Escape and the window's close button skip this handler, but m_answer starts as Later, so
    // they come to the same.
    connect(later, &QPushButton::clicked, this, [this] {
        m_answer = RecoveryAnswer::Later;
        reject();
    });
    resize(940, 440);
}

// Gives one entry for each row, also for those without a tick box, so that the caller can match by
// index: a ticked row, one that cannot be restored and an unticked one give true, false, false.
std::vector<bool> CRecoveryDlg::Chosen() const
{
    std::vector<bool> chosen;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        // A row without a check state reads as Qt::Unchecked and so counts as not chosen.
        chosen.push_back((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) == Qt::Checked);
    }
    return chosen;
}
