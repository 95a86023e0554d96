// The manuscript view's commands: highlight and spelling modes with their
// states, readability settings, the token estimate, the word board, zoom, the
// context menu, phrase typing and the spelling exceptions dialog.
#include <functional>

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QPlainTextEdit>

#include "assistants/AssistantDialogs.h"
#include "assistants/LiveCorpus.h"
#include "assistants/ReadingLevelDlg.h"
#include "editor/CSpellExceptions.h"
#include "editor/EditorTestSupport.h"
#include "language/PosLexicon.h"
#include "platform/Settings.h"
#include "support/KillPoints.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

using namespace edtest;
using V = CQuorvelWriterView;

namespace {

class StyleCommandsTest : public ::testing::Test {
protected:
    StyleCommandsTest()
    {
        host.project = &project;
        editorHost().styleCorpus = [this]() -> const LiveCorpus* { return &corpus; };
        editorHost().generatePhrase = [this](const std::string& prev, const std::string& word, int retry) {
            asked.push_back(prev + "|" + word + "|" + std::to_string(retry));
            if (phrases.empty())
                return std::string();
            std::string p = phrases.front();
            phrases.erase(phrases.begin());
            return p;
        };
        editorHost().addToWordBoard = [this](const QString& t) { board << t; };
        tw::ui::Hooks h = tw::ui::hooks();
        m_oldHooks = h;
        h.messageBox = [this](const tw::ui::MessageBoxRequest& r) {
            messages << r.text;
            return int(tw::ui::IDOK);
        };
        tw::ui::setHooks(h);
    }
    ~StyleCommandsTest() override
    {
        tw::ui::setHooks(m_oldHooks);
        assistants::setModalHook({});
    }
    std::unique_ptr<V> open(const std::string& text)
    {
        auto view = std::make_unique<V>(2);
        EXPECT_TRUE(view->OpenDocument(dir.write(QStringLiteral("Texts/Scene.txt"), text)));
        return view;
    }

    twtest::TempDir dir;
    RecordingHost host;
    ProjectModel project;
    LiveCorpus corpus;
    std::vector<std::string> phrases;
    std::vector<std::string> asked;
    QStringList board;
    QStringList messages;

private:
    tw::ui::Hooks m_oldHooks;
};

} // namespace

TEST_F(StyleCommandsTest, HighlightModesToggleOneAtATime)
{
    auto view = open("There was a dog.");
    EXPECT_TRUE(view->OnCommand(V::ID_HIGHLIGHT_POS));
    EXPECT_EQ(view->m_HighlightMode, 3);
    EXPECT_TRUE(view->GetCommandState(V::ID_HIGHLIGHT_POS).checked);
    view->OnCommand(V::ID_HIGHLIGHT_POS);
    EXPECT_EQ(view->m_HighlightMode, 0);
    EXPECT_FALSE(view->GetCommandState(V::ID_HIGHLIGHT_POS).checked);
    view->OnCommand(V::ID_HIGHLIGHT_POS);
    view->OnCommand(V::ID_HIGHLIGHT_WEAK);
    EXPECT_EQ(view->m_HighlightMode, 9);
    for (int id : {V::ID_HIGHLIGHT_KEYWORDS, V::ID_HIGHLIGHT_ASSISTANT, V::ID_HIGHLIGHT_POS, V::ID_HIGHLIGHT_ARTICLES,
                   V::ID_HIGHLIGHT_ADVERBS, V::ID_HIGHLIGHT_PASSIVE, V::ID_HIGHLIGHT_READABILITY,
                   V::ID_HIGHLIGHT_STICKY})
        EXPECT_FALSE(view->GetCommandState(id).checked) << id;
    // The document keeps the mode for its side file and is modified; the marks are there.
    EXPECT_EQ(view->GetDocument()->m_HighlightMode, 9);
    EXPECT_TRUE(view->IsModified());
    ASSERT_TRUE(highlighted(*view));
    EXPECT_EQ(view->Sci(S::SCI_INDICATORVALUEAT, 2, 0), 2);
}

TEST_F(StyleCommandsTest, SpellingCommandsAreGreyedInTheSentenceModes)
{
    auto view = open("Some text.");
    view->OnCommand(V::ID_SPELLING_PAINT);
    EXPECT_EQ(view->m_SpellingMode, 2);
    EXPECT_TRUE(view->GetCommandState(V::ID_SPELLING_PAINT).checked);
    for (int mode : {V::ID_HIGHLIGHT_READABILITY, V::ID_HIGHLIGHT_STICKY}) {
        view->OnCommand(mode);
        for (int id : {V::ID_SPELLING_UNDERLINE, V::ID_SPELLING_PAINT})
            EXPECT_FALSE(view->GetCommandState(id).enabled) << mode << " " << id;
        view->OnCommand(V::ID_SPELLING_UNDERLINE);   // refused while greyed
        EXPECT_EQ(view->m_SpellingMode, 2);
        EXPECT_EQ(view->GetDocument()->m_SpellingMode, 2);
    }
    view->OnCommand(V::ID_HIGHLIGHT_STICKY);
    EXPECT_TRUE(view->GetCommandState(V::ID_SPELLING_UNDERLINE).enabled);
    view->OnCommand(V::ID_SPELLING_UNDERLINE);
    EXPECT_EQ(view->m_SpellingMode, 1);
    view->OnCommand(V::ID_SPELLING_UNDERLINE);
    EXPECT_EQ(view->m_SpellingMode, 0);
}

TEST_F(StyleCommandsTest, ReadabilitySettingsShowTheGradeAndStoreTheThresholds)
{
    auto view = open("Abc def ghi. Next sentence here.");
    view->GoToPosition(5);
    int shownLevel = 99;
    QString shownText;
    assistants::setModalHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<CReadingLevelDlg&>(d);
        shownLevel = dlg.m_SentenceLevel;
        shownText = dlg.m_SentenceText;
        EXPECT_EQ(dlg.m_HardThreshold, 14);
        dlg.hardEdit()->setText("11");
        dlg.veryHardEdit()->setText("17");
        dlg.accept();   // OK
        return dlg.result();
    });
    view->OnCommand(V::ID_READABILITY_SETTINGS);
    EXPECT_EQ(shownLevel, -3);
    EXPECT_EQ(shownText, "Abc def ghi.");
    EXPECT_EQ(view->Sci(S::SCI_GETSELECTIONSTART), 5);   // only read: the caret stays
    EXPECT_EQ(view->Sci(S::SCI_GETSELECTIONEND), 5);
    EXPECT_EQ(view->m_ReadHard, 11);
    EXPECT_EQ(tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("ReadHard"), 0), 11);
    EXPECT_EQ(tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("ReadVHard"), 0), 17);
    // A view opened afterwards starts with them.
    EXPECT_EQ(open("x")->m_ReadVHard, 17);
}

// The two reading-level thresholds set in one dialog are stored together: a
// program killed at any moment of the store leaves both old or both new.
TEST_F(StyleCommandsTest, ReadabilityThresholdsAreStoredTogether)
{
    const auto stored = [] {
        return std::pair{tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("ReadHard"), 0),
                         tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("ReadVHard"), 0)};
    };
    const std::pair oldValues{12, 18};
    const std::pair newValues{9, 25};
    // The other tests start from the thresholds' defaults.
    struct Forget {
        ~Forget()
        {
            tw::Settings::remove(QStringLiteral("Settings"), QStringLiteral("ReadHard"));
            tw::Settings::remove(QStringLiteral("Settings"), QStringLiteral("ReadVHard"));
        }
    } forget;
    assistants::setModalHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<CReadingLevelDlg&>(d);
        dlg.hardEdit()->setText(QString::number(newValues.first));
        dlg.veryHardEdit()->setText(QString::number(newValues.second));
        dlg.accept();   // OK
        return dlg.result();
    });
    bool finished = false;
    for (int n = 1; !finished; ++n) {
        SCOPED_TRACE("killed before name change " + std::to_string(n));
        ASSERT_LT(n, 40) << "the store never finished";
        ASSERT_TRUE(tw::Settings::setInt(QStringLiteral("Settings"), QStringLiteral("ReadHard"), oldValues.first));
        ASSERT_TRUE(tw::Settings::setInt(QStringLiteral("Settings"), QStringLiteral("ReadVHard"), oldValues.second));
        auto view = open("Abc def ghi.");
        const std::string child = twtest::inChild(
            [&] {
                twtest::killBeforeNameChange(n);
                view->OnCommand(V::ID_READABILITY_SETTINGS);
                return std::string("stored");
            },
            {});
        finished = child == "stored";
        ASSERT_TRUE(finished || child.starts_with("the child ended by signal 9")) << child;
        const std::pair now = stored();
        EXPECT_TRUE(now == oldValues || now == newValues) << now.first << ", " << now.second;
        if (finished) {
            EXPECT_EQ(now, newValues);
        }
    }
}

// The commands that only read the word or the sentence at the caret leave the
// writer's caret and selection as they were: after the command (its dialog
// closed with Escape or OK) the next key goes in where the writer was typing
// and replaces nothing.
TEST_F(StyleCommandsTest, CommandsThatOnlyReadLeaveTheSelectionAsItWas)
{
    QStringList shown;
    editorHost().addSpellingException = [&](const QString& w) {
        shown << w;
        return false;
    };
    editorHost().showDeepDiveSynonyms = [&](const QString& w) { shown << w; };
    editorHost().showSpellingCloud = [&](const std::string& w) { shown << QString::fromStdString(w); };
    int answer = QDialog::Rejected;
    assistants::setModalHook([&](QDialog&) { return answer; });
    const struct {
        const char* what;
        int id;
        int answer;   // of the readability dialog
    } commands[] = {
        {"Readability Settings, Escape", V::ID_READABILITY_SETTINGS, QDialog::Rejected},
        {"Readability Settings, OK", V::ID_READABILITY_SETTINGS, QDialog::Accepted},
        {"Add to Exceptions", V::ID_ADD_EXCEPTION, 0},
        {"Add to Word Board", V::ID_ADD_TO_WORD_BOARD, 0},
        {"Assistant's Suggestions", V::ID_ASSISTANT_SUGGESTIONS, 0},
        {"Spelling Cloud", V::ID_SPELLING_CLOUD, 0},
    };
    const struct {
        const char* what;
        int from, to;   // the writer's selection in "Abc def ghi. Next sentence here."
        const char* typed;
    } selections[] = {
        {"the caret inside a word", 5, 5, "Abc dqef ghi. Next sentence here."},
        {"a word selected backwards", 17, 13, "Abc def ghi. q sentence here."},
    };
    for (const auto& c : commands) {
        for (const auto& sel : selections) {
            SCOPED_TRACE(std::string(c.what) + ", " + sel.what);
            auto view = open("Abc def ghi. Next sentence here.");
            view->Sci(S::SCI_SETSEL, sel.from, sel.to);
            answer = c.answer;
            shown.clear();
            board.clear();
            EXPECT_TRUE(view->OnCommand(c.id));
            EXPECT_EQ(view->Sci(S::SCI_GETANCHOR), sel.from);
            EXPECT_EQ(view->Sci(S::SCI_GETCURRENTPOS), sel.to);
            QTest::keyClick(view->GetCtrl(), Qt::Key_Q);
            EXPECT_EQ(text(*view), sel.typed);
        }
    }
    // They did read it.
    EXPECT_FALSE(shown.isEmpty() && board.isEmpty());
    editorHost().addSpellingException = nullptr;
    editorHost().showDeepDiveSynonyms = nullptr;
    editorHost().showSpellingCloud = nullptr;
}

// A threshold typed in "Reading Level Threshold" and then Escape, Cancel or
// the close box: the writer is asked over the dialog (keeping is the default)
// and the threshold is stored, dropped, or stays in the dialog to be OK'd.
TEST_F(StyleCommandsTest, AThresholdTypedIsAskedAboutBeforeEscapeCancelOrTheCloseBoxDropIt)
{
    const struct {
        const char* name;
        std::function<void(CReadingLevelDlg&)> close;
    } paths[] = {
        {"Escape", [](CReadingLevelDlg& d) { QTest::keyClick(d.hardEdit(), Qt::Key_Escape); }},
        {"Cancel",
         [](CReadingLevelDlg& d) { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); }},
        {"the close box", [](CReadingLevelDlg& d) { d.close(); }},
    };
    const struct {
        const char* name;
        int answer;
        int stored;   // ReadHard afterwards; "Keep editing" is followed by OK
    } answers[] = {
        {"Save", tw::ui::IDYES, 12},
        {"Discard them", tw::ui::IDNO, 14},
        {"Keep editing", tw::ui::IDCANCEL, 12},
    };
    for (const auto& p : paths)
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(p.name) + ", " + a.name);
            ASSERT_TRUE(tw::Settings::setInt(QStringLiteral("Settings"), QStringLiteral("ReadHard"), 14));
            auto view = open("Abc def ghi.");
            twtest::MessageBoxRecorder boxes({a.answer});
            assistants::setModalHook([&](QDialog& d) {
                auto& dlg = dynamic_cast<CReadingLevelDlg&>(d);
                dlg.show();
                EXPECT_EQ(dlg.hardEdit()->text(), "14");
                dlg.hardEdit()->setText("12");
                p.close(dlg);
                EXPECT_EQ(boxes.requests().size(), 1u);
                if (!boxes.requests().empty()) {
                    EXPECT_EQ(boxes.requests().front().parent, &dlg);
                    EXPECT_EQ(boxes.requests().front().type & tw::ui::MB_DEFBUTTON2, 0u);
                }
                if (dlg.isVisible()) {
                    EXPECT_EQ(dlg.hardEdit()->text(), "12");
                    dlg.accept();
                }
                return dlg.result();
            });
            view->OnCommand(V::ID_READABILITY_SETTINGS);
            EXPECT_EQ(view->m_ReadHard, a.stored);
            EXPECT_EQ(tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("ReadHard"), 0), a.stored);
        }
    // The thresholds go back to the built-in ones for the tests after this one.
    tw::Settings::remove(QStringLiteral("Settings"), QStringLiteral("ReadHard"));
    tw::Settings::remove(QStringLiteral("Settings"), QStringLiteral("ReadVHard"));
}

TEST_F(StyleCommandsTest, EstimateTokensAndZoom)
{
    open("Hello")->OnCommand(V::ID_ESTIMATE_TOKENS);
    open("")->OnCommand(V::ID_ESTIMATE_TOKENS);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Estimated context needed: 1")});

    auto view = open("Zoom me");
    ASSERT_FALSE(view->IsModified());
    view->OnCommand(V::ID_ZOOM_IN);
    EXPECT_FALSE(view->IsModified());   // a view setting: kept in the side file on close
    EXPECT_EQ(view->GetDocument()->m_Zoom, 1);
    view->OnCommand(V::ID_ZOOM_OUT);
    view->OnCommand(V::ID_ZOOM_OUT);
    EXPECT_EQ(view->GetDocument()->m_Zoom, -1);
    view->OnCommand(V::ID_ZOOM_RESET);
    EXPECT_EQ(view->GetDocument()->m_Zoom, 0);
    EXPECT_EQ(view->Sci(S::SCI_GETZOOM), 0);
}

TEST_F(StyleCommandsTest, WordBoardTakesTheSelectionOrTheWordAtTheCaret)
{
    auto view = open("The quick brown fox");
    view->GoToPosition(6);
    view->OnCommand(V::ID_ADD_TO_WORD_BOARD);
    select(*view, 4, 15);
    view->OnCommand(V::ID_ADD_TO_WORD_BOARD);
    EXPECT_EQ(board, (QStringList{QStringLiteral("quick"), QStringLiteral("quick brown")}));
}

TEST_F(StyleCommandsTest, ContextMenuHoldsTheItemsWithTheirStates)
{
    auto view = open("Some text.");
    view->m_HighlightMode = 7;
    std::unique_ptr<QMenu> menu(view->CreateContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"&Copy\tCtrl+C", "&Paste\tCtrl+V", "-", "Select All\tCtrl+A", "Select Sentence",
                                  "-", "Toggle Bookmark", "Add to Exceptions", "-", "Assistant's Suggestions",
                                  "Rudaze Zodizira", "Add to Word Board", "Spelling Cloud"}));
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());   // nothing selected to copy
    // A chosen item goes to the view as a command.
    view->GoToPosition(2);
    menu->actions().at(4)->trigger();
    EXPECT_EQ(view->Sci(S::SCI_GETSELECTIONEND), 10);
}

// --- phrase typing -----------------------------------------------------------------------

TEST_F(StyleCommandsTest, PhraseIsTypedAfterTheWordAsOneStep)
{
    auto view = open("The old man");
    view->GoToPosition(5);   // inside "old"
    phrases = {"walked to the sea ."};
    view->OnCommand(V::ID_TYPE_PHRASE);
    EXPECT_EQ(text(*view), "The old walked to the sea. man");
    EXPECT_EQ(asked, std::vector<std::string>{"The|old|0"});
    EXPECT_EQ(view->GetCaretPosition(), 26);
    EXPECT_EQ(host.lookups.back(), (Lookup{"walked to the sea", "", true}));
    view->Sci(S::SCI_UNDO);
    EXPECT_EQ(text(*view), "The old man");
}

TEST_F(StyleCommandsTest, PhraseInAnEmptyDocumentAndEmptyPhrases)
{
    auto view = open("");
    phrases = {"Why not? Go!"};
    view->OnCommand(V::ID_TYPE_PHRASE);
    EXPECT_EQ(text(*view), " Why not Go");
    EXPECT_EQ(asked.back(), "||0");

    auto other = open("Words here");
    other->GoToPosition(3);
    for (const char* p : {"", "   "}) {
        phrases = {p};
        other->OnCommand(V::ID_TYPE_PHRASE);
        EXPECT_EQ(text(*other), "Words here") << p;
        EXPECT_EQ(other->GetCaretPosition(), 3);
    }
}

TEST_F(StyleCommandsTest, BackAndTryAgainReplacesOnlyTheLastPhrase)
{
    auto view = open("She said");
    select(*view, 8, 8);
    // Before any phrase it only types.
    phrases = {"caf\xE9 au lait"};
    view->OnCommand(V::ID_TRY_AGAIN);
    EXPECT_EQ(text(*view), "She said caf\xC3\xA9 au lait");
    EXPECT_EQ(asked.back(), "She|said|1");
    // The accented phrase is removed exactly; the removal and the new phrase
    // are one undo step, which Redo makes again.
    phrases = {"hello"};
    view->OnCommand(V::ID_TRY_AGAIN);
    EXPECT_EQ(text(*view), "She said hello");
    view->Sci(S::SCI_UNDO);
    EXPECT_EQ(text(*view), "She said caf\xC3\xA9 au lait");
    view->Sci(S::SCI_REDO);
    EXPECT_EQ(text(*view), "She said hello");
    view->Sci(S::SCI_UNDO);
    view->Sci(S::SCI_UNDO);
    EXPECT_EQ(text(*view), "She said");
    view->Sci(S::SCI_REDO);
    view->Sci(S::SCI_REDO);
    EXPECT_EQ(text(*view), "She said hello");
    // A retry that finds no other phrase still takes the last one away, as one step.
    phrases = {"again"};
    view->OnCommand(V::ID_TYPE_PHRASE);
    ASSERT_EQ(text(*view), "She said hello again");
    phrases = {""};
    view->OnCommand(V::ID_TRY_AGAIN);
    EXPECT_EQ(text(*view), "She said hello");
    view->Sci(S::SCI_UNDO);
    EXPECT_EQ(text(*view), "She said hello again");

    // After an edit by the writer it removes nothing.
    auto other = open("One two");
    select(*other, 7, 7);
    phrases = {"three"};
    other->OnCommand(V::ID_TYPE_PHRASE);
    other->Sci(S::SCI_INSERTTEXT, 0, reinterpret_cast<long>("Yes "));
    phrases = {"four"};
    other->OnCommand(V::ID_TRY_AGAIN);
    EXPECT_EQ(text(*other), "Yes One two three four");
}

// In a read-only text every command that puts words in asks first. Refused,
// nothing went in: the caret stays, no look-up starts, and no phrase is
// remembered for "Back and Try Again" to remove later; allowed then, that
// command removes nothing of the writer's text and types its phrase.
TEST_F(StyleCommandsTest, AWordOrPhraseRefusedInAReadOnlyTextLeavesNothingBehind)
{
    const std::string written = "She said hello there, and left.";
    const struct {
        const char* what;
        std::function<void(V&)> run;
    } refused[] = {
        {"Type Phrase", [](V& v) { v.OnCommand(V::ID_TYPE_PHRASE); }},
        {"Back and Try Again", [](V& v) { v.OnCommand(V::ID_TRY_AGAIN); }},
        {"word before", [](V& v) { v.InsertWord(QStringLiteral("softly"), 1); }},
        {"word after", [](V& v) { v.InsertWord(QStringLiteral("softly"), 2); }},
        {"word typed", [](V& v) { v.InsertWord(QStringLiteral("softly"), 3); }},
        {"text at the caret", [](V& v) { v.InsertTextAtCaret(QStringLiteral("softly")); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const QString file = dir.write(QStringLiteral("Texts/Locked.txt"), written);
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        auto view = std::make_unique<V>(2);
        ASSERT_TRUE(view->OpenDocument(file));
        view->GoToPosition(8);   // after "said"
        const size_t lookups = host.lookups.size();
        {
            twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
            phrases = {"she ran off"};
            c.run(*view);
            EXPECT_EQ(boxes.requests().size(), 1u);
        }
        EXPECT_EQ(text(*view), written);
        EXPECT_EQ(view->GetCaretPosition(), 8);
        EXPECT_EQ(host.lookups.size(), lookups);
        {
            twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
            phrases = {"he ran off"};
            view->OnCommand(V::ID_TRY_AGAIN);
            EXPECT_EQ(boxes.requests().size(), 1u);
        }
        EXPECT_EQ(text(*view), "She said he ran off hello there, and left.");
        view->GetDocument()->SetModifiedFlag(false);
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // A phrase that went in and whose removal is refused stays, and no other
    // one is typed after it.
    const QString file = dir.write(QStringLiteral("Texts/Locked.txt"), written);
    auto view = std::make_unique<V>(2);
    ASSERT_TRUE(view->OpenDocument(file));
    view->GoToPosition(8);
    phrases = {"she ran off"};
    view->OnCommand(V::ID_TYPE_PHRASE);
    ASSERT_EQ(text(*view), "She said she ran off hello there, and left.");
    view->Sci(S::SCI_SETREADONLY, 1);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        phrases = {"he ran off"};
        view->OnCommand(V::ID_TRY_AGAIN);
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
    EXPECT_EQ(text(*view), "She said she ran off hello there, and left.");
    EXPECT_EQ(phrases.size(), 1u) << "no second phrase asked for";
    view->GetDocument()->SetModifiedFlag(false);
}

// --- spelling exceptions ---------------------------------------------------------------

TEST(SpellExceptions, AddMergesSortsAndOkSplitsLines)
{
    const struct {
        const char* list;
        const char* word;
        const char* added;
    } cases[] = {
        {"Zorg, alpha", "ZORG", "alpha, Zorg"},      // kept once, with the capitals already there
        {"b, a, B", "", "a, b"},                     // an empty word only tidies
        {"one\ntwo, zed", "x", "one\ntwo, x, zed"},  // no split at line breaks
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSpellExceptions::AddWord(QString::fromUtf8(c.list), QString::fromUtf8(c.word)),
                  QString::fromUtf8(c.added))
            << c.list;
    EXPECT_EQ(CSpellExceptions::AddWord(CSpellExceptions::AddWord("a", "new"), "new"), "a, new");
    EXPECT_EQ(CSpellExceptions::TidyOnOk("one\ntwo\r\nthree,, four"), "one, two, three, four");
}

TEST(SpellExceptions, DialogKeepsChangesOnlyOnOk)
{
    CSpellExceptions dlg;
    dlg.m_Word = QStringLiteral("Zeta");
    dlg.m_Exceptions = QStringLiteral("beta");
    dlg.OnAdd();
    EXPECT_EQ(dlg.listEdit()->toPlainText(), "beta, Zeta");
    dlg.listEdit()->setPlainText(QStringLiteral("beta, Zeta\ngamma"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.m_Exceptions, "beta, Zeta, gamma");

    CSpellExceptions cancelled;
    cancelled.m_Exceptions = QStringLiteral("beta");
    cancelled.m_Word = QStringLiteral("new");
    cancelled.OnAdd();
    twtest::MessageBoxRecorder discard({tw::ui::IDNO});
    cancelled.reject();
    EXPECT_EQ(discard.requests().size(), 1u);
    EXPECT_EQ(cancelled.result(), int(QDialog::Rejected));
}

TEST_F(StyleCommandsTest, AddToExceptionsRehighlightsWhenSpellingIsOn)
{
    QString offered;
    editorHost().addSpellingException = [&](const QString& w) {
        offered = w;
        project.m_Keywords.SetSpellingExceptions(w);
        return true;
    };
    auto view = open("qwerty zxcvb");
    editorHost().styleLexicon = [] {
        static CPosLexicon empty(false);
        return static_cast<const CPosLexicon*>(&empty);
    };
    view->m_SpellingMode = 0;
    view->OnCommand(V::ID_SPELLING_UNDERLINE);
    ASSERT_TRUE(highlighted(*view));
    EXPECT_NE(view->Sci(S::SCI_INDICATORVALUEAT, 0, 1), 0);
    view->GoToPosition(2);
    view->OnCommand(V::ID_ADD_EXCEPTION);
    EXPECT_EQ(offered, "qwerty");
    ASSERT_TRUE(highlighted(*view));
    EXPECT_EQ(view->Sci(S::SCI_INDICATORVALUEAT, 0, 1), 0);
    EXPECT_NE(view->Sci(S::SCI_INDICATORVALUEAT, 0, 8), 0);
}

// "Add to Exceptions" from the context menu takes the word right-clicked on,
// wherever the caret was (after a full stop, in another word); a right click
// inside the selection keeps it.
TEST_F(StyleCommandsTest, AddToExceptionsFromTheContextMenuTakesTheClickedWord)
{
    const struct {
        const char* what;
        int selectFrom, selectTo;   // before the click
        int clicked;                // a position inside the word clicked on
        const char* offered;
    } cases[] = {
        {"the caret after the full stop", 32, 32, 6, "river"},
        {"another word selected", 26, 31, 6, "river"},
        {"inside the selected word", 26, 31, 28, "zxcvb"},
        // A click inside a selection of words keeps it for Cut and Copy; the
        // word commands take the word clicked on.
        {"inside a selection of words", 4, 19, 11, "rose"},
        {"on the first word of a selection", 4, 24, 6, "river"},
    };
    for (const auto& c : cases) {
        QString offered;
        editorHost().addSpellingException = [&](const QString& w) {
            offered = w;
            return false;
        };
        auto view = open("The river rose. Then came zxcvb.");
        view->resize(700, 400);
        view->show();
        view->activateWindow();
        twtest::waitFor([&] { return view->isActiveWindow(); });
        select(*view, c.selectFrom, c.selectTo);
        QWidget* area = view->GetCtrl()->viewport();
        const int x = int(view->Sci(S::SCI_POINTXFROMPOSITION, 0, c.clicked));
        const int y = int(view->Sci(S::SCI_POINTYFROMPOSITION, 0, c.clicked) + view->Sci(S::SCI_TEXTHEIGHT, 0) / 2);
        // Through the window, as the system delivers it: the press brings the context menu.
        QTest::mouseClick(view->windowHandle(), Qt::RightButton, {}, area->mapTo(view.get(), QPoint(x + 1, y)));
        QMenu* menu = nullptr;
        twtest::waitFor([&] {
            menu = view->findChild<QMenu*>(QStringLiteral("ManuscriptContextMenu"));
            return menu && menu->isVisible();
        });
        const bool inside = c.selectFrom < c.clicked && c.clicked < c.selectTo;
        EXPECT_EQ(view->Sci(S::SCI_GETSELECTIONSTART), inside ? c.selectFrom : c.clicked) << c.what;
        EXPECT_EQ(view->Sci(S::SCI_GETSELECTIONEND), inside ? c.selectTo : c.clicked) << c.what;
        QAction* add = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Add to Exceptions"))
                add = a;
        ASSERT_NE(add, nullptr) << c.what;
        add->trigger();
        menu->close();
        EXPECT_EQ(offered, QString::fromLatin1(c.offered)) << c.what;
        editorHost().addSpellingException = nullptr;
    }
}
