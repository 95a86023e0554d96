#include "dictionary_editor/DictMerge.h"

#include <algorithm>
#include <map>
#include <vector>

#include "imaging/ISImageEx.h"
#include "language/Dictionary.h"

namespace dicted {

namespace {

const ImageCollectionEntry* pictureOf(const CImageCollection& images, int id)
{
    for (const auto& e : images.m_entries)
        if (e->m_nId == id)
            return e.get();
    return nullptr;
}

// Gives the other dictionary's picture references the numbers of the edited
// dictionary: a picture it already holds (the same pixels) keeps its number
// there, any other is copied in under a new one. A reference to a picture the
// other file lacks keeps its number only where the edited dictionary lacks it
// too, and otherwise names no picture (0), so it never shows one of the edited
// dictionary's own. A picture past the edited file's budget is not copied
// (its references name no picture) and is named in *leftOut. Returns the
// numbers of the copied pictures.
std::vector<int> bringPictures(CDictionary& edited, CDictionary& other, QStringList* leftOut)
{
    std::vector<int> copied;
    if (other.images.m_entries.empty() && edited.images.m_entries.empty())
        return copied;
    std::map<int, int> numbers;
    for (const auto& theirs : other.images.m_entries) {
        const auto same = std::find_if(edited.images.m_entries.begin(), edited.images.m_entries.end(),
                                       [&](const auto& mine) { return SameDictionaryPicture(mine->m_image, theirs->m_image); });
        int number = 0;
        if (same != edited.images.m_entries.end()) {
            number = (*same)->m_nId;
        } else if ((number = edited.AddImage(theirs->m_image)) > 0) {
            copied.push_back(number);
        } else {
            leftOut->append(QStringLiteral("picture number %1 (<#IMG:%1>)").arg(theirs->m_nId));
        }
        numbers[theirs->m_nId] = std::max(number, 0);
    }
    auto renumber = [&](int n) {
        if (const auto it = numbers.find(n); it != numbers.end())
            return it->second;
        return pictureOf(edited.images, n) ? 0 : n;
    };
    for (int slot = 2; slot < 16; ++slot) {
        const CWordBucket& bucket = *other.wordStore.GetBucket(slot);
        for (int i = 0; i < bucket.GetSize(); ++i) {
            DictionaryEntry& e = *bucket.GetAt(i);
            if (e.text.IsEmpty())
                continue;
            std::string text = e.GetText();
            if (!RenumberPictureReferences(text, renumber))
                continue;
            if (e.text.UnpackedLength() == 0)
                DictionaryEntry::SetTextUncompressed(e, std::move(text));
            else
                e.SetText(std::move(text));
        }
    }
    return copied;
}

} // namespace

MergeResult MergeDictionaries(CDictionary& edited, CDictionary& other, bool byHeadWordOnly)
{
    MergeResult r;
    const int before = edited.GetEntryCount();
    const std::vector<int> copied = bringPictures(edited, other, &r.picturesLeftOut);
    for (int slot = 2; slot < 16; ++slot)
        edited.wordStore.GetBucket(slot)->MergeBucket(*other.wordStore.GetBucket(slot), byHeadWordOnly);
    // A picture whose entries were all left out (already there, or not the
    // first of their head word) does not stay.
    for (int number : copied)
        if (!edited.wordStore.AnyTextContains("<#IMG:" + std::to_string(number) + ">"))
            edited.images.Remove(number);
    r.total = edited.GetEntryCount();
    r.added = r.total - before;
    r.otherEntries = other.GetEntryCount();
    return r;
}

SubtractResult SubtractDictionary(CDictionary& edited, const CDictionary& other)
{
    SubtractResult r;
    const int before = edited.GetEntryCount();
    for (int slot = 2; slot < 16; ++slot)
        r.removedWords += edited.wordStore.GetBucket(slot)->SubtractBucket(*other.wordStore.GetBucket(slot));
    if (!edited.secondFormat)
        for (int slot = 2; slot < 16; ++slot) edited.wordStore.GetBucket(slot)->MergeEntriesByKindSorted();
    r.total = edited.GetEntryCount();
    r.removedEntries = before - r.total;
    return r;
}

QString MergeStatusText(const MergeResult& r)
{
    return QStringLiteral("Added %1 entries out of %2 Total: %3").arg(r.added).arg(r.otherEntries).arg(r.total);
}

QString SubtractStatusText(const SubtractResult& r)
{
    return QStringLiteral("Number of words removed %1, Number of head-words removed : %2, Total: %3")
        .arg(r.removedWords)
        .arg(r.removedEntries)
        .arg(r.total);
}

} // namespace dicted
