// The assistant panel and its word board as windows, offscreen: what a click,
// a double click, a drag and "More..." ask of the main frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "AssistantTestUtil.h"
#include "assistants/AssistantPanel.h"
#include "assistants/AssistantWnd.h"
#include "assistants/LiveCorpus.h"
#include "controls/ColorControls.h"
#include "controls/TitleControls.h"
#include "support/TestSupport.h"

namespace {

// The members stand in order of use: the corpus takes a pointer to the lexicon and the panel one
// to the corpus, so destruction in reverse order takes the panel down first. The string lists
// record what the panel asked of its host.
struct PanelTest : ::testing::Test {
    twtest::TempDir dir;
    asttest::Lexicon lexicon;
    LiveCorpus corpus;
    CAssistantPanel panel;
    QStringList lookups, inserted, deepDives, board;
    std::vector<uint32_t> colours;
    // Stands in for the main frame's view setting: wordView reads it and setWordView writes it.
    int view = 1;

    // Goes through a saved file because the LiveCorpus is filled by LoadFile: a temporary corpus
    // is split and saved, then read back. The lexicon has to be set on each of the two before it
    // is used.
    void SetUp() override
    {
        lexicon.add("ship", {21}).add("the", {12}).add("sank", {38}).add("old", {16}).add("slowly", {29});
        CCorpus c;
        c.m_pLexicon = &lexicon;
        c.m_CorpusText = "The old ship sank slowly. The ship sank. A ship.";
        c.SplitSentences();
        const QString path = dir.file("t.ast");
        ASSERT_EQ(c.SaveFile(path), 1);
        corpus.SetLexicon(&lexicon);
        ASSERT_EQ(corpus.LoadFile(path), 1);
        AssistantPanelHost& h = panel.m_Host;
        h.lookup = [this](const std::string& w) { lookups << QString::fromStdString(w); };
        // Text and mode are joined into one string, so a single comparison checks both: "sank/0"
        // is the word sank with mode 0.
        h.insertText = [this](const QString& t, int m) { inserted << QStringLiteral("%1/%2").arg(t).arg(m); };
        h.deepDive = [this](const QString& t) { deepDives << t; };
        h.addToWordBoard = [this](const QString& w, uint32_t c) { board << w; colours.push_back(c); };
        h.wordView = [this] { return view; };
        h.setWordView = [this](int v) { view = v; };
        h.lastTag = [] { return 21; };
        panel.resize(900, 260);
        panel.AttachCorpus(&corpus);
    }
    // The search comes first because ShowWord is given just the word; the suggestions reach the
    // board through the attached corpus. Call this before centreOf, which reads the boxes left by
    // the last paint.
    void lookUp(const std::string& word)
    {
        corpus.FindSuggestions(word, word, nullptr);
        panel.ShowWord(word);
        panel.m_Board->grab();   // paints: the screen boxes follow the screen
    }
    // The centre of the word's box in the first row that shows it (the rows come shuffled).
    QPoint centreOf(const QString& word) const
    {
        for (const auto& b : panel.m_Board->m_ScreenBoxes)
            if (b.text == word)
                return QPoint((b.box.left + b.box.right) / 2, b.box.top + 5);
        // A point no box can yield; callers assert x >= 0 before clicking, so a missing word fails
        // there and not as a stray click.
        return QPoint(-1, -1);
    }
    // Delivers whatever the panel queued instead of doing at once, so the recorded lists are
    // complete before they are compared.
    void flush() { QApplication::processEvents(); }
};

TEST_F(PanelTest, ClickAddsToWordBoardAndDoubleClickReplaces)
{
    lookUp("ship");
    ASSERT_GT(panel.m_Board->MatchCount(), 0);
    EXPECT_EQ(panel.m_Board->m_ViewMode, 1);
    EXPECT_EQ(panel.m_SearchEdit->text(), "ship");
    const QPoint sank = centreOf("sank");
    ASSERT_GE(sank.x(), 0);
    QTest::mouseClick(panel.m_Board, Qt::LeftButton, {}, sank);
    flush();
    EXPECT_EQ(board, QStringList{"sank"});
    QTest::mouseDClick(panel.m_Board, Qt::LeftButton, {}, sank);
    flush();
    EXPECT_EQ(inserted, QStringList{"sank/0"});

    // Without a Word Board panel a click adds nothing.
    const qsizetype added = board.size();
    // The count above was taken after the double click, so whatever that added to the board is
    // already in it.
    panel.m_Host.addToWordBoard = nullptr;
    QTest::mouseClick(panel.m_Board, Qt::LeftButton, {}, sank);
    flush();
    EXPECT_EQ(board.size(), added);
}

TEST_F(PanelTest, DragStartsALookUpAndMoreOpensTheDeepDive)
{
    lookUp("ship");
    const QPoint from = centreOf("sank");
    ASSERT_GE(from.x(), 0);
    // Same height as the start, so the pointer stays in the word's row and moves sideways.
    const QPoint to(panel.m_Board->width() / 2, from.y());
    QTest::mousePress(panel.m_Board, Qt::LeftButton, {}, from);
    // Built by hand so that the move carries a held left button: no button caused the event, but
    // LeftButton is in its state, which is how Qt describes a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), panel.m_Board->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(panel.m_Board, &move);   // the drag starts
    QMouseEvent again(QEvent::MouseMove, QPointF(to), panel.m_Board->mapToGlobal(QPointF(to)), Qt::NoButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(panel.m_Board, &again);  // and the row follows
    panel.m_Board->grab();
    QTest::mouseRelease(panel.m_Board, Qt::LeftButton, {}, to);
    flush();
    EXPECT_EQ(lookups, QStringList{"sank"});

    lookUp("vessel");   // not in the books: the suggestion row and "More..."
    // Puts one match in by hand, so the suggestion row has something to show; the grab after it
    // lays out the row and sets m_MoreRect.
    panel.m_Board->m_MatchList->m_words.AddOrCount("ship");
    panel.m_Board->grab();
    const auto& more = panel.m_Board->m_MoreRect;
    ASSERT_FALSE(more.isEmpty());
    QTest::mouseClick(panel.m_Board, Qt::LeftButton, {}, QPoint((more.left + more.right) / 2, more.top + 4));
    flush();
    // The deep dive is asked for the word looked up, not for the match "ship" beside the button.
    EXPECT_EQ(deepDives, QStringList{"vessel"});
}

TEST_F(PanelTest, SearchEditAndViewBar)
{
    panel.m_SearchEdit->setText("[old] ship.");
    QTest::keyClick(panel.m_SearchEdit, Qt::Key_Return);
    // Brackets and the closing full stop are dropped before the look-up is asked for.
    EXPECT_EQ(lookups, QStringList{"old ship"});
    panel.m_SearchEdit->setText("s");
    panel.OnSearch();
    EXPECT_EQ(lookups.size(), 1);   // too short
    panel.m_SearchEdit->setText("[old] Ship.");
    panel.OnSuggestions();
    EXPECT_EQ(deepDives, QStringList{"[old] Ship."});   // the deep dive reduces it itself

    // Emitted directly, as if view 3 had been picked on the bar; both the host's setting and the
    // board must leave their starting value of 1.
    emit panel.m_WordViewBar->notify(3, 0);
    flush();
    EXPECT_EQ(view, 3);
    EXPECT_EQ(panel.m_Board->m_ViewMode, 3);

    panel.SetAssistantInfo("Error loading", "gone.ast", QString());
    EXPECT_EQ(panel.m_TitleBanner->title, "Error loading");
}

} // namespace
