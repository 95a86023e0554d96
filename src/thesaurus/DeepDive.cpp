/*
 * Fills a synonym graph for a word and works out the form of that word to hand back. Open comes
 * first, because it stores the opening word's tag that Inflect later compares with. Show then
 * finds an entry by trying the word itself, the word without its possessive ending and last its
 * base form; it adds the root, the synonyms and a secondary node, and finishes with Inflect. The
 * flags m_Possessive and m_BaseForm, set during that search, steer both the synonyms' form and the
 * result.
 */
#include "thesaurus/DeepDive.h"

#include <QStringList>

#include "assistants/WordBoard.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "language/TextRules.h"
#include "platform/CodePage.h"

namespace {

bool isGroupFilter(int f)
{
    return f == 21 || f == 37 || f == 16 || f == 29;
}

std::string possessiveOf(const std::string& w)
{
    return w + (!w.empty() && w.back() == 's' ? "'" : "'s");
}

QString possessiveOf(const QString& w)
{
    return w + (w.endsWith(QLatin1Char('s')) ? QStringLiteral("'") : QStringLiteral("'s"));
}

} // namespace

int DeepDive::Open(int presetFilter)
{
    if (m_InitialWord.empty())
        m_InitialWord = "Dictionary";
    m_OpeningTag = 0;
    if (m_Lexicon) {
        int second = 0, third = 0;
        m_OpeningTag = m_Lexicon->GetTopTags(m_InitialWord, second, third);
        // A 38 or 39 among the lesser tags overrides the top one, and since the 39 tests run last,
        // 39 wins when both occur: tags 37, 39, 38 give 39.
        if (second == 38) m_OpeningTag = 38;
        if (third == 38) m_OpeningTag = 38;
        if (second == 39) m_OpeningTag = 39;
        if (third == 39) m_OpeningTag = 39;
    }
    if (presetFilter <= 0)
        return -1;
    if (isGroupFilter(presetFilter)) {
        m_Filter = presetFilter;
        return presetFilter;
    }
    if (presetFilter == 101) {
        m_Filter = kFilterOther;
        return kFilterOther;
    }
    return presetFilter == kFilterAll ? -1 : m_Filter;
}

void DeepDive::Show(const std::string& given, DeepDiveGraph& graph)
{
    // Without a thesaurus the graph and the results of the previous call stay as they were.
    if (!m_Thesaurus)
        return;
    std::string word = tw::cp::lower8(given);
    m_ShownText = word;
    m_Possessive = false;
    m_BaseForm = false;
    graph.Clear();
    const CWordStore& store = m_Thesaurus->wordStore;
    const DictionaryEntry* found = store.Lookup(word);
    // Taken before the fallbacks below, so a word found only through one of them has flags 0 here
    // and gets the second root colour.
    const uint32_t firstFlags = found ? found->flags : 0;
    if (!found && !word.empty()) {
        // The suffix is replaced on a copy; word changes only when the shortened form has an
        // entry, so a failed try leaves it whole for the next one.
        std::string w = word;
        if (ReplaceSuffix(w, "'s", "") && (found = store.Lookup(w))) {
            word = w;
            m_Possessive = true;
        }
        w = word;
        if (!found && ReplaceSuffix(w, "s'", "s") && (found = store.Lookup(w))) {
            word = w;
            m_Possessive = true;
        }
    }
    std::string base;
    if (m_Lexicon) {
        int t2 = 0, t3 = 0;
        const int t1 = m_Lexicon->GetTopTags(word, t2, t3);
        const bool inflected = t1 == 24 || t1 == 29 || t1 == 38 || t1 == 39 || t2 == 24 || t2 == 38 || t2 == 39 ||
                               t3 == 24 || t3 == 38 || t3 == 39;
        if (inflected)
            base = m_Lexicon->GetBaseForm(word);
    }
    // The base form is a last resort. The flag is set even if the base has no entry either; the
    // root then shows the base without synonyms from the thesaurus.
    if (!found && !base.empty() && base != word) {
        word = base;
        found = store.Lookup(word);
        m_BaseForm = true;
    }
    m_Word = word;
    const QString wide = tw::cp::fromCp1252(word);
    graph.AddRootNode(wide, firstFlags == 10 ? 0xACDCA9 : 0xB2A9DC, 0);
    m_HeadingColour = board::Darken(GetWordKindColor(m_Filter, 0xC0C0C0), 205);

    // Preset words replace the thesaurus entries, but only while the opening word is the one
    // shown; moving on to another word goes back to the entries.
    if (!m_PresetWords.empty() && m_ShownText == m_InitialWord) {
        for (const std::string& w : m_PresetWords) {
            const int g = m_Lexicon ? m_Lexicon->GetWordGroup(w) : 0;
            graph.AddNodeIfNew(tw::cp::fromCp1252(w), GetWordKindColor(g, 0xFFFFFF), g);
        }
    } else if (found) {
        AddEntries(word, graph);
    }

    const QString shown = tw::cp::fromCp1252(m_ShownText);
    // The secondary node shows the other form of the pair: the word asked for when the root is its
    // base, else the base when the root is an inflected word with its own entry.
    if (m_BaseForm) {
        if (!shown.isEmpty() && m_ShownText != word)
            graph.AddSecondaryNode(shown);
    } else if (!base.empty() && base != word) {
        graph.AddSecondaryNode(tw::cp::fromCp1252(base));
    }
    Inflect();
}

void DeepDive::AddEntries(const std::string& word, DeepDiveGraph& graph) const
{
    const CWordStore& store = m_Thesaurus->wordStore;
    WordCursor cursor;
    for (const DictionaryEntry* e = store.FindFirst(word, cursor); e; e = store.FindNext(cursor)) {
        if (graph.NodeCount() > kNodeCap)
            return;
        const DictionaryEntry* entry = e;
        if (m_Thesaurus->secondFormat && entry->LooksLikeLink()) {
            // The link's target hash is unsigned: every 32-bit value is a valid link.
            entry = store.ResolveLink(const_cast<DictionaryEntry*>(entry));
            if (!entry)
                return;   // a broken link ends the list
        }
        const int k = entry->tags[0];
        // The two length filters let every entry through here, because length is a matter of
        // single words and is tested in the loop below.
        const bool shown = m_Filter == kFilterAll || m_Filter == kFilterShort || m_Filter == kFilterLong ||
                           (isGroupFilter(m_Filter) && k == m_Filter) || (m_Filter == kFilterOther && k > 99);
        if (!shown)
            continue;
        const uint32_t colour = GetWordKindColor(k, 0xFFFFFF);
        QStringList words;
        SplitCommaListW(entry->GetText(), words);
        // Copied on purpose: the possessive ending is put on the copy, after the length test, so
        // the ending does not count towards the 8 characters.
        for (QString w : words) {
            if (graph.NodeCount() > kNodeCap)
                return;
            // Eight characters still count as short: a word of 8 is kept by the short filter and
            // one of 9 by the long filter.
            if ((m_Filter == kFilterShort && w.size() > 8) || (m_Filter == kFilterLong && w.size() <= 8))
                continue;
            if (!m_CorpusContains) {
                if (m_Possessive && (k == 21 || k == 101))
                    w = possessiveOf(w);
                if (k == 101)
                    graph.AddShadedNode(w, colour, 101);
                else
                    graph.AddNode(w, colour, k);
                continue;
            }
            if (k >= 101 && k <= 104 && k != 102)
                continue;
            // The corpus is asked about the plain word; a possessive ending is added only to the
            // text of the node.
            const std::string narrow = tw::cp::toCp1252(w);
            if (m_CorpusContains(narrow))
                graph.AddNodeIfNew(m_Possessive && k == 21 ? possessiveOf(w) : w, colour, k);
            // A verb also qualifies through its past or -ing form. The node still carries the
            // plain word, in a lighter colour, and a form equal to the word itself is not asked
            // about again.
            if (k == 37 && m_Lexicon) {
                const std::string past = m_Lexicon->MakePastForm(narrow);
                const std::string ing = m_Lexicon->MakeIngForm(narrow);
                if ((past != narrow && m_CorpusContains(past)) || (ing != narrow && m_CorpusContains(ing)))
                    graph.AddNodeIfNew(w, board::Lighten(colour, 120), 37);
            }
        }
    }
}

void DeepDive::Inflect()
{
    std::string result = m_Word;
    // This tag stands when the word is empty or there is no lexicon, and the word is then handed
    // back unchanged.
    int t1 = 102;
    if (!result.empty() && m_Lexicon) {
        int t2 = 0, t3 = 0;
        t1 = m_Lexicon->GetTopTags(result, t2, t3);
        const int o = m_OpeningTag;
        // For an opening tag of 38, a 41 among the word's tags is first turned into 37, which
        // makes the next test succeed and the past form be taken.
        if (o == 38) {
            if (t1 == 41 || t2 == 41 || t3 == 41)
                t1 = 37;
            if (t1 == 37 || t2 == 37 || t3 == 37 || t1 == 39)
                result = m_Lexicon->MakePastForm(result);
        }
        if (o == 39 && (t2 == 39 || t3 == 39))
            t1 = 39;
        if (o == 39 && (t1 == 37 || t2 == 37 || t3 == 37 || t1 == 38))
            result = m_Lexicon->MakeIngForm(result);
        if (o == 29 && (t1 == 16 || t1 == 21)) {
            // An adjective without a known adverb keeps its own form.
            if (const std::string adverb = m_Lexicon->MakeAdverb(result); !adverb.empty())
                result = adverb;
        }
        // The possessive comes last so that it is put on the form already inflected. The range is
        // tested on t1 as the steps above left it, which need not be the lexicon's first tag.
        if (m_Possessive && t1 >= 21 && t1 <= 24)
            result = possessiveOf(result);
    }
    m_ResultWord = result;
    m_ResultTag = t1;
}

QString DeepDive::PairFirst() const
{
    // Equal words give an empty first bubble, so the pair does not show the same word twice.
    return m_ResultWord == m_InitialWord ? QString() : tw::cp::fromCp1252(m_InitialWord);
}

uint32_t DeepDive::PairSecondColour() const
{
    return GetWordKindColor(board::TagToWordGroup(m_ResultTag), 0xFFFFFF);
}
