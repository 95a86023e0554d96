/*
 * Copies a dictionary's entries, pictures and start entry into a state, narrows it to what a
 * command changed, and swaps that with the dictionary for undo and redo. Take comes first and
 * fills every part; once the command has run, KeepDifferences drops the parts that still equal the
 * dictionary. ExchangeWith then trades the remaining parts, so the state holds the other side of
 * the step afterwards. A null bucket, or a holds flag that is false, marks a part the state says
 * nothing about, and Matches and ExchangeWith both pass over it.
 */
#include "dictionary_editor/DictionaryState.h"

#include <algorithm>
#include <cstring>

#include "imaging/ImageCollection.h"
#include "language/Dictionary.h"

namespace dicted {

namespace {

// Slots index m_buckets directly, so its elements 0 and 1 stay null.
constexpr int kFirstSlot = 2;
constexpr int kLastSlot = 15;

// The entry as it is stored: the text's bytes are copied, not packed again.
std::unique_ptr<DictionaryEntry> copyOf(const DictionaryEntry& e)
{
    auto copy = std::make_unique<DictionaryEntry>();
    copy->hash = e.hash;
    copy->value = e.value;
    copy->text = e.text;
    copy->flags = e.flags;
    std::memcpy(copy->tags, e.tags, sizeof copy->tags);
    return copy;
}

// Texts are compared by unpacked length and stored bytes, without unpacking them. The same words
// packed into different bytes would therefore count as a change.
bool sameEntry(const DictionaryEntry& a, const DictionaryEntry& b)
{
    return a.hash == b.hash && a.value == b.value && a.flags == b.flags && std::memcmp(a.tags, b.tags, 5) == 0 &&
           a.text.UnpackedLength() == b.text.UnpackedLength() && a.text.StoredBytes() == b.text.StoredBytes();
}

// Order counts: the same entries in another order make the bucket different, so a command that
// only reorders entries is kept for undo too.
bool sameBucket(const CWordBucket& a, const CWordBucket& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (!sameEntry(*a.GetAt(i), *b.GetAt(i)))
            return false;
    return true;
}

// Makes a new collection entry around the shared pixels, so that the state and the dictionary each
// own their entry objects and can swap the lists freely.
std::unique_ptr<ImageCollectionEntry> shareOf(const ImageCollectionEntry& e)
{
    auto copy = std::make_unique<ImageCollectionEntry>();
    copy->m_nId = e.m_nId;
    copy->m_image.ShareFrom(e.m_image);
    return copy;
}

// A picture that was changed in place got pixels of its own (a shared buffer
// is copied before it is written), so the same buffer means the same picture.
bool samePicture(const ImageCollectionEntry& a, const ImageCollectionEntry& b)
{
    const CISImageEx& x = a.m_image;
    const CISImageEx& y = b.m_image;
    return a.m_nId == b.m_nId && x.Pixels() == y.Pixels() && x.Width() == y.Width() && x.Height() == y.Height() &&
           x.BitsPerPixel() == y.BitsPerPixel() && x.IsPlaceholder() == y.IsPlaceholder();
}

// The next id is part of the comparison: pictures that are all the same still count as changed
// when the collection's counter has moved.
bool samePictures(const std::vector<std::unique_ptr<ImageCollectionEntry>>& a, int aNext,
                  const CImageCollection& b)
{
    if (aNext != b.m_nNextId || a.size() != b.m_entries.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!samePicture(*a[i], *b.m_entries[i]))
            return false;
    return true;
}

} // namespace

// Defined here and not in the header, which only declares CWordBucket and ImageCollectionEntry:
// destroying the unique_ptr members needs the complete types.
DictionaryState::DictionaryState() = default;
DictionaryState::~DictionaryState() = default;
DictionaryState::DictionaryState(DictionaryState&&) noexcept = default;
DictionaryState& DictionaryState::operator=(DictionaryState&&) noexcept = default;

DictionaryState DictionaryState::Take(const CDictionary& dictionary, const QString& startEntry)
{
    DictionaryState s;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const CWordBucket* from = dictionary.wordStore.GetBucket(slot);
        auto bucket = std::make_unique<CWordBucket>();
        for (int i = 0; i < from->GetSize(); ++i)
            bucket->Append(copyOf(*from->GetAt(i)));
        s.m_buckets[size_t(slot)] = std::move(bucket);
    }
    s.m_holdsPictures = true;
    s.m_pictures.reserve(dictionary.images.m_entries.size());
    for (const auto& picture : dictionary.images.m_entries)
        s.m_pictures.push_back(shareOf(*picture));
    s.m_nextPictureId = dictionary.images.m_nNextId;
    s.m_holdsStart = true;
    s.m_startEntry = startEntry;
    // The start entry is kept twice, since the editor's box and the dictionary's description can
    // differ; an undo has to give each its own text back.
    s.m_dictionaryStartEntry = dictionary.description;
    return s;
}

// Parts that are not held count as equal, so a state that KeepDifferences has emptied matches any
// dictionary.
bool DictionaryState::Matches(const CDictionary& dictionary, const QString& startEntry) const
{
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        if (m_buckets[size_t(slot)] && !sameBucket(*m_buckets[size_t(slot)], *dictionary.wordStore.GetBucket(slot)))
            return false;
    if (m_holdsPictures && !samePictures(m_pictures, m_nextPictureId, dictionary.images))
        return false;
    return !m_holdsStart || (m_startEntry == startEntry && m_dictionaryStartEntry == dictionary.description);
}

// Call it after the command has changed the dictionary; straight after Take everything is equal
// and would be dropped. If a command changed entries in slot 5 alone, the other thirteen buckets,
// the pictures and the start entry go, and the result is true because slot 5 is still held.
bool DictionaryState::KeepDifferences(const CDictionary& dictionary, const QString& startEntry)
{
    bool any = false;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        std::unique_ptr<CWordBucket>& held = m_buckets[size_t(slot)];
        if (held && sameBucket(*held, *dictionary.wordStore.GetBucket(slot)))
            held.reset();
        any = any || held;
    }
    if (m_holdsPictures && samePictures(m_pictures, m_nextPictureId, dictionary.images)) {
        m_holdsPictures = false;
        m_pictures.clear();
    }
    if (m_holdsStart && m_startEntry == startEntry && m_dictionaryStartEntry == dictionary.description)
        m_holdsStart = false;
    return any || m_holdsPictures || m_holdsStart;
}

// Whole buckets change places and nothing is merged, so the dictionary should stand as the command
// left it: an entry added later to a held slot would move out into the state with the rest of that
// bucket. Slots not held keep their entries.
void DictionaryState::ExchangeWith(CDictionary& dictionary, QString& startEntry)
{
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        if (!m_buckets[size_t(slot)])
            continue;
        CWordBucket* bucket = dictionary.wordStore.GetBucket(slot);
        bucket->SwapEntries(*m_buckets[size_t(slot)]);
        // The bucket's own look-up place named an entry of what it held before.
        bucket->lastHash = 0;
        bucket->lastIndex = 0;
    }
    // The store remembers a last look-up of its own beside the buckets' ones; it is reset for the
    // same reason.
    dictionary.wordStore.lastHash = 0;
    dictionary.wordStore.lastLength = 0;
    if (m_holdsPictures) {
        // The list and its counter move together, as samePictures compares both and a second
        // exchange must bring both back.
        std::swap(m_pictures, dictionary.images.m_entries);
        std::swap(m_nextPictureId, dictionary.images.m_nNextId);
    }
    if (m_holdsStart) {
        std::swap(m_startEntry, startEntry);
        std::swap(m_dictionaryStartEntry, dictionary.description);
    }
}

// Each picture counts as one whatever its size: a held bucket of 300 entries and 4 pictures give
// 304.
size_t DictionaryState::HeldEntries() const
{
    size_t n = 0;
    for (const auto& bucket : m_buckets)
        if (bucket)
            n += size_t(bucket->GetSize());
    return n + m_pictures.size();
}

} // namespace dicted
