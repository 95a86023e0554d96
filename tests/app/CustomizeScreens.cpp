// The Customize dialog on each of its tabs over the main window, a toolbar of
// the user's own with a command and a key, the toolbars' context menu and a
// customize button's menu. Saves the screenshots into a folder.
// Usage: customize_screens <output folder>   (under Xvfb)
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "ScreenDriverSupport.h"
#include "app/App.h"
#include "app/CommandCustomizer.h"
#include "app/CustomizeDlg.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "core/UserDiffData.h"
#include "editor/CQuorvelWriterView.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

namespace {

// Window 0 is the whole screen, so dialogs and open menus over the main window are in the picture
// too. The wait runs the event loop, which lets pending paints finish before the grab.
void shootScreen(const QString& path)
{
    QTest::qWait(400);
    QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString out;
    if (!screens::takeArguments(argc, argv, "customize_screens <output folder>", {&out}))
        return 2;
    QDir().mkpath(out);
    tw::ui::installWidgetDefaults();
    screens::World world;
    world.useProgramFolder();

    CMainFrame frame;
    screens::openNewProject(frame, world);
    frame.move(0, 0);
    frame.show();
    QTest::qWait(800);

    CommandCustomizer* customizer = frame.Customizer();
    CustomizeDlg* dlg = customizer->ShowDialog();
    // The frame sits at 0,0, so its width serves as a screen coordinate: with a frame 1280 wide
    // and a dialog 500 wide, x is 740 and the right edge stays 40 pixels inside the frame.
    dlg->move(frame.width() - dlg->width() - 40, 120);
    // The toolbar has to exist before the Commands tab can fill it. A new toolbar becomes the
    // chosen target, so both "addToToolbar" clicks below land on it.
    dlg->Tabs()->setCurrentIndex(1);
    dlg->findChild<QLineEdit*>("toolbarName")->setText("Drafting");
    dlg->findChild<QPushButton*>("newToolbar")->click();
    dlg->Tabs()->setCurrentIndex(0);
    dlg->ShowCategory("Style Assistant");
    dlg->SelectCommand(CQuorvelWriterView::ID_ASSISTANT_SUGGESTIONS);
    dlg->findChild<QPushButton*>("addToToolbar")->click();
    dlg->ShowCategory("Dictionaries");
    dlg->SelectCommand(ID_DICTIONARY_EDITOR);
    dlg->findChild<QPushButton*>("addToToolbar")->click();
    shootScreen(out + "/1-commands-tab.png");

    dlg->Tabs()->setCurrentIndex(1);
    // Toolbars are looked up by object name; "Drafting" is only the title.
    dlg->SelectToolbar("UserToolbar59432");
    shootScreen(out + "/2-toolbars-tab.png");

    dlg->Tabs()->setCurrentIndex(2);
    dlg->ShowKeyCategory("Dictionaries");
    dlg->SelectKeyCommand(ID_DICTIONARY_EDITOR);
    auto* edit = dlg->findChild<QKeySequenceEdit*>("newKey");
    edit->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+D")));
    dlg->findChild<QPushButton*>("assignKey")->click();
    // Entered but not assigned: the tab names the command that already owns Ctrl+N, while
    // Ctrl+Alt+D stays the assigned key.
    edit->setKeySequence(QKeySequence(QStringLiteral("Ctrl+N")));
    shootScreen(out + "/3-keyboard-tab.png");

    dlg->close();
    QTest::qWait(200);
    // The toolbars' context menu and the user toolbar's customize button.
    std::unique_ptr<QMenu> popup(frame.createPopupMenu());
    QToolBar* mine = customizer->Toolbar("UserToolbar59432");
    // popup() returns at once, where exec() would block until the menu closed and leave no chance
    // for the shot.
    popup->popup(mine->mapToGlobal(QPoint(20, mine->height())));
    shootScreen(out + "/4-context-menu.png");
    popup->hide();
    auto* button = mine->findChild<QToolButton*>("CustomizeButton");
    button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    shootScreen(out + "/5-customize-button.png");
    button->menu()->hide();
    frame.close();

    // The next start shows the toolbar and keeps the key; after "Reset Menus,
    // Toolbars, Panels" the start after that shows neither.
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    // A copy of the current hooks in which just the message box differs, answering Yes to whatever
    // is asked.
    tw::ui::Hooks answers = tw::ui::hooks();
    answers.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDYES); };
    // Each call builds a new application object and drops it at the end, so the next call sees
    // only what was kept. The line printed and the shot come before the reset, and so show what
    // this start found.
    const auto restart = [&](const QString& shot, bool reset) {
        CQuorvelWriterApp again;
        again.InitInstance({}, true);
        CMainFrame* f = again.MainFrame();
        f->move(0, 0);
        QTest::qWait(800);
        QAction* editor = f->Action(ID_DICTIONARY_EDITOR);
        std::printf("%s: user toolbar %s, Dictionary Editor keys \"%s\"\n", qPrintable(shot),
                    f->findChild<QToolBar*>("UserToolbar59432") ? "shown" : "gone",
                    qPrintable(editor->shortcut().toString(QKeySequence::NativeText)));
        shootScreen(out + u'/' + shot);
        if (reset) {
            // The Yes answers hold for the reset alone; the earlier hooks come back right after
            // it.
            const tw::ui::Hooks old = tw::ui::setHooks(answers);
            again.OnResetLayout();
            tw::ui::setHooks(old);
        }
        f->close();
    };
    // The order matters: this run finds the toolbar and Ctrl+Alt+D and then resets, so the next
    // one should print "gone" and an empty key.
    restart("6-after-restart.png", true);
    restart("7-after-reset-and-restart.png", false);
    return 0;
}
