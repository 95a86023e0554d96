#pragma once
// The grid control: shows and edits one grid model (its own, or the one a
// document holds), with flat scroll bars, in-place editing, the context menu,
// the clipboard, find and replace, CSV exchange, the web search and crawl,
// picture export and printing. Hosts bind it to their model and read changes
// through the model's modified state. Window thread only.
#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "controls/FlatScrollBar.h"
#include "sheets/GridData.h"
#include "sheets/GridWeb.h"
#include "navigation/DocumentView.h"

class QPrinter;
class CGridSimpleFindDlg;  // GridDialogs.h
class CGridCrawlDialog;
namespace tw { class CInplaceEdit; }

// The replace-in-selection settings, kept for the life of the control.
struct GridReplaceSettings {
    uint32_t color = 0xB99EF7;
    QString findText, replaceText;
    int caseSensitive = 1;
    int deleteIfNoMatch = 0;
    int colorIfMatch = 0;
    int endOfWord = 0;
};

// Print layout values, set when printing begins and read for every page.
struct GridPrintLayout {
    int averageCharWidth = 1;
    int leftMargin = 2, rightMargin = 2;
    int pageWidth = 0, pageHeight = 0;
    int viewportWidth = 0, viewportHeight = 0;
    int printableHeight = 0, printableWidth = 0;
    int pagesDown = 1, pagesAcross = 1, pageCount = 1;
    int rowsPerPage = 1;
    // The first column of every page across; pages break on whole columns.
    std::vector<int> firstColumns{0};
    int lastColumn = 0;   // the last column printed (the highest used one)
    int lastRow = 0;

    // The layout for a sheet: the page's logical size from the screen and
    // printer resolutions and the printer's page size in device pixels.
    static GridPrintLayout Compute(const CGridData& model, int rowHeight, int averageCharWidth, int screenDpiX,
                                   int screenDpiY, int printerDpiX, int printerDpiY, int horzRes, int vertRes);
    // The columns (first, last) and first row of a page (1-based).
    void PageRange(int page, int& firstColumn, int& lastColumnOnPage, int& firstRow) const;
};

class CGridWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr uint32_t kBackground = 0xC8C8C8;

    explicit CGridWnd(QWidget* parent = nullptr);
    ~CGridWnd() override;
    // The keys the grid answers while it has the focus (keyPressEvent).
    static QList<ViewKey> Keys();

    // --- binding and zoom ------------------------------------------------------
    // Shows a document's model (nullptr: the control's own).
    void Bind(CGridData* model);
    CGridData& Model() const { return *m_pModel; }
    void SetZoom(int zoom);
    void ScaleCheckboxBitmap();
    int RowHeight() const { return m_nRowHeight; }
    int CellFontSize() const { return m_nCellFontSize; }
    QFont CellFont() const;
    // The height that shows the header row, `rows` data rows and the scroll bar.
    int HeightForRows(int rows) const { return (rows + 1) * m_nRowHeight + m_hBar.m_nThickness; }
    int ScrollX() const { return m_hBar.m_nOffset; }
    int ScrollY() const { return m_vBar.m_nOffset; }
    void ResetScroll();

    // --- text and selection commands -------------------------------------------
    void InsertText(const QString& text, int mode);
    void SetCheckboxOnSelection();
    void InsertRows();
    void DeleteRows();
    void InsertColumns();
    void DeleteColumns();
    void SetAlignment(int alignment);
    void SetBorder(int type, int on);
    void SelectRow();
    void Undo();
    void Redo();
    // Whole rows or whole columns are selected.
    bool RowsSelected() const;
    bool ColumnsSelected() const;

    // --- in-place editing --------------------------------------------------------
    enum class EditStart { Key, Enter, DoubleClick };
    // Started by a key, `first` is the text that started it: the key press,
    // or the input method's event (a dead key's or compose sequence's letter,
    // a composition), given to the editor once it is open.
    void OpenEditor(EditStart how, QEvent* first = nullptr, QPoint click = {});
    void OpenHeaderEditor(int column, int row);
    bool EditorOpen() const;
    tw::CInplaceEdit* Editor() const;
    // Ends an open editor by taking the focus.
    void TakeFocus();
    // Commits an open editor now, whether or not the window has the focus
    // (before a save or a close).
    void EndEditing();
    // The text of an open editor put into its cell for a recovery copy (see
    // CGridData::PutTextForCopy); empty when no editor is open.
    std::function<void()> PutOpenEditForCopy();

    // --- context menu, clipboard, find and replace -------------------------------
    QStringList ContextMenuItems() const;
    void RunContextItem(const QString& item);
    void ShowContextMenu(const QPoint& globalPos);
    void Copy();
    void Paste();           // the grid cells when the clipboard holds this process's copy, else the text
    void PasteCells();
    void PasteClipboardText();
    void ShowFindDialog();
    CGridSimpleFindDlg* FindDialog() const;
    void CloseFindDialog();
    void FindNext(const QString& text, bool matchCase);
    void FindNextAgain();
    void ReplaceInSelection();
    // Reads the file on a worker with the progress window; Stop leaves the sheet as it was.
    int ImportCsv();
    int ExportCsv();
    // Sorts the rows by the selected column; a large sheet is sorted on a
    // worker with the progress window (Stop leaves it as it was).
    void SortColumn(bool ascending);
    static constexpr int kCellsSortedOnAWorker = 20000;
    // When the progress window of an import or a sort comes up.
    static constexpr int kJobProgressAfterMs = 400;
    void ShowSettings();

    // --- the web -------------------------------------------------------------------
    void SearchWeb();
    void WebCrawlSynonyms();
    bool CrawlRunning() const;
    void StopCrawl();

    // --- pictures and printing --------------------------------------------------
    QImage RenderSheetImage();
    void ExportAsImage();
    const GridPrintLayout& BeginPrinting(QPrinter& printer);
    void PrintPage(QPainter& painter, int page);
    // Every page, with a new page between them; false when nothing was printed.
    bool PrintAll(QPrinter& printer);

    GridSearchSettings m_search;
    tw::SettingsForm m_searchShown;   // what m_search was read as
    GridReplaceSettings m_replace;
    QString m_strLastFind;
    int m_bLastMatchCase = 0;
    GridPrintLayout m_print;

signals:
    // The sheet may have changed (a repaint was asked for).
    void changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Text that an input method brings while no editor is open opens one on
    // the cursor cell, as a typed key does, and goes into it whole.
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void wheelEvent(QWheelEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void Paint(QPainter& dc, const QRect& client);
    // The cells' screen rectangles are where they were last painted, and a
    // click or a key finds its cell by them: a change not painted yet (a sort
    // that moved the rows, a paste, a scroll, Undo) is laid out first, so that
    // input right after it meets the cells as they now are.
    void LayOutBeforeInput();
    // Typed text that no cell took (no cell chosen, a whole column chosen, a
    // gauge or a checkbox) is never dropped unsaid.
    void SayWhyNoCellTakesTyping();
    void LayoutBars();
    void ClampScroll();
    void SnapToRows();
    void ScrollCellIntoView(int column, int row);
    void MoveCursor(int dx, int dy);
    void OnEditEnded(int key, const QString& text);
    void OnEditorWidened(int width);
    void DeleteKey();
    bool HandleEditorKey(QKeyEvent* e);
    bool HandleNavigationKey(QKeyEvent* e);
    int Modifiers() const;

    CGridData m_embedded;
    CGridData* m_pModel = &m_embedded;
    // What the last paint of the window laid out.
    struct PaintedState {
        const CGridData* model = nullptr;
        uint64_t changes = 0;
        int64_t scrollX = 0, scrollY = 0;
        QSize size;
        int rowHeight = 0;
        friend bool operator==(const PaintedState&, const PaintedState&) = default;
    };
    PaintedState CurrentLayout() const;
    PaintedState m_painted;
    int m_bDragging = 0;
    int m_nCellFontSize = 13;
    int m_nRowHeight = 24;
    tw::FlatHScrollBar m_hBar;
    tw::FlatVScrollBar m_vBar;
    int m_nEditColumn = -1, m_nEditRow = -1;
    QPointer<tw::CInplaceEdit> m_pEditor;
    QPointer<CGridSimpleFindDlg> m_pFindDlg;
    std::unique_ptr<GridWebCrawl> m_crawl;
    std::unique_ptr<CGridCrawlDialog> m_crawlDialog;
};
