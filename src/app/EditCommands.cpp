// The main window's editing, find and print commands: Undo, Redo, Cut, Copy,
// Paste, Delete, Select All, Find and Replace in the Edit menu, Print and
// Print Preview in the File menu. A command goes to the text field that has
// the focus (a title, a name, a description, a cell being edited) when it is
// one of the field's, else to the active document's view; it is enabled as
// it applies there. Undo and Redo are the field's only while it has text undo
// of its own to give: else they are the document's. The menus show the usual
// keys, which stay the views' and the fields' own: the actions hold none, so
// that no key has two meanings. An Undo or Redo key that the focus would
// leave unused (a field with nothing to take back, a pane, a toolbar) does
// what the menu does, wherever the last command left the focus.
#include <optional>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/MainFrame.h"
#include "controls/TextBoxKeys.h"
#include "navigation/DocumentView.h"
#include "platform/ClipboardText.h"

namespace {

using EditCommand = DocumentView::EditCommand;

struct EditEntry {
    int id;
    EditCommand command;
    const char* text;
    bool separatorBefore;
};

const EditEntry kEditMenu[] = {
    {ID_EDIT_UNDO, EditCommand::Undo, "&Undo\tCtrl+Z", false},
    {ID_EDIT_REDO, EditCommand::Redo, "&Redo\tCtrl+Y", false},
    {ID_EDIT_CUT, EditCommand::Cut, "Cu&t\tCtrl+X", true},
    {ID_EDIT_COPY, EditCommand::Copy, "&Copy\tCtrl+C", false},
    {ID_EDIT_PASTE, EditCommand::Paste, "&Paste\tCtrl+V", false},
    {ID_EDIT_CLEAR, EditCommand::Delete, "&Delete\tDel", false},
    {ID_EDIT_SELECT_ALL, EditCommand::SelectAll, "Select &All\tCtrl+A", true},
    {ID_EDIT_FIND, EditCommand::Find, "&Find...\tCtrl+F", true},
    {ID_EDIT_REPLACE, EditCommand::Replace, "&Replace...\tCtrl+H", false},
};
const EditEntry kFileMenu[] = {
    {ID_FILE_PRINT, EditCommand::Print, "&Print...\tCtrl+P", false},
    {ID_FILE_PRINT_PREVIEW, EditCommand::PrintPreview, "Print Pre&view", false},
};

// A focused line or text field and the commands it has; Find, Replace and
// printing are never a field's.
class FocusedField {
public:
    explicit FocusedField(QWidget* w)
        : m_line(qobject_cast<QLineEdit*>(w)), m_text(qobject_cast<QTextEdit*>(w)),
          m_plain(qobject_cast<QPlainTextEdit*>(w))
    {
    }
    bool Exists() const { return m_line || m_text || m_plain; }
    bool Has(EditCommand c) const
    {
        return Exists() && c != EditCommand::Find && c != EditCommand::Replace && c != EditCommand::Print &&
               c != EditCommand::PrintPreview;
    }
    bool Applies(EditCommand c) const
    {
        if (m_line) {
            const bool plain = m_line->echoMode() == QLineEdit::Normal;
            const bool writable = !m_line->isReadOnly();
            switch (c) {
            case EditCommand::Undo:
            case EditCommand::Redo: return tw::TextBoxCanUndo(m_line, c == EditCommand::Undo);
            case EditCommand::Cut: return writable && plain && m_line->hasSelectedText();
            case EditCommand::Copy: return plain && m_line->hasSelectedText();
            case EditCommand::Paste: return writable && tw::clipboardHasText();
            case EditCommand::Delete: return writable && m_line->hasSelectedText();
            case EditCommand::SelectAll: return !m_line->text().isEmpty();
            default: return false;
            }
        }
        // The boxes' own undo, or their document's (TextBoxKeys).
        if (m_plain && (c == EditCommand::Undo || c == EditCommand::Redo))
            return tw::TextBoxCanUndo(m_plain, c == EditCommand::Undo);
        QTextDocument* doc = m_text ? m_text->document() : m_plain ? m_plain->document() : nullptr;
        if (!doc)
            return false;
        const bool writable = !(m_text ? m_text->isReadOnly() : m_plain->isReadOnly());
        const bool selection = m_text ? m_text->textCursor().hasSelection() : m_plain->textCursor().hasSelection();
        switch (c) {
        case EditCommand::Undo: return writable && doc->isUndoAvailable();
        case EditCommand::Redo: return writable && doc->isRedoAvailable();
        case EditCommand::Cut:
        case EditCommand::Delete: return writable && selection;
        case EditCommand::Copy: return selection;
        case EditCommand::Paste: return writable && (m_text ? m_text->canPaste() : m_plain->canPaste());
        case EditCommand::SelectAll: return !doc->isEmpty();
        default: return false;
        }
    }
    void Run(EditCommand c)
    {
        if (m_line) {
            switch (c) {
            case EditCommand::Undo:
            case EditCommand::Redo: tw::TextBoxUndo(m_line, c == EditCommand::Undo); break;
            case EditCommand::Cut: m_line->cut(); break;
            case EditCommand::Copy: m_line->copy(); break;
            case EditCommand::Paste: {
                // As its key: a field that takes pasted text its own way (a
                // title edit ends its grey cue first) takes it so from here too.
                QKeyEvent key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
                QCoreApplication::sendEvent(m_line, &key);
                break;
            }
            case EditCommand::Delete: m_line->del(); break;
            case EditCommand::SelectAll: m_line->selectAll(); break;
            default: break;
            }
            return;
        }
        const auto run = [c](auto* edit) {
            switch (c) {
            case EditCommand::Undo: edit->undo(); break;
            case EditCommand::Redo: edit->redo(); break;
            case EditCommand::Cut: edit->cut(); break;
            case EditCommand::Copy: edit->copy(); break;
            case EditCommand::Paste: edit->paste(); break;
            case EditCommand::Delete: {
                QTextCursor cursor = edit->textCursor();
                cursor.removeSelectedText();
                edit->setTextCursor(cursor);
                break;
            }
            case EditCommand::SelectAll: edit->selectAll(); break;
            default: break;
            }
        };
        if (m_text)
            run(m_text);
        else if (m_plain && (c == EditCommand::Undo || c == EditCommand::Redo))
            tw::TextBoxUndo(m_plain, c == EditCommand::Undo);
        else if (m_plain)
            run(m_plain);
    }

private:
    QLineEdit* m_line;
    QTextEdit* m_text;
    QPlainTextEdit* m_plain;
};

// Whether the focused field takes the command: Undo and Redo only when it
// has text undo of its own to give.
bool fieldTakes(const FocusedField& field, EditCommand c)
{
    if (!field.Has(c))
        return false;
    return (c != EditCommand::Undo && c != EditCommand::Redo) || field.Applies(c);
}

// The Undo or Redo command a key press asks for, as the fields and views
// know them: Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z (and the platform's own).
std::optional<EditCommand> undoKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->matches(QKeySequence::Undo))
        return EditCommand::Undo;
    if (key->matches(QKeySequence::Redo) || (key->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
        (key->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)))
        return EditCommand::Redo;
    return std::nullopt;
}

// An Undo or Redo key typed into a text field of the main window that has no
// text undo of its own to give (a label shown anew after a command, a search
// box) runs the document's Undo or Redo, as the Edit menu does; the field
// would take the key and do nothing.
class UndoKeysOfEmptyFields : public QObject {
public:
    explicit UndoKeysOfEmptyFields(CMainFrame* frame) : QObject(frame), m_frame(frame)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (watched != focus || !focus || !m_frame->isAncestorOf(focus))
            return false;
        const std::optional<EditCommand> c = undoKey(static_cast<QKeyEvent*>(e));
        if (!c)
            return false;
        const FocusedField field(focus);
        if (!field.Exists() || fieldTakes(field, *c))
            return false;
        m_frame->RunEditCommandAtFocus(int(*c));
        return true;
    }

private:
    CMainFrame* m_frame;
};

} // namespace

void CMainFrame::RunEditCommandAtFocus(int command)
{
    const auto c = EditCommand(command);
    QWidget* focus = QApplication::focusWidget();
    FocusedField field(focus && isAncestorOf(focus) ? focus : nullptr);
    if (fieldTakes(field, c)) {
        if (field.Applies(c))
            field.Run(c);
    } else if (DocumentView* view = ActiveDocumentView()) {
        view->RunEditCommand(c);
    }
    UpdateEditCommandStates();
}

void CMainFrame::keyPressEvent(QKeyEvent* event)
{
    // An Undo or Redo key that no pane, toolbar or view took.
    if (const std::optional<EditCommand> c = undoKey(event)) {
        RunEditCommandAtFocus(int(*c));
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::CreateEditCommands(QMenu* edit, QMenu* file, QAction* before)
{
    const auto add = [this](QMenu* menu, const EditEntry& e, QAction* insertBefore) {
        if (e.separatorBefore)
            menu->insertSeparator(insertBefore);
        QAction* a = AddCommand(nullptr, e.id, QString::fromLatin1(e.text));
        menu->insertAction(insertBefore, a);
        // Asked again when run: a key given in Customize may run it while it shows as off.
        connect(a, &QAction::triggered, this, [this, command = e.command] { RunEditCommandAtFocus(int(command)); });
    };
    for (const EditEntry& e : kEditMenu)
        add(edit, e, nullptr);
    for (const EditEntry& e : kFileMenu)
        add(file, e, before);
    new UndoKeysOfEmptyFields(this);
}

void CMainFrame::UpdateEditCommandStates()
{
    QWidget* focus = QApplication::focusWidget();
    FocusedField field(focus && isAncestorOf(focus) ? focus : nullptr);
    DocumentView* view = ActiveDocumentView();
    const auto update = [&](const EditEntry& e) {
        if (QAction* a = Action(e.id))
            a->setEnabled(fieldTakes(field, e.command) ? field.Applies(e.command)
                                                       : view && view->CanRunEditCommand(e.command));
    };
    for (const EditEntry& e : kEditMenu)
        update(e);
    for (const EditEntry& e : kFileMenu)
        update(e);
}
