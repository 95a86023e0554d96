// The search address of a cell, the clipboard's owner token, the web synonym
// crawl against a scripted look-up, and its look-ups on the look-up worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <QCoreApplication>
#include <QTest>

#include "platform/CodePage.h"
#include "sheets/GridClipboard.h"
#include "sheets/GridData.h"
#include "sheets/GridLookupFetcher.h"
#include "sheets/GridWeb.h"
#include "support/QtPrinters.h"
#include "sheets/SheetTestUtil.h"
#include "thesaurus/FetchData.h"

using namespace sheettest;

// Only the searched text is encoded; the address, the space replacement and the suffix are joined
// to it as they stand. An address that is not acceptable gives an empty result instead of
// something to open.
TEST(GridWebSearch, ComposesAnEncodedHttpAddressOnly)
{
    GridSearchSettings s;
    s.url = QStringLiteral("https://search.example/?q=");
    s.replaceSpace = QStringLiteral("+");
    EXPECT_EQ(GridWebSearch::ComposeUrl(s, QStringLiteral("red fox")), QStringLiteral("https://search.example/?q=red+fox"));
    // The text is encoded as UTF-8 bytes, so "é" becomes %C3%A9. The ampersand becomes %26, as it
    // would otherwise begin a new query parameter, while the "+" put in for a space stays bare.
    EXPECT_EQ(GridWebSearch::ComposeUrl(s, QStringLiteral("caf\u00e9 & co")),
              QStringLiteral("https://search.example/?q=caf%C3%A9+%26+co"));
    // The replacement is itself an escape and must not be encoded a second time: "a b" gives
    // a%20b, not a%2520b.
    s.replaceSpace = QStringLiteral("%20");
    s.suffix = QStringLiteral(".html");
    EXPECT_EQ(GridWebSearch::ComposeUrl(s, QStringLiteral("a b")), QStringLiteral("https://search.example/?q=a%20b.html"));

    // Other schemes, a plain path and an empty address. Both functions are asked, so that the
    // check and the composing cannot drift apart.
    for (const char* bad : {"file:///etc/", "/usr/bin/", "javascript:alert(1)//", "ftp://host/", ""}) {
        s.url = QString::fromLatin1(bad);
        EXPECT_EQ(GridWebSearch::ComposeUrl(s, QStringLiteral("x")), QString()) << bad;
        EXPECT_FALSE(GridWebSearch::IsAcceptableUrl(s.url)) << bad;
    }
    EXPECT_TRUE(GridWebSearch::IsAcceptableUrl(GridSearchSettings::DefaultUrl()));
}

TEST(GridClipboard, OwnerTokenTellsThisProcessesLastCopy)
{
    // NextCopy draws a new token, and data counts as current only while its token is the latest
    // one drawn in this process.
    const GridClipboard::Owner first = GridClipboard::NextCopy();
    // The text holds a comma and a line break, the characters that separate cells and rows, and
    // has to come back unchanged from behind the header.
    const QByteArray bytes = GridClipboard::Encode(first, QStringLiteral("a,b\r\nc"));
    GridClipboard::Owner owner;
    QString text;
    ASSERT_TRUE(GridClipboard::Decode(bytes, owner, text));
    EXPECT_EQ(owner, first);
    EXPECT_EQ(text, QStringLiteral("a,b\r\nc"));
    EXPECT_TRUE(GridClipboard::IsCurrent(bytes));
    GridClipboard::NextCopy();
    EXPECT_FALSE(GridClipboard::IsCurrent(bytes));   // a stale copy
    // Takes the current copy number but another process number; the XOR with a nonzero value
    // always changes it. A test of the copy number alone would take this foreign data for its own.
    GridClipboard::Owner foreign{first.process ^ 0x5555, GridClipboard::Current().copy};
    EXPECT_FALSE(GridClipboard::IsCurrent(GridClipboard::Encode(foreign, QStringLiteral("x"))));
    // Besides texts without the header: a token that is no number, a header with one number
    // instead of two, and one without the line break that ends it.
    for (const char* bad : {"", "plain text", "TWGRID1 zz 1\nx", "TWGRID1 1\nx", "TWGRID1 1 2"})
        EXPECT_FALSE(GridClipboard::Decode(QByteArray(bad), owner, text)) << bad;
}

namespace {

// A look-up that answers from a table, at once or when told to.
class ScriptedFetcher : public GridWebFetcher {
public:
    // Both pointers lead to variables of the test, which must outlive the crawl. They are shared
    // because the crawl creates its fetchers itself through the factory it is given.
    explicit ScriptedFetcher(std::map<std::string, std::vector<std::string>>* answers, std::vector<std::string>* asked)
        : m_answers(answers), m_asked(asked) {}
    void Start(const std::string& word, std::function<void(GridFetchLists)> done) override
    {
        // Noted before the table is consulted, so words without an answer appear in the record
        // too. Such a word gets empty lists, which to the crawl means nothing found.
        m_asked->push_back(word);
        GridFetchLists lists;
        const auto it = m_answers->find(word);
        // The position in the answer is the list's index: 0 for nouns, 1 for adjectives, 2 for
        // verbs, 4 for antonyms. An answer may be shorter; the remaining lists stay empty.
        if (it != m_answers->end())
            for (size_t i = 0; i < it->second.size(); ++i)
                lists.lists[i].AddOrCountCommaSeparated(it->second[i]);
        // Answers from inside Start, so the crawl has to bear its callback coming before Start has
        // returned.
        done(std::move(lists));
    }

private:
    std::map<std::string, std::vector<std::string>>* m_answers;
    std::vector<std::string>* m_asked;
};

class RecordingSink : public GridCrawlSink {
public:
    void SetRange(int count) override { range = count; }
    void SetPosition(int index) override { position = index; }
    void ShowCloudText(const QString& text, uint32_t) override { cloud << text; }
    // Asks for a stop on exactly one call, the one whose number is stopAt. Counting begins at 1,
    // so the default of -1 never stops the crawl.
    bool TakeStopRequest() override
    {
        ++asks;
        const bool stop = stopAt == asks;
        return stop;
    }
    void ShowCell(int, int) override {}
    int range = 0, position = -1, asks = 0, stopAt = -1;
    QStringList cloud;
};

// Lets the event loop run until the crawl ends, for at most 500 times 5 ms. IsRunning is asked
// first, because a crawl that has already ended would not send finished again.
bool runUntilFinished(GridWebCrawl& crawl)
{
    bool finished = !crawl.IsRunning();
    QObject::connect(&crawl, &GridWebCrawl::finished, [&] { finished = true; });
    for (int i = 0; i < 500 && !finished; ++i)
        QTest::qWait(5);
    return finished;
}

} // namespace

// One selection holds a word for each outcome: too short, unknown, found and not found. The marks
// show which path each one took.
TEST(GridWebCrawl, SkipsStrikesFetchesAndMarks)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("ox"));        // too short: skipped, no mark
    text(g, 1, 3, QStringLiteral("Zqxv"));      // unknown to the lexicon: struck, not fetched
    text(g, 1, 4, QStringLiteral("Quick"));     // fetched
    text(g, 1, 5, QStringLiteral("slowly"));    // fetched, nothing found
    select(g, 1, 1, 1, 5);
    std::map<std::string, std::vector<std::string>> answers{
        {"quick", {"speed", "fast,rapid,caf\xC3\xA9", "hurry", "", "slow"}},
    };
    std::vector<std::string> asked;
    RecordingSink sink;
    // The lexicon is asked with the spelling of the cell, "Zqxv", whereas the look-up gets the
    // word in lower case, as "quick" in the record shows.
    GridWebCrawl crawl(
        g, [&] { return std::make_unique<ScriptedFetcher>(&answers, &asked); },
        [](const std::string& w) { return w == "Zqxv" ? 0 : 21; }, sink);
    ASSERT_TRUE(crawl.Start());
    ASSERT_TRUE(runUntilFinished(crawl));
    // The selection runs from row 1 to row 5, and the empty row 2 counts in the progress range as
    // well.
    EXPECT_EQ(sink.range, 5);
    EXPECT_EQ(asked, (std::vector<std::string>{"quick", "slowly"}));
    EXPECT_EQ(g.FindCell(1, 1)->m_crBack, 0xFFFFFFu);
    EXPECT_EQ(g.FindCell(1, 1)->m_nBorders, 0u);
    EXPECT_EQ(g.FindCell(1, 3)->m_nBorders, uint32_t(kBorderStrike));
    EXPECT_EQ(g.FindCell(1, 4)->m_crBack, GridWebCrawl::kFoundColor);
    // A found word also gets a check box in the column to its right, which is why the lists begin
    // one column further on, in column 3.
    EXPECT_EQ(g.FindCell(2, 4)->m_nType, kCellCheckbox);
    EXPECT_EQ(g.FindCell(1, 5)->m_crBack, GridWebCrawl::kNotFoundColor);
    // Masked, unlike the check of the unknown word above: here the strike is required and other
    // border bits may be set.
    EXPECT_EQ(g.FindCell(1, 5)->m_nBorders & kBorderStrike, uint32_t(kBorderStrike));
    EXPECT_EQ(g.GetColumnWidth(2), 30);
    EXPECT_EQ(g.GetColumnWidth(4), 40);
    // Verbs first, then nouns, adjectives (sorted, "é" repaired) and antonyms, from row 1 in column 3.
    const QStringList expected[] = {
        {"quick", "(VB)", "hurry"},
        {"quick", "(NN)", "speed"},
        {"quick", "(JJ)", QStringLiteral("caf\u00e9"), "fast", "rapid"},
        {"quick", "(AN)", "slow"},
    };
    // The lists follow each other without gaps. There are no adverbs for "quick", so no row is
    // made for them and the antonyms come in row 4.
    for (int row = 1; row <= 4; ++row) {
        QStringList got;
        for (int c = 3; g.FindCell(c, row); ++c)
            got << g.FindCell(c, row)->m_strText;
        EXPECT_EQ(got, expected[row - 1]) << row;
    }
    EXPECT_TRUE(sink.cloud.contains(QStringLiteral("Match")));
    EXPECT_TRUE(sink.cloud.contains(QStringLiteral("No Match")));
}

// The same lexicon answer, 0, strikes a word within a selection. A single word under the cursor
// was chosen on purpose and is looked up all the same.
TEST(GridWebCrawl, SingleWordIsFetchedEvenWhenUnknown)
{
    CGridData g;
    text(g, 2, 2, QStringLiteral("Zqxv"));
    cursor(g, 2, 2);
    std::map<std::string, std::vector<std::string>> answers{{"zqxv", {"thing"}}};
    std::vector<std::string> asked;
    RecordingSink sink;
    GridWebCrawl crawl(g, [&] { return std::make_unique<ScriptedFetcher>(&answers, &asked); },
                       [](const std::string&) { return 0; }, sink);
    ASSERT_TRUE(crawl.Start());
    ASSERT_TRUE(runUntilFinished(crawl));
    EXPECT_EQ(asked, std::vector<std::string>{"zqxv"});
    EXPECT_EQ(g.FindCell(2, 2)->m_crBack, GridWebCrawl::kFoundColor);
}

TEST(GridWebCrawl, StopAfterTheFirstListLeavesItWithoutAMark)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("quick"));
    cursor(g, 1, 1);
    std::map<std::string, std::vector<std::string>> answers{{"quick", {"speed", "", "hurry"}}};
    std::vector<std::string> asked;
    RecordingSink sink;
    sink.stopAt = 1;   // asked after the first list (verbs)
    GridWebCrawl crawl(g, [&] { return std::make_unique<ScriptedFetcher>(&answers, &asked); },
                       [](const std::string&) { return 21; }, sink);
    ASSERT_TRUE(crawl.Start());
    ASSERT_TRUE(runUntilFinished(crawl));
    // The verbs' row was written before the question about stopping: the word in column 3, its
    // class in column 4.
    EXPECT_EQ(g.FindCell(4, 1)->m_strText, QStringLiteral("(VB)"));
    EXPECT_EQ(g.FindCell(3, 2), nullptr);   // the nouns never came
    // Colour and check box come only after a word's last list, so a word that was broken off is
    // not mistaken for a finished one.
    EXPECT_EQ(g.FindCell(1, 1)->m_crBack, 0xFFFFFFu);
    EXPECT_EQ(g.FindCell(2, 1), nullptr);
}

TEST(GridWebCrawl, NoWordNoCrawl)
{
    CGridData g;
    RecordingSink sink;
    // The sheet has no text and no cursor was set. Calling an empty std::function throws, so Start
    // has to give up without asking the lexicon.
    GridWebCrawl crawl(g, [] { return std::unique_ptr<GridWebFetcher>(); }, {}, sink);
    EXPECT_FALSE(crawl.Start());
}

// The lists go to the right of the words: from a column too far right the
// crawl does not start and says which columns work; from the last one that
// does, every list wraps inside the sheet.
TEST(GridWebCrawl, WordsTooFarRightAreRefusedAndNoListLeavesTheSheet)
{
    std::map<std::string, std::vector<std::string>> answers{
        {"quick", {"speed,pace,rush,haste", "fast,rapid,swift,brisk,fleet", "hurry,race,dash", "", "slow"}}};
    // Column 21 is U, the last one that works. The word goes two columns to the right, its class
    // three and the synonyms from four on, so from U they begin in column 25.
    for (const int column : {21, 22, 23, 26}) {
        CGridData g;
        text(g, column, 1, QStringLiteral("quick"));
        text(g, column, 2, QStringLiteral("quick"));
        select(g, column, 1, column, 2);
        std::vector<std::string> asked;
        RecordingSink sink;
        GridWebCrawl crawl(g, [&] { return std::make_unique<ScriptedFetcher>(&answers, &asked); },
                           [](const std::string&) { return 21; }, sink);
        if (column > 21) {
            EXPECT_FALSE(crawl.Start()) << column;
            EXPECT_TRUE(asked.empty()) << column;
            // Still just the two words: a refused crawl must not have written part of a list.
            EXPECT_EQ(g.GetCellCount(), 2) << column;
            // Turns the number into the column's letter as the message shows it: 22 is 'A' + 21,
            // which is V.
            const QString expected = QString(QChar(u'A' + column - 1));
            EXPECT_TRUE(crawl.FailureText().contains(QStringLiteral("beside column %1 ").arg(expected)))
                << crawl.FailureText().toStdString();
            EXPECT_TRUE(crawl.FailureText().contains(QStringLiteral("Choose words in column U or further left")))
                << crawl.FailureText().toStdString();
            continue;
        }
        ASSERT_TRUE(crawl.Start());
        ASSERT_TRUE(runUntilFinished(crawl));
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(crawl.FailureText(), "");
        int synonyms = 0;
        for (int i = 0; i < g.GetCellCount(); ++i) {
            // Goes through all cells of the sheet, so a synonym that landed outside the columns is
            // found wherever it lies.
            const CGridCell* c = g.GetCellAt(i);
            EXPECT_LT(c->m_nColumn, g.m_nColumnCount) << c->m_strText.toStdString();
            synonyms += c->m_nColumn >= column + 4 ? 1 : 0;
        }
        // For each word there are 4 nouns, 5 adjectives, 3 verbs and 1 antonym, 13 together. A
        // list cut off at the edge instead of wrapped would make the sum smaller.
        EXPECT_EQ(synonyms, 2 * 13);   // every synonym of both words, wrapped
    }
}

// A failed look-up is not the same as one that found nothing. The word must stay unmarked so that
// it can be tried again, and the second word is not asked, since the crawl ends with the first
// failure.
TEST(GridWebCrawl, AWordWhoseLookUpsFailedKeepsNoMarkAndEndsTheCrawl)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("light"));
    text(g, 1, 2, QStringLiteral("dark"));
    select(g, 1, 1, 1, 2);
    std::vector<std::string> asked;
    struct FailingFetcher : GridWebFetcher {
        std::vector<std::string>* asked;
        void Start(const std::string& word, std::function<void(GridFetchLists)> done) override
        {
            asked->push_back(word);
            GridFetchLists lists;
            // This flag is what separates the two cases. The lists are empty either way, and
            // without it the word would be coloured as not found.
            lists.failed = true;
            lists.failure = "Could not connect to server";
            done(std::move(lists));
        }
    };
    RecordingSink sink;
    GridWebCrawl crawl(
        g,
        [&] {
            auto f = std::make_unique<FailingFetcher>();
            f->asked = &asked;
            return f;
        },
        [](const std::string&) { return 21; }, sink);
    ASSERT_TRUE(crawl.Start());
    ASSERT_TRUE(runUntilFinished(crawl));
    EXPECT_EQ(asked, std::vector<std::string>{"light"});
    EXPECT_EQ(crawl.FailureText(), QStringLiteral("The web look-up failed: Could not connect to server"));
    EXPECT_EQ(g.FindCell(1, 1)->m_crBack, 0xFFFFFFu);
    EXPECT_EQ(g.FindCell(1, 1)->m_nBorders, 0u);
    EXPECT_EQ(g.FindCell(2, 1), nullptr);
    EXPECT_FALSE(sink.cloud.contains(QStringLiteral("No Match")));
}

namespace {

// Answers each mode with one word of each class list it is given; notes the
// parameters of each look-up; may fail or lack a source for some modes.
struct RecordingSource : FetchSource {
    // Run is called on the look-up worker, so the record is guarded while an entry is added.
    std::mutex mutex;
    std::vector<std::string> asked;   // "mode:word:parameters"
    std::set<int> unserved, failing;
    void Run(CFetchData& f) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The parameters the mode reads.
            asked.push_back(std::to_string(f.m_Mode) + ":" + f.m_Word + ":" +
                            (f.m_Mode == 3 ? std::to_string(f.m_Mode3Maximum) + "," +
                                                 std::to_string(f.m_Mode3SecondBlock) + "," +
                                                 std::to_string(f.m_Mode3SecondMaximum)
                                           : std::to_string(f.m_Maximum)));
        }
        // A failing look-up is noted as asked but adds no word. Its message carries the mode, so a
        // test can tell whose failure was passed on.
        if (failing.count(f.m_Mode)) {
            f.m_Outcome = CFetchData::Outcome::Failed;
            f.m_Error = "refused " + std::to_string(f.m_Mode);
            return;
        }
        // Modes 1, 3 and 4 put their words into lists 1, 3 and 4, so the summed result shows which
        // look-ups contributed.
        f.m_Lists[f.m_Mode % 5].AddOrCount("w" + std::to_string(f.m_Mode));
    }
    bool Serves(int mode) const override { return !unserved.count(mode); }
};

// Runs one fetcher to its end. The answer arrives through the event loop, hence the waiting with
// QTest::qWait, at most 1000 times 5 ms. Without an answer the test fails here and the caller gets
// empty lists.
GridFetchLists fetchWith(const std::shared_ptr<RecordingSource>& source, const std::string& word)
{
    GridLookupFetcher fetcher(nullptr, source);
    std::optional<GridFetchLists> got;
    fetcher.Start(word, [&](GridFetchLists lists) { got = std::move(lists); });
    for (int i = 0; i < 1000 && !got; ++i)
        QTest::qWait(5);
    EXPECT_TRUE(got.has_value());
    return got ? *got : GridFetchLists();
}

} // namespace

TEST(GridLookupFetcher, AsksTheThreeLookUpsInTurnAndAddsThemUp)
{
    auto source = std::make_shared<RecordingSource>();
    const GridFetchLists lists = fetchWith(source, "light");
    // The order matters as well as the values: modes 1, 3 and 4, one after the other. Mode 3 shows
    // three parameters, the others only their maximum.
    EXPECT_EQ(source->asked, (std::vector<std::string>{"1:light:25", "3:light:25,0,4", "4:light:50"}));
    EXPECT_EQ(lists.lists[1].Words(), std::vector<std::string>{"w1"});
    EXPECT_EQ(lists.lists[3].Words(), std::vector<std::string>{"w3"});
    EXPECT_EQ(lists.lists[4].Words(), std::vector<std::string>{"w4"});
    EXPECT_FALSE(lists.failed);
    EXPECT_TRUE(GridLookupFetcher(nullptr, source).HasSource());

    // What failed, what had no source, and whether the word's look-ups count as failed.
    const struct {
        // Here asked is the number of look-ups that reach the source; modes it does not serve are
        // skipped. The word counts as failed when something was asked and nothing answered.
        std::set<int> unserved, failing;
        bool failed, hasSource;
        size_t asked;
    } cases[] = {
        {{}, {1, 3, 4}, true, true, 3},
        {{}, {1, 4}, false, true, 3},       // one answered: the word's result stands
        {{1, 4}, {3}, true, true, 1},       // the only one asked failed
        {{1, 3, 4}, {}, false, false, 0},   // nothing to ask
    };
    for (const auto& c : cases) {
        auto s = std::make_shared<RecordingSource>();
        s->unserved = c.unserved;
        s->failing = c.failing;
        EXPECT_EQ(GridLookupFetcher(nullptr, s).HasSource(), c.hasSource);
        const GridFetchLists got = fetchWith(s, "light");
        EXPECT_EQ(got.failed, c.failed) << c.asked;
        EXPECT_EQ(s->asked.size(), c.asked);
        // The first failure is the one reported. The set is ordered and the modes are asked in
        // rising order, so its first element is that one: with 1, 3 and 4 failing, "refused 1".
        if (c.failed)
            EXPECT_EQ(got.failure, "refused " + std::to_string(*c.failing.begin()));
    }
}

TEST(GridLookupFetcher, WaitsWhileAnotherLookUpRunsAndStopsWhenDropped)
{
    // A look-up of the program that holds the worker until the gate opens.
    struct Gate : FetchSource {
        std::atomic<bool> open{false};
        // A transfer that notices its stop only when the gate opens (or after
        // three seconds, so that a wait for it ends too).
        std::atomic<bool> stubborn{false};
        // Holds the worker until the gate opens. Normally a stop request ends the wait too; a
        // stubborn gate ignores it and gives up after three seconds, like a transfer that is slow
        // to notice.
        void Run(CFetchData& f) override
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!open && (stubborn ? std::chrono::steady_clock::now() < until : !f.StopRequested()))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    auto gate = std::make_shared<Gate>();
    CFetchData other(gate);
    // Occupies the look-up worker before the fetcher under test comes along, so that one has to
    // wait for its turn.
    ASSERT_TRUE(other.Begin(2));
    auto source = std::make_shared<RecordingSource>();
    std::optional<GridFetchLists> got;
    {
        GridLookupFetcher fetcher(nullptr, source);
        fetcher.Start("light", [&](GridFetchLists lists) { got = std::move(lists); });
        // Long enough for a look-up that did not wait to show itself in the source's record.
        QTest::qWait(60);
        EXPECT_TRUE(source->asked.empty()) << "its turn has not come";
        gate->open = true;
        other.End();
        for (int i = 0; i < 1000 && !got; ++i)
            QTest::qWait(5);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(source->asked.size(), 3u);
    }
    // Dropped while its look-up runs: the look-up is told to stop and not
    // waited for (it still runs here), it ends on its own, and done never comes.
    gate->open = false;
    // From here on a stop request is not noticed at once, so a fetcher whose destructor waited for
    // its look-up would find it ended after the block, and the check there would fail.
    gate->stubborn = true;
    bool called = false;
    {
        GridLookupFetcher fetcher(nullptr, gate);
        fetcher.Start("light", [&](GridFetchLists) { called = true; });
        QTest::qWait(30);
        EXPECT_TRUE(CFetchData::LookupRunning());
    }
    EXPECT_TRUE(CFetchData::LookupRunning()) << "the sheet did not wait for it";
    gate->open = true;
    // The dropped look-up still runs on a worker that nobody owns any more. With the gate open it
    // can end, and it has to be waited for before the test's end.
    EXPECT_TRUE(WaitForHandedOffWorkers(CThread::kWaitForever));
    EXPECT_FALSE(CFetchData::LookupRunning());
    // Gives a wrongly queued answer the chance to be delivered before called is checked.
    QTest::qWait(30);
    EXPECT_FALSE(called);
}

// The crawl writes its lists over whatever lies to the right of the words;
// the whole crawl is one undo step that gives those notes back.
TEST(GridWebCrawl, NotesOverwrittenByTheCrawlComeBackWithOneUndo)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("quick"));
    text(g, 1, 2, QStringLiteral("bright"));
    // The notes lie in column 3, rows 1 to 3, exactly where the crawl begins to write its lists.
    for (int r = 1; r <= 3; ++r)
        text(g, 3, r, QStringLiteral("note %1").arg(r));
    // Differs from the 30 the crawl sets, so the last check can tell a restored width from one
    // left by the crawl.
    g.SetColumnWidth(2, 120);
    select(g, 1, 1, 1, 2);
    std::map<std::string, std::vector<std::string>> answers{
        {"quick", {"speed", "fast,rapid", "hurry", "", "slow"}},
        {"bright", {"", "clever,shiny", "", "", "dull"}},
    };
    std::vector<std::string> asked;
    RecordingSink sink;
    GridWebCrawl crawl(
        g, [&] { return std::make_unique<ScriptedFetcher>(&answers, &asked); },
        [](const std::string&) { return 21; }, sink);
    ASSERT_TRUE(crawl.Start());
    ASSERT_TRUE(runUntilFinished(crawl));
    ASSERT_EQ(asked.size(), 2u);
    // Makes sure that something was overwritten at all; otherwise the checks after the undo would
    // hold without proving anything.
    EXPECT_NE(g.FindCell(3, 1)->m_strText, QStringLiteral("note 1"));
    // A single call has to take back the lists of both words, their marks, the check boxes and the
    // column width.
    g.Undo();
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(g.FindCell(3, r)->m_strText, QStringLiteral("note %1").arg(r));
    EXPECT_EQ(g.FindCell(1, 1)->m_crBack, 0xFFFFFFu);
    EXPECT_EQ(g.FindCell(2, 1), nullptr);
    EXPECT_EQ(g.GetColumnWidth(2), 120);
}

namespace {

// A look-up that answers only when the test says so.
class HeldFetcher : public GridWebFetcher {
public:
    // The callback goes into a variable of the test, which can then act while the crawl waits and
    // decide itself when the answer comes.
    explicit HeldFetcher(std::function<void(GridFetchLists)>* held) : m_held(held) {}
    void Start(const std::string&, std::function<void(GridFetchLists)> done) override { *m_held = std::move(done); }

private:
    std::function<void(GridFetchLists)>* m_held;
};

} // namespace

// A cell written while the crawl waits for its answer joins the crawl's undo
// step: one Undo after the crawl gives back every note it wrote over.
TEST(GridWebCrawl, ACellWrittenWhileTheCrawlRunsKeepsTheCrawlsUndo)
{
    CGridData g;
    text(g, 1, 1, QStringLiteral("quick"));
    for (int r = 1; r <= 3; ++r)
        text(g, 3, r, QStringLiteral("note %1").arg(r));
    select(g, 1, 1, 1, 1);
    std::function<void(GridFetchLists)> held;
    RecordingSink sink;
    GridWebCrawl crawl(
        g, [&] { return std::make_unique<HeldFetcher>(&held); }, [](const std::string&) { return 21; }, sink);
    // Connected before Start, so that the signal is caught no matter how early the crawl ends.
    bool finished = false;
    QObject::connect(&crawl, &GridWebCrawl::finished, [&] { finished = true; });
    ASSERT_TRUE(crawl.Start());
    // Start has already handed the word to the fetcher when it returns, so the crawl is now
    // waiting for its answer.
    ASSERT_TRUE(held);
    // A change from outside, away from both the word and the lists. If it began an undo step of
    // its own, the crawl's changes would be split over two steps.
    g.SetCellText(1, 6, QStringLiteral("typed meanwhile"));
    GridFetchLists lists;
    lists.lists[1].AddOrCountCommaSeparated("fast,rapid");
    lists.lists[2].AddOrCountCommaSeparated("hurry,rush,dash");
    held(std::move(lists));
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Two lists fill two rows, so not all three notes need to be overwritten. The count only has
    // to show that the undo has something to give back.
    int overwritten = 0;
    for (int r = 1; r <= 3; ++r)
        overwritten += g.FindCell(3, r)->m_strText != QStringLiteral("note %1").arg(r) ? 1 : 0;
    ASSERT_GT(overwritten, 0);
    g.Undo();
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(g.FindCell(3, r)->m_strText, QStringLiteral("note %1").arg(r));
    // The cell typed in between goes with the same undo, which shows that it had joined the
    // crawl's step.
    EXPECT_EQ(g.FindCell(1, 6), nullptr);
}
