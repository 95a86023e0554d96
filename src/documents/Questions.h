#pragma once
// The question the boards and the timeline ask before they remove what the
// writer made.
#include <QString>

#include "platform/UiHooks.h"

class QWidget;

// Asks a question of Yes and No whose default, No, keeps what the writer
// made (a message box over parent); true for Yes.
inline bool AskDefaultNo(QWidget* parent, const QString& text)
{
    return tw::ui::messageBox(parent, text, QString(),
                              tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2 | tw::ui::MB_ICONQUESTION) == tw::ui::IDYES;
}
