/*
 * Puts a board on screen and turns menu, toolbar and palette actions into changes to it. The form
 * holds the canvas and the palette bar; the view has the document and binds the canvas to its
 * board. Menu and toolbar clicks end in RunCommand(), which commits an open edit, calls the canvas
 * or the board and then refreshes the command states. The canvas reports its own changes by a
 * signal that leads to the same refresh. RefreshLinks() brings the project's tags into the cards,
 * apart from the commands.
 */
#include "documents/PlotBoardView.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "controls/TitleControls.h"
#include "documents/BoardDialogs.h"
#include "documents/PlotBoardWnd.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartLink2Dlg.h"
#include "project/ProjectModel.h"
#include "sheets/SheetPalette.h"
#include "sheets/SheetUi.h"

using namespace plotcmd;

namespace {
// The palette's swatches when "plotcolors.clr" is missing; white comes last.
const uint32_t kPlotPalette[5] = {0xC9F0F7, 0xC9CAF7, 0xF7C9E4, 0xF7CDC9, 0xEFF7C9};
}

CPlotBoardWindow::CPlotBoardWindow(QWidget* parent) : CKindForm(parent)
{
    SetDocumentIcon(QStringLiteral("plotdoc.png"));
    TitleEdit()->cueText.clear();
    m_canvas = new CPlotBoardWnd(this);
    m_canvas->SetTextSizes(m_nFontSize);
    SheetPalette::Load(m_paletteList, QString::fromLatin1(kPaletteFile), kPlotPalette, 5);
    m_colors = SheetPalette::CreateBar(this, &m_paletteList);
    m_colors->setObjectName(QStringLiteral("colorCloud"));
    SheetPalette::PassKeysTo(m_colors, m_canvas, CPlotBoardView::Keys());
    SetMainControl(m_canvas);
    SetBottomBar(m_colors, m_colors->CalcLayoutExtent());
}

CPlotBoardWindow::~CPlotBoardWindow() = default;

// Order matters: BuildToolBar() looks the commands up by id, so they are bound before it, and the
// last UpdateCommandStates() needs the buttons connected so that they follow the first change of
// state. Until Bind() the canvas works on a board of its own.
CPlotBoardView::CPlotBoardView(QWidget* parent) : CSheetKindView(std::make_unique<CPlotBoardDoc>(), parent)
{
    auto* form = new CPlotBoardWindow(this);
    m_form = form;
    // Each command reaches RunCommand() with its id; a null menu gives a command that is in none
    // of the menus built here.
    auto bind = [this](QMenu* menu, int id, const char* text) {
        QAction* a = AddCommand(menu, id, QString::fromLatin1(text));
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        return a;
    };
    QMenu* document = AddMenu(QStringLiteral("&Document"));
    AddFrameCommands(document);
    document->addSeparator();
    bind(document, ID_EXPORT_IMAGE, "Export as Image...");
    // Copy, Paste, Delete and Redo show in the main window's Edit menu.
    bind(nullptr, ID_COPY, "&Copy\tCtrl+C");
    bind(nullptr, ID_PASTE, "&Paste\tCtrl+V");
    bind(nullptr, ID_REDO, "&Redo\tCtrl+Y");
    QMenu* plot = AddMenu(QStringLiteral("Plot Board"));
    bind(plot, ID_BOARD_SETTINGS, "Board Settings")->setToolTip(QStringLiteral("Canvas Settings"));
    plot->addSeparator();
    bind(plot, ID_ADD_CARD, "Add Plot Card");
    bind(plot, ID_SMART_LINK, "Smart Link")->setToolTip(QStringLiteral("Link Item with Project Document"));
    plot->addSeparator();
    bind(plot, ID_BRING_FRONT, "Bring to Front");
    bind(plot, ID_SEND_BACK, "Send to Back");
    bind(plot, ID_BRING_FORWARD, "Bring Forward");
    bind(plot, ID_SEND_BACKWARD, "Send Backward");
    plot->addSeparator();
    bind(plot, ID_DELETE_ITEM, "Delete Item");
    bind(plot, ID_UNDO, "&Undo Delete\tCtrl+Z");
    plot->addSeparator();
    bind(plot, ID_ZOOM_OUT, "Zoom Out");
    bind(plot, ID_ZOOM_IN, "Zoom In");
    bind(plot, ID_ZOOM_RESET, "Zoom Reset");
    SetupFrame(form, BuildToolBar(), Qt::BottomEdge);
    form->Canvas()->Bind(&PlotDocument().Board());
    // One signal carries two things: a clicked swatch, whose index goes to OnSwatch(), and an
    // event that has the palette written back to its file.
    connect(form->ColorCloud(), &tw::CTraitsWnd::notify, this, [this](int code, int id) {
        if (code == tw::kNotifyItem)
            OnSwatch(id);
        else if (code == tw::kNotifyEvent)
            SheetPalette::Save(PlotForm()->PaletteList(), QString::fromLatin1(CPlotBoardWindow::kPaletteFile));
    });
    connect(form->Canvas(), &CPlotBoardWnd::changed, this, &CPlotBoardView::UpdateCommandStates);
    UpdateCommandStates();
}

CPlotBoardView::~CPlotBoardView()
{
    // Called here and not left to a base destructor, where virtual calls would no longer reach
    // this class's overrides such as FinishPendingWork().
    CloseDown();
}

CPlotBoardView* CPlotBoardView::Open(const QString& path, QWidget* parent)
{
    return OpenNew<CPlotBoardView>(path, parent);
}

// Null until m_form is set; RunCommand() and UpdateCommandStates() then do nothing.
CPlotBoardWnd* CPlotBoardView::Canvas() const
{
    return m_form ? PlotForm()->Canvas() : nullptr;
}

QToolBar* CPlotBoardView::BuildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("plotToolBar"));
    const struct { int id; const char* caption; } buttons[] = {
        {ID_BOARD_SETTINGS, "Canvas"}, {0, nullptr}, {ID_ZOOM_OUT, "Zoom Out"}, {ID_ZOOM_IN, "Zoom In"},
        {ID_ZOOM_RESET, "100%"}, {0, nullptr}, {ID_ADD_CARD, "Add Card"}, {ID_DELETE_ITEM, "Delete"}, {0, nullptr},
        {ID_BRING_FRONT, "Front"}, {ID_SEND_BACK, "Back"}, {ID_BRING_FORWARD, "Forward"},
        {ID_SEND_BACKWARD, "Backward"}, {0, nullptr}, {ID_SMART_LINK, "Smart Link"},
    };
    for (const auto& b : buttons) {
        if (!b.id) {
            bar->addSeparator();
            continue;
        }
        QAction* command = Command(b.id);
        QAction* a = bar->addAction(QString::fromLatin1(b.caption));
        a->setToolTip(command->toolTip().isEmpty() ? command->text() : command->toolTip());
        a->setData(b.id);
        // The id is captured by value, as the table is gone by the time of a click.
        connect(a, &QAction::triggered, this, [this, id = b.id] { RunCommand(id); });
        // State goes one way, from the command to its button; with the button as context the
        // connection ends with it.
        connect(command, &QAction::changed, a, [a, command] { a->setEnabled(command->isEnabled()); });
    }
    return bar;
}

void CPlotBoardView::DocumentOpened()
{
    if (CPlotBoardWnd* canvas = Canvas())
        canvas->Bind(&PlotDocument().Board());
    UpdateCommandStates();
}

// Takes the title into the board, scrolls to the top left and forces the links, so the cards are
// refreshed even when the project has not changed.
void CPlotBoardView::TitleApplied(const QString& title)
{
    CPlotBoardData& board = PlotDocument().Board();
    board.title = title;
    if (CPlotBoardWnd* canvas = Canvas()) {
        canvas->Bind(&board);
        canvas->ResetScroll();
    }
    RefreshLinks(true);
}

void CPlotBoardView::TitleEdited(const QString& text)
{
    PlotDocument().Board().title = text;
    RenameViewDocument(text);
}

void CPlotBoardView::FinishPendingWork()
{
    if (CPlotBoardWnd* canvas = Canvas())
        canvas->EndEditing();
}

std::function<void()> CPlotBoardView::PutOpenEditForCopy()
{
    CPlotBoardWnd* canvas = Canvas();
    return canvas ? canvas->PutOpenEditForCopy() : std::function<void()>();
}

void CPlotBoardView::OnActivateView(bool activate)
{
    if (activate)
        RefreshLinks(false);
}

// Gathers the document tags and the project's user tags and updates each card's linked items from
// them. The stamp is passed by address, so it carries over from one call to the next. An unforced
// call that gets an empty list stops and leaves the cards' links alone; a forced one goes on even
// then and also sets the text size again. No undo step is opened.
void CPlotBoardView::RefreshLinks(bool force)
{
    TraitsItemList links;
    links.itemHeight = 25;
    ProjectHost* host = projectHost();
    host->BuildDocumentTagList(links, force, &m_nLinkStamp);
    if (!force && links.GetSize() == 0)
        return;
    if (ProjectModel* project = host->Project())
        links.AppendItems(project->m_UserTags);
    CPlotBoardData& board = PlotDocument().Board();
    for (const auto& card : board.cards)
        card->linkedItems.UpdateLinkedItems(links);
    if (CPlotBoardWnd* canvas = Canvas()) {
        if (force)
            canvas->SetTextSizes(m_form->FontSize());
        canvas->UpdateBackground();
        canvas->update();
    }
}

void CPlotBoardView::OnSwatch(int index)
{
    // An open edit is committed first, as a step of its own, so that text and colour can be undone
    // separately.
    Canvas()->EndEditing();
    CPlotBoardData& board = Canvas()->Board();
    const uint32_t color = SheetPalette::SwatchColor(PlotForm()->PaletteList(), index);
    // A swatch with no card selected changes nothing.
    if (CPlotCard* card = board.Selected()) {
        // The step ends with this block, before UpdateCommandStates() asks whether there is
        // something to undo.
        CPlotBoardData::UndoStep step(board);
        card->color = color;
        card->textColor = plotcolor::IsDark(color) ? 0xFFFFFF : 0x000000;
    }
    Canvas()->update();
    UpdateCommandStates();
}

// A step of 0 means back to exactly 1.0, which adding and subtracting 0.2 in float may miss. The
// result is held between kMinZoom and kMaxZoom; the pixel sizes follow at the next paint, through
// UpdateGeometry().
void CPlotBoardView::Zoom(float step)
{
    CPlotBoardData& board = Canvas()->Board();
    board.zoom = step == 0.0f ? 1.0f : board.zoom + step;
    if (board.zoom < CPlotBoardData::kMinZoom)
        board.zoom = CPlotBoardData::kMinZoom;
    if (board.zoom > CPlotBoardData::kMaxZoom)
        board.zoom = CPlotBoardData::kMaxZoom;
    Canvas()->update();
}

// False without a canvas or for an unknown id; an open edit is committed even for an unknown one.
bool CPlotBoardView::RunCommand(int id)
{
    CPlotBoardWnd* canvas = Canvas();
    if (!canvas)
        return false;
    // The toolbar and the menus take no focus, so an in-place edit may still
    // be open: it is committed to its card before the command moves, deletes
    // or replaces any card.
    canvas->EndEditing();
    CPlotBoardData& board = canvas->Board();
    switch (id) {
    case ID_BOARD_SETTINGS: {
        CImageCanvasDlg dlg(board.backgroundColor, board.corkboard, this);
        // The chosen values enter the board only on Accepted, as one undo step.
        if (sheetui::runModal(dlg) == QDialog::Accepted) {
            CPlotBoardData::UndoStep step(board);
            board.backgroundColor = dlg.m_crColor;
            board.corkboard = dlg.m_nCorkboard;
        }
        canvas->UpdateBackground();
        break;
    }
    case ID_ADD_CARD: canvas->AddCardAtCenter(); break;
    case ID_SMART_LINK:
        if (CPlotCard* card = board.Selected()) {
            // The dialog edits the card's list in place: a changed list is one undo step.
            CPlotBoardData::UndoStep step(board);
            EditCardLinks(this, &card->linkedItems);
            step.Close();
            canvas->update();
        }
        break;
    // These four act on the board's own selection. List order is paint order, so the last card
    // lies on top.
    case ID_BRING_FRONT: board.BringToFront(); canvas->update(); break;
    case ID_SEND_BACK: board.SendToBack(); canvas->update(); break;
    case ID_BRING_FORWARD: board.BringForward(); canvas->update(); break;
    case ID_SEND_BACKWARD: board.SendBackward(); canvas->update(); break;
    // No question is asked here; the Del key in keyPressEvent() asks one.
    case ID_DELETE_ITEM: canvas->DeleteSelected(); break;
    case ID_UNDO: canvas->UndoLast(); break;
    case ID_REDO: canvas->RedoLast(); break;
    case ID_ZOOM_OUT: Zoom(-0.2f); break;
    case ID_ZOOM_IN: Zoom(0.2f); break;
    case ID_ZOOM_RESET: Zoom(0.0f); break;
    case ID_EXPORT_IMAGE: canvas->ExportAsImage(); break;
    case ID_COPY: canvas->CopySelected(); break;
    case ID_PASTE: canvas->Paste(); break;
    default: return false;
    }
    UpdateCommandStates();
    return true;
}

// Runs after each handled command and each changed signal. Stacking needs an unlocked board as
// well as a selected card. Paste is not set here: with nothing copied it just repaints.
void CPlotBoardView::UpdateCommandStates()
{
    CPlotBoardWnd* canvas = Canvas();
    if (!canvas)
        return;
    const CPlotBoardData& board = canvas->Board();
    const bool card = board.Selected() != nullptr;
    auto set = [this](int id, bool enabled) {
        if (QAction* a = Command(id))
            a->setEnabled(enabled);
    };
    for (int id : {int(ID_BRING_FRONT), int(ID_SEND_BACK), int(ID_BRING_FORWARD), int(ID_SEND_BACKWARD)})
        set(id, card && !board.locked);
    set(ID_SMART_LINK, card);
    set(ID_DELETE_ITEM, card);
    set(ID_COPY, card);
    set(ID_UNDO, board.CanUndo());
    set(ID_REDO, board.CanRedo());
}

// Delete maps to this view's ID_DELETE_ITEM; the rest is left to the base class.
int CPlotBoardView::EditCommandId(EditCommand command) const
{
    return command == EditCommand::Delete ? int(ID_DELETE_ITEM) : CSheetKindView::EditCommandId(command);
}

// The same combinations are handled in CPlotBoardWnd::keyPressEvent(), so a key changed here must
// change there too.
QList<ViewKey> CPlotBoardView::Keys()
{
    return {{QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C"))},
            {QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V"))},
            {QStringLiteral("Undo Delete"), QKeySequence(QStringLiteral("Ctrl+Z"))},
            {QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Y"))},
            {QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))},
            {QStringLiteral("Delete Item"), QKeySequence(QStringLiteral("Del"))}};
}
