#include "editor/TextReplace.h"

#include <Qsci/qsciscintillabase.h>

bool ReplaceTextRange(QsciScintillaBase* editor, long start, long end, const QByteArray& with)
{
    using S = QsciScintillaBase;
    editor->SendScintilla(S::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    editor->SendScintilla(S::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    // The same bytes in place of themselves change nothing: no undo step, no
    // change to the document, no question in a read-only text.
    if (end - start == long(with.size())) {
        QByteArray there(with.size() + 1, '\0');
        if (end > start)
            editor->SendScintilla(S::SCI_GETTEXTRANGE, start, end, there.data());
        there.chop(1);
        if (there == with)
            return true;
    }
    editor->SendScintilla(S::SCI_BEGINUNDOACTION);
    // The removal alone first: a refused change asks no second time.
    bool replaced = true;
    if (end > start) {
        editor->SendScintilla(S::SCI_REPLACETARGET, uintptr_t(0), "");
        replaced = !editor->SendScintilla(S::SCI_GETREADONLY);
    }
    if (replaced && !with.isEmpty()) {
        editor->SendScintilla(S::SCI_REPLACETARGET, uintptr_t(with.size()), with.constData());
        replaced = !editor->SendScintilla(S::SCI_GETREADONLY);
    }
    editor->SendScintilla(S::SCI_ENDUNDOACTION);
    return replaced;
}
