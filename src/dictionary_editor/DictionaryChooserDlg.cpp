/*
 * Shows the offered dictionaries in a modal window and turns the user's pick into a path. The
 * constructor copies the choice and adds one top-level row for each offered entry in the same
 * order, so a row's index is also its index in m_choice.offered; onSelectionChanged and onOpen
 * both depend on that. Open and "Other File..." each set m_path before they accept the dialog, and
 * choose() passes the path on only after an accepted run.
 */
#include "dictionary_editor/DictionaryChooserDlg.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/UiHooks.h"

namespace {

QString originText(const dicted::OfferedDictionary& d)
{
    return d.shipped ? QStringLiteral("Shipped with the program") : QStringLiteral("Your Dictionaries folder");
}

} // namespace

CDictionaryChooserDlg::CDictionaryChooserDlg(const dicted::DictionaryChoice& choice, QWidget* parent)
    : QDialog(parent), m_choice(choice)
{
    setWindowTitle(choice.caption);
    auto* intro = new QLabel(
        QStringLiteral("The dictionaries in your Dictionaries folder and those shipped with the program. Where both "
                       "hold a file of one name, your copy is the one listed; saving always writes to your folder."));
    intro->setWordWrap(true);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("dictionaries"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Dictionary"), QStringLiteral("From")});
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    // The rows must keep the order of choice.offered: sorting the tree, or adding a row that has
    // no offered entry, would make the later index look-ups name the wrong file.
    for (const dicted::OfferedDictionary& d : choice.offered) {
        auto* row = new QTreeWidgetItem(m_list, {d.name, originText(d)});
        row->setToolTip(0, QDir::toNativeSeparators(d.path));
    }

    m_where = new QLabel;
    m_where->setObjectName(QStringLiteral("where"));
    m_where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_where->setWordWrap(true);
    // This text stays while the list is empty, because onSelectionChanged writes to m_where only
    // when a row is current.
    if (choice.offered.empty())
        m_where->setText(QStringLiteral("No dictionaries were found in either folder. Use \"Other File...\" to open "
                                        "one from anywhere else."));

    auto* other = new QPushButton(QStringLiteral("Other File..."));
    other->setObjectName(QStringLiteral("otherFile"));
    m_open = new QPushButton(QStringLiteral("Open"));
    m_open->setObjectName(QStringLiteral("open"));
    m_open->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(other);
    buttons->addStretch(1);
    buttons->addWidget(m_open);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_where);
    layout->addLayout(buttons);
    resize(520, 420);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CDictionaryChooserDlg::onSelectionChanged);
    // The lambda drops the item and column that itemActivated passes, as onOpen reads the current
    // row itself.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { onOpen(); });
    connect(m_open, &QPushButton::clicked, this, &CDictionaryChooserDlg::onOpen);
    connect(other, &QPushButton::clicked, this, &CDictionaryChooserDlg::onOtherFile);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first row is made current at once, so Open works without a click.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Called directly as well, because an empty list sends no selection signal and Open would
    // otherwise stay enabled with nothing to open.
    onSelectionChanged();
}

void CDictionaryChooserDlg::onSelectionChanged()
{
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    m_open->setEnabled(row >= 0);
    if (row >= 0)
        m_where->setText(QDir::toNativeSeparators(m_choice.offered[size_t(row)].path));
}

void CDictionaryChooserDlg::onOpen()
{
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // With no current row the window stays open and m_path keeps its value.
    if (row < 0)
        return;
    m_path = m_choice.offered[size_t(row)].path;
    accept();
}

void CDictionaryChooserDlg::onOtherFile()
{
    const QString path = tw::ui::getOpenFileName(this, m_choice.caption, m_choice.folder, m_choice.filter);
    // Cancelling the file dialog returns to the list instead of closing this window too.
    if (path.isEmpty())
        return;
    m_path = path;
    accept();
}

QString CDictionaryChooserDlg::choose(const dicted::DictionaryChoice& choice, QWidget* parent)
{
    CDictionaryChooserDlg dlg(choice, parent);
    // A cancelled run gives a null QString, which callers can test with isEmpty().
    return dlg.exec() == QDialog::Accepted ? dlg.chosenPath() : QString();
}
