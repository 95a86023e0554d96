#pragma once
// Connects the AI module to the shell's services.
namespace shell {

// Installs what the AI module provides: the global system block loader, the
// chat view and the server and context dialogs of the global assistant.
void installAiWiring();

} // namespace shell
