// Draws the wordsheet windows for screenshots (run under Xvfb):
//   sheet_shot <folder>
// writes wordsheet.png, settings.png, replace.png, find.png and crawl.png.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "core/UserDiffData.h"
#include "sheets/GridCrawlDialog.h"
#include "sheets/GridDialogs.h"
#include "sheets/GridMetrics.h"
#include "sheets/GridView.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetHost.h"

namespace {

// Takes the picture from the screen and not from the widget, so it shows whatever is on top at
// that place; the window is raised first for that reason.
void save(QWidget* w, const QString& path)
{
    w->show();
    w->raise();
    // Showing and painting happen through events, so several rounds are run before the grab;
    // otherwise the window might not be drawn yet.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    // The frame geometry takes in the title bar and borders when a window manager draws them.
    const QRect frame = w->frameGeometry();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir tmp;
    // Settings and documents are pointed into the temporary folder before any window is made, so
    // the user's own are neither read nor changed.
    tw::Settings::setFile(tmp.filePath(QStringLiteral("settings.ini")));
    CUserDiffData::SetDocumentsRootForTesting(tmp.filePath(QStringLiteral("Documents")));
    // Needs the application object above, which supplies the menu font.
    GridMetrics::SetMenuFontHeight(QFontInfo(QApplication::font("QMenu")).pixelSize());

    CGridData g;
    g.m_strTitle = QStringLiteral("Names of the valley");
    const char* names[] = {"Ansel", "Brielle", "Corwin", "Dalia", "Emeric", "Fenna", "Garrick"};
    g.SetHeaderText(1, 0, QStringLiteral("Name"));
    g.SetHeaderText(2, 0, QStringLiteral("Age"));
    g.SetHeaderText(3, 0, QStringLiteral("Courage"));
    g.SetHeaderText(4, 0, QStringLiteral("Alive"));
    g.SetHeaderText(5, 0, QStringLiteral("Notes"));
    // Row 0 holds the headers, so the names take rows 1 to 7. The last round, i = 6, gives age 61
    // and courage 87.
    for (int i = 0; i < 7; ++i) {
        g.SetCellText(1, i + 1, QString::fromLatin1(names[i]));
        g.SetCellText(2, i + 1, QString::number(19 + i * 7));
        g.SetCellText(3, i + 1, QString::number(15 + i * 12));
        g.SetGauge(3, i + 1, 0xFFFFFF, i % 2);
        g.SetCheckbox(4, i + 1, 0x4040EB);
        // The value is 0 in rows 1, 4 and 7 (i = 0, 3, 6) and 1 in the others, so the picture has
        // both states.
        g.FindCell(4, i + 1)->m_nValue = i % 3 != 0;
    }
    g.SetCellText(5, 1, QStringLiteral("a long note that runs into the empty cells beside it"));
    g.SetCellText(5, 3, QStringLiteral("struck"));
    g.SetCellBorder(5, 3, 5, false);
    g.SetCellColor(1, 2, 0x9F9EF0);
    g.SetCellColor(1, 5, 0x75DBFF);
    g.m_bSelection = 1;
    g.m_rcSelection = {4, 1, 5, 3};   // framed, then a selection of its own beside the frame
    g.SetBordersAroundSelection();
    g.m_rcSelection = {1, 4, 2, 6};
    g.SetCellBorder(2, 7, 200, true);
    g.SetCellBorder(2, 7, 4, false);
    // Column 2 now has ages in rows 1 to 7, nothing written in row 8 and a fraction in row 9. All
    // of it must be in place before SumColumn is called.
    g.SetCellText(2, 9, QStringLiteral("1.5"));
    g.SumColumn(2, 10);
    g.m_rcCopyMarquee = {5, 5, 6, 6};
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    const QString path = tmp.filePath(QStringLiteral("names.xbl"));
    // The view opens a path, not a sheet in memory, so the sheet goes through a file.
    tw::saveFileAtomic(path, ar.data());

    // Set before the view opens, because a document asks for its item's title and tag while
    // opening. This hook gives every path the same item.
    sheetHost().getItemInfo = [](const QString&, int& marker, int& tag, int& kind) {
        marker = 1;
        tag = 2;
        kind = 15;
        return QStringLiteral("Names of the valley");
    };
    CGridView* view = CGridView::Open(path, nullptr);
    view->setWindowTitle(QStringLiteral("Wordsheet"));
    view->resize(900, 520);
    view->move(20, 20);
    save(view, out + QStringLiteral("/wordsheet.png"));

    {
        // The block ends the dialog before the next one is drawn, so that it cannot lie over it in
        // the picture.
        tw::SettingsForm shown;
        CGridSettingsDlg settings(110, GridSearchSettings::Load(shown));
        settings.move(40, 40);
        save(&settings, out + QStringLiteral("/settings.png"));
    }
    {
        CGridSelRepDlg replace(GridReplaceSettings{});
        replace.move(40, 40);
        save(&replace, out + QStringLiteral("/replace.png"));
    }

    // The find dialog belongs to the grid, so it is shown and closed through it instead of being
    // made here.
    view->Grid()->ShowFindDialog();
    save(view->Grid()->FindDialog(), out + QStringLiteral("/find.png"));
    view->Grid()->CloseFindDialog();

    {
        CGridCrawlDialog crawl(nullptr);
        // Position 3 of 7 shows the progress part-way.
        crawl.SetRange(7);
        crawl.SetPosition(3);
        crawl.ShowCloudText(QStringLiteral("Match"), 0xB0FF9D);
        crawl.move(40, 40);
        save(&crawl, out + QStringLiteral("/crawl.png"));
    }

    // The sheet counts as unmodified when the view goes.
    view->Sheet().ClearModified();
    // Deleted by hand while the application and the temporary folder, both locals of main, still
    // exist.
    delete view;
    return 0;
}
