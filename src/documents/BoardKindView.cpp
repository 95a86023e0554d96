/*
 * Carries board commands from the menu and the toolbar to the canvas and shows the board's state
 * in their actions. Clicks go to RunBoardCommand, which dispatches by id and, for an id it knows,
 * calls UpdateBoardStates. That refresh sets the command actions; the toolbar buttons are separate
 * actions that copy from them through the changed signal. The menu has to be built before the
 * toolbar, because the toolbar uses each command without a null check. BindCanvas hooks the
 * canvas's own changes to the same refresh.
 */
#include "documents/BoardKindView.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "controls/PresetImageDialog.h"
#include "documents/BrowserDrop.h"
#include "documents/ImageBoardWnd.h"
#include "imaging/PictureFormats.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "sheets/SheetUi.h"

using namespace boardcmd;

void CBoardKindView::AddBoardMenu()
{
    QMenu* menu = AddMenu(QStringLiteral("Image Board"));
    auto add = [&](int id, const char* text) {
        QAction* a = AddCommand(menu, id, QString::fromLatin1(text));
        // The id is captured by value because the connection outlives this function.
        connect(a, &QAction::triggered, this, [this, id] { RunBoardCommand(id); });
        return a;
    };
    add(ID_CANVAS_SETTINGS, "Canvas Settings");
    menu->addSeparator();
    add(ID_BRING_FRONT, "Bring to Front");
    add(ID_SEND_BACK, "Send to Back");
    add(ID_BRING_FORWARD, "Bring Forward");
    add(ID_SEND_BACKWARD, "Send Backward");
    menu->addSeparator();
    add(ID_ADD_IMAGE, "Add Image");
    add(ID_ADD_NOTE, "Add Note");
    // A click first toggles the mark by itself; UpdateBoardStates then sets it from the canvas's
    // string mode.
    add(ID_ADD_STRING, "Add String")->setCheckable(true);
    add(ID_DELETE_ITEM, "Delete Item");
    menu->addSeparator();
    add(ID_LOCK, "Lock Editing")->setCheckable(true);
    // "Add Preset" is on the toolbar only.
    QAction* preset = new QAction(QStringLiteral("Add Preset"), this);
    preset->setToolTip(QStringLiteral("Add Clipart Image"));
    connect(preset, &QAction::triggered, this, [this] { RunBoardCommand(ID_ADD_PRESET); });
    // Registered by hand because no menu entry does it; the toolbar looks this command up by its
    // id.
    m_commands[ID_ADD_PRESET] = preset;
}

QToolBar* CBoardKindView::BuildBoardToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("boardToolBar"));
    // An id of 0 stands for a separator.
    const struct { int id; const char* caption; } buttons[] = {
        {ID_CANVAS_SETTINGS, "Canvas"}, {0, nullptr}, {ID_ADD_PRESET, "Clip Art"}, {ID_ADD_IMAGE, "Image"},
        {ID_ADD_NOTE, "Note"}, {ID_ADD_STRING, "String"}, {ID_DELETE_ITEM, "Delete"}, {0, nullptr},
        {ID_BRING_FRONT, "Front"}, {ID_SEND_BACK, "Back"}, {ID_BRING_FORWARD, "Forward"}, {ID_SEND_BACKWARD, "Backward"},
    };
    for (const auto& b : buttons) {
        if (!b.id) {
            bar->addSeparator();
            continue;
        }
        QAction* command = Command(b.id);
        QAction* a = bar->addAction(QString::fromLatin1(b.caption));
        // "Clip Art" thus shows "Add Clipart Image", while "Front" falls back on the menu text
        // "Bring to Front".
        a->setToolTip(command->toolTip().isEmpty() ? command->text() : command->toolTip());
        a->setData(b.id);
        a->setCheckable(command->isCheckable());
        connect(a, &QAction::triggered, this, [this, id = b.id] { RunBoardCommand(id); });
        // With the button as context, the connection ends when the button is destroyed. setChecked
        // does not emit triggered, so copying the state cannot run the command again.
        connect(command, &QAction::changed, a, [a, command] {
            a->setEnabled(command->isEnabled());
            a->setChecked(command->isChecked());
        });
    }
    return bar;
}

void CBoardKindView::BindCanvas(CImageBoardData* board)
{
    CImageBoardWnd* canvas = Canvas();
    if (!canvas)
        return;
    canvas->StopTimers();
    canvas->Bind(board);
    canvas->UpdateBackground();
    canvas->StartSettling();
    // Binding the same canvas again must not add a second connection, or each change would refresh
    // twice. Qt can only detect duplicates because the slot is a member function, not a lambda.
    connect(canvas, &CImageBoardWnd::changed, this, &CBoardKindView::UpdateBoardStates, Qt::UniqueConnection);
    UpdateBoardStates();
}

// True means that the id was known, not that something changed: a cancelled file dialog also
// returns true.
bool CBoardKindView::RunBoardCommand(int id)
{
    CImageBoardWnd* canvas = Canvas();
    if (!canvas)
        return false;
    CImageBoardData& board = canvas->Board();
    // A string being placed is placed before any command.
    if (id != ID_COPY && id != ID_EXPORT_IMAGE) {
        canvas->Canvas().FinishGesture();
        canvas->update();
    }
    switch (id) {
    case ID_CANVAS_SETTINGS: canvas->ShowCanvasSettings(); break;
    case ID_BRING_FRONT: canvas->BringToFront(); break;
    case ID_SEND_BACK: canvas->SendToBack(); break;
    case ID_BRING_FORWARD: canvas->BringForward(); break;
    case ID_SEND_BACKWARD: canvas->SendBackward(); break;
    case ID_ADD_IMAGE: OnAddImage(); break;
    case ID_ADD_PRESET: OnAddPreset(); break;
    case ID_ADD_NOTE: canvas->AddNote(QString::fromLatin1(CImageBoardData::kNoteHint)); break;
    case ID_ADD_STRING: canvas->BeginAddString(); break;
    case ID_DELETE_ITEM: canvas->DeleteSelected(); break;
    // Toggles the board's flag rather than reading the action's mark, so the result does not
    // depend on who calls. The refresh below then sets the mark and disables ordering and
    // deleting.
    case ID_LOCK:
        board.m_bLocked = board.m_bLocked ? 0 : 1;   // not a change of the document
        canvas->update();
        break;
    case ID_EXPORT_IMAGE: canvas->ExportAsImage(); break;
    case ID_COPY: canvas->CopySelected(); break;
    case ID_PASTE: canvas->Paste(); break;
    case ID_UNDO: canvas->Undo(); break;
    case ID_REDO: canvas->Redo(); break;
    default: return false;
    }
    UpdateBoardStates();
    return true;
}

void CBoardKindView::UpdateBoardStates()
{
    CImageBoardWnd* canvas = Canvas();
    if (!canvas)
        return;
    const CImageBoardData& board = canvas->Board();
    const bool item = board.Selected() != nullptr;
    // m_nSelected is -1 when no string is selected, so GetAt is relied on to return null for it.
    const bool string = board.m_ropes.GetAt(board.m_ropes.m_nSelected) != nullptr;
    auto set = [this](int id, bool enabled, bool checked = false) {
        // A view need not have registered each of these ids; those without an action are skipped.
        if (QAction* a = Command(id)) {
            a->setEnabled(enabled);
            if (a->isCheckable())
                a->setChecked(checked);
        }
    };
    // Ordering needs a selected item, while Delete also takes a selected string. The lock disables
    // both, but leaves copy, undo and redo alone.
    for (int id : {int(ID_BRING_FRONT), int(ID_SEND_BACK), int(ID_BRING_FORWARD), int(ID_SEND_BACKWARD)})
        set(id, item && !board.m_bLocked);
    set(ID_DELETE_ITEM, (item || string) && !board.m_bLocked);
    set(ID_COPY, item);
    set(ID_UNDO, board.CanUndo());
    set(ID_REDO, board.CanRedo());
    set(ID_ADD_STRING, true, canvas->Canvas().m_nStringMode > 0);
    set(ID_LOCK, true, board.m_bLocked != 0);
}

void CBoardKindView::OnAddImage()
{
    const QString folder = tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("PathImg"));
    const QString path = tw::ui::getOpenFileName(
        this, QStringLiteral("Load image file"), folder,
        tw::imaging::PictureOpenFilter(),
        tw::ui::StartIn::Pictures);
    if (path.isEmpty())
        return;
    // The canvas is used unchecked because RunBoardCommand has already tested it.
    Canvas()->AddImageFilesAtCentre({path});
    // "/home/u/a.png" stores "/home/u"; for "/a.png" the slash is at 0 and the remembered folder
    // stays as it was.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        tw::Settings::setString(QStringLiteral("Document"), QStringLiteral("PathImg"), path.left(slash));
}

void CBoardKindView::OnAddPreset()
{
    tw::CImageBrowserDlg dlg(this);
    // The starting folder comes from the derived view; unlike OnAddImage, nothing is remembered
    // afterwards.
    dlg.m_strSubfolder = PresetFolder();
    if (sheetui::runModal(dlg) == QDialog::Accepted && !dlg.m_strResult.isEmpty())
        Canvas()->AddImageFilesAtCentre({dlg.m_strResult});
}
