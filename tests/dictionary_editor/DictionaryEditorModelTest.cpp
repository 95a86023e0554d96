/*
 * Drives the dictionary editor without a window: a test puts typed input into the model's public
 * fields, calls the method behind a button, then checks the list lines, graph, status, stored
 * entries or bytes on disk. Dialogs are answered through replaceable hooks, so an answering object
 * must be alive while the command runs and must go away in reverse order of creation. The fixture
 * gives the tests temporary folders, a fixed clock and a fresh model. Most tests call openOwn
 * first, because the entries they add go into the model's own dictionary, and several build a new
 * model for each case of a table.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "core/UserDiffData.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/VersionStamp.h"
#include "imaging/ISImageEx.h"
#include "language/PosLexicon.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchProgress.h"

using dicted::DictionaryEditorModel;
using namespace dicted;

namespace dicted {
// GoogleTest finds this printer by argument-dependent lookup, which is why it stands in the
// namespace of OfferedDictionary and not in the anonymous one below. A failed comparison of
// offered lists then shows names, paths and the shipped mark instead of raw bytes.
void PrintTo(const OfferedDictionary& d, std::ostream* os)
{
    *os << "{" << d.name.toStdString() << ", " << d.path.toStdString() << (d.shipped ? ", shipped}" : "}");
}
} // namespace dicted

namespace {

// Answers file dialogs with the given paths in turn and records their captions.
class FileDialogAnswers {
public:
    // The installed hook captures this, so the object has to stay where it was made and outlive
    // the commands that may open a file dialog.
    explicit FileDialogAnswers(QStringList answers) : m_answers(std::move(answers))
    {
        // Starts from the hooks in force and replaces the file dialog alone. A message box
        // recorder made earlier therefore goes on answering while this object exists.
        tw::ui::Hooks h = tw::ui::hooks();
        // The caption is recorded before the answer is looked up, so a dialog that gets no path is
        // still counted. With one path given and two dialogs opened, captions holds two texts, and
        // the second dialog receives an empty list.
        h.fileDialog = [this](const tw::ui::FileDialogRequest& r) {
            captions << r.caption;
            if (m_answers.isEmpty())
                return QStringList();
            return QStringList{m_answers.takeFirst()};
        };
        // setHooks hands back the set it replaces, which is kept for the destructor.
        m_old = tw::ui::setHooks(h);
    }
    // Puts back the whole earlier set, not just the file dialog. Hooks installed after this object
    // and still in force at this point would be lost, so such objects have to be nested by scope.
    ~FileDialogAnswers() { tw::ui::setHooks(m_old); }
    QStringList captions;

private:
    QStringList m_answers;
    tw::ui::Hooks m_old;
};

// Copies the texts out in store order, newest entry first, so that the result stays valid after
// the entries themselves are changed or deleted. An unknown head word gives an empty vector, while
// an entry without words gives one empty string; the tests tell these two apart.
std::vector<std::string> textsOf(DictionaryEditorModel& m, const std::string& word)
{
    std::vector<std::string> out;
    for (const DictionaryEntry* e : m.EntriesOf(word))
        out.push_back(e->GetText());
    return out;
}

// A dictionary file of one head word (its start entry) with one entry.
void writeDictionary(const QString& path, const char* start, const char* text)
{
    // The third argument of AddEntry is the length of the head word, as in the other calls here,
    // so it is computed from start and not written as a number.
    CDictionary d;
    d.wordStore.AddEntry(start, text, int32_t(strlen(start)), 0, 21);
    // In a dictionary file the description field carries the start entry, the head word the editor
    // opens on. The text of the editor's description box is stored in the name field instead, as
    // the close test further down shows.
    d.description = QString::fromLatin1(start);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // ASSERT can only be used in a function returning void, and it leaves this helper alone: the
    // calling test carries on after a failed save and fails later at whatever needs the file.
    ASSERT_EQ(d.Save(path), 1);
}

// Returns the number under which the picture was added. Tests build a reference such as <#IMG:1>
// from it, because entries name their pictures by number in their text.
int addPicture(CDictionary& d)
{
    CISImageEx img;
    QImage q(4, 4, QImage::Format_RGB32);
    q.fill(Qt::red);
    img.FromQImage(q);
    return d.AddImage(img);
}

// Holds the state that the editor would otherwise take from the machine: the two dictionary
// folders, the date, and the Ctrl key. Roots and clock are process-wide settings, so what SetUp
// replaces TearDown has to give back, or later tests in the same run would see it.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        // Both roots are redirected before the model is made, so that nothing the model looks up
        // can come from the real documents or program folder.
        CUserDiffData::SetDocumentsRootForTesting(docs.path());
        CUserDiffData::SetProgramFolderForTesting(program.path());
        setStampClock([] { return QDateTime(QDate(2024, 3, 7), QTime(12, 0)); });
        m = std::make_unique<DictionaryEditorModel>();
        // Reads the fixture's flag at the time of the call. A test switches Ctrl on and off by
        // assigning ctrl between two commands. A model made later by a test itself does not have
        // this link unless the test sets it.
        m->ctrlHeld = [this] { return ctrl; };
        // Switches off the date in the version, so that a saved version equals the typed one.
        // Tests that replace the model repeat this line, and tests about the stamp set it to 1.
        m->m_AddDate = 0;
    }
    void TearDown() override
    {
        setStampClock({});
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
    }
    // Opens the editor on a dictionary of its own (the "Dictionary Editor" opening after a load).
    void openOwn()
    {
        // The mode has to be set before OnInitDialog, which arranges the editor according to it.
        // With no file to open nothing is loaded, so the dictionary pointer is then set by hand to
        // the model's own, empty dictionary.
        m->m_MainThesaurusMode = 0;
        m->OnInitDialog();
        m->m_Dictionary = &m->m_OwnDictionary;
    }
    // Worked out anew at each call from the redirected documents root, so it is of use only
    // between SetUp and TearDown. The folder need not exist yet: tests that write into it directly
    // create it first.
    QString userFolder() const { return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).GetUserFolder(); }
    // This is the dictionary the model owns, not necessarily the one it edits. Where a test points
    // m_Dictionary at a dictionary of its own, as for the main thesaurus, entries have to be added
    // to that one.
    CDictionary& dict() { return m->m_OwnDictionary; }

    // Declared before the model, so that the model is destroyed first and the folders are removed
    // only after it has gone.
    twtest::TempDir docs, program;
    std::unique_ptr<DictionaryEditorModel> m;
    bool ctrl = false;
};

} // namespace

TEST(VersionStamp, KeepsMajorAndMinorAndStampsTheDate)
{
    // This test does not use the fixture, so it sets the clock itself and gives it back at the
    // end. The checks between are EXPECTs, which do not leave the function, so the reset is
    // reached when one of them fails.
    setStampClock([] { return QDateTime(QDate(2024, 3, 7), QTime(12, 0)); });
    EXPECT_EQ(FormatDateStamp(stampNow()), "24.03.07");
    // A stamp is major, two-digit minor, then year, month and day. For "1.05.24.03.02" the first
    // two parts stay and the old date gives way to the new one; for "2.3.7" the 3 becomes 03 and
    // the 7 is dropped. A text without a dot counts as having no version, so "3" gives 1.00 and
    // not 3.00.
    const struct { const char* version; const char* stamped; } cases[] = {
        {"1.0", "1.00.24.03.07"}, {"1.05.24.03.02", "1.05.24.03.07"}, {"2.3.7", "2.03.24.03.07"},
        {"3", "1.00.24.03.07"},   {"", "1.00.24.03.07"},                {"ver1.2", "0.00.24.03.07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeVersionStamp(QString::fromLatin1(c.version)), QString::fromLatin1(c.stamped)) << c.version;
    setStampClock({});
}

// ---- display ------------------------------------------------------------------------------------

TEST_F(EditorTest, ListsEntriesWithTheirKindLabelsAndAdvisesCleanUpForRepeatedKinds)
{
    openOwn();
    // Added in the reverse of the order expected in the list. Kind 21 is listed as Noun and 101 as
    // Ant, while 55 has no label, so its line goes from the number straight to the text.
    dict().wordStore.AddEntry("big", "odd", 3, 0, 55);
    dict().wordStore.AddEntry("big", "small", 3, 0, 101);
    dict().wordStore.AddEntry("big", "big, large", 3, 0, 21);
    EXPECT_EQ(m->ShowEntries("big", 0), 1);
    // Store order: the newest entry of a word comes first.
    EXPECT_EQ(m->m_ListLines, (QStringList{"01. (Noun) big, large", "02. (Ant) small", "03. odd"}));
    EXPECT_EQ(m->m_CleanUpAdvised, 0);
    const std::vector<GraphNode> nodes = m->m_Graph.nodes;
    // One root, two words from "big, large", one from "small" and one from "odd" make five. The
    // head word appears twice: as the root and as a word of its own noun entry.
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0], (GraphNode{"big", 0xB2A9DC, 0, GraphNode::Root}));
    EXPECT_EQ(nodes[3].style, GraphNode::Shaded);           // the antonym
    EXPECT_EQ(nodes[4], (GraphNode{"odd", 0xFFFFFF, 55, GraphNode::Word}));   // kind 55: white
    EXPECT_EQ(m->m_Status, "Number of entries 3");

    // A second entry of kind 21 under the same head word is what turns the advice on; before it
    // the three kinds were all different. The picture added next shows that the status counts
    // pictures only when there are some.
    dict().wordStore.AddEntry("big", "huge", 3, 0, 21);
    addPicture(dict());
    m->ShowEntries("big", 0);
    EXPECT_EQ(m->m_CleanUpAdvised, 1);
    EXPECT_EQ(m->m_Status, "Number of entries 4, images 1");
}

TEST_F(EditorTest, AWordWithoutEntriesShowsTheRootAloneAndOffersOnlyHeadWordCommands)
{
    openOwn();
    dict().wordStore.AddEntry("cat", "dog", 3, 0, 21);
    // The first search finds an entry, so the zero hash and the lone root checked after the second
    // one also show that nothing of "cat" is left behind.
    m->m_SearchText = "  cat ";
    m->OnSearch();
    m->m_SearchText = "mouse";
    m->OnSearch();
    EXPECT_EQ(m->m_Graph.nodes, (std::vector<GraphNode>{{"mouse", 0xB2A9DC, 0, GraphNode::Root}}));
    EXPECT_EQ(m->m_HeadHash, 0u);
    EXPECT_TRUE(m->isEnabled(kDeleteHeadWord));
    // These commands need an entry to work on. Deleting the head word stays enabled, although
    // there is nothing stored under it.
    for (int id : {kUpdateEntry, kDeleteEntry, kDeleteChildren, kAddSynonyms, kEntryEdit})
        EXPECT_FALSE(m->isEnabled(id)) << id;
}

TEST_F(EditorTest, SearchTrimsAndLowerCasesExceptInTheLexiconAndReportsTheIndexPlace)
{
    openOwn();
    // Two head words that differ only in case tell the two lookups apart: the ordinary search
    // lower-cases "Big" and finds "large", the lexicon search keeps the case and finds "NNP".
    dict().wordStore.AddEntry("big", "large", 3, 0, 16);
    dict().wordStore.AddEntry("Big", "NNP", 3, 0, 22);
    // The index place is found by exact spelling: "BIG" is passed over for "Big".
    for (const char* w : {"BIG", "other", "Big"})
        m->m_WordIndex.Add(w, 1);
    m->m_SearchText = "  Big ";
    m->OnSearch();
    // Only the blanks are taken off in the box. The lower-casing applies to the lookup, not to
    // what the writer sees.
    EXPECT_EQ(m->m_SearchText, "Big");
    EXPECT_EQ(m->m_EntryTexts, QStringList{"large"});
    // The place counts from 0: "Big" was the third of three words added, which gives 2/3.
    EXPECT_EQ(m->m_Status, "Index 2/3");
    EXPECT_EQ(m->m_IndexPosition, 2);
    // A word the index holds only in another case leaves the index place alone.
    m->m_IndexPosition = 1;
    m->m_SearchText = "bIG";
    m->OnSearch();
    EXPECT_EQ(m->m_IndexPosition, 1);
    EXPECT_FALSE(m->m_Status.startsWith("Index ")) << m->m_Status.toStdString();
    m->m_SearchText = "Big";
    m->m_LexiconMode = 1;
    m->OnSearch();
    EXPECT_EQ(m->m_EntryTexts, QStringList{"NNP"});
}

TEST_F(EditorTest, LexiconEntriesShowTheirTagsAndClicksOnTheTagPaletteBuildTheText)
{
    openOwn();
    m->m_LexiconMode = 1;
    // Unused tags are 0, and the flags argument below holds how many are in use, here 2. The list
    // line prints all five tags and that count.
    const uint8_t tags[5] = {21, 37, 0, 0, 0};
    dict().wordStore.AddTaggedWord("walk", 4, 2, tags);
    m->ShowEntries("walk", 1);
    ASSERT_EQ(m->m_ListLines.size(), 1);
    EXPECT_EQ(m->m_ListLines[0], "01.Flags 2, [21, 37, 0, 0, 0] walk");
    m->OnSelectEntry(0);
    // A lexicon entry has no word list to edit, so the box shows one tag description per line
    // instead.
    EXPECT_EQ(m->m_EntryText, QString::fromStdString(GetPosTagDescription(21) + "\r\n" + GetPosTagDescription(37)));
    EXPECT_GT(m->m_Graph.nodes.size(), 20u);   // the palette

    m->m_EntryText.clear();
    // A click appends the label as a line of its own and without its comma: "Noun, plural" arrives
    // as "Noun plural", and the next click adds a line break before "Verb".
    m->OnGraphClick("Noun, plural");
    m->OnGraphClick("Verb");
    EXPECT_EQ(m->m_EntryText, "Noun plural\r\nVerb");
}

// ---- entry editing --------------------------------------------------------------------------------

TEST_F(EditorTest, AddEntryOnAnEmptyDictionaryMakesTheStartEntryAndUpdateNormalisesTheText)
{
    openOwn();
    twtest::MessageBoxRecorder answers({tw::ui::IDYES});
    // A kind is chosen here, yet the new entry is expected with kind 0. The choice in the box
    // takes effect with Update Entry, as the loop below shows with 37 for Verb.
    m->m_KindIndex = 1;   // Noun, but the lexicon does not know the word
    m->m_SearchText = "Zorp";
    m->OnAddEntry();
    ASSERT_EQ(m->m_EntryKinds, std::vector<int>{0});
    EXPECT_EQ(m->m_StartEntry, "zorp");
    EXPECT_FALSE(m->isEnabled(kStartEntryEdit));
    EXPECT_EQ(m->m_SelectedEntry, 0);
    EXPECT_EQ(m->m_Modified, 1);

    // The text is cut at commas and line breaks, blanks and empty pieces go, and a repeated word
    // is dropped whatever its case, the first spelling staying. So the first row yields big,
    // large, Big and an empty piece, and stores "big, large". In the fourth row nothing is left,
    // and the entry remains with an empty text.
    const struct { const char* typed; const char* stored; } cases[] = {
        {"big,  large,\r\nBig ,", "big, large"},
        // "US" and "UK" go only as words of their own, case and all, leaving no empty word.
        {"States, US, UK, USB", "States, USB"},
        {"USA, us, bus, UKraine, the US", "USA, us, bus, UKraine, the US"},
        {"US, UK", ""},
        {"one\r\n\r\ntwo,,,", "one, two"},
    };
    for (const auto& c : cases) {
        m->OnSelectEntry(0);
        m->m_KindIndex = 2;   // Verb
        m->m_EntryText = c.typed;
        m->OnUpdateEntry();
        EXPECT_EQ(textsOf(*m, "zorp"), std::vector<std::string>{c.stored}) << c.typed;
        EXPECT_EQ(m->m_EntryKinds, std::vector<int>{37});
    }
}

TEST_F(EditorTest, DeletingAnImageEntryRemovesItsPictureUnlessAnotherEntryUsesIt)
{
    openOwn();
    const int id = addPicture(dict());
    // Lower case and with words behind it, while the entry of "dog" has the plain upper-case form.
    // Both have to count as uses of the same picture, or the first deletion would take away the
    // picture that "dog" still shows.
    const std::string ref = "<#img:" + std::to_string(id) + "> and more";
    dict().wordStore.AddEntry("cat", ref, 3, 0, 104);
    dict().wordStore.AddEntry("dog", "<#IMG:" + std::to_string(id) + ">", 3, 0, 104);
    twtest::MessageBoxRecorder answers({tw::ui::IDYES, tw::ui::IDYES});
    m->ShowEntries("cat", 0);
    m->OnSelectEntry(0);
    m->OnDeleteEntry();
    EXPECT_EQ(dict().images.m_entries.size(), 1u);   // dog still shows it
    m->ShowEntries("dog", 0);
    m->OnSelectEntry(0);
    m->OnDeleteEntry();
    EXPECT_TRUE(dict().images.m_entries.empty());
    EXPECT_EQ(dict().GetEntryCount(), 0);
}

TEST_F(EditorTest, SelfReferenceAddsAnEntryPerWordPointingBack)
{
    openOwn();
    // The entries are set up so that the four typed words meet different cases: "big" and "huge"
    // are no head words yet, "vast" already lists "large", and "ok" is expected to get no entry at
    // all.
    dict().wordStore.AddEntry("large", "big, huge, ok", 5, 0, 16);
    dict().wordStore.AddEntry("vast", "large", 4, 0, 16);
    twtest::MessageBoxRecorder answers({tw::ui::IDYES, tw::ui::IDYES});
    m->ShowEntries("large", 0);
    m->OnSelectEntry(0);
    m->m_EntryText = "big, huge, ok, vast";
    m->OnSelfReference();
    EXPECT_EQ(textsOf(*m, "big"), std::vector<std::string>{"large"});
    EXPECT_EQ(textsOf(*m, "huge"), std::vector<std::string>{"large"});
    EXPECT_TRUE(textsOf(*m, "ok").empty());
    EXPECT_EQ(textsOf(*m, "vast"), std::vector<std::string>{"large"});   // already pointed there
    // The two entries from the start plus the two new ones make 4. The status names the words
    // added, so a word passed over can be told from one that was handled.
    EXPECT_EQ(m->m_Status, "Entries 4, Head Words added 2 (big, huge)");

    // With Ctrl held the entry of each word lists the other typed words and then the head word:
    // for "alpha" that is "beta, large". The question begins with CYCLIC, so that the writer can
    // tell the two forms apart before saying Yes.
    ctrl = true;   // cyclic: each word points to the others
    m->m_EntryText = "alpha, beta";
    m->OnSelfReference();
    EXPECT_TRUE(answers.lastText().startsWith("CYCLIC"));
    EXPECT_EQ(textsOf(*m, "alpha"), std::vector<std::string>{"beta, large"});
}

TEST_F(EditorTest, SpMarksLexiconWordsUncountableOnce)
{
    openOwn();
    m->m_LexiconMode = 1;
    // The mark is tag 49. It goes into the first free place: "two" becomes 21, 37, 49 and "none"
    // just 49. With all five places taken the last gives way, so 25 is lost in "five". A word that
    // has the mark is left as it is.
    const struct { const char* word; std::vector<uint8_t> tags; std::vector<uint8_t> after; } cases[] = {
        {"five", {21, 22, 23, 24, 25}, {21, 22, 23, 24, 49}},
        {"two", {21, 37}, {21, 37, 49}},
        {"done", {21, 49}, {21, 49}},
        {"none", {}, {49}},
    };
    for (const auto& c : cases) {
        uint8_t tags[5] = {0, 0, 0, 0, 0};
        std::copy(c.tags.begin(), c.tags.end(), tags);
        dict().wordStore.AddTaggedWord(c.word, 4, uint32_t(c.tags.size()), tags);
    }
    // Comma, line break and double blanks are mixed on purpose: the command has to cut the box
    // text in the same tolerant way as an update does.
    m->m_EntryText = "five, two\r\ndone,  none";
    m->OnMarkUncountable();
    for (const auto& c : cases) {
        const DictionaryEntry* e = m->EntriesOf(c.word).front();
        // Only the first e->flags tags are read, so the comparison also checks that the count grew
        // with the tag, from 2 to 3 for "two", and stayed 5 for the full word.
        EXPECT_EQ(std::vector<uint8_t>(e->tags, e->tags + e->flags), c.after) << c.word;
    }
}

// ---- head-word commands ------------------------------------------------------------------------------

TEST_F(EditorTest, CopyPutsTheCopiesInReverseOrderAheadOfTheTargetsEntries)
{
    openOwn();
    // Each copy is put in front of what the target holds. Starting from e0, copying e1 gives e1,
    // e0, and then e2 gives e2, e1, e0. That is why the order of the source turns round.
    dict().wordStore.AddEntry("huge", "e0", 4, 5, 16);
    dict().wordStore.AddEntry("big", "e2", 3, 3, 37);
    dict().wordStore.AddEntry("big", "e1", 3, 3, 21);   // stands first
    m->ShowEntries("big", 0);
    // The command works in two calls: the first shows the box for the new head word and turns the
    // button into a question, the second carries out the copy with the name typed in between and
    // hides the box again.
    m->OnCopyHeadWord();
    EXPECT_TRUE(m->isShown(kNewHeadWordEdit));
    EXPECT_EQ(m->m_CopyCaption, "OK ?");
    m->m_NewHeadWord = "Huge";
    m->OnCopyHeadWord();
    EXPECT_EQ(textsOf(*m, "huge"), (std::vector<std::string>{"e2", "e1", "e0"}));
    const std::vector<DictionaryEntry*> copies = m->EntriesOf("huge");
    // The source entries were stored with flags 3. A copy keeps text and kind but starts with
    // flags 0.
    EXPECT_EQ(copies[0]->flags, 0u);
    EXPECT_EQ(copies[0]->tags[0], 37);
    EXPECT_EQ(m->m_SearchText, "huge");
    EXPECT_FALSE(m->isShown(kNewHeadWordEdit));

    m->OnCopyHeadWord();
    m->m_NewHeadWord = "huge";   // onto itself: nothing
    m->OnCopyHeadWord();
    // Two entries under "big" and three under "huge" make 5, the same as before the attempt to
    // copy "huge" onto itself.
    EXPECT_EQ(dict().GetEntryCount(), 5);
}

TEST_F(EditorTest, DeleteHeadWordGoesBackToTheWordTheUserCameFrom)
{
    openOwn();
    // The two entries name each other, so "dog" can be reached by a click in the graph of "cat".
    // That click is what gives the deletion a word to go back to.
    dict().wordStore.AddEntry("cat", "dog", 3, 0, 21);
    dict().wordStore.AddEntry("dog", "cat", 3, 0, 21);
    dict().description = "cat";
    m->m_StartEntry = "cat";
    twtest::MessageBoxRecorder answers({tw::ui::IDYES, tw::ui::IDYES});
    m->m_SearchText = "cat";
    m->OnSearch();
    m->OnGraphClick("dog");
    EXPECT_EQ(m->m_SearchText, "dog");
    m->OnDeleteHeadWord();
    EXPECT_TRUE(answers.lastText().startsWith("Do you want to delete the Head Word: 'dog'"));
    EXPECT_TRUE(m->EntriesOf("dog").empty());
    EXPECT_EQ(m->m_HeadWord, "cat");
    EXPECT_EQ(m->m_Status, "Number of entries 1");

    // Deleting the start entry's head word asks with a different text, and it clears the start
    // entry in two places: the model's field and the description of the dictionary, which is where
    // a save would take it along.
    m->m_SearchText = "cat";
    m->OnDeleteHeadWord();
    EXPECT_TRUE(answers.lastText().startsWith("Do you want to delete the start entry head-word: 'cat'"));
    EXPECT_TRUE(m->m_StartEntry.isEmpty());
    EXPECT_TRUE(dict().description.isEmpty());
}

// After "Delete Head Word" the word graph shows no entry of the deleted word:
// not as its root, not as a node of an entry that went, and no back node
// leads to it.
TEST_F(EditorTest, TheGraphShowsNothingOfAHeadWordJustDeleted)
{
    using dicted::GraphNode;
    // Looks through all nodes without regard to case, so the deleted word is found whether it
    // stands as the root or among the words of an entry.
    const auto shows = [this](const QString& word) {
        for (const GraphNode& n : m->m_Graph.nodes)
            if (n.text.compare(word, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const struct {
        const char* what;
        const char* deleted;            // a word no entry of another head word lists
        std::function<void()> reach;    // shows it, or an entry of it
    } cases[] = {
        {"the start entry searched", "cat", [this] { m->m_SearchText = "cat"; m->OnSearch(); }},
        {"a word reached twice", "cat",
         [this] {
             m->m_SearchText = "cat";
             m->OnSearch();
             m->OnGraphClick("big");
             m->OnGraphClick("cat");
         }},
        {"an entry Find Biggest opened", "whiskers",
         [this] {
             // The entry of "cat" is by far the longest text, so Find Biggest opens it. Delete
             // Head Word then deletes this entry, and the word to look for is not "cat" but
             // "whiskers", one of the words it listed.
             m->m_SearchText = "cat";
             m->OnSearch();
             m->OnFindBiggest();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openOwn();
        dict().wordStore.AddEntry("cat", "whiskers, purring, a very long list of feline words", 3, 0, 21);
        dict().wordStore.AddEntry("big", "large", 3, 0, 16);
        dict().description = "cat";
        m->m_StartEntry = "cat";
        c.reach();
        // Makes sure the word was on show before the deletion. Without this the check after it
        // would pass for a graph that never held the word.
        ASSERT_TRUE(shows(c.deleted));
        twtest::MessageBoxRecorder answers({tw::ui::IDYES});
        m->OnDeleteHeadWord();
        EXPECT_FALSE(shows(c.deleted));
        // The history feeds the back nodes, so a deleted word left in it could come back into the
        // graph with a later display.
        EXPECT_FALSE(m->m_Graph.history.contains(c.deleted));
        EXPECT_TRUE(m->EntriesOf("cat").empty());
        EXPECT_EQ(m->m_Modified, 1);
    }
}

TEST_F(EditorTest, DelChildrenRemovesTheFirstEntryOfEachListedHeadWord)
{
    openOwn();
    // "large" has two entries, with "two" standing first, and is listed twice under "big". The
    // repeated word counts once: "two" and the entry of "huge" go, which leaves "one" and the
    // entry of "big". Had the second mention counted too, "one" would be gone and the status would
    // say 3.
    dict().wordStore.AddEntry("large", "one", 5, 0, 16);
    dict().wordStore.AddEntry("large", "two", 5, 0, 16);
    dict().wordStore.AddEntry("huge", "x", 4, 0, 16);
    dict().wordStore.AddEntry("big", "large, huge, large", 3, 0, 16);
    twtest::MessageBoxRecorder answers({tw::ui::IDYES});
    m->ShowEntries("big", 0);
    m->OnSelectEntry(0);
    m->OnDeleteChildren();
    EXPECT_EQ(m->m_Status, "Entries 2, Removed 2");
    EXPECT_EQ(textsOf(*m, "large"), std::vector<std::string>{"one"});
}

TEST_F(EditorTest, AddSynonymsCollectsFromTheUserAdditionsBeforeTheMainThesaurus)
{
    CDictionary mainTh, user;
    mainTh.wordStore.AddEntry("big", "large", 3, 0, 16);
    mainTh.wordStore.AddEntry("big", "small", 3, 0, 101);
    mainTh.wordStore.AddEntry("tall", "note", 4, 0, 103);
    m->m_MainThesaurus = &mainTh;
    m->m_UserThesaurus = &user;
    openOwn();
    dict().wordStore.AddEntry("big", "", 3, 0, 16);
    dict().wordStore.AddEntry("tall", "", 4, 0, 16);
    m->ShowEntries("big", 1);
    // Typed words are kept: the collected ones follow after an empty line. "small" does not come
    // along, because its kind, 101, is the antonym kind.
    m->m_EntryText = "vast";
    m->OnAddSynonyms();
    EXPECT_EQ(m->m_EntryText, "vast\r\n\r\nlarge");
    // Once the additions hold the word, the main thesaurus is not asked for it, so the result is
    // "grand" alone and not "grand" with "large".
    user.wordStore.AddEntry("big", "grand", 3, 0, 16);
    m->m_EntryText.clear();
    m->OnAddSynonyms();
    EXPECT_EQ(m->m_EntryText, "grand");
    m->ShowEntries("tall", 1);
    m->OnAddSynonyms();   // only a note: nothing
    EXPECT_TRUE(m->m_EntryText.isEmpty());
    // Collecting only fills the box. The dictionary counts as changed when the words are stored,
    // not before.
    EXPECT_EQ(m->m_Modified, 0);
}

TEST_F(EditorTest, FindBiggestOpensTheLongestEntryTheLowerSlotWinningATie)
{
    openOwn();
    m->OnFindBiggest();   // empty: nothing opened, a kind still selected
    EXPECT_EQ(m->m_FoundEntryMode, 0);
    EXPECT_EQ(m->m_KindIndex, 0);
    // Three texts have the same length of six characters, so the choice between them rests on the
    // place in the store alone, not on the order in which the words were added.
    dict().wordStore.AddEntry("elephant", "abcdef", 8, 0, 21);
    dict().wordStore.AddEntry("cat", "short", 3, 0, 21);
    dict().wordStore.AddEntry("dog", "abcdef", 3, 0, 37);
    dict().wordStore.AddEntry("ant", "uvwxyz", 3, 0, 16);   // same slot as dog, stored before it
    m->OnFindBiggest();
    ASSERT_EQ(m->m_FoundEntryMode, 1);
    // A tie with "elephant" in a higher slot; within the slot the entry stored first.
    const std::string first = HashWord("ant") < HashWord("dog") ? "ant" : "dog";
    EXPECT_EQ(m->m_FoundEntry.Resolve(dict().wordStore), m->EntriesOf(first).front());
    EXPECT_TRUE(m->m_ListLines.isEmpty());
    EXPECT_TRUE(m->isEnabled(kUpdateEntry));

    // The same clean-up as for a listed entry: the second "big" goes as a repetition, "UK" as a
    // word of its own, and "USA" stays.
    m->m_EntryText = "Big, big, USA, UK";
    m->OnUpdateEntry();
    EXPECT_EQ(textsOf(*m, first), std::vector<std::string>{"Big, USA"});
    EXPECT_EQ(m->m_Status, "Item Updated");
    {   // the found entry goes only when the writer says so, No being the default
        twtest::MessageBoxRecorder answers;
        // While a found entry is open this command is about that entry, so the question has to
        // show its text: the writer did not search for the head word. A recorder without prepared
        // answers takes the No here.
        m->OnDeleteHeadWord();
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_TRUE(answers.lastText().contains("Big, USA")) << answers.lastText().toStdString();
        EXPECT_TRUE(answers.requests().front().type & tw::ui::MB_DEFBUTTON2);
        EXPECT_EQ(dict().GetEntryCount(), 4);
        EXPECT_EQ(m->m_Modified, 1) << "from the update before";
    }
    twtest::MessageBoxRecorder answers({tw::ui::IDYES});
    m->OnDeleteHeadWord();
    EXPECT_EQ(dict().GetEntryCount(), 3);
}

// Every command below changes entries between the one that picked an entry and
// the one that writes to it: the write reaches the entry picked, or is refused
// with a message, and no other entry changes.
TEST_F(EditorTest, AnEntryPickedBeforeAnotherCommandIsFoundAgainOrRefusedWhenWritten)
{
    const std::vector<std::string> words = {"elephant", "cat", "dog", "bird", "zebra"};
    using Texts = std::map<std::string, std::vector<std::string>>;
    // Reads all five head words, including "zebra", which exists only after a merge. Comparing
    // whole snapshots is what shows that a write did not touch some other entry.
    auto snapshot = [&] {
        Texts all;
        for (const std::string& w : words)
            all[w] = textsOf(*m, w);
        return all;
    };
    // Run before each pairing of a command and a writer, since both change the dictionary.
    // secondFormat goes back to 0 because the entries of an earlier round may have been replaced
    // by a command's own format.
    auto fill = [&] {
        dict().wordStore.RemoveAll();
        dict().secondFormat = 0;
        // Added newest first: each reads back in the order listed.
        // The content clean-up drops "2tons": the entry is then no longer the one picked.
        dict().wordStore.AddEntry("elephant", "trunk, tusk, ivory, grey, large, heavy, 2tons", 8, 0, 21);
        // "kitten" is added first and so stands last, in row 2 of the list, which is the row the
        // update writer picks. In the same way "wing" stands behind "1234" in row 1. The two equal
        // "feline" entries give Find Dups something to work on, and their removal moves the rows.
        for (const char* t : {"kitten", "feline", "feline"})
            dict().wordStore.AddEntry("cat", t, 3, 0, 21);
        dict().wordStore.AddEntry("dog", "hound", 3, 0, 21);
        for (const char* t : {"wing", "1234"})
            dict().wordStore.AddEntry("bird", t, 4, 0, 21);
    };
    {   // a dictionary to merge and one to subtract
        CDictionary more, less;
        more.wordStore.AddEntry("dog", "mutt, cur", 3, 0, 21);
        more.wordStore.AddEntry("zebra", "stripes", 5, 0, 21);
        less.wordStore.AddEntry("cat", "feline", 3, 0, 21);
        ASSERT_EQ(more.Save(docs.file("more.dcc")), 1);
        ASSERT_EQ(less.Save(docs.file("less.dcc")), 1);
    }
    // No pump has this number, so progress runs through. The callback below holds it by reference,
    // which lets one command ask for a stop at a given pump and then switch it off again.
    int stopAtPump = -1;
    m->makeProgress = [&]() -> std::unique_ptr<FetchProgress> {
        auto p = std::make_unique<NullProgress>();
        p->m_OnPump = [&](NullProgress& self) {
            if (self.m_Pumps == stopAtPump)
                self.Cancel();
        };
        return p;
    };

    const struct {
        const char* name;
        std::function<void()> between;
    } commands[] = {
        {"Find Dups", [&] { m->OnFindDups(); }},
        {"Find Dups then Merge",
         [&] {
             m->OnFindDups();
             FileDialogAnswers files({docs.file("more.dcc")});
             m->OnMerge();
         }},
        {"Remove",
         [&] {
             FileDialogAnswers files({docs.file("less.dcc")});
             m->OnRemoveDictionary();
         }},
        {"Clean Up stopped",
         [&] {
             // Both the Ctrl flag and the stop are put back right after the call, or the commands
             // of the following rounds would run in the other form or be cut short.
             ctrl = true;   // the content clean-up first, stopped in its last bucket
             stopAtPump = 28;
             m->OnCleanUp();
             ctrl = false;
             stopAtPump = -1;
         }},
    };
    // How each writer picks its entry, what it writes, and the entry it means.
    const struct {
        const char* name;
        std::string word, text;
        const char* written;   // nullptr: the entry is deleted
        // pick chooses the entry before the other command runs, write changes it afterwards. The
        // box text is set in write, not in pick, because the command between may show something
        // else in the box.
        std::function<void()> pick, write;
    } writers[] = {
        {"Find Biggest, Update Entry", "elephant", "trunk, tusk, ivory, grey, large, heavy, 2tons", "trunk, tusk",
         [&] { m->OnFindBiggest(); }, [&] { m->m_EntryText = "trunk, tusk"; m->OnUpdateEntry(); }},
        {"Find Biggest, Delete Head Word", "elephant", "trunk, tusk, ivory, grey, large, heavy, 2tons", nullptr,
         [&] { m->OnFindBiggest(); }, [&] { m->OnDeleteHeadWord(); }},
        {"listed entry, Update Entry", "cat", "kitten", "kitty",
         [&] { m->m_SearchText = "cat"; m->OnSearch(); m->OnSelectEntry(2); },
         [&] { m->m_KindIndex = 1; m->m_EntryText = "kitty"; m->OnUpdateEntry(); }},
        {"listed entry, Delete Entry", "bird", "wing", nullptr,
         [&] { m->m_SearchText = "bird"; m->OnSearch(); m->OnSelectEntry(1); }, [&] { m->OnDeleteEntry(); }},
    };
    openOwn();
    for (const auto& c : commands)
        for (const auto& wr : writers) {
            SCOPED_TRACE(std::string(c.name) + " / " + wr.name);
            fill();
            // More answers than the commands can use up, so that neither side of a pairing falls
            // back to a default answer.
            twtest::MessageBoxRecorder answers(std::vector<int>(20, tw::ui::IDYES));
            wr.pick();
            c.between();
            // Taken after the command in between, so whatever that command did is accepted. From
            // here only the effect of the write itself is judged.
            Texts expected = snapshot();
            std::vector<std::string>& mine = expected[wr.word];
            // The picked entry is looked up by its text, not by its row, since rows may have
            // moved. If it is found, the expectation changes in this one place; if not, the
            // dictionary has to stay exactly as it is.
            const auto it = std::find(mine.begin(), mine.end(), wr.text);
            const bool stillThere = it != mine.end();
            if (stillThere && wr.written)
                *it = wr.written;
            else if (stillThere)
                mine.erase(it);
            // Counts the questions asked so far, so that a message from the command in between is
            // not taken for the refusal of the write.
            const size_t asked = answers.requests().size();
            wr.write();
            EXPECT_EQ(snapshot(), expected);
            const bool warned = answers.requests().size() > asked &&
                                answers.lastText().contains(QStringLiteral("no longer in the dictionary"));
            // Holds in both directions: a write to a vanished entry has to be refused aloud, and
            // one to an entry that is still there must not warn.
            EXPECT_EQ(warned, !stillThere);
        }
}

// ---- loading, saving, closing --------------------------------------------------------------------------

TEST(EditorColours, CloseStepsRunFromWarmYellowToPink)
{
    int r, g, b;
    // Hue 44 lies in the first sixth, so red is full at 255. Blue is 255 - 61 = 194, and green is
    // 255 - 61 * (1 - 44/60), about 238.7, which rounds to 239.
    HsvToRgb(44, 61.0 / 255, 1, r, g, b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 239, 194}));
    // The colour is packed with red in the lowest byte: 0xFF is red 255, 0xEF green 239 and 0xC2
    // blue 194, the three values just computed. Reading it as the usual red-first order would turn
    // the warm yellow into a light blue.
    EXPECT_EQ(closeStepColour(0), 0xC2EFFFu);
    EXPECT_EQ(closeStepColour(13), uint32_t(255 | 194 << 8 | 225 << 16));
    // Half of 255 is 127.5, and 128 shows that the value is rounded and not cut off. The hue has
    // no influence without saturation.
    HsvToRgb(200, 0, 0.5, r, g, b);   // no saturation: grey
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({128, 128, 128}));
}

TEST_F(EditorTest, SaveAndLoadGiveBackEntriesFieldsVersionAndPictures)
{
    openOwn();
    dict().wordStore.AddEntry("cat", "dog, kitten, feline, tomcat, mouser", 3, 0, 21);
    const int id = addPicture(dict());
    dict().wordStore.AddEntry("cat", "", 3, 0, 104);
    // The entry is added empty and given its text afterwards without packing. Being the newest it
    // is the first of its head word, which is why front() reaches it.
    DictionaryEntry::SetTextUncompressed(*m->EntriesOf("cat").front(), "<#IMG:" + std::to_string(id) + ">");
    m->m_FileName = "pets.dcc";
    m->m_StartEntry = "cat";
    m->m_Description = "Pets";
    m->m_Version = "1.0";
    m->m_AddDate = 1;
    m->m_Modified = 1;
    ASSERT_EQ(m->SaveDictionary(), 1);
    EXPECT_EQ(m->m_Version, "1.00.24.03.07");
    EXPECT_EQ(m->m_Modified, 0);
    EXPECT_EQ(m->m_Status, "Dictionary saved: pets.dcc in " + userFolder());   // the folder it went to

    // A second model reads the file by its plain name, as an opening of the editor does, so the
    // checks below cannot be met by anything left in memory. An unpacked length of 0 after loading
    // shows that the plain text went through the file as such.
    DictionaryEditorModel again;
    again.m_MainThesaurusMode = 0;
    again.m_OpenFile = "pets.dcc";
    again.OnInitDialog();
    EXPECT_EQ(again.m_StartEntry, "cat");
    EXPECT_EQ(again.m_Description, "Pets");
    EXPECT_EQ(again.m_Version, "1.00.24.03.07");
    EXPECT_EQ(again.m_HeadWord, "cat");   // opened on the start entry
    EXPECT_EQ(again.m_EntryTexts, (QStringList{"<#IMG:1>", "dog, kitten, feline, tomcat, mouser"}));
    EXPECT_EQ(again.m_OwnDictionary.images.m_entries.size(), 1u);
    EXPECT_EQ(again.EntriesOf("cat").front()->text.UnpackedLength(), 0);   // stored plain
}

TEST_F(EditorTest, ASmallDictionarySavesToKnownBytes)
{
    openOwn();
    dict().wordStore.AddEntry("cat", "dog", 3, 0, 21);
    m->m_FileName = "tiny.dcc";
    m->m_StartEntry = "cat";
    ASSERT_EQ(m->SaveDictionary(), 1);
    // The strings are built with an explicit length because they contain zero bytes, at which a
    // plain literal would end. Numbers are written with the low byte first: 222222 is 0x0003640E
    // and appears as 0E 64 03 00.
    std::string expected = std::string("\xC1\xD1\0\0", 4);
    for (int slot = 2; slot < 16; ++slot) {
        expected += std::string("\x0E\x64\x03\x00", 4);   // 222222
        // Slots run from 2 to 15, fourteen in all, and the one entry lies in slot 3. The others
        // hold only the marker, a count of 0 and a closing 0.
        if (slot == 3) {
            expected += std::string("\x01\0\0\0", 4);
            expected += std::string("\x28\x5D\xF3\xAD", 4);   // hash of "cat"
            expected += std::string("\x03\0\0\0" "\0\0\0\0", 8);   // value 3, flags 0
            // The length byte and the text are separate literals on purpose. A hex escape takes in
            // as many hex digits as follow, so "\x03dog" would swallow the d.
            expected += std::string("\x03" "dog" "\0\0\0\0", 8);   // plain text, no packed length
            expected += std::string("\x15\0\0\0\0", 5);   // kind 21
        } else {
            expected += std::string("\0\0\0\0", 4);
        }
        expected += std::string("\0\0\0\0", 4);
    }
    // Strings at the end are written as FF FE FF, a length in characters and then two bytes for
    // each character: three characters take 4 + 6 = 10 bytes. The next one joins description and
    // version with a bar, "|1.0" being four characters and 12 bytes.
    expected += std::string("\xFF\xFE\xFF\x03" "c\0a\0t\0", 10);                  // start entry
    expected += std::string("\xFF\xFE\xFF\x04" "|\0" "1\0.\0" "0\0", 12);         // "" | "1.0"
    expected += std::string("\x64" "\0\0\0\0" "\0" "\0", 7);                     // no pictures, the end
    EXPECT_EQ(twtest::readFile(userFolder() + "/tiny.dcc"), expected);
}

TEST_F(EditorTest, FailedOrImpossibleSavesAreReportedAndKeepTheEdits)
{
    openOwn();
    dict().wordStore.AddEntry("cat", "dog", 3, 0, 21);
    m->m_StartEntry = "cat";
    // Names that would lead out of the dictionary folder or into a folder below it are refused
    // with a message before anything is written. A refusal has to leave both the changed mark and
    // the status, so that the editor does not look saved.
    const struct { const char* name; const char* message; } cases[] = {
        {"", "The dictionary has no file name"},
        {"../outside.dcc", "single name"},
        {"sub/inside.dcc", "single name"},
        {"..", "single name"},
    };
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder answers;
        m->m_FileName = c.name;
        m->m_Modified = 1;
        m->m_Status = "before";
        EXPECT_EQ(m->SaveDictionary(), 0) << c.name;
        EXPECT_TRUE(answers.lastText().contains(c.message)) << c.name;
        EXPECT_EQ(m->m_Modified, 1);
        EXPECT_EQ(m->m_Status, "before");
    }
    EXPECT_FALSE(QFile::exists(docs.path() + "/Tamblewick/outside.dcc"));

    // An unwritable folder.
    QDir().mkpath(userFolder());
    QFile::setPermissions(userFolder(), QFile::ReadOwner | QFile::ExeOwner);
    // Permissions do not hold back root, so the failure cannot be produced in a run under that
    // account and the block is skipped.
    if (getuid() != 0) {   // root writes anyway
        twtest::MessageBoxRecorder answers;
        m->m_FileName = "pets.dcc";
        EXPECT_EQ(m->SaveDictionary(), 0);
        EXPECT_TRUE(answers.lastText().startsWith("File could not be saved: "));
        EXPECT_EQ(m->m_Modified, 1);
    }
    // Write permission has to return before the last part: in a locked folder the check that no
    // file appeared would pass for the wrong reason.
    QFile::setPermissions(userFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Without a start entry nothing is written and the start-entry edit opens.
    twtest::MessageBoxRecorder answers;
    // An empty start entry refuses the save even with a usable file name, and opens the edit so
    // that the writer can supply one.
    m->m_StartEntry.clear();
    m->m_FileName = "pets.dcc";
    EXPECT_EQ(m->SaveDictionary(), 0);
    EXPECT_TRUE(answers.lastText().startsWith("You need to create Start Entry."));
    EXPECT_TRUE(m->isEnabled(kStartEntryEdit));
    EXPECT_FALSE(QFile::exists(userFolder() + "/pets.dcc"));
}

// The main thesaurus, edited in place, whose file could not be read when it
// was loaded: while the disk fails its save writes nothing; once the file
// reads whole (also after another reader read it), the save keeps the file's
// entries and puts the words added meanwhile on top of them.
TEST_F(EditorTest, AMainThesaurusThatStoodInIsSavedOnTopOfItsFile)
{
    const QString path = userFolder() + "/en_thesaurus.dic";
    {
        CDictionary onDisk;
        onDisk.wordStore.AddEntry("cat", "feline, kitty", 3, 0, 21);
        onDisk.wordStore.AddEntry("dog", "hound", 3, 0, 21);
        QDir().mkpath(userFolder());
        ASSERT_EQ(onDisk.Save(path), 1);
    }
    const std::string bytes = twtest::readFile(path);
    twtest::MessageBoxRecorder answers;
    CDictionary th;
    // Kept in an optional so that the failing reads can be ended in the middle of the test by
    // reset(), while the dictionary that met them lives on.
    std::optional<twtest::FailingReads> failing(std::in_place, path);
    // The load reports failure, yet the dictionary can still take new words. It has to remember
    // that it does not hold its file's content; otherwise the save would replace the whole
    // thesaurus with the single word added below.
    ASSERT_EQ(th.Load(path), 0);
    th.wordStore.AddEntry("cat", "tabby", 3, 0, 21);   // as Re-Fetch Entry adds to it
    m->m_Dictionary = &th;
    m->m_FileName = "en_thesaurus.dic";
    m->m_MainThesaurusMode = 1;
    m->OnInitDialog();
    m->m_Modified = 1;
    EXPECT_EQ(m->SaveDictionary(), 0);
    failing.reset();
    EXPECT_EQ(twtest::readFile(path), bytes);
    std::string readElsewhere;
    // Another successful read of the same file must not make this dictionary count as loaded: its
    // own entries are still not those of the file.
    ASSERT_TRUE(tw::readWholeFile(path, readElsewhere));

    ASSERT_EQ(m->SaveDictionary(), 1) << answers.lastText().toStdString();
    CDictionary back;
    ASSERT_EQ(back.Load(path), 1);
    // The file's words come first and the word added meanwhile last. "dog", which the dictionary
    // in memory never held, shows that the file's other head words were taken over as well.
    EXPECT_EQ(back.GetEntryText("cat"), "feline, kitty, tabby");
    EXPECT_EQ(back.GetEntryText("dog"), "hound");
    QCoreApplication::sendPostedEvents();
}

TEST_F(EditorTest, SaveAsTakesTheNewNameOnlyWhenTheFileWasWritten)
{
    openOwn();
    dict().wordStore.AddEntry("cat", "dog", 3, 0, 21);
    m->m_StartEntry = "cat";
    m->m_FileName = "pets.dcc";
    m->m_Modified = 1;
    {
        twtest::MessageBoxRecorder answers;
        // The folder does not exist, so the write fails after the name was chosen. Taking over the
        // new name at that point would send the next save to a file that was never made.
        FileDialogAnswers files({docs.path() + "/missing/folder/new.dic"});
        m->OnSaveAs();
        EXPECT_EQ(files.captions, QStringList{"Save Dictionary"});
        EXPECT_TRUE(answers.lastText().startsWith("File could not be saved: "));
        EXPECT_EQ(m->m_FileName, "pets.dcc");
        EXPECT_EQ(m->m_Modified, 1);
    }
    m->m_AddDate = 1;
    m->m_Version = "2.1.5";
    FileDialogAnswers files({docs.path() + "/new.dic"});
    m->OnSaveAs();
    EXPECT_EQ(m->m_FileName, "new.dic");
    EXPECT_EQ(m->m_Modified, 0);
    // The stamped form goes into the file alone here: 2.1.5 becomes 2.01 with the date on disk,
    // while the box still shows what was typed. SaveDictionary, in contrast, puts the stamped
    // version back into the box.
    EXPECT_EQ(m->m_Version, "2.1.5");   // the edit keeps the typed text
    CDictionary written;
    ASSERT_EQ(written.Load(docs.path() + "/new.dic"), 1);
    EXPECT_EQ(written.version, "2.01.24.03.07");
}

TEST_F(EditorTest, CreateNewAndLoadAskBeforeDroppingEditsAndCloseEmptiesTheDictionary)
{
    openOwn();
    dict().wordStore.AddEntry("cat", "dog", 3, 0, 21);
    dict().secondFormat = 1;
    dict().name = "Old";
    m->m_Modified = 1;
    {
        // Cancel has to stop the command before the file dialog, which the empty caption list
        // proves; the prepared path is never used.
        twtest::MessageBoxRecorder answers({tw::ui::IDCANCEL});
        FileDialogAnswers files({docs.path() + "/fresh.dcc"});
        m->OnCreateNew();
        EXPECT_TRUE(answers.lastText().startsWith("The dictionary had been changed."));
        EXPECT_TRUE(files.captions.isEmpty());
        EXPECT_EQ(dict().GetEntryCount(), 1);
    }
    {
        twtest::MessageBoxRecorder answers({tw::ui::IDNO});
        // The path is given without an extension, and .dcc is added. The new file is written at
        // once, so its name is taken before anything has been entered.
        FileDialogAnswers files({docs.path() + "/fresh"});
        m->OnCreateNew();
        EXPECT_EQ(files.captions, QStringList{"Create New Dictionary"});
    }
    EXPECT_EQ(dict().GetEntryCount(), 0);
    EXPECT_EQ(dict().secondFormat, 0);
    EXPECT_EQ(m->m_FileName, "fresh.dcc");
    EXPECT_EQ(m->m_Version, "1.0");
    EXPECT_TRUE(m->m_Description.isEmpty());
    EXPECT_TRUE(QFile::exists(docs.path() + "/fresh.dcc"));

    // Close: Cancel keeps the editor open; No empties the dictionary in fourteen steps.
    dict().wordStore.AddEntry("cat", "dog", 3, 0, 21);
    m->m_Modified = 1;
    struct Recorder : NullProgress {
        // Closing reports each step with a text and a colour. Collecting the colours gives both
        // the number of steps and their order without a window.
        void AddCloudText(const QString&, uint32_t c) override { colours.push_back(c); }
        std::vector<uint32_t> colours;
    } progress;
    progress.m_OnPump = [](NullProgress& p) { p.Cancel(); };   // Stop has no effect here
    int opened = 0;
    // The progress is asked for through a callback, so that it opens only once closing is certain.
    // After Cancel the counter is still 0.
    auto open = [&]() -> FetchProgress* {
        ++opened;
        return &progress;
    };
    {
        twtest::MessageBoxRecorder answers({tw::ui::IDCANCEL});
        EXPECT_FALSE(m->OnCloseButton(open));
        EXPECT_EQ(opened, 0);
    }
    twtest::MessageBoxRecorder answers({tw::ui::IDNO});
    EXPECT_TRUE(m->OnCloseButton(open));
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(progress.colours.size(), 14u);
    EXPECT_EQ(progress.colours.front(), closeStepColour(0));
    EXPECT_EQ(progress.colours.back(), closeStepColour(13));
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_EQ(dict().GetEntryCount(), 0);
}

namespace {
// Gives empty bytes for a path that cannot be opened as a file. The folder and the absent file in
// the table below rely on this: their expected content is empty too.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// A file that cannot be loaded leaves the editor on the dictionary and the name
// it had, so that a Save afterwards never writes that dictionary over the file.
TEST_F(EditorTest, AFailedLoadKeepsTheDictionaryAndNameItHadAndSaveLeavesTheFileAlone)
{
    QDir().mkpath(userFolder());
    const QString a = userFolder() + "/a.dcc";
    CDictionary one, fifty;
    one.wordStore.AddEntry("cat", "dog", 3, 0, 21);
    one.description = "cat";
    ASSERT_EQ(one.Save(a), 1);
    for (int i = 0; i < 50; ++i)
        fifty.wordStore.AddEntry("word" + std::to_string(i), "synonym, other", 6, 0, 21);
    fifty.description = "word1";
    ASSERT_EQ(fifty.Save(docs.file("whole.dcc")), 1);
    const QByteArray whole = fileBytes(docs.file("whole.dcc"));

    const struct {
        const char* name;
        QByteArray bytes;   // empty: made below
    } cases[] = {
        {"cut.dcc", whole.left(whole.size() * 3 / 5)},
        {"text.dcc", QByteArray("Not a dictionary at all, only a few words of text.")},
        {"folder.dcc", {}},
        {"missing.dcc", {}},
    };
    QDir().mkpath(userFolder() + "/folder.dcc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = userFolder() + "/" + c.name;
        if (!c.bytes.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        // A new model for each case, which then loads a.dcc successfully. Only so is there an
        // earlier name and dictionary that the failing load could wrongly replace.
        m = std::make_unique<DictionaryEditorModel>();
        m->m_AddDate = 0;
        openOwn();
        {
            FileDialogAnswers files({a});
            m->OnLoad();
        }
        m->m_Modified = 1;
        twtest::MessageBoxRecorder answers;
        {
            FileDialogAnswers files({path});
            m->OnLoad();
        }
        EXPECT_FALSE(answers.requests().empty()) << "the failure is told";
        EXPECT_EQ(m->m_FileName, "a.dcc");
        EXPECT_EQ(m->m_Modified, 1);
        EXPECT_EQ(textsOf(*m, "cat"), std::vector<std::string>{"dog"});
        // The save after the failed load has to succeed and go to a.dcc. The next line compares
        // the bytes of the unreadable file with what was put there, so a save under the wrong name
        // would show at once.
        ASSERT_EQ(m->SaveDictionary(), 1);
        EXPECT_EQ(fileBytes(path), c.bytes);
        EXPECT_EQ(QFileInfo(userFolder() + "/folder.dcc").isDir(), true);
    }

    // Opened on a file that cannot be loaded: nothing to save under its name.
    const QString lexicon = userFolder() + "/lexicon.pos";
    {
        QFile f(lexicon);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole.left(40));
    }
    DictionaryEditorModel e;
    e.m_AddDate = 0;
    e.m_MainThesaurusMode = 0;
    e.m_OpenFile = e.m_FileName = "lexicon.pos";
    e.m_FileLocked = 1;
    twtest::MessageBoxRecorder answers;
    e.OnInitDialog();
    // Given so that the save cannot be refused merely for lack of a start entry. What keeps the
    // file as it is must be the emptied file name.
    e.m_StartEntry = "cat";
    e.OnSave();
    EXPECT_EQ(fileBytes(lexicon), whole.left(40));
    EXPECT_TRUE(e.m_FileName.isEmpty());
}

// A dictionary file whose reads fail (a failing disk): "Load" keeps the editor
// on the dictionary and name it had, the file is claimed so that no save
// writes over it (also when the writer types its name and says Yes), "Merge"
// and "Remove" take nothing from it, and an editor opened on it has nothing to
// save under its name.
TEST_F(EditorTest, ADictionaryFileWhoseReadsFailIsNeverWrittenOver)
{
    QDir().mkpath(userFolder());
    const QString a = userFolder() + "/a.dcc";
    const QString failing = userFolder() + "/failing.dcc";
    CDictionary one, other;
    one.wordStore.AddEntry("cat", "dog", 3, 0, 21);
    one.description = "cat";
    ASSERT_EQ(one.Save(a), 1);
    other.wordStore.AddEntry("bird", "robin", 4, 0, 21);
    other.description = "bird";
    ASSERT_EQ(other.Save(failing), 1);
    const std::string failingBytes = twtest::readFile(failing);
    openOwn();
    {
        FileDialogAnswers files({a});
        m->OnLoad();
    }
    ASSERT_EQ(m->m_FileName, "a.dcc");
    dict().wordStore.AddEntry("hen", "chicken", 3, 0, 21);
    m->m_Modified = 1;
    {
        const twtest::FailingReads reads(failing);
        // Not saved before the other file is read; Yes to the commands' own questions.
        QStringList told;
        tw::ui::Hooks h = tw::ui::hooks();
        // The answer depends on the text here, which a list of prepared answers cannot express.
        // The question about saving changes is also one with a Yes, so it is tested first and gets
        // No; the remaining yes-or-no questions get Yes.
        h.messageBox = [&](const tw::ui::MessageBoxRequest& r) {
            told << r.text;
            if (r.text.contains("Do you want to save the changes?"))
                return int(tw::ui::IDNO);
            return int((r.type & 0x0F) == tw::ui::MB_YESNO ? tw::ui::IDYES : tw::ui::IDOK);
        };
        const tw::ui::Hooks old = tw::ui::setHooks(h);
        {
            FileDialogAnswers files({failing});
            m->OnLoad();
        }
        // No event loop runs in the test, so anything posted during the load is delivered here,
        // before the texts told to the writer are looked at.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(told.filter("failing.dcc").size() >= 1) << "the failed read is told: " << told.join('|').toStdString();
        EXPECT_EQ(m->m_FileName, "a.dcc");
        EXPECT_EQ(m->m_Modified, 1);
        EXPECT_EQ(textsOf(*m, "hen"), std::vector<std::string>{"chicken"});
        EXPECT_TRUE(textsOf(*m, "bird").empty());

        // Merge and Remove read nothing of it.
        const int entries = dict().GetEntryCount();
        // Supplies the file without a dialog, and the same one for both commands. It is cleared
        // again below, so that the later parts do not get this path.
        m->chooseDictionaryFile = [&](const DictionaryChoice&) { return failing; };
        m->OnMerge();
        EXPECT_TRUE(m->m_Status.contains("nothing was merged")) << m->m_Status.toStdString();
        m->OnRemoveDictionary();
        EXPECT_TRUE(m->m_Status.contains("nothing was removed")) << m->m_Status.toStdString();
        EXPECT_EQ(dict().GetEntryCount(), entries);
        m->chooseDictionaryFile = {};
        // Load, Merge and Remove each have to have tried the file, which makes at least three
        // failed reads. Without this the unchanged entry count could also mean that a command
        // never got that far.
        EXPECT_GE(reads.Failed(), 3);
        tw::ui::setHooks(old);
    }
    {   // The disk answers again, but the file was never read: typed as the
        // name to save under and answered Yes, it is still not written over.
        m->m_FileName = "failing.dcc";
        twtest::MessageBoxRecorder answers({tw::ui::IDYES, tw::ui::IDOK});
        EXPECT_EQ(m->SaveDictionary(), 0);
        EXPECT_TRUE(answers.lastText().startsWith("File could not be saved")) << answers.lastText().toStdString();
        EXPECT_EQ(twtest::readFile(failing), failingBytes);
        EXPECT_EQ(m->m_Modified, 1);
    }
    {   // An editor opened on it (a trait dictionary of a character sheet).
        const twtest::FailingReads reads(failing);
        twtest::MessageBoxRecorder answers(std::vector<int>(4, tw::ui::IDOK));
        DictionaryEditorModel e;
        e.m_MainThesaurusMode = 0;
        e.m_TraitMode = 1;
        e.m_OpenFile = "failing.dcc";
        e.OnInitDialog();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(e.m_Dictionary, nullptr);
        EXPECT_TRUE(e.m_FileName.isEmpty());
        EXPECT_EQ(e.m_Status, "The dictionary could not be loaded: failing.dcc");
        // With no dictionary at all there is nothing that could get lost, so the call reports
        // success. This differs from a loaded dictionary without a file name, where the same
        // method returns 0 with a message.
        EXPECT_EQ(e.SaveDictionary(), 1) << "nothing to save";
    }
    EXPECT_EQ(twtest::readFile(failing), failingBytes);
}

// "Load", "Merge" and "Remove" offer the dictionaries of both folders, the
// user's copy in place of a shipped one of the same name; what is chosen loads,
// and its save goes to the user's folder, which the status names.
TEST_F(EditorTest, LoadOffersTheShippedDictionariesAndTheUsersCopyWins)
{
    auto write = [](const QString& path, const char* start) { writeDictionary(path, start, "shipped"); };
    const QString shipped = program.file("Dictionaries");
    write(shipped + "/en_thesaurus.dic", "light");
    // Differs from the copy in the documents folder only in its capital letter. The two count as
    // the same name, so the list below offers traits.dcc once, from the documents folder. The text
    // file written there is left out because of its extension.
    write(shipped + "/Traits.dcc", "brave");
    write(shipped + "/lexicon.pos", "cat");
    write(userFolder() + "/traits.dcc", "bold");
    write(userFolder() + "/mine.userdc", "sea");
    docs.write(QDir(docs.path()).relativeFilePath(userFolder() + "/websources.txt"), "not a dictionary");

    std::vector<DictionaryChoice> asked;
    QString answer;
    // Records what each command offers and returns the current value of answer. An empty answer
    // stands for a cancelled choice.
    m->chooseDictionaryFile = [&](const DictionaryChoice& c) {
        asked.push_back(c);
        return answer;
    };
    openOwn();
    answer = shipped + "/en_thesaurus.dic";
    m->OnLoad();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Load Dictionary");
    EXPECT_EQ(asked[0].folder, userFolder());
    const std::vector<OfferedDictionary> all = {
        {"en_thesaurus.dic", shipped + "/en_thesaurus.dic", true},
        {"lexicon.pos", shipped + "/lexicon.pos", true},
        {"mine.userdc", userFolder() + "/mine.userdc", false},
        {"traits.dcc", userFolder() + "/traits.dcc", false},
    };
    EXPECT_EQ(asked[0].offered, all);
    EXPECT_EQ(m->m_FileName, "en_thesaurus.dic");
    EXPECT_EQ(m->m_HeadWord, "light");
    m->m_Modified = 1;
    // The dictionary was loaded from the program folder, but the save goes to the documents
    // folder. The offer for Merge then shows the thesaurus from there and no longer as shipped.
    ASSERT_EQ(m->SaveDictionary(), 1);
    EXPECT_EQ(m->m_Status, "Dictionary saved: en_thesaurus.dic in " + userFolder());
    EXPECT_TRUE(QFileInfo::exists(userFolder() + "/en_thesaurus.dic"));

    // Merge offers the dictionaries, a lexicon's merge the lexicons; a cancelled choice changes nothing.
    answer.clear();
    twtest::MessageBoxRecorder yes({tw::ui::IDYES, tw::ui::IDYES, tw::ui::IDYES});
    m->OnMerge();
    m->OnRemoveDictionary();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].caption, "Merge Dictionary");
    // The saved thesaurus is now the user's own copy.
    const OfferedDictionary ownThesaurus = {"en_thesaurus.dic", userFolder() + "/en_thesaurus.dic", false};
    EXPECT_EQ(asked[1].offered, (std::vector<OfferedDictionary>{ownThesaurus, all[2], all[3]}));
    EXPECT_EQ(asked[2].offered, asked[1].offered);
    m->m_LexiconMode = 1;
    m->OnMerge();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[3].caption, "Merge Lexicons");
    // In lexicon mode the offer turns round: only the .pos file is left, which the two lists
    // before did not contain.
    EXPECT_EQ(asked[3].offered, std::vector<OfferedDictionary>{all[1]});
    EXPECT_EQ(m->m_Modified, 0);
}

TEST_F(EditorTest, LoadSwitchesLexiconModeByExtensionAndOpensOnTheStartEntry)
{
    CDictionary lex, dic, none;
    const uint8_t tags[5] = {21, 0, 0, 0, 0};
    lex.wordStore.AddTaggedWord("cat", 3, 1, tags);
    dic.wordStore.AddEntry("cat", "dog", 3, 0, 21);
    dic.description = "cat";
    dic.secondFormat = 1;
    none.wordStore.AddEntry("cat", "dog", 3, 0, 21);
    none.description = "<none>";
    ASSERT_EQ(lex.Save(docs.file("lexicon.pos")), 1);
    ASSERT_EQ(dic.Save(docs.file("second.dic")), 1);
    ASSERT_EQ(none.Save(docs.file("none.dcc")), 1);
    m->m_MainThesaurusMode = 0;
    m->OnInitDialog();
    // Three paths for the three calls of OnLoad, in this order: a lexicon, a dictionary of the
    // second format, and one whose start entry is a placeholder.
    FileDialogAnswers files({docs.file("lexicon.pos"), docs.file("second.dic"), docs.file("none.dcc")});
    m->OnLoad();
    EXPECT_EQ(m->m_LexiconMode, 1);
    EXPECT_FALSE(m->m_ToolsStripShown);
    EXPECT_FALSE(m->isEnabled(kKindCombo));
    EXPECT_FALSE(m->isShown(kSaveAs));
    m->OnLoad();
    EXPECT_EQ(m->m_LexiconMode, 0);
    EXPECT_TRUE(m->m_ToolsStripShown);
    EXPECT_TRUE(m->isShown(kSaveAs));
    // The dictionary was saved with secondFormat set to 1, and the flag comes back with the load.
    // Merging is not offered for that format.
    EXPECT_FALSE(m->isEnabled(kMerge));   // second format
    EXPECT_EQ(m->m_FileName, "second.dic");
    EXPECT_EQ(m->m_HeadWord, "cat");
    m->OnLoad();
    EXPECT_EQ(m->m_StartEntry, "<none>");
    EXPECT_TRUE(m->m_SearchText.isEmpty());
    EXPECT_TRUE(m->m_ListLines.isEmpty());

    // Close, Yes, without a start entry: the message, and the editor stays.
    m->m_StartEntry.clear();
    m->m_Modified = 1;
    twtest::MessageBoxRecorder answers({tw::ui::IDYES});
    EXPECT_FALSE(m->OnCloseButton());
    EXPECT_TRUE(answers.lastText().startsWith("You need to create Start Entry."));
    // The refused save must also stop the closing: the dictionary still has its entry, whereas a
    // completed close empties it.
    EXPECT_EQ(m->m_OwnDictionary.GetEntryCount(), 1);
}

TEST_F(EditorTest, TheFourOpeningsSetTheirModes)
{
    QDir().mkpath(userFolder());
    {   // lexicon
        CDictionary lex;
        const uint8_t tags[5] = {21, 0, 0, 0, 0};
        lex.wordStore.AddTaggedWord("cat", 3, 1, tags);
        lex.description = "cat";
        ASSERT_EQ(lex.Save(userFolder() + "/lexicon.pos"), 1);
        DictionaryEditorModel e;
        // File to open and name to save under are both given, as a caller does that opens the
        // editor on one fixed file. The locked mark goes with it: the commands for loading,
        // creating and saving elsewhere are hidden.
        e.m_OpenFile = e.m_FileName = "lexicon.pos";
        e.m_MainThesaurusMode = 0;
        e.m_FileLocked = 1;
        e.OnInitDialog();
        EXPECT_EQ(e.m_LexiconMode, 1);
        EXPECT_EQ(e.m_Caption, "POS Lexicon");
        EXPECT_FALSE(e.isShown(kLoad));
        EXPECT_FALSE(e.isShown(kCreateNew));
        EXPECT_FALSE(e.isShown(kSaveAs));
        EXPECT_FALSE(e.m_ToolsStripShown);
        EXPECT_FALSE(e.isEnabled(kAddEntry));
        EXPECT_EQ(e.m_ListLines, QStringList{"01.Flags 1, [21, 0, 0, 0, 0] cat"});
    }
    {   // main thesaurus, edited in place
        CDictionary th;
        th.wordStore.AddEntry("cat", "dog", 3, 0, 21);
        th.description = "cat";
        DictionaryEditorModel e;
        // The editor works on the caller's dictionary itself and not on a copy. It is declared
        // before the model, so it is still there when the model goes, and the update below can be
        // seen in th directly.
        e.m_Dictionary = &th;
        e.m_FileName = "en_thesaurus.dic";
        e.m_MainThesaurusMode = 1;
        e.OnInitDialog();
        EXPECT_EQ(e.m_KindTexts.first(), "(Display First)");
        EXPECT_FALSE(e.isShown(kLoad));
        EXPECT_FALSE(e.isShown(kSaveAs));
        EXPECT_FALSE(e.isEnabled(kStartEntryEdit));
        EXPECT_EQ(e.m_EntryTexts, QStringList{"dog"});
        e.m_AddDate = 0;
        e.m_EntryText = "hound";
        e.OnSelectEntry(0);
        // Set after the selection, because selecting an entry fills the box with the stored text.
        // A value typed before it would not be what the update stores.
        e.m_EntryText = "hound";
        e.OnUpdateEntry();
        ASSERT_EQ(e.SaveDictionary(), 1);
        EXPECT_EQ(th.GetEntryText("cat"), "hound");
        EXPECT_TRUE(QFile::exists(userFolder() + "/en_thesaurus.dic"));
    }
    {   // a trait dictionary: its start entry stays locked
        CDictionary traits;
        traits.wordStore.AddEntry("brave", "bold", 5, 0, 16);
        traits.description = "brave";
        // The file is put only into the program folder. Opening by plain name has to find it there
        // when the documents folder has none of that name.
        QDir().mkpath(program.path() + "/Dictionaries");
        ASSERT_EQ(traits.Save(program.path() + "/Dictionaries/traits.dcc"), 1);
        DictionaryEditorModel e;
        e.m_OpenFile = "traits.dcc";
        e.m_MainThesaurusMode = 0;
        e.m_TraitMode = 1;
        e.OnInitDialog();
        EXPECT_EQ(e.m_FileName, "traits.dcc");
        EXPECT_EQ(e.m_EntryTexts, QStringList{"bold"});
        EXPECT_TRUE(e.isShown(kLoad));
        EXPECT_TRUE(e.isShown(kSaveAs));
        twtest::MessageBoxRecorder answers;
        DictionaryEditorModel bad;
        // A name with a path in it is refused before any file is touched, although a dictionary
        // called traits.dcc exists. The pointer stays null, so the editor has nothing it could
        // save.
        bad.m_OpenFile = "../traits.dcc";
        bad.m_MainThesaurusMode = 0;
        bad.OnInitDialog();
        EXPECT_TRUE(answers.lastText().startsWith("The dictionary name is not a single file name"));
        EXPECT_EQ(bad.m_Dictionary, nullptr);
    }
    {   // free: nothing loaded yet
        DictionaryEditorModel e;
        e.m_MainThesaurusMode = 0;
        e.OnInitDialog();
        EXPECT_EQ(e.m_Status, "Load Dictionary");
        EXPECT_EQ(e.m_KindTexts.first(), "Multi Color");
        EXPECT_TRUE(e.isShown(kLoad));
    }
}

// "Save" writes the file the dictionary was read from or last saved to, and a
// different dictionary of the same name in the user's folder stays as it is.
TEST_F(EditorTest, SaveWritesTheDictionarysOwnFileNotTheUsersOneOfThatName)
{
    auto write = [](const QString& path, const char* start) { writeDictionary(path, start, "other words"); };
    const QString users = userFolder() + "/pets.dcc";
    const QString elsewhere = docs.path() + "/elsewhere/pets.dcc";
    const struct {
        const char* how;
        // The functions use the fixture's model at the time of the call. They can therefore be
        // written before the loop puts a new model in place for each case.
        std::function<void()> open;
    } cases[] = {
        {"after Save As into another folder",
         [&] {
             openOwn();
             dict().wordStore.AddEntry("cat", "dog", 3, 0, 21);
             m->m_StartEntry = "cat";
             m->m_FileName = "pets.dcc";
             FileDialogAnswers files({elsewhere});
             m->OnSaveAs();
         }},
        {"after Load from another folder",
         [&] {
             write(elsewhere, "cat");
             openOwn();
             FileDialogAnswers files({elsewhere});
             m->OnLoad();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Removes what the previous case left, so that Save As meets a free name. The other
        // dictionary of the same name is written afresh below, and its bytes are taken as the
        // reference.
        QFile::remove(elsewhere);
        QDir().mkpath(docs.path() + "/elsewhere");
        write(users, "bird");
        const std::string before = twtest::readFile(users);
        m = std::make_unique<DictionaryEditorModel>();
        m->m_AddDate = 0;
        c.open();
        ASSERT_EQ(m->m_FileName, "pets.dcc");
        dict().wordStore.AddEntry("hen", "chicken", 3, 0, 21);
        m->m_Modified = 1;
        twtest::MessageBoxRecorder answers;
        ASSERT_EQ(m->SaveDictionary(), 1);
        // Writing back to its own file is no replacement of something foreign, so no question may
        // come up, even though a file of the same name lies in the documents folder.
        EXPECT_TRUE(answers.requests().empty()) << answers.lastText().toStdString();
        EXPECT_EQ(twtest::readFile(users), before) << "the user's own pets.dcc is another dictionary";
        CDictionary saved;
        ASSERT_EQ(saved.Load(elsewhere), 1);
        EXPECT_EQ(saved.GetEntryText("hen"), "chicken");
        EXPECT_EQ(m->m_Status, "Dictionary saved: pets.dcc in " + QDir::toNativeSeparators(docs.path() + "/elsewhere"));
    }
}

// A dictionary read from the program's folder is saved as the writer's copy
// of that name; a copy the writer has there already is another dictionary,
// replaced only when the writer says so (No is the default), and never by an
// unattended save.
TEST_F(EditorTest, ASavedShippedDictionaryAsksBeforeReplacingTheWritersOwnCopy)
{
    auto write = [](const QString& path, const char* start) { writeDictionary(path, start, "other words"); };
    const QString shipped = program.path() + "/Dictionaries/pets.dcc";
    const QString users = userFolder() + "/pets.dcc";
    write(shipped, "cat");
    write(users, "bird");
    const std::string usersBytes = twtest::readFile(users);
    const std::string shippedBytes = twtest::readFile(shipped);
    openOwn();
    {
        FileDialogAnswers files({shipped});
        m->OnLoad();
    }
    ASSERT_EQ(m->m_FileName, "pets.dcc");
    ASSERT_EQ(m->m_HeadWord, "cat");
    dict().wordStore.AddEntry("hen", "chicken", 3, 0, 21);
    m->m_Modified = 1;
    m->m_Status = "before";
    {
        twtest::MessageBoxRecorder answers;   // the default answer
        EXPECT_EQ(m->SaveDictionary(), 0);
        ASSERT_EQ(answers.requests().size(), 1u);
        const tw::ui::MessageBoxRequest& r = answers.requests().front();
        EXPECT_TRUE(r.text.contains("pets.dcc")) << r.text.toStdString();
        // The low four bits of the type say which buttons are shown; the default button is a
        // separate bit, checked on the next line.
        EXPECT_EQ(r.type & 0x0F, unsigned(tw::ui::MB_YESNO));
        EXPECT_TRUE(r.type & tw::ui::MB_DEFBUTTON2) << "No, which keeps the writer's file, is the default";
    }
    EXPECT_EQ(twtest::readFile(users), usersBytes) << "the writer's own pets.dcc is another dictionary";
    EXPECT_EQ(twtest::readFile(shipped), shippedBytes);
    EXPECT_EQ(m->m_Modified, 1);
    EXPECT_EQ(m->m_Status, "before");
    {   // an unattended save (a crawl's) asks nothing and writes nothing
        QString refusal;
        // With false no question may be asked, so the method returns an empty path and gives the
        // reason through the second argument. A caller has to treat the empty path as a refusal.
        EXPECT_TRUE(m->SaveTarget(false, &refusal).isEmpty());
        EXPECT_TRUE(refusal.contains("another file")) << refusal.toStdString();
    }
    {
        twtest::MessageBoxRecorder answers({tw::ui::IDYES});
        EXPECT_EQ(m->SaveDictionary(), 1);
        EXPECT_EQ(answers.requests().size(), 1u);
    }
    CDictionary saved;
    ASSERT_EQ(saved.Load(users), 1);
    EXPECT_EQ(saved.GetEntryText("hen"), "chicken");
    EXPECT_EQ(twtest::readFile(shipped), shippedBytes);
    {   // written with the writer's word, the copy is the dictionary's own file now
        // The Yes was needed once: after that save the file in the documents folder belongs to
        // this dictionary, and a second save asks nothing.
        twtest::MessageBoxRecorder answers;
        EXPECT_EQ(m->SaveDictionary(), 1);
        EXPECT_TRUE(answers.requests().empty()) << answers.lastText().toStdString();
    }
}

// A name typed into the File Name box is written beside the dictionary's own
// file; another file of that name is replaced only when the writer says so.
TEST_F(EditorTest, ATypedNameOfAnotherFileIsAskedAboutAndNoKeepsThatFile)
{
    QDir().mkpath(userFolder());
    CDictionary a, other;
    a.wordStore.AddEntry("cat", "dog", 3, 0, 21);
    a.description = "cat";
    other.wordStore.AddEntry("bird", "robin", 4, 0, 21);
    other.description = "bird";
    ASSERT_EQ(a.Save(userFolder() + "/a.dcc"), 1);
    ASSERT_EQ(other.Save(userFolder() + "/pets.dcc"), 1);
    const std::string aBytes = twtest::readFile(userFolder() + "/a.dcc");
    const std::string petsBytes = twtest::readFile(userFolder() + "/pets.dcc");
    openOwn();
    {
        FileDialogAnswers files({userFolder() + "/a.dcc"});
        m->OnLoad();
    }
    dict().wordStore.AddEntry("hen", "chicken", 3, 0, 21);
    m->m_Modified = 1;
    // Only the name changes, while the dictionary still belongs to a.dcc. The save therefore aims
    // at pets.dcc in the same folder and meets a file that is not its own.
    m->m_FileName = "pets.dcc";   // typed
    {
        twtest::MessageBoxRecorder answers;   // the default answer
        m->m_Status = "before";
        EXPECT_EQ(m->SaveDictionary(), 0);
        ASSERT_EQ(answers.requests().size(), 1u);
        const tw::ui::MessageBoxRequest& r = answers.requests().front();
        EXPECT_TRUE(r.text.contains("pets.dcc")) << r.text.toStdString();
        EXPECT_EQ(r.type & 0x0F, unsigned(tw::ui::MB_YESNO));
        EXPECT_TRUE(r.type & tw::ui::MB_DEFBUTTON2) << "No, which keeps the file, is the default";
        EXPECT_EQ(twtest::readFile(userFolder() + "/pets.dcc"), petsBytes);
        EXPECT_EQ(twtest::readFile(userFolder() + "/a.dcc"), aBytes);
        EXPECT_EQ(m->m_Modified, 1);
        EXPECT_EQ(m->m_Status, "before");
    }
    {   // Closing asks the same, and No keeps the file and the editor open.
        // Two questions in a row: Yes to saving the changes, then No to replacing the file. The
        // second answer has to call off the closing as well, or the edits would be dropped after
        // the writer asked to save them.
        twtest::MessageBoxRecorder answers({tw::ui::IDYES, tw::ui::IDNO});
        EXPECT_FALSE(m->OnCloseButton());
        EXPECT_EQ(twtest::readFile(userFolder() + "/pets.dcc"), petsBytes);
        EXPECT_EQ(dict().GetEntryText("hen"), "chicken");
    }
    {
        twtest::MessageBoxRecorder answers({tw::ui::IDYES});
        EXPECT_EQ(m->SaveDictionary(), 1);
        CDictionary saved;
        ASSERT_EQ(saved.Load(userFolder() + "/pets.dcc"), 1);
        EXPECT_EQ(saved.GetEntryText("hen"), "chicken");
    }
    {   // pets.dcc is the dictionary's own file now; a new name is written without a question.
        twtest::MessageBoxRecorder answers;
        EXPECT_EQ(m->SaveDictionary(), 1);
        m->m_FileName = "new.dcc";
        EXPECT_EQ(m->SaveDictionary(), 1);
        EXPECT_TRUE(answers.requests().empty());
        EXPECT_TRUE(QFileInfo(userFolder() + "/new.dcc").isFile());
        // The later saves went to pets.dcc and new.dcc. The file first loaded from is not brought
        // up to date along the way.
        EXPECT_EQ(twtest::readFile(userFolder() + "/a.dcc"), aBytes);
    }
}

// The dictionaries keep their words in the 8-bit code page: a word typed that
// it cannot hold is named before anything is stored, on every path that takes
// typed words in (the entry box, a new head word, a copy, self references).
TEST_F(EditorTest, WordsTheCodePageCannotHoldAreNamedAndNothingIsStored)
{
    const struct {
        const char* how;
        // Takes the model as an argument, since each round works on a new one.
        std::function<void(DictionaryEditorModel&)> act;
    } paths[] = {
        {"Update Entry",
         [](DictionaryEditorModel& e) {
             e.m_EntryText = QStringLiteral("tomcat, Москва");
             e.OnUpdateEntry();
         }},
        {"Add Head Word",
         [](DictionaryEditorModel& e) {
             e.m_SearchText = QStringLiteral("Москва");
             e.OnAddHeadWord();
         }},
        {"Add Entry of a new head word",
         [](DictionaryEditorModel& e) {
             e.m_SearchText = QStringLiteral("Москва");
             e.OnSearch();   // no such head word
             e.OnAddEntry();
         }},
        {"Copy to a new head word",
         [](DictionaryEditorModel& e) {
             // The first call opens the box for the new name and the second one copies, so the
             // word is checked only at the second.
             e.OnCopyHeadWord();
             e.m_NewHeadWord = QStringLiteral("Москва");
             e.OnCopyHeadWord();
         }},
        {"Self Reference",
         [](DictionaryEditorModel& e) {
             e.m_EntryText = QStringLiteral("tomcat, Москва");
             e.OnSelfReference();
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.how);
        m = std::make_unique<DictionaryEditorModel>();
        m->m_AddDate = 0;
        openOwn();
        dict().wordStore.AddEntry("cat", "tomcat", 3, 0, 21);
        m->m_SearchText = "cat";
        m->OnSearch();
        m->OnSelectEntry(0);
        const int entries = dict().GetEntryCount();
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        p.act(*m);
        ASSERT_FALSE(boxes.requests().empty());
        // The message has to name the word as typed. Converted to the code page first, it would
        // reach the writer as question marks.
        EXPECT_TRUE(boxes.requests().front().text.contains(QStringLiteral("Москва")))
            << boxes.requests().front().text.toStdString();
        EXPECT_EQ(dict().GetEntryCount(), entries);
        EXPECT_EQ(textsOf(*m, "cat"), std::vector<std::string>{"tomcat"});
        // Six question marks are what the six letters would turn into if the text were converted
        // with replacement characters. An entry under that name would mean that the word was
        // stored after all.
        EXPECT_TRUE(m->EntriesOf("??????").empty());
    }
}

// Words typed into the entry box and not stored with "Update Entry" are asked
// about before a command shows another entry: store them (the default), drop
// them, or keep editing (which leaves everything as it was).
TEST_F(EditorTest, TypedEntryWordsAreAskedAboutBeforeTheBoxShowsAnotherEntry)
{
    const struct {
        const char* how;
        std::function<void(DictionaryEditorModel&)> leave;
        // Tells whether the command did its work after the question, judged by what it would show,
        // such as the other entry's text or the new head word.
        std::function<bool(DictionaryEditorModel&)> wentOn;
    } paths[] = {
        {"another entry", [](DictionaryEditorModel& e) { e.OnSelectEntry(1); },
         [](DictionaryEditorModel& e) { return e.m_SelectedEntry == 1 && e.m_EntryText == "feline"; }},
        {"a new search",
         [](DictionaryEditorModel& e) {
             e.m_SearchText = "dog";
             e.OnSearch();
         },
         [](DictionaryEditorModel& e) { return e.m_HeadWord == "dog"; }},
        {"a click in the graph", [](DictionaryEditorModel& e) { e.OnGraphClick("dog"); },
         [](DictionaryEditorModel& e) { return e.m_HeadWord == "dog"; }},
        {"Find Biggest", [](DictionaryEditorModel& e) { e.OnFindBiggest(); },
         [](DictionaryEditorModel& e) { return e.m_FoundEntryMode == 1; }},
    };
    const struct {
        int answer;
        const char* stored;   // the entry's text afterwards
        bool wentOn;
    } answers[] = {
        {0, "tomcat", false},   // the default answer
        {tw::ui::IDCANCEL, "tomcat", false},
        {tw::ui::IDNO, "tomcat", true},
        {tw::ui::IDYES, "tomcat, mouser", true},
    };
    for (const auto& p : paths) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(p.how) + ", answer " + std::to_string(a.answer));
            m = std::make_unique<DictionaryEditorModel>();
            m->m_AddDate = 0;
            openOwn();
            dict().wordStore.AddEntry("cat", "feline", 3, 0, 21);
            dict().wordStore.AddEntry("cat", "tomcat", 3, 0, 21);
            // Longer than both entries of "cat", so Find Biggest has to leave the entry that is
            // being edited. With a shorter text it could open the same entry again, and the case
            // would prove nothing.
            dict().wordStore.AddEntry("dog", "hound, canine, puppy, doggy, mutt, pooch", 3, 0, 21);
            m->m_SearchText = "cat";
            m->OnSearch();
            m->OnSelectEntry(0);
            ASSERT_EQ(m->m_EntryText, "tomcat");
            EXPECT_FALSE(m->EntryUnsaved());
            m->m_EntryText = "tomcat,\r\nmouser";   // typed
            EXPECT_TRUE(m->EntryUnsaved());
            // A 0 in the table means no prepared answer at all. The recorder's own reply then has
            // the effect of Keep editing, the same as Cancel in the next row.
            twtest::MessageBoxRecorder recorder(a.answer ? std::vector<int>{a.answer} : std::vector<int>{});
            p.leave(*m);
            ASSERT_EQ(recorder.requests().size(), 1u);
            const tw::ui::MessageBoxRequest& r = recorder.requests().front();
            EXPECT_TRUE(r.text.contains("Update Entry")) << r.text.toStdString();
            EXPECT_EQ(r.type & 0x0F, unsigned(tw::ui::MB_YESNOCANCEL));
            // These bits choose the default button, and 0 is the first one. The button texts below
            // replace Yes, No and Cancel in that order, so the first is Store.
            EXPECT_EQ(r.type & 0xF00u, 0u) << "Store, keeping the words, is the default";
            EXPECT_EQ(r.buttonTexts, QStringList({"Store", "Drop them", "Keep editing"}));
            // "tomcat" was added last and stands first. The update rewrites it in place, turning
            // the line break into a comma and a blank, and the second entry keeps both its text
            // and its position.
            EXPECT_EQ(textsOf(*m, "cat"), (std::vector<std::string>{a.stored, "feline"}));
            EXPECT_EQ(p.wentOn(*m), a.wentOn);
            if (!a.wentOn) {
                // After Keep editing the box has the text exactly as typed, line break included,
                // and both entry and head word are still those from before the command.
                EXPECT_EQ(m->m_EntryText, "tomcat,\r\nmouser");
                EXPECT_EQ(m->m_SelectedEntry, 0);
                EXPECT_EQ(m->m_HeadWord, "cat");
            }
        }
    }
}

// The box counts as unsaved only while it differs from what is stored: a line
// break or blank that "Update Entry" would clean away is no change, a kind is.
TEST_F(EditorTest, OnlyWhatUpdateEntryWouldChangeCountsAsUnsaved)
{
    openOwn();
    dict().wordStore.AddEntry("cat", "dog, kitten", 3, 0, 21);
    m->m_SearchText = "cat";
    m->OnSearch();
    EXPECT_FALSE(m->EntryUnsaved()) << "no entry in the box";
    m->OnSelectEntry(0);
    const struct { const char* typed; int kindIndex; bool unsaved; } cases[] = {
        {"dog, kitten", 1, false},
        {"dog,\r\nkitten  ", 1, false},
        {"dog, kitten, puss", 1, true},
        {"dog", 1, true},
        {"", 1, true},
        {"dog, kitten", 2, true},   // Verb
    };
    // The rows below with index 1 mean the kind the entry was stored with. If the order of the
    // kinds changed, they would report a change of kind, so this is checked first.
    ASSERT_EQ(m->m_KindCodes[1], 21);
    for (const auto& c : cases) {
        m->m_EntryText = c.typed;
        m->m_KindIndex = c.kindIndex;
        EXPECT_EQ(m->EntryUnsaved(), c.unsaved) << c.typed << " kind " << c.kindIndex;
    }
}

// The description and version typed into their boxes are stored only by a
// save: Close asks about them as about any change, and a save stores them.
TEST_F(EditorTest, ATypedDescriptionOrVersionIsAskedAboutOnClose)
{
    for (const bool description : {true, false}) {
        SCOPED_TRACE(description ? "description" : "version");
        m = std::make_unique<DictionaryEditorModel>();
        m->m_AddDate = 0;
        openOwn();
        // A name of its own for each round, so that the second does not meet the file of the first
        // and get asked about replacing it.
        const QString file = description ? "pets.dcc" : "birds.dcc";
        m->m_FileName = file;
        m->m_StartEntry = "cat";
        dict().wordStore.AddEntry("cat", "feline", 3, 0, 21);
        // This save sets the state to compare with. The typed text afterwards is then the single
        // difference, and no command has set the changed mark for it.
        ASSERT_EQ(m->SaveDictionary(), 1);
        (description ? m->m_Description : m->m_Version) = "typed";
        {
            twtest::MessageBoxRecorder keep({tw::ui::IDCANCEL});
            EXPECT_FALSE(m->OnCloseButton());
            ASSERT_EQ(keep.requests().size(), 1u);
            EXPECT_TRUE(keep.lastText().startsWith("The dictionary had been changed."));
        }
        {
            twtest::MessageBoxRecorder save({tw::ui::IDYES});
            EXPECT_TRUE(m->OnCloseButton());
        }
        CDictionary saved;
        ASSERT_EQ(saved.Load(userFolder() + "/" + file), 1);
        // The description box ends up in the name field of the file. The version is found as typed
        // because the date is switched off for this model.
        EXPECT_EQ(description ? saved.name : saved.version, "typed");
    }
    // A save refused (no start entry yet) leaves the typed version as it was,
    // undated: nothing was written.
    m = std::make_unique<DictionaryEditorModel>();
    openOwn();
    m->m_FileName = "empty.dcc";
    m->m_StartEntry.clear();
    // With the stamp on, a version changed too early would show: the save is refused for lack of a
    // start entry, and 1.0 has to stay undated.
    m->m_AddDate = 1;
    m->m_Version = "1.0";
    {
        twtest::MessageBoxRecorder refused;
        EXPECT_EQ(m->SaveDictionary(), 0);
        EXPECT_EQ(refused.requests().size(), 1u);
    }
    EXPECT_EQ(m->m_Version, "1.0");
    // Saved and not typed in since: Close asks nothing.
    m = std::make_unique<DictionaryEditorModel>();
    m->m_AddDate = 0;
    openOwn();
    m->m_FileName = "fish.dcc";
    m->m_StartEntry = "cat";
    m->m_Description = "typed";
    ASSERT_EQ(m->SaveDictionary(), 1);
    twtest::MessageBoxRecorder none;
    EXPECT_TRUE(m->OnCloseButton());
    EXPECT_TRUE(none.requests().empty());
}

// "+ Add Entry", typed words, Close: the words are offered for storing before
// the dictionary is saved, so that the saved entry holds them.
TEST_F(EditorTest, CloseStoresTypedWordsOfANewEntryBeforeTheDictionaryIsSaved)
{
    openOwn();
    dict().wordStore.AddEntry("cat", "feline", 3, 0, 21);
    m->m_StartEntry = "cat";
    m->m_FileName = "pets.dcc";
    m->m_SearchText = "cat";
    m->OnSearch();
    m->OnAddEntry();
    // The new entry is selected at once and its box is empty, so what is typed next belongs to it
    // and not to "feline".
    ASSERT_GE(m->m_SelectedEntry, 0);
    ASSERT_TRUE(m->m_EntryText.isEmpty());
    m->m_EntryText = "tomcat, mouser";   // typed
    {   // Keep editing: nothing happens.
        twtest::MessageBoxRecorder answers;
        EXPECT_FALSE(m->OnCloseButton());
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_EQ(m->m_EntryText, "tomcat, mouser");
    }
    // The order matters: the first Yes stores the typed words in the entry, the second saves the
    // dictionary. Asked the other way round, the file would be written without them.
    twtest::MessageBoxRecorder answers({tw::ui::IDYES, tw::ui::IDYES});
    EXPECT_TRUE(m->OnCloseButton());
    ASSERT_EQ(answers.requests().size(), 2u);
    EXPECT_TRUE(answers.requests()[1].text.startsWith("The dictionary had been changed."));
    CDictionary saved;
    ASSERT_EQ(saved.Load(userFolder() + "/pets.dcc"), 1);
    std::vector<std::string> texts;
    // Reads through the store's own cursor, since the helper above works on a model and this
    // dictionary was loaded without one. The texts are sorted because the order of the two entries
    // is not what is being checked.
    WordCursor cursor;
    for (const DictionaryEntry* e = saved.wordStore.FindFirst("cat", cursor); e; e = saved.wordStore.FindNext(cursor))
        texts.push_back(e->GetText());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"feline", "tomcat, mouser"}));
}
