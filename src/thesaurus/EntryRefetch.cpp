/*
 * Looks one word up with seven fetch modes and turns the answers into queued merges. Each
 * FetchAndMerge method fetches into its own CFetchData, lets Asked judge the outcome, filters the
 * word lists and queues the joined text by kind. Run calls them in a fixed order and touches the
 * dictionaries after the last one, inside the withThesaurus callback. The queue and the counts in
 * m_Asked are shared by all these steps, so one object serves one look-up at a time.
 */
#include "thesaurus/EntryRefetch.h"

#include <array>
#include <exception>

#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "language/WordList.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgress.h"

namespace {

// Bit flags, combined with |: Long | Multi is 3 and runs the first two removals in filter.
enum Filter { Long = 1, Multi = 2, Hyphen = 4, Misdecoded = 8 };

// Changes the fetcher's lists in place, so it has to run before the lists are counted or joined.
void filter(CFetchData& f, std::initializer_list<int> lists, int filters)
{
    for (int l : lists) {
        CWordList& w = f.m_Lists[l];
        if (filters & Long)
            w.RemoveLongWords();
        if (filters & Multi)
            w.RemoveMultiWord();
        if (filters & Hyphen)
            w.RemoveHyphenated();
        if (filters & Misdecoded)
            w.RemoveMisencoded();
    }
}

int countOf(const CFetchData& f, std::initializer_list<int> lists)
{
    int n = 0;
    for (int l : lists)
        n += f.m_Lists[l].GetSize();
    return n;
}

std::string lower(const std::string& word)
{
    return tw::cp::lower8(word);
}

// As a cap this means no limit: File then joins the whole list instead of its first words.
constexpr int kAll = -1;

} // namespace

std::string CleanFetchedText(const std::string& text)
{
    QString wide = tw::cp::fromCp1252(text);
    // Each row holds the two characters a UTF-8 pair turns into and the letter they stand for. For
    // 0xC3 0xBC the low bits give 3 * 0x40 + 0x3C = 0xFC. The row of zeros is no letter: it marks
    // the point where "etc." is removed.
    const struct { char16_t a, b, by; } letters[] = {
        {0xC3, 0xA9, 0xE9}, {0, 0, 0}, {0xC3, 0xBC, 0xFC}, {0xC3, 0xAF, 0xEF}, {0xC3, 0xA8, 0xE8},
        {0xC3, 0xA7, 0xE7}, {0xC3, 0xB1, 0xF1}, {0xC3, 0xA1, 0xE1},
    };
    for (const auto& l : letters) {
        if (l.a == 0) {
            wide.remove(QStringLiteral("etc."));
            continue;
        }
        const QChar pair[2] = {QChar(l.a), QChar(l.b)};
        wide.replace(QString(pair, 2), QString(QChar(l.by)));
    }
    wide.remove(QStringLiteral("(s)"));
    return tw::cp::toCp1252(wide);
}

// A "##" in the joined list becomes a line break, and a separator directly after the break is
// dropped so that the line starts with its word.
std::string RhymesText(const CWordList& rhymes)
{
    std::string text = rhymes.JoinComma();
    lang::ReplaceAll(text, "##", "\r\n");
    lang::ReplaceAll(text, "\r\n, ", "\r\n");
    lang::ReplaceAll(text, ",\r\n, ", "\r\n");
    return lang::TrimLeft(text);
}

bool EntryRefetch::AnySourceSetUp()
{
    // These are the modes Run goes through, so a mode added there belongs here too.
    for (int mode : {7, 1, 2, 3, 4, 6, 8})
        if (CFetchData::ModeServed(mode))
            return true;
    return false;
}

// m_Progress is set during Run alone; a source method called on its own has no window to watch and
// runs to its end.
void EntryRefetch::StopOnCancel(CFetchData& f)
{
    if (m_Progress)
        StopWhenCancelled(f, *m_Progress);
}

// A look-up that was not entered or not asked leaves the counts alone. A failed one raises both
// asked and failed, and the first error text is kept while later ones are dropped. Callers return
// 0 whenever this is false.
bool EntryRefetch::Asked(const CFetchData& f, int entered)
{
    if (!entered || f.m_Outcome == CFetchData::Outcome::NotAsked)
        return false;
    ++m_Asked.asked;
    if (f.m_Outcome == CFetchData::Outcome::Failed) {
        if (m_Asked.failed++ == 0)
            m_Asked.failure = f.m_Error;
        return false;
    }
    return true;
}

// Queues without touching a dictionary; Run applies the queue later. The word is lower-cased here
// so that merges for one word share one key.
void EntryRefetch::AddFetchedWords(const std::string& word, const std::string& text, int kind)
{
    if (text.empty() || word.empty())
        return;
    m_Merges.push_back({lower(word), text, kind});
}

void EntryRefetch::File(const std::string& word, const CWordList& list, int kind, int cap)
{
    // The text is cleaned after joining, so the cap counts the words as they were fetched. An
    // empty result is dropped by AddFetchedWords.
    const std::string joined = cap == kAll ? list.JoinComma() : list.JoinCommaFirst(cap);
    AddFetchedWords(word, CleanFetchedText(joined), kind);
}

void EntryRefetch::FileWordClasses(const std::string& word, const CFetchData& f, std::array<int, 4> lists, int cap)
{
    // Pairs by position: with lists {2, 0, 1, 3}, list 2 is filed as 37, list 0 as 21, list 1 as
    // 16 and list 3 as 29. Callers must keep that order.
    const int kinds[4] = {37, 21, 16, 29};
    for (size_t i = 0; i < lists.size(); ++i)
        File(word, f.m_Lists[lists[i]], kinds[i], cap);
}

// The maximum is handed to the fetch itself, so the lists are filed without a further cap.
int EntryRefetch::FetchAndMergeMode1(const std::string& word)
{
    CFetchData f;
    StopOnCancel(f);
    if (!Asked(f, f.FetchMode1(lower(word), m_Context.maximum)))
        return 0;
    filter(f, {2, 0, 1, 3}, Long | Multi);
    filter(f, {2, 0, 1, 3, 4}, Misdecoded);
    const int count = countOf(f, {2, 0, 1, 3, 4});
    FileWordClasses(word, f, {2, 0, 1, 3}, kAll);
    return count;
}

int EntryRefetch::FetchAndMergeMode2(const std::string& word)
{
    CFetchData f;
    StopOnCancel(f);
    // The lexicon has to be in place before the fetch starts, as the fetcher is given it through
    // this field.
    f.m_Lexicon = m_Context.lexicon;
    if (!Asked(f, f.FetchMode2(lower(word))))
        return 0;
    filter(f, {2, 0, 1, 3}, Long | Multi);
    filter(f, {2, 0, 1, 3, 4}, Misdecoded);
    // Counted after filtering but before the cap, so the number returned can be larger than the
    // number of words queued.
    const int count = countOf(f, {2, 0, 1, 3, 4});
    const int cap = m_Context.maximum;
    FileWordClasses(word, f, {2, 0, 1, 3}, cap);
    return count;
}

int EntryRefetch::FetchAndMergeMode3(const std::string& word)
{
    CFetchData f;
    StopOnCancel(f);
    if (!Asked(f, f.FetchMode3(lower(word), m_Context.maximum, 0, 1)))
        return 0;
    filter(f, {2, 0, 1, 3}, Long | Multi);
    filter(f, {2, 0, 1, 3, 4}, Misdecoded);
    const int count = countOf(f, {2, 0, 1, 3, 4});
    const int cap = m_Context.maximum;
    FileWordClasses(word, f, {2, 0, 1, 3}, cap);
    // List 4 is filed apart from the word classes, under kind 101 and with the same cap.
    File(word, f.m_Lists[4], 101, cap);
    return count;
}

int EntryRefetch::FetchAndMergeMode4(const std::string& word)
{
    CFetchData f;
    StopOnCancel(f);
    f.m_Lexicon = m_Context.lexicon;
    // Asks with 100 and trims to the context's maximum when filing, so the filters have more words
    // to choose from.
    if (!Asked(f, f.FetchMode4(lower(word), 100)))
        return 0;
    filter(f, {2, 0, 1, 3}, Long);
    filter(f, {2, 0, 1, 3, 4}, Misdecoded);
    filter(f, {8, 6, 7, 9}, Long);
    filter(f, {8, 6, 7, 9}, Misdecoded);
    const int count = countOf(f, {2, 0, 1, 3});
    const int cap = m_Context.maximum;
    FileWordClasses(word, f, {8, 6, 7, 9}, cap);
    // Of list 4 just the first entry is filed.
    File(word, f.m_Lists[4], 101, 1);
    return count;
}

int EntryRefetch::FetchAndMergeMode6(const std::string& word)
{
    CFetchData f;
    StopOnCancel(f);
    if (!Asked(f, f.FetchMode6(lower(word))))
        return 0;
    // The filed lists 8, 6, 7 and 9 lose long and misdecoded words but skip the Multi filter,
    // which is applied to the other four.
    filter(f, {8, 6, 7, 9, 2, 0, 1, 3}, Long);
    filter(f, {2, 0, 1, 3}, Multi);
    filter(f, {2, 0, 1, 3, 4, 8, 6, 7, 9}, Misdecoded);
    const int count = countOf(f, {8, 6, 7, 9});
    FileWordClasses(word, f, {8, 6, 7, 9}, kAll);
    return count;
}

int EntryRefetch::FetchAndMergeMode7(const std::string& word)
{
    CFetchData f;
    StopOnCancel(f);
    f.m_Lexicon = m_Context.lexicon;
    if (!Asked(f, f.FetchMode7(lower(word))))
        return 0;
    // The leading "the " goes before the filters run, so that an entry like "the house" is judged
    // by its remaining word.
    for (int l : {8, 6, 7, 9, 2, 0, 1, 3, 12, 10, 11, 13})
        f.m_Lists[l].ReplacePrefix("the ", "");
    for (int l : {12, 10, 11, 13})
        f.m_Lists[l].ReplaceInAll("&#39", "'");
    filter(f, {8, 6, 7, 9}, Long);
    for (int l : {8, 6, 7, 9, 2, 0, 1, 3})
        f.m_Lists[l].ReplaceInAll("&#39", "'");
    filter(f, {2, 0, 1, 3}, Long);
    filter(f, {8, 6, 7, 9, 2, 0, 1, 3}, Multi);
    filter(f, {2, 0, 1, 3}, Hyphen);
    filter(f, {12, 10, 11, 13}, Multi | Hyphen | Long);
    filter(f, {2, 0, 1, 3, 4, 8, 6, 7, 9}, Misdecoded);
    const int count = countOf(f, {2, 8, 6, 7, 9, 0, 1, 3, 12, 10, 11, 13});
    const int cap = m_Context.maximum;
    // With strict set, the lists paired here are left out of the queue, though the count above
    // still includes them. Lists 8, 6, 7 and 9 are filed either way.
    if (m_Context.strict == 0) {
        const struct { int first, second, kind; } pairs[] = {{2, 12, 37}, {0, 10, 21}, {1, 11, 16}, {3, 13, 29}};
        for (const auto& p : pairs) {
            std::string text = f.m_Lists[p.first].JoinCommaFirst(cap);
            if (!f.m_Lists[p.second].IsEmpty())
                text += ", " + f.m_Lists[p.second].JoinCommaFirst(cap);
            // With an empty first list the text starts as ", quick"; skipping the comma and
            // trimming the space leaves "quick". Text of nothing but commas becomes empty and is
            // not queued.
            const size_t start = text.find_first_not_of(',');
            text = lang::TrimLeft(start == std::string::npos ? std::string() : text.substr(start));
            AddFetchedWords(word, CleanFetchedText(text), p.kind);
        }
    }
    FileWordClasses(word, f, {8, 6, 7, 9}, kAll);
    File(word, f.m_Lists[4], 101, 3);
    return count;
}

int EntryRefetch::FetchAndMergeMode8(const std::string& word)
{
    CFetchData f;
    StopOnCancel(f);
    if (!Asked(f, f.FetchMode8(lower(word))))
        return 0;
    filter(f, {2, 0, 1, 3}, Long | Multi);
    filter(f, {2, 0, 1, 3, 4}, Misdecoded);
    const int count = countOf(f, {2, 0, 1, 3});
    const int cap = m_Context.maximum;
    // The fetch takes no maximum, so the cap is applied here.
    FileWordClasses(word, f, {2, 0, 1, 3}, cap);
    return count;
}

// A word without an entry is left alone. Without a lexicon the tag stays 0. A group of 0 cleans
// the whole entry, another group cleans by that kind.
void EntryRefetch::CleanUpFetchedEntry(CDictionary& thesaurus, const std::string& rawWord) const
{
    const std::string word = lower(rawWord);
    if (!thesaurus.wordStore.ContainsWord(word))
        return;
    int tag = 0;
    if (m_Context.lexicon) {
        int second = 0, third = 0;
        tag = m_Context.lexicon->GetTopTags(word, second, third);
    }
    const int kind = GetWordGroupOfTag(tag);
    if (kind == 0)
        thesaurus.wordStore.DeepCleanWord(word, true);
    else
        thesaurus.wordStore.DeepCleanWordByKind(word, kind, true, true, false);
}

RefetchResult EntryRefetch::Run(const std::string& rawWord, FetchProgress& progress)
{
    // Resets the counts but not the queue, so words queued before this call are merged along with
    // the new ones.
    m_Asked = RefetchResult();
    m_Progress = &progress;
    const std::string word = lower(rawWord);
    progress.SetCaption(QStringLiteral("Synonym Crawler"));
    progress.SetTitle(QStringLiteral("Single Entry Lookup"));
    progress.SetMessage(QStringLiteral("Fetching Synonyms by all means (including web)"));
    progress.SetCloudText(tw::cp::fromCp1252(word), 0xF7F7F7);
    progress.SetRange(0, 7);
    // The position in this table is the index into RefetchResult::counts. Adding a source also
    // means enlarging that array and the progress range of 7.
    const struct { int (EntryRefetch::*fetch)(const std::string&); uint32_t colour; } sources[] = {
        {&EntryRefetch::FetchAndMergeMode7, 0xFFDCC2}, {&EntryRefetch::FetchAndMergeMode1, 0xFFC8C2},
        {&EntryRefetch::FetchAndMergeMode2, 0xFFC2D3}, {&EntryRefetch::FetchAndMergeMode3, 0xFFC2F6},
        {&EntryRefetch::FetchAndMergeMode4, 0xC9C2FF}, {&EntryRefetch::FetchAndMergeMode6, 0xC2E4FF},
        {&EntryRefetch::FetchAndMergeMode8, 0xC2FFF9},
    };
    for (size_t i = 0; i < std::size(sources); ++i) {
        // Comparing the counter before and after tells a source that asked nothing, shown as "-",
        // from one that asked and found nothing or failed, shown as 0.
        const int asked = m_Asked.asked;
        const auto fetch = sources[i].fetch;
        m_Asked.counts[i] = (this->*fetch)(word);
        if (m_Asked.asked == asked)
            progress.AddCloudText(QStringLiteral("-"), sources[i].colour);   // nothing was asked
        else
            progress.AddCloudNumber(m_Asked.counts[i], sources[i].colour);
        progress.SetPos(int(i) + 1);
        progress.Pump();
        // Checked after the pump, so a Stop handled there keeps the next source from being asked.
        if (progress.Cancelled())
            break;
    }
    // The progress belongs to the caller and may be gone after this call, so the pointer must not
    // be kept.
    m_Progress = nullptr;
    RefetchResult result = m_Asked;
    result.stopped = progress.Cancelled();
    // Read before the queue is emptied, so a stopped run can still report fetched words.
    result.fetched = !m_Merges.empty();
    if (result.stopped)
        m_Merges.clear();
    // Without a withThesaurus callback the queue is kept and stays readable through PendingMerges.
    if (result.stopped || !result.fetched || !m_Context.withThesaurus)
        return result;
    // The order counts: all merges go in first, the entry is then cleaned as a whole, and the user
    // additions receive the cleaned entry. Copying earlier would save the raw words.
    result.merged = m_Context.withThesaurus([&](CDictionary& thesaurus, CDictionary& user) {
        for (const Merge& m : m_Merges)
            thesaurus.wordStore.AddEntry(m.word, m.text, int32_t(m.word.size()), 0, uint8_t(m.kind));
        CleanUpFetchedEntry(thesaurus, word);
        user.wordStore.ReplaceWordFrom(thesaurus.wordStore, word);
        user.name = QStringLiteral("User additions to Main Thesaurus.");
        user.description = tw::cp::fromCp1252(word);
        // One message (the pane's) says what failed and why. Additions made
        // while the file could not be read are added to it once it reads whole.
        QString error;
        // A failed save leaves the merge in memory, so merged can be true while saved is false and
        // error tells why.
        result.saved = user.Save(m_Context.userFilePath, &error) == 1;
        if (!result.saved)
            result.error = error;
    });
    // Emptied even when the callback returned false, so a later Run does not file these words
    // again.
    m_Merges.clear();
    return result;
}
