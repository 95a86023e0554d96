// The thesaurus pane and the deep-dive dialog as windows, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "assistants/AssistantDialogs.h"
#include "assistants/AssistantTestUtil.h"
#include "controls/PictureCombo.h"
#include "controls/TitleControls.h"
#include "controls/WordGraph.h"
#include "itemviews/TraitsWnd.h"
#include "language/Dictionary.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"
#include "thesaurus/DeepDiveSynDlg.h"
#include "thesaurus/SynonymDlg.h"

namespace {

struct Calls {
    QStringList deepDives, inserted, spellings, lookups, thesauri;
    std::vector<bool> concise;
};

SynonymHost hostFor(Calls& c)
{
    SynonymHost h;
    h.deepDive = [&c](const QString& w, const QString& prev, int kind) {
        c.deepDives << QStringLiteral("%1|%2|%3").arg(w, prev).arg(kind);
    };
    h.insertText = [&c](const QString& t, int mode) { c.inserted << QStringLiteral("%1/%2").arg(t).arg(mode); };
    h.spellingSuggestions = [&c](const QString& w) { c.spellings << w; };
    h.startLookup = [&c](const QString& w) { c.lookups << w; };
    h.setConcise = [&c](bool on) { c.concise.push_back(on); };
    h.selectThesaurus = [&c](const QString& n) { c.thesauri << n; };
    h.listDictionaries = [] { return QStringList{"Horror.dic"}; };
    return h;
}

struct PaneTest : ::testing::Test {
    twtest::TempDir dir;
    Calls calls;
    void SetUp() override { tw::Settings::setFile(dir.file("Writer.ini")); }
};

int indexOf(const TraitsItemList* list, const QString& text)
{
    for (int i = 0; i < list->GetSize(); ++i)
        if (list->items[size_t(i)].text == text)
            return i;
    return -1;
}

TEST_F(PaneTest, CloudCommandsReachTheHost)
{
    CSynonymDlg pane(hostFor(calls));
    pane.resize(300, 500);
    pane.ShowEntry("Ship", "Noun, Verb", "Synonym:\r\nbarque\r\nNoun:\r\nvessel, boat", "", "", "", 0, 1, 0xFFCCA4);
    const TraitsItemList* list = pane.m_Cloud->List();
    ASSERT_EQ(list->GetSize(), 4);   // barque, vessel, boat, More...
    EXPECT_EQ(list->items.back().text, "More...");

    pane.m_Cloud->m_nSelected = indexOf(list, "vessel");
    pane.OnCloudNotify(tw::kNotifyEvent, tw::kEventDoubleClick);
    pane.OnCloudNotify(tw::kNotifyEvent, tw::kEventArrow);
    pane.m_Cloud->m_nSelected = indexOf(list, "barque");   // a synonym-group word is never inserted
    pane.OnCloudNotify(tw::kNotifyEvent, tw::kEventDoubleClick);
    EXPECT_EQ(calls.inserted, QStringList{"vessel/0"});
    EXPECT_EQ(calls.deepDives, QStringList{"vessel|Ship|21"});

    // "More..." repeats the look-up without the concise limit, once.
    pane.OnCloudNotify(tw::kNotifyItem, indexOf(list, "More..."));
    EXPECT_EQ(calls.lookups, QStringList{"ship"});
    ASSERT_FALSE(calls.concise.empty());
    EXPECT_FALSE(calls.concise.back());
    EXPECT_EQ(pane.m_Concise, 1);
    pane.ShowEntry("Ship", "", "Noun:\r\nvessel", "", "", "", 0, 0, 0);
    EXPECT_TRUE(calls.concise.back());

    pane.OnBannerClick(false);
    EXPECT_EQ(calls.deepDives.last(), "Ship||0");
}

TEST_F(PaneTest, SpellingSuggestionsFollowOneSecondLater)
{
    CSynonymDlg pane(hostFor(calls));
    pane.ShowEntry("teh", "", "", "", "", "", 1, 0, 0xFFFFFF);
    EXPECT_TRUE(pane.m_SpellingTimer->isActive());
    EXPECT_EQ(pane.m_SpellingTimer->interval(), 1000);
    pane.ShowEntry("ship", "Noun", "Noun:\r\nvessel", "", "", "", 0, 0, 0);   // a new look-up cancels them
    EXPECT_FALSE(pane.m_SpellingTimer->isActive());
    pane.ShowEntry("teh", "", "", "", "", "", 1, 0, 0xFFFFFF);
    QElapsedTimer t;
    t.start();
    while (calls.spellings.isEmpty())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(calls.spellings, QStringList{"teh"});
    EXPECT_GE(t.elapsed(), 900);

    pane.m_Suggestions = 0;
    pane.ShowEntry("teh", "", "", "", "", "", 1, 0, 0xFFFFFF);
    EXPECT_FALSE(pane.m_SpellingTimer->isActive());
}

TEST_F(PaneTest, TextViewFromTheSettingAndTheDictionaryList)
{
    tw::Settings::setInt("Settings", "SynColorView", 0);
    CSynonymDlg pane(hostFor(calls));
    pane.show();
    EXPECT_FALSE(pane.m_Cloud->isVisible());
    EXPECT_TRUE(pane.m_MainEdit->isVisible());
    pane.ShowEntry("Ship", "Noun", "Noun:\r\nvessel", "ship", "base", "Verb:\r\nsend", 0, 0, 0);
    EXPECT_EQ(pane.m_MainEdit->toPlainText(), "Noun:\nvessel");
    EXPECT_EQ(pane.m_SecondBanner->title, "ship");

    EXPECT_EQ(pane.m_Combo->count(), 2);
    EXPECT_EQ(pane.m_Combo->itemText(0), "140K General Thesaurus");
    EXPECT_EQ(pane.m_Combo->itemText(1), "Horror");
    pane.m_Combo->setCurrentIndex(1);
    EXPECT_EQ(calls.thesauri, QStringList{"Horror.dic"});
    pane.SelectDictionaryName("en_thesaurus.dic");   // selected, not applied
    EXPECT_EQ(calls.thesauri.size(), 1);
    EXPECT_EQ(pane.m_Dictionaries.SwapTarget(), "Horror.dic");
}

// --- the deep dive --------------------------------------------------------------

struct DiveTest : ::testing::Test {
    CDictionary thesaurus;
    asttest::Lexicon lexicon;
    DeepDiveRequest request;
    void SetUp() override
    {
        thesaurus.wordStore.AddEntry("walk", "stroll, amble", 4, 1, 37);
        thesaurus.wordStore.AddEntry("stroll", "walk, ramble", 6, 1, 37);
        lexicon.add("walked", {38}).add("walk", {37}).add("stroll", {37}).add("strolled", {38});
        request.thesaurus = &thesaurus;
        request.lexicon = &lexicon;
        request.word = "walked";
    }
    void TearDown() override { assistants::setModalHook({}); }
};

TEST_F(DiveTest, ReplaceHandsBackTheInflectedWordAndCloseNothing)
{
    assistants::setModalHook([](QDialog& d) {
        auto& dlg = dynamic_cast<CDeepDiveSynDlg&>(d);
        const auto& nodes = dlg.m_Graph->m_nodes;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].text == "stroll")
                dlg.OnGraphClick(int(i));
        EXPECT_EQ(dlg.m_SearchEdit->text(), "stroll");
        EXPECT_TRUE(dlg.m_HistoryEdit->text().contains("stroll"));
        dlg.m_ReplaceButton->click();
        return dlg.result();
    });
    QString chosen;
    int mode = -1;
    ASSERT_TRUE(RunDeepDive(request, nullptr, chosen, mode));
    EXPECT_EQ(chosen, "strolled");
    EXPECT_EQ(mode, 0);

    assistants::setModalHook([](QDialog& d) {
        auto& dlg = dynamic_cast<CDeepDiveSynDlg&>(d);
        dlg.m_CloseButton->click();
        return dlg.result();
    });
    chosen.clear();
    EXPECT_FALSE(RunDeepDive(request, nullptr, chosen, mode));
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(DiveTest, AssistantDeepDiveReducesTheTextAndCrossReferences)
{
    QString caption, title, opened;
    assistants::setModalHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<CDeepDiveSynDlg&>(d);
        opened = QString::fromStdString(dlg.m_Model.m_InitialWord);
        title = dlg.windowTitle();
        dlg.OnCloseButton();
        return dlg.result();
    });
    request.corpusContains = [](const std::string&) { return true; };
    request.corpusName = "Ilsa";
    QString chosen;
    int mode = 0;
    ShowDeepDiveSynonyms("[old grey] Walk.", request, nullptr, chosen, mode);
    EXPECT_EQ(opened, "walk");
    EXPECT_EQ(title, "Assistant's Suggestions - Ilsa");
    opened.clear();
    EXPECT_FALSE(ShowDeepDiveSynonyms(" .,", request, nullptr, chosen, mode));
    EXPECT_TRUE(opened.isEmpty());   // nothing left to look up: no dialog
}

} // namespace
