#pragma once
// The background colour of a document tab: the colour of its document's colour
// tag, else a colour per kind of view. No windows.
#include <cstdint>

#include "navigation/DocumentView.h"

// The colour of a tab whose view is of viewKind, whose document has the project
// kind documentKind and the colour tag colorTag (0 none). False when views of
// that family keep the colour they have.
bool TabColorFor(DocumentView::Kind viewKind, int documentKind, int colorTag, uint32_t& colorref);
