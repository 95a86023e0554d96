/*
 * Keeps the nodes of the word graph and the trail of head words visited. The history and
 * historyIds run in parallel, one id for each word, so code that changes one must change the
 * other. Changes to the nodes raise the revision, while changes to the history alone do not.
 */
#include "dictionary_editor/EditorGraph.h"

namespace dicted {

void EditorGraph::Clear()
{
    layoutRunning = false;
    nodes.clear();
    ++revision;
}

void EditorGraph::AddRootNode(const QString& word, uint32_t color, int id)
{
    // The root goes to the front, since RootWord looks at the first node and nowhere else.
    nodes.insert(nodes.begin(), GraphNode{word, color, id, GraphNode::Root});
    if (history.isEmpty() || history.last() != word) {
        history.append(word);
        historyIds.push_back(unsigned(id));
    }
    ++revision;
}

void EditorGraph::AddNode(const QString& word, uint32_t color, int id)
{
    if (word.isEmpty())
        return;
    nodes.push_back(GraphNode{word, color, id, GraphNode::Word});
    ++revision;
}

void EditorGraph::AddShadedNode(const QString& word, uint32_t color, int id)
{
    if (word.isEmpty())
        return;
    nodes.push_back(GraphNode{word, color, id, GraphNode::Shaded});
    ++revision;
}

QString EditorGraph::AddBackNode()
{
    if (history.size() < 2)
        return {};
    const QString word = history[history.size() - 2];
    // The word stays in the history; taking it off is left to PopHistory.
    nodes.push_back(GraphNode{word, 0xFFFFFF, int(historyIds[historyIds.size() - 2]), GraphNode::Back});
    ++revision;
    return word;
}

void EditorGraph::PopHistory()
{
    if (history.isEmpty())
        return;
    history.removeLast();
    if (!historyIds.empty())
        historyIds.pop_back();
}

void EditorGraph::ForgetWord(const QString& word)
{
    QStringList kept;
    std::vector<unsigned> keptIds;
    for (qsizetype i = 0; i < history.size(); ++i) {
        // With the history run, walk, run, forgetting "Walk" drops the second word whatever its
        // case, and the last "run" then follows an equal word and is dropped too, leaving one
        // "run" with its first id.
        if (history[i].compare(word, Qt::CaseInsensitive) == 0 || (!kept.isEmpty() && kept.last() == history[i]))
            continue;
        kept.append(history[i]);
        keptIds.push_back(size_t(i) < historyIds.size() ? historyIds[size_t(i)] : 0u);
    }
    history = std::move(kept);
    historyIds = std::move(keptIds);
}

QString EditorGraph::RootWord() const
{
    return !nodes.empty() && nodes.front().style == GraphNode::Root ? nodes.front().text : QString();
}

QString EditorGraph::GetPreviousWord() const
{
    return history.size() < 2 ? QString() : history[history.size() - 2];
}

} // namespace dicted
