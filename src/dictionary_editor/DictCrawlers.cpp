// The editor's web passes, the look-up of one head word and the index crawls.
#include "dictionary_editor/DictCrawlers.h"

#include "thesaurus/WebFailure.h"

#include <algorithm>
#include <iterator>

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QThread>

#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/WordIndex.h"
#include "language/PosLexicon.h"
#include "platform/CodePage.h"
#include "platform/SafePath.h"
#include "platform/StorableWords.h"
#include "platform/UiHooks.h"
#include "thesaurus/EntryRefetch.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgress.h"
#include "thesaurus/WebSources.h"

namespace dicted {

namespace {

// The window's values are QStrings, while the word lists, the store and the fetchers take 8-bit
// Windows-1252 strings. These two convert wherever a word crosses over.
std::string n8(const QString& s) { return tw::cp::toCp1252(s); }
QString w8(const std::string& s) { return tw::cp::fromCp1252(s); }
// Looks at A to Z only; an accented capital doesn't count. It has to see the word before lower8,
// since afterwards no capital is left to find.
bool startsCapital(const std::string& w) { return !w.empty() && w[0] >= 'A' && w[0] <= 'Z'; }

// Class lists of a set in merge order (verb, noun, adjective, adverb) and their kinds.
constexpr int kMergeOrder[4] = {2, 0, 1, 3};
// Read with the same index as kMergeOrder, so the two must stay in step: k = 0 on the set that
// starts at list 6 takes list 8 and files it as verbs.
constexpr int kMergeKinds[4] = {kKindVerb, kKindNoun, kKindAdjective, kKindAdverb};

struct PassInfo {
    const char* key;     // the settings member that switches it
    uint32_t colour;
};

} // namespace

CrawlClock CrawlClock::System()
{
    // Both the time and its copies share this timer through the captured pointer, so it lives as
    // long as any copy of the clock function. The milliseconds are cut to 32 bits and wrap after
    // about 49 days; the waiting loops are written to bear that.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return {[timer] { return uint32_t(timer->elapsed()); }, [](int ms) { QThread::msleep(ulong(ms)); }};
}

DictCrawler::DictCrawler(DictionaryEditorModel& model, WordIndexer& index) : m(model), ix(index) {}

std::unique_ptr<CFetchData> DictCrawler::makeFetcher() const
{
    // A source set on the crawler replaces the fetcher's own. The callers set m_Progress for the
    // length of a look-up, so the fetcher has to be made within that time for Stop to reach its
    // transfer.
    auto f = m_Source ? std::make_unique<CFetchData>(m_Source) : std::make_unique<CFetchData>();
    // While it waits the window thread runs; a Stop pressed in the progress
    // window ends the transfer.
    if (m_Progress)
        StopWhenCancelled(*f, *m_Progress);
    return f;
}

int DictCrawler::PassMode(int pass)
{
    // Pass numbers are the editor's order, modes are the fetcher's: pass 1 asks mode 7, pass 2
    // mode 1, pass 7 mode 8. A number outside 1 to 7 gives 0, which PassServed takes as not
    // served.
    static constexpr int kModes[8] = {0, 7, 1, 2, 3, 4, 6, 8};
    return pass >= 1 && pass <= 7 ? kModes[pass] : 0;
}

bool DictCrawler::thesaurusFirst() const
{
    // The same conditions under which LookupHeadWord reads a thesaurus before the web. They decide
    // whether a crawl without any web source is still worth offering.
    return !m.m_MainThesaurusMode && m.m_LookupMainTH && (m.m_MainThesaurus || m.m_UserThesaurus);
}

bool DictCrawler::ModeServed(int mode) const
{
    return m_Source ? m_Source->Serves(mode) : CFetchData::ModeServed(mode);
}

bool DictCrawler::PassServed(int pass) const
{
    const int mode = PassMode(pass);
    return mode != 0 && ModeServed(mode);
}

bool DictCrawler::webSourcesReady(std::initializer_list<int> passes, bool orThesaurus)
{
    // Indexed by pass number, with element 0 unused. The numbers in the member names don't follow
    // the passes: m_LookupP6 switches pass 1, m_LookupP1 pass 2 and so on to m_LookupP5 for pass
    // 6. LookupHeadWord and the two settings methods use the same order.
    const int switches[8] = {0, m.m_LookupP6, m.m_LookupP1, m.m_LookupP2, m.m_LookupP3,
                             m.m_LookupP4, m.m_LookupP5, m.m_LookupP7};
    // One listed pass that is both switched on and served is enough. Only when there is none does
    // the user see a box: a plain notice when nothing else could supply words, a question when the
    // thesaurus still can.
    for (int pass : passes)
        if (pass >= 1 && pass <= 7 && switches[pass] && PassServed(pass))
            return true;
    if (!orThesaurus) {
        tw::ui::messageBox(m.m_ParentWindow, NoWebSourceMessage(), QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return false;
    }
    return tw::ui::messageBox(m.m_ParentWindow,
                              NoWebSourceMessage() + QStringLiteral("\n\nGo on with the main thesaurus only?"),
                              QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION) == tw::ui::IDYES;
}

// ---- the web passes -------------------------------------------------------------------

int DictCrawler::LookupWebPass(int pass, const QString& headWord, int reverse)
{
    // The limit of words for each class. Zero or less makes every capped merge below an empty
    // text, which merge then drops.
    const int n = m.m_LookupMaxFetch;
    std::unique_ptr<CFetchData> fetcher = makeFetcher();
    CFetchData& f = *fetcher;
    if (pass == 1 || pass == 3 || pass == 5)
        f.m_Lexicon = m.m_Lexicon;
    const std::string word = n8(headWord);
    // Reset before the first return, because LookupHeadWord and OnFunctionKey read these members
    // after the call and would otherwise take the previous pass's outcome for this one's.
    m_LastOutcome = CFetchData::Outcome::NotAsked;
    m_LastError.clear();
    if (!PassServed(pass))
        return 0;   // no source: nothing is asked
    // Opened only when a source serves the pass, and alive until the function returns, so that the
    // merges below fall within it.
    DictionaryEditorModel::UndoStep step(m, QStringLiteral("Web Pass %1").arg(pass));
    int ran = 0;
    switch (pass) {
    case 1: ran = f.FetchMode7(word); break;
    case 2: ran = f.FetchMode1(word, n); break;
    case 3: ran = f.FetchMode2(word); break;
    case 4: ran = f.FetchMode3(word, n, 0, 1); break;
    case 5: ran = f.FetchMode4(word, 100); break;
    case 6: ran = f.FetchMode6(word); break;
    case 7: ran = f.FetchMode8(word); break;
    default: return 0;
    }
    // The outcome stays NotAsked here, so a crawl draws a dash for the pass and doesn't pause
    // after it.
    if (!ran)
        return 0;
    m_LastOutcome = f.m_Outcome;
    m_LastError = f.m_Error;
    if (f.m_Outcome != CFetchData::Outcome::Answered)
        return 0;   // nothing asked, or the request failed: nothing changes
    // The merges mark the dictionary when they add to it: an empty answer, or
    // any answer in lexicon mode (where nothing is merged), leaves it unmarked.

    CWordList* L = f.m_Lists;
    // Runs one list operation over the lists named by number. The order of the calls in each case
    // matters, as every filter works on what the earlier ones left.
    auto each = [L](std::initializer_list<int> lists, void (CWordList::*op)()) {
        for (int i : lists)
            (L[i].*op)();
    };
    auto size = [L](std::initializer_list<int> lists) {
        int s = 0;
        for (int i : lists)
            s += L[i].GetSize();
        return s;
    };
    // Text that is empty after cleaning isn't merged, so an empty class list needs no check of its
    // own in the cases below.
    auto merge = [this, &word](const std::string& text, int kind, int rev) {
        const std::string clean = CleanFetchedText(text);
        if (!clean.empty())
            m.MergeIntoEntry(word, clean, kind, rev);
    };
    // Merges four class lists that stand together from base on, each under its own kind. firstN
    // chooses between the first n words and the whole list.
    auto mergeSet = [&](int base, bool firstN, int rev) {
        for (int k = 0; k < 4; ++k) {
            const CWordList& list = L[base + kMergeOrder[k]];
            merge(firstN ? (n > 0 ? list.JoinCommaFirst(n) : std::string()) : list.JoinComma(), kMergeKinds[k], rev);
        }
    };
    auto firstN = [n](const CWordList& list) { return n > 0 ? list.JoinCommaFirst(n) : std::string(); };

    int count = 0;
    switch (pass) {
    case 1: {
        // Searching backwards from position 0 matches only at the very start of the word. The
        // article goes before the multi-word filter, so "the end" reaches it as the single word
        // "end".
        for (int i : {8, 6, 7, 9, 2, 0, 1, 3, 12, 10, 11, 13})
            for (int w = 0; w < L[i].GetSize(); ++w)
                if (L[i].GetWord(w).rfind("the ", 0) == 0) {
                    std::string s = L[i].GetWord(w);
                    lang::ReplaceAll(s, "the ", "");
                    L[i].SetWord(w, s);
                }
        for (int i : {12, 10, 11, 13})
            L[i].ReplaceInAll("the ", "");
        each({8, 6, 7, 9}, &CWordList::RemoveLongWords);
        for (int i : {8, 6, 7, 9, 2, 0, 1, 3})
            L[i].ReplaceInAll("&#39", "'");
        each({2, 0, 1, 3}, &CWordList::RemoveLongWords);
        each({8, 6, 7, 9, 2, 0, 1, 3}, &CWordList::RemoveMultiWord);
        each({2, 0, 1, 3}, &CWordList::RemoveHyphenated);
        each({12, 10, 11, 13}, &CWordList::RemoveMultiWord);
        each({12, 10, 11, 13}, &CWordList::RemoveHyphenated);
        each({12, 10, 11, 13}, &CWordList::RemoveLongWords);
        each({2, 0, 1, 3, 4, 8, 6, 7, 9}, &CWordList::RemoveMisencoded);
        // Counts the words that survived the filters, not the words merged: the limits and the
        // strict rules below don't lower it. LookupHeadWord uses the figure for its pause and to
        // decide whether the word was found at all.
        count = size({0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13});
        // A reversed look-up takes only lists 6 to 9, up to the limit, and leaves the looser lists
        // and the antonyms out.
        if (reverse) {
            mergeSet(6, true, 1);
            break;
        }
        if (!m.m_LookupStrict)
            for (int k = 0; k < 4; ++k) {
                // Joins list 0 to 3 of a class with its partner from 10 to 13, each up to the
                // limit. With the first empty, the text starts as ", big, tall"; cutting the
                // commas and then the blanks leaves "big, tall". If both give nothing, the text
                // ends up empty and isn't merged.
                std::string text = firstN(L[kMergeOrder[k]]);
                if (!L[10 + kMergeOrder[k]].IsEmpty())
                    text += ", " + firstN(L[10 + kMergeOrder[k]]);
                size_t start = text.find_first_not_of(',');
                text = start == std::string::npos ? std::string() : text.substr(start);
                start = text.find_first_not_of(" \t\r\n");
                text = start == std::string::npos ? std::string() : text.substr(start);
                merge(text, kMergeKinds[k], 0);
            }
        // These four lists are merged whole, without the limit, and under the strict rules they
        // are the only synonyms this pass adds.
        mergeSet(6, false, 0);
        if (m.m_LookupAn)
            merge(L[4].JoinCommaFirst(3), kKindAntonym, 0);
        break;
    }
    case 2:
    case 3:
    case 4:
    case 7:
        each({2, 0, 1, 3}, &CWordList::RemoveLongWords);
        each({2, 0, 1, 3}, &CWordList::RemoveMultiWord);
        each({2, 0, 1, 3, 4}, &CWordList::RemoveMisencoded);
        if (pass == 7) {
            count = size({0, 1, 2, 3, 10});
            mergeSet(0, true, reverse);
            // List 10 belongs to no class and is only a fallback. Forward it is used when the four
            // class lists are empty; in reverse already when they hold fewer than four words.
            // Three class words therefore bring it in for a reversed look-up but not for a forward
            // one.
            const int classWords = size({0, 1, 2, 3});
            if (reverse ? classWords < 4 : classWords == 0)
                merge(firstN(L[10]), kKindOther, reverse);
            break;
        }
        count = size({0, 1, 2, 3, 4});
        // Pass 2 going forward merges its lists whole; passes 3 and 4, and any reversed look-up,
        // are held to the limit.
        mergeSet(0, pass != 2 || reverse, reverse);
        if (pass == 4 && !reverse)
            merge(firstN(L[4]), kKindAntonym, 0);
        break;
    case 5:
        each({2, 0, 1, 3}, &CWordList::RemoveLongWords);
        each({2, 0, 1, 3, 4}, &CWordList::RemoveMisencoded);
        each({8, 6, 7, 9}, &CWordList::RemoveLongWords);
        each({8, 6, 7, 9}, &CWordList::RemoveMisencoded);
        count = size({0, 1, 2, 3});
        mergeSet(6, !reverse, reverse);
        if (!reverse && m.m_LookupAn)
            merge(L[4].JoinCommaFirst(1), kKindAntonym, 0);
        break;
    case 6:
        each({8, 6, 7, 9, 2, 0, 1, 3}, &CWordList::RemoveLongWords);
        each({2, 0, 1, 3}, &CWordList::RemoveMultiWord);
        each({2, 0, 1, 3, 4, 8, 6, 7, 9}, &CWordList::RemoveMisencoded);
        count = size({6, 7, 8, 9});
        // Forward the lists are merged whole, in reverse up to the limit.
        mergeSet(6, reverse != 0, reverse);
        break;
    }
    m.OnSelectEntry(0);
    return count;
}

// Asks pass 4's source through the same mode as LookupWebPass, with other arguments, and uses list
// 4 alone. The list is merged without the word limit. The result is told only through
// m_LastOutcome and m_LastError, which the caller reads afterwards.
void DictCrawler::LookupAntonyms()
{
    std::unique_ptr<CFetchData> fetcher = makeFetcher();
    const std::string word = n8(m.m_SearchText.trimmed());
    m_LastOutcome = CFetchData::Outcome::NotAsked;
    m_LastError.clear();
    if (!PassServed(4))
        return;
    DictionaryEditorModel::UndoStep step(m, QStringLiteral("Antonyms"));
    if (!fetcher->FetchMode3(word, m.m_LookupMaxFetch, 1, 10))
        return;
    m_LastOutcome = fetcher->m_Outcome;
    m_LastError = fetcher->m_Error;
    if (fetcher->m_Outcome != CFetchData::Outcome::Answered)
        return;
    fetcher->m_Lists[4].RemoveLongWords();
    const std::string text = CleanFetchedText(fetcher->m_Lists[4].JoinComma());
    if (!text.empty())
        m.MergeIntoEntry(word, text, kKindAntonym, 0);
    m.OnSelectEntry(0);
}

// Looks up the typed head word with the one source that belongs to the key. LeaveEntry is the last
// of the checks, so a key that is refused for any other reason leaves the text in the entry box
// alone.
void DictCrawler::OnFunctionKey(int key)
{
    // One look-up at a time: a key pressed while a pass or a batch waits is refused, and that is said.
    if (RefusedWhileRunning())
        return;
    // The key's web pass (F4 reads the antonyms of pass 4's source).
    static constexpr int kPassOfKey[10] = {0, 0, 0, 0, 4, 4, 3, 5, 2, 7};
    if (key < 4 || key > 9)
        return;
    if (!m.DictionaryReady())
        return;
    // The typed head word, as the dialog's values stand now.
    const QString word = m.m_SearchText.trimmed();
    if (word.isEmpty()) {
        tw::ui::messageBox(m.m_ParentWindow, QStringLiteral("Type the head word to look up first."), QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    // What the passes find is stored under the typed head word.
    if (!tw::wordsCanBeStored(m.m_ParentWindow, word))
        return;
    // F4 and F5 both give pass 4: F4 goes to LookupAntonyms, F5 to the ordinary pass. Passes 1 and
    // 6 have no key.
    const int pass = kPassOfKey[key];
    if (!PassServed(pass)) {
        tw::ui::messageBox(m.m_ParentWindow, NoWebSourceMessage(), QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    if (!m.LeaveEntry())   // the pass shows the head word's entries again
        return;
    std::unique_ptr<FetchProgress> progress = ix.OpenProgress();
    progress->SetCaption(QStringLiteral("Synonym Crawler"));
    progress->SetTitle(key == 4 ? QStringLiteral("Antonyms") : QStringLiteral("Web Pass %1").arg(pass));
    progress->SetMessage(QStringLiteral("Fetching words from the web"));
    progress->SetCloudText(word, 0xF7F7F7);
    progress->Pump();
    // Other commands wait meanwhile; the flag is put back however the pass ends.
    {
        // The window pumps events while the transfer waits, so a second key or strip command can
        // arrive here; this flag makes RefusedWhileRunning turn it away. Both values are restored
        // at the end of the block, before the window that m_Progress points to is destroyed.
        const QScopedValueRollback<int> batch(ix.m_BatchRunning, 1);
        const QScopedValueRollback<FetchProgress*> shown(m_Progress, progress.get());
        if (key == 4)
            LookupAntonyms();
        else
            LookupWebPass(pass, word, 0);
    }
    progress.reset();   // the progress window goes before the failure is told
    if (m_LastOutcome == CFetchData::Outcome::Failed)
        TellLookupFailed(m_LastError);
}

bool DictCrawler::RefusedWhileRunning()
{
    // Two separate signs of work: the batch flag of this editor's crawls, and a transfer under way
    // in CFetchData, which may have been started elsewhere. True means the caller has to return
    // without doing anything.
    if (!ix.m_BatchRunning && !CFetchData::LookupRunning())
        return false;
    tw::ui::messageBox(m.m_ParentWindow,
                       QStringLiteral("A web look-up is running. Wait for it to end, or press Stop in its window."),
                       QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
    return true;
}

void DictCrawler::TellLookupFailed(const std::string& reason)
{
    // The status line is set in either case, so a stopped look-up still leaves a trace although no
    // box appears.
    m.m_Status = WebLookupFailedMessage(reason);
    if (reason != "stopped")   // a look-up ended by Stop needs no message
        tw::ui::messageBox(m.m_ParentWindow, m.m_Status, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
}

// ---- the look-up strip and its settings -----------------------------------------------

namespace {
struct StripButton {
    const char* tooltip;
    int code;
};
// The buttons in the order they stand, each with its command code. Codes don't follow positions:
// the fifth button has code 6, the sixth code 4. Code 100, with its empty tooltip, matches no
// command in OnLookupMenu.
constexpr StripButton kLookupStrip[] = {
    {"Previous Word", 0},
    {"Next Word", 1},
    {"Grab Index from Entry", 2},
    {"Load Index", 3},
    {"Lookup single entry", 6},
    {"Lookup with Index", 4},
    {"Lookup Synonyms of Synonyms", 5},
    {"Reverse Index Lookup", 12},
    {"Remove all synonyms that are NOT in Index", 7},
    {"Settings", 8},
    {"", 100},
    {"Deep Clean this entry", 9},
    {"Deep Clean (via Index)", 10},
    {"Deep Clean All", 11},
};
} // namespace

int DictCrawler::LookupButtonCount() { return int(std::size(kLookupStrip)); }

// Positions count from 1. Anything outside the strip gives -1, which OnLookupMenu has no case for.
int DictCrawler::LookupCodeAt(int position)
{
    return position >= 1 && position <= LookupButtonCount() ? kLookupStrip[position - 1].code : -1;
}

QString DictCrawler::LookupTooltipAt(int position)
{
    return position >= 1 && position <= LookupButtonCount() ? QString::fromLatin1(kLookupStrip[position - 1].tooltip)
                                                            : QString();
}

// Sends a strip command to the word indexer or to one of the crawls here. The checks go from the
// widest to the narrowest: nothing starts during a running look-up, then the dictionary must be
// ready, then the entry box is settled for the commands that move away from it.
void DictCrawler::OnLookupMenu(int code)
{
    // A click while a crawl, a batch or a look-up runs would start a second one
    // inside its wait.
    if (RefusedWhileRunning())
        return;
    // Every command of the strip but its settings works on the edited dictionary.
    if (code >= 0 && code <= 12 && code != 8 && !m.DictionaryReady())
        return;
    // The commands that show other entries first settle what was typed into
    // the entry box; "Grab" reads it, and loading the index or the settings
    // leave it alone.
    if (code != 2 && code != 3 && code != 8 && !m.LeaveEntry())
        return;
    switch (code) {
    case 0: ix.PreviousIndexWord(); break;
    case 1: ix.NextIndexWord(); break;
    case 2: ix.GrabIndexFromEntry(); break;
    case 3: ix.LoadIndex(); break;
    case 4: LookupWithIndex(); break;
    case 5: LookupSynonymsOfSynonyms(); break;
    case 6: LookupSingleEntry(); break;
    case 7: ix.RemoveSynonymsNotInIndex(); break;
    case 8: OnLookupSettings(); break;
    case 9: ix.DeepCleanThisEntry(); break;
    case 10: ix.DeepCleanViaIndex(); break;
    case 11: ix.DeepCleanAll(); break;
    case 12: ReverseIndexLookup(); break;
    default: break;
    }
}

FetchSettings DictCrawler::CurrentSettings() const
{
    FetchSettings s;
    s.forceSearch = m.m_ForceSearch;
    s.forceNonMulti = m.m_ForceSearchNonMulti;
    s.verifyLexicon = m.m_LookVerifyLex;
    s.mainThesaurusFirst = m.m_LookupMainTH;
    s.recursiveIndex = m.m_RecursiveIndex;
    // Pass order again, so pass[0] is the switch of pass 1. ApplySettings writes back in this same
    // order; if only one of the two were changed, a switch would move to another pass each time
    // the settings are applied.
    const int passes[7] = {m.m_LookupP6, m.m_LookupP1, m.m_LookupP2, m.m_LookupP3,
                           m.m_LookupP4, m.m_LookupP5, m.m_LookupP7};
    std::copy(passes, passes + 7, s.pass);
    s.maxWordsPerClass = m.m_LookupMaxFetch;
    s.ignoreHyphenated = m.m_LookupIgnoreHyph;
    s.strictRules = m.m_LookupStrict;
    s.antonyms = m.m_LookupAn;
    s.skipCapitalised = m.m_LookupSkipCapitals;
    s.pauseMs = m.m_FetchPause;
    return s;
}

void DictCrawler::ApplySettings(const FetchSettings& s)
{
    m.m_ForceSearch = s.forceSearch;
    m.m_ForceSearchNonMulti = s.forceNonMulti;
    m.m_LookVerifyLex = s.verifyLexicon;
    m.m_LookupMainTH = s.mainThesaurusFirst;
    m.m_RecursiveIndex = s.recursiveIndex;
    int* passes[7] = {&m.m_LookupP6, &m.m_LookupP1, &m.m_LookupP2, &m.m_LookupP3,
                      &m.m_LookupP4, &m.m_LookupP5, &m.m_LookupP7};
    for (int i = 0; i < 7; ++i)
        *passes[i] = s.pass[i];
    // The remaining members mirror CurrentSettings one for one. A new setting needs a line in
    // both, or applying the settings would lose it.
    m.m_LookupMaxFetch = s.maxWordsPerClass;
    m.m_LookupIgnoreHyph = s.ignoreHyphenated;
    m.m_LookupStrict = s.strictRules;
    m.m_LookupAn = s.antonyms;
    m.m_LookupSkipCapitals = s.skipCapitalised;
    m.m_FetchPause = s.pauseMs;
}

bool DictCrawler::StoreSettings(const FetchSettings& s, QString* error)
{
    return StoreFetchSettings(s, m.m_SettingsShown, error);
}

void DictCrawler::OnLookupSettings()
{
    // The dialog works on a copy and can store it through the callback, which leaves the model's
    // switches as they are. They change only when editSettings returns true, so a dismissed dialog
    // has no effect on the next look-up.
    FetchSettings s = CurrentSettings();
    if (editSettings &&
        editSettings(s, [this](const FetchSettings& chosen, QString* error) { return StoreSettings(chosen, error); }))
        ApplySettings(s);
}

int DictCrawler::NoSearchCount()
{
    // The lists have to be loaded first, or the count would show only what is in memory.
    ix.LoadWordLists();
    return m.m_NoSearchWords.GetSize();
}

bool DictCrawler::EmptyNoSearchList(QString* error)
{
    // A running batch reads this list for every word and may add to it, so emptying it meanwhile
    // is refused. No error text is set in that case.
    if (ix.m_BatchRunning)
        return false;
    return ix.EmptyNoSearchList(error);
}

// ---- one head word --------------------------------------------------------------------

bool DictCrawler::SkipsWord(const std::string& w, int single) const
{
    // The nosearch list holds back crawls only: a single look-up, or the force switch, goes past
    // it. The rules on the word's form below hold for single look-ups as well.
    if (!single && !m.m_ForceSearch && m.m_NoSearchWords.ContainsNoCase(w))
        return true;
    // At least three characters, and no leading hyphen or underscore: "ox" isn't looked up.
    if (w.empty() || w[0] == '-' || w[0] == '_' || w.size() < 3)
        return true;
    // The apostrophe is among these characters, so "o'clock" is skipped. A single hyphen inside a
    // word passes, as in "well-known", unless hyphenated words are switched off in the last line.
    if (w.find_first_of(" \"\\'/!,?><()=+:*") != std::string::npos || w.find("--") != std::string::npos)
        return true;
    if (w.find_first_of("0123456789") != std::string::npos)
        return true;
    return m.m_LookupIgnoreHyph && w.find('-') != std::string::npos;
}

void DictCrawler::LookupHeadWord(const QString& label, const std::string& given, FetchProgress& progress,
                                 int number, int reverse, int single)
{
    // Pass order: the switch and the cloud colour of each pass.
    const int switches[7] = {m.m_LookupP6, m.m_LookupP1, m.m_LookupP2, m.m_LookupP3,
                             m.m_LookupP4, m.m_LookupP5, m.m_LookupP7};
    static constexpr uint32_t kColours[7] = {0xFFDCC2, 0xFFC8C2, 0xFFC2D3, 0xFFC2F6, 0xC9C2FF, 0xC2E4FF, 0xC2FFF9};
    if (given.empty())
        return;
    // Cleared before the checks below, so that a word they skip doesn't hand the previous word's
    // failure to StopIfOffline.
    m_HeadFailure.clear();
    m.m_ListLines.clear();
    const int indexSize = m.m_WordIndex.GetSize();
    const std::string word = tw::cp::lower8(given);
    // The caller has to set the batch flag first. LookupSingleEntry sets it for just this call;
    // without it nothing would be looked up.
    if (!ix.m_BatchRunning)
        return;
    if (SkipsWord(word, single))
        return;

    m.m_Graph.Clear();
    progress.ShowCount(m.m_IndexPosition, indexSize);
    // An empty label means the word comes straight from the index or the search box. Crawling
    // synonyms of synonyms passes the head word as the label, and number is then how many of its
    // synonyms are still to come.
    if (!label.isEmpty())
        progress.AddCloudNumber(number, 0xC2D6FF);
    progress.AddCloudText(w8(word), 0xF7F7F7);

    if (!m.m_MainThesaurusMode && m.m_LookupMainTH) {
        CDictionary* source = nullptr;
        // The user's thesaurus is tried first, and the first one that holds the word is the only
        // one read; the other adds nothing.
        for (CDictionary* d : {m.m_UserThesaurus, m.m_MainThesaurus})
            if (d && d->wordStore.ContainsWord(word)) {
                source = d;
                break;
            }
        if (source) {
            // Matters only in reverse, where just the entries of the word's own group are turned
            // round. Group 0, from a missing lexicon or an unknown word, lets every kind through.
            const int group = m.m_Lexicon ? m.m_Lexicon->GetWordGroup(word) : 0;
            // A copy of the entries: the merges below move the store's look-up position.
            std::vector<std::pair<std::string, int>> entries;
            WordCursor cursor;
            for (const DictionaryEntry* e = source->wordStore.FindFirst(word, cursor); e;
                 e = source->wordStore.FindNext(cursor))
                entries.emplace_back(e->GetText(), e->tags[0]);
            for (const auto& [text, kind] : entries)
                if (!reverse || group == 0 || group == kind)
                    m.MergeIntoEntryQuiet(word, text, kind, reverse);
            // A thesaurus hit ends the look-up without a web request. With the force switch the
            // web passes run as well and add to what was merged here.
            if (!m.m_ForceSearch) {
                progress.AddCloudText(QStringLiteral("Thesaurus"), 0xE7FFD0);
                return;
            }
        }
    }

    m.ShowEntries(word, 1);
    if (label.isEmpty()) {
        progress.ShowCount(m.m_IndexPosition, indexSize);
    } else {
        progress.SetCloudText(QStringLiteral("Syn"), 0xC5C5FB);
        progress.AddCloudNumber(number, 0xC2D6FF);
    }
    progress.AddCloudText(w8(word), 0xF7F7F7);

    // A word goes into the nosearch list only when every pass ran, at least one
    // source answered, none failed and nothing was found: a pass without a
    // source asked nothing (and waits for nothing), a failed one proves nothing.
    int found = 0;
    bool allRan = true, answered = false, failed = false;
    std::string failure;
    const QScopedValueRollback<FetchProgress*> shown(m_Progress, &progress);
    for (int p = 0; p < 7; ++p) {
        // A pass that is switched off counts as not run, so words can enter the nosearch list only
        // while all seven switches are on. After a Stop the remaining passes also come through
        // here and just draw their dashes.
        if (!ix.m_BatchRunning || !switches[p]) {
            progress.AddCloudText(QStringLiteral("-"), kColours[p]);
            allRan = false;
            continue;
        }
        const int count = LookupWebPass(p + 1, w8(word), reverse);
        if (m_LastOutcome == CFetchData::Outcome::NotAsked) {
            progress.AddCloudText(QStringLiteral("-"), kColours[p]);
            continue;
        }
        found += count;
        if (m_LastOutcome == CFetchData::Outcome::Failed) {
            failed = true;
            failure = m_LastError;
            progress.AddCloudText(QStringLiteral("failed"), kColours[p]);
        } else {
            answered = true;
            progress.AddCloudNumber(count, kColours[p]);
        }
        // The pause spaces out the requests of a crawl; a single look-up goes straight on to its
        // next pass.
        if (single)
            continue;
        // Five milliseconds for each word found on top of the set pause: 40 words with a pause of
        // 1000 wait 1200 ms. The signed difference in the loop stays right when the clock wraps:
        // from 4294967290 a wait of 100 ends at 94, and the difference is still 100.
        const uint32_t until = m_Clock.now() + uint32_t(5 * count + m.m_FetchPause);
        while (int32_t(until - m_Clock.now()) > 0) {
            m_Clock.sleep(10);
            progress.Pump();
            if (progress.Cancelled()) {
                progress.ClearCancelled();
                // The break leaves only this wait. The cleared flag is what turns off the
                // remaining passes and then ends the crawl's own loop.
                ix.m_BatchRunning = 0;
                break;
            }
        }
    }
    if (progress.Cancelled() && !single) {
        // A Stop that ended a transfer ends the crawl as one pressed during a pause does.
        progress.ClearCancelled();
        ix.m_BatchRunning = 0;
    }
    if (ix.m_BatchRunning && allRan && answered && !failed && found == 0)
        m.m_NoSearchWords.AddOrCountNoCase(word);
    // One answer is enough to show that the web can be reached, so a failure is passed on only
    // when no pass answered. If several failed, the last reason is kept.
    if (failed && !answered)
        m_HeadFailure = failure;
}

bool DictCrawler::StopIfOffline()
{
    if (!IsOfflineFailure(m_HeadFailure))
        return false;
    // Every other word would fail the same way: the crawl stops on this word,
    // so that the next one starts from it.
    ix.m_BatchRunning = 0;
    // The crawl moves its position on before it works on a word: while word 41 is looked up the
    // position is already 42, and this puts it back to 41.
    if (m.m_IndexPosition > 0)
        --m.m_IndexPosition;
    // Tells the end of runIndexCrawl to report the failure. No further head word is looked up
    // after this, so m_HeadFailure still holds the reason there.
    m_StoppedOffline = true;
    return true;
}

// ---- crawls ---------------------------------------------------------------------------

bool DictCrawler::SaveCrawledDictionary(QString& status)
{
    // Every refusal below leaves its reason in status and shows no box, since nobody may be there
    // to answer one. Without a dictionary status stays untouched.
    if (!m.m_Dictionary)
        return false;
    if (m.m_ClosedEmpty) {
        status = QStringLiteral("Dictionary not saved: the editor was closed");
        return false;
    }
    const QString name = m.m_FileName.trimmed();
    if (name.isEmpty()) {
        status = QStringLiteral("Dictionary not saved: it has no file name");
        return false;
    }
    // The name must be one plain file name; anything else is refused here, before a target path is
    // made from it.
    if (!tw::paths::isSafeComponent(m.m_FileName)) {
        status = QStringLiteral("Dictionary not saved: the file name must be a single name: ") + name;
        return false;
    }
    // A crawl runs unattended: it writes the dictionary's own file, and leaves
    // any other file for the writer's Save to ask about.
    QString refusal;
    const QString path = m.SaveTarget(false, &refusal);
    if (path.isEmpty()) {
        status = refusal;
        return false;
    }
    // The bookkeeping below follows only a successful write. After a failed one m_Modified keeps
    // its value, so the dictionary still counts as changed.
    if (!m.m_Dictionary->Save(path)) {
        status = QStringLiteral("Dictionary not saved: could not write ") + path;
        return false;
    }
    m.FileWritten(path);
    m.SetOwnFile(path);
    m.m_Modified = 0;
    status = DictionaryEditorModel::SavedStatusText(path);
    return true;
}

bool DictCrawler::checkStop(FetchProgress& progress)
{
    // Pumping first lets a waiting click on Stop arrive before the flag is read. The result is
    // also true when something else has cleared the batch flag, such as a Stop taken up inside
    // LookupHeadWord, so callers need only this one test.
    progress.Pump();
    if (progress.Cancelled()) {
        progress.ClearCancelled();
        ix.m_BatchRunning = 0;
    }
    return !ix.m_BatchRunning;
}

void DictCrawler::periodicSave()
{
    // Saves at every hundredth index position. A save that fails is only noted in the status line
    // and doesn't end the crawl.
    if (m.m_IndexPosition % 100 != 0)
        return;
    QString status;
    SaveCrawledDictionary(status);
    m.m_Status = status;
}

void DictCrawler::LookupSingleEntry()
{
    // A transfer can be under way without the batch flag, so both are tested here as well.
    if (m.m_LexiconMode || !m.m_Dictionary || ix.m_BatchRunning || CFetchData::LookupRunning())
        return;
    const std::string word = n8(m.m_SearchText);
    if (word.empty() || !tw::wordsCanBeStored(m.m_ParentWindow, m.m_SearchText))
        return;
    // With a thesaurus to read first, a missing web source is a question rather than a refusal.
    if (!webSourcesReady({1, 2, 3, 4, 5, 6, 7}, thesaurusFirst()))
        return;
    std::unique_ptr<FetchProgress> progress = ix.OpenProgress();
    progress->SetCaption(QStringLiteral("Synonym Crawler"));
    progress->SetTitle(QStringLiteral("Single Entry Lookup"));
    progress->SetMessage(QStringLiteral("Fetching Synonyms by all means (including web)"));
    DictionaryEditorModel::UndoStep step(m, QStringLiteral("Lookup single entry"));
    // LookupHeadWord returns at once without this flag, and while it is set the other commands are
    // turned away.
    ix.m_BatchRunning = 1;
    LookupHeadWord(QString(), word, *progress, 0, 0, 1);
    ix.m_BatchRunning = 0;
    progress.reset();   // the progress window goes before the failure is told
    // Shows the entries as they stand after all passes, and before any failure message takes the
    // screen.
    m.ShowEntries(word, 0);
    if (!m_HeadFailure.empty())
        TellLookupFailed(m_HeadFailure);
}

void DictCrawler::LookupWithIndex() { runIndexCrawl(Crawl::WithIndex); }
void DictCrawler::LookupSynonymsOfSynonyms() { runIndexCrawl(Crawl::SynonymsOfSynonyms); }
void DictCrawler::ReverseIndexLookup() { runIndexCrawl(Crawl::Reverse); }

void DictCrawler::runIndexCrawl(Crawl crawl)
{
    // The three index crawls share this method: the checks, the question and the start are common,
    // and the loop branches by crawl for each word. Position, batch flag and word lists live in
    // the model and the indexer, so a stopped crawl can be taken up again at the same place.
    if (!m.m_Dictionary || ix.m_BatchRunning || CFetchData::LookupRunning())
        return;
    if (crawl != Crawl::WithIndex && m.m_LexiconMode)
        return;
    // The reverse branch calls the lexicon for every word without testing the pointer, so this
    // check has to stay in front of it.
    if (crawl == Crawl::Reverse && !m.m_Lexicon)
        return;
    CWordList& index = m.m_WordIndex;
    if (index.IsEmpty()) {
        tw::ui::messageBox(m.m_ParentWindow, QStringLiteral("Index is empty"));
        return;
    }
    // In lexicon mode the same command collects parts of speech instead of synonyms. That crawl
    // makes its own checks and sets the batch flag itself, so it has to be called before the flag
    // is set here.
    if (crawl == Crawl::WithIndex && m.m_LexiconMode) {
        CrawlPartsOfSpeech();
        return;
    }
    if (!webSourcesReady({1, 2, 3, 4, 5, 6, 7}, thesaurusFirst()))
        return;
    ix.LoadWordLists();
    // Answering No goes on from the stored position. After a finished crawl that position is the
    // size of the index, so No then leads straight to the closing save.
    if (m.m_IndexPosition != 0) {
        const QString question = crawl == Crawl::WithIndex
                                     ? QStringLiteral("The Index is currently not at zero.\r\nRewind to the beginning?")
                                     : QStringLiteral("The Index is currently not at zero.\r\nStart from the beginning?");
        if (tw::ui::messageBox(m.m_ParentWindow, question, QString(), tw::ui::MB_YESNO) == tw::ui::IDYES)
            m.m_IndexPosition = 0;
    }
    std::unique_ptr<FetchProgress> progress = ix.OpenProgress();
    FetchProgress& pr = *progress;
    pr.SetCaption(QStringLiteral("Synonym Crawler"));
    switch (crawl) {
    case Crawl::WithIndex:
        pr.SetTitle(QStringLiteral("Normal lookup using Index"));
        pr.SetMessage(QStringLiteral(
            "It goes through all Index words from the most used to the least used. If the entry in Index doesn't "
            "exist in the current dictionary, it will be created, then filled with synonyms. First the process will "
            "use 100K General Thesaurus and if there is no match, it will try to go on the Web and search for words "
            "there."));
        break;
    case Crawl::SynonymsOfSynonyms:
        pr.SetTitle(QStringLiteral("Lookup Synonyms of Synonyms using Index"));
        pr.SetMessage(QStringLiteral(
            "Creating Self-Reflected entries. It goes through the Index, taking or creating the synonyms, then using "
            "those very synonyms to create new dictionary entries - and then fetching synonyms for them using 100K "
            "General Thesaurus or Web. No kidding!\r\n\r\nThis process will be very slow, potentially going through "
            "millions of entries. If you also use Recursive Index option - it may never end untill it fetches all "
            "words in English language - in a year or so."));
        break;
    case Crawl::Reverse:
        pr.SetTitle(QStringLiteral("Reverse Lookup"));
        pr.SetMessage(QStringLiteral(
            "Creating Reverse dictionary. It crawls through the Index, getting synonyms from Thesaurus or Web, then "
            "reversing the entry - the synonyms will became the head-words and the headwords will be the entry. "
            "This requires a little leap of faith, believing that the synonyms could be reversed without creating "
            "false entries.\r\nFor example you may take any dictionary, load a book as the 'Index' then let it find "
            "the reverse entries and then use Remove (via Index) function on the same Index. What will remain would "
            "be a thesaurus with modern words as headwords and the book vocabulary as its synonyms."));
        break;
    }
    // Cancel leaves before the batch flag and the undo step. A rewind chosen above stays in force.
    if (!pr.AskToStart(QStringLiteral("[Click Start or Cancel]")))
        return;

    // The whole crawl is one step, its periodic saves within it.
    DictionaryEditorModel::UndoStep step(m, crawl == Crawl::WithIndex           ? QStringLiteral("Lookup with Index")
                                            : crawl == Crawl::SynonymsOfSynonyms ? QStringLiteral("Lookup Synonyms of Synonyms")
                                                                                 : QStringLiteral("Reverse Index Lookup"));
    // No guard resets this flag. Each way out of the loop has to set it to 0 first, as checkStop,
    // StopIfOffline and the end of the index do; a new exit must do the same, or all later
    // commands would be refused.
    ix.m_BatchRunning = 1;
    const int startSize = index.GetSize();
    int size = startSize;
    pr.SetRange(0, size);
    CWordStore& store = m.m_Dictionary->wordStore;
    // Gives an empty word past the end instead of reading outside the list; the skipping loop
    // below relies on that for its stop.
    auto wordAt = [&index](int pos) { return pos >= 0 && pos < index.GetSize() ? index.GetWord(pos) : std::string(); };

    while (ix.m_BatchRunning) {
        // The size is read again for every word, so words added to the index during the crawl are
        // crawled as well.
        if (index.GetSize() != size) {
            size = index.GetSize();
            pr.SetRange(0, size);
        }
        // The regular end: the dictionary and the word lists are saved and the method returns,
        // past the "Stopped" status below. If both saves fail, the status names the dictionary's
        // reason.
        if (m.m_IndexPosition > size - 1) {
            ix.m_BatchRunning = 0;
            QString status;
            const bool saved = SaveCrawledDictionary(status);
            QString listError;
            const bool listsSaved = ix.SaveWordLists(&listError);
            m.m_Status = saved && listsSaved ? QStringLiteral("Done all !!!")
                                             : QStringLiteral("Done all - ") + (saved ? listError : status);
            return;
        }
        std::string word = wordAt(m.m_IndexPosition);
        // Moved on before the work, so a crawl stopped during this word resumes with the next one.
        ++m.m_IndexPosition;
        pr.SetPos(m.m_IndexPosition);
        pr.Pump();

        if (crawl == Crawl::WithIndex) {
            word = lang::Trim(word);
            if (word.empty())
                continue;
            m.m_SearchText = w8(word);
            // The force switch makes this false, so every word is looked up again. The store is
            // asked in lower case, the form LookupHeadWord files words under.
            bool has = !m.m_ForceSearch && store.ContainsWord(tw::cp::lower8(word));
            if (has && (!m.m_ForceSearchNonMulti || store.HasRepeatedKind(tw::cp::lower8(word)))) {
                // Runs through neighbouring words that the store already has, without a look-up or
                // a periodic save. The next word that is missing, or an empty one, ends it; a Stop
                // pressed meanwhile is taken up by checkStop after the loop.
                while (has) {
                    pr.SetPos(m.m_IndexPosition);
                    pr.Pump();
                    const std::string previous = word;
                    word = lang::Trim(wordAt(m.m_IndexPosition));
                    ++m.m_IndexPosition;
                    m.m_SearchText = w8(word);
                    pr.ShowCount(m.m_IndexPosition, size);
                    pr.AddCloudText(w8(previous), 0xF7F7F7);
                    pr.AddCloudText(QStringLiteral("Skipping"), 0xA4EBFF);
                    has = !word.empty() && store.ContainsWord(tw::cp::lower8(word));
                }
                // True only when the run went past the last word. With size 10 and the words at 8
                // and 9 known, the position reaches 11, is put back to 10, and the top of the loop
                // then closes the crawl. An unknown last word leaves the position at 10 and is
                // still looked up.
                if (m.m_IndexPosition > size) {
                    m.m_IndexPosition = size;
                    continue;
                }
            }
            m.m_ListLines.clear();
            if (checkStop(pr))
                break;
            // Tested on the word as the index spells it, because LookupHeadWord changes it to
            // lower case.
            if (!(m.m_LookupSkipCapitals && startsCapital(word)))
                LookupHeadWord(QString(), word, pr, 0, 0, 0);
            if (StopIfOffline())
                break;
            periodicSave();
            continue;
        }

        const std::string head = tw::cp::lower8(word);
        if (crawl == Crawl::Reverse) {
            m.m_SearchText = w8(head);
            const int group = m.m_Lexicon->GetWordGroup(head);
            // Three cases: a missing word is looked up with its results reversed, a known one is
            // passed over, and under the force switch a known one has its own entries reversed
            // without asking the web.
            if (!store.ContainsWord(head)) {
                LookupHeadWord(QString(), head, pr, 0, 1, 0);
                if (StopIfOffline())
                    break;
                // The result can be ignored: the loop condition reads the same flag.
                checkStop(pr);
            } else if (!m.m_ForceSearch) {
                pr.ShowCount(m.m_IndexPosition, size);
                pr.AddCloudText(QStringLiteral("SKIP"), 0xADFFA4);
                pr.AddCloudText(w8(head), 0xFFD1C2);
                checkStop(pr);
            } else {
                // A copy of the entries: the merges add entries to the same store.
                const std::vector<DictionaryEntry*> live = m.EntriesOf(head);
                std::vector<std::pair<std::string, int>> entries;
                for (const DictionaryEntry* e : live)
                    entries.emplace_back(e->GetText(), e->tags[0]);
                for (const auto& [text, kind] : entries) {
                    if (group == 0 || group == kind)
                        m.MergeIntoEntry(head, text, kind, 1);
                    pr.ShowCount(m.m_IndexPosition, size);
                    pr.AddCloudText(QStringLiteral("REV"), 0xC2FFF9);
                    pr.AddCloudText(w8(head), 0xFFD1C2);
                    if (checkStop(pr))
                        break;
                }
            }
            continue;
        }

        // Synonyms of synonyms.
        if (!store.ContainsWord(head) || (m.m_ForceSearchNonMulti && !store.HasRepeatedKind(head))) {
            m.m_SearchText = w8(head);
            if (!(m.m_LookupSkipCapitals && startsCapital(word)))
                LookupHeadWord(QString(), head, pr, 0, 0, 0);
            if (StopIfOffline())
                break;
        }
        // Read after the look-up above, so that new synonyms are included, and copied because the
        // look-ups of those synonyms change the same store.
        std::vector<std::pair<std::string, int>> entries;
        for (const DictionaryEntry* e : m.EntriesOf(head))
            entries.emplace_back(e->GetText(), e->tags[0]);
        for (const auto& entry : entries) {
            CWordList synonyms;
            synonyms.AddOrCountCommaSeparatedNoCase(entry.first);
            const int n = synonyms.GetSize();
            for (int j = 0; j < n && ix.m_BatchRunning; ++j) {
                const int toGo = n - j - 1;
                pr.SetPos(m.m_IndexPosition);
                pr.Pump();
                // Has to be read before the next line changes the synonym to lower case.
                const bool capital = m.m_LookupSkipCapitals && startsCapital(synonyms.GetWord(j));
                const std::string syn = lang::Trim(tw::cp::lower8(synonyms.GetWord(j)));
                m.m_ListLines.clear();
                m.m_SearchText = w8(syn);
                // A synonym of several words doesn't become a head word.
                if (syn.find(' ') != std::string::npos || capital)
                    continue;
                // Either force setting can make a known synonym count as missing, so that it is
                // looked up again.
                const bool exists = store.ContainsWord(syn) && !m.m_ForceSearch &&
                                    (!m.m_ForceSearchNonMulti || store.HasRepeatedKind(syn));
                pr.ShowCount(m.m_IndexPosition, size);
                if (exists) {
                    pr.AddCloudText(w8(head), 0xFFD1C2);
                    pr.AddCloudText(w8(syn), 0xF7F7F7);
                    pr.AddCloudText(QStringLiteral("Exist"), 0xC2FFF9);
                    if (checkStop(pr))
                        break;
                } else {
                    pr.AddCloudNumber(toGo, 0xC2D6FF);
                    pr.AddCloudText(w8(head), 0xFFD1C2);
                    pr.AddCloudText(w8(syn), 0xF7F7F7);
                    // Tested once more right before the look-up, so that a Stop doesn't have to
                    // wait for another word's requests.
                    if (checkStop(pr))
                        break;
                    // The head word goes along as the label and toGo as the number shown: with 12
                    // synonyms the first one shows 11.
                    LookupHeadWord(w8(head), syn, pr, toGo, 0, 0);
                    if (StopIfOffline())
                        break;
                    periodicSave();
                }
                if (checkStop(pr))
                    break;
            }
            if (!ix.m_BatchRunning || checkStop(pr))
                break;
        }
        if (ix.m_BatchRunning)
            periodicSave();
    }
    // Reached only when the crawl was stopped. The dictionary isn't saved here; what was merged
    // since the last save stays in the editor.
    m.m_Status = QStringLiteral("%1/%2  %3 - Stopped")
                     .arg(m.m_IndexPosition)
                     .arg(crawl == Crawl::WithIndex ? startSize : index.GetSize())
                     .arg(m.m_SearchText);
    if (m_StoppedOffline) {
        // Taken back at once, so that a later crawl ended by Stop isn't reported as an offline
        // failure.
        m_StoppedOffline = false;
        progress.reset();   // the progress window goes before the failure is told
        TellLookupFailed(m_HeadFailure);
    }
    QString listError;
    if (!ix.SaveWordLists(&listError)) {
        m.m_Status += QStringLiteral(" - ") + listError;
        tw::ui::messageBox(m.m_ParentWindow,
                           QStringLiteral("The crawl's word lists could not be saved:\n%1\n\nThey are kept while the "
                                          "editor is open and saved again at the end of the next crawl.")
                               .arg(listError),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
    }
}

// ---- the part-of-speech crawl -----------------------------------------------------------

void DictCrawler::FetchWordTags(const std::string& given, FetchProgress& progress, uint8_t tags[5], int newEntries)
{
    // Asks up to four sources in turn and takes the kinds from the first that returns words. If
    // none does, tags is left as the caller set it, so the caller must zero it beforehand.
    const std::string word = lang::Trim(given);
    if (word.size() < 3 || word.find_first_of(" \"'/!,?><*():_0123456789") != std::string::npos ||
        word.find("--") != std::string::npos)
        return;
    progress.ShowCount(m.m_IndexPosition, m.m_WordIndex.GetSize());
    progress.AddCloudText(QStringLiteral("New"), 0xFFD9D0);
    progress.AddCloudNumber(newEntries, 0xFFC2D0);
    progress.AddCloudText(w8(word), 0xF7F7F7);
    if (!ix.m_BatchRunning)
        return;
    struct TagPass {
        int on;
        uint32_t colour;
    };
    const TagPass passes[4] = {{m.m_LookupP4, 0xC9C2FF}, {m.m_LookupP3, 0xFFC2F6}, {m.m_LookupP1, 0xFFC8C2},
                               {m.m_LookupP5, 0xC2E4FF}};
    // Goes by the same index as passes above. These are the modes of passes 5, 4, 2 and 6, the
    // same four that CrawlPartsOfSpeech checks before it starts.
    static constexpr int kTagPassModes[4] = {4, 3, 1, 6};
    for (int p = 0; p < 4 && ix.m_BatchRunning && passes[p].on; ++p) {
        if (!ModeServed(kTagPassModes[p]))
            continue;   // no source: nothing asked, no pause
        std::unique_ptr<CFetchData> f = [&] {
            // The window pointer is needed only while the fetcher is made, since makeFetcher is
            // what ties Stop to it. The old value is back before the request starts.
            const QScopedValueRollback<FetchProgress*> shown(m_Progress, &progress);
            return makeFetcher();
        }();
        int ran = 0;
        switch (p) {
        case 0: f->m_Lexicon = m.m_Lexicon; ran = f->FetchMode4(word, 20); break;
        case 1: ran = f->FetchMode3(word, m.m_LookupMaxFetch, 0, 3); break;
        case 2: ran = f->FetchMode1(word, 25); break;
        case 3: ran = f->FetchMode6(word); break;
        }
        if (ran && f->m_Outcome == CFetchData::Outcome::NotAsked)
            continue;
        const bool answered = ran && f->m_Outcome == CFetchData::Outcome::Answered;
        int counted = 0;
        // The first two sources are judged by lists 0 to 3, the other two by list 4 as well.
        if (answered)
            for (int i = 0; i < (p < 2 ? 4 : 5); ++i)
                counted += f->m_Lists[i].GetSize();
        if (counted > 0) {
            progress.AddCloudText(QStringLiteral("Y"), passes[p].colour);
            // At most five kinds fit the entry's tags; further ones are dropped. The return means
            // that a hit isn't followed by a pause.
            for (size_t i = 0; i < f->m_Kinds.size() && i < 5; ++i)
                tags[i] = uint8_t(f->m_Kinds[i]);
            return;
        }
        if (answered)
            progress.AddCloudText(QString(), passes[p].colour);
        else if (ran)
            progress.AddCloudText(QStringLiteral("failed"), passes[p].colour);
        // A source that found words has already returned, so counted is 0 here and the wait is
        // just the set pause.
        const uint32_t until = m_Clock.now() + uint32_t(5 * counted + m.m_FetchPause);
        while (int32_t(until - m_Clock.now()) > 0) {
            m_Clock.sleep(10);
            progress.Pump();
            if (progress.Cancelled()) {
                progress.ClearCancelled();
                ix.m_BatchRunning = 0;
                break;
            }
        }
    }
}

void DictCrawler::CrawlPartsOfSpeech()
{
    if (!m.m_Dictionary)
        return;
    CWordList& index = m.m_WordIndex;
    if (index.IsEmpty()) {
        tw::ui::messageBox(m.m_ParentWindow, QStringLiteral("Index is empty"));
        return;
    }
    if (!m.m_LexiconMode || ix.m_BatchRunning)
        return;
    // Only the sources FetchWordTags can ask are checked. No thesaurus can stand in for them here,
    // so without one the crawl doesn't start.
    if (!webSourcesReady({5, 4, 2, 6}, false))
        return;
    if (m.m_IndexPosition != 0 &&
        tw::ui::messageBox(m.m_ParentWindow, QStringLiteral("The Index is currently not at zero.\r\nStart from the beginning?"),
                           QString(), tw::ui::MB_YESNO) == tw::ui::IDYES)
        m.m_IndexPosition = 0;
    DictionaryEditorModel::UndoStep step(m, QStringLiteral("Lookup with Index"));
    ix.m_BatchRunning = 1;
    std::unique_ptr<FetchProgress> progress = ix.OpenProgress();
    FetchProgress& pr = *progress;
    pr.SetCaption(QStringLiteral("POS Crawler"));
    pr.SetTitle(QStringLiteral("Fetching words"));
    pr.SetMessage(QStringLiteral("Using Index to fetch Missing Entries in Lexicon."));
    const int size = index.GetSize();
    pr.SetRange(0, size);
    CWordStore& store = m.m_Dictionary->wordStore;
    int newEntries = 0;
    while (ix.m_BatchRunning) {
        if (m.m_IndexPosition > size - 1)
            break;
        const int pos = m.m_IndexPosition;
        ++m.m_IndexPosition;
        m.m_SearchText = w8(pos < index.GetSize() ? index.GetWord(pos) : std::string()).trimmed();
        pr.SetPos(m.m_IndexPosition);
        pr.Pump();
        const std::string word = n8(m.m_SearchText);
        // A word the lexicon already has costs no request unless the force switch is on.
        if (!word.empty() && store.ContainsWord(word)) {
            pr.ShowCount(m.m_IndexPosition, size);
            pr.AddCloudText(QStringLiteral("Found new %1").arg(newEntries), 0xFFE2C2);
            pr.AddCloudText(w8(word), 0xF7F7F7);
            if (checkStop(pr))
                break;
            if (!m.m_ForceSearch)
                continue;
        }
        uint8_t tags[5] = {0, 0, 0, 0, 0};
        FetchWordTags(word, pr, tags, newEntries);
        // Counts the kinds that were found; none means the word leaves no entry behind.
        const int tagCount = int(std::count_if(tags, tags + 5, [](uint8_t t) { return t != 0; }));
        if (tagCount == 0)
            continue;
        ++newEntries;
        DictionaryEntry* entry = store.FindEntry(word);
        if (!entry) {
            // The new entry gets an empty text, as only its tags matter here. A hash of 0 is taken
            // as not added, and the word is then left without an entry.
            const uint32_t hash = store.AddEntry(word, std::string(), int32_t(word.size()), 1, tags[0]);
            entry = hash ? store.FindEntryByHash(word, hash) : nullptr;
        } else if (int(entry->flags) >= tagCount) {
            // An entry in this mode keeps its number of tags in flags. It is replaced only by a
            // richer result: with 2 stored, 2 found tags change nothing, while 3 do.
            continue;
        }
        if (entry) {
            // The count and the five tags are written together, since the comparison above relies
            // on the count at the next crawl. Unused tags are overwritten with zero.
            entry->flags = uint32_t(tagCount);
            std::copy(tags, tags + 5, entry->tags);
            m.m_Modified = 1;
        }
    }
    // Both the end of the index and a Stop come here. Nothing is saved; the entries stay in the
    // editor, marked as modified.
    m.m_Status = QStringLiteral("Found %1 new entries").arg(newEntries);
    ix.m_BatchRunning = 0;
}

} // namespace dicted
