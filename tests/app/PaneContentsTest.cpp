// The panes' contents are made right after the main window's first paint: the
// window shows in the layout the user left, the panes fill in at once after,
// and anything that reads a pane before then gets it filled there and then.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QIcon>
#include <QStyle>
#include <QTest>

#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "controls/FirstPaint.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/MultiTreeCtrl.h"
#include "project/ProjectModel.h"
#include "ShellTestEnv.h"

namespace {

QList<CLazyPane*> panesOf(CMainFrame& f)
{
    QList<CLazyPane*> panes;
    for (QDockWidget* d : {f.FoldersPane(), static_cast<QDockWidget*>(f.ThesaurusPane()),
                           static_cast<QDockWidget*>(f.StyleAssistantPane()), f.AiPane(),
                           static_cast<QDockWidget*>(f.WordBoardPane())})
        panes << qobject_cast<CLazyPane*>(d);
    return panes;
}

bool allMade(CMainFrame& f)
{
    for (CLazyPane* p : panesOf(f))
        if (!p || !p->HasContents())
            return false;
    return true;
}

struct Place {
    Qt::DockWidgetArea area;
    bool visible;
    int size;   // width of a side pane, height of a bottom one
    bool operator==(const Place&) const = default;
};

std::map<QString, Place> placesOf(CMainFrame& f)
{
    std::map<QString, Place> places;
    for (CLazyPane* p : panesOf(f)) {
        const Qt::DockWidgetArea area = f.dockWidgetArea(p);
        const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        places[p->windowTitle()] = {area, p->isVisible(), side ? p->width() : p->height()};
    }
    return places;
}

// Counts the calls of the panel factories the shell makes the panes with.
struct FactoryCount {
    FactoryCount()
    {
        InstallLookupPanes();
        shell::PanelFactories& f = shell::panelFactories();
        saved = f;
        f.thesaurus = [this, inner = f.thesaurus](QWidget* parent) { ++calls; return inner(parent); };
        f.assistant = [this, inner = f.assistant](QWidget* parent) { ++calls; return inner(parent); };
    }
    ~FactoryCount() { shell::panelFactories() = saved; }
    shell::PanelFactories saved;
    int calls = 0;
};

QString makeProject(ShellTestEnv& env)
{
    ProjectModel made;
    made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin");
    made.Save();
    return made.m_FilePath;
}

} // namespace

TEST(PaneContents, MadeRightAfterTheFirstPaintInTheLayoutTheUserLeft)
{
    ShellTestEnv env;
    FactoryCount factories;
    std::map<QString, Place> left;
    {
        // A first use: the Thesaurus pane moved under the Folders, the Word
        // Board shown, the Folders pane made wider; the layout kept at the end.
        CMainFrame f;
        ASSERT_TRUE(f.OnCreate());
        f.FitToScreen();
        f.LoadState();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        ASSERT_TRUE(waitUntil([&] { return allMade(f); }));
        f.addDockWidget(Qt::LeftDockWidgetArea, f.ThesaurusPane(), Qt::Vertical);
        f.WordBoardPane()->show();
        f.resizeDocks({f.FoldersPane()}, {300}, Qt::Horizontal);
        ASSERT_TRUE(waitUntil([&] { return f.FoldersPane()->width() == 300; }));
        // The docks settle over a few turns (more of them in a slow build):
        // the layout kept is the one that holds still.
        ASSERT_TRUE(waitUntil([&] {
            const std::map<QString, Place> before = placesOf(f);
            QTest::qWait(50);
            return placesOf(f) == before;
        }));
        left = placesOf(f);
        f.SaveState();
        ASSERT_TRUE(waitUntil([&] { return !f.IsWorkerBusy(); }));
    }
    factories.calls = 0;

    {
        // A main thesaurus of the user's, so that its load says so in the Thesaurus pane.
        CDictionary tide;
        tide.name = "Tide Words";
        tide.wordStore.AddEntry("wave", "swell", 0, 0, 100);
        QDir().mkpath(env.Documents() + "/Tamblewick/Dictionaries");
        ASSERT_TRUE(tide.Save(env.Documents() + "/Tamblewick/Dictionaries/en_thesaurus.dic"));
    }
    CMainFrame f;
    std::optional<ThesaurusStatus> loaded;
    QObject::connect(&f.Worker(), &CLanguageWorker::dictionariesLoaded, &f,
                     [&](const ThesaurusStatus& s) { loaded = s; });
    ASSERT_TRUE(f.OnCreate());
    f.FitToScreen();
    f.LoadState();
    f.show();
    // On the screen in the layout the user left, with nothing made inside the panes yet.
    for (CLazyPane* p : panesOf(f)) {
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->HasContents()) << qPrintable(p->windowTitle());
        EXPECT_EQ(f.dockWidgetArea(p), left[p->windowTitle()].area) << qPrintable(p->windowTitle());
        EXPECT_EQ(p->isVisible(), left[p->windowTitle()].visible) << qPrintable(p->windowTitle());
    }
    EXPECT_EQ(factories.calls, 0);

    // Filled once the window has been painted; the layout holds.
    ASSERT_TRUE(waitUntil([&] { return allMade(f); }));
    EXPECT_EQ(factories.calls, 2);
    QTest::qWait(20);
    for (const auto& [title, now] : placesOf(f)) {
        EXPECT_EQ(now.area, left[title].area) << qPrintable(title);
        EXPECT_EQ(now.visible, left[title].visible) << qPrintable(title);
        if (now.visible) {
            EXPECT_NEAR(now.size, left[title].size, 2) << qPrintable(title);
        }
    }
    // What the frame told the panes before they were made is shown.
    ASSERT_TRUE(f.Tree());
    EXPECT_EQ(f.Tree()->Items(), &f.Model().m_Items);
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value() && !f.IsWorkerBusy(); }));
    EXPECT_EQ(loaded->title, "Thesaurus Loaded");
    EXPECT_EQ(f.ThesaurusPane()->Panel()->ShownTitle(), loaded->title);
    EXPECT_EQ(f.ThesaurusPane()->Panel()->ShownText(), loaded->text);
}

// The panes are made among the other works that wait for the window's first
// paint, one piece of that work a turn of the event loop: a key pressed while
// they run waits for one of them, never for a pane and another work together.
TEST(PaneContents, MadeOneATurnAmongTheOtherWorksAfterTheFirstPaint)
{
    ShellTestEnv env;
    CMainFrame f;
    ASSERT_TRUE(f.OnCreate());
    f.FitToScreen();
    f.LoadState();
    int turns = 0;
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++turns; });
    std::vector<std::pair<QString, int>> ran;   // which piece of work, at which turn
    for (CLazyPane* p : panesOf(f)) {
        ASSERT_TRUE(p);
        QObject::connect(p, &CLazyPane::contentsMade, &f,
                         [&ran, &turns, p] { ran.push_back({p->windowTitle(), turns}); });
    }
    constexpr int kOthers = 4;
    int others = 0;
    for (int i = 0; i < kOthers; ++i)
        tw::AfterFirstPaint(&f, [&, i] {
            ran.push_back({QStringLiteral("work %1").arg(i), turns});
            ++others;
        });
    f.show();
    ASSERT_TRUE(waitUntil([&] { return allMade(f) && others == kOthers; }));
    QObject::disconnect(counting);
    for (size_t i = 1; i < ran.size(); ++i)
        EXPECT_LT(ran[i - 1].second, ran[i].second)
            << qPrintable(ran[i - 1].first) << " and " << qPrintable(ran[i].first) << " ran at one turn";
}

TEST(PaneContents, WhatReadsAPaneBeforeTheFirstPaintFindsItFilled)
{
    const struct {
        const char* what;
        std::function<void(CMainFrame&, const QString& project)> before;
        std::function<void(CMainFrame&)> check;
        bool holds;   // still so once the first paint is over (a later status replaces this one)
    } cases[] = {
        {"a project opened",
         [](CMainFrame& f, const QString& project) { f.OpenProject(project); },
         [](CMainFrame& f) {
             ASSERT_TRUE(f.Tree());
             EXPECT_EQ(f.Tree()->Items(), &f.Model().m_Items);
             EXPECT_GT(f.Tree()->RowCount(), 0);
             EXPECT_EQ(f.WordBoardPane()->Panel()->Cloud()->List(), &f.Model().m_WordBoard);
         },
         true},
        {"a word for the Word Board",
         [](CMainFrame& f, const QString&) { f.AddToWordBoard("lantern"); },
         [](CMainFrame& f) {
             EXPECT_TRUE(f.WordBoardPane()->isVisible());
             EXPECT_EQ(f.WordBoardPane()->Panel()->Words(), QStringList{"lantern"});
         },
         true},
        {"a thesaurus status",
         [](CMainFrame& f, const QString&) { f.ShowThesaurusStatus("Tide Words", "12 entries", 0xC8C8C8); },
         [](CMainFrame& f) {
             EXPECT_EQ(f.ThesaurusPane()->Panel()->ShownTitle(), "Tide Words");
             EXPECT_EQ(f.ThesaurusPane()->Panel()->ShownText(), "12 entries");
         },
         false},
        {"a thesaurus toolbar command",
         [](CMainFrame& f, const QString&) { f.ThesaurusPane()->Action(32998)->trigger(); },
         [](CMainFrame& f) {
             EXPECT_FALSE(f.ThesaurusPane()->Panel()->cloudView);
             EXPECT_TRUE(f.ThesaurusPane()->Action(32998)->isChecked());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShellTestEnv env;
        FactoryCount factories;
        const QString project = makeProject(env);
        CMainFrame f;
        ASSERT_TRUE(f.OnCreate());
        f.LoadState();
        f.show();
        c.before(f, project);
        c.check(f);
        // The first paint makes the other panes and leaves these as they are.
        const int made = factories.calls;
        ASSERT_TRUE(waitUntil([&] { return allMade(f); }));
        EXPECT_EQ(factories.calls, 2);
        EXPECT_LE(made, 2);
        if (c.holds)
            c.check(f);
        ASSERT_TRUE(waitUntil([&] { return !f.IsWorkerBusy() && !f.IsProjectOpening(); }));
    }
}

// The panes' title bars are the program's own: each pane's float and close
// buttons show the pictures the program's style gives those buttons, and the
// title bar is as high as that style makes it, floating or docked.
TEST(PaneContents, TitleBarButtonsAreThoseOfTheProgramsStyle)
{
    ShellTestEnv env;
    CMainFrame f;
    ASSERT_TRUE(f.OnCreate());
    f.LoadState();
    f.show();
    ASSERT_TRUE(waitUntil([&] { return allMade(f); }));
    QStyle* own = QApplication::style();
    const auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    for (bool floating : {false, true}) {
        for (CLazyPane* p : panesOf(f)) {
            ASSERT_NE(p, nullptr);
            SCOPED_TRACE(p->windowTitle().toStdString() + (floating ? ", floating" : ", docked"));
            p->setFloating(floating);
            const struct {
                const char* name;
                QStyle::StandardPixmap which;
            } buttons[] = {{"qt_dockwidget_floatbutton", QStyle::SP_TitleBarNormalButton},
                           {"qt_dockwidget_closebutton", QStyle::SP_TitleBarCloseButton}};
            for (const auto& b : buttons) {
                auto* button = p->findChild<QAbstractButton*>(QString::fromLatin1(b.name));
                ASSERT_NE(button, nullptr) << b.name;
                EXPECT_EQ(picture(button->icon()), picture(own->standardIcon(b.which, nullptr, p))) << b.name;
            }
            EXPECT_EQ(p->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, p),
                      own->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, p));
        }
    }
    for (CLazyPane* p : panesOf(f))
        p->setFloating(false);
}
