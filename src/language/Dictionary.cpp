/*
 * Loads a word dictionary, merges the writer's edits into a newer copy of its file, saves it, and
 * turns its entries into display text. A load parses into a separate CDictionary and reaches the
 * live one only through TakeOver, so a failed read leaves the words in use alone. When a file
 * could not be read, what is held stands in for it, and Save first reads that file again and puts
 * the writer's changes on top. Those changes are found by comparing digests of the words as last
 * read with the words now, and are applied per head word and kind. Pictures have their own numbers
 * in each file, so references in carried texts are renumbered on the way.
 */
#include "language/Dictionary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <QDir>
#include <QFileInfo>

#include "imaging/PictureBudget.h"
#include "language/TextRules.h"
#include "language/WordList.h"
#include "language/DataFiles.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"

namespace {
// What is wrong with a file: into *damage for a caller that says it, else in a message.
void SayDamage(const QString& text, QString* damage)
{
    // A caller that passes damage gets the text and no message is shown, so a fault is told once,
    // by whoever has the fuller message.
    if (damage)
        *damage = text;
    else
        lang::ReportError(text);
}

// Sorted because PutChangesInto looks numbers up in this list by binary search.
std::vector<int> PictureIdsOf(const CImageCollection& images)
{
    std::vector<int> ids;
    for (const auto& e : images.m_entries)
        ids.push_back(e->m_nId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Either kind of slash ends a folder, whichever comes last. A path without one is returned as it
// is.
QString LastPathComponent(const QString& path)
{
    const int i = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return i < 0 ? path : path.mid(i + 1);
}
} // namespace

CDictionary::CDictionary() = default;
CDictionary::~CDictionary() = default;

// The order of the fields is the file format: magic, words, description, name and version, then
// the pictures between two marker bytes. Read takes them back in the same order, so a change here
// needs the same change there.
void CDictionary::Write(tw::ArchiveWriter& ar)
{
    ar.writeI32(secondFormat ? kMagicSecond : kMagicFirst);
    wordStore.Write(ar);
    ar.writeString(description);
    // Fills in the member itself, so the dictionary keeps "1.0" after the save as well.
    if (version.isEmpty()) version = QStringLiteral("1.0");
    // Name and version share one string: "Animals" at version "1.0" is stored as "Animals|1.0".
    // Read splits it at the first bar.
    ar.writeString(name + QLatin1Char('|') + version);
    // Read takes any byte but 0 here to mean that pictures follow, and skips the single byte after
    // them.
    ar.writeU8(100);
    images.Serialize(ar);
    ar.writeU8(0);
}

// Clears the words and pictures before it knows the file is good, and may also leave by an
// ArchiveError from the reader. It is therefore run on a throwaway object through Parse, never on
// the dictionary in use.
bool CDictionary::Read(tw::ArchiveReader& ar, const QString& archiveFileName, QString* damage)
{
    wordStore.RemoveAll();
    images.RemoveAll();
    secondFormat = 0;
    const int32_t magic = ar.readI32();
    if (magic == kMagicSecond) secondFormat = 1;
    else if (magic != kMagicFirst) {
        SayDamage(QStringLiteral("Not the correct Dictionary File"), damage);
        return false;
    }
    // Reading stops at a rejected bucket block: what follows it would be read
    // from the wrong place.
    if (!wordStore.Read(ar, archiveFileName, damage)) return false;
    description = ar.readString();
    const QString nameVersion = ar.readString();
    const int bar = nameVersion.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        name = nameVersion.left(bar);
        version = nameVersion.mid(bar + 1);
    } else {
        // Without a bar the version stays what the caller set beforehand, which is why each fresh
        // object is given this dictionary's version before parsing.
        name = nameVersion;
    }
    if (ar.readU8() != 0) {
        images.Serialize(ar);
        ar.readU8();
    }
    loaded = 1;
    return true;
}

int CDictionary::Load(const QString& path, QString* damage)
{
    // Its own read of the file is not another reader's: one that fails is
    // claimed as any failed read is.
    if (m_hold.Path() == path)
        m_hold.Release();
    // A 0 has three causes, told apart below: no file at that path, which changes nothing more; a
    // file the disk did not give, where m_readFailed is set; and a damaged one, which was read but
    // not parsed.
    const int whole = LoadWhole(path, damage);
    if (whole == 1) {
        // Must come after LoadWhole: its TakeOver still needs the as-read records to carry the
        // writer's changes over, and this may clear them.
        EndStandIn();
        m_hold = tw::WholeFileHold(path);
    } else if (QFileInfo(path).isFile()) {
        // What it holds now stands in for the file; the writer's changes are
        // told apart from it from now on.
        if (!m_hasAsRead)
            NoteAsRead();
        m_standInFor = path;
        m_hold.Release();
        // A file the disk did not give is claimed by that read (unless another
        // reader holds its whole words, whose saves go on). A damaged file was
        // read whole, so no read claims it: kept from every save while it
        // stands in here (a save of this dictionary would fail on it all the
        // same).
        if (!m_readFailed && !m_unreadFor.Paths().contains(path))
            m_unreadFor = tw::UnreadFileClaim(m_unreadFor.Paths() << path);
    }
    return whole;
}

// Paths are made absolute so that a relative and a full spelling of one file meet in the list.
// Removing first keeps each file in it at most once, and a later good read takes it off again.
void CDictionary::NoteRead(const QString& path, bool whole)
{
    const QString name = QFileInfo(path).absoluteFilePath();
    m_failedReads.removeAll(name);
    if (!whole)
        m_failedReads << name;
}

// Speaks of this dictionary's own last read of the file. Save uses it to refuse writing over words
// it never got.
bool CDictionary::ReadOfFileFailed(const QString& path) const
{
    return m_failedReads.contains(QFileInfo(path).absoluteFilePath());
}

int CDictionary::LoadInstead(const QString& path)
{
    CDictionary fresh;
    fresh.version = version;
    fresh.loaded = loaded;
    if (fresh.LoadWhole(path) != 1) {
        // The failure was noted on fresh, which is about to go, so it is noted here again for Save
        // to find.
        if (fresh.m_readFailed)
            NoteRead(path, false);
        return 0;
    }
    NoteRead(path, true);
    // Read whole: it stands in for no file any more.
    m_standInFor.clear();
    m_unreadFor.Release();
    TakeOver(fresh);
    // Set by fresh's own LoadWhole. TakeOver does not carry the file name over.
    fileName = fresh.fileName;
    m_hold = tw::WholeFileHold(path);
    return 1;
}

int CDictionary::LoadStandIn(const QString& path)
{
    const QString standInFor = m_standInFor;
    tw::UnreadFileClaim unreadFor = std::move(m_unreadFor);
    // The copy read is what the writer's changes are told apart from while
    // it stands in: kept as read, also by a dictionary that keeps nothing else.
    const bool keepChanges = m_keepChanges;
    // Has to be on during Load: it makes TakeOver record what was read and stops EndStandIn from
    // throwing those records away.
    m_keepChanges = keepChanges || !standInFor.isEmpty();
    const int whole = Load(path);
    m_keepChanges = keepChanges;
    // A copy read in place of another file holds nothing of that file.
    m_hold.Release();
    if (!standInFor.isEmpty()) {
        m_standInFor = standInFor;
        m_unreadFor = std::move(unreadFor);
    }
    return whole;
}

void CDictionary::ClaimUnreadFor(const QString& other)
{
    if (!IsStandIn() || other.isEmpty())
        return;
    QStringList paths = m_unreadFor.Paths();
    paths << other;
    m_unreadFor = tw::UnreadFileClaim(paths);
}

// Without earlier records, the words held at this moment become the starting point, so edits made
// before the call are not told apart as changes.
void CDictionary::KeepChangesOnReload()
{
    m_keepChanges = true;
    if (!m_hasAsRead)
        NoteAsRead();
}

void CDictionary::EndStandIn()
{
    m_standInFor.clear();
    m_unreadFor.Release();
    if (m_keepChanges)
        return;
    // Nothing more is told apart: what it read need not be kept.
    m_asRead.clear();
    m_asReadEntries.reset();
    m_pictureIdsAsRead.clear();
    m_hasAsRead = false;
}

// Records the starting point in two forms: digests, which are quick to compare and show which head
// words changed, and a full copy of the entries, which MergeHeadWord needs to see what was changed
// in them.
void CDictionary::NoteAsRead()
{
    m_asRead = DigestsOf(wordStore);
    m_asReadEntries = CopyOf(wordStore);
    m_nameAsRead = name;
    m_descriptionAsRead = description;
    m_pictureIdsAsRead = PictureIdsOf(images);
    m_hasAsRead = true;
}

// Copies the entries themselves, so later edits to the store do not reach the copy. Appending
// keeps the order in which they stand in each bucket.
std::unique_ptr<CWordStore> CDictionary::CopyOf(const CWordStore& store)
{
    auto copy = std::make_unique<CWordStore>();
    for (int s = 2; s < 16; ++s) {
        const CWordBucket* from = store.GetBucket(s);
        CWordBucket* into = copy->GetBucket(s);
        for (int i = 0; i < from->GetSize(); ++i)
            into->Append(std::make_unique<DictionaryEntry>(*from->GetAt(i)));
    }
    return copy;
}

// Pictures and the version are not compared. A picture counts once an entry's text refers to it,
// since that changes the digest of the word.
bool CDictionary::HasUnsavedChanges() const
{
    return KeepsChanges() && m_hasAsRead &&
           (name != m_nameAsRead || description != m_descriptionAsRead || DigestsOf(wordStore) != m_asRead);
}

// Gives one pair per head word, ordered by key. The key holds the slot in its upper 32 bits and
// the word's hash in the lower: slot 3 with hash 0x10 gives 0x300000010. PutChangesInto relies on
// that order to walk two lists side by side.
CDictionary::Digests CDictionary::DigestsOf(const CWordStore& store)
{
    // Entries of one head word may lie apart in a bucket read from a file: the
    // digest of a word adds up its entries', whatever their order.
    std::unordered_map<uint64_t, uint64_t> sums;
    std::string buffer;
    for (int s = 2; s < 16; ++s) {
        const CWordBucket* b = store.GetBucket(s);
        for (int i = 0; i < b->GetSize(); ++i) {
            const DictionaryEntry* e = b->GetAt(i);
            const int32_t unpacked = e->text.UnpackedLength();
            const std::string_view stored = e->text.StoredBytes();
            // The fields go in as raw bytes, so the digests serve comparison within a running
            // program and are not written to the file.
            buffer.assign(reinterpret_cast<const char*>(&e->value), sizeof e->value);
            buffer.append(reinterpret_cast<const char*>(&e->flags), sizeof e->flags);
            buffer.append(reinterpret_cast<const char*>(e->tags), sizeof e->tags);
            // The unpacked length goes in too, so a text kept packed and one kept as it stands
            // differ even if their stored bytes were equal.
            buffer.append(reinterpret_cast<const char*>(&unpacked), sizeof unpacked);
            buffer.append(stored.data(), stored.size());
            // Two 32-bit hashes with different seeds make one 64-bit digest, which makes it far
            // less likely that an edit goes unnoticed.
            const uint64_t digest = (uint64_t(MurmurHash3_x86_32(buffer.data(), buffer.size(), 0x5EED1)) << 32) |
                                    MurmurHash3_x86_32(buffer.data(), buffer.size(), 0x5EED2);
            // Unsigned addition wraps round on overflow, which does no harm here: the sum is only
            // compared for equality, and it does not depend on order.
            sums[(uint64_t(s) << 32) | e->hash] += digest;
        }
    }
    Digests out(sums.begin(), sums.end());
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// The words of an entry (its sub-entries): its comma list, trimmed, each once.
std::vector<std::string> WordsOf(const DictionaryEntry& e)
{
    // For example "cat, dog, , cat" gives "cat" and "dog": the empty piece and the repeat are left
    // out, and the first place of each word is kept.
    std::vector<std::string> words;
    const std::string text = e.GetText();
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        std::string word = lang::Trim(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(std::move(word));
        if (comma == std::string::npos)
            return words;
        from = comma + 1;
    }
}

// The reverse of WordsOf, with ", " between words; an empty list gives an empty text.
std::string JoinWords(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : ", ") + w;
    return text;
}

// The entries of one head word, by kind, in the order they stand.
using EntriesByKind = std::map<uint8_t, std::vector<DictionaryEntry*>>;

// The words of several entries taken as one list, each once, so it does not matter how the words
// are spread over the entries of a kind.
std::vector<std::string> WordsOf(const std::vector<DictionaryEntry*>& entries)
{
    std::vector<std::string> words;
    for (const DictionaryEntry* e : entries)
        for (std::string& w : WordsOf(*e))
            if (std::find(words.begin(), words.end(), w) == words.end())
                words.push_back(std::move(w));
    return words;
}

// A text given to an entry stored as it was: packed, or (a picture
// reference and the like) as it stands.
void SetTextAsStored(DictionaryEntry& e, std::string text)
{
    // A text that is not empty but has an unpacked length of 0 is one stored without packing.
    if (!e.text.IsEmpty() && e.text.UnpackedLength() == 0)
        DictionaryEntry::SetTextUncompressed(e, std::move(text));
    else
        e.SetText(std::move(text));
}

const ImageCollectionEntry* PictureOf(const CImageCollection& images, int id)
{
    for (const auto& e : images.m_entries)
        if (e->m_nId == id)
            return e.get();
    return nullptr;
}

// The head word an item dictionary gives a picture of its own ("<#img:n>").
std::string PictureHeadWord(int id)
{
    // Written in lower case, unlike the "<#IMG:n>" references inside texts. The spelling matters
    // because the hash of this string is what finds the entry.
    return "<#img:" + std::to_string(id) + ">";
}

bool SameFields(const DictionaryEntry& a, const DictionaryEntry& b)
{
    // Tag 0 is the kind and is left out: only entries of the same kind are compared here.
    return a.value == b.value && a.flags == b.flags && std::equal(a.tags + 1, a.tags + 5, b.tags + 1);
}

// One head word: what the writer did to its entries (read as before, now as
// after) done to the entries the file holds (there). Entries emptied are put
// in drop, new ones in add.
void MergeHeadWord(const EntriesByKind& before, const EntriesByKind& after, const EntriesByKind& there,
                   std::unordered_set<const DictionaryEntry*>& drop, std::vector<std::unique_ptr<DictionaryEntry>>& add,
                   const std::function<int(int)>& carry)
{
    // A three-way merge, kind by kind. Say "a, b" was read, the writer made it "a, c" and the file
    // now holds "a, b, d": b goes because the writer removed it, d stays because the writer never
    // saw it, and c is added, giving "a, d, c". Entries in there are edited in place; the caller
    // carries out drop and add.
    static const std::vector<DictionaryEntry*> none;
    const auto of = [](const EntriesByKind& byKind, uint8_t kind) -> const std::vector<DictionaryEntry*>& {
        const auto it = byKind.find(kind);
        return it == byKind.end() ? none : it->second;
    };
    // Kinds that only the file has are not listed, so its entries of those kinds stay untouched.
    std::vector<uint8_t> kinds;
    for (const EntriesByKind* side : {&after, &before})
        for (const auto& [kind, entries] : *side)
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
                kinds.push_back(kind);
    for (const uint8_t kind : kinds) {
        const std::vector<DictionaryEntry*>& was = of(before, kind);
        const std::vector<DictionaryEntry*>& is = of(after, kind);
        const std::vector<DictionaryEntry*>& file = of(there, kind);
        const std::vector<std::string> wasWords = WordsOf(was), isWords = WordsOf(is);
        const auto in = [](const std::vector<std::string>& words, const std::string& w) {
            return std::find(words.begin(), words.end(), w) != words.end();
        };
        // A word the writer added goes in with the number target gives its picture.
        std::vector<std::string> added;
        for (std::string w : isWords)
            if (!in(wasWords, w)) {
                // Done before any comparison with the file's words, since those carry the target's
                // numbers. Words the writer did not add keep their references as they are.
                RenumberPictureReferences(w, carry);
                if (!in(added, w))
                    added.push_back(std::move(w));
            }
        // The file has no entry of this kind. If there was none at the last read either, the
        // writer's entries go in whole. Otherwise the file has lost them since, and only the words
        // the writer added go in, not the ones the file gave up.
        if (file.empty()) {
            if (was.empty()) {
                for (const DictionaryEntry* e : is) {   // a kind the writer added: as the writer made it
                    auto copy = e->Clone();
                    std::string text = copy->GetText();
                    if (RenumberPictureReferences(text, carry))
                        SetTextAsStored(*copy, std::move(text));
                    add.push_back(std::move(copy));
                }
            } else if (!added.empty()) {
                // There is a first entry to copy: a word in added can only have come from one of
                // the writer's entries.
                auto e = is.front()->Clone();
                SetTextAsStored(*e, JoinWords(added));
                add.push_back(std::move(e));
            }
            continue;
        }
        // Judged by the first entry of the kind on each side. When it changed, its value, flags
        // and tags are given to every entry of that kind in the file; when it did not, the file's
        // own fields stand.
        const bool fieldsChanged = !was.empty() && !is.empty() && !SameFields(*was.front(), *is.front());
        std::vector<std::string> kept;
        DictionaryEntry* into = nullptr;
        for (DictionaryEntry* e : file) {
            if (fieldsChanged) {
                e->value = is.front()->value;
                e->flags = is.front()->flags;
                std::copy(is.front()->tags + 1, is.front()->tags + 5, e->tags + 1);
            }
            const std::vector<std::string> words = WordsOf(*e);
            std::vector<std::string> left;
            // A word goes only if it was there at the last read and the writer no longer has it. A
            // word new in the file is kept.
            for (const std::string& w : words)
                if (!in(wasWords, w) || in(isWords, w))
                    left.push_back(w);
            // An entry is dropped when its last words were taken out, or when it had no words and
            // the writer has no entry of this kind left. A wordless entry the writer still has
            // stays.
            if (left.empty() && (left.size() != words.size() || is.empty())) {
                drop.insert(e);
                continue;
            }
            // An entry that lost nothing is not rewritten, so its stored text stays exactly as the
            // file had it.
            if (left.size() != words.size())
                e->SetText(JoinWords(left));
            kept.insert(kept.end(), left.begin(), left.end());
            if (!into)
                into = e;
        }
        // A word added by the writer and also by someone else in the file is not put in twice.
        std::vector<std::string> missing;
        for (const std::string& w : added)
            if (!in(kept, w))
                missing.push_back(w);
        if (missing.empty())
            continue;
        // The missing words go to the end of the first entry that stayed. If none stayed, a copy
        // of the writer's first entry is made to hold them.
        if (into) {
            const std::string text = into->GetText();
            SetTextAsStored(*into, lang::Trim(text).empty() ? JoinWords(missing) : text + ", " + JoinWords(missing));
        } else {
            auto e = is.front()->Clone();
            SetTextAsStored(*e, JoinWords(missing));
            add.push_back(std::move(e));
        }
    }
}

// The entries of the given head words in a bucket, by hash and kind.
std::unordered_map<uint32_t, EntriesByKind> EntriesOf(const CWordBucket* bucket,
                                                      const std::unordered_set<uint32_t>& hashes)
{
    // The pointers lead into the bucket's own entries, so edits through them change the bucket,
    // and they hold only as long as those entries are not removed. Within a slot a head word is
    // known by its hash alone.
    std::unordered_map<uint32_t, EntriesByKind> out;
    for (int i = 0; i < bucket->GetSize(); ++i) {
        DictionaryEntry* e = bucket->GetAt(i);
        if (hashes.count(e->hash) != 0)
            out[e->hash][e->tags[0]].push_back(e);
    }
    return out;
}

} // namespace

// Applies to target, a fresh reading of the file, what changed here since the last read. It needs
// the as-read records, so TakeOver calls it only when they exist. What the writer did not touch
// keeps the target's state, name and description included.
void CDictionary::PutChangesInto(CDictionary& target) const
{
    if (name != m_nameAsRead)
        target.name = name;
    if (description != m_descriptionAsRead)
        target.description = description;
    const Digests now = DigestsOf(wordStore);
    // The head words whose entries were added, changed or removed, by bucket.
    std::map<int, std::unordered_set<uint32_t>> changed;
    auto a = now.begin();
    auto b = m_asRead.begin();
    const auto note = [&changed](uint64_t key) { changed[int(key >> 32)].insert(uint32_t(key)); };
    // Walks both sorted lists at once. A key only in the present list is a head word added, one
    // only in the list as read is one removed, and one in both with different sums is one changed.
    while (a != now.end() || b != m_asRead.end()) {
        if (b == m_asRead.end() || (a != now.end() && a->first < b->first)) {
            note((a++)->first);
        } else if (a == now.end() || b->first < a->first) {
            note((b++)->first);
        } else {
            if (a->second != b->second)
                note(a->first);
            ++a;
            ++b;
        }
    }
    static const EntriesByKind none;
    const auto of = [](const std::unordered_map<uint32_t, EntriesByKind>& byHash, uint32_t hash) -> const EntriesByKind& {
        const auto it = byHash.find(hash);
        return it == byHash.end() ? none : it->second;
    };
    // One function for the whole merge, so a picture used by several words is added to the target
    // once and keeps one number there.
    const std::function<int(int)> carry = CarryPictures(target);
    // A head word named by a new picture of the writer's ("<#img:n>", an item
    // dictionary's) goes in under the name of its picture's number there.
    for (const auto& picture : images.m_entries) {
        const int id = picture->m_nId;
        // A picture that was already there at the last read is not new, and its head word goes
        // through the ordinary merge below.
        if (std::binary_search(m_pictureIdsAsRead.begin(), m_pictureIdsAsRead.end(), id))
            continue;
        const std::string head = PictureHeadWord(id);
        const int slot = WordSlot(head.size());
        const uint32_t hash = HashWord(head);
        const auto it = changed.find(slot);
        if (it == changed.end() || it->second.count(hash) == 0)
            continue;
        const int number = carry(id);
        // With the same number there is nothing to rename, and with none the picture found no
        // room. Either way the head word is left to the loop below under its old name.
        if (number == id || number <= 0)
            continue;
        // Taken off the list so that the loop below does not put it in a second time under the old
        // number, which may belong to another picture in the target.
        it->second.erase(hash);
        const std::string renamed = PictureHeadWord(number);
        const uint32_t renamedHash = HashWord(renamed);
        // Renaming means changing the hash, and this dictionary must stay as it is, so copies are
        // renamed. This list owns them while writers points to them.
        std::vector<std::unique_ptr<DictionaryEntry>> copies;
        EntriesByKind writers;
        const auto mine = EntriesOf(wordStore.GetBucket(slot), {hash});
        for (const auto& [kind, entries] : of(mine, hash))
            for (const DictionaryEntry* e : entries) {
                copies.push_back(e->Clone());
                copies.back()->hash = renamedHash;
                writers[kind].push_back(copies.back().get());
            }
        // The slot is worked out anew because the length may change with the number: "<#img:9>"
        // has 8 characters, "<#img:12>" has 9.
        CWordBucket* into = target.wordStore.GetBucket(WordSlot(renamed.size()));
        std::unordered_set<const DictionaryEntry*> drop;
        std::vector<std::unique_ptr<DictionaryEntry>> add;
        const auto there = EntriesOf(into, {renamedHash});
        // With nothing given as read before, the merge only adds: no entry of the target ends up
        // in drop, which is why it is not looked at afterwards.
        MergeHeadWord(none, writers, of(there, renamedHash), drop, add, carry);
        for (auto e = add.rbegin(); e != add.rend(); ++e)
            into->InsertSorted(std::move(*e));
    }
    for (const auto& [slot, hashes] : changed) {
        CWordBucket* into = target.wordStore.GetBucket(slot);
        const auto before = EntriesOf(m_asReadEntries->GetBucket(slot), hashes);
        const auto after = EntriesOf(wordStore.GetBucket(slot), hashes);
        const auto there = EntriesOf(into, hashes);
        std::unordered_set<const DictionaryEntry*> drop;
        std::vector<std::unique_ptr<DictionaryEntry>> add;
        for (const uint32_t hash : hashes)
            MergeHeadWord(of(before, hash), of(after, hash), of(there, hash), drop, add, carry);
        // Removal waits until all words of the slot are merged, because the merge still works
        // through pointers to these entries. Counting down keeps a removal from shifting an entry
        // not yet visited.
        for (int i = into->GetSize() - 1; i >= 0 && !drop.empty(); --i)
            if (drop.count(into->GetAt(i)) != 0)
                into->TakeAt(i);
        // Inserted last to first: each goes before the ones of its word already in.
        for (auto e = add.rbegin(); e != add.rend(); ++e)
            into->InsertSorted(std::move(*e));
    }
}

// The function returned refers to both dictionaries and must not outlive either. It gives the
// number of an equal picture in the target, else adds the picture and gives its new number: if the
// writer's picture 7 is the target's picture 4, 7 becomes 4. A result of 0 stands for no picture.
std::function<int(int)> CDictionary::CarryPictures(CDictionary& target) const
{
    // Shared, so that copies of the function use one table. It also keeps a picture without room
    // from being reported more than once.
    auto numbers = std::make_shared<std::map<int, int>>();
    return [this, &target, numbers](int id) {
        if (const auto it = numbers->find(id); it != numbers->end())
            return it->second;
        // Stays 0 if the number names a picture only in the target: carried over unchanged, the
        // reference would show a picture the writer never meant.
        int number = 0;
        if (const ImageCollectionEntry* mine = PictureOf(images, id)) {
            const auto same = std::find_if(target.images.m_entries.begin(), target.images.m_entries.end(),
                                           [&](const auto& theirs) { return SameDictionaryPicture(mine->m_image, theirs->m_image); });
            if (same != target.images.m_entries.end()) {
                number = (*same)->m_nId;
            } else if ((number = target.AddImage(mine->m_image)) <= 0) {
                number = 0;
                lang::ReportError(
                    QStringLiteral("A picture added to the dictionary has no room in its file, so its words are "
                                   "stored without it: picture number %1 (<#IMG:%1>)")
                        .arg(id));
            }
        } else if (!PictureOf(target.images, id)) {
            number = id;   // names no picture on either side
        }
        (*numbers)[id] = number;
        return number;
    };
}

// Turns a broken archive into a plain false with the reason told. On false, fresh may be half
// filled and is to be thrown away.
bool CDictionary::Parse(CDictionary& fresh, std::string_view bytes, const QString& path, QString* damage)
{
    try {
        tw::ArchiveReader ar(bytes);
        return fresh.Read(ar, LastPathComponent(path), damage);
    } catch (const tw::ArchiveError&) {
        SayDamage(QStringLiteral("Dictionary file corrupted: \r\n") + path, damage);
        return false;
    }
}

// Makes the freshly read contents this dictionary's own, after putting the writer's changes on top
// if changes are kept. Afterwards fresh holds the old words and pictures, not the file's.
void CDictionary::TakeOver(CDictionary& fresh)
{
    const bool keep = KeepsChanges();
    Digests read;
    std::unique_ptr<CWordStore> readEntries;
    std::vector<int> picturesRead;
    if (keep) {
        // Digests, entries and picture numbers are taken before PutChangesInto alters fresh. They
        // describe the file alone, so the carried word changes go on counting as unsaved.
        read = DigestsOf(fresh.wordStore);
        readEntries = CopyOf(fresh.wordStore);
        picturesRead = PictureIdsOf(fresh.images);
        if (m_hasAsRead)
            PutChangesInto(fresh);
    }
    const QString nameRead = fresh.name, descriptionRead = fresh.description;
    wordStore.Swap(fresh.wordStore);
    images.m_entries.swap(fresh.images.m_entries);
    // Goes along with the pictures, so that numbers given out later continue from the list now
    // held.
    images.m_nNextId = fresh.images.m_nNextId;
    description = fresh.description;
    name = fresh.name;
    version = fresh.version;
    secondFormat = fresh.secondFormat;
    loaded = 1;
    m_asRead = std::move(read);
    m_asReadEntries = std::move(readEntries);
    m_nameAsRead = nameRead;
    m_descriptionAsRead = descriptionRead;
    m_pictureIdsAsRead = std::move(picturesRead);
    // Without changes to keep, the records moved in above are empty, and this says so.
    m_hasAsRead = keep;
}

// Returns 1 only if the file was read and parsed whole. A 0 leaves the words held untouched, and
// m_readFailed then tells whether the bytes could not be had or were damaged.
int CDictionary::LoadWhole(const QString& path, QString* damage)
{
    lang::FileBytes bytes;
    m_readFailed = false;
    if (!bytes.Read(path)) {
        // A file that is not there is no failed read: nothing can be lost by writing it later.
        m_readFailed = QFileInfo(path).isFile();
        if (m_readFailed)
            NoteRead(path, false);
        return 0;
    }
    // Noted before parsing, since a damaged file was still read whole; its damage shows in the
    // return value.
    NoteRead(path, true);
    // Parse into a fresh object and take its contents only when the whole file was read.
    CDictionary fresh;
    fresh.version = version;
    fresh.loaded = loaded;
    if (!Parse(fresh, bytes.View(), path, damage)) return 0;
    TakeOver(fresh);
    fileName = LastPathComponent(path);
    // A damaged picture, or one past the file's budget, costs only itself.
    QStringList notes;
    // Collected first so that many damaged pictures give one message and not one each. The load
    // still counts as whole.
    for (const auto& entry : images.m_entries)
        if (entry->m_image.IsPlaceholder())
            notes << tw::imaging::PlaceholderNote(QStringLiteral("picture number %1 (<#IMG:%1>)").arg(entry->m_nId),
                                                  entry->m_image);
    if (!notes.isEmpty())
        lang::ReportError(tw::imaging::PlaceholderMessage(QStringLiteral("the dictionary ") + path, notes));
    return 1;
}

int CDictionary::Save(const QString& path, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        else
            lang::ReportError(reason.left(1024));
        return 0;
    };
    // A file its own read could not get is not written over, even while
    // another reader holds its words (whose saves go on).
    if (!IsStandIn() && ReadOfFileFailed(path))
        return fail(tw::unreadFileReason(path));
    if (IsStandIn()) {
        // Never the stand-in itself: the file it stands for, as it is now,
        // with the writer's changes on top.
        std::optional<std::string> bytes;
        QString reason;
        // If this succeeds without giving bytes, there is nothing to merge with, and what is held
        // is written as it stands.
        if (!tw::UnreadFileClaim::ReadAgain(m_standInFor, bytes, &reason))
            return fail(QStringLiteral("The dictionary was not saved: the file it would add to could not be read "
                                       "whole, so nothing is written over it:\n%1\n%2")
                            .arg(QDir::toNativeSeparators(m_standInFor), reason));
        if (bytes) {
            CDictionary fresh;
            fresh.version = version;
            fresh.loaded = loaded;
            // Said once, in the save's own message.
            QString damage;
            if (!Parse(fresh, *bytes, m_standInFor, &damage))
                return fail(QStringLiteral("The dictionary was not saved: the file it would add to is damaged:\n%1")
                                .arg(QDir::toNativeSeparators(m_standInFor)));
            // Puts the writer's changes on top of the file's present words. EndStandIn below must
            // wait for it, as it may clear the records these changes are found by.
            TakeOver(fresh);
        }
        NoteRead(m_standInFor, true);
        EndStandIn();
    }
    // The whole archive is built in memory first, so an error while building it leaves the file on
    // disk alone.
    tw::ArchiveWriter ar;
    QString reason;
    try {
        Write(ar);
    } catch (const tw::ArchiveError& e) {
        return fail(QStringLiteral("File could not be saved: ") + QString::fromUtf8(e.what()));
    }
    if (!tw::saveFileAtomic(path, ar.data(), &reason))
        return fail(reason);
    // Reached only once the file is written, so a failed save does not pass unsaved edits off as
    // the state read.
    if (KeepsChanges())
        NoteAsRead();
    // What it holds is what the file holds now.
    m_hold = tw::WholeFileHold(path);
    return 1;
}

// Returns the new picture's number, or -1 when it would take the pictures past the pixel budget;
// nothing is added then.
int CDictionary::AddImage(const CISImageEx& image)
{
    if (!tw::imaging::FitsPictureBudget(images.StoredPixels(), image))
        return -1;
    return images.Add(image, 0, 0);
}

// Returns how many entries went. The second format only loses its duplicates, while the first has
// the entries of a kind merged.
int CDictionary::CompactEntries()
{
    int removed = 0;
    for (int s = 2; s < 16; ++s) {
        CWordBucket* b = wordStore.GetBucket(s);
        removed += secondFormat ? b->RemoveDuplicates() : b->MergeEntriesByKind();
    }
    return removed;
}

// Returns how many pictures were removed. References are compared as exact strings in upper case,
// the form RenumberPictureReferences writes: "<#IMG:7>" in any text keeps picture 7.
int CDictionary::RemoveUnusedImages()
{
    if (images.m_entries.empty()) return 0;
    // Every "<#IMG:...>" the texts hold, collected in one pass: a picture stays
    // when its own reference stands in some text.
    std::unordered_set<std::string> shown;
    for (int s = 2; s < 16; ++s) {
        const CWordBucket* b = wordStore.GetBucket(s);
        for (int i = 0; i < b->GetSize(); ++i) {
            if (b->GetAt(i)->text.IsEmpty()) continue;
            const std::string text = b->GetAt(i)->GetText();
            for (size_t at = text.find("<#IMG:"); at != std::string::npos; at = text.find("<#IMG:", at + 1)) {
                const size_t end = text.find('>', at);
                // With no ">" after this point, no later reference in the text can be complete
                // either.
                if (end == std::string::npos) break;
                shown.insert(text.substr(at, end - at + 1));
            }
        }
    }
    // Numbers are collected first because removing a picture changes the list being walked.
    std::vector<int> stranded;
    for (const auto& entry : images.m_entries)
        if (!shown.count("<#IMG:" + std::to_string(entry->m_nId) + ">")) stranded.push_back(entry->m_nId);
    for (int id : stranded) images.Remove(id);
    return int(stranded.size());
}

// An unknown word and an entry with empty text both give an empty string.
std::string CDictionary::GetEntryText(const std::string& word) const
{
    const DictionaryEntry* e = wordStore.Lookup(word);
    return e ? e->GetText() : std::string();
}

// ---- look-up text ----------------------------------------------------------

std::string LimitCommaList(const std::string& text, int maximum)
{
    // Cuts a comma list after maximum pieces: "a, b, c, d" with 2 gives "a, b". The limit is
    // checked after a piece is taken, so at least one comes through even for 0. A text without a
    // comma is returned unchanged.
    if (text.find(',') == std::string::npos) return text;
    std::string result;
    std::string rest = text;
    int taken = 0;
    for (;;) {
        const size_t comma = rest.find(',');
        result += lang::Trim(rest.substr(0, comma));
        result += ", ";
        rest = lang::TrimLeft(rest.substr(comma + 1));
        ++taken;
        if (taken >= maximum) {
            std::string r = lang::TrimRight(result);
            while (!r.empty() && r.back() == ',') r.pop_back();
            return r;
        }
        // The last piece has no comma after it and is added as the rest: "a, b, c" with 3 comes
        // back whole from here.
        if (rest.find(',') == std::string::npos) return result + rest;
    }
}

// For example "dog, boss" gives "dog's, boss'": a piece ending in s gets the apostrophe alone.
// Empty pieces are left out.
std::string MakePossessiveList(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(',', pos);
        const std::string piece = lang::Trim(text.substr(pos, hit == std::string::npos ? std::string::npos : hit - pos));
        if (!piece.empty()) out += piece + (piece.back() == 's' ? "', " : "'s, ");
        if (hit == std::string::npos) break;
        pos = hit + 1;
    }
    out = lang::TrimRight(out);
    while (!out.empty() && out.back() == ',') out.pop_back();
    return out;
}

// Builds the text shown for a word, grouped under headings by kind, and puts the kinds found into
// tags. For an unknown word it returns an empty text and leaves tags and cut as they came.
std::string CDictionary::FormatWordEntries(const std::string& word, int posHint, std::string& tags, int wordLimit, int& cut) const
{
    WordCursor cursor;
    const DictionaryEntry* e = wordStore.FindFirst(word, cursor);
    bool possessive = false;
    if (!e) {
        // A possessive is looked up by its base word when it has no entry itself: "dog's" by
        // "dog", then "dogs'" by "dogs". Only its noun entries are used then, each put in the
        // possessive.
        std::string w = word;
        if (ReplaceSuffix(w, "'s", "")) {
            e = wordStore.FindFirst(w, cursor);
            possessive = e != nullptr;
        }
        if (!e) {
            w = word;
            if (ReplaceSuffix(w, "s'", "s")) {
                e = wordStore.FindFirst(w, cursor);
                possessive = e != nullptr;
            }
        }
    }
    if (!e) return {};

    cut = 0;
    std::string displayFirst, synonym, noun, verb, adjective, adverb, antonym, other, notes;
    bool markNoun = false, markVerb = false, markAdjective = false, markAdverb = false;
    int lastKind = 0;
    for (; e; e = wordStore.FindNext(cursor)) {
        const DictionaryEntry* entry = e;
        if (secondFormat && entry->LooksLikeLink()) {
            // A link shows the entry it leads to, and one that leads nowhere is skipped. The
            // cursor still follows the word looked up, not the link's target.
            entry = wordStore.ResolveLink(const_cast<DictionaryEntry*>(entry));
            if (!entry) continue;
        }
        const int kind = entry->tags[0];
        // Kept for the choice below, where the kind of the last entry decides if the hint does
        // not.
        lastKind = kind;
        std::string text = entry->GetText();
        if (wordLimit != 0) {
            const std::string limited = LimitCommaList(text, wordLimit);
            if (limited.size() != text.size()) cut = 1;
            text = limited;
        }
        if (possessive) {
            if (kind != kKindNoun) continue;
            noun += MakePossessiveList(text) + "\r\n";
            markNoun = true;
            continue;
        }
        const std::string line = text + "\r\n";
        switch (kind) {
        case kKindNoun: noun += line; markNoun = true; break;
        case kKindVerb: verb += line; markVerb = true; break;
        case kKindAdjective: adjective += line; markAdjective = true; break;
        case kKindAdverb: adverb += line; markAdverb = true; break;
        case kKindSynonym: synonym += line; break;
        case kKindAntonym: antonym += line; break;
        case kKindDisplayFirst: displayFirst += line; break;
        case kKindNote: notes += line; break;
        case kKindImage: break;
        default: other += line; break;
        }
    }

    enum { N, V, J, R };
    // The hint picks the kind shown first: 22 lies in 21 to 24, so nouns lead. A hint outside all
    // four ranges leaves it to the kind of the last entry, and adverbs lead if that is none of 16,
    // 21 and 37.
    int first;
    if (posHint >= 16 && posHint <= 18) first = J;
    else if (posHint >= 21 && posHint <= 24) first = N;
    else if (posHint >= 29 && posHint <= 31) first = R;
    else if (posHint >= 37 && posHint <= 42) first = V;
    else first = lastKind == 16 ? J : lastKind == 21 ? N : lastKind == 37 ? V : R;
    // Rows follow the order of the enum, as do texts and headings below, so a change to one needs
    // the same change in the others.
    static const int orders[4][4] = {
        {N, V, J, R},   // noun first
        {V, J, R, N},   // verb first
        {J, N, V, R},   // adjective first
        {R, J, V, N},   // adverb first
    };
    const std::string* texts[4] = {&noun, &verb, &adjective, &adverb};
    static const char* headings[4] = {"Noun:\r\n", "Verb:\r\n", "Adjective:\r\n", "Adverb:\r\n"};

    std::string result;
    if (!displayFirst.empty()) result += displayFirst + "\r\n";
    if (!synonym.empty()) result += "Synonym:\r\n" + synonym + "\r\n";
    for (int s : orders[first])
        if (!texts[s]->empty()) result += headings[s] + *texts[s] + "\r\n";
    if (!antonym.empty()) result += "Antonym:\r\n" + antonym + "\r\n";
    if (!other.empty()) result += "Other:\r\n" + other + "\r\n";
    if (!notes.empty()) result += "Notes:\r\n" + notes + "\r\n";
    result = lang::TrimRight(result);

    // The tags come in this fixed order whatever kind is shown first. Synonyms, antonyms and notes
    // add none.
    std::string t;
    if (markNoun) t += "NN, ";
    if (markVerb) t += "VB, ";
    if (markAdjective) t += "JJ, ";
    if (markAdverb) t += "RB, ";
    tags = lang::CommaFinish(t);
    return result;
}

// Moves each of the three colour channels 110/255 of the way to 255. For 0x56, that is 86, the gap
// of 169 gives 73, so it becomes 159. A channel cannot pass 255 and spill into the next, and the
// top byte is dropped.
uint32_t LightenColor(uint32_t c)
{
    const auto ch = [](uint32_t v) {
        // MulDiv rounds to the nearest integer.
        const int n = int(255 - v) * 110;
        return v + uint32_t((n + 127) / 255);
    };
    const uint32_t r = ch(c & 0xFF), g = ch((c >> 8) & 0xFF), b = ch((c >> 16) & 0xFF);
    return r | (g << 8) | (b << 16);
}

// The first five kinds get a lightened colour, 100 to 104 a colour used as it stands, and others
// the caller's default unchanged.
uint32_t GetWordKindColor(int kind, uint32_t defaultColor)
{
    switch (kind) {
    case 21: return LightenColor(0xE99856);
    case 37: return LightenColor(0x6F56E9);
    case 16: return LightenColor(0x56B5E9);
    case 29: return LightenColor(0xE956BA);
    case 0: return LightenColor(0x56E9DA);
    case 100: return 0xE3FFE2;
    case 101: return 0xEAE2FF;
    case 102: return 0xEBEAEB;
    case 103: return 0xDADADA;
    case 104: return 0xFEFDFC;
    default: return defaultColor;
    }
}

// Adds to the list without clearing it. The text is taken as code page 1252, and pieces that are
// empty after trimming are left out.
void SplitCommaListW(const std::string& text, QStringList& list)
{
    const QString wide = tw::cp::fromCp1252(text);
    for (const QString& piece : wide.split(QLatin1Char(',')))
        if (const QString t = piece.trimmed(); !t.isEmpty()) list.append(t);
}

// Passes the number of each "<#img:n>", in upper or lower case, through renumber and writes it
// back as "<#IMG:n>": with 7 becoming 4, "see <#img:7>" turns into "see <#IMG:4>". Returns true if
// any reference was found, even if its number stayed the same.
bool RenumberPictureReferences(std::string& text, const std::function<int(int)>& renumber)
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
        // Stopping once the number reaches 100000000 keeps it below 1000000000, so it fits an int.
        // A longer number leaves a digit where ">" should be, and the tag is passed over as
        // ordinary text.
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && number < 100000000)
            number = number * 10 + (text[end++] - '0');
        if (end == at + kTagLength || end >= text.size() || text[end] != '>')
            continue;
        out.append(text, from, at - from);
        out += "<#IMG:" + std::to_string(renumber(int(number))) + ">";
        // The copy and the search both go on after the ">", so a reference just written is not
        // looked at again.
        from = end + 1;
        at = end;
        any = true;
    }
    if (any)
        text = out + text.substr(from);
    return any;
}

// Equal means the same size, the same depth and the same pixel bytes. A placeholder equals
// nothing, not even another placeholder, as it does not hold the picture it stands for.
bool SameDictionaryPicture(const CISImageEx& a, const CISImageEx& b)
{
    if (a.IsPlaceholder() || b.IsPlaceholder())
        return false;
    if (a.IsEmpty() || b.IsEmpty() || a.Width() != b.Width() || a.Height() != b.Height() ||
        a.BitsPerPixel() != b.BitsPerPixel())
        return false;
    // Bytes of a row that hold pixels, rounded up: 10 pixels of 24 bits take 30. Anything after
    // them in a row is padding and may differ between equal pictures, so it is not compared.
    const size_t used = (size_t(a.Width()) * size_t(a.BitsPerPixel()) + 7) / 8;
    for (unsigned y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Pixels() + y * a.RowBytes(), b.Pixels() + y * b.RowBytes(), used) != 0)
            return false;
    return true;
}
