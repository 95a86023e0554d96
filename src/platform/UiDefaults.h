#pragma once
// The real Qt message boxes and file and colour dialogs behind tw::ui. The
// program's start-up and every widget test runner install them once, after the
// QApplication exists; model code reaches them only through tw::ui.
namespace tw::ui {

void installWidgetDefaults();

} // namespace tw::ui
