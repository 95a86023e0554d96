#include "assistants/SentenceStore.h"

#include <algorithm>

#include "assistants/BlockWriter.h"
#include "platform/Archive.h"

SentenceView SentenceStore::View(int64_t index) const
{
    if (!IsValid(index))
        return {};
    const uint32_t first = m_sentences[size_t(index)].first;
    return {m_tokens.data(), m_ids.data() + first, int(EndOf(size_t(index)) - first)};
}

std::shared_ptr<const CCorpusSentence> SentenceStore::Copy(int64_t index) const
{
    if (!IsValid(index))
        return nullptr;
    auto s = std::make_shared<CCorpusSentence>();
    const Sentence& r = m_sentences[size_t(index)];
    s->m_nStart = r.start;
    s->m_nEnd = r.end;
    const uint32_t end = EndOf(size_t(index));
    s->m_Tokens.reserve(end - r.first);
    for (uint32_t i = r.first; i < end; ++i)
        s->m_Tokens.push_back(m_tokens[m_ids[i]]);
    return s;
}

void SentenceStore::Clear()
{
    tw::LargeVector<Sentence>().swap(m_sentences);
    tw::LargeVector<uint32_t>().swap(m_ids);
    tw::LargeVector<CCorpusToken>().swap(m_tokens);
    m_lookup.Clear();
}

void SentenceStore::Truncate(int count)
{
    if (count < 0 || count >= GetCount())
        return;
    m_ids.resize(m_sentences[size_t(count)].first);
    m_sentences.resize(size_t(count));
}

void SentenceStore::Swap(SentenceStore& other) noexcept
{
    m_sentences.swap(other.m_sentences);
    m_ids.swap(other.m_ids);
    m_tokens.swap(other.m_tokens);
    std::swap(m_lookup, other.m_lookup);
}

void SentenceStore::Reserve(size_t tokens, size_t sentences, size_t distinct)
{
    m_ids.reserve(m_ids.size() + tokens);
    m_sentences.reserve(m_sentences.size() + sentences);
    m_tokens.reserve(m_tokens.size() + distinct);
}

void SentenceStore::BeginSentence(int32_t start, int32_t end)
{
    m_sentences.push_back({start, end, uint32_t(m_ids.size())});
}

uint32_t SentenceStore::HashOf(const CCorpusToken& token)
{
    const uint32_t h = InternTable::HashBytes(token.text);
    return InternTable::HashBytes({reinterpret_cast<const char*>(token.tags), 5}, h ^ token.tagCount);
}

uint32_t SentenceStore::TokenId(const CCorpusToken& token)
{
    if (m_lookup.IsEmpty() && !m_tokens.empty()) {
        // Adding to a finished store: the table of distinct tokens again.
        for (uint32_t i = 0; i < m_tokens.size(); ++i)
            m_lookup.Restore(HashOf(m_tokens[i]), i);
    }
    return m_lookup.Find(
        HashOf(token), [&](uint32_t id) { return Same(m_tokens[id], token); }, [&] { m_tokens.push_back(token); });
}

bool SentenceStore::Same(const CCorpusToken& a, const CCorpusToken& b)
{
    return a.tagCount == b.tagCount && std::equal(a.tags, a.tags + 5, b.tags) && a.text == b.text;
}

std::vector<uint32_t> SentenceStore::KnownIds(const SentenceStore& next) const
{
    std::vector<uint32_t> known(next.m_tokens.size(), InternTable::kNone);
    if (m_lookup.IsEmpty())
        return known;
    for (size_t i = 0; i < next.m_tokens.size(); ++i) {
        const CCorpusToken& token = next.m_tokens[i];
        known[i] = m_lookup.Lookup(HashOf(token), [&](uint32_t id) { return Same(m_tokens[id], token); });
    }
    return known;
}

std::vector<uint32_t> SentenceStore::TokenStarts(int from) const
{
    std::vector<uint32_t> starts;
    if (from < 0 || from >= GetCount())
        return starts;
    starts.reserve(m_sentences.size() - size_t(from) + 1);
    for (size_t i = size_t(from); i < m_sentences.size(); ++i)
        starts.push_back(m_sentences[i].first);
    starts.push_back(uint32_t(m_ids.size()));
    return starts;
}

std::function<void()> SentenceStore::Join(const SentenceStore& next, const std::vector<uint32_t>& known,
                                          std::vector<uint32_t>* numbers)
{
    // Its tokens in the order it met them first: the new ones among them are
    // met here in that order too.
    std::vector<uint32_t> idOf(next.m_tokens.size());
    for (size_t i = 0; i < next.m_tokens.size(); ++i)
        idOf[i] = i < known.size() && known[i] != InternTable::kNone ? known[i] : TokenId(next.m_tokens[i]);
    if (numbers)
        *numbers = idOf;
    return [this, &next, idOf = std::move(idOf)] {
        const uint32_t shift = uint32_t(m_ids.size());
        for (const Sentence& s : next.m_sentences)
            m_sentences.push_back({s.start, s.end, s.first + shift});
        for (const uint32_t id : next.m_ids)
            m_ids.push_back(idOf[id]);
    };
}

void SentenceStore::AddToken(const CCorpusToken& token)
{
    m_ids.push_back(TokenId(token));
}

void SentenceStore::Read(tw::ArchiveReader& ar, int32_t count, const std::function<void()>& tick)
{
    m_sentences.reserve(m_sentences.size() + size_t(count));
    CCorpusToken token;
    for (int32_t i = 0; i < count; ++i) {
        // Recorded first, so that what was read of a damaged sentence stays too.
        BeginSentence(0, 0);
        Sentence& s = m_sentences.back();
        s.start = ar.readI32();
        s.end = ar.readI32();
        const int32_t n = ar.readI32();
        if (n < 0)
            throw tw::ArchiveError("negative token count");
        ar.checkCount(uint64_t(n), CCorpusToken::kMinStoredBytes);
        for (int32_t t = 0; t < n; ++t) {
            token.Read(ar);
            AddToken(token);
            if (tick && (m_ids.size() & 4095) == 0)
                tick();
        }
        ar.skip(1);
    }
}

void SentenceStore::Write(tw::ArchiveWriter& ar) const
{
    WriteInBlocks(ar, [this](BlockWriter& out) { Write(out); });
}

void SentenceStore::Write(BlockWriter& out) const
{
    // Each distinct token's record is made once; a sentence is then a few
    // copies out of the table.
    const RecordTable table(m_tokens.size(), [this](size_t i, tw::ArchiveWriter& one) { m_tokens[i].Write(one); });
    for (size_t i = 0; i < m_sentences.size(); ++i) {
        const Sentence& s = m_sentences[i];
        const uint32_t end = EndOf(i);
        out.PutLE32(uint32_t(s.start));
        out.PutLE32(uint32_t(s.end));
        out.PutLE32(end - s.first);
        for (uint32_t k = s.first; k < end; ++k)
            table.Put(out, m_ids[k]);
        out.PutU8(0);
    }
}

uint64_t SentenceStore::StoredSize() const
{
    // A token record: its text with the length prefix, tag count, five tags, pad byte.
    std::vector<uint32_t> bytes(m_tokens.size());
    for (size_t i = 0; i < m_tokens.size(); ++i)
        bytes[i] = uint32_t(NarrowStringBytes(m_tokens[i].text.size()) + 7);
    uint64_t n = uint64_t(m_sentences.size()) * 13;
    for (const uint32_t id : m_ids)
        n += bytes[id];
    return n;
}

void SentenceStore::Finish()
{
    m_lookup.Clear();
    tw::shrinkToFit(m_sentences);
    tw::shrinkToFit(m_ids);
    tw::shrinkToFit(m_tokens);
}

size_t SentenceStore::BytesUsed() const
{
    size_t n = m_sentences.capacity() * sizeof(Sentence) + m_ids.capacity() * sizeof(uint32_t)
               + m_tokens.capacity() * sizeof(CCorpusToken);
    for (const CCorpusToken& t : m_tokens)
        if (t.text.capacity() > 15)
            n += t.text.capacity() + 1;
    return n;
}
