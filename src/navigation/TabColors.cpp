/*
 * Picks a tab's background colour in two steps: the kind of view gives a default or rules the tab
 * out, then a nonzero colour tag overrides the default. A second switch folds project kind numbers
 * into view families, with unlisted kinds falling to Other. Neither function keeps state.
 */
#include "navigation/TabColors.h"

#include "navigation/TagPalette.h"

// On false colorref is left untouched, even when the document has a colour tag, because the
// default case returns before the tag is considered.
bool TabColorFor(DocumentView::Kind viewKind, int documentKind, int colorTag, uint32_t& colorref)
{
    uint32_t untagged = 0;
    switch (viewKind) {
    case DocumentView::Manuscript: untagged = documentKind == 7 ? 0xC9F7F7 : kTagPalette[0]; break;
    case DocumentView::Timeline: untagged = 0xC9CDF7; break;
    case DocumentView::ImageBoard: untagged = 0xF7C9EC; break;
    case DocumentView::Character: untagged = 0xDDF7C9; break;
    case DocumentView::Place: untagged = 0xF7F6C9; break;
    case DocumentView::Grid: untagged = 0xD7C9F7; break;
    case DocumentView::AiChat: untagged = 0xD7C9F7; break;
    case DocumentView::PlotBoard: untagged = 0xF7C9DC; break;
    default: return false;
    }
    // The palette wraps round, so tag 8 shows entry 1, and tag 7 shows entry 0, the same colour as
    // an untagged manuscript text.
    colorref = colorTag != 0 ? TagPaletteColor(colorTag) : untagged;
    return true;
}

DocumentView::Kind ViewKindForDocumentKind(int kind)
{
    switch (kind) {
    case 2: case 5: case 7: case 14: return DocumentView::Manuscript;
    case 3: return DocumentView::ImageBoard;
    case 6: return DocumentView::Character;
    case 8: return DocumentView::Timeline;
    case 12: return DocumentView::Place;
    case 15: return DocumentView::Grid;
    case 16: return DocumentView::PlotBoard;
    case 17: return DocumentView::AiChat;
    default: return DocumentView::Other;
    }
}
