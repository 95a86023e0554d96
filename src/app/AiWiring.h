#pragma once
// Connects the AI module to the shell's services.
namespace shell {

// Installs what the AI module provides: the global system block loader, the
// chat view, the server and context dialogs of the global assistant, the
// global prompt templates with their editor, and the "AI Assistant" pane.
void installAiWiring();

} // namespace shell
