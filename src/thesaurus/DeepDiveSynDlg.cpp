/*
 * Runs the synonym cloud: the constructor copies the request into the model, builds the widgets
 * and shows the opening word. Searches, tab changes and node clicks then meet in ShowWordGraph,
 * where the model fills the graph through a GraphSink and the heading colour, history, result word
 * and word pair are refreshed. RunDeepDive reads the result word and insert mode once the dialog
 * has been accepted. ShowWordGraph starts the graph's layout, so the closing paths and the
 * destructor stop it again.
 */
#include "thesaurus/DeepDiveSynDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "assistants/AssistantDialogs.h"
#include "assistants/PanelRules.h"
#include "controls/SmallControls.h"
#include "controls/Statics.h"
#include "controls/TabBar.h"
#include "controls/TitleControls.h"
#include "controls/WordBubble.h"
#include "controls/WordGraph.h"
#include "language/Dictionary.h"
#include "platform/CodePage.h"

namespace {

// The dialog's graph as the deep dive's node sink.
class GraphSink : public DeepDiveGraph {
public:
    // Borrows the graph, which must outlive the sink; ShowWordGraph makes one on the stack for a
    // single call.
    explicit GraphSink(tw::CFroceDirectedGraph* g) : m_g(g) {}
    void Clear() override { m_g->Clear(); }
    void AddRootNode(const QString& t, uint32_t c, int id) override { m_g->AddRootNode(t, c, id); }
    void AddNode(const QString& t, uint32_t c, int id) override { m_g->AddNode(t, c, id); }
    void AddNodeIfNew(const QString& t, uint32_t c, int id) override { m_g->AddNodeIfNew(t, c, id); }
    void AddShadedNode(const QString& t, uint32_t c, int id) override { m_g->AddShadedNode(t, c, id); }
    void AddSecondaryNode(const QString& t) override { m_g->AddSecondaryNode(t); }
    int NodeCount() const override { return int(m_g->m_nodes.size()); }

private:
    tw::CFroceDirectedGraph* m_g;
};

// The id doubles as the model's filter: OnTabChange copies the chosen tab's id into
// m_Model.m_Filter, so a changed id changes what the model is asked for.
struct Tab {
    const char* label;
    int id;
    int colourKind;   // -1: the plain tab colour
};
// The three tabs at -1 take 0xF0F0F0 directly, while "Other" with its 0 still goes through
// GetWordKindColor.
constexpr Tab kTabs[] = {
    {"All Words", 2000, -1}, {"Short", 201, -1}, {"Long", 202, -1}, {".Nouns", 21, 21},
    {"Verbs", 37, 37},       {"Adverbs", 29, 29}, {"Adjectives", 16, 16}, {"Other", 0, 0},
};

} // namespace

// The model gets its sources and words before Open and ShowWordGraph use it. The widgets are
// children of the dialog, so Qt deletes them with it.
CDeepDiveSynDlg::CDeepDiveSynDlg(const DeepDiveRequest& request, QWidget* parent)
    : QDialog(parent), m_Graph(new tw::CFroceDirectedGraph(this)), m_WordPair(new tw::CDrawWordwnd(this)),
      m_FilterTabs(new tw::CNewTabBar(this)), m_Heading(new tw::CHeadStatic(this)),
      m_SearchEdit(new tw::CTitleEdit(this)), m_HistoryEdit(new QLineEdit(this)),
      m_ReplaceButton(new QPushButton(QStringLiteral("Replace Under Cursor "), this)),
      m_CloseButton(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("DeepDiveSynDlg"));
    setWindowTitle(QStringLiteral("Synonyms Cloud"));
    m_SearchEdit->setObjectName(QStringLiteral("Search1012"));
    m_SearchEdit->setBackgroundColor(0xFFFFFF);
    m_HistoryEdit->setObjectName(QStringLiteral("Trail1001"));
    m_Graph->setObjectName(QStringLiteral("Graph1026"));
    m_FilterTabs->setObjectName(QStringLiteral("Tabs1049"));
    m_ReplaceButton->setObjectName(QStringLiteral("Replace1053"));
    m_CloseButton->setObjectName(QStringLiteral("Close1"));

    m_Model.m_Thesaurus = request.thesaurus;
    m_Model.m_Lexicon = request.lexicon;
    m_Model.m_CorpusContains = request.corpusContains;
    m_Model.m_InitialWord = request.word;
    m_Model.m_PresetWords = request.presetWords;

    auto* search = new QPushButton(QStringLiteral("Search"), this);
    search->setObjectName(QStringLiteral("Search1050"));
    // Enter in the dialog runs the search. The other buttons give up autoDefault, because QDialog
    // would otherwise let a focused one take over as the default button.
    search->setDefault(true);
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("Copy1015"));
    m_ReplaceButton->setAutoDefault(false);
    m_CloseButton->setAutoDefault(false);
    copy->setAutoDefault(false);
    tw::showReadOnly(m_HistoryEdit);

    m_Graph->ApplyUiScale();
    m_Heading->setText(request.caption);
    m_FilterTabs->m_nStyle = 2;
    m_FilterTabs->m_bMultiRow = false;
    m_FilterTabs->m_bColorMode = true;
    for (const Tab& t : kTabs)
        m_FilterTabs->AddTab(QString::fromLatin1(t.label), unsigned(t.id),
                             t.colourKind < 0 ? 0xF0F0F0 : GetWordKindColor(t.colourKind, 0xF0F0F0));

    // Sizes follow the font, with 12 as the floor: a font height of 16 gives a heading of 24, tabs
    // of 26 and a word pair of at least 288 by 40.
    const int unit = std::max(12, fontMetrics().height());
    m_Heading->setFixedHeight(unit + 8);
    m_WordPair->setMinimumSize(18 * unit, 2 * unit + 8);
    m_FilterTabs->setFixedHeight(unit + 10);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Heading);
    auto* top = new QHBoxLayout;
    top->addWidget(m_SearchEdit, 2);
    top->addWidget(search);
    top->addWidget(m_WordPair, 3);
    top->addWidget(m_ReplaceButton);
    layout->addLayout(top);
    layout->addWidget(m_FilterTabs);
    layout->addWidget(m_Graph, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_HistoryEdit, 1);
    bottom->addWidget(copy);
    bottom->addWidget(m_CloseButton);
    layout->addLayout(bottom);
    resize(950, 700);

    // The presence of the word test, not the name, selects the cross-referenced title. Without a
    // thesaurus the other title simply ends after the dash.
    if (request.corpusContains)
        setWindowTitle(QStringLiteral("Assistant's Suggestions - ") + request.corpusName);
    else
        setWindowTitle(QStringLiteral("Synonyms - ") +
                       (request.thesaurus ? request.thesaurus->description : QString()));

    // A negative result leaves the tab selection alone. The tab is selected before notify is
    // connected, so this cannot run OnTabChange, and the first graph is drawn once, further down.
    const int tab = m_Model.Open(request.presetFilter);
    if (tab >= 0)
        m_FilterTabs->SelectTabById(unsigned(tab));
    m_SearchEdit->ShowGivenText(tw::cp::fromCp1252(m_Model.m_InitialWord));
    // Puts the word the user came from at the head of the trail before the first ShowWordGraph
    // reads the history text. The two lists grow together, so an entry added to one needs its
    // partner in the other.
    if (!request.previousWord.isEmpty()) {
        m_Graph->m_history.append(request.previousWord);
        m_Graph->m_historyIds.push_back(0);
    }

    connect(search, &QPushButton::clicked, this, &CDeepDiveSynDlg::OnSearch);
    connect(copy, &QPushButton::clicked, this, &CDeepDiveSynDlg::OnCopy);
    connect(m_ReplaceButton, &QPushButton::clicked, this, &CDeepDiveSynDlg::OnReplace);
    connect(m_CloseButton, &QPushButton::clicked, this, &CDeepDiveSynDlg::OnCloseButton);
    connect(m_Graph, &tw::CFroceDirectedGraph::notify, this, [this](int node, int) { OnGraphClick(node); });
    connect(m_FilterTabs, &tw::CNewTabBar::notify, this, [this](int, int) { OnTabChange(); });

    ShowWordGraph(tw::cp::fromCp1252(m_Model.m_InitialWord));
    // Comes last so that an opener's own title replaces the one chosen above.
    if (!request.titleText.isEmpty())
        setWindowTitle(request.titleText);
}

// The graph still exists here, since QWidget deletes its children after this body has run.
CDeepDiveSynDlg::~CDeepDiveSynDlg()
{
    m_Graph->StopLayout();
}

// Without a thesaurus nothing changes, and m_ResultWord keeps its earlier value, which is empty at
// the start. Otherwise the word goes to the model in Windows-1252 and the result comes back as a
// QString.
void CDeepDiveSynDlg::ShowWordGraph(const QString& word)
{
    if (!m_Model.m_Thesaurus)
        return;
    GraphSink sink(m_Graph);
    m_Model.Show(tw::cp::toCp1252(word), sink);
    m_Heading->accentColor = m_Model.m_HeadingColour;
    m_Heading->update();
    // The back node joins after the model has filled the graph and before the layout starts, so it
    // is laid out with the rest.
    m_Graph->AddBackNode();
    m_Graph->StartLayout();
    m_HistoryEdit->setText(m_Graph->GetHistoryText());
    m_ResultWord = tw::cp::fromCp1252(m_Model.m_ResultWord);
    m_WordPair->SetWords(m_Model.PairFirst(), 0xB2A9DC, m_ResultWord, m_Model.PairSecondColour());
    m_Graph->update();
}

// An index outside the current nodes is ignored, which covers negative values too.
void CDeepDiveSynDlg::OnGraphClick(int node)
{
    if (node < 0 || size_t(node) >= m_Graph->m_nodes.size())
        return;
    const tw::Node& n = m_Graph->m_nodes[size_t(node)];
    // For a node of kind 2 the clicked key wins over the node's text, unless the key is empty. The
    // word is held as a separate QString because ShowWordGraph refills the graph, after which the
    // reference n may no longer be valid.
    const QString word = n.kind == 2 && !m_Graph->m_strClickedKey.isEmpty() ? m_Graph->m_strClickedKey : n.text;
    ShowWordGraph(word);
    m_SearchEdit->ShowGivenText(word);
}

void CDeepDiveSynDlg::OnTabChange()
{
    const int i = m_FilterTabs->m_nCurrent;
    // Translates the tab's position into its id: position 3 is the fourth entry of kTabs, so the
    // filter becomes 21. A position outside the id list gives -1.
    m_Model.m_Filter = i >= 0 && size_t(i) < m_FilterTabs->m_ids.size() ? int(m_FilterTabs->m_ids[size_t(i)]) : -1;
    ShowWordGraph(m_SearchEdit->text());
}

void CDeepDiveSynDlg::OnSearch()
{
    // Takes the text as typed and keeps the current filter.
    ShowWordGraph(m_SearchEdit->text());
}

void CDeepDiveSynDlg::OnCopy()
{
    // A selection the user made is copied as it is; without one the whole trail is selected and
    // copied.
    if (!m_HistoryEdit->hasSelectedText())
        m_HistoryEdit->selectAll();
    QApplication::clipboard()->setText(m_HistoryEdit->selectedText());
    m_HistoryEdit->setFocus();
}

// Accepting is what makes RunDeepDive return true; the word handed back is the one the last
// ShowWordGraph left in m_ResultWord.
void CDeepDiveSynDlg::OnReplace()
{
    m_Graph->StopLayout();
    m_InsertMode = 0;
    accept();
}

void CDeepDiveSynDlg::OnCloseButton()
{
    m_Graph->StopLayout();
    // Calls the base class by name: a plain reject() would reach the override below, which calls
    // this method again without end.
    QDialog::reject();
}

// Escape arrives here through QDialog, so it takes the same path as the Close button.
void CDeepDiveSynDlg::reject()
{
    OnCloseButton();
}

// QDialog::closeEvent may call reject() in turn, and the destructor stops the layout as well, so
// StopLayout has to bear repeated calls.
void CDeepDiveSynDlg::closeEvent(QCloseEvent* e)
{
    m_Graph->StopLayout();
    QDialog::closeEvent(e);
}

// On false, chosen and mode are left untouched. On true they are copied out before the local
// dialog is destroyed.
bool RunDeepDive(const DeepDiveRequest& request, QWidget* parent, QString& chosen, int& mode)
{
    CDeepDiveSynDlg dlg(request, parent);
    if (assistants::runModal(dlg) != QDialog::Accepted)
        return false;
    chosen = dlg.m_ResultWord;
    mode = dlg.m_InsertMode;
    return true;
}

// The request is taken by value, so the fields overwritten here do not change the caller's copy.
// Text that reduces to nothing returns false before any dialog is built.
bool ShowDeepDiveSynonyms(const QString& text, DeepDiveRequest request, QWidget* parent, QString& chosen, int& mode)
{
    const std::string word = board::ReduceDeepDiveWord(tw::cp::toCp1252(text));
    if (word.empty())
        return false;
    request.caption = QStringLiteral("Assistant cross-referenced Synonyms");
    request.word = word;
    request.contextWord.clear();
    request.presetFilter = 0;
    return RunDeepDive(request, parent, chosen, mode);
}
