// Shows the recovery offer of a real start on a real screen and saves
// screenshots: a run changes a text and dies after its recovery copy was
// written; the next start offers it, and Restore opens it with the change.
// Usage: recovery_screens <output folder>   (under xvfb-run)
#include <cstdio>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ScreenDriverSupport.h"
#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/RecoveryDlg.h"
#include "app/RecoveryManager.h"
#include "app/ShellServices.h"
#include "core/UserDiffData.h"
#include "editor/CQuorvelWriterView.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "project/ProjectModel.h"
#include "project/RecoveryStore.h"

namespace {

QString g_out;

void shoot(QWidget* w, const QString& name)
{
    QTest::qWait(400);
    screens::saveWindowShot(w, g_out + u'/' + name);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!screens::takeArguments(argc, argv, "recovery_screens <output folder>", {&g_out}))
        return 2;
    QDir().mkpath(g_out);
    tw::ui::installWidgetDefaults();
    screens::World world;
    tw::recovery::RecoveryStore::SetDefaultRootForTesting(world.filePath("Recovery"));
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };

    QString project, text;
    {
        ProjectModel made;
        made.CreateProject(world.projectsFolder(), "harbour.korrin");
        project = made.m_FilePath;
        text = made.CreateNewItem(made.GetTypeFolderId(2));
        made.Save();
    }
    std::string original;
    tw::readWholeFile(text, original);
    {
        // The run that dies: its text changed, its copy written, nothing saved.
        CQuorvelWriterApp first;
        first.InitInstance({project}, false);
        CMainFrame* frame = first.MainFrame();
        first.OpenProjectDocument(text, 2);
        auto* view = qobject_cast<CQuorvelWriterView*>(frame->FindOpenDocument(text)->ViewWidget());
        view->InsertTextAtCaret(QStringLiteral("The rain kept on falling over the harbour, and nobody came."));
        first.Recovery()->AutosaveNow();
        first.Recovery()->WaitForWrites();
        first.Recovery()->Store().AbandonSession();
    }
    // Taking the windows down wrote the text, which a killed program never
    // does: the file goes back to what the crash left, as old as it was.
    tw::saveFileAtomic(text, original);
    {
        QFile file(text);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime);
    }

    // The next start: the offer is the real dialog on the screen.
    QTimer::singleShot(1500, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CRecoveryDlg*>(w)) {
                dlg->move(200, 150);
                shoot(dlg, "1-recovery-offer.png");
                dlg->findChild<QPushButton*>(QStringLiteral("Restore"))->click();
            }
        }
    });
    CQuorvelWriterApp second;
    second.InitInstance({}, true);
    CMainFrame* frame = second.MainFrame();
    frame->resize(1280, 860);
    frame->move(0, 0);
    QTest::qWait(1500);
    shoot(frame, "2-restored-text.png");
    second.ExitInstance();
    return 0;
}
