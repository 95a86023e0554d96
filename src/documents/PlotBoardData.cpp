/*
 * Holds a plot board's cards, changes them, keeps one undo state and reads and writes the stored
 * form. Positions and sizes are fractions of the canvas, so pixel arguments are divided by its
 * size on the way in and multiplied on the way out, and a zoom leaves the cards untouched. The
 * order of the card list is the stacking order, with the last card in front, and the selection is
 * an index into it that has to follow each reordering. Commands that add or restack cards open an
 * undo step before they touch the list.
 */
#include "documents/PlotBoardData.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QUrl>

#include "documents/FreeItemSpot.h"
#include "documents/SamePicture.h"
#include "platform/Archive.h"

// --- cards ---------------------------------------------------------------------------------

void CPlotCard::CopyFrom(const CPlotCard& source)
{
    // Going on would empty the card's own layout rectangles and copy its item list onto itself.
    if (&source == this)
        return;
    title = source.title;
    text = source.text;
    x = source.x;
    y = source.y;
    width = source.width;
    height = source.height;
    color = source.color;
    reserved1 = source.reserved1;
    kind = source.kind;
    reserved2 = source.reserved2;
    reserved3 = source.reserved3;
    reserved4 = source.reserved4;
    reserved5 = source.reserved5;
    reserved6 = source.reserved6;
    reservedText = source.reservedText;
    linkedItems.CopyFrom(&source.linkedItems);
    // The rectangles describe where the source was last painted; the copy has none until it is
    // painted itself.
    textRect = titleRect = itemsRect = QRect();
}

// The order of these writes is the stored format and differs from the order of the fields in the
// class. The reader has to match it call for call, so a change here needs the same change there.
// The reserved values are written back as they were read, which keeps them through a load and
// save.
void CPlotCard::Serialize(tw::ArchiveWriter& ar)
{
    ar.writeString(title);
    ar.writeString(text);
    ar.writeDouble(x);
    ar.writeDouble(y);
    ar.writeDouble(width);
    ar.writeDouble(height);
    ar.writeU32(color);
    ar.writeI32(reserved1);
    ar.writeI32(kind);
    ar.writeI32(reserved2);
    ar.writeI32(reserved3);
    ar.writeI32(reserved4);
    ar.writeI32(reserved5);
    ar.writeI32(reserved6);
    ar.writeString(reservedText);
    linkedItems.Write(ar);
    ar.writeU8(0);
}

void CPlotCard::Serialize(tw::ArchiveReader& ar)
{
    title = ar.readString();
    text = ar.readString();
    x = ar.readDouble();
    y = ar.readDouble();
    width = ar.readDouble();
    height = ar.readDouble();
    color = ar.readU32();
    reserved1 = ar.readI32();
    kind = ar.readI32();
    reserved2 = ar.readI32();
    reserved3 = ar.readI32();
    reserved4 = ar.readI32();
    reserved5 = ar.readI32();
    reserved6 = ar.readI32();
    reservedText = ar.readString();
    linkedItems.Read(ar);
    // The end byte's value is not checked, but it must be consumed or the next card would start
    // one byte early.
    ar.readU8();
}

// --- the board --------------------------------------------------------------------------------

namespace {

// v truncated towards zero; values an int cannot hold (and NaN) are held to its range.
int Trunc(double v)
{
    // NaN is the one value unequal to itself. It would pass through the clamp, and converting it
    // to int is undefined.
    if (!(v == v))
        return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

// A stored size that is not positive: its magnitude, or the smallest size
// for 0 and values that are not finite.
double PositiveSize(double v)
{
    // For example -0.3 becomes 0.3, while 0, NaN and infinity become 0.01. Heights use the same
    // smallest value as widths.
    if (!std::isfinite(v) || v == 0.0)
        return CPlotBoardData::kMinWidth;
    return std::fabs(v);
}

} // namespace

CPlotBoardData::CPlotBoardData() = default;

CPlotBoardData::~CPlotBoardData() = default;

// On a canvas of 1500 pixels, x 0.25 and width 0.5 give left 375 and width 750. Position and size
// are truncated separately, so the right edge can fall a pixel short of the truncated sum.
QRect CPlotBoardData::CardRect(const CPlotCard& card) const
{
    const int left = Trunc(canvasWidth * card.x);
    const int top = Trunc(canvasHeight * card.y);
    return QRect(left, top, Trunc(canvasWidth * card.width), Trunc(canvasHeight * card.height));
}

void CPlotBoardData::ClearHandles()
{
    for (QRect& r : handleRects)
        r = QRect();
}

// Empties the board and drops its undo. Title, zoom and the modified mark stay as they are, so a
// caller that needs them reset must do it.
void CPlotBoardData::RemoveAll()
{
    cards.clear();
    ClearUndo();
    selected = -1;
    locked = 0;
    backgroundColor = kDefaultBackground;
    corkboard = 0;
    ClearHandles();
}

namespace {

bool SameItems(const TraitsItemList& a, const TraitsItemList& b)
{
    const auto sameItem = [](const TraitsItem& x, const TraitsItem& y) {
        return x.text == y.text && x.color == y.color && x.colorTag == y.colorTag && x.kind == y.kind
               && x.linkId == y.linkId && x.extra1 == y.extra1 && x.extra2 == y.extra2 && x.note == y.note
               && x.imageId == y.imageId;
    };
    const auto sameEntry = [](const std::unique_ptr<ImageCollectionEntry>& x,
                              const std::unique_ptr<ImageCollectionEntry>& y) {
        return x->m_nId == y->m_nId && SamePicture(x->m_image, y->m_image);
    };
    // Given both ends, std::equal also answers false for lists of different length, and the order
    // of items and pictures counts.
    return std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end(), sameItem)
           && std::equal(a.images.m_entries.begin(), a.images.m_entries.end(), b.images.m_entries.begin(),
                         b.images.m_entries.end(), sameEntry);
}

// Everything a card shows and stores.
bool SameCard(const CPlotCard& a, const CPlotCard& b)
{
    // The fractions are compared exactly: an undo copy takes them over bit for bit, so an
    // untouched card still matches. Layout rectangles are left out because painting alone changes
    // them.
    return a.title == b.title && a.text == b.text && a.x == b.x && a.y == b.y && a.width == b.width
           && a.height == b.height && a.color == b.color && a.textColor == b.textColor && a.kind == b.kind
           && a.reserved1 == b.reserved1 && a.reserved2 == b.reserved2 && a.reserved3 == b.reserved3
           && a.reserved4 == b.reserved4 && a.reserved5 == b.reserved5 && a.reserved6 == b.reserved6
           && a.reservedText == b.reservedText && SameItems(a.linkedItems, b.linkedItems);
}

// A copy that draws and is stored as the card is: with its text colour and
// its chips' pictures (shared with the card until one side changes them), for
// the undo and for drawing on another thread.
std::unique_ptr<CPlotCard> CardCopy(const CPlotCard& card)
{
    auto copy = std::make_unique<CPlotCard>();
    copy->CopyFrom(card);
    // CopyFrom leaves the text colour alone, so it is carried over here.
    copy->textColor = card.textColor;
    // Keeps the numbering going from the same point after an undo, so that a new picture does not
    // get an id already used by one in the copy.
    copy->linkedItems.images.m_nNextId = card.linkedItems.images.m_nNextId;
    for (const auto& entry : card.linkedItems.images.m_entries) {
        auto e = std::make_unique<ImageCollectionEntry>();
        e->m_nId = entry->m_nId;
        e->m_image.ShareFrom(entry->m_image);
        copy->linkedItems.images.m_entries.push_back(std::move(e));
    }
    return copy;
}

} // namespace

PlotBoardUndoState CPlotBoardData::CaptureUndo() const
{
    PlotBoardUndoState state;
    state.cards.reserve(cards.size());
    for (const auto& card : cards)
        state.cards.push_back(CardCopy(*card));
    state.backgroundColor = backgroundColor;
    state.corkboard = corkboard;
    return state;
}

bool CPlotBoardData::MatchesUndo(const PlotBoardUndoState& state) const
{
    return state.backgroundColor == backgroundColor && state.corkboard == corkboard
           && std::equal(cards.begin(), cards.end(), state.cards.begin(), state.cards.end(),
                         [](const auto& a, const auto& b) { return SameCard(*a, *b); });
}

// Swapping makes one state serve both directions: afterwards it holds what the board had, ready
// for the opposite step. No card is copied. The selected index is not touched and may lie past the
// end of the restored list, so the caller has to set it.
void CPlotBoardData::ExchangeUndo(PlotBoardUndoState& state)
{
    std::swap(cards, state.cards);
    std::swap(backgroundColor, state.backgroundColor);
    std::swap(corkboard, state.corkboard);
    // The restored cards still carry rectangles from an earlier paint, which could be hit by the
    // mouse at places where nothing is drawn now.
    for (auto& card : cards)
        card->textRect = card->titleRect = card->itemsRect = QRect();
    ClearHandles();
}

void CPlotBoardData::AddCard(const QString& cardTitle, const QString& cardText, int left, int top, int w, int h)
{
    // Has to come before the card is added, so that the step starts from the board as it was.
    UndoStep step(*this);
    auto card = std::make_unique<CPlotCard>();
    card->title = cardTitle;
    card->text = cardText;
    // The cast prevents integer division: left 300 on a 1500 pixel canvas gives 0.2, not 0.
    card->x = double(left) / canvasWidth;
    card->y = double(top) / canvasHeight;
    card->width = double(w) / canvasWidth;
    card->height = double(h) / canvasHeight;
    card->color = kNewCardColor;
    // Needs the size set above, and runs before the card joins the list so that the card does not
    // find itself in the way.
    PlaceWhereSeen(*card);
    cards.push_back(std::move(card));
    modified = 1;
    selected = GetCount() - 1;
}

// Copies the geometry along with the cards, so the copy draws at the same zoom and text size
// without being measured again. The visible part, drag start, handle rectangles and modified mark
// are not taken over.
std::unique_ptr<CPlotBoardData> CPlotBoardData::CloneForDrawing() const
{
    auto copy = std::make_unique<CPlotBoardData>();
    copy->title = title;
    copy->zoom = zoom;
    copy->canvasWidth = canvasWidth;
    copy->canvasHeight = canvasHeight;
    copy->canvasUnitsX = canvasUnitsX;
    copy->canvasUnitsY = canvasUnitsY;
    copy->textUnit = textUnit;
    copy->selected = selected;
    copy->minHeight = minHeight;
    copy->locked = locked;
    copy->backgroundColor = backgroundColor;
    copy->corkboard = corkboard;
    copy->cards.reserve(cards.size());
    for (const auto& card : cards)
        copy->cards.push_back(CardCopy(*card));
    return copy;
}

void CPlotBoardData::AddCardCopy(const CPlotCard& source, bool offset)
{
    // The source may be one of the cards: read it before the list changes.
    auto card = std::make_unique<CPlotCard>();
    card->title = source.title;
    card->text = source.text;
    card->x = source.x;
    card->y = source.y;
    card->width = source.width;
    card->height = source.height;
    card->color = source.color;
    if (offset) {
        // A source at x 0.20 is first tried at 0.21, then moved on if that spot would cover a
        // card.
        card->x += kNewCardStep;
        card->y += kNewCardStep;
        PlaceWhereSeen(*card);
    }
    UndoStep step(*this);
    cards.push_back(std::move(card));
    modified = 1;
    selected = GetCount() - 1;
}

// The search gets the wanted spot, the card's size, the step and the furthest position at which
// the card still fits: a card 0.3 wide may start at 0.7 at most. The card must not be in the list
// yet.
void CPlotBoardData::PlaceWhereSeen(CPlotCard& card) const
{
    const QPointF spot = FreeItemSpot(QPointF(card.x, card.y), QSizeF(card.width, card.height),
                                      QPointF(kNewCardStep, kNewCardStep),
                                      QPointF(1.0 - card.width, 1.0 - card.height), seen, cards,
                                      [](const auto& c) { return QRectF(c->x, c->y, c->width, c->height); });
    card.x = spot.x();
    card.y = spot.y();
}

// Moves the card back inside the canvas without resizing it: x 0.8 with width 0.3 becomes x 0.7.
// An index without a card is ignored.
void CPlotBoardData::ClampCard(int index)
{
    CPlotCard* c = GetAt(index);
    if (!c)
        return;
    if (c->x < 0)
        c->x = 0;
    if (c->y < 0)
        c->y = 0;
    if (c->x + c->width > 1.0)
        c->x = 1.0 - c->width;
    if (c->y + c->height > 1.0)
        c->y = 1.0 - c->height;
}

// The right edge stays where dragStart has it, so dragStart must hold the card as it was when the
// drag began. From x 0.2 and width 0.3, left 150 on a 1500 pixel canvas gives x 0.1 and width 0.4.
void CPlotBoardData::DragLeftEdge(int index, int left)
{
    CPlotCard* c = GetAt(index);
    if (!c)
        return;
    const CPlotCard& start = dragStart;
    c->x = double(left) / canvasWidth;
    ClampCard(index);
    c->width = start.x + start.width - c->x;
    if (c->width < kMinWidth) {
        c->width = kMinWidth;
        // Dragged past the right edge, the card stops at its smallest width, still ending where it
        // did: 0.49 for an edge at 0.5.
        c->x = start.x + start.width - kMinWidth;
    }
}

void CPlotBoardData::DragRightEdge(int index, int left)
{
    CPlotCard* c = GetAt(index);
    if (!c)
        return;
    // The argument is where the card's left edge would be had the whole card moved with the
    // pointer. From x 0.2 and width 0.3, left 450 of 1500 gives 0.3 + 0.3 - 0.2 = 0.4, wider by
    // the 0.1 moved.
    c->width = double(left) / canvasWidth + dragStart.width - c->x;
    if (c->width < kMinWidth)
        c->width = kMinWidth;
    if (c->x + c->width > 1.0)
        c->width = 1.0 - c->x;
    if (c->y + c->height > 1.0)
        c->height = 1.0 - c->y;
}

// The bottom edge stays at the drag's start. The lower limit is minHeight, a field that can change
// with the geometry, not the fixed smallest width.
void CPlotBoardData::DragTopEdge(int index, int top)
{
    CPlotCard* c = GetAt(index);
    if (!c)
        return;
    const CPlotCard& start = dragStart;
    c->y = double(top) / canvasHeight;
    ClampCard(index);
    c->height = start.y + start.height - c->y;
    if (c->height < minHeight) {
        c->y = start.y + start.height - minHeight;
        c->height = minHeight;
    }
}

void CPlotBoardData::DragBottomEdge(int index, int top)
{
    CPlotCard* c = GetAt(index);
    if (!c)
        return;
    // Works as the right edge does: y 0.2 and height 0.2 with top 450 of 1500 give a height of
    // 0.3.
    c->height = double(top) / canvasHeight + dragStart.height - c->y;
    if (c->height < minHeight)
        c->height = minHeight;
    if (c->x + c->width > 1.0)
        c->width = 1.0 - c->x;
    if (c->y + c->height > 1.0)
        c->height = 1.0 - c->y;
}

void CPlotBoardData::BringToFront()
{
    UndoStep step(*this);   // marks the board only when the card moved in the stack
    // No selection, an index outside the list and a card already in front all end here.
    if (!Selected() || selected == GetCount() - 1)
        return;
    // The card is taken out of its slot first, because erasing the slot would otherwise destroy
    // it.
    auto card = std::move(cards[size_t(selected)]);
    cards.erase(cards.begin() + selected);
    cards.push_back(std::move(card));
    selected = GetCount() - 1;
}

void CPlotBoardData::SendToBack()
{
    UndoStep step(*this);   // marks the board only when the card moved in the stack
    if (!Selected() || selected == 0)
        return;
    auto card = std::move(cards[size_t(selected)]);
    cards.erase(cards.begin() + selected);
    cards.insert(cards.begin(), std::move(card));
    selected = 0;
}

void CPlotBoardData::BringForward()
{
    UndoStep step(*this);   // marks the board only when the card moved in the stack
    if (!Selected() || selected == GetCount() - 1)
        return;
    // Swaps the owning pointers alone, so pointers to either card stay valid.
    std::swap(cards[size_t(selected)], cards[size_t(selected) + 1]);
    ++selected;
}

void CPlotBoardData::SendBackward()
{
    UndoStep step(*this);   // marks the board only when the card moved in the stack
    if (!Selected() || selected == 0)
        return;
    std::swap(cards[size_t(selected)], cards[size_t(selected) - 1]);
    --selected;
}

// The selected index is left as it was and now names the next card or none; the caller has to
// correct it.
void CPlotBoardData::RemoveCard(int index)
{
    if (!GetAt(index))
        return;
    cards.erase(cards.begin() + index);
}

void CPlotBoardData::Serialize(tw::ArchiveWriter& ar)
{
    ar.writeI32(kMagic);
    ar.writeString(title);
    ar.writeU32(backgroundColor);
    ar.writeI32(corkboard);
    ar.writeI32(locked);
    ar.writeFloat(zoom);
    ar.writeI32(int32_t(cards.size()));
    for (const auto& card : cards)
        card->Serialize(ar);
    ar.writeU8(0);
    // Writing counts as saving: the board is unmodified from here on.
    modified = 0;
}

void CPlotBoardData::Serialize(tw::ArchiveReader& ar)
{
    // Comes before the magic is checked, so a body of another kind leaves no old cards and no undo
    // behind.
    RemoveAll();
    if (ar.readI32() != kMagic)
        return;
    title = ar.readString();
    backgroundColor = ar.readU32();
    corkboard = ar.readI32();
    locked = ar.readI32();
    const float storedZoom = ar.readFloat();
    // A zoom of 0 would divide by zero and leave an empty canvas.
    zoom = storedZoom == storedZoom ? std::clamp(storedZoom, kMinZoom, kMaxZoom) : 1.0f;
    const int32_t count = ar.readI32();
    // Tested while still signed: cast to unsigned, -1 would be an enormous count.
    if (count < 0)
        throw tw::ArchiveError("The plot board's card count is damaged.");
    // Weighs the count against the smallest stored card, 78 bytes, before memory is reserved for
    // it.
    ar.checkCount(uint64_t(count), kMinCardBytes);
    cards.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        auto card = std::make_unique<CPlotCard>();
        card->Serialize(ar);
        // Negative or zero sizes would give cards that cannot be seen or grasped.
        card->width = PositiveSize(card->width);
        card->height = PositiveSize(card->height);
        cards.push_back(std::move(card));
        modified = 1;
    }
    ar.readU8();
    selected = -1;
    modified = 0;
}

// --- colours and notes --------------------------------------------------------------------

namespace plotcolor {

// Adding half the divisor before dividing rounds to nearest: 200 at k 200 is 156.86 and gives 157.
// k must stay within 0 to 255, since a larger result would spill into the next channel. The top
// byte is dropped.
uint32_t Shade(uint32_t color, int k)
{
    // MulDiv rounds half away from zero; channels and k are never negative here.
    auto channel = [k](uint32_t c) { return uint32_t((int64_t(c) * k * 2 + 255) / 510); };
    return channel(color & 0xFF) | (channel((color >> 8) & 0xFF) << 8) | (channel((color >> 16) & 0xFF) << 16);
}

// Red is the lowest byte. The weights add up to 1000, so the result stays within 0 to 255: the new
// card colour 0xA2F1F7 has red 247, green 241 and blue 162 and gives 233, well above the dark
// limit of 143.
int Luma(uint32_t color)
{
    return (int(color & 0xFF) * 299 + int((color >> 8) & 0xFF) * 587 + int((color >> 16) & 0xFF) * 114) / 1000;
}

} // namespace plotcolor

uint64_t CPlotBoardData::PicturePixels() const
{
    uint64_t pixels = 0;
    for (const auto& card : cards)
        pixels += card->linkedItems.PicturePixels();
    return pixels;
}

// Each note carries its card's title, so cards with equal titles cannot be told apart in the list.
void CPlotBoardData::CollectPlaceholderNotes(QStringList& notes) const
{
    for (const auto& card : cards)
        card->linkedItems.CollectPlaceholderNotes(notes, QStringLiteral("the card \"%1\"").arg(card->title));
}
