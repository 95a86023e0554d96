#pragma once
// The background colour of a document tab: the colour of its document's colour
// tag, else a colour per kind of view. No windows.
#include <cstdint>

#include "navigation/DocumentView.h"

// The family of view that shows documents of a project kind: 2, 5, 7 and 14
// manuscript texts, 3 image board, 6 character, 8 timeline, 12 place,
// 15 wordsheet, 16 plot board, 17 AI chat; Other for the rest.
DocumentView::Kind ViewKindForDocumentKind(int kind);

// The colour of a tab whose view is of viewKind, whose document has the project
// kind documentKind and the colour tag colorTag (0 none). False when views of
// that family keep the colour they have.
bool TabColorFor(DocumentView::Kind viewKind, int documentKind, int colorTag, uint32_t& colorref);
