/*
 * Keeps sentences as offsets into shared arrays: a record holds where its run of token numbers and
 * its text begin, and the next record, or the end of the array, says where they end. Sentences are
 * therefore built strictly at the end: BeginSentence opens a record, then tokens and text are
 * appended to it. While building, m_lookup turns a token into its place in m_tokens; Finish drops
 * it and the next TokenId makes it again. Join numbers another store's tokens at once and leaves
 * the appending to a function run later. Reading and writing follow the same record layout, which
 * the two size methods count without writing.
 */
#include "assistants/SentenceStore.h"

#include <algorithm>
#include <limits>

#include "assistants/BlockWriter.h"
#include "platform/Archive.h"

SentenceView SentenceStore::View(int64_t index) const
{
    if (!IsValid(index))
        return {};
    const uint32_t first = m_sentences[size_t(index)].first;
    return {m_tokens.data(), m_ids.data() + first, int(EndOf(size_t(index)) - first)};
}

// Expands the run of numbers back into whole tokens, so the copy refers to nothing in the store.
// Its m_Text is empty where the sentence keeps no text.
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
    s->m_Text = std::string(Text(index));
    return s;
}

std::string_view SentenceStore::Text(int64_t index) const
{
    if (!IsValid(index))
        return {};
    // A sentence without text begins where the next one does: offsets 40 and 40 give a length of
    // 0, offsets 40 and 65 a text of 25 bytes.
    const uint32_t begin = m_sentences[size_t(index)].text;
    return {m_text.data() + begin, TextEndOf(size_t(index)) - begin};
}

void SentenceStore::SetLastText(std::string_view text)
{
    if (m_sentences.empty())
        return;
    // The last sentence's text is the tail of m_text, so cutting back to its start removes just
    // that text. If AppendLastText then refuses the new one, the sentence is left without text.
    m_text.resize(m_sentences.back().text);
    AppendLastText(text);
}

void SentenceStore::AppendLastText(std::string_view text)
{
    // Offsets are 32-bit: a text past them is not kept (the sentence is then
    // quoted from its words).
    if (m_sentences.empty() || text.size() >= std::numeric_limits<uint32_t>::max() - m_text.size())
        return;
    tw::appendBytes(m_text, text);
}

// The offsets must go to 0 together with the bytes. With m_text empty, an offset of 500 left in
// the last record would make its length 0 - 500, which wraps round to a huge number.
void SentenceStore::DropTexts()
{
    tw::LargeVector<char>().swap(m_text);
    for (Sentence& s : m_sentences)
        s.text = 0;
}

void SentenceStore::Clear()
{
    tw::LargeVector<Sentence>().swap(m_sentences);
    tw::LargeVector<uint32_t>().swap(m_ids);
    tw::LargeVector<CCorpusToken>().swap(m_tokens);
    tw::LargeVector<char>().swap(m_text);
    m_lookup.Clear();
}

// A count that is negative or not below the present one changes nothing. The distinct tokens stay
// even when no sentence uses them any more, so the numbers in m_ids and m_lookup remain right.
void SentenceStore::Truncate(int count)
{
    if (count < 0 || count >= GetCount())
        return;
    // The two arrays are cut first, as their new ends are read from the record that the last
    // resize removes.
    m_ids.resize(m_sentences[size_t(count)].first);
    m_text.resize(m_sentences[size_t(count)].text);
    m_sentences.resize(size_t(count));
}

void SentenceStore::Swap(SentenceStore& other) noexcept
{
    m_sentences.swap(other.m_sentences);
    m_ids.swap(other.m_ids);
    m_tokens.swap(other.m_tokens);
    m_text.swap(other.m_text);
    // The numbers in the lookup are places in m_tokens, so the two must change hands together.
    std::swap(m_lookup, other.m_lookup);
}

void SentenceStore::Reserve(size_t tokens, size_t sentences, size_t distinct, size_t textBytes)
{
    m_text.reserve(m_text.size() + textBytes);
    m_ids.reserve(m_ids.size() + tokens);
    m_sentences.reserve(m_sentences.size() + sentences);
    m_tokens.reserve(m_tokens.size() + distinct);
}

void SentenceStore::BeginSentence(int32_t start, int32_t end)
{
    // The present ends of m_ids and m_text become the start of this sentence and by that the end
    // of the one before. With 120 numbers stored, first is 120.
    m_sentences.push_back({start, end, uint32_t(m_ids.size()), uint32_t(m_text.size())});
}

// Covers the same things as Same: text, tag count and all five tag places, used or not. Tokens
// that Same calls equal must hash alike, or one would be stored twice.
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
    // The number found must be the token's place in m_tokens, since Same is asked about
    // m_tokens[id]. A new token is therefore put at the end of the table and nowhere else.
    return m_lookup.Find(
        HashOf(token), [&](uint32_t id) { return Same(m_tokens[id], token); }, [&] { m_tokens.push_back(token); });
}

bool SentenceStore::Same(const CCorpusToken& a, const CCorpusToken& b)
{
    return a.tagCount == b.tagCount && std::equal(a.tags, a.tags + 5, b.tags) && a.text == b.text;
}

// After Finish the lookup is empty and each token is answered with kNone, even one that is here.
// Join copes with that, as it sends those through TokenId, which rebuilds the lookup first.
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
    // The end of the last sentence closes the list, so it has one entry more than there are
    // sentences. Starts 0, 4 and 9 with 12 numbers stored give 4, 9, 12 for from = 1.
    starts.push_back(uint32_t(m_ids.size()));
    return starts;
}

std::function<void()> SentenceStore::Join(const SentenceStore& next, const std::vector<uint32_t>& known,
                                          std::vector<uint32_t>* numbers)
{
    // Its tokens in the order it met them first: the new ones among them are
    // met here in that order too.
    std::vector<uint32_t> idOf(next.m_tokens.size());
    // An answer of kNone may be out of date when another store was joined since KnownIds was
    // asked, so such a token goes through TokenId, which finds it if it has come in meanwhile.
    // Known numbers stay right, as tokens are not renumbered.
    for (size_t i = 0; i < next.m_tokens.size(); ++i)
        idOf[i] = i < known.size() && known[i] != InternTable::kNone ? known[i] : TokenId(next.m_tokens[i]);
    if (numbers)
        *numbers = idOf;
    // Holds this store and next by reference: both must live, and next stay unchanged, until it
    // has run. It writes m_sentences, m_ids and m_text, while Join itself writes m_tokens and
    // m_lookup.
    return [this, &next, idOf = std::move(idOf)] {
        // Taken when the copy runs and not when Join was called, which is why the copies have to
        // run in join order. With 100 numbers here, a sentence of next that starts at 5 starts at
        // 105.
        const uint32_t shift = uint32_t(m_ids.size());
        // Texts past the 32-bit offsets are not kept, as when added one by one.
        const bool texts = next.m_text.size() < std::numeric_limits<uint32_t>::max() - m_text.size();
        const uint32_t textShift = uint32_t(m_text.size());
        // When the texts are not kept, the sentences all get the same offset, the present end of
        // m_text, and so have empty texts.
        for (const Sentence& s : next.m_sentences)
            m_sentences.push_back({s.start, s.end, s.first + shift, texts ? s.text + textShift : textShift});
        for (const uint32_t id : next.m_ids)
            m_ids.push_back(idOf[id]);
        if (texts)
            tw::appendBytes(m_text, {next.m_text.data(), next.m_text.size()});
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
        // The count is tested before the loop starts; the sentence recorded above stays, then with
        // no tokens.
        if (n < 0)
            throw tw::ArchiveError("negative token count");
        ar.checkCount(uint64_t(n), CCorpusToken::kMinStoredBytes);
        for (int32_t t = 0; t < n; ++t) {
            token.Read(ar);
            AddToken(token);
            // Counts all tokens in the store, not those of this call: it runs whenever the total
            // reaches a multiple of 4096.
            if (tick && (m_ids.size() & 4095) == 0)
                tick();
        }
        // Passes over the 0 byte that Write puts after the tokens of a sentence.
        ar.skip(1);
    }
}

void SentenceStore::Write(tw::ArchiveWriter& ar) const
{
    WriteInBlocks(ar, [this](BlockWriter& out) { Write(out); });
}

// A record is start, end and token count in four bytes each, the token records, and a 0 byte. Read
// and StoredSize rely on the same layout and must change with it.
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

void SentenceStore::WriteTexts(BlockWriter& out) const
{
    if (!HasTexts())
        return;
    out.PutLE32(kTextsMark);
    out.PutLE32(uint32_t(m_sentences.size()));
    for (size_t i = 0; i < m_sentences.size(); ++i) {
        // The length prefix of a narrow archive string (the texts are less
        // than 4 GB together).
        const std::string_view text = Text(int64_t(i));
        const auto n = uint32_t(text.size());
        // A length below 255 takes one byte, one below 0xFFFE takes 0xFF and two bytes, low byte
        // first: 300 is FF 2C 01. Anything longer takes three bytes of 0xFF and then four bytes of
        // length; 0xFFFF itself goes that way, so the marker cannot be mistaken for a length.
        if (n < 0xFF) {
            out.PutU8(uint8_t(n));
        } else if (n < 0xFFFE) {
            const char b[3] = {char(0xFF), char(n), char(n >> 8)};
            out.Put(b, 3);
        } else {
            const char b[3] = {char(0xFF), char(0xFF), char(0xFF)};
            out.Put(b, 3);
            out.PutLE32(n);
        }
        out.Put(text);
    }
    out.PutU8(0);
}

uint64_t SentenceStore::TextsStoredSize() const
{
    if (!HasTexts())
        return 0;
    // The mark, the sentence count and the closing 0 byte of WriteTexts.
    uint64_t n = 4 + 4 + 1;
    for (size_t i = 0; i < m_sentences.size(); ++i)
        n += NarrowStringBytes(TextEndOf(i) - m_sentences[i].text);
    return n;
}

bool SentenceStore::ReadTexts(tw::ArchiveReader& ar, const std::function<void()>& tick)
{
    // A rest shorter than the mark is tested first, so that it counts as no block and not as
    // damage.
    if (ar.remaining() < 4 || ar.readU32() != kTextsMark)
        return false;
    DropTexts();
    try {
        const int32_t count = ar.readI32();
        if (count != GetCount())
            throw tw::ArchiveError("the texts are not those of the sentences");
        // Each text takes at least its one-byte length.
        ar.checkCount(uint64_t(count), 1);
        // The texts are what is left of the file: their room is taken at
        // once (only what they fill is ever touched), so that it is never
        // copied into larger room while they are read.
        m_text.reserve(std::min<size_t>(ar.remaining(), kMostTextRoomAtOnce));
        for (size_t i = 0; i < m_sentences.size(); ++i) {
            const std::string text = ar.readStringA();
            // The offsets are 32-bit. Where AppendLastText quietly leaves such a text out, a file
            // that holds one is treated as damaged.
            if (text.size() >= std::numeric_limits<uint32_t>::max() - m_text.size())
                throw tw::ArchiveError("too much text");
            // The records further on still have offset 0 until their turn comes, so Text gives
            // right answers only after the loop; tick must not ask for them.
            m_sentences[i].text = uint32_t(m_text.size());
            tw::appendBytes(m_text, text);
            if (tick && (i & 4095) == 4095)
                tick();
        }
        ar.skip(1);
    } catch (const tw::ArchiveError&) {
        DropTexts();
        throw;
    }
    return true;
}

uint64_t SentenceStore::StoredSize() const
{
    // A token record: its text with the length prefix, tag count, five tags, pad byte.
    std::vector<uint32_t> bytes(m_tokens.size());
    // The 7 is one byte of tag count, five tags and the pad byte. The token "house" takes 1 + 5 +
    // 7 = 13 bytes, worked out once per distinct token and then added for each occurrence.
    for (size_t i = 0; i < m_tokens.size(); ++i)
        bytes[i] = uint32_t(NarrowStringBytes(m_tokens[i].text.size()) + 7);
    // Three four-byte numbers and the closing 0 byte are 13 bytes a sentence.
    uint64_t n = uint64_t(m_sentences.size()) * 13;
    for (const uint32_t id : m_ids)
        n += bytes[id];
    return n;
}

// The store can still be read and even added to afterwards; the first TokenId then pays for
// hashing all distinct tokens again.
void SentenceStore::Finish()
{
    m_lookup.Clear();
    tw::shrinkToFit(m_sentences);
    tw::shrinkToFit(m_ids);
    tw::shrinkToFit(m_tokens);
    tw::shrinkToFit(m_text);
}

size_t SentenceStore::BytesUsed() const
{
    size_t n = m_sentences.capacity() * sizeof(Sentence) + m_ids.capacity() * sizeof(uint32_t)
               + m_tokens.capacity() * sizeof(CCorpusToken) + m_text.capacity();
    // A text whose capacity is above 15 is counted as a block of its own with its ending 0;
    // shorter ones are taken to lie inside the string object, which sizeof has counted. The lookup
    // is not counted.
    for (const CCorpusToken& t : m_tokens)
        if (t.text.capacity() > 15)
            n += t.text.capacity() + 1;
    return n;
}
