// The editor's word index (grabbing, stepping, loading a book), its word-list
// files, and the reduction and deep cleans that work along it.
#include <algorithm>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "DictFixtures.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/WordIndex.h"
#include "platform/Settings.h"
#include "support/FailingReads.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchProgress.h"

using namespace dicted;
using dicttest::add;
using dicttest::Entry;
using dicttest::entriesOf;

namespace {

struct IndexFixture : ::testing::Test {
    twtest::TempDir dir;
    CDictionary dict;
    DictionaryEditorModel m;
    WordIndexer ix{m};
    // The progress window of the commands; Stop is pressed at the pump numbered stopAt.
    int stopAt = -1;
    int pumps = 0;

    IndexFixture()
    {
        CUserDiffData::SetDocumentsRootForTesting(dir.path());
        tw::Settings::setFile(dir.file("settings.ini"));
        m.m_Dictionary = &dict;
        m.m_MainThesaurusMode = 0;
        m.ctrlHeld = [] { return false; };
        ix.m_SettingsFolder = dir.path();
        ix.m_PumpInterval = std::chrono::milliseconds(0);   // Stop is read after every word
        m.makeProgress = [this]() -> std::unique_ptr<FetchProgress> {
            auto p = std::make_unique<NullProgress>();
            p->m_OnPump = [this](NullProgress& self) {
                if (pumps++ == stopAt)
                    self.Cancel();
            };
            return p;
        };
    }
    ~IndexFixture() override
    {
        tw::Settings::setFile(QString());
        CUserDiffData::SetDocumentsRootForTesting(QString());
    }
    std::vector<std::pair<std::string, uint32_t>> index() const
    {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (int i = 0; i < m.m_WordIndex.GetSize(); ++i)
            out.emplace_back(m.m_WordIndex.GetWord(i), m.m_WordIndex.GetCount(i));
        return out;
    }
    void setIndex(int size)
    {
        m.m_WordIndex.RemoveAll();
        for (int i = 0; i < size; ++i)
            m.m_WordIndex.Add("w" + std::to_string(i), 1);
    }
    QString writeText(const QByteArray& bytes)
    {
        const QString path = dir.file("book.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

using Index = std::vector<std::pair<std::string, uint32_t>>;

} // namespace

TEST_F(IndexFixture, GrabFromEntryNormalisesTheTextAndCountsItsWords)
{
    add(dict, "big", {{"x", 21}});
    m.m_SearchText = "big";
    m.OnSearch();
    {   // nothing shown yet: no index
        DictionaryEditorModel empty;
        WordIndexer other(empty);
        empty.m_Dictionary = &dict;
        twtest::MessageBoxRecorder boxes({tw::ui::IDOK});
        EXPECT_EQ(other.GrabIndexFromEntry(), 0);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("Search for a word first"));
    }
    m.OnSelectEntry(0);
    m.m_EntryText = QStringLiteral("Big,  large\r\nhuge,,");
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        EXPECT_EQ(ix.GrabIndexFromEntry(), 1);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("Load current entry words into the Index?\r\n'Big, large, huge'"));
    }
    EXPECT_EQ(m.m_EntryText, QStringLiteral("Big, large, huge"));
    EXPECT_EQ(index(), (Index{{"Big", 1}, {"large", 1}, {"huge", 1}}));

    // Again, with "big" in lower case counted on "Big"; Yes appends.
    m.m_EntryText = QStringLiteral("big, large, huge");
    m.m_IndexPosition = 2;
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        EXPECT_EQ(ix.GrabIndexFromEntry(), 1);
        EXPECT_TRUE(boxes.lastText().startsWith("Index with 3 words already exist. Append current entry words to it?"));
        EXPECT_TRUE(boxes.lastText().endsWith("\r\n\r\nYES - Append\r\nNO - Reset and create new Index"));
    }
    EXPECT_EQ(index(), (Index{{"Big", 2}, {"large", 2}, {"huge", 2}}));
    EXPECT_EQ(m.m_IndexPosition, 0);
    {   // Cancel keeps it, No resets it
        twtest::MessageBoxRecorder boxes({tw::ui::IDCANCEL});
        EXPECT_EQ(ix.GrabIndexFromEntry(), 0);
        EXPECT_EQ(index().size(), 3u);
    }
    m.m_EntryText = QStringLiteral("tiny");
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        EXPECT_EQ(ix.GrabIndexFromEntry(), 1);
    }
    EXPECT_EQ(index(), (Index{{"tiny", 1}}));
}

TEST(WordIndexQuote, LongTextsAreCutToTheirFirstHundredCharacters)
{
    const QString text(150, QLatin1Char('a'));
    EXPECT_EQ(WordIndexer::QuoteForPrompt(text), "'" + QString(100, QLatin1Char('a')) + "...'");
    EXPECT_EQ(WordIndexer::QuoteForPrompt(QString(100, QLatin1Char('b'))), "'" + QString(100, QLatin1Char('b')) + "'");
}

TEST_F(IndexFixture, StepsWrapToTheOtherEndWithoutModularArithmetic)
{
    struct Case {
        int size, from;
        bool next, shift, ctrl;
        int to;
    } cases[] = {
        {10, 9, true, false, false, 0},      // next on the last word
        {10, 3, true, false, false, 4},
        {2000, 1000, true, false, true, 0},   // Ctrl: 1000 before the end lands on 0
        {2000, 999, true, false, true, 1999},
        {1000, 5, false, true, false, 999},   // Shift+Previous from 5
        {1000, 500, false, true, false, 400},
        {1, 0, false, false, false, 0},       // one word stays on 0
        {5, 0, false, false, false, 4},
        {3, 7, true, false, false, 0},        // beyond after a shorter index
    };
    for (const Case& c : cases) {
        setIndex(c.size);
        m.m_IndexPosition = c.from;
        ix.m_Shift = c.shift;
        ix.m_Ctrl = c.ctrl;
        c.next ? ix.NextIndexWord() : ix.PreviousIndexWord();
        EXPECT_EQ(m.m_IndexPosition, c.to) << c.size << " from " << c.from;
        EXPECT_EQ(m.m_SearchText, QString::fromStdString("w" + std::to_string(c.to)));
        EXPECT_EQ(m.m_Status, QStringLiteral("Index %1/%2").arg(c.to).arg(c.size));
    }
    // A position still beyond the end after "Previous Word" gives an empty word, no out-of-bounds read.
    setIndex(3);
    m.m_IndexPosition = 10;
    ix.m_Shift = ix.m_Ctrl = false;
    ix.PreviousIndexWord();
    EXPECT_EQ(m.m_IndexPosition, 9);
    EXPECT_TRUE(m.m_SearchText.isEmpty());

    m.m_WordIndex.RemoveAll();
    twtest::MessageBoxRecorder boxes({tw::ui::IDOK});
    ix.NextIndexWord();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Index is empty"));
}

TEST_F(IndexFixture, LoadingABookLeavesOutNamesAndDoubleHyphens)
{
    QByteArray text;
    for (int i = 0; i < 12; ++i)
        text += "Zorbat walked home. ";
    for (int i = 0; i < 3; ++i)
        text += "Quillon spoke softly. ";
    for (int i = 0; i < 7; ++i)
        text += "The river ran. ";
    text += "A well--known tale. ";
    const QString path = writeText(text);

    // Appending: an old word the text lacks comes back with 1, one it holds 7 times gets 8.
    m.m_WordIndex.Add("lantern", 5);
    m.m_WordIndex.Add("river", 9);
    ix.LoadIndexFromText(path, true);
    const Index got = index();
    auto count = [&](const std::string& w) -> int {
        for (const auto& [word, n] : got)
            if (word == w)
                return int(n);
        return -1;
    };
    EXPECT_EQ(count("Zorbat"), -1);
    EXPECT_EQ(count("Quillon"), 3);
    EXPECT_EQ(count("river"), 8);
    EXPECT_EQ(count("lantern"), 1);
    for (const auto& [word, n] : got)
        EXPECT_EQ(word.find("--"), std::string::npos) << word;
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_GE(got[i - 1].second, got[i].second) << "sorted by count, largest first";
    EXPECT_EQ(m.m_IndexPosition, 0);
    EXPECT_TRUE(m.m_Status.startsWith("Index populated with "));

    // A file with nothing to read leaves even a replaced index as it was, and says so.
    const int size = m.m_WordIndex.GetSize();
    twtest::MessageBoxRecorder boxes;
    ix.LoadIndexFromText(dir.file("missing.txt"), false);
    EXPECT_EQ(m.m_WordIndex.GetSize(), size);
    EXPECT_TRUE(boxes.lastText().contains("The index was not changed.")) << boxes.lastText().toStdString();
}

// A short text is read at once, a book on a worker: the same words give the
// same index and the same report either way (the book here is the short text
// with blanks after it).
TEST_F(IndexFixture, AShortTextAndABookLoadTheirWordsAlike)
{
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "The lantern swung over the river. Quillon rowed on, and the river ran. ";
    text += "A well--known tale.\n";
    ASSERT_LT(text.size(), WordIndexer::kLoadHereBytes);
    QByteArray book = text;
    book += QByteArray(int(WordIndexer::kLoadHereBytes), ' ');

    struct Load {
        Index index;
        QString status;
    };
    auto load = [&](const QByteArray& bytes) {
        m.m_WordIndex.RemoveAll();
        m.m_WordIndex.Add("lantern", 5);
        ix.LoadIndexFromText(writeText(bytes), true);
        return Load{index(), m.m_Status};
    };
    const Load shortText = load(text);
    const Load fromBook = load(book);
    EXPECT_EQ(shortText.index, fromBook.index);
    EXPECT_EQ(shortText.status, fromBook.status);
    auto count = [&](const std::string& word) -> int {
        const auto it = std::find_if(shortText.index.begin(), shortText.index.end(),
                                     [&](const auto& w) { return w.first == word; });
        return it == shortText.index.end() ? -1 : int(it->second);
    };
    EXPECT_EQ(count("river"), 80);
    EXPECT_EQ(count("lantern"), 41);   // the old word counted once more
    EXPECT_EQ(count("Quillon"), -1);   // a name
    EXPECT_TRUE(shortText.status.startsWith("Index populated with "));
}

// What the progress window shows while a book is read: first the vocabulary
// build's count of distinct words, then the words going into the index, then
// "Sorting...", each cloud as it stands when the window gets to draw it.
TEST_F(IndexFixture, LoadingABookShowsTheVocabularyAndIndexCountsInTheProgressWindow)
{
    struct Shown {
        QStringList clouds;   // "text#colour|..." at every pump
        QString caption, title;
        int rangeHigh = -1, lastPos = -1;
    } shown;
    struct Recorder : NullProgress {
        Shown& out;
        QStringList cloud;
        explicit Recorder(Shown& o) : out(o) {}
        static QString item(const QString& t, uint32_t c) { return t + '#' + QString::number(c, 16); }
        void SetCaption(const QString& t) override { out.caption = t; }
        void SetTitle(const QString& t) override { out.title = t; }
        void SetRange(int low, int high) override { NullProgress::SetRange(low, high); out.rangeHigh = high; }
        void SetPos(int pos) override { out.lastPos = pos; }
        void SetCloudText(const QString& t, uint32_t c) override { cloud = QStringList{item(t, c)}; }
        void AddCloudText(const QString& t, uint32_t c) override { cloud << item(t, c); }
        void AddCloudNumber(int n, uint32_t c) override { cloud << item(QString::number(n), c); }
        void Pump() override { out.clouds << cloud.join('|'); }
    };
    m.makeProgress = [&shown]() -> std::unique_ptr<FetchProgress> { return std::make_unique<Recorder>(shown); };

    QByteArray text;   // 1200 distinct five-letter words, ten to a sentence
    for (int n = 0; n < 1200; ++n) {
        text += QByteArray("qu") + char('a' + n / 676) + char('a' + n / 26 % 26) + char('a' + n % 26);
        text += n % 10 == 9 ? ". " : " ";
    }
    ix.LoadIndexFromText(writeText(text), false);
    ASSERT_EQ(m.m_WordIndex.GetSize(), 1200);

    EXPECT_EQ(shown.caption, QStringLiteral("Word Parser"));
    EXPECT_EQ(shown.title, QStringLiteral("Adding words to Index"));
    EXPECT_EQ(shown.rangeHigh, 1200);
    EXPECT_EQ(shown.lastPos, 1200);
    // Index counts: blue 255, green and red rising with the count.
    const QStringList expected = {
        "Parsing vocabulary#ffe3c2|100#ffc2cd| unique words#ffc2e0",
        "Parsing vocabulary#ffe3c2|1200#ffc2cd| unique words#ffc2e0",
        "Index#c5c5fb|0#ffc2cf|words#ffc2cf",
        "Index#c5c5fb|5#ffc2cf|words#ffc2cf",
        "Index#c5c5fb|1000#ffccde|words#ffc2cf",
        "Index#c5c5fb|1195#ffcde0|words#ffc2cf|Sorting...#a4ebff",
    };
    qsizetype from = 0;
    for (const QString& cloud : expected) {
        const qsizetype at = shown.clouds.indexOf(cloud, from);
        EXPECT_GE(at, 0) << "not shown in order: " << cloud.toStdString();
        if (at >= 0)
            from = at + 1;
    }
    EXPECT_FALSE(shown.clouds.contains("Index#c5c5fb|1#ffc2cf|words#ffc2cf")) << "only every fifth word";
}

TEST_F(IndexFixture, LoadIndexAsksToAppendAndShiftCtrlReadsTheBailedList)
{
    const QString path = writeText("The river ran far. The river ran.");
    m.m_WordIndex.Add("lantern", 5);
    tw::ui::Hooks h = tw::ui::hooks();
    h.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
    const tw::ui::Hooks old = tw::ui::setHooks(h);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        ix.LoadIndex();
        EXPECT_TRUE(boxes.lastText().startsWith("Index with 1 words already exist. Append more words to it?"));
    }
    tw::ui::setHooks(old);
    EXPECT_EQ(m.m_WordIndex.ContainsNoCase("lantern"), 0);
    EXPECT_NE(m.m_WordIndex.ContainsNoCase("river"), 0);
    EXPECT_EQ(tw::Settings::getString("Document", "PathS"), dir.path());

    CWordList bailed;
    bailed.Add("alpha", 1);
    bailed.Add("beta", 1);
    ASSERT_EQ(bailed.SaveToFile(ix.BailedPath()), 1);
    m.m_IndexPosition = 1;
    ix.m_Shift = ix.m_Ctrl = true;
    const Index built = index();
    {   // the index the writer built is replaced only when the writer says so, No being the default
        twtest::MessageBoxRecorder boxes;
        ix.LoadIndex();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("Index with %1 words already exist. Replace it with the words of "
                                                   "bailed.wrd?")
                                        .arg(built.size()));
        EXPECT_NE(boxes.requests().front().type & tw::ui::MB_DEFBUTTON2, 0u);
        EXPECT_EQ(index(), built);
    }
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        ix.LoadIndex();
    }
    EXPECT_EQ(index(), (Index{{"alpha", 1}, {"beta", 1}}));
    EXPECT_EQ(m.m_IndexPosition, 1);
    EXPECT_EQ(m.m_Status, QStringLiteral("Index populated with 2 entries from bailedwords"));
}

// Shift+Ctrl+"Load Index" on a bailed.wrd whose reads fail leaves the index
// as it was and says so.
TEST_F(IndexFixture, ABailedListThatCannotBeReadLeavesTheIndexAlone)
{
    CWordList bailed;
    bailed.Add("alpha", 1);
    ASSERT_EQ(bailed.SaveToFile(ix.BailedPath()), 1);
    setIndex(3);
    const Index before = index();
    ix.m_Shift = ix.m_Ctrl = true;
    {
        const twtest::FailingReads failing(ix.BailedPath());
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES, tw::ui::IDOK});
        ix.LoadIndex();
        QCoreApplication::sendPostedEvents();
        EXPECT_GE(failing.Failed(), 1);
    }
    EXPECT_EQ(index(), before);
    EXPECT_EQ(m.m_Status, QStringLiteral("bailed.wrd could not be read: the index was not changed"));
}

// "NO - Reset" at the question empties nothing until a readable file was
// chosen: Cancel in the chooser, or an empty file, keeps the index.
TEST_F(IndexFixture, LoadIndexReplacesTheIndexOnlyWithAReadFile)
{
    const QString empty = writeText("");
    struct Case { const char* name; QStringList chosen; size_t boxes; };
    for (const Case& c : {Case{"cancelled", {}, 1}, Case{"empty file", {empty}, 2}}) {
        setIndex(3);
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [&](const tw::ui::FileDialogRequest&) { return c.chosen; };
        const tw::ui::Hooks old = tw::ui::setHooks(h);
        {
            twtest::MessageBoxRecorder boxes({tw::ui::IDNO, tw::ui::IDOK});
            ix.LoadIndex();
            EXPECT_EQ(boxes.requests().size(), c.boxes) << c.name;
        }
        tw::ui::setHooks(old);
        EXPECT_EQ(index(), (Index{{"w0", 1}, {"w1", 1}, {"w2", 1}})) << c.name;
    }
}

TEST_F(IndexFixture, SavingUnreadListsAppendsToTheirFiles)
{
    CWordList onDisk;
    onDisk.Add("old", 1);
    ASSERT_EQ(onDisk.SaveToFile(ix.NoSearchPath()), 1);
    for (const char* w : {"one", "two", "old"})
        m.m_NoSearchWords.AddOrCountNoCase(w);
    QString error;
    EXPECT_TRUE(ix.SaveWordLists(&error));
    EXPECT_FALSE(QFile::exists(ix.BailedPath())) << "an empty list leaves its file alone";

    CWordList expected;   // the file's words first; a word both hold once, counted on both sides
    expected.Add("old", 2);
    for (const char* w : {"one", "two"})
        expected.Add(w, 1);
    QFile written(ix.NoSearchPath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile reference(dir.file("expected.wrd"));
    ASSERT_EQ(expected.SaveToFile(reference.fileName()), 1);
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), reference.readAll());

    // Loading afterwards does not read the files again.
    m.m_NoSearchWords.RemoveAll();
    ix.LoadWordLists();
    EXPECT_TRUE(m.m_NoSearchWords.IsEmpty());
    WordIndexer fresh(m);
    fresh.m_SettingsFolder = dir.path();
    fresh.LoadWordLists();
    EXPECT_EQ(m.m_NoSearchWords.GetSize(), 3);

    // A folder that cannot be written is reported.
    fresh.m_SettingsFolder = dir.file("no/such/folder");
    EXPECT_FALSE(fresh.SaveWordLists(&error));
    EXPECT_TRUE(error.startsWith("Could not write"));
}

TEST_F(IndexFixture, ReductionKeepsOnlyIndexWordsAsWritten)
{
    add(dict, "big", {{"Large, huge, LARGE, vast", 21}, {"grand", 16}});
    add(dict, "small", {{"tiny, wee", 21}});
    m.m_WordIndex.Add("large", 1);
    m.m_WordIndex.Add("Vast", 1);
    ix.RemoveSynonymsNotInIndex();
    EXPECT_EQ(entriesOf(dict, "big"), (std::vector<Entry>{{"Large, vast", 21}}));
    EXPECT_TRUE(entriesOf(dict, "small").empty());
    // huge, grand, tiny and wee; the second LARGE was never counted as a word of its own.
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed 2 entries and 4 words"));
    EXPECT_EQ(m.m_Modified, 1);
    EXPECT_EQ(ix.m_BatchRunning, 0);

    // An index sharing nothing deletes every entry.
    m.m_WordIndex.RemoveAll();
    m.m_WordIndex.Add("zzz", 1);
    ix.RemoveSynonymsNotInIndex();
    EXPECT_EQ(dict.GetEntryCount(), 0);
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed 1 entries and 2 words"));

    // Refused while a batch runs, and on an empty index.
    add(dict, "big", {{"x", 21}});
    ix.m_BatchRunning = 1;
    ix.RemoveSynonymsNotInIndex();
    EXPECT_EQ(dict.GetEntryCount(), 1);
    ix.m_BatchRunning = 0;
    m.m_WordIndex.RemoveAll();
    twtest::MessageBoxRecorder boxes({tw::ui::IDOK});
    ix.RemoveSynonymsNotInIndex();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Index is empty"));
}

TEST_F(IndexFixture, ReductionStopsBetweenEntriesLeavingTheRestWhole)
{
    add(dict, "big", {{"large, huge", 21}});
    add(dict, "tall", {{"high, lofty", 16}});
    m.m_WordIndex.Add("large", 1);
    // Pumps: bucket 2, bucket 3 (both empty), then the first entry of bucket 3 ("big").
    stopAt = 3;
    ix.RemoveSynonymsNotInIndex();
    EXPECT_EQ(entriesOf(dict, "big"), (std::vector<Entry>{{"large", 21}}));
    EXPECT_EQ(entriesOf(dict, "tall"), (std::vector<Entry>{{"high, lofty", 16}}));
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed 0 entries and 1 words"));
}

TEST_F(IndexFixture, DeepCleansReportRemovedWordsAndEntries)
{
    auto fill = [this] {
        dict.wordStore.RemoveAll();
        add(dict, "big", {{"large, huge", 21}, {"large, grand", 16}, {"huge", 37}});
        add(dict, "tall", {{"high", 16}, {"high", 21}});
    };
    fill();
    {   // a word the dictionary lacks: nothing
        m.m_SearchText = "absent";
        ix.DeepCleanThisEntry();
        EXPECT_EQ(m.m_Status, QStringLiteral("Removed 0 words and 0 entries"));
        EXPECT_EQ(m.m_Modified, 0);
    }
    m.m_SearchText = "big";
    {   // it asks first, No by default: No changes nothing
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        ix.DeepCleanThisEntry();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_NE(boxes.requests().front().type & tw::ui::MB_DEFBUTTON2, 0u);
        EXPECT_EQ(entriesOf(dict, "big").size(), 3u);
        EXPECT_EQ(m.m_Modified, 0);
    }
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        ix.DeepCleanThisEntry();
    }
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed 2 words and 1 entries"));
    EXPECT_EQ(m.m_Modified, 1);

    fill();
    m.m_WordIndex.Add("big", 1);
    m.m_WordIndex.Add("tall", 1);
    ix.DeepCleanViaIndex();
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed 3 words and 2 entries"));
    // The last word cleaned is shown again, which puts the position on it.
    EXPECT_EQ(m.m_SearchText, QStringLiteral("tall"));
    EXPECT_EQ(m.m_IndexPosition, 1);

    // Stopped after the first word: its empty entries still go.
    fill();
    m.m_IndexPosition = 0;
    pumps = 0;
    stopAt = 0;
    ix.DeepCleanViaIndex();
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed 2 words and 1 entries"));
    EXPECT_EQ(m.m_SearchText, QStringLiteral("big"));
    EXPECT_EQ(entriesOf(dict, "tall").size(), 2u);

    fill();
    stopAt = -1;
    ix.DeepCleanAll();
    EXPECT_EQ(entriesOf(dict, "tall").size(), 1u);
    EXPECT_EQ(entriesOf(dict, "big").size(), 2u);
    EXPECT_TRUE(m.m_Status.startsWith("Removed "));
    for (int slot = 2; slot <= 15; ++slot)
        for (int i = 0; i < dict.wordStore.GetBucket(slot)->GetSize(); ++i)
            EXPECT_EQ(dict.wordStore.GetBucket(slot)->GetAt(i)->tags[4], 0) << "marks reset";

    CDictionary empty;
    m.m_Dictionary = &empty;
    ix.DeepCleanAll();
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed 0 words and 0 entries"));
}
