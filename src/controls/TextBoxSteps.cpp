#include "controls/TextBoxSteps.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "controls/TextBoxKeys.h"
#include "core/UndoStamps.h"

namespace tw {

namespace {

class TextBoxWatch : public QObject {
public:
    explicit TextBoxWatch(QWidget* box) : QObject(box), m_box(box)
    {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
            // The document's undo steps are counted: fewer than before is an
            // Undo, more a new step or a Redo. A change that makes no step (a
            // highlighter's colours) stamps nothing.
            QTextDocument* document = plain->document();
            m_count = document->availableUndoSteps();
            connect(document, &QTextDocument::contentsChanged, this, [this] { Seen(); });
            connect(document, &QTextDocument::undoCommandAdded, this, [this] { Seen(); });
        } else if (auto* line = qobject_cast<QLineEdit*>(box)) {
            // A line keeps no count: a change after which Redo has something
            // to bring is an Undo; a text set by the program has no undo.
            connect(line, &QLineEdit::textChanged, this, [this] { Seen(); });
        }
    }

    uint64_t made = 0, takenBack = 0;
    bool driving = false;   // StepTextBox stamps its own step

    void Seen()
    {
        if (driving)
            return;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(m_box)) {
            const int count = plain->document()->availableUndoSteps();
            if (count < m_count)
                takenBack = NextUndoStamp();
            else if (count > m_count)
                made = NextUndoStamp();
            m_count = count;
        } else if (auto* line = qobject_cast<QLineEdit*>(m_box)) {
            (line->isRedoAvailable() ? takenBack : made) = NextUndoStamp();
        }
    }
    void Counted()
    {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(m_box))
            m_count = plain->document()->availableUndoSteps();
    }

private:
    QWidget* m_box;
    int m_count = 0;
};

TextBoxWatch* watchOf(const QWidget* box)
{
    if (!box)
        return nullptr;
    for (QObject* o : box->children())
        if (auto* w = dynamic_cast<TextBoxWatch*>(o))
            return w;
    return nullptr;
}

} // namespace

void WatchTextBoxSteps(QWidget* box)
{
    if (IsTextBox(box) && !watchOf(box))
        new TextBoxWatch(box);
}

uint64_t TextBoxUndoStamp(const QWidget* box)
{
    const TextBoxWatch* w = watchOf(box);
    return w && TextBoxCanUndo(box, true) ? w->made : 0;
}

uint64_t TextBoxRedoStamp(const QWidget* box)
{
    const TextBoxWatch* w = watchOf(box);
    return w && TextBoxCanUndo(box, false) ? w->takenBack : 0;
}

void StepTextBox(QWidget* box, bool undo)
{
    TextBoxWatch* w = watchOf(box);
    if (w)
        w->driving = true;
    TextBoxUndo(box, undo);
    if (!w)
        return;
    w->driving = false;
    w->Counted();
    (undo ? w->takenBack : w->made) = NextUndoStamp();
}

} // namespace tw
