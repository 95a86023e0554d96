/*
 * Fills the shell's panel factories and services for the look-up panes and ties the concrete
 * dialogs to the main frame. InstallLookupPanes registers the creators; when one runs, it finds
 * the frame by climbing from the parent widget and builds a panel whose callbacks hold the frame
 * through a QPointer, so that a late call does nothing or returns a neutral value. The two panel
 * classes adapt an existing dialog to the shell's interface. The dialogs borrow the frame's
 * lexicon, dictionaries and assistant, which the language worker may be using too, so the callback
 * that changes a thesaurus first holds the worker and waits for it.
 */
#include "app/LookupPanesWiring.h"

#include <QPointer>

#include "app/AssistantWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "assistants/AssistantPanel.h"
#include "assistants/LiveCorpus.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "language/PosLexicon.h"
#include "platform/CodePage.h"
#include "project/ProjectModel.h"
#include "thesaurus/DeepDiveSynDlg.h"
#include "thesaurus/EntryRefetch.h"
#include "thesaurus/SynonymDlg.h"
#include "thesaurus/SynthThesaurusDlg.h"

namespace {

// The climb starts with the widget itself, so the frame may be passed as its own parent, as
// ShowAssistantDeepDive does. A null widget, or a chain of parents without a frame, gives null,
// which the callers take as "make nothing".
CMainFrame* frameOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* f = qobject_cast<CMainFrame*>(w))
            return f;
    return nullptr;
}

// The "Style Assistant" pane's panel, speaking the shell's panel interface.
class FrameAssistantPanel : public CAssistantPanel, public AssistantPanel {
public:
    FrameAssistantPanel(CMainFrame* frame, QWidget* parent) : CAssistantPanel(parent), m_frame(frame)
    {
        // The lambdas copy this guarded pointer, not the raw one: it reads null once the frame is
        // destroyed, and each callback, or the function it calls, tests it before use.
        QPointer<CMainFrame> f(frame);
        m_Host.lookup = [f](const std::string& word) {
            if (f)
                f->RequestThesaurusLookup(tw::cp::fromCp1252(word), std::string(), true);
        };
        m_Host.insertText = [f](const QString& text, int mode) {
            if (f)
                f->InsertTextInActiveView(text, mode);
        };
        m_Host.deepDive = [f](const QString& text) { ShowAssistantDeepDive(f, text); };
        // This callback is set only if the word board pane exists when the panel is built. The
        // lambda asks for the pane again because it runs later, from a click.
        if (frame->WordBoardPane())
            m_Host.addToWordBoard = [f](const QString& word, uint32_t colour) {
                if (f && f->WordBoardPane())
                    f->WordBoardPane()->Panel()->AddWord(word, colour);
            };
        m_Host.pickAssistant = [f] {
            if (f)
                f->OnSelectAssistant();
        };
        m_Host.toggleWordBoard = [f] {
            if (!f || !f->WordBoardPane())
                return;
            QDockWidget* pane = f->WordBoardPane();
            if (pane->isVisible()) {
                pane->hide();
            } else {
                // show() alone can leave a pane behind its neighbours in a tab group; raise()
                // brings its tab to the front.
                pane->show();
                pane->raise();
            }
        };
        m_Host.wordView = [f] { return f ? f->m_Project.wordViewMode : 0; };
        m_Host.setWordView = [f](int view) {
            if (!f)
                return;
            // The view mode is kept twice, in the frame's working copy and in the model. Were the
            // model's copy left behind, the next SyncFromModel would put the older mode back.
            f->m_Project.wordViewMode = view;
            f->Model().m_AssistantViewMode = view;
        };
        m_Host.lastTag = [f] { return f ? f->m_lastLookup.currentTag : 0; };
    }
    QWidget* Widget() override { return this; }
    void SetAssistantInfo(const QString& name, const QString& description, const QString& picture) override
    {
        CAssistantPanel::SetAssistantInfo(name, description, picture);
    }
    void ShowAssistantPreview(const QString& preview, const QString& name, int view) override
    {
        // The assistant is taken from the frame again before each preview or word, so the panel
        // reads what the frame holds now and not what it held when the panel was built.
        Attach();
        CAssistantPanel::ShowAssistantPreview(preview, name, view);
    }
    void ShowWord(const QString& word) override
    {
        Attach();
        CAssistantPanel::ShowWord(tw::cp::toCp1252(word));
    }
    QString ShownName() const override { return m_TitleBanner->title; }

private:
    void Attach()
    {
        if (m_frame)
            AttachCorpus(LiveAssistantOf(m_frame->Corpus()));
    }
    QPointer<CMainFrame> m_frame;
};

// The "Thesaurus" pane, speaking the shell's pane interface.
class FrameThesaurusPanel : public CSynonymDlg, public ThesaurusPanel {
public:
    FrameThesaurusPanel(const SynonymHost& host, QWidget* parent) : CSynonymDlg(host, parent)
    {
        // The interface's two fields start from the settings the dialog has just taken up. After
        // that the shell may change "suggestions" by itself, and ShowEntry copies it back into the
        // dialog.
        suggestions = m_Suggestions != 0;
        cloudView = m_ColorView != 0;
    }
    QWidget* Widget() override { return this; }
    void ShowEntry(const QString& title, const QString& description, const QString& entry, const QString& baseTitle,
                   const QString& baseClasses, const QString& baseEntry, bool nothingFound, bool truncated,
                   uint32_t colour) override
    {
        m_Suggestions = suggestions ? 1 : 0;
        CSynonymDlg::ShowEntry(title, description, entry, baseTitle, baseClasses, baseEntry, nothingFound ? 1 : 0,
                               truncated ? 1 : 0, colour);
    }
    void SelectDictionaryName(const QString& name) override { CSynonymDlg::SelectDictionaryName(name); }
    void SwitchDictionary(const QString& name) override { CSynonymDlg::SwitchDictionary(name); }
    void ReloadDictionaryList() override { CSynonymDlg::ReloadDictionaryList(); }
    void ToggleConciseEntries() override { CSynonymDlg::ToggleConciseEntries(); }
    void SetCloudVisible(bool cloud) override { SetColorView(cloud); }
    void RefreshFromData() override { SetColorView(m_ColorView != 0); }
    QString ShownTitle() const override { return m_Title; }
    QString ShownText() const override
    {
        // QString::replace changes the string it is called on, so it works on a copy and
        // m_MainText keeps its line ends: "a\r\nb" is returned as "a\nb".
        QString text = m_MainText;
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    bool CanRefetchEntry() const override { return EntryRefetch::AnySourceSetUp(); }
    bool CanSearchWebForRhymes() const override { return CSynonymDlg::CanSearchWebForRhymes(); }
    void RefetchEntry() override { CSynonymDlg::RefetchEntry(); }
    void SearchWebForRhymes() override { CSynonymDlg::SearchWebForRhymes(); }
    QString CurrentWord() const override { return m_Title; }
    QString LastLoadedDictionary() const override { return m_Dictionaries.m_LastOther; }
    QString CurrentDictionary() const override { return m_Dictionaries.m_Current; }
    bool ShowsMainThesaurus() const override { return m_Dictionaries.m_Selected == 0; }
    bool ConciseEntries() const override { return m_Concise != 0; }
};

SynonymHost synonymHost(CMainFrame* frame)
{
    QPointer<CMainFrame> f(frame);
    SynonymHost h;
    h.deepDive = [f](const QString& word, const QString& previous, int filter) {
        if (f)
            f->ShowDeepDiveDialog(word, previous, filter);
    };
    h.insertText = [f](const QString& text, int mode) {
        if (f)
            f->InsertTextInActiveView(text, mode);
    };
    h.spellingSuggestions = [f](const QString& word) {
        if (f)
            f->ShowSpellingSuggestions(tw::cp::toCp1252(word));
    };
    h.startLookup = [f](const QString& word) {
        if (f && !word.isEmpty())
            f->StartThesaurusLookup(word);
    };
    h.setConcise = [f](bool on) {
        if (f)
            f->Worker().SetConciseEntries(on);
    };
    h.setColorView = [f](bool on) {
        if (f)
            f->Worker().SetSynColorView(on);
    };
    h.selectThesaurus = [f](const QString& name) {
        if (f)
            f->SelectThesaurus(name);
    };
    h.lexicon = [f]() { return FrameLexicon(f); };
    // The worker reads the main thesaurus: change it only while the worker is idle and held.
    h.withThesaurus = [f](const std::function<void(CDictionary&, CDictionary&)>& change) {
        if (!f)
            return false;
        // The hold must come before the wait. WaitIdle lets events run, and without the hold a
        // look-up could start from one of them and read the thesaurus while it is being changed.
        // The guard lets go on return, after the change is complete.
        CLanguageWorker::HoldGuard hold(f->Worker());
        f->Worker().WaitIdle();
        change(f->Thesaurus(), f->UserDictionary());
        return true;
    };
    h.listDictionaries = [] {
        QStringList names;
        CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"))
            .ListFiles(QStringLiteral("*.dic"), names, QString(), false);
        return names;
    };
    h.findDataFile = [](const QString& name) {
        return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).FindDataFile(name);
    };
    return h;
}

// Translates the shell's options into a request for the synonym dialog. A cross-referenced dive
// searches the main thesaurus and marks words against the loaded assistant; a plain one uses
// whichever dictionary the thesaurus pane shows. Without a frame it returns false and leaves
// chosen and mode as they were.
bool runDeepDive(QWidget* parent, const DeepDiveOptions& o, QString& chosen, int& mode)
{
    CMainFrame* f = frameOf(parent);
    if (!f)
        return false;
    DeepDiveRequest r;
    r.lexicon = FrameLexicon(f);
    if (o.crossReferenced) {
        r.thesaurus = &f->Thesaurus();
        if (LiveCorpus* corpus = LiveAssistantOf(f->Corpus())) {
            // The lambda keeps a plain pointer into the frame's assistant, so the request must not
            // outlive this call.
            r.corpusContains = [corpus](const std::string& w) { return corpus->ContainsWord(w) != 0; };
            r.corpusName = f->Corpus().Name();
        }
    } else {
        r.thesaurus = &f->Worker().DictionaryInUse();
    }
    r.word = tw::cp::toCp1252(o.word);
    // An empty caption leaves the request's own default in place.
    if (!o.caption.isEmpty())
        r.caption = o.caption;
    r.titleText = o.title;
    r.previousWord = o.previousWord;
    r.presetFilter = o.presetFilter;
    for (const QString& w : o.presetWords)
        r.presetWords.push_back(tw::cp::toCp1252(w));
    if (o.crossReferenced)
        return ShowDeepDiveSynonyms(o.word, r, parent, chosen, mode);
    return RunDeepDive(r, parent, chosen, mode);
}

} // namespace

// Waits only while the lexicon is not ready yet, and that wait runs the event loop, so callers
// must be prepared for other events to be handled meanwhile. The cast gives null when the frame's
// lexicon is of another kind. The pointer is borrowed from the frame.
const CPosLexicon* FrameLexicon(CMainFrame* frame)
{
    if (!frame)
        return nullptr;
    if (!frame->LexiconReady())
        frame->Worker().WaitIdle();
    auto* pos = dynamic_cast<PosLexiconAccess*>(&frame->Lexicon());
    return pos ? &pos->Get() : nullptr;
}

void ShowAssistantDeepDive(CMainFrame* frame, const QString& text)
{
    auto& dlg = shell::services().deepDive;
    if (!frame || !dlg)
        return;
    DeepDiveOptions o;
    o.word = text;
    o.crossReferenced = true;
    QString chosen;
    int mode = 0;
    if (dlg(frame, o, chosen, mode))
        frame->InsertTextInActiveView(chosen, mode);
}

// The creators look for the frame when they are called, not here, so this may run before a frame
// exists. The parent given to them must already be inside the frame, else they return null.
void InstallLookupPanes()
{
    auto& factories = shell::panelFactories();
    factories.assistant = [](QWidget* parent) -> AssistantPanel* {
        CMainFrame* f = frameOf(parent);
        return f ? new FrameAssistantPanel(f, parent) : nullptr;
    };
    factories.thesaurus = [](QWidget* parent) -> ThesaurusPanel* {
        CMainFrame* f = frameOf(parent);
        return f ? new FrameThesaurusPanel(synonymHost(f), parent) : nullptr;
    };
    shell::services().deepDive = runDeepDive;
    shell::services().synthThesaurus = [](QWidget* parent) -> QStringList {
        CMainFrame* f = frameOf(parent);
        if (!f)
            return {};
        // The dialog reads the main thesaurus on this thread while the worker may
        // read it too; a load must not be under way.
        f->Worker().WaitIdle();
        CSynthThesaurusDlg dlg(parent);
        dlg.m_Synth.m_pThesaurus = &f->Thesaurus();
        dlg.m_Synth.m_pSecondThesaurus = &f->Thesaurus();
        dlg.m_Synth.m_pLexicon = FrameLexicon(f);
        dlg.exec();
        // CMainFrame::OnSynthThesaurus passes these names to ReloadWrittenLanguageData, which
        // reads a saved file again if it is one in use.
        return dlg.SavedFiles();
    };
}
