#include "assistants/Corpus.h"

#include <algorithm>
#include <array>

#include <QFile>

#include "core/RandMT.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"

namespace {

// Smallest stored sentence: start, end, token count, final byte.
constexpr uint64_t kMinSentenceBytes = 13;
// The header of an assistant is a few short texts; a header read looks at no more.
constexpr qint64 kHeaderBytes = 1 << 20;

QString fileNameOf(const QString& path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

CCorpus::CCorpus()
{
    m_Vocabulary.allowDuplicates = true;
    m_WordIndex.SetAllowDuplicates(true);
}

CCorpus::~CCorpus()
{
    Clear();
}

const CCorpusSentence* CCorpus::SentenceAt(int64_t index) const
{
    if (index < 0 || index >= int64_t(m_Sentences.size()))
        return nullptr;
    return m_Sentences[size_t(index)].get();
}

void CCorpus::Clear()
{
    m_WordIndex.RemoveAll();
    m_PendingIndex.clear();
    // Readers of matched sentences hold the list's lock: empty it before any sentence goes.
    m_MatchList.Clear();
    m_Sentences.clear();
    m_strFileName.clear();
    m_bDamaged = false;
}

void CCorpus::Serialize(tw::ArchiveWriter& ar) const
{
    ar.writeString(m_strName);
    ar.writeString(m_strDescription);
    ar.writeString(m_strUnknownWord);
    ar.writeString(m_strSuggestionPrompt);
    ar.writeI32(int32_t(m_Sentences.size()));
    for (const auto& s : m_Sentences)
        s->Serialize(ar);
    m_WordIndex.Write(ar);
    ar.writeU8(0);
}

void CCorpus::Serialize(tw::ArchiveReader& ar, const QString& fileName)
{
    Clear();
    m_Preview.clear();
    m_strName = ar.readString();
    m_strDescription = ar.readString();
    m_strUnknownWord = ar.readString();
    m_strSuggestionPrompt = ar.readString();
    const int32_t n = ar.readI32();
    if (n < 0)
        throw tw::ArchiveError("negative sentence count");
    ar.checkCount(uint64_t(n), kMinSentenceBytes);
    m_Sentences.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        auto s = std::make_unique<CCorpusSentence>();
        // Appended first, so that what was read of a damaged sentence stays too.
        m_Sentences.push_back(std::move(s));
        m_Sentences.back()->Serialize(ar);
    }
    // A block with a wrong magic number shows the word store's message and ends
    // the index; the rest is read as usual.
    if (!m_WordIndex.Read(ar, fileName))
        m_bDamaged = true;
    ar.skip(1);
    BuildPreview();
}

void CCorpus::BuildPreview()
{
    const int n = GetSentenceCount();
    for (int k = 0; k < 5; ++k) {
        int i = CRandMT::Choose(CRandMT::NextUInt32(), n);
        if (i >= n)
            i = n - 1;
        if (i >= 0 && i < n && m_Sentences[size_t(i)])
            m_Preview += m_Sentences[size_t(i)]->RebuildText();
        if (m_Preview.size() > 50)
            break;
    }
}

int CCorpus::LoadFile(const QString& path)
{
    std::string bytes;
    if (path.isEmpty() || !tw::readWholeFile(path, bytes))
        return 0;
    const QString name = fileNameOf(path);
    try {
        tw::ArchiveReader ar(bytes);
        Serialize(ar, name);
    } catch (const tw::ArchiveError&) {
        // A damaged or cut file: the corpus keeps what was read before the damage.
        m_bDamaged = true;
    }
    m_strFileName = name;
    return 1;
}

int CCorpus::ReadHeader(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(kHeaderBytes);
    int count = 0;
    try {
        tw::ArchiveReader ar(head.constData(), size_t(head.size()));
        m_strName = ar.readString();
        m_strDescription = ar.readString();
        m_strUnknownWord = ar.readString();
        m_strSuggestionPrompt = ar.readString();
        count = ar.readI32();
    } catch (const tw::ArchiveError&) {
    }
    return count;
}

int CCorpus::SaveFile(const QString& path, QString* error) const
{
    tw::ArchiveWriter ar;
    Serialize(ar);
    return tw::saveFileAtomic(path, ar.data(), error) ? 1 : 0;
}

void CCorpus::AdoptAssistant(CCorpus& loaded)
{
    loaded.FlushIndex();
    m_MatchList.m_ready = 0;
    std::lock_guard g(m_MatchList.m_lock);
    m_MatchList.m_matches.clear();
    m_MatchList.m_words.RemoveAll();
    m_Sentences.swap(loaded.m_Sentences);
    m_WordIndex.Swap(loaded.m_WordIndex);
    m_PendingIndex.clear();
    std::swap(m_strName, loaded.m_strName);
    std::swap(m_strDescription, loaded.m_strDescription);
    std::swap(m_strUnknownWord, loaded.m_strUnknownWord);
    std::swap(m_strSuggestionPrompt, loaded.m_strSuggestionPrompt);
    std::swap(m_strFileName, loaded.m_strFileName);
    std::swap(m_bDamaged, loaded.m_bDamaged);
    std::swap(m_Preview, loaded.m_Preview);
    m_MatchList.m_ready = 1;
}

void CCorpus::FlushIndex()
{
    if (m_PendingIndex.empty())
        return;
    // Newest first among equal hashes, as inserting one entry at a time in front
    // of its equals would leave them, but in one sort instead of a shift per word.
    std::array<std::vector<std::unique_ptr<DictionaryEntry>>, 16> fresh;
    for (auto it = m_PendingIndex.rbegin(); it != m_PendingIndex.rend(); ++it) {
        const int slot = WordSlot(it->word.size());
        if (slot < 0)
            continue;
        auto e = std::make_unique<DictionaryEntry>();
        e->hash = HashWord(it->word);
        e->value = it->sentence;
        e->flags = uint32_t(it->token);
        e->text.Set(it->word);
        std::copy(std::begin(it->tags), std::end(it->tags), e->tags);
        fresh[size_t(slot)].push_back(std::move(e));
    }
    m_PendingIndex.clear();
    m_PendingIndex.shrink_to_fit();
    auto byHash = [](const std::unique_ptr<DictionaryEntry>& a, const std::unique_ptr<DictionaryEntry>& b) {
        return a->hash < b->hash;
    };
    for (int slot = 2; slot < 16; ++slot) {
        auto& added = fresh[size_t(slot)];
        if (added.empty())
            continue;
        std::stable_sort(added.begin(), added.end(), byHash);
        CWordBucket* bucket = m_WordIndex.GetBucket(slot);
        CWordBucket old;
        old.SwapEntries(*bucket);
        std::vector<std::unique_ptr<DictionaryEntry>> kept(size_t(old.GetSize()));
        for (int i = old.GetSize(); i-- > 0;)
            kept[size_t(i)] = old.TakeAt(i);
        size_t a = 0, k = 0;
        while (a < added.size() || k < kept.size()) {
            // On equal hashes the newer entry goes first.
            if (k == kept.size() || (a < added.size() && added[a]->hash <= kept[k]->hash))
                bucket->Append(std::move(added[a++]));
            else
                bucket->Append(std::move(kept[k++]));
        }
    }
}
