// Walks through project navigation on a real screen and saves screenshots:
// the start dialog, the new-project dialog, the main window with a new
// project's folders, adding a character from the Folders pane, renaming it
// in place, moving it to the Bin and shredding it, and the title dialog.
// Usage: shell_screens <program folder> <output folder>   (under xvfb-run)
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "ScreenDriverSupport.h"
#include "app/ChildFrame.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "core/UserDiffData.h"
#include "navigation/LeftBarWnd.h"
#include "navigation/MultiTreeCtrl.h"
#include "navigation/ProjectDlg.h"
#include "navigation/ProjectOpenCreateDlg.h"
#include "navigation/ProjectTitleDlg.h"
#include "navigation/ProjectWnd.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

namespace {

QString g_out;

void settle(int ms = 300)
{
    QTest::qWait(ms);
}

void shoot(QWidget* w, const char* name)
{
    settle();
    screens::saveWindowShot(w, g_out + u'/' + QString::fromLatin1(name));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString shipped;
    if (!screens::takeArguments(argc, argv, "shell_screens <program folder> <output folder>", {&shipped, &g_out}))
        return 2;
    QDir().mkpath(g_out);
    tw::ui::installWidgetDefaults();

    // A private world: settings, Documents and a program folder with the shipped pictures.
    screens::World world;
    const QString program = world.useProgramFolder(shipped, {"Dictionaries"});
    if (QFileInfo(shipped + "/Projects/IntroductionV3").isDir()) {
        screens::copyTree(shipped + "/Projects/IntroductionV3", program + "/Projects/IntroductionV3");
    } else {
        // A stand-in for the shipped introduction project.
        ProjectModel intro;
        intro.CreateProject(program + "/Projects", "IntroductionV3.korrin");
    }
    QStringList known{world.projectsFolder() + "/Harbour Lights/Harbour Lights.korrin"};
    {
        ProjectModel other;
        other.CreateProject(world.projectsFolder(), "Harbour Lights.korrin");
    }

    CMainFrame frame;
    frame.OnCreate();
    InstallEditorWiring(&frame);
    frame.resize(1200, 800);
    frame.move(20, 20);
    frame.show();
    settle(800);

    // 1. The start dialog on the first start.
    ProjectModel created;
    created.m_DefaultLocation = world.projectsFolder();
    CProjectOpenCreateDlg start(&frame);
    start.m_Project = &created;
    start.m_ProjectList = &known;
    start.OnInitDialog();
    start.ProjectWnd()->m_Selection = 2;
    start.OnTileNotify((2 << 16) | 8);
    start.show();
    start.move(300, 120);
    shoot(&start, "1-start-dialog.png");

    // 2. The new-project dialog with "My Novel: Book 1.2".
    start.ProjectWnd()->m_Selection = 0;
    start.OnTileNotify(8);
    CProjectDlg newDlg(created.m_DefaultLocation, &start);
    newDlg.show();
    newDlg.move(340, 300);
    settle();
    QTest::keyClicks(newDlg.NameEdit(), "My Novel: Book 1.2");
    shoot(&newDlg, "2-new-project.png");
    newDlg.OnOK();
    if (!created.CreateProject(newDlg.m_Location, newDlg.m_ProjectFileName))
        std::fprintf(stderr, "the project was not created\n");
    start.hide();
    frame.CloseProject();
    frame.TakeOverProject(created);
    frame.OpenDocumentWindow(frame.Model().m_FirstDocumentPath, 2);
    frame.SelectActiveDocumentInTree();

    // 3. The main window with the new project's folders.
    shoot(&frame, "3-folders-pane.png");

    // 4. A character added from the pane's tool bar.
    auto* pane = qobject_cast<CLeftBarWnd*>(frame.FoldersPane()->widget());
    CMultiTreeCtrl* tree = pane->Tree();
    pane->ToolAction(CLeftBarWnd::ID_ADD_CHARACTER)->trigger();
    shoot(&frame, "4-character-added.png");

    // 5. Renamed in place.
    const int id = frame.Model().FindItemId(frame.TabHost()->ActiveChild()->Document()->Path());
    tree->SelectItem(id);
    pane->OnCommand(CLeftBarWnd::ID_RENAME);
    QWidget* editor = tree->RenameEditor() ? tree->RenameEditor()->editor() : nullptr;
    if (editor) {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "Captain Aurelia Thistlewood");
    }
    shoot(&frame, "5-renaming.png");
    if (editor)
        QTest::keyClick(editor, Qt::Key_Return);
    settle();
    shoot(&frame, "6-renamed.png");

    // 6. Moved to the Bin, then shredded.
    tree->SelectItem(id);
    pane->OnCommand(CLeftBarWnd::ID_MOVE_TO_BIN);
    tree->SelectItem(id);
    tree->m_ScrollOffset = -10000;   // the end of the tree, where the Bin is
    tree->update();
    shoot(&frame, "7-in-the-bin.png");
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDYES); };
    tw::ui::setHooks(hooks);
    pane->OnCommand(CLeftBarWnd::ID_SHRED_BIN);
    tree->m_ScrollOffset = -10000;
    tree->update();
    shoot(&frame, "8-shredded.png");

    // 7. The project title dialog.
    CProjectTitle title(&frame);
    title.m_Title = "My Novel";
    title.m_Author = "A. N. Author";
    title.m_Notes = "Book 1.2\nworking title: The Harbour";
    title.OnInitDialog();
    title.show();
    title.move(300, 150);
    shoot(&title, "9-project-title.png");
    title.hide();
    frame.SaveAll();
    CUserDiffData::SetDocumentsRootForTesting({});
    CUserDiffData::SetProgramFolderForTesting({});
    return 0;
}
