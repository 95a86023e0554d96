// The editor dialog's maintenance and picture commands: enabled, dispatched
// to the model, a picture dropped on the dialog, Clean Up's progress window;
// the function keys in every control, their passes under the progress window,
// and the web passes and a crawl on the shipped word service.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "controls/SmallControls.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "support/QtPrinters.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgressDlg.h"
#include "thesaurus/WordServiceFixture.h"

using namespace dicted;

namespace {
// The dialog with its drop handler in reach (Qt routes a drop only during a real drag).
struct DropTarget : CThesaurusDlg {
    using CThesaurusDlg::dropEvent;
};

// An open dialog over a two-entry dictionary, the common start of the tests below. dict is
// declared before dlg, so it outlives the dialog whose model points at it.
struct OpenEditor {
    CDictionary dict;
    DropTarget dlg;
    OpenEditor()
    {
        twtest::ensureApp();
        // The two entries share "huge" but differ as a whole. The counts expected below rest on
        // this: three different words, no duplicate entry, and one repeated item for Clean Up.
        dict.wordStore.AddEntry("big", "large, huge", 3, 0, 21);
        dict.wordStore.AddEntry("big", "huge, vast", 3, 0, 21);
        dict.description = QStringLiteral("big");
        dlg.model().m_Dictionary = &dict;
        dlg.model().m_MainThesaurusMode = 0;
        dlg.model().m_FileName = QStringLiteral("mine.dic");
        dlg.show();
    }
    ~OpenEditor()
    {
        // Several tests leave the dictionary marked as changed; clearing the mark first lets
        // reject() close a dialog that has nothing unsaved.
        dlg.model().m_Modified = 0;
        dlg.reject();
    }
    // Gives null for an unknown id as well as for a control that is not a push button, so callers
    // that are unsure assert on it first.
    QPushButton* button(int id) { return qobject_cast<QPushButton*>(dlg.control(id)); }
};
} // namespace

TEST(ThesaurusDlgOps, CommandsAreEnabledAndReachTheModel)
{
    OpenEditor e;
    for (int id : {kMerge, kRemove, kFindDups, kCleanUp, kCountVocabulary, kAddImage, kAllImages}) {
        ASSERT_TRUE(e.button(id)) << id;
        EXPECT_TRUE(e.button(id)->isEnabled()) << id;
    }
    e.button(kCountVocabulary)->click();
    EXPECT_EQ(e.dlg.model().m_Status, QStringLiteral("Vocabulary 3"));
    e.button(kFindDups)->click();
    // Duplicates here are whole entries. "large, huge" and "huge, vast" only overlap, so nothing
    // is removed, whereas Clean Up goes by the single item.
    EXPECT_EQ(e.dlg.model().m_Status, QStringLiteral("Removed duplicates 0"));
}

TEST(ThesaurusDlgOps, CleanUpShowsItsProgressOverTheDisabledEditor)
{
    OpenEditor e;
    bool sawWindow = false, editorDisabled = false;
    // The progress window is up while the clean-up pumps; look at it from a queued call.
    QMetaObject::invokeMethod(qApp, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<CFetchProgressDlg*>(w); p && p->isVisible()) {
                sawWindow = p->windowTitle() == QStringLiteral("Quick Clean Up");
                editorDisabled = !e.dlg.isEnabled();
            }
    }, Qt::QueuedConnection);
    // click() returns only when the clean-up is over, so the flags must have been set by the
    // queued call while it ran. After that the editor has to be enabled again.
    e.button(kCleanUp)->click();
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(editorDisabled);
    EXPECT_TRUE(e.dlg.isEnabled());
    // The removed item is the second "huge" under "big".
    EXPECT_EQ(e.dlg.model().m_Status, QStringLiteral("Removed items 1"));
    EXPECT_EQ(e.dlg.model().m_Modified, 1);
}

// "Load Index" cannot be cancelled: its progress window shows no Stop that
// would do nothing.
TEST(ThesaurusDlgOps, LoadIndexShowsItsProgressWithStopTurnedOff)
{
    OpenEditor e;
    twtest::TempDir dir;
    const QString book = dir.write("book.txt", "The ship sailed far. The ship came home at last, and the crew sang.");
    // stopEnabled starts out true, so the test cannot pass unless the window was seen and its Stop
    // button found disabled.
    bool sawWindow = false, stopEnabled = true;
    // The book is read before the window comes up, the events flowing
    // meanwhile: look at every turn until it is there.
    QTimer look;
    // A zero interval fires on every turn of the event loop. A single queued call, as used for
    // Clean Up, could run before the window is there and miss it.
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<CFetchProgressDlg*>(w); p && p->isVisible()) {
                sawWindow = p->windowTitle() == QStringLiteral("Word Parser");
                stopEnabled = p->m_Stop->isEnabled();
                // One sighting is enough; the timer ends itself so that it does not look again
                // while the window closes.
                look.stop();
            }
    });
    look.start();
    e.dlg.run([&] { e.dlg.indexer().LoadIndexFromText(book, false); });
    EXPECT_TRUE(sawWindow);
    EXPECT_FALSE(stopEnabled);
    EXPECT_GT(e.dlg.model().m_WordIndex.GetSize(), 0);
}

TEST(ThesaurusDlgOps, ADroppedPictureGoesToTheShownHeadWord)
{
    OpenEditor e;
    // The drop carries no word of its own. Searching "big" first makes it the shown head word that
    // receives the picture.
    e.dlg.run([&] {
        e.dlg.model().m_SearchText = QStringLiteral("big");
        e.dlg.model().OnSearch();
    });
    twtest::TempDir dir;
    QImage q(400, 300, QImage::Format_RGB888);
    q.fill(Qt::darkGreen);
    const QString path = dir.file("pic.png");
    ASSERT_TRUE(q.save(path));
    QMimeData data;
    // second.png is never written: only the first URL is used, so the missing file must not
    // matter.
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(dir.file("second.png"))});
    // The event keeps just a pointer to data, which therefore has to live until dropEvent() has
    // returned.
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(e.dlg.acceptDrops());
    e.dlg.dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(e.dict.images.m_entries.size(), 1u);
    // 400x300 is fitted on the way in: 300 * 260 / 400 = 195.
    EXPECT_EQ(e.dict.images.m_entries[0]->m_image.Height(), 195u);
    EXPECT_EQ(e.dlg.model().m_Modified, 1);
    ASSERT_FALSE(e.dlg.model().m_ListLines.isEmpty());
    // The shown list has to be refreshed by the drop itself, with the new picture entry in front
    // of the older meanings.
    EXPECT_TRUE(e.dlg.model().m_ListLines.first().contains(QStringLiteral("<#IMG:")))
        << e.dlg.model().m_ListLines.first().toStdString();
}

TEST(ThesaurusDlgOps, FunctionKeysAndTheLookupStripUseTheTypedWord)
{
    OpenEditor e;
    // The scripted source records each request as a pair of number and word, so the test can tell
    // which look-up ran without going to the web.
    auto script = std::make_shared<ScriptedFetchSource>();
    e.dlg.crawler().m_Source = script;
    // Time stands still and a sleep returns at once, so pauses between requests cost the test
    // nothing.
    e.dlg.crawler().m_Clock = {[] { return 0u; }, [](int) {}};
    e.dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.dlg));
    auto* search = qobject_cast<QLineEdit*>(e.dlg.control(kSearchEdit));
    ASSERT_TRUE(search);
    search->setText(QStringLiteral("typed"));   // typed, not searched
    search->setFocus();
    QTest::keyClick(search, Qt::Key_F6);
    ASSERT_EQ(script->Requests().size(), 1u);
    EXPECT_EQ(script->Requests().back(), (std::pair<int, std::string>{2, "typed"}));

    // Strip position 5 (0-based 4) is "Lookup single entry": every switched-on pass runs once.
    ASSERT_EQ(e.dlg.lookupStrip()->m_tags.size(), size_t(DictCrawler::LookupButtonCount()));
    e.dlg.model().m_LookupMainTH = 0;
    // The handler reads the pressed position from the strip, so setting it by hand stands for a
    // click. It must be back at -1 afterwards, meaning no button is pressed.
    e.dlg.lookupStrip()->m_nLastPressed = 4;
    e.dlg.OnLookupMenu();
    // One request is left from F6 above; the seven others come from the passes of this command.
    EXPECT_EQ(script->Requests().size(), 1u + 7u);
    EXPECT_EQ(e.dlg.lookupStrip()->m_nLastPressed, -1);
}

namespace {
// Counts the function keys pressed in a control (their release follows the
// focus, as every key's does).
struct FunctionKeyCounter : QObject {
    int reached = 0;
    // F4 to F9 have consecutive key codes in Qt, so a range test covers them. Returning false lets
    // the event go on, so counting does not change what is being tested.
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(ev)->key();
            if (key >= Qt::Key_F4 && key <= Qt::Key_F9)
                ++reached;
        }
        return false;
    }
};
} // namespace

TEST(ThesaurusDlgOps, FunctionKeysPickTheirLookUpInEveryControlWithShiftOrCtrlToo)
{
    OpenEditor e;
    auto script = std::make_shared<ScriptedFetchSource>();
    e.dlg.crawler().m_Source = script;
    // With NullProgress no window comes up for each of the many passes, which could take the
    // activation and focus away from the control under test.
    e.dlg.model().makeProgress = [] { return std::make_unique<NullProgress>(); };
    e.dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.dlg));
    qobject_cast<QLineEdit*>(e.dlg.control(kSearchEdit))->setText(QStringLiteral("typed"));
    // Each key with the look-up number it must request; F4 and F5 share number 3.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_F4, 3}, {Qt::Key_F5, 3}, {Qt::Key_F6, 2},
                                            {Qt::Key_F7, 4}, {Qt::Key_F8, 1}, {Qt::Key_F9, 8}};
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                               Qt::ShiftModifier | Qt::ControlModifier};
    int controls = 0;
    for (QWidget* control : e.dlg.findChildren<QWidget*>()) {
        // The user cannot put the focus on hidden, disabled or no-focus widgets, so they are left
        // out and not counted.
        if (!control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus)
            continue;
        ++controls;
        FunctionKeyCounter counter;
        control->installEventFilter(&counter);
        // The modifier moves on by one per key and per control. On the first control F4 goes with
        // Shift, F5 with Ctrl, F6 with both and F7 with none; after four controls each key has met
        // all four combinations.
        for (size_t k = 0; k < std::size(keys); ++k) {
            // Every key in every control; each key with each modifier over the controls.
            const Qt::KeyboardModifiers mods = modifiers[(k + size_t(controls)) % std::size(modifiers)];
            control->setFocus();
            const size_t before = script->Requests().size();
            QTest::keyClick(control, keys[k].first, mods);
            ASSERT_EQ(script->Requests().size(), before + 1)
                << control->metaObject()->className() << " " << control->objectName().toStdString() << " F"
                << (keys[k].first - Qt::Key_F1 + 1) << " modifiers " << int(mods);
            EXPECT_EQ(script->Requests().back(), (std::pair<int, std::string>{keys[k].second, "typed"}));
        }
        control->removeEventFilter(&counter);
        // The key must be taken before the control sees it; otherwise a combo box would open its
        // list on F4 as well as starting the look-up.
        EXPECT_EQ(counter.reached, 0) << control->metaObject()->className() << " "
                                      << control->objectName().toStdString();
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            EXPECT_FALSE(combo->view()->isVisible()) << "F4 did not open the list";
        }
    }
    // Guards against a loop that skips nearly everything and so passes without having tested much.
    EXPECT_GE(controls, 15);
}

TEST(ThesaurusDlgOps, AFunctionKeyPassRunsUnderTheProgressWindowOverTheDisabledEditor)
{
    OpenEditor e;
    auto script = std::make_shared<ScriptedFetchSource>();
    e.dlg.crawler().m_Source = script;
    e.dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.dlg));
    auto* search = qobject_cast<QLineEdit*>(e.dlg.control(kSearchEdit));
    search->setText(QStringLiteral("typed"));
    search->setFocus();
    bool sawWindow = false, editorDisabled = false, loadDisabled = false;
    // Queued before the key press because keyClick() does not return until the pass is over. The
    // real progress window is used here, as makeProgress is left alone.
    QMetaObject::invokeMethod(qApp, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<CFetchProgressDlg*>(w); p && p->isVisible()) {
                sawWindow = true;
                editorDisabled = !e.dlg.isEnabled();
                // isEnabled() is also false when a parent is disabled, so disabling the dialog is
                // enough to block Load.
                loadDisabled = !e.dlg.control(kLoad)->isEnabled();
            }
    }, Qt::QueuedConnection);
    QTest::keyClick(search, Qt::Key_F6);
    EXPECT_EQ(script->Requests().size(), 1u);
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(editorDisabled);
    EXPECT_TRUE(loadDisabled) << "no other dictionary can be opened meanwhile";
    EXPECT_TRUE(e.dlg.isEnabled());
}

// The editor on the shipped word service (a loopback server standing in for it).
struct EditorOnTheService : OpenEditor {
    twtest::TempDir dir;
    twtest::WordService service;
    CDictionary mainThesaurus;
    EditorOnTheService()
    {
        SetDefaultFetchSource(nullptr);
        // Dictionaries and settings written during the test land in the temporary folder instead
        // of the user's own.
        CUserDiffData::SetDocumentsRootForTesting(dir.path());
        tw::Settings::setFile(dir.file("Writer.ini"));
        dlg.indexer().m_SettingsFolder = dir.path();
        // Waits cost nothing: a sleep moves the clock on.
        auto now = std::make_shared<uint32_t>(0);
        dlg.crawler().m_Clock = {[now] { return *now; }, [now](int ms) { *now += uint32_t(ms); }};
        dlg.model().m_FetchPause = 0;
        dlg.model().m_MainThesaurus = &mainThesaurus;
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    ~EditorOnTheService() { CUserDiffData::SetDocumentsRootForTesting(QString()); }
    // Joins the texts of the word's entries in stored order, each followed by "|", which shows
    // where one entry ends. A word without entries gives an empty string.
    std::string entries(const std::string& word)
    {
        std::string all;
        WordCursor cursor;
        for (const DictionaryEntry* d = dict.wordStore.FindFirst(word, cursor); d; d = dict.wordStore.FindNext(cursor))
            all += d->GetText() + "|";
        return all;
    }
    // Only fills the edit and gives it the focus; no search or look-up starts until a key is
    // pressed.
    void type(const QString& word)
    {
        auto* search = qobject_cast<QLineEdit*>(dlg.control(kSearchEdit));
        search->setText(word);
        search->setFocus();
    }
};

TEST(ThesaurusDlgOps, OnTheWordServiceAnF6PassAndAShortIndexCrawlFillEntries)
{
    EditorOnTheService e;
    e.type(QStringLiteral("light"));
    QTest::keyClick(e.dlg.control(kSearchEdit), Qt::Key_F6);
    // One F6 pass makes four separate entries, and their order and grouping are checked too.
    EXPECT_EQ(e.entries("light"), "softly|bright, pale|illumination, lamp, glow, daylight|kindle|");
    EXPECT_EQ(e.dlg.model().m_Modified, 1);

    // "Lookup with Index" over two words: "light" is filled, "dark" is known to no web site.
    e.dict.wordStore.RemoveAll();
    // Emptying the dictionary and the index makes sure that what is found afterwards came from the
    // crawl and not from the F6 pass.
    e.dlg.model().m_WordIndex.RemoveAll();
    e.dlg.model().m_WordIndex.Add("light", 2);
    e.dlg.model().m_WordIndex.Add("dark", 1);
    e.dlg.model().m_IndexPosition = 0;
    e.dlg.model().makeProgress = [] { return std::make_unique<NullProgress>(); };
    e.dlg.run([&] { e.dlg.crawler().LookupWithIndex(); });
    EXPECT_EQ(e.dlg.model().m_Status, QStringLiteral("Done all !!!"));
    const std::string light = e.entries("light");
    // Several passes add to "light", so only the presence of some words is checked, not their
    // order. "dark" is expected here as text under "light", though it gets no entry of its own.
    for (const char* w : {"illumination", "ignite", "luminous", "lightly", "kindle", "bright", "dark"})
        EXPECT_NE(light.find(w), std::string::npos) << w << " in " << light;
    EXPECT_TRUE(e.entries("dark").empty());
    // A word that no source knows is put on the no-search list.
    EXPECT_NE(e.dlg.model().m_NoSearchWords.ContainsNoCase("dark"), 0);
    // The test never saves: the crawl has to write the dictionary itself. Loading it into a fresh
    // object proves that the file is complete enough to read back.
    CDictionary saved;
    ASSERT_EQ(saved.Load(DictionaryEditorModel::UserDictionaryPath("mine.dic")), 1);
    EXPECT_TRUE(saved.wordStore.ContainsWord("light"));
}

TEST(ThesaurusDlgOps, OnTheWordServiceWithItsAddressesEmptiedEachCommandSaysThereIsNoSource)
{
    EditorOnTheService e;
    e.service.emptyAddresses();
    e.dlg.model().m_WordIndex.Add("light", 1);
    e.type(QStringLiteral("light"));
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO, tw::ui::IDNO});
    QTest::keyClick(e.dlg.control(kSearchEdit), Qt::Key_F6);
    e.dlg.run([&] { e.dlg.crawler().LookupWithIndex(); });
    e.dlg.run([&] { e.dlg.crawler().LookupSingleEntry(); });
    // One box per command: the F6 pass, the index crawl and the single-entry look-up.
    ASSERT_EQ(boxes.requests().size(), 3u);
    for (const auto& r : boxes.requests())
        EXPECT_TRUE(r.text.startsWith("No web source is set up for this look-up")) << r.text.toStdString();
    // With no address set, nothing may reach the server, and neither the entries, the modified
    // mark nor the file on disk may change.
    EXPECT_TRUE(e.service.requests().empty());
    EXPECT_EQ(e.entries("light"), "");
    EXPECT_EQ(e.dlg.model().m_Modified, 0);
    EXPECT_FALSE(QFile::exists(DictionaryEditorModel::UserDictionaryPath("mine.dic")));
}

TEST(ThesaurusDlgOps, StopInTheProgressWindowEndsAPassThatWaitsForItsAnswer)
{
    EditorOnTheService e;
    twtest::LoopbackServer::Reply silent;
    silent.silent = true;   // the service never answers
    e.service.answer("ml", "light", silent);
    // The pass owns the progress object; this plain pointer only lets the timer reach it while the
    // pass is waiting.
    NullProgress* shown = nullptr;
    e.dlg.model().makeProgress = [&shown] {
        auto p = std::make_unique<NullProgress>();
        shown = p.get();
        return p;
    };
    // Started before the key press, since keyClick() stays inside the pass until it ends. The
    // timer runs in real time, unlike the crawler's clock, and fires from the events handled
    // during the wait.
    QTimer::singleShot(150, [&shown] {
        if (shown)
            shown->Cancel();   // "Stop"
    });
    e.type(QStringLiteral("light"));
    QTest::keyClick(e.dlg.control(kSearchEdit), Qt::Key_F6);
    EXPECT_EQ(e.dlg.model().m_Status, QStringLiteral("The web look-up failed: stopped"));
    EXPECT_EQ(e.entries("light"), "");
    EXPECT_EQ(e.dlg.model().m_Modified, 0);
    // A stopped pass must also clear its running marks, or the editor would still count as busy.
    EXPECT_EQ(e.dlg.indexer().m_BatchRunning, 0);
    EXPECT_FALSE(CFetchData::LookupRunning());
}
