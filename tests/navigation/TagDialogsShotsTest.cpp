// Screenshots of the smart tags, smart link, tag search and tag picker
// dialogs over the fixture project, taken only when TW_SHOTS_DIR names a
// folder (run under Xvfb with the xcb platform).
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "itemviews/TraitsRLWnd.h"
#include "navigation/FindTagDlg.h"
#include "navigation/FindTagSelectDlg.h"
#include "navigation/KeywordsDlg.h"
#include "navigation/SmartLink2Dlg.h"
#include "TagDialogsEnv.h"

namespace {

// Read from the environment on every call. An unset variable and an empty one both give an empty
// string, which the test takes as the sign to skip.
QString shotsDir()
{
    return qEnvironmentVariable("TW_SHOTS_DIR");
}

// Grabs the window's rectangle from the screen instead of rendering the widget, so the frame is in
// the picture and so is whatever lies over it; hence the raise first. A failed save ends only this
// function, and the test goes on to the next dialog.
void shoot(QWidget& w, const QString& name)
{
    w.show();
    w.raise();
    w.activateWindow();
    // Events run during this wait, so the window can be mapped and painted before the grab.
    QTest::qWait(400);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = w.frameGeometry();
    const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    ASSERT_TRUE(shot.save(QDir(shotsDir()).filePath(name)));
}

} // namespace

// Each dialog lives in its own block and is gone before the next one is shown. All of them use one
// host, so a change the first makes to the project is there for the later ones.
TEST(TagDialogsShots, TheFourDialogs)
{
    if (shotsDir().isEmpty())
        GTEST_SKIP() << "TW_SHOTS_DIR is not set";
    // Saving a pixmap does not create folders, so a missing one would fail every shot.
    QDir().mkpath(shotsDir());
    NavTestEnv env;
    TagHost host;
    // The colour tag comes from the name's length: Marta 5 % 5 = 0, Old Jonas 9 % 5 = 4, The
    // Captain 11 % 5 = 1.
    for (const char* name : {"Marta", "Old Jonas", "The Captain"})
        host.model.m_Items.AddDocument(host.model.m_Items.GetAt(1), name, 6, "Characters", QString(name) + ".chr", 6)
            ->colorTag = int(strlen(name)) % 5;
    host.model.m_UserTags.AddItem("Foreshadowing", 0xC9CAF7, 0, 0, 0);
    ScopedProjectHost scoped(&host);

    {
        // Declared before the dialog, which is given its address, so that it is destroyed after
        // it.
        tw::CTraitsRLWnd row;
        CKeywordsDlg dlg;
        dlg.SetTagRow(&row);
        dlg.OnInitDialog();
        dlg.move(30, 30);
        dlg.show();
        drainEvents();
        clickItem(dlg.ProjectTagsCloud(), 6, "Anna");
        clickItem(dlg.ProjectTagsCloud(), 6, "Marta");
        clickAddBox(dlg.DocumentTagsCloud());
        dlg.NameEdit()->selectAll();
        QTest::keyClicks(dlg.NameEdit(), "Harbour");
        dlg.ActionRadio(2)->click();
        drainEvents();
        shoot(dlg, "smart-tags.png");
    }
    {
        TraitsItemList card;
        CSmartLink2Dlg dlg;
        dlg.m_LinkList = &card;
        dlg.OnInitDialog();
        dlg.move(30, 30);
        dlg.show();
        drainEvents();
        clickItem(dlg.DocumentsCloud(), 2, "Chapter One");
        clickItem(dlg.DocumentsCloud(), 6, "Anna");
        QTest::keyClicks(dlg.NameEdit(), "x");
        clickAddBox(dlg.LinksCloud());
        dlg.NameEdit()->selectAll();
        QTest::keyClicks(dlg.NameEdit(), "Storm at sea");
        clickItem(dlg.LinksCloud(), 1);   // Anna: her colour tag locks the palette
        shoot(dlg, "smart-link.png");
    }
    {
        TraitsItemList searchTags;
        searchTags.AddItem("Berlin", 0xC8DCDC, 0, 0, 0);
        searchTags.AddItem("Anna", 0xD7C2A5, 0, 0, 0);
        // The window works on these variables and on the tag list, so all three must outlive it.
        int whole = 1, mode = 1;
        auto* window = qobject_cast<CFindTagDlg*>(CreateFindTagWindow(nullptr, searchTags, whole, mode));
        window->move(30, 30);
        window->show();
        window->SearchButton()->click();
        shoot(*window, "tag-search.png");

        {
            // The inner block ends the picker before the window it was built on is deleted.
            CFindTagSelectDlg picker(window);
            picker.OnInitDialog();
            picker.move(80, 120);
            picker.show();
            drainEvents();
            clickItem(picker.TypesCloud(), 6, "Old Jonas");
            shoot(picker, "select-tag.png");
        }
        delete window;
    }
}
