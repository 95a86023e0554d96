/*
 * Lets the user pick a project and hands its path back as a ProjectDialogResult. Run builds the
 * dialog on the caller's own list and blocks in exec(); OpenSelected and Browse fill m_result
 * before they accept. The first showing may also start the copy offer, which works on that same
 * list, so the list must outlive the dialog.
 */
#include "app/StandIns.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/MigrateDlg.h"
#include "core/UserDiffData.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

ProjectOpenDlgStandIn::ProjectOpenDlgStandIn(QStringList& known, QWidget* parent)
    : QDialog(parent), m_known(known), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Open or Create Project"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Projects"), this));
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    QPushButton* other = buttons->addButton(QStringLiteral("Open Other Project"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(open, &QPushButton::clicked, this, &ProjectOpenDlgStandIn::OpenSelected);
    connect(other, &QPushButton::clicked, this, &ProjectOpenDlgStandIn::Browse);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &ProjectOpenDlgStandIn::OpenSelected);
    layout->addWidget(buttons);
    resize(520, 360);
    Reload();
}

void ProjectOpenDlgStandIn::Reload()
{
    m_list->clear();
    for (const QString& p : m_known) {
        auto* item = new QListWidgetItem(CapitalizeFirstLetter(RemoveFileExtension(GetFileNameFromPath(p))));
        item->setToolTip(p);
        // The full path travels with the item, because the shown label has lost its folder and
        // extension; OpenSelected reads it back from here.
        item->setData(Qt::UserRole, p);
        m_list->addItem(item);
    }
    // With a row selected from the start, Open works at once. An empty list has no current item,
    // and OpenSelected then does nothing.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void ProjectOpenDlgStandIn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bOffered)
        return;
    m_bOffered = true;
    const QString settings = QStringLiteral("Settings");
    if (tw::Settings::getInt(settings, QStringLiteral("Migrated"), 0) != 0)
        return;
    // Stored before the folder is looked for, so a start without that folder uses up the offer
    // too.
    tw::Settings::setInt(settings, QStringLiteral("Migrated"), 1);
    QString docs = GetDocumentsFolder();
    if (!FolderExists(docs + QStringLiteral("/KorrinWriter")))
        return;
    // The delay lets this dialog appear first. With the dialog as context, the timer's call is
    // dropped if the dialog is destroyed before then.
    QTimer::singleShot(500, this, [this] {
        CMigrateDlg dlg(&m_known, this);
        if (dlg.exec() == QDialog::Accepted)
            Reload();
        m_result.knownListChanged = true;
    });
}

void ProjectOpenDlgStandIn::OpenSelected()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_result.ok = true;
    m_result.path = item->data(Qt::UserRole).toString();
    accept();
}

void ProjectOpenDlgStandIn::Browse()
{
    const QString path = tw::ui::getOpenFileName(this, QStringLiteral("Open Other Project"), GetDocumentsFolder(),
                                                 QStringLiteral("Tamblewick Projects (*.korrin)"));
    if (path.isEmpty())
        return;
    m_result.ok = true;
    m_result.path = path;
    accept();
}

ProjectDialogResult ProjectOpenDlgStandIn::Run(QWidget* parent, ShellProject&, QStringList& known)
{
    ProjectOpenDlgStandIn dlg(known, parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    ProjectDialogResult r = dlg.Result();
    // Only ok is narrowed here: knownListChanged passes through even after Cancel, so the caller
    // still learns that the list may have changed.
    r.ok = ok && r.ok;
    return r;
}
