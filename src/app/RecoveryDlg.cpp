#include "app/RecoveryDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/UiHooks.h"

CRecoveryDlg::CRecoveryDlg(const std::vector<RecoveryRow>& rows, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Recover Unsaved Work"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("The program did not end properly last time. These documents had changes "
                                           "that were not saved. Restore opens them with those changes; they are "
                                           "written to their files when you save."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("RecoveredDocuments"));
    list->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Title"), QStringLiteral("Changed"),
                           QStringLiteral("Note")});
    list->setRootIsDecorated(false);
    for (const RecoveryRow& r : rows) {
        auto* item = new QTreeWidgetItem(list, {r.kind, r.title, r.time, r.note});
        item->setToolTip(3, r.note);
        if (!r.restorable)
            for (int c = 0; c < 4; ++c)
                item->setForeground(c, list->palette().color(QPalette::Disabled, QPalette::Text));
    }
    for (int c = 0; c < 3; ++c)
        list->resizeColumnToContents(c);
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    QPushButton* discard = buttons->addButton(QStringLiteral("Discard"), QDialogButtonBox::DestructiveRole);
    QPushButton* later = buttons->addButton(QStringLiteral("Decide Later"), QDialogButtonBox::RejectRole);
    restore->setObjectName(QStringLiteral("Restore"));
    discard->setObjectName(QStringLiteral("Discard"));
    later->setObjectName(QStringLiteral("DecideLater"));
    restore->setDefault(true);
    layout->addWidget(buttons);
    connect(restore, &QPushButton::clicked, this, [this] {
        m_answer = RecoveryAnswer::Restore;
        accept();
    });
    connect(discard, &QPushButton::clicked, this, [this] {
        if (tw::ui::messageBox(this, QStringLiteral("The unsaved changes of these documents will be lost. Discard them?"),
                               QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONWARNING) == tw::ui::IDYES) {
            m_answer = RecoveryAnswer::Discard;
            accept();
        }
    });
    connect(later, &QPushButton::clicked, this, [this] {
        m_answer = RecoveryAnswer::Later;
        reject();
    });
    resize(660, 320);
}
