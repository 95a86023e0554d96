// The grid control's commands: the context menu, the clipboard, find and
// replace, CSV files, the settings, the web, picture export and printing.
#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>

#include "controls/JobWait.h"
#include "controls/PictureExport.h"
#include "core/UserDiffData.h"
#include "imaging/ImageFiles.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "sheets/GridClipboard.h"
#include "sheets/GridCrawlDialog.h"
#include "sheets/GridDialogs.h"
#include "sheets/GridLookupFetcher.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetHost.h"
#include "sheets/SheetUi.h"
#include "thesaurus/WebSources.h"

namespace {

// Import and export share this section and key, so each dialog opens in the folder last used by
// either of them.
const QString kDocumentSection = QStringLiteral("Document");
const QString kCsvFolderKey = QStringLiteral("PathSCVS");

// The folder part of a chosen path: up to its last separator, or the whole path.
QString folderOf(const QString& path)
{
    // lastIndexOf gives -1 for a separator that does not occur, so the larger of the two is the
    // last separator of either kind, and it stays negative only when there is none.
    // "C:/lists/a.csv" gives "C:/lists".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.left(slash);
}

// Shows the wait cursor for as long as the object lives. Qt stacks override cursors, so each one
// set needs exactly one restore; leaving it to the destructor keeps the two paired on every way
// out of a scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Only a space ends the word: "give up" gives "give", and a text that starts with a space gives an
// empty string.
QString firstWord(const QString& text)
{
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

} // namespace

// --- context menu -------------------------------------------------------------------

QStringList CGridWnd::ContextMenuItems() const
{
    // The labels returned here are also the command names: RunContextItem compares them letter by
    // letter, so a wording changed here has to change there too. An empty string stands between
    // two groups of items.
    const CGridData& g = Model();
    const QString del = QStringLiteral("Delete (Shift Cells <<)");
    const QString ins = QStringLiteral("Insert Empty (Shift Cells >>)");
    if (g.m_bSelection) {
        const GridRect s = g.NormalizedSelection();
        // The raw selection tells what kind it is: top 0 means whole columns, left 0 means whole
        // rows, and both 0 gives an empty list, for which ShowContextMenu opens no menu. The
        // normalized copy serves only to tell one column or row from several.
        if (g.m_rcSelection.left == 0 && g.m_rcSelection.top == 0)
            return {};
        if (g.m_rcSelection.top == 0) {
            if (s.left == s.right)
                return {QStringLiteral("Insert Column"), QStringLiteral("Delete Column"), QString(),
                        QStringLiteral("Copy"), QStringLiteral("Paste"), QString(), QStringLiteral("Rename Column")};
            return {QStringLiteral("Insert Columns"), QStringLiteral("Delete Columns"), QString(),
                    QStringLiteral("Copy"), QStringLiteral("Paste")};
        }
        if (g.m_rcSelection.left == 0) {
            if (s.top == s.bottom)
                return {QStringLiteral("Insert Row"), QStringLiteral("Delete Row"), QString(), QStringLiteral("Copy"),
                        QStringLiteral("Paste")};
            return {QStringLiteral("Insert Rows"), QStringLiteral("Delete Rows"), QString(), QStringLiteral("Copy"),
                    QStringLiteral("Paste")};
        }
        return {QStringLiteral("Copy"), QStringLiteral("Paste"), QString(), del, ins};
    }
    // The cursor can stand on a position that holds no cell. The items that need a cell's text,
    // Copy and the searches, are then left out and the short list at the end is returned.
    if (g.CursorValid() && g.FindCell(g.m_nCursorColumn, g.m_nCursorRow)) {
        const SheetHost& host = sheetHost();
        // Puts "!" before the label when the host has not set the matching callback, so "Search in
        // Assistant" becomes "!Search in Assistant". RunContextItem knows no label with that mark
        // and would do nothing for it.
        auto offer = [](bool available, const QString& item) { return available ? item : u'!' + item; };
        return {QStringLiteral("Copy"), QStringLiteral("Paste Cells"), QStringLiteral("Paste Text"), del, ins, QString(),
                offer(bool(host.thesaurusLookup), QStringLiteral("Search in Assistant")),
                offer(bool(host.deepDiveDialog), QStringLiteral("Search in Thesaurus")),
                offer(bool(host.deepDiveSynonyms), QStringLiteral("Assistant's Suggestions")), QString(),
                QStringLiteral("Search Web")};
    }
    return {QStringLiteral("Paste Cells"), QStringLiteral("Paste Text"), QString(), del, ins};
}

void CGridWnd::contextMenuEvent(QContextMenuEvent* e)
{
    QPoint global = e->globalPos();
    // A menu asked for from the keyboard has no meaningful mouse position, so it opens at the
    // middle of the grid.
    if (e->reason() == QContextMenuEvent::Keyboard)
        global = mapToGlobal(rect().center());
    ShowContextMenu(global);
}

void CGridWnd::ShowContextMenu(const QPoint& globalPos)
{
    TakeFocus();
    const QStringList items = ContextMenuItems();
    if (items.isEmpty())
        return;
    const QString chosen = sheetui::chooseFromMenu(this, items, globalPos);
    if (!chosen.isEmpty())
        RunContextItem(chosen);
}

void CGridWnd::RunContextItem(const QString& item)
{
    CGridData& g = Model();
    // The text is taken before any command runs, because inserting or deleting cells may leave the
    // cell pointer dangling. Without a cell the text is empty. Singular and plural labels run the
    // same command, and an unknown label runs none.
    const CGridCell* cell = g.CursorValid() ? g.FindCell(g.m_nCursorColumn, g.m_nCursorRow) : nullptr;
    const QString cellText = cell ? cell->m_strText : QString();
    if (item == u"Insert Row" || item == u"Insert Rows") {
        InsertRows();
    } else if (item == u"Insert Column" || item == u"Insert Columns") {
        InsertColumns();
    } else if (item == u"Delete Row" || item == u"Delete Rows") {
        DeleteRows();
    } else if (item == u"Delete Column" || item == u"Delete Columns") {
        DeleteColumns();
    } else if (item == u"Rename Column") {
        // Row 0 holds the column headers. The lower bound of 1 keeps the editor off column 0 when
        // the selection reaches that far left.
        OpenHeaderEditor(std::max(1, g.NormalizedSelection().left), 0);
    } else if (item == u"Copy") {
        Copy();
    } else if (item == u"Paste" || item == u"Paste Cells") {
        PasteCells();
    } else if (item == u"Paste Text") {
        PasteClipboardText();
    } else if (item == u"Delete (Shift Cells <<)") {
        g.DeleteCells();
        Refresh();
    } else if (item == u"Insert Empty (Shift Cells >>)") {
        g.InsertCells();
        Refresh();
    } else if (item == u"Search in Assistant") {
        // The callbacks are optional, so each is tested again before the call, whatever the menu
        // offered. This one gets the cell's whole text, while the two below get its first word
        // only.
        if (sheetHost().thesaurusLookup)
            sheetHost().thesaurusLookup(cellText);
    } else if (item == u"Search in Thesaurus") {
        if (sheetHost().deepDiveDialog)
            sheetHost().deepDiveDialog(firstWord(cellText));
    } else if (item == u"Assistant's Suggestions") {
        if (sheetHost().deepDiveSynonyms)
            sheetHost().deepDiveSynonyms(firstWord(cellText));
    } else if (item == u"Search Web") {
        SearchWeb();
    }
}

// --- clipboard ------------------------------------------------------------------------

void CGridWnd::Copy()
{
    WaitCursor wait;
    const QString text = Model().CopyToClipboardGrid();
    // When the model has nothing to copy, the system clipboard keeps what it held.
    if (!text.isEmpty()) {
        auto* data = new QMimeData;
        data->setText(text);
        // The text goes out twice: plainly for other programs, and in the grid's own format
        // together with a fresh copy number. Paste looks at that second form to decide whether the
        // cells copied here are still the latest copy.
        data->setData(QString::fromLatin1(GridClipboard::kMimeType),
                      GridClipboard::Encode(GridClipboard::NextCopy(), text));
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    Refresh();
}

void CGridWnd::Paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString format = QString::fromLatin1(GridClipboard::kMimeType);
    // The grid's own cells are pasted only while the system clipboard carries the grid format and
    // IsCurrent accepts its content. After a copy made in another program the format is gone, and
    // the clipboard's text is pasted instead.
    if (data && data->hasFormat(format) && GridClipboard::IsCurrent(data->data(format))) {
        PasteCells();
        return;
    }
    PasteClipboardText();
}

void CGridWnd::PasteCells()
{
    {
        // The inner block ends the wait cursor before the repaint. Nothing here asks whether the
        // system clipboard has changed since; Paste does that check, while the menu's "Paste
        // Cells" comes straight here.
        WaitCursor wait;
        Model().PasteFromClipboardGrid();
    }
    Refresh();
}

void CGridWnd::PasteClipboardText()
{
    const QString text = QGuiApplication::clipboard()->text();
    // PasteText returns a message about what it could not take, or an empty string. An empty
    // clipboard never reaches the model, and the sheet is refreshed before the message so that the
    // result is already visible behind it.
    const QString leftOut = text.isEmpty() ? QString() : Model().PasteText(text);
    Refresh();
    if (!leftOut.isEmpty())
        tw::ui::messageBox(this, leftOut, QStringLiteral("Paste Text"), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
}

// --- find and replace --------------------------------------------------------------

void CGridWnd::ShowFindDialog()
{
    // There is one Find window at most. Asking for it again brings it to the front and leaves the
    // search position where it was.
    if (m_pFindDlg) {
        m_pFindDlg->raise();
        m_pFindDlg->activateWindow();
        return;
    }
    auto* dlg = new CGridSimpleFindDlg(this);
    m_pFindDlg = dlg;
    dlg->show();
    // The window is placed after show(), because its frame counts in frameGeometry() only then. It
    // sits at the grid's top right, beside the scroll bar: with the right edge at 1000, a bar of
    // 16 and a window 300 wide, x is 684.
    const QPoint topRight = mapToGlobal(QPoint(width(), 0));
    dlg->move(topRight.x() - m_vBar.m_nThickness - dlg->frameGeometry().width(), topRight.y());
    // A newly opened window searches from the first cell below and right of the headers.
    Model().m_nFindRow = 1;
    Model().m_nFindColumn = 1;
}

CGridSimpleFindDlg* CGridWnd::FindDialog() const
{
    return m_pFindDlg.data();
}

void CGridWnd::CloseFindDialog()
{
    // The member is cleared before close(), so whatever runs during the closing finds no open Find
    // window. The local pointer keeps the dialog reachable for the call.
    if (CGridSimpleFindDlg* dlg = m_pFindDlg) {
        dlg->ForgetOwner();
        m_pFindDlg = nullptr;
        dlg->close();
    }
}

void CGridWnd::FindNext(const QString& text, bool matchCase)
{
    TakeFocus();
    if (text.isEmpty())
        return;
    // Kept for FindNextAgain, which repeats the search without the Find window.
    m_strLastFind = text;
    m_bLastMatchCase = matchCase ? 1 : 0;
    const CGridData& g = Model();
    // Worked out before the search, since g refers to the live model and the search may move the
    // position. Row 1, column 1 counts as the top, and so does a row past the last used one; row 5
    // of 10 does not. The answer picks the wording of the message below.
    const bool fromTop = g.m_nFindRow > g.GetMaxRow() || (g.m_nFindRow <= 1 && g.m_nFindColumn <= 1);
    GridRect found;
    {
        WaitCursor wait;
        // The model's flag has the opposite sense of matchCase, hence the negation.
        found = Model().FindNext(text, !matchCase);
    }
    // Scrolling follows the cursor and not the returned rectangle, so it relies on the model's
    // search having put the cursor on the match.
    if (!found.isEmpty())
        ScrollCellIntoView(Model().m_nCursorColumn, Model().m_nCursorRow);
    Refresh();
    if (found.isEmpty()) {
        // Said over the Find window while it is open, so that it stays in front.
        QWidget* over = m_pFindDlg ? static_cast<QWidget*>(m_pFindDlg.data()) : this;
        tw::ui::messageBox(over,
                           fromTop ? QStringLiteral("\"%1\" was not found in the sheet.").arg(text)
                                   : QStringLiteral("\"%1\" was not found after the last match. The next search "
                                                    "starts again at the top.").arg(text),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
    }
}

void CGridWnd::FindNextAgain()
{
    // Does nothing until a first search has been made.
    if (!m_strLastFind.isEmpty())
        FindNext(m_strLastFind, m_bLastMatchCase != 0);
}

void CGridWnd::ReplaceInSelection()
{
    if (!Model().m_bSelection) {
        tw::ui::messageBox(this, QStringLiteral("This works on selection only"), QString(), tw::ui::MB_OK);
        return;
    }
    // The dialog starts with the settings of the last accepted replace. Cancelling leaves both
    // m_replace and the sheet as they were.
    CGridSelRepDlg dlg(m_replace, this);
    if (sheetui::runModal(dlg) != QDialog::Accepted)
        return;
    m_replace = dlg.Settings();
    const GridReplaceSettings& r = m_replace;
    Model().ReplaceInSelection(r.findText, r.replaceText, r.caseSensitive != 0, r.deleteIfNoMatch != 0,
                               r.colorIfMatch != 0, r.color, r.endOfWord != 0);
    Refresh();
    TakeFocus();
}

// --- CSV ------------------------------------------------------------------------------

int CGridWnd::ImportCsv()
{
    const QString folder = tw::Settings::getString(kDocumentSection, kCsvFolderKey, QString());
    const QString path = tw::ui::getOpenFileName(this, QString(), folder,
                                                 QStringLiteral("CSV File (*.csv);;Text Files (*.txt);;All Files (*.*)"));
    // 0 is returned only when no file was chosen. Each later way out returns 1, also after a stop,
    // a read error or a refused replacement, so 1 does not mean that the sheet was changed.
    if (path.isEmpty())
        return 0;
    // The folder is remembered as soon as a file is chosen, however the import ends.
    tw::Settings::setString(kDocumentSection, kCsvFolderKey, folderOf(path));
    // The file is read on a worker; the sheet changes only when it was read
    // to the end of the rows taken (or as far as a damaged file allows) and
    // Stop was not pressed.
    std::unique_ptr<CGridData::CsvImport> import;
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // The job writes to import and reads path by reference, so both have to outlive it. Neither
    // may be used here until the call has returned.
    const bool finished = tw::RunJobWithProgress(
        this, {QStringLiteral("Import CSV"), QStringLiteral("Importing %1...").arg(name)},
        [&path, &import](JobProgress& job) {
            import = CGridData::ReadCsv(path, [&job](int64_t done, int64_t total) {
                // 50 bytes or rows done of 200 give 25 percent; with no known total, -1 is passed
                // instead, which also avoids a division by zero. The value returned to ReadCsv
                // says whether to go on.
                job.SetPercent(total > 0 ? int(done * 100 / total) : -1);
                return !job.StopRequested();
            });
        },
        kJobProgressAfterMs);
    // The model has not been touched up to here, so a stopped import leaves the sheet whole.
    if (!finished || !import || import->stopped)
        return 1;
    if (!import->readable) {
        tw::ui::messageBox(this, QStringLiteral("The file could not be read: %1").arg(path), QString(), tw::ui::MB_OK);
        return 1;
    }
    // A sheet that holds anything is replaced only when the writer says so
    // (the wrong file, an empty one or a picture, would empty it).
    if (!Model().IsEmpty()) {
        const QString what = import->cells.empty()
                                 ? QStringLiteral("\"%1\" holds nothing a sheet can show: importing it empties the sheet.")
                                 : QStringLiteral("Importing \"%1\" replaces everything the sheet holds.");
        // The second button, No, is the default: pressing Enter without reading keeps the sheet.
        const int answer = tw::ui::messageBox(
            this, what.arg(name) + QStringLiteral("\n\nReplace the sheet's contents? (Undo brings them back until the sheet's next change.)"),
            QStringLiteral("Import CSV"), tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION | tw::ui::MB_DEFBUTTON2);
        if (answer != tw::ui::IDYES)
            return 1;
    }
    // Composed while the import is still as it was read, before TakeCsv is given it.
    const QString leftOut = CGridData::CsvLeftOutText(*import);
    // False means that the file broke off early. That warning then takes the place of the left-out
    // message, so at most one of the two appears.
    const bool complete = Model().TakeCsv(*import);
    Refresh();
    if (!complete)
        tw::ui::messageBox(this,
                           QStringLiteral("The file could not be read to its end: %1\nThe rows read before that were "
                                          "imported; until the sheet's next change, Undo brings back what it held.")
                               .arg(path),
                           QStringLiteral("Import CSV"), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    else if (!leftOut.isEmpty())
        tw::ui::messageBox(this, leftOut, QStringLiteral("Import CSV"), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
    return 1;
}

void CGridWnd::SortColumn(bool ascending)
{
    // Small sheets are sorted directly. Larger ones go through three steps: PrepareSort here,
    // ComputeSort on a worker that is handed only the prepared job, and ApplySort here again, so
    // the model is changed on this side alone.
    CGridData& g = Model();
    // A header being typed is stored first and the sort takes it in: an
    // editor left open would end while the worker sorts (the progress window
    // takes the focus) and write into cells the sort is about to replace.
    EndEditing();
    // A crawl writes into the sheet as its answers come: the sheet is sorted
    // at once then, as small sheets are.
    if (g.GetCellCount() < kCellsSortedOnAWorker || CrawlRunning()) {
        g.SortByColumn(ascending);
        update();
        return;
    }
    const std::unique_ptr<CGridData::SortJob> prepared = g.PrepareSort(ascending);
    if (!prepared)
        return;
    // Tells a sort that was computed to its end from one that was stopped. After a stop nothing is
    // applied and the sheet keeps its order.
    bool computed = false;
    const bool finished = tw::RunJobWithProgress(
        this, {QStringLiteral("Sort"), QStringLiteral("Sorting the sheet...")},
        [&prepared, &computed](JobProgress& job) {
            computed = CGridData::ComputeSort(*prepared, [&job] { return job.StopRequested(); });
        },
        kJobProgressAfterMs);
    // A cell written while the worker sorted is kept: the sheet is then
    // sorted as it is now, here.
    if (finished && computed && !g.ApplySort(*prepared))
        g.SortByColumn(ascending);
    update();
}

int CGridWnd::ExportCsv()
{
    const QString folder = tw::Settings::getString(kDocumentSection, kCsvFolderKey, QString());
    const QString path = tw::ui::getSaveFileName(this, QString(), folder,
                                                 QStringLiteral("CSV File (*.csv);;Text Files (*.txt);;All Files (*.*)"),
                                                 QStringLiteral("csv"));
    // As with the import, 0 means that no file was chosen. A failed write shows its message and
    // still returns 1, and the folder is remembered in either case.
    if (path.isEmpty())
        return 0;
    if (!Model().ExportCsv(path))
        tw::ui::messageBox(this, QStringLiteral("The file could not be written: %1").arg(path), QString(),
                           tw::ui::MB_OK);
    tw::Settings::setString(kDocumentSection, kCsvFolderKey, folderOf(path));
    return 1;
}

// --- settings -----------------------------------------------------------------------

void CGridWnd::ShowSettings()
{
    CGridSettingsDlg dlg(Model().m_nZoom, m_search, this);
    // The dialog saves the web search settings itself through this callback and passes a pointer
    // for an error text. The callback refers to the dialog and to this window, so it must not be
    // used after this method ends.
    dlg.SetStore([this, &dlg](QString* error) { return dlg.Search().Save(m_searchShown, error); });
    if (sheetui::runModal(dlg) != QDialog::Accepted)
        return;
    // The zoom is the sheet's own; the web search settings are the program's.
    if (dlg.Zoom() != Model().m_nZoom) {
        // Only a new zoom marks the sheet as modified; changed search settings alone do not.
        Model().m_nZoom = dlg.Zoom();
        SetZoom(Model().m_nZoom);
        Model().SetModified();
    }
    m_search = dlg.Search();
    // The old check mark picture is dropped before a new one is scaled, and both come after
    // SetZoom so that the new zoom is already in force.
    Model().m_checkImage.Free();
    ScaleCheckboxBitmap();
    Refresh();
}

// --- the web --------------------------------------------------------------------------

void CGridWnd::SearchWeb()
{
    const CGridData& g = Model();
    const CGridCell* c = g.CursorValid() ? g.FindCell(g.m_nCursorColumn, g.m_nCursorRow) : nullptr;
    // With no cell under the cursor the address is composed from an empty text. If ComposeUrl
    // returns nothing, no browser is opened.
    const QString address = GridWebSearch::ComposeUrl(m_search, c ? c->m_strText : QString());
    if (!address.isEmpty())
        tw::ui::openExternal(this, address);
}

bool CGridWnd::CrawlRunning() const
{
    // Having a crawl object is not enough: a finished one stays in m_crawl until the queued
    // cleanup has removed it.
    return m_crawl && m_crawl->IsRunning();
}

void CGridWnd::WebCrawlSynonyms()
{
    if (CrawlRunning())
        return;
    const SheetHost& host = sheetHost();
    // The host may supply its own source of look-ups; without one, the grid's own fetcher is used.
    GridWebCrawl::FetcherFactory factory = host.webFetcher;
    if (!factory)
        factory = [] { return std::make_unique<GridLookupFetcher>(); };
    // A fetcher made just for this test shows whether there is any source to ask, before a window
    // opens or the grid is disabled.
    if (const std::unique_ptr<GridWebFetcher> probe = factory(); !probe || !probe->HasSource()) {
        tw::ui::messageBox(this, NoWebSourceMessage(), QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    // The crawl is given a reference to the dialog, so the dialog is made first and, wherever the
    // two are released, destroyed last.
    m_crawlDialog = std::make_unique<CGridCrawlDialog>(this);
    m_crawl = std::make_unique<GridWebCrawl>(Model(), factory, host.lexiconTopTag, *m_crawlDialog);
    connect(m_crawl.get(), &GridWebCrawl::finished, this, [this] {
        // The crawl may still be on the stack: it and its dialog go afterwards.
        QMetaObject::invokeMethod(this, [this] {
            // Checked again because the call was queued: StopCrawl may have removed the crawl in
            // the meantime, or another one may be running.
            if (m_crawl && !m_crawl->IsRunning()) {
                // Read before the reset, which destroys the object that holds the text.
                const QString failure = m_crawl->FailureText();
                m_crawl.reset();
                m_crawlDialog.reset();
                setEnabled(true);
                Refresh();
                if (!failure.isEmpty())
                    tw::ui::messageBox(this, failure, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
            }
        }, Qt::QueuedConnection);
    });
    connect(m_crawlDialog.get(), &CGridCrawlDialog::showCell, this, [this](int column, int row) {
        ScrollCellIntoView(column, row);
        Refresh();
    });
    // Stop ends the crawl at once, the look-up that runs included.
    connect(m_crawlDialog.get(), &CGridCrawlDialog::stopRequested, this, [this] {
        // Being queued, this runs from the event loop after the dialog's signal has returned, by
        // which time the crawl may be gone.
        if (m_crawl)
            m_crawl->Stop();
    }, Qt::QueuedConnection);
    m_crawlDialog->ShowModeless();
    // The grid takes no input while the crawl writes into it. Each way the crawl can end has to
    // enable it again: the cleanup above, the failed start below and StopCrawl.
    setEnabled(false);
    // A crawl that does not start is cleared away at once. Should a queued cleanup still arrive,
    // it finds m_crawl empty and does nothing.
    if (!m_crawl->Start()) {
        const QString reason = m_crawl->FailureText();
        m_crawl.reset();
        m_crawlDialog.reset();
        setEnabled(true);
        Refresh();
        if (!reason.isEmpty())
            tw::ui::messageBox(this, reason, QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
    }
}

void CGridWnd::StopCrawl()
{
    // Ends the crawl without waiting for the queued cleanup and shows no message. With no crawl it
    // merely makes sure that the grid is enabled.
    if (m_crawl)
        m_crawl->Stop();
    m_crawl.reset();
    m_crawlDialog.reset();
    setEnabled(true);
}

// --- picture export ---------------------------------------------------------------------

QImage CGridWnd::RenderSheetImage()
{
    CGridData& g = Model();
    const int maxRow = g.GetMaxRow();
    const int maxColumn = g.GetMaxColumn();
    // The picture reaches one column and one row past the used area. With the last used row 10 and
    // rows 20 high, rows 0 to 11 give a height of 240.
    const int width = g.GetColumnEdge(maxColumn + 1, true);
    const int height = (maxRow + 2) * m_nRowHeight;
    // The limit is 2^28 pixels, for instance 16384 by 16384, which take 1 GiB at four bytes each.
    // The product is formed in 64 bits because it could overflow an int. A null image is returned
    // for a sheet that is empty or too large.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter dc(&image);
    dc.setFont(CellFont());
    dc.setPen(Qt::black);
    g.m_nRowHeight = m_nRowHeight;
    // Running sums of the column widths, with one entry more than there are columns: widths 50, 80
    // and 60 give 0, 50, 130 and 190. Column c lies between entries c and c + 1, counted from the
    // sheet's left end and not from the scrolled view.
    std::vector<int> edges(size_t(std::max(0, g.m_nColumnCount)) + 1);
    for (int c = 0; c < g.m_nColumnCount; ++c)
        edges[size_t(c) + 1] = edges[size_t(c)] + g.GetColumnWidth(c);
    // Drawing a cell also sets its screen rectangle, so the window's rectangles are cleared before
    // the picture's replace them.
    g.ClearScreenRects();
    for (int r = 0; r < g.m_nRowCount && r * m_nRowHeight < height; ++r)
        for (int c = g.m_nColumnCount - 1; c >= 0; --c)
            if (edges[size_t(c)] < width && edges[size_t(c) + 1] > 0)
                g.DrawCell(dc, c, r, {edges[size_t(c)], r * m_nRowHeight, edges[size_t(c) + 1], (r + 1) * m_nRowHeight});
    // The painter has to let go of the image before the image is returned.
    dc.end();
    update();   // the cells' screen rectangles belong to the window again at the next paint
    return image;
}

void CGridWnd::ExportAsImage()
{
    ExportPictureAs(this, Model().m_strTitle + QStringLiteral(".png"), [this] { return RenderSheetImage(); });
}

// --- printing ---------------------------------------------------------------------------

GridPrintLayout GridPrintLayout::Compute(const CGridData& model, int rowHeight, int averageCharWidth, int screenDpiX,
                                         int screenDpiY, int printerDpiX, int printerDpiY, int horzRes, int vertRes)
{
    GridPrintLayout l;
    l.averageCharWidth = std::max(1, averageCharWidth);
    l.viewportWidth = horzRes;
    l.viewportHeight = vertRes;
    // Page sizes are in the grid's own units, 1.4 screen inches to each printed inch, so the sheet
    // prints smaller than on screen. At 96 dpi on screen and 4800 dots across at 600 dpi, the page
    // is 8 inches wide: 8 * 134.4 gives 1075.
    l.pageWidth = int(screenDpiX * 1.4 * horzRes / std::max(1, printerDpiX));
    l.pageHeight = int(vertRes * (screenDpiY * 1.4) / std::max(1, printerDpiY));
    const int R = std::max(1, rowHeight);
    // One row's height is kept free on each page. A page 1478 high with rows of 20 leaves 1458,
    // which holds 72 whole rows.
    l.printableHeight = l.pageHeight - R;
    l.printableWidth = std::max(1, l.pageWidth - 4 * l.averageCharWidth);
    l.rowsPerPage = std::max(1, l.printableHeight / R);
    l.lastRow = model.GetMaxRow();
    l.lastColumn = model.GetMaxColumn();
    // Rounded up, with row 0 counted: last row 100 means 101 rows, and at 72 to a page (101 + 71)
    // / 72 gives 2 pages.
    l.pagesDown = (l.lastRow + 1 + l.rowsPerPage - 1) / l.rowsPerPage;
    // Pages across break on whole columns, each page as full as it can be,
    // so that every used column is printed (a column wider than a page gets a
    // page of its own).
    l.firstColumns = {0};
    // With 1000 units to a page and columns 1 to 3 ending at 450, 900 and 1250, column 3 does not
    // fit: it opens the second page, and widths are then measured from its left edge at 900.
    int64_t pageLeft = 0;
    for (int c = 1; c <= l.lastColumn; ++c) {
        const int64_t right = model.GetColumnEdge(c, true);
        if (right - pageLeft > l.printableWidth) {
            l.firstColumns.push_back(c);
            pageLeft = model.GetColumnEdge(c, false);
        }
    }
    l.pagesAcross = int(l.firstColumns.size());
    l.pageCount = l.pagesDown * l.pagesAcross;
    return l;
}

void GridPrintLayout::PageRange(int page, int& firstColumn, int& lastColumnOnPage, int& firstRow) const
{
    // Pages count from 1, first across and then down. With 3 across, page 5 gives v = 1 and h = 1:
    // the second strip of columns in the second band of rows.
    const int v = (page - 1) / std::max(1, pagesAcross);
    const int h = std::clamp((page - 1) - pagesAcross * v, 0, int(firstColumns.size()) - 1);
    firstColumn = firstColumns[size_t(h)];
    // A page ends just before the next one's first column. With first columns 0, 4 and 9, the
    // middle page holds 4 to 8, and the last page runs to the last used column.
    lastColumnOnPage = size_t(h) + 1 < firstColumns.size() ? firstColumns[size_t(h) + 1] - 1 : lastColumn;
    firstRow = v * rowsPerPage;
}

const GridPrintLayout& CGridWnd::BeginPrinting(QPrinter& printer)
{
    const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ");
    const int average = QFontMetrics(CellFont()).horizontalAdvance(sample) / 52;
    // PrintPage reads this stored layout, so BeginPrinting has to come first, and again whenever
    // the sheet or the printer changes. The returned reference is to the member, which the next
    // call overwrites.
    m_print = GridPrintLayout::Compute(Model(), m_nRowHeight, average, logicalDpiX(), logicalDpiY(),
                                       printer.logicalDpiX(), printer.logicalDpiY(), printer.width(), printer.height());
    return m_print;
}

void CGridWnd::PrintPage(QPainter& painter, int page)
{
    CGridData& g = Model();
    const GridPrintLayout& l = m_print;
    painter.save();
    painter.setFont(CellFont());
    painter.setPen(Qt::black);
    painter.setViewport(0, 0, l.viewportWidth, l.viewportHeight);
    // The cells are drawn in grid units and the painter scales them to the printer's dots. The
    // negative start is the left margin: 2 characters of width 7 put x = 0 14 units into the page.
    painter.setWindow(-(l.leftMargin * l.averageCharWidth), 0, l.pageWidth, l.pageHeight);
    g.m_nRowHeight = m_nRowHeight;
    int firstColumn, lastColumn, firstRow;
    l.PageRange(page, firstColumn, lastColumn, firstRow);
    // Subtracted from each column's edges so that the page's first column starts at x = 0.
    const int x0 = g.GetColumnEdge(firstColumn, false);

    // The selection and the cursor are not printed; the grid lines are darker.
    const int selection = g.m_bSelection, cursorColumn = g.m_nCursorColumn, cursorRow = g.m_nCursorRow;
    const int dimming = g.m_nGridDimming;
    // DrawCell reads these fields from the live model, so they are changed for the page and put
    // back after the loop. A return added in between would leave the window without its selection
    // and cursor.
    g.m_bSelection = 0;
    g.m_nCursorColumn = g.m_nCursorRow = -1;
    g.m_nGridDimming = 80;
    const int R = m_nRowHeight;
    // Ends at a full page or at the last used row, whichever comes first.
    for (int j = firstRow, done = 0; j <= l.lastRow && done < l.rowsPerPage; ++j, ++done) {
        const int y = (j - firstRow) * R;
        for (int k = lastColumn; k >= firstColumn; --k) {
            const auto [left, right] = g.GetColumnSpan(k);
            g.DrawCell(painter, k, j, {left - x0, y, right - x0, y + R});
        }
    }
    g.m_bSelection = selection;
    g.m_nCursorColumn = cursorColumn;
    g.m_nCursorRow = cursorRow;
    g.m_nGridDimming = dimming;
    painter.restore();
    // Printing has drawn the same cells the window shows, so the window is repainted to set their
    // screen rectangles again.
    update();
}

bool CGridWnd::PrintAll(QPrinter& printer)
{
    BeginPrinting(printer);
    // The pages chosen in the print dialog, within the sheet's pages.
    int first = 1, last = m_print.pageCount;
    // A first page of 0 means that no range was given. Pages 2 to 9 of a sheet with 6 become 2 to
    // 6; a range that starts at 8 leaves nothing, and false is returned before the printer is
    // started.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        if (printer.toPage() > 0)
            last = std::min(last, printer.toPage());
    }
    if (first > last)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = first; page <= last; ++page) {
        // Starting the painter already opens the first page, so a new one is asked for only
        // between pages. If that fails, the pages drawn before it have already gone to the
        // printer, and the painter's destructor ends the job.
        if (page > first && !printer.newPage())
            return false;
        PrintPage(painter, page);
    }
    painter.end();
    return true;
}
