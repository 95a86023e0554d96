/*
 * Puts the style assistant behind the shell's interfaces, so that the rest of the program reaches
 * corpora and their dialogs without naming their classes. An adapter forwards the shell's
 * assistant calls to a live corpus, and its getters go through that corpus's Read callback. The
 * dialog functions run modally and hand their results back through return values or reference
 * parameters. InstallAssistants registers the factory and the dialogs; InitInstance calls it
 * before it creates the main frame.
 */
#include "app/AssistantWiring.h"

#include <QDialog>

#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "assistants/AssistantDialogs.h"
#include "assistants/ConvertEpubDlg.h"
#include "assistants/CreateCorpus.h"
#include "assistants/LiveCorpus.h"
#include "assistants/PredictSettDlg.h"
#include "assistants/SelectAssSimpleDlg.h"
#include "assistants/SelectAssistantDlg.h"
#include "controls/JobWait.h"
#include "core/UserDiffData.h"
#include "language/PosLexicon.h"
#include "platform/CodePage.h"

namespace {

// The shell's assistant interface over the live corpus.
class CorpusAssistant : public AssistantAccess {
public:
    LiveCorpus& Live() { return m_live; }

    bool LoadFile(const QString& path) override { return m_live.LoadFile(path) != 0; }
    int LoadFileWithProgress(const QString& path, JobProgress& job) override
    {
        // Lives on this stack frame and is passed by address, so the load must be done with it on
        // return. The corpus's own int is returned here, where LoadFile above reduces it to zero
        // or not zero.
        CorpusProgress progress = ProgressOf(job);
        return m_live.LoadFile(path, &progress);
    }
    void Clear() override { m_live.Clear(); }
    void SetLexicon(LexiconAccess* lexicon) override
    {
        // A null lexicon, or one of another class, casts to null, and the corpus is then given no
        // lexicon.
        auto* pos = dynamic_cast<PosLexiconAccess*>(lexicon);
        m_live.SetLexicon(pos ? &pos->Get() : nullptr);
    }
    QString Name() const override { return text(&CCorpus::m_strName); }
    QString Description() const override { return text(&CCorpus::m_strDescription); }
    QString FileTitle() const override { return text(&CCorpus::m_strFileName); }
    bool Damaged() const override
    {
        return m_live.Read([](const CCorpus& c) { return c.m_bDamaged; });
    }
    QString PreviewText() const override
    {
        return tw::cp::fromCp1252(m_live.Read([](const CCorpus& c) { return c.m_Preview; }));
    }
    QString UnknownWordText() const override { return text(&CCorpus::m_strUnknownWord); }
    QString SuggestionHeading() const override { return text(&CCorpus::m_strSuggestionPrompt); }
    std::string CurrentWord() const override
    {
        return m_live.Read([](const CCorpus& c) { return c.m_LookupWord; });
    }
    void FindSuggestions(const std::string& word, const std::string& context, const CDictionary& thesaurus) override
    {
        m_live.FindSuggestions(word, context, &thesaurus.wordStore);
    }
    std::string PredictPhrase(const std::string& previous, const std::string& last, const CDictionary& thesaurus,
                              int length, int randomise, int retry) override
    {
        return m_live.PredictPhrase(previous, last, &thesaurus.wordStore, length, randomise, retry);
    }

private:
    // Takes a pointer to the wanted member, so one Read serves each plain QString getter. The
    // result is a copy: no reference into the corpus gets out of the callback.
    QString text(QString CCorpus::*member) const
    {
        return m_live.Read([member](const CCorpus& c) { return c.*member; });
    }
    LiveCorpus m_live;
};

// Null without a parent, and also when the parent sits in a window other than the main frame, such
// as a dialog; callers must check.
CMainFrame* frameOf(QWidget* parent)
{
    return qobject_cast<CMainFrame*>(parent ? parent->window() : nullptr);
}

QString createAssistant(QWidget* parent)
{
    CCreateCorpus dlg(parent);
    if (CMainFrame* frame = frameOf(parent)) {
        // The builder tags with the frame's lexicon: it must have finished loading.
        if (!frame->LexiconReady())
            frame->Worker().WaitIdle();
        auto* pos = dynamic_cast<PosLexiconAccess*>(&frame->Lexicon());
        dlg.m_Corpus.m_pLexicon = pos ? &pos->Get() : nullptr;
    }
    assistants::runModal(dlg);
    // The dialog's result code is not looked at; the saved name alone tells the caller what came
    // of it.
    return dlg.m_strSavedFileName;
}

bool manageAssistants(QWidget* parent, QString& path)
{
    CSelectAssistantDlg dlg(parent);
    if (assistants::runModal(dlg) != QDialog::Accepted)
        return false;
    path = dlg.m_strSelectedPath;
    return true;
}

// Returns 1 for a chosen assistant, 2 when the user asked to create one, 0 otherwise. The two
// strings are written only for 1.
int selectAssistant(QWidget* parent, QString& file, QString& picture)
{
    CMainFrame* frame = frameOf(parent);
    CSelectAssSimpleDlg dlg(frame ? LiveAssistantOf(frame->Corpus()) : nullptr, parent);
    if (assistants::runModal(dlg) == QDialog::Accepted) {
        file = dlg.m_strSelectedName;
        picture = dlg.m_strPicturePath;
        return 1;
    }
    return dlg.m_bCreateRequested ? 2 : 0;
}

bool predictSettings(QWidget* parent, PredictSettings& p)
{
    CPredictSettDlg dlg(parent);
    dlg.m_PhraseLength = p.phraseLengthIndex;
    dlg.m_Randomize = p.randomise;
    dlg.ShowValues();
    if (p.store)
        dlg.SetStore([&dlg, &p](QString* error) {
            // Starts from a copy of p, so fields the dialog does not show keep their values and a
            // failed store leaves p unchanged. p itself takes the choice only after the dialog is
            // accepted.
            PredictSettings chosen = p;
            chosen.phraseLengthIndex = dlg.m_PhraseLength;
            chosen.randomise = dlg.m_Randomize;
            return p.store(chosen, error);
        });
    if (assistants::runModal(dlg) != QDialog::Accepted)
        return false;
    p.phraseLengthIndex = dlg.m_PhraseLength;
    p.randomise = dlg.m_Randomize;
    return true;
}

void epubToTxt(QWidget* parent)
{
    CConvertEpubDlg dlg(parent);
    assistants::runModal(dlg);
}

} // namespace

LiveCorpus* LiveAssistantOf(AssistantAccess& assistant)
{
    auto* corpus = dynamic_cast<CorpusAssistant*>(&assistant);
    return corpus ? &corpus->Live() : nullptr;
}

int LoadAssistantInBackground(QWidget* over, AssistantAccess& assistant, const QString& path)
{
    // Written by the job through a reference and read once the run returns; it stays 0, which
    // LoadFile counts as failure, if no load sets it.
    int loaded = 0;
    const tw::JobTexts texts{QStringLiteral("Style Assistant"),
                             QStringLiteral("Loading %1...").arg(GetFileNameFromPath(path))};
    tw::RunJobWithProgress(over, texts, [&](JobProgress& job) { loaded = assistant.LoadFileWithProgress(path, job); });
    return loaded;
}

void InstallAssistants()
{
    shell::setAssistantFactory([] { return std::make_unique<CorpusAssistant>(); });
    auto& s = shell::services();
    // These assignments replace whatever was set before, unlike the project dialog in
    // InitInstance, which is filled in only when empty.
    s.createAssistant = createAssistant;
    s.manageAssistants = manageAssistants;
    s.selectAssistant = selectAssistant;
    s.predictSettings = predictSettings;
    s.epubToTxt = epubToTxt;
}
