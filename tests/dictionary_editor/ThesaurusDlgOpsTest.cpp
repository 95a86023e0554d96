// The editor dialog's maintenance and picture commands: enabled, dispatched
// to the model, a picture dropped on the dialog, Clean Up's progress window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "controls/SmallControls.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgressDlg.h"

using namespace dicted;

namespace {
// The dialog with its drop handler in reach (Qt routes a drop only during a real drag).
struct DropTarget : CThesaurusDlg {
    using CThesaurusDlg::dropEvent;
};

struct OpenEditor {
    CDictionary dict;
    DropTarget dlg;
    OpenEditor()
    {
        twtest::ensureApp();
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
        dlg.model().m_Modified = 0;
        dlg.reject();
    }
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
    e.button(kCleanUp)->click();
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(editorDisabled);
    EXPECT_TRUE(e.dlg.isEnabled());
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
    bool sawWindow = false, stopEnabled = true;
    QMetaObject::invokeMethod(qApp, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<CFetchProgressDlg*>(w); p && p->isVisible()) {
                sawWindow = p->windowTitle() == QStringLiteral("Word Parser");
                stopEnabled = p->m_Stop->isEnabled();
            }
    }, Qt::QueuedConnection);
    e.dlg.run([&] { e.dlg.indexer().LoadIndexFromText(book, false); });
    EXPECT_TRUE(sawWindow);
    EXPECT_FALSE(stopEnabled);
    EXPECT_GT(e.dlg.model().m_WordIndex.GetSize(), 0);
}

TEST(ThesaurusDlgOps, ADroppedPictureGoesToTheShownHeadWord)
{
    OpenEditor e;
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
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(dir.file("second.png"))});
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(e.dlg.acceptDrops());
    e.dlg.dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(e.dict.images.m_entries.size(), 1u);
    EXPECT_EQ(e.dict.images.m_entries[0]->m_image.Height(), 195u);
    EXPECT_EQ(e.dlg.model().m_Modified, 1);
    ASSERT_FALSE(e.dlg.model().m_ListLines.isEmpty());
    EXPECT_TRUE(e.dlg.model().m_ListLines.first().contains(QStringLiteral("<#IMG:")))
        << e.dlg.model().m_ListLines.first().toStdString();
}

TEST(ThesaurusDlgOps, FunctionKeysAndTheLookupStripUseTheTypedWord)
{
    OpenEditor e;
    auto script = std::make_shared<ScriptedFetchSource>();
    e.dlg.crawler().m_Source = script;
    e.dlg.crawler().m_Clock = {[] { return 0u; }, [](int) {}};
    auto* search = qobject_cast<QLineEdit*>(e.dlg.control(kSearchEdit));
    ASSERT_TRUE(search);
    search->setText(QStringLiteral("typed"));   // typed, not searched
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QApplication::sendEvent(&e.dlg, &f6);
    ASSERT_EQ(script->Requests().size(), 1u);
    EXPECT_EQ(script->Requests().back(), (std::pair<int, std::string>{2, "typed"}));

    // Strip position 5 (0-based 4) is "Lookup single entry": every switched-on pass runs once.
    ASSERT_EQ(e.dlg.lookupStrip()->m_tags.size(), size_t(DictCrawler::LookupButtonCount()));
    e.dlg.model().m_LookupMainTH = 0;
    e.dlg.lookupStrip()->m_nLastPressed = 4;
    e.dlg.OnLookupMenu();
    EXPECT_EQ(script->Requests().size(), 1u + 7u);
    EXPECT_EQ(e.dlg.lookupStrip()->m_nLastPressed, -1);
}
