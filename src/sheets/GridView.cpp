/*
 * Wires a wordsheet's grid, palette bar, menus and toolbar together and carries out the commands
 * they send. A menu action or toolbar button carries an id into RunCommand, which calls the grid
 * control or changes the sheet data directly and then has UpdateCommandStates work out enabled and
 * checked states again from the sheet. Toolbar buttons hold no logic of their own; they follow the
 * state of the menu command with the same id, so the menus must be built before the toolbar. The
 * grid works on the document's sheet through BindGrid, which runs on construction, after a
 * document is opened and after a title is applied.
 */
#include "sheets/GridView.h"

#include <QMenu>
#include <QToolBar>

#include "sheets/GridWnd.h"
#include "itemviews/TraitsWnd.h"
#include "sheets/SheetPalette.h"

namespace {

// Command ids of the wordsheet's menus and toolbar.
enum : int {
    // The ids join BuildMenus, BuildToolBar, UpdateCommandStates and RunCommand, so a new command
    // needs an entry in each place that concerns it. No id may be 0, because the toolbar's table
    // uses 0 for a separator.
    ID_GRID_SETTINGS = 32842, ID_GAUGE = 32913, ID_GAUGE_PERCENT = 32914, ID_CHECKBOX = 32923,
    ID_SORT_AZ = 32911, ID_SORT_ZA = 32912, ID_INSERT_ROW = 32924, ID_DELETE_ROW = 32926,
    ID_INSERT_COLUMN = 32925, ID_DELETE_COLUMN = 32927, ID_LEFT = 32934, ID_CENTER = 32935, ID_RIGHT = 32936,
    ID_BORDER_NONE = 32938, ID_BORDER_ALL = 32943, ID_BORDER_AROUND = 32948, ID_BORDER_BOTTOM = 32939,
    ID_BORDER_LEFT = 32940, ID_BORDER_TOP = 32941, ID_BORDER_RIGHT = 32942, ID_THICK = 32944,
    ID_STRIKE = 32976, ID_SUM = 32978, ID_DIM_EMPTY = 32917, ID_FIND = 32979, ID_EDIT_FIND = 57636,
    ID_FIND_NEXT = 57640, ID_REPLACE = 32987, ID_WEB_CRAWL = 32989, ID_IMPORT_CSV = 32961,
    ID_EXPORT_CSV = 32962, ID_EXPORT_IMAGE = 32980, ID_UNDO = 57643, ID_REDO = 57644, ID_COPY = 57634,
    ID_PASTE = 57637, ID_SELECT_ROW = 32823,
};

// The view's commands that hold keys.
struct KeyedCommand {
    int id;
    const char* text;
    const char* key;
    bool inViewMenu;   // else in the main window's Edit menu
};
// Read by both Keys() and BuildMenus(), so the listed keys and the active ones come from the same
// rows. The part of the text after the tab is just what the menu displays; the key itself comes
// from the third column, and the two have to be changed together.
const KeyedCommand kKeyedCommands[] = {
    {ID_UNDO, "&Undo\tCtrl+Z", "Ctrl+Z", false},
    {ID_REDO, "&Redo\tCtrl+Y", "Ctrl+Y", false},
    {ID_COPY, "&Copy\tCtrl+C", "Ctrl+C", false},
    {ID_PASTE, "&Paste\tCtrl+V", "Ctrl+V", false},
    {ID_EDIT_FIND, "&Find...\tCtrl+F", "Ctrl+F", false},
    {ID_FIND_NEXT, "Find &Next\tF3", "F3", true},
    {ID_REPLACE, "&Replace...\tCtrl+H", "Ctrl+H", false},
};

// Also serves as the on/off state of "Dim Empty cells": no separate flag is kept, the sheet's
// empty-cell colour is compared with this value.
constexpr uint32_t kDimmedEmpty = 0xECE6E2;

} // namespace

// --- the form ------------------------------------------------------------------------

CGridWindow::CGridWindow(QWidget* parent) : CKindForm(parent)
{
    SetDocumentIcon(QStringLiteral("workdoc.png"));
    m_grid = new CGridWnd(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    // The list is filled before CreateBar gets its address. The bar and PaletteList() refer to
    // this one member, which is how a palette change reaches the Save in the view's constructor.
    SheetPalette::Load(m_paletteList, QString::fromLatin1(kPaletteFile), kPaletteColors14, 14);
    m_palette = SheetPalette::CreateBar(this, &m_paletteList);
    m_palette->setObjectName(QStringLiteral("palette"));
    SetMainControl(m_grid);
    SetBottomBar(m_palette, m_palette->CalcLayoutExtent());
}

CGridWindow::~CGridWindow() = default;

// --- the view --------------------------------------------------------------------------

CGridView::CGridView(QWidget* parent) : CSheetKindView(std::make_unique<CGridDoc>(), parent)
{
    auto* form = new CGridWindow(this);
    // The order is fixed: BuildToolBar looks up the commands BuildMenus made, and Grid() gives
    // null until m_form is set, so binding and connecting the grid wait until the frame has the
    // form.
    BuildMenus();
    SetupFrame(form, BuildToolBar(), Qt::BottomEdge);
    BindGrid();
    // For an item notification the id is the index of the swatch; for an event it is not used and
    // the whole list is written back to the palette file.
    connect(form->PaletteBar(), &tw::CTraitsWnd::notify, this, [this](int code, int id) {
        if (code == tw::kNotifyItem)
            OnPaletteSwatch(id);
        else if (code == tw::kNotifyEvent)   // the palette changed
            SheetPalette::Save(GridForm()->PaletteList(), QString::fromLatin1(CGridWindow::kPaletteFile));
    });
    connect(Grid(), &CGridWnd::changed, this, &CGridView::UpdateCommandStates);
    UpdateCommandStates();
}

CGridView::~CGridView()
{
    // Called here rather than left to the base destructor, because virtual calls reach this
    // class's overrides only while this destructor is running.
    CloseDown();
}

CGridView* CGridView::Open(const QString& path, QWidget* parent)
{
    return OpenNew<CGridView>(path, parent);
}

CGridWnd* CGridView::Grid() const
{
    return m_form ? GridForm()->Grid() : nullptr;
}

void CGridView::BindGrid()
{
    CGridWnd* grid = Grid();
    if (!grid)
        return;
    // The zoom is a property of the sheet, so it is passed on again with each binding; otherwise
    // the grid would keep the zoom of the sheet shown before.
    grid->Bind(&Sheet());
    grid->SetZoom(Sheet().m_nZoom);
    grid->ScaleCheckboxBitmap();
    grid->ResetScroll();
    grid->update();
}

void CGridView::DocumentOpened()
{
    BindGrid();
    UpdateCommandStates();
}

void CGridView::TitleApplied(const QString& title)
{
    // Unlike TitleEdited, this neither marks the sheet as modified nor renames the document; it
    // stores the title and binds the grid again.
    Sheet().m_strTitle = title;
    BindGrid();
}

void CGridView::TitleEdited(const QString& text)
{
    Sheet().m_strTitle = text;
    Sheet().SetModified();
    RenameViewDocument(text);
}

void CGridView::FinishPendingWork()
{
    if (CGridWnd* grid = Grid()) {
        // A running crawl writes into the sheet from later event-loop turns, so it has to end
        // before the caller can rely on the contents being final.
        grid->StopCrawl();
        grid->EndEditing();
    }
}

std::function<void()> CGridView::PutOpenEditForCopy()
{
    CGridWnd* grid = Grid();
    // The result is an empty function when there is no grid. Calling an empty std::function
    // throws, so the caller has to test it first.
    return grid ? grid->PutOpenEditForCopy() : std::function<void()>();
}

bool CGridView::PrintDocument(QPrinter& printer)
{
    return Grid() && Grid()->PrintAll(printer);
}

void CGridView::hideEvent(QHideEvent* e)
{
    if (CGridWnd* grid = Grid())
        grid->CloseFindDialog();
    CSheetKindView::hideEvent(e);
}

void CGridView::OnPaletteSwatch(int index)
{
    // The sheet is changed behind the grid's back, hence the explicit repaint and state refresh
    // that follow. The index is looked up in the same list the bar was created from.
    Sheet().SetColorOnSelection(SheetPalette::SwatchColor(GridForm()->PaletteList(), index));
    Grid()->update();
    UpdateCommandStates();
}

void CGridView::InsertText(const QString& text, int mode)
{
    Grid()->InsertText(text, mode);
}

QString CGridView::SelectedText() const
{
    return Sheet().GetSelectedText();
}

QString CGridView::AllText() const
{
    return Sheet().GetAllText();
}

bool CGridView::FocusAndNoEditor()
{
    Grid()->TakeFocus();
    // Tested after the focus has moved, so an editor that closes on losing the focus no longer
    // counts as open. Copy and Paste in RunCommand depend on this answer.
    return !Grid()->EditorOpen();
}

// --- menus and toolbar ----------------------------------------------------------------

QList<ViewKey> CGridView::Keys()
{
    QList<ViewKey> keys;
    // Strips the menu text down to a plain name: "Find &Next\tF3" is cut at the tab to "Find
    // &Next" and loses the ampersand, giving "Find Next" with the key F3.
    for (const KeyedCommand& k : kKeyedCommands)
        keys.append({QString::fromLatin1(k.text).section(u'\t', 0, 0).remove(u'&'),
                     QKeySequence(QString::fromLatin1(k.key))});
    // Print has no row in kKeyedCommands, since BuildMenus gets it from AddPrintCommands, so it is
    // added by hand.
    keys.append({QStringLiteral("Print Sheet..."), QKeySequence(QStringLiteral("Ctrl+P"))});
    return keys + CGridWnd::Keys();
}

int CGridView::EditCommandId(EditCommand command) const
{
    // The sheet's Replace is its own (within the selection).
    return command == EditCommand::Replace ? int(ID_REPLACE) : CSheetKindView::EditCommandId(command);
}

void CGridView::BuildMenus()
{
    // Returns the action so that a call can be chained with setCheckable. The id is captured by
    // value because the lambda outlives this call.
    auto bind = [this](QAction* a, int id) {
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        return a;
    };
    QMenu* document = AddMenu(QStringLiteral("&Document"));
    AddFrameCommands(document);
    document->addSeparator();
    bind(AddCommand(document, ID_EXPORT_CSV, QStringLiteral("Export CSV...")), ID_EXPORT_CSV);
    bind(AddCommand(document, ID_IMPORT_CSV, QStringLiteral("Import CSV...")), ID_IMPORT_CSV);
    bind(AddCommand(document, ID_EXPORT_IMAGE, QStringLiteral("Export as Image...")), ID_EXPORT_IMAGE);
    // Print and Print Preview show in the main window's File menu.
    AddPrintCommands(nullptr);

    // Undo, Redo, Copy, Paste, Find and Replace show in the main window's Edit
    // menu (EditCommandId); the keys are the view's.
    QMenu* edit = AddMenu(QStringLiteral("&Edit"));
    // Of the table's rows just Find Next has inViewMenu set, so the Edit menu built here holds
    // Find Next and Select Row; the other rows pass a null menu.
    for (const KeyedCommand& k : kKeyedCommands)
        bind(AddCommand(k.inViewMenu ? edit : nullptr, k.id, QString::fromLatin1(k.text),
                        QKeySequence(QString::fromLatin1(k.key))),
             k.id);
    bind(AddCommand(edit, ID_SELECT_ROW, QStringLiteral("Select Row")), ID_SELECT_ROW);

    QMenu* sheet = AddMenu(QStringLiteral("Wordsheet"));
    bind(AddCommand(sheet, ID_GRID_SETTINGS, QStringLiteral("Grid Settings")), ID_GRID_SETTINGS);
    sheet->addSeparator();
    bind(AddCommand(sheet, ID_GAUGE, QStringLiteral("Set Cell Gauge")), ID_GAUGE);
    bind(AddCommand(sheet, ID_GAUGE_PERCENT, QStringLiteral("Set Cell Gauge %")), ID_GAUGE_PERCENT);
    bind(AddCommand(sheet, ID_CHECKBOX, QStringLiteral("Set Cell Checkbox")), ID_CHECKBOX);
    bind(AddCommand(sheet, ID_SORT_AZ, QStringLiteral("Sort Sheet by Colum A-Z")), ID_SORT_AZ);
    bind(AddCommand(sheet, ID_SORT_ZA, QStringLiteral("Sort Sheet by Colum Z-A")), ID_SORT_ZA);
    sheet->addSeparator();
    bind(AddCommand(sheet, ID_INSERT_ROW, QStringLiteral("Insert Row")), ID_INSERT_ROW);
    bind(AddCommand(sheet, ID_INSERT_COLUMN, QStringLiteral("Insert Column")), ID_INSERT_COLUMN);
    bind(AddCommand(sheet, ID_DELETE_ROW, QStringLiteral("Delete Row")), ID_DELETE_ROW);
    bind(AddCommand(sheet, ID_DELETE_COLUMN, QStringLiteral("Delete Column")), ID_DELETE_COLUMN);
    sheet->addSeparator();
    QMenu* align = sheet->addMenu(QStringLiteral("Text Align"));
    // Qt flips a checkable action when it is clicked, so choosing "Left" while it is checked would
    // clear its mark. UpdateCommandStates, run at the end of RunCommand, sets the mark again from
    // the sheet's alignment.
    for (auto [id, text] : {std::pair{int(ID_LEFT), "Left"}, {int(ID_CENTER), "Center"}, {int(ID_RIGHT), "Right"}})
        bind(AddCommand(align, id, QString::fromLatin1(text)), id)->setCheckable(true);
    QMenu* border = sheet->addMenu(QStringLiteral("Border"));
    bind(AddCommand(border, ID_BORDER_NONE, QStringLiteral("Set None")), ID_BORDER_NONE);
    bind(AddCommand(border, ID_BORDER_ALL, QStringLiteral("Set All")), ID_BORDER_ALL);
    bind(AddCommand(border, ID_BORDER_AROUND, QStringLiteral("Set Around Selection")), ID_BORDER_AROUND);
    border->addSeparator();
    bind(AddCommand(border, ID_BORDER_BOTTOM, QStringLiteral("Set Bottom")), ID_BORDER_BOTTOM);
    bind(AddCommand(border, ID_BORDER_LEFT, QStringLiteral("Set Left")), ID_BORDER_LEFT);
    bind(AddCommand(border, ID_BORDER_TOP, QStringLiteral("Set Top")), ID_BORDER_TOP);
    bind(AddCommand(border, ID_BORDER_RIGHT, QStringLiteral("Set Right")), ID_BORDER_RIGHT);
    border->addSeparator();
    bind(AddCommand(border, ID_THICK, QStringLiteral("Toggle Thick/Thin")), ID_THICK)->setCheckable(true);
    QMenu* math = sheet->addMenu(QStringLiteral("Math"));
    bind(AddCommand(math, ID_SUM, QStringLiteral("Sum of all Cells above")), ID_SUM);
    bind(AddCommand(sheet, ID_STRIKE, QStringLiteral("StrikeThrough")), ID_STRIKE)->setCheckable(true);
    QMenu* tools = sheet->addMenu(QStringLiteral("Tools"));
    // Adds the action already made from the key table instead of a second one. Two enabled actions
    // with the same shortcut would be ambiguous to Qt, and neither would trigger.
    tools->addAction(Command(ID_REPLACE));
    Command(ID_REPLACE)->setText(QStringLiteral("&Replace...\tCtrl+H"));
    bind(AddCommand(tools, ID_WEB_CRAWL, QStringLiteral("WebCrawl Synonyms (Online)")), ID_WEB_CRAWL);
    bind(AddCommand(sheet, ID_DIM_EMPTY, QStringLiteral("Dim Empty cells")), ID_DIM_EMPTY)->setCheckable(true);
    // No key sequence is passed although the text shows Ctrl+F: the key belongs to ID_EDIT_FIND,
    // and both ids end in the same case of RunCommand.
    bind(AddCommand(sheet, ID_FIND, QStringLiteral("Find...\tCtrl+F")), ID_FIND);
}

QToolBar* CGridView::BuildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("wordsheetToolBar"));
    const struct { int id; const char* caption; } buttons[] = {
        {ID_GAUGE, "Gauge"}, {ID_GAUGE_PERCENT, "Gauge %"}, {ID_CHECKBOX, "Checkbox"}, {0, nullptr},
        {ID_SORT_AZ, "A-Z"}, {ID_SORT_ZA, "Z-A"}, {0, nullptr},
        {ID_INSERT_ROW, "+Row"}, {ID_INSERT_COLUMN, "+Column"}, {0, nullptr},
        {ID_DELETE_ROW, "-Row"}, {ID_DELETE_COLUMN, "-Column"}, {0, nullptr},
        {ID_LEFT, "Left"}, {ID_CENTER, "Center"}, {ID_RIGHT, "Right"}, {0, nullptr},
        {ID_STRIKE, "Strike"},
    };
    for (const auto& b : buttons) {
        if (!b.id) {
            bar->addSeparator();
            continue;
        }
        // Used without a null test, so an id in the table above must already have been added by
        // BuildMenus.
        QAction* command = Command(b.id);
        // The toolbar's button runs the menu's command under a short caption.
        QAction* a = bar->addAction(QString::fromLatin1(b.caption));
        a->setToolTip(command->text().section(u'\t', 0, 0));
        a->setData(b.id);
        a->setCheckable(command->isCheckable());
        connect(a, &QAction::triggered, this, [this, id = b.id] { RunCommand(id); });
        // Copies the menu command's state to the button whenever it changes. setChecked does not
        // emit triggered, so this cannot run the command. With the button as context object, the
        // connection ends when the button is deleted.
        connect(command, &QAction::changed, a, [a, command] {
            a->setEnabled(command->isEnabled());
            a->setChecked(command->isChecked());
        });
    }
    return bar;
}

void CGridView::UpdateCommandStates()
{
    if (!Grid())
        return;
    const CGridData& g = Sheet();
    const CGridWnd* grid = Grid();
    const bool position = g.CursorValid();
    // Null both when the cursor is off the sheet and when no cell exists at its position; the
    // tests below treat the two cases differently through position.
    const CGridCell* cell = position ? g.FindCell(g.m_nCursorColumn, g.m_nCursorRow) : nullptr;
    // With a selection the command is available whatever the cells hold. Without one, an existing
    // cell must already have the type: on a checkbox cell Checkbox is enabled and both gauge
    // commands are disabled, while at a valid position with no cell all three are enabled.
    auto typeCommand = [&](int type) {
        if (!position && !g.m_bSelection)
            return false;
        return !(cell && !g.m_bSelection && cell->m_nType != type);
    };
    // Ids without an action are skipped, and the check mark is touched only on checkable commands,
    // so the default of false does no harm to the rest.
    auto set = [this](int id, bool enabled, bool checked = false) {
        if (QAction* a = Command(id)) {
            a->setEnabled(enabled);
            if (a->isCheckable())
                a->setChecked(checked);
        }
    };
    set(ID_GAUGE, typeCommand(kCellGauge));
    set(ID_GAUGE_PERCENT, typeCommand(kCellGauge));
    set(ID_CHECKBOX, typeCommand(kCellCheckbox));
    set(ID_SORT_AZ, grid->ColumnsSelected());
    set(ID_SORT_ZA, grid->ColumnsSelected());
    set(ID_INSERT_ROW, grid->RowsSelected());
    set(ID_DELETE_ROW, grid->RowsSelected());
    set(ID_INSERT_COLUMN, grid->ColumnsSelected());
    set(ID_DELETE_COLUMN, grid->ColumnsSelected());
    // Alignment and strike-through need an existing cell or a selection; a valid but empty cursor
    // position is not enough. The values 0, 1 and 2 compared below are those RunCommand passes to
    // SetAlignment.
    const bool alignable = cell != nullptr || g.m_bSelection;
    set(ID_LEFT, alignable, g.m_nCursorAlign == 0);
    set(ID_CENTER, alignable, g.m_nCursorAlign == 1);
    set(ID_RIGHT, alignable, g.m_nCursorAlign == 2);
    set(ID_THICK, true, (g.m_nCursorBorders & kBorderThick) != 0);
    set(ID_STRIKE, alignable, (g.m_nCursorBorders & kBorderStrike) != 0);
    set(ID_DIM_EMPTY, true, g.m_crEmptyCell == kDimmedEmpty);
}

bool CGridView::RunCommand(int id)
{
    CGridWnd* grid = Grid();
    CGridData& g = Sheet();
    switch (id) {
    case ID_GRID_SETTINGS: grid->ShowSettings(); break;
    // Both gauges use one call and differ in the colour and the last argument. Cases that change g
    // directly must repaint the grid themselves.
    case ID_GAUGE: g.SetGaugeOnSelection(0x9B68FB, 0); grid->update(); break;
    case ID_GAUGE_PERCENT: g.SetGaugeOnSelection(0xFED2BE, 1); grid->update(); break;
    case ID_CHECKBOX: grid->SetCheckboxOnSelection(); break;
    case ID_SORT_AZ: grid->SortColumn(true); break;
    case ID_SORT_ZA: grid->SortColumn(false); break;
    case ID_INSERT_ROW: grid->InsertRows(); break;
    case ID_DELETE_ROW: grid->DeleteRows(); break;
    case ID_INSERT_COLUMN: grid->InsertColumns(); break;
    case ID_DELETE_COLUMN: grid->DeleteColumns(); break;
    case ID_LEFT: grid->SetAlignment(0); break;
    case ID_CENTER: grid->SetAlignment(1); break;
    case ID_RIGHT: grid->SetAlignment(2); break;
    // The first argument picks the action: 0 to 3 are bottom, left, top and right, 4 toggles thick
    // and 5 strike-through, while -1 and 200 stand for none and all.
    case ID_BORDER_NONE: grid->SetBorder(-1, 0); break;
    case ID_BORDER_ALL: grid->SetBorder(200, 1); break;
    case ID_BORDER_AROUND: {
        // Groups the border changes of either branch into one undo step, which ends with this
        // block, before the command states are refreshed. The braces are required, as C++ forbids
        // jumping to a later case past an initialised variable.
        CGridData::UndoStep step(g);
        if (g.m_bSelection)
            g.SetBordersAroundSelection();
        else
            g.SetCellBorder(g.m_nCursorColumn, g.m_nCursorRow, 100, true);   // the cursor cell's frame
        grid->update();
        break;
    }
    case ID_BORDER_BOTTOM: grid->SetBorder(0, 1); break;
    case ID_BORDER_LEFT: grid->SetBorder(1, 1); break;
    case ID_BORDER_TOP: grid->SetBorder(2, 1); break;
    case ID_BORDER_RIGHT: grid->SetBorder(3, 1); break;
    case ID_THICK: grid->SetBorder(4, 0); break;
    case ID_STRIKE: grid->SetBorder(5, 0); break;
    case ID_SUM: g.SumColumn(g.m_nCursorColumn, g.m_nCursorRow); grid->update(); break;
    case ID_DIM_EMPTY:
        // Any colour other than the dimmed one switches to dimmed, and switching back always gives
        // 0xFFFFFF, so a different earlier colour does not return.
        g.m_crEmptyCell = g.m_crEmptyCell == kDimmedEmpty ? 0xFFFFFF : kDimmedEmpty;
        grid->update();
        break;
    case ID_FIND:
    case ID_EDIT_FIND: grid->ShowFindDialog(); break;
    case ID_FIND_NEXT:
        grid->TakeFocus();
        grid->FindNextAgain();
        break;
    case ID_REPLACE: grid->ReplaceInSelection(); break;
    case ID_WEB_CRAWL: grid->WebCrawlSynonyms(); break;
    case ID_IMPORT_CSV: grid->ImportCsv(); break;
    case ID_EXPORT_CSV: grid->ExportCsv(); break;
    case ID_EXPORT_IMAGE: grid->ExportAsImage(); break;
    case ID_UNDO: grid->Undo(); break;
    case ID_REDO: grid->Redo(); break;
    case ID_COPY:
        // While an in-place editor stays open the grid's own copy is skipped, but the command
        // still counts as handled.
        if (FocusAndNoEditor())
            grid->Copy();
        break;
    case ID_PASTE:
        if (FocusAndNoEditor())
            grid->Paste();
        break;
    case ID_SELECT_ROW: grid->SelectRow(); break;
    default: return false;
    }
    // Reached by each handled id, since the cases leave the switch with break. An unknown id
    // returns false earlier and leaves the states alone.
    UpdateCommandStates();
    return true;
}
