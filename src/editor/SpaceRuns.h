#pragma once
// The styles that make each word of a manuscript a piece of its own for the
// editing component's measuring (see CQuorvelWriterCtrl): a run of spaces
// gets the space style, everything else style 0. A line that holds a
// right-to-left letter or a direction mark keeps style 0 throughout, so that
// its words are measured and drawn together, in the order the line's
// direction gives them. No windows.
#include <cstddef>
#include <string>
#include <string_view>

namespace tw::editor {

// Whether the UTF-8 bytes hold a letter of a right-to-left script (Hebrew,
// Arabic, Syriac, Thaana and the like, their presentation forms) or a
// direction mark or embedding. Unsure bytes count as such.
bool HasRightToLeft(std::string_view utf8);

// The styles of lines[from, to): lines is whole lines of UTF-8 text (from the
// start of a line to the end of one, or of the text), from <= to <= its size.
void SpaceRunStyles(std::string_view lines, size_t from, size_t to, char spaceStyle, std::string& styles);

} // namespace tw::editor
