#pragma once
// The contents of the "Folders" pane: a small tool bar over the project tree.
// It turns the tree's notifications, its context-menu commands and the tool
// bar buttons into the main frame's project operations (projectHost()) and
// the project model's item operations.
#include <QWidget>

class QAction;
class QToolBar;
class CMultiTreeCtrl;
class ProjectModel;

class CLeftBarWnd : public QWidget {
    Q_OBJECT
public:
    // Command ids of the tool bar and the tree's context menus.
    enum Command : int {
        ID_ADD_TEXT = 32834, ID_ADD_NOTE = 32885, ID_ADD_CHARACTER = 32883, ID_ADD_SETTING = 32949,
        ID_ADD_PLOTBOARD = 32965, ID_ADD_IMAGEBOARD = 32884, ID_ADD_TIMELINE = 32850, ID_ADD_WORDSHEET = 32950,
        ID_SHOW_REVISIONS = 32833, ID_WORD_COUNT = 32888, ID_ADD_NEW_ITEM = 32831, ID_RENAME_FOLDER = 32830,
        ID_RENAME = 32832, ID_ADD_FOLDER_AFTER = 32836, ID_DELETE_FOLDER = 32839, ID_MOVE_TO_BIN = 32840,
        ID_CREATE_SNAPSHOT = 32851, ID_SHRED_BIN = 32835,
    };

    explicit CLeftBarWnd(QWidget* parent = nullptr);

    CMultiTreeCtrl* Tree() const { return m_tree; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QAction* ToolAction(int command) const;

    void OnCommand(int id);
    void OnTreeNotify(int code, int value);

private:
    ProjectModel* Model() const;
    // The item's file is there and its last read failed (see isReadFailure).
    bool LastReadFailed(int id) const;
    void AddNewOfKind(int kind);
    void OnAddNewItem();
    void OnDeleteFolder();
    void OnSnapshot();
    void OnShredBin();
    void AfterChange();
    void UpdateToggles();

    CMultiTreeCtrl* m_tree;
    QToolBar* m_toolBar;
};
