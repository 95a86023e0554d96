// Entry-text transforms of the tools strip: not built yet; the strip's buttons
// for them do nothing until they are.
#include "dictionary_editor/DictionaryEditorModel.h"

namespace dicted {

void DictionaryEditorModel::MakeEntryLowerCase() {}
void DictionaryEditorModel::MakeEntryPastForms() {}
void DictionaryEditorModel::MakeEntryIngForms() {}
void DictionaryEditorModel::MakeEntryBaseForms() {}
void DictionaryEditorModel::ShuffleEntryWords() {}
void DictionaryEditorModel::SortEntryWords() {}

} // namespace dicted
