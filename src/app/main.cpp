#include <malloc.h>

#include <QApplication>

#include "app/App.h"
#include "app/MainFrame.h"
#include "core/Thread.h"
#include "platform/UiDefaults.h"

int main(int argc, char** argv)
{
    // Large blocks (a text read whole, a recovery copy) go back to the system
    // as soon as they are freed. The C library otherwise raises this bound to
    // the size of the first such block freed (the shipped data's files read at
    // the start) and keeps later ones in its heap, where they stay resident.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brackenhyde"));
    QApplication::setApplicationName(QStringLiteral("Writer"));
    tw::ui::installWidgetDefaults();
    tw::ui::keepDialogsOnScreen();
    tw::ui::giveTheKeyboardBackAsDialogsClose();
    InstallThreadSafeMessageBoxes();

    CQuorvelWriterApp writer;
    if (!writer.InitInstance(QApplication::arguments().mid(1)))
        return writer.ExitInstance();
    const int code = app.exec();
    const int exit = writer.ExitInstance();
    // Workers that their closed windows let go of (a picture still being
    // fetched) end before the program does, within a bounded wait; one that
    // has not ended by then ends with the process, before anything it writes
    // into is torn down.
    return EndOnceHandedOffWorkersAreDone(code != 0 ? code : exit, CThread::kStopTimeoutMs);
}
