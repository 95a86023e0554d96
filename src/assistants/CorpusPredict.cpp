// Phrase prediction: continuing the writer's sentence from the assistant's text.
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assistants/Corpus.h"
#include "core/RandMT.h"
#include "language/PosLexicon.h"
#include "language/WordList.h"
#include "platform/CodePage.h"

namespace {

// A fresh draw 0 <= u < 1 from the program-wide generator.
double draw()
{
    return double(CRandMT::NextUInt32()) / 4294967296.0;
}

// Gives 0 to n - 1 for a positive n. With n = 0 the result is 0, which is no valid index, so the
// callers test the sentence count themselves.
int drawIndex(int n)
{
    return int(draw() * double(n));
}

// These marks as the last word make PredictPhrase open a new sentence instead of continuing one.
bool isSentenceStartWord(const std::string& w)
{
    return w == "." || w == "?" || w == "!" || w == ";" || w == "\"" || w == "'";
}

// The comparison is exact, so the word must come in lower case, as PredictStart passes it.
bool isQuestionWord(const std::string& q)
{
    static const char* const kWords[] = {"how", "who", "what", "where", "when", "why", "which",
                                         "had", "have", "did", "does", "are", "could", "can't",
                                         "would", "should", "is", "was", "can"};
    for (const char* w : kWords)
        if (q == w)
            return true;
    return false;
}

bool endsWith(const std::string& s, char c)
{
    return !s.empty() && s.back() == c;
}

// Phrases counted by their word-store hash, the first text of each kept: what
// a word bucket filled with AddOrCountWord holds, without a sorted insertion
// per new phrase (a frequent word follows thousands of them).
class PhraseCounts {
public:
    void Add(const std::string& phrase)
    {
        if (phrase.empty())
            return;
        // A new phrase enters with count 0 and a known one is left as it is, so the increment
        // below serves both. Two phrases with equal hashes share one entry, under the text that
        // came first.
        auto [it, fresh] = m_counts.try_emplace(HashWord(phrase), phrase, 0u);
        ++it->second.second;
    }
    int Size() const { return int(m_counts.size()); }
    // In the bucket's order (by hash).
    CWordList InHashOrder() const
    {
        // The pointers reach into the map, which must not change until the list is filled. Sorting
        // by hash removes the map's own unspecified order.
        std::vector<std::pair<uint32_t, const std::pair<std::string, uint32_t>*>> sorted;
        sorted.reserve(m_counts.size());
        for (const auto& [hash, counted] : m_counts)
            sorted.push_back({hash, &counted});
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        CWordList list;
        for (const auto& [hash, counted] : sorted)
            list.Add(counted->first, counted->second);
        return list;
    }

private:
    std::unordered_map<uint32_t, std::pair<std::string, uint32_t>> m_counts;
};

// The counted phrases as a list of (phrase, count): shuffled twice, then sorted
// by count, largest first.
CWordList rankedPhrases(const PhraseCounts& counts)
{
    CWordList list = counts.InHashOrder();
    // Shuffling has to come before the sort: it varies the order in which phrases of equal count
    // start out.
    list.Shuffle();
    list.Shuffle();
    if (list.GetSize() >= 2)
        list.QuickSortByCount();
    return list;
}

} // namespace

int CCorpus::CountWord(const std::string& word) const
{
    if (word.size() < 2)
        return 0;
    CorpusIndex::Cursor cursor;
    int n = 0;
    for (const CorpusIndex::Entry* e = m_WordIndex.FindFirst(tw::cp::lower8(word), cursor); e;
         e = m_WordIndex.FindNext(cursor))
        ++n;
    return n;
}

// Collects the thesaurus pieces that the corpus index knows, each with its number of index
// entries, and returns the first after sorting by count. Returns "" without a thesaurus or a
// match.
std::string CCorpus::PickCorpusSynonym(const std::string& word, int tag, const CWordStore* thesaurus) const
{
    if (!thesaurus)
        return {};
    const int group = GetWordGroupOfTag(tag);
    CWordList found;
    WordCursor cursor;
    for (const DictionaryEntry* e = thesaurus->FindFirst(word, cursor); e; e = thesaurus->FindNext(cursor)) {
        // A group of 0 turns the filter off; otherwise entries whose main tag is in another word
        // group are passed over.
        if (group != 0 && GetWordGroupOfTag(e->tags[0]) != group)
            continue;
        CWordList pieces;
        pieces.AddCommaSeparated(e->GetText());
        for (const std::string& p : pieces.Words()) {
            // Pieces the corpus lacks are dropped, because PredictContinuation looks the chosen
            // word up in the same index.
            const int count = CountWord(p);
            if (count > 0)
                found.AddUnique(p, uint32_t(count));
        }
    }
    if (found.IsEmpty())
        return {};
    found.SortByCount();
    return found.GetWord(0);
}

// Both words are lowered first, since the later comparisons are made in lower case. An empty last
// word with a previous word still goes to PredictContinuation, which can fall back on the previous
// one.
std::string CCorpus::PredictPhrase(std::string previous, std::string last, const CWordStore* thesaurus, int chunks,
                                   int randomise, int retry)
{
    previous = tw::cp::lower8(previous);
    last = tw::cp::lower8(last);
    if (isSentenceStartWord(last) || (previous.empty() && last.empty()))
        return PredictStart(previous, last, thesaurus, chunks, randomise, retry);
    return PredictContinuation(previous, last, thesaurus, chunks, randomise, retry);
}

std::string CCorpus::PredictStart(const std::string& previous, const std::string& last, const CWordStore* thesaurus,
                                  int chunks, int randomise, int retry)
{
    m_PendingEndMark = ".";
    const int n = GetSentenceCount();
    if (n == 0)
        return {};
    // A repeat of the last start is redrawn just once: a loop would never end in a corpus of one
    // sentence.
    int i = drawIndex(n);
    if (i == m_nLastStartSentence)
        i = drawIndex(n);
    m_nLastStartSentence = i;
    i = std::clamp(i, 0, n - 1);
    if (!m_Sentences.IsValid(i))
        return PredictContinuation(previous, last, thesaurus, chunks, randomise, retry);
    std::string p = lang::TrimRight(ViewAt(i).ExtractPhrase(0, chunks, m_PendingEndMark));
    if (p.empty())
        return p;
    p[0] = char(tw::cp::toUpper8(static_cast<unsigned char>(p[0])));
    std::string q = tw::cp::lower8(p);
    // Cuts q to its first word: "did he go" becomes "did". A one-letter first word is not cut,
    // which does no harm as the question words all have two letters or more.
    const size_t space = q.find(' ');
    if (space != std::string::npos && space >= 2)
        q.resize(space);
    // The question mark is kept pending for the phrase that will finish this sentence. If the
    // phrase is already finished, it takes the mark now and the pending one goes back to a full
    // stop.
    if (isQuestionWord(q)) {
        m_PendingEndMark = "?";
        if (endsWith(p, '.')) {
            p.back() = '?';
            m_PendingEndMark = ".";
        }
    }
    if (endsWith(p, '.')) {
        p.back() = '!';
        m_PendingEndMark = ".";
    }
    return p;
}

// Looks for the last word in the index, then for a synonym of it, then for the previous word. The
// phrases that follow the word found are counted and ranked, and one is picked by rank, by chance
// or by retry.
std::string CCorpus::PredictContinuation(const std::string& previous, std::string last, const CWordStore* thesaurus,
                                         int chunks, int randomise, int retry)
{
    CorpusIndex::Cursor cursor;
    const CorpusIndex::Entry* e = m_WordIndex.FindFirst(last, cursor);
    int t1 = 0;
    if (m_pLexicon) {
        int t2 = 0, t3 = 0;
        t1 = m_pLexicon->GetTopTags(last, t2, t3);
    }
    if (!e) {
        last = PickCorpusSynonym(last, t1, thesaurus);
        e = m_WordIndex.FindFirst(last, cursor);
    }
    if (!e) {
        last = previous;
        e = m_WordIndex.FindFirst(last, cursor);
    }
    if (!e)
        return PredictFallback(chunks);

    // Phrases that follow the word, counted: B those after the same previous word, A all.
    PhraseCounts sameContext, any;
    // A sentence whose last token is a comma leaves ExtractPhrase with ",." at its end; this keeps
    // just the full stop.
    auto cleaned = [](std::string p) {
        lang::ReplaceAll(p, ",,", ",");
        lang::ReplaceAll(p, ",.", ".");
        return p;
    };
    for (; e; e = m_WordIndex.FindNext(cursor)) {
        if (!m_Sentences.IsValid(e->value))
            continue;
        const SentenceView s = ViewAt(e->value);
        const int t = int(m_WordIndex.Token(*e));
        const int n = s.GetCount();
        // The word needs at least one token after it, or there is nothing to continue with.
        if (t >= 0 && t < n - 1) {
            int tag = 0;
            const bool samePrevious = t >= 1 && tw::cp::lower8(s.GetTokenText(t - 1, tag)) == previous;
            const std::string p = s.ExtractPhrase(t + 1, chunks, m_PendingEndMark);
            if (!p.empty() && p != last) {
                const std::string c = cleaned(p);
                if (samePrevious)
                    sameContext.Add(c);
                any.Add(c);
            }
        }
        // Caps the distinct phrases gathered for a frequent word; index entries after this point
        // are not counted.
        if (any.Size() > 6000)
            break;
    }

    CWordList list = rankedPhrases(sameContext);
    const int nB = list.GetSize();
    // Phrases with the same previous word stand first. They were added to both counts, so they can
    // appear again in the second part.
    list.Append(rankedPhrases(any));
    const int n = list.GetSize();
    if (n == 0)
        return ".";

    int k = 0;
    if (randomise) {
        int m = n;
        if (n > 100 && n >= 2) {
            int firstOne = n;
            for (int i = 0; i < n; ++i) {
                if (list.GetCount(i) == 1) {
                    firstOne = i;
                    break;
                }
            }
            if (firstOne > 50)
                m = firstOne;
        }
        // With more than three phrases from the same context, the random choice stays among those.
        if (nB > 3)
            m = nB;
        m = std::min(m, 20);
        // Two draws favour the top of the list: the first sets a limit, the second picks at or
        // below it. With m = 20, draws of 0.5 and 0.75 give a = 10 and k = int(0.25 * 10) = 2.
        const int a = int(draw() * double(m));
        k = int((1.0 - draw()) * double(a));
    }
    // A retry overrides the random pick with the rank after the one returned last, and starts
    // again at 0 past the end.
    if (retry)
        k = m_nNextCandidate >= n ? 0 : m_nNextCandidate;
    k = std::clamp(k, 0, n - 1);
    std::string r = lang::TrimRight(list.GetWord(k));
    m_nNextCandidate = k + 1;
    // The phrase has used up the pending question mark, so the next sentence end gets a full stop.
    if (endsWith(r, '?'))
        m_PendingEndMark = ".";
    return r;
}

std::string CCorpus::PredictFallback(int chunks)
{
    const int n = GetSentenceCount();
    // The inner max keeps the upper bound from falling below 0 when there are no sentences, as
    // std::clamp requires; the next test then returns "".
    const int i = std::clamp(drawIndex(n), 0, std::max(0, n - 1));
    if (n <= 0 || !m_Sentences.IsValid(i))
        return {};
    std::string p = ", " + lang::TrimRight(ViewAt(i).ExtractPhrase(0, chunks, m_PendingEndMark));
    if (endsWith(p, '?'))
        m_PendingEndMark = ".";
    // The next retry in PredictContinuation starts from the top of its list.
    m_nNextCandidate = 0;
    return p;
}
