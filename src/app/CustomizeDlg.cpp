#include "app/CustomizeDlg.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/CommandCustomizer.h"
#include "platform/UiHooks.h"

const QString CustomizeDlg::kAllCommands = QStringLiteral("All Commands");

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// A command list whose entries drag as commands onto the toolbars.
class CommandList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(CommandCustomizer::kMimeType)}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        if (items.isEmpty())
            return nullptr;
        return CommandCustomizer::CommandMime(items.first()->data(kIdRole).toInt());
    }
};

// Makes the entry holding value under role the current one; false when none does.
bool selectByData(QListWidget* list, int role, const QVariant& value)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(role) == value) {
            list->setCurrentRow(i);
            return true;
        }
    return false;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

CustomizeDlg::CustomizeDlg(CommandCustomizer& customizer, QWidget* parent)
    : QDialog(parent), m_customizer(customizer), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("CustomizeDlg"));
    setWindowTitle(QStringLiteral("Customize"));
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(MakeCommandsPage(), QStringLiteral("Commands"));
    m_tabs->addTab(MakeToolbarsPage(), QStringLiteral("Toolbars"));
    m_tabs->addTab(MakeKeyboardPage(), QStringLiteral("Keyboard"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);
    resize(620, 460);
    connect(&m_customizer, &CommandCustomizer::changed, this, &CustomizeDlg::Refresh);
    Refresh();
    if (m_categories->count())
        m_categories->setCurrentRow(0);
    // The combo box chose its first category while it was filled, unheard:
    // its commands are listed now.
    if (m_keyCategory->count()) {
        m_keyCategory->setCurrentIndex(0);
        ShowKeyCategory(m_keyCategory->currentText());
    }
}

// --- Commands ------------------------------------------------------------------------------

QWidget* CustomizeDlg::MakeCommandsPage()
{
    auto* page = new QWidget(this);
    m_categories = new QListWidget(page);
    m_categories->setObjectName(QStringLiteral("categories"));
    m_commands = new CommandList(page);
    m_commands->setObjectName(QStringLiteral("commands"));
    m_commands->setDragEnabled(true);
    m_commands->setDragDropMode(QAbstractItemView::DragOnly);
    m_commands->setDefaultDropAction(Qt::CopyAction);
    m_targetToolbar = new QComboBox(page);
    m_targetToolbar->setObjectName(QStringLiteral("targetToolbar"));
    m_addToToolbar = button(QStringLiteral("Add to Toolbar"), "addToToolbar", page);

    auto* help = new QLabel(QStringLiteral("Drag a command onto a toolbar, or choose the toolbar below and press "
                                           "\"Add to Toolbar\". While this window is open, drag a toolbar button "
                                           "along or onto another toolbar to move it, or off the toolbars to remove "
                                           "it. At other times hold Alt while you drag (Alt+Ctrl copies)."),
                            page);
    help->setWordWrap(true);

    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Categories:"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Commands:"), page), 0, 1);
    grid->addWidget(m_categories, 1, 0);
    grid->addWidget(m_commands, 1, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Toolbar:"), page));
    row->addWidget(m_targetToolbar, 1);
    row->addWidget(m_addToToolbar);
    grid->addLayout(row, 2, 0, 1, 2);
    grid->addWidget(help, 3, 0, 1, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(0, 1);

    connect(m_categories, &QListWidget::currentTextChanged, this, [this](const QString& c) {
        if (!m_refreshing)
            ShowCategory(c);
    });
    connect(m_commands, &QListWidget::currentRowChanged, this,
            [this] { m_addToToolbar->setEnabled(m_commands->currentItem() && m_targetToolbar->count()); });
    connect(m_addToToolbar, &QPushButton::clicked, this, &CustomizeDlg::OnAddToToolbar);
    connect(m_commands, &QListWidget::itemDoubleClicked, this, &CustomizeDlg::OnAddToToolbar);
    return page;
}

void CustomizeDlg::FillCommands(QListWidget* list, const QString& category)
{
    const int keep = list->currentItem() ? list->currentItem()->data(kIdRole).toInt() : 0;
    list->clear();
    for (const CommandCustomizer::Command& c : m_customizer.Commands()) {
        if (category != kAllCommands && c.category != category)
            continue;
        auto* item = new QListWidgetItem(c.action->icon(), c.text, list);
        item->setData(kIdRole, c.id);
        item->setToolTip(c.action->toolTip());
        if (c.id == keep)
            list->setCurrentItem(item);
    }
    if (list == m_commands)
        list->sortItems();
}

void CustomizeDlg::ShowCategory(const QString& category)
{
    if (const auto found = m_categories->findItems(category, Qt::MatchExactly); !found.isEmpty() &&
        m_categories->currentItem() != found.first())
        m_categories->setCurrentItem(found.first());
    FillCommands(m_commands, category);
    m_addToToolbar->setEnabled(m_commands->currentItem() && m_targetToolbar->count());
}

bool CustomizeDlg::SelectCommand(int commandId)
{
    return selectByData(m_commands, kIdRole, commandId);
}

void CustomizeDlg::OnAddToToolbar()
{
    QListWidgetItem* item = m_commands->currentItem();
    const QString toolbar = m_targetToolbar->currentData().toString();
    if (!item || toolbar.isEmpty())
        return;
    m_customizer.AddButton(toolbar, item->data(kIdRole).toInt());
}

// --- Toolbars ------------------------------------------------------------------------------

QWidget* CustomizeDlg::MakeToolbarsPage()
{
    auto* page = new QWidget(this);
    m_toolbars = new QListWidget(page);
    m_toolbars->setObjectName(QStringLiteral("toolbars"));
    m_toolbarName = new QLineEdit(page);
    m_toolbarName->setObjectName(QStringLiteral("toolbarName"));
    m_toolbarName->setMaxLength(100);
    m_newToolbar = button(QStringLiteral("New"), "newToolbar", page);
    m_renameToolbar = button(QStringLiteral("Rename"), "renameToolbar", page);
    m_deleteToolbar = button(QStringLiteral("Delete"), "deleteToolbar", page);
    m_resetToolbar = button(QStringLiteral("Reset"), "resetToolbar", page);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Toolbar name:"), page));
    side->addWidget(m_toolbarName);
    side->addWidget(m_newToolbar);
    side->addWidget(m_renameToolbar);
    side->addWidget(m_deleteToolbar);
    side->addSpacing(12);
    side->addWidget(m_resetToolbar);
    side->addStretch(1);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Toolbars (ticked ones are shown):"), page), 0, 0);
    grid->addWidget(m_toolbars, 1, 0);
    grid->addLayout(side, 1, 1);
    grid->setColumnStretch(0, 1);

    connect(m_toolbars, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_refreshing)
            m_customizer.SetToolbarVisible(item->data(kNameRole).toString(), item->checkState() == Qt::Checked);
    });
    connect(m_toolbars, &QListWidget::currentRowChanged, this, [this] {
        const ToolbarSpec* spec = m_customizer.Layout().Find(SelectedToolbar());
        m_renameToolbar->setEnabled(spec && spec->IsUser());
        m_deleteToolbar->setEnabled(spec && spec->IsUser());
        m_resetToolbar->setEnabled(spec && !spec->IsUser());
        if (spec && spec->IsUser() && !m_refreshing)
            m_toolbarName->setText(spec->title);
    });
    connect(m_newToolbar, &QPushButton::clicked, this, &CustomizeDlg::OnNewToolbar);
    connect(m_renameToolbar, &QPushButton::clicked, this, &CustomizeDlg::OnRenameToolbar);
    connect(m_deleteToolbar, &QPushButton::clicked, this, &CustomizeDlg::OnDeleteToolbar);
    connect(m_resetToolbar, &QPushButton::clicked, this, &CustomizeDlg::OnResetToolbar);
    return page;
}

QString CustomizeDlg::SelectedToolbar() const
{
    QListWidgetItem* item = m_toolbars->currentItem();
    return item ? item->data(kNameRole).toString() : QString();
}

bool CustomizeDlg::SelectToolbar(const QString& name)
{
    return selectByData(m_toolbars, kNameRole, name);
}

void CustomizeDlg::RefreshToolbars()
{
    const CommandLayout& layout = m_customizer.Layout();
    const QString keep = SelectedToolbar();
    const QString target = m_targetToolbar->currentData().toString();
    m_toolbars->clear();
    m_targetToolbar->clear();
    for (const ToolbarSpec& t : layout.Toolbars()) {
        QToolBar* bar = m_customizer.Toolbar(t.name);
        auto* item = new QListWidgetItem(t.title, m_toolbars);
        item->setData(kNameRole, t.name);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(bar && !bar->isHidden() ? Qt::Checked : Qt::Unchecked);
        m_targetToolbar->addItem(t.title, t.name);
    }
    if (!SelectToolbar(keep) && m_toolbars->count())
        m_toolbars->setCurrentRow(0);
    if (const int i = m_targetToolbar->findData(target); i >= 0)
        m_targetToolbar->setCurrentIndex(i);
    m_newToolbar->setEnabled(layout.UserToolbarCount() < CommandLayout::kMaxUserToolbars);
    m_newToolbar->setToolTip(m_newToolbar->isEnabled()
                                 ? QStringLiteral("Makes a new toolbar of your own")
                                 : QStringLiteral("There can be %1 toolbars of your own.")
                                       .arg(CommandLayout::kMaxUserToolbars));
}

void CustomizeDlg::ShowToolbarStates()
{
    const bool was = m_refreshing;
    m_refreshing = true;
    for (int i = 0; i < m_toolbars->count(); ++i) {
        QListWidgetItem* item = m_toolbars->item(i);
        QToolBar* bar = m_customizer.Toolbar(item->data(kNameRole).toString());
        const Qt::CheckState state = bar && !bar->isHidden() ? Qt::Checked : Qt::Unchecked;
        if (item->checkState() != state)
            item->setCheckState(state);
    }
    m_refreshing = was;
}

void CustomizeDlg::OnNewToolbar()
{
    QString error;
    const ToolbarSpec* spec = m_customizer.NewUserToolbar(m_toolbarName->text(), &error);
    if (!spec) {
        tw::ui::messageBox(this, error, QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    const QString name = spec->name;
    SelectToolbar(name);
    // New buttons go to the new toolbar until another one is chosen.
    if (const int i = m_targetToolbar->findData(name); i >= 0)
        m_targetToolbar->setCurrentIndex(i);
}

void CustomizeDlg::OnRenameToolbar()
{
    QString error;
    if (!m_customizer.RenameUserToolbar(SelectedToolbar(), m_toolbarName->text(), &error))
        tw::ui::messageBox(this, error, QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
}

void CustomizeDlg::OnDeleteToolbar()
{
    const ToolbarSpec* spec = m_customizer.Layout().Find(SelectedToolbar());
    if (!spec || !spec->IsUser())
        return;
    if (tw::ui::messageBox(this, QStringLiteral("Delete the toolbar \"%1\"?").arg(spec->title), QString(),
                           tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION) != tw::ui::IDYES)
        return;
    m_customizer.DeleteUserToolbar(spec->name);
}

void CustomizeDlg::OnResetToolbar()
{
    const ToolbarSpec* spec = m_customizer.Layout().Find(SelectedToolbar());
    if (!spec || spec->IsUser())
        return;
    if (tw::ui::messageBox(this,
                           QStringLiteral("The toolbar \"%1\" gets its first buttons back and loses the ones you "
                                          "changed. Go on?")
                               .arg(spec->title),
                           QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION) != tw::ui::IDYES)
        return;
    m_customizer.ResetToolbar(spec->name);
}

// --- Keyboard ------------------------------------------------------------------------------

QWidget* CustomizeDlg::MakeKeyboardPage()
{
    auto* page = new QWidget(this);
    m_keyCategory = new QComboBox(page);
    m_keyCategory->setObjectName(QStringLiteral("keyCategory"));
    m_keyCommands = new QListWidget(page);
    m_keyCommands->setObjectName(QStringLiteral("keyCommands"));
    m_currentKeys = new QListWidget(page);
    m_currentKeys->setObjectName(QStringLiteral("currentKeys"));
    m_newKey = new QKeySequenceEdit(page);
    m_newKey->setObjectName(QStringLiteral("newKey"));
    m_keyOwner = new QLabel(page);
    m_keyOwner->setObjectName(QStringLiteral("keyOwner"));
    m_keyOwner->setWordWrap(true);
    m_assignKey = button(QStringLiteral("Assign"), "assignKey", page);
    m_removeKey = button(QStringLiteral("Remove"), "removeKey", page);
    m_resetKeys = button(QStringLiteral("Reset All"), "resetKeys", page);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Category:"), page));
    left->addWidget(m_keyCategory);
    left->addWidget(new QLabel(QStringLiteral("Commands:"), page));
    left->addWidget(m_keyCommands, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Current keys:"), page));
    right->addWidget(m_currentKeys, 1);
    right->addWidget(new QLabel(QStringLiteral("Press new shortcut key:"), page));
    right->addWidget(m_newKey);
    right->addWidget(m_keyOwner);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_assignKey);
    buttons->addWidget(m_removeKey);
    buttons->addStretch(1);
    buttons->addWidget(m_resetKeys);
    right->addLayout(buttons);
    auto* row = new QHBoxLayout(page);
    row->addLayout(left, 3);
    row->addLayout(right, 2);

    connect(m_keyCategory, &QComboBox::currentTextChanged, this, [this](const QString& c) {
        if (!m_refreshing)
            ShowKeyCategory(c);
    });
    connect(m_keyCommands, &QListWidget::currentRowChanged, this, [this] {
        RefreshKeys();
        ShowKeyOwner();
    });
    connect(m_currentKeys, &QListWidget::currentRowChanged, this,
            [this] { m_removeKey->setEnabled(m_currentKeys->currentItem() != nullptr); });
    connect(m_newKey, &QKeySequenceEdit::keySequenceChanged, this, &CustomizeDlg::ShowKeyOwner);
    connect(m_assignKey, &QPushButton::clicked, this, &CustomizeDlg::OnAssignKey);
    connect(m_removeKey, &QPushButton::clicked, this, &CustomizeDlg::OnRemoveKey);
    connect(m_resetKeys, &QPushButton::clicked, this, &CustomizeDlg::OnResetKeys);
    return page;
}

void CustomizeDlg::ShowKeyCategory(const QString& category)
{
    if (const int i = m_keyCategory->findText(category); i >= 0 && i != m_keyCategory->currentIndex())
        m_keyCategory->setCurrentIndex(i);
    FillCommands(m_keyCommands, category);
    RefreshKeys();
}

bool CustomizeDlg::SelectKeyCommand(int commandId)
{
    return selectByData(m_keyCommands, kIdRole, commandId);
}

int CustomizeDlg::SelectedKeyCommand() const
{
    QListWidgetItem* item = m_keyCommands->currentItem();
    return item ? item->data(kIdRole).toInt() : 0;
}

void CustomizeDlg::RefreshKeys()
{
    const int id = SelectedKeyCommand();
    m_currentKeys->clear();
    if (id)
        for (const QKeySequence& k : m_customizer.Layout().Keys(id)) {
            auto* item = new QListWidgetItem(k.toString(QKeySequence::NativeText), m_currentKeys);
            item->setData(kIdRole, k.toString(QKeySequence::PortableText));
        }
    m_removeKey->setEnabled(m_currentKeys->currentItem() != nullptr);
    m_assignKey->setEnabled(id != 0 && !m_newKey->keySequence().isEmpty());
    m_resetKeys->setEnabled(!m_customizer.Layout().ChangedKeys().isEmpty());
}

void CustomizeDlg::ShowKeyOwner()
{
    const QKeySequence key = m_newKey->keySequence();
    const int id = SelectedKeyCommand();
    m_assignKey->setEnabled(id != 0 && !key.isEmpty());
    if (key.isEmpty()) {
        m_keyOwner->clear();
        return;
    }
    const QList<KeyOwner> owners = m_customizer.KeyOwners();
    const auto owner = CommandLayout::TakenBy(owners, key, QString(), id);
    m_keyOwner->setText(owner ? QStringLiteral("Currently assigned to: %1").arg(CommandCustomizer::OwnerText(*owner))
                              : QStringLiteral("Currently assigned to: [Unassigned]"));
}

void CustomizeDlg::OnAssignKey()
{
    const int id = SelectedKeyCommand();
    const QString refused = m_customizer.AssignKey(id, m_newKey->keySequence());
    if (!refused.isEmpty()) {
        tw::ui::messageBox(this, refused, QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    m_newKey->clear();
    RefreshKeys();
}

void CustomizeDlg::OnRemoveKey()
{
    QListWidgetItem* item = m_currentKeys->currentItem();
    const int id = SelectedKeyCommand();
    if (!item || !id)
        return;
    m_customizer.RemoveKey(id, QKeySequence::fromString(item->data(kIdRole).toString(), QKeySequence::PortableText));
}

void CustomizeDlg::OnResetKeys()
{
    if (tw::ui::messageBox(this, QStringLiteral("Every command gets its first keys back. Go on?"), QString(),
                           tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION) != tw::ui::IDYES)
        return;
    m_customizer.ResetKeys();
}

// --- together ------------------------------------------------------------------------------

void CustomizeDlg::Refresh()
{
    m_refreshing = true;
    const QStringList categories = m_customizer.Categories();
    const QString category = m_categories->currentItem() ? m_categories->currentItem()->text() : QString();
    const QString keyCategory = m_keyCategory->currentText();
    m_categories->clear();
    m_categories->addItems(categories);
    m_categories->addItem(kAllCommands);
    m_keyCategory->clear();
    m_keyCategory->addItems(categories);
    m_keyCategory->addItem(kAllCommands);
    RefreshToolbars();
    m_refreshing = false;
    if (!category.isEmpty())
        ShowCategory(category);
    if (!keyCategory.isEmpty())
        ShowKeyCategory(keyCategory);
    RefreshKeys();
    ShowKeyOwner();
}
