#include "dictionary_editor/DictMerge.h"

#include "language/Dictionary.h"

namespace dicted {

MergeResult MergeDictionaries(CDictionary& edited, const CDictionary& other, bool byHeadWordOnly)
{
    MergeResult r;
    const int before = edited.GetEntryCount();
    for (int slot = 2; slot < 16; ++slot)
        edited.wordStore.GetBucket(slot)->MergeBucket(*other.wordStore.GetBucket(slot), byHeadWordOnly);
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
