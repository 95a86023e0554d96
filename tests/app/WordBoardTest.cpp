// The Word Board pane's cloud: words flash when added, long words are
// shortened, and a double-click asks to insert the word.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "app/Panes.h"
#include "itemviews/TraitsWnd.h"

TEST(WordBoard, DoubleClickOnAWordAsksToInsertIt)
{
    CWordmemoryPanel panel;
    panel.resize(400, 80);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.AddWord("lantern", 0x80C0E0);
    panel.AddWord("a-rather-long-compound-word", 0x80C0E0);
    EXPECT_EQ(panel.FlashIndex(), 1);
    tw::CTraitsWnd* cloud = panel.Cloud();
    EXPECT_EQ(cloud->m_nFlashIndex, 1);
    EXPECT_TRUE(cloud->m_strCaption.isEmpty());
    EXPECT_FALSE(cloud->m_bShowAddBox);
    cloud->repaint();
    QSignalSpy spy(&panel, &CWordmemoryPanel::wordActivated);
    QTest::mouseDClick(cloud, Qt::LeftButton, {}, cloud->List()->items[0].rect.center());
    while (spy.isEmpty())
        QTest::qWait(5);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "lantern");

    // With TW_ITEMVIEW_SHEETS set, the pane is kept as a picture for a person to look at.
    const QString sheets = qEnvironmentVariable("TW_ITEMVIEW_SHEETS");
    if (!sheets.isEmpty()) {
        CWordMemoryWnd pane;
        pane.resize(700, 110);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        for (const char* w : {"gleaming", "harbour", "restless", "threadbare", "ember", "a-rather-long-compound-word",
                              "moonlit", "quarrel"})
            pane.Panel()->AddWord(w, 0xB0D8F0);
        QTest::qWait(50);
        pane.grab().save(QDir(sheets).filePath("word_board.png"));
    }
}
