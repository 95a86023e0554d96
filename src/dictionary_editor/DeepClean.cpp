// Shrinking the edited thesaurus: keeping only the index's words in every
// entry, and the deep clean that leaves each word in one kind group of its
// head word (for the shown word, for the index's words, for the whole store).
#include <string>
#include <unordered_set>

#include <QtGlobal>

#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/WordIndex.h"
#include "language/PosLexicon.h"
#include "platform/CodePage.h"
#include "platform/UiHooks.h"
#include "thesaurus/FetchProgress.h"

namespace dicted {

namespace {

// Both slots are included, so loops run with <=. The progress ranges of 2 to 16 end one past the
// last slot. GetBucket() may return null for a slot, which each loop tests.
constexpr int kFirstSlot = 2;
constexpr int kLastSlot = 15;

// The store holds one-byte Windows-1252 text while the window uses QString; words pass through
// these two at the border.
std::string n8(const QString& s) { return tw::cp::toCp1252(s); }
QString w8(const std::string& s) { return tw::cp::fromCp1252(s); }

QString removedWordsEntries(int words, int entries)
{
    return QStringLiteral("Removed %1 words and %2 entries").arg(words).arg(entries);
}

// Reads and clears the window's stop flag.
bool takeStop(FetchProgress& progress)
{
    // The flag is cleared along with the reading so that one press of the button counts once and
    // does not also stop the next phase.
    const bool stop = progress.Cancelled();
    progress.ClearCancelled();
    return stop;
}

// Needed after DeepCleanViaIndex(), which cleans its words with compact off and leaves the emptied
// entries to this single sweep at the end.
int removeEmptyEntriesEverywhere(CWordStore& store)
{
    int removed = 0;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        if (CWordBucket* bucket = store.GetBucket(slot))
            removed += bucket->RemoveEmptyEntries();
    return removed;
}

void clearDeepCleanMarks(CWordStore& store)
{
    // DeepCleanAll() runs this before its word passes and again at its end, so marks of one run
    // neither influence the next nor stay behind in the entries.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        if (CWordBucket* bucket = store.GetBucket(slot))
            for (int i = 0; i < bucket->GetSize(); ++i)
                bucket->GetAt(i)->tags[4] = 0;
}

} // namespace

// Rebuilds each entry's text from those of its words that are in the index, compared in lower
// case, and removes an entry left with none. A stop keeps what was done so far; the undo step
// covers the whole run.
void WordIndexer::RemoveSynonymsNotInIndex()
{
    if (!m.m_Dictionary || m.m_LexiconMode)
        return;
    if (m.m_WordIndex.IsEmpty()) {
        tw::ui::messageBox(m.m_ParentWindow, QStringLiteral("Index is empty"));
        return;
    }
    // Pump() handles window events during the work, so the command could be called again from
    // inside itself; this flag turns the second call away. Each way out after this point has to
    // reset it, the cancelled start included, or the command stays blocked.
    if (m_BatchRunning)
        return;
    m_BatchRunning = 1;

    std::unique_ptr<FetchProgress> progress = OpenProgress();
    progress->SetCaption(QStringLiteral("Special process"));
    progress->SetTitle(QStringLiteral("Reducing vocabulary"));
    progress->SetMessage(QStringLiteral(
        "This will go through all the words in the dictionary and remove all synonyms that are not in the Index. "
        "That means the result dictionary will have only synonyms with the same vocabulary as the Index (could be "
        "a book, then the dictionary will only have the book vocabulary)"));
    if (!progress->AskToStart(QStringLiteral("[Click Start or Cancel]"))) {
        m_BatchRunning = 0;
        return;
    }
    // Opened only after Start was clicked, so a cancelled run leaves no undo step.
    DictionaryEditorModel::UndoStep step(m, QStringLiteral("Remove all synonyms that are NOT in Index"));

    // The index's words without regard to case: a hash set, as a book's
    // index of a quarter of a million words would take seconds to sort in.
    ProgressPacer pacer(m_PumpInterval);
    std::unordered_set<std::string> keep;
    keep.reserve(size_t(m.m_WordIndex.GetSize()));
    for (const std::string& word : m.m_WordIndex.Words()) {
        // Words go in with the same lower8() that is used for the lookup below; without it "Paris"
        // in the index would not keep "paris" in an entry.
        keep.insert(tw::cp::lower8(word));
        if (keep.size() % 4096 == 0 && pacer.Due())
            progress->Pump();
    }

    progress->SetRange(2, 16);
    int wordsRemoved = 0;
    int entriesRemoved = 0;
    bool stopped = false;
    CWordStore& store = m.m_Dictionary->wordStore;
    for (int slot = kFirstSlot; slot <= kLastSlot && !stopped; ++slot) {
        progress->SetPos(slot);
        progress->Pump();
        // A stop seen between two slots ends the work here with the finished slots kept.
        if (progress->Cancelled())
            break;
        CWordBucket* bucket = store.GetBucket(slot);
        if (!bucket)
            continue;
        // The index moves on only when the entry stays. After TakeAt(i) the next entry stands at
        // i, so stepping on would skip it.
        for (int i = 0; i < bucket->GetSize();) {
            DictionaryEntry* entry = bucket->GetAt(i);
            CWordList words;
            words.AddOrCountCommaSeparatedNoCase(entry->GetText());
            // The stop is taken before the current entry is changed, so each entry is either
            // untouched or completely reduced.
            if (pacer.Due()) {
                progress->ShowCount(i, bucket->GetSize());
                progress->AddCloudText(QStringLiteral("Removed"), 0xFFD9D0);
                progress->AddCloudNumber(wordsRemoved, 0xFFA4E0);
                progress->AddCloudText(QStringLiteral("words"), 0xFFA4E0);
                progress->AddCloudNumber(entriesRemoved, 0xA4BAFF);
                progress->AddCloudText(QStringLiteral("entries"), 0xA4BAFF);
                progress->Pump();
                if (takeStop(*progress)) {
                    stopped = true;
                    break;
                }
            }
            CWordList kept;
            for (const std::string& word : words.Words())
                if (keep.count(tw::cp::lower8(word)))
                    kept.AddOrCount(word);
            // With "big, large, huge" and only "big" in the index, three words less one kept adds
            // 2.
            wordsRemoved += words.GetSize() - kept.GetSize();
            // An entry that had no words to begin with is removed as well and counts as an entry,
            // though not as a word.
            if (kept.IsEmpty()) {
                bucket->TakeAt(i);
                ++entriesRemoved;
                continue;
            }
            entry->SetText(kept.JoinComma());
            ++i;
        }
    }
    // Also reached after a stop, since entries may have changed by then; a run that removed
    // nothing does not mark the dictionary as modified.
    if (wordsRemoved || entriesRemoved)
        m.m_Modified = 1;
    // The search is repeated because the shown entries may have been changed or removed. The
    // status is set after it so that the summary is written last.
    m.OnSearch();
    m.m_Status = QStringLiteral("Removed %1 entries and %2 words").arg(entriesRemoved).arg(wordsRemoved);
    m_BatchRunning = 0;
}

// Cleans one head word and returns how many words were removed, 0 for an empty or unknown one. The
// lexicon's first tag for the word chooses the kind handed to the store; without a kind the
// general clean is used.
int WordIndexer::DeepCleanHeadWord(const std::string& given, bool compact)
{
    const std::string word = tw::cp::lower8(given);
    CWordStore& store = m.m_Dictionary->wordStore;
    // Returning before m_Modified is set matters for DeepCleanViaIndex(), where many index words
    // may have no entry in the dictionary.
    if (word.empty() || !store.ContainsWord(word))
        return 0;
    m.m_Modified = 1;
    int tag = 0;
    if (m.m_Lexicon) {
        // GetTopTags() also delivers the second and third tag, but only the first decides the
        // kind.
        int second = 0, third = 0;
        tag = m.m_Lexicon->GetTopTags(word, second, third);
    }
    const int kind = GetWordGroupOfTag(tag);
    if (kind == 0)
        return store.DeepCleanWord(word, compact);
    return store.DeepCleanWordByKind(word, kind, compact, true, false);
}

void WordIndexer::DeepCleanThisEntry()
{
    if (!m.m_Dictionary || m.m_LexiconMode)
        return;
    // It takes words out of the writer's entries: asked first, No by default.
    const QString head = m.m_SearchText.trimmed();
    // The question is asked only when the store holds the word. Otherwise the code runs on,
    // DeepCleanHeadWord() returns 0 and the status reports that nothing was removed.
    if (m.m_Dictionary->wordStore.ContainsWord(tw::cp::lower8(n8(head)))
        && tw::ui::messageBox(m.m_ParentWindow,
                              QStringLiteral("Deep Clean takes out of the entries of '%1' every word they hold more "
                                             "than once, also across word classes.\r\n\r\n"
                                             "Go on?")
                                  .arg(head),
                              QString(), tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
        return;
    DictionaryEditorModel::UndoStep step(m, QStringLiteral("Deep Clean this entry"));
    // The removed entries are found by counting the store before and after, as DeepCleanHeadWord()
    // returns only words.
    const int before = entryCount();
    const int words = DeepCleanHeadWord(n8(head), true);
    m.OnSearch();
    m.m_Status = removedWordsEntries(words, before - entryCount());
}

void WordIndexer::DeepCleanViaIndex()
{
    if (!m.m_Dictionary || m.m_LexiconMode)
        return;
    CWordList& index = m.m_WordIndex;
    if (index.IsEmpty()) {
        tw::ui::messageBox(m.m_ParentWindow, QStringLiteral("Index is empty"));
        return;
    }
    // The position outlives a run, so answering No goes on where an earlier run was stopped.
    if (m.m_IndexPosition != 0 &&
        tw::ui::messageBox(m.m_ParentWindow,
                           QStringLiteral("The Index is currently not at zero.\r\nStart from the beginning?"),
                           QString(), tw::ui::MB_YESNO) == tw::ui::IDYES)
        m.m_IndexPosition = 0;
    const int before = entryCount();
    std::unique_ptr<FetchProgress> progress = OpenProgress();
    progress->SetCaption(QStringLiteral("Deep Cleaner"));
    progress->SetTitle(QStringLiteral("Deep Clean Up using Index"));
    progress->SetMessage(QStringLiteral(
        "It uses the Index to go through the dictionary and clean redundancies. The words that are used multiple "
        "times in each entry will be removed, even across the POS type (for example the same word is in nouns and "
        "verbs)"));
    if (!progress->AskToStart(QStringLiteral("[Click Start or Cancel]")))
        return;
    DictionaryEditorModel::UndoStep step(m, QStringLiteral("Deep Clean (via Index)"));

    CWordStore& store = m.m_Dictionary->wordStore;
    int size = index.GetSize();
    progress->SetRange(0, size);
    int wordsRemoved = 0;
    // The window shows the last word that lost synonyms, at the pacer's rate.
    std::string lastCleaned;
    ProgressPacer pacer(m_PumpInterval);
    for (;;) {
        // Events handled in Pump() may change the index or the position, so size and position are
        // checked afresh in each round before GetWord() is called.
        if (index.GetSize() != size) {
            size = index.GetSize();
            progress->SetRange(0, size);
        }
        if (m.m_IndexPosition >= size || m.m_IndexPosition < 0) {
            progress->SetCloudText(QStringLiteral("Wait... removing empty entries"), 0xFFEFC2);
            break;
        }
        const std::string word = index.GetWord(m.m_IndexPosition);
        // Advanced before the word is cleaned, so a run resumed after a stop begins with the next
        // word.
        ++m.m_IndexPosition;
        m.m_SearchText = w8(word);
        const int removed = DeepCleanHeadWord(word, false);
        wordsRemoved += removed;
        if (removed)
            lastCleaned = word;
        if (!pacer.Due())
            continue;
        progress->SetPos(m.m_IndexPosition);
        // The count and word are drawn only when a word has lost synonyms since the last refresh;
        // the bar moves in either case.
        if (!lastCleaned.empty()) {
            progress->ShowCount(m.m_IndexPosition, size);
            progress->AddCloudText(QStringLiteral("Removed"), 0xFFD9D0);
            progress->AddCloudNumber(wordsRemoved, 0xFFC3C2);
            progress->AddCloudText(w8(lastCleaned), 0xF7F7F7);
            lastCleaned.clear();
        }
        progress->Pump();
        // A stop ends only the loop over the words. The sweep for empty entries still follows,
        // because the words cleaned so far may have left some.
        if (takeStop(*progress)) {
            progress->SetCloudText(QStringLiteral("Wait"), 0xFFD9D0);
            progress->AddCloudText(QStringLiteral("Removing Empty entries"), 0xFFC3C2);
            break;
        }
    }
    removeEmptyEntriesEverywhere(store);
    m.OnSearch();
    m.m_CleanUpAdvised = 0;
    m.m_Status = removedWordsEntries(wordsRemoved, before - entryCount());
}

// Merges entries first, then goes slot by slot through the synonyms and the head words. A stop
// during those later passes keeps the work done, and the closing steps still run so that marks,
// search and status are in order.
void WordIndexer::DeepCleanAll()
{
    if (!m.m_Dictionary || m.m_LexiconMode)
        return;
    const int before = entryCount();
    std::unique_ptr<FetchProgress> progress = OpenProgress();
    progress->SetCaption(QStringLiteral("Deep Cleaner"));
    progress->SetTitle(QStringLiteral("Deep Clean Up"));
    progress->SetMessage(QStringLiteral(
        "It goes through all the entries in the current dictionary, looking at the synonym entries. The words that "
        "are used multiple times will be removed, even if they may be across the type (for example the same word "
        "is in both nouns and verbs).\r\nThis will clean only a bit more words than the standar Clean Up, but it "
        "will take significantly longer."));
    if (!progress->AskToStart(QStringLiteral("[Click Start or Cancel]")))
        return;
    DictionaryEditorModel::UndoStep step(m, QStringLiteral("Deep Clean All"));

    CWordStore& store = m.m_Dictionary->wordStore;
    // Pass 1: one entry per head word and kind; cannot be stopped.
    progress->SetRange(2, 16);
    int entriesRemoved = 0;
    // The window is pumped here but the stop flag is not read, so a press during this pass stays
    // set and takes effect at the first check in the passes below.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        progress->ShowCount(slot, 16);
        progress->AddCloudText(QStringLiteral("Pass 1"), 0xFFD5C2);
        progress->AddCloudText(QStringLiteral("Pre-Clean"), 0xFFC3C2);
        progress->AddCloudText(QStringLiteral("Removed"), 0xFFD9D0);
        progress->AddCloudNumber(entriesRemoved, 0xC2F2FF);
        progress->AddCloudText(QStringLiteral("entries"), 0xC2F2FF);
        progress->SetPos(slot);
        progress->Pump();
        if (CWordBucket* bucket = store.GetBucket(slot))
            entriesRemoved += bucket->MergeEntriesByKindSorted();
    }
    // The merged entries must start the next passes with tags[4] at 0, whatever an earlier run
    // left there.
    clearDeepCleanMarks(store);

    progress->SetRange(2, 16);
    int wordsRemoved = 0;
    bool stopped = false;
    // The units below are single words: the window is refreshed and pumped at a
    // steady rate, not after each.
    ProgressPacer pacer(m_PumpInterval);
    // Redraws the counts, handles events and returns whether a stop was asked for, clearing that
    // request. The colours are parameters because passes 2 and 3 use different ones.
    const auto report = [&](int slot, uint32_t removing, uint32_t words, uint32_t entries) {
        progress->ShowCount(slot, 16);
        progress->AddCloudText(QStringLiteral("Removing"), removing);
        progress->AddCloudNumber(wordsRemoved, words);
        progress->AddCloudText(QStringLiteral("words"), words);
        progress->AddCloudNumber(entriesRemoved, entries);
        progress->AddCloudText(QStringLiteral("entries"), entries);
        progress->Pump();
        return takeStop(*progress);
    };
    for (int slot = kFirstSlot; slot <= kLastSlot && !stopped; ++slot) {
        progress->SetPos(slot);
        progress->Pump();
        CWordBucket* bucket = store.GetBucket(slot);
        if (!bucket)
            continue;
        // The size at the start limits the pass, and the second test in the loop covers a bucket
        // that has become shorter while words were cleaned.
        const int size = bucket->GetSize();
        // Pass 2: every synonym cleaned within its own head word, by the entry's kind.
        for (int i = 0; i < size && i < bucket->GetSize() && !stopped; ++i) {
            const DictionaryEntry* entry = bucket->GetAt(i);
            // Kind and words are copied out before cleaning starts, so the inner loop no longer
            // reads the entry while the store changes beneath it.
            const int kind = entry->tags[0];
            CWordList words;
            words.AddOrCountCommaSeparatedNoCase(entry->GetText());
            for (const std::string& w : words.Words()) {
                wordsRemoved += store.DeepCleanWordByKind(lang::Trim(tw::cp::lower8(w)), kind, false, false, true);
                // The pacer is asked first, so the window is drawn and the stop flag read only
                // when a refresh is due, not for each word.
                if (pacer.Due() && report(slot, 0xFFC3C2, 0xFFC2E9, 0xC2D8FF)) {
                    stopped = true;
                    break;
                }
            }
        }
        // Pass 3: each head word cleaned across its kinds.
        for (int i = 0; !stopped && i < bucket->GetSize();) {
            // DeepCleanEntryAt() itself moves i forward. When it leaves i where it was, the pass
            // ends, since repeating the call at the same place could go on forever.
            const int at = i;
            wordsRemoved += bucket->DeepCleanEntryAt(i, false, true);
            if (i == at)
                break;
            if (pacer.Due())
                stopped = report(slot, 0xFFC2E4, 0xDDC2FF, 0xC2F2FF);
        }
        progress->ShowCount(slot, 16);
        progress->AddCloudText(QStringLiteral("Cleaning up"), 0xFFD9D0);
        progress->AddCloudText(QStringLiteral("Wait"), 0xFFE4C2);
        // Runs after a stop too, so the slot in work is not left with the entries that its passes
        // emptied.
        entriesRemoved += bucket->RemoveEmptyEntries();
        progress->Pump();
        if (takeStop(*progress))
            stopped = true;
    }
    progress->SetCloudText(QStringLiteral("Cleaning up"), 0xFFD9D0);
    progress->AddCloudText(QStringLiteral("Wait"), 0xFFE4C2);
    progress->Pump();
    // A stop pressed during the last steps has nothing left to end, so it is dropped here.
    progress->ClearCancelled();
    clearDeepCleanMarks(store);
    m.m_Modified = 1;
    m.OnSearch();
    m.m_CleanUpAdvised = 0;
    // The entries are counted over the whole run, the merging of pass 1 included; entriesRemoved
    // only feeds the progress window.
    m.m_Status = removedWordsEntries(wordsRemoved, before - entryCount());
}

} // namespace dicted
