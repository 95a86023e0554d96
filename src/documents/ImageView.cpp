/*
 * Builds the image board's form and the view that drives it. Menu commands, drops and swatch
 * clicks reach the board canvas through the view, and the canvas edits the board owned by the
 * view's document. The canvas' changed signal comes back to refresh the command states. Binding
 * the canvas to the document's board must precede all of this, so it is done in the constructor
 * and again in DocumentOpened.
 */
#include "documents/ImageView.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>

#include "documents/BrowserDrop.h"
#include "documents/ImageBoardWnd.h"
#include "itemviews/TraitsWnd.h"
#include "sheets/SheetPalette.h"

using namespace boardcmd;

namespace {
const uint32_t kImagePalette[8] = {0xE4A88A, 0x75DBFF, 0x9FCDBD, 0x9F9EF0, 0xE1A6BA, 0xB4BF9A, 0x83B6F7, 0xC0ABD8};
}

CImageWindow::CImageWindow(QWidget* parent) : CKindForm(parent)
{
    SetDocumentIcon(QStringLiteral("imagedoc.png"));
    m_canvas = new CImageBoardWnd(this);
    m_canvas->Canvas().m_nUnit = m_nFontSize;
    SheetPalette::Load(m_paletteList, QString::fromLatin1(kPaletteFile), kImagePalette, 8);
    m_colors = SheetPalette::CreateBar(this, &m_paletteList);
    m_colors->setObjectName(QStringLiteral("colorCloud"));
    // The palette bar hands the canvas' own keys on, so that clicking a swatch does not cut the
    // board off from its shortcuts.
    SheetPalette::PassKeysTo(m_colors, m_canvas, CImageBoardWnd::Keys());
    SetMainControl(m_canvas);
    SetBottomBar(m_colors, m_colors->CalcLayoutExtent());
}

CImageWindow::~CImageWindow() = default;

CImageView::CImageView(QWidget* parent) : CBoardKindView(std::make_unique<CImageDoc>(), parent)
{
    auto* form = new CImageWindow(this);
    m_form = form;
    QMenu* document = AddMenu(QStringLiteral("&Document"));
    AddFrameCommands(document);
    document->addSeparator();
    connect(AddCommand(document, ID_EXPORT_IMAGE, QStringLiteral("Export as Image...")), &QAction::triggered, this,
            [this] { RunBoardCommand(ID_EXPORT_IMAGE); });
    // Undo, Redo, Copy, Paste and Delete show in the main window's Edit menu.
    const struct { int id; const char* text; } edits[] = {
        {ID_UNDO, "&Undo\tCtrl+Z"}, {ID_REDO, "&Redo\tCtrl+Y"}, {ID_COPY, "&Copy\tCtrl+C"}, {ID_PASTE, "&Paste\tCtrl+V"},
    };
    // The id is copied into each handler, because the array and the loop variable are gone by the
    // time an action fires.
    for (const auto& e : edits)
        connect(AddCommand(nullptr, e.id, QString::fromLatin1(e.text)), &QAction::triggered, this,
                [this, id = e.id] { RunBoardCommand(id); });
    AddBoardMenu();
    SetupFrame(form, BuildBoardToolBar(), Qt::BottomEdge);
    setAcceptDrops(true);
    // Until this call the canvas works on a board of its own, and edits would not reach the
    // document.
    form->Canvas()->Bind(&ImageDocument().Board());
    // An item notification carries the index of the swatch; an event notification makes the
    // palette file be written again.
    connect(form->ColorCloud(), &tw::CTraitsWnd::notify, this, [this](int code, int id) {
        if (code == tw::kNotifyItem)
            OnSwatch(id);
        else if (code == tw::kNotifyEvent)
            SheetPalette::Save(ImageForm()->PaletteList(), QString::fromLatin1(CImageWindow::kPaletteFile));
    });
    connect(form->Canvas(), &CImageBoardWnd::changed, this, &CBoardKindView::UpdateBoardStates);
    UpdateBoardStates();
}

int CImageView::EditCommandId(EditCommand command) const
{
    // Delete goes to the board's own delete command; the other edit commands keep the ids of the
    // base class.
    return command == EditCommand::Delete ? int(ID_DELETE_ITEM) : CBoardKindView::EditCommandId(command);
}

QList<ViewKey> CImageView::Keys()
{
    return CImageBoardWnd::Keys();
}

CImageView::~CImageView()
{
    // Stopped first, so that no timer tick runs the canvas while the view closes down.
    if (Canvas())
        Canvas()->StopTimers();
    CloseDown();
}

CImageView* CImageView::Open(const QString& path, QWidget* parent)
{
    return OpenNew<CImageView>(path, parent);
}

CImageBoardWnd* CImageView::Canvas() const
{
    return m_form ? ImageForm()->Canvas() : nullptr;
}

void CImageView::DocumentOpened()
{
    BindCanvas(&ImageDocument().Board());
}

void CImageView::TitleApplied(const QString& title)
{
    ImageDocument().Board().m_strTitle = title;
}

void CImageView::TitleEdited(const QString& text)
{
    ImageDocument().Board().m_strTitle = text;
    RenameViewDocument(text);
}

void CImageView::dragEnterEvent(QDragEnterEvent* e)
{
    if (MayCarryPicture(e->mimeData()))
        e->acceptProposedAction();
}

void CImageView::dropEvent(QDropEvent* e)
{
    // The drop point is in view coordinates and is mapped to the canvas, so that the picture lands
    // under the pointer. A drop that held nothing usable stays unaccepted.
    if (Canvas() && Canvas()->DropFiles(e->mimeData(), Canvas()->mapFrom(this, e->position().toPoint())))
        e->acceptProposedAction();
}

void CImageView::OnSwatch(int index)
{
    Canvas()->Canvas().SetItemColor(SheetPalette::SwatchColor(ImageForm()->PaletteList(), index));
}
