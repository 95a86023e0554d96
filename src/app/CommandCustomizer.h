#pragma once
// Puts the user's command layout into the main frame: the buttons of the
// built-in toolbars and of the user's own toolbars, and the keys of the
// commands. It lists the frame's commands by their menu, opens the Customize
// dialog (command 126: the View menu, the toolbars' context menu and each
// toolbar's customize button), and lets buttons be dragged onto, along and
// off the toolbars: from the dialog while it is open, or with Alt held at any
// time (Alt+Ctrl copies). Every change is applied at once and written to the
// settings unless the layout is being reset. Window thread only.
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include "app/CommandLayout.h"

class CMainFrame;
class CustomizeDlg;
class QAction;
class QMimeData;
class QToolBar;
class QToolButton;

class CommandCustomizer : public QObject {
    Q_OBJECT
public:
    // What a dragged command carries.
    static constexpr const char* kMimeType = "application/x-tamblewick-command";
    // How often the commands' states are brought up to date for the toolbars.
    static constexpr int kCommandStateMs = 400;

    explicit CommandCustomizer(CMainFrame* frame);
    ~CommandCustomizer() override;

    // One command of the frame and the menu it is found in (empty for the
    // commands that are on no menu).
    struct Command {
        int id = 0;
        QString text;       // the menu text without accelerator marks and keys
        QString category;
        QAction* action = nullptr;
    };
    // Every command of the frame, in menu order; the commands of a document
    // view are not among them (they go with their view).
    QList<Command> Commands() const;
    // The menus' titles in menu bar order.
    QStringList Categories() const;
    QAction* CommandAction(int id) const;
    QString CommandText(int id) const;
    // Every key the frame's commands hold, and those of the document views:
    // the open one's and every kind's, open or not.
    QList<KeyOwner> KeyOwners() const;
    // An owner's command as the dialog names it (with its kind of view).
    static QString OwnerText(const KeyOwner& owner);

    // Takes the frame's toolbars and keys as they are now as the defaults,
    // then reads the saved layout and shows it (user toolbars are made).
    void Restore();
    // The built-in toolbars as they are, with their customize buttons, for a
    // start with no saved layout (the keys' defaults are taken when first
    // needed).
    void AdoptToolbars();
    // Writes the layout unless the layout is being reset; false when the
    // settings could not be written.
    bool Save();

    const CommandLayout& Layout();
    QToolBar* Toolbar(const QString& name);

    // --- what the dialog and the drags do (each applied and saved) ----------
    const ToolbarSpec* NewUserToolbar(const QString& title, QString* error);
    bool RenameUserToolbar(const QString& name, const QString& title, QString* error);
    bool DeleteUserToolbar(const QString& name);
    bool ResetToolbar(const QString& name);
    void SetToolbarVisible(const QString& name, bool visible);
    bool AddButton(const QString& toolbar, int commandId, int index = -1);
    // Gives the command one more key; "" when done, else why not (the
    // command that already answers it and where, or that the key is empty).
    QString AssignKey(int commandId, const QKeySequence& key);
    void RemoveKey(int commandId, const QKeySequence& key);
    void ResetKeys();

    // A command dropped on a toolbar at a point of it (from the dialog, or a
    // button of this or another toolbar, moved or with copy copied).
    bool DropOnToolbar(QToolBar* toolbar, const QMimeData* data, const QPoint& at, bool copy);
    // A button dragged off its toolbar and let go elsewhere is removed.
    bool DraggedOff(const QString& toolbar, int index);
    // The toolbar's slot (index in its layout) of a point, -1 for the end.
    int IndexAt(QToolBar* toolbar, const QPoint& at) const;
    static QMimeData* CommandMime(int commandId, const QString& toolbar = {}, int index = -1);

    // Command 126: the modeless dialog (raised when it is open).
    CustomizeDlg* ShowDialog();
    CustomizeDlg* Dialog() const;

signals:
    // The layout changed (the dialog shows it again).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CaptureDefaults();
    void Watch(QToolBar* bar);
    QToolBar* MakeUserToolbar(const ToolbarSpec& spec);
    void ApplyToolbar(const ToolbarSpec& spec);
    void ApplyAll();
    void ApplyKeys();
    // After a change: applied later when a toolbar button may be handling an
    // event that the change would delete.
    void Changed(bool later = false);
    bool IsViewOwned(const QObject* o) const;
    void StartDrag(QToolButton* button);

    CMainFrame* m_frame;
    CommandLayout m_layout;
    QMap<QString, QPointer<QToolBar>> m_bars;
    // Per toolbar: its customize button and, for each of its actions, the
    // index of the layout's button it shows (-1 for the customize button).
    QMap<QToolBar*, QAction*> m_customize;
    QMap<QToolBar*, QList<int>> m_slots;
    QPointer<CustomizeDlg> m_dialog;
    QPointer<QToolButton> m_pressed;
    QPoint m_pressAt;
    bool m_applyPending = false;
    // While a restore applies the layout: the commands, walked once for it.
    const QList<Command>* m_walked = nullptr;
};
