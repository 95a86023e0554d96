#include "dictionary_editor/DictMerge.h"

#include <algorithm>
#include <cstring>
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

// Whether two pictures show the same. A placeholder stands for a picture
// that was not opened: its grey pixels say nothing of what it shows, so it is
// never the same as another picture.
bool samePixels(const CISImageEx& a, const CISImageEx& b)
{
    if (a.IsPlaceholder() || b.IsPlaceholder())
        return false;
    if (a.IsEmpty() || b.IsEmpty() || a.Width() != b.Width() || a.Height() != b.Height() ||
        a.BitsPerPixel() != b.BitsPerPixel())
        return false;
    const size_t used = (size_t(a.Width()) * size_t(a.BitsPerPixel()) + 7) / 8;
    for (unsigned y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Pixels() + y * a.RowBytes(), b.Pixels() + y * b.RowBytes(), used) != 0)
            return false;
    return true;
}

// Rewrites each "<#IMG:n>" of the text (any letter case) as "<#IMG:" renumber(n) ">";
// false when the text holds none.
template <class Renumber>
bool renumberPictureReferences(std::string& text, Renumber&& renumber)
{
    static constexpr char kTag[] = "<#img:";
    constexpr size_t kTagLength = sizeof kTag - 1;
    bool any = false;
    std::string out;
    size_t from = 0;
    for (size_t at = 0; at + kTagLength < text.size(); ++at) {
        if (text[at] != '<' ||
            !std::equal(kTag, kTag + kTagLength, text.begin() + long(at),
                        [](char t, char c) { return t == (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c); }))
            continue;
        size_t end = at + kTagLength;
        long long number = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && number < 100000000)
            number = number * 10 + (text[end++] - '0');
        if (end == at + kTagLength || end >= text.size() || text[end] != '>')
            continue;
        out.append(text, from, at - from);
        out += "<#IMG:" + std::to_string(renumber(int(number))) + ">";
        from = end + 1;
        at = end;
        any = true;
    }
    if (any)
        text = out + text.substr(from);
    return any;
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
                                       [&](const auto& mine) { return samePixels(mine->m_image, theirs->m_image); });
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
            if (!renumberPictureReferences(text, renumber))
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
