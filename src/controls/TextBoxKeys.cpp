#include "controls/TextBoxKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tw {

namespace {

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

} // namespace

void AddRedoKey(QWidget* box)
{
    if (IsTextBox(box))
        new RedoKey(box);
}

bool IsTextBox(const QWidget* w)
{
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QLineEdit*>(w);
}

bool TextBoxCanUndo(const QWidget* box, bool undo)
{
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(box))
        return !text->isReadOnly()
               && (undo ? text->document()->isUndoAvailable() : text->document()->isRedoAvailable());
    if (const auto* line = qobject_cast<const QLineEdit*>(box))
        return !line->isReadOnly() && (undo ? line->isUndoAvailable() : line->isRedoAvailable());
    return false;
}

void TextBoxUndo(QWidget* box, bool undo)
{
    if (auto* text = qobject_cast<QPlainTextEdit*>(box))
        undo ? text->undo() : text->redo();
    else if (auto* line = qobject_cast<QLineEdit*>(box))
        undo ? line->undo() : line->redo();
}

} // namespace tw
