#pragma once
// Runs the AI side's own modal dialogs. Tests install a hook that answers a
// dialog (presses its buttons) instead of blocking; without one, exec() runs.
// And what the dialogs' fields held when shown, to tell whether the writer
// changed any before a close asks (tw::ui::mayDropTypedText).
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

} // namespace tw
