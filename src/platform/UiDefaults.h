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

} // namespace tw::ui
