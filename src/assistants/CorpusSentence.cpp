/*
 * Stores and loads sentence and token records, and cuts text out of a sentence's tokens for
 * quoting, matching and prediction. Each reader takes the fields in exactly the order its writer
 * put them, so the two must change together. The SentenceView functions reach tokens through
 * Token(), so they work alike on a plain run and on numbers into a shared table.
 */
#include "assistants/CorpusSentence.h"

#include "language/WordList.h"
#include "platform/Archive.h"

void CCorpusToken::Write(tw::ArchiveWriter& ar) const
{
    ar.writeStringA(text);
    ar.writeU8(tagCount);
    ar.writeBytes(tags, 5);
    ar.writeU8(0);
}

void CCorpusToken::Read(tw::ArchiveReader& ar)
{
    text = ar.readStringA();
    tagCount = ar.readU8();
    ar.readBytes(tags, 5);
    ar.skip(1);
}

void CCorpusSentence::Serialize(tw::ArchiveWriter& ar) const
{
    ar.writeI32(m_nStart);
    ar.writeI32(m_nEnd);
    ar.writeI32(int32_t(m_Tokens.size()));
    for (const CCorpusToken& t : m_Tokens)
        t.Write(ar);
    ar.writeU8(0);
}

void CCorpusSentence::Serialize(tw::ArchiveReader& ar)
{
    m_Tokens.clear();
    m_nStart = ar.readI32();
    m_nEnd = ar.readI32();
    const int32_t n = ar.readI32();
    // Tested before the casts below, which would turn a negative count into a huge unsigned one.
    if (n < 0)
        throw tw::ArchiveError("negative token count");
    // Must precede reserve, so that the count is checked before memory is requested for it.
    ar.checkCount(uint64_t(n), CCorpusToken::kMinStoredBytes);
    m_Tokens.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        CCorpusToken t;
        t.Read(ar);
        m_Tokens.push_back(std::move(t));
    }
    ar.skip(1);
}

std::string SentenceView::GetTokenText(int index, int& tag) const
{
    if (index < 0 || index >= GetCount())
        return {};
    const CCorpusToken& t = Token(index);
    tag = t.tags[0];
    return t.text;
}

std::string SentenceView::RebuildText() const
{
    std::string out;
    for (int i = 0; i < m_count; ++i) {
        const CCorpusToken& t = Token(i);
        if (t.tags[0] != kCommaTag)
            out += ' ';
        out += t.text;
    }
    return out;
}

int SentenceView::FindPhraseEnd(std::string phrase, int tokenIndex) const
{
    phrase = lang::TrimRight(phrase);
    int tag = 0;
    const std::string word = GetTokenText(tokenIndex, tag);
    std::string built;
    for (int i = 0; i < GetCount(); ++i) {
        const CCorpusToken& t = Token(i);
        if (t.tags[0] == kCommaTag)
            continue;
        built += ' ';
        built += t.text;
        // An empty phrase is ruled out because find would report it in any text. As commas are
        // skipped, "well then" is found in "well, then".
        if (t.text == word && !phrase.empty() && built.find(phrase) != std::string::npos)
            return i;
    }
    return tokenIndex;
}

namespace {

bool extendsToFourth(const std::string& third)
{
    return third == "a" || third == "I" || third == "and" || third == "the";
}

// Drops leading commas from a phrase that reached the sentence's end: ", he left." gives "he
// left.". Phrases that stop earlier keep theirs.
std::string finishPhrase(std::string out)
{
    size_t i = 0;
    while (i < out.size() && out[i] == ',')
        ++i;
    return lang::Trim(out.substr(i));
}

} // namespace

// For one chunk, "in the old house" gives "in the old", as the third word does not extend; "out of
// the house" runs on to the fourth. A start just past the last token gives the end mark alone.
std::string SentenceView::ExtractPhrase(int start, int chunks, const std::string& endMark) const
{
    std::string out;
    if (chunks <= 0)
        return out;
    const int count = GetCount();
    int pos = start;
    for (int done = 0;;) {
        std::string chunk;
        int taken = 0;
        std::string last;
        for (;;) {
            int tag = 0;
            last = GetTokenText(pos, tag);
            chunk += last;
            chunk += ' ';
            ++taken;
            const bool sentenceEnd = pos + 1 >= count;
            ++pos;
            if (sentenceEnd) {
                out += lang::TrimRight(chunk);
                out += endMark;
                return finishPhrase(out);
            }
            if (last.size() > 3)
                break;
            if (taken >= 4 || (taken == 3 && !extendsToFourth(last)))
                break;
        }
        out += lang::TrimRight(chunk);
        out += ' ';
        if (++done == chunks)
            return lang::Trim(out);
    }
}

bool EndsLikeASentence(std::string_view text)
{
    // Closing quotation marks and brackets may follow the marks, straight or curly.
    size_t n = text.size();
    while (n > 0) {
        // Unsigned, so that the codes above 0x7F compare as written even where char is signed.
        const auto c = static_cast<unsigned char>(text[n - 1]);
        if (c != '"' && c != '\'' && c != ')' && c != ']' && c != '}' && c != 0x94 && c != 0x92)
            break;
        --n;
    }
    // Nothing but closing marks, or no text at all, is not a sentence end.
    if (n == 0)
        return false;
    const auto c = static_cast<unsigned char>(text[n - 1]);
    return c == '.' || c == '!' || c == '?' || c == 0x85;
}
