/*
 * Builds a thesaurus in m_Dictionary from the words of loaded books or from CSV rows, with up to
 * two existing thesauri as the source of synonyms. Book words go to m_WordIndex, or to
 * m_InjectWords as optional extras; Start then empties the dictionary and runs ExpandWords in
 * passes, each collecting pass filling m_NextPassWords for the one after it. The CSV import writes
 * into the same dictionary, DeepCleanUp thins it, and Save writes it out with the list of words
 * not found. Long jobs report through the optional host callbacks and look at m_StopRequested
 * between steps, while DeepCleanUp asks its progress object instead. m_Unsaved is set by whatever
 * changes the dictionary and cleared by Save and ReleaseAll.
 */
#include "thesaurus/ThesaurusSynthesis.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

#include "assistants/Corpus.h"
#include "core/CSVFile.h"
#include "core/UserDiffData.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "thesaurus/DeepDive.h"

namespace {

// The most synonyms one CSV entry keeps. The cap is applied to the row itself and again after the
// row is merged with an entry already stored.
constexpr int kMaxCsvWords = 500;

// Only the space character counts, so this tells a phrase from a single word but does not notice a
// tab.
bool HasBlank(const std::string& s) { return s.find(' ') != std::string::npos; }


// The word group a thesaurus entry's kind byte stands for.
int GroupOfKindByte(int kind)
{
    // Finer kinds fold into the base number of their range: 38 gives 37 and 49 gives 21, while 100
    // to 104 stay as they are. Anything else gives 0.
    if (kind >= 16 && kind <= 18) return 16;
    if (kind >= 29 && kind <= 31) return 29;
    if (kind >= 37 && kind <= 42) return 37;
    if ((kind >= 21 && kind <= 24) || kind == 27 || kind == 28 || kind == 49) return 21;
    if (kind >= 100 && kind <= 104) return kind;
    return 0;
}

// The match is one-sided: group 16 (adjective) also serves a row of kind 29 (adverb), but group 29
// does not serve kind 16. ImportCsvRows relies on this when an adverb's base form is an adjective,
// whose synonyms it then turns into adverbs.
bool GroupMatches(int group, int kind) { return group == kind || (group == 16 && kind == 29); }

std::vector<std::string> SplitNarrow(const std::string& text)
{
    // The list is split as wide text and each piece brought back to the 8-bit code page, the form
    // in which the word stores are searched.
    QStringList parts;
    SplitCommaListW(text, parts);
    std::vector<std::string> out;
    out.reserve(size_t(parts.size()));
    for (const QString& p : parts)
        out.push_back(tw::cp::toCp1252(p));
    return out;
}

void SortBy(CWordList& list, int sortMode)
{
    // Any mode other than 1 and 2 leaves the words in the order they were added.
    if (sortMode == 1 && list.GetSize() >= 2)
        list.SortNoCase();
    else if (sortMode == 2)
        list.SortByLength();
}

void CutTo(CWordList& list, int n)
{
    // Words go from the end, so those added first survive. The order in which a caller fills the
    // list therefore decides what is lost.
    while (list.GetSize() > n)
        list.RemoveAt(list.GetSize() - 1);
}

QString Narrow(const std::string& s) { return tw::cp::fromCp1252(s); }

uint32_t GraphColourOfKind(int kind)
{
    // Kinds 100 to 104 have colours that are used as given; the strong ones are lightened first. A
    // kind not listed is drawn white.
    switch (kind) {
    case 21: return LightenColor(0xE99856);
    case 37: return LightenColor(0x6F56E9);
    case 16: return LightenColor(0x56B5E9);
    case 29: return LightenColor(0xE956BA);
    case 0: return LightenColor(0x56E9DA);
    case 100: return 0xE3FFE2;
    case 101: return 0xEAE2FF;
    case 102: return 0xEBEAEB;
    case 103: return 0xDADADA;
    case 104: return 0xFEFDFC;
    default: return 0xFFFFFF;
    }
}

void ClearMarks(CWordStore& store)
{
    // The same buckets, 2 to 15, that DeepCleanUp walks. It calls this before its work and again
    // after it, even when stopped, so no mark outlives a run.
    for (int s = 2; s < 16; ++s) {
        CWordBucket* b = store.GetBucket(s);
        for (int i = 0; i < b->GetSize(); ++i)
            b->GetAt(i)->tags[4] = 0;
    }
}

} // namespace

int CsvTagKind(const QString& tag)
{
    // The tag must match exactly, brackets and case included: "(noun)" and "(NN)" both give 21,
    // but "noun" gives -1. So does "()", which FormatUnknownWords writes for a word without a
    // known group; the import then looks for the group itself.
    static const struct { const char* tag; int kind; } table[] = {
        {"(noun)", 21}, {"(NN)", 21}, {"(verb)", 37}, {"(VB)", 37}, {"(adj)", 16}, {"(JJ)", 16},
        {"(adv)", 29},  {"(RB)", 29}, {"(SY)", 100},  {"(AN)", 101}, {"(NT)", 103}, {"(FT)", 102},
    };
    for (const auto& t : table)
        if (tag == QLatin1String(t.tag))
            return t.kind;
    return -1;
}

ThesaurusSynthesis::ThesaurusSynthesis() = default;

void ThesaurusSynthesis::Status(const QString& text)
{
    // The text is kept even when no host listens, so the last message can still be read from
    // m_Status.
    m_Status = text;
    if (host.showStatus)
        host.showStatus(text);
}

void ThesaurusSynthesis::Pump() const
{
    if (host.pump)
        host.pump();
}

const DictionaryEntry* ThesaurusSynthesis::FindInThesauri(const std::string& word, WordCursor& cursor,
                                                          const CDictionary** in) const
{
    // The first thesaurus that has the word wins, and the two are not mixed. The cursor belongs to
    // the store of that thesaurus, so a caller that wants the further entries must call FindNext
    // on the one returned through "in", which is left untouched when nothing is found.
    for (const CDictionary* d : {m_pThesaurus, m_pSecondThesaurus}) {
        if (!d)
            continue;
        if (const DictionaryEntry* e = d->wordStore.FindFirst(word, cursor)) {
            if (in)
                *in = d;
            return e;
        }
    }
    return nullptr;
}

void ThesaurusSynthesis::ClearDictionary()
{
    // The description, name and version stay as they are; Start sets them itself right after this
    // call.
    m_Dictionary.fileName.clear();
    m_Dictionary.wordStore.RemoveAll();
    m_Dictionary.images.RemoveAll();
    m_Dictionary.loaded = 0;
}

// ---- the books ------------------------------------------------------------------

int ThesaurusSynthesis::LoadBook(const QString& path, bool inject, CorpusProgress* progress)
{
    return AddBookText(LoadTextFile(path), GetFileNameFromPath(path), inject, progress);
}

int ThesaurusSynthesis::AddBookText(std::string text, const QString& fileName, bool inject, CorpusProgress* progress)
{
    CCorpus corpus;
    corpus.m_pLexicon = m_pLexicon;
    corpus.m_CorpusText = std::move(text);
    // Only a main book gives the title, the description and the first entry. An injected list adds
    // words and leaves these fields alone.
    if (!inject)
        m_BookTitle = RemoveFileExtension(fileName);
    corpus.StripGutenbergFrame();
    if (!inject)
        m_Description = fileName;
    Status(QStringLiteral("Parsing the file - please wait"));
    corpus.BuildVocabulary(progress);
    if (!inject)
        m_FirstEntry = Narrow(corpus.m_LookupWord);
    corpus.m_CorpusText.clear();

    CWordBucket& target = inject ? m_InjectWords : m_WordIndex;
    int added = 0;
    // The count is read before the swap, because afterwards the corpus holds the empty contents of
    // the target.
    if (target.GetSize() == 0) {
        // The vocabulary is already in hash order: take it whole.
        added = corpus.m_Vocabulary.GetSize();
        target.SwapEntries(corpus.m_Vocabulary);
    } else {
        CWordBucket merged;
        for (int i = 0; i < corpus.m_Vocabulary.GetSize(); ++i) {
            const DictionaryEntry* e = corpus.m_Vocabulary.GetAt(i);
            // Words are compared by hash. One already in the target keeps its entry unchanged and
            // is not counted as added.
            if (target.LowerIndexOf(e->hash) < 0) {
                merged.InsertCopy(e);
                ++added;
            }
        }
        // Both runs are in hash order: merge them rather than inserting one by one.
        std::vector<std::unique_ptr<DictionaryEntry>> all;
        all.reserve(size_t(target.GetSize() + merged.GetSize()));
        int a = 0, b = 0;
        // The test for an exhausted second run comes first, so GetAt is not called past its end.
        // With hashes 3 and 9 in the target and 5 in merged, the result is 3, 5, 9, the order that
        // the lookups by hash depend on.
        while (a < target.GetSize() || b < merged.GetSize()) {
            const bool fromTarget = b >= merged.GetSize()
                                    || (a < target.GetSize() && target.GetAt(a)->hash <= merged.GetAt(b)->hash);
            all.push_back((fromTarget ? target.GetAt(a++) : merged.GetAt(b++))->Clone());
        }
        // Safe to empty only now: the run in "all" consists of clones, and the originals are
        // destroyed here.
        target.RemoveAll();
        for (auto& e : all)
            target.Append(std::move(e));
    }
    Status(inject ? QStringLiteral("Headwords: %1 unique words").arg(m_InjectWords.GetSize())
                  : QStringLiteral("Index: %1 unique words").arg(m_WordIndex.GetSize()));
    return added;
}

// ---- synthesis ------------------------------------------------------------------

int ThesaurusSynthesis::ExpandWords(CWordBucket& list, bool collect, const QString& passName)
{
    // With collect set, synonyms missing from the book are gathered for another pass; without it,
    // only links between words of the book are made. The count is taken once, so a collecting call
    // must not be given m_NextPassWords itself, which grows during the loop. Returns 1 when done
    // and 0 when stopped.
    const int n = list.GetSize();
    if (host.setRange)
        host.setRange(0, n - 1);
    int total = 0;
    // The kinds that become entries, in the order they are stored. Words of another kind get no
    // entry, though they can still be collected for the next pass.
    const uint8_t groups[5] = {21, 37, 29, 16, 101};
    for (int i = 0; i < n; ++i) {
        if (host.setPosition)
            host.setPosition(i);
        const DictionaryEntry* item = list.GetAt(i);
        if (!item)
            continue;
        std::string w = tw::cp::lower8(item->GetText());
        WordCursor cursor;
        const CDictionary* in = nullptr;
        const DictionaryEntry* e = FindInThesauri(w, cursor, &in);
        if (!e) {
            // The last pass, or a single pass, skips a missing word silently. So a run with one
            // pass leaves the list of unknown words empty.
            if (!collect)
                continue;
            if (m_pLexicon) {
                const std::string base = m_pLexicon->GetBaseForm(w);
                if (!base.empty() && base != w) {
                    e = FindInThesauri(base, cursor, &in);
                    // From here on the base form is the head word: the entry is filed under it and
                    // not under the form met in the book.
                    if (e)
                        w = base;
                }
            }
            if (!e) {
                // Only the book's own words are reported as unknown. In later passes the list
                // holds words that came from a thesaurus or from the injected list.
                if (&list == &m_WordIndex)
                    m_UnknownWords.AddPreferLowerCase(w);
                continue;
            }
        }

        CWordBucket found[5];
        for (; e; e = in->wordStore.FindNext(cursor)) {
            if (m_StopRequested)
                return 0;
            const int kind = e->tags[0];
            if (kind == 103 || kind == 104)
                continue;
            int slot = -1;
            for (int g = 0; g < 5; ++g)
                if (groups[g] == kind)
                    slot = g;
            for (const std::string& s : SplitNarrow(e->GetText())) {
                // This test keeps the result to the theme: a synonym is stored only if the book
                // uses it. If "ship" lists "boat, vessel, man of war" and the book has only
                // "boat", the entry becomes "ship: boat"; a collecting pass saves "vessel" for
                // later and drops the phrase.
                const int at = m_WordIndex.FindIndex(s);
                if (at >= 0) {
                    if (slot >= 0)
                        found[slot].AddUniqueEntry(s, kind, s, m_WordIndex.GetAt(at)->flags);
                } else if (collect && !HasBlank(s)) {
                    m_NextPassWords.AddUniqueWord(s, kind, s);
                }
            }
        }

        // The flag records the kind of pass that made the entry, 10 for a collecting one and 1 for
        // the last. ShowEntryGraph picks the colour of the root node by it.
        const uint32_t flags = collect ? 10 : 1;
        w = tw::cp::lower8(w);
        for (int g = 0; g < 5; ++g) {
            // A word with no synonym in the book gets no entry at all.
            if (found[g].GetSize() == 0)
                continue;
            total += found[g].GetSize();
            m_Dictionary.wordStore.AddEntry(w, found[g].JoinTextsByCount(), int32_t(w.size()), flags, groups[g]);
        }
        // The message is rebuilt only when the total is a multiple of four, while Pump runs for
        // each word found, which gives the host a chance to request a stop.
        if (total % 4 == 0) {
            if (collect)
                Status(passName
                       + QString::asprintf(" Expanding %d words into %0.1fk related words,  %0.1fk next pass , %d unknown",
                                           n, total / 1000.0, m_NextPassWords.GetSize() / 1000.0,
                                           m_UnknownWords.GetSize()));
            else
                Status(passName + QString::asprintf(" Expanding %d words into %0.1fk Cross-References", n, total / 1000.0));
        }
        Pump();
    }
    if (host.setPosition)
        host.setPosition(n);
    return 1;
}

int ThesaurusSynthesis::Start()
{
    // Without a book nothing is touched and -1 is returned. Otherwise the result is 1 for a
    // finished run and 0 for a stopped one.
    if (m_WordIndex.GetSize() == 0)
        return -1;
    m_StopRequested = 0;
    Status(QStringLiteral("Starting... Cleaning %1 words, Wait").arg(m_Dictionary.GetEntryCount()));

    m_NextPassWords.RemoveAll();
    m_UnknownWords.RemoveAll();
    ClearDictionary();
    // The store's own names: "description" holds the start entry, "name" the description.
    m_Dictionary.description = m_FirstEntry;
    m_Dictionary.name = m_Description;
    m_Dictionary.version = QStringLiteral("1.0");
    m_Unsaved = true;

    // Depth 0 gives one pass and depth 4 gives five; values outside that range are pulled to its
    // ends, so 9 also gives five.
    const int passes = std::clamp(m_Depth, 0, 4) + 1;
    CWordBucket later;
    const auto prepare = [this](const QString& text) {
        Status(text);
        Pump();
    };
    // The new words are moved to a bucket of their own, because the next pass reads them while it
    // fills m_NextPassWords again.
    const auto takeNewWords = [&] {
        later.RemoveAll();
        for (int i = 0; i < m_NextPassWords.GetSize(); ++i)
            later.InsertCopy(m_NextPassWords.GetAt(i));
        m_NextPassWords.RemoveAll();
    };
    const auto pass = [&](int k) { return QStringLiteral("Pass %1/%2").arg(k).arg(passes); };

    int ok = 1;
    if (passes == 1) {
        ok = ExpandWords(m_WordIndex, false, QStringLiteral("Single Pass"));
    } else {
        // With three passes, the first reads the book and collects, the second reads the collected
        // words plus the injected ones and collects again, and the third reads what that gathered
        // and only makes entries.
        ok = ExpandWords(m_WordIndex, true, pass(1));
        for (int k = 2; ok && k <= passes; ++k) {
            if (k == 2) {
                prepare(m_InjectWords.GetSize()
                            ? QStringLiteral("Preparing pass 2 with %1 new words and %2 optional words")
                                  .arg(m_NextPassWords.GetSize())
                                  .arg(m_InjectWords.GetSize())
                            : QStringLiteral("Preparing pass 2 with %1 new words").arg(m_NextPassWords.GetSize()));
            } else if (k == passes) {
                prepare(QStringLiteral("Preparing final pass with %1 new words").arg(m_NextPassWords.GetSize()));
            } else {
                prepare(QStringLiteral("Preparing pass %1 with %2 new words").arg(k).arg(m_NextPassWords.GetSize()));
            }
            if (k == passes) {
                // Injected words normally join pass 2. When pass 2 is also the last there is no
                // middle pass to take them, so they are added here.
                if (passes == 2 && m_InjectWords.GetSize())
                    m_NextPassWords.AddMissingEntries(m_InjectWords);
                ok = ExpandWords(m_NextPassWords, false, pass(k));
                break;
            }
            takeNewWords();
            // Injected words already collected are skipped by hash, so that no word is expanded
            // twice in this pass.
            if (k == 2)
                for (int i = 0; i < m_InjectWords.GetSize(); ++i)
                    if (later.FindIndexByHash(m_InjectWords.GetAt(i)->hash) < 0)
                        later.InsertCopy(m_InjectWords.GetAt(i));
            ok = ExpandWords(later, true, pass(k));
        }
    }

    // Entries made before the stop remain in m_Dictionary and m_Unsaved stays set; only the fields
    // for the first entry and the search are emptied.
    if (!ok) {
        if (host.setPosition)
            host.setPosition(0);
        m_FirstEntry.clear();
        m_SearchText.clear();
        Status(QStringLiteral("Aborted!"));
        return 0;
    }

    Status(QStringLiteral("Looking for duplicates in the %1 entries... Wait ....").arg(m_Dictionary.GetEntryCount()));
    Pump();
    // One head word can be reached several times, for instance as itself and as the base form of
    // another word. Duplicates are therefore looked for once, after the last pass.
    const int removed = m_Dictionary.CompactEntries();
    if (host.setPosition)
        host.setPosition(0);
    // A finished thesaurus has a start entry even when the field was left blank.
    if (m_Dictionary.description.isEmpty())
        m_Dictionary.description = QStringLiteral("word");
    m_FirstEntry = m_Dictionary.description;
    m_SearchText = m_FirstEntry;
    m_Description = m_Dictionary.name;
    Status(QStringLiteral("Finished with %1 Entries, %2 unknown, Removed %3 duplicates")
               .arg(m_Dictionary.GetEntryCount())
               .arg(m_UnknownWords.GetSize())
               .arg(removed));
    return 1;
}

int ThesaurusSynthesis::DeepCleanUp(FetchProgress& progress)
{
    // Reading the request also clears it, so a second call would answer false. Each caller must
    // therefore keep the answer, which is what "stopped" is for.
    const auto takeCancelled = [&progress] {
        const bool cancelled = progress.Cancelled();
        progress.ClearCancelled();
        return cancelled;
    };
    progress.SetRange(2, 16);
    CWordStore& store = m_Dictionary.wordStore;
    const int before = store.GetCount();
    int wordsRemoved = 0;
    int entriesRemoved = 0;
    ClearMarks(store);
    bool stopped = false;
    const auto showCounts = [&](int s, uint32_t head, uint32_t words, uint32_t entries) {
        progress.ShowCount(s, 16);
        progress.AddCloudText(QStringLiteral("Removing"), head);
        progress.AddCloudNumber(wordsRemoved, words);
        progress.AddCloudText(QStringLiteral("words"), words);
        progress.AddCloudNumber(entriesRemoved, entries);
        progress.AddCloudText(QStringLiteral("entries"), entries);
        progress.Pump();
        if (takeCancelled())
            stopped = true;
    };

    for (int s = 2; s < 16; ++s) {
        progress.SetPos(s);
        progress.Pump();
        CWordBucket* b = store.GetBucket(s);

        // Each synonym that is itself a head word is cleaned with the group it was listed in preferred.
        const int n = b->GetSize();
        // The index is held below both the first count and the present one, since the cleaning
        // works on the whole store and this bucket need not keep its size.
        for (int i = 0; i < n && !stopped && i < b->GetSize(); ++i) {
            const DictionaryEntry* e = b->GetAt(i);
            const int kind = e->tags[0];
            CWordList words;
            // The synonyms are copied out before any cleaning, as the calls below may change the
            // text of the very entry being read.
            words.AddOrCountCommaSeparatedNoCase(e->GetText());
            for (const std::string& word : words.Words()) {
                const std::string w = lang::Trim(tw::cp::lower8(word));
                wordsRemoved += store.DeepCleanWordByKind(w, kind, false, false, true);
                progress.Pump();
                if (takeCancelled()) {
                    stopped = true;
                    break;
                }
            }
            if (!stopped && (i + 1) % 5 == 0)
                showCounts(s, 0xFFC3C2, 0xFFC2E9, 0xC2D8FF);
        }

        if (!stopped) {
            const int count = b->GetSize();
            int index = 0;
            // DeepCleanEntryAt moves the index on itself. A call that does not advance it ends the
            // loop, which would otherwise run for ever on one entry.
            for (;;) {
                const int was = index;
                wordsRemoved += b->DeepCleanEntryAt(index, false, true);
                if (index <= was || index >= count)
                    break;
                if (index % 10 == 0) {
                    showCounts(s, 0xFFC2E4, 0xDDC2FF, 0xC2F2FF);
                    if (stopped)
                        break;
                }
            }
        }

        progress.ShowCount(s, 16);
        progress.AddCloudText(QStringLiteral("Cleaning up"), 0xFFD9D0);
        progress.AddCloudText(QStringLiteral("Wait"), 0xFFE4C2);
        // Empty entries go only after both walks, so positions do not shift under them. This also
        // runs when the user has stopped, so the current bucket is tidied before the loop is left.
        entriesRemoved += b->RemoveEmptyEntries();
        progress.Pump();
        if (takeCancelled() || stopped)
            break;
    }

    progress.SetCloudText(QStringLiteral("Cleaning up"), 0xFFD9D0);
    progress.AddCloudText(QStringLiteral("Wait"), 0xFFE4C2);
    progress.Pump();
    ClearMarks(store);

    // Compares real store sizes and not the running counters, which only feed the display. The
    // difference is returned after a stop too.
    const int now = store.GetCount();
    if (now != before || wordsRemoved > 0)
        m_Unsaved = true;
    Status(QStringLiteral("Finished with %1 Entries, %2 unknown, Removed %3 duplicates")
               .arg(now)
               .arg(m_UnknownWords.GetSize())
               .arg(before - now));
    return before - now;
}

// ---- CSV import -----------------------------------------------------------------

int ThesaurusSynthesis::ImportCsv(const QString& path, bool replace)
{
    std::unique_ptr<CCSVFile> file;
    try {
        file = std::make_unique<CCSVFile>(path, CCSVFile::Mode::Read);   // reads the whole file
    } catch (const CCSVFile::FileError&) {
        return -1;
    }
    // The clearing waits until the file has been read, so a file that cannot be opened returns -1
    // and leaves the present thesaurus whole.
    if (replace)
        ClearDictionary();
    m_BookTitle = RemoveFileExtension(GetFileNameFromPath(path));
    return ImportCsvRows([&file](QStringList& fields) { return file->ReadRow(fields); });
}

int ThesaurusSynthesis::ImportCsvRows(const std::function<bool(QStringList&)>& next)
{
    // Mode 1 stores each row and also files its head under every synonym, 3 does only the latter,
    // 2 stores the row and adds links to it, and 4 stores it and passes its text to the head's
    // synonyms from the thesauri. Other values just store the row. Both settings are copied, so
    // changing them during the run has no effect on it.
    const int mode = m_DictionaryMode;
    const int sortMode = m_SortMode;
    m_StopRequested = 0;
    // Tells readers of the dictionary, ShowEntryGraph among them, that entries may be links to be
    // resolved.
    if (mode == 2)
        m_Dictionary.secondFormat = 1;
    // The rows come one at a time and their number is not known, so the bar simply starts again
    // after every 300.
    if (host.setRange)
        host.setRange(0, 300);
    CWordStore& store = m_Dictionary.wordStore;
    int lines = 0;
    int added = 0;
    // Rows taken in before the stop stay in the dictionary, without the final compacting.
    const auto abort = [this] {
        if (host.setPosition)
            host.setPosition(0);
        m_FirstEntry.clear();
        m_SearchText.clear();
        Status(QStringLiteral("Aborted!"));
        return 0;
    };
    const auto addEntry = [&](const std::string& word, const std::string& text, int32_t value, uint32_t flags,
                              int kind) {
        ++added;
        m_Unsaved = true;
        return store.AddEntry(word, text, value, flags, uint8_t(kind));
    };
    // Each format passed in must take the line count, the entry count and the word, in that order:
    // %d, %d, %s. The result is false once a stop has been requested, and the caller must then
    // return abort().
    const auto step = [&](const char* what, const std::string& word) {
        Status(QString::asprintf(what, lines, store.GetCount(), Narrow(word).toUtf8().constData()));
        Pump();
        return m_StopRequested == 0;
    };

    // A word the dictionary's 8-bit form cannot hold is left out, never
    // stored with "?" in its place, and named afterwards (m_LeftOut): its
    // row when it is the head word, else the word alone.
    m_LeftOut.clear();
    const auto storable = [this](const QString& field, std::string& word) {
        bool lossless = true;
        word = tw::cp::toCp1252(field, &lossless);
        if (!lossless && !m_LeftOut.contains(field.trimmed()))
            m_LeftOut << field.trimmed();
        return lossless;
    };
    QStringList fields;
    while (next(fields)) {
        // A row needs a head word, a tag and at least one synonym field. The two title lines that
        // FormatUnknownWords writes have a single field and drop out here.
        if (fields.size() < 3)
            continue;
        std::string head = lang::Trim(tw::cp::toCp1252(fields[0]));
        // Blank heads and phrases are rejected first, so they are not listed in m_LeftOut. Rows of
        // the unknown-words list still without a head also end here. The call to storable writes
        // the head afresh with its outer blanks, hence the second trim below.
        if (head.empty() || HasBlank(head) || !storable(fields[0], head))
            continue;
        head = lang::Trim(head);
        int kind = CsvTagKind(fields[1]);
        // An unrecognised tag is replaced by the lexicon's group for the head word. In mode 2, or
        // without a lexicon, the kind stays 0.
        if (kind < 0) {
            kind = 0;
            if (mode != 2 && m_pLexicon)
                kind = m_pLexicon->GetWordGroup(head);
        }
        CWordList words;
        std::string word;
        for (qsizetype f = 2; f < fields.size(); ++f)
            if (!fields[f].isEmpty() && storable(fields[f], word))
                words.AddOrCount(word);
        ++lines;
        if (host.setPosition)
            host.setPosition(lines % 300);
        ExpandManWomanForms(words);
        std::string text = words.GetSize() > kMaxCsvWords ? words.JoinCommaFirst(kMaxCsvWords) : words.JoinComma();
        head = tw::cp::lower8(head);
        const int32_t length = int32_t(head.size());

        uint32_t target = 0;
        // Mode 3 skips the row's own entry and stores only the reversed pairs made further down.
        if (mode != 3) {
            DictionaryEntry* entry = store.FindEntry(head);
            if (!entry) {
                CWordList list;
                list.AddOrCountCommaSeparated(text);
                SortBy(list, sortMode);
                text = list.JoinComma();
                target = addEntry(head, text, length, 0, kind);
            } else {
                DictionaryEntry* merge = nullptr;
                // A head word can have several entries, and only one of the same kind is merged.
                // Link entries are passed over, because their text ">" is a marker and not a list
                // of synonyms.
                for (; entry; entry = store.FindNextEntry())
                    if (entry->tags[0] == kind && !entry->EqualsPlainText(">")) {
                        merge = entry;
                        break;
                    }
                CWordList list;
                if (merge) {
                    // The row's words go in front of the stored ones, so the cut drops old words
                    // first: 2 new ones and 500 different old ones lose the last two old ones. The
                    // cut must precede the sort, or the words lost would be those that sort last.
                    list.AddOrCountCommaSeparated(text + "," + merge->GetText());
                    CutTo(list, kMaxCsvWords);
                    SortBy(list, sortMode);
                    text = list.JoinComma();
                    merge->SetText(text);
                    target = merge->hash;
                    m_Unsaved = true;
                } else {
                    list.AddOrCountCommaSeparated(text);
                    text = list.JoinComma();
                    target = addEntry(head, text, length, 0, kind);
                }
            }
        }

        // The row "ship,(noun),boat,vessel" gives the full entry for "ship" plus links from "boat"
        // and "vessel" to it. The head is put in the list as well but is normally found in the
        // store and skipped. Rows of kind 101 get neither links nor, in modes 1 and 3, reversed
        // pairs.
        if (mode == 2 && kind != 101) {
            CWordList all;
            CWordList pieces;
            pieces.AddOrCountCommaSeparated(text);
            for (const std::string& w : pieces.Words())
                all.AddOrCountNoCase(w);
            all.AddOrCountNoCase(head);
            // One more than the cap, to leave room for the head word added after the synonyms.
            const int take = std::min(all.GetSize(), kMaxCsvWords + 1);
            for (int j = 0; j < take; ++j) {
                const std::string s = tw::cp::lower8(all.GetWord(j));
                if (all.JoinCommaExcept(s).empty() || HasBlank(s) || store.Lookup(s))
                    continue;
                CWordBucket* bucket = store.BucketOf(s);
                if (!bucket)
                    continue;
                auto link = std::make_unique<DictionaryEntry>();
                link->hash = HashWord(s);
                link->value = length;
                DictionaryEntry::SetTextUncompressed(*link, ">");
                // In a link this field holds the hash of the entry it points to and not a pass
                // flag.
                link->flags = target;
                link->tags[0] = uint8_t(kind);
                bucket->InsertSorted(std::move(link));
                ++added;
                m_Unsaved = true;
                if (!step("Lines %d, (Self-Referencing PTR)  Total: %d, %s", s))
                    return abort();
            }
        } else if ((mode == 1 || mode == 3) && kind != 101) {
            // The row is turned round: "ship,(noun),boat,vessel" files "ship" under "boat" and
            // under "vessel". If "boat" already has an entry of the same kind, "ship" is appended
            // to it; otherwise a new entry is made, except for a phrase.
            CWordList list;
            list.AddOrCountCommaSeparated(text);
            for (int j = 0; j < list.GetSize(); ++j) {
                const std::string s = tw::cp::lower8(list.GetWord(j));
                DictionaryEntry* entry = store.FindEntry(s);
                if (entry) {
                    DictionaryEntry* same = nullptr;
                    for (; entry; entry = store.FindNextEntry())
                        if (entry->tags[0] == kind) {
                            same = entry;
                            break;
                        }
                    if (same) {
                        CWordList merged;
                        merged.AddOrCountCommaSeparated(same->GetText() + ", " + head);
                        same->SetText(merged.JoinComma());
                        m_Unsaved = true;
                    } else if (!HasBlank(s)) {
                        addEntry(s, head, int32_t(s.size()), 0, kind);
                    }
                } else if (!HasBlank(s)) {
                    addEntry(s, head, int32_t(s.size()), 0, kind);
                }
                if (j % 4 == 0 && !step("Lines %d, (Self-Referencing Pairs)  Total: %d, %s", s))
                    return abort();
            }
        } else if (mode == 4) {
            WordCursor cursor;
            const CDictionary* in = nullptr;
            // If the row is "ship,(noun),deck,mast" and a thesaurus lists "boat, vessel" for
            // "ship", both "boat" and "vessel" receive "deck, mast". The kinds must be equal here;
            // the looser group match is used only on the way through a base form.
            if (const DictionaryEntry* e = FindInThesauri(head, cursor, &in)) {
                for (; e; e = in->wordStore.FindNext(cursor)) {
                    if (e->tags[0] != kind)
                        continue;
                    const std::vector<std::string> synonyms = SplitNarrow(e->GetText());
                    for (size_t j = 0; j < synonyms.size(); ++j) {
                        addEntry(synonyms[j], text, int32_t(synonyms[j].size()), 0, kind);
                        if (j % 4 == 0 && !step("Lines %d, (Expanding Head)  Total: %d, %s", synonyms[j]))
                            return abort();
                    }
                }
            } else if (m_pLexicon) {
                const std::string base = m_pLexicon->GetBaseForm(head);
                if (!base.empty() && base != head) {
                    // The base word takes the row's text if its group fits, even when no thesaurus
                    // knows it. The loop below then does nothing.
                    const DictionaryEntry* b = FindInThesauri(base, cursor, &in);
                    if (GroupMatches(m_pLexicon->GetWordGroup(base), kind))
                        addEntry(base, text, int32_t(base.size()), 0, kind);
                    for (; b; b = in->wordStore.FindNext(cursor)) {
                        const int group = GroupOfKindByte(b->tags[0]);
                        if (!GroupMatches(group, kind))
                            continue;
                        const std::vector<std::string> synonyms = SplitNarrow(b->GetText());
                        for (size_t j = 0; j < synonyms.size(); ++j) {
                            const std::string& s = synonyms[j];
                            addEntry(s, text, int32_t(s.size()), 0, kind);
                            std::string form;
                            // Brings the synonyms back towards the form of the row's head: for
                            // "sailed" with the base "sail", a synonym "cruise" gets the text and
                            // so does its past form. In the same way, adjective synonyms also pass
                            // it to their adverbs.
                            if (group == 37)
                                form = m_pLexicon->MakePastForm(s);
                            else if (group == 16)
                                form = m_pLexicon->MakeAdverb(s);
                            if (!form.empty() && form != s)
                                addEntry(form, text, int32_t(form.size()), 0, kind);
                            if (j % 4 == 0 && !step("Lines %d, (Expanding Head - base)  Total: %d, %s", s))
                                return abort();
                        }
                    }
                }
            }
        }

        // Runs after every accepted row, so a stop is noticed in each mode, including those
        // without an inner loop.
        if (!step("Lines %d, entries  %d, %s", head))
            return abort();
    }

    if (host.setPosition)
        host.setPosition(0);
    Status(QStringLiteral("Cleaning up %1 entries - wait -").arg(added));
    Pump();
    m_Dictionary.CompactEntries();
    // The last number counts entries as they were added, before compacting, so it can be higher
    // than the number now in the store.
    Status(QStringLiteral("Lines %1, Entries  %2 (out of %3)").arg(lines).arg(store.GetCount()).arg(added));
    return 1;
}

// ---- saving ---------------------------------------------------------------------

QString ThesaurusSynthesis::UnknownWordsPathFor(const QString& dictionaryPath)
{
    // A dot counts as the start of an extension only after the last slash: "my.books/sea" keeps
    // its whole path, while "my.books/sea.dic" loses ".dic" before the ending is added.
    const qsizetype slash = std::max(dictionaryPath.lastIndexOf(QLatin1Char('/')),
                                     dictionaryPath.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = dictionaryPath.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? dictionaryPath.left(dot) : dictionaryPath;
    return stem + QStringLiteral("_unknown.csv.txt");
}

std::string ThesaurusSynthesis::FormatUnknownWords()
{
    // This changes m_UnknownWords itself, so the words dropped are gone from later counts too.
    m_UnknownWords.RemoveContaining("--");
    CWordList known, unknown;
    for (const std::string& w : m_UnknownWords.Words()) {
        // Each line starts with an empty head field, then the tag and the word, so that a head
        // word can be filled in before the comma. Without a lexicon every word lands in the second
        // part.
        const std::string a = m_pLexicon ? m_pLexicon->GetGroupAbbreviation(w) : std::string();
        if (a.empty())
            unknown.Add(",()," + w, 0);
        else
            known.Add(",(" + a + ")," + w, 0);
    }
    if (known.GetSize() >= 2)
        known.SortNoCase();
    if (unknown.GetSize() >= 2)
        unknown.SortNoCase();
    return "No synonyms\r\n" + known.JoinLines() + "\r\nUnknown/misspelled words\r\n" + unknown.JoinLines();
}

bool ThesaurusSynthesis::Save(const QString& path, QString* error)
{
    m_Dictionary.description = m_FirstEntry;
    m_Dictionary.name = m_Description;
    m_Dictionary.version = QStringLiteral("1.0");
    tw::ArchiveWriter ar;
    QString reason;
    try {
        m_Dictionary.Write(ar);
    } catch (const tw::ArchiveError& e) {
        reason = QString::fromUtf8(e.what());
    }
    // A failed archive skips the write, so an existing file is not replaced by a partial one. The
    // last test supplies a general message when the write failed without giving a reason.
    if (reason.isEmpty() && !tw::saveFileAtomic(path, ar.data(), &reason) && reason.isEmpty())
        reason = QStringLiteral("the file could not be written");
    if (!reason.isEmpty()) {
        if (error)
            *error = QStringLiteral("The thesaurus could not be saved: %1\n%2").arg(path, reason);
        return false;
    }
    // Cleared before the word list is written: the thesaurus is on disk by now, so a failure below
    // returns false without marking it unsaved again.
    m_Unsaved = false;

    if (!m_UnknownWords.IsEmpty() && m_SaveUnknownWords) {
        const std::string text = FormatUnknownWords();
        const QString besideIt = UnknownWordsPathFor(path);
        // If "sea_unknown.csv.txt" has been edited since it was written, the list goes to
        // "sea_unknown (2).csv.txt". The next save for the same dictionary uses that second file
        // again as long as it is unchanged, so the numbers do not climb with each save.
        QString listPath = besideIt;
        // The writer fills the list in (it is in the form Import CSV reads):
        // a list there that is not the one written last goes to no save.
        if (QFileInfo(besideIt).isFile() && !IsListWrittenHere(besideIt))
            listPath = m_ListWrittenFor == besideIt && IsListWrittenHere(m_ListWrittenPath) ? m_ListWrittenPath
                                                                                           : FreeListPath(besideIt);
        if (!tw::saveFileAtomic(listPath, text, &reason)) {
            if (error)
                *error = QStringLiteral("The list of unknown words could not be saved: %1\n%2").arg(listPath, reason);
            return false;
        }
        m_UnknownWordsPath = listPath;
        // Recorded only after a successful write. The hash lets a later save tell whether the file
        // still has exactly these bytes.
        m_ListWrittenPath = listPath;
        m_ListWrittenFor = besideIt;
        m_ListWrittenHash = QCryptographicHash::hash(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                     QCryptographicHash::Sha256);
        if (listPath != besideIt)
            Status(QStringLiteral("The list of unknown words is saved as %1: %2 was kept as it is.")
                       .arg(QFileInfo(listPath).fileName(), QFileInfo(besideIt).fileName()));
    }
    return true;
}

bool ThesaurusSynthesis::IsListWrittenHere(const QString& listPath) const
{
    // Absolute paths are compared, so a relative and a full spelling of the same file agree.
    if (m_ListWrittenPath.isEmpty() || QFileInfo(m_ListWrittenPath).absoluteFilePath() != QFileInfo(listPath).absoluteFilePath())
        return false;
    std::string bytes;
    // A file that cannot be read counts as not written here, which makes Save leave it alone and
    // choose another name.
    if (!tw::readWholeFile(listPath, bytes, qint64(1) << 30, nullptr))
        return false;
    return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256) == m_ListWrittenHash;
}

QString ThesaurusSynthesis::FreeListPath(const QString& listPath)
{
    // "<name>_unknown.csv.txt" gives "<name>_unknown (2).csv.txt", and so on.
    const QString tail = QStringLiteral(".csv.txt");
    const QString stem = listPath.endsWith(tail) ? listPath.left(listPath.size() - tail.size()) : listPath;
    // Numbering starts at 2, the plain name being the first, and goes on until a name is not
    // taken.
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(tail);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// ---- looking at the result ------------------------------------------------------

void ThesaurusSynthesis::ShowEntryGraph(const std::string& word, DeepDiveGraph& graph)
{
    const std::string w = tw::cp::lower8(word);
    graph.Clear();
    const CWordStore& store = m_Dictionary.wordStore;
    WordCursor cursor;
    const DictionaryEntry* e = store.FindFirst(w, cursor);
    // The root is drawn even when the word has no entry, and then stands alone in the graph.
    graph.AddRootNode(Narrow(w), e && e->flags == 10 ? 0xACDCA9 : 0xB2A9DC, 0);
    for (; e; e = store.FindNext(cursor)) {
        const DictionaryEntry* shown = e;
        if (m_Dictionary.secondFormat && e->LooksLikeLink()) {
            // A link shows the list and the kind of the entry it points to, so looking up "boat"
            // can display the words stored under "ship". A link that leads nowhere ends the
            // listing.
            shown = store.ResolveLink(const_cast<DictionaryEntry*>(e));
            if (!shown)
                break;
        }
        const int kind = shown->tags[0];
        const uint32_t colour = GraphColourOfKind(kind);
        QStringList words;
        SplitCommaListW(shown->GetText(), words);
        for (const QString& s : words) {
            if (kind == 101)
                graph.AddShadedNode(s, colour, kind);
            else
                graph.AddNode(s, colour, kind);
        }
    }
}

void ThesaurusSynthesis::ReleaseAll()
{
    // Nothing is asked here: an unsaved result is lost and the flag cleared, so a caller that
    // wants to offer saving must do so first.
    m_UnknownWords.RemoveAll();
    m_InjectWords.RemoveAll();
    m_WordIndex.RemoveAll();
    m_NextPassWords.RemoveAll();
    ClearDictionary();
    m_Unsaved = false;
}
