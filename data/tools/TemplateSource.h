#pragma once
// The readable source of the shipped prompt templates (data/AISettings/
// GlobalTemplate.txt): "=== name" starts a template, a line holding only a tag
// label starts a block, "#" lines before the first template are notes.
#include <string>
#include <string_view>
#include <vector>

#include "ai/AiGlobalTemplate.h"

namespace twdata {

// The templates of a UTF-8 source. Names, groups and descriptions come out in
// the 8-bit form, the group and description taken from the last "Group:" and
// "Description:" blocks (line breaks and tabs removed, trimmed). False with a
// reason for text outside a block, a template without a name or one without
// a "User:" block.
bool parseTemplateSource(std::string_view utf8, std::vector<tw::AiGlobalTemplate>& out, std::string* error);

} // namespace twdata
