#pragma once
// Connects the AI module to the shell's services.
namespace shell {

// Installs what the AI module provides: the global system block loader.
void installAiWiring();

} // namespace shell
