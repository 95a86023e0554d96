// The program itself, killed with SIGKILL and started again. Its settings and
// data live under HOME, XDG_CONFIG_HOME and XDG_DATA_HOME, which the caller
// points at a fresh folder; the recovery interval is shortened through its
// setting ("Settings/RecoverySeconds").
//
//   recovery_kill_start work <world> [shots]
//       makes a project, adds a document of every kind through the menu
//       commands, renames one in its title box, moves one in the tree, colours
//       one, types in two, waits until a recovery round has kept the typed
//       texts, prints "ready" and runs on until it is killed.
//   recovery_kill_start start <world> [shots]
//       starts as the program does, answers the recovery offer with Restore
//       and checks that every document is in the tree under its name and
//       place and that the typed texts came back. Exit code 0 when all is
//       there; what is missing goes to stderr.
//   recovery_kill_start aside <world> shots
//       the offer with a copy kept aside and one whose project is gone, and
//       the message of a project file that cannot be written.
//   recovery_kill_start saved <world>
//       makes a project and a text, types, waits for a recovery round, types
//       more, saves with Ctrl+S, prints "ready" and runs on until killed.
//   recovery_kill_start defaults <world>
//       starts as the program does, takes every default (the offer's default
//       button, if it comes, and every message's) and closes the window;
//       exit code 0 when the text's file holds both typed parts.
//   recovery_kill_start limit <world>
//       starts under a file-size limit with the system's own answer to a
//       write past it (the signal SIGXFSZ, which ends a program that does not
//       ignore it) and saves a text larger than the limit: exit code 0 when
//       the save failed, said why, and the program ran on.
// With a shots folder, screenshots of the windows are saved there (run under
// an X server for real pictures).
#include <csignal>
#include <cstdio>
#include <string>

#include <sys/resource.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/ProjectKeeper.h"
#include "app/RecoveryDlg.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "navigation/DocumentView.h"
#include "navigation/MultiTreeCtrl.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"
#include "project/RecoveryStore.h"
#include "sheets/SheetKindView.h"
#include "controls/TitleControls.h"

namespace {

const char* kTyped[] = {"The lamps of the harbour went out one by one.", "Note: ask Mara about the ledger."};
const QString kRenamed = QStringLiteral("Mara Quell");
QString g_shots;

void shoot(QWidget* w, const QString& name)
{
    if (g_shots.isEmpty())
        return;
    QTest::qWait(300);
    QDir().mkpath(g_shots);
    QPixmap shot = w->screen() ? w->screen()->grabWindow(0, w->frameGeometry().x(), w->frameGeometry().y(),
                                                         w->frameGeometry().width(), w->frameGeometry().height())
                               : QPixmap();
    if (shot.isNull() || shot.toImage().allGray())
        shot = w->grab();   // no X server: the widget draws itself
    shot.save(g_shots + u'/' + name, "PNG");
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

CMainFrame* frameOf(CQuorvelWriterApp& app) { return app.MainFrame(); }

// A start on a project opens it at a turn of its own after the window's first
// paint: open once the project is the frame's and its opening has ended.
bool projectOpen(CMainFrame& frame)
{
    return !frame.m_Project.filePath.isEmpty() && !frame.IsProjectOpening();
}

// Any window that asks something the walk-through does not expect (a message,
// the project dialog) is told on stderr and closed, so that nothing waits.
QStringList g_unexpected;
void closeUnexpected(const std::function<bool(QWidget*)>& expected)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || expected(modal))
        return;
    QString text = modal->windowTitle();
    for (QLabel* l : modal->findChildren<QLabel*>())
        text += u' ' + l->text();
    g_unexpected << text;
    std::fprintf(stderr, "unexpected window: %s\n", qPrintable(text));
    modal->close();
}

QString projectPath(const QString& world)
{
    return world + QStringLiteral("/Documents/Tamblewick/Projects/Harbour/Harbour.korrin");
}

int copiesKept(const QString& world)
{
    int n = 0;
    QDirIterator it(world + QStringLiteral("/.local/share/Brackenhyde/Writer/Recovery"), {QStringLiteral("*.twrc")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

void typeInto(CQuorvelWriterView* view, const char* text)
{
    view->GetCtrl()->setFocus();
    QTest::keyClicks(view->GetCtrl(), QString::fromUtf8(text));
}

int work(const QString& world)
{
    tw::Settings::setInt(QStringLiteral("Settings"), QStringLiteral("RecoverySeconds"), 5);
    tw::Settings::setInt(QStringLiteral("Settings"), QStringLiteral("Migrated"), 1);
    {
        // What the new-project dialog does with the name the writer gave.
        ProjectModel made;
        if (!made.CreateProject(world + QStringLiteral("/Documents/Tamblewick/Projects"), QStringLiteral("Harbour.korrin")) ||
            !made.Save())
            return 3;
    }
    QTimer guard;
    guard.setInterval(100);
    QObject::connect(&guard, &QTimer::timeout, [] { closeUnexpected([](QWidget*) { return false; }); });
    guard.start();
    CQuorvelWriterApp writer;
    if (!writer.InitInstance({projectPath(world)}, true))
        return 4;
    CMainFrame* frame = frameOf(writer);
    frame->resize(1280, 860);
    if (!waitFor([&] { return projectOpen(*frame); }, 60000))
        return 5;
    // One document of every kind, through the menu commands.
    const int commands[] = {ID_ADD_TEXT, ID_ADD_NOTE, ID_ADD_CHARACTER, ID_ADD_SETTING, ID_ADD_TIMELINE,
                            ID_ADD_WORDSHEET, ID_ADD_IMAGEBOARD, ID_ADD_PLOTBOARD, ID_ADD_AICHAT};
    for (int id : commands)
        frame->TriggerCommand(id);
    ProjectModel& model = frame->Model();
    auto lastOfKind = [&](int kind) -> const ProjectItem* {
        const ProjectItem* found = nullptr;
        for (int i = 0; i < model.m_Items.GetSize(); ++i)
            if (!model.m_Items.GetAt(i)->isFolder && model.m_Items.GetAt(i)->kind == kind)
                found = model.m_Items.GetAt(i);
        return found;
    };
    auto pathOf = [&](int kind) {
        int k = 0;
        const ProjectItem* item = lastOfKind(kind);
        return item ? model.GetItemPath(item->id, k) : QString();
    };
    auto viewOf = [&](int kind) -> QWidget* {
        CChildFrame* child = frame->FindOpenDocument(pathOf(kind));
        return child ? child->ViewWidget() : nullptr;
    };
    // Rename the character in its title box.
    auto* character = dynamic_cast<CSheetKindView*>(viewOf(6));
    if (!character)
        return 6;
    character->Form()->TitleEdit()->selectAll();
    QTest::keyClicks(character->Form()->TitleEdit(), kRenamed);
    // Move the note into the manuscript folder, as a drop in the tree does.
    CMultiTreeCtrl* tree = frame->Tree();
    const ProjectItem* note = lastOfKind(7);
    const ProjectItem* manuscript = model.m_Items.FindFolderByKind(2);
    if (!tree || !note || !manuscript)
        return 7;
    tree->MoveItem(note->id, model.m_Items.EndOfFolder(model.m_Items.IndexOf(manuscript)));
    QTest::mouseClick(tree, Qt::LeftButton, {}, QPoint(5, 5));
    // Colour the wordsheet as its colour picker does.
    frame->SetItemColorTag(pathOf(15), 0, 3);
    // Type in the text and the note.
    auto* text = qobject_cast<CQuorvelWriterView*>(viewOf(2));
    auto* noteView = qobject_cast<CQuorvelWriterView*>(viewOf(7));
    if (!text || !noteView)
        return 8;
    frame->TabHost()->Activate(frame->FindOpenDocument(pathOf(2)));
    typeInto(text, kTyped[0]);
    frame->TabHost()->Activate(frame->FindOpenDocument(pathOf(7)));
    typeInto(noteView, kTyped[1]);
    shoot(frame, QStringLiteral("1-before-the-kill.png"));
    // A recovery round keeps the two typed texts.
    if (!waitFor([&] { return copiesKept(world) >= 2; }, 30000))
        return 9;
    QTest::qWait(500);   // the round's writes are done
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        QTest::qWait(1000);   // until killed
}

int start(const QString& world)
{
    bool offered = false;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        closeUnexpected([](QWidget* w) { return qobject_cast<CRecoveryDlg*>(w) != nullptr; });
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<CRecoveryDlg*>(w);
            if (!dlg || !dlg->isVisible() || offered)
                continue;
            offered = true;
            dlg->move(200, 150);
            shoot(dlg, QStringLiteral("2-recovery-offer.png"));
            dlg->findChild<QPushButton*>(QStringLiteral("Restore"))->click();
        }
    });
    answer.start();
    CQuorvelWriterApp writer;
    if (!writer.InitInstance({}, true))
        return 4;
    CMainFrame* frame = frameOf(writer);
    frame->resize(1280, 860);
    frame->move(0, 0);
    waitFor([&] { return !frame->IsProjectOpening(); }, 60000);
    QStringList missing = g_unexpected;
    if (!offered)
        missing << QStringLiteral("no recovery offer");
    if (frame->m_Project.filePath != projectPath(world))
        missing << QStringLiteral("the project was not reopened: ") + frame->m_Project.filePath;
    // The tree as the project file holds it.
    ProjectModel disk;
    disk.Open(projectPath(world));
    int documents = 0;
    QString renamed, noteFolder;
    int colour = -1;
    for (int i = 0; i < disk.m_Items.GetSize(); ++i) {
        const ProjectItem* item = disk.m_Items.GetAt(i);
        if (item->isFolder)
            continue;
        ++documents;
        if (item->kind == 6)
            renamed = item->title;
        if (item->kind == 7)
            noteFolder = disk.m_Items.GetAt(disk.m_Items.FolderIndexOf(i))->title;
        if (item->kind == 15)
            colour = item->colorTag;
    }
    if (documents < 9)
        missing << QStringLiteral("%1 documents in the tree, not 9").arg(documents);
    if (renamed != kRenamed)
        missing << QStringLiteral("the character is called \"%1\"").arg(renamed);
    if (noteFolder != QStringLiteral("Manuscript"))
        missing << QStringLiteral("the note is in \"%1\"").arg(noteFolder);
    if (colour != 3)
        missing << QStringLiteral("the wordsheet has colour %1").arg(colour);
    QStringList texts;
    for (CChildFrame* c : frame->TabHost()->Children())
        if (DocumentView* v = c->ActiveView(); v && v->IsModified())
            texts << v->AllText();
    for (const char* typed : kTyped)
        if (!texts.join(u'\n').contains(QString::fromUtf8(typed)))
            missing << QStringLiteral("not restored: ") + QString::fromUtf8(typed);
    shoot(frame, QStringLiteral("3-restored-tree.png"));
    if (CMultiTreeCtrl* tree = frame->Tree()) {
        for (int i = 0; i < 30; ++i)
            tree->Wheel(-120);   // the rest of the tree
        tree->update();
        shoot(frame, QStringLiteral("4-restored-tree-end.png"));
    }
    writer.ExitInstance();
    for (const QString& m : missing)
        std::fprintf(stderr, "%s\n", qPrintable(m));
    return missing.isEmpty() ? 0 : 1;
}

// The windows that tell of what is kept aside and of a project file that
// cannot be written: a start offering a copy kept aside earlier and one whose
// project is gone; then the project's folder is taken away under the program
// and the Word Board gets a word.
int aside(const QString& world)
{
    tw::Settings::setInt(QStringLiteral("Settings"), QStringLiteral("Migrated"), 1);
    QString text;
    {
        ProjectModel made;
        made.CreateProject(world + QStringLiteral("/Documents/Tamblewick/Projects"), QStringLiteral("Harbour.korrin"));
        text = made.CreateNewItem(made.GetTypeFolderId(2));
        made.Save();
    }
    {
        tw::recovery::RecoveryStore crashed;
        crashed.BeginSession(nullptr);
        tw::recovery::Copy copy;
        copy.kind = 2;
        copy.title = QStringLiteral("Chapter Three");
        copy.documentPath = text;
        copy.projectPath = projectPath(world);
        copy.savedAtMs = QDateTime::currentMSecsSinceEpoch() + 60000;
        copy.files = {{QStringLiteral(".txt"), "The ledger was gone.", {}}};
        crashed.WriteCopy(QStringLiteral("kept"), copy, nullptr);
        crashed.KeepAside(crashed.SessionFolder() + QStringLiteral("/kept.twrc"));
        copy.title = QStringLiteral("Old Prologue");
        copy.documentPath = world + QStringLiteral("/Gone/prologue.txt");
        copy.projectPath = world + QStringLiteral("/Gone/gone.korrin");
        crashed.WriteCopy(QStringLiteral("gone"), copy, nullptr);
        crashed.AbandonSession();
    }
    QTimer answer;
    answer.setInterval(100);
    int shots = 0;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* dlg = qobject_cast<CRecoveryDlg*>(modal)) {
            dlg->move(200, 150);
            shoot(dlg, QStringLiteral("5-offer-with-kept-aside.png"));
            dlg->findChild<QPushButton*>(QStringLiteral("DecideLater"))->click();
        } else {
            shoot(modal, QStringLiteral("%1-message.png").arg(6 + shots++));
            modal->close();
        }
    });
    answer.start();
    CQuorvelWriterApp writer;
    if (!writer.InitInstance({projectPath(world)}, true))
        return 4;
    CMainFrame* frame = frameOf(writer);
    waitFor([&] { return projectOpen(*frame); }, 60000);
    const QString folder = QFileInfo(projectPath(world)).absolutePath();
    QDir().rename(folder, folder + QStringLiteral(" (moved)"));
    frame->AddToWordBoard(QStringLiteral("lantern"));
    frame->Model().m_WordBoard.AddItem(QStringLiteral("ledger"), 0xFFFFFF, 0, 0, 0);
    frame->Keeper()->WriteNow();
    QTest::qWait(500);
    shoot(frame, QStringLiteral("8-project-file-failing.png"));
    QDir().rename(folder + QStringLiteral(" (moved)"), folder);
    writer.ExitInstance();
    return 0;
}

} // namespace

const char kSavedAfterRound[] = "These words were saved after the round.";

// The text the "saved" run added to its project (the last one in the tree).
QString textPath(const QString& world)
{
    ProjectModel disk;
    disk.Open(projectPath(world));
    QString path;
    for (int i = 0; i < disk.m_Items.GetSize(); ++i) {
        const ProjectItem* item = disk.m_Items.GetAt(i);
        int kind = 0;
        if (!item->isFolder && item->kind == 2)
            path = disk.GetItemPath(item->id, kind);
    }
    return path;
}

// A started program with its project and a new text open, typed into.
CQuorvelWriterView* startWithText(CQuorvelWriterApp& writer, const QString& world)
{
    {
        ProjectModel made;
        if (!made.CreateProject(world + QStringLiteral("/Documents/Tamblewick/Projects"), QStringLiteral("Harbour.korrin")) ||
            !made.Save())
            return nullptr;
    }
    if (!writer.InitInstance({projectPath(world)}, true))
        return nullptr;
    CMainFrame* frame = frameOf(writer);
    frame->resize(1280, 860);
    if (!waitFor([&] { return projectOpen(*frame); }, 60000))
        return nullptr;
    frame->TriggerCommand(ID_ADD_TEXT);
    CChildFrame* child = frame->TabHost()->ActiveChild();
    auto* text = child ? qobject_cast<CQuorvelWriterView*>(child->ViewWidget()) : nullptr;
    if (text)
        typeInto(text, kTyped[0]);
    return text;
}

int saved(const QString& world)
{
    tw::Settings::setInt(QStringLiteral("Settings"), QStringLiteral("RecoverySeconds"), 5);
    tw::Settings::setInt(QStringLiteral("Settings"), QStringLiteral("Migrated"), 1);
    QTimer guard;
    guard.setInterval(100);
    QObject::connect(&guard, &QTimer::timeout, [] { closeUnexpected([](QWidget*) { return false; }); });
    guard.start();
    CQuorvelWriterApp writer;
    CQuorvelWriterView* text = startWithText(writer, world);
    if (!text)
        return 4;
    if (!waitFor([&] { return copiesKept(world) >= 1; }, 30000))
        return 9;
    typeInto(text, kSavedAfterRound);
    QTest::keyClick(text->GetCtrl(), Qt::Key_S, Qt::ControlModifier);
    if (text->IsModified())
        return 10;
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        QTest::qWait(1000);   // until killed
}

int defaults(const QString& world)
{
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // The offer's and every message's default button, as Enter would
        // press it; the start dialog, when nothing is offered, is closed.
        if (qobject_cast<CRecoveryDlg*>(modal) || qobject_cast<QMessageBox*>(modal)) {
            for (QPushButton* b : modal->findChildren<QPushButton*>())
                if (b->isDefault()) {
                    b->click();
                    return;
                }
        }
        modal->close();
    });
    answer.start();
    CQuorvelWriterApp writer;
    if (!writer.InitInstance({}, true))
        return 4;
    QTest::qWait(500);
    // The writer ends the program as usual: whatever is open is saved.
    frameOf(writer)->close();
    QTest::qWait(200);
    std::string bytes;
    tw::readWholeFile(textPath(world), bytes);
    QStringList missing;
    for (const char* typed : {kTyped[0], kSavedAfterRound})
        if (bytes.find(typed) == std::string::npos)
            missing << QStringLiteral("not in the file: ") + QString::fromUtf8(typed);
    writer.ExitInstance();
    for (const QString& m : missing)
        std::fprintf(stderr, "%s\n", qPrintable(m));
    return missing.isEmpty() ? 0 : 1;
}

int limit(const QString& world)
{
    std::signal(SIGXFSZ, SIG_DFL);   // as a shell starts a program
    tw::Settings::setInt(QStringLiteral("Settings"), QStringLiteral("Migrated"), 1);
    QStringList said;
    tw::ui::Hooks hooks;
    hooks.messageBox = [&](const tw::ui::MessageBoxRequest& r) {
        said << r.text;
        return (r.type & 0x0F) == tw::ui::MB_OK ? int(tw::ui::IDOK) : int(tw::ui::IDCANCEL);
    };
    tw::ui::setHooks(hooks);
    CQuorvelWriterApp writer;
    CQuorvelWriterView* text = startWithText(writer, world);
    if (!text)
        return 4;
    rlimit small{rlim_t(64) << 10, rlim_t(64) << 10};
    setrlimit(RLIMIT_FSIZE, &small);
    text->InsertTextAtCaret(QString(200 << 10, QLatin1Char('w')));
    const bool written = text->SaveDocument();
    std::fprintf(stderr, "%s\n", qPrintable(said.join(u'\n')));
    if (written || said.isEmpty() || !text->IsModified())
        return 1;
    // Ends without a save at exit (which would fail the same way).
    std::_Exit(0);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brackenhyde"));
    QApplication::setApplicationName(QStringLiteral("Writer"));
    tw::ui::installWidgetDefaults();
    InstallThreadSafeMessageBoxes();
    if (argc < 3) {
        std::fprintf(stderr, "usage: recovery_kill_start work|start <world> [shots]\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString world = QString::fromLocal8Bit(argv[2]);
    if (argc > 3)
        g_shots = QString::fromLocal8Bit(argv[3]);
    if (mode == QStringLiteral("aside"))
        return aside(world);
    if (mode == QStringLiteral("saved"))
        return saved(world);
    if (mode == QStringLiteral("defaults"))
        return defaults(world);
    if (mode == QStringLiteral("limit"))
        return limit(world);
    return mode == QStringLiteral("work") ? work(world) : start(world);
}
