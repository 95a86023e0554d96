#include "navigation/ProjectHost.h"

namespace {

ProjectHost s_default;
ProjectHost* s_host = nullptr;

} // namespace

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
