// The Customize dialog over the main frame, driven headless: its three tabs,
// the ways it opens, dragging buttons, and the layout surviving a restart
// until "Reset Menus, Toolbars, Panels".
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/CommandCustomizer.h"
#include "app/CustomizeDlg.h"
#include "app/MainFrame.h"
#include "ShellTestEnv.h"

namespace {

template <class T>
T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QStringList itemTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The commands on a toolbar, without its customize button.
QList<int> buttonIds(const QToolBar* bar)
{
    QList<int> out;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            out << 0;
        else if (a->data().toInt() > 0)
            out << a->data().toInt();
    }
    return out;
}

QToolButton* buttonOf(QToolBar* bar, int id)
{
    for (QAction* a : bar->actions())
        if (a->data().toInt() == id)
            return qobject_cast<QToolButton*>(bar->widgetForAction(a));
    return nullptr;
}

// Drops what the dialog's command list drags for its current command on a toolbar point.
void dropCommand(CustomizeDlg* dlg, QToolBar* bar, const QPoint& at)
{
    auto* list = dlg->findChild<QListWidget*>("commands");
    std::unique_ptr<QMimeData> mime(list->model()->mimeData({list->currentIndex()}));
    ASSERT_TRUE(mime);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents();
}

// Presses a toolbar button and moves the mouse past the drag distance.
void dragButton(QToolButton* button, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(4, 4), far(40, 30);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(button, &press);
    QMouseEvent move(QEvent::MouseMove, far, button->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(button, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, far, button->mapToGlobal(far), Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QCoreApplication::sendEvent(button, &release);
    QCoreApplication::processEvents();
}

// Starts the program without showing its window, as a test does, and lets
// what the start left for the event loop run.
CMainFrame* startHidden(CQuorvelWriterApp& app)
{
    EXPECT_TRUE(app.InitInstance({}, false));
    EXPECT_TRUE(waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); }));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return app.MainFrame();
}

class CustomizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        frame->show();
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    }
    void TearDown() override { frame.reset(); }
    CustomizeDlg* Open()
    {
        EXPECT_TRUE(frame->TriggerCommand(ID_CUSTOMIZE));
        CustomizeDlg* dlg = frame->Customizer()->Dialog();
        EXPECT_NE(dlg, nullptr);
        return dlg;
    }

    ShellTestEnv env;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(CustomizeTest, CommandsByMenuGoOntoANewToolbarByButtonAndByDrag)
{
    CustomizeDlg* dlg = Open();
    ASSERT_TRUE(dlg);
    ASSERT_EQ(dlg->Tabs()->count(), 3);
    EXPECT_EQ(dlg->Tabs()->tabText(0), "Commands");
    EXPECT_EQ(dlg->Tabs()->tabText(1), "Toolbars");
    EXPECT_EQ(dlg->Tabs()->tabText(2), "Keyboard");

    const QStringList categories = itemTexts(child<QListWidget>(dlg, "categories"));
    for (const char* menu : {"File", "Project", "Document", "Dictionaries", "View", "Help", "All Commands"})
        EXPECT_TRUE(categories.contains(menu)) << menu;
    dlg->ShowCategory("File");
    const QStringList file = itemTexts(child<QListWidget>(dlg, "commands"));
    EXPECT_TRUE(file.contains("New"));
    EXPECT_TRUE(file.contains("Open Project..."));
    EXPECT_FALSE(file.contains("About Tamblewick..."));
    // Commands that are on no menu are listed among all commands.
    dlg->ShowCategory(CustomizeDlg::kAllCommands);
    EXPECT_TRUE(itemTexts(child<QListWidget>(dlg, "commands")).contains("Edit Main Thesaurus..."));

    // A new toolbar of the user's own, named in the Toolbars tab.
    dlg->Tabs()->setCurrentIndex(1);
    child<QLineEdit>(dlg, "toolbarName")->setText("Writing");
    child<QPushButton>(dlg, "newToolbar")->click();
    auto* bar = frame->findChild<QToolBar*>("UserToolbar59432");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), "Writing");
    EXPECT_TRUE(bar->isVisible());
    auto* panels = frame->menuBar()->findChild<QMenu*>("PanelsMenu");
    EXPECT_TRUE(panels->actions().contains(bar->toggleViewAction()));
    EXPECT_EQ(child<QComboBox>(dlg, "targetToolbar")->currentText(), "Writing");

    // "Add to Toolbar" puts the chosen command on the chosen toolbar.
    dlg->Tabs()->setCurrentIndex(0);
    dlg->ShowCategory("Help");
    ASSERT_TRUE(dlg->SelectCommand(ID_APP_ABOUT));
    child<QPushButton>(dlg, "addToToolbar")->click();
    EXPECT_EQ(buttonIds(bar), QList<int>{ID_APP_ABOUT});

    // Dragged from the list onto the left half of "Open": it lands before "Open".
    QToolBar* standard = frame->Customizer()->Toolbar("Standard");
    ASSERT_NE(standard, nullptr);
    dlg->ShowCategory("Dictionaries");
    ASSERT_TRUE(dlg->SelectCommand(ID_DICTIONARY_EDITOR));
    QCoreApplication::processEvents();
    const QRect open = buttonOf(standard, ID_FILE_OPEN)->geometry();
    dropCommand(dlg, standard, QPoint(open.left() + 2, open.center().y()));
    const QList<int> expected = {ID_FILE_NEW, ID_DICTIONARY_EDITOR, ID_FILE_OPEN, 0, ID_APP_ABOUT};
    EXPECT_EQ(buttonIds(standard), expected);
    EXPECT_EQ(frame->Customizer()->Layout().Find("Standard")->buttons, expected);

    // Reset gives the Standard toolbar its own buttons back (after a yes).
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES, tw::ui::IDYES});
    dlg->Tabs()->setCurrentIndex(1);
    ASSERT_TRUE(dlg->SelectToolbar("Standard"));
    EXPECT_FALSE(child<QPushButton>(dlg, "deleteToolbar")->isEnabled());
    child<QPushButton>(dlg, "resetToolbar")->click();
    EXPECT_EQ(buttonIds(standard), (QList<int>{ID_FILE_NEW, ID_FILE_OPEN, 0, ID_APP_ABOUT}));

    // Hidden by its tick, renamed, deleted.
    ASSERT_TRUE(dlg->SelectToolbar("UserToolbar59432"));
    auto* toolbars = child<QListWidget>(dlg, "toolbars");
    toolbars->currentItem()->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(bar->isVisible());
    // Shown again from the Panels menu: the tick follows.
    bar->toggleViewAction()->trigger();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(toolbars->currentItem()->checkState(), Qt::Checked);
    child<QLineEdit>(dlg, "toolbarName")->setText("Revising");
    child<QPushButton>(dlg, "renameToolbar")->click();
    EXPECT_EQ(bar->windowTitle(), "Revising");
    QPointer<QToolBar> gone(bar);
    child<QPushButton>(dlg, "deleteToolbar")->click();
    EXPECT_TRUE(boxes.lastText().contains("Revising"));
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(frame->Customizer()->Layout().UserToolbarCount(), 0);
}

TEST_F(CustomizeTest, KeyboardTabAssignsAndRemovesAndRefusesATakenKey)
{
    // An open document whose view answers a key of its own.
    auto* view = new QWidget;
    auto* find = new QAction(QStringLiteral("Find in Sheet"), view);
    find->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F9")));
    view->addAction(find);
    frame->AddDocument(new ShellDocument(env.dir.file("a.xbl"), 15), view);

    CustomizeDlg* dlg = Open();
    ASSERT_TRUE(dlg);
    dlg->Tabs()->setCurrentIndex(2);
    dlg->ShowKeyCategory("Help");
    ASSERT_TRUE(dlg->SelectKeyCommand(ID_APP_ABOUT));
    auto* edit = child<QKeySequenceEdit>(dlg, "newKey");
    auto* assign = child<QPushButton>(dlg, "assignKey");
    QAction* about = frame->Action(ID_APP_ABOUT);

    twtest::MessageBoxRecorder boxes;
    const struct { const char* key; const char* owner; } taken[] = {
        {"Ctrl+N", "New"},              // another frame command's
        {"Ctrl+Shift+F9", "Find in Sheet"},   // the active document view's
    };
    for (const auto& t : taken) {
        edit->setKeySequence(QKeySequence(QString::fromLatin1(t.key)));
        EXPECT_TRUE(child<QLabel>(dlg, "keyOwner")->text().contains(t.owner)) << t.key;
        assign->click();
        EXPECT_TRUE(boxes.lastText().contains(t.owner)) << t.key << ": " << boxes.lastText().toStdString();
        EXPECT_TRUE(about->shortcuts().isEmpty()) << t.key;
    }

    edit->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+A")));
    EXPECT_TRUE(child<QLabel>(dlg, "keyOwner")->text().contains("Unassigned"));
    const size_t before = boxes.requests().size();
    assign->click();
    EXPECT_EQ(boxes.requests().size(), before);
    EXPECT_EQ(about->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Alt+A"))});
    auto* keys = child<QListWidget>(dlg, "currentKeys");
    ASSERT_EQ(keys->count(), 1);
    // The same key for another command is now taken by this one.
    EXPECT_EQ(frame->Customizer()->AssignKey(ID_FILE_NEW, QKeySequence(QStringLiteral("Ctrl+Alt+A"))),
              QStringLiteral("%1 is already assigned to \"About Tamblewick...\".")
                  .arg(QKeySequence(QStringLiteral("Ctrl+Alt+A")).toString(QKeySequence::NativeText)));

    keys->setCurrentRow(0);
    child<QPushButton>(dlg, "removeKey")->click();
    EXPECT_TRUE(about->shortcuts().isEmpty());
    EXPECT_EQ(keys->count(), 0);
}

// With no document open, the keys of every kind of document are still taken:
// a refusal names the command and the kind of document. The tab opens with
// its first category's commands listed.
TEST_F(CustomizeTest, KeyboardTabKeepsEveryKindOfDocumentsKeysWithNoDocumentOpen)
{
    ASSERT_TRUE(frame->TabHost()->Children().isEmpty());
    CustomizeDlg* dlg = Open();
    ASSERT_TRUE(dlg);
    dlg->Tabs()->setCurrentIndex(2);
    auto* commands = child<QListWidget>(dlg, "keyCommands");
    EXPECT_EQ(child<QComboBox>(dlg, "keyCategory")->currentIndex(), 0);
    EXPECT_GT(commands->count(), 0);

    dlg->ShowKeyCategory("Help");
    ASSERT_TRUE(dlg->SelectKeyCommand(ID_APP_ABOUT));
    auto* edit = child<QKeySequenceEdit>(dlg, "newKey");
    QAction* about = frame->Action(ID_APP_ABOUT);
    twtest::MessageBoxRecorder boxes;
    const struct { const char* key; const char* owner; } taken[] = {
        {"Ctrl+F", "\"Find...\" in text documents"},      // the manuscript's own command
        {"Ctrl+D", "\"Duplicate\" in text documents"},    // its editing control's
        {"F3", "\"Find Next\" in wordsheets"},
        {"Ctrl+Alt+J", nullptr},                          // free
    };
    for (const auto& t : taken) {
        const QKeySequence key(QString::fromLatin1(t.key));
        edit->setKeySequence(key);
        const QString label = child<QLabel>(dlg, "keyOwner")->text();
        const QString refused = frame->Customizer()->AssignKey(ID_APP_ABOUT, key);
        if (!t.owner) {
            EXPECT_TRUE(label.contains("Unassigned")) << t.key;
            EXPECT_TRUE(refused.isEmpty()) << t.key << ": " << refused.toStdString();
            EXPECT_EQ(about->shortcuts(), QList<QKeySequence>{key});
            continue;
        }
        EXPECT_FALSE(label.contains("Unassigned")) << t.key << ": " << label.toStdString();
        EXPECT_EQ(refused, QStringLiteral("%1 is already assigned to %2.")
                               .arg(key.toString(QKeySequence::NativeText), QString::fromLatin1(t.owner)));
        EXPECT_TRUE(about->shortcuts().isEmpty()) << t.key;
    }
}

TEST_F(CustomizeTest, EveryWayInOpensTheOneDialog)
{
    const ToolbarSpec* spec = frame->Customizer()->NewUserToolbar(QString(), nullptr);
    ASSERT_NE(spec, nullptr);
    QAction* customize = frame->Action(ID_CUSTOMIZE);
    ASSERT_NE(customize, nullptr);
    EXPECT_EQ(customize->text(), "Customize...");
    // The View menu, the toolbars' and panes' context menu, each toolbar's customize button.
    QMenu* view = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->menu() && a->text() == "&View")
            view = a->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(customize));
    std::unique_ptr<QMenu> popup(frame->createPopupMenu());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->actions().contains(customize));
    for (const char* name : {"Standard", "UserToolbar59432"}) {
        QToolBar* bar = frame->Customizer()->Toolbar(name);
        ASSERT_NE(bar, nullptr) << name;
        auto* button = bar->findChild<QToolButton*>("CustomizeButton");
        ASSERT_NE(button, nullptr) << name;
        ASSERT_NE(button->menu(), nullptr) << name;
        EXPECT_TRUE(button->menu()->actions().contains(customize)) << name;
        // It stays last when buttons are added.
        frame->Customizer()->AddButton(name, ID_WINDOWS);
        EXPECT_EQ(bar->widgetForAction(bar->actions().last()), button) << name;
    }
    // A button shows its command's state without a menu opening first.
    QToolBar* own = frame->Customizer()->Toolbar("UserToolbar59432");
    frame->Customizer()->AddButton("UserToolbar59432", ID_SAVE_PROJECT);
    QAction* save = frame->Action(ID_SAVE_PROJECT);
    EXPECT_TRUE(waitUntil([&] { return !save->isEnabled(); }));
    frame->m_Project.filePath = env.dir.file("saga.korrin");   // as when a project opens
    EXPECT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    EXPECT_TRUE(own->widgetForAction(save)->isEnabled());
    frame->m_Project.filePath.clear();

    customize->trigger();
    CustomizeDlg* first = frame->Customizer()->Dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    customize->trigger();
    EXPECT_EQ(frame->Customizer()->Dialog(), first);
    EXPECT_EQ(frame->findChildren<CustomizeDlg*>().size(), 1);
}

TEST_F(CustomizeTest, AltDragMovesButtonsAndDraggingOffRemovesThem)
{
    // A real display would wait for the mouse to let the dragged button go.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "drags end at once only on the headless platform";
    QToolBar* standard = frame->Customizer()->Toolbar("Standard");
    ASSERT_NE(standard, nullptr);
    QCoreApplication::processEvents();
    int opened = 0;
    QObject::connect(frame->Action(ID_FILE_OPEN), &QAction::triggered, [&] { ++opened; });

    // A plain drag without the dialog is an ordinary click.
    dragButton(buttonOf(standard, ID_FILE_OPEN), Qt::NoModifier);
    EXPECT_EQ(buttonIds(standard), (QList<int>{ID_FILE_NEW, ID_FILE_OPEN, 0, ID_APP_ABOUT}));

    // With Alt the button is picked up; let go away from every toolbar, it is removed
    // (the headless platform ends every drag outside the toolbars).
    dragButton(buttonOf(standard, ID_FILE_OPEN), Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return buttonIds(standard) == QList<int>{ID_FILE_NEW, 0, ID_APP_ABOUT}; }));
    EXPECT_EQ(opened, 0);

    // While the dialog is open no Alt is needed.
    Open();
    dragButton(buttonOf(standard, ID_APP_ABOUT), Qt::NoModifier);
    EXPECT_TRUE(waitUntil([&] { return buttonIds(standard) == QList<int>{ID_FILE_NEW, 0}; }));

    // A button dropped on another toolbar moves there, or with Ctrl is copied.
    const QString mine = frame->Customizer()->NewUserToolbar("Mine", nullptr)->name;
    QToolBar* bar = frame->Customizer()->Toolbar(mine);
    std::unique_ptr<QMimeData> move(CommandCustomizer::CommandMime(ID_FILE_NEW, "Standard", 0));
    ASSERT_TRUE(frame->Customizer()->DropOnToolbar(bar, move.get(), QPoint(1, 1), true));
    std::unique_ptr<QMimeData> stale(CommandCustomizer::CommandMime(ID_FILE_OPEN, "Standard", 0));
    EXPECT_FALSE(frame->Customizer()->DropOnToolbar(bar, stale.get(), QPoint(1, 1), false));
    EXPECT_TRUE(waitUntil([&] { return buttonIds(bar) == QList<int>{ID_FILE_NEW}; }));
    EXPECT_EQ(buttonIds(standard), (QList<int>{ID_FILE_NEW, 0}));
    ASSERT_TRUE(frame->Customizer()->DropOnToolbar(bar, move.get(), QPoint(1, 1), false));
    EXPECT_TRUE(waitUntil([&] { return buttonIds(standard) == QList<int>{0}; }));
}

TEST(CustomizeRestart, ToolbarAndKeySurviveARestartUntilTheLayoutIsReset)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    const QKeySequence key(QStringLiteral("Ctrl+Alt+D"));
    const auto start = [](CQuorvelWriterApp& app) {
        EXPECT_TRUE(app.InitInstance({}, false));
        EXPECT_TRUE(waitUntil([&] { return !app.MainFrame()->IsWorkerBusy(); }));
        return app.MainFrame();
    };
    {
        CQuorvelWriterApp app;
        CMainFrame* frame = start(app);
        ASSERT_TRUE(frame->TriggerCommand(ID_CUSTOMIZE));
        CustomizeDlg* dlg = frame->Customizer()->Dialog();
        dlg->Tabs()->setCurrentIndex(1);
        child<QLineEdit>(dlg, "toolbarName")->setText("Drafting");
        child<QPushButton>(dlg, "newToolbar")->click();
        dlg->Tabs()->setCurrentIndex(0);
        dlg->ShowCategory("Dictionaries");
        ASSERT_TRUE(dlg->SelectCommand(ID_DICTIONARY_EDITOR));
        child<QPushButton>(dlg, "addToToolbar")->click();
        dlg->Tabs()->setCurrentIndex(2);
        dlg->ShowKeyCategory("Dictionaries");
        ASSERT_TRUE(dlg->SelectKeyCommand(ID_DICTIONARY_EDITOR));
        child<QKeySequenceEdit>(dlg, "newKey")->setKeySequence(key);
        child<QPushButton>(dlg, "assignKey")->click();
        frame->close();
    }
    {
        CQuorvelWriterApp app;
        CMainFrame* frame = start(app);
        auto* bar = frame->findChild<QToolBar*>("UserToolbar59432");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->windowTitle(), "Drafting");
        EXPECT_EQ(buttonIds(bar), QList<int>{ID_DICTIONARY_EDITOR});
        EXPECT_EQ(frame->Action(ID_DICTIONARY_EDITOR)->shortcuts(), QList<QKeySequence>{key});

        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        app.OnResetLayout();
        ASSERT_FALSE(boxes.requests().empty());
        EXPECT_TRUE(boxes.requests().front().type & tw::ui::MB_DEFBUTTON2);   // the default keeps the layout
        // Changes after the reset are not kept either.
        frame->Customizer()->NewUserToolbar("Late", nullptr);
        frame->close();
    }
    {
        CQuorvelWriterApp app;
        CMainFrame* frame = start(app);
        EXPECT_EQ(frame->findChild<QToolBar*>("UserToolbar59432"), nullptr);
        EXPECT_TRUE(frame->Action(ID_DICTIONARY_EDITOR)->shortcuts().isEmpty());
        EXPECT_EQ(buttonIds(frame->Customizer()->Toolbar("Standard")),
                  (QList<int>{ID_FILE_NEW, ID_FILE_OPEN, 0, ID_APP_ABOUT}));
        frame->close();
    }
    shell::services() = saved;
}

// A frame key kept from an earlier version that a document's key also answers
// silences both; at the next start the document keeps it, the frame command
// loses it, and the writer is told once.
TEST(CustomizeRestart, AFrameKeyThatClashesWithADocumentsKeyGoesAtStartAndIsSaidOnce)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    const QKeySequence free(QStringLiteral("Ctrl+Alt+D"));
    {
        CQuorvelWriterApp app;
        startHidden(app)->close();
    }
    // What an earlier version kept: About on Ctrl+F (the text documents' Find)
    // and on a free key, the dictionary editor on F3 (the wordsheets' Find Next).
    tw::Settings::setString(CommandLayout::kSection, CommandLayout::kKeysKey,
                            QStringLiteral("{\"%1\": [\"Ctrl+F\", \"%2\"], \"%3\": [\"F3\"]}")
                                .arg(ID_APP_ABOUT)
                                .arg(free.toString(QKeySequence::PortableText))
                                .arg(ID_DICTIONARY_EDITOR));
    for (int run = 0; run < 2; ++run) {
        twtest::MessageBoxRecorder boxes;
        CQuorvelWriterApp app;
        CMainFrame* frame = startHidden(app);
        EXPECT_EQ(frame->Action(ID_APP_ABOUT)->shortcuts(), QList<QKeySequence>{free}) << run;
        EXPECT_TRUE(frame->Action(ID_DICTIONARY_EDITOR)->shortcuts().isEmpty()) << run;
        if (run == 0) {
            ASSERT_EQ(boxes.requests().size(), 1u);
            const QString said = boxes.lastText();
            EXPECT_TRUE(said.contains("\"Find...\" in text documents")) << said.toStdString();
            EXPECT_TRUE(said.contains("\"Find Next\" in wordsheets")) << said.toStdString();
        } else {
            EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();   // said once
        }
        frame->close();
    }
    shell::services() = saved;
}

// Every toolbar ends in its customize button from the very first start on (a
// start with no saved layout), not only once a layout has been saved.
TEST(CustomizeRestart, EveryToolbarEndsInItsCustomizeButtonFromTheFirstStartOn)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    for (const char* start : {"the first start", "the start after it"}) {
        CQuorvelWriterApp app;
        CMainFrame* frame = startHidden(app);
        const QList<QToolBar*> bars = frame->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(bars.isEmpty()) << start;
        for (QToolBar* bar : bars) {
            auto* button = bar->findChild<QToolButton*>("CustomizeButton");
            ASSERT_NE(button, nullptr) << start << ": " << bar->objectName().toStdString();
            ASSERT_FALSE(bar->actions().isEmpty());
            EXPECT_EQ(bar->widgetForAction(bar->actions().last()), button)
                << start << ": " << bar->objectName().toStdString();
        }
        EXPECT_EQ(buttonIds(frame->Customizer()->Toolbar("Standard")),
                  (QList<int>{ID_FILE_NEW, ID_FILE_OPEN, 0, ID_APP_ABOUT}))
            << start;
        frame->close();
    }
    shell::services() = saved;
}
