#include "platform/TypedText.h"

#include <QStringList>

#include "platform/UiHooks.h"

namespace tw::ui {

TypedText askAboutTypedText(QWidget* parent, const TypedTextQuestion& question)
{
    const QString editing = QStringLiteral("Keep editing");
    if (question.keep.isEmpty()) {
        // Nothing stores it from here: the default goes back to the text.
        const int answer = messageBox(parent, question.text, QString(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                                      {question.discard, editing});
        return answer == IDYES ? TypedText::Discard : TypedText::KeepEditing;
    }
    // The first button is the default, and a message box puts the focus on it.
    const int answer = messageBox(parent, question.text, QString(),
                                  MB_YESNOCANCEL | MB_ICONQUESTION, {question.keep, question.discard, editing});
    if (answer == IDYES)
        return TypedText::Keep;
    return answer == IDNO ? TypedText::Discard : TypedText::KeepEditing;
}

bool mayDropTypedText(QWidget* parent, bool typed, const TypedTextQuestion& question,
                      const std::function<bool()>& store)
{
    if (!typed)
        return true;
    switch (askAboutTypedText(parent, question)) {
    case TypedText::Keep: return store();
    case TypedText::Discard: return true;
    case TypedText::KeepEditing: break;
    }
    return false;
}

} // namespace tw::ui
