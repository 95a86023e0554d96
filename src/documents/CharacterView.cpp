/*
 * Builds the form and the view of a character sheet and ties their controls to one CCharacterData
 * record. The view creates the form and its menus; when a document opens, DocumentOpened calls
 * BindData, which points the clouds, grid and canvas at the record and fills the text boxes. From
 * then on the controls' signals write edits into the record, set its modified flag and emit
 * recordChanged. m_bSuppress keeps the filling of the boxes from counting as an edit. The view
 * also copies the card as text and saves or imports the wordsheet as a template.
 */
#include "documents/CharacterView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>

#include "controls/GaugeCounter.h"
#include "controls/PNGImageWnd.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "documents/ImageBoardWnd.h"
#include "controls/TextBoxKeys.h"
#include "itemviews/TraitsMultiWnd.h"
#include "itemviews/TraitsWnd.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetPalette.h"

namespace {

enum : int {
    ID_EDIT_ARCHETYPES = 32872, ID_EDIT_TRAITS = 32873, ID_EDIT_PERSONALITY = 32874, ID_EDIT_PHYSICAL = 32875,
    ID_EDIT_CUSTOM = 32871, ID_SAVE_TEMPLATE = 33021, ID_IMPORT_TEMPLATE = 33022, ID_COPY_CARD = 33057,
};

uint32_t buttonFace(const QWidget* w)
{
    return tw::fromQColor(w->palette().color(QPalette::Button));
}

QPlainTextEdit* MakeDescription(QWidget* parent, const QString& cue, int fontSize)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QStringLiteral("description"));
    edit->setPlaceholderText(cue);
    QFont f = edit->font();
    // The floor of 6 keeps the size valid, since QFont accepts no pixel size of zero or less.
    f.setPixelSize(std::max(6, fontSize));
    edit->setFont(f);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, Qt::white);
    edit->setPalette(pal);
    tw::AddRedoKey(edit);
    return edit;
}

// Makes one trait cloud without a list; m_pList is set later in BindData. The same row count
// serves the visible rows and the picture rows.
tw::CTraitsWnd* MakeCloud(QWidget* parent, const char* caption, const char* file, int rows, uint32_t accent,
                          uint32_t back, const char* name)
{
    auto* cloud = new tw::CTraitsWnd(parent);
    cloud->setObjectName(QString::fromLatin1(name));
    cloud->m_strCaption = QString::fromLatin1(caption);
    cloud->m_strDictionaryFile = QString::fromLatin1(file);
    cloud->m_nVisibleRows = rows;
    cloud->m_nPictureRows = rows;
    cloud->m_crAccent = accent;
    cloud->m_crBack = back;
    return cloud;
}

} // namespace

// --- the form -----------------------------------------------------------------------------

CCharacterWindow::CCharacterWindow(QWidget* parent) : CKindForm(parent)
{
    SetDocumentIcon(QStringLiteral("chardoc.png"));
    const uint32_t face = buttonFace(this);
    const int L = m_nLineHeight;
    m_title->setBackgroundColor(0xFFFFF0);
    m_otherNames = new tw::CTitleEdit(this);
    m_otherNames->setObjectName(QStringLiteral("otherNames"));
    m_otherNames->cueText = QStringLiteral("<Other names>");
    m_otherNames->setBackgroundColor(0xE5E2FF);
    m_otherNames->SetFontHeight(m_nFontSize);
    m_otherNames->showCue();
    tw::AddRedoKey(m_otherNames);
    // textChanged also fires when BindData sets the text, and before a record is bound there is
    // nowhere to write. Both cases leave the record untouched.
    connect(m_otherNames, &QLineEdit::textChanged, this, [this] {
        if (m_bSuppress || !m_pData)
            return;
        m_pData->m_strOtherNames = m_otherNames->GetTitleText();
        m_pData->m_bModified = 1;
        emit recordChanged();
    });

    m_description = MakeDescription(this, QStringLiteral("<Write about the character>"), m_nFontSize);
    // Guarded like the other names: without the m_bSuppress test, merely opening a document would
    // mark it as modified.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (m_bSuppress || !m_pData)
            return;
        m_pData->m_strDescription = m_description->toPlainText();
        m_pData->m_bModified = 1;
        emit recordChanged();
    });

    // Set before the canvas takes it as its widest picture and before LayoutForm uses it. A line
    // height of 20 gives a board 320 pixels wide.
    m_nBoardWidth = 16 * L;
    m_canvas = new CImageBoardWnd(this);
    CBoardCanvas& c = m_canvas->Canvas();
    c.m_nMaxPictureWidth = m_nBoardWidth;
    c.m_nHeightFactor = 4;
    c.m_nHintDistance = L;
    c.m_nUnit = m_nFontSize;
    c.m_strPlaceholder = QStringLiteral("<Drag & Drop Images here>");
    c.m_strHint = QStringLiteral("Tip: You can drag images directly from a Web Browser");

    // The order of the clouds matters: BindData assigns the record's lists by the same index, and
    // the view's keyword menu names the same dictionary files again.
    m_clouds[0] = MakeCloud(this, "Archetype", "archetypes2.dcc", 1, 0xE1A161, face, "archetypeCloud");
    m_clouds[1] = MakeCloud(this, "Traits", "traits.dcc", 2, 0xE1A161, face, "traitsCloud");
    m_clouds[2] = MakeCloud(this, "Personality", "personality.dcc", 2, 0xE1A161, face, "personalityCloud");
    m_clouds[3] = MakeCloud(this, "Physical Features", "physical.dcc", 2, 0xE1A161, face, "physicalCloud");
    m_clouds[3]->m_nWordMode = 1;
    m_clouds[4] = MakeCloud(this, "Problems/Goals/Needs/(Custom)", "custom.dcc", 2, 0x6189E1, face, "customCloud");
    for (tw::CTraitsWnd* cloud : m_clouds)
        connect(cloud, &tw::CTraitsWnd::notify, this, [this](int code, int id) {
            // Other notifications of a cloud pass without effect; only a change to its list marks
            // the record as modified.
            if (m_pData && tw::IsListChange(code, id)) {
                m_pData->m_bModified = 1;
                emit recordChanged();
            }
        });

    m_tabs = new tw::CTraitsMultiWnd(this);
    m_tabs->setObjectName(QStringLiteral("pageTabs"));
    m_tabs->m_crBack = face;
    m_tabs->m_bPostTabClicks = 1;
    m_tabs->AddTab(QStringLiteral("Text"), 0xE18B61, 0);
    m_tabs->AddTab(QStringLiteral("Wordsheet"), 0xE161B4, 1);
    m_tabs->SelectTab(0);
    connect(m_tabs, &tw::CTraitsMultiWnd::notify, this, [this](int code, int) {
        if (code != 4)
            return;
        // The page is read from the tab bar, not from the signal's second argument. It is shown
        // even without a record; with one, it is stored in the file and so counts as a change.
        const int page = m_tabs->m_nActiveTab;
        ShowPage(page);
        if (m_pData) {
            m_pData->m_nPage = page;
            m_pData->m_bModified = 1;
            emit recordChanged();
        }
    });

    m_grid = new CGridWnd(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    SheetPalette::Load(m_paletteList, QStringLiteral("wrkshcolors.clr"), kPaletteColors14, 14);
    // The bar works on m_paletteList through a pointer, so the list has to live as long as the
    // bar; as a member of the form it does.
    m_palette = SheetPalette::CreateBar(this, &m_paletteList);
    m_palette->setObjectName(QStringLiteral("palette"));
    SheetPalette::PassKeysTo(m_palette, m_grid, CGridWnd::Keys());
    connect(m_palette, &tw::CTraitsWnd::notify, this, [this](int code, int id) {
        // Picking a swatch colours the selected cells of the record's sheet. The other
        // notification writes the palette back to the file it was loaded from.
        if (code == tw::kNotifyItem && m_pData) {
            m_pData->m_sheet.SetColorOnSelection(SheetPalette::SwatchColor(m_paletteList, id));
            m_grid->update();
        } else if (code == tw::kNotifyEvent) {
            SheetPalette::Save(m_paletteList, QStringLiteral("wrkshcolors.clr"));
        }
    });
    // Comes last because ShowPage and LayoutForm use the grid, the palette and the description,
    // which must exist by now.
    ShowPage(0);
    LayoutForm(width(), height());
}

CCharacterWindow::~CCharacterWindow() = default;

void CCharacterWindow::ShowPage(int page)
{
    // Any value but 1 means the text page, so an odd page number from a file still shows
    // something. BindData picks the tab by the same rule.
    const bool sheet = page == 1;
    m_grid->setVisible(sheet);
    m_palette->setVisible(sheet);
    m_description->setVisible(!sheet);
}

void CCharacterWindow::BindData(CCharacterData* record)
{
    // A null record leaves the form on the one it already shows. The form does not own the record,
    // so the record must outlive the binding.
    if (!record)
        return;
    m_pData = record;
    // Raised before the two text boxes are filled, because setText and setPlainText emit the same
    // signal as typing does.
    m_bSuppress = 1;
    // Personality comes third here, as in m_clouds, although the record declares it last.
    TraitsItemList* lists[5] = {&record->m_archetype, &record->m_traits, &record->m_personality,
                                &record->m_physical, &record->m_custom};
    for (int i = 0; i < 5; ++i)
        m_clouds[i]->m_pList = lists[i];
    m_grid->Bind(&record->m_sheet);
    m_grid->ScaleCheckboxBitmap();
    m_grid->ResetScroll();
    if (record->m_strOtherNames.isEmpty())
        m_otherNames->showCue();
    else {
        m_otherNames->setText(record->m_strOtherNames);
        m_otherNames->setCueShown(false);
    }
    m_description->setPlainText(record->m_strDescription);
    // Lowered once the boxes are filled; left up, it would keep later typing out of the record.
    m_bSuppress = 0;
    m_canvas->Bind(&record->m_board);
    m_canvas->UpdateBackground();
    m_tabs->SelectTab(record->m_nPage == 1 ? 1 : 0);
    ShowPage(record->m_nPage);
    m_tabs->update();
    for (tw::CTraitsWnd* cloud : m_clouds)
        cloud->update();
    m_grid->update();
    // Timers still running for the board shown before are stopped first, then the settling starts
    // for the new one.
    m_canvas->StopTimers();
    m_canvas->StartSettling();
    // The clouds now show other lists, so their heights are asked for again.
    LayoutForm(width(), height());
}

void CCharacterWindow::LayoutForm(int W, int H)
{
    // The constructor makes the palette after the other controls placed here, so a call that comes
    // before it has nothing complete to lay out.
    if (!m_palette)
        return;
    const int B = m_nLineHeight, F = m_nFontSize, M = F / 2;
    const int Ws = m_stepper->m_nNeededWidth;
    m_pin->setGeometry(0, 0, B, B - 1);
    m_icon->setGeometry(B, 0, B, B - 1);
    m_stepper->setGeometry(W - Ws, 0, Ws, B - 1);
    // Title and other names share what the two icons and the stepper leave. With W 800, B 20, Ws
    // 60 and M 8, G is 350: the title starts at 40, the other names at 390, and each is 342 wide.
    const int G = (W - 2 * B - Ws) / 2;
    m_title->setGeometry(2 * B, 0, std::max(0, G - M), B - 1);
    m_otherNames->setGeometry(2 * B + G, 0, std::max(0, G - M), B - 1);
    const int T = B - 1 + M;
    // The board gets its full width only if that is at most half the form. With a board width of
    // 320, a form of 800 gives 320 and one of 500 gives 250.
    const int C = W >= 2 * m_nBoardWidth ? m_nBoardWidth : W / 2;
    m_canvas->setGeometry(W - C, T, std::max(C, 50), std::max(0, H - T));
    const int L = std::max(20, W - 2 * M - C);
    // Nine tenths of the row height, cut to a whole number and divided by the tab scale: a row
    // height of 20 and a scale of 1.5 give 18 / 1.5 = 12.
    const int Ht = int(int(m_tabs->m_nRowHeight * (1.0 - 0.1)) / m_tabs->m_dTabScale);
    const int Hp = m_palette->CalcLayoutExtent();
    int h[5];
    int sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += h[i] = m_clouds[i]->CalcLayoutExtent();
    m_tabs->setGeometry(M, T, L, Ht);
    const int Y = T + Ht;
    // The page keeps room for the grid's header and four data rows above
    // the palette; on a short form the clouds run below the bottom edge.
    const int P = std::max(m_grid->HeightForRows(4) + M + Hp, H - 6 * M - sum - Y);
    // The description and the grid start at the same place, since ShowPage shows one of them at a
    // time. The grid gives up room for the palette: with P 300, Hp 40 and M 8 it is 252 high and
    // the palette starts at Y + 260.
    m_description->setGeometry(M, Y, L, P);
    m_grid->setGeometry(M, Y, L, std::max(0, P - Hp - M));
    m_palette->setGeometry(M, Y + P - Hp, L, Hp);
    // One gap above the clouds and one after each make the 6 * M taken off in P. When the form is
    // tall enough, y ends at H and the last cloud stops M above the bottom edge.
    int y = Y + P + M;
    for (int i = 0; i < 5; ++i) {
        m_clouds[i]->setGeometry(M, y, L, h[i]);
        y += h[i] + M;
    }
}

// --- the view -------------------------------------------------------------------------------

CCharacterView::CCharacterView(QWidget* parent) : CRecordView(std::make_unique<CCharacterDoc>(), parent)
{
    auto* form = new CCharacterWindow(this);
    // Set before the menus and toolbar are built, because Canvas, Grid and DescriptionEdit return
    // null while m_form is not set.
    m_form = form;
    QMenu* document = AddMenu(QStringLiteral("&Document"));
    AddFrameCommands(document);
    document->addSeparator();
    connect(AddCommand(document, ID_COPY_CARD, QStringLiteral("Copy Card to Clipboard")), &QAction::triggered, this,
            &CCharacterView::CopyCardToClipboard);
    connect(AddCommand(document, ID_SAVE_TEMPLATE, QStringLiteral("Save as Template")), &QAction::triggered, this,
            &CCharacterView::SaveAsTemplate);
    connect(AddCommand(document, ID_IMPORT_TEMPLATE, QStringLiteral("Import Template")), &QAction::triggered, this,
            &CCharacterView::ImportTemplate);
    AddBoardMenu();
    AddWordsheetMenu();
    // Each file name must match the one MakeCloud gave the same cloud, or the menu would edit a
    // different dictionary from the one the cloud names.
    AddKeywordsMenu({{ID_EDIT_ARCHETYPES, "Edit Archetypes", form->m_clouds[0], "archetypes2.dcc"},
                     {ID_EDIT_TRAITS, "Edit Traits", form->m_clouds[1], "traits.dcc"},
                     {ID_EDIT_PERSONALITY, "Edit Personality", form->m_clouds[2], "personality.dcc"},
                     {ID_EDIT_PHYSICAL, "Edit Physical Traits", form->m_clouds[3], "physical.dcc"},
                     {ID_EDIT_CUSTOM, "Edit Custom Traits", form->m_clouds[4], "custom.dcc"}});
    SetupFrame(form, BuildBoardToolBar(), Qt::RightEdge);
    // Canvas and grid get the new document's record at once, so that the state updates below have
    // something to work on. The clouds and text boxes wait for DocumentOpened.
    form->m_canvas->Bind(&Record().m_board);
    form->m_grid->Bind(&Record().m_sheet);
    connect(form->m_grid, &CGridWnd::changed, this, &CRecordView::UpdateSheetStates);
    WatchRecordParts({std::begin(form->m_clouds), std::end(form->m_clouds)});
    UpdateBoardStates();
    UpdateSheetStates();
}

CCharacterView::~CCharacterView()
{
    // The timers stop first, while the form and the record still exist, and only then does the
    // view close down.
    if (Canvas())
        Canvas()->StopTimers();
    CloseDown();
}

CCharacterView* CCharacterView::Open(const QString& path, QWidget* parent)
{
    return OpenNew<CCharacterView>(path, parent);
}

CImageBoardWnd* CCharacterView::Canvas() const
{
    return m_form ? CharacterForm()->m_canvas : nullptr;
}

CGridWnd* CCharacterView::Grid() const
{
    return m_form ? CharacterForm()->m_grid : nullptr;
}

QPlainTextEdit* CCharacterView::DescriptionEdit() const
{
    return m_form ? CharacterForm()->m_description : nullptr;
}

void CCharacterView::DocumentOpened()
{
    // Binds the form's controls to the record again, since its content is now that of the opened
    // document.
    CharacterForm()->BindData(&Record());
    BindCanvas(&Record().m_board);
    UpdateSheetStates();
}

void CCharacterView::TitleApplied(const QString& title)
{
    Record().m_strName = title;
}

void CCharacterView::TitleEdited(const QString& text)
{
    Record().m_strName = text;
    // Unlike TitleApplied, an edit also goes on to the document's name.
    RenameViewDocument(text);
}

void CCharacterView::CopyCardToClipboard()
{
    // The form's handlers write each edit into the record straight away, so the card includes
    // changes that are not saved yet.
    QGuiApplication::clipboard()->setText(Record().ExportText());
}

namespace {
QString TemplateFolder()
{
    // Saving and importing both start in this folder, so a saved template is found again without
    // searching.
    return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("XBL")).CreateUserFolder();
}
} // namespace

// Writes the wordsheet alone to a template file, without the rest of the character. An empty file
// name means the dialog was cancelled.
void CCharacterView::SaveAsTemplate()
{
    const QString target = tw::ui::getSaveFileName(this, QStringLiteral("Save XBL"), TemplateFolder(),
                                                   QStringLiteral("Z-Avavo Wordsheet (*.xbl)"), QStringLiteral("xbl"),
                                                   tw::ui::Suffix::Always);
    if (target.isEmpty())
        return;
    tw::ArchiveWriter ar;
    // Has to be read before Serialize, so that the mark can be put back afterwards.
    const bool modified = Record().m_sheet.IsModified();
    Record().m_sheet.Serialize(ar);
    if (modified)
        Record().m_sheet.SetModified();   // the document's own file still needs the change
    QString reason;
    if (!tw::saveFileAtomic(target, ar.data(), &reason))
        tw::ui::messageBox(this, QStringLiteral("The template could not be saved: %1\n%2").arg(target, reason),
                           QString(), tw::ui::MB_OK);
}

void CCharacterView::ImportTemplate()
{
    const QString path = tw::ui::getOpenFileName(this, QStringLiteral("Load XBL"), TemplateFolder(),
                                                 QStringLiteral("Z-Avavo Wordsheet (*.xbl)"));
    if (path.isEmpty())
        return;
    // The template is read into a sheet of its own: a file that does not
    // load leaves the character's sheet and its undo as they were.
    std::string bytes;
    QString reason;
    CGridData& sheet = Record().m_sheet;
    std::unique_ptr<CGridData> loaded;
    // Reading the file and parsing it fill the same reason, so one message below serves both
    // failures. The sheet's own initial row count is handed to the parser.
    if (tw::readWholeFile(path, bytes, &reason, tw::ReadFailure::CallerSays))
        loaded = CGridData::ReadBody(bytes, sheet.m_nInitialRowCount, &reason);
    if (!loaded) {
        tw::ui::messageBox(this, QStringLiteral("The template could not be imported: %1\n%2").arg(path, reason),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return;
    }
    // A filled sheet is replaced only when the writer says so; Undo brings it back.
    if (!sheet.IsEmpty()) {
        // Takes the part after the last slash: "/a/b/noir.xbl" gives "noir.xbl". Without a slash
        // lastIndexOf returns -1 and the whole path is kept.
        const QString name = path.mid(path.lastIndexOf(u'/') + 1);
        const int answer = tw::ui::messageBox(
            this,
            QStringLiteral("Importing the template \"%1\" replaces everything on this wordsheet.\n\n"
                           "Replace the wordsheet's contents? (Undo brings them back until the wordsheet's next change.)")
                .arg(name),
            QStringLiteral("Import Template"), tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION | tw::ui::MB_DEFBUTTON2);
        // Any answer but Yes leaves the sheet alone, and the box opens with its second button as
        // the default, so a quick Enter replaces nothing.
        if (answer != tw::ui::IDYES)
            return;
    }
    // The first change to the character's sheet; the returns above all come before it.
    sheet.TakeSheet(*loaded);
    // The imported sheet must be saved with the record.
    Record().m_bModified = 1;
    // The grid stays bound to the same CGridData, whose content was replaced, so it needs no new
    // Bind. The old scroll position belonged to the former content and is reset.
    Grid()->ResetScroll();
    Grid()->update();
    CharacterForm()->update();
    UpdateSheetStates();
}
