// The grid control, offscreen: editing keys, the wheel, the context menu, the
// clipboard, find and replace, CSV import and sorting of large sheets on a
// worker, picture export and printing.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "controls/InplaceEdit.h"
#include "controls/JobWait.h"
#include "platform/Archive.h"
#include "platform/Settings.h"
#include "sheets/GridClipboard.h"
#include "sheets/GridDialogs.h"
#include "sheets/GridMetrics.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetTestUtil.h"
#include "sheets/SheetUi.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"
#include "controls/WaitUntil.h"

using namespace sheettest;

namespace {

// Modal dialogs and menus of the sheets that no test answers fail the test.
class SheetWidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        GridMetrics::SetMenuFontHeight(12);
        tw::Settings::setFile(m_dir.file(QStringLiteral("settings.ini")));
        CUserDiffDataRoots();
        sheetui::setModalHook([](QDialog& d) {
            ADD_FAILURE() << "A dialog came up that the test does not answer: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        });
        sheetui::setMenuHook([](const QStringList&) {
            ADD_FAILURE() << "A menu came up that the test does not answer";
            return QString();
        });
    }
    void CUserDiffDataRoots();
    twtest::TempDir m_dir;
};

} // namespace

#include "core/UserDiffData.h"

void SheetWidgetEnvironment::CUserDiffDataRoots()
{
    CUserDiffData::SetDocumentsRootForTesting(m_dir.file(QStringLiteral("Documents")));
    CUserDiffData::SetProgramFolderForTesting(m_dir.file(QStringLiteral("Program")));
}

static ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new SheetWidgetEnvironment);

namespace {

class GridWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.resize(800, 600);
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        QApplication::processEvents();
    }
    CGridData& g() { return grid.Model(); }
    QLineEdit* editorLine() const
    {
        return grid.Editor() ? qobject_cast<QLineEdit*>(grid.Editor()->editor()) : nullptr;
    }
    void paint() { grid.repaint(); }

    CGridWnd grid;
};

} // namespace

TEST_F(GridWndTest, ZoomGivesFontAndRowHeight)
{
    grid.SetZoom(110);
    EXPECT_EQ(grid.CellFontSize(), 13);
    EXPECT_EQ(grid.RowHeight(), 24);
    grid.SetZoom(20);
    EXPECT_EQ(grid.CellFontSize(), 10);
    EXPECT_EQ(grid.RowHeight(), 18);
}

// Grid Settings closed with OK marks the sheet changed only when its zoom
// changed; the web search settings are the program's, not the sheet's.
TEST_F(GridWndTest, GridSettingsMarkTheSheetChangedOnlyForANewZoom)
{
    for (const int step : {0, 10}) {
        SCOPED_TRACE(step);
        g().SetModified(false);
        const int zoom = g().m_nZoom;
        sheetui::setModalHook([step](QDialog& d) {
            if (QSlider* slider = d.findChild<QSlider*>())
                slider->setValue(slider->value() + step);
            return int(QDialog::Accepted);
        });
        grid.ShowSettings();
        EXPECT_EQ(g().IsModified(), step != 0);
        EXPECT_EQ(g().m_nZoom != zoom, step != 0);
    }
    sheetui::setModalHook([](QDialog&) { ADD_FAILURE() << "unexpected dialog"; return int(QDialog::Rejected); });
}

// A web search address typed in Grid Settings and then Escape: the writer is
// asked over the dialog, and the address is stored or dropped as answered.
TEST_F(GridWndTest, AnAddressTypedInGridSettingsIsAskedAboutBeforeEscapeDropsIt)
{
    const QString typed = QStringLiteral("https://www.example.org/find?q=");
    for (const int answer : {int(tw::ui::IDYES), int(tw::ui::IDNO)}) {
        SCOPED_TRACE(answer);
        tw::Settings::remove(QStringLiteral("Search"), QString());
        tw::SettingsForm before;
        const QString old = GridSearchSettings::Load(before).url;
        CGridWnd sheet;   // reads the settings as a window opened now
        twtest::MessageBoxRecorder boxes({answer});
        sheetui::setModalHook([&](QDialog& d) {
            d.show();
            auto* url = d.findChild<QLineEdit*>(QStringLiteral("url"));
            url->setText(typed);
            QTest::keyClick(url, Qt::Key_Escape);
            EXPECT_EQ(boxes.requests().size(), 1u);
            if (!boxes.requests().empty())
                EXPECT_EQ(boxes.requests().front().parent, &d);
            return d.result();
        });
        sheet.ShowSettings();
        tw::SettingsForm after;
        EXPECT_EQ(GridSearchSettings::Load(after).url, answer == tw::ui::IDYES ? typed : old);
    }
    sheetui::setModalHook([](QDialog& d) {
        ADD_FAILURE() << "A dialog came up that the test does not answer: " << d.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
}

TEST_F(GridWndTest, TypingReplacesEnterEditsEscapeRestores)
{
    text(g(), 1, 1, QStringLiteral("old"));
    cursor(g(), 1, 1);
    paint();
    QTest::keyClick(&grid, Qt::Key_N);
    ASSERT_NE(editorLine(), nullptr);
    EXPECT_EQ(editorLine()->text(), QStringLiteral("n"));
    QTest::keyClick(editorLine(), Qt::Key_Return);
    TW_WAIT_TRUE(!grid.EditorOpen());
    EXPECT_EQ(g().FindCell(1, 1)->m_strText, QStringLiteral("n"));
    EXPECT_EQ(g().m_nCursorRow, 2);   // Enter moves one row down

    cursor(g(), 1, 1);
    paint();
    QTest::keyClick(&grid, Qt::Key_Return);   // Enter opens with the caret after the text
    ASSERT_NE(editorLine(), nullptr);
    EXPECT_EQ(editorLine()->cursorPosition(), 1);
    QTest::keyClicks(editorLine(), QStringLiteral("ew"));
    QTest::keyClick(editorLine(), Qt::Key_Tab);   // Tab commits and moves right
    EXPECT_FALSE(grid.EditorOpen());
    EXPECT_EQ(g().FindCell(1, 1)->m_strText, QStringLiteral("new"));
    EXPECT_EQ(g().m_nCursorColumn, 2);

    cursor(g(), 1, 1);
    paint();
    QTest::keyClick(&grid, Qt::Key_X);
    twtest::MessageBoxRecorder drop({tw::ui::IDNO});   // Escape asks about the typed "x": "Drop it"
    QTest::keyClick(editorLine(), Qt::Key_Escape);
    TW_WAIT_TRUE(!grid.EditorOpen());
    EXPECT_EQ(drop.requests().size(), 1u);
    EXPECT_EQ(g().FindCell(1, 1)->m_strText, QStringLiteral("new"));
}

TEST_F(GridWndTest, CursorKeysAndTheSheetsEnd)
{
    cursor(g(), 1, 1);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(g().m_nCursorColumn, 31);
    paint();
    QTest::keyClick(&grid, Qt::Key_A);   // past the last column: no editor
    EXPECT_FALSE(grid.EditorOpen());
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(g().m_nCursorColumn, 30);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(g().m_nCursorRow, 1);
}

TEST_F(GridWndTest, GaugeAndCheckboxOpenNoEditor)
{
    g().SetGauge(1, 1, 0x9B68FB, 0);
    g().SetCheckbox(2, 1, 0x4040EB);
    paint();
    for (int column : {1, 2}) {
        cursor(g(), column, 1);
        QTest::mouseDClick(&grid, Qt::LeftButton, Qt::NoModifier, QPoint(50 + 100 * column - 50, 36));
        EXPECT_FALSE(grid.EditorOpen()) << column;
    }
}

TEST_F(GridWndTest, WheelScrollsByRows)
{
    paint();
    auto wheel = [this](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(100, 100), grid.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&grid, &e);
    };
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(grid.ScrollY(), -5 * 24);
    wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(grid.ScrollY(), -55 * 24);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(grid.ScrollY(), -54 * 24);
    for (int i = 0; i < 5; ++i)
        wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(grid.ScrollY(), (600 - 17) - 101 * 24);   // never below the last row
    for (int i = 0; i < 5; ++i)
        wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(grid.ScrollY(), 0);
}

TEST_F(GridWndTest, ContextMenuItemsFollowTheSelection)
{
    const QString del = QStringLiteral("Delete (Shift Cells <<)"), ins = QStringLiteral("Insert Empty (Shift Cells >>)");
    select(g(), 0, 0, 27, 101);
    EXPECT_EQ(grid.ContextMenuItems(), QStringList());
    select(g(), 3, 0, 3, 101);
    EXPECT_EQ(grid.ContextMenuItems(),
              (QStringList{"Insert Column", "Delete Column", "", "Copy", "Paste", "", "Rename Column"}));
    select(g(), 3, 0, 4, 101);
    EXPECT_EQ(grid.ContextMenuItems(), (QStringList{"Insert Columns", "Delete Columns", "", "Copy", "Paste"}));
    select(g(), 0, 5, 27, 5);
    EXPECT_EQ(grid.ContextMenuItems(), (QStringList{"Insert Row", "Delete Row", "", "Copy", "Paste"}));
    select(g(), 0, 5, 27, 7);
    EXPECT_EQ(grid.ContextMenuItems(), (QStringList{"Insert Rows", "Delete Rows", "", "Copy", "Paste"}));
    select(g(), 1, 1, 2, 2);
    EXPECT_EQ(grid.ContextMenuItems(), (QStringList{"Copy", "Paste", "", del, ins}));
    g().ClearSelection();
    cursor(g(), 2, 2);
    EXPECT_EQ(grid.ContextMenuItems(), (QStringList{"Paste Cells", "Paste Text", "", del, ins}));
    text(g(), 2, 2, QStringLiteral("word"));
    const QStringList onCell = grid.ContextMenuItems();
    EXPECT_EQ(onCell.first(), QStringLiteral("Copy"));
    EXPECT_EQ(onCell.last(), QStringLiteral("Search Web"));
    EXPECT_EQ(onCell.size(), 11);

    // The chosen item runs: "Insert Empty" moves the cell right.
    sheetui::setMenuHook([&](const QStringList& items) {
        EXPECT_EQ(items, grid.ContextMenuItems());
        return ins;
    });
    grid.ShowContextMenu(QPoint(10, 10));
    sheetui::setMenuHook([](const QStringList&) { ADD_FAILURE() << "unexpected menu"; return QString(); });
    EXPECT_EQ(g().FindCell(3, 2)->m_strText, QStringLiteral("word"));
}

TEST_F(GridWndTest, CopyAndPasteBetweenSheetsAndFromText)
{
    text(g(), 1, 1, QStringLiteral("a"));
    g().SetGauge(2, 1, 0x123456, 1);
    g().FindCell(2, 1)->m_nBorders = 0x13;
    select(g(), 1, 1, 2, 1);
    grid.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a,50%"));

    CGridWnd other;
    other.Model().m_nCursorColumn = 3;
    other.Model().m_nCursorRow = 4;
    other.Paste();
    ASSERT_NE(other.Model().FindCell(4, 4), nullptr);
    EXPECT_EQ(other.Model().FindCell(3, 4)->m_strText, QStringLiteral("a"));
    EXPECT_EQ(other.Model().FindCell(4, 4)->m_nType, kCellGauge);
    EXPECT_EQ(other.Model().FindCell(4, 4)->m_nBorders, 0x13u);

    // Text from another program pastes as text; "Paste Cells" still pastes the cells.
    QGuiApplication::clipboard()->setText(QStringLiteral("p,q"));
    CGridWnd third;
    third.Model().m_nCursorColumn = 1;
    third.Model().m_nCursorRow = 1;
    third.Paste();
    EXPECT_EQ(third.Model().FindCell(2, 1)->m_strText, QStringLiteral("q"));
    third.Model().m_nCursorRow = 5;
    third.RunContextItem(QStringLiteral("Paste Cells"));
    EXPECT_EQ(third.Model().FindCell(2, 5)->m_nType, kCellGauge);

    // The private format of another process pastes its text, not this one's cells.
    auto* foreign = new QMimeData;
    foreign->setText(QStringLiteral("x,y"));
    GridClipboard::Owner owner = GridClipboard::Current();
    owner.process ^= 0xABCDEF;
    foreign->setData(QString::fromLatin1(GridClipboard::kMimeType), GridClipboard::Encode(owner, QStringLiteral("x,y")));
    QGuiApplication::clipboard()->setMimeData(foreign);
    third.Model().m_nCursorRow = 8;
    third.Paste();
    EXPECT_EQ(third.Model().FindCell(1, 8)->m_strText, QStringLiteral("x"));
    EXPECT_EQ(third.Model().FindCell(2, 8)->m_nType, kCellText);
}

TEST_F(GridWndTest, FindAndF3)
{
    text(g(), 2, 3, QStringLiteral("Banana"));
    text(g(), 1, 7, QStringLiteral("plan"));
    paint();
    QTest::keyClick(&grid, Qt::Key_F3);   // before any search: nothing
    EXPECT_EQ(g().m_nCursorColumn, -1);
    grid.FindNext(QStringLiteral("an"), false);
    EXPECT_EQ(g().m_nCursorRow, 3);
    QTest::keyClick(&grid, Qt::Key_F3);
    EXPECT_EQ(g().m_nCursorRow, 7);

    grid.ShowFindDialog();
    CGridSimpleFindDlg* dlg = grid.FindDialog();
    ASSERT_NE(dlg, nullptr);
    grid.ShowFindDialog();   // twice: still one dialog
    EXPECT_EQ(grid.FindDialog(), dlg);
    EXPECT_EQ(g().m_nFindRow, 1);
    dlg->findChild<QLineEdit*>(QStringLiteral("findText"))->setText(QStringLiteral("plan"));
    dlg->FindNextClicked();
    EXPECT_EQ(g().m_nCursorRow, 7);
    grid.CloseFindDialog();
    TW_WAIT_TRUE(grid.FindDialog() == nullptr);
}

// The Find window ends by its Cancel button and by Escape as by its close
// box, and a search that finds nothing says so: in the whole sheet, or after
// the last match (the next starts again at the top).
TEST_F(GridWndTest, TheFindWindowClosesOnCancelOrEscapeAndSaysWhenNothingIsFound)
{
    text(g(), 2, 3, QStringLiteral("Banana"));
    paint();
    const struct {
        const char* name;
        std::function<void(CGridSimpleFindDlg*)> close;
    } ways[] = {
        {"Cancel", [](CGridSimpleFindDlg* d) {
             QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
         }},
        {"Escape", [](CGridSimpleFindDlg* d) {
             QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("findText")), Qt::Key_Escape);
         }},
        {"close box", [](CGridSimpleFindDlg* d) { d->close(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        grid.ShowFindDialog();
        QPointer<CGridSimpleFindDlg> dlg = grid.FindDialog();
        ASSERT_TRUE(dlg);
        TW_WAIT_TRUE(dlg->isVisible());
        w.close(dlg);
        TW_WAIT_TRUE(dlg.isNull());
        EXPECT_EQ(grid.FindDialog(), nullptr);
    }

    grid.ShowFindDialog();
    CGridSimpleFindDlg* dlg = grid.FindDialog();
    ASSERT_TRUE(dlg);
    auto* what = dlg->findChild<QLineEdit*>(QStringLiteral("findText"));
    {
        twtest::MessageBoxRecorder boxes;
        what->setText(QStringLiteral("cherry"));
        dlg->FindNextClicked();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("\"cherry\" was not found in the sheet."));
        EXPECT_EQ(boxes.requests().front().parent, dlg);
    }
    {
        twtest::MessageBoxRecorder boxes;
        what->setText(QStringLiteral("nan"));
        dlg->FindNextClicked();
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_EQ(g().m_nCursorRow, 3);
        dlg->FindNextClicked();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("\"nan\" was not found after the last match.")))
            << boxes.lastText().toStdString();
        dlg->FindNextClicked();   // from the top again
        EXPECT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(g().m_nCursorRow, 3);
    }
    grid.CloseFindDialog();
    TW_WAIT_TRUE(grid.FindDialog() == nullptr);
}

TEST_F(GridWndTest, ReplaceInSelection)
{
    {
        twtest::MessageBoxRecorder boxes;
        grid.ReplaceInSelection();
        EXPECT_EQ(boxes.lastText(), QStringLiteral("This works on selection only"));
    }
    text(g(), 1, 1, QStringLiteral("Cat cat"));
    text(g(), 1, 2, QStringLiteral("dog"));
    select(g(), 1, 1, 1, 2);
    sheetui::setModalHook([](QDialog& d) {
        auto& dlg = dynamic_cast<CGridSelRepDlg&>(d);
        dlg.findChild<QLineEdit*>(QStringLiteral("find"))->setText(QStringLiteral("cat"));
        dlg.findChild<QLineEdit*>(QStringLiteral("replace"))->setText(QStringLiteral("cow"));
        auto* cs = dlg.findChild<QCheckBox*>(QStringLiteral("caseSensitive"));
        cs->setChecked(false);
        EXPECT_FALSE(dlg.EndOfWordEnabled());   // only with case sensitivity
        dlg.findChild<QCheckBox*>(QStringLiteral("deleteCell"))->setChecked(true);
        return int(QDialog::Accepted);
    });
    grid.ReplaceInSelection();
    sheetui::setModalHook([](QDialog&) { ADD_FAILURE() << "unexpected dialog"; return int(QDialog::Rejected); });
    EXPECT_EQ(g().FindCell(1, 1)->m_strText, QStringLiteral("cow cat"));
    EXPECT_EQ(g().FindCell(1, 2), nullptr);
    EXPECT_EQ(grid.m_replace.findText, QStringLiteral("cat"));   // kept for next time
}

TEST_F(GridWndTest, InsertTextLinesAndWords)
{
    cursor(g(), 2, 2);
    grid.InsertText(QStringLiteral("a\r\nb\r\n\r\nc"), 0);
    EXPECT_EQ(g().FindCell(2, 2)->m_strText, QStringLiteral("a"));
    EXPECT_EQ(g().FindCell(2, 3)->m_strText, QStringLiteral("b"));
    EXPECT_EQ(g().FindCell(2, 4)->m_strText, QStringLiteral("c"));
    EXPECT_EQ(g().m_nCursorColumn, 2);
    EXPECT_EQ(g().m_nCursorRow, 4);
    grid.InsertText(QStringLiteral("one"), 0);
    EXPECT_EQ(g().m_nCursorColumn, 3);
    cursor(g(), 26, 5);
    grid.InsertText(QStringLiteral("last"), 0);
    EXPECT_EQ(g().m_nCursorColumn, 1);
    EXPECT_EQ(g().m_nCursorRow, 6);
}

TEST_F(GridWndTest, ScrolledHeaderStaysAndTakesClicks)
{
    grid.ResetScroll();
    QWheelEvent e(QPointF(100, 100), grid.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&grid, &e);
    paint();
    QTest::mousePress(&grid, Qt::RightButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_EQ(g().m_nCursorRow, 0);
    EXPECT_TRUE(g().m_bSelection);   // the column header selected its column
    EXPECT_EQ(g().m_rcSelection.left, 2);
}

TEST_F(GridWndTest, PictureExportSize)
{
    text(g(), 3, 9, QStringLiteral("last"));
    const QImage image = grid.RenderSheetImage();
    EXPECT_EQ(image.width(), 50 + 4 * 100);   // columns 0 to 4
    EXPECT_EQ(image.height(), 11 * 24);        // rows 0 to 10

    CGridWnd empty;
    const QImage small = empty.RenderSheetImage();
    EXPECT_EQ(small.width(), 150);
    EXPECT_EQ(small.height(), 2 * 24);
}

TEST_F(GridWndTest, ExportAsImageWritesTheChosenFormat)
{
    twtest::TempDir dir;
    text(g(), 1, 1, QStringLiteral("x"));
    // A name without an extension is a PNG; one no format belongs to is
    // reported, never passed over in silence.
    const struct { const char* typed; const char* written; bool reported; } cases[] = {
        {"sheet.png", "sheet.png", false},
        {"sheet.jpg", "sheet.jpg", false},
        {"plain", "plain.png", false},
        {"sheet.webp", "", true},
    };
    for (const auto& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.typed));
        tw::ui::Hooks h = tw::ui::hooks();
        const tw::ui::Hooks old = tw::ui::setHooks([&] {
            tw::ui::Hooks n = h;
            n.fileDialog = [path](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
            return n;
        }());
        size_t messages = 0;
        {
            twtest::MessageBoxRecorder boxes;
            grid.ExportAsImage();
            messages = boxes.requests().size();
        }
        tw::ui::setHooks(old);
        EXPECT_EQ(messages, c.reported ? 1u : 0u) << c.typed;
        if (*c.written)
            EXPECT_TRUE(QFile::exists(dir.file(QString::fromLatin1(c.written)))) << c.typed;
        else
            EXPECT_FALSE(QFile::exists(path)) << c.typed;
    }
    QImage back(dir.file(QStringLiteral("sheet.png")));
    EXPECT_EQ(back.width(), 250);
}

TEST_F(GridWndTest, WholeRowCommandsMakeNoCellPastTheLastColumn)
{
    const struct { const char* name; std::function<void()> run; } commands[] = {
        {"colour", [this] { g().SetColorOnSelection(0x75DBFF); }},
        {"gauge", [this] { g().SetGaugeOnSelection(0xE9B97B, 1); }},
        {"checkbox", [this] { grid.SetCheckboxOnSelection(); }},
        {"all borders", [this] { grid.SetBorder(200, 1); }},
        {"bottom border", [this] { grid.SetBorder(0, 1); }},
        {"around the selection", [this] { grid.SetBorder(100, 1); }},
    };
    const struct { const char* name; std::function<void()> select; } selections[] = {
        {"row header click", [this] {
             const int h = g().m_nRowHeight;
             g().MouseDown(GridPoint{10, 2 * h + h / 2}, 0, 0, kModNone);
             g().MouseUp(kModNone);
         }},
        {"Select Row", [this] {
             cursor(g(), 3, 2);
             grid.SelectRow();
         }},
    };
    twtest::TempDir dir;
    for (const auto& s : selections) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(s.name) + " + " + c.name);
            g().RemoveAll();
            text(g(), 1, 2, QStringLiteral("12"));
            s.select();
            ASSERT_TRUE(g().m_bSelection);
            c.run();
            const int last = g().m_nColumnCount - 1;   // column 26, "Z"
            EXPECT_EQ(g().GetMaxColumn(), last);
            if (std::string_view(c.name) == "around the selection") {
                ASSERT_NE(g().FindCell(last, 2), nullptr);
                EXPECT_TRUE(g().FindCell(last, 2)->m_nBorders & kBorderRight);
            }
            // The exported row has one field per column, as the sheet shows it.
            const QString csv = dir.file(QStringLiteral("row.csv"));
            ASSERT_TRUE(g().ExportCsv(csv));
            QStringList lines = QString::fromUtf8(twtest::readFile(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(lines[1].trimmed().split(QLatin1Char(',')).size(), last);
        }
    }
}

TEST_F(GridWndTest, PrintsEveryColumnOnWholeColumnPages)
{
    twtest::TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file(QStringLiteral("sheet.pdf")));
    const GridPrintLayout probe = grid.BeginPrinting(printer);
    // Columns of uneven widths that fill about twice the printable width.
    const int width = probe.printableWidth / 7 + 13;
    int columns = 1;
    while (g().GetColumnEdge(columns, true) - 50 < 2 * probe.printableWidth - width) {
        g().SetColumnWidth(columns, width);
        ++columns;
    }
    for (int c = 1; c < columns; ++c)
        text(g(), c, 3, QString::number(c));
    ASSERT_TRUE(grid.PrintAll(printer));
    const GridPrintLayout& l = grid.m_print;
    EXPECT_EQ(l.pagesAcross, 2);
    EXPECT_EQ(l.pagesDown, 1);
    // Every used column is on a page, and pages start on whole columns.
    int first, last, row;
    l.PageRange(1, first, last, row);
    EXPECT_EQ(first, 0);
    int first2, last2;
    l.PageRange(2, first2, last2, row);
    EXPECT_EQ(first2, last + 1);
    EXPECT_EQ(last2, columns - 1);
    EXPECT_LE(g().GetColumnEdge(last, true), l.printableWidth);
    const std::string pdf = twtest::readFile(dir.file(QStringLiteral("sheet.pdf")));
    size_t pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    EXPECT_EQ(pages, 2u);
    // The selection and the cursor are still there after printing.
    EXPECT_EQ(g().m_nGridDimming, 30);
}

namespace {

// The sheet's ".xbl" body: every cell in its order with every stored field.
std::string Body(CGridData& sheet)
{
    tw::ArchiveWriter ar;
    const int modified = sheet.m_bModified;
    sheet.Serialize(ar);
    sheet.m_bModified = modified;
    return ar.take();
}

// 1,200 rows of 24 fields (words, numbers, gauges, checkboxes; some left
// empty), with row headers, as a CSV file.
QString LargeCsv(const twtest::TempDir& dir)
{
    std::string body;
    uint32_t n = 5;
    for (int r = 1; r <= 1200; ++r) {
        for (int c = 1; c <= 24; ++c) {
            n = n * 1103515245u + 12345u;
            const int v = int((n >> 16) % 500);
            if (c > 1)
                body += ',';
            switch ((c + r) % 5) {
            case 0: body += "word" + std::to_string(v % 40); break;
            case 1: body += std::to_string(v); break;
            case 2: body += std::to_string(v % 101) + "%"; break;
            case 3: body += v % 2 ? "[TRUE]" : "[FALSE]"; break;
            default: break;   // an empty field: no cell
            }
        }
        body += "\n";
    }
    return dir.write(QStringLiteral("large.csv"), body);
}

// Answers the next file dialog with a path.
struct ChosenFile {
    explicit ChosenFile(const QString& path)
    {
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [path](const tw::ui::FileDialogRequest&) { return QStringList{path}; };
        m_old = tw::ui::setHooks(h);
    }
    ~ChosenFile() { tw::ui::setHooks(m_old); }
    tw::ui::Hooks m_old;
};

// Presses Stop at the first look at the job, or only records the looks.
struct StopPresser {
    explicit StopPresser(bool press)
    {
        m_old = tw::SetJobWaitHook([this, press](JobProgress& progress) {
            ++looks;
            if (press)
                progress.stopRequested = true;
        });
    }
    ~StopPresser() { tw::SetJobWaitHook(m_old); }
    tw::JobWaitHook m_old;
    int looks = 0;
};

} // namespace

// A large sheet is read and sorted on a worker; what the window ends with is
// what the sheet's own import and sort make, cell for cell, with the same
// undo, and the position index the worker built finds what a fresh one finds.
TEST_F(GridWndTest, ImportAndSortOnAWorkerMatchTheSheetsOwn)
{
    twtest::TempDir dir;
    const QString path = LargeCsv(dir);
    CGridData twin;
    ASSERT_TRUE(twin.ImportCsv(path));
    ASSERT_GT(twin.GetCellCount(), CGridWnd::kCellsSortedOnAWorker);
    {
        ChosenFile chosen(path);
        StopPresser watch(false);
        EXPECT_EQ(grid.ImportCsv(), 1);
        EXPECT_GE(watch.looks, 1);   // the import ran as a job
    }
    EXPECT_EQ(Body(g()), Body(twin));
    EXPECT_EQ(g().m_nRowCount, twin.m_nRowCount);

    for (auto* sheet : {&g(), &twin}) {
        sheet->SetHeaderText(0, 3, QStringLiteral("third"));
        sheet->SetHeaderText(2, 0, QStringLiteral("Names"));
    }
    for (int column : {4, 1, 3}) {          // words, checkboxes, numbers
        for (bool ascending : {true, false}) {
            for (auto* sheet : {&g(), &twin})
                select(*sheet, column, 0, column, sheet->m_nRowCount);
            StopPresser watch(false);
            grid.SortColumn(ascending);
            EXPECT_GE(watch.looks, 1);
            twin.SortByColumn(ascending);
            EXPECT_EQ(Body(g()), Body(twin)) << column << ascending;
            for (int r = 0; r <= 1201; r += 7)
                for (int c = 0; c <= 26; ++c) {
                    const CGridCell* found = g().FindCell(c, r);
                    EXPECT_EQ(found ? found->m_strText : QString("-"),
                              twin.FindCell(c, r) ? twin.FindCell(c, r)->m_strText : QString("-"));
                }
        }
    }
    // The index the worker built is the one the sheet would build itself.
    std::vector<const CGridCell*> found;
    for (int r = 0; r <= 1201; ++r)
        for (int c = 0; c <= 26; ++c)
            found.push_back(g().FindCell(c, r));
    g().PositionsChanged();
    size_t k = 0;
    for (int r = 0; r <= 1201; ++r)
        for (int c = 0; c <= 26; ++c)
            ASSERT_EQ(g().FindCell(c, r), found[k++]) << c << "," << r;

    g().Undo();
    twin.Undo();
    EXPECT_EQ(Body(g()), Body(twin));
}

// Stop leaves the sheet as it was: no cell, no undo, no modified flag changes.
TEST_F(GridWndTest, StopLeavesTheSheetAsItWas)
{
    twtest::TempDir dir;
    const QString path = LargeCsv(dir);
    text(g(), 2, 2, QStringLiteral("kept"));
    g().ClearModified();
    {
        ChosenFile chosen(path);
        StopPresser stop(true);
        EXPECT_EQ(grid.ImportCsv(), 1);
        EXPECT_GE(stop.looks, 1);
    }
    EXPECT_EQ(g().GetCellCount(), 1);
    EXPECT_EQ(g().FindCell(2, 2)->m_strText, QStringLiteral("kept"));
    EXPECT_FALSE(g().IsModified());

    ASSERT_TRUE(g().ImportCsv(path));
    g().DiscardUndo();
    g().ClearModified();
    select(g(), 4, 0, 4, g().m_nRowCount);
    const std::string before = Body(g());
    {
        StopPresser stop(true);
        grid.SortColumn(true);
        EXPECT_GE(stop.looks, 1);
    }
    EXPECT_FALSE(g().IsModified());
    EXPECT_FALSE(g().HasUndo());
    EXPECT_EQ(Body(g()), before);
}


// A double-click on a cell and the keys typed after it, while a large sheet
// sorts on a worker, wait for the sort: once it is in place, the cell
// clicked (as the sorted sheet shows it) opens and takes the typed text, in
// the order typed. Keys that no cell takes then (a whole column chosen) are
// not dropped unsaid.
TEST_F(GridWndTest, ACellDoubleClickedAndTypedIntoWhileTheSheetSortsTakesTheTextAfterTheSort)
{
    twtest::TempDir dir;
    std::string csv;
    uint32_t n = 11;
    for (int r = 1; r <= 12000; ++r) {
        n = n * 1103515245u + 12345u;
        csv += "word" + std::to_string((n >> 16) % 9000) + ",note" + std::to_string(r) + "\n";
    }
    const QString path = dir.write(QStringLiteral("words.csv"), csv);
    ASSERT_TRUE(g().ImportCsv(path));
    ASSERT_GE(g().GetCellCount(), CGridWnd::kCellsSortedOnAWorker);
    g().DiscardUndo();
    paint();
    CGridData twin;
    ASSERT_TRUE(twin.ImportCsv(path));
    select(twin, 1, 0, 1, twin.m_nRowCount);
    twin.SortByColumn(true);
    ASSERT_NE(twin.FindCell(2, 3), nullptr);
    const QString sorted = twin.FindCell(2, 3)->m_strText;
    ASSERT_NE(twin.FindCell(2, 4), nullptr);
    const QString nextSorted = twin.FindCell(2, 4)->m_strText;

    // Where the cell (2, 3) is on the screen, whatever it holds.
    GridRect rc;
    g().GetCellTextAndRect(2, 3, grid.ScrollX(), grid.ScrollY(), rc);
    const QPoint at(rc.left + 4, (rc.top + rc.bottom) / 2);
    QStringList reasons;
    tw::ui::Hooks hooks = tw::ui::hooks();
    const tw::ui::Hooks saved = hooks;
    hooks.showReason = [&reasons](QWidget*, const QString& why) { reasons << why; };
    tw::ui::setHooks(hooks);

    const struct {
        const char* what;
        bool click;
        QString cell;   // what the cell (2, 3) holds after the sort
        bool more;      // the next cell typed into after the Return
        QString next;   // what the cell (2, 4) holds after the sort
    } cases[] = {
        {"double-clicked and typed into", true, sorted + QStringLiteral("Keep"), false, nextSorted},
        {"double-clicked, typed into and the next cell typed", true, sorted + QStringLiteral("Keep"), true,
         QStringLiteral("More")},
        {"typed with the column chosen", false, sorted, false, nextSorted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(g().ImportCsv(path));
        paint();
        select(g(), 1, 0, 1, g().m_nRowCount);
        // The keys are the sheet's (a window another test left has none of them).
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        ASSERT_EQ(QGuiApplication::focusObject(), &grid);
        reasons.clear();
        int looks = 0;
        bool openDuring = false;
        QString cellDuring;
        const tw::JobWaitHook old = tw::SetJobWaitHook([&](JobProgress&) {
            if (looks++ != 0)
                return;
            if (c.click) {   // a press, and the second press a double-click
                QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseDClick(&grid, Qt::LeftButton, Qt::NoModifier, at);
            }
            QTest::keyClick(&grid, Qt::Key_End);
            QTest::keyClicks(&grid, QStringLiteral("Keep"));
            QTest::keyClick(&grid, Qt::Key_Return);
            if (c.more) {   // keys after the Return are the next cell's
                QTest::keyClicks(&grid, QStringLiteral("More"));
                QTest::keyClick(&grid, Qt::Key_Return);
            }
            openDuring = grid.EditorOpen();
            cellDuring = g().FindCell(2, 3) ? g().FindCell(2, 3)->m_strText : QString();
        });
        grid.SortColumn(true);
        tw::SetJobWaitHook(old);
        ASSERT_GE(looks, 1);   // the sort ran as a job
        EXPECT_FALSE(openDuring);
        EXPECT_FALSE(cellDuring.contains(QStringLiteral("Keep")));
        twtest::waitFor([] { return tw::InputHeldForJobs() == 0; });
        // The Return typed last ends the editor (at its next event).
        twtest::waitFor([this] { return !grid.EditorOpen(); });
        ASSERT_NE(g().FindCell(2, 3), nullptr);
        EXPECT_EQ(g().FindCell(2, 3)->m_strText, c.cell);
        ASSERT_NE(g().FindCell(2, 4), nullptr);
        EXPECT_EQ(g().FindCell(2, 4)->m_strText, c.next);
        EXPECT_EQ(g().FindCell(1, 3)->m_strText, twin.FindCell(1, 3)->m_strText);
        if (c.click)
            EXPECT_TRUE(reasons.isEmpty()) << reasons.join(u'|').toStdString();
        else
            EXPECT_EQ(reasons.size(), 4) << reasons.join(u'|').toStdString();   // one for each letter
    }
    tw::ui::setHooks(saved);
}

// A sort on a worker is one undo step over a painted sheet: Undo brings back
// the sheet as it was, Redo the sorted one, and a cell typed into after the
// sort is taken back alone; a sort that moves no row takes no step, leaves
// the step before it and the modified flag as they were.
TEST_F(GridWndTest, SortOnAWorkerIsOneUndoStep)
{
    twtest::TempDir dir;
    ASSERT_TRUE(g().ImportCsv(LargeCsv(dir)));
    g().DiscardUndo();
    g().ClearModified();
    paint();
    // What each position holds, row by row.
    const auto rows = [this] {
        QStringList all;
        for (int r = 0; r <= 1201; ++r) {
            QString line;
            for (int c = 0; c <= 26; ++c) {
                const CGridCell* cell = g().FindCell(c, r);
                line += (cell ? cell->m_strText : QStringLiteral("-")) + u'|';
            }
            all << line;
        }
        return all;
    };
    const QStringList unsorted = rows();
    select(g(), 3, 0, 3, g().m_nRowCount);
    {
        StopPresser watch(false);
        grid.SortColumn(true);
        EXPECT_GE(watch.looks, 1);   // the sort ran as a job
    }
    paint();
    EXPECT_TRUE(g().IsModified());
    ASSERT_TRUE(g().HasUndo());
    const QStringList sorted = rows();
    ASSERT_NE(sorted, unsorted);
    // Every row travelled whole: the same rows, in another order.
    QStringList a = sorted, b = unsorted;
    a.sort();
    b.sort();
    EXPECT_TRUE(a == b);

    for (int round = 0; round < 2; ++round) {
        g().Undo();
        paint();
        EXPECT_TRUE(rows() == unsorted) << round;
        g().Redo();
        paint();
        EXPECT_TRUE(rows() == sorted) << round;
    }

    // An edit after the sort: its Undo takes back that cell alone.
    const QString before = g().FindCell(5, 7) ? g().FindCell(5, 7)->m_strText : QString();
    g().SetCellText(5, 7, QStringLiteral("typed after the sort"));
    paint();
    const QStringList typed = rows();
    g().Undo();
    EXPECT_TRUE(rows() == sorted);
    g().Redo();
    EXPECT_EQ(g().FindCell(5, 7)->m_strText, QStringLiteral("typed after the sort"));

    // A sort by an empty column moves no row: the typed cell's step stays.
    g().ClearModified();
    select(g(), 25, 0, 25, g().m_nRowCount);
    {
        StopPresser watch(false);
        grid.SortColumn(false);
        EXPECT_GE(watch.looks, 1);
    }
    EXPECT_FALSE(g().IsModified());
    EXPECT_TRUE(rows() == typed);
    g().Undo();
    EXPECT_TRUE(rows() == sorted);
    EXPECT_EQ(g().FindCell(5, 7) ? g().FindCell(5, 7)->m_strText : QString(), before);
}

namespace {

// Every cell of a sheet, headers included, in position order.
QStringList Cells(const CGridData& sheet)
{
    QStringList out;
    for (int i = 0; i < sheet.GetCellCount(); ++i) {
        const CGridCell* c = sheet.GetCellAt(i);
        out << QStringLiteral("%1,%2 %3 %4 %5 %6")
                   .arg(c->m_nColumn)
                   .arg(c->m_nRow)
                   .arg(c->m_nType)
                   .arg(c->m_nValue)
                   .arg(c->m_crBack)
                   .arg(c->m_strText);
    }
    out.sort();
    return out;
}

} // namespace

// A column's header typed and still in its editor when the sort is chosen
// (the header editor keeps the column selected) is stored before the worker
// sorts, and stays: the progress window that takes the focus while the
// worker sorts can no longer end the editor into cells the sort replaces.
// Undo takes back the sort alone.
TEST_F(GridWndTest, AHeaderTypedWhenASortOnAWorkerStartsIsKept)
{
    twtest::TempDir dir;
    ASSERT_TRUE(g().ImportCsv(LargeCsv(dir)));
    g().DiscardUndo();
    paint();
    select(g(), 3, 0, 3, g().m_nRowCount);
    grid.OpenHeaderEditor(3, 0);
    ASSERT_NE(editorLine(), nullptr);
    QTest::keyClicks(editorLine(), QStringLiteral("Amounts"));
    ASSERT_TRUE(g().m_bSelection);

    CGridData twin;   // the header stored first, then sorted
    ASSERT_TRUE(twin.ImportCsv(LargeCsv(dir)));
    twin.SetHeaderText(3, 0, QStringLiteral("Amounts"));
    select(twin, 3, 0, 3, twin.m_nRowCount);
    twin.SortByColumn(true);

    QWidget progress;   // takes the focus as the progress window does
    int looks = 0;
    const tw::JobWaitHook old = tw::SetJobWaitHook([&](JobProgress&) {
        if (looks++ == 0) {
            progress.show();
            QApplication::setActiveWindow(&progress);
        }
    });
    grid.SortColumn(true);
    tw::SetJobWaitHook(old);
    EXPECT_GE(looks, 1);   // the sort ran as a job
    EXPECT_FALSE(grid.EditorOpen());
    ASSERT_NE(g().FindCell(3, 0), nullptr);
    EXPECT_EQ(g().FindCell(3, 0)->m_strText, QStringLiteral("Amounts"));
    EXPECT_EQ(Cells(g()), Cells(twin));
    EXPECT_EQ(Body(g()), Body(twin));

    g().Undo();
    ASSERT_NE(g().FindCell(3, 0), nullptr);
    EXPECT_EQ(g().FindCell(3, 0)->m_strText, QStringLiteral("Amounts"));
    EXPECT_NE(Body(g()), Body(twin));
}

// The worker sorts what the sheet held when the sort was prepared. A cell
// written before its result is put in place (an editor that ended, a copy
// taken with an open editor's text) is not lost under that result: the
// sheet keeps it and sorts again as it is now.
TEST_F(GridWndTest, ACellWrittenWhileTheWorkerSortsIsKept)
{
    twtest::TempDir dir;
    ASSERT_TRUE(g().ImportCsv(LargeCsv(dir)));
    g().DiscardUndo();
    paint();
    const struct {
        const char* name;
        std::function<void(CGridData&)> write;
    } cases[] = {
        {"a cell written", [](CGridData& s) { s.SetCellText(2, 7, QStringLiteral("typed meanwhile")); }},
        {"a new cell", [](CGridData& s) { s.SetCellText(26, 9, QStringLiteral("typed meanwhile")); }},
        {"a header", [](CGridData& s) { s.SetHeaderText(5, 0, QStringLiteral("typed meanwhile")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(g(), 4, 0, 4, g().m_nRowCount);
        const std::unique_ptr<CGridData::SortJob> job = g().PrepareSort(true);
        ASSERT_TRUE(job);
        ASSERT_TRUE(CGridData::ComputeSort(*job, nullptr));
        c.write(g());
        g().ApplySort(*job);
        // What the sheet holds now, sorted or not, has the cell in it.
        EXPECT_TRUE(Cells(g()).join(u'\n').contains(QStringLiteral("typed meanwhile")));
        // Sorted as it is now, the written cell goes with its row.
        CGridData twin;
        twin.ReplaceFromBody(Body(g()), nullptr);
        select(twin, 4, 0, 4, twin.m_nRowCount);
        twin.SortByColumn(true);
        g().SortByColumn(true);
        EXPECT_EQ(Cells(g()), Cells(twin));
        EXPECT_TRUE(Cells(g()).join(u'\n').contains(QStringLiteral("typed meanwhile")));
        paint();
    }
}

// Undo and Redo of a large sort put the cells in place as they are, with
// their position index: the index finds what a fresh one finds, and after a
// paint only the cells on the screen hold a screen rectangle (the cells that
// were drawn before the exchange hold none), so that clicks find the cells
// shown.
TEST_F(GridWndTest, UndoAndRedoOfASortKeepTheIndexAndTheScreenRectangles)
{
    twtest::TempDir dir;
    ASSERT_TRUE(g().ImportCsv(LargeCsv(dir)));
    g().DiscardUndo();
    paint();
    select(g(), 4, 0, 4, g().m_nRowCount);
    grid.SortColumn(false);
    ASSERT_TRUE(g().HasUndo());
    paint();
    const int visibleRows = grid.height() / std::max(1, grid.RowHeight()) + 2;
    for (const char* step : {"undo", "redo", "undo", "redo"}) {
        SCOPED_TRACE(step);
        if (step[0] == 'u')
            grid.Undo();
        else
            grid.Redo();
        paint();
        std::vector<const CGridCell*> found;
        for (int r = 0; r <= 1201; ++r)
            for (int c = 0; c <= 26; ++c)
                found.push_back(g().FindCell(c, r));
        int drawn = 0;
        for (int i = 0; i < g().GetCellCount(); ++i) {
            const CGridCell* cell = g().GetCellAt(i);
            if (!cell->m_rcScreen.isEmpty()) {
                ++drawn;
                EXPECT_LE(cell->m_nRow, visibleRows) << cell->m_nColumn << "," << cell->m_nRow;
            }
        }
        EXPECT_GT(drawn, 0);
        g().PositionsChanged();
        size_t k = 0;
        for (int r = 0; r <= 1201; ++r)
            for (int c = 0; c <= 26; ++c)
                ASSERT_EQ(g().FindCell(c, r), found[k++]) << c << "," << r;
        paint();
    }
}


// Every command that removes or replaces what a sheet holds is one undo step,
// or asks first and its default keeps the sheet: afterwards the sheet holds
// what it held before.
TEST_F(GridWndTest, EveryCommandThatReplacesCellsIsUndoneOrAsksFirst)
{
    twtest::TempDir dir;
    const QString emptyCsv = dir.write(QStringLiteral("empty.csv"), std::string());
    const QString picture = dir.write(QStringLiteral("photo.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const QString other = dir.write(QStringLiteral("other.csv"), "p,q\nr,s\n");
    const int no = tw::ui::IDNO, yes = tw::ui::IDYES;
    struct Case {
        const char* name;
        std::vector<int> answers;   // to the questions the command asks
        bool undo;                  // one Undo after it
        std::function<void(CGridWnd&, CGridData&)> act;
    };
    auto importing = [](const QString& path) {
        return [path](CGridWnd& w, CGridData&) {
            ChosenFile chosen(path);
            w.ImportCsv();
        };
    };
    const Case cases[] = {
        {"import of an empty file, the question's default", {no}, false, importing(emptyCsv)},
        {"import of an empty file, replaced", {yes}, true, importing(emptyCsv)},
        {"import of a picture, replaced", {yes}, true, importing(picture)},
        {"import of another sheet, replaced", {yes}, true, importing(other)},
        {"paste cells", {}, true,
         [](CGridWnd& w, CGridData&) {
             CGridData source;
             text(source, 1, 1, QStringLiteral("P"));
             text(source, 2, 1, QStringLiteral("Q"));
             cursor(source, 1, 1);
             select(source, 1, 1, 2, 1);
             source.CopyToClipboardGrid();
             cursor(w.Model(), 1, 1);
             w.PasteCells();
         }},
        {"paste text", {}, true,
         [](CGridWnd& w, CGridData& g) {
             QGuiApplication::clipboard()->setText(QStringLiteral("x,y\nz"));
             cursor(g, 1, 2);
             w.PasteClipboardText();
         }},
        {"clear cells", {}, true,
         [](CGridWnd& w, CGridData& g) {
             select(g, 1, 1, 2, 3);
             QTest::keyClick(&w, Qt::Key_Delete);
         }},
        {"delete rows", {}, true,
         [](CGridWnd& w, CGridData& g) {
             select(g, 0, 2, 27, 3);
             w.DeleteRows();
         }},
        {"delete columns", {}, true,
         [](CGridWnd& w, CGridData& g) {
             select(g, 1, 0, 2, 4);
             w.DeleteColumns();
         }},
        {"delete, shifting cells", {}, true,
         [](CGridWnd& w, CGridData& g) {
             select(g, 1, 1, 1, 2);
             w.RunContextItem(QStringLiteral("Delete (Shift Cells <<)"));
         }},
        {"replace all, deleting what does not match", {}, true,
         [](CGridWnd&, CGridData& g) {
             select(g, 1, 1, 3, 4);
             g.ReplaceInSelection(QStringLiteral("b"), QStringLiteral("B"), false, true, false, 0, false);
         }},
        {"sort", {}, true,
         [](CGridWnd& w, CGridData& g) {
             select(g, 2, 0, 2, 4);
             w.SortColumn(true);
         }},
        {"typing over a cell", {}, true,
         [this](CGridWnd& w, CGridData& g) {
             cursor(g, 2, 2);
             paint();
             QTest::keyClick(&w, Qt::Key_N);
             QTest::keyClick(editorLine(), Qt::Key_Return);
             TW_WAIT_TRUE(!w.EditorOpen());
         }},
        {"renaming a column", {}, true,
         [](CGridWnd&, CGridData& g) { g.SetHeaderText(1, 0, QStringLiteral("Other")); }},
        {"text put in from elsewhere", {}, true,
         [](CGridWnd& w, CGridData& g) {
             cursor(g, 1, 1);
             w.InsertText(QStringLiteral("one\ntwo"), 0);
         }},
        {"a colour over the selection", {}, true,
         [](CGridWnd&, CGridData& g) {
             select(g, 1, 1, 3, 2);
             g.SetColorOnSelection(0x112233);
         }},
        {"rows dragged by their header", {}, true,
         [](CGridWnd&, CGridData& g) {
             select(g, 0, 1, 27, 1);
             g.m_nDragMode = 2;
             g.m_nDropTarget = 3;
             g.MouseUp(kModNone);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g().RemoveAll();
        g().SetHeaderText(1, 0, QStringLiteral("Names"));
        for (int r = 1; r <= 4; ++r)
            for (int col = 1; col <= 3; ++col)
                text(g(), col, r, QStringLiteral("%1%2").arg(QChar(u'a' + col - 1)).arg(5 - r));
        g().ClearSelection();
        g().DiscardUndo();
        const QStringList before = Cells(g());
        {
            twtest::MessageBoxRecorder boxes(c.answers);
            c.act(grid, g());
            size_t questions = 0;
            for (const auto& box : boxes.requests()) {
                if ((box.type & 0xF) != tw::ui::MB_YESNO)
                    continue;   // a report of what was read
                ++questions;
                EXPECT_TRUE(box.type & tw::ui::MB_DEFBUTTON2) << box.text.toStdString();   // the default keeps
            }
            EXPECT_EQ(questions, c.answers.size());
        }
        if (c.undo) {
            EXPECT_NE(Cells(g()), before);   // the command did something
            grid.Undo();
        }
        EXPECT_EQ(Cells(g()), before);
    }
}

// The pages chosen in the print dialog are the pages printed.
TEST_F(GridWndTest, PrintsThePagesChosen)
{
    twtest::TempDir dir;
    for (int r = 1; r <= 400; ++r)
        text(g(), 1, r, QString::number(r));
    auto pagesIn = [](const std::string& pdf) {
        size_t pages = 0;
        for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
            if (pdf.compare(at, 12, "/Type /Pages") != 0)
                ++pages;
        return pages;
    };
    int all = 0;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file(QStringLiteral("all.pdf")));
        ASSERT_TRUE(grid.PrintAll(printer));
        all = grid.m_print.pageCount;
        ASSERT_GE(all, 4);
        EXPECT_EQ(pagesIn(twtest::readFile(dir.file(QStringLiteral("all.pdf")))), size_t(all));
    }
    const struct { int from, to; size_t pages; } cases[] = {
        {2, 2, 1},
        {3, 0, 0},     // to the last page
        {2, 999, 0},   // past the last page: to the last page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const QString path = dir.file(QStringLiteral("range%1.pdf").arg(c.from * 1000 + c.to));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(c.from, c.to > 0 ? c.to : all);
        ASSERT_TRUE(grid.PrintAll(printer));
        const size_t expected = c.pages > 0 ? c.pages : size_t(all - c.from + 1);
        EXPECT_EQ(pagesIn(twtest::readFile(path)), expected);
        EXPECT_EQ(printer.fromPage(), c.from);   // the choice stays as it was made
    }
}

// The grid's own commands that find nothing to change take no undo step: the
// step before them (here an import) still gives the old cells back.
TEST_F(GridWndTest, CommandsThatChangeNothingKeepTheStepBeforeThem)
{
    twtest::TempDir dir;
    const QString csv = dir.write(QStringLiteral("in.csv"), "new,cells\nmore\n");
    const struct {
        const char* name;
        std::function<void(CGridWnd&, CGridData&)> act;
    } cases[] = {
        {"Delete on an empty cell", [](CGridWnd& w, CGridData& g) {
             cursor(g, 5, 9);
             QTest::keyClick(&w, Qt::Key_Delete);
         }},
        {"Align on an empty cell", [](CGridWnd& w, CGridData& g) {
             cursor(g, 5, 9);
             w.SetAlignment(2);
         }},
        {"Border None on an empty cell", [](CGridWnd& w, CGridData& g) {
             cursor(g, 5, 9);
             w.SetBorder(-1, 0);
         }},
        {"Checkbox on a text", [](CGridWnd& w, CGridData& g) {
             cursor(g, 1, 1);
             w.SetCheckboxOnSelection();
         }},
        {"Insert Empty from the menu on an empty cell", [](CGridWnd& w, CGridData& g) {
             cursor(g, 5, 9);
             w.RunContextItem(QStringLiteral("Insert Empty (Shift Cells >>)"));
         }},
        {"Delete Rows below every cell", [](CGridWnd& w, CGridData& g) {
             select(g, 0, 50, g.m_nColumnCount, 52);
             w.DeleteRows();
         }},
        {"a cell opened and closed with Return", [](CGridWnd& w, CGridData& g) {
             cursor(g, 1, 1);
             w.repaint();
             QTest::keyClick(&w, Qt::Key_Return);
             ASSERT_TRUE(w.EditorOpen());
             QTest::keyClick(w.Editor()->editor(), Qt::Key_Return);
             while (w.EditorOpen())
                 QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
         }},
        {"an empty cell opened by typing and closed with Escape", [](CGridWnd& w, CGridData& g) {
             cursor(g, 5, 9);
             w.repaint();
             QTest::keyClick(&w, Qt::Key_Q);
             ASSERT_TRUE(w.EditorOpen());
             twtest::MessageBoxRecorder drop({tw::ui::IDNO});   // "Drop it"
             QTest::keyClick(w.Editor()->editor(), Qt::Key_Escape);
             while (w.EditorOpen())
                 QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g().RemoveAll();
        for (int r = 1; r <= 3; ++r)
            text(g(), 2, r, QStringLiteral("old %1").arg(r));
        const QStringList before = Cells(g());
        ASSERT_TRUE(g().ImportCsv(csv));
        g().ClearSelection();
        c.act(grid, g());
        grid.Undo();
        EXPECT_EQ(Cells(g()), before);
    }
}
