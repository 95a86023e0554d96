#pragma once
// One sentence of a style assistant: its words and commas as tagged tokens, in
// text order, and where it stood in the book it came from. No windows; a
// sentence is only read once its corpus has been built or loaded.
//
// A corpus keeps its sentences packed (see SentenceStore) and hands out a
// SentenceView for a quick read, or a CCorpusSentence of its own (a copy) for
// a reader that keeps it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw { class ArchiveReader; class ArchiveWriter; }

// Part-of-speech tag of a comma token.
inline constexpr int kCommaTag = 47;

// Whether a quote ends as a sentence does: with a full stop, question or
// exclamation mark or ellipsis, perhaps followed by closing quotation marks
// and brackets (Windows-1252 text).
bool EndsLikeASentence(std::string_view text);


struct CCorpusToken {
    std::string text;          // the word as written, or ","
    uint8_t tags[5] = {};      // lexicon tag ids, main tag first; 0 none
    uint8_t tagCount = 0;      // 0 for a word the lexicon does not know

    // The ".ast" token record: the text, the tag count, five tags and a pad
    // byte. Reading throws tw::ArchiveError on short or malformed input.
    // The smallest record: an empty text's one-byte length, then the rest.
    static constexpr uint64_t kMinStoredBytes = 8;
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);
};

// The tokens of one sentence, read in place: either a run of tokens, or token
// numbers into a table of distinct tokens. Valid as long as what it reads stays.
class SentenceView {
public:
    SentenceView() = default;
    SentenceView(const CCorpusToken* tokens, int count) : m_tokens(tokens), m_count(count) {}
    SentenceView(const CCorpusToken* table, const uint32_t* ids, int count)
        : m_tokens(table), m_ids(ids), m_count(count)
    {
    }

    int GetCount() const { return m_count; }
    const CCorpusToken& Token(int index) const { return m_ids ? m_tokens[m_ids[index]] : m_tokens[index]; }

    // As CCorpusSentence's functions of the same names.
    std::string GetTokenText(int index, int& tag) const;
    std::string RebuildText() const;
    int FindPhraseEnd(std::string phrase, int tokenIndex) const;
    std::string ExtractPhrase(int start, int chunks, const std::string& endMark) const;

private:
    const CCorpusToken* m_tokens = nullptr;
    const uint32_t* m_ids = nullptr;
    int m_count = 0;
};

class CCorpusSentence {
public:
    std::vector<CCorpusToken> m_Tokens;
    int32_t m_nStart = 0;      // offset in the parsed text where the sentence began
    int32_t m_nEnd = 0;        // offset just after its end
    // The sentence as the book has it, with its punctuation and quotation
    // marks (Windows-1252); "" when its assistant keeps no text for it. Not
    // part of the sentence record (see SentenceStore::WriteTexts).
    std::string m_Text;

    int GetCount() const { return int(m_Tokens.size()); }
    void RemoveAll() { m_Tokens.clear(); }
    SentenceView View() const { return {m_Tokens.data(), GetCount()}; }

    // The ".ast" record: start, end, token count, the tokens, a 0 byte.
    // Reading throws tw::ArchiveError on short or malformed input (the tokens
    // read so far stay).
    void Serialize(tw::ArchiveWriter& ar) const;
    void Serialize(tw::ArchiveReader& ar);

    // The token's text and, in tag, its main tag; an index outside the sentence
    // gives "" and leaves tag alone.
    std::string GetTokenText(int index, int& tag) const { return View().GetTokenText(index, tag); }
    // The sentence as one line: " word word, word" (a space before every token
    // but a comma; no end mark).
    std::string RebuildText() const { return View().RebuildText(); }
    // What a quote of the sentence shows: its text as the book has it, or
    // when there is none its words rebuilt (RebuildText).
    std::string QuoteText() const { return m_Text.empty() ? RebuildText() : m_Text; }
    // Where a matched phrase ends: the index of the first token equal to token t's
    // text at which the text rebuilt so far (commas left out) contains the phrase;
    // t when there is none.
    int FindPhraseEnd(std::string phrase, int tokenIndex) const
    {
        return View().FindPhraseEnd(std::move(phrase), tokenIndex);
    }
    // Up to `chunks` chunks of tokens from start on (a chunk: one token, extended
    // while the token just taken has three bytes or fewer, to at most three tokens,
    // or four when the third is "a", "I", "and" or "the"). A phrase that reaches
    // the sentence's end gets the end mark.
    std::string ExtractPhrase(int start, int chunks, const std::string& endMark) const
    {
        return View().ExtractPhrase(start, chunks, endMark);
    }
};
