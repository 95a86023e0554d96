/*
 * Gives a record view its edit commands, its sheet and keyword menus and its access to the
 * description text. Undo and Redo are first resolved to one target, a text box, the sheet, the
 * item lists or the board, and then checked and run against it; between the parts, the stamp of
 * the latest step decides. WatchRecordParts must have run for the form's text boxes and the clouds
 * to take part. Sheet commands pass through one dispatcher, which repaints the grid and then
 * recomputes which menu entries are available.
 */
#include "documents/RecordView.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "documents/ImageBoardWnd.h"
#include "controls/TextBoxKeys.h"
#include "controls/TextBoxSteps.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/ProjectHost.h"
#include "sheets/GridData.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetPalette.h"

namespace {

// These ids tie a menu entry to its case in RunSheetCommand and to its state in UpdateSheetStates.
// ID_FIND, ID_REPLACE and ID_WEB_CRAWL have no case there, so running them returns false.
enum : int {
    ID_GAUGE = 32913, ID_GAUGE_PERCENT = 32914, ID_CHECKBOX = 32923, ID_SORT_AZ = 32911, ID_SORT_ZA = 32912,
    ID_INSERT_ROW = 32924, ID_DELETE_ROW = 32926, ID_INSERT_COLUMN = 32925, ID_DELETE_COLUMN = 32927,
    ID_LEFT = 32934, ID_CENTER = 32935, ID_RIGHT = 32936, ID_BORDER_NONE = 32938, ID_BORDER_ALL = 32943,
    ID_BORDER_AROUND = 32948, ID_BORDER_BOTTOM = 32939, ID_BORDER_LEFT = 32940, ID_BORDER_TOP = 32941,
    ID_BORDER_RIGHT = 32942, ID_THICK = 32944, ID_STRIKE = 32976, ID_DIM_EMPTY = 32917, ID_IMPORT_CSV = 32961,
    ID_EXPORT_CSV = 32962, ID_FIND = 32979, ID_REPLACE = 32987, ID_WEB_CRAWL = 32989,
};
// Doubles as the state of the dim toggle: the menu entry is checked exactly when the sheet's
// empty-cell colour equals this value.
constexpr uint32_t kDimmedEmpty = 0xECE6E2;

} // namespace

// Replaces selected text only; with no selection the edit stays as it is and the text is not
// inserted at the caret.
void ReplaceEditSelection(const QString& text, QPlainTextEdit* edit)
{
    if (!edit)
        return;
    QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection())
        return;
    cursor.insertText(text);
    // textCursor() returned a copy, so the edit's own cursor has to be set to the place after the
    // insertion.
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
}

// Falls back to the whole text when nothing is selected, so a caller cannot tell a full selection
// from none.
QString GetEditSelectedText(const QPlainTextEdit* edit)
{
    if (!edit)
        return {};
    const QTextCursor cursor = edit->textCursor();
    // Going through the fragment gives ordinary line breaks, where QTextCursor::selectedText()
    // would give Unicode paragraph separators.
    if (cursor.hasSelection())
        return cursor.selection().toPlainText();
    return edit->toPlainText();
}

QList<ViewKey> CRecordView::Keys()
{
    return CGridWnd::Keys() + CImageBoardWnd::Keys();
}

// Picks the part the next Undo or Redo belongs to. An open cell editor comes first, then a focused
// text box of this view that can take the step, even if another part changed later. Otherwise the
// part with the highest stamp wins.
CRecordView::EditTarget CRecordView::EditTargetFor(bool undo) const
{
    QWidget* focus = SheetPalette::KeysOwner(QApplication::focusWidget());
    const QWidget* grid = Grid();
    // The grid's cell editor: the sheet decides (it takes no step while one is open).
    if (grid && focus && focus != grid && grid->isAncestorOf(focus))
        return {EditTarget::Sheet};
    if (focus && isAncestorOf(focus) && tw::IsTextBox(focus) && tw::TextBoxCanUndo(focus, undo))
        return {EditTarget::Text, focus};

    EditTarget latest;
    uint64_t latestStamp = 0;
    // The comparison is strict, so a stamp of 0 is never chosen and on a tie the part considered
    // first stays. With a text box at 7, the sheet at 9 and the board at 0, the box is taken
    // first, the sheet replaces it, and the board changes nothing.
    const auto consider = [&](EditTarget target, uint64_t stamp) {
        if (stamp > latestStamp) {
            latest = target;
            latestStamp = stamp;
        }
    };
    const auto considerOneLevel = [&](bool redoStamps) {
        if (CGridData* sheet = Sheet())
            consider({EditTarget::Sheet}, redoStamps ? sheet->RedoStamp() : sheet->UndoStamp());
        if (RecordLists* lists = Lists())
            consider({EditTarget::Lists},
                     redoStamps ? lists->Undos().RedoStamp() : lists->Undos().UndoStamp());
        if (CImageBoardWnd* canvas = Canvas())
            consider({EditTarget::Board},
                     redoStamps ? canvas->Board().Undos().RedoStamp() : canvas->Board().Undos().UndoStamp());
    };
    // The boxes are held by QPointer, so one that was destroyed since it was registered reads as
    // null and is passed over.
    for (const QPointer<QWidget>& box : m_textBoxes)
        if (box)
            consider({EditTarget::Text, box.data()}, undo ? tw::TextBoxUndoStamp(box) : tw::TextBoxRedoStamp(box));
    considerOneLevel(!undo);
    // Reached only when neither a text box nor any of the one-level parts has a step to undo. The
    // redo stamps are then used to find the step undone last.
    if (latest.part == EditTarget::None && undo)
        considerOneLevel(true);   // Undo again brings it back
    return latest;
}

bool CRecordView::CanRunEditCommand(EditCommand command)
{
    if (command != EditCommand::Undo && command != EditCommand::Redo)
        return CBoardKindView::CanRunEditCommand(command);
    const bool undo = command == EditCommand::Undo;
    // Being the target does not mean a step is possible now: an open cell editor selects the sheet
    // whatever its undo state. Each part is therefore asked again below.
    const EditTarget target = EditTargetFor(undo);
    switch (target.part) {
    case EditTarget::Text:
        return tw::TextBoxCanUndo(target.box, undo);
    case EditTarget::Sheet:
        return Sheet() && (undo ? Sheet()->HasUndo() : Sheet()->HasRedo()) && !Sheet()->UndoWaits();
    case EditTarget::Lists:
        return Lists() && (undo ? Lists()->CanUndo() : Lists()->CanRedo());
    case EditTarget::Board:
        return Canvas() && (undo ? Canvas()->Board().CanUndo() : Canvas()->Board().CanRedo());
    case EditTarget::None:
        break;
    }
    return false;
}

bool CRecordView::RunEditCommand(EditCommand command)
{
    if (command != EditCommand::Undo && command != EditCommand::Redo)
        return CBoardKindView::RunEditCommand(command);
    // This check also covers the null cases, so a target of None does not get past it. Nothing
    // changes before the second lookup, which thus finds the same target.
    if (!CanRunEditCommand(command))
        return false;
    const bool undo = command == EditCommand::Undo;
    const EditTarget target = EditTargetFor(undo);
    switch (target.part) {
    case EditTarget::Text:
        tw::StepTextBox(target.box, undo);
        return true;
    case EditTarget::Sheet:
        undo ? Grid()->Undo() : Grid()->Redo();
        return true;
    case EditTarget::Lists:
        undo ? Lists()->Undo() : Lists()->Redo();
        // One step exchanges all the record's lists together, so every cloud loses its selection,
        // not just the one whose list looks different.
        for (const QPointer<tw::CTraitsWnd>& cloud : m_clouds)
            if (cloud) {
                cloud->m_nSelected = -1;   // the items it pointed at may be gone
                cloud->update();
            }
        return true;
    case EditTarget::Board:
        return RunBoardCommand(undo ? boardcmd::ID_UNDO : boardcmd::ID_REDO);
    case EditTarget::None:
        break;
    }
    return false;
}

// Call it once, when the form, the grid and the canvas exist: boxes created later are not found,
// and a second call would register the boxes and connect the clouds again.
void CRecordView::WatchRecordParts(const std::vector<tw::CTraitsWnd*>& clouds)
{
    // The form's own text boxes, not the editors the grid and the board open
    // in place (their steps are the sheet's and the board's).
    const QWidget* grid = Grid();
    const QWidget* canvas = Canvas();
    for (QWidget* w : m_form->findChildren<QWidget*>()) {
        if (!tw::IsTextBox(w) || (grid && grid->isAncestorOf(w)) || (canvas && canvas->isAncestorOf(w)))
            continue;
        tw::WatchTextBoxSteps(w);
        m_textBoxes.emplace_back(w);
    }
    for (tw::CTraitsWnd* cloud : clouds) {
        m_clouds.emplace_back(cloud);
        // A begin that arrives while a step is open keeps that step, so Undo returns to the state
        // before the first change. The step is shared by all clouds, and the first end from any of
        // them closes it.
        connect(cloud, &tw::CTraitsWnd::listChangeBegins, this, [this] {
            if (RecordLists* lists = Lists(); lists && !m_listStep)
                m_listStep.emplace(*lists);
        });
        connect(cloud, &tw::CTraitsWnd::listChangeEnds, this, [this] { m_listStep.reset(); });
    }
}

void CRecordView::AddWordsheetMenu()
{
    QMenu* sheet = AddMenu(QStringLiteral("Wordsheet"));
    // The id is captured by value, since the action fires long after this function has returned.
    auto add = [&](QMenu* menu, int id, const char* text) {
        QAction* a = AddCommand(menu, id, QString::fromLatin1(text));
        connect(a, &QAction::triggered, this, [this, id] { RunSheetCommand(id); });
        return a;
    };
    add(sheet, ID_GAUGE, "Set Cell Gauge");
    add(sheet, ID_GAUGE_PERCENT, "Set Cell Gauge %");
    add(sheet, ID_CHECKBOX, "Set Cell Checkbox");
    add(sheet, ID_SORT_AZ, "Sort Sheet by Colum A-Z");
    add(sheet, ID_SORT_ZA, "Sort Sheet by Colum Z-A");
    sheet->addSeparator();
    add(sheet, ID_INSERT_ROW, "Insert Row");
    add(sheet, ID_INSERT_COLUMN, "Insert Column");
    add(sheet, ID_DELETE_ROW, "Delete Row");
    add(sheet, ID_DELETE_COLUMN, "Delete Column");
    sheet->addSeparator();
    QMenu* align = sheet->addMenu(QStringLiteral("Text Align"));
    add(align, ID_LEFT, "Left");
    add(align, ID_CENTER, "Center");
    add(align, ID_RIGHT, "Right");
    QMenu* border = sheet->addMenu(QStringLiteral("Border"));
    add(border, ID_BORDER_NONE, "Set None");
    add(border, ID_BORDER_ALL, "Set All");
    add(border, ID_BORDER_AROUND, "Set Around Selection");
    border->addSeparator();
    add(border, ID_BORDER_BOTTOM, "Set Bottom");
    add(border, ID_BORDER_LEFT, "Set Left");
    add(border, ID_BORDER_TOP, "Set Top");
    add(border, ID_BORDER_RIGHT, "Set Right");
    border->addSeparator();
    add(border, ID_THICK, "Toggle Thick/Thin");
    add(sheet, ID_STRIKE, "StrikeThrough");
    // Qt flips a checkable action by itself when it is clicked; UpdateSheetStates then sets the
    // check from the sheet's colour, which keeps the two in step.
    add(sheet, ID_DIM_EMPTY, "Dim Empty cells")->setCheckable(true);
    sheet->addSeparator();
    add(sheet, ID_IMPORT_CSV, "Import CSV...");
    add(sheet, ID_EXPORT_CSV, "Export CSV...");
    // Listed, but not commands of these views: shown unavailable.
    for (auto [id, text] : {std::pair{int(ID_REPLACE), "Replace in Selection..."},
                            {int(ID_WEB_CRAWL), "WebCrawl Synonyms (Online)"}, {int(ID_FIND), "Find...\tCtrl+F"}})
        AddCommand(sheet, id, QString::fromLatin1(text))->setEnabled(false);
}

void CRecordView::AddKeywordsMenu(const std::vector<KeywordCommand>& commands)
{
    // The table is kept because the actions carry only an id; RunKeywordCommand looks up the file
    // and the cloud in it.
    m_keywords = commands;
    QMenu* menu = AddMenu(QStringLiteral("Keywords"));
    for (const KeywordCommand& k : commands) {
        QAction* a = AddCommand(menu, k.id, QString::fromLatin1(k.text));
        connect(a, &QAction::triggered, this, [this, id = k.id] { RunKeywordCommand(id); });
    }
}

// Returns false for an id that is not in the keyword table, so the caller can tell that nothing
// was run.
bool CRecordView::RunKeywordCommand(int id)
{
    for (const KeywordCommand& k : m_keywords) {
        if (k.id != id)
            continue;
        projectHost()->ShowDictionaryEditor(QString::fromLatin1(k.file));
        // The cloud's next "Add" loads the edited dictionary again.
        if (k.cloud && k.cloud->List())
            k.cloud->List()->dictionaryFile.clear();
        return true;
    }
    return false;
}

// Returns false, with no repaint, when there is no grid or sheet or the id is unknown. Every
// handled command ends in the common repaint and state update below.
bool CRecordView::RunSheetCommand(int id)
{
    CGridWnd* grid = Grid();
    CGridData* sheet = Sheet();
    if (!grid || !sheet)
        return false;
    CGridData& g = *sheet;
    switch (id) {
    case ID_GAUGE: g.SetGaugeOnSelection(0x9B68FB, 0); break;
    case ID_GAUGE_PERCENT: g.SetGaugeOnSelection(0xFED2BE, 1); break;
    case ID_CHECKBOX: grid->SetCheckboxOnSelection(); break;
    case ID_SORT_AZ: g.SortByColumn(true); break;
    case ID_SORT_ZA: g.SortByColumn(false); break;
    case ID_INSERT_ROW: grid->InsertRows(); break;
    case ID_DELETE_ROW: grid->DeleteRows(); break;
    case ID_INSERT_COLUMN: grid->InsertColumns(); break;
    case ID_DELETE_COLUMN: grid->DeleteColumns(); break;
    case ID_LEFT: grid->SetAlignment(0); break;
    case ID_CENTER: grid->SetAlignment(1); break;
    case ID_RIGHT: grid->SetAlignment(2); break;
    // In SetBorder the first argument selects what changes: 0 to 3 are bottom, left, top and
    // right, 200 is all and -1 none, while 4 toggles thickness and 5 strikethrough.
    case ID_BORDER_NONE: grid->SetBorder(-1, 0); break;
    case ID_BORDER_ALL: grid->SetBorder(200, 1); break;
    case ID_BORDER_AROUND: {
        // The step spans the border change and closes with this block, before the repaint. The
        // braces are required too: without them the later case labels would jump past the
        // initialisation of step. With no selection the cell under the cursor is framed instead.
        CGridData::UndoStep step(g);
        if (g.m_bSelection)
            g.SetBordersAroundSelection();
        else
            g.SetCellBorder(g.m_nCursorColumn, g.m_nCursorRow, 100, true);
        break;
    }
    case ID_BORDER_BOTTOM: grid->SetBorder(0, 1); break;
    case ID_BORDER_LEFT: grid->SetBorder(1, 1); break;
    case ID_BORDER_TOP: grid->SetBorder(2, 1); break;
    case ID_BORDER_RIGHT: grid->SetBorder(3, 1); break;
    case ID_THICK: grid->SetBorder(4, 0); break;
    case ID_STRIKE: grid->SetBorder(5, 0); break;
    // Any colour other than the dimmed one becomes dimmed, and the next run gives white. A third
    // colour is therefore not restored by toggling twice.
    case ID_DIM_EMPTY: g.m_crEmptyCell = g.m_crEmptyCell == kDimmedEmpty ? 0xFFFFFF : kDimmedEmpty; break;
    case ID_IMPORT_CSV: grid->ImportCsv(); break;
    case ID_EXPORT_CSV: grid->ExportCsv(); break;
    default: return false;
    }
    grid->update();
    UpdateSheetStates();
    return true;
}

void CRecordView::UpdateSheetStates()
{
    const CGridData* sheet = Sheet();
    const CGridWnd* grid = Grid();
    if (!sheet || !grid)
        return;
    const CGridData& g = *sheet;
    const bool position = g.CursorValid();
    // Null means either that the cursor is not on a valid position or that no cell is stored
    // there; position tells the two apart.
    const CGridCell* cell = position ? g.FindCell(g.m_nCursorColumn, g.m_nCursorRow) : nullptr;
    // A selection always allows a type command. Without one, the cursor must be on an empty
    // position or on a cell already of that type: on a checkbox cell the checkbox entry stays
    // enabled and both gauge entries are disabled.
    auto typeCommand = [&](int type) {
        if (!position && !g.m_bSelection)
            return false;
        return !(cell && !g.m_bSelection && cell->m_nType != type);
    };
    // An id whose menu entry was not added is skipped, and the check state is applied only to
    // checkable entries.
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
    for (int id : {int(ID_SORT_AZ), int(ID_SORT_ZA), int(ID_INSERT_COLUMN), int(ID_DELETE_COLUMN)})
        set(id, grid->ColumnsSelected());
    set(ID_INSERT_ROW, grid->RowsSelected());
    set(ID_DELETE_ROW, grid->RowsSelected());
    // Stricter than the type commands: a valid but empty position is not enough here, a stored
    // cell or a selection is needed.
    const bool alignable = cell != nullptr || g.m_bSelection;
    set(ID_LEFT, alignable);
    set(ID_CENTER, alignable);
    set(ID_RIGHT, alignable);
    set(ID_STRIKE, alignable);
    set(ID_DIM_EMPTY, true, g.m_crEmptyCell == kDimmedEmpty);
}

void CRecordView::InsertText(const QString& text, int)
{
    InsertDescriptionText(text);
}

// With nothing selected this is the whole description, through the fallback in
// GetEditSelectedText; without a description edit it is empty.
QString CRecordView::SelectedText() const
{
    if (DescriptionEdit() && DescriptionEdit()->toPlainText().isEmpty())
        return {};
    return GetEditSelectedText(DescriptionEdit());
}

QString CRecordView::AllText() const
{
    return GetDescriptionText();
}

QString CRecordView::GetDescriptionText() const
{
    return DescriptionEdit() ? DescriptionEdit()->toPlainText() : QString();
}

// The edit is changed first and its full text read back into the record, so that both hold the
// same description before the record is marked modified.
void CRecordView::InsertDescriptionText(const QString& text)
{
    ReplaceEditSelection(text, DescriptionEdit());
    SetRecordDescription(GetDescriptionText());
    MarkRecordModified();
}

void CRecordView::FinishPendingWork()
{
    if (CGridWnd* grid = Grid())
        grid->EndEditing();
}

// Without a grid the returned function is empty, and calling an empty std::function throws, so
// test it before the call.
std::function<void()> CRecordView::PutOpenEditForCopy()
{
    CGridWnd* grid = Grid();
    return grid ? grid->PutOpenEditForCopy() : std::function<void()>();
}
