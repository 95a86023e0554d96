#pragma once
// The sentences of a style assistant, packed: every distinct token (its text
// and tags) is kept once, and a sentence is a run of token numbers. A book
// uses a few tens of thousands of distinct tokens for hundreds of thousands of
// occurrences, so this takes a fraction of a sentence object per sentence.
// No windows; not locked (its corpus is read under its owner's lock).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assistants/CorpusSentence.h"
#include "assistants/InternTable.h"
#include "assistants/LargeArray.h"

class BlockWriter;
namespace tw { class ArchiveReader; class ArchiveWriter; }

class SentenceStore {
public:
    int GetCount() const { return int(m_sentences.size()); }
    int64_t GetTokenCount() const { return int64_t(m_ids.size()); }
    size_t GetDistinctTokenCount() const { return m_tokens.size(); }
    bool IsValid(int64_t index) const { return index >= 0 && index < int64_t(m_sentences.size()); }

    // The sentence read in place; valid until the store changes. Empty for an
    // index outside the store.
    SentenceView View(int64_t index) const;
    int32_t Start(int64_t index) const { return m_sentences[size_t(index)].start; }
    int32_t End(int64_t index) const { return m_sentences[size_t(index)].end; }
    // A copy of the sentence that its holder keeps; null outside the store.
    std::shared_ptr<const CCorpusSentence> Copy(int64_t index) const;
    // The sentence as the book has it (its words, numbers, punctuation and
    // quotation marks, its blanks made single spaces), Windows-1252; "" for a
    // sentence kept without it (read from a file made before sentences kept
    // their text, or added word by word) and outside the store. Valid until
    // the store changes.
    std::string_view Text(int64_t index) const;
    // The text of the sentence added last; it has none until this is called.
    void SetLastText(std::string_view text);
    // Appends to the text of the sentence added last.
    void AppendLastText(std::string_view text);
    // Whether any sentence keeps its text.
    bool HasTexts() const { return !m_text.empty(); }

    void Clear();
    // Keeps the first count sentences.
    void Truncate(int count);
    void Swap(SentenceStore& other) noexcept;

    // Building: a sentence begins, takes its tokens in order, and is complete
    // when the next one begins (or the store is read).
    void BeginSentence(int32_t start, int32_t end);
    void AddToken(const CCorpusToken& token);
    // The number of a token in the table of distinct tokens (added when new),
    // and a token added by that number.
    uint32_t TokenId(const CCorpusToken& token);
    void AddTokenId(uint32_t id) { m_ids.push_back(id); }
    // Room for this many more tokens, sentences, distinct tokens and bytes of text.
    void Reserve(size_t tokens, size_t sentences, size_t distinct, size_t textBytes = 0);
    // Joins the sentences of another store built from the text that follows
    // this one's: its tokens are numbered here at once, as they would have
    // been had its sentences been added here one by one. The copy it returns
    // appends its sentences; the copies of the stores joined run in the order
    // of the joins, one after the other, on any thread.
    // known: what KnownIds answered for next, when it was asked first;
    // numbers, when given, receives the numbers here of next's tokens.
    std::function<void()> Join(const SentenceStore& next, const std::vector<uint32_t>& known = {},
                               std::vector<uint32_t>* numbers = nullptr);
    // The token numbers of all sentences, one after the other, and where
    // those of each sentence from `from` on start (with the end of the last).
    const uint32_t* TokenIds() const { return m_ids.data(); }
    std::vector<uint32_t> TokenStarts(int from) const;
    // The numbers here of the tokens of another store, InternTable::kNone for
    // those not here; changes nothing, so that several may run at once (while
    // nothing is added).
    std::vector<uint32_t> KnownIds(const SentenceStore& next) const;
    // Reading: the ".ast" sentence records; the count has been read and checked.
    // Throws tw::ArchiveError at damage; the sentences and tokens read so far
    // stay, the damaged sentence with the tokens before the damage (as a
    // sentence read into a CCorpusSentence would).
    // tick, when given, runs every few thousand tokens.
    void Read(tw::ArchiveReader& ar, int32_t count, const std::function<void()>& tick = {});
    void Write(tw::ArchiveWriter& ar) const;
    void Write(BlockWriter& out) const;
    // The bytes Write writes.
    uint64_t StoredSize() const;
    // The sentences' texts, a block of their own that follows the whole of
    // the rest of an ".ast" file (a reader that knows nothing of it stops
    // before it): a mark, the sentence count, each sentence's text as a
    // narrow archive string ("" for none) and a 0 byte. Nothing at all when
    // no sentence keeps its text, so that such an assistant's file is what it
    // always was.
    void WriteTexts(BlockWriter& out) const;
    uint64_t TextsStoredSize() const;
    static constexpr uint32_t kTextsMark = 0x54584554;   // "TEXT"
    // Reads that block when the bytes ahead begin with its mark (answers
    // false, having read the mark's bytes, when they do not: bytes after an
    // assistant that are not this block are left alone, as they always
    // were). Throws tw::ArchiveError at damage, the texts then all dropped
    // (the sentences stay).
    bool ReadTexts(tw::ArchiveReader& ar, const std::function<void()>& tick = {});
    // The most room ReadTexts takes before the texts are read; more comes as
    // they need it.
    static constexpr size_t kMostTextRoomAtOnce = size_t(256) << 20;
    // Frees what only building and reading need.
    void Finish();

    // Memory taken, for the benchmarks.
    size_t BytesUsed() const;

private:
    struct Sentence {
        int32_t start = 0;
        int32_t end = 0;
        uint32_t first = 0;   // its first token in m_ids; it ends where the next begins
        uint32_t text = 0;    // where its text begins in m_text; it ends where the next one's begins
    };
    static uint32_t HashOf(const CCorpusToken& token);
    static bool Same(const CCorpusToken& a, const CCorpusToken& b);
    uint32_t EndOf(size_t index) const
    {
        return index + 1 < m_sentences.size() ? m_sentences[index + 1].first : uint32_t(m_ids.size());
    }
    uint32_t TextEndOf(size_t index) const
    {
        return index + 1 < m_sentences.size() ? m_sentences[index + 1].text : uint32_t(m_text.size());
    }
    void DropTexts();

    tw::LargeVector<Sentence> m_sentences;
    tw::LargeVector<uint32_t> m_ids;
    tw::LargeVector<CCorpusToken> m_tokens;   // the distinct tokens
    tw::LargeVector<char> m_text;             // the sentences' texts, one after the other
    InternTable m_lookup;                     // while building or reading: a token to its number
};
