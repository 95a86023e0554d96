/*
 * Turns an entry's text into a word list, changes the words or their order and joins them again.
 * TransformEntryText does the work on plain values and can be called without the editor; the
 * model's six commands all go through runTransform, which adds the checks and puts the result back
 * into the entry text. The words are handled in code page 1252 between the two conversions.
 */
#include "dictionary_editor/EntryTransforms.h"

#include "dictionary_editor/DictionaryEditorModel.h"
#include "language/PosLexicon.h"
#include "language/WordList.h"
#include "platform/CodePage.h"
#include "platform/StorableWords.h"

namespace dicted {

bool TransformNeedsLexicon(int code)
{
    return code == kToolPastForms || code == kToolIngForms || code == kToolBaseForms;
}

QString TransformEntryText(int code, const QString& text, const CPosLexicon* lexicon)
{
    // The range test relies on the six tool codes being consecutive, from kToolLowerCase to
    // kToolSort.
    if (code < kToolLowerCase || code > kToolSort) return text;
    if (TransformNeedsLexicon(code) && !lexicon) return text;
    QString normal = DictionaryEditorModel::NormaliseEntryText(text);
    // Lower case is applied to the whole Unicode text before it is split, so this code has no case
    // of its own in the switch and falls to the default.
    if (code == kToolLowerCase) normal = normal.toLower();

    CWordList words;
    // Repeated words are dropped here, before the transform runs, so the lexicon sees each word
    // once.
    words.AddOrCountCommaSeparatedNoCase(tw::cp::toCp1252(normal));
    switch (code) {
    case kToolPastForms:
        for (int i = 0; i < words.GetSize(); ++i) words.SetWord(i, lexicon->MakePastForm(words.GetWord(i)));
        break;
    case kToolIngForms:
        for (int i = 0; i < words.GetSize(); ++i) words.SetWord(i, lexicon->MakeIngForm(words.GetWord(i)));
        break;
    case kToolBaseForms:
        for (int i = 0; i < words.GetSize(); ++i) words.SetWord(i, lexicon->GetBaseForm(words.GetWord(i)));
        break;
    case kToolShuffle:
        words.Shuffle();
        break;
    case kToolSort:
        if (words.GetSize() >= 2) words.SortNoCase();
        break;
    default:
        break;
    }
    return tw::cp::fromCp1252(words.JoinComma());
}

// ---- the editor's commands ----------------------------------------------------------------

namespace {
void runTransform(DictionaryEditorModel& m, int code)
{
    // Tested before the words are checked, so that the writer gets no message about unstorable
    // words for a transform that cannot run anyway.
    if (TransformNeedsLexicon(code) && !m.m_Lexicon) return;
    // The transforms work on the 8-bit words: a word that form cannot hold
    // would come back with "?" in place of its letters, so the entry is left
    // as it is and the writer told which words keep it so.
    if (!tw::wordsCanBeStored(m.m_ParentWindow, m.m_EntryText)) return;
    // A negative kind index becomes 0 only once the transform is sure to go ahead; the early
    // returns leave it alone.
    if (m.m_KindIndex < 0) m.m_KindIndex = 0;
    m.m_EntryText = TransformEntryText(code, m.m_EntryText, m.m_Lexicon);
}
} // namespace

void DictionaryEditorModel::MakeEntryLowerCase() { runTransform(*this, kToolLowerCase); }
void DictionaryEditorModel::MakeEntryPastForms() { runTransform(*this, kToolPastForms); }
void DictionaryEditorModel::MakeEntryIngForms() { runTransform(*this, kToolIngForms); }
void DictionaryEditorModel::MakeEntryBaseForms() { runTransform(*this, kToolBaseForms); }
void DictionaryEditorModel::ShuffleEntryWords() { runTransform(*this, kToolShuffle); }
void DictionaryEditorModel::SortEntryWords() { runTransform(*this, kToolSort); }

} // namespace dicted
