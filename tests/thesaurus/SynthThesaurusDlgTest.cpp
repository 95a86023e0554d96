/*
 * Drives the thesaurus-building dialog through its buttons, keys and handlers, and checks what the
 * user is asked, what reaches the disk and what stays in memory. The fixture gives each test its
 * own folder, settings file, small lexicon and source thesaurus, and synthesise() turns a
 * two-sentence text into an unsaved result. File choosers, message boxes and external viewers are
 * replaced by shared hooks that scoped objects swap in and put back. Which answer a click gets
 * therefore depends on the hook objects alive at that moment, and they must be in place before the
 * click or handler call.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "assistants/AssistantTestUtil.h"
#include "controls/TitleControls.h"
#include "controls/WordGraph.h"
#include "language/Dictionary.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"
#include "thesaurus/SynthThesaurusDlg.h"

namespace {

// Answers file dialogs with the given paths in turn and records the requests.
class FileDialogs {
public:
    // Copies the hooks in force and replaces just two of them, so a messageBox handler set earlier
    // stays in effect. The lambdas capture this, so the object has to outlive any dialog opened
    // through them.
    explicit FileDialogs(QStringList answers) : m_answers(std::move(answers))
    {
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [this](const tw::ui::FileDialogRequest& r) {
            // Recorded before an answer is picked, so a cancelled chooser still counts as a
            // request.
            requests.push_back(r);
            // An empty list means the chooser was cancelled. Running out of answers thus acts as
            // Cancel and does not repeat the last path.
            return m_answers.isEmpty() ? QStringList() : QStringList{m_answers.takeFirst()};
        };
        h.openExternal = [this](const QString& p) {
            // Reports success without starting a viewer; the test then looks at the recorded path.
            opened.push_back(p);
            return true;
        };
        m_old = tw::ui::setHooks(h);
    }
    // Puts back the whole former set, so nested hook objects must end in the reverse order of
    // their creation. Otherwise one could reinstall lambdas whose owner is gone.
    ~FileDialogs() { tw::ui::setHooks(m_old); }
    std::vector<tw::ui::FileDialogRequest> requests;
    QStringList opened;

private:
    QStringList m_answers;
    tw::ui::Hooks m_old;
};

class SynthDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        // Remembered paths go to a file in the test's own folder, so one test cannot influence the
        // next.
        tw::Settings::setFile(dir.file("settings.ini"));
        lexicon.add("cat", {21}).add("feline", {21}).add("kitty", {21});
        // The third argument is the length of the headword: 3 for "cat", 6 for "feline".
        thesaurus.wordStore.AddEntry("cat", "feline, kitty, tabby", 3, 0, 21);
        thesaurus.wordStore.AddEntry("feline", "cat, kitty", 6, 0, 21);
        thesaurus.wordStore.AddEntry("kitty", "cat, puss", 5, 0, 21);
        // One dictionary serves as both the first and the second source. The dialog holds plain
        // pointers to fixture members and does not own them.
        dlg.m_Synth.m_pThesaurus = &thesaurus;
        dlg.m_Synth.m_pSecondThesaurus = &thesaurus;
        dlg.m_Synth.m_pLexicon = &lexicon;
        dlg.m_Graph->stepIntervalMs = 100000;   // no layout steps in the tests
        // Shown so that isVisible() can later tell a refused close from one carried out.
        dlg.show();
    }
    void TearDown() override { tw::Settings::setFile(QString()); }
    // Feeds the text in directly, without a file chooser, and leaves the result unsaved. If an
    // unsaved result is already there, OnStart asks first, so the caller must have a message box
    // answer of Yes ready. The ASSERT leaves only this helper, not the calling test.
    void synthesise()
    {
        dlg.m_Synth.AddBookText("The cat met a feline and a kitty. The cat purred.", "Book.txt", false);
        dlg.UpdateData(false);
        dlg.m_DepthCombo->setCurrentIndex(1);
        dlg.OnStart();
        ASSERT_GT(dlg.m_Synth.m_Dictionary.GetEntryCount(), 0);
    }

    // Members are destroyed in reverse order, so the dialog goes first, while the lexicon and
    // thesaurus it points to still exist. Keep dlg last.
    twtest::TempDir dir;
    asttest::Lexicon lexicon;
    CDictionary thesaurus;
    CSynthThesaurusDlg dlg;
};

TEST_F(SynthDlg, ClosingAnUnsavedResultAsksFirst)
{
    synthesise();
    const struct {
        const char* how;
        std::function<void(CSynthThesaurusDlg&)> close;
    } ways[] = {
        {"Close", [](CSynthThesaurusDlg& d) { d.m_CloseButton->click(); }},
        {"Escape", [](CSynthThesaurusDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](CSynthThesaurusDlg& d) { d.close(); }},
    };
    // The ways run one after another on the same result, which works only because No leaves both
    // the dialog and the dictionary as they were.
    for (const auto& w : ways) {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        w.close(dlg);
        ASSERT_EQ(boxes.requests().size(), 1u) << w.how;
        EXPECT_TRUE(boxes.lastText().startsWith("The thesaurus built here has not been saved")) << w.how;
        EXPECT_TRUE(dlg.isVisible()) << w.how;
        EXPECT_GT(dlg.m_Synth.m_Dictionary.GetEntryCount(), 0) << w.how;
    }
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    dlg.m_CloseButton->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // Yes discards the data as well as hiding the window: the dictionary and the word index are
    // both emptied.
    EXPECT_EQ(dlg.m_Synth.m_Dictionary.GetEntryCount(), 0);
    EXPECT_EQ(dlg.m_Synth.m_WordIndex.GetSize(), 0);
}

// "Start" builds a new thesaurus in place of the one shown: an unsaved one is
// not thrown away without the question Close asks.
TEST_F(SynthDlg, StartingOverAnUnsavedResultAsksFirst)
{
    synthesise();   // the first Start has nothing to lose: no question
    // A marker the sample text cannot produce. It must survive No; after Yes it is gone while the
    // entry count is above 0, which shows a rebuild and not just a clearing.
    dlg.m_Synth.m_Dictionary.wordStore.AddEntry("mark", "written by hand", 4, 0, 21);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        dlg.m_StartButton->click();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("The thesaurus built here has not been saved"));
        EXPECT_EQ(dlg.m_Synth.m_Dictionary.GetEntryText("mark"), "written by hand");
    }
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        dlg.m_StartButton->click();
        EXPECT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(dlg.m_Synth.m_Dictionary.GetEntryText("mark"), "");
        EXPECT_GT(dlg.m_Synth.m_Dictionary.GetEntryCount(), 0);
    }
    FileDialogs files({dir.file("Saved.dic")});
    dlg.m_SaveButton->click();
    ASSERT_TRUE(QFile::exists(dir.file("Saved.dic")));
    // Created after the save, so it records only what this last Start raises.
    twtest::MessageBoxRecorder boxes;
    dlg.m_StartButton->click();
    EXPECT_TRUE(boxes.requests().empty()) << "a saved result goes without a question";
}

TEST_F(SynthDlg, SavedResultClosesWithoutAQuestionAndOpenFollowsTheList)
{
    synthesise();
    // Makes each save write a second file, the list of unknown words that "Open" hands to the
    // external viewer.
    dlg.m_SaveUnknown->setChecked(true);
    const QString path = dir.file("Themes.dcc");
    {
        FileDialogs files({path});
        twtest::MessageBoxRecorder boxes;
        dlg.m_SaveButton->click();
        EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
        ASSERT_EQ(files.requests.size(), 1u);
        // The suggested location comes from the book's name: "Book.txt" in synthesise() gives a
        // path ending in "/Book".
        EXPECT_TRUE(files.requests[0].directory.endsWith("/Book")) << files.requests[0].directory.toStdString();
        // The suffix is added only where the chosen name has none: "Themes.dcc" keeps its own,
        // while "Other" below becomes "Other.dic".
        EXPECT_EQ(files.requests[0].defaultSuffix, "dic");
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(dlg.m_OpenButton->isEnabled());
        dlg.m_OpenButton->click();
        // The list is named after the saved file without its extension: "Themes.dcc" gives
        // "Themes_unknown.csv.txt".
        EXPECT_EQ(files.opened, QStringList{dir.file("Themes_unknown.csv.txt")});
    }
    {
        // A second save under another name: "Open" follows the newest list.
        FileDialogs files({dir.file("Other")});
        dlg.m_SaveButton->click();
        EXPECT_TRUE(QFile::exists(dir.file("Other.dic")));
        dlg.m_OpenButton->click();
        EXPECT_EQ(files.opened, QStringList{dir.file("Other_unknown.csv.txt")});
    }
    twtest::MessageBoxRecorder boxes;
    dlg.m_CloseButton->click();
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(SynthDlg, SaveFailureAndEmptyDictionaryAreReported)
{
    {
        twtest::MessageBoxRecorder boxes;
        dlg.m_SaveButton->click();
        EXPECT_TRUE(boxes.lastText().startsWith("The dictionary is still empty.")) << boxes.lastText().toStdString();
    }
    synthesise();
    FileDialogs files({dir.file("no/such/folder/Book.dic")});
    twtest::MessageBoxRecorder boxes;
    dlg.m_SaveButton->click();
    EXPECT_TRUE(boxes.lastText().startsWith("The thesaurus could not be saved")) << boxes.lastText().toStdString();
    // A failed save must leave the flag set, or the next Close would drop the result without
    // asking.
    EXPECT_TRUE(dlg.m_Synth.m_Unsaved);
}

TEST_F(SynthDlg, CommandsAreOffWhileAPassRunsAndEscapeStopsItBeforeAsking)
{
    dlg.m_Synth.AddBookText("The cat met a feline and a kitty.", "Book.txt", false);
    // Limits the checks to the first pump call and shows at the end that there was one. It is set
    // before Escape is sent, so a nested pump call returns at once.
    bool checked = false;
    // Called from within OnStart while the pass is running, which is the chance to see the buttons
    // in their busy state.
    dlg.m_Synth.host.pump = [this, &checked] {
        if (checked)
            return;
        checked = true;
        EXPECT_FALSE(dlg.m_CloseButton->isEnabled());
        EXPECT_FALSE(dlg.m_SaveButton->isEnabled());
        EXPECT_FALSE(dlg.m_StartButton->isEnabled());
        EXPECT_FALSE(dlg.m_ModeCombo->isEnabled());
        EXPECT_TRUE(dlg.m_StopButton->isEnabled());
        // During a pass Escape only requests a stop. OnStart is still on the call stack, so the
        // dialog has to stay up until it returns.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
    };
    dlg.m_DepthCombo->setCurrentIndex(0);
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
    dlg.OnStart();
    EXPECT_TRUE(checked);
    EXPECT_EQ(dlg.m_StatusEdit->text(), "Aborted!");
    EXPECT_EQ(boxes.requests().size(), 1u) << "asked once the pass had stopped";
    EXPECT_TRUE(dlg.m_CloseButton->isEnabled());
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(SynthDlg, ACloseDuringAPassStopsItAndAsksOnceItHasEnded)
{
    // The close box, Escape or "Close" while Start, a CSV import or Deep Clean runs:
    // the pass is stopped, and "not saved" is asked after it, never inside it.
    QString csv;
    // Rows such as "word0,(VB),say0,tell0", enough of them for the import to reach the event loop
    // before it is done; the queued close must arrive during the pass.
    for (int i = 0; i < 400; ++i)
        csv += QStringLiteral("word%1,(VB),say%1,tell%1\r\n").arg(i);
    const QString table = dir.write("big.csv", csv.toStdString());
    const struct {
        const char* pass;
        std::function<void(CSynthThesaurusDlg&)> run;
    } passes[] = {
        {"Start", [](CSynthThesaurusDlg& d) { d.OnStart(); }},
        {"Import CSV", [&table](CSynthThesaurusDlg& d) {
             // Created while the messageBox hook set further down is active, so it carries that
             // hook along and restores it on return. The import needs both.
             FileDialogs files({table});
             d.OnImportCsv();
         }},
        {"Deep Clean", [](CSynthThesaurusDlg& d) { d.OnDeepCleanUp(); }},
    };
    const struct {
        const char* route;
        std::function<void(CSynthThesaurusDlg&)> close;
    } routes[] = {
        {"close box", [](CSynthThesaurusDlg& d) { d.close(); }},
        {"reject (Escape)", [](CSynthThesaurusDlg& d) { d.reject(); }},
    };
    // Three passes, two routes and two answers make 12 rounds on the same dialog. A Yes round
    // leaves it hidden and empty, hence the show() and the new synthesise() at the start of each.
    for (const auto& p : passes)
        for (const auto& r : routes)
            for (int answer : {tw::ui::IDNO, tw::ui::IDYES}) {
                SCOPED_TRACE(std::string(p.pass) + ", " + r.route + (answer == tw::ui::IDYES ? ", Yes" : ", No"));
                if (!dlg.isVisible())
                    dlg.show();
                {
                    // Needed after a No round, whose unsaved result makes Start ask. The block
                    // ends the recorder before the hooks below are copied, so they do not include
                    // its handler.
                    twtest::MessageBoxRecorder startOver({tw::ui::IDYES});
                    synthesise();
                }
                bool closed = false;
                // Handled at the pass's first round of the event loop.
                QMetaObject::invokeMethod(&dlg, [&] {
                    EXPECT_TRUE(dlg.IsRunning());
                    closed = true;
                    r.close(dlg);
                }, Qt::QueuedConnection);
                // Gets one entry per close question, so the comparison with {false} checks two
                // things: it was asked exactly once, and the pass had ended by then.
                std::vector<bool> runningWhenAsked;
                tw::ui::Hooks hooks = tw::ui::hooks();
                hooks.messageBox = [&](const tw::ui::MessageBoxRequest& q) {
                    // Tells the questions apart by their text. Those raised before a pass, over
                    // the result in memory, get Yes so that the pass runs; the close question gets
                    // the answer under test.
                    if (!q.text.contains("Close the dialog"))
                        return int(tw::ui::IDYES);   // Start over the result: yes
                    runningWhenAsked.push_back(dlg.IsRunning());
                    return answer;
                };
                const tw::ui::Hooks old = tw::ui::setHooks(hooks);
                p.run(dlg);
                tw::ui::setHooks(old);
                EXPECT_TRUE(closed) << dlg.m_StatusEdit->text().toStdString();
                EXPECT_FALSE(dlg.IsRunning());
                EXPECT_EQ(runningWhenAsked, std::vector<bool>{false});
                EXPECT_EQ(dlg.isVisible(), answer == tw::ui::IDNO);
            }
}

// "NO - make new one" empties the unsaved thesaurus only once a file has been
// chosen and read; until then it stays, and still asks on Close.
TEST_F(SynthDlg, MakingANewOneFromCsvKeepsTheUnsavedThesaurusUntilAFileIsRead)
{
    const struct {
        const char* what;
        QStringList chosen;
    } cases[] = {
        {"the file chooser cancelled", {}},
        {"a file that cannot be read", {dir.file("gone.csv")}},
    };
    synthesise();
    const int entries = dlg.m_Synth.m_Dictionary.GetEntryCount();
    for (const auto& c : cases) {
        FileDialogs files(c.chosen);
        // No chooses "make new one"; OK then dismisses the report about the unreadable file and is
        // left over when the chooser is cancelled.
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO, tw::ui::IDOK});
        dlg.OnImportCsv();
        EXPECT_EQ(dlg.m_Synth.m_Dictionary.GetEntryCount(), entries) << c.what;
        EXPECT_TRUE(dlg.m_Synth.m_Unsaved) << c.what;
    }
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
    dlg.m_CloseButton->click();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith("The thesaurus built here has not been saved"));
    EXPECT_TRUE(dlg.isVisible());

    // An unsaved thesaurus that was emptied asks too, whatever its size.
    dlg.m_Synth.ClearDictionary();
    twtest::MessageBoxRecorder again({tw::ui::IDNO});
    dlg.m_CloseButton->click();
    EXPECT_EQ(again.requests().size(), 1u);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(SynthDlg, EnterSearchesAndAGraphClickFollowsTheWord)
{
    synthesise();
    dlg.m_SearchEdit->setText("Feline");
    QTest::keyClick(dlg.m_SearchEdit, Qt::Key_Return);
    ASSERT_FALSE(dlg.m_Graph->m_nodes.empty());
    // Node 0 is the word searched for, in lower case although "Feline" was typed.
    EXPECT_EQ(dlg.m_Graph->m_nodes[0].text, "feline");
    EXPECT_TRUE(dlg.isVisible());   // Enter never closes the dialog
    // Looked up by text, so the test does not depend on the order of the neighbours. "cat" must be
    // among them as a synonym of "feline".
    int cat = -1;
    for (size_t i = 0; i < dlg.m_Graph->m_nodes.size(); ++i)
        if (dlg.m_Graph->m_nodes[i].text == "cat")
            cat = int(i);
    ASSERT_GE(cat, 0);
    emit dlg.m_Graph->notify(cat, 1044);
    // Lets a reaction that was queued by the click run before the search field and the new centre
    // word are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.m_SearchEdit->text(), "cat");
    EXPECT_EQ(dlg.m_Graph->m_nodes[0].text, "cat");
}

TEST_F(SynthDlg, OnlyThePointerModeWarns)
{
    for (int mode = 0; mode < 5; ++mode) {
        twtest::MessageBoxRecorder boxes;
        dlg.m_ModeCombo->setCurrentIndex(mode);
        dlg.OnDictionaryModeChange();
        // Mode 2 must warn exactly once, so setting the index above must not bring up the warning
        // in addition to the direct handler call.
        EXPECT_EQ(boxes.requests().size(), mode == 2 ? 1u : 0u) << mode;
    }
}

TEST_F(SynthDlg, SecondBookAppendsOrReplacesTheIndex)
{
    const QString first = dir.write("one/First.txt", "The cat met a kitty. The cat purred.");
    const QString second = dir.write("two/Second.txt", "A feline and a kitty.");
    for (int answer : {tw::ui::IDYES, tw::ui::IDNO}) {
        dlg.m_Synth.m_WordIndex.RemoveAll();
        FileDialogs files({first, second});
        // Loads into an empty index, before the recorder exists. Only the second load finds words
        // already there and asks: Yes appends, No replaces.
        dlg.OnLoadTxtBook();
        twtest::MessageBoxRecorder boxes({answer});
        dlg.OnLoadTxtBook();
        ASSERT_EQ(boxes.requests().size(), 1u);
        const CWordBucket& index = dlg.m_Synth.m_WordIndex;
        // Words are found by their hash; a negative index means the word is not there.
        const int cat = index.LowerIndexOf(HashWord("cat"));
        if (answer == tw::ui::IDYES) {
            ASSERT_GE(cat, 0);
            // The flags field holds the number of occurrences: "cat" stands twice in the first
            // book and not in the second, so appending leaves 2.
            EXPECT_EQ(index.GetAt(cat)->flags, 2u);   // the first book's count
        } else {
            EXPECT_LT(cat, 0);
        }
        EXPECT_GE(index.LowerIndexOf(HashWord("feline")), 0);
        // The same in both rounds: the fields describe the book loaded last, even when "cat" from
        // the first one is still in the index.
        EXPECT_EQ(dlg.m_FirstEntryEdit->text(), "feline");
        EXPECT_EQ(dlg.m_DescriptionEdit->text(), "Second.txt");
        EXPECT_EQ(dlg.m_Synth.m_BookTitle, "Second");
        EXPECT_EQ(files.requests[1].directory, dir.file("one"));   // the folder of the last book
    }
}

// "NO - Reset" takes effect only once a file with text was chosen: a
// cancelled chooser, or a file with nothing to read, leaves the index and the
// inject list as they were (and the second says why).
TEST_F(SynthDlg, ReplacingAListWaitsForAReadableFile)
{
    const QString book = dir.write("Book.txt", "The cat met a kitty. The cat purred.");
    const QString empty = dir.write("Empty.txt", "");
    for (bool inject : {false, true}) {
        // The index and the inject list follow the same rule, so one set of cases runs on
        // whichever is chosen here.
        CWordBucket& list = inject ? dlg.m_Synth.m_InjectWords : dlg.m_Synth.m_WordIndex;
        list.RemoveAll();
        {
            FileDialogs files({book});
            inject ? dlg.OnInjectList() : dlg.OnLoadTxtBook();
        }
        const int size = list.GetSize();
        ASSERT_GT(size, 0);
        struct Case { const char* name; QStringList chosen; size_t boxes; };
        // The last number counts the message boxes: 1 is the append-or-reset question alone, 2
        // adds the report that nothing could be read.
        for (const Case& c : {Case{"cancelled", {}, 1}, Case{"empty file", {empty}, 2},
                              Case{"missing file", {dir.file("gone.txt")}, 2}}) {
            FileDialogs files(c.chosen);
            twtest::MessageBoxRecorder boxes({tw::ui::IDNO, tw::ui::IDOK});
            inject ? dlg.OnInjectList() : dlg.OnLoadTxtBook();
            EXPECT_EQ(list.GetSize(), size) << c.name << (inject ? " (inject)" : " (index)");
            EXPECT_EQ(boxes.requests().size(), c.boxes) << c.name;
            if (c.boxes == 2)
                EXPECT_TRUE(boxes.lastText().contains("was not changed")) << boxes.lastText().toStdString();
        }
    }
}

TEST_F(SynthDlg, CsvImportAppendsOrStartsANewDictionary)
{
    const QString first = dir.write("csv/a.csv", "say,(VB),speak,tell\r\n");
    const QString second = dir.write("csv/b.csv", "walk,(VB),stroll\r\n");
    {
        FileDialogs files({first});
        dlg.OnImportCsv();
        EXPECT_EQ(dlg.m_StatusEdit->text(), "Lines 1, Entries  1 (out of 1)");
        EXPECT_TRUE(dlg.m_StopButton->isEnabled());
        EXPECT_TRUE(dlg.m_ImportButton->isEnabled());
    }
    // The cases build on each other, starting from the one entry "say": Cancel leaves 1, Yes adds
    // "walk" for 2, and No starts afresh with "walk" alone for 1. Reordering them changes the
    // expected counts.
    const struct {
        int answer;
        int entries;
    } cases[] = {{tw::ui::IDCANCEL, 1}, {tw::ui::IDYES, 2}, {tw::ui::IDNO, 1}};
    for (const auto& c : cases) {
        FileDialogs files({second});
        twtest::MessageBoxRecorder boxes({c.answer});
        dlg.OnImportCsv();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("There is dictionary in memory."));
        // Cancel ends the import before the file chooser is opened.
        EXPECT_EQ(files.requests.size(), c.answer == tw::ui::IDCANCEL ? 0u : 1u);
        EXPECT_EQ(dlg.m_Synth.m_Dictionary.GetEntryCount(), c.entries) << c.answer;
    }
    // The count of 1 equals the one at the start, so only this lookup shows that the remaining
    // entry comes from the second file.
    EXPECT_TRUE(dlg.m_Synth.m_Dictionary.wordStore.Lookup("walk"));
    // The folder is remembered, not the full path of the file.
    EXPECT_EQ(tw::Settings::getString("Document", "PathSCVS"), dir.file("csv"));

    FileDialogs files({dir.file("gone.csv")});
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    dlg.OnImportCsv();
    EXPECT_TRUE(boxes.lastText().startsWith("The file could not be read")) << boxes.lastText().toStdString();
}

TEST_F(SynthDlg, Screenshot)
{
    const QByteArray shots = qgetenv("TW_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "set TW_SHOTS to a folder to take the screenshot";
    // Further entries for the same headword, two of them under other codes, give the graph more
    // words around "cat" to draw.
    thesaurus.wordStore.AddEntry("cat", "puss, mouser, tom, kitten", 3, 0, 21);
    thesaurus.wordStore.AddEntry("cat", "prowl, creep", 3, 0, 37);
    thesaurus.wordStore.AddEntry("cat", "dog", 3, 0, 101);
    dlg.m_Synth.AddBookText("The cat met a feline and a kitty; a tabby tom, a puss and a mouser and a kitten "
                            "prowl and creep. The dog barked at the cat.",
                            "Cats of the Night.txt", false);
    dlg.UpdateData(false);
    dlg.m_DepthCombo->setCurrentIndex(2);
    dlg.OnStart();
    dlg.m_SearchEdit->setText("cat");
    dlg.OnSearch();
    // The fixture's long step interval keeps the layout from moving by itself, so the nodes are
    // spread by hand before the picture is taken.
    for (int i = 0; i < 200; ++i)
        dlg.m_Graph->step();
    // Creates the folder with its missing parents, since saving an image does not.
    QDir().mkpath(QString::fromLocal8Bit(shots));
    EXPECT_TRUE(dlg.grab().save(QString::fromLocal8Bit(shots) + "/synthesis-dialog.png"));
}

} // namespace
