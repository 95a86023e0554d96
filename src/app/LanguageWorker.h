#pragma once
// The main frame's language worker: it loads the lexicon and the thesauri at
// start, loads the project's style assistant when a project opens, and looks
// up the word at the caret. It runs one job at a time; a look-up asked for while
// it is busy is queued, only the latest word being kept.
//
// The worker never touches a window and is never killed. It posts what it
// found to this object (on the window thread), which hands it on through the
// signals below. While it runs, the window thread does not change the
// language data: every operation here that changes it first waits for the
// worker to end (cooperatively, keeping the window responsive).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "app/LanguageAccess.h"
#include "core/Thread.h"
#include "language/Dictionary.h"

// Messages the worker posts to its owner.
enum : int {
    WM_LOOKUP_DONE = 0x400 + 1030,
    WM_DICTIONARIES_LOADED = 0x400 + 1031,
    WM_ASSISTANT_LOADED = 0x400 + 1032,
    WM_DATA_LOADED = 0x400 + 1033,
};

struct LookupResult {
    int job = 0;                 // the job that produced it
    std::string word;            // the text that was looked up, in the code page
    QString entryTitle;          // the word as it was asked for
    QString tagDescription;
    QString entryText;
    QString baseEntry;
    QString baseTitle;
    QString baseClasses;
    int currentTag = 0;
    int entryTruncated = 0;
    int nothingFound = 0;
    bool thesaurusPaneVisible = true;
    bool assistantPanelVisible = true;
};

// What the project asks of the assistant job, and what came of it.
struct AssistantJob {
    QString assistantFile;       // the project's current assistant file name
    QString defaultAssistant;
    QString defaultThesaurus;
    bool alwaysDefault = false;
};
struct AssistantLoadResult {
    int job = 0;
    bool loaded = false;
    QString assistantFile;       // the file name to store in the project (changed only on success)
    QString secondaryThesaurus;  // file name of a project thesaurus that was loaded, else ""
};

// A status line for the thesaurus pane (colours are 0x00BBGGRR).
struct ThesaurusStatus {
    QString title;
    QString text;
    uint32_t colour = 0;
};

class CLanguageWorker : public QObject, public CThread {
    Q_OBJECT
public:
    enum Mode { ModeLoadDictionaries = 0, ModeLookup = 1, ModeLoadAssistant = 2, ModeLoadData = 3 };

    explicit CLanguageWorker(QObject* parent = nullptr);
    ~CLanguageWorker() override;

    // Language data. Change it only while IsRunning() is false (WaitIdle()).
    LexiconAccess& Lexicon() { return *m_Lexicon; }
    AssistantAccess& Corpus() { return *m_Corpus; }
    CDictionary& Thesaurus() { return m_Thesaurus; }
    CDictionary& UserDictionary() { return m_UserDictionary; }
    CDictionary& SecondaryThesaurus() { return m_SecondaryThesaurus; }
    // The dictionary the thesaurus pane shows.
    CDictionary& DictionaryInUse() { return m_bSecondaryActive ? m_SecondaryThesaurus : m_Thesaurus; }

    int WorkerMode() const { return m_nWorkerMode.load(); }
    // The word looked up last, and the one waiting, as the writer's text holds them.
    const QString& CurrentWord() const { return m_strCurrentWord; }
    const QString& QueuedWord() const { return m_LookupWord; }
    bool SecondaryActive() const { return m_bSecondaryActive.load(); }
    void SetSecondaryActive(bool on) { m_bSecondaryActive = on; }
    // Mirrors of the thesaurus pane's modes.
    void SetConciseEntries(bool on) { m_bConciseEntries = on; }
    void SetSynColorView(bool on) { m_bSynColorView = on; }
    bool ConciseEntries() const { return m_bConciseEntries.load(); }
    bool SynColorView() const { return m_bSynColorView.load(); }
    // The main thesaurus's load status ("en_thesaurus.dic" once loaded).
    QString DictionaryStatus() const { return m_strDictionaryStatus; }

    // Which panels want results; read on the window thread when a look-up starts.
    void SetVisibilityQueries(std::function<bool()> assistantPanel, std::function<bool()> thesaurusPane);

    // Mode 0: load the lexicon and the thesauri in the background.
    bool StartLoadDictionaries();
    // Mode 2: wait for a running job, then load the project's assistant.
    bool StartLoadAssistant(const AssistantJob& job);
    // Mode 3: wait for a running job, then run load on the worker (it may change
    // any of the language data: while it runs the window thread reads none of
    // it and no look-up starts), then done on the window thread.
    bool StartLoadData(std::function<void()> load, std::function<void()> done);
    // The one entry point for editors and panels; never blocks. The word comes
    // whole, as the text holds it: the result's title shows it so, and only
    // the look-up itself takes it in the code page.
    void RequestThesaurusLookup(const QString& word, const std::string& context, bool force);
    // Stops a running job and looks the word up at once.
    void StartThesaurusLookup(const QString& word);
    // Switches the thesaurus pane between the main thesaurus and another dictionary.
    void SelectThesaurus(const QString& name);
    // Waits (events flowing) until no job runs. Use before changing the language data.
    void WaitIdle();
    // Drops the project's data (secondary thesaurus, assistant) after waiting
    // for the worker; with none asked for since the last drop, there is
    // nothing to drop and nothing to wait for.
    void DropProjectData();
    // The first load of the shipped data is still running: the user
    // dictionary holds nothing of the writer's yet.
    bool LoadingShippedData() const { return IsRunning() && m_nWorkerMode.load() == ModeLoadDictionaries; }
    // While held, no look-up starts: requests are queued (latest word kept) and
    // the queued word is looked up on the last release. For the window thread
    // changing the language data inside a modal dialog, whose event loop would
    // otherwise let a queued look-up start.
    void Hold();
    void Release();
    class HoldGuard {
    public:
        explicit HoldGuard(CLanguageWorker& w) : m_w(w) { m_w.Hold(); }
        ~HoldGuard() { m_w.Release(); }
        HoldGuard(const HoldGuard&) = delete;
        HoldGuard& operator=(const HoldGuard&) = delete;
    private:
        CLanguageWorker& m_w;
    };

    // Busy from the start of a job until its result has been handled here.
    bool IsBusy() const { return m_bJobPending || IsRunning(); }

    // Lookups that ran to the end (for tests and benchmarks).
    int CompletedLookups() const { return m_nCompletedLookups.load(); }

    static QString ProductFolder() { return QStringLiteral("Tamblewick"); }

signals:
    void lookupDone(const LookupResult& result);
    void dictionariesLoaded(const ThesaurusStatus& status);
    void assistantLoaded(const AssistantLoadResult& result);
    void thesaurusStatus(const ThesaurusStatus& status);
    // The chosen thesaurus could not be read (missing, unreadable or
    // damaged): inUse is the file whose words the pane goes on showing.
    void thesaurusNotRead(const QString& name, const QString& inUse);
    // A job's result was handled and no job runs or waits any more.
    void idle();

protected:
    void Run() override;
    void customEvent(QEvent* event) override;

private:
    void LoadLanguageData();
    AssistantLoadResult LoadProjectAssistant(const AssistantJob& job);
    LookupResult Lookup();
    bool Launch(int mode);
    bool StartLookupNow();
    void StartPendingLookup();
    ThesaurusStatus EntriesStatus(const CDictionary& dict, uint32_t colour) const;
    void RefuseThesaurus(const QString& name, bool secondaryWasInUse);

    std::unique_ptr<LexiconAccess> m_Lexicon;
    std::unique_ptr<AssistantAccess> m_Corpus;
    CDictionary m_Thesaurus;
    CDictionary m_UserDictionary;
    CDictionary m_SecondaryThesaurus;

    std::atomic<int> m_nWorkerMode { ModeLoadDictionaries };
    QString m_strCurrentWord;
    std::string m_strContextWord;
    QString m_LookupWord;
    QString m_strDictionaryStatus;
    AssistantJob m_assistantJob;
    std::function<void()> m_dataLoad;   // the data job's work, run on the worker
    std::function<void()> m_dataDone;   // then this, on the window thread
    int m_nDataJob = 0;                 // window thread: the latest data job
    std::atomic<bool> m_bSecondaryActive { false };
    std::atomic<bool> m_bConciseEntries { true };
    std::atomic<bool> m_bSynColorView { true };
    std::atomic<bool> m_bAssistantVisible { true };
    std::atomic<bool> m_bThesaurusVisible { true };
    std::atomic<int> m_nCompletedLookups { 0 };
    int m_nJobSeq = 0;                 // window thread
    bool m_bJobPending = false;        // window thread
    bool m_bProjectData = false;       // window thread: a project's data was asked for since the last drop
    int m_nHold = 0;                   // window thread
    int m_nAssistantJob = 0;           // window thread: the latest assistant load
    std::atomic<int> m_nRunSeq { 0 };  // the job the thread runs
    std::function<bool()> m_assistantVisible;
    std::function<bool()> m_thesaurusVisible;
};

Q_DECLARE_METATYPE(LookupResult)
Q_DECLARE_METATYPE(AssistantLoadResult)
Q_DECLARE_METATYPE(ThesaurusStatus)
