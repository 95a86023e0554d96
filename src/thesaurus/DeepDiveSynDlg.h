#pragma once
// The "Synonyms Cloud" dialog: a word's synonyms as a word graph, filtered by
// word group or length; a click on a node moves to that word, the trail of
// visited words sits below, and "Replace Under Cursor" hands back the shown
// word inflected like the word the dialog was opened on.
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "thesaurus/DeepDive.h"

class QLineEdit;
class QPushButton;
namespace tw {
class CDrawWordwnd;
class CFroceDirectedGraph;
class CHeadStatic;
class CNewTabBar;
class CTitleEdit;
} // namespace tw

// What an opener hands the dialog.
struct DeepDiveRequest {
    const CDictionary* thesaurus = nullptr;
    const CPosLexicon* lexicon = nullptr;
    // Cross-referenced mode: the assistant's word test and its name.
    std::function<bool(const std::string& word)> corpusContains;
    QString corpusName;
    std::string word;
    std::string contextWord;
    QString caption = QStringLiteral("Deep Dive into Synonyms");
    QString previousWord;
    QString titleText;
    int presetFilter = 0;
    std::vector<std::string> presetWords;
};

class CDeepDiveSynDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDeepDiveSynDlg(const DeepDiveRequest& request, QWidget* parent = nullptr);
    ~CDeepDiveSynDlg() override;

    DeepDive m_Model;
    QString m_ResultWord;
    int m_InsertMode = 0;

    tw::CFroceDirectedGraph* m_Graph;
    tw::CDrawWordwnd* m_WordPair;
    tw::CNewTabBar* m_FilterTabs;
    tw::CHeadStatic* m_Heading;
    // The word the dialog puts in the search box (the word it opened on, a
    // word clicked in the graph) is its given text: the writer's first text
    // replaces it whole.
    tw::CTitleEdit* m_SearchEdit;
    QLineEdit* m_HistoryEdit;
    QPushButton* m_ReplaceButton;
    QPushButton* m_CloseButton;

    void ShowWordGraph(const QString& word);
    void OnSearch();
    void OnCopy();
    void OnReplace();
    void OnCloseButton();
    // A node click (its index in the graph) or a tab change (the tab's id).
    void OnGraphClick(int node);
    void OnTabChange();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
};

// Runs the dialog modally (through the assistants' modal hook when a test has
// set one); true with the word and insert mode when the user chose a word.
bool RunDeepDive(const DeepDiveRequest& request, QWidget* parent, QString& chosen, int& mode);

// The assistant's deep dive: the text reduced to one look-up word; nothing
// when it reduces to nothing. The request carries thesaurus, lexicon and
// assistant; the caption is "Assistant cross-referenced Synonyms".
bool ShowDeepDiveSynonyms(const QString& text, DeepDiveRequest request, QWidget* parent, QString& chosen, int& mode);
