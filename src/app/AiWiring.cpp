#include "app/AiWiring.h"

#include "ai/ChatBlocks.h"
#include "app/ShellServices.h"

namespace shell {

void installAiWiring()
{
    Services& s = services();
    // "GlobalSystem.sys": a damaged file leaves the list empty.
    s.loadGlobalSystem = [](const QString& path) { return tw::LoadGlobalSystemBlocks(path); };
}

} // namespace shell
