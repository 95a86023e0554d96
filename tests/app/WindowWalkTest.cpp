// One walk over every window the program opens, for every kind of document in
// a fresh project. The commands are read from the program itself, not from a
// list: every entry of the menu bar (with the active document's own menus),
// every button, tool button and tool button menu of the active document's
// window and of the panes, every entry of their context menus and every box of
// their item clouds and tag rows (those that work only on something picked
// once more with it picked); inside each window that opens, its own buttons,
// check and radio buttons, cloud boxes, small button strips and banners that
// answer a click again (one level deep, and the windows these open). For every window reached and
// every field in it that the writer can type in:
//   (a) a field that opens holding text the writer did not type gives way
//       whole to the first text: typed as the window gives the focus, typed
//       after a click in its middle, pasted after a click in its middle;
//   (b) text typed and then Escape, Cancel or the close box is asked about
//       before it goes, or it is kept (in a file once the project is saved,
//       or in the window when it opens again);
//   (c) a command that changes the document's text, at once or through the
//       window it opens (its default button pressed), is one undo step:
//       one Undo brings the document back, Redo brings the change again.
// The walk prints how many windows and fields it reached and every command it
// could not follow, with why.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "SheetRecord.h"
#include "ShellTestEnv.h"
#include "ai/AiView.h"
#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "controls/SmallControls.h"
#include "controls/TitleControls.h"
#include "dictionary_editor/WorkerWait.h"
#include "documents/PlannerData.h"
#include "documents/PlannerWnd.h"
#include "documents/TimelineView.h"
#include "editor/CQuorvelWriterView.h"
#include "itemviews/ItemCanvas.h"
#include "platform/CurlLoader.h"
#include "project/ProjectModel.h"
#include "sheets/GridData.h"
#include "sheets/GridView.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetKindView.h"

namespace {

struct KindCase {
    int kind;
    const char* name;
};
const KindCase kKinds[] = {
    {2, "manuscript"}, {7, "note"},          {17, "AI chat"},  {6, "character"}, {12, "place"},
    {16, "plot board"}, {3, "image board"}, {8, "timeline"}, {15, "wordsheet"},
};

// Commands the walk does not follow, and why. Nothing else is left out.
struct LeftOut {
    const char* label;
    const char* why;
};
const LeftOut kLeftOut[] = {
    {"menu: File > Exit", "ends the program; its questions before work goes are walked by the close paths test"},
};

// Commands that open their window only on something the writer picked (an
// item, cells): walked once more for their kind with it picked.
struct NeedsPicked {
    int kind;
    const char* command;   // how the command's label ends
    const char* picked;
};
const NeedsPicked kNeedsPicked[] = {
    {15, "Replace...", "cells of the wordsheet selected"},
    {8, "Smart Link", "an item of the timeline selected"},
};

// Faults of windows that another branch mends: the walk finds them, and they
// are expected here until that branch is merged. Each entry is text of the
// fault's line; an entry the walk no longer finds fails the walk, so that the
// list is emptied as the mends come in.
const char* const kUndoStepsMendedElsewhere[] = {
    "",   // none met: the undo steps of typing in a chat, a timeline item's caption and the AI pane's
          // direction are not commands of a window (the walk types in windows' fields only)
};

// Faults the walk found in windows that no issue has mended yet, each text of
// the fault's line. They are expected until they are mended; the walk
// names an entry it no longer finds, to be taken off with its mend (a few
// depend on what the walk typed before, so a missing one does not fail it).
const char* const kFoundByTheWalkNotYetMended[] = {
    "",   // none: every fault the walk has found is mended
};

// ---------------------------------------------------------------------------
// Finding a widget again: the chain of child indexes (windows left out) from
// a root, with the class names along it.

QList<QWidget*> childWidgets(const QWidget* parent)
{
    QList<QWidget*> kids;
    for (QObject* o : parent->children())
        if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow())
            kids << static_cast<QWidget*>(o);
    return kids;
}

QString labelOf(const QWidget* w);

struct Locator {
    QList<int> indexes;
    QStringList classes;
    // Found again by its class and label when controls made meanwhile moved
    // it (the ordinal among the root's controls of that class and label).
    QString label;
    int ordinal = -1;
};

QList<QWidget*> alike(QWidget* root, const QString& className, const QString& label)
{
    QList<QWidget*> found;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (!w->isWindow() && QString::fromLatin1(w->metaObject()->className()) == className && labelOf(w) == label)
            found << w;
    return found;
}

Locator locatorOf(const QWidget* root, const QWidget* w)
{
    Locator l;
    l.label = labelOf(w);
    l.ordinal = int(alike(const_cast<QWidget*>(root), QString::fromLatin1(w->metaObject()->className()), l.label)
                        .indexOf(const_cast<QWidget*>(w)));
    for (const QWidget* x = w; x && x != root; x = x->parentWidget()) {
        const QWidget* p = x->parentWidget();
        if (!p)
            return {};
        l.indexes.prepend(int(childWidgets(p).indexOf(const_cast<QWidget*>(x))));
        l.classes.prepend(QString::fromLatin1(x->metaObject()->className()));
    }
    return l;
}

QWidget* locate(QWidget* root, const Locator& l)
{
    QWidget* w = root;
    for (qsizetype i = 0; w && i < l.indexes.size(); ++i) {
        const QList<QWidget*> kids = childWidgets(w);
        const int at = l.indexes[i];
        if (at < 0 || at >= kids.size() || QString::fromLatin1(kids[at]->metaObject()->className()) != l.classes[i]) {
            w = nullptr;
            break;
        }
        w = kids[at];
    }
    if (w && (l.indexes.isEmpty() || labelOf(w) == l.label))
        return w;
    if (l.classes.isEmpty() || l.ordinal < 0)
        return nullptr;
    const QList<QWidget*> found = alike(root, l.classes.last(), l.label);
    return l.ordinal < found.size() ? found[l.ordinal] : nullptr;
}

bool shownIn(const QWidget* w, const QWidget* root)
{
    return w->isVisibleTo(const_cast<QWidget*>(root)) && w->isEnabled() && root->isVisible();
}

QString nameOf(const QWidget* w)
{
    const QString title = w->windowTitle();
    return QString::fromLatin1(w->metaObject()->className()) + (title.isEmpty() ? QString() : " \"" + title + "\"");
}

QString labelOf(const QWidget* w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        QString t = b->text();
        t.remove(QLatin1Char('&'));
        if (!t.isEmpty())
            return t;
        if (!b->toolTip().isEmpty())
            return b->toolTip();
    }
    if (!w->objectName().isEmpty())
        return w->objectName();
    return QString::fromLatin1(w->metaObject()->className());
}

QString menuText(const QAction* a)
{
    QString t = a->text().section(QLatin1Char('\t'), 0, 0);
    t.remove(QLatin1Char('&'));
    return t.trimmed();
}

// The texts a record holds (runs of letters in one or two bytes a
// character): what the writer wrote in a sheet or board, without the view's
// numbers (its zoom, its scroll, a lock) that the record keeps beside them.
std::string textsOfRecord(const std::string& bytes)
{
    std::string texts, narrow, wide;
    auto flush = [&](std::string& run, size_t least) {
        if (run.size() >= least)
            texts += run + "\n";
        run.clear();
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F)
            narrow += char(c);
        else
            flush(narrow, 3);
    }
    flush(narrow, 3);
    for (size_t odd = 0; odd < 2; ++odd) {
        for (size_t i = odd; i + 1 < bytes.size(); i += 2) {
            const unsigned char lo = static_cast<unsigned char>(bytes[i]), hi = static_cast<unsigned char>(bytes[i + 1]);
            if (hi == 0 && lo >= 0x20 && lo < 0x7F)
                wide += char(lo);
            else
                flush(wide, 2);
        }
        flush(wide, 2);
    }
    return texts;
}

// A field that only finds (its name says so) holds a query, not work of the
// writer's: dropping it loses nothing.
bool findsOnly(const QString& name)
{
    return name.contains("find", Qt::CaseInsensitive) || name.contains("search", Qt::CaseInsensitive) ||
           name.contains("filter", Qt::CaseInsensitive) || name.contains("replace", Qt::CaseInsensitive);
}

// The fields a writer types in.
bool isField(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        if (e->isReadOnly())
            return false;
        // Numbers in a spin box are not text; a combo box's field is a field.
        for (const QWidget* p = e->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<const QAbstractSpinBox*>(p))
                return false;
        return true;
    }
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QTextEdit*>(w))
        return !e->isReadOnly();
    return false;
}

QString fieldText(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->toPlainText();
    if (const auto* e = qobject_cast<const QTextEdit*>(w))
        return e->toPlainText();
    return {};
}

QWidget* clickTarget(QWidget* field)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
        return area->viewport();
    return field;
}

// Every text a window shows, to find a word typed in it before.
QStringList textsIn(QWidget* window)
{
    QStringList texts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (isField(w) || qobject_cast<QLineEdit*>(w))
            texts << fieldText(w);
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        if (auto* l = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < l->count(); ++i)
                texts << l->item(i)->text();
        if (auto* canvas = dynamic_cast<tw::ItemCanvas*>(w))
            for (const tw::CloudShape& s : canvas->Shapes())
                texts << s.text;
    }
    return texts;
}

// ---------------------------------------------------------------------------
// A step: something the writer does, from the main window or inside the
// window the steps before opened.

struct Step {
    enum Kind { MenuAction, Click, ButtonMenu, ContextAction, Box } kind = Click;
    QString label;
    QStringList menuPath;   // MenuAction, ButtonMenu, ContextAction: the entries' texts
    QString root;           // "frame", "document", "pane <name>" or "window"
    Locator where;          // the control
    int box = -1;           // Box: its index among the control's boxes
    QString boxText = {};
    // The main window's own: the same whatever document is active.
    bool shared = false;
};

struct Field {
    Locator where;
    QString name;
    QString told;   // its name as told to the writer (a screen reader's)
    QString text;   // as the window opened with it
    bool validated = false;
};

// What the walk types in a field that takes numbers only (in place of its
// marker text).
constexpr char kTypedNumber[] = "4271";

enum class Probe { Survey, GiveWay, CloseWay, Accept };
enum class Way { Keys, ClickThenKeys, ClickThenPaste, Escape, Cancel, CloseBox };

const char* wayName(Way w)
{
    switch (w) {
    case Way::Keys: return "typed where the window puts the focus";
    case Way::ClickThenKeys: return "typed after a click in its middle";
    case Way::ClickThenPaste: return "pasted after a click in its middle";
    case Way::Escape: return "Escape";
    case Way::Cancel: return "Cancel";
    case Way::CloseBox: return "the close box";
    }
    return "";
}

struct Plan {
    QList<Step> steps;
    Probe probe = Probe::Survey;
    int field = -1;
    Way way = Way::Keys;
    QString typed;
    bool listSteps = false;   // Survey: also list the window's own steps
};

struct Outcome {
    QStringList windows;            // opened along the way, in order
    QString target;                 // the window probed ("" when none opened)
    QList<Field> fields;            // Survey
    QList<Step> steps;              // Survey with listSteps
    QStringList texts;              // Survey: every text the window shows
    QString fault;                  // what a probe found wrong
    QString note;                   // why a step could not be followed
    QStringList questions;          // asked while the probe closed the window
    bool closedUnasked = false;     // CloseWay: the window went without a question
    bool probed = false;
    bool closedByStep = false;      // the window's control closed the window
};

class WindowWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No transfer leaves the machine: the network library is not there.
        tw::SetCurlLibraryForTests("/nonexistent/libcurl-for-the-walk.so");
        CUserDiffData::SetProgramFolderForTesting(twtest::programDir());
        saved = shell::services();
        shell::services().projectOpenCreate = [this](QWidget*, ShellProject&, QStringList&) {
            ++opened["the project start dialog (a service the test answers)"];
            return ProjectDialogResult{};
        };
        tw::ui::Hooks hooks;
        hooks.messageBox = [this](const tw::ui::MessageBoxRequest& r) { return Answer(r); };
        // A book to open where a text file is asked for: the windows that
        // fill fields from it (an assistant's names) are reached too.
        book = env.dir.write("Books/Jane Austen - Sea Story.txt",
                             "The sea was grey. Mara walked to the harbour. The boats were gone.\n");
        hooks.fileDialog = [this](const tw::ui::FileDialogRequest& r) {
            ++opened["file dialog \"" + r.caption + "\" (the desktop's own)"];
            if (r.kind == tw::ui::FileDialogRequest::Open && r.filter.contains("*.txt"))
                return QStringList{book};
            return QStringList();
        };
        hooks.colorDialog = [this](QWidget*, uint32_t&) {
            ++opened["colour dialog (the desktop's own)"];
            return false;
        };
        hooks.openExternal = [this](const QString& what) {
            ++opened["handed to the desktop: " + what.left(60)];
            return true;
        };
        hooks.process = [this](const tw::ui::ProcessRequest& r) {
            ++opened["outside program: " + r.program];
            return tw::ui::ProcessResult{};
        };
        hooks.beep = [](unsigned) {};
        hooks.showReason = [](QWidget*, const QString&) {};
        savedHooks = tw::ui::setHooks(hooks);

        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "walk.korrin"));
        for (const KindCase& k : kKinds) {
            documents[k.kind] = made.CreateNewItem(made.GetTypeFolderId(k.kind));
            ASSERT_FALSE(documents[k.kind].isEmpty()) << k.name;
        }
        ASSERT_TRUE(made.Save());
        project = made.m_FilePath;
        qApp->installEventFilter(&catcher);
        catcher.shown = [this](QWidget* w) {
            QMetaObject::invokeMethod(
                qApp, [this, p = QPointer<QWidget>(w)] { OnWindowShown(p); }, Qt::QueuedConnection);
        };
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&catcher);
        if (frame)
            frame->SaveAll();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tw::ui::setHooks(savedHooks);
        shell::services() = saved;
        CUserDiffData::SetProgramFolderForTesting({});
    }

    // ---- questions -------------------------------------------------------

    // Questions go unanswered in the writer's favour of nothing: a typed text
    // is let go, a removal is not done, a save is not made.
    int Answer(const tw::ui::MessageBoxRequest& r)
    {
        if (!r.background)
            questions << r.text;
        const unsigned buttons = r.type & 0x0F;
        for (int i = 0; i < r.buttonTexts.size(); ++i) {
            const QString b = r.buttonTexts[i];
            if (b.contains("without", Qt::CaseInsensitive) || b.startsWith("Discard") || b.startsWith("Let it go")) {
                if (buttons == tw::ui::MB_YESNOCANCEL || buttons == tw::ui::MB_YESNO)
                    return i == 0 ? tw::ui::IDYES : (i == 1 ? tw::ui::IDNO : tw::ui::IDCANCEL);
                if (buttons == tw::ui::MB_OKCANCEL)
                    return i == 0 ? tw::ui::IDOK : tw::ui::IDCANCEL;
            }
        }
        switch (buttons) {
        case tw::ui::MB_YESNO:
        case tw::ui::MB_YESNOCANCEL: return tw::ui::IDNO;
        case tw::ui::MB_OKCANCEL: return tw::ui::IDCANCEL;
        case tw::ui::MB_RETRYCANCEL: return tw::ui::IDCANCEL;
        case tw::ui::MB_ABORTRETRYIGNORE: return tw::ui::IDABORT;
        default: return tw::ui::IDOK;
        }
    }

    // ---- the program -----------------------------------------------------

    void Start()
    {
        app = std::make_unique<CQuorvelWriterApp>();
        ASSERT_TRUE(app->InitInstance({project}, false));
        frame = app->MainFrame();
        frame->resize(1280, 860);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        Idle();
        ASSERT_EQ(frame->m_Project.filePath, project);
        // Every pane shown, with what it holds made.
        for (QDockWidget* d : frame->findChildren<QDockWidget*>()) {
            if (auto* lazy = qobject_cast<CLazyPane*>(d))
                lazy->Contents();
            panesShown[d->windowTitle()] = true;
        }
        Idle();
    }
    void Idle()
    {
        waitUntil([&] { return !frame->IsWorkerBusy() && !frame->IsProjectOpening(); });
        QCoreApplication::processEvents();
    }
    CChildFrame* Child() const { return frame->TabHost()->ActiveChild(); }
    DocumentView* View() const { return Child() ? Child()->ActiveView() : nullptr; }

    // The document of the kind open and active, nothing else open.
    bool Restore(int kind)
    {
        CloseStrayWindows();
        for (QDockWidget* d : frame->findChildren<QDockWidget*>())
            if (panesShown.value(d->windowTitle()) && d->isHidden())
                d->show();
        if (!frame->isVisible())
            frame->show();
        const QString path = documents[kind];
        for (CChildFrame* c : frame->TabHost()->Children())
            if (!c->Document() || c->Document()->Path() != path)
                frame->TabHost()->CloseChild(c);
        if (!frame->FindOpenDocument(path)) {
            if (!app->OpenProjectDocument(path, kind)) {
                // The walk itself took the document away (a command moved it
                // to the bin): a new one of the kind stands in.
                const QString made = frame->Model().CreateNewItem(frame->Model().GetTypeFolderId(kind));
                if (made.isEmpty() || !app->OpenProjectDocument(made, kind))
                    return false;
                documents[kind] = made;
            }
        }
        if (CChildFrame* c = frame->FindOpenDocument(documents[kind]))
            frame->TabHost()->Activate(c);
        Idle();
        if (picking)
            Pick();
        return View() != nullptr;
    }

    // Picks what the commands of kNeedsPicked work on: the wordsheet's first
    // cells, the timeline's first item (one made when it has none).
    void Pick()
    {
        if (auto* sheet = dynamic_cast<CGridView*>(View())) {
            if (CGridWnd* grid = sheet->Grid()) {
                CGridData& data = grid->Model();
                data.m_rcSelection = {1, 1, 3, 3};
                data.m_bSelection = 1;
                grid->update();
            }
        } else if (auto* timeline = dynamic_cast<CTimelineView*>(View())) {
            if (CCalendarPlaner* planner = timeline->PlannerWnd()) {
                if (planner->Data().GetCount() == 0)
                    planner->Data().AddItem(0xC8DCDC, 1, 3, 0, 0);
                planner->Canvas().m_nSelected = 0;
                emit planner->changed();   // the view enables what works on the selected item
                planner->update();
            }
        }
        Idle();
    }
    bool picking = false;

    void CloseStrayWindows()
    {
        for (int round = 0; round < 5; ++round) {
            bool any = false;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w == frame || !w->isVisible() || qobject_cast<QMenu*>(w) || qobject_cast<QDockWidget*>(w))
                    continue;
                if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
                    continue;
                any = true;
                CloseWindow(w);
            }
            if (!any)
                break;
            QCoreApplication::processEvents();
        }
    }

    static void CloseWindow(QWidget* w)
    {
        QPointer<QWidget> p(w);
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
        if (p && p->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(p.data()))
                d->done(QDialog::Rejected);
            else
                p->hide();
        }
    }

    // What the writer has made in the open document.
    std::string Content() const
    {
        DocumentView* v = View();
        if (!v)
            return {};
        if (auto* chat = dynamic_cast<tw::CAiView*>(v))
            return (chat->m_Transcript.GetMarkedText() + QStringLiteral("\n--- typed ---\n") +
                    chat->m_Input.GetMarkedText()).toStdString();
        if (auto* sheet = dynamic_cast<CSheetKindView*>(v))
            return textsOfRecord(SheetRecordOf(sheet));
        return v->AllText().toStdString();
    }

    // ---- the steps -------------------------------------------------------

    QWidget* RootOf(const QString& root, QWidget* window) const
    {
        if (root == "window")
            return window;
        if (root == "frame")
            return frame;
        if (root == "document")
            return Child();
        if (root.startsWith("pane "))
            return PaneShown(root.mid(5));
        if (root.startsWith("toolbar "))
            return frame->findChild<QToolBar*>(root.mid(8), Qt::FindDirectChildrenOnly);
        return nullptr;
    }

    // A pane in front (a pane tabbed behind another is brought forward).
    QWidget* PaneShown(const QString& title) const
    {
        for (QDockWidget* d : frame->findChildren<QDockWidget*>())
            if (d->windowTitle() == title) {
                if (d->isHidden())
                    d->show();
                d->raise();
                QCoreApplication::processEvents();
                return d->widget();
            }
        return nullptr;
    }

    static QAction* FindInMenu(QMenu* menu, const QStringList& path, int from)
    {
        if (!menu || from >= path.size())
            return nullptr;
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || menuText(a) != path[from])
                continue;
            if (from + 1 == path.size())
                return a;
            return FindInMenu(a->menu(), path, from + 1);
        }
        return nullptr;
    }

    // Runs a step; false when its control is not there (or not enabled).
    bool RunStep(const Step& s, QWidget* window)
    {
        if (s.kind == Step::MenuAction) {
            frame->UpdateCommandUI();
            QMenuBar* bar = frame->menuBar();
            for (QAction* top : bar->actions()) {
                if (!top->menu() || menuText(top) != s.menuPath.value(0))
                    continue;
                QAction* a = FindInMenu(top->menu(), s.menuPath, 1);
                if (!a || !a->isEnabled())
                    continue;
                a->trigger();
                return true;
            }
            return false;
        }
        QWidget* root = RootOf(s.root, window);
        QWidget* w = root ? locate(root, s.where) : nullptr;
        // A tool bar too narrow for all its buttons offers the rest in its
        // extension menu: the button's action is chosen there.
        if (auto* tool = qobject_cast<QToolButton*>(w); tool && s.kind == Step::Click && tool->defaultAction() &&
                                                        qobject_cast<QToolBar*>(tool->parentWidget()) &&
                                                        !tool->isVisibleTo(root) && root->isVisible()) {
            if (!tool->defaultAction()->isEnabled())
                return false;
            tool->defaultAction()->trigger();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            return true;
        }
        if (!w || !shownIn(w, root))
            return false;
        switch (s.kind) {
        case Step::Click: {
            if (auto* banner = qobject_cast<tw::CTitleWnd*>(w)) {
                QTest::mouseClick(banner, Qt::LeftButton, {}, banner->rect().center());
                break;
            }
            auto* b = qobject_cast<QAbstractButton*>(w);
            if (!b)
                return false;
            b->click();
            break;
        }
        case Step::ButtonMenu: {
            auto* b = qobject_cast<QToolButton*>(w);
            QAction* a = b ? FindInMenu(b->menu(), s.menuPath, 0) : nullptr;
            if (!a || !a->isEnabled())
                return false;
            a->trigger();
            break;
        }
        case Step::ContextAction: {
            menuPath = s.menuPath;
            menuFound = false;
            SendContextMenu(w);
            const bool found = menuFound;
            menuPath.clear();
            if (!found)
                return false;
            break;
        }
        case Step::Box: {
            if (auto* strip = qobject_cast<tw::CMiniButtons*>(w)) {
                if (s.box < 0 || size_t(s.box) >= strip->m_commandIds.size() || !strip->m_bShown)
                    return false;
                const tw::WRect r = strip->cell(s.box);
                QTest::mouseClick(w, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
                break;
            }
            auto* canvas = dynamic_cast<tw::ItemCanvas*>(w);
            if (!canvas)
                return false;
            w->repaint();
            const std::vector<QRect> boxes = BoxesOf(canvas);
            // The box of that text (items added meanwhile move the others).
            const QStringList texts = BoxTextsOf(canvas);
            qsizetype at = texts.indexOf(s.boxText);
            if (at < 0 || texts.count(s.boxText) > 1)
                at = s.box;
            if (at < 0 || size_t(at) >= boxes.size())
                return false;
            QTest::mouseClick(w, Qt::LeftButton, {}, boxes[size_t(at)].center());
            break;
        }
        case Step::MenuAction: break;
        }
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();   // the controls' notifications are posted
        return true;
    }

    static std::vector<QRect> BoxesOf(const tw::ItemCanvas* canvas)
    {
        std::vector<QRect> boxes;
        for (const tw::CloudShape& s : canvas->Shapes())
            if ((s.kind == tw::CloudShape::Box || s.kind == tw::CloudShape::Picture) && s.rect.right > s.rect.left)
                boxes.push_back(QRect(QPoint(s.rect.left, s.rect.top), QPoint(s.rect.right - 1, s.rect.bottom - 1)));
        return boxes;
    }
    static QStringList BoxTextsOf(const tw::ItemCanvas* canvas)
    {
        QStringList texts;
        for (const tw::CloudShape& s : canvas->Shapes())
            if ((s.kind == tw::CloudShape::Box || s.kind == tw::CloudShape::Picture) && s.rect.right > s.rect.left)
                texts << s.text;
        return texts;
    }

    void SendContextMenu(QWidget* w)
    {
        const QPoint at(w->width() / 2, w->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QCoreApplication::sendEvent(w, &e);
        QCoreApplication::processEvents();
    }

    // A context menu shows: its entries are read, or the entry the step
    // names is chosen (as a click on it: the menu's caller gets it).
    void OnMenuShown(QMenu* menu)
    {
        if (!menuPath.isEmpty()) {
            QMenu* m = menu;
            for (qsizetype i = 0; m && i < menuPath.size(); ++i) {
                QAction* found = nullptr;
                emit m->aboutToShow();
                for (QAction* a : m->actions())
                    if (!a->isSeparator() && a->isEnabled() && menuText(a) == menuPath[i])
                        found = a;
                if (!found)
                    break;
                if (i + 1 == menuPath.size()) {
                    menuFound = true;
                    menuPath.clear();
                    if (m == menu)
                        menu->setActiveAction(found);
                    QPointer<QAction> chosen(found);
                    QMetaObject::invokeMethod(
                        menu,
                        [menu, chosen, top = m == menu] {
                            if (!chosen)
                                return;
                            if (top) {
                                QTest::keyClick(menu, Qt::Key_Return);
                            } else {
                                menu->hide();
                                chosen->trigger();
                            }
                        },
                        Qt::QueuedConnection);
                    return;
                }
                m = found->menu();
            }
            menuPath.clear();
        }
        if (readingMenu) {
            ReadMenu(menu, {}, *readingMenu);
            readingMenu = nullptr;
        }
        QMetaObject::invokeMethod(menu, [menu] { menu->hide(); }, Qt::QueuedConnection);
    }

    static void ReadMenu(QMenu* menu, const QStringList& above, QList<QStringList>& into)
    {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || menuText(a).isEmpty())
                continue;
            const QStringList path = above + QStringList{menuText(a)};
            if (a->menu())
                ReadMenu(a->menu(), path, into);
            else
                into << path;
        }
    }

    // The steps a root offers: its buttons, tool button menus, context menus
    // and cloud boxes.
    QList<Step> StepsIn(QWidget* root, const QString& rootName, std::set<const QAction*>& known)
    {
        QList<Step> steps;
        std::set<QStringList> menusSeen;
        const bool isWindow = rootName == "window";
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!shownIn(w, root))
                continue;
            bool inOtherWindow = false;
            for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
                inOtherWindow = inOtherWindow || p->isWindow() || qobject_cast<QTabBar*>(p);
            if (inOtherWindow || w->isWindow() || qobject_cast<QTabBar*>(w))
                continue;
            const Locator where = locatorOf(root, w);
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                if (QString::fromLatin1(w->metaObject()->className()).startsWith("QToolBarExtension") ||
                    QString::fromLatin1(w->metaObject()->className()).startsWith("QDockWidget"))
                    continue;
                auto* tool = qobject_cast<QToolButton*>(b);
                if (tool && tool->defaultAction() && known.count(tool->defaultAction()))
                    continue;
                if (tool && tool->defaultAction())
                    known.insert(tool->defaultAction());
                if (isWindow && IsClosingButton(b))
                    continue;
                if (tool && tool->menu()) {
                    QList<QStringList> entries;
                    ReadMenu(tool->menu(), {}, entries);
                    for (const QStringList& e : entries)
                        steps << Step{Step::ButtonMenu, labelOf(b) + " > " + e.join(" > "), e, rootName, where};
                    if (tool->popupMode() == QToolButton::InstantPopup)
                        continue;
                }
                steps << Step{Step::Click, labelOf(b), {}, rootName, where};
                continue;
            }
            if (auto* strip = qobject_cast<tw::CMiniButtons*>(w); strip && strip->m_bShown && strip->m_bEnabled) {
                // A strip of small buttons: each that is not a separator.
                for (size_t i = 0; i < strip->m_commandIds.size(); ++i)
                    if (strip->m_kinds[i] != 2 && strip->m_states[i] < 10)
                        steps << Step{Step::Box, labelOf(w) + " button \"" + strip->m_tips[i] + "\"", {}, rootName, where,
                                      int(i), strip->m_tips[i]};
                continue;
            }
            if (auto* banner = qobject_cast<tw::CTitleWnd*>(w); banner && banner->notificationCode != 0) {
                // A banner that answers a click (it opens the window that edits it).
                steps << Step{Step::Click, labelOf(w), {}, rootName, where};
                continue;
            }
            if (auto* canvas = dynamic_cast<tw::ItemCanvas*>(w)) {
                w->repaint();
                const QStringList texts = BoxTextsOf(canvas);
                for (int i = 0; i < texts.size(); ++i) {
                    Step s{Step::Box, labelOf(w) + " box \"" + texts[i] + "\"", {}, rootName, where, i, texts[i]};
                    steps << s;
                }
            }
            if (isField(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                qobject_cast<QScrollBar*>(w) || qobject_cast<QLabel*>(w) || w->contextMenuPolicy() == Qt::NoContextMenu ||
                w->contextMenuPolicy() == Qt::PreventContextMenu)
                continue;
            QList<QStringList> entries;
            readingMenu = &entries;
            SendContextMenu(w);
            readingMenu = nullptr;
            if (entries.isEmpty())
                continue;
            QStringList signature;
            for (const QStringList& e : entries)
                signature << e.join(" > ");
            if (!menusSeen.insert(signature).second)
                continue;
            for (const QStringList& e : entries)
                steps << Step{Step::ContextAction, "context menu of " + labelOf(w) + " > " + e.join(" > "), e, rootName,
                              where};
        }
        return steps;
    }

    static bool IsClosingButton(QAbstractButton* b)
    {
        if (auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget())) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(b);
            if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole ||
                role == QDialogButtonBox::YesRole || role == QDialogButtonBox::NoRole)
                return true;
        }
        QString t = b->text();
        t.remove(QLatin1Char('&'));
        return t == "OK" || t == "Cancel" || t == "Close";
    }

    static QList<Field> FieldsIn(QWidget* window)
    {
        QList<Field> fields;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!isField(w) || !shownIn(w, window))
                continue;
            bool inOtherWindow = false;
            for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
                inOtherWindow = inOtherWindow || p->isWindow();
            if (inOtherWindow)
                continue;
            const auto* line = qobject_cast<QLineEdit*>(w);
            QString name = w->objectName();
            if (name.isEmpty()) {
                // The label before it names it.
                name = QString::fromLatin1(w->metaObject()->className());
                if (auto* owner = qobject_cast<QComboBox*>(w->parentWidget()))
                    name = "combo " + owner->objectName();
            }
            fields << Field{locatorOf(window, w), name, w->accessibleName(), fieldText(w),
                            line && (line->validator() || !line->inputMask().isEmpty())};
        }
        return fields;
    }

    // ---- running a plan --------------------------------------------------

    Outcome Run(const Plan& p)
    {
        plan = &p;
        outcome = Outcome{};
        depth = 0;
        stepsRun = 1;
        questions.clear();
        if (!RunStep(p.steps[0], nullptr))
            outcome.note = p.steps[0].kind == Step::ContextAction
                               ? "its context menu did not offer it when its turn came"
                               : "not there or not enabled when its turn came";
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // A chat's request (which fails: there is no network library) ends
        // before the document is looked at.
        if (auto* chat = dynamic_cast<tw::CAiView*>(View()))
            waitUntil([chat] { return !chat->IsBusy(); });
        plan = nullptr;
        Outcome done = outcome;
        if (done.note.isEmpty() && !done.probed && !done.closedByStep && p.steps.size() > 1)
            done.note = "no window opened at step " + QString::number(p.steps.size() - 1);
        return done;
    }

    void OnWindowShown(QPointer<QWidget> w)
    {
        if (!w || !w->isVisible())
            return;
        if (!plan) {
            ++opened["opened by itself: " + nameOf(w)];
            CloseWindow(w);
            return;
        }
        // The toolkit's own windows (printing, page setup, a list to choose
        // from) are not the program's: met, not walked.
        const QString className = QString::fromLatin1(w->metaObject()->className());
        if (className.size() > 1 && className[0] == QLatin1Char('Q') && className[1].isUpper()) {
            ++opened["the toolkit's own window: " + nameOf(w)];
            CloseWindow(w);
            return;
        }
        // The wait for the language data a command may show while the worker
        // still loads is no step's window: it goes by itself once the load is
        // done, and the step's own window comes after it.
        if (w->windowTitle() == dicted::EditorOpeningWaitTexts().caption) {
            ++opened["the wait for the language data (passed over)"];
            return;
        }
        // The step that comes in this window: the next one not run yet. A
        // window that closes at its step and opens another in its place
        // (Create in a chooser) hands the next step to that one.
        ++depth;
        const int d = stepsRun;
        outcome.windows << nameOf(w);
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        if (d < plan->steps.size()) {
            ++stepsRun;
            if (!RunStep(plan->steps[d], w))
                outcome.note = "the window's control \"" + plan->steps[d].label + "\" was not there";
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        }
        if (w && !w->isVisible() && !outcome.probed && outcome.note.isEmpty())
            outcome.closedByStep = true;
        if (w && w->isVisible() && !outcome.probed && outcome.note.isEmpty() && d >= plan->steps.size() - 1) {
            outcome.probed = true;
            outcome.target = nameOf(w);
            ProbeWindow(w);
        }
        if (w && w->isVisible())
            CloseWindow(w);
        --depth;
    }

    static QString Typed(const Field& f, const QString& marker)
    {
        return f.validated ? QString::fromLatin1(kTypedNumber) : marker;
    }

    void ProbeWindow(QWidget* w)
    {
        switch (plan->probe) {
        case Probe::Survey:
            outcome.fields = FieldsIn(w);
            outcome.texts = textsIn(w);
            if (plan->listSteps) {
                std::set<const QAction*> none;
                outcome.steps = StepsIn(w, "window", none);
            }
            break;
        case Probe::GiveWay: {
            const QList<Field> fields = FieldsIn(w);
            if (plan->field >= fields.size()) {
                outcome.note = "the field was not there";
                return;
            }
            const Field& f = fields[plan->field];
            QWidget* field = locate(w, f.where);
            if (!field)
                return;
            const QString typed = Typed(f, plan->typed);
            switch (plan->way) {
            case Way::Keys:
                if (!field->hasFocus())
                    field->setFocus(Qt::TabFocusReason);
                QCoreApplication::processEvents();
                QTest::keyClicks(field, typed);
                break;
            case Way::ClickThenKeys:
            case Way::ClickThenPaste: {
                QWidget* target = clickTarget(field);
                QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
                QCoreApplication::processEvents();
                if (plan->way == Way::ClickThenKeys) {
                    QTest::keyClicks(field, typed);
                } else {
                    QApplication::clipboard()->setText(typed);
                    QTest::keySequence(field, QKeySequence::Paste);
                }
                break;
            }
            default: break;
            }
            QCoreApplication::processEvents();
            const QString now = fieldText(field);
            if (now != typed)
                outcome.fault = QStringLiteral("\"%1\" %2 gives \"%3\"").arg(f.text, typed, now);
            break;
        }
        case Probe::CloseWay: {
            const QList<Field> fields = FieldsIn(w);
            if (plan->field >= fields.size()) {
                outcome.note = "the field was not there";
                return;
            }
            const Field& f = fields[plan->field];
            QWidget* field = locate(w, f.where);
            if (!field)
                return;
            field->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            QTest::keyClicks(field, Typed(f, plan->typed));
            QCoreApplication::processEvents();
            QPointer<QWidget> alive(w);
            questions.clear();
            switch (plan->way) {
            case Way::Escape: QTest::keyClick(field, Qt::Key_Escape); break;
            case Way::CloseBox: w->close(); break;
            case Way::Cancel: {
                QAbstractButton* cancel = nullptr;
                for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                    if (shownIn(b, w) && IsClosingButton(b) && !b->text().remove('&').startsWith("OK"))
                        if (!cancel || b->text().remove('&') == "Cancel")
                            cancel = b;
                if (!cancel) {
                    outcome.note = "no Cancel or Close button";
                    return;
                }
                cancel->click();
                break;
            }
            default: break;
            }
            QCoreApplication::processEvents();
            outcome.questions = questions;
            outcome.closedUnasked = questions.isEmpty() && (!alive || !alive->isVisible());
            break;
        }
        case Probe::Accept: {
            QPushButton* ok = nullptr;
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (shownIn(b, w) && b->isDefault())
                    ok = b;
            if (auto* box = w->findChild<QDialogButtonBox*>())
                if (QPushButton* b = box->button(QDialogButtonBox::Ok); b && shownIn(b, w))
                    ok = b;
            if (ok)
                ok->click();
            else if (auto* d = qobject_cast<QDialog*>(w))
                d->accept();
            QCoreApplication::processEvents();
            break;
        }
        }
    }

    // ---- the checks ------------------------------------------------------

    // Whether the marker is anywhere in the project's or the settings' files
    // once everything is saved.
    bool InFiles(const QString& marker)
    {
        frame->SaveAll();
        const QByteArray utf8 = marker.toUtf8();
        const QByteArray utf16(reinterpret_cast<const char*>(marker.utf16()), marker.size() * 2);
        QDirIterator it(env.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.size() > (64 << 20) || !f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            if (bytes.contains(utf8) || bytes.contains(utf16))
                return true;
        }
        return false;
    }

    // The document as a command found it.
    struct Snapshot {
        QPointer<QWidget> view;
        QString path;
        std::string content;
    };
    Snapshot Take() const
    {
        DocumentView* v = View();
        return {dynamic_cast<QWidget*>(v), v ? v->DocumentPath() : QString(), Content()};
    }

    // The check of a command's change: one Undo brings the document back. A
    // command that closed the document's window changed nothing in it.
    QString UndoCheck(const Snapshot& was)
    {
        if (!was.view || dynamic_cast<QWidget*>(View()) != was.view.data() || View()->DocumentPath() != was.path)
            return {};
        const std::string& before = was.content;
        const std::string after = Content();
        if (after == before)
            return {};
        DocumentView* v = View();
        if (!v->CanRunEditCommand(DocumentView::EditCommand::Undo))
            return "changed the document and left no undo step";
        v->RunEditCommand(DocumentView::EditCommand::Undo);
        QCoreApplication::processEvents();
        if (Content() != before)
            return "changed the document in more than one undo step (one Undo does not bring it back)";
        if (!v->RunEditCommand(DocumentView::EditCommand::Redo) || Content() != after) {
            QCoreApplication::processEvents();
            if (Content() != after)
                return "Redo does not bring the change again";
        }
        return {};
    }

    void Fault(const QString& where, const QString& what)
    {
        faults << where + ": " + what;
    }

    void Walk(int kind, const QList<Step>& path, int level);

    ShellTestEnv env;
    shell::Services saved;
    tw::ui::Hooks savedHooks;
    std::unique_ptr<CQuorvelWriterApp> app;
    CMainFrame* frame = nullptr;
    QString project;
    QString book;
    std::map<int, QString> documents;
    QMap<QString, bool> panesShown;

    // Windows as they show.
    class Catcher : public QObject {
    public:
        std::function<void(QWidget*)> shown;
        std::function<void(QMenu*)> menu;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Show || !o->isWidgetType())
                return false;
            auto* w = static_cast<QWidget*>(o);
            if (!w->isWindow())
                return false;
            if (auto* m = qobject_cast<QMenu*>(w)) {
                if (menu)
                    menu(m);
                return false;
            }
            const Qt::WindowType type = w->windowType();
            if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || qobject_cast<QDockWidget*>(w) ||
                qobject_cast<CMainFrame*>(w) || w->inherits("QComboBoxPrivateContainer") || w->inherits("QTipLabel"))
                return false;
            if (shown)
                shown(w);
            return false;
        }
    } catcher;

    const Plan* plan = nullptr;
    Outcome outcome;
    int depth = 0;      // windows open inside each other
    int stepsRun = 0;   // steps of the plan run so far
    QStringList questions;
    QStringList menuPath;
    bool menuFound = false;
    QList<QStringList>* readingMenu = nullptr;

    // What the walk met.
    std::set<QString> windowsSeen;         // windows whose own steps were walked
    std::set<QString> fieldsProbed;        // window + field + the text it opened with
    std::set<QString> stepsWalked;         // kind-independent steps walked once
    std::map<QString, int> opened;         // what opened that is not a window of the program
    QStringList windowsReached;
    int fieldsReached = 0;
    QStringList unreachable;
    void NotFollowed(const QString& what)
    {
        if (!unreachable.contains(what))
            unreachable << what;
    }
    QStringList faults;
    // What the writer has typed or named before the walk: a field that opens
    // with it holds the writer's own words.
    QStringList writersWords;
    int markers = 0;
};

QString pathLabel(const QList<Step>& path)
{
    QStringList parts;
    for (const Step& s : path)
        parts << (s.kind == Step::MenuAction ? "menu: " + s.menuPath.join(" > ") : s.root + ": " + s.label);
    return parts.join(" | ");
}

void WindowWalkTest::Walk(int kind, const QList<Step>& path, int level)
{
    const QString label = pathLabel(path);
    for (const LeftOut& l : kLeftOut)
        if (label == QLatin1String(l.label)) {
            NotFollowed(label + " - " + QLatin1String(l.why));
            return;
        }
    if (!Restore(kind)) {
        NotFollowed(label + " - the document could not be opened again");
        return;
    }
    const Snapshot before = Take();
    Plan survey;
    survey.steps = path;
    survey.listSteps = path.size() < 3;
    const Outcome seen = Run(survey);
    if (!seen.note.isEmpty()) {
        NotFollowed(label + " - " + seen.note);
        return;
    }
    if (path.size() == 1) {
        // (c): the command's own change, with its window closed unanswered.
        if (const QString undo = UndoCheck(before); !undo.isEmpty())
            Fault(label, undo);
    }
    if (seen.target.isEmpty())
        return;
    const QString window = seen.target;
    if (!windowsReached.contains(window))
        windowsReached << window;

    // (a) and (b) for every field, once for each text it opens with.
    for (int i = 0; i < seen.fields.size(); ++i) {
        const Field& f = seen.fields[i];
        const QString key = window + " / " + f.name + " / " + f.text;
        if (!fieldsProbed.insert(key).second)
            continue;
        ++fieldsReached;
        const QString where = label + " [" + window + ", field " + f.name + "]";
        // What the walk typed or pasted before is the writer's text too.
        bool writers = f.text.contains("Zq") || f.text.contains(QLatin1String(kTypedNumber));
        for (const QString& w : writersWords)
            writers = writers || w.contains(f.text.trimmed(), Qt::CaseInsensitive);
        if (!f.text.trimmed().isEmpty() && !writers) {
            for (Way way : {Way::Keys, Way::ClickThenKeys, Way::ClickThenPaste}) {
                Restore(kind);
                Plan p;
                p.steps = path;
                p.probe = Probe::GiveWay;
                p.field = i;
                p.way = way;
                p.typed = QStringLiteral("Zq%1").arg(++markers);
                const Outcome o = Run(p);
                if (!o.fault.isEmpty())
                    Fault(where, QStringLiteral("(a) %1: %2").arg(wayName(way), o.fault));
            }
        }
        for (Way way : {Way::Escape, Way::Cancel, Way::CloseBox}) {
            if (findsOnly(f.name) || findsOnly(f.told) || findsOnly(window))
                break;
            Restore(kind);
            Plan p;
            p.steps = path;
            p.probe = Probe::CloseWay;
            p.field = i;
            p.way = way;
            p.typed = QStringLiteral("Zq%1x").arg(++markers);
            const Outcome o = Run(p);
            if (!o.note.isEmpty() || !o.closedUnasked)
                continue;
            if (InFiles(p.typed))
                continue;
            // Not in a file: the window may keep it and show it again.
            Restore(kind);
            Plan again;
            again.steps = path;
            const Outcome reopened = Run(again);
            if (reopened.texts.join('\n').contains(p.typed))
                continue;
            Fault(where, QStringLiteral("(b) text typed and then %1 went without a question").arg(wayName(way)));
        }
    }

    // (c): the window's default button pressed.
    if (path.size() == 1) {
        Restore(kind);
        const Snapshot was = Take();
        Plan accept;
        accept.steps = path;
        accept.probe = Probe::Accept;
        Run(accept);
        if (const QString undo = UndoCheck(was); !undo.isEmpty())
            Fault(label + " [" + window + ", its default button]", undo);
    }

    // The window's own controls, once for each window.
    if (path.size() < 3 && windowsSeen.insert(window).second)
        for (const Step& s : seen.steps)
            Walk(kind, path + QList<Step>{s}, level + 1);
}

TEST_F(WindowWalkTest, EveryWindowGivesWayAsksBeforeTypedTextGoesAndUndoesInOneStep)
{
    // The writer named the project and wrote a line in it.
    writersWords << QStringLiteral("Anna walked home in the rain. She smiled.") << QStringLiteral("walk");
    Start();
    ASSERT_TRUE(frame);
    catcher.menu = [this](QMenu* m) { OnMenuShown(m); };
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(Restore(k.kind)) << k.name;
        // Something of the writer's in the document, for the commands to work on.
        if (auto* text = dynamic_cast<CQuorvelWriterView*>(View()))
            text->InsertTextAtCaret(writersWords.value(0));
        // The commands as the main window offers them with this document active.
        QList<Step> commands;
        std::set<const QAction*> known;
        std::function<void(QMenu*, QStringList)> readBar = [&](QMenu* menu, QStringList above) {
            emit menu->aboutToShow();
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible() || menuText(a).isEmpty())
                    continue;
                known.insert(a);
                if (a->menu()) {
                    readBar(a->menu(), above + QStringList{menuText(a)});
                } else if (a->isEnabled()) {
                    Step s{Step::MenuAction, (above + QStringList{menuText(a)}).join(" > "),
                           above + QStringList{menuText(a)}, "frame", {}};
                    s.shared = a->parent() == frame;
                    commands << s;
                }
            }
        };
        frame->UpdateCommandUI();
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                readBar(top->menu(), {menuText(top)});
        for (QToolBar* bar : frame->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            for (Step s : StepsIn(bar, "toolbar " + bar->objectName(), known)) {
                s.shared = true;
                commands << s;
            }
        commands << StepsIn(Child(), "document", known);
        for (QDockWidget* d : frame->findChildren<QDockWidget*>())
            if (QWidget* pane = PaneShown(d->windowTitle()))
                for (Step s : StepsIn(pane, "pane " + d->windowTitle(), known)) {
                    s.shared = true;
                    commands << s;
                }
        for (const Step& s : commands) {
            // The main window's own commands open the same windows whatever
            // the document: walked once, with the first kind; their change to
            // the document is checked for every kind.
            const QString label = pathLabel({s});
            if (s.shared && !stepsWalked.insert(label).second) {
                if (!Restore(k.kind))
                    continue;
                const Snapshot before = Take();
                Plan p;
                p.steps = {s};
                Run(p);
                if (const QString undo = UndoCheck(before); !undo.isEmpty())
                    Fault(label + " (" + k.name + ")", undo);
                continue;
            }
            Walk(k.kind, {s}, 0);
        }
        for (const NeedsPicked& n : kNeedsPicked) {
            if (n.kind != k.kind)
                continue;
            // The commands again, as they are offered with it picked.
            picking = true;
            if (!Restore(k.kind))
                continue;
            // The menus as they are now: a command enabled only on what is picked.
            std::set<const QAction*> none;
            QList<Step> offered = commands;
            frame->UpdateCommandUI();
            std::swap(offered, commands);
            for (QAction* top : frame->menuBar()->actions())
                if (top->menu())
                    readBar(top->menu(), {menuText(top)});
            std::swap(offered, commands);
            offered << StepsIn(Child(), "document", none);
            picking = false;
            bool found = false;
            std::set<QString> walked;
            for (const Step& s : offered)
                if (pathLabel({s}).endsWith(QLatin1String(n.command)) && walked.insert(pathLabel({s})).second) {
                    found = true;
                    SCOPED_TRACE(n.picked);
                    picking = true;
                    Walk(k.kind, {s}, 0);
                    picking = false;
                }
            QStringList labels;
            for (const Step& s : offered)
                labels << pathLabel({s});
            EXPECT_TRUE(found) << k.name << ": no command ends with " << n.command << "; offered:\n"
                               << labels.join('\n').toStdString();
        }
    }

    // The faults expected until their mends come in.
    QStringList unexpected;
    std::set<std::string> met;
    std::vector<const char*> known(std::begin(kUndoStepsMendedElsewhere), std::end(kUndoStepsMendedElsewhere));
    known.insert(known.end(), std::begin(kFoundByTheWalkNotYetMended), std::end(kFoundByTheWalkNotYetMended));
    for (const QString& f : faults) {
        bool expected = false;
        for (const char* e : known)
            if (*e && f.contains(QString::fromUtf8(e))) {
                expected = true;
                met.insert(e);
            }
        if (!expected)
            unexpected << f;
    }
    for (const char* e : kUndoStepsMendedElsewhere)
        EXPECT_TRUE(!*e || met.count(e)) << "no longer found, remove it from kUndoStepsMendedElsewhere: " << e;
    std::string gone;
    for (const char* e : kFoundByTheWalkNotYetMended)
        if (*e && !met.count(e))
            gone += std::string("  ") + e + "\n";

    std::string report = "\nThe walk reached " + std::to_string(windowsReached.size()) + " windows and " +
                         std::to_string(fieldsReached) + " fields.\nWindows:\n";
    for (const QString& w : windowsReached)
        report += "  " + w.toStdString() + "\n";
    report += "Not followed, and why:\n";
    for (const QString& u : unreachable)
        report += "  " + u.toStdString() + "\n";
    report += "Other windows met (not the program's own, answered by the test):\n";
    for (const auto& [what, count] : opened)
        report += "  " + what.toStdString() + " (" + std::to_string(count) + ")\n";
    if (!gone.empty())
        report += "Not found this time (take them off kFoundByTheWalkNotYetMended once mended):\n" + gone;
    report += "Faults expected until mended: " + std::to_string(faults.size() - unexpected.size()) + "\n";
    for (const QString& f : faults)
        if (!unexpected.contains(f))
            report += "  " + f.toStdString() + "\n";
    std::cout << report;
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.size() << " faults:\n" << unexpected.join('\n').toStdString();
}

} // namespace
