#include "thesaurus/SynthThesaurusDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "assistants/Corpus.h"
#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "controls/WordGraph.h"
#include "core/UserDiffData.h"
#include "itemviews/TraitsWnd.h"
#include "items/TraitsItemList.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/StorableWords.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "platform/WaitCursor.h"
#include "thesaurus/DeepDive.h"
#include "thesaurus/FetchProgressDlg.h"

namespace {

const QString kDocument = QStringLiteral("Document");

class GraphSink : public DeepDiveGraph {
public:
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

// The folder of a chosen file, kept for the next file dialog.
void RememberFolder(const QString& key, const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    tw::Settings::setString(kDocument, key, slash < 0 ? path : path.left(slash));
}

void ClearHistory(tw::CFroceDirectedGraph* g)
{
    g->m_history.clear();
    g->m_historyIds.clear();
}

} // namespace

CSynthThesaurusDlg::CSynthThesaurusDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Synthetize Thematic Thesaurus"));
    // Positions in dialog units, as the layout was drawn.
    const QFontMetrics fm(font());
    const int average =
        (fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26 + 1) / 2;
    const int height = fm.height();
    const auto place = [&](QWidget* w, int x, int y, int cx, int cy) {
        w->setGeometry(x * average / 4, y * height / 8, cx * average / 4, cy * height / 8);
    };
    const auto button = [&](const QString& text, int x, int y, int cx, int cy) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        place(b, x, y, cx, cy);
        return b;
    };
    const auto label = [&](const QString& text, int x, int y, int cx, int cy) {
        auto* l = new QLabel(text, this);
        place(l, x, y - 2, cx + 40, cy + 4);
    };
    const auto combo = [&](const QStringList& items, int x, int y, int cx) {
        auto* c = new QComboBox(this);
        c->addItems(items);
        place(c, x, y, cx, 14);
        return c;
    };
    const auto edit = [&](int x, int y, int cx, int cy) {
        auto* e = new QLineEdit(this);
        place(e, x, y, cx, cy);
        return e;
    };

    m_Heading = new tw::CHeadStatic(QStringLiteral("Synthetise Thesaurus from a book (AI)"), this);
    place(m_Heading, 7, 8, 315, 10);
    m_LoadBook = button(QStringLiteral("Load TXT book"), 7, 25, 68, 14);
    m_StartButton = button(QStringLiteral("Start"), 85, 25, 66, 14);
    m_StopButton = button(QStringLiteral("Stop"), 164, 25, 68, 14);
    m_StopButton->setEnabled(false);
    label(QStringLiteral("AI Vocabulary Depth"), 7, 51, 67, 8);
    m_DepthCombo = combo({QStringLiteral("1-pass, Basic, 0% expansion"), QStringLiteral("2-pass, Good, +80% expansion"),
                          QStringLiteral("3-pass, Recomended +92% expansion"),
                          QStringLiteral("4-pass, Higher +93% expansion"),
                          QStringLiteral("5-pass, Even Higher +93.1% expansion")},
                         83, 48, 148);
    label(QStringLiteral("Optional Word Inject"), 7, 70, 68, 8);
    m_InjectButton = button(QStringLiteral("..."), 84, 67, 21, 14);
    m_CsvHeading = new tw::CHeadStatic(QStringLiteral("Import CSV"), this);
    m_CsvHeading->accentColor = 0xE9569B;
    place(m_CsvHeading, 7, 89, 314, 10);
    m_ImportButton = button(QStringLiteral("Import from CSV"), 7, 102, 88, 14);
    m_ModeCombo = combo({QStringLiteral("Normal"), QStringLiteral("Symmetrical Self-Reference"),
                         QStringLiteral("Pointer Cyclical Reference"), QStringLiteral("Reverse Dictionary"),
                         QStringLiteral("AI Expand Head Words")},
                        111, 102, 106);
    m_SortCombo = combo({QStringLiteral("No sort entries"), QStringLiteral("Sort A-Z"),
                         QStringLiteral("Sort by String Length")},
                        231, 102, 93);
    m_Help = new tw::CHelpStatic(this);
    m_Help->text = QStringLiteral("You can synthesize a thesaurus from any e-book(s) in *.txt format.\r\nYou can load "
                                  "multiple books from the same author or style to obtain wider vocabulary. (Just "
                                  "click the Load TXT again and *append* another book.)");
    m_Help->AppendLine(QStringLiteral("You can also create dictionary by loading CVS (excel) file. The Format of CSV file:"));
    m_Help->AppendLine(QStringLiteral(
        "Each line is a new entry. (duplicate words are ok). Example:\r\nsay, (VB), speak, tell, utter\r\nsay, (NN), "
        "voice, role, part, idea\r\n\r\n(NN) - noun, (VB)-verb, (JJ)-Adjective, (RB)-Adverb, (AN)-Antonym. If you "
        "don't specify the POS type, it will be determined from the lexicon."));
    place(m_Help, 7, 125, 320, 50);
    m_Progress = new QProgressBar(this);
    m_Progress->setTextVisible(false);
    place(m_Progress, 7, 180, 320, 14);
    m_StatusEdit = edit(7, 198, 321, 14);
    m_StatusEdit->setReadOnly(true);
    m_StatusEdit->setObjectName(QStringLiteral("status1001"));
    label(QStringLiteral("First Entry"), 41, 224, 34, 8);
    m_FirstEntryEdit = tw::NewValueEdit(this);
    place(m_FirstEntryEdit, 85, 221, 161, 14);
    m_FirstEntryEdit->setObjectName(QStringLiteral("firstEntry1012"));
    label(QStringLiteral("Description"), 39, 244, 36, 8);
    m_DescriptionEdit = tw::NewValueEdit(this);
    place(m_DescriptionEdit, 85, 241, 161, 14);
    m_DescriptionEdit->setObjectName(QStringLiteral("description1010"));
    for (QLineEdit* typed : {m_FirstEntryEdit, m_DescriptionEdit})
        connect(typed, &QLineEdit::textEdited, this, [this] { m_FieldsTyped = true; });
    m_SaveUnknown = new QCheckBox(QStringLiteral("Save Unknown words to txt file"), this);
    place(m_SaveUnknown, 83, 262, 126, 12);
    m_OpenButton = button(QStringLiteral("Open"), 209, 262, 35, 14);
    m_OpenButton->setEnabled(false);
    m_SearchEdit = new tw::CTitleEdit(this);
    m_SearchEdit->setBackgroundColor(0xFFFFFF);
    place(m_SearchEdit, 334, 7, 240, 14);
    m_SearchEdit->setObjectName(QStringLiteral("search1002"));
    m_SearchButton = button(QStringLiteral("Search"), 585, 7, 69, 14);
    m_SearchButton->setAutoDefault(true);
    m_SearchButton->setDefault(true);
    m_Graph = new tw::CFroceDirectedGraph(this);
    m_Graph->setObjectName(QStringLiteral("graph1044"));
    place(m_Graph, 335, 26, 319, 225);
    m_DeepCleanButton = button(QStringLiteral("Deep Clean Up"), 339, 262, 74, 14);
    m_SaveButton = button(QStringLiteral("Save"), 496, 262, 100, 14);
    m_CloseButton = button(QStringLiteral("Close"), 604, 262, 50, 14);
    setFixedSize(661 * average / 4, 283 * height / 8);

    m_DepthCombo->setCurrentIndex(m_Synth.m_Depth);
    m_ModeCombo->setCurrentIndex(m_Synth.m_DictionaryMode);
    m_SortCombo->setCurrentIndex(m_Synth.m_SortMode);

    m_Synth.host.showStatus = [this](const QString& t) { ShowStatus(t); };
    // An empty range would turn the bar into a busy indicator.
    m_Synth.host.setRange = [this](int low, int high) { m_Progress->setRange(low, std::max(low + 1, high)); };
    m_Synth.host.setPosition = [this](int pos) { m_Progress->setValue(pos); };
    m_Synth.host.pump = [this] { PumpDialogMessages(this); };

    connect(m_LoadBook, &QPushButton::clicked, this, &CSynthThesaurusDlg::OnLoadTxtBook);
    connect(m_InjectButton, &QPushButton::clicked, this, &CSynthThesaurusDlg::OnInjectList);
    connect(m_StartButton, &QPushButton::clicked, this, &CSynthThesaurusDlg::OnStart);
    connect(m_StopButton, &QPushButton::clicked, this, &CSynthThesaurusDlg::OnStop);
    connect(m_DeepCleanButton, &QPushButton::clicked, this, &CSynthThesaurusDlg::OnDeepCleanUp);
    connect(m_ImportButton, &QPushButton::clicked, this, &CSynthThesaurusDlg::OnImportCsv);
    connect(m_SaveButton, &QPushButton::clicked, this, &CSynthThesaurusDlg::OnSave);
    connect(m_OpenButton, &QPushButton::clicked, this, &CSynthThesaurusDlg::OnOpenUnknownWords);
    connect(m_SearchButton, &QPushButton::clicked, this, &CSynthThesaurusDlg::OnSearch);
    connect(m_CloseButton, &QPushButton::clicked, this, [this] { OnCloseDialog(); });
    connect(m_ModeCombo, &QComboBox::activated, this, [this](int) { OnDictionaryModeChange(); });
    connect(m_Graph, &tw::CFroceDirectedGraph::notify, this, [this](int node, int) { OnGraphClick(node); });
}

CSynthThesaurusDlg::~CSynthThesaurusDlg()
{
    m_Graph->StopLayout();
}

void CSynthThesaurusDlg::ShowStatus(const QString& text)
{
    m_StatusEdit->setText(text);
    m_StatusEdit->update();   // painted at the next pump
}

void CSynthThesaurusDlg::UpdateData(bool save)
{
    ThesaurusSynthesis& s = m_Synth;
    if (save) {
        m_DescriptionRead = m_DescriptionEdit->text();
        m_FirstEntryRead = m_FirstEntryEdit->text();
        s.m_Description = m_DescriptionRead;
        s.m_FirstEntry = m_FirstEntryRead;
        m_SearchRead = m_SearchEdit->text();
        s.m_SearchText = m_SearchRead;
        s.m_SortMode = std::max(0, m_SortCombo->currentIndex());
        s.m_DictionaryMode = std::max(0, m_ModeCombo->currentIndex());
        s.m_Depth = std::max(0, m_DepthCombo->currentIndex());
        s.m_SaveUnknownWords = m_SaveUnknown->isChecked();
    } else {
        m_StatusEdit->setText(s.m_Status);
        m_DescriptionEdit->ShowCommandText(s.m_Description, m_DescriptionRead);
        m_FirstEntryEdit->ShowCommandText(s.m_FirstEntry, m_FirstEntryRead);
        m_SearchEdit->ShowCommandText(s.m_SearchText, m_SearchRead);
        m_SortCombo->setCurrentIndex(s.m_SortMode);
        m_ModeCombo->setCurrentIndex(s.m_DictionaryMode);
        m_DepthCombo->setCurrentIndex(s.m_Depth);
        m_SaveUnknown->setChecked(s.m_SaveUnknownWords);
    }
}

void CSynthThesaurusDlg::SetRunningState(bool running)
{
    m_Running = running;
    for (QWidget* w : std::initializer_list<QWidget*>{m_CloseButton, m_SaveButton, m_LoadBook, m_ImportButton,
                                                      m_FirstEntryEdit, m_DescriptionEdit, m_SearchButton,
                                                      m_StartButton, m_DeepCleanButton, m_InjectButton, m_DepthCombo,
                                                      m_SortCombo, m_ModeCombo})
        w->setEnabled(!running);
    m_OpenButton->setEnabled(!running && !m_Synth.m_UnknownWordsPath.isEmpty());
}

void CSynthThesaurusDlg::ShowEntryGraph(const std::string& word)
{
    GraphSink sink(m_Graph);
    m_Synth.ShowEntryGraph(word, sink);
    m_Graph->AddBackNode();
    m_Graph->StartLayout();
}

// ---- books ------------------------------------------------------------------------

void CSynthThesaurusDlg::LoadText(bool inject)
{
    UpdateData(true);
    CWordBucket& list = inject ? m_Synth.m_InjectWords : m_Synth.m_WordIndex;
    bool reset = false;
    if (list.GetSize()) {
        const QString question =
            inject ? QStringLiteral("There is already Inject word list in memory. Append to it?\r\n\r\nYES - Append\r\n"
                                    "NO - Reset and Start new one")
                   : QStringLiteral("There is a word index in memory. Append text for greater vocabulary?\r\n\r\n"
                                    "YES - Append\r\nNO - Reset and Start new one");
        const int answer = tw::ui::messageBox(this, question, QString(), tw::ui::MB_YESNOCANCEL);
        if (answer == tw::ui::IDCANCEL)
            return;
        reset = answer == tw::ui::IDNO;
    }
    const QString path = tw::ui::getOpenFileName(this, QStringLiteral("Load"),
                                                 tw::Settings::getString(kDocument, QStringLiteral("PathS")),
                                                 QStringLiteral("Text File (*.txt)"));
    m_Synth.m_StopRequested = 0;
    if (path.isEmpty())
        return;   // a cancelled chooser leaves the list as it was
    std::string text;
    {
        tw::WaitCursor wait;
        text = LoadTextFile(path);
    }
    if (text.empty()) {
        tw::ui::messageBox(this,
                           QStringLiteral("No text could be read from the file:\n%1\n\n%2 was not changed.")
                               .arg(QDir::toNativeSeparators(path),
                                    inject ? QStringLiteral("The inject word list") : QStringLiteral("The word index")),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return;
    }
    if (reset)
        list.RemoveAll();

    CFetchProgressDlg progress;
    progress.ShowModeless(this);
    progress.SetCaption(QStringLiteral("Word Parser"));
    progress.SetTitle(inject ? QStringLiteral("Optional Inject list for Pass 2") : QStringLiteral("Importing words"));
    progress.SetMessage(
        inject ? QStringLiteral("Optional Inject list can be used to explore additional entries that may be missed by "
                                "the normal process. For the best result it should be an unrelated text (from "
                                "different author or a different style). These words will be added in pass 2 to the "
                                "AI process. The thesaurus will still adhere to the loaded book theme, but may expand "
                                "some entries.")
               : QStringLiteral("Importing words from the text file and creating index."));
    progress.SetPos(0);
    progress.Pump();
    progress.SetCloudText(QStringLiteral("Loading file"), 0xFFD5C2);
    ClearHistory(m_Graph);

    CorpusProgress parse;
    parse.status = [this](const QString& t) { ShowStatus(t); };
    parse.pump = [&progress] { progress.Pump(); };
    parse.cloud = progress.m_Cloud->List();
    parse.repaintCloud = [&progress] { progress.m_Cloud->update(); };
    {
        tw::WaitCursor wait;
        const QScopedValueRollback<bool> running(m_Running, true);
        m_Synth.AddBookText(std::move(text), GetFileNameFromPath(path), inject, &parse);
    }
    RememberFolder(QStringLiteral("PathS"), path);
    UpdateData(false);
    progress.DestroyWindow();
    JobEnded();
}

void CSynthThesaurusDlg::OnLoadTxtBook() { LoadText(false); }

void CSynthThesaurusDlg::OnInjectList() { LoadText(true); }

// ---- synthesis ------------------------------------------------------------------

void CSynthThesaurusDlg::OnStart()
{
    UpdateData(true);
    if (m_Synth.m_WordIndex.GetSize() == 0) {
        tw::ui::messageBox(this, QStringLiteral("Load a book or other txt document first"), QString(), tw::ui::MB_OK);
        return;
    }
    // A new synthesis starts from an empty thesaurus: the one built before goes.
    if (!MayDiscardResult(QStringLiteral("Start a new one and discard it?")))
        return;
    m_Synth.m_StopRequested = 0;
    SetRunningState(true);
    m_StopButton->setEnabled(false);
    ClearHistory(m_Graph);
    int result = 0;
    {
        tw::WaitCursor wait;
        m_StopButton->setEnabled(true);
        result = m_Synth.Start();
    }
    SetRunningState(false);
    m_Progress->setValue(0);
    UpdateData(false);
    if (result == 1)
        ShowEntryGraph(tw::cp::toCp1252(m_Synth.m_FirstEntry));
    JobEnded();
}

void CSynthThesaurusDlg::OnStop()
{
    m_Synth.m_StopRequested = 1;
    m_StopButton->setEnabled(false);
}

void CSynthThesaurusDlg::OnDeepCleanUp()
{
    CFetchProgressDlg progress;
    progress.ShowModeless(this);
    progress.SetCaption(QStringLiteral("Deep Cleaner"));
    progress.SetTitle(QStringLiteral("Deep Clean Up"));
    progress.SetMessage(QStringLiteral(
        "Cleaning entries with same synonyms used more than once (for example as noun and in verbs)"));
    m_Running = true;
    m_JobWindow = &progress;
    m_Synth.DeepCleanUp(progress);
    m_JobWindow = nullptr;
    m_Running = false;
    UpdateData(false);
    progress.DestroyWindow();
    JobEnded();
}

// ---- CSV import -----------------------------------------------------------------

void CSynthThesaurusDlg::OnImportCsv()
{
    UpdateData(true);
    // "make new one" empties the dictionary only once a file has been chosen and read.
    bool replace = false;
    if (m_Synth.m_Dictionary.GetEntryCount()) {
        const int answer = tw::ui::messageBox(this,
                                              QStringLiteral("There is dictionary in memory. Append to exisitng?\r\n\r\n"
                                                             "YES - Append\r\nNO - meake new one"),
                                              QString(), tw::ui::MB_YESNOCANCEL);
        if (answer == tw::ui::IDCANCEL)
            return;
        replace = answer == tw::ui::IDNO;
    }
    const QString path = tw::ui::getOpenFileName(this, QStringLiteral("Load Verb file"),
                                                 tw::Settings::getString(kDocument, QStringLiteral("PathSCVS")),
                                                 QStringLiteral("Text File (*.csv)"));
    m_Synth.m_StopRequested = 0;
    if (path.isEmpty())
        return;
    RememberFolder(QStringLiteral("PathSCVS"), path);
    m_StopButton->setEnabled(true);
    SetRunningState(true);
    const int result = m_Synth.ImportCsv(path, replace);
    SetRunningState(false);
    m_Progress->setValue(0);
    UpdateData(false);
    if (result < 0)
        tw::ui::messageBox(this, QStringLiteral("The file could not be read: %1").arg(path), QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONERROR);
    else if (!m_Synth.m_LeftOut.isEmpty())
        tw::ui::messageBox(this, tw::wordsLeftOutMessage(m_Synth.m_LeftOut), QStringLiteral("Import from CSV"),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    JobEnded();
}

// ---- saving ---------------------------------------------------------------------

bool CSynthThesaurusDlg::OnSave()
{
    UpdateData(true);
    if (m_Synth.m_Dictionary.GetEntryCount() == 0) {
        tw::ui::messageBox(this,
                           QStringLiteral("The dictionary is still empty. You need to Load TXT book then press Start, "
                                          "or Import CSV file."),
                           QString(), tw::ui::MB_OK);
        return false;
    }
    const QString folder =
        CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).CreateUserFolder();
    QString path = tw::ui::getSaveFileName(
        this, QStringLiteral("Save Thesaurus"), folder + QLatin1Char('/') + m_Synth.m_BookTitle,
        QStringLiteral("Tamblewick/Korrin Dictionary File (*.dic);;Tamblewick/Korrin Partial Dictionary File (*.dcc)"),
        QStringLiteral("dic"));
    if (path.isEmpty())
        return false;
    QString error;
    bool saved = false;
    {
        tw::WaitCursor wait;
        saved = m_Synth.Save(path, &error);
    }
    m_OpenButton->setEnabled(!m_Running && !m_Synth.m_UnknownWordsPath.isEmpty());
    if (!saved) {
        tw::ui::messageBox(this, error, QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        return false;
    }
    m_FieldsTyped = false;
    if (const QString name = QFileInfo(path).fileName(); !m_SavedFiles.contains(name, Qt::CaseInsensitive))
        m_SavedFiles << name;
    return true;
}

void CSynthThesaurusDlg::OnOpenUnknownWords()
{
    if (!m_Synth.m_UnknownWordsPath.isEmpty())
        tw::ui::openExternal(this, m_Synth.m_UnknownWordsPath);
}

// ---- looking at the result ------------------------------------------------------

void CSynthThesaurusDlg::OnSearch()
{
    UpdateData(true);
    ClearHistory(m_Graph);
    ShowEntryGraph(tw::cp::toCp1252(m_Synth.m_SearchText));
}

void CSynthThesaurusDlg::OnGraphClick(int node)
{
    if (node < 0 || size_t(node) >= m_Graph->m_nodes.size())
        return;
    const tw::Node& n = m_Graph->m_nodes[size_t(node)];
    const QString word = n.kind == 2 && !m_Graph->m_strClickedKey.isEmpty() ? m_Graph->m_strClickedKey : n.text;
    UpdateData(true);
    if (n.kind == 2)
        m_Graph->PopHistory();   // back to the word shown before: it is added again as the root
    ShowEntryGraph(tw::cp::toCp1252(word));
    m_Synth.m_SearchText = word;
    m_SearchEdit->ShowGivenText(word);
}

void CSynthThesaurusDlg::OnDictionaryModeChange()
{
    UpdateData(true);
    if (m_Synth.m_DictionaryMode == 2)
        tw::ui::messageBox(this,
                           QStringLiteral("This will create a special cyclical dictionary with self-referenced "
                                          "pointers, instead of entries.\r\nSuch dictionary would be limited in "
                                          "editing as many entries will only point to other entries."),
                           QString(), tw::ui::MB_OK);
}

// ---- closing --------------------------------------------------------------------

bool CSynthThesaurusDlg::MayDiscardResult(const QString& question)
{
    // Asked whatever the size: an emptied result may stand for work not yet saved.
    if (!m_Synth.m_Unsaved)
        return true;
    return tw::ui::messageBox(this, QStringLiteral("The thesaurus built here has not been saved.\r\n") + question,
                              QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION | tw::ui::MB_DEFBUTTON2)
        == tw::ui::IDYES;
}

bool CSynthThesaurusDlg::MayDropTypedFields()
{
    // An unsaved thesaurus was asked about already: the fields go with it.
    if (m_Synth.m_Unsaved)
        return true;
    UpdateData(true);
    const bool storable = m_Synth.m_Dictionary.GetEntryCount() > 0;
    const tw::ui::TypedTextQuestion question =
        storable ? tw::ui::TypedTextQuestion{QStringLiteral("You changed the first entry or the description of the "
                                                            "thesaurus since it was saved.\r\n\r\nSave it again?"),
                                             QStringLiteral("Save"), QStringLiteral("Discard the changes")}
                 : tw::ui::TypedTextQuestion{QStringLiteral("You typed a first entry or a description, and no "
                                                            "thesaurus has been built to keep them.\r\n\r\n"
                                                            "Let them go?"),
                                             QString(), QStringLiteral("Let them go")};
    return tw::ui::mayDropTypedText(this, m_FieldsTyped, question, [this, storable] { return storable && OnSave(); });
}

void CSynthThesaurusDlg::JobEnded()
{
    if (!m_CloseAfterJob || m_Running)
        return;
    m_CloseAfterJob = false;
    OnCloseDialog();
}

bool CSynthThesaurusDlg::OnCloseDialog()
{
    if (m_Closing)
        return false;
    if (m_Running) {
        // Never inside a job: it is stopped as its Stop would, and the close
        // asks as usual once the job has ended.
        m_CloseAfterJob = true;
        m_Synth.m_StopRequested = 1;
        if (m_JobWindow)
            m_JobWindow->Abandon();
        return false;
    }
    if (!MayDiscardResult(QStringLiteral("Close the dialog and discard it?")) || !MayDropTypedFields())
        return false;
    m_Closing = true;
    m_Synth.m_Status = QStringLiteral("Cleaning up! -- wait --");
    ShowStatus(m_Synth.m_Status);
    {
        CFetchProgressDlg progress;
        progress.ShowModeless(this);
        progress.SetCaption(QStringLiteral("Wait..."));
        progress.SetTitle(QStringLiteral("Cleaning up entries"));
        progress.SetMessage(QStringLiteral("Depending on the size of the dictionary, this may take a few seconds"));
        progress.SetPos(0);
        progress.Pump();
        progress.SetCloudText(QStringLiteral("Wait..."), 0xFFD5C2);
        const auto step = [&progress](uint32_t colour) {
            progress.AddCloudText(QString(), colour);
            progress.Pump();
        };
        step(0xFFC2DC);
        m_Graph->StopLayout();
        m_Synth.m_UnknownWords.RemoveAll();
        step(0xFFC2F1);
        m_Synth.m_InjectWords.RemoveAll();
        step(0xF9C2FF);
        m_Synth.m_WordIndex.RemoveAll();
        step(0xE0C2FF);
        m_Synth.m_NextPassWords.RemoveAll();
        step(0xC2D0FF);
        m_Synth.ReleaseAll();
        progress.AddCloudText(QString(), 0xC2ECFF);
        progress.DestroyWindow();
    }
    done(QDialog::Rejected);
    m_Closing = false;
    return true;
}

void CSynthThesaurusDlg::closeEvent(QCloseEvent* e)
{
    e->ignore();
    OnCloseDialog();
}
