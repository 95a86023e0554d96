#pragma once
// What the dictionary editor's word graph shows, kept apart from the graph
// window so that the editor's commands can be tested without one: the nodes
// in the order they were added and the navigation history. The dialog copies
// it into the graph window after each command.
#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

class CImageCollection;

namespace dicted {

struct GraphNode {
    enum Style { Root, Word, Shaded, Back };
    QString text;
    uint32_t color = 0;   // 0x00BBGGRR
    int id = 0;
    Style style = Word;
    friend bool operator==(const GraphNode&, const GraphNode&) = default;
};

class EditorGraph {
public:
    // Empties the nodes (the history stays), stops the layout.
    void Clear();
    // The root also goes onto the history unless it is its last word already.
    void AddRootNode(const QString& word, uint32_t color, int id);
    void AddNode(const QString& word, uint32_t color, int id);
    void AddShadedNode(const QString& word, uint32_t color, int id);
    // A node for the history word before the last; returns it ("" when the history is shorter).
    QString AddBackNode();
    void PopHistory();
    // A head word that is gone: it leaves the history wherever it stands there
    // (no back node leads to it), and a word left twice in a row stays once.
    void ForgetWord(const QString& word);
    // The head word the graph is drawn around ("" without a root node).
    QString RootWord() const;
    QString GetPreviousWord() const;
    void ClearHistory() { history.clear(); historyIds.clear(); }
    void StartLayout() { layoutRunning = true; ++revision; }
    void StopLayout() { layoutRunning = false; }

    std::vector<GraphNode> nodes;
    QStringList history;
    std::vector<unsigned> historyIds;
    CImageCollection* imageSource = nullptr;
    bool layoutRunning = false;
    // Raised by every change of the nodes; the dialog redraws when it moved.
    unsigned revision = 0;
};

} // namespace dicted
