#pragma once
// Runs the AI side's own modal dialogs. Tests install a hook that answers a
// dialog (presses its buttons) instead of blocking; without one, exec() runs.
// Also what the dialogs ask before their close box, Escape or Cancel drops
// what the writer typed in them.
#include <functional>
#include <vector>

#include <QString>
#include <QVariant>

class QDialog;
class QWidget;

namespace tw {

using AiDialogHook = std::function<int(QDialog&)>;

// Returns the previous hook.
AiDialogHook setAiDialogHook(AiDialogHook hook);
int runAiDialog(QDialog& dialog);

// The values of a dialog's own fields (line edits, check and radio buttons,
// lists, sliders, spin boxes), taken when it shows them, to tell whether the
// writer changed any since.
class DialogFields {
public:
    void Take(const QWidget& dialog);
    bool Changed(const QWidget& dialog) const;
    // A field that holds no setting (a filter of a list) is not looked at.
    void Ignore(const QWidget* field) { m_Ignored.push_back(field); }

private:
    std::vector<QVariant> Values(const QWidget& dialog) const;
    std::vector<const QWidget*> m_Ignored;
    std::vector<QVariant> m_Values;
    bool m_bTaken = false;
};

enum class EditsAnswer { Save, Discard, KeepEditing };
// Asked when a dialog holding changes is about to close without keeping them:
// "Yes" saves, "No" discards, "Cancel" (the default) keeps editing. what names
// the changes ("The template was changed.").
EditsAnswer askAboutEdits(QWidget* parent, const QString& what);
// For the reject() of a dialog holding changes: true when it may close without
// them (nothing changed, or the writer discards them); "save" runs save, which
// closes the dialog or says why it cannot.
bool mayDropEdits(QWidget* dialog, bool changed, const QString& what, const std::function<void()>& save);
// The same with no way to save from here: "Yes" discards, "No" (the default)
// keeps editing.
EditsAnswer askDiscardEdits(QWidget* parent, const QString& what);

} // namespace tw
