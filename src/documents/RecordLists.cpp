/*
 * Copies, compares and exchanges the item lists of a record on behalf of its undo slot.
 * CaptureUndo builds a detached copy, MatchesUndo tells whether the live lists still equal such a
 * copy, and ExchangeUndo trades the two, so that the state passed in then holds what was live.
 * Lists are paired by position throughout.
 */
#include "documents/RecordLists.h"

#include <algorithm>
#include <utility>

#include "documents/SamePicture.h"

namespace {

// What a list stores of an item (where a cloud drew it and its state are not stored).
bool sameItem(const TraitsItem& a, const TraitsItem& b)
{
    return a.text == b.text && a.color == b.color && a.colorTag == b.colorTag && a.kind == b.kind
           && a.linkId == b.linkId && a.extra1 == b.extra1 && a.extra2 == b.extra2 && a.note == b.note
           && a.imageId == b.imageId;
}

// Order and length count: the same items in another sequence, or one picture entry more, make the
// lists differ. The id counter is not compared.
bool sameList(const TraitsItemList& a, const TraitsItemList& b)
{
    if (!std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end(), sameItem))
        return false;
    // A picture replaced under the same id still changes what the list holds.
    return std::equal(a.images.m_entries.begin(), a.images.m_entries.end(), b.images.m_entries.begin(),
                      b.images.m_entries.end(), [](const auto& x, const auto& y) {
                          return x->m_nId == y->m_nId && SamePicture(x->m_image, y->m_image);
                      });
}

} // namespace

RecordLists::RecordLists(std::vector<TraitsItemList*> lists, int32_t& modified)
    : m_lists(std::move(lists)), m_modified(modified)
{
}

RecordListsState RecordLists::CaptureUndo() const
{
    RecordListsState state;
    state.lists.reserve(m_lists.size());
    for (const TraitsItemList* list : m_lists) {
        auto copy = std::make_unique<TraitsItemList>();
        copy->items = list->items;
        // The counter is copied with the pictures, so ids and counter in the copy belong to the
        // same moment.
        copy->images.m_nNextId = list->images.m_nNextId;
        for (const auto& entry : list->images.m_entries) {
            auto picture = std::make_unique<ImageCollectionEntry>();
            picture->m_nId = entry->m_nId;
            picture->m_image.ShareFrom(entry->m_image);   // the pixels are shared until one side writes
            copy->images.m_entries.push_back(std::move(picture));
        }
        state.lists.push_back(std::move(copy));
    }
    return state;
}

bool RecordLists::MatchesUndo(const RecordListsState& state) const
{
    if (state.lists.size() != m_lists.size())
        return false;
    for (size_t i = 0; i < m_lists.size(); ++i)
        if (!sameList(*m_lists[i], *state.lists[i]))
            return false;
    return true;
}

void RecordLists::ExchangeUndo(RecordListsState& state)
{
    // Because the contents are swapped, one state serves both directions: a second exchange with
    // it restores the first contents. Every list is marked modified, even one that did not differ.
    for (size_t i = 0; i < m_lists.size() && i < state.lists.size(); ++i) {
        m_lists[i]->SwapItems(*state.lists[i]);
        m_lists[i]->modified = 1;
    }
}
