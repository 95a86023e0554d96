// The dictionary editor's commands over the whole dictionary: "Merge",
// "Remove", "Find Dups", "Clean Up" and "Count Vocabulary".
#include "dictionary_editor/DictionaryEditorModel.h"

#include "dictionary_editor/DictCleanup.h"
#include "dictionary_editor/DictMerge.h"
#include "imaging/PictureBudget.h"
#include "platform/UiHooks.h"
#include "platform/WaitCursor.h"

namespace dicted {

namespace {

const QString kMergeDictionaryFilter = QStringLiteral("Tamblewick/Korrin Dictionary Files (*.dcc *.dic *.userdc)");
const QString kMergeDictionaryFiles = QStringLiteral("*.dcc;*.dic;*.userdc");
const QString kMergeLexiconFilter = QStringLiteral("Tamblewick/Korrin Lexicon Files (*.pos)");

// Any answer but Yes counts as a refusal, including a box that is closed. Callers pass
// MB_DEFBUTTON2 where a hasty Enter should mean No.
bool confirmed(QWidget* parent, const QString& text, unsigned defaultButton = 0)
{
    return tw::ui::messageBox(parent, text, QString(), tw::ui::MB_YESNO | defaultButton) == tw::ui::IDYES;
}

// What the status line says when the chosen dictionary could not be read
// (the reader has shown why when it was damaged): nothing is changed.
QString unreadStatus(const QString& path, const QString& what)
{
    return QStringLiteral("The dictionary could not be read: %1 - %2").arg(path, what);
}

} // namespace

// Asks, lets the writer choose a file, loads it and only then changes the dictionary, so that a
// refusal, an empty path or a failed load ends the command with the dictionary as it was.
void DictionaryEditorModel::OnMerge()
{
    if (!m_Dictionary)
        return;
    // Ctrl is read before the question is shown, because the key may be up again by the time it is
    // answered. The ctrlHeld hook, when set, takes the place of the real keyboard.
    const bool special = !m_LexiconMode && (ctrlHeld ? ctrlHeld() : ctrlDown());
    QString question;
    if (m_LexiconMode)
        question = QStringLiteral("This will merge the currently loaded Lexicon with a second one. Only non existing "
                                  "items will be created.");
    else if (special)
        question = QStringLiteral("Special Merge. This will merge the currently loaded dictionary with a second one, "
                                  "but only if the entry doesn't exist");
    else
        question = QStringLiteral("This will merge the currently loaded dictionary with a second one, potentially "
                                  "creating a big mess if you merge two very different ones. Use with caution.");
    if (!confirmed(m_ParentWindow, question))
        return;
    const QString path = m_LexiconMode
        ? chooseDictionary(QStringLiteral("Merge Lexicons"), QStringLiteral("*.pos"), kMergeLexiconFilter)
        : chooseDictionary(QStringLiteral("Merge Dictionary"), kMergeDictionaryFiles, kMergeDictionaryFilter);
    if (path.isEmpty())
        return;

    tw::WaitCursor wait;
    CDictionary other;
    // Only a result of 1 counts as read; anything else stops here with a status line.
    if (other.Load(path) != 1) {
        m_Status = unreadStatus(path, QStringLiteral("nothing was merged"));
        return;
    }
    // Opened after the load and before the first change: a file that cannot be read leaves no undo
    // step, and the step still begins with the unmerged dictionary.
    UndoStep step(*this, QStringLiteral("Merge"));
    // Lexicon mode merges the way the special merge does, adding only what does not exist yet;
    // this is why special itself can stay false there.
    const MergeResult r = MergeDictionaries(*m_Dictionary, other, m_LexiconMode || special);
    if (!m_LexiconMode)
        m_CleanUpAdvised = 1;
    m_Status = MergeStatusText(r);
    // Set whatever the count says, so a merge that added 0 entries also marks the dictionary as
    // modified.
    m_Modified = 1;
    ShowMessageGraph(QStringLiteral("Dictionaries Merged"), QStringLiteral("Added %1 entries").arg(r.added),
                     QStringLiteral("%1 entries").arg(r.total));
    // Pictures that found no room do not undo the merge. The box names each of them, after the
    // status and the graph already show the result.
    if (!r.picturesLeftOut.isEmpty()) {
        QStringList lines;
        for (const QString& picture : r.picturesLeftOut)
            lines << tw::imaging::PictureNotAddedMessage(picture);
        lines << QStringLiteral("The entries that show them are merged without a picture.");
        tw::ui::messageBox(m_ParentWindow, lines.join(u'\n'), QString(), tw::ui::MB_OK);
    }
}

// The reverse of OnMerge, in the same order of question, file, load and undo step, but not
// available in lexicon mode. No is the default button here because entries are taken away.
void DictionaryEditorModel::OnRemoveDictionary()
{
    if (!m_Dictionary || m_LexiconMode)
        return;
    if (!confirmed(m_ParentWindow,
                   QStringLiteral("This will remove (subtract) a dictionary from currently loaded "
                                  "dictionary. It will take some time. Use with caution."),
                   tw::ui::MB_DEFBUTTON2))
        return;
    const QString path = chooseDictionary(QStringLiteral("Merge Dictionary"), kMergeDictionaryFiles,
                                          kMergeDictionaryFilter);
    if (path.isEmpty())
        return;

    tw::WaitCursor wait;
    CDictionary other;
    if (other.Load(path) != 1) {
        m_Status = unreadStatus(path, QStringLiteral("nothing was removed"));
        return;
    }
    UndoStep step(*this, QStringLiteral("Remove"));
    const SubtractResult r = SubtractDictionary(*m_Dictionary, other);
    // Withdraws the advice to clean up that a merge may have set; with secondFormat the advice
    // stays as it was.
    if (!m_Dictionary->secondFormat)
        m_CleanUpAdvised = 0;
    m_Status = SubtractStatusText(r);
    m_Modified = 1;
}

// Runs without a question, unlike merging and removing; the undo step is what lets the writer go
// back. The modified mark is set even when 0 duplicates were removed.
void DictionaryEditorModel::OnFindDups()
{
    if (!m_Dictionary)
        return;
    tw::WaitCursor wait;
    UndoStep step(*this, QStringLiteral("Find Dups"));
    const int removed = RemoveDuplicateEntries(*m_Dictionary);
    m_Status = QStringLiteral("Removed duplicates %1").arg(removed);
    m_Modified = 1;
    ShowMessageGraph(QStringLiteral("Dictionary"), QStringLiteral("Removed %1 entries").arg(removed),
                     QStringLiteral("%1 entries").arg(m_Dictionary->GetEntryCount()));
}

// LeaveEntry comes first and can stop the command, before any question is asked or undo step
// opened.
void DictionaryEditorModel::OnCleanUp()
{
    if (!m_Dictionary || !LeaveEntry())
        return;
    // Read ahead of the question for the same reason as in OnMerge; it goes to CleanUpDictionary
    // as the first of its three options.
    const bool content = ctrlHeld ? ctrlHeld() : ctrlDown();
    // In lexicon mode Clean Up empties the text of every entry: asked first, No by default.
    if (m_LexiconMode && !m_Dictionary->secondFormat
        && !confirmed(m_ParentWindow,
                      QStringLiteral("Clean Up empties the text of every entry of the lexicon and sets invalid "
                                     "flags to 1.\r\n\r\nGo on?"),
                      tw::ui::MB_DEFBUTTON2))
        return;
    tw::WaitCursor wait;
    UndoStep step(*this, QStringLiteral("Clean Up"));
    // A progress window appears only for a dictionary that is neither secondFormat nor in lexicon
    // mode, and only if makeProgress is set. Otherwise the silent NullProgress stands in, so
    // CleanUpDictionary gets a progress object either way. Both are locals that outlive the call,
    // as the reference needs.
    std::unique_ptr<FetchProgress> window;
    if (!m_Dictionary->secondFormat && !m_LexiconMode && makeProgress)
        window = makeProgress();
    NullProgress quiet;
    FetchProgress& progress = window ? *window : static_cast<FetchProgress&>(quiet);
    const CleanUpResult r =
        CleanUpDictionary(*m_Dictionary, {content, m_LexiconMode != 0, m_MainThesaurusMode != 0}, progress);
    // A cancelled run leaves the status line, the modified mark and the clean-up advice as they
    // were.
    if (r.outcome == CleanUpResult::Cancelled)
        return;
    // Outcomes other than Done and Cancelled skip the search and the graph but still report their
    // status below, and r.modified() decides on the modified mark.
    if (r.outcome == CleanUpResult::Done) {
        m_CleanUpAdvised = 0;
        OnSearch();
    }
    // Assigned after OnSearch, so that the clean-up's message is the one left in the status line
    // whatever the search put there.
    m_Status = CleanUpStatusText(r);
    if (r.modified())
        m_Modified = 1;
    // Closed by hand and not at the end of the function as in the other commands, so that trimming
    // the search text and drawing the message graph fall outside the undo step.
    step.Close();
    if (r.outcome == CleanUpResult::Done) {
        m_SearchText = m_SearchText.trimmed();
        ShowMessageGraph(QStringLiteral("Dictionary Cleaned"), QStringLiteral("Removed %1 entries").arg(r.removed),
                         QStringLiteral("%1 entries").arg(m_Dictionary->GetEntryCount()));
    }
}

// Reports on the dictionary without marking it modified or opening an undo step; what changes is
// the status line, the graph and, if the writer agrees, the word index.
void DictionaryEditorModel::OnCountVocabulary()
{
    if (!m_Dictionary)
        return;
    tw::WaitCursor wait;
    const VocabularyCount count = CountDictionaryVocabulary(*m_Dictionary);
    m_Status = QStringLiteral("Vocabulary %1").arg(count.unique);
    // Clearing keeps the navigation history, and AddRootNode then adds the root's text to it
    // unless that is already its last word.
    m_Graph.Clear();
    m_Graph.imageSource = nullptr;
    for (const GraphNodeSpec& node : VocabularyGraph(count)) {
        // Only the root's place is special: AddRootNode puts it in front wherever it comes in the
        // list, while the other nodes keep the list's order.
        switch (node.kind) {
        case GraphNodeSpec::Root: m_Graph.AddRootNode(node.text, node.colour, node.id); break;
        case GraphNodeSpec::Node: m_Graph.AddNode(node.text, node.colour, node.id); break;
        case GraphNodeSpec::Shaded: m_Graph.AddShadedNode(node.text, node.colour, node.id); break;
        }
    }
    // The count frees the word index; an index the writer built is asked
    // about first, and kept by default.
    if (!m_WordIndex.IsEmpty()
        && confirmed(m_ParentWindow,
                     QStringLiteral("Index with %1 words already exist. Count Vocabulary empties it.\r\n\r\n"
                                    "YES - Empty the Index\r\nNO - Keep the Index")
                         .arg(m_WordIndex.GetSize()),
                     tw::ui::MB_DEFBUTTON2)) {
        m_WordIndex.RemoveAll();
    }
    // Comes last because Clear stopped the layout; it also raises the revision once more, so the
    // dialog sees the finished graph as a change.
    m_Graph.StartLayout();
}

} // namespace dicted
