// Matching the word at the caret against the assistant's sentences.
#include <QStringList>

#include "assistants/Corpus.h"
#include "assistants/CorpusRandom.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "language/WordList.h"
#include "platform/CodePage.h"

namespace {

// Bounds the two weakest tiers and ends a look-up without context; the tiers scored 100 and 50
// have no bound.
constexpr size_t kTierCap = 500;

bool isFormTag(int t) { return t == 24 || t == 29 || t == 38 || t == 39 || t == 40; }

// Every line break of a rebuilt sentence as a blank.
std::string flattenLower(const std::string& text)
{
    // The blank at each end lets a phrase padded with blanks match the first and last words too. A
    // \r\n pair gives one blank, not two, or a phrase across it would be missed: "A\r\nB" becomes
    // " a b ".
    std::string out = " ";
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (c == '\n') {
            out += ' ';
        } else {
            out += char(tw::cp::toLower8(static_cast<unsigned char>(c)));
        }
    }
    out += ' ';
    return out;
}

} // namespace

int CCorpus::ContainsWord(const std::string& word) const
{
    if (word.size() < 2)
        return 0;
    return m_WordIndex.Lookup(tw::cp::lower8(word)) ? 1 : 0;
}

// Looks up the word, then forms related to it, sorts the sentences found into tiers by how much of
// the context they share, and joins the tiers best first; without a sentence it turns to
// suggestion words. The result is 1 even when nothing was found. A word refused for its length
// returns before anything changes, so the former result stays.
int CCorpus::FindSuggestions(const std::string& word, const std::string& context, const CWordStore* thesaurus)
{
    std::string w = word;
    if (w.size() < 2 && w != "I" && w != "a")
        return 0;
    m_nMatchedTag = -1;
    CWordList L;
    // The search starts at 1, so a leading blank alone does not make the word a phrase.
    if (w.find(' ', 1) != std::string::npos) {
        L.AddLastWords(w, 10);
        w = L.GetFirst();
    }
    w = lang::Trim(w);
    m_LookupWord = w;
    w = tw::cp::lower8(w);

    CorpusIndex::Cursor cursor;
    const CorpusIndex::Entry* e = m_WordIndex.FindFirst(w, cursor);

    L.AddLastWords(context, m_nContextLength);
    std::string s1 = L.JoinSpaced();
    std::string s2 = L.JoinLastTwo();
    // With equal joins the second test would only repeat the first, which has failed by then. s2
    // must stay empty below: padded with blanks it would pass for a phrase.
    if (s1 == s2)
        s2.clear();
    if (!s1.empty())
        s1 = " " + s1 + " ";
    if (!s2.empty())
        s2 = " " + s2 + " ";
    m_LookupPhrase = L.JoinReversedBracketed();
    if (m_LookupPhrase.empty())
        m_LookupPhrase = w;

    m_MatchList.Clear();
    // Clear leaves the flag at 1, so it is lowered after the call; each return from here on has to
    // raise it again, or readers would show nothing.
    m_MatchList.m_ready = 0;
    std::vector<CorpusMatch> list, tier50, tier1, tier0;

    int t1 = 0;
    if (!e && m_pLexicon) {
        int t2 = 0, t3 = 0;
        t1 = m_pLexicon->GetTopTags(w, t2, t3);
        if (t1 == 22 || t1 == 23) {
            m_MatchList.m_ready = 1;
            return 0;
        }
        if (t1 != 0) {
            // The second and third tags count only as 24, 38 or 39; 29 and 40 must come first. The
            // tries share one cursor, so the loop below goes on from the form that was found.
            if (isFormTag(t1) || t2 == 24 || t2 == 38 || t2 == 39 || t3 == 24 || t3 == 38 || t3 == 39) {
                const std::string base = m_pLexicon->GetBaseForm(w);
                e = m_WordIndex.FindFirst(base, cursor);
                if (!e && (t1 == 39 || t2 == 39 || t3 == 39))
                    e = m_WordIndex.FindFirst(m_pLexicon->MakePastForm(base), cursor);
                else if (!e && t1 == 38)
                    e = m_WordIndex.FindFirst(m_pLexicon->MakeIngForm(base), cursor);
            } else if (t1 == 37 || t1 == 41) {
                e = m_WordIndex.FindFirst(m_pLexicon->MakePastForm(w), cursor);
                if (!e)
                    e = m_WordIndex.FindFirst(m_pLexicon->MakeIngForm(w), cursor);
            }
        }
    }

    const bool withContext = L.GetSize() >= 2;
    std::string previousText;
    int skip = 0;
    for (; e; e = m_WordIndex.FindNext(cursor)) {
        if (skip > 0) {
            --skip;
            continue;
        }
        const size_t total = list.size() + tier50.size() + tier1.size() + tier0.size();
        m_nMatchedTag = m_WordIndex.MainTag(*e);
        if (!m_Sentences.IsValid(e->value))
            continue;
        const SentenceView s = ViewAt(e->value);
        const int t = int(m_WordIndex.Token(*e));
        std::string x = s.RebuildText();
        // Compares with the last text only: the same text twice in a row is listed once, but after
        // a different one it is listed again.
        if (x == previousText)
            continue;
        previousText = x;
        // The list keeps a copy of each sentence it shows.
        if (withContext) {
            const std::string y = flattenLower(x);
            if (y.find(s1) != std::string::npos)
                list.push_back({SentenceAt(e->value), s.FindPhraseEnd(s1, t), 100});
            else if (!s2.empty() && y.find(s2) != std::string::npos)
                tier50.push_back({SentenceAt(e->value), s.FindPhraseEnd(s2, t), 50});
            else if (L.TextContainsSpacedWord(y)) {
                // A full tier drops further sentences, but the loop goes on, since a later entry
                // may belong to a better tier.
                if (tier1.size() < kTierCap)
                    tier1.push_back({SentenceAt(e->value), t, 1});
            } else if (tier0.size() < kTierCap) {
                tier0.push_back({SentenceAt(e->value), t, 0});
            }
        } else {
            list.push_back({SentenceAt(e->value), t, 0});
            // total was taken before this sentence went in, so the list ends at 502 entries at
            // most.
            if (total > kTierCap)
                break;
            // Thins out a frequent word by passing over 1 to 4 entries, or 5 when the draw is
            // 32767; a draw of 16384 gives 3.
            if (total > 200)
                skip = int(double(tw::corpusRand()) / 32767.0 * 4.0 + 1.0);
        }
    }

    // Shuffled before they are joined, so chance orders each tier while the scores still run from
    // 100 down to 0.
    CCorpusMatchList::Shuffle(tier50);
    CCorpusMatchList::Shuffle(tier1);
    CCorpusMatchList::Shuffle(tier0);
    CCorpusMatchList::Shuffle(list);
    list.insert(list.end(), tier50.begin(), tier50.end());
    list.insert(list.end(), tier1.begin(), tier1.end());
    list.insert(list.end(), tier0.begin(), tier0.end());
    {
        // The lock must end with this block: CollectCorpusSynonyms takes m_lock itself, and a
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard g(m_MatchList.m_lock);
        m_MatchList.m_matches = std::move(list);
    }
    // t1 is 0 when the word itself was found. The list is still not ready, and
    // only this thread writes it meanwhile.
    if (m_MatchList.m_matches.empty() && thesaurus)
        CollectCorpusSynonyms(t1, w, thesaurus);
    m_MatchList.m_ready = 1;
    return 1;
}

// Collects words in a local list and moves it into m_words at the end, so the lock is held only
// briefly. The limit of ten counts calls of add, repeats included, and is tested only in the two
// synonym loops: nine from the first, the base form and two inflections make twelve.
void CCorpus::CollectCorpusSynonyms(int tag, std::string word, const CWordStore* thesaurus)
{
    if (!thesaurus || !m_pLexicon)
        return;
    CWordList found;
    int n = 0;
    auto add = [&](const std::string& w) {
        found.AddOrCount(w);
        ++n;
    };
    auto publish = [&] {
        std::lock_guard g(m_MatchList.m_lock);
        m_MatchList.m_words = std::move(found);
    };
    {
        // Emptied before the length test, so a word under three bytes leaves no older suggestions
        // behind.
        std::lock_guard g(m_MatchList.m_lock);
        m_MatchList.m_words.RemoveAll();
    }
    if (word.size() < 3)
        return;
    const int group = GetWordGroupOfTag(tag);
    const bool named = tag == 22 || tag == 23;
    auto pieces = [](const DictionaryEntry* entry) {
        QStringList list;
        SplitCommaListW(entry->GetText(), list);
        if (list.size() > 50)
            list = list.mid(0, 50);
        return list;
    };

    // Synonyms of the word itself that the assistant uses.
    WordCursor cursor;
    if (!named) {
        for (const DictionaryEntry* e = thesaurus->FindFirst(word, cursor); e; e = thesaurus->FindNext(cursor)) {
            if (GetWordGroupOfTag(e->tags[0]) != group)
                continue;
            for (const QString& piece : pieces(e)) {
                const std::string p = tw::cp::toCp1252(piece);
                if (ContainsWord(p)) {
                    add(p);
                    if (n >= 10)
                        return publish();
                }
            }
        }
    }

    // Then the word's base form and its inflections, and the base form's synonyms.
    const DictionaryEntry* head = nullptr;
    WordCursor headCursor;
    bool baseUsed = false;
    // From here word is the base form, so the inflections below are built on it; baseUsed lets
    // them be tried for tags 24, 29, 38 and 39 too.
    if (isFormTag(tag)) {
        const std::string base = m_pLexicon->GetBaseForm(word);
        if (!base.empty() && base != word) {
            word = base;
            head = thesaurus->FindFirst(base, headCursor);
            baseUsed = true;
            if (ContainsWord(base))
                add(base);
        }
    }
    // If the base form equals the word, head stays null and the last loop is skipped: the first
    // loop has already gone through those synonyms.
    if (!head && !named) {
        const std::string base = m_pLexicon->GetBaseForm(word);
        if (!base.empty() && base != word) {
            word = base;
            head = thesaurus->FindFirst(base, headCursor);
            if (ContainsWord(base))
                add(base);
        }
    }
    if (tag == 37 || tag == 40 || tag == 41 || baseUsed) {
        const std::string ing = m_pLexicon->MakeIngForm(word);
        if (ContainsWord(ing))
            add(ing);
        const std::string past = m_pLexicon->MakePastForm(word);
        if (ContainsWord(past))
            add(past);
    }
    if (!named) {
        for (const DictionaryEntry* e = head; e; e = thesaurus->FindNext(headCursor)) {
            if (GetWordGroupOfTag(e->tags[0]) != group)
                continue;
            for (const QString& piece : pieces(e)) {
                const std::string p = tw::cp::toCp1252(piece);
                std::string form = p;
                if (tag == 39)
                    form = m_pLexicon->MakeIngForm(p);
                else if (tag == 38 || tag == 40)
                    form = m_pLexicon->MakePastForm(p);
                // The inflected form is added even when only the plain synonym is indexed, so that
                // the suggestion fits the tag of the word looked up.
                if (ContainsWord(form) || ContainsWord(p))
                    add(form);
                if (n >= 10)
                    return publish();
            }
        }
    }
    publish();
}
