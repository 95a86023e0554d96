#pragma once
// The "Customize" dialog of command 126, modeless: "Commands" lists every
// command of the frame by its menu, to be dragged onto a toolbar or added to
// the chosen one; "Toolbars" shows and hides the toolbars, makes, renames
// and deletes the user's own and resets a built-in one; "Keyboard" gives
// commands keys and takes them away, refusing a key another command of the
// same window already answers. Everything it does goes through the
// CommandCustomizer, which applies and keeps it.
#include <QDialog>

class CommandCustomizer;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class CustomizeDlg : public QDialog {
    Q_OBJECT
public:
    CustomizeDlg(CommandCustomizer& customizer, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_tabs; }
    // The command list shows this category ("All Commands" for every command).
    void ShowCategory(const QString& category);
    void ShowKeyCategory(const QString& category);
    // Selects a command in the lists and a toolbar in the toolbar list.
    bool SelectCommand(int commandId);
    bool SelectKeyCommand(int commandId);
    bool SelectToolbar(const QString& name);
    // The ticks of the toolbar list as the toolbars are shown now.
    void ShowToolbarStates();

    static const QString kAllCommands;

private:
    QWidget* MakeCommandsPage();
    QWidget* MakeToolbarsPage();
    QWidget* MakeKeyboardPage();
    void FillCommands(QListWidget* list, const QString& category);
    void Refresh();
    void RefreshToolbars();
    void RefreshKeys();
    void ShowKeyOwner();
    QString SelectedToolbar() const;
    int SelectedKeyCommand() const;

    void OnAddToToolbar();
    void OnNewToolbar();
    void OnRenameToolbar();
    void OnDeleteToolbar();
    void OnResetToolbar();
    void OnAssignKey();
    void OnRemoveKey();
    void OnResetKeys();

    CommandCustomizer& m_customizer;
    QTabWidget* m_tabs;
    // Commands
    QListWidget* m_categories = nullptr;
    QListWidget* m_commands = nullptr;
    QComboBox* m_targetToolbar = nullptr;
    QPushButton* m_addToToolbar = nullptr;
    // Toolbars
    QListWidget* m_toolbars = nullptr;
    QLineEdit* m_toolbarName = nullptr;
    QPushButton* m_newToolbar = nullptr;
    QPushButton* m_renameToolbar = nullptr;
    QPushButton* m_deleteToolbar = nullptr;
    QPushButton* m_resetToolbar = nullptr;
    // Keyboard
    QComboBox* m_keyCategory = nullptr;
    QListWidget* m_keyCommands = nullptr;
    QListWidget* m_currentKeys = nullptr;
    QKeySequenceEdit* m_newKey = nullptr;
    QLabel* m_keyOwner = nullptr;
    QPushButton* m_assignKey = nullptr;
    QPushButton* m_removeKey = nullptr;
    QPushButton* m_resetKeys = nullptr;
    bool m_refreshing = false;
};
