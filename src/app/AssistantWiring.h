#pragma once
// The style assistants in the shell: the main frame's assistant is a LiveCorpus
// behind the shell's AssistantAccess, and the assistant commands run the
// assistant dialogs. InstallAssistants() is called once at start, before the
// main frame is made.
#include "app/LanguageAccess.h"

class LiveCorpus;
class QWidget;

void InstallAssistants();
// The live assistant behind the shell's interface; null for a stand-in.
// Panels and views that show matches, type phrases or mark unknown words use it.
LiveCorpus* LiveAssistantOf(AssistantAccess& assistant);
// Loads an assistant file into the shell's assistant on a worker thread while
// the window waits without freezing (progress and "Stop" when it takes more
// than a moment). 1 loaded, 0 not opened, -1 stopped: the assistant in use stays.
int LoadAssistantInBackground(QWidget* over, AssistantAccess& assistant, const QString& path);
