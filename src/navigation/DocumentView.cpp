#include "navigation/DocumentView.h"

#include "platform/UiHooks.h"

int AskBeforeClosingReadOnly(QWidget* parent, const QString& path)
{
    const int answer = tw::ui::messageBox(
        parent,
        QStringLiteral("The file is read-only, so your changes are not saved in it:\r\n%1\r\n\r\n"
                       "Export the changes to another file before closing?\r\n"
                       "Yes: export them. No: close and discard them. Cancel: keep the document open.")
            .arg(path),
        QString(), tw::ui::MB_YESNOCANCEL | tw::ui::MB_ICONWARNING);
    return answer == tw::ui::IDYES || answer == tw::ui::IDNO ? answer : int(tw::ui::IDCANCEL);
}
