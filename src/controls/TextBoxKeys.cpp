/*
 * Routes undo and redo in line edits and plain text edits, either to the box's own history or to
 * callbacks that act for a whole document. Event filters owned by the box catch the keys, and for
 * a document also the context menu. A property on the box points to its document handler;
 * TextBoxUndo and TextBoxCanUndo look there first, so a box handed to a document no longer offers
 * its own history.
 */
#include "controls/TextBoxKeys.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

namespace tw {

namespace {

// Makes Ctrl+Y redo in one box. Qt first sends ShortcutOverride; accepting it makes the key arrive
// as an ordinary KeyPress, where the redo is done. Further modifiers, such as Shift, let the key
// through.
class RedoKey : public QObject {
public:
    explicit RedoKey(QWidget* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, e);
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Y || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
            return QObject::eventFilter(watched, e);
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();   // the box's own key: no window command takes it
            return true;
        }
        TextBoxUndo(static_cast<QWidget*>(watched), false);
        return true;
    }
};

constexpr const char* kDocumentUndo = "twDocumentUndo";

// The undo or redo a key asks for: 1 undo, 0 redo, -1 neither.
int undoKeyOf(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // The platform's standard sequences come first; the fixed keys make Ctrl+Z, Ctrl+Y and
    // Ctrl+Shift+Z work where the platform uses others.
    if (key->matches(QKeySequence::Undo) || (key->key() == Qt::Key_Z && mods == Qt::ControlModifier))
        return 1;
    if (key->matches(QKeySequence::Redo) || (key->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
        (key->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)))
        return 0;
    return -1;
}

// Hands a box's undo and redo to two callbacks; either may be empty, which means no action or
// nothing available. A plain text edit stops recording its own history. A line edit is not
// switched off, so its keys and menu entries have to be caught here.
class DocumentUndo : public QObject {
public:
    DocumentUndo(QWidget* box, std::function<void(bool)> run, std::function<bool(bool)> can)
        : QObject(box), m_run(std::move(run)), m_can(std::move(can))
    {
        box->setProperty(kDocumentUndo, QVariant::fromValue(static_cast<QObject*>(this)));
        if (auto* text = qobject_cast<QPlainTextEdit*>(box))
            text->setUndoRedoEnabled(false);
        box->installEventFilter(this);
    }
    void Run(bool undo)
    {
        if (m_run)
            m_run(undo);
    }
    bool Can(bool undo) const { return m_can && m_can(undo); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* box = static_cast<QWidget*>(watched);
        switch (e->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const int undo = undoKeyOf(static_cast<QKeyEvent*>(e));
            if (undo < 0)
                return false;
            e->accept();   // the box's key: no window command takes it
            // Run is called without asking Can, so the callback must cope with having nothing to
            // undo. The key is consumed either way.
            if (e->type() == QEvent::KeyPress)
                Run(undo == 1);
            return true;
        }
        case QEvent::ContextMenu: {
            QMenu* menu = nullptr;
            const QPoint at = static_cast<QContextMenuEvent*>(e)->pos();
            if (auto* line = qobject_cast<QLineEdit*>(box))
                menu = line->createStandardContextMenu();
            else if (auto* text = qobject_cast<QPlainTextEdit*>(box))
                menu = text->createStandardContextMenu(at);
            if (!menu)
                return false;
            // Its Undo and Redo are the document's.
            for (QAction* a : menu->actions()) {
                const bool undo = a->objectName() == QLatin1String("edit-undo");
                if (!undo && a->objectName() != QLatin1String("edit-redo"))
                    continue;
                // Without this the entry would also run the box's own undo or redo.
                a->disconnect();
                a->setEnabled(Can(undo));
                QPointer<DocumentUndo> self(this);
                connect(a, &QAction::triggered, this, [self, undo] {
                    if (self)
                        self->Run(undo);
                });
            }
            // popup returns at once, so the menu has to delete itself when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::function<void(bool)> m_run;
    std::function<bool(bool)> m_can;
};

DocumentUndo* documentUndoOf(const QWidget* box)
{
    // DocumentUndo has no Q_OBJECT, so qobject_cast can't identify it and dynamic_cast is used.
    // The property holds a plain QObject pointer, the same type that the constructor stored.
    return box ? dynamic_cast<DocumentUndo*>(box->property(kDocumentUndo).value<QObject*>()) : nullptr;
}

} // namespace

// Null and other widgets are ignored. A second call for the same box keeps the first callbacks.
// The handler is the box's child and is deleted with it.
void GiveUndoToDocument(QWidget* box, std::function<void(bool undo)> run, std::function<bool(bool undo)> can)
{
    if (IsTextBox(box) && !documentUndoOf(box))
        new DocumentUndo(box, std::move(run), std::move(can));
}

// Calling this twice installs two filters, but the first to run consumes the key, so one press
// still redoes once.
void AddRedoKey(QWidget* box)
{
    if (IsTextBox(box))
        new RedoKey(box);
}

bool IsTextBox(const QWidget* w)
{
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QLineEdit*>(w);
}

// Reports only the box's own history: false for a read-only box, for null, and for a box whose
// undo belongs to a document.
bool TextBoxCanUndo(const QWidget* box, bool undo)
{
    if (documentUndoOf(box))
        return false;
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(box))
        return !text->isReadOnly()
               && (undo ? text->document()->isUndoAvailable() : text->document()->isRedoAvailable());
    if (const auto* line = qobject_cast<const QLineEdit*>(box))
        return !line->isReadOnly() && (undo ? line->isUndoAvailable() : line->isRedoAvailable());
    return false;
}

void TextBoxUndo(QWidget* box, bool undo)
{
    // The document goes first, so RedoKey also reaches it through this function.
    if (DocumentUndo* document = documentUndoOf(box)) {
        document->Run(undo);
        return;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(box))
        undo ? text->undo() : text->redo();
    else if (auto* line = qobject_cast<QLineEdit*>(box))
        undo ? line->undo() : line->redo();
}

} // namespace tw
