#include "app/CommandCustomizer.h"

#include <functional>

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSet>
#include <QShortcut>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "ai/AiView.h"
#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/CustomizeDlg.h"
#include "app/MainFrame.h"
#include "documents/ImageView.h"
#include "documents/PlotBoardView.h"
#include "documents/RecordView.h"
#include "documents/TimelineView.h"
#include "editor/CQuorvelWriterView.h"
#include "platform/UiHooks.h"
#include "sheets/GridView.h"

namespace {

// The recent-project entries come and go with the list.
bool recentEntry(int id)
{
    return id >= ID_FILE_MRU_FIRST && id < ID_FILE_MRU_FIRST + 16;
}

// A menu or action text as a name: accelerator marks and the key column go.
QString plainText(QString text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text.truncate(tab);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out.trimmed();
}

int commandId(const QAction* a)
{
    return a && !a->isSeparator() ? a->data().toInt() : 0;
}

// The keys of every kind of document view, whether one is open or not: a
// key of the main window's on any of them would silence it in every view of
// that kind (Qt runs neither of two claims on a key).
QList<KeyOwner> viewKindKeys()
{
    static const struct {
        const char* kind;
        QList<ViewKey> (*keys)();
    } kinds[] = {
        {"text documents", &CQuorvelWriterView::Keys}, {"AI chats", &tw::CAiView::Keys},
        {"wordsheets", &CGridView::Keys},              {"characters and places", &CRecordView::Keys},
        {"image boards", &CImageView::Keys},           {"plot boards", &CPlotBoardView::Keys},
        {"timelines", &CTimelineView::Keys},
    };
    QList<KeyOwner> owners;
    for (const auto& k : kinds)
        for (const ViewKey& key : k.keys())
            owners.append({0, key.command, QString::fromLatin1(k.kind), {key.key}});
    return owners;
}

// The customize button at the end of a toolbar: its arrow opens the menu, and
// no menu indicator is drawn beside it (a style sheet would do the same at
// the price of a style of its own, set up at every start).
class CustomizeButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

} // namespace

CommandCustomizer::CommandCustomizer(CMainFrame* frame) : QObject(frame), m_frame(frame)
{
    setObjectName(QStringLiteral("CommandCustomizer"));
    // A toolbar shows a command's state without a menu opening first: the
    // states are brought up to date while the program is idle.
    auto* states = new QTimer(this);
    states->setInterval(kCommandStateMs);
    connect(states, &QTimer::timeout, this, [this] {
        if (m_frame->isVisible())
            m_frame->UpdateCommandUI();
    });
    states->start();
}

CommandCustomizer::~CommandCustomizer()
{
    delete m_dialog;
}

// --- the frame's commands --------------------------------------------------------------

bool CommandCustomizer::IsViewOwned(const QObject* o) const
{
    // A document view's commands, and those of another window (a dialog), are not the frame's.
    for (const QObject* p = o; p && p != m_frame; p = p->parent()) {
        if (qobject_cast<const CChildFrame*>(p))
            return true;
        const auto* w = qobject_cast<const QWidget*>(p);
        if (w && w->isWindow() && !qobject_cast<const QMenu*>(w))
            return true;
    }
    return false;
}

QList<CommandCustomizer::Command> CommandCustomizer::Commands() const
{
    if (m_walked)
        return *m_walked;
    QList<Command> out;
    QSet<int> seen;
    const auto add = [&](QAction* a, const QString& category) {
        const int id = commandId(a);
        if (id <= 0 || recentEntry(id) || seen.contains(id) || IsViewOwned(a))
            return;
        seen.insert(id);
        out.append({id, plainText(a->text()), category, a});
    };
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& category) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                walk(a->menu(), category);
            else
                add(a, category);
        }
    };
    for (QAction* top : m_frame->menuBar()->actions())
        if (top->menu() && !IsViewOwned(top->menu()))
            walk(top->menu(), plainText(top->text()));
    // Commands that are on no menu (reachable by key or toolbar only).
    for (QAction* a : m_frame->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        add(a, QString());
    return out;
}

QStringList CommandCustomizer::Categories() const
{
    QStringList out;
    for (const Command& c : Commands())
        if (!c.category.isEmpty() && !out.contains(c.category))
            out.append(c.category);
    return out;
}

QAction* CommandCustomizer::CommandAction(int id) const
{
    if (id <= 0)
        return nullptr;
    if (QAction* a = m_frame->Action(id); a && !IsViewOwned(a))
        return a;
    for (const Command& c : Commands())
        if (c.id == id)
            return c.action;
    return nullptr;
}

QString CommandCustomizer::CommandText(int id) const
{
    QAction* a = CommandAction(id);
    return a ? plainText(a->text()) : QString();
}

QList<KeyOwner> CommandCustomizer::KeyOwners() const
{
    QList<KeyOwner> owners;
    QSet<const QAction*> seen;
    for (const Command& c : Commands()) {
        seen.insert(c.action);
        if (!c.action->shortcuts().isEmpty())
            owners.append({c.id, c.text, QString(), c.action->shortcuts()});
    }
    // Other keys of the frame's window (panes, toggles).
    for (QAction* a : m_frame->findChildren<QAction*>())
        if (!seen.contains(a) && !a->shortcuts().isEmpty() && !IsViewOwned(a))
            owners.append({commandId(a), plainText(a->text()), QString(), a->shortcuts()});
    // The active document view's keys share the frame's.
    if (CChildFrame* child = m_frame->TabHost() ? m_frame->TabHost()->ActiveChild() : nullptr) {
        const QString context = QStringLiteral("the open document");
        for (QAction* a : child->findChildren<QAction*>())
            if (!a->shortcuts().isEmpty())
                owners.append({commandId(a), plainText(a->text()), context, a->shortcuts()});
        for (QShortcut* s : child->findChildren<QShortcut*>())
            if (!s->key().isEmpty())
                owners.append({0, s->whatsThis().isEmpty() ? QStringLiteral("a command of the document window")
                                                            : s->whatsThis(),
                               context, {s->key()}});
    }
    // And every other kind's, open or not.
    return owners + viewKindKeys();
}

QString CommandCustomizer::OwnerText(const KeyOwner& owner)
{
    return owner.context.isEmpty() ? owner.text : QStringLiteral("%1 (%2)").arg(owner.text, owner.context);
}

// --- defaults, restoring, saving ------------------------------------------------------------

void CommandCustomizer::CaptureDefaults()
{
    AdoptToolbars();
    for (const Command& c : Commands())
        if (!m_layout.KnowsKeys(c.id))
            m_layout.SetDefaultKeys(c.id, c.action->shortcuts());
}

void CommandCustomizer::AdoptToolbars()
{
    // Toolbars that the frame or its wiring made since the last look.
    for (QToolBar* bar : m_frame->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        const QString name = bar->objectName();
        if (name.isEmpty() || m_bars.contains(name) || name.startsWith(QStringLiteral("UserToolbar")))
            continue;
        QList<int> buttons;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                buttons.append(0);
            else if (commandId(a) > 0)
                buttons.append(commandId(a));
        }
        m_layout.AddBuiltInToolbar(name, bar->windowTitle(), buttons);
        m_bars[name] = bar;
        Watch(bar);
        ApplyToolbar(*m_layout.Find(name));
    }
}

void CommandCustomizer::Restore()
{
    // Nothing the restore does adds or removes a command: the menus are
    // walked once for it, not once for each toolbar and the keys.
    const QList<Command> walked = Commands();
    m_walked = &walked;
    const auto walkedUntilReturn = qScopeGuard([this] { m_walked = nullptr; });
    CaptureDefaults();
    m_layout.Load();
    // A frame key an earlier version kept that a document's key also answers
    // silences both: the document keeps it, and the writer is told once (the
    // layout is saved without it, so the next start finds nothing to say).
    // The views' keys are only gathered when there is a changed key to check.
    const QList<KeyClash> clashes =
        m_layout.ChangedKeys().isEmpty() ? QList<KeyClash>() : m_layout.ResolveDocumentClashes(viewKindKeys());
    ApplyAll();
    if (clashes.isEmpty())
        return;
    Save();
    QString lines;
    for (const KeyClash& c : clashes)
        lines += QStringLiteral("\r\n%1: taken off \"%2\"; it is \"%3\" in %4 again.")
                     .arg(c.key.toString(QKeySequence::NativeText), CommandText(c.commandId), c.document.text,
                          c.document.context);
    const QString text =
        QStringLiteral("Keys kept from an earlier version were also keys of the documents, where they did nothing:\r\n") +
        lines + QStringLiteral("\r\n\r\nTo give those commands other keys, use Customize, Keyboard.");
    // Said once the window is up.
    QTimer::singleShot(0, this, [this, text] {
        tw::ui::messageBox(m_frame, text, QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
    });
}

bool CommandCustomizer::Save()
{
    // After "Reset Menus, Toolbars, Panels" nothing is written until the next start.
    if (CQuorvelWriterApp* app = theApp(); app && !app->m_bSaveState)
        return true;
    return m_layout.Save();
}

const CommandLayout& CommandCustomizer::Layout()
{
    CaptureDefaults();
    return m_layout;
}

QToolBar* CommandCustomizer::Toolbar(const QString& name)
{
    CaptureDefaults();
    return m_bars.value(name);
}

// --- applying -------------------------------------------------------------------------------

void CommandCustomizer::Watch(QToolBar* bar)
{
    bar->installEventFilter(this);
    bar->setAcceptDrops(true);
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        b->installEventFilter(this);
    // The customize button at the end of every toolbar.
    auto* button = new CustomizeButton(bar);
    button->setObjectName(QStringLiteral("CustomizeButton"));
    button->setAutoRaise(true);
    button->setArrowType(Qt::DownArrow);
    button->setToolTip(QStringLiteral("Customize..."));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    if (QAction* customize = m_frame->Action(ID_CUSTOMIZE))
        menu->addAction(customize);
    button->setMenu(menu);
    m_customize[bar] = bar->addWidget(button);
    // Shown or hidden from anywhere (the Panels menu, the context menu): the dialog's ticks follow.
    connect(bar, &QToolBar::visibilityChanged, this, [this] {
        if (m_dialog)
            m_dialog->ShowToolbarStates();
    });
    connect(bar, &QObject::destroyed, this, [this, bar] {
        m_customize.remove(bar);
        m_slots.remove(bar);
    });
}

QToolBar* CommandCustomizer::MakeUserToolbar(const ToolbarSpec& spec)
{
    auto* bar = new QToolBar(spec.title, m_frame);
    bar->setObjectName(spec.name);
    // The user's toolbars get a row of their own under the built-in ones
    // (a restored layout puts them where the user left them).
    bool firstOwn = true;
    for (auto it = m_bars.begin(); it != m_bars.end(); ++it)
        if (it.key().startsWith(QStringLiteral("UserToolbar")) && it.value())
            firstOwn = false;
    if (firstOwn)
        m_frame->addToolBarBreak(Qt::TopToolBarArea);
    m_frame->addToolBar(Qt::TopToolBarArea, bar);
    m_bars[spec.name] = bar;
    Watch(bar);
    if (auto* panels = m_frame->menuBar()->findChild<QMenu*>(QStringLiteral("PanelsMenu")))
        panels->addAction(bar->toggleViewAction());
    return bar;
}

void CommandCustomizer::ApplyToolbar(const ToolbarSpec& spec)
{
    QToolBar* bar = m_bars.value(spec.name);
    if (!bar) {
        if (!spec.IsUser())
            return;
        bar = MakeUserToolbar(spec);
    }
    bar->setWindowTitle(spec.title);
    QAction* custom = m_customize.value(bar);
    // The actions the toolbar's button list names (null for a separator) and
    // the layout's index of each; a command this program does not have (any
    // more) is kept in the layout but not shown. Commands the frame does not
    // hold itself are looked for on the menus, which are walked once for the
    // whole bar.
    QHash<int, QAction*> listed;
    bool walked = false;
    const auto action = [&](int id) -> QAction* {
        if (QAction* a = m_frame->Action(id); a && !IsViewOwned(a))
            return a;
        if (!walked) {
            for (const Command& c : Commands())
                listed.insert(c.id, c.action);
            walked = true;
        }
        return listed.value(id);
    };
    QList<QAction*> wanted;
    QList<int> places;
    for (int i = 0; i < spec.buttons.size(); ++i) {
        const int id = spec.buttons[i];
        QAction* a = id <= 0 ? nullptr : action(id);
        if (id != 0 && !a)
            continue;
        wanted.append(a);
        places.append(i);
    }
    places.append(-1);
    m_slots[bar] = places;
    // A bar that shows them already, its customize button last, keeps its
    // buttons (as at every start, where the saved layout is mostly the
    // built-in one): making them again is most of the work of a start's layout.
    QList<QAction*> shown = bar->actions();
    bool same = !custom || (!shown.isEmpty() && shown.last() == custom);
    shown.removeOne(custom);
    same = same && shown.size() == wanted.size();
    for (qsizetype k = 0; same && k < shown.size(); ++k)
        same = wanted[k] ? shown[k] == wanted[k] : shown[k]->isSeparator();
    if (!same) {
        for (QAction* a : std::as_const(shown)) {
            bar->removeAction(a);
            if (a->isSeparator() && a->parent() == bar)
                a->deleteLater();
        }
        for (QAction* a : std::as_const(wanted)) {
            if (a)
                bar->insertAction(custom, a);
            else
                bar->insertSeparator(custom);
        }
    }
    for (QAction* a : std::as_const(wanted))
        if (QWidget* button = a ? bar->widgetForAction(a) : nullptr)
            button->installEventFilter(this);
}

void CommandCustomizer::ApplyKeys()
{
    for (const Command& c : Commands())
        if (m_layout.KnowsKeys(c.id) && c.action->shortcuts() != m_layout.Keys(c.id))
            c.action->setShortcuts(m_layout.Keys(c.id));
}

void CommandCustomizer::ApplyAll()
{
    QSet<QString> names;
    for (const ToolbarSpec& spec : m_layout.Toolbars()) {
        names.insert(spec.name);
        ApplyToolbar(spec);
    }
    for (const QString& name : m_bars.keys()) {
        if (names.contains(name))
            continue;
        // Never inside the toolbar's own events (drags apply later).
        if (QToolBar* bar = m_bars.take(name)) {
            m_frame->removeToolBar(bar);
            delete bar;
        }
    }
    ApplyKeys();
}

void CommandCustomizer::Changed(bool later)
{
    if (!later) {
        ApplyAll();
    } else if (!m_applyPending) {
        // A drag's button is inside its own event: it goes once that is over.
        m_applyPending = true;
        QTimer::singleShot(0, this, [this] {
            m_applyPending = false;
            ApplyAll();
        });
    }
    Save();
    emit changed();
}

// --- changes ---------------------------------------------------------------------------------

const ToolbarSpec* CommandCustomizer::NewUserToolbar(const QString& title, QString* error)
{
    CaptureDefaults();
    const ToolbarSpec* spec = m_layout.NewUserToolbar(title, error);
    if (!spec)
        return nullptr;
    const QString name = spec->name;
    Changed();
    if (QToolBar* bar = Toolbar(name))
        bar->show();
    return m_layout.Find(name);
}

bool CommandCustomizer::RenameUserToolbar(const QString& name, const QString& title, QString* error)
{
    CaptureDefaults();
    if (!m_layout.RenameUserToolbar(name, title, error))
        return false;
    Changed();
    return true;
}

bool CommandCustomizer::DeleteUserToolbar(const QString& name)
{
    CaptureDefaults();
    if (!m_layout.DeleteUserToolbar(name))
        return false;
    Changed();
    return true;
}

bool CommandCustomizer::ResetToolbar(const QString& name)
{
    CaptureDefaults();
    if (!m_layout.ResetToolbar(name))
        return false;
    Changed();
    return true;
}

void CommandCustomizer::SetToolbarVisible(const QString& name, bool visible)
{
    // The dialog follows through the toolbar's visibility signal.
    if (QToolBar* bar = Toolbar(name))
        bar->setVisible(visible);
}

bool CommandCustomizer::AddButton(const QString& toolbar, int commandId, int index)
{
    CaptureDefaults();
    if (!CommandAction(commandId) || !m_layout.InsertButton(toolbar, index, commandId))
        return false;
    Changed();
    return true;
}

QString CommandCustomizer::AssignKey(int commandId, const QKeySequence& key)
{
    CaptureDefaults();
    if (key.isEmpty())
        return QStringLiteral("Please press the new shortcut key first.");
    if (!CommandAction(commandId))
        return QStringLiteral("Please choose a command first.");
    QList<QKeySequence> keys = m_layout.Keys(commandId);
    if (keys.contains(key))
        return {};
    if (const auto owner = CommandLayout::TakenBy(KeyOwners(), key, QString(), commandId)) {
        const QString where = owner->context.isEmpty() ? QString() : QStringLiteral(" in ") + owner->context;
        return QStringLiteral("%1 is already assigned to \"%2\"%3.")
            .arg(key.toString(QKeySequence::NativeText), owner->text, where);
    }
    keys.append(key);
    m_layout.SetKeys(commandId, keys);
    Changed();
    return {};
}

void CommandCustomizer::RemoveKey(int commandId, const QKeySequence& key)
{
    CaptureDefaults();
    QList<QKeySequence> keys = m_layout.Keys(commandId);
    if (!keys.removeAll(key))
        return;
    m_layout.SetKeys(commandId, keys);
    Changed();
}

void CommandCustomizer::ResetKeys()
{
    CaptureDefaults();
    m_layout.ResetKeys();
    Changed();
}

// --- dragging ----------------------------------------------------------------------------------

QMimeData* CommandCustomizer::CommandMime(int commandId, const QString& toolbar, int index)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType),
                  QStringLiteral("%1\n%2\n%3").arg(commandId).arg(toolbar).arg(index).toUtf8());
    return data;
}

int CommandCustomizer::IndexAt(QToolBar* toolbar, const QPoint& at) const
{
    QAction* hit = toolbar->actionAt(at);
    const QList<QAction*> actions = toolbar->actions();
    const QList<int> places = m_slots.value(toolbar);
    const qsizetype i = hit ? actions.indexOf(hit) : -1;
    if (i < 0 || i >= places.size() || places[i] < 0)
        return -1;
    const QWidget* w = toolbar->widgetForAction(hit);
    bool after = false;
    if (w)
        after = toolbar->orientation() == Qt::Horizontal ? at.x() > w->geometry().center().x()
                                                          : at.y() > w->geometry().center().y();
    return places[i] + (after ? 1 : 0);
}

bool CommandCustomizer::DropOnToolbar(QToolBar* toolbar, const QMimeData* data, const QPoint& at, bool copy)
{
    CaptureDefaults();
    if (!toolbar || !data || !data->hasFormat(QString::fromLatin1(kMimeType)))
        return false;
    const QStringList parts = QString::fromUtf8(data->data(QString::fromLatin1(kMimeType))).split(QLatin1Char('\n'));
    if (parts.size() != 3)
        return false;
    bool okId = false, okIndex = false;
    const int id = parts[0].toInt(&okId);
    const QString source = parts[1];
    const int index = parts[2].toInt(&okIndex);
    const QString target = toolbar->objectName();
    if (!okId || !okIndex || !m_layout.Find(target))
        return false;
    const int to = IndexAt(toolbar, at);
    bool done = false;
    if (const ToolbarSpec* from = source.isEmpty() ? nullptr : m_layout.Find(source)) {
        // The button must still be where the drag began.
        if (index < 0 || index >= from->buttons.size() || from->buttons[index] != id)
            return false;
        done = m_layout.MoveButton(source, index, target, to, copy);
    } else {
        done = id > 0 && CommandAction(id) && m_layout.InsertButton(target, to, id);
    }
    if (done)
        Changed(true);
    return done;
}

bool CommandCustomizer::DraggedOff(const QString& toolbar, int index)
{
    CaptureDefaults();
    if (!m_layout.RemoveButton(toolbar, index))
        return false;
    Changed(true);
    return true;
}

void CommandCustomizer::StartDrag(QToolButton* button)
{
    m_pressed = nullptr;
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    QAction* action = button->defaultAction();
    if (!bar || !action)
        return;
    const qsizetype i = bar->actions().indexOf(action);
    const QList<int> places = m_slots.value(bar);
    if (i < 0 || i >= places.size() || places[i] < 0)
        return;
    const QString name = bar->objectName();
    const int index = places[i];
    // The toolbar owns the drag: the button may go while it runs.
    auto* drag = new QDrag(bar);
    drag->setMimeData(CommandMime(commandId(action), name, index));
    drag->setPixmap(button->grab());
    if (drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction) == Qt::IgnoreAction)
        DraggedOff(name, index);
}

bool CommandCustomizer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildPolished:
        if (qobject_cast<QToolBar*>(watched))
            if (auto* b = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(event)->child()))
                b->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress: {
        auto* button = qobject_cast<QToolButton*>(watched);
        const auto* me = static_cast<QMouseEvent*>(event);
        // Alt+drag moves buttons at any time; with the dialog open a plain drag does.
        if (button && commandId(button->defaultAction()) > 0 && me->button() == Qt::LeftButton &&
            ((me->modifiers() & Qt::AltModifier) || (m_dialog && m_dialog->isVisible())) && qobject_cast<QToolBar*>(button->parentWidget()) &&
            m_slots.contains(static_cast<QToolBar*>(button->parentWidget()))) {
            m_pressed = button;
            m_pressAt = me->position().toPoint();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_pressed && watched == m_pressed) {
            const auto* me = static_cast<QMouseEvent*>(event);
            if ((me->buttons() & Qt::LeftButton) &&
                (me->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
                StartDrag(m_pressed);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressed && watched == m_pressed) {
            m_pressed = nullptr;
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (auto* bar = qobject_cast<QToolBar*>(watched); bar && m_slots.contains(bar)) {
            auto* de = static_cast<QDragMoveEvent*>(event);
            if (de->mimeData()->hasFormat(QString::fromLatin1(kMimeType))) {
                de->acceptProposedAction();
                return true;
            }
        }
        break;
    case QEvent::Drop:
        if (auto* bar = qobject_cast<QToolBar*>(watched); bar && m_slots.contains(bar)) {
            auto* de = static_cast<QDropEvent*>(event);
            if (DropOnToolbar(bar, de->mimeData(), de->position().toPoint(), de->dropAction() == Qt::CopyAction))
                de->acceptProposedAction();
            else
                de->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// --- the dialog ----------------------------------------------------------------------------------

CustomizeDlg* CommandCustomizer::ShowDialog()
{
    CaptureDefaults();
    if (!m_dialog) {
        m_dialog = new CustomizeDlg(*this, m_frame);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    return m_dialog;
}

CustomizeDlg* CommandCustomizer::Dialog() const
{
    return m_dialog;
}

// --- the frame's side ----------------------------------------------------------------------------

QMenu* CMainFrame::createPopupMenu()
{
    // The context menu of the toolbars and panes: what to show, and Customize.
    QMenu* menu = QMainWindow::createPopupMenu();
    if (QAction* customize = Action(ID_CUSTOMIZE)) {
        if (!menu)
            menu = new QMenu(this);
        menu->addSeparator();
        menu->addAction(customize);
    }
    return menu;
}
