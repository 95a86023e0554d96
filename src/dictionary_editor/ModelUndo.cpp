// The dictionary editor's undo: the step every command that changes the
// dictionary opens, and Undo and Redo.
#include "dictionary_editor/DictionaryEditorModel.h"

#include <utility>

#include "platform/CodePage.h"

namespace dicted {

namespace {

// A writer takes back many small steps on a dictionary of a few hundred
// entries; on the shipped thesaurus a step of a whole-dictionary command
// holds all of it, so the oldest steps go once the kept ones hold this many
// entries together (the latest step always stays).
constexpr size_t kMostSteps = 100;
constexpr size_t kMostHeldEntries = 1500000;

} // namespace

DictionaryEditorModel::UndoStep::UndoStep(DictionaryEditorModel& model, const QString& what)
{
    // Inside another step this one is part of it; without a dictionary (or
    // once a close emptied it) there is nothing to take back.
    if (model.m_openStep || !model.m_Dictionary || model.m_ClosedEmpty)
        return;
    m_model = &model;
    m_what = what;
    model.m_openStep = this;
    m_before = DictionaryState::Take(*model.m_Dictionary, model.m_StartEntry);
    m_dictionary = model.m_Dictionary;
    m_generation = model.m_DictionaryGeneration;
    m_modifiedBefore = model.m_Modified;
    m_savesBefore = model.m_Saves;
    m_word = model.m_ShownWord;
    if (model.m_FoundEntryMode)
        m_found = model.m_FoundEntry;
}

void DictionaryEditorModel::UndoStep::Close()
{
    DictionaryEditorModel* m = std::exchange(m_model, nullptr);
    if (!m)
        return;
    if (m->m_openStep == this)
        m->m_openStep = nullptr;
    // The command took up another dictionary: the step is of no use to it.
    if (m->m_Dictionary != m_dictionary || m->m_DictionaryGeneration != m_generation || m->m_ClosedEmpty)
        return;
    // A save in the meantime (a crawl's) set the modified flag for what it wrote.
    const bool saved = m->m_Saves != m_savesBefore;
    if (!m_before.KeepDifferences(*m->m_Dictionary, m->m_StartEntry)) {
        if (!saved)
            m->m_Modified = m_modifiedBefore;   // nothing changed: nothing is marked
        return;
    }
    if (!saved)
        m->m_Modified = 1;
    auto record = std::make_unique<UndoRecord>();
    record->what = m_what;
    record->state = std::move(m_before);
    record->otherModified = m_modifiedBefore;
    record->otherSaves = m_savesBefore;
    record->word = m_word;
    record->found = m_found;
    m->keepStep(std::move(record));
}

void DictionaryEditorModel::keepStep(std::unique_ptr<UndoRecord> record)
{
    m_redoSteps.clear();
    m_undoSteps.push_back(std::move(record));
    size_t held = 0;
    for (const auto& r : m_undoSteps)
        held += r->state.HeldEntries();
    while (m_undoSteps.size() > 1 && (m_undoSteps.size() > kMostSteps || held > kMostHeldEntries)) {
        held -= m_undoSteps.front()->state.HeldEntries();
        m_undoSteps.erase(m_undoSteps.begin());
    }
}

bool DictionaryEditorModel::CanUndo() const
{
    return !m_undoSteps.empty() && !m_openStep && m_Dictionary;
}

bool DictionaryEditorModel::CanRedo() const
{
    return !m_redoSteps.empty() && !m_openStep && m_Dictionary;
}

QString DictionaryEditorModel::UndoName() const
{
    return m_undoSteps.empty() ? QString() : m_undoSteps.back()->what;
}

QString DictionaryEditorModel::RedoName() const
{
    return m_redoSteps.empty() ? QString() : m_redoSteps.back()->what;
}

void DictionaryEditorModel::Undo()
{
    exchangeStep(m_undoSteps, m_redoSteps, QStringLiteral("Undone: "));
}

void DictionaryEditorModel::Redo()
{
    exchangeStep(m_redoSteps, m_undoSteps, QStringLiteral("Redone: "));
}

void DictionaryEditorModel::DiscardUndo()
{
    m_undoSteps.clear();
    m_redoSteps.clear();
    ++m_DictionaryGeneration;
}

void DictionaryEditorModel::exchangeStep(std::vector<std::unique_ptr<UndoRecord>>& from,
                                         std::vector<std::unique_ptr<UndoRecord>>& to, const QString& done)
{
    if (m_openStep || from.empty() || !m_Dictionary || m_ClosedEmpty)
        return;
    // The entry box is about to show the dictionary as the step left it. When
    // the writer has the typed words stored, that store is the latest step
    // now: the entry shows them, and a second Undo takes the store back.
    const UndoRecord* latest = from.back().get();
    if (!LeaveEntry() || from.empty() || from.back().get() != latest)
        return;
    std::unique_ptr<UndoRecord> record = std::move(from.back());
    from.pop_back();
    const int modified = m_Modified;
    const unsigned saves = m_Saves;
    const std::string word = m_ShownWord;
    const EntryKey found = m_FoundEntryMode ? m_FoundEntry : EntryKey{};

    record->state.ExchangeWith(*m_Dictionary, m_StartEntry);
    // What the dictionary holds now is what its file holds only when it was
    // so on that side of the step and nothing was written since.
    m_Modified = record->otherModified == 0 && record->otherSaves == m_Saves ? 0 : 1;
    lockStartEntryUnlessEmpty();

    DictionaryEntry* foundEntry = record->found.IsSet() ? record->found.Resolve(m_Dictionary->wordStore) : nullptr;
    m_SearchText = tw::cp::fromCp1252(record->word);
    if (foundEntry) {
        openFoundEntry(record->found, *foundEntry);
    } else if (!record->word.empty()) {
        ShowEntries(record->word, 0);
    } else {
        showNoEntries();
    }
    m_Status = done + record->what;

    record->otherModified = modified;
    record->otherSaves = saves;
    record->word = word;
    record->found = found;
    to.push_back(std::move(record));
}

} // namespace dicted
