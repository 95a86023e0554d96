#pragma once
// What the deep-dive synonym dialog shows for a word, without the window: the
// root word and its synonyms from a thesaurus (filtered by word group or by
// length, optionally only words a style assistant uses), and the word the
// dialog hands back, inflected like the word it was opened on. The nodes go to
// a graph through the small interface below; the dialog's graph is the word
// graph control, tests record them.
//
// Thread: the window thread; the thesaurus and the lexicon are only read.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>

class CDictionary;
class CPosLexicon;

class DeepDiveGraph {
public:
    virtual ~DeepDiveGraph() = default;
    virtual void Clear() = 0;
    virtual void AddRootNode(const QString& text, uint32_t colour, int id) = 0;
    virtual void AddNode(const QString& text, uint32_t colour, int id) = 0;
    virtual void AddNodeIfNew(const QString& text, uint32_t colour, int id) = 0;
    virtual void AddShadedNode(const QString& text, uint32_t colour, int id) = 0;
    virtual void AddSecondaryNode(const QString& text) = 0;
    virtual int NodeCount() const = 0;
};

// The filter tabs' ids.
enum : int { kFilterAll = 2000, kFilterShort = 201, kFilterLong = 202, kFilterOther = 0 };

class DeepDive {
public:
    static constexpr int kNodeCap = 120;   // no node is added once the graph holds more

    const CDictionary* m_Thesaurus = nullptr;
    const CPosLexicon* m_Lexicon = nullptr;
    // Set in the cross-referenced mode: true when the assistant's books use the word.
    std::function<bool(const std::string& word)> m_CorpusContains;
    std::string m_InitialWord;
    std::vector<std::string> m_PresetWords;
    int m_Filter = kFilterAll;
    int m_OpeningTag = 0;

    // Results of the last Show.
    std::string m_ShownText;          // the word as asked for, lower-cased
    std::string m_Word;               // the word whose entries were shown
    std::string m_ResultWord;         // m_Word inflected like the opening word
    int m_ResultTag = 0;              // the result's first tag (102 for an empty result)
    bool m_Possessive = false;
    bool m_BaseForm = false;
    uint32_t m_HeadingColour = 0;

    // Opening: the word defaults to "Dictionary"; the opening word's tag; the
    // preset filter (21, 37, 16, 29, or 101 for "Other"); returns the tab id to
    // select, or -1 to leave the tabs as they are.
    int Open(int presetFilter);
    // Shows a word: clears the graph and adds its nodes.
    void Show(const std::string& word, DeepDiveGraph& graph);
    // The two bubbles of the word pair: the opening word ("" when the result is
    // the same) and the result.
    QString PairFirst() const;
    uint32_t PairSecondColour() const;

private:
    void AddEntries(const std::string& word, DeepDiveGraph& graph) const;
    void Inflect();
};
