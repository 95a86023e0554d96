#include "app/LanguageWorker.h"

#include <atomic>
#include <memory>
#include <utility>

#include "core/UserDiffData.h"
#include "editor/WordMarks.h"
#include "language/WordList.h"
#include "platform/CodePage.h"
#include "platform/PostEvent.h"

namespace {

const QString kMainThesaurus = QStringLiteral("en_thesaurus.dic");

std::string trimmed8(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

QString wide(const std::string& s)
{
    return tw::cp::fromCp1252(s);
}

} // namespace

CLanguageWorker::CLanguageWorker(QObject* parent)
    : QObject(parent), m_Lexicon(shell::makeLexicon()), m_Corpus(shell::makeAssistant())
{
    qRegisterMetaType<LookupResult>();
    qRegisterMetaType<AssistantLoadResult>();
    qRegisterMetaType<ThesaurusStatus>();
    // Re-Fetch Entry's additions whose save was refused stay when the file is
    // read again, and are stored before the program ends.
    m_UserDictionary.KeepChangesOnReload();
}

CLanguageWorker::~CLanguageWorker()
{
    // Run() uses the members: end it before they go (handling no events).
    StopAndJoin();
    // So do the views' word-marks workers, which read the lexicon and the
    // assistant owned here; the views themselves may outlive this object.
    StopAllWordMarkWorkers();
}

void CLanguageWorker::SetVisibilityQueries(std::function<bool()> assistantPanel, std::function<bool()> thesaurusPane)
{
    m_assistantVisible = std::move(assistantPanel);
    m_thesaurusVisible = std::move(thesaurusPane);
}

void CLanguageWorker::WaitIdle()
{
    if (IsRunning())
        Stop(kWaitForever);
    m_bJobPending = false;
}

bool CLanguageWorker::Launch(int mode)
{
    m_nWorkerMode = mode;
    m_nRunSeq = ++m_nJobSeq;
    m_bJobPending = true;
    if (!Start()) {
        m_bJobPending = false;
        return false;
    }
    return true;
}

bool CLanguageWorker::StartLoadDictionaries()
{
    WaitIdle();
    return Launch(ModeLoadDictionaries);
}

bool CLanguageWorker::StartLoadAssistant(const AssistantJob& job)
{
    // Queue behind a running job rather than cutting it short: a look-up ends
    // quickly and the dictionaries must finish loading.
    WaitForThreadExit(*this, kWaitForever);
    m_bProjectData = true;
    m_assistantJob = job;
    const bool started = Launch(ModeLoadAssistant);
    m_nAssistantJob = m_nJobSeq;
    return started;
}

bool CLanguageWorker::StartLoadData(std::function<void()> load, std::function<void()> done)
{
    // Queued behind a running job, as an assistant load is.
    WaitForThreadExit(*this, kWaitForever);
    m_bProjectData = true;   // it may load a thesaurus in place of the project's
    m_dataLoad = std::move(load);
    m_dataDone = std::move(done);
    const bool started = Launch(ModeLoadData);
    m_nDataJob = m_nJobSeq;
    return started;
}

bool CLanguageWorker::StartLookupNow()
{
    if (m_nHold > 0) {
        // Looked up on the last release.
        m_LookupWord = m_strCurrentWord;
        return false;
    }
    m_bAssistantVisible = m_assistantVisible ? m_assistantVisible() : true;
    m_bThesaurusVisible = m_thesaurusVisible ? m_thesaurusVisible() : true;
    return Launch(ModeLookup);
}

void CLanguageWorker::RequestThesaurusLookup(const QString& word, const std::string& context, bool force)
{
    if (IsBusy() || m_nHold > 0 || m_nWorkerMode.load() != ModeLookup) {
        // Busy, or the language data is not ready yet: keep only the latest word;
        // it is looked up when the running job ends.
        m_LookupWord = word;
        return;
    }
    m_LookupWord.clear();
    if (word != m_strCurrentWord || context != m_strContextWord || force) {
        m_strCurrentWord = word;
        m_strContextWord = context;
        StartLookupNow();
    }
}

void CLanguageWorker::StartThesaurusLookup(const QString& word)
{
    WaitIdle();
    m_strCurrentWord = word;
    if (!word.isEmpty() && m_nWorkerMode.load() == ModeLookup)
        StartLookupNow();
}

ThesaurusStatus CLanguageWorker::EntriesStatus(const CDictionary& dict, uint32_t colour) const
{
    return {dict.name, QStringLiteral("%1 entries").arg(dict.GetEntryCount()), colour};
}

void CLanguageWorker::SelectThesaurus(const QString& name)
{
    // The worker reads the dictionaries: let it finish before anything changes.
    WaitIdle();
    const bool secondaryWasInUse = m_bSecondaryActive;
    m_bSecondaryActive = false;
    auto showOrLookUp = [this](const CDictionary& dict, uint32_t colour) {
        if (!m_strCurrentWord.isEmpty() && m_nWorkerMode.load() == ModeLookup)
            StartLookupNow();
        else
            emit thesaurusStatus(EntriesStatus(dict, colour));
    };
    if (name == kMainThesaurus) {
        showOrLookUp(m_Thesaurus, 0x00C8FF);
        return;
    }
    if (!name.isEmpty() && name == m_SecondaryThesaurus.fileName) {
        m_bSecondaryActive = true;
        showOrLookUp(m_SecondaryThesaurus, 0xFFC8C8);
        return;
    }
    const CUserDiffData data(ProductFolder(), QStringLiteral("Dictionaries"));
    const QString path = data.FindDataFile(name);
    if (!path.isEmpty() && FileExists(path)) {
        emit thesaurusStatus({QStringLiteral("Loading..."), RemoveFileExtension(name), 0xC8C8C8});
        // Read in place of the secondary thesaurus only when read whole: a
        // file that cannot be read or is damaged leaves it as it was.
        auto whole = std::make_shared<std::atomic<bool>>(false);
        StartLoadData([this, path, whole] { whole->store(m_SecondaryThesaurus.LoadInstead(path) == 1); },
                      [this, showOrLookUp, name, whole, secondaryWasInUse] {
                          if (!whole->load()) {
                              RefuseThesaurus(name, secondaryWasInUse);
                              return;
                          }
                          m_bSecondaryActive = true;
                          showOrLookUp(m_SecondaryThesaurus, 0xFFC8C8);
                      });
    } else {
        RefuseThesaurus(name, secondaryWasInUse);
    }
}

void CLanguageWorker::RefuseThesaurus(const QString& name, bool secondaryWasInUse)
{
    // The dictionary in use before stays in use, under its own name: the one
    // that was not read never stands over another's words.
    m_bSecondaryActive = secondaryWasInUse && !m_SecondaryThesaurus.fileName.isEmpty();
    emit thesaurusStatus({QStringLiteral("Error Loading"), name, 0x0000FF});
    emit thesaurusNotRead(name, m_bSecondaryActive ? m_SecondaryThesaurus.fileName : kMainThesaurus);
}

void CLanguageWorker::DropProjectData()
{
    if (!std::exchange(m_bProjectData, false))
        return;
    WaitIdle();
    m_bSecondaryActive = false;
    m_SecondaryThesaurus.wordStore.RemoveAll();
    m_SecondaryThesaurus.fileName.clear();
    m_SecondaryThesaurus.name.clear();
    m_Corpus->Clear();
}

void CLanguageWorker::Run()
{
    const int job = m_nRunSeq.load();
    switch (m_nWorkerMode.load()) {
    case ModeLoadAssistant: {
        AssistantLoadResult r = LoadProjectAssistant(m_assistantJob);
        r.job = job;
        m_nWorkerMode = ModeLookup;
        tw::postMessage(this, WM_ASSISTANT_LOADED, r);
        break;
    }
    case ModeLoadData:
        if (m_dataLoad)
            m_dataLoad();
        m_nWorkerMode = ModeLookup;
        tw::postMessage(this, WM_DATA_LOADED, job);
        break;
    case ModeLoadDictionaries:
        LoadLanguageData();
        m_nWorkerMode = ModeLookup;
        tw::postMessage(this, WM_DICTIONARIES_LOADED, job);
        break;
    default: {
        LookupResult r = Lookup();
        r.job = job;
        if (StopRequested())
            return; // superseded: whoever stopped us starts the next job
        ++m_nCompletedLookups;
        tw::postMessage(this, WM_LOOKUP_DONE, r);
        break;
    }
    }
}

void CLanguageWorker::LoadLanguageData()
{
    const CUserDiffData data(ProductFolder(), QStringLiteral("Dictionaries"));
    const QString lexicon = data.FindDataFile(QStringLiteral("lexicon.pos"));
    const QString thesaurus = data.FindDataFile(kMainThesaurus);
    const QString user = data.GetUserFilePath(QStringLiteral("en_thesaurus.userdc"));
    m_Corpus->SetLexicon(m_Lexicon.get());
    m_Lexicon->Load(lexicon);
    if (!thesaurus.isEmpty() && m_Thesaurus.Load(thesaurus))
        m_strDictionaryStatus = kMainThesaurus;
    if (!user.isEmpty() && FileExists(user))
        m_UserDictionary.Load(user);
}

AssistantLoadResult CLanguageWorker::LoadProjectAssistant(const AssistantJob& job)
{
    AssistantLoadResult r;
    r.assistantFile = job.assistantFile;
    QString file = job.assistantFile;
    if (!job.defaultAssistant.isEmpty() && job.alwaysDefault)
        file = job.defaultAssistant;
    const CUserDiffData assistants(ProductFolder(), QStringLiteral("Assistants"));
    const QString path = assistants.FindDataFile(file);
    if (!path.isEmpty() && m_Corpus->LoadFile(path)) {
        r.loaded = true;
        r.assistantFile = GetFileNameFromPath(path);
    }
    if (!job.defaultThesaurus.isEmpty() && job.alwaysDefault && job.defaultThesaurus != kMainThesaurus) {
        const CUserDiffData dicts(ProductFolder(), QStringLiteral("Dictionaries"));
        const QString dpath = dicts.FindDataFile(job.defaultThesaurus);
        if (!dpath.isEmpty() && FileExists(dpath) && m_SecondaryThesaurus.LoadInstead(dpath)) {
            r.secondaryThesaurus = job.defaultThesaurus;
            m_bSecondaryActive = true;
        }
    }
    return r;
}

LookupResult CLanguageWorker::Lookup()
{
    LookupResult r;
    // The dictionaries hold their words in the code page: a letter it lacks
    // finds nothing, but the title keeps the word as it was asked for.
    const std::string current = tw::cp::toCp1252(m_strCurrentWord);
    r.word = current;
    r.assistantPanelVisible = m_bAssistantVisible.load();
    r.thesaurusPaneVisible = m_bThesaurusVisible.load();

    std::string w = current;
    if (!w.empty() && w.find(' ', 1) != std::string::npos) {
        CWordList last;
        last.AddLastWords(w, 1);
        w = trimmed8(last.GetFirst());
    }
    int tag = 0;
    const std::string description = m_Lexicon->DescribeWordTags(w, tag);
    r.currentTag = tag;

    if (r.assistantPanelVisible)
        m_Corpus->FindSuggestions(current, m_strContextWord, m_Thesaurus);
    if (!r.thesaurusPaneVisible || StopRequested())
        return r;

    const std::string& text = current;
    const std::string lower = tw::cp::lower8(text);
    const bool secondary = m_bSecondaryActive.load();
    const CDictionary& inUse = secondary ? m_SecondaryThesaurus : m_Thesaurus;
    const int limit = m_bConciseEntries.load() ? 20 : 0;
    std::string classes;
    int truncated = 0;

    std::string entry;
    if (!secondary)
        entry = m_UserDictionary.FormatWordEntries(lower, tag, classes, limit, truncated);
    if (entry.empty())
        entry = inUse.FormatWordEntries(lower, tag, classes, limit, truncated);

    std::string base, baseEntry, baseTitle;
    if (!m_bSynColorView.load()) {
        base = m_Lexicon->GetBaseForm(text);
        if (!base.empty() && base != lower) {
            std::string suffix = text;
            if (text.find(base) != std::string::npos) {
                const std::string rest = text.substr(base.size());
                if (!rest.empty())
                    suffix = "-" + rest;
            }
            int unused = 0;
            const std::string be = inUse.FormatWordEntries(base, tag, classes, limit, unused);
            if (!be.empty()) {
                baseEntry = be;
                baseTitle = base + " [" + suffix + "]";
            }
        }
    }
    r.nothingFound = (base.empty() && description.empty() && entry.empty() && baseEntry.empty()) ? 1 : 0;
    r.entryTitle = m_strCurrentWord;
    r.tagDescription = wide(description);
    r.entryText = wide(entry);
    r.baseEntry = wide(baseEntry);
    r.baseTitle = wide(baseTitle);
    if (!baseTitle.empty())
        r.baseClasses = QStringLiteral("{ ") + wide(classes) + QStringLiteral(" }");
    r.entryTruncated = truncated;
    return r;
}

void CLanguageWorker::Hold()
{
    ++m_nHold;
}

void CLanguageWorker::Release()
{
    if (m_nHold > 0 && --m_nHold == 0 && !IsBusy() && m_nWorkerMode.load() == ModeLookup)
        StartPendingLookup();
}

void CLanguageWorker::StartPendingLookup()
{
    if (m_LookupWord.isEmpty() || m_nHold > 0)
        return;
    m_strCurrentWord = m_LookupWord;
    m_LookupWord.clear();
    WaitForThreadExit(*this, 10);
    StartLookupNow();
}

void CLanguageWorker::customEvent(QEvent* event)
{
    if (event->type() != tw::PostedMessage::eventType())
        return QObject::customEvent(event);
    auto* msg = static_cast<tw::PostedMessage*>(event);
    struct IdleNotice {
        CLanguageWorker* w;
        ~IdleNotice()
        {
            if (!w->IsBusy())
                emit w->idle();
        }
    } notice{this};
    int job = -1;
    if (const auto* r = msg->payloadAs<LookupResult>())
        job = r->job;
    else if (const auto* a = msg->payloadAs<AssistantLoadResult>())
        job = a->job;
    else if (const auto* n = msg->payloadAs<int>())
        job = *n;
    const bool current = job == m_nJobSeq;
    if (current)
        m_bJobPending = false;
    switch (msg->id()) {
    case WM_LOOKUP_DONE:
        if (!current)
            return; // from a look-up that was superseded
        if (!m_LookupWord.isEmpty()) {
            // A newer word is waiting: drop this result and look that one up.
            StartPendingLookup();
            return;
        }
        if (const auto* r = msg->payloadAs<LookupResult>())
            emit lookupDone(*r);
        break;
    case WM_DICTIONARIES_LOADED: {
        const QString title = m_strDictionaryStatus == kMainThesaurus ? QStringLiteral("Thesaurus Loaded")
                                                                       : m_strDictionaryStatus;
        emit dictionariesLoaded({title, m_Thesaurus.name, 0xC8C8FF});
        if (current)
            StartPendingLookup();
        break;
    }
    case WM_DATA_LOADED:
        if (const auto* n = msg->payloadAs<int>(); n && *n == m_nDataJob && m_dataDone) {
            auto done = std::move(m_dataDone);
            m_dataDone = nullptr;
            done();
        }
        if (current)
            StartPendingLookup();
        break;
    case WM_ASSISTANT_LOADED:
        if (const auto* r = msg->payloadAs<AssistantLoadResult>(); r && r->job == m_nAssistantJob) {
            // The panel reads the assistant: a look-up started since must end first.
            // (A result superseded by a newer assistant load is dropped: that load
            // is filling the assistant now.)
            if (!current)
                WaitForThreadExit(*this, kWaitForever);
            emit assistantLoaded(*r);
        }
        if (current)
            StartPendingLookup();
        break;
    default:
        break;
    }
}
