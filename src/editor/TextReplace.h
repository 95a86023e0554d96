#pragma once
// Replacing a range of the editing component's text the way a writer expects
// from one command: one undo step, and in a read-only text one question.
// Window thread only.
#include <QByteArray>

class QsciScintillaBase;

// Replaces the bytes [start, end) with `with` as one undo step, leaving the
// target on the new text; the same bytes in place of themselves change nothing
// (no step). In a read-only text the removal goes first, so the
// editor asks once whether to allow changes; when the text stays read-only
// nothing changes and false is returned.
bool ReplaceTextRange(QsciScintillaBase* editor, long start, long end, const QByteArray& with);
