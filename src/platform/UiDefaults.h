#pragma once
// The real Qt message boxes and file and colour dialogs behind tw::ui. The
// program's start-up and every widget test runner install them once, after the
// QApplication exists; model code reaches them only through tw::ui.
namespace tw::ui {

void installWidgetDefaults();

// From now on a dialog larger than the screen it opens on (a large scale
// factor, a small screen) is made to fit that screen's free area as it is
// shown, so that its buttons can be reached. The program installs it once.
void keepDialogsOnScreen();

// From now on, when a dialog or message box closes and leaves no window of the
// program active (a question closed and its dialog closed right after it, before
// the window manager gave the dialog the keyboard back), the window it was
// opened over takes the keyboard, so that the writer's next keys go somewhere.
// The program installs it once.
void giveTheKeyboardBackAsDialogsClose();

} // namespace tw::ui
