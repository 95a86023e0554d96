/*
 * Lays out the place form and connects its parts to one CPlacesData record. BindData points the
 * clouds, grid, description and canvas at the record, and edits made there write straight into it,
 * mark it modified and emit recordChanged. The view owns the document, binds the form once on
 * construction and again when a document has opened, and mirrors the title into the record's name.
 */
#include "documents/PlacesView.h"

#include <QMenu>
#include <QPlainTextEdit>

#include "controls/GaugeCounter.h"
#include "controls/PNGImageWnd.h"
#include "controls/TitleControls.h"
#include "documents/ImageBoardWnd.h"
#include "controls/TextBoxKeys.h"
#include "itemviews/TraitsWnd.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetPalette.h"

namespace {

enum : int { ID_EDIT_MOODS = 32872, ID_EDIT_FEELS = 32873 };

// The cloud has no list yet; BindData gives it one. The dictionary file named here must match the
// one in the view's keywords menu.
tw::CTraitsWnd* MakeCloud(QWidget* parent, const char* caption, const char* file, const char* name)
{
    auto* cloud = new tw::CTraitsWnd(parent);
    cloud->setObjectName(QString::fromLatin1(name));
    cloud->m_strCaption = QString::fromLatin1(caption);
    cloud->m_strDictionaryFile = QString::fromLatin1(file);
    cloud->m_nVisibleRows = 3;
    cloud->m_nPictureRows = 3;
    cloud->m_crAccent = 0xE1A161;
    return cloud;
}

} // namespace

CPlacesWindow::CPlacesWindow(QWidget* parent) : CKindForm(parent)
{
    SetDocumentIcon(QStringLiteral("setdoc.png"));
    const int L = m_nLineHeight;
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(QStringLiteral("<Write about the time and place of the story>"));
    QFont f = m_description->font();
    // Kept at 6 or more, since Qt refuses a pixel size of zero or less.
    f.setPixelSize(std::max(6, m_nFontSize));
    m_description->setFont(f);
    QPalette pal = m_description->palette();
    pal.setColor(QPalette::Base, Qt::white);
    m_description->setPalette(pal);
    tw::AddRedoKey(m_description);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        // BindData fills the editor with m_bSuppress set; without this test, opening a place would
        // mark it as modified. Before the first binding there is no record to write to.
        if (m_bSuppress || !m_pData)
            return;
        m_pData->m_strDescription = m_description->toPlainText();
        m_pData->m_bModified = 1;
        emit recordChanged();
    });

    // The column's width follows the line height: a line of 20 pixels gives a board 320 wide.
    m_nBoardWidth = 16 * L;
    m_canvas = new CImageBoardWnd(this);
    CBoardCanvas& c = m_canvas->Canvas();
    c.m_nMaxPictureWidth = m_nBoardWidth;
    c.m_nHeightFactor = 4;
    c.m_nHintDistance = L;
    c.m_nUnit = m_nFontSize;
    c.m_strPlaceholder = QStringLiteral("<Drag & Drop Images here>");
    c.m_strHint = QStringLiteral("Tip: You can drag images directly from a Web Browser");

    // This cloud serves as a caption strip only: with its items hidden, no add box and no rows, it
    // just heads the grid.
    m_header = new tw::CTraitsWnd(this);
    m_header->m_bHideItems = 1;
    m_header->m_bShowAddBox = 0;
    m_header->m_strCaption = QStringLiteral("Wordsheet");
    m_header->m_crAccent = 0xE1A161;
    m_header->m_nVisibleRows = 0;

    m_clouds[0] = MakeCloud(this, "Moods, Feels, Looks", "mood.dcc", "moodCloud");
    m_clouds[1] = MakeCloud(this, "Sensory Details", "sensory.dcc", "feelsCloud");
    for (tw::CTraitsWnd* cloud : m_clouds)
        connect(cloud, &tw::CTraitsWnd::notify, this, [this](int code, int id) {
            // Notifications that do not change a list, such as a mere click on an item, must not
            // mark the place as modified.
            if (m_pData && tw::IsListChange(code, id)) {
                m_pData->m_bModified = 1;
                emit recordChanged();
            }
        });

    m_grid = new CGridWnd(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    SheetPalette::Load(m_paletteList, QStringLiteral("wrkshcolors.clr"), kPaletteColors14, 14);
    m_palette = SheetPalette::CreateBar(this, &m_paletteList);
    m_palette->setObjectName(QStringLiteral("palette"));
    SheetPalette::PassKeysTo(m_palette, m_grid, CGridWnd::Keys());
    connect(m_palette, &tw::CTraitsWnd::notify, this, [this](int code, int id) {
        if (code == tw::kNotifyItem && m_pData) {
            m_pData->m_sheet.SetColorOnSelection(SheetPalette::SwatchColor(m_paletteList, id));
            m_grid->update();
        } else if (code == tw::kNotifyEvent) {
            SheetPalette::Save(m_paletteList, QStringLiteral("wrkshcolors.clr"));
        }
        // A colour given to cells marks the place's sheet; the palette itself
        // is the program's, not the place's.
        if (m_pData && m_pData->m_sheet.IsModified())
            emit recordChanged();
    });
    LayoutForm(width(), height());
}

CPlacesWindow::~CPlacesWindow() = default;

void CPlacesWindow::BindData(CPlacesData* record)
{
    // A null record is ignored and the former binding stays. The form keeps plain pointers into
    // the record, so the record must outlive the binding.
    if (!record)
        return;
    m_pData = record;
    m_clouds[0]->m_pList = &record->m_mood;
    m_clouds[1]->m_pList = &record->m_feels;
    m_grid->Bind(&record->m_sheet);
    m_grid->ScaleCheckboxBitmap();
    m_grid->ResetScroll();
    m_bSuppress = 1;
    m_description->setPlainText(record->m_strDescription);
    m_bSuppress = 0;
    m_canvas->Bind(&record->m_board);
    m_canvas->UpdateBackground();
    for (tw::CTraitsWnd* cloud : m_clouds)
        cloud->update();
    // Timers still running for the former board are stopped before the strings of the new one
    // begin to settle.
    m_canvas->StopTimers();
    m_canvas->StartSettling();
    // Laid out last, because the row height comes from the record's sheet and the clouds now have
    // their lists.
    LayoutForm(width(), height());
}

void CPlacesWindow::LayoutForm(int W, int H)
{
    // The palette is the last child the constructor creates, so once it is set the other children
    // placed below exist too.
    if (!m_palette)
        return;
    const int B = m_nLineHeight, F = m_nFontSize, M = F / 2;
    const int Ws = m_stepper->m_nNeededWidth;
    m_pin->setGeometry(0, 0, B, B - 1);
    m_icon->setGeometry(B, 0, B, B - 1);
    m_stepper->setGeometry(W - Ws, 0, Ws, B - 1);
    m_title->setGeometry(2 * B, 0, std::max(0, W - 2 * B - Ws), B - 1);
    const int T = B - 1 + M;
    // The board takes its full width when the window has room for two of them, else half. With a
    // board width of 320, a window of 900 gives 320 and one of 500 gives 250.
    const int C = W >= 2 * m_nBoardWidth ? m_nBoardWidth : W / 2;
    m_canvas->setGeometry(W - C, T, std::max(C, 50), std::max(0, H - T));
    const int L = std::max(20, W - 2 * M - C);
    const int Hh = m_header->CalcLayoutExtent();
    const int Hp = m_palette->CalcLayoutExtent();
    const int h1 = m_clouds[0]->CalcLayoutExtent(), h2 = m_clouds[1]->CalcLayoutExtent();
    const int rowHeight = m_pData ? m_pData->m_sheet.m_nRowHeight : 18;
    // The height left over by the clouds, the palette and four gaps is halved between the
    // description and the header with its grid. With H 700, T 26, M 7, clouds of 90 each and a
    // palette of 40, 426 remain and D is 213. In a low window the floor of eight rows holds
    // instead: rows of 18 give 144, so D is 72.
    const int D = std::max(8 * rowHeight, H - 4 * M - h2 - h1 - Hp - T) / 2;
    m_description->setGeometry(M, T, L, D);
    int Y = T + D + M;
    m_header->setGeometry(M, Y, L, Hh);
    Y += Hh;
    // The grid stops one gap short of its half, which leaves the space above the palette.
    m_grid->setGeometry(M, Y, L, std::max(0, D - Hh - M));
    Y += D - Hh;
    m_palette->setGeometry(M, Y, L, Hp);
    Y += Hp + M;
    m_clouds[0]->setGeometry(M, Y, L, h1);
    m_clouds[1]->setGeometry(M, Y + h1 + M, L, h2);
}

// --- the view -------------------------------------------------------------------------------

CPlacesView::CPlacesView(QWidget* parent) : CRecordView(std::make_unique<CPlacesDoc>(), parent)
{
    auto* form = new CPlacesWindow(this);
    m_form = form;
    QMenu* document = AddMenu(QStringLiteral("&Document"));
    AddFrameCommands(document);
    AddBoardMenu();
    AddWordsheetMenu();
    AddKeywordsMenu({{ID_EDIT_MOODS, "Edit Moods", form->m_clouds[0], "mood.dcc"},
                     {ID_EDIT_FEELS, "Edit Feels", form->m_clouds[1], "sensory.dcc"}});
    SetupFrame(form, BuildBoardToolBar(), Qt::RightEdge);
    // Only the canvas and the grid are bound here. The form's m_pData stays null until
    // DocumentOpened, and until then its description and cloud handlers ignore changes.
    form->m_canvas->Bind(&Record().m_board);
    form->m_grid->Bind(&Record().m_sheet);
    connect(form->m_grid, &CGridWnd::changed, this, &CRecordView::UpdateSheetStates);
    // The array of clouds is handed over as a list of pointers, which the form goes on owning.
    WatchRecordParts({std::begin(form->m_clouds), std::end(form->m_clouds)});
    UpdateBoardStates();
    UpdateSheetStates();
}

CPlacesView::~CPlacesView()
{
    // No timer tick may run the canvas while the view closes down, so this comes before CloseDown.
    if (Canvas())
        Canvas()->StopTimers();
    CloseDown();
}

CPlacesView* CPlacesView::Open(const QString& path, QWidget* parent)
{
    return OpenNew<CPlacesView>(path, parent);
}

CImageBoardWnd* CPlacesView::Canvas() const
{
    // Null as long as no form is set; the destructor relies on that test.
    return m_form ? PlacesForm()->m_canvas : nullptr;
}

CGridWnd* CPlacesView::Grid() const
{
    return m_form ? PlacesForm()->m_grid : nullptr;
}

QPlainTextEdit* CPlacesView::DescriptionEdit() const
{
    return m_form ? PlacesForm()->m_description : nullptr;
}

void CPlacesView::DocumentOpened()
{
    // The form is bound to the record first, so that the canvas binding and the sheet states that
    // follow work on the opened place.
    PlacesForm()->BindData(&Record());
    BindCanvas(&Record().m_board);
    UpdateSheetStates();
}

void CPlacesView::TitleApplied(const QString& title)
{
    Record().m_strName = title;
}

void CPlacesView::TitleEdited(const QString& text)
{
    // The name goes into the record as well as to the document, so that the stored and exported
    // name matches the title.
    Record().m_strName = text;
    RenameViewDocument(text);
}
