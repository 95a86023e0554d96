// Draws the "Keywords" and "User Dictionary" dialogs and the Word Board on
// the shipped dictionaries into a PNG sheet for a person to look at (see
// README.md). The test checks that each dialog was drawn.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTest>

#include "ItemViewsTestSupport.h"
#include "controls/WordGraph.h"
#include "itemviews/TraitsActionDlg.h"
#include "itemviews/TraitsDlg.h"
#include "itemviews/TraitsWnd.h"

using namespace tw;
using itemviews_test::sheetFolder;

namespace {

// Lets the graph settle, then grabs the window.
QImage settleAndGrab(QWidget* w, CFroceDirectedGraph* graph)
{
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    graph->StopLayout();
    for (int i = 0; i < 300; ++i)
        graph->step();
    QTest::qWait(20);
    return w->grab().toImage();
}

TEST(RenderSheets, DictionaryDialogs)
{
    twtest::TempDir docs;
    CUserDiffData::SetDocumentsRootForTesting(docs.file("docs"));
    CUserDiffData::SetProgramFolderForTesting(twtest::programDir());

    TraitsItemList list;
    list.EnsureDictionaryLoaded("physical.dcc");
    ASSERT_FALSE(list.dictionaryFile.isEmpty());
    CTraitsDlg keywords;
    TraitsEditRequest r;
    r.list = &list;
    r.wordMode = 1;
    keywords.SetRequest(r);
    keywords.InitDialog();
    keywords.graph()->m_strClickedKey = "hair";
    keywords.graph()->m_crClicked = 0xC2DFFF;
    keywords.OnGraphClicked();
    keywords.graph()->m_strClickedKey = "auburn";
    keywords.graph()->m_crClicked = 0x3A6FC8;
    keywords.OnGraphClicked();
    const QImage a = settleAndGrab(&keywords, keywords.graph());

    CTraitsActionDlg user;
    user.m_strSelectedWord = "Gloomy";
    ASSERT_TRUE(user.LoadDictionary("mood.dcc"));
    user.InitDialog();
    const QImage b = settleAndGrab(&user, user.graph());

    QImage sheet(a.width() + b.width() + 36, std::max(a.height(), b.height()) + 24, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.drawImage(12, 12, a);
    p.drawImage(24 + a.width(), 12, b);
    p.end();
    EXPECT_TRUE(sheet.save(QDir(sheetFolder()).filePath("dictionary_dialogs.png")));
    CUserDiffData::SetDocumentsRootForTesting(QString());
    CUserDiffData::SetProgramFolderForTesting(QString());
}

} // namespace
