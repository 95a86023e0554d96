#include "editor/TextReplace.h"

#include <Qsci/qsciscintillabase.h>

bool ReplaceTextRange(QsciScintillaBase* editor, long start, long end, const QByteArray& with)
{
    using S = QsciScintillaBase;
    editor->SendScintilla(S::SCI_BEGINUNDOACTION);
    editor->SendScintilla(S::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    editor->SendScintilla(S::SCI_SETTARGETEND, static_cast<unsigned long>(end));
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
