// The dictionary editor's undo step, command by command: a command that changes
// the dictionary is one step that Undo takes back and Redo brings again; a
// command that changes nothing takes no step (the step before stays) and
// marks nothing modified.
#include <functional>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "DictFixtures.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/DictCrawlers.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/EntryImages.h"
#include "dictionary_editor/WordIndex.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"
#include "platform/Settings.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgress.h"

using namespace dicted;
using dicttest::add;
using dicttest::Entry;
using dicttest::entriesOf;

namespace {

// Runs the editor's commands one at a time on a tiny dictionary and compares its serialised bytes
// before the command, after it, after Undo and after Redo. The fixture supplies the surroundings:
// open builds a new model, indexer and crawler, stepBefore puts one known step on the undo history
// and saves, and state takes the snapshot. File dialogs, questions, web answers and time are all
// scripted, so nothing waits for a user or a network. The table from rows drives the first test;
// the second uses a short list of its own on an emptied dictionary.
struct UndoFixture : ::testing::Test {
    twtest::TempDir dir;
    CDictionary mainThesaurus, userThesaurus;
    CPosLexicon lexicon{false};
    std::unique_ptr<DictionaryEditorModel> m;
    // The indexer and the crawler are built on references to the model, so they are declared after
    // it and destroyed before it.
    std::unique_ptr<WordIndexer> ix;
    std::unique_ptr<DictCrawler> crawler;
    std::shared_ptr<ScriptedFetchSource> script;
    // The crawler's time in milliseconds. It moves only when the crawler sleeps, and open does not
    // set it back.
    uint32_t now = 0;
    QStringList files;   // what the file dialogs answer, in turn
    tw::ui::Hooks oldHooks;

    UndoFixture()
    {
        CUserDiffData::SetDocumentsRootForTesting(dir.path());
        tw::Settings::setFile(dir.file("settings.ini"));
        // Starts from the hooks in force and replaces only the file dialog, so the others keep
        // working as they did.
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [this](const tw::ui::FileDialogRequest&) {
            // Each dialog takes one path off the front of the list; with the list empty it answers
            // with no file.
            return files.isEmpty() ? QStringList() : QStringList{files.takeFirst()};
        };
        oldHooks = tw::ui::setHooks(h);
    }
    ~UndoFixture() override
    {
        // Hooks, settings file and documents root outlive the fixture, so they are put back for
        // the tests that follow.
        tw::ui::setHooks(oldHooks);
        tw::Settings::setFile(QString());
        CUserDiffData::SetDocumentsRootForTesting(QString());
    }

    CDictionary& dict() { return m->m_OwnDictionary; }

    // A new editor on a dictionary of its own, its file "undo.dcc" not written yet.
    void open(bool lexiconMode)
    {
        // The crawler and the indexer go first, because assigning the new model below destroys the
        // old one they refer to.
        crawler.reset();
        ix.reset();
        m = std::make_unique<DictionaryEditorModel>();
        ix = std::make_unique<WordIndexer>(*m);
        crawler = std::make_unique<DictCrawler>(*m, *ix);
        m->m_MainThesaurusMode = 0;
        m->m_AddDate = 0;
        m->ctrlHeld = [] { return false; };
        m->OnInitDialog();
        // Assigned after OnInitDialog, so these values stand whatever that call put into the
        // fields.
        m->m_Dictionary = &m->m_OwnDictionary;
        // The two thesauri and the lexicon belong to the fixture and are not emptied here. What a
        // row adds to them, such as "moggy" for "+ Syn F3", is still there for the rows after it.
        m->m_MainThesaurus = &mainThesaurus;
        m->m_UserThesaurus = &userThesaurus;
        m->m_Lexicon = &lexicon;
        m->m_LexiconMode = lexiconMode ? 1 : 0;
        m->m_FileName = "undo.dcc";
        // The folder is shared by all rows of a test, so files left by the row before are removed;
        // stepBefore alone writes "undo.dcc" every time.
        QFile::remove(DictionaryEditorModel::UserDictionaryPath("undo.dcc"));
        QFile::remove(dir.file("nosearch.wrd"));
        m->m_LookupMainTH = 0;
        m->m_FetchPause = 0;
        m->makeProgress = [] { return std::unique_ptr<FetchProgress>(std::make_unique<NullProgress>()); };
        ix->m_SettingsFolder = dir.path();
        ix->m_PumpInterval = std::chrono::milliseconds(0);
        // A new script for every editor: answers set by one row cannot reach the next, which the
        // "finding nothing" rows depend on.
        script = std::make_shared<ScriptedFetchSource>();
        crawler->m_Source = script;
        // The first function reads the time, the second sleeps by adding to it. A pause of 500 ms
        // moves now by 500 and returns at once.
        crawler->m_Clock = {[this] { return now; }, [this](int ms) { now += uint32_t(ms); }};
        if (lexiconMode) {
            // Only the first two bytes are tags in use, as the count of 2 passed below says; the 4
            // before it is the length of the word.
            const uint8_t walk[5] = {37, 21, 0, 0, 0};
            const uint8_t runs[5] = {22, 49, 0, 0, 0};
            dict().wordStore.AddTaggedWord("walk", 4, 2, walk);
            dict().wordStore.AddTaggedWord("runs", 4, 2, runs);
            dict().description = "walk";
            m->m_StartEntry = "walk";
        } else {
            // "big" points to "huge" and "large" and both point back, so commands that follow
            // synonyms have links in both directions to work on. "cat" has two entries, and its
            // words are no head words themselves.
            add(dict(), "cat", {{"feline, kitty", 21}, {"purr", 37}});
            add(dict(), "big", {{"huge, large", 16}});
            add(dict(), "large", {{"big", 16}});
            add(dict(), "huge", {{"big", 16}});
            dict().description = "cat";
            m->m_StartEntry = "cat";
        }
    }

    // The step before every command of the table, and a save after it.
    void stepBefore()
    {
        // The step must be a real change, or no undo step would be taken. In the lexicon "walk"
        // goes from the tags 37 and 21 to 37 alone; otherwise "big" gains the word "vast".
        if (m->m_LexiconMode) {
            m->ShowEntries("walk", 0);
            m->OnSelectEntry(0);
            m->m_EntryText = QString::fromStdString(GetPosTagDescription(37));
        } else {
            m->ShowEntries("big", 0);
            m->OnSelectEntry(0);
            m->m_EntryText = "huge, large, vast";
        }
        m->OnUpdateEntry();
        ASSERT_EQ(m->UndoName(), "Update Entry");
        // Saving clears the modified mark while the undo step stays, so a mark seen later comes
        // from the command under test. It also makes the file equal to this state, which the
        // checks after Undo rely on.
        ASSERT_EQ(m->SaveDictionary(), 1);
        ASSERT_EQ(m->m_Modified, 0);
    }

    // Everything a command may change: the dictionary's bytes and the start entry shown.
    std::string state()
    {
        // Compared byte for byte, so Undo has to restore the dictionary exactly as it is written
        // out. The entry box is not part of it: a command that only rewrites the text in the box
        // counts as no change.
        tw::ArchiveWriter ar;
        m->m_Dictionary->Write(ar);
        return ar.data() + "|" + m->m_StartEntry.toStdString();
    }

    void search(const char* word)
    {
        m->m_SearchText = word;
        m->OnSearch();
    }
    // The search has to come first, because entry 0 is counted among the entries of the word just
    // shown.
    void selectFirst(const char* word)
    {
        search(word);
        m->OnSelectEntry(0);
    }
    // Replaces the whole index and goes back to its start, so a row does not depend on words
    // indexed earlier.
    void index(std::initializer_list<const char*> words)
    {
        m->m_WordIndex.RemoveAll();
        for (const char* w : words)
            m->m_WordIndex.Add(w, 1);
        m->m_IndexPosition = 0;
    }
    // The file name is fixed, so a second call overwrites the first file; a row can use only one
    // such dictionary at a time.
    QString dictionaryFile(const std::function<void(CDictionary&)>& fill)
    {
        CDictionary d;
        fill(d);
        const QString path = dir.file("other.dcc");
        EXPECT_EQ(d.Save(path), 1);
        return path;
    }
    QString picture()
    {
        QImage q(30, 30, QImage::Format_RGB888);
        q.fill(QColor(10, 120, 200));
        const QString path = dir.file("tower.png");
        EXPECT_TRUE(q.save(path));
        return path;
    }
    // The name ends in .png but the content is plain text, so the file can be refused only for
    // what is in it, not for its name.
    QString notAPicture() { return dir.write("notes.png", "just some words"); }
    // Shows "cat" and presses the key. With found set, modes 1 to 8 all give the same answer, so
    // the row need not know which mode a key asks for. "tabby" and "dog" are new to the
    // dictionary, so taking over either one is a change.
    void key(int functionKey, bool found)
    {
        search("cat");
        if (found)
            for (int mode = 1; mode <= 8; ++mode)
                script->Set(mode, "cat", {{{0, {"tabby"}}, {4, {"dog"}}, {6, {"tabby"}}}, {}});
        crawler->OnFunctionKey(functionKey);
    }
};

using Do = std::function<void(UndoFixture&)>;

// One command and what is expected of it. The test calls fill, then stepBefore, then setup, then
// run, so what fill adds lies below both undo steps, while setup prepares the search, the
// selection or the index.
struct Row {
    // Names the row in the failure messages.
    const char* command;
    // The step it takes ("" for a command that changes nothing here).
    const char* step;
    // Chooses which of the two dictionaries open builds.
    bool lexicon;
    Do fill;                   // more of the dictionary, before the step before
    Do setup;                  // what the writer did before the command
    Do run;                    // the command
    // In force only while run is executing; questions asked in fill or setup do not use them up.
    std::vector<int> answers;  // its questions' answers
    // Turns the expected modified marks round: clear after the command, set after Undo. It comes
    // after answers, so a row that gives it has to write {} for answers it does not need.
    bool savesItself = false;  // a crawl writes the dictionary's file at its end
};

// A callable that does nothing rather than an empty std::function, since the test calls fill and
// setup without checking and an empty one would throw.
const Do nothing = [](UndoFixture&) {};

std::vector<Row> rows()
{
    // The returned function holds the menu code by value, so it stays valid after rows has
    // returned.
    auto tool = [](int code) { return [code](UndoFixture& f) { f.m->OnToolsMenu(code); }; };
    auto lookup = [](int code) { return [code](UndoFixture& f) { f.crawler->OnLookupMenu(code); }; };
    // A second entry for "cat" that repeats "feline" from "feline, kitty". This shared word is
    // what the Deep Clean rows have to remove.
    auto overlap = [](UndoFixture& f) { add(f.dict(), "cat", {{"feline", 16}}); };
    const int yes = tw::ui::IDYES, no = tw::ui::IDNO, ok = tw::ui::IDOK;
    return {
        {"+ Add Head Word", "Add Head Word", false, nothing, [](UndoFixture& f) { f.m->m_SearchText = "mouse"; },
         [](UndoFixture& f) { f.m->OnAddHeadWord(); }},
        {"+ Add Head Word of a word there", "", false, nothing, [](UndoFixture& f) { f.m->m_SearchText = "cat"; },
         [](UndoFixture& f) { f.m->OnAddHeadWord(); }},
        {"+ Add Entry", "Add Entry", false, nothing, [](UndoFixture& f) { f.search("cat"); },
         [](UndoFixture& f) { f.m->OnAddEntry(); }},
        {"+ Add Entry, No to a new head word", "", false, nothing, [](UndoFixture& f) { f.search("newt"); },
         [](UndoFixture& f) { f.m->OnAddEntry(); }, {no}},
        {"Delete Entry", "Delete Entry", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); },
         [](UndoFixture& f) { f.m->OnDeleteEntry(); }, {yes}},
        {"Delete Entry, No", "", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); },
         [](UndoFixture& f) { f.m->OnDeleteEntry(); }, {no}},
        {"Update Entry", "Update Entry", false, nothing,
         [](UndoFixture& f) {
             f.selectFirst("cat");
             f.m->m_EntryText = "feline, kitty, puss";
         },
         [](UndoFixture& f) { f.m->OnUpdateEntry(); }},
        {"Update Entry with the same words", "", false, nothing,
         [](UndoFixture& f) {
             f.selectFirst("cat");
             // A doubled space and a line break at the end, but the same two words, so no step may
             // be taken.
             f.m->m_EntryText = "feline,  kitty\r\n";
         },
         [](UndoFixture& f) { f.m->OnUpdateEntry(); }},
        {"Update Entry after Find Biggest", "Update Entry", false, nothing,
         [](UndoFixture& f) {
             // After the step before, "huge, large, vast" is the longest entry, with three words
             // against two in "feline, kitty". Writing back "huge, large" therefore drops "vast"
             // and is a change.
             f.m->OnFindBiggest();
             f.m->m_EntryText = "huge, large";
         },
         [](UndoFixture& f) { f.m->OnUpdateEntry(); }},
        {"Update Entry after Find Biggest with the same words", "", false, nothing,
         [](UndoFixture& f) { f.m->OnFindBiggest(); }, [](UndoFixture& f) { f.m->OnUpdateEntry(); }},
        {"Self Reference", "Self Reference", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); },
         tool(kToolSelfReference), {yes}},
        {"Self Reference, No", "", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); }, tool(kToolSelfReference),
         {no}},
        {"Delete Head Word", "Delete Head Word", false, nothing, [](UndoFixture& f) { f.search("big"); },
         [](UndoFixture& f) { f.m->OnDeleteHeadWord(); }, {yes}},
        {"Delete Head Word, No", "", false, nothing, [](UndoFixture& f) { f.search("big"); },
         [](UndoFixture& f) { f.m->OnDeleteHeadWord(); }, {no}},
        {"Delete Head Word of a word without entries", "", false, nothing, [](UndoFixture& f) { f.search("newt"); },
         [](UndoFixture& f) { f.m->OnDeleteHeadWord(); }},
        {"Delete Head Word of the start entry", "Delete Head Word", false, nothing,
         [](UndoFixture& f) { f.search("cat"); }, [](UndoFixture& f) { f.m->OnDeleteHeadWord(); }, {yes}},
        {"Delete Head Word after Find Biggest", "Delete Head Word", false, nothing,
         [](UndoFixture& f) { f.m->OnFindBiggest(); }, [](UndoFixture& f) { f.m->OnDeleteHeadWord(); }, {yes}},
        {"Delete Head Word after Find Biggest, No", "", false, nothing, [](UndoFixture& f) { f.m->OnFindBiggest(); },
         [](UndoFixture& f) { f.m->OnDeleteHeadWord(); }, {no}},
        {"Copy", "Copy", false, nothing,
         [](UndoFixture& f) {
             f.search("cat");
             // Copy takes two calls. The first one belongs to the setup, as the new name is filled
             // in only after it; the second is the command under test.
             f.m->OnCopyHeadWord();
             f.m->m_NewHeadWord = "kitten";
         },
         [](UndoFixture& f) { f.m->OnCopyHeadWord(); }},
        {"Copy onto itself", "", false, nothing,
         [](UndoFixture& f) {
             f.search("cat");
             f.m->OnCopyHeadWord();
             f.m->m_NewHeadWord = "cat";
         },
         [](UndoFixture& f) { f.m->OnCopyHeadWord(); }},
        {"Del Children", "Del Children", false, nothing, [](UndoFixture& f) { f.selectFirst("big"); },
         [](UndoFixture& f) { f.m->OnDeleteChildren(); }, {yes}},
        {"Del Children, No", "", false, nothing, [](UndoFixture& f) { f.selectFirst("big"); },
         [](UndoFixture& f) { f.m->OnDeleteChildren(); }, {no}},
        {"Merge", "Merge", false, nothing,
         [](UndoFixture& f) { f.files = {f.dictionaryFile([](CDictionary& d) { add(d, "dog", {{"hound", 21}}); })}; },
         [](UndoFixture& f) { f.m->OnMerge(); }, {yes}},
        {"Merge of entries there", "", false, nothing,
         [](UndoFixture& f) {
             // The same words under the same number as the entry already there, so the merge has
             // nothing to add.
             f.files = {f.dictionaryFile([](CDictionary& d) { add(d, "cat", {{"feline, kitty", 21}}); })};
         },
         [](UndoFixture& f) { f.m->OnMerge(); }, {yes}},
        {"Remove", "Remove", false, nothing,
         [](UndoFixture& f) { f.files = {f.dictionaryFile([](CDictionary& d) { add(d, "cat", {{"feline", 21}}); })}; },
         [](UndoFixture& f) { f.m->OnRemoveDictionary(); }, {yes}},
        {"Remove of words not there", "", false, nothing,
         [](UndoFixture& f) { f.files = {f.dictionaryFile([](CDictionary& d) { add(d, "zzz", {{"qqq", 21}}); })}; },
         [](UndoFixture& f) { f.m->OnRemoveDictionary(); }, {yes}},
        {"Find Dups", "Find Dups", false, [](UndoFixture& f) { add(f.dict(), "cat", {{"purr", 37}}); }, nothing,
         [](UndoFixture& f) { f.m->OnFindDups(); }},
        {"Find Dups without duplicates", "", false, nothing, nothing, [](UndoFixture& f) { f.m->OnFindDups(); }},
        {"Clean Up", "Clean Up", false, [](UndoFixture& f) { add(f.dict(), "big", {{"grand", 16}}); }, nothing,
         [](UndoFixture& f) { f.m->OnCleanUp(); }},
        {"Clean Up with nothing to merge", "", false, nothing, nothing, [](UndoFixture& f) { f.m->OnCleanUp(); }},
        {"+ Add Image", "Add Image", false, nothing,
         [](UndoFixture& f) {
             f.search("cat");
             f.files = {f.picture()};
         },
         [](UndoFixture& f) { f.m->OnAddImage(); }},
        {"+ Add Image of a file that is no picture", "", false, nothing,
         [](UndoFixture& f) {
             f.search("cat");
             f.files = {f.notAPicture()};
         },
         [](UndoFixture& f) { f.m->OnAddImage(); }, {ok}},
        {"a dropped picture", "Add Image", false, nothing, [](UndoFixture& f) { f.search("cat"); },
         [](UndoFixture& f) { f.m->OnDropFiles(f.picture()); }},
        {"a dropped file that is no picture", "", false, nothing, [](UndoFixture& f) { f.search("cat"); },
         [](UndoFixture& f) { f.m->OnDropFiles(f.notAPicture()); }, {ok}},
        {"All Images", "", false,
         [](UndoFixture& f) {
             // Adds the picture to the dictionary directly and not through the editor, so it takes
             // no undo step. The dictionary also has an entry of its own under the word that All
             // Images uses, and the comparison would show if the command touched it.
             AddImageFile(f.dict(), "cat", f.picture());
             add(f.dict(), kAllImagesWord, {{"mine", 21}});
         },
         nothing, [](UndoFixture& f) { f.m->OnAllImages(); }},
        {"Count Vocabulary", "", false, nothing, [](UndoFixture& f) { f.index({"cat"}); },
         [](UndoFixture& f) { f.m->OnCountVocabulary(); }, {no}},
        {"Make lower case", "", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); }, tool(kToolLowerCase)},
        {"Edify '-ed'", "", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); }, tool(kToolPastForms)},
        {"Gerundify '-ing'", "", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); }, tool(kToolIngForms)},
        {"Base Form", "", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); }, tool(kToolBaseForms)},
        {"Shuffle Entries", "", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); }, tool(kToolShuffle)},
        {"Sort Entries", "", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); }, tool(kToolSort)},
        {"+ Syn F3", "", false, [](UndoFixture& f) { add(f.mainThesaurus, "cat", {{"moggy", 21}}); },
         [](UndoFixture& f) { f.selectFirst("cat"); }, [](UndoFixture& f) { f.m->OnAddSynonyms(); }},
        {"Find Biggest", "", false, nothing, nothing, [](UndoFixture& f) { f.m->OnFindBiggest(); }},
        {"Search", "", false, nothing, [](UndoFixture& f) { f.m->m_SearchText = "big"; },
         [](UndoFixture& f) { f.m->OnSearch(); }},
        {"a click in the graph", "", false, nothing, [](UndoFixture& f) { f.search("cat"); },
         [](UndoFixture& f) { f.m->OnGraphClick("feline"); }},
        {"Go to Root", "", false, nothing, nothing, [](UndoFixture& f) { f.m->OnGoToRoot(); }},
        {">", "", false, nothing, nothing, [](UndoFixture& f) { f.m->OnGoToStartEntry(); }},
        {"...", "", false, nothing, nothing, [](UndoFixture& f) { f.m->OnUnlockStartEntry(); }, {yes}},
        {"Grab Index from Entry", "", false, nothing, [](UndoFixture& f) { f.selectFirst("cat"); }, lookup(2), {yes}},
        {"Next Word", "", false, nothing, [](UndoFixture& f) { f.index({"cat", "big"}); }, lookup(1)},
        {"Previous Word", "", false, nothing, [](UndoFixture& f) { f.index({"cat", "big"}); }, lookup(0)},
        {"Lookup Settings", "", false, nothing,
         [](UndoFixture& f) { f.crawler->editSettings = [](FetchSettings&, const auto&) { return false; }; }, lookup(8)},
        {"F4", "Antonyms", false, nothing, nothing, [](UndoFixture& f) { f.key(4, true); }},
        {"F4 finding nothing", "", false, nothing, nothing, [](UndoFixture& f) { f.key(4, false); }},
        {"F5", "Web Pass 4", false, nothing, nothing, [](UndoFixture& f) { f.key(5, true); }},
        {"F5 finding nothing", "", false, nothing, nothing, [](UndoFixture& f) { f.key(5, false); }},
        {"F6", "Web Pass 3", false, nothing, nothing, [](UndoFixture& f) { f.key(6, true); }},
        {"F6 finding nothing", "", false, nothing, nothing, [](UndoFixture& f) { f.key(6, false); }},
        {"F7", "Web Pass 5", false, nothing, nothing, [](UndoFixture& f) { f.key(7, true); }},
        {"F7 finding nothing", "", false, nothing, nothing, [](UndoFixture& f) { f.key(7, false); }},
        {"F8", "Web Pass 2", false, nothing, nothing, [](UndoFixture& f) { f.key(8, true); }},
        {"F8 finding nothing", "", false, nothing, nothing, [](UndoFixture& f) { f.key(8, false); }},
        {"F9", "Web Pass 7", false, nothing, nothing, [](UndoFixture& f) { f.key(9, true); }},
        {"F9 finding nothing", "", false, nothing, nothing, [](UndoFixture& f) { f.key(9, false); }},
        {"Lookup single entry", "Lookup single entry", false, nothing,
         [](UndoFixture& f) {
             // "newt" is not in the dictionary, so the scripted "eft" must bring in something new.
             // The next row leaves the script empty for the same word.
             f.m->m_SearchText = "newt";
             f.script->Set(1, "newt", {{{0, {"eft"}}}, {}});
         },
         lookup(6)},
        {"Lookup single entry finding nothing", "", false, nothing, [](UndoFixture& f) { f.m->m_SearchText = "newt"; },
         lookup(6)},
        {"Lookup with Index", "Lookup with Index", false, nothing,
         [](UndoFixture& f) {
             f.index({"newt"});
             f.script->Set(1, "newt", {{{0, {"eft"}}}, {}});
         },
         lookup(4), {}, true},
        {"Lookup with Index over words there", "", false, nothing, [](UndoFixture& f) { f.index({"cat"}); }, lookup(4),
         {}, true},
        {"Lookup Synonyms of Synonyms", "Lookup Synonyms of Synonyms", false, nothing,
         [](UndoFixture& f) {
             f.index({"cat"});
             // The answer is set for "feline", a synonym of the indexed "cat", and not for "cat"
             // itself, so the step appears only if the crawl goes on to the synonyms.
             f.script->Set(1, "feline", {{{0, {"felid"}}}, {}});
         },
         lookup(5), {}, true},
        {"Lookup Synonyms of Synonyms finding nothing", "", false, nothing, [](UndoFixture& f) { f.index({"zzz"}); },
         lookup(5), {}, true},
        {"Reverse Index Lookup", "Reverse Index Lookup", false, nothing,
         [](UndoFixture& f) {
             f.index({"newt"});
             f.script->Set(1, "newt", {{{0, {"eft"}}}, {}});
         },
         lookup(12), {}, true},
        {"Reverse Index Lookup over words there", "", false, nothing, [](UndoFixture& f) { f.index({"cat"}); },
         lookup(12), {}, true},
        {"Remove all synonyms that are NOT in Index", "Remove all synonyms that are NOT in Index", false, nothing,
         [](UndoFixture& f) { f.index({"feline", "big"}); }, lookup(7)},
        {"Remove all synonyms that are NOT in Index, all in it", "", false, nothing,
         [](UndoFixture& f) { f.index({"feline", "kitty", "purr", "huge", "large", "vast", "big"}); }, lookup(7)},
        {"Deep Clean this entry", "Deep Clean this entry", false, overlap, [](UndoFixture& f) { f.search("cat"); },
         lookup(9), {yes}},
        {"Deep Clean this entry with nothing to clean", "", false, nothing, [](UndoFixture& f) { f.search("cat"); },
         lookup(9), {yes}},
        {"Deep Clean (via Index)", "Deep Clean (via Index)", false, overlap, [](UndoFixture& f) { f.index({"cat"}); },
         lookup(10)},
        {"Deep Clean (via Index) with nothing to clean", "", false, nothing, [](UndoFixture& f) { f.index({"cat"}); },
         lookup(10)},
        {"Deep Clean All", "Deep Clean All", false, overlap, nothing, lookup(11)},
        {"Deep Clean All with nothing to clean", "", false, nothing, nothing, lookup(11)},
        // The part-of-speech lexicon.
        {"Sp", "Sp", true, nothing,
         [](UndoFixture& f) {
             f.selectFirst("walk");
             // The step before left "walk" with one tag, 37, and the mark still has to be added;
             // "runs" in the next row keeps the tags given in open and must come out unchanged.
             f.m->m_EntryText = "walk";
         },
         [](UndoFixture& f) { f.m->OnMarkUncountable(); }},
        {"Sp of a word marked already", "", true, nothing,
         [](UndoFixture& f) {
             f.selectFirst("runs");
             f.m->m_EntryText = "runs";
         },
         [](UndoFixture& f) { f.m->OnMarkUncountable(); }},
        {"Update Entry of the lexicon", "Update Entry", true, nothing,
         [](UndoFixture& f) {
             f.selectFirst("walk");
             // Puts back the tag 21 that the step before took away: the box holds the description
             // of 37, and a second line with that of 21 is added.
             f.m->m_EntryText += QStringLiteral("\r\n") + QString::fromStdString(GetPosTagDescription(21));
         },
         [](UndoFixture& f) { f.m->OnUpdateEntry(); }},
        {"Update Entry of the lexicon with its tags", "", true, nothing, [](UndoFixture& f) { f.selectFirst("walk"); },
         [](UndoFixture& f) { f.m->OnUpdateEntry(); }},
        {"Clean Up of the lexicon", "Clean Up", true,
         [](UndoFixture& f) { f.dict().wordStore.FindEntry("runs")->text.Set("a note"); }, nothing,
         [](UndoFixture& f) { f.m->OnCleanUp(); }, {yes}},
        {"Clean Up of a clean lexicon", "", true, [](UndoFixture& f) { f.dict().wordStore.ClearAllTexts(); }, nothing,
         [](UndoFixture& f) { f.m->OnCleanUp(); }, {yes}},
        {"Lookup with Index of the lexicon", "Lookup with Index", true, nothing,
         [](UndoFixture& f) {
             f.index({"quiet"});
             // The second list, empty in the other scripts, carries a tag here, because the
             // lexicon stores tags for a new word.
             f.script->Set(4, "quiet", {{{0, {"calm"}}}, {16}});
         },
         lookup(4)},
        {"Lookup with Index of the lexicon over words there", "", true, nothing,
         [](UndoFixture& f) { f.index({"walk"}); }, lookup(4)},
    };
}

} // namespace

// Each row starts with one known step, "Update Entry", on the history. A command that changes
// something must lie on top of it, and one that changes nothing must leave it as the latest. The
// names are checked as well as the bytes, since equal bytes alone would not show a superfluous
// step.
TEST_F(UndoFixture, EveryCommandIsOneStepWhenItChangesTheDictionaryAndNoneWhenItDoesNot)
{
    for (const Row& r : rows()) {
        SCOPED_TRACE(r.command);
        open(r.lexicon);
        r.fill(*this);
        // Taken after fill and before the known step: this is the state that undoing everything
        // must lead back to.
        const std::string beforeStepBefore = state();
        stepBefore();
        // A failed ASSERT inside stepBefore leaves only that function, so the test has to stop
        // itself here.
        if (HasFatalFailure())
            return;
        r.setup(*this);
        // Taken after the setup, so a start entry or anything else the setup moved is not blamed
        // on the command.
        const std::string before = state();
        {
            twtest::MessageBoxRecorder answers(r.answers);
            r.run(*this);
        }
        const std::string after = state();
        // Words a command put into the entry box are dropped when Undo asks.
        twtest::MessageBoxRecorder drop(std::vector<int>(4, tw::ui::IDNO));
        // An empty step name means that the command must not have changed anything. The checks
        // below also cover a step taken for nothing, which would hide "Update Entry" under another
        // name.
        if (*r.step == '\0') {
            EXPECT_EQ(after, before) << "the command changed the dictionary";
            EXPECT_EQ(m->m_Modified, 0);
            EXPECT_FALSE(m->CanRedo());
            ASSERT_EQ(m->UndoName(), "Update Entry");
            // The step before is still the latest: Undo takes back that one.
            m->Undo();
            EXPECT_EQ(state(), beforeStepBefore);
            continue;
        }
        // Fatal, because with equal states the Undo and Redo comparisons below would pass without
        // proving anything.
        ASSERT_NE(after, before) << "the command changed nothing";
        EXPECT_EQ(m->UndoName(), r.step);
        // The mark tells whether the dictionary differs from its file. For most rows the file
        // holds the state before, so the mark goes 1, 0, 1 over command, Undo and Redo; a crawl
        // that saved itself gives 0, 1, 0.
        EXPECT_EQ(m->m_Modified, r.savesItself ? 0 : 1);
        m->Undo();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(m->m_Modified, r.savesItself ? 1 : 0) << "modified unless the file holds what it shows";
        EXPECT_EQ(m->RedoName(), r.step);
        EXPECT_EQ(m->UndoName(), "Update Entry") << "the step before stays below it";
        m->Redo();
        EXPECT_EQ(state(), after);
        EXPECT_EQ(m->m_Modified, r.savesItself ? 0 : 1);
        EXPECT_FALSE(m->CanRedo());
        // The first Undo takes back the command that Redo has just repeated, the second the
        // "Update Entry" below it.
        m->Undo();
        m->Undo();
        EXPECT_EQ(state(), beforeStepBefore);
    }
}

// The first entry of an empty dictionary makes its head word the start entry:
// Undo takes the start entry back with the entry, and Redo brings both again.
TEST_F(UndoFixture, TheStartEntryThatAFirstEntryMadeGoesAndComesWithIt)
{
    // Ways of giving an empty dictionary its first entry; all of them act on the word searched
    // for, "tower".
    const struct {
        const char* command;
        Do run;
    } cases[] = {
        {"+ Add Head Word", [](UndoFixture& f) { f.m->OnAddHeadWord(); }},
        {"+ Add Entry", [](UndoFixture& f) { f.m->OnAddEntry(); }},
        {"+ Add Image",
         [](UndoFixture& f) {
             f.files = {f.picture()};
             f.m->OnAddImage();
         }},
        {"a dropped picture", [](UndoFixture& f) { f.m->OnDropFiles(f.picture()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        open(false);
        // open has filled the dictionary and made "cat" the start entry. The words, the
        // description and the start entry are all cleared, so no old start entry is left to stand
        // in the way of the new one.
        dict().wordStore.RemoveAll();
        dict().description.clear();
        m->m_StartEntry.clear();
        search("tower");
        {
            twtest::MessageBoxRecorder yes({tw::ui::IDYES});   // "doesn't exist yet. Add it?"
            c.run(*this);
        }
        EXPECT_EQ(m->m_StartEntry, "tower");
        // Fatal, since without a step the Undo below would have nothing to take back.
        ASSERT_TRUE(m->CanUndo());
        m->Undo();
        // The entry and the start entry have to go in the same single Undo; one of them left over
        // would mean that the step holds only half of the change.
        EXPECT_EQ(dict().GetEntryCount(), 0);
        EXPECT_TRUE(m->m_StartEntry.isEmpty());
        EXPECT_TRUE(m->isEnabled(kStartEntryEdit)) << "an empty start entry can be typed";
        m->Redo();
        // A single Redo must likewise bring back both, the start entry and exactly one entry.
        EXPECT_EQ(m->m_StartEntry, "tower");
        EXPECT_EQ(dict().GetEntryCount(), 1);
    }
}
