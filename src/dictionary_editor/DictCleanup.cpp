/*
 * Works through a dictionary's word store bucket by bucket, slots 2 to 15, either changing the
 * entries or only counting them. The clean-up takes its path from the dictionary's format and the
 * options, then records in one CleanUpResult how far it came; the status line is made from that
 * result alone. The count likewise fills a plain struct that the graph is drawn from, so neither
 * the text nor the graph reads the dictionary again. Nothing is held between calls.
 */
#include "dictionary_editor/DictCleanup.h"

#include "dictionary_editor/DictionaryEditorModel.h"
#include "language/Dictionary.h"

namespace dicted {

int RemoveDuplicateEntries(CDictionary& dictionary)
{
    int removed = 0;
    for (int slot = 2; slot < 16; ++slot) {
        CWordBucket* bucket = dictionary.wordStore.GetBucket(slot);
        if (dictionary.secondFormat) {
            removed += bucket->RemoveDuplicates();
            continue;
        }
        // The bucket is sorted by hash, so repeats of a head word stand in one run.
        CWordBucket kept;
        // Index into kept, not into the bucket: where the survivors of the current hash run begin.
        // With hashes A A B and equal texts for A, the second A is dropped, so at B runStart
        // becomes 1 and B is compared with nothing.
        int runStart = 0;
        for (int i = 0; i < bucket->GetSize(); ++i) {
            const DictionaryEntry* e = bucket->GetAt(i);
            if (i > 0 && bucket->GetAt(i - 1)->hash != e->hash) runStart = kept.GetSize();
            bool repeat = false;
            // The first entry of a run has no survivor to match, so its text isn't fetched. Equal
            // hashes alone don't make a repeat; the text has to match a survivor too.
            if (kept.GetSize() > runStart) {
                const std::string text = e->GetText();
                for (int k = runStart; k < kept.GetSize() && !repeat; ++k) repeat = kept.GetAt(k)->EqualsPlainText(text);
            }
            if (repeat) ++removed;
            else kept.Append(e->Clone());
        }
        // The bucket is still being read while kept grows, which is why clones are collected and
        // exchanged only after the last entry.
        bucket->SwapEntries(kept);
    }
    return removed;
}

namespace {
const QString kQuickMessage = QStringLiteral(
    "Removing duplicate words and merging entries of the same type. Duplicate words across multiple types "
    "(nouns, verbs) will be left. Depending how you filled the dictionary, this could remove tens of thousands "
    "entries - but don't worry, no words will be lost. ");
} // namespace

CleanUpResult CleanUpDictionary(CDictionary& dictionary, const CleanUpOptions& options, FetchProgress& progress)
{
    CleanUpResult result;
    // Tested before anything else, so a refused dictionary is left as it was and the progress
    // window isn't touched.
    if (dictionary.secondFormat) {
        result.outcome = CleanUpResult::Refused;
        return result;
    }
    if (options.lexicon) {
        dictionary.wordStore.ResetInvalidFlags();
        result.bytes = dictionary.wordStore.ClearAllTexts();
        result.outcome = CleanUpResult::Lexicon;
        return result;
    }
    progress.SetCaption(QStringLiteral("Quick Clean Up"));
    progress.SetTitle(QStringLiteral("Merging entries and removing duplicates"));
    progress.SetMessage(kQuickMessage);
    progress.SetRange(2, 16);

    if (options.content) {
        progress.SetTitle(QStringLiteral("Special Content Cleanup"));
        if (!progress.AskToStart(QStringLiteral("[Click Start or Cancel]"))) {
            result.outcome = CleanUpResult::Cancelled;
            return result;
        }
        for (int slot = 2; slot < 16; ++slot) {
            progress.SetCloudText(QStringLiteral("Cleaning Content"), 0xC2D6FF);
            progress.AddCloudText(QStringLiteral("Removed"), 0xFFD9D0);
            progress.AddCloudNumber(result.droppedWords, 0xFFC2D7);
            progress.AddCloudText(QStringLiteral("words"), 0xFFC2D7);
            progress.SetPos(slot);
            progress.Pump();
            CWordBucket* bucket = dictionary.wordStore.GetBucket(slot);
            result.droppedWords += bucket->CleanUpTexts();
            bucket->RemoveEmptyEntries();
            progress.Pump();
            // The pump just before lets a Stop pressed during the bucket's work arrive. The flag
            // is read once and cleared at once, so that it can't also end a later stage.
            const bool stop = progress.Cancelled();
            progress.ClearCancelled();
            if (stop) {
                // Leaves before the regrouping and the picture removal. Buckets already cleaned
                // stay cleaned, which is why modified() counts this outcome as a change.
                result.outcome = CleanUpResult::Aborted;
                return result;
            }
        }
    }

    progress.SetTitle(QStringLiteral("Normal Clean up"));
    for (int slot = 2; slot < 16; ++slot) {
        progress.ShowCount(slot, 16);
        progress.AddCloudText(QStringLiteral("Removed"), 0xFFD9D0);
        progress.AddCloudNumber(result.removed, 0xC2E1FF);
        progress.AddCloudText(QStringLiteral("entries"), 0xC2E1FF);
        progress.SetPos(slot);
        progress.Pump();
        result.removed += dictionary.wordStore.GetBucket(slot)->MergeEntriesByKindSorted();
        progress.Pump();
        const bool stop = progress.Cancelled();
        progress.ClearCancelled();
        if (stop) break;   // "Stop" only shortens the regrouping
    }
    // Also runs after a Stop in the loop above, and the outcome is still Done; removed then covers
    // only the buckets that were reached.
    result.images = options.mainThesaurus ? 0 : dictionary.RemoveUnusedImages();
    result.outcome = CleanUpResult::Done;
    return result;
}

QString CleanUpStatusText(const CleanUpResult& result)
{
    switch (result.outcome) {
    case CleanUpResult::Refused: return QStringLiteral("Referenced dictionary - operation forbidden");
    case CleanUpResult::Lexicon: return QStringLiteral("Removed %1 bytes").arg(result.bytes);
    case CleanUpResult::Aborted: return QStringLiteral("Aborted");
    // The empty string stands for "nothing to report", as the dictionary wasn't changed.
    case CleanUpResult::Cancelled: return QString();
    case CleanUpResult::Done: break;
    }
    if (result.images >= 1)
        return QStringLiteral("Removed items %1, stranded images %2").arg(result.removed).arg(result.images);
    return QStringLiteral("Removed items %1").arg(result.removed);
}

VocabularyCount CountDictionaryVocabulary(const CDictionary& dictionary)
{
    VocabularyCount c;
    // One call gives both figures: the distinct words are returned, the total comes back through
    // the argument.
    c.unique = dictionary.wordStore.CountVocabulary(c.total);
    for (int slot = 2; slot < 16; ++slot) {
        // Slots 0 and 1 aren't visited and keep their zero, so the array can be indexed directly
        // by slot number.
        c.slotEntries[slot] = dictionary.wordStore.GetBucket(slot)->GetSize();
        c.entries += c.slotEntries[slot];
    }
    return c;
}

std::vector<GraphNodeSpec> VocabularyGraph(const VocabularyCount& count)
{
    std::vector<GraphNodeSpec> nodes;
    nodes.push_back({GraphNodeSpec::Root, QStringLiteral("%1 unique words").arg(count.unique), 0xC5E7FB, 0});
    nodes.push_back({GraphNodeSpec::Node, QStringLiteral("%1 headwords").arg(count.entries), 0xFFD8AF, 0});
    // Shown in millions with three decimals: a total of 1234567 reads "1.235 Million entries".
    nodes.push_back({GraphNodeSpec::Shaded,
                     QString::asprintf("%0.3f Million entries", double(count.total) / 1000000.0), 0x993E25, 0});
    // One node for each slot, empty ones included, so the graph has seventeen nodes whatever the
    // dictionary holds. The colour step starts at 0 for slot 2.
    for (int slot = 2; slot < 16; ++slot)
        nodes.push_back({GraphNodeSpec::Node, QStringLiteral("W%1:%2").arg(slot).arg(count.slotEntries[slot]),
                         closeStepColour(slot - 2), 0});
    return nodes;
}

} // namespace dicted
