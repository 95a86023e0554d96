#include "navigation/ProjectHost.h"

#include "navigation/TagPalette.h"

namespace {

ProjectHost s_default;
ProjectHost* s_host = nullptr;

} // namespace

uint32_t ProjectHost::TagColor(int colorTag) const
{
    return TagPaletteColor(colorTag);
}

ProjectHost* projectHost()
{
    return s_host ? s_host : &s_default;
}

ProjectHost* setProjectHost(ProjectHost* host)
{
    ProjectHost* previous = s_host;
    s_host = host;
    return previous;
}
