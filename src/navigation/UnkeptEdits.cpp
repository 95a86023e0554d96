/*
 * Puts one Yes/No/Cancel question before a closing dialog and turns the button into the action the
 * caller must carry out; nothing is saved or closed here.
 */
#include "navigation/UnkeptEdits.h"

#include <QString>

#include "platform/UiHooks.h"

UnkeptEdits AskAboutUnkeptEdits(QWidget* dialog, const char* what)
{
    const int answer = tw::ui::messageBox(
        dialog,
        QStringLiteral("Keep %1 you typed?\r\n\r\nYes: keep what you typed and close.\r\n"
                       "No: close without it.\r\nCancel: go on editing.")
            .arg(QString::fromUtf8(what)),
        QString(), tw::ui::MB_YESNOCANCEL | tw::ui::MB_ICONQUESTION);
    if (answer == tw::ui::IDYES)
        return UnkeptEdits::Keep;
    if (answer == tw::ui::IDNO)
        return UnkeptEdits::Drop;
    // Every answer but Yes and No ends here, so an unexpected one loses no text.
    return UnkeptEdits::GoOn;
}
