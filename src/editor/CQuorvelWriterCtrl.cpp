#include "editor/CQuorvelWriterCtrl.h"

#include <QAccessibleWidget>
#include <QKeyEvent>

namespace {

// Set by the controls' activation observers; the platform's bridge sets it
// true when a screen reader connects.
bool s_accessibilityActive = QAccessible::isActive();

// Consulted before QScintilla's factory (Qt asks for the most derived class first).
QAccessibleInterface* plainWhileNoClient(const QString& className, QObject* object)
{
    if (s_accessibilityActive || !object->isWidgetType() || className != QLatin1String("CQuorvelWriterCtrl"))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

} // namespace

QList<ViewKey> CQuorvelWriterCtrl::Keys()
{
    // The component's default key map: its commands and the keys that move
    // the caret or edit, with the modifiers it gives them.
    static const struct { const char* command; const char* keys; } map[] = {
        {"Undo", "Ctrl+Z"}, {"Undo", "Alt+Backspace"}, {"Redo", "Ctrl+Y"}, {"Redo", "Ctrl+Shift+Z"},
        {"Cut", "Ctrl+X"}, {"Cut", "Shift+Del"}, {"Copy", "Ctrl+C"}, {"Copy", "Ctrl+Ins"},
        {"Paste", "Ctrl+V"}, {"Paste", "Shift+Ins"}, {"Select All", "Ctrl+A"}, {"Delete", "Del"},
        {"Delete Back", "Backspace"}, {"Delete Back", "Shift+Backspace"}, {"Delete Word Left", "Ctrl+Backspace"},
        {"Delete Word Right", "Ctrl+Del"}, {"Delete Line Left", "Ctrl+Shift+Backspace"},
        {"Delete Line Right", "Ctrl+Shift+Del"}, {"Cut Line", "Ctrl+L"}, {"Delete Line", "Ctrl+Shift+L"},
        {"Copy Line", "Ctrl+Shift+T"}, {"Transpose Lines", "Ctrl+T"}, {"Duplicate", "Ctrl+D"},
        {"Lower Case", "Ctrl+U"}, {"Upper Case", "Ctrl+Shift+U"}, {"Overtype", "Ins"},
        {"New Line", "Return"}, {"New Line", "Shift+Return"}, {"Tab", "Tab"}, {"Back Tab", "Shift+Tab"},
        {"Cancel", "Esc"}, {"Zoom In", "Ctrl++"}, {"Zoom Out", "Ctrl+-"}, {"Zoom Reset", "Ctrl+/"},
        {"Paragraph Up", "Ctrl+["}, {"Paragraph Up", "Ctrl+Shift+["}, {"Paragraph Down", "Ctrl+]"},
        {"Paragraph Down", "Ctrl+Shift+]"}, {"Word Part Left", "Ctrl+/"}, {"Word Part Left", "Ctrl+Shift+/"},
        {"Word Part Right", "Ctrl+\\"}, {"Word Part Right", "Ctrl+Shift+\\"},
    };
    // The caret keys: alone, with Shift (extend), Ctrl, Ctrl+Shift and Alt+Shift (rectangle).
    static const struct { const char* command; const char* key; } caret[] = {
        {"Line Down", "Down"}, {"Line Up", "Up"}, {"Left", "Left"}, {"Right", "Right"}, {"Home", "Home"},
        {"End", "End"}, {"Page Up", "PgUp"}, {"Page Down", "PgDown"},
    };
    QList<ViewKey> keys;
    for (const auto& m : map)
        keys.append({QString::fromLatin1(m.command), QKeySequence(QString::fromLatin1(m.keys))});
    for (const auto& c : caret)
        for (const char* mods : {"", "Shift+", "Ctrl+", "Ctrl+Shift+", "Alt+Shift+", "Alt+"})
            keys.append({QString::fromLatin1(c.command),
                         QKeySequence(QString::fromLatin1(mods) + QString::fromLatin1(c.key))});
    return keys;
}

bool CQuorvelWriterCtrl::AccessibilityActive()
{
    return s_accessibilityActive;
}

CQuorvelWriterCtrl::CQuorvelWriterCtrl(QWidget* parent) : QsciScintillaBase(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(plainWhileNoClient);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("ManuscriptEditor"));
    m_finishTimer.setSingleShot(true);
    m_finishTimer.setInterval(0);
    connect(&m_finishTimer, &QTimer::timeout, this, &CQuorvelWriterCtrl::FinishChanges);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                OnModified(position, type, length);
            });
    SendScintilla(SCI_SETMODEVENTMASK, ModificationEvents(s_accessibilityActive));
    QAccessible::installActivationObserver(this);
}

CQuorvelWriterCtrl::~CQuorvelWriterCtrl()
{
    QAccessible::removeActivationObserver(this);
}

int CQuorvelWriterCtrl::ModificationEvents(bool accessibilityActive)
{
    const int before = SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE;
    return accessibilityActive ? before | SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT : before;
}

void CQuorvelWriterCtrl::accessibilityActiveChanged(bool active)
{
    s_accessibilityActive = active;
    // A text being loaded has every event off (see CQuorvelWriterView::LoadText).
    if (SendScintilla(SCI_GETMODEVENTMASK) != 0)
        SendScintilla(SCI_SETMODEVENTMASK, ModificationEvents(active));
    // The interface made so far is of the other kind: the next question makes the right one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void CQuorvelWriterCtrl::OnModified(int position, int type, int length)
{
    const bool inserted = type & SC_MOD_BEFOREINSERT;
    if (!inserted && !(type & SC_MOD_BEFOREDELETE))
        return;   // the events after a change are the screen reader's
    emit aboutToChange(position, inserted ? 0 : length, inserted ? length : 0);
    m_changes.Add({position, length, inserted});
    m_finishTimer.start();
}

void CQuorvelWriterCtrl::FinishChanges()
{
    m_finishTimer.stop();
    if (m_changes.Empty())
        return;
    TextChanges changes;
    std::swap(changes, m_changes);
    emit changesMade(changes);
}

bool CQuorvelWriterCtrl::event(QEvent* event)
{
    const bool handled = QsciScintillaBase::event(event);
    FinishChanges();
    return handled;
}

bool CQuorvelWriterCtrl::viewportEvent(QEvent* event)
{
    const bool handled = QsciScintillaBase::viewportEvent(event);
    FinishChanges();
    return handled;
}

void CQuorvelWriterCtrl::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).unicode() < 32) {
        const char16_t c = text.at(0).unicode();
        if (c != u'\r' && c != u'\n' && c != u'\t' && c != u'\b' && c != 27) {
            // Same key without its text: a command bound to it still runs.
            QKeyEvent bare(event->type(), event->key(), event->modifiers(), QString(), event->isAutoRepeat(),
                           ushort(event->count()));
            QsciScintillaBase::keyPressEvent(&bare);
            event->setAccepted(bare.isAccepted());
            return;
        }
    }
    QsciScintillaBase::keyPressEvent(event);
}
