// Every document kind in the main window as a real start shows it, on the
// screen it gets: one screenshot per kind, and the sizes of the document area
// and of each view's main parts printed, so that a small screen (1024 x 700)
// or a scale factor of 2 can be looked at kind by kind.
// Usage: document_screens <program folder> <output folder> <name prefix>   (under xvfb-run)
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "ScreenDriverSupport.h"
#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "project/ProjectModel.h"
#include "project/RecoveryStore.h"

namespace {

QString g_out;
QString g_prefix;

// The visible widgets of the view that are worth a line: named ones and the
// large unnamed ones, with their sizes.
void describe(QWidget* view)
{
    std::printf("  view %dx%d\n", view->width(), view->height());
    for (QWidget* w : view->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != view->window())
            continue;
        const bool named = !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
        if (!named && (w->width() < 200 || w->height() < 120))
            continue;
        std::printf("    %s %s %dx%d\n", w->metaObject()->className(), qPrintable(w->objectName()), w->width(),
                    w->height());
    }
}

void shoot(CMainFrame& frame, const QString& name)
{
    QTest::qWait(700);
    screens::saveWindowShot(&frame, g_out + u'/' + name);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString shipped;
    if (!screens::takeArguments(argc, argv, "document_screens <program folder> <output folder> <name prefix>",
                                {&shipped, &g_out, &g_prefix}))
        return 2;
    QDir().mkpath(g_out);

    screens::World world;
    world.useProgramFolder(shipped, {"Dictionaries", "AISettings", "Assets"});
    tw::recovery::RecoveryStore::SetDefaultRootForTesting(world.filePath("Recovery"));
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };

    QString project;
    struct Kind {
        int kind;
        const char* name;
        QString path;
    };
    std::vector<Kind> kinds = {{2, "text", {}},         {6, "character", {}}, {12, "place", {}},
                               {16, "plot-board", {}},  {3, "image-board", {}}, {8, "timeline", {}},
                               {15, "wordsheet", {}},   {17, "ai-chat", {}}};
    {
        ProjectModel made;
        made.CreateProject(world.projectsFolder(), "harbour.korrin");
        project = made.m_FilePath;
        for (Kind& k : kinds)
            k.path = made.CreateNewItem(made.GetTypeFolderId(k.kind));
        made.Save();
    }

    CQuorvelWriterApp writer;
    writer.InitInstance({project}, true);
    CMainFrame* frame = writer.MainFrame();
    QTest::qWait(1500);
    const QRect screen = frame->screen()->availableGeometry();
    std::printf("screen %dx%d, device pixel ratio %.1f; window %dx%d\n", screen.width(), screen.height(),
                frame->devicePixelRatioF(), frame->width(), frame->height());
    for (const Kind& k : kinds) {
        writer.OpenProjectDocument(k.path, k.kind);
        QTest::qWait(500);
        CChildFrame* open = frame->FindOpenDocument(k.path);
        std::printf("%s: documents %dx%d\n", k.name, frame->TabHost()->width(), frame->TabHost()->height());
        if (open && open->ViewWidget())
            describe(open->ViewWidget());
        shoot(*frame, g_prefix + u'-' + QLatin1String(k.name) + QStringLiteral(".png"));
    }
    writer.ExitInstance();
    return 0;
}
