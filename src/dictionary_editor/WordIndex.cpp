// The word index of the dictionary editor: grabbing it from the shown entry,
// loading it from a text, stepping through it, and the nosearch and bailed
// word lists with their files.
#include "dictionary_editor/WordIndex.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include "assistants/Corpus.h"
#include "core/Disposal.h"
#include "core/Thread.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "items/SideFile.h"
#include "items/TraitsItemList.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/StorableWords.h"
#include "platform/UiHooks.h"
#include "platform/UnreadFiles.h"
#include "platform/WaitCursor.h"
#include "thesaurus/FetchProgress.h"

namespace dicted {

namespace {

std::string n8(const QString& s) { return tw::cp::toCp1252(s); }
QString w8(const std::string& s) { return tw::cp::fromCp1252(s); }

QString indexStatus(int position, int size) { return QStringLiteral("Index %1/%2").arg(position).arg(size); }

} // namespace

QString WordIndexer::NoSearchPath() const
{
    const QString folder = m_SettingsFolder.isEmpty()
                               ? CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Settings")).GetUserFolder()
                               : m_SettingsFolder;
    return QDir(folder).filePath(QStringLiteral("nosearch.wrd"));
}

QString WordIndexer::BailedPath() const
{
    return QFileInfo(NoSearchPath()).dir().filePath(QStringLiteral("bailed.wrd"));
}

std::unique_ptr<FetchProgress> WordIndexer::OpenProgress()
{
    if (m.makeProgress)
        if (auto window = m.makeProgress())
            return window;
    return std::make_unique<NullProgress>();
}

int WordIndexer::entryCount() const
{
    return m.m_Dictionary ? m.m_Dictionary->GetEntryCount() : 0;
}

QString WordIndexer::QuoteForPrompt(const QString& text)
{
    QString quoted = text;
    if (quoted.size() > 100)
        quoted = quoted.left(100) + QStringLiteral("...");
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

int WordIndexer::GrabIndexFromEntry()
{
    if (!m.m_Dictionary)
        return 0;
    if (m.m_ListLines.isEmpty()) {
        tw::ui::messageBox(m.m_ParentWindow, QStringLiteral("Search for a word first"));
        return 0;
    }
    if (m.m_SelectedEntry < 0)
        m.OnSelectEntry(0);

    QString text = m.m_EntryText.trimmed();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text.replace(QStringLiteral(",,"), QStringLiteral(","));
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    while (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    m.m_EntryText = text;

    if (!tw::wordsCanBeStored(m.m_ParentWindow, text))
        return 0;
    const QString quote = QuoteForPrompt(text);
    CWordList& index = m.m_WordIndex;
    if (index.IsEmpty()) {
        if (tw::ui::messageBox(m.m_ParentWindow,
                               QStringLiteral("Load current entry words into the Index?\r\n") + quote, QString(),
                               tw::ui::MB_YESNO) != tw::ui::IDYES)
            return 0;
    } else {
        const int answer = tw::ui::messageBox(
            m.m_ParentWindow,
            QStringLiteral("Index with ") + QStringLiteral("%1 words").arg(index.GetSize()) +
                QStringLiteral(" already exist. Append current entry words to it?\r\n") + quote +
                QStringLiteral("\r\n\r\nYES - Append\r\nNO - Reset and create new Index"),
            QString(), tw::ui::MB_YESNOCANCEL);
        if (answer == tw::ui::IDCANCEL)
            return 0;
        if (answer == tw::ui::IDNO)
            index.RemoveAll();
        else if (answer != tw::ui::IDYES)
            return 0;
    }
    index.AddOrCountCommaSeparatedNoCase(n8(text));
    m.m_IndexPosition = 0;
    return 1;
}

void WordIndexer::showIndexWord()
{
    const CWordList& index = m.m_WordIndex;
    const int pos = m.m_IndexPosition;
    const std::string word = pos >= 0 && pos < index.GetSize() ? index.GetWord(pos) : std::string();
    m.m_SearchText = w8(word).trimmed();
    m.m_Graph.ClearHistory();
    m.ShowEntries(word, 0);
    m.m_Status = indexStatus(pos, index.GetSize());
}

void WordIndexer::PreviousIndexWord()
{
    if (!m.m_Dictionary)
        return;
    const int size = m.m_WordIndex.GetSize();
    if (size == 0) {
        tw::ui::messageBox(m.m_ParentWindow, QStringLiteral("Index is empty"));
        return;
    }
    const int step = m_Shift ? 100 : (m_Ctrl ? 1000 : 1);
    m.m_IndexPosition -= step;
    if (m.m_IndexPosition < 0)
        m.m_IndexPosition = size - 1;
    showIndexWord();
}

void WordIndexer::NextIndexWord()
{
    if (!m.m_Dictionary)
        return;
    const int size = m.m_WordIndex.GetSize();
    if (size == 0) {
        tw::ui::messageBox(m.m_ParentWindow, QStringLiteral("Index is empty"));
        return;
    }
    const int step = m_Shift ? 100 : (m_Ctrl ? 1000 : 1);
    m.m_IndexPosition += step;
    if (m.m_IndexPosition >= size || m.m_IndexPosition < 0)
        m.m_IndexPosition = 0;
    showIndexWord();
}

void WordIndexer::LoadIndex()
{
    if (!m.m_Dictionary)
        return;
    CWordList& index = m.m_WordIndex;
    if (m_Shift && m_Ctrl) {
        if (!QFileInfo::exists(BailedPath()))
            return;
        // The words of bailed.wrd take the index's place: an index the writer
        // built is asked about first, and kept by default.
        if (!index.IsEmpty()
            && tw::ui::messageBox(m.m_ParentWindow,
                                  QStringLiteral("Index with ") + QStringLiteral("%1 words").arg(index.GetSize()) +
                                      QStringLiteral(" already exist. Replace it with the words of bailed.wrd?"),
                                  QString(), tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
            return;
        if (index.LoadFromFile(BailedPath()))
            m.m_Status = QStringLiteral("Index populated with %1 entries from bailedwords").arg(index.GetSize());
        else
            m.m_Status = QStringLiteral("bailed.wrd could not be read: the index was not changed");
        return;
    }
    bool append = false;
    if (!index.IsEmpty()) {
        const int answer = tw::ui::messageBox(
            m.m_ParentWindow,
            QStringLiteral("Index with ") + QStringLiteral("%1 words").arg(index.GetSize()) +
                QStringLiteral(" already exist. Append more words to it?\r\n\r\nYES - Append\r\nNO - Reset and "
                               "create new Index"),
            QString(), tw::ui::MB_YESNOCANCEL);
        if (answer == tw::ui::IDYES)
            append = true;
        else if (answer != tw::ui::IDNO)
            return;
        // NO replaces the index once a readable file was chosen: a cancelled
        // chooser leaves it as it was.
    }
    const QString folder = tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("PathS"));
    const QString path = tw::ui::getOpenFileName(m.m_ParentWindow, QStringLiteral("Load Text fle or ebook"), folder,
                                                 QStringLiteral("Text File or e-book (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    tw::Settings::setString(QStringLiteral("Document"), QStringLiteral("PathS"), QFileInfo(path).absolutePath());
    LoadIndexFromText(path, append);
}

namespace {

// A load of the index from a book, shared by the window thread and the worker
// that reads, counts and sorts. What the worker shows in the progress window
// comes over in frames, each ended by a pump; the window thread shows them in
// order. The worker never touches the window, the index or the model.
class IndexLoad {
public:
    using Show = std::function<void(FetchProgress&)>;

    // ---- the worker's side ----
    // Reads the book and builds the new index from its words (with the old
    // words when appending), sorted by count.
    void Build(const QString& path, const CPosLexicon* lexicon, bool append, CWordList old,
               std::chrono::milliseconds pace);

    // ---- the window thread's side ----
    // Waits, the window answering meanwhile (input held back), until the book
    // was read: true when it held text.
    bool WaitForText();
    // Shows the frames in the window until the worker is done: each frame
    // with a pump of its own (eachFrame), or what came since the last pump
    // in one. The window is pumped at least every few milliseconds.
    void ShowUntilDone(FetchProgress& window, bool eachFrame);
    // What the worker left (after ShowUntilDone). Rethrows its failure.
    CWordList TakeIndex(int* vocabularySize);

private:
    // The worker's side of the progress window: each call is kept for the
    // window thread, each pump ends a frame.
    class Feed : public FetchProgress {
    public:
        explicit Feed(IndexLoad& load) : m_load(load) {}
        void SetCaption(const QString& t) override { keep([t](FetchProgress& w) { w.SetCaption(t); }); }
        void SetTitle(const QString& t) override { keep([t](FetchProgress& w) { w.SetTitle(t); }); }
        void SetMessage(const QString& t) override { keep([t](FetchProgress& w) { w.SetMessage(t); }); }
        void SetRange(int low, int high) override { keep([=](FetchProgress& w) { w.SetRange(low, high); }); }
        void SetPos(int pos) override { keep([pos](FetchProgress& w) { w.SetPos(pos); }); }
        void ShowCount(int done, int total) override { keep([=](FetchProgress& w) { w.ShowCount(done, total); }); }
        void SetCloudText(const QString& t, uint32_t c) override { keep([=](FetchProgress& w) { w.SetCloudText(t, c); }); }
        void AddCloudText(const QString& t, uint32_t c) override { keep([=](FetchProgress& w) { w.AddCloudText(t, c); }); }
        void AddCloudNumber(int n, uint32_t c) override { keep([=](FetchProgress& w) { w.AddCloudNumber(n, c); }); }
        bool AskToStart(const QString&) override { return false; }   // a load asks nothing
        void Pump() override { m_load.endFrame(std::move(m_frame)); m_frame.clear(); }

    private:
        void keep(Show show) { m_frame.push_back(std::move(show)); }
        IndexLoad& m_load;
        std::vector<Show> m_frame;
    };

    void endFrame(std::vector<Show> frame);
    void setRead(bool hasText);
    void setDone(CWordList index, int vocabularySize, std::exception_ptr failure);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<Show>> m_frames;
    bool m_read = false;
    bool m_hasText = false;
    bool m_done = false;
    CWordList m_index;
    int m_vocabularySize = 0;
    std::exception_ptr m_failure;
};

// Between two looks at the worker: short against the 50 ms a window may wait.
constexpr auto kLookEvery = std::chrono::milliseconds(5);

void IndexLoad::Build(const QString& path, const CPosLexicon* lexicon, bool append, CWordList old,
                      std::chrono::milliseconds pace)
{
    try {
        CCorpus corpus;
        corpus.m_pLexicon = lexicon;
        corpus.LoadText(path);
        setRead(!corpus.m_CorpusText.empty());
        if (corpus.m_CorpusText.empty()) {
            setDone({}, 0, nullptr);
            return;
        }
        Feed progress(*this);
        corpus.StripGutenbergFrame();
        progress.Pump();

        // The vocabulary build draws its count into a cloud of its own; every
        // repaint shows that cloud's items in the progress window.
        TraitsItemList vocabularyCloud;
        CorpusProgress corpusProgress;
        corpusProgress.pump = [&progress] { progress.Pump(); };
        corpusProgress.cloud = &vocabularyCloud;
        corpusProgress.repaintCloud = [&progress, &vocabularyCloud] {
            for (size_t i = 0; i < vocabularyCloud.items.size(); ++i) {
                const TraitsItem& item = vocabularyCloud.items[i];
                if (i == 0)
                    progress.SetCloudText(item.text, item.color);
                else
                    progress.AddCloudText(item.text, item.color);
            }
        };
        corpus.BuildVocabulary(&corpusProgress);
        CWordBucket& vocabulary = corpus.m_Vocabulary;
        if (append)
            for (int i = 0; i < old.GetSize(); ++i)
                vocabulary.AddWordOccurrence(old.GetWord(i), 0, old.GetWord(i));
        old.RemoveAll();

        CWordList index;
        const int size = vocabulary.GetSize();
        progress.SetRange(0, size);
        // Every fifth word may be shown, at the pace of the window's refreshes.
        ProgressPacer pacer(pace);
        for (int i = 0; i < size; ++i) {
            if (i % 5 == 0 && pacer.Due()) {
                const uint32_t blue = 255;
                const uint32_t green = 194 + uint32_t(i % 3000) * 30 / 3000;
                const uint32_t red = 207 + uint32_t(i % 2000) * 30 / 2000;
                progress.SetCloudText(QStringLiteral("Index"), 0xC5C5FB);
                progress.AddCloudNumber(i, (blue << 16) | (green << 8) | red);
                progress.AddCloudText(QStringLiteral("words"), 0xFFC2CF);
                progress.SetPos(i);
                progress.Pump();
            }
            const DictionaryEntry* entry = vocabulary.GetAt(i);
            const std::string word = entry->GetText();
            if (word.empty())
                continue;
            const uint32_t count = entry->flags;
            if (word[0] >= 'A' && word[0] <= 'Z' && count > 5)
                continue;
            if (word.find("--") != std::string::npos)
                continue;
            index.Add(word, count);
        }
        progress.AddCloudText(QStringLiteral("Sorting..."), 0xA4EBFF);
        progress.SetPos(size);
        progress.Pump();
        if (index.GetSize() >= 2)
            index.QuickSortByCount();

        // A book's vocabulary is hundreds of thousands of entries: freed on the freeing worker.
        auto vocabularyLeft = std::make_unique<CWordBucket>();
        vocabularyLeft->SwapEntries(vocabulary);
        tw::FreeOnWorker(std::move(vocabularyLeft));
        setDone(std::move(index), size, nullptr);
    } catch (...) {
        setRead(false);
        setDone({}, 0, std::current_exception());
    }
}

void IndexLoad::endFrame(std::vector<Show> frame)
{
    {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(std::move(frame));
    }
    m_changed.notify_one();
}

void IndexLoad::setRead(bool hasText)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_read)
            return;
        m_read = true;
        m_hasText = hasText;
    }
    m_changed.notify_one();
}

void IndexLoad::setDone(CWordList index, int vocabularySize, std::exception_ptr failure)
{
    {
        std::lock_guard lock(m_mutex);
        m_index = std::move(index);
        m_vocabularySize = vocabularySize;
        m_failure = std::move(failure);
        m_done = true;
    }
    m_changed.notify_one();
}

bool IndexLoad::WaitForText()
{
    std::unique_lock lock(m_mutex);
    while (!m_read) {
        lock.unlock();
        // No window of the load is up yet: input waits until it is.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        lock.lock();
        m_changed.wait_for(lock, kLookEvery, [this] { return m_read; });
    }
    return m_hasText;
}

void IndexLoad::ShowUntilDone(FetchProgress& window, bool eachFrame)
{
    for (;;) {
        std::deque<std::vector<Show>> frames;
        bool done = false;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, kLookEvery, [this] { return m_done || !m_frames.empty(); });
            frames.swap(m_frames);
            done = m_done;
        }
        for (const std::vector<Show>& frame : frames) {
            for (const Show& show : frame)
                show(window);
            if (eachFrame)
                window.Pump();
        }
        if (done && eachFrame)
            return;
        window.Pump();
        if (done)
            return;
    }
}

CWordList IndexLoad::TakeIndex(int* vocabularySize)
{
    std::lock_guard lock(m_mutex);
    if (m_failure)
        std::rethrow_exception(m_failure);
    *vocabularySize = m_vocabularySize;
    return std::move(m_index);
}

class IndexLoadWorker : public CThread {
public:
    explicit IndexLoadWorker(std::function<void()> job) : m_job(std::move(job)) {}
    ~IndexLoadWorker() override { StopAndJoin(); }   // Run() uses m_job
    // Runs the job here when no thread could be started.
    void StartOrRunHere()
    {
        if (!Start())
            m_job();
    }
    void RunHere() { m_job(); }

private:
    void Run() override { m_job(); }
    std::function<void()> m_job;
};

// A text this short (a regular file: a pipe may never end) is read and
// counted on the window thread, in a few milliseconds: less than starting
// the worker takes.
bool loadsHere(const QString& path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    return ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= WordIndexer::kLoadHereBytes;
}

} // namespace

void WordIndexer::LoadIndexFromText(const QString& path, bool append)
{
    CWordList& index = m.m_WordIndex;
    // The book is read, counted and sorted on a worker; the window thread
    // shows its progress and stays answered throughout.
    IndexLoad load;
    IndexLoadWorker worker([&load, path, lexicon = m.m_Lexicon, append, old = append ? index : CWordList(),
                            pace = m_PumpInterval]() mutable { load.Build(path, lexicon, append, std::move(old), pace); });
    bool hasText = false;
    {
        tw::WaitCursor wait;
        if (loadsHere(path))
            worker.RunHere();
        else
            worker.StartOrRunHere();
        hasText = load.WaitForText();
    }
    if (!hasText) {
        worker.StopAndJoin();   // it ends as soon as it found nothing
        int ignored = 0;
        load.TakeIndex(&ignored);   // a failure to read is reported as one
        // Nothing to read (a missing, unreadable or empty file): the index stays as it was.
        m.m_Status = QStringLiteral("Nothing was read from %1: the index was not changed").arg(QDir::toNativeSeparators(path));
        tw::ui::messageBox(m.m_ParentWindow,
                           QStringLiteral("No text could be read from the file:\n%1\n\nThe index was not changed.")
                               .arg(QDir::toNativeSeparators(path)),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return;
    }
    LoadWordLists();

    std::unique_ptr<FetchProgress> progress = OpenProgress();
    progress->EnableStop(false);   // the load cannot be cancelled
    progress->SetCaption(QStringLiteral("Word Parser"));
    progress->SetTitle(QStringLiteral("Adding words to Index"));
    progress->SetMessage(
        QStringLiteral("This will create Index from the words in the TXT file (could be an entire book)."));
    m.m_Graph.ClearHistory();
    m.m_Status = QStringLiteral("Parsing the file - please wait");
    load.ShowUntilDone(*progress, m_PumpInterval.count() == 0);

    int size = 0;
    index = load.TakeIndex(&size);
    m.m_IndexPosition = 0;
    m_BatchRunning = 0;
    m.m_Status = QStringLiteral("Index populated with %1 entries").arg(size);
}

namespace {

// A list with its file and whether the list holds the file's words.
struct ListFile {
    CWordList& list;
    QString path;
    bool& read;
};

// Reads the file into the list: true when the list holds the file's words
// (read whole, or there is no file; something else standing there is found
// out by the save). A damaged file is moved aside and said: the list goes on
// without its words, and its save writes a whole file in its place. One the
// disk did not give stays where it is, claimed and said by the read, and so
// does a damaged one that could not be moved: neither is written over.
bool readListFile(CWordList& list, const QString& path, QWidget* parent)
{
    const auto parse = [&list](const std::string& bytes) {
        CWordList fresh;
        tw::ArchiveReader ar(bytes);
        fresh.Read(ar);
        list = std::move(fresh);
    };
    const auto notice = [&path](const QString& aside) {
        QString text = QStringLiteral("The word list %1 is damaged, so its words could not be read:\n%2\n\n")
                           .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(path));
        if (aside.isEmpty())
            return text + QStringLiteral("It could not be moved aside either, so it is kept as it is and the words "
                                         "found now are not added to it.");
        return text + QStringLiteral("It was kept as:\n%1\n\nThe list starts empty.").arg(QDir::toNativeSeparators(aside));
    };
    return !tw::keepsSideFile(tw::readFileKeepingDamagedAside(path, -1, parse, notice, parent));
}

// The words a list found while its file could not be read, put after the
// file's words: a word the file holds already (in any letter case) stays
// where the file has it, with the times it was found since added to its count.
void putFoundWordsAfter(CWordList& file, const CWordList& found)
{
    const auto key = [](const std::string& word) {
        std::string k = word;
        for (char& c : k)
            c = char(tw::cp::toLower8(static_cast<unsigned char>(c)));
        return k;
    };
    std::unordered_map<std::string, int> places;
    for (int j = file.GetSize() - 1; j >= 0; --j)
        places[key(file.GetWord(j))] = j;
    for (int i = 0; i < found.GetSize(); ++i) {
        const std::string& word = found.GetWord(i);
        const auto [it, isNew] = places.emplace(key(word), file.GetSize());
        if (isNew)
            file.Add(word, found.GetCount(i));
        else
            file.SetCount(it->second, file.GetCount(it->second) + found.GetCount(i));
    }
}

} // namespace

void WordIndexer::LoadWordLists()
{
    if (m_ListsLoaded)
        return;
    // A list that holds words already keeps them; its save puts them after the file's.
    if (m.m_NoSearchWords.IsEmpty())
        m_NoSearchRead = readListFile(m.m_NoSearchWords, NoSearchPath(), m.m_ParentWindow);
    if (m.m_BailedWords.IsEmpty())
        m_BailedRead = readListFile(m.m_BailedWords, BailedPath(), m.m_ParentWindow);
    m_ListsLoaded = 1;
}

bool WordIndexer::EmptyNoSearchList(QString* error)
{
    // Read first, so that a later save does not merge the file's words back in.
    LoadWordLists();
    m.m_NoSearchWords.RemoveAll();
    const QString path = NoSearchPath();
    // A file that was never read whole is not thrown away unseen: it is read
    // now, and kept as it is while it still cannot be.
    CWordList onDisk;
    if (!m_NoSearchRead && !readListFile(onDisk, path, m.m_ParentWindow)) {
        if (error)
            *error = QStringLiteral("%1 could not be read: it is kept as it is").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!QFileInfo::exists(path) || QFile::remove(path)) {
        m_NoSearchRead = true;   // no file: the empty list is all of it
        return true;
    }
    if (error)
        *error = QStringLiteral("Could not remove %1").arg(QDir::toNativeSeparators(path));
    return false;
}

bool WordIndexer::SaveWordLists(QString* error)
{
    ListFile files[] = {{m.m_NoSearchWords, NoSearchPath(), m_NoSearchRead}, {m.m_BailedWords, BailedPath(), m_BailedRead}};
    QStringList problems;
    for (ListFile& f : files) {
        if (f.list.IsEmpty())
            continue;   // an empty list leaves its file as it is
        if (!f.read) {
            // The file's words come first, then the words found since that
            // it lacks; a word both hold is kept once, counted on both sides.
            // A file that still cannot be read is not written over.
            CWordList fromFile;
            if (!readListFile(fromFile, f.path, m.m_ParentWindow)) {
                problems << (tw::isReadFailure(f.path)
                                 ? QStringLiteral("%1 could not be read: the list was kept as it is and the %2 new "
                                                  "words were not added")
                                 : QStringLiteral("%1 is damaged: the list was kept as it is and the %2 new words "
                                                  "were not added"))
                                .arg(QDir::toNativeSeparators(f.path))
                                .arg(f.list.GetSize());
                continue;
            }
            putFoundWordsAfter(fromFile, f.list);
            f.list = std::move(fromFile);
            f.read = true;
        }
        if (!f.list.SaveToFile(f.path))
            problems << QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(f.path));
    }
    m_ListsLoaded = 1;
    if (problems.isEmpty())
        return true;
    if (error)
        *error = problems.join(QStringLiteral("\n"));
    return false;
}

} // namespace dicted
