#pragma once
// The user's arrangement of the frame's commands: which buttons each toolbar
// holds (the built-in toolbars and up to ten toolbars of the user's own), and
// which keys start which command. It keeps the built-in defaults beside the
// user's changes, says when a key is already taken, and reads and writes its
// settings form (section "Workspace", so that "Reset Menus, Toolbars, Panels"
// clears it with the rest of the layout). No windows; window thread only.
#include <optional>

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QString>

#include "platform/Settings.h"

// One toolbar: its buttons are command ids in order, 0 standing for a separator.
struct ToolbarSpec {
    QString name;        // the toolbar's object name; stays when it is renamed
    QString title;       // what the user sees
    int userId = 0;      // 59432..59441 for a toolbar of the user's own, 0 for a built-in one
    QList<int> buttons;
    bool IsUser() const { return userId != 0; }
    friend bool operator==(const ToolbarSpec&, const ToolbarSpec&) = default;
};

// A command that holds keys, for the taken-key rule. An empty context is the
// frame's (its keys work in every view); a view's commands share the context
// of their view's kind.
struct KeyOwner {
    int id = 0;
    QString text;
    QString context;
    QList<QKeySequence> keys;
};

// A key taken off a frame command because a document view answers it too.
struct KeyClash {
    int commandId = 0;
    QKeySequence key;
    KeyOwner document;   // the document view's command that keeps it
};

class CommandLayout {
public:
    static constexpr int kFirstUserToolbarId = 59432;
    static constexpr int kLastUserToolbarId = 59441;
    static constexpr int kMaxUserToolbars = kLastUserToolbarId - kFirstUserToolbarId + 1;
    // A toolbar holds at most this many buttons; a longer saved list is cut.
    static constexpr int kMaxButtons = 200;

    // --- toolbars ---------------------------------------------------------------------
    // A built-in toolbar with the buttons it has when nothing was changed.
    void AddBuiltInToolbar(const QString& name, const QString& title, const QList<int>& defaults);
    const QList<ToolbarSpec>& Toolbars() const { return m_toolbars; }
    const ToolbarSpec* Find(const QString& name) const;
    int UserToolbarCount() const;
    // The object name of the user toolbar with that id ("UserToolbar59432").
    static QString UserToolbarName(int userId);
    // "Custom N" with the lowest N no toolbar is called yet.
    QString NextUserToolbarTitle() const;

    // A new empty toolbar of the user's own with the lowest free id; an empty
    // title becomes NextUserToolbarTitle(). Null (and the reason in *error)
    // when ten exist or the title is taken.
    const ToolbarSpec* NewUserToolbar(const QString& title, QString* error = nullptr);
    // Only toolbars of the user's own are renamed or deleted; false otherwise
    // (and when the new title is empty or another toolbar's).
    bool RenameUserToolbar(const QString& name, const QString& title, QString* error = nullptr);
    bool DeleteUserToolbar(const QString& name);
    // A built-in toolbar gets its default buttons back; false for a user toolbar.
    bool ResetToolbar(const QString& name);
    bool IsDefault(const QString& name) const;

    // --- buttons --------------------------------------------------------------------------
    // Puts the command before the button at index (-1 or past the end: at the
    // end). A command already on that toolbar moves instead of showing twice.
    bool InsertButton(const QString& toolbar, int index, int commandId);
    bool RemoveButton(const QString& toolbar, int index);
    // Moves (or copies) a button to another place on the same or another toolbar.
    bool MoveButton(const QString& from, int fromIndex, const QString& to, int toIndex, bool copy);

    // --- keys -------------------------------------------------------------------------------
    // The keys a command has when nothing was changed (read from the command at start).
    void SetDefaultKeys(int commandId, const QList<QKeySequence>& keys);
    bool KnowsKeys(int commandId) const { return m_defaultKeys.contains(commandId); }
    QList<QKeySequence> Keys(int commandId) const;
    // The commands whose keys the user changed, with their keys now.
    const QMap<int, QList<QKeySequence>>& ChangedKeys() const { return m_keys; }
    void SetKeys(int commandId, const QList<QKeySequence>& keys);
    void ResetKeys() { m_keys.clear(); }

    // The command among owners that already answers key in the context (an
    // empty context: the frame's), other than exceptId; null when the key is
    // free. Frame commands share every context; one key is also taken when it
    // starts another command's longer key sequence or the other way round.
    static std::optional<KeyOwner> TakenBy(const QList<KeyOwner>& owners, const QKeySequence& key,
                                           const QString& context, int exceptId);
    // Takes off the frame commands' changed keys that a document view's key
    // also answers (kept from a time when such a key was not refused; with two
    // claims on it the key does nothing anywhere): the document keeps its key.
    // Returns what was taken off, in command order.
    QList<KeyClash> ResolveDocumentClashes(const QList<KeyOwner>& documentKeys);

    // --- settings ---------------------------------------------------------------------------
    // The settings form: the toolbars as a JSON array, the changed keys as a
    // JSON object of command id to key texts (portable form).
    QString ToolbarsText() const;
    QString KeysText() const;
    // Takes what a settings form holds: entries that are not understood are
    // skipped, built-in toolbars that are not known stay as they are, user
    // toolbars beyond ten or with ids out of range are dropped. False when the
    // text is not a form at all (nothing changes then).
    bool ReadToolbars(const QString& text);
    bool ReadKeys(const QString& text);
    // Reads and writes the form under "Workspace"; Save writes what changed
    // since Load (the toolbars, the keys or both) and returns false when the
    // settings could not be written.
    void Load();
    bool Save();
    static const QString kSection;
    static const QString kToolbarsKey;
    static const QString kKeysKey;

private:
    ToolbarSpec* FindSpec(const QString& name);
    bool TitleTaken(const QString& title, const QString& exceptName) const;

    QList<ToolbarSpec> m_toolbars;
    QMap<QString, QList<int>> m_defaults;   // built-in toolbars
    QMap<int, QList<QKeySequence>> m_defaultKeys;
    QMap<int, QList<QKeySequence>> m_keys;  // changed by the user
    tw::SettingsForm m_shown;               // the texts as Load read them
};
