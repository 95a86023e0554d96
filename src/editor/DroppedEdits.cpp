/*
 * Asks what to do with unsaved edits and ends the dialog accordingly, or leaves it open.
 */
#include "editor/DroppedEdits.h"

#include <QDialog>
#include <QString>

#include "platform/UiHooks.h"

DroppedEdits AskBeforeDroppingEdits(QDialog* dialog, const QString& what)
{
    const int answer = tw::ui::messageBox(
        dialog, QStringLiteral("You changed %1 in this window.\r\n\r\nKeep the changes?").arg(what), QString(),
        tw::ui::MB_YESNOCANCEL | tw::ui::MB_ICONQUESTION,
        {QStringLiteral("Keep the changes"), QStringLiteral("Discard them"), QStringLiteral("Keep editing")});
    if (answer == tw::ui::IDYES)
        return DroppedEdits::Keep;
    // Any answer but Yes or No counts as going on editing, so an unexpected result never drops the
    // text.
    return answer == tw::ui::IDNO ? DroppedEdits::Discard : DroppedEdits::KeepEditing;
}

void RejectKeepingEdits(QDialog* dialog, bool edited, const QString& what)
{
    if (!edited) {
        // The qualified name skips the dialog's own reject(). An override that calls this function
        // would otherwise be entered again without end.
        dialog->QDialog::reject();
        return;
    }
    switch (AskBeforeDroppingEdits(dialog, what)) {
    // accept() is called virtually, so the dialog's own OK handling runs and may still keep it
    // open.
    case DroppedEdits::Keep: dialog->accept(); break;
    case DroppedEdits::Discard: dialog->QDialog::reject(); break;
    case DroppedEdits::KeepEditing: break;
    }
}
