#pragma once
// The colouring passes of the rich text control: listed words and phrases,
// quoted dialogue, *italic* and **bold** emphasis, "//" comments and web
// addresses. They run on the renderer's highlighter thread over a range
// [first, last] (last may lie beyond the text), read and write one cell at a
// time under the renderer's lock and never repaint. Each later pass paints
// only cells no earlier pass has coloured.
#include <cstdint>

#include "ai/TextCell.h"

namespace tw {

class TextRenderer;

void HighlightWords(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last);
void HighlightQuotes(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last);
void HighlightEmphasis(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last);
void HighlightComments(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last);
void HighlightUrls(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last);

// All passes in their order, as the highlighter runs them for one request.
void RunHighlightPasses(const HighlightRules& rules, TextRenderer& r, uint64_t first, uint64_t last);

} // namespace tw
