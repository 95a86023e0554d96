/*
 * Drives the thesaurus editor and the dictionary chooser through their widgets and signals, then
 * checks both what the controls show and what the dictionary holds. The fixture tests share a
 * small in-memory dictionary and a dialog already open on it; the other tests build their own,
 * since they need other data, a file on disk or a fresh dialog for each case. The dictionary or
 * the file to open is set on the model before show(), because the dialog opens on what it finds
 * there. Recorders and hooks that answer modal questions have to be in place before the action
 * that raises them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QAction>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "controls/SmallControls.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgressDlg.h"
#include "controls/WordGraph.h"
#include "dictionary_editor/DictionaryChooserDlg.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "language/PosLexicon.h"
#include "platform/UiHooks.h"
#include "support/TestSupport.h"
#include "support/TextEvents.h"

using namespace dicted;

namespace {

// Opens the dialog on "cat" before each test. The tests read results straight from dict, which
// works because the model edits that very object through a pointer.
class DlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        // "cat" lists "dog", which is a head word too, so the graph of the start word has a node
        // to click that leads to an entry of its own.
        dict.wordStore.AddEntry("cat", "dog, feline", 3, 0, 21);
        dict.wordStore.AddEntry("dog", "hound", 3, 0, 21);
        // The editor takes its start word from the description, so this has to name an existing
        // head word for the list to open with an entry in it.
        dict.description = "cat";
        dlg.model().m_Dictionary = &dict;
        dlg.model().m_FileName = "en_thesaurus.dic";
        dlg.model().m_AddDate = 0;
        dlg.show();
    }
    void TearDown() override
    {
        // With the flag still set, reject() would ask about saving, and by now no recorder is
        // there to answer.
        dlg.model().m_Modified = 0;
        dlg.reject();
    }
    // Yields null when the id belongs to a control of another type. The callers dereference the
    // result at once, so a wrong id ends in a crash and not in a failed expectation.
    template <class T> T* ctl(int id) { return qobject_cast<T*>(dlg.control(id)); }
    // QPushButton::click() does nothing on a disabled button, so a command that is wrongly greyed
    // out shows up as a missing effect further down the test.
    void click(int id) { ctl<QPushButton>(id)->click(); }

    // Declared before dlg and therefore destroyed after it, so the pointer in the model stays
    // valid for the dialog's whole life.
    CDictionary dict;
    CThesaurusDlg dlg;
};

} // namespace

TEST_F(DlgTest, OpensOnTheStartEntryWithTheCommandsOfItsMode)
{
    EXPECT_EQ(ctl<QListWidget>(kEntryList)->count(), 1);
    EXPECT_EQ(ctl<QListWidget>(kEntryList)->item(0)->text(), "01. (Noun) dog, feline");
    EXPECT_EQ(ctl<QComboBox>(kKindCombo)->itemText(0), "(Display First)");
    // isHidden() tells whether the button itself is hidden, whereas a visibility check would also
    // depend on its parents.
    EXPECT_TRUE(ctl<QPushButton>(kLoad)->isHidden());
    EXPECT_TRUE(ctl<QPushButton>(kSaveAs)->isHidden());
    EXPECT_FALSE(ctl<QPushButton>(kUpdateEntry)->isEnabled());   // nothing selected yet
    // The dialog keeps its own list of controls without a command, so wiring one up means taking
    // its id off that list too. The id is streamed to name the control that fails.
    for (int id : dlg.m_NotYetWired)
        EXPECT_FALSE(dlg.control(id)->isEnabled()) << id;
}

TEST_F(DlgTest, SearchSelectAndUpdateGoThroughTheControls)
{
    // The search trims the blanks but leaves the capital in the box, and still finds the entry
    // stored under "dog".
    ctl<QLineEdit>(kSearchEdit)->setText("  Dog ");
    click(kSearch);
    EXPECT_EQ(ctl<QLineEdit>(kSearchEdit)->text(), "Dog");
    // Selecting a row is what copies the entry's words into the edit box and enables "Update
    // Entry".
    ctl<QListWidget>(kEntryList)->setCurrentRow(0);
    EXPECT_EQ(ctl<QPlainTextEdit>(kEntryEdit)->toPlainText(), "hound");
    EXPECT_TRUE(ctl<QPushButton>(kUpdateEntry)->isEnabled());
    // Line breaks, extra blanks and a trailing comma must not reach the dictionary:
    // "hound,\ncanine,  " is stored as "hound, canine", without an empty third word.
    ctl<QPlainTextEdit>(kEntryEdit)->setPlainText("hound,\ncanine,  ");
    click(kUpdateEntry);
    EXPECT_EQ(dict.GetEntryText("dog"), "hound, canine");
    EXPECT_EQ(ctl<QListWidget>(kEntryList)->item(0)->text(), "01. (Noun) hound, canine");
    EXPECT_EQ(dlg.model().m_Modified, 1);
}

TEST_F(DlgTest, AGraphClickShowsTheWordAndTheToolsStripRunsByCode)
{
    tw::CFroceDirectedGraph* g = dlg.graph();
    // Starting at -1 lets the one assertion below catch two failures: the word is not in the
    // graph, or it sits at index 0.
    int dog = -1;
    for (size_t i = 0; i < g->m_nodes.size(); ++i)
        if (g->m_nodes[i].text == "dog")
            dog = int(i);
    ASSERT_GE(dog, 1);
    // Emits the graph's own signal in place of a mouse click, so the test does not depend on where
    // the layout puts the node.
    emit g->notify(dog, 0);
    EXPECT_EQ(ctl<QLineEdit>(kSearchEdit)->text(), "dog");
    EXPECT_EQ(dlg.model().m_HeadWord, "dog");
    EXPECT_EQ(g->m_history, (QStringList{"cat", "dog"}));

    // The tool works on the selected entry. With "hound" selected under "dog", answering Yes gives
    // "hound" an entry that points back to "dog".
    ctl<QListWidget>(kEntryList)->setCurrentRow(0);
    twtest::MessageBoxRecorder answers({tw::ui::IDYES});
    // Replaces the query of the real keyboard, so a Ctrl key held down during the run cannot
    // change what the tool does.
    dlg.model().ctrlHeld = [] { return false; };
    // The signal carries only the strip's command id; which tool was pressed is read from this
    // field, so it has to be set first. The handler puts it back to -1.
    dlg.toolsStrip()->m_nLastPressed = kToolSelfReference;
    emit dlg.toolsStrip()->command(kToolsStripCommand);
    EXPECT_EQ(dlg.toolsStrip()->m_nLastPressed, -1);
    EXPECT_EQ(dict.GetEntryText("hound"), "dog");
}

TEST_F(DlgTest, CloseAsksAboutEditsAndStaysOpenOnCancel)
{
    dlg.model().m_Modified = 1;
    {
        // The block ends this recorder before the next one is set up, so each click gets the
        // answer meant for it.
        twtest::MessageBoxRecorder answers({tw::ui::IDCANCEL});
        click(kClose);
        EXPECT_TRUE(dlg.isVisible());
    }
    twtest::MessageBoxRecorder answers({tw::ui::IDNO});
    click(kClose);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dict.GetEntryCount(), 2);   // the main thesaurus stays as edited
}

// Words typed into the entry box and not stored are asked about by Escape, the
// close box and "Close" alike; "Keep editing" keeps the editor open with the
// words, and the default stores them.
TEST_F(DlgTest, EscapeTheCloseBoxAndCloseAskAboutTypedEntryWords)
{
    // One dialog goes through all three ways in turn. That works because Cancel leaves it open
    // with the entry unchanged, so each round starts from the same state.
    const struct {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"Escape",
         [this] {
             // Sent to the entry box and not to the dialog, since the box has the focus while
             // words are typed. The key must get from there to the dialog's handling.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(ctl<QPlainTextEdit>(kEntryEdit), &press);
         }},
        {"the close box", [this] { dlg.close(); }},
        {"Close", [this] { click(kClose); }},
    };
    ctl<QLineEdit>(kSearchEdit)->setText("dog");
    click(kSearch);
    ctl<QListWidget>(kEntryList)->setCurrentRow(0);
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        ctl<QPlainTextEdit>(kEntryEdit)->setFocus();
        ctl<QPlainTextEdit>(kEntryEdit)->setPlainText("hound, canine");
        twtest::MessageBoxRecorder answers({tw::ui::IDCANCEL});   // keep editing
        w.leave();
        // Exactly one question is expected, and the assertion also guards the indexing of the
        // first request below.
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_TRUE(answers.requests()[0].text.contains("Update Entry"));
        EXPECT_EQ(answers.requests()[0].type & 0xF00u, 0u);   // Enter stores them
        EXPECT_EQ(answers.requests()[0].buttonTexts.value(0), "Store");
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(ctl<QPlainTextEdit>(kEntryEdit)->toPlainText(), "hound, canine");
        EXPECT_EQ(dict.GetEntryText("dog"), "hound");
    }
    // Dropped: the editor closes and the entry stays as stored.
    twtest::MessageBoxRecorder answers({tw::ui::IDNO});
    // The last round left "hound, canine" in the box, so this close has to ask once more and finds
    // the answer No waiting.
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dict.GetEntryText("dog"), "hound");
}

// Each transform of the tools strip, and "+ Syn F3", changes the words typed
// into the entry box as one edit of the box: Ctrl+Z in the box brings back
// what was typed, and the focus is back in the box for it.
TEST_F(DlgTest, ATransformOfTheTypedWordsIsOneEditOfTheBoxThatCtrlZTakesBack)
{
    CPosLexicon lexicon(false);
    CDictionary mainThesaurus, userThesaurus;
    mainThesaurus.wordStore.AddEntry("cat", "moggy, puss", 3, 0, 21);
    dlg.model().m_Lexicon = &lexicon;
    dlg.model().m_MainThesaurus = &mainThesaurus;
    dlg.model().m_UserThesaurus = &userThesaurus;
    // Returns a callable, so that the table can hold strip tools and a plain button click alike.
    // The code is captured by value because the parameter is gone by the time the callable runs.
    auto tool = [this](int code) {
        return [this, code] {
            dlg.toolsStrip()->m_nLastPressed = code;
            emit dlg.toolsStrip()->command(kToolsStripCommand);
        };
    };
    const struct {
        const char* name;
        std::function<void()> edit;
        // Turns on the focus check, which is made for the strip tools and left out for the "+ Syn
        // F3" button.
        bool focusInBox;
    } edits[] = {
        {"Make lower case", tool(kToolLowerCase), true},
        {"Edify '-ed'", tool(kToolPastForms), true},
        {"Gerundify '-ing'", tool(kToolIngForms), true},
        {"Base Form", tool(kToolBaseForms), true},
        {"Shuffle Entries", tool(kToolShuffle), true},
        {"Sort Entries", tool(kToolSort), true},
        {"+ Syn F3", [this] { click(kAddSynonyms); }, false},
    };
    auto* box = ctl<QPlainTextEdit>(kEntryEdit);
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        ctl<QListWidget>(kEntryList)->setCurrentRow(0);
        ASSERT_TRUE(box->isEnabled());
        box->setFocus();
        box->selectAll();
        // Typed key by key because setPlainText() would clear the box's undo history. The single
        // Ctrl+Z below must then take back the whole transform and none of the typing.
        QTest::keyClicks(box, "Wolf,  cat");
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, "Dog,  wolf,,");
        const QString typed = box->toPlainText();
        // Pins the text that undo has to restore to the letter: capitals, double blanks, a line
        // break and trailing commas, not a tidied form of them.
        ASSERT_EQ(typed, "Wolf,  cat\nDog,  wolf,,");
        e.edit();
        EXPECT_NE(box->toPlainText(), typed);
        if (e.focusInBox)
            EXPECT_EQ(dlg.focusWidget(), box);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->toPlainText(), typed);
        EXPECT_EQ(dict.GetEntryText("cat"), "dog, feline") << "the dictionary changes with Update Entry only";
        // Dropped, so that the next round starts on the stored entry.
        twtest::MessageBoxRecorder drop({tw::ui::IDNO});
        // Leaving the row with unstored words in the box raises a question, hence the recorder
        // above. It also makes the next round's row 0 a real change of selection, which reloads
        // the stored words.
        ctl<QListWidget>(kEntryList)->setCurrentRow(-1);
    }
}

// Edit > Undo (or Ctrl+Z outside a text box) takes a deleted head word back,
// Edit > Redo (Ctrl+Shift+Z) deletes it again; the menu names the step.
TEST_F(DlgTest, EditUndoAndRedoTakeBackAndBringAgainADeletedHeadWord)
{
    EXPECT_FALSE(dlg.undoAction()->isEnabled());
    ctl<QLineEdit>(kSearchEdit)->setText("dog");
    click(kSearch);
    {
        twtest::MessageBoxRecorder yes({tw::ui::IDYES});
        click(kDeleteHeadWord);
    }
    // A head word that is not in the dictionary reads as an empty text.
    EXPECT_EQ(dict.GetEntryText("dog"), "");
    ASSERT_TRUE(dlg.undoAction()->isEnabled());
    EXPECT_EQ(dlg.undoAction()->text(), "&Undo Delete Head Word");
    dlg.undoAction()->trigger();
    EXPECT_EQ(dict.GetEntryText("dog"), "hound");
    // Undo restores the view along with the data: the word is back in the search box and its one
    // entry back in the list.
    EXPECT_EQ(ctl<QLineEdit>(kSearchEdit)->text(), "dog");
    EXPECT_EQ(ctl<QListWidget>(kEntryList)->count(), 1);
    EXPECT_FALSE(dlg.undoAction()->isEnabled());
    ASSERT_TRUE(dlg.redoAction()->isEnabled());
    EXPECT_EQ(dlg.redoAction()->text(), "&Redo Delete Head Word");
    // The keys: Ctrl+Shift+Z brings the deletion again and Ctrl+Z takes it back,
    // wherever the focus is but in a text box.
    dlg.activateWindow();
    // Shortcuts reach only an active window. Without this wait the keys below could be lost, and
    // the failure would look like a broken undo.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // A text box would take Ctrl+Z for its own undo, so the focus goes to a control that has none.
    ctl<QListWidget>(kEntryList)->setFocus();
    QTest::keyClick(ctl<QListWidget>(kEntryList), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dict.GetEntryText("dog"), "");
    QTest::keyClick(ctl<QListWidget>(kEntryList), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dict.GetEntryText("dog"), "hound");
    // After delete, undo, redo and undo the flag is back at 0, so closing would not ask about
    // saving.
    EXPECT_EQ(dlg.model().m_Modified, 0) << "the dictionary is as it was opened";
}

TEST(ThesaurusDlg, OpensOnAGivenDictionaryAtItsStartEntry)
{
    twtest::ensureApp();
    CDictionary dict;
    dict.wordStore.AddEntry("big", "large, huge", 3, 0, 21);
    dict.description = QStringLiteral("big");
    CThesaurusDlg dlg;
    dlg.model().m_Dictionary = &dict;
    dlg.model().m_FileName = QStringLiteral("en_thesaurus.dic");
    dlg.show();
    // Compares the model's lines with a whole list, so an extra line fails as well as a wrong one.
    EXPECT_EQ(dlg.model().m_ListLines, QStringList{QStringLiteral("01. (Noun) large, huge")});
    dlg.model().m_Modified = 0;
    dlg.reject();
}

// The chooser of "Load": each offered dictionary with where it comes from;
// "Open" takes the selected one, "Other File..." any file the file dialog gives.
TEST(DictionaryChooser, OffersBothFoldersAndBrowsesForOthers)
{
    twtest::ensureApp();
    QTemporaryDir userFolder; // the file dialog starts only in a folder that exists
    DictionaryChoice choice;
    choice.caption = "Load Dictionary";
    choice.folder = userFolder.path();
    // The flag after the path says where a dictionary comes from: true shows as "Shipped with the
    // program", false as "Your Dictionaries folder".
    choice.offered = {{"en_thesaurus.dic", "/opt/tw/Dictionaries/en_thesaurus.dic", true},
                      {"traits.dcc", "/home/writer/Tamblewick/Dictionaries/traits.dcc", false}};
    {
        CDictionaryChooserDlg dlg(choice);
        EXPECT_EQ(dlg.windowTitle(), "Load Dictionary");
        ASSERT_EQ(dlg.list()->topLevelItemCount(), 2);
        EXPECT_EQ(dlg.list()->topLevelItem(0)->text(1), "Shipped with the program");
        EXPECT_EQ(dlg.list()->topLevelItem(1)->text(1), "Your Dictionaries folder");
        // Picks the second row, so a chooser that simply returned its first entry would fail.
        dlg.list()->setCurrentItem(dlg.list()->topLevelItem(1));
        // Found by object name. Renaming the button makes findChild() return null and the test
        // crash.
        dlg.findChild<QPushButton*>("open")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.chosenPath(), choice.offered[1].path);
    }
    QStringList started;
    // Starts from a copy of the current hooks, so that only the file dialog is replaced. The old
    // set is put back at the end, as the lambda refers to a local of this test.
    tw::ui::Hooks h = tw::ui::hooks();
    h.fileDialog = [&](const tw::ui::FileDialogRequest& r) {
        started << r.directory;
        return QStringList{"/elsewhere/old.dcc"};
    };
    const tw::ui::Hooks old = tw::ui::setHooks(h);
    choice.offered.clear();
    {
        CDictionaryChooserDlg dlg(choice);
        EXPECT_FALSE(dlg.findChild<QPushButton*>("open")->isEnabled());
        EXPECT_TRUE(dlg.findChild<QLabel*>("where")->text().startsWith("No dictionaries were found"));
        dlg.findChild<QPushButton*>("otherFile")->click();
        EXPECT_EQ(dlg.chosenPath(), "/elsewhere/old.dcc");
        EXPECT_EQ(started, QStringList{choice.folder});
    }
    tw::ui::setHooks(old);
}

TEST(ThesaurusDlg, ACloseDuringLookupWithIndexStopsTheCrawlFirstAndKeepsTheFile)
{
    // However the close comes (the window manager's close box, or reject():
    // Escape, "Close", a caller ending the dialog) and
    // whatever the answer to "save changes?", the crawl is stopped and waited
    // for first, the question comes after it, and the file keeps its entries.
    twtest::ensureApp();
    twtest::TempDir dir;
    // Both redirections come before the path is built, so that "crawl.dic" and the settings land
    // in the temporary folder and not among the user's own files.
    CUserDiffData::SetDocumentsRootForTesting(dir.path());
    tw::Settings::setFile(dir.file("settings.ini"));
    const QString path = DictionaryEditorModel::UserDictionaryPath("crawl.dic");
    // startAsked says whether the simulated user presses Start before closing; when false, the
    // editor is closed while the progress dialog still waits for Start.
    struct Case { const char* route; int answer; bool startAsked; };
    const Case cases[] = {
        {"close box", tw::ui::IDNO, true},   {"close box", tw::ui::IDYES, true},
        {"reject", tw::ui::IDNO, true},      {"reject", tw::ui::IDYES, true},
        {"close box while asked to start", tw::ui::IDNO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + (c.answer == tw::ui::IDYES ? ", Yes" : ", No"));
        {
            // Written anew for each case, because a Yes in the case before may have saved crawled
            // words into the file. The block drops this dictionary before the dialog loads the
            // file.
            CDictionary file;
            for (int i = 0; i < 60; ++i)
                file.wordStore.AddEntry("word" + std::to_string(i), "synonym", 3, 0, 21);
            file.description = QStringLiteral("word0");
            ASSERT_EQ(file.Save(path), 1);
        }
        CThesaurusDlg dlg;
        DictionaryEditorModel& m = dlg.model();
        m.m_MainThesaurusMode = 0;
        m.m_OpenFile = QStringLiteral("crawl.dic");
        m.m_AddDate = 0;
        m.m_FetchPause = 0;
        m.m_LookupP6 = m.m_LookupP2 = m.m_LookupP3 = m.m_LookupP4 = m.m_LookupP5 = m.m_LookupP7 = 0;
        m.m_LookupP1 = 1;   // pass 2 only
        // Words the crawl looks up (no digits: those it passes over).
        auto fresh = [](int i) { return "fresh" + std::string(1, char('a' + i / 26)) + char('a' + i % 26); };
        // Scripted replies, one for each of the 300 words. The test keeps its own shared pointer,
        // so it can count the requests while the crawl runs and after it.
        auto script = std::make_shared<ScriptedFetchSource>();
        for (int i = 0; i < 300; ++i)
            script->Set(1, fresh(i), {{{0, {"new"}}}, {}});
        dlg.crawler().m_Source = script;
        uint32_t now = 0;
        // Waiting only moves the counter forward, so the crawl's pauses cost no real time.
        dlg.crawler().m_Clock = {[&now] { return now; }, [&now](int ms) { now += uint32_t(ms); }};
        dlg.show();
        // Here the model loads the dictionary itself from m_OpenFile, so m_Dictionary is read only
        // after show(). The 60 entries show that it is the file written above.
        ASSERT_EQ(m.m_Dictionary->GetEntryCount(), 60);
        for (int i = 0; i < 300; ++i)
            m.m_WordIndex.Add(fresh(i), 1);

        // Stands in for the user: presses Start, and closes the editor once
        // the crawl is under way (or while it asks to start).
        bool closed = false;
        // The lookup command emitted below returns only when the crawl is over, so the user's part
        // has to come from a timer, served by the event loop that runs meanwhile.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            CFetchProgressDlg* progress = nullptr;
            // The command creates the progress dialog itself, so each tick searches the top-level
            // windows for it and simply waits for the next tick if none is showing yet.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<CFetchProgressDlg*>(w); p && p->isVisible())
                    progress = p;
            if (!progress)
                return;
            // A visible Start button marks the waiting state; once the crawl runs it is no longer
            // shown.
            const bool asking = progress->m_Start->isVisible();
            if (closed) {
                if (asking)
                    progress->m_CancelButton->click();   // a question that should not have come
                return;
            }
            if (asking && c.startAsked) {
                progress->m_Start->click();
                return;
            }
            // Waits for three requests, so that the close falls in the middle of a crawl that has
            // begun its work, well short of the 300 words.
            if (!asking && script->Requests().size() < 3)
                return;
            // Set before closing, because the close may itself process events, and a tick arriving
            // then must not close the editor a second time.
            closed = true;
            if (std::string(c.route) == "reject") {
                dlg.reject();
            } else {
                // Delivers the event alone, without the hiding that QWidget::close() does after an
                // accepted one. The dialog therefore ends up hidden only if its own handling sees
                // to it.
                QCloseEvent close;
                QCoreApplication::sendEvent(&dlg, &close);
            }
        });
        user.start(5);
        std::vector<bool> crawlRanWhenAsked;
        tw::ui::Hooks hooks = tw::ui::hooks();
        hooks.messageBox = [&](const tw::ui::MessageBoxRequest&) {
            // Notes whether the crawl was still running when the question came. The expected
            // {false} thus checks two things at once: a single question, and one asked after the
            // crawl had ended.
            crawlRanWhenAsked.push_back(dlg.CommandRunning());
            return c.answer;
        };
        const tw::ui::Hooks old = tw::ui::setHooks(hooks);
        const auto& tags = dlg.lookupStrip()->m_tags;
        // This strip reads the field as a position in m_tags, unlike the tools strip, which takes
        // the tool's code directly. Hence the search for the position of tag 4.
        dlg.lookupStrip()->m_nLastPressed = int(std::find(tags.begin(), tags.end(), 4u) - tags.begin());   // "Lookup with Index"
        emit dlg.lookupStrip()->command(kLookupStripCommand);
        // The hook refers to locals of this loop round, so it is taken out as soon as the command
        // has returned.
        tw::ui::setHooks(old);
        user.stop();

        EXPECT_TRUE(closed) << m.m_Status.toStdString() << " requests " << script->Requests().size();
        EXPECT_FALSE(dlg.isVisible()) << "closed once the crawl had ended";
        // Asked once, after the crawl (a crawl never started changed nothing to ask about).
        EXPECT_EQ(crawlRanWhenAsked, c.startAsked ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_LT(script->Requests().size(), 300u) << "the crawl was stopped";
        if (!c.startAsked)
            EXPECT_TRUE(script->Requests().empty()) << "never started";
        // Reads the file back into a separate dictionary, so the check covers what is on disk and
        // not what the dialog holds in memory.
        CDictionary saved;
        ASSERT_EQ(saved.Load(path), 1);
        EXPECT_GE(saved.GetEntryCount(), 60);
        // After No the file must have exactly its 60 entries. After Yes it may also hold words the
        // crawl had added before it stopped, so only the lower bound applies.
        if (c.answer == tw::ui::IDNO)
            EXPECT_EQ(saved.GetEntryCount(), 60);
    }
    tw::Settings::setFile(QString());
    CUserDiffData::SetDocumentsRootForTesting(QString());
}

// The word the editor puts in the head-word box (the start word it opens on,
// a word clicked in the graph) is its own: a click selects it whole, and the
// writer's first text, however it comes, replaces it whole. A search for a
// word the dictionary lacks says why in the status line.
TEST(ThesaurusDlg, TheWritersFirstTextReplacesTheWordTheEditorPutInTheHeadWordBox)
{
    twtest::ensureApp();
    // Each way ends in "brave" but reaches the box by another kind of event, so handling key
    // presses alone would not be enough.
    const struct {
        const char* how;
        std::function<void(QLineEdit*)> bring;
    } ways[] = {
        {"typed", [](QLineEdit* e) { QTest::keyClicks(e, QStringLiteral("brave")); }},
        {"dead key, then keys", [](QLineEdit* e) {
             // The first letter comes as committed text and the rest as keys. Only the "b" may
             // replace the old word; if "r" replaced again, the box would end up with "rave".
             twtest::commitText(e, QStringLiteral("b"));
             QTest::keyClicks(e, QStringLiteral("rave"));
         }},
        {"input method", [](QLineEdit* e) {
             // An unfinished composition of "bra" comes first, and the commit must put "brave" in
             // its place, leaving neither the old word nor a doubled "bra".
             twtest::composeText(e, QStringLiteral("bra"));
             twtest::commitText(e, QStringLiteral("brave"));
         }},
        {"pasted", [](QLineEdit* e) {
             QGuiApplication::clipboard()->setText(QStringLiteral("brave"));
             QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
         }},
        {"dropped", [](QLineEdit* e) { twtest::dropText(e, QStringLiteral("brave")); }},
    };
    const struct {
        const char* what;
        QString word;
        std::function<void(CThesaurusDlg&)> show;
    } shown[] = {
        {"the start word", QStringLiteral("traits"), [](CThesaurusDlg&) {}},
        {"a word clicked in the graph", QStringLiteral("bold"),
         [](CThesaurusDlg& dlg) {
             tw::CFroceDirectedGraph* g = dlg.graph();
             // If no node is called "bold", nothing is emitted and the box keeps the start word,
             // which the assertion on its text then catches.
             for (size_t i = 0; i < g->m_nodes.size(); ++i)
                 if (g->m_nodes[i].text == "bold")
                     emit g->notify(int(i), 0);
         }},
    };
    for (const auto& s : shown) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(s.what) + ", " + way.how);
            // A new dictionary and dialog for each of the 2 x 5 combinations, since the first text
            // replaces the word only once.
            CDictionary dict;
            dict.wordStore.AddEntry("traits", "bold, shy", 6, 0, 21);
            dict.wordStore.AddEntry("bold", "daring", 4, 0, 21);
            dict.description = "traits";
            CThesaurusDlg dlg;
            dlg.model().m_Dictionary = &dict;
            dlg.model().m_FileName = "traits.dic";
            dlg.model().m_AddDate = 0;
            dlg.show();
            s.show(dlg);
            auto* box = qobject_cast<QLineEdit*>(dlg.control(kSearchEdit));
            ASSERT_EQ(box->text(), s.word);
            // A single click in a plain QLineEdit just places the cursor, so the full selection
            // checked next has to come from the editor's own handling.
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() / 2, box->height() / 2));
            EXPECT_EQ(box->selectedText(), s.word);
            way.bring(box);
            EXPECT_EQ(box->text(), QStringLiteral("brave"));
            // Return runs the search. "brave" is not a head word, so the box keeps it and the
            // status line explains the empty result.
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(dlg.model().m_SearchText, QStringLiteral("brave"));
            EXPECT_EQ(box->text(), QStringLiteral("brave"));
            EXPECT_TRUE(dlg.model().m_Status.contains(QStringLiteral("brave doesn't exist yet")))
                << dlg.model().m_Status.toStdString();
            // The writer's own word stays theirs: more keys add to it.
            QTest::keyClicks(box, QStringLiteral("ly"));
            EXPECT_EQ(box->text(), QStringLiteral("bravely"));
            dlg.model().m_Modified = 0;
            dlg.reject();
        }
    }
}
