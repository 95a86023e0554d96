/*
 * Lays out a scrolling cloud of coloured words and pictures and turns mouse and key input into
 * changes of the item list. Layout walks the items with a cursor, records shapes for Paint and
 * writes each item's rectangle back into the list; HitItem, dragging and wrapping read those
 * rectangles, so a layout must come before input. A press only records what was hit, a move may
 * turn it into a drag, and the release acts: delete, reorder, arrow, add or plain click. Changes
 * made here are followed by MarkModified, and listeners learn of actions through Post.
 */
#include "itemviews/TraitsCloud.h"

#include <algorithm>
#include <cstdlib>

#include <QPainter>

#include "imaging/PictureBudget.h"
#include "platform/UiHooks.h"

namespace tw {

namespace {

// Whether two lists hold the same stored items (what a file would keep).
bool SameItems(const std::vector<TraitsItem>& a, const std::vector<TraitsItem>& b)
{
    // The order of items counts, and so does their number, because both end iterators are given.
    // The rectangle is left out: Layout rewrites it without changing what is stored.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TraitsItem& x, const TraitsItem& y) {
        return x.text == y.text && x.color == y.color && x.colorTag == y.colorTag && x.kind == y.kind
               && x.linkId == y.linkId && x.extra1 == y.extra1 && x.extra2 == y.extra2 && x.note == y.note
               && x.imageId == y.imageId;
    });
}

// Boxes that only touch do not intersect: 0 to 10 and 10 to 20 give 10 < 10, false. Place relies
// on this, or an item right beside a picture would be pushed away from it.
bool intersects(const WRect& a, const WRect& b)
{
    return !a.isEmpty() && !b.isEmpty() && std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

const CISImageEx* findImage(const CImageCollection& images, int id)
{
    for (const auto& e : images.m_entries)
        if (e->m_nId == id)
            return &e->m_image;
    return nullptr;
}

// Gives the position in the collection, not the id, as TraitsEditRequest::pictureIndex expects; -1
// when no entry has that id.
int findImagePosition(const CImageCollection& images, int id)
{
    for (size_t i = 0; i < images.m_entries.size(); ++i)
        if (images.m_entries[i]->m_nId == id)
            return int(i);
    return -1;
}

} // namespace

// Reads the number after the first "#IMG:", in exactly these letters: "<#IMG:12>" gives 12. Text
// without the mark or without digits after it gives 0, which callers treat as no picture.
int ItemPictureNumber(const QString& text)
{
    const qsizetype at = text.indexOf(QStringLiteral("#IMG:"));
    if (at < 0)
        return 0;
    QString rest = text.mid(at + 5);
    const qsizetype close = rest.indexOf(u'>');
    if (close >= 0)
        rest.truncate(close);
    // Leading digits as atoi reads them (white space and a sign first).
    int i = 0;
    while (i < rest.size() && rest[i].isSpace())
        ++i;
    bool negative = false;
    if (i < rest.size() && (rest[i] == u'+' || rest[i] == u'-'))
        negative = rest[i++] == u'-';
    long long v = 0;
    while (i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9' && v < 1000000000LL)
        v = v * 10 + (rest[i++].unicode() - u'0');
    return int(negative ? -v : v);
}

TraitsCloud::TraitsCloud() : m_pList(&m_List)
{
    // Gives usable sizes from the start, so the model can be laid out before a window supplies its
    // own font height.
    InitSizes(12);
}

TraitsCloud::~TraitsCloud() = default;

// Takes a negative font height as well. A height of 12 gives a font of 12 * 120 / 96 = 15 and a
// row of 30; a height of 7 would give 8 and 17, so the lower limits of 10 and 18 apply.
void TraitsCloud::InitSizes(int h)
{
    m_nMenuFontHeight = std::abs(h);
    m_nFontHeight = std::max(10, m_nMenuFontHeight * 120 / 96);
    m_nRowHeight = std::max(18, m_nMenuFontHeight * 240 / 96);
}

// Sets the same two sizes from p, scaled by the menu font: with a menu height of 12, p = 100 gives
// a font of 12 and a row of 185 * 12 / 96 = 23. InitSizes overwrites both, so it has to be called
// first.
void TraitsCloud::SetTextSize(int p)
{
    m_nFontHeight = std::max(10, p * m_nMenuFontHeight / 96);
    m_nRowHeight = std::max(18, int(p * 1.85) * m_nMenuFontHeight / 96);
}

int TraitsCloud::CalcLayoutExtent() const
{
    // With a row of 30, two visible rows, a bottom line and a caption this is 60 + 1 + 1 + 21 =
    // 83.
    return int(m_nRowHeight * m_nVisibleRows + 1 + (m_bBottomLine ? 1 : 0) +
               (m_strCaption.isEmpty() ? 0.0 : 0.7 * m_nRowHeight));
}

int TraitsCloud::PictureItemHeight() const
{
    // Rounded up to an even number: a row of 30 and two picture rows give 60 - 7 = 53, so 54.
    int h = m_nRowHeight * m_nPictureRows - m_nRowHeight / 4;
    if (h & 1)
        ++h;
    return h;
}

// Shortens only what is drawn; the item keeps its text. With a limit of 20, a text of 50
// characters shows its first 14 and " ... [50]", which is 23 characters and so slightly over the
// limit. A limit of 0 means no shortening.
QString TraitsCloud::ShownText(const QString& text) const
{
    const int m = m_nMaxTextLength;
    if (m > 0 && text.size() > m)
        return text.left(std::max(0, m - 6)) + QStringLiteral(" ... [%1]").arg(text.size());
    return text;
}

// ---------------------------------------------------------------------------
// Layout

void TraitsCloud::Place(WRect& box, int width, int height)
{
    // Decides where a box goes: first it wraps to a new row if the box passes the right limit,
    // then it moves the box clear of pictures already placed. The caller must take the position
    // back from the box.
    const int bar = m_scroll.m_nThickness;
    int limit = m_clientWidth - bar - 1;
    // An item with an arrow is m_nFontHeight wider than without. Its row may run that much further
    // right, so selecting an item that just fitted does not make it wrap.
    if (box.top == m_nArrowRowTop)
        limit += m_nFontHeight;
    // The new row starts one pixel in. With underlining on, 6 more pixels separate the rows, which
    // leaves room for the line Layout draws 2 to 4 pixels below the selected box.
    if (box.right > limit) {
        box.left = 1;
        box.top = box.top + height + (m_bUnderlineSelection ? 6 : 0);
        box.right = width + 1;
        box.bottom = box.top + height;
    }
    // Tested against the plain limit, so a longer arrow row counts, and so does a box too wide for
    // any row. Layout uses the flag when it places the scroll bar.
    if (box.right > m_clientWidth - bar - 1)
        m_bOverflow = 1;
    const auto& items = List()->items;
    // A picture two or three rows high hangs into the rows below. A box that would start at 1
    // beside a picture spanning 1 to 61 is moved to 61. Only items before m_nLaidOut are looked
    // at, since the rectangles of later ones still come from the previous layout.
    for (int j = 0; j < m_nLaidOut && j < int(items.size()); ++j) {
        const TraitsItem& it = items[size_t(j)];
        if (it.imageId > 0 && intersects(WRect::from(it.rect), box)) {
            box.left = it.rect.x() + it.rect.width();
            box.right = box.left + width;
        }
    }
}

// Adds one word box at the cursor and leaves the cursor on that box; the caller moves c.left to
// the right edge before placing the next one. Empty text gives a square box. Boxes that belong to
// no row, such as the caption or the dragged copy, pass wrap as false and stay where the cursor
// is.
WRect TraitsCloud::TextBox(const QString& text, Cursor& c, int height, COLORREF fill, COLORREF ink, bool pressed,
                           bool rounded, bool wrap, bool keepColors, bool ghost, CloudShape::Font font)
{
    const QString shown = ShownText(text);
    const BoxColors colors = MakeBoxColors(fill, ink, m_crBack, m_bDisabled && !keepColors, pressed, ghost);
    const int width = shown.isEmpty() ? height : MeasureText(shown, font, false) + m_nFontHeight;
    WRect box{c.left, c.top, c.left + width, c.top + height};
    if (wrap)
        Place(box, width, height);
    c = {box.left, box.top, box.right, box.bottom};
    AddBox(box, colors, shown, font, rounded, m_nFontHeight);
    return box;
}

WRect TraitsCloud::ArrowBox(const QString& text, Cursor& c, COLORREF fill, COLORREF ink, bool pressed)
{
    const QString shown = ShownText(text);
    const BoxColors colors = MakeBoxColors(fill, ink, m_crBack, m_bDisabled, pressed, false);
    const int height = m_nRowHeight;
    const int width = (shown.isEmpty() ? height : MeasureText(shown, CloudShape::ItemFont, false) + m_nFontHeight) +
                      m_nFontHeight;
    WRect box{c.left, c.top, c.left + width, c.top + height};
    // Set before Place so that this row gets the wider limit, and again afterwards because the box
    // may have wrapped; the items that follow on the final row then get the same limit.
    m_nArrowRowTop = box.top;
    Place(box, width, height);
    m_nArrowRowTop = box.top;
    c = {box.left, box.top, box.right, box.bottom};

    CloudShape& s = AddBox(box, colors, shown, CloudShape::ItemFont, true, m_nFontHeight);
    // The text stops where the arrow part begins, at the extra m_nFontHeight that was added to the
    // width.
    s.textRect = {s.body.left, s.body.top, s.body.right - m_nFontHeight, s.body.bottom};
    s.separatorX = s.body.right - m_nFontHeight;
    const int partInset = std::max(1, m_nFontHeight / 8);
    s.part = {s.separatorX + 1 + partInset, s.body.top + partInset, s.body.right - partInset,
              s.body.bottom - partInset - 2};
    s.partFill = m_bArrowPressed ? ScaleChannels(colors.fill, 245) : LightenColor(colors.fill, 120);
    s.partText = QStringLiteral(">");
    // The clickable area reaches 2 pixels below the painted arrow. OnLButtonDown tests it.
    m_rcArrow = {s.part.left, s.part.top, s.part.right, s.part.bottom + 2};
    return box;
}

// Adds one picture box at the cursor, one to three rows high depending on the picture's height. An
// id with no picture gives an empty square of one row. The cursor is handled as in TextBox.
WRect TraitsCloud::PictureBox(int imageId, Cursor& c, COLORREF fill, COLORREF ink, bool pressed, bool wrap,
                              bool oneRow, bool ghost)
{
    const int a = m_nRowHeight;
    if (m_bDisabled) {
        fill = Dim(fill);
        ink = Dim(ink);
    }
    if (pressed)
        fill = LightenColor(fill, 50);
    COLORREF outline;
    if (ghost) {
        fill = MixColor(m_crAccent, m_crBack, 0.2);
        outline = LightenColor(fill, 120);
    } else {
        outline = ScaleChannels(fill, 155);
    }
    if (m_bDisabled)
        outline = Dim(outline);

    const CISImageEx* img = findImage(List()->images, imageId);
    // With a row of 30 these are M = 6, H1 = 24, H2 = 54, H3 = 84 and T = 24. A picture lower than
    // 24 is enlarged to 24, one of 24 to 29 stays unscaled in one row, one of 30 to 59 is scaled
    // to 54 over two rows, and one of 60 or more to 84 over three. With m_nPictureRows at 1 or 2
    // the cases stop earlier.
    const int M = 2 * (a / 8);
    const int H1 = a - M, H2 = 2 * a - M, H3 = 3 * a - M, T = int(0.8 * a);
    int rows = 1, shownW = 0, shownH = 0;
    CloudShape::ImageMode mode = CloudShape::NoImage;
    int width = a;
    if (img) {
        const int w = int(img->Width());
        const int h = std::max(1, int(img->Height()));
        if (h < H1 || oneRow) {
            shownH = H1, mode = CloudShape::Stretch;
        } else if (h < H2 - T) {
            shownH = h, mode = CloudShape::OwnSize;
        } else if (m_nPictureRows == 1) {
            shownH = h, mode = CloudShape::Clipped;
        } else if (h < H3 - T || m_nPictureRows == 2) {
            rows = 2, shownH = H2, mode = CloudShape::Stretch;
        } else {
            rows = 3, shownH = H3, mode = CloudShape::Stretch;
        }
        // Scaling keeps the shape: 100 by 60 in three rows of 30 becomes 140 by 84, and the box is
        // 146 wide.
        shownW = mode == CloudShape::Stretch ? int(double(shownH) * w / h) : w;
        width = M + shownW;
        if (width & 1)
            ++width;
    }
    const int height = rows * a;
    WRect box{c.left, c.top, c.left + width, c.top + height};
    if (wrap)
        Place(box, width, height);
    c = {box.left, box.top, box.right, box.bottom};

    CloudShape s;
    s.kind = CloudShape::Picture;
    s.rect = box;
    s.body = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    s.fill = fill;
    s.ink = ink;
    s.outline = outline;
    s.imageId = imageId;
    // A ghost shows only its coloured frame: no image rectangle is set, and the fill passed in has
    // been replaced above.
    if (ghost) {
        s.ghost = true;
        s.ghostTop = fill;
        s.fill = m_crBack;
    } else {
        s.corner = std::max(1, m_nFontHeight / 2);
        if (img) {
            const int w = int(img->Width()), h = std::max(1, int(img->Height()));
            const WRect inner{box.left + a / 8, box.top + a / 8, box.right - a / 8, box.bottom - a / 8};
            if (mode == CloudShape::Stretch) {
                // Fits by height first, then by width if that is too wide. The box may be a pixel
                // wider than the picture needs, because its width was made even, so the picture is
                // centred.
                int dh = inner.height();
                int dw = int(double(w) * dh / h);
                if (dw > inner.width()) {
                    dw = inner.width();
                    dh = int(double(h) * dw / std::max(1, w));
                }
                const int x = inner.left + (inner.width() - dw) / 2, y = inner.top + (inner.height() - dh) / 2;
                s.image = {x, y, x + dw, y + dh};
            } else if (w <= inner.width() && h <= inner.height()) {
                // The mode is decided again from the space inside the margins. In a row of 30 that
                // is 24 high, so a picture of 28 that was taken as own size above is shown
                // clipped.
                mode = CloudShape::OwnSize;
                const int x = inner.left + (inner.width() - w) / 2, y = inner.top + (inner.height() - h) / 2;
                s.image = {x, y, x + w, y + h};
            } else {
                mode = CloudShape::Clipped;
                const int vw = std::min(w, inner.width()), vh = std::min(h, inner.height());
                const int x = inner.left + (inner.width() - vw) / 2, y = inner.top + (inner.height() - vh) / 2;
                s.image = {x, y, x + vw, y + vh};
            }
            s.imageMode = mode;
        }
    }
    m_shapes.push_back(std::move(s));
    return box;
}

// Draws the dragged item at the gap where it would land, wrapping like a real item, so the items
// after it move over. m_nSelected must be a valid index; Layout checks that before calling.
void TraitsCloud::DrawGhost(Cursor& c, double g)
{
    const TraitsItem& it = List()->items[size_t(m_nSelected)];
    const COLORREF fill = BlendColor(it.color, m_crBack, g);
    const COLORREF ink = LightenColor(m_crBack, 70);
    const WRect box = it.imageId > 0 ? PictureBox(it.imageId, c, fill, ink, false, true, false, true)
                                     : TextBox(it.text, c, m_nRowHeight, fill, ink, false, true, true, false, true,
                                               CloudShape::ItemFont);
    c.left = box.right;
}

void TraitsCloud::Layout(int width, int height)
{
    // Shapes are painted in the order they are added, so the steps below run from background to
    // foreground: fill, caption, items, add box, dragged copy, notice, bottom line.
    BeginShapes(width, height);
    SetFontHeights(m_nFontHeight, int(m_nFontHeight * 0.8));
    auto& items = List()->items;
    const int count = int(items.size());
    const bool selValid = m_nSelected >= 0 && m_nSelected < count;

    AddFill({0, 0, width, height}, m_crBack);
    m_rcTrailing = {};
    m_rcCaption = {};
    const int ch = m_strCaption.isEmpty() ? 0 : int(m_nRowHeight * 0.7);
    m_nArrowRowTop = -1;
    m_bOverflow = 0;
    m_rcArrow = {};
    // The offset is 0 or negative. The caption and the items both start from it and so scroll
    // together.
    const int off = m_scroll.m_nOffset;

    if (ch > 0) {
        const WRect band{0, off, width, off + ch};
        m_rcCaption = {band.left, band.top, band.right, band.top + ch - 2};
        AddFill(band, m_crButtonFace);
        Cursor c{band.left, band.top, 0, 0};
        const WRect label = TextBox(m_strCaption, c, ch, m_crAccent, m_crAddText, false, false, false,
                                    !m_strNotice.isEmpty(), false, CloudShape::CaptionFont);
        const COLORREF edge = (m_bDisabled && m_strNotice.isEmpty()) ? MixColor(m_crAccent, m_crBack, 0.3) : m_crAccent;
        // Draws the slanted end of the caption: each pixel row is one pixel longer than the row
        // above, so a caption 21 high gets lengths 1 to 20.
        for (int j = 1; j < ch; ++j)
            AddFill({label.right, off + j, label.right + j, off + j + 1}, edge);
    }
    if (m_bGradient && !m_bPaletteMode) {
        const COLORREF top = MixColor(m_crButtonFace, m_crAccent, 0.96);
        const COLORREF bottom = MixColor(m_crButtonFace, m_crAccent, 0.9);
        AddGradient({0, ch, width, height}, top, bottom);
    }
    if (m_bHideItems) {
        m_drawnScroll = m_scroll;
        m_drawnScroll.m_rcBar = {};
        return;
    }
    AddFill({0, ch - 1, width, ch}, LightenColor(m_crBack, 50));

    Cursor c{1, off + ch, 0, 0};
    const double g = m_bPaletteMode ? 0.1 : 0.3;
    m_nLaidOut = 0;
    if (m_strNotice.isEmpty()) {
        for (int i = 0; i < count; ++i) {
            // Place must see only rectangles written in this pass, so the count grows with the
            // loop.
            m_nLaidOut = i;
            TraitsItem& it = items[size_t(i)];
            // Once the drop gap differs from its own index, the dragged item leaves the flow and
            // the ghost stands for it. Its empty rectangle keeps it out of hit tests and of the
            // picture check in Place.
            if (m_bDragging && i == m_nSelected && m_nDropIndex != m_nSelected) {
                it.rect = QRect();
                continue;
            }
            if (m_bDragging && i == m_nDropIndex && selValid && m_nDropIndex != m_nSelected && !m_bDeleteMode)
                DrawGhost(c, g);
            COLORREF fill = it.color;
            if (i == m_nHover)
                fill = LightenColor(fill, 40);
            COLORREF ink = ContrastColor(it.color);
            bool ghost = false;
            // While the drop gap is still its own, the item is drawn as a ghost in its place.
            if (m_bDragging && m_nDropIndex == i && i == m_nSelected) {
                fill = BlendColor(fill, m_crBack, g);
                ink = LightenColor(m_crBack, 70);
                ghost = true;
            }
            // A flash has to show on light and dark items alike: an average channel value below
            // 190 is lightened, one of 190 or more is darkened.
            if (m_nFlashIndex == i && m_nFlashPhase) {
                if ((GetRValue(fill) + GetGValue(fill) + GetBValue(fill)) / 3 < 190)
                    fill = LightenColor(fill, 200);
                else
                    fill = ScaleChannels(fill, 215);
            }
            const bool pressed = i == m_nSelected && m_bButtonDown;
            WRect box;
            if (it.imageId > 0)
                box = PictureBox(it.imageId, c, fill, ink, pressed, true, false, ghost);
            else if (m_bArrowMode && i == m_nSelected)
                box = ArrowBox(it.text, c, fill, ink, pressed);
            else
                box = TextBox(it.text, c, m_nRowHeight, fill, ink, pressed, true, true, false, ghost,
                              CloudShape::ItemFont);
            it.rect = box.toQRect();
            if (m_bUnderlineSelection && !m_bDragging && i == m_nSelected)
                AddFill({box.left, box.bottom + 2, box.right, box.bottom + 4}, 0xE1A161);
            c.left = box.right;
        }
        // Every item is laid out now: the add box keeps clear of the last picture too.
        m_nLaidOut = count;
    } else {
        // A notice takes the place of the items, and empty rectangles make sure that clicks cannot
        // hit what is not drawn.
        for (TraitsItem& it : items)
            it.rect = QRect();
    }
    int content = c.bottom - (off + ch);
    // A drop behind the last item has no item to draw the ghost before, so it is drawn here, ahead
    // of the add box.
    if (m_bDragging && m_nDropIndex >= count && selValid && m_nSelected != m_nDropIndex)
        DrawGhost(c, g);

    m_rcAdd = {};
    if (m_bShowAddBox) {
        WRect box;
        if (!m_bPaletteMode) {
            box = TextBox(QStringLiteral("+"), c, m_nRowHeight, m_nHover == -2 ? LightenColor(m_crAccent, 40) : m_crAccent,
                          m_crAddText, m_bAddPressed, true, true, false, false, CloudShape::ItemFont);
        } else {
            // In palette mode the box is left empty and the plus is a text shape of its own, so
            // its ink can be chosen against the background colour.
            box = TextBox(QString(), c, m_nRowHeight, m_nHover == -2 ? 0xF7E4DB : m_crBack, 0, m_bAddPressed, true,
                          true, false, false, CloudShape::ItemFont);
            CloudShape plus;
            plus.kind = CloudShape::Text;
            plus.rect = box;
            plus.text = QStringLiteral("+");
            const COLORREF contrast = ContrastColor(m_crBack);
            plus.ink = m_bDisabled ? MixColor(m_crBack, contrast, 0.7) : contrast;
            m_shapes.push_back(std::move(plus));
        }
        m_rcAdd = box;
        c.left = box.right;
        content = c.bottom - (off + ch);
    }
    // Begins one row height to the right of the last box and runs to the window's corner.
    // OnMouseMove treats a drop there as a deletion when m_bDeleteByDrop is set.
    m_rcTrailing = {c.left + m_nRowHeight, c.top, width, height};
    const int total = ch + content;
    m_nContentHeight = content;

    // The copy under the pointer is drawn without wrapping. Subtracting the grab offset keeps the
    // grabbed point under the pointer, and y is held between the top and one row above the bottom.
    if (m_bDragging && selValid) {
        const TraitsItem& it = items[size_t(m_nSelected)];
        const int x = m_ptDrag.x() - m_ptGrab.x();
        int y = std::max(0, m_ptDrag.y() - m_ptGrab.y());
        y = std::min(y, height - m_nRowHeight);
        Cursor d{x, y, 0, 0};
        int boxH = m_nRowHeight;
        CloudShape::Font font = CloudShape::ItemFont;
        // Over a delete area the copy shrinks to caption size behind a "Delete:" label, and a
        // picture is forced into one row.
        if (m_bDeleteMode) {
            boxH = ch > 0 ? ch : int(0.8 * m_nRowHeight);
            font = CloudShape::CaptionFont;
            const WRect del = TextBox(QStringLiteral("Delete:"), d, boxH, 0x5F0EF7, 0xFAFAFA, false, true, false,
                                      false, false, font);
            d.left = del.right;
        }
        if (it.imageId > 0)
            PictureBox(it.imageId, d, it.color, ContrastColor(it.color), false, false, m_bDeleteMode, false);
        else
            TextBox(it.text, d, boxH, it.color, ContrastColor(it.color), false, true, false, false, false, font);
    }
    if (!m_strNotice.isEmpty()) {
        Cursor n{0, ch, 0, 0};
        TextBox(m_strNotice, n, m_nRowHeight, m_crNotice, ContrastColor(m_crNotice), false, true, false, true, false,
                CloudShape::ItemFont);
    }

    m_scroll.SetRange(height, total);
    m_scroll.Layout(0, width, m_bOverflow ? m_scroll.m_nThickness / 2 : 0);
    // Copied before the offset is moved to the bottom: the shapes above were placed with the old
    // offset, and the painted bar has to agree with them. The new offset takes effect at the next
    // layout.
    m_drawnScroll = m_scroll;
    if (m_bStickToBottom && m_scroll.m_nRange < 0)
        m_scroll.m_nOffset = m_scroll.m_nRange;
    // Must stay the last shape added, because Paint takes the back of the list for this line.
    if (m_bBottomLine)
        AddFill({0, height - 1, width, height}, ScaleChannels(m_crBack, 215));
}

void TraitsCloud::Paint(QPainter* p, const QRect& clip) const
{
    // The bottom line is the last shape but sits above the bar in the original
    // order only when the bar is not drawn; drawing the bar before it keeps
    // the line along the whole edge.
    PaintShapes(p, clip, &List()->images);
    if (!m_bHideItems) {
        // Paint is const, so the bar is drawn from a copy.
        FlatVScrollBar bar = m_drawnScroll;
        bar.Draw(p, bar.m_rcBar.top, bar.m_rcBar.right, bar.m_rcBar.width());
        if (m_bBottomLine && !m_shapes.empty()) {
            const CloudShape& line = m_shapes.back();
            p->fillRect(line.rect.toQRect(), toQColor(line.fill));
        }
    }
}

// ---------------------------------------------------------------------------
// Input

int TraitsCloud::HitItem(QPoint pt) const
{
    // Uses the rectangles of the latest layout and returns the first item that contains the point,
    // or -1.
    const auto& items = List()->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (WRect::from(items[i].rect).contains(pt))
            return int(i);
    return -1;
}

// Clears the state of the previous action and records what the press hit; nothing is changed or
// posted until the release. A press that misses the items also clears the selection.
void TraitsCloud::OnLButtonDown(QPoint pt)
{
    m_bDragging = 0;
    m_bDeleteMode = 0;
    if (m_bHideItems) {
        m_bButtonDown = 0;
        return;
    }
    m_nHover = -1;
    m_bButtonDown = 1;
    m_ptPress = pt;
    m_ptGrab = QPoint(0, 0);
    m_bAddPressed = 0;
    m_bArrowPressed = 0;
    // Tested before the scroll bar because the arrow row may reach further right than other rows,
    // towards the bar; the arrow wins there.
    if (m_bArrowMode && m_rcArrow.contains(pt))
        m_bArrowPressed = 1;
    if (!m_bArrowPressed && m_scroll.OnLButtonDown(pt, m_scroll.m_rcBar.top)) {
        Invalidate();
        // The bar has taken the press, so the release must not count as a click.
        m_bButtonDown = 0;
        return;
    }
    if (m_rcAdd.contains(pt))
        m_bAddPressed = 1;
    m_nSelected = HitItem(pt);
    if (m_nSelected >= 0) {
        const TraitsItem& it = List()->items[size_t(m_nSelected)];
        m_crLast = it.color;
        m_ptGrab = pt - it.rect.topLeft();
    }
    Invalidate();
}

// Handles three states in turn: a move the scroll bar takes, a hover with no button down, and a
// held button that starts or continues a drag. In the hover value, -2 stands for the add box and
// -1 for nothing.
void TraitsCloud::OnMouseMove(QPoint pt)
{
    const int before = m_nHover;
    m_nHover = -1;
    if (m_scroll.OnMouseMove(pt, m_scroll.m_rcBar.top)) {
        Invalidate();
        return;
    }
    auto& items = List()->items;
    const int count = int(items.size());
    if (!m_bButtonDown) {
        if (m_rcAdd.contains(pt))
            m_nHover = -2;
        else
            m_nHover = HitItem(pt);
        if (m_nHover != before)
            RedrawNow();
        return;
    }
    const bool selValid = m_nSelected >= 0 && m_nSelected < count;
    if (!m_bDragging || !selValid) {
        const QPoint d = pt - m_ptPress;
        // A drag starts only after more than 5 pixels sideways or 4 up or down, so a slightly
        // shaky click stays a click. The drop gap starts at the item's own index.
        if ((std::abs(d.x()) > 5 || std::abs(d.y()) > 4) && selValid) {
            m_nDragSource = m_nDropIndex = m_nSelected;
            m_ptDrag = pt;
            m_bDragging = 1;
            m_bDeleteMode = 0;
            RedrawNow();
        }
        return;
    }
    m_ptDrag = pt;
    QPoint hit = pt;
    // When a tall picture is held below its first row, the gap is looked up at the height of the
    // copy's top edge instead of the pointer.
    if (m_ptGrab.y() > m_nRowHeight)
        hit.setY(pt.y() - m_ptGrab.y());
    for (int i = 0; i < count; ++i) {
        const WRect r = WRect::from(items[size_t(i)].rect);
        if (r.isEmpty())
            continue;
        // The left half of an item means the gap before it, the right half the gap after it. The
        // right part starts one pixel early, so the middle column of an odd width belongs to one
        // of them. Between items the last gap is kept.
        const int half = r.width() / 2;
        if (WRect{r.left, r.top, r.left + half, r.bottom}.contains(hit)) {
            m_nDropIndex = i;
            break;
        }
        if (WRect{r.right - half - 1, r.top, r.right, r.bottom}.contains(hit)) {
            m_nDropIndex = i + 1;
            break;
        }
    }
    if (m_rcAdd.contains(hit))
        m_nDropIndex = count;
    if (m_nDropIndex > count)
        m_nDropIndex = count;
    m_bDeleteMode = m_bDeleteByDrop && (m_rcCaption.contains(pt) || m_rcTrailing.contains(hit));
    RedrawNow();
}

void TraitsCloud::OnLButtonUp(QPoint pt)
{
    (void)pt;
    m_scroll.m_bDragging = false;
    TraitsItemList* list = List();
    if (m_bButtonDown) {
        m_bButtonDown = 0;
        const int count = list->GetSize();
        if (m_bDragging) {
            m_bDragging = 0;
            if (m_bDeleteMode && m_nSelected >= 0 && m_nSelected < count) {
                m_bDeleteMode = 0;
                // The question comes before any change; a refusal ends the drag with the list as
                // it was, nothing selected and nothing posted.
                if (!ConfirmRemove(list->items[size_t(m_nSelected)].text)) {
                    m_bArrowPressed = 0;
                    m_nSelected = -1;
                    Invalidate();
                    return;
                }
                {
                    const ListChange change(*this);
                    list->DeleteItem(m_nSelected);
                }
                m_bArrowPressed = 0;
                m_nSelected = -1;
                Post(kNotifyEvent, kEventDelete);
                MarkModified();
                Invalidate();
                return;
            }
            m_bDeleteMode = 0;
            const int p = m_nSelected, d = m_nDropIndex;
            if (p >= 0 && p < count && d >= 0 && d <= count && p != d && d != p + 1) {
                // Move by index: the copy goes into the gap at d, then the
                // original (after the copy when d <= p) is removed. The gaps on
                // either side of the item leave it where it was: no mark.
                const ListChange change(*this);
                TraitsItem moved = list->items[size_t(p)];
                list->items.insert(list->items.begin() + d, moved);
                // With A B C D, moving index 0 to gap 3 gives A B C A D; index 0 is erased,
                // leaving B C A D with 2 selected. Moving index 3 to gap 1 gives A D B C D; the
                // original is now at 4, and after erasing it 1 is selected.
                const int original = d <= p ? p + 1 : p;
                list->items.erase(list->items.begin() + original);
                m_nSelected = original < d ? d - 1 : d;
                MarkModified();
            }
            m_nDropIndex = -1;
            m_bArrowPressed = 0;
            Invalidate();
            // Posted for each drop that is not a deletion, even one that moved nothing.
            Post(kNotifyEvent, kEventReorder);
            return;
        }
        if (m_bArrowMode && m_bArrowPressed) {
            m_bArrowPressed = 0;
            Invalidate();
            Post(kNotifyEvent, kEventArrow);
            return;
        }
        if (m_bAddPressed) {
            m_nSelected = -1;
            m_bArrowPressed = 0;
            m_bAddPressed = 0;
            Invalidate();
            // Only what the editor or the colour picker added marks the list:
            // "+" then Cancel leaves it as it was.
            const ListChange change(*this);
            // A dictionary file decides first: with one the editor runs, without one palette mode
            // opens the colour picker, and with neither only the event below is posted.
            if (!m_strDictionaryFile.isEmpty()) {
                list->EnsureDictionaryLoaded(m_strDictionaryFile);
                list->itemHeight = PictureItemHeight();
                TraitsEditRequest request;
                request.list = list;
                request.wordMode = m_nWordMode;
                request.repaintOwner = [this] { Invalidate(); };
                // Taken after the dictionary is loaded, so the comparison shows only what happened
                // from the editor on.
                const std::vector<TraitsItem> before = list->items;
                FinishEditor(RunEditor(request));
                Invalidate();
                if (!SameItems(before, list->items))
                    MarkModified();
            } else if (m_bPaletteMode) {
                COLORREF color = m_crLast;
                if (PickColor(color)) {
                    m_crLast = color;
                    list->AddColorSwatch(color, int(color));
                    Invalidate();
                    MarkModified();
                }
            }
            // Posted after a cancelled editor or picker too; MarkModified alone tells of a change.
            Post(kNotifyEvent, kEventAdd);
            return;
        }
        if (m_nSelected >= 0)
            Post(kNotifyItem, m_nSelected);
        else if (m_bPostEmptyClicks)
            Post(kNotifyEvent, kEventEmptyClick);
    }
    m_bArrowPressed = 0;
    m_bButtonDown = 0;
    Invalidate();
}


// Brings the dictionary file and the copy in memory together after the editor: discarded edits are
// dropped by loading the file again, others are saved. An unchanged dictionary is left alone.
void TraitsCloud::FinishEditor(const TraitsEditResult& r)
{
    TraitsItemList* list = List();
    if (r.dictionaryChanged) {
        if (r.discardChanges)
            list->LoadDictionary(m_strDictionaryFile);
        else
            list->SaveDictionary();
    }
}

void TraitsCloud::OnLButtonDblClk(QPoint pt)
{
    TraitsItemList* list = List();
    const int hit = HitItem(pt);
    if (hit >= 0) {
        m_nSelected = hit;
        m_crLast = list->items[size_t(hit)].color;
    }
    Post(kNotifyEvent, kEventDoubleClick);
    if (m_strDictionaryFile.isEmpty() || m_nSelected < 0 || m_nSelected >= list->GetSize())
        return;
    list->EnsureDictionaryLoaded(m_strDictionaryFile);
    list->itemHeight = PictureItemHeight();
    // The editor runs its own event loop, during which the selection may move, so the index is
    // kept here and checked against the list's size again afterwards.
    const int index = m_nSelected;
    const TraitsItem item = list->items[size_t(index)];
    TraitsEditRequest request;
    request.list = list;
    request.wordMode = m_nWordMode;
    request.replaceText = item.text;
    request.replacedColor = item.color;
    const int number = ItemPictureNumber(item.text);
    request.pictureIndex = number > 0 ? findImagePosition(list->Dictionary().images, number) : -1;
    request.repaintOwner = [this] { Invalidate(); };
    const ListChange change(*this);
    const std::vector<TraitsItem> before = list->items;
    const TraitsEditResult r = RunEditor(request);
    if (r.accepted && index < list->GetSize()) {
        TraitsItem& it = list->items[size_t(index)];
        const int oldId = it.imageId;
        int newId = 0;
        const auto& pictures = list->Dictionary().images.m_entries;
        if (r.pictureIndex >= 0 && size_t(r.pictureIndex) < pictures.size()) {
            // The picture is copied from the dictionary into the list's own pictures, at most four
            // item heights wide and one high. It has to be done before FinishEditor, which may
            // load the dictionary again.
            newId = list->AddPicture(pictures[size_t(r.pictureIndex)]->m_image, 4 * list->itemHeight,
                                     list->itemHeight);
            if (newId == 0)   // the item keeps its word without the picture, and that is said
                tw::ui::messageBox(nullptr, tw::imaging::PictureNotAddedMessage(r.word), QString(),
                                   tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        }
        // Assigned before the search below, or this item itself would still count as a user of the
        // old picture. The old picture is removed only when no item refers to it.
        it.imageId = newId;
        if (oldId > 0 && oldId != newId &&
            std::none_of(list->items.begin(), list->items.end(), [oldId](const TraitsItem& x) { return x.imageId == oldId; }))
            list->images.Remove(oldId);
        it.color = r.color;
        it.text = r.word;
    }
    FinishEditor(r);
    Invalidate();
    if (!SameItems(before, list->items))
        MarkModified();
}

void TraitsCloud::OnKeyDown(int qtKey)
{
    if (qtKey != Qt::Key_Delete)
        return;
    TraitsItemList* list = List();
    if (m_nSelected >= 0 && m_nSelected < list->GetSize()) {   // nothing selected: nothing marked
        if (!ConfirmRemove(list->items[size_t(m_nSelected)].text)) {
            Invalidate();
            return;
        }
        const ListChange change(*this);
        list->DeleteItem(m_nSelected);
        m_nSelected = -1;
        MarkModified();
    }
    // Posted even when nothing was selected; only a real deletion marks the list.
    Post(kNotifyEvent, kEventDelete);
    Invalidate();
}

void TraitsCloud::OnMouseWheel(int delta)
{
    // One row for each wheel event, whatever the size of delta.
    if (delta > 0)
        m_scroll.m_nOffset += m_nRowHeight;
    else if (delta < 0)
        m_scroll.m_nOffset -= m_nRowHeight;
    // The offset runs from m_nRange, negative when the content is taller than the view, up to 0.
    // The limit of 0 is applied last, so content that fits always ends at 0.
    if (m_scroll.m_nOffset < m_scroll.m_nRange)
        m_scroll.m_nOffset = m_scroll.m_nRange;
    if (m_scroll.m_nOffset > 0)
        m_scroll.m_nOffset = 0;
    m_scroll.m_bHover = true;
    Invalidate();
}

void TraitsCloud::OnTimer()
{
    // Each tick stops the timer and starts it again only if more are to come. StartFlash begins
    // lit; ticks 1 and 3 turn the item dark, 2 and 4 light it, and tick 5 ends the flash, so it
    // lights up three times.
    StopFlashTimer();
    m_nFlashPhase = m_nFlashPhase ? 0 : 1;
    ++m_nFlashCount;
    if (m_nFlashCount < 5) {
        StartFlashTimer(100);
    } else {
        m_nFlashIndex = -1;
        m_nFlashPhase = 0;
    }
    Invalidate();
}

void TraitsCloud::StartFlash(int index)
{
    // Resets the count and phase too, so a flash started during another runs its full length on
    // the new item.
    m_nFlashIndex = index;
    m_nFlashCount = 0;
    m_nFlashPhase = 1;
    StartFlashTimer(100);
    Invalidate();
}

} // namespace tw
