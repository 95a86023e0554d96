// The main window on a small screen or at a large scale factor: the first
// window, then the same window shrunk and enlarged again. Prints the sizes of
// the screen, the window, the document area and the panes, and saves screenshots.
// Usage: layout_screens <output folder> <name prefix>   (under xvfb-run)
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "ScreenDriverSupport.h"
#include "app/ChildFrame.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "project/ProjectModel.h"

namespace {

void report(CMainFrame& frame, const char* when)
{
    const QRect screen = frame.screen()->availableGeometry();
    const QRect f = frame.frameGeometry();
    const QSize docs = frame.TabHost()->size();
    std::printf("%s: screen %dx%d at %d,%d; window %dx%d at %d,%d; documents %dx%d; folders %d wide; "
                "thesaurus %d wide; assistant %d high\n",
                when, screen.width(), screen.height(), screen.x(), screen.y(), f.width(), f.height(), f.x(), f.y(),
                docs.width(), docs.height(), frame.FoldersPane()->width(),
                static_cast<QWidget*>(frame.ThesaurusPane())->width(),
                static_cast<QWidget*>(frame.StyleAssistantPane())->height());
}

void shoot(CMainFrame& frame, const QString& path)
{
    QTest::qWait(400);
    screens::saveWindowShot(&frame, path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString out, prefix;
    if (!screens::takeArguments(argc, argv, "layout_screens <output folder> <name prefix>", {&out, &prefix}))
        return 2;
    QDir().mkpath(out);
    tw::ui::installWidgetDefaults();
    screens::World world;
    world.useProgramFolder();

    CMainFrame frame;
    screens::openNewProject(frame, world);
    frame.show();
    QTest::qWait(800);
    report(frame, "first");
    shoot(frame, out + u'/' + prefix + "-1-first-window.png");

    const QSize fitted = frame.size();
    frame.resize(fitted.width() * 6 / 10, fitted.height() * 6 / 10);
    QTest::qWait(400);
    report(frame, "shrunk");
    frame.resize(fitted);
    QTest::qWait(400);
    report(frame, "enlarged");
    shoot(frame, out + u'/' + prefix + "-2-shrunk-and-enlarged.png");
    CUserDiffData::SetDocumentsRootForTesting({});
    CUserDiffData::SetProgramFolderForTesting({});
    return 0;
}
