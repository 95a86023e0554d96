#pragma once
// What the dictionary editor's commands change in a dictionary, kept for its
// undo: the entries of the fourteen length buckets, the pictures and the
// start entry. Taking it copies every entry's stored bytes as they are (no
// packing again); the pictures share their pixels with the dictionary's.
// Once a command has run, only what it changed is kept (the buckets it
// touched, the pictures when they changed), so that a step over one head word
// of a large thesaurus holds one bucket, not the thesaurus.
//
// Thread: the window thread (the editor's).
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include <QString>

class CDictionary;
class CWordBucket;
struct ImageCollectionEntry;

namespace dicted {

class DictionaryState {
public:
    DictionaryState();
    ~DictionaryState();
    DictionaryState(DictionaryState&&) noexcept;
    DictionaryState& operator=(DictionaryState&&) noexcept;
    DictionaryState(const DictionaryState&) = delete;
    DictionaryState& operator=(const DictionaryState&) = delete;

    // The dictionary as it is now, with the start entry the editor shows.
    static DictionaryState Take(const CDictionary& dictionary, const QString& startEntry);
    // Whether the dictionary (and the shown start entry) are as this state holds them.
    bool Matches(const CDictionary& dictionary, const QString& startEntry) const;
    // Keeps only what differs from the dictionary now; false (nothing kept)
    // when nothing does.
    bool KeepDifferences(const CDictionary& dictionary, const QString& startEntry);
    // Puts what the state holds into the dictionary and takes the
    // dictionary's in its place (a second call puts it back).
    void ExchangeWith(CDictionary& dictionary, QString& startEntry);
    // How many entries the state holds (what it costs in memory, roughly).
    size_t HeldEntries() const;

private:
    // One per slot 2..15; null for a slot the state does not hold.
    std::array<std::unique_ptr<CWordBucket>, 16> m_buckets;
    bool m_holdsPictures = false;
    std::vector<std::unique_ptr<ImageCollectionEntry>> m_pictures;
    int m_nextPictureId = 1;
    bool m_holdsStart = false;
    QString m_startEntry;             // the editor's start-entry box
    QString m_dictionaryStartEntry;   // the dictionary's own (what a save writes is the box)
};

} // namespace dicted
