/*
 * Holds the pictures, notes and strings of one board and carries out the changes made to them.
 * Positions and sizes are fractions of the board's width in both directions, so y runs from 0 to
 * HeightRatio() and pixels come from multiplying by m_nWidth. The order of m_items is the stacking
 * order, with the front item last, and an item's index changes as it is restacked. Adding,
 * restacking, deleting and editing items each open an UndoStep before touching the list;
 * CaptureUndo, MatchesUndo and ExchangeUndo supply the snapshot, the comparison and the swap. The
 * two board Serialize methods must mirror each other field by field.
 */
#include "documents/ImageBoardData.h"

#include "documents/FreeItemSpot.h"
#include "documents/SamePicture.h"
#include "imaging/PictureBudget.h"
#include "platform/Archive.h"

// --- items -----------------------------------------------------------------------------

void CImageBoardItem::CopyFrom(const CImageBoardItem& source)
{
    // Copying an item onto itself would free its pictures below before they could be copied.
    if (&source == this)
        return;
    CopyFields(source);
    // Both pictures go first because an empty source picture is skipped below: without this the
    // old picture would stay under the new fields.
    m_image.Free();
    m_image2.Free();
    if (!source.m_image.IsEmpty())
        m_image.Copy(source.m_image);
    if (!source.m_image2.IsEmpty())
        m_image2.Copy(source.m_image2);
}

// The variant CaptureUndo uses for its snapshots: the fields are copied, but the pictures go
// through the image's own ShareFrom instead of Copy.
void CImageBoardItem::ShareFrom(const CImageBoardItem& source)
{
    if (&source == this)
        return;
    CopyFields(source);
    m_image.ShareFrom(source.m_image);
    m_image2.ShareFrom(source.m_image2);
}

// Decides whether an item counts as changed for undo. m_rcScreen and m_image2 are left out, as
// neither is stored, so a difference in them alone is no change. The doubles are compared exactly,
// which works because a snapshot takes the very same values.
bool CImageBoardItem::SameAs(const CImageBoardItem& o) const
{
    return m_strCaption == o.m_strCaption && m_strPath == o.m_strPath && x == o.x && y == o.y && w == o.w
           && h == o.h && m_dAspect == o.m_dAspect && m_nSpare == o.m_nSpare && m_crColor == o.m_crColor
           && m_nBorderStyle == o.m_nBorderStyle && m_bKeepAspect == o.m_bKeepAspect && m_nKind == o.m_nKind
           && m_nTextSize == o.m_nTextSize && m_nReserved == o.m_nReserved && m_bShadow == o.m_bShadow
           && m_strText3 == o.m_strText3 && SamePicture(m_image, o.m_image);
}

// Copies all but the two pictures, which each caller handles in its own way. A field added to the
// item belongs here too, or pasting and undo lose it; if it is stored, it also belongs in SameAs
// and both Serialize methods.
void CImageBoardItem::CopyFields(const CImageBoardItem& source)
{
    m_strCaption = source.m_strCaption;
    m_strPath = source.m_strPath;
    x = source.x;
    y = source.y;
    w = source.w;
    h = source.h;
    m_dAspect = source.m_dAspect;
    m_nSpare = source.m_nSpare;
    m_crColor = source.m_crColor;
    m_nBorderStyle = source.m_nBorderStyle;
    m_rcScreen = source.m_rcScreen;
    m_bKeepAspect = source.m_bKeepAspect;
    m_nKind = source.m_nKind;
    m_nTextSize = source.m_nTextSize;
    m_nReserved = source.m_nReserved;
    m_bShadow = source.m_bShadow;
    m_strText3 = source.m_strText3;
}

// The order and width of these writes are the stored format: the reader below takes the same
// fields in the same order, so a change to one needs the same change to the other.
void CImageBoardItem::Serialize(tw::ArchiveWriter& ar) const
{
    ar.writeString(m_strCaption);
    ar.writeString(m_strPath);
    ar.writeDouble(x);
    ar.writeDouble(y);
    ar.writeDouble(w);
    ar.writeDouble(h);
    ar.writeDouble(m_dAspect);
    ar.writeI32(m_nSpare);
    ar.writeI32(m_bKeepAspect);
    ar.writeI32(m_nKind);
    ar.writeU32(m_crColor);
    ar.writeI32(m_nBorderStyle);
    ar.writeI32(m_nTextSize);
    ar.writeI32(m_nReserved);
    ar.writeI32(m_bShadow);
    ar.writeString(m_strText3);
    m_image.Serialize(ar);
    // A closing byte the reader takes back without looking at its value. Left out on one side, it
    // would shift whatever follows by one byte.
    ar.writeU8(0);
}

// m_rcScreen and m_image2 keep what they had, since they are not in the archive; the board reads
// into newly made items.
void CImageBoardItem::Serialize(tw::ArchiveReader& ar)
{
    m_strCaption = ar.readString();
    m_strPath = ar.readString();
    x = ar.readDouble();
    y = ar.readDouble();
    w = ar.readDouble();
    h = ar.readDouble();
    m_dAspect = ar.readDouble();
    m_nSpare = ar.readI32();
    m_bKeepAspect = ar.readI32();
    m_nKind = ar.readI32();
    m_crColor = ar.readU32();
    m_nBorderStyle = ar.readI32();
    m_nTextSize = ar.readI32();
    m_nReserved = ar.readI32();
    m_bShadow = ar.readI32();
    m_strText3 = ar.readString();
    m_image.Serialize(ar);
    ar.readU8();
}

// --- the board ---------------------------------------------------------------------------

CImageBoardData::CImageBoardData() = default;

CImageBoardData::~CImageBoardData()
{
    RemoveAll();
}

QRect CImageBoardData::ItemBox(int index) const
{
    const CImageBoardItem* item = GetAt(index);
    if (!item)
        return {};
    const double W = m_nWidth;
    return QRect(ToPixel(W * item->x), ToPixel(W * item->y), ToPixel(W * item->w), ToPixel(W * item->h));
}

void CImageBoardData::ClearHandles()
{
    for (QRect& r : m_rcHandles)
        r = QRect();
}

// Returns the board to its empty state, both at the end of its life and before loading. The title,
// the width and m_bModified are left as they are.
void CImageBoardData::RemoveAll()
{
    m_items.clear();
    m_nTextUnit = m_nUnit;
    m_bLocked = 0;
    m_nSelected = -1;
    m_nZoom = 100;
    m_crBackground = 0x404040;
    m_bCorkboard = 1;
    m_ropes.RemoveAll();
    ClearHandles();
    // The history goes as well, so no undo can bring the removed items back.
    m_undo.Clear();
}

// The snapshot covers items, strings, background and corkboard. Zoom, lock, title and selection
// stay outside it, so undo does not alter the first three, and the selection only where it no
// longer fits.
ImageBoardUndoState CImageBoardData::CaptureUndo() const
{
    ImageBoardUndoState state;
    state.items.reserve(m_items.size());
    for (const auto& item : m_items) {
        auto copy = std::make_unique<CImageBoardItem>();
        copy->ShareFrom(*item);
        state.items.push_back(std::move(copy));
    }
    state.ropes.reserve(m_ropes.m_ropes.size());
    for (const auto& rope : m_ropes.m_ropes)
        state.ropes.push_back(rope->Clone());
    state.background = m_crBackground;
    state.corkboard = m_bCorkboard;
    return state;
}

namespace {

// What a string shows and stores: its colour, width and size and where its
// ends are (the points between them move by themselves as it settles).
bool SameString(const CRope& a, const CRope& b)
{
    if (a.m_crColor != b.m_crColor || a.m_nWidth != b.m_nWidth || a.m_nSize != b.m_nSize
        || a.m_points.size() != b.m_points.size())
        return false;
    // The ends may be read only once HasEnds confirms them; strings without ends have nothing
    // further to compare.
    if (!a.HasEnds())
        return true;
    return a.First()->x == b.First()->x && a.First()->y == b.First()->y && a.Last()->x == b.Last()->x
           && a.Last()->y == b.Last()->y;
}

} // namespace

// std::equal with both end iterators also compares the lengths, so an added or removed item is a
// difference. Items are compared by position, so restacking two unlike items counts as a change
// too.
bool CImageBoardData::MatchesUndo(const ImageBoardUndoState& state) const
{
    return state.background == m_crBackground && state.corkboard == m_bCorkboard
           && std::equal(m_items.begin(), m_items.end(), state.items.begin(), state.items.end(),
                         [](const auto& a, const auto& b) { return a->SameAs(*b); })
           && std::equal(m_ropes.m_ropes.begin(), m_ropes.m_ropes.end(), state.ropes.begin(), state.ropes.end(),
                         [](const auto& a, const auto& b) { return SameString(*a, *b); });
}

void CImageBoardData::ExchangeUndo(ImageBoardUndoState& state)
{
    // Swapping instead of copying leaves the board's former content in state, so the same object
    // can serve the way back: a second exchange restores the items, strings and colours.
    std::swap(m_items, state.items);
    std::swap(m_crBackground, state.background);
    std::swap(m_bCorkboard, state.corkboard);
    // The strings' dragged and attached points belong to the strings that go.
    CRopeSystem& ropes = m_ropes;
    ropes.m_attached.clear();
    ropes.m_attachedOffsets.clear();
    ropes.m_pDragged = nullptr;
    ropes.m_bDragging = 0;
    std::swap(ropes.m_ropes, state.ropes);
    // A selection is an index, so it is kept when the exchanged list still has something at that
    // place and dropped otherwise.
    if (!ropes.GetAt(ropes.m_nSelected))
        ropes.m_nSelected = -1;
    if (!Selected())
        m_nSelected = -1;
    // The handle rectangles were laid out for the items that have just gone.
    ClearHandles();
}

void CImageBoardData::AddImageItem(const QString& name, const CISImageEx& picture, int left, int top, int width,
                                   int height)
{
    // A local object, so it spans all changes down to the closing brace, the final clamp included;
    // a change made above it would fall outside the step.
    UndoStep step(*this);
    auto item = std::make_unique<CImageBoardItem>();
    // At least 1, so a board without a width yet causes no division by zero. With a width of 1000,
    // left 250 becomes 0.25; top and height are divided by the width as well.
    const double W = std::max(1, m_nWidth);
    item->m_strPath = name;
    item->m_strCaption = m_strLabelPlaceholder;
    item->x = left / W;
    item->y = top / W;
    item->w = width / W;
    item->h = height / W;
    if (!picture.IsEmpty())
        item->m_image.Copy(picture);
    item->m_nKind = CImageBoardItem::kPicture;
    item->m_bKeepAspect = 1;
    // Height over width: a picture 400 by 300 gives 0.75. A picture without width gets 1.0 instead
    // of a division by zero.
    item->m_dAspect = picture.Width() > 0 ? double(picture.Height()) / double(picture.Width()) : 1.0;
    item->m_crColor = 0xFFFFFF;
    item->m_nBorderStyle = m_nDefaultBorderStyle;
    item->m_nSpare = 0xFAFAFA;
    // Must come before push_back: once in the list, the item would be found to overlap itself and
    // be moved off its wanted spot.
    PlaceWhereSeen(*item);
    m_items.push_back(std::move(item));
    m_bModified = 1;
    // Clamping works by index, so it has to wait until the item is in the list.
    ClampItemSize(GetCount() - 1);
}

void CImageBoardData::AddNoteItem(const QString& text, int left, int top, int width, int height)
{
    UndoStep step(*this);
    auto item = std::make_unique<CImageBoardItem>();
    const double W = std::max(1, m_nWidth);
    item->m_strCaption = text;
    item->x = left / W;
    item->y = top / W;
    item->w = width / W;
    item->h = height / W;
    item->m_crColor = 0x40D8FB;
    // A note may be stretched freely, while a picture starts with its shape kept.
    item->m_bKeepAspect = 0;
    item->m_dAspect = width != 0 ? double(height) / double(width) : 1.0;
    PlaceWhereSeen(*item);
    m_items.push_back(std::move(item));
    m_bModified = 1;
    ClampItemSize(GetCount() - 1);
    ClearHandles();
}

// Adds a full copy of the buffer, which stays as it was and can be pasted again. Without offset
// the item lands exactly where the copied one lay, with no search for a free spot.
void CImageBoardData::PasteFromBuffer(bool offset)
{
    UndoStep step(*this);
    auto item = std::make_unique<CImageBoardItem>();
    item->CopyFrom(BoardCopyBuffer());
    if (offset) {
        item->x += 0.01;
        item->y += 0.01;
        PlaceWhereSeen(*item);
    }
    if (item->m_image.Width() > 0 && !item->m_image.IsPlaceholder())   // a placeholder keeps the item's shape
        item->m_dAspect = double(item->m_image.Height()) / double(item->m_image.Width());
    m_items.push_back(std::move(item));
    m_bModified = 1;
    ClampItemSize(GetCount() - 1);
}

void CImageBoardData::PlaceWhereSeen(CImageBoardItem& item) const
{
    const QPointF spot = FreeItemSpot(QPointF(item.x, item.y), QSizeF(item.w, item.h),
                                      QPointF(kNewItemStep, kNewItemStep),
                                      QPointF(1.0 - item.w, HeightRatio() - item.h), m_rcSeen, m_items,
                                      [](const auto& i) { return QRectF(i->x, i->y, i->w, i->h); });
    item.x = spot.x();
    item.y = spot.y();
}

// Moves the item back onto the board and keeps its size: x 0.9 with w 0.3 becomes x 0.7.
void CImageBoardData::ClampItemPosition(int index)
{
    CImageBoardItem* item = GetAt(index);
    if (!item)
        return;
    if (item->x < 0)
        item->x = 0;
    if (item->y < 0)
        item->y = 0;
    if (item->x + item->w > 1)
        item->x = 1 - item->w;
    if (item->y + item->h > HeightRatio())
        item->y = HeightRatio() - item->h;
}

void CImageBoardData::ClampItemSize(int index)
{
    CImageBoardItem* item = GetAt(index);
    if (!item)
        return;
    if (item->x + item->w > 1)
        item->w = 1 - item->x;
    if (item->y + item->h > HeightRatio())
        item->h = HeightRatio() - item->y;
}

// Returns the item's new index, or -1 when there is none at index. m_nSelected is not updated
// here, so a caller following the item must use the result.
int CImageBoardData::MoveToFront(int index)
{
    if (!GetAt(index))
        return -1;
    UndoStep step(*this);
    // The pointer is taken out first because erase destroys what is left in the slot; the items
    // behind it then move down by one.
    auto item = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    m_items.push_back(std::move(item));
    return GetCount() - 1;
}

int CImageBoardData::MoveToBack(int index)
{
    if (!GetAt(index))
        return -1;
    UndoStep step(*this);
    auto item = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    m_items.insert(m_items.begin(), std::move(item));
    return 0;
}

int CImageBoardData::MoveForward(int index)
{
    if (!GetAt(index))
        return -1;
    UndoStep step(*this);
    // The front item has no neighbour to change places with and keeps its index.
    if (index + 1 >= GetCount())
        return index;
    std::swap(m_items[size_t(index)], m_items[size_t(index) + 1]);
    return index + 1;
}

int CImageBoardData::MoveBackward(int index)
{
    if (!GetAt(index))
        return -1;
    UndoStep step(*this);
    if (index == 0)
        return 0;
    std::swap(m_items[size_t(index)], m_items[size_t(index) - 1]);
    return index - 1;
}

// Items behind the deleted one move down by one index, and m_nSelected is not adjusted here.
void CImageBoardData::DeleteItem(int index)
{
    if (!GetAt(index))
        return;
    UndoStep step(*this);
    m_items.erase(m_items.begin() + index);
}

// Hands run a copy of the item's properties and writes them back only when it returns true, so a
// cancelled box leaves the item alone.
void CImageBoardData::EditItemProperties(int index, const std::function<bool(BoardItemProperties&)>& run)
{
    CImageBoardItem* item = GetAt(index);
    if (!item)
        return;
    BoardItemProperties p;
    // A new picture's label placeholder or a new note's text is no label of
    // the writer's: the box opens empty over it, and left so it keeps the
    // item's text as it is.
    p.labelHint = item->m_nKind == CImageBoardItem::kPicture ? m_strLabelPlaceholder : QString::fromLatin1(kNoteHint);
    p.label = !p.labelHint.isEmpty() && item->m_strCaption == p.labelHint ? QString() : item->m_strCaption;
    // Kept to tell an untouched label from an edited one. Over a placeholder the box opens empty
    // and, left empty, the caption stays; a real label cleared by the writer differs from this and
    // is emptied.
    const QString opened = p.label;
    p.borderStyle = item->m_nBorderStyle;
    p.textSize = item->m_nTextSize;
    p.shadow = item->m_bShadow;
    p.color = item->m_crColor;
    // The font height and the kind only inform the box; they are not written back.
    p.labelFontHeight = m_nUnit;
    p.kind = item->m_nKind == CImageBoardItem::kPicture ? 1 : 0;
    if (!run || !run(p))
        return;   // cancelled: nothing changed
    UndoStep step(*this);   // OK with nothing changed marks nothing
    if (p.label != opened)
        item->m_strCaption = p.label;
    item->m_nBorderStyle = p.borderStyle;
    item->m_bShadow = p.shadow;
    item->m_crColor = p.color;
    // Keeps the size within 10 to 200: an entry of 5 is stored as 10, and 500 as 200.
    item->m_nTextSize = std::clamp(p.textSize, 10, 200);
}

void CImageBoardData::Serialize(tw::ArchiveWriter& ar)
{
    ar.writeI32(kMagic);
    ar.writeString(m_strTitle);
    ar.writeU32(m_crBackground);
    ar.writeI32(m_bCorkboard);
    ar.writeI32(m_bLocked);
    ar.writeI32(m_nZoom);
    ar.writeI32(int32_t(m_items.size()));
    for (const auto& item : m_items)
        item->Serialize(ar);
    m_ropes.Serialize(ar);
    ar.writeU8(0);
    // Writing counts as saving, which is why this method is not const.
    m_bModified = 0;
}

void CImageBoardData::Serialize(tw::ArchiveReader& ar)
{
    RemoveAll();
    // Data without the expected mark leaves an empty board and raises no error; the mark itself
    // has been read by then.
    if (ar.readI32() != kMagic)
        return;
    m_strTitle = ar.readString();
    m_crBackground = ar.readU32();
    m_bCorkboard = ar.readI32();
    m_bLocked = ar.readI32();
    m_nZoom = ar.readI32();
    const int32_t count = ar.readI32();
    // Tested before the casts below, where a negative count would turn into a huge unsigned one.
    if (count < 0 || count > kMaxItems)
        throw tw::ArchiveError("The board's item count is damaged.");
    // Checked against the smallest size of an item before memory is reserved for that many.
    ar.checkCount(uint64_t(count), kMinItemBytes);
    m_items.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<CImageBoardItem>();
        item->Serialize(ar);
        m_items.push_back(std::move(item));
    }
    m_ropes.Serialize(ar);
    ar.readU8();
    m_nSelected = -1;
    m_bModified = 0;
}

uint64_t CImageBoardData::PicturePixels() const
{
    // A 64-bit sum, as 100 pictures of 8000 by 8000 come to 6.4 billion pixels, more than 32 bits
    // hold.
    uint64_t pixels = 0;
    for (const auto& item : m_items)
        pixels += item->m_image.StoredPixels();   // m_image2 is never stored
    return pixels;
}

void CImageBoardData::CollectPlaceholderNotes(QStringList& notes) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CImageBoardItem& item = *m_items[i];
        if (!item.m_image.IsPlaceholder())
            continue;
        // Numbered from 1 by place among all items, notes included, so a placeholder in third
        // place is "picture 3" even if it is the first one reported. The path is preferred as its
        // name, then a caption the writer has set.
        QString name = QStringLiteral("picture %1").arg(i + 1);
        if (!item.m_strPath.isEmpty())
            name += QStringLiteral(" (\"%1\")").arg(item.m_strPath);
        else if (!item.m_strCaption.isEmpty() && item.m_strCaption != m_strLabelPlaceholder)
            name += QStringLiteral(" (\"%1\")").arg(item.m_strCaption);
        notes << tw::imaging::PlaceholderNote(name, item.m_image);
    }
}

// One buffer for the whole program, made at the first call, so an item copied on one board can be
// pasted on another.
CImageBoardItem& BoardCopyBuffer()
{
    static CImageBoardItem buffer;
    return buffer;
}

bool& BoardCopyBufferFull()
{
    static bool full = false;
    return full;
}
