#include <QApplication>

#include "app/App.h"
#include "app/MainFrame.h"
#include "platform/UiDefaults.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brackenhyde"));
    QApplication::setApplicationName(QStringLiteral("Writer"));
    tw::ui::installWidgetDefaults();
    InstallThreadSafeMessageBoxes();

    CQuorvelWriterApp writer;
    if (!writer.InitInstance(QApplication::arguments().mid(1)))
        return writer.ExitInstance();
    const int code = app.exec();
    const int exit = writer.ExitInstance();
    return code != 0 ? code : exit;
}
