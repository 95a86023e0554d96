/*
 * Puts a sheet document on screen: a form with a title row above the main control, and around it a
 * view that owns the document and runs its commands. The form only reports edits, pin clicks and
 * tag steps by signal; the view passes tag steps to the host and toggles the pin itself. Opening,
 * reopening and restoring all load a record, call DocumentOpened to bind the controls, then set
 * the title and tag and tell of placeholders. Saving, printing and closing call FinishPendingWork
 * first, so an edit in progress is dealt with before the record is stored or drawn.
 */
#include "sheets/SheetKindView.h"

#include <algorithm>

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolBar>

#include "controls/PageSetup.h"
#include "controls/GaugeCounter.h"
#include "controls/PNGImageWnd.h"
#include "controls/TextBoxKeys.h"
#include "controls/TitleControls.h"
#include "imaging/PictureBudget.h"
#include "navigation/DocumentTitle.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"
#include "project/DocumentWrites.h"
#include "sheets/GridMetrics.h"
#include "sheets/SheetHost.h"
#include "sheets/SheetPictures.h"
#include "sheets/SheetUi.h"

namespace {

// The frame's default colour-tag palette, used when no frame is there to ask.
constexpr uint32_t kTagPalette[7] = {0xF2D4C5, 0xA1A0F0, 0xA1CEBE, 0xD7C2A5, 0x78DCFF, 0xE1A8BC, 0x86B8F7};

uint32_t buttonFace(const QWidget* w)
{
    return tw::fromQColor(w->palette().color(QPalette::Button));
}

// A drawn picture flattened onto a background colour, as the picture window holds it.
void setPicture(CISImageEx& target, const QImage& picture, uint32_t background)
{
    // This format has no alpha channel, so the picture is painted over the background; its
    // transparent parts then show that colour.
    QImage flat(picture.size(), QImage::Format_RGB888);
    flat.fill(tw::toQColor(background));
    QPainter p(&flat);
    p.drawImage(0, 0, picture);
    p.end();
    target.FromQImage(flat);
}

} // namespace

// --- the form ----------------------------------------------------------------------

CKindForm::CKindForm(QWidget* parent)
    : QWidget(parent), m_nLineHeight(GridMetrics::FormLineHeight()), m_nFontSize(GridMetrics::FormFontSize())
{
    setAutoFillBackground(true);
    const uint32_t face = buttonFace(this);
    const int L = m_nLineHeight;

    m_pin = new CPNGImageWnd(this, 1066);
    m_pin->setObjectName(QStringLiteral("pin"));
    m_pin->m_crBackground = face;
    // Pictures in the title row are one pixel lower than the row, which leaves the last pixel line
    // free for the rule paintEvent draws.
    setPicture(m_pin->m_image, SheetPictures::Pin(false, L - 1), face);
    setPicture(m_pin->m_altImage, SheetPictures::Pin(true, L - 1), face);
    m_pin->setToolTip(QStringLiteral("Pin: keep this tab for this document"));
    connect(m_pin, &CPNGImageWnd::notify, this, [this](int code, int) {
        if (code == CPNGImageWnd::kNotifyClicked)
            emit pinClicked();
    });

    m_icon = new CPNGImageWnd(this, 1064);
    m_icon->m_crBackground = face;
    setPicture(m_icon->m_image, SheetPictures::DocumentIcon(L - 1), face);

    m_title = new tw::CTitleEdit(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->SetFontHeight(m_nFontSize);
    tw::AddRedoKey(m_title);
    // Text set by the program also fires textChanged. The guard, raised in SetTitleAndColorTag,
    // keeps that from being reported as a rename by the user.
    connect(m_title, &QLineEdit::textChanged, this, [this] {
        if (!m_bTitleGuard)
            emit titleEdited(m_title->GetTitleText());
    });

    m_stepper = new tw::CRevCounterWnd;   // Create() parents it and measures its width
    m_stepper->setObjectName(QStringLiteral("colorTag"));
    // Seven steps match the range 0 to 6 that SetTitleAndColorTag clamps a stored tag to.
    m_stepper->m_nCount = 7;
    m_stepper->m_bShowNumber = false;
    m_stepper->m_strTitle = QStringLiteral("Color Tag");
    m_stepper->m_crBack = face;
    m_stepper->m_crHighlight = 0xF0F0F0;
    // The rectangle is provisional: LayoutForm moves the stepper to the right edge, using the
    // width measured here.
    m_stepper->Create(QRect(0, 0, 10 * L, L - 1), this, m_nFontSize, L);
    connect(m_stepper, &tw::CRevCounterWnd::notify, this, [this](int, int) { emit colorTagStepped(m_stepper->m_nValue); });
}

void CKindForm::SetDocumentIcon(const QString& fileName)
{
    m_icon->LoadImage(fileName, m_icon->m_crBackground, m_nLineHeight - 1);
}

// The form is laid out at once, since a control added after the last resize would otherwise keep
// its old geometry until the next one.
void CKindForm::SetMainControl(QWidget* control)
{
    m_main = control;
    if (m_main)
        m_main->setParent(this);
    LayoutForm(width(), height());
}

// Without a bar the reserved height is 0 whatever the caller passes, and the main control gets
// that room.
void CKindForm::SetBottomBar(QWidget* bar, int height)
{
    m_bottom = bar;
    m_nBottomHeight = bar ? height : 0;
    if (m_bottom)
        m_bottom->setParent(this);
    LayoutForm(width(), this->height());
}

void CKindForm::SetPinned(bool pinned)
{
    m_pin->m_nState = pinned ? 1 : 0;
    m_pin->update();
}

void CKindForm::SetColorTag(int value, uint32_t color)
{
    m_stepper->m_nValue = value;
    m_stepper->m_crHighlight = color;
    m_stepper->update();
}

// Example with L 20, F 12, S 100, P 30 in a form of 400 by 300: the title runs from x 40 for 260
// pixels and the stepper starts at 300. g is 300 - 12 - 30 = 258, so the main control covers y 20
// to 258, and the bar sits at y 264 with 6 pixels free above and below it. The std::max calls keep
// sizes from going negative in a very small form.
void CKindForm::LayoutForm(int cx, int cy)
{
    const int L = m_nLineHeight, F = m_nFontSize;
    const int S = m_stepper->m_nNeededWidth;
    m_pin->setGeometry(0, 0, L, L - 1);
    m_icon->setGeometry(L, 0, L, L - 1);
    m_stepper->setGeometry(cx - S, 0, S, L - 1);
    m_title->setGeometry(2 * L, 0, std::max(0, cx - 2 * L - S), L - 1);
    const int P = m_nBottomHeight;
    const int g = cy - (F / 2) * 2 - P;
    if (m_main)
        m_main->setGeometry(0, L, cx, std::max(0, g - L));
    if (m_bottom)
        m_bottom->setGeometry(F / 4, g + F / 2, std::max(0, cx - F / 2), P);
}

void CKindForm::resizeEvent(QResizeEvent* e)
{
    LayoutForm(e->size().width(), e->size().height());
}

// The rule lies on row L - 1, between the title row's controls, which end above it, and the main
// control, which starts at L.
void CKindForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(0, m_nLineHeight - 1, width(), 1), QColor(0xC0, 0xC0, 0xC0));
}

// --- the view ------------------------------------------------------------------------

CSheetKindView::CSheetKindView(std::unique_ptr<KindDocument> document, QWidget* parent)
    : QWidget(parent), m_doc(std::move(document))
{
    setFocusPolicy(Qt::NoFocus);
}

// Any derived part of the view is already gone here, so virtual calls made from CloseDown reach no
// override. If CloseDown ran earlier, this call does nothing.
CSheetKindView::~CSheetKindView()
{
    CloseDown();
}

void CSheetKindView::CloseDown()
{
    if (m_closedDown)
        return;
    // Set before any work, so that a call arriving while pending work is being finished returns at
    // once.
    m_closedDown = true;
    FinishPendingWork();
    // Nothing is saved here: whoever closes the window asked SaveBeforeClose first.
    // The form's controls show the document's record: they go first.
    delete m_form;
    // SetUpPrinter tests this pointer, so it must not be left pointing at the deleted form.
    m_form = nullptr;
}

// The right edge gives a vertical toolbar beside the form; any other edge gives a horizontal one
// below it. The handlers reach the document through m_doc when they run, so they keep working
// after ReopenDocument has put another one in its place.
void CSheetKindView::SetupFrame(CKindForm* form, QToolBar* toolbar, Qt::Edge edge)
{
    m_form = form;
    m_toolbar = toolbar;
    QBoxLayout* layout = new QBoxLayout(edge == Qt::RightEdge ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    // With a resizable scroll widget the form grows with the view, but never shrinks below this
    // size; scroll bars appear instead.
    form->setMinimumSize(form->MinimumFormSize());
    scroll->setWidget(form);
    layout->addWidget(scroll, 1);
    if (toolbar) {
        toolbar->setOrientation(edge == Qt::RightEdge ? Qt::Vertical : Qt::Horizontal);
        toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(toolbar);
    }
    connect(form, &CKindForm::titleEdited, this, [this](const QString& t) { TitleEdited(t); });
    connect(form, &CKindForm::pinClicked, this, [this] {
        m_bPinned = !m_bPinned;
        m_form->SetPinned(m_bPinned);
    });
    connect(form, &CKindForm::colorTagStepped, this, [this](int value) {
        // The host gets the new tag first, so that the colour looked up next reflects it. Without
        // a host service only the stepper changes.
        if (const auto& f = sheetHost().setItemColorTag)
            f(m_doc->PathName(), 0, value);
        m_form->SetColorTag(value, ColorTagColor(value));
    });
}

// States are brought up to date just before the menu appears, so its items show what is possible
// at that moment.
QMenu* CSheetKindView::AddMenu(const QString& title)
{
    auto* menu = new QMenu(title, this);
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    m_menus.append(menu);
    return menu;
}

// There is one action per id. A second call with the same id puts the existing action in another
// menu and ignores the text and key given. With a null menu the command still exists and can be
// reached by its shortcut or through Command.
QAction* CSheetKindView::AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key)
{
    QAction* a = m_commands.count(id) ? m_commands[id] : nullptr;
    if (!a) {
        a = new QAction(text, this);
        a->setData(id);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // The key works only while the focus is in this view or its children, so several open
            // views can use the same key without becoming ambiguous.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // Qt considers a shortcut only for an action that belongs to a widget; a command without a
        // menu depends on this.
        addAction(a);
        m_commands[id] = a;
    }
    if (menu)
        menu->addAction(a);
    return a;
}

QAction* CSheetKindView::Command(int id) const
{
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : it->second;
}

// These ids are the keys of m_commands, so they must equal the ones passed to AddCommand, such as
// 57607 for Print in AddPrintCommands. Delete has no id here; the 0 makes CanRunEditCommand refuse
// it.
int CSheetKindView::EditCommandId(EditCommand command) const
{
    switch (command) {
    case EditCommand::Undo: return 57643;
    case EditCommand::Redo: return 57644;
    case EditCommand::Cut: return 57635;
    case EditCommand::Copy: return 57634;
    case EditCommand::Paste: return 57637;
    case EditCommand::SelectAll: return 57642;
    case EditCommand::Find: return 57636;
    case EditCommand::Replace: return 57641;
    case EditCommand::Print: return 57607;
    case EditCommand::PrintPreview: return 57609;
    case EditCommand::Delete: break;
    }
    return 0;
}

bool CSheetKindView::CanRunEditCommand(EditCommand command)
{
    const int id = EditCommandId(command);
    QAction* a = id ? Command(id) : nullptr;
    // Asked now: a change that ended after the view last updated its
    // commands (a drag's undo step closing on release) counts too.
    if (a)
        UpdateCommandStates();
    return a && a->isEnabled();
}

// The check also proves that the action exists, so the result of Command can be used without a
// null test.
bool CSheetKindView::RunEditCommand(EditCommand command)
{
    if (!CanRunEditCommand(command))
        return false;
    Command(EditCommandId(command))->trigger();
    return true;
}

// Call once per view: AddCommand hands back an existing action, and connecting it again would run
// each handler twice per click.
void CSheetKindView::AddFrameCommands(QMenu* menu)
{
    // Ctrl+S is the main window's "Save", which saves the active document: a
    // second claim on the key here would leave Qt running neither.
    connect(AddCommand(menu, 57603, QStringLiteral("&Save\tCtrl+S")), &QAction::triggered, this,
            &CSheetKindView::OnFileSave);
    connect(AddCommand(menu, 57604, QStringLiteral("Export &As...")), &QAction::triggered, this,
            &CSheetKindView::OnExportAs);
    connect(AddCommand(menu, 57602, QStringLiteral("&Close")), &QAction::triggered, this, &CSheetKindView::OnClose);
}

// As with the frame commands, a second call would connect the handlers twice. Ctrl+P is a real
// shortcut here, while the text after the tab is only the label.
void CSheetKindView::AddPrintCommands(QMenu* menu)
{
    connect(AddCommand(menu, 57607, QStringLiteral("&Print Sheet...\tCtrl+P"), QKeySequence(QStringLiteral("Ctrl+P"))),
            &QAction::triggered, this, &CSheetKindView::OnFilePrint);
    connect(AddCommand(menu, 57609, QStringLiteral("Print Pre&view")), &QAction::triggered, this,
            &CSheetKindView::OnFilePrintPreview);
}

// --- opening, saving, closing --------------------------------------------------------

bool CSheetKindView::OpenDocument(const QString& path)
{
    QString error;
    // A document being restored reads its recovery copy, modified, and not
    // its own file; a copy that cannot be read is left to the caller to say.
    const auto& take = sheetHost().takeRecoveredSource;
    // The host gives the copy's path only once, so it is kept for the later tests in this method.
    const QString copy = take ? take(path) : QString();
    if (!copy.isEmpty()) {
        if (!m_doc->OnOpenRecoveryCopy(path, copy, &error))
            return false;
        m_doc->SetModifiedFlag();
    } else if (!m_doc->OnOpenDocument(path, &error)) {
        tw::ui::messageBox(this, error, QString(), tw::ui::MB_OK);
        return false;
    }
    // Only the last suffix is dropped: "act.one.xbl" gives "act.one".
    m_doc->m_strTitle = QFileInfo(path).completeBaseName();
    DocumentOpened();
    SetTitleAndColorTag(m_doc->m_strItemTitle, m_doc->m_nItemMarker, m_doc->m_nItemColorTag, path);
    // Set again after the controls and the title were filled, so the restored work counts as
    // unsaved whatever those steps did to the flag.
    if (!copy.isEmpty())
        m_doc->SetModifiedFlag();
    TellPlaceholders();
    return true;
}

// The message names the project item's title, or the file's base name when there is none. An empty
// message means there is nothing to tell.
void CSheetKindView::TellPlaceholders()
{
    const QString title = m_doc->m_strItemTitle.isEmpty() ? m_doc->m_strTitle : m_doc->m_strItemTitle;
    const QString text = tw::imaging::PlaceholderMessage(QStringLiteral("\"%1\"").arg(title), m_doc->PlaceholderNotes());
    if (!text.isEmpty())
        tw::ui::messageBox(this, text, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
}

// The current document is saved first, and the new file is read into a separate document. If
// either step fails, the view keeps showing the record it had.
bool CSheetKindView::ReopenDocument(const QString& path)
{
    FinishPendingWork();
    if (!SaveModified())
        return false;
    std::unique_ptr<KindDocument> fresh = CreateDocument();
    QString error;
    if (!fresh->OnOpenDocument(path, &error)) {
        tw::ui::messageBox(this, error, QString(), tw::ui::MB_OK);
        return false;
    }
    fresh->m_strTitle = QFileInfo(path).completeBaseName();
    std::unique_ptr<KindDocument> old = std::move(m_doc);
    m_doc = std::move(fresh);
    DocumentOpened();   // the controls leave the old record before it goes
    old.reset();
    SetTitleAndColorTag(m_doc->m_strItemTitle, m_doc->m_nItemMarker, m_doc->m_nItemColorTag, path);
    TellPlaceholders();
    return true;
}

bool CSheetKindView::CaptureRecoveryCopy(std::vector<tw::recovery::File>& files)
{
    // Read before an open edit is put into the record and before storing, since both can change
    // the flag.
    const bool modified = m_doc->IsModified();
    // What an editor still open holds is unsaved work too.
    const std::function<void()> takeOut = PutOpenEditForCopy();
    if (!modified && !takeOut)
        return false;
    // The record is walked here; its pictures are only snapshots (sharing
    // their pixels) and are encoded on the recovery writer's thread.
    auto ar = std::make_shared<tw::ArchiveWriter>();
    ar->setDeferring(true);
    bool stored = true;
    try {
        m_doc->StoreRecord(*ar);
    } catch (const tw::ArchiveError&) {
        stored = false;
    }
    // Runs after a failed store as well, so the edit put in for the copy does not stay in the
    // record.
    if (takeOut)
        takeOut();
    // Storing clears the record's modified state, but its file was not written.
    if (modified)
        m_doc->SetModifiedFlag();
    if (!stored)
        return false;
    // A document without a path or suffix takes its kind's own: "*.xbl" gives "xbl", and the copy
    // gets ".xbl".
    QString suffix = QFileInfo(m_doc->PathName()).suffix();
    if (suffix.isEmpty())
        suffix = m_doc->DefaultExtensionText().section(QLatin1Char('.'), -1);
    tw::recovery::File file{QLatin1Char('.') + suffix, {}, {}};
    // With parts still to be encoded the archive itself is handed over, to be finished later;
    // otherwise the bytes are complete and are moved out now.
    if (ar->hasLaterParts())
        file.pending = std::move(ar);
    else
        file.bytes = ar->take();
    files.push_back(std::move(file));
    return true;
}

// The record on screen is replaced without being saved. The copy is read into a separate document
// first, so a copy that cannot be read leaves the view as it was, with the reason in *error.
bool CSheetKindView::RestoreRecoveryCopy(const QString& path, QString* error)
{
    FinishPendingWork();
    std::unique_ptr<KindDocument> fresh = CreateDocument();
    if (!fresh->OnOpenDocument(path, error))
        return false;
    // The recovered record belongs to this document's file and project item.
    fresh->SetPathName(m_doc->PathName());
    fresh->m_strTitle = m_doc->m_strTitle;
    fresh->m_nItemKind = m_doc->m_nItemKind;
    fresh->m_strItemTitle = m_doc->m_strItemTitle;
    fresh->m_nItemMarker = m_doc->m_nItemMarker;
    fresh->m_nItemColorTag = m_doc->m_nItemColorTag;
    fresh->SetModifiedFlag();
    std::unique_ptr<KindDocument> old = std::move(m_doc);
    m_doc = std::move(fresh);
    DocumentOpened();
    old.reset();
    SetTitleAndColorTag(m_doc->m_strItemTitle, m_doc->m_nItemMarker, m_doc->m_nItemColorTag, m_doc->PathName());
    m_doc->SetModifiedFlag();
    TellPlaceholders();
    return true;
}

// True means the caller may go on: nothing was modified, the save worked, or the user answered No
// for a document without a path. False means cancelled, failed or read-only; the read-only case
// gives no message here, as SaveBeforeClose asks about it.
bool CSheetKindView::SaveModified()
{
    FinishPendingWork();
    if (!m_doc->IsModified())
        return true;
    if (m_doc->PathName().isEmpty()) {
        const int answer = tw::ui::messageBox(
            this, QStringLiteral("Save changes to %1?").arg(m_doc->m_strTitle), QString(), tw::ui::MB_YESNOCANCEL);
        if (answer == tw::ui::IDCANCEL)
            return false;
        if (answer == tw::ui::IDNO)
            return true;
        return OnExportAs();
    }
    // A read-only file is never written; closing asks what becomes of the changes.
    if (tw::isReadOnlyFile(m_doc->PathName()))
        return false;
    QString error;
    if (!m_doc->DoFileSave(&error)) {
        tw::DocumentWrites::ReportFailure(this, m_doc->PathName(), error);
        return false;
    }
    return true;
}

bool CSheetKindView::SaveBeforeClose()
{
    FinishPendingWork();
    // Only a modified document whose file is read-only gets the question below; the rest follow
    // the ordinary save.
    if (!m_doc->IsModified() || m_doc->PathName().isEmpty() || !tw::isReadOnlyFile(m_doc->PathName()))
        return SaveModified();
    const int answer = AskBeforeClosingReadOnly(this, m_doc->PathName());
    // Cancel keeps the document open, and so does Yes when the export is then cancelled or fails.
    // Yes with a finished export, or No, goes on.
    if (answer == tw::ui::IDCANCEL || (answer == tw::ui::IDYES && !OnExportAs()))
        return false;
    // Neither answer has cleared the flag: ExportCopy sets it again after writing, and No writes
    // nothing. Cleared here, a later SaveModified returns at once.
    m_doc->ClearModifiedFlag();
    return true;
}

// Unlike SaveModified this writes an unmodified record too. A document without a path reports
// success, as DoFileSave has nothing to write to.
bool CSheetKindView::OnFileSave()
{
    FinishPendingWork();
    // A read-only file is not written: Save offers the export instead.
    if (!m_doc->PathName().isEmpty() && tw::isReadOnlyFile(m_doc->PathName()))
        return OnExportAs();
    QString error;
    if (!m_doc->DoFileSave(&error)) {
        tw::DocumentWrites::ReportFailure(this, m_doc->PathName(), error);
        return false;
    }
    return true;
}

bool CSheetKindView::OnExportAs()
{
    FinishPendingWork();
    QString filter = m_doc->ExportFilter();   // "Text (*.ext)|*.ext||"
    // The first part is what the dialog wants: "Text (*.ext)|*.ext||" becomes "Text (*.ext)".
    filter = filter.section(u'|', 0, 0);
    // A title such as "Act 1: Storm" suggests "Act 1", because the name is cut at the first
    // character that could be read as part of a path.
    const QString suggested = KindDocument::SuggestedExportName(m_doc->m_strTitle);
    const QString suffix = m_doc->DefaultExtensionText().section(u'.', -1);   // "*.xbl"
    const QString path = tw::ui::getSaveFileName(this, m_doc->ExportDialogTitle(), suggested, filter, suffix);
    if (path.isEmpty())
        return false;   // cancelled: nothing was written
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Choosing the document's own file is a real save and leaves it unmodified. Any other path
    // gets a copy, after which changes not yet in the own file still count as unsaved.
    const bool ok = path == m_doc->PathName() ? m_doc->DoFileSave(&error) : m_doc->ExportCopy(path, &error);
    // Restored before a failure is reported, so that the message box does not open under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!ok)
        tw::ui::messageBox(this, error, QString(), tw::ui::MB_OK);
    return ok;
}

void CSheetKindView::OnClose()
{
    // Closed the way its tab's x closes it: the document is asked first, and
    // one that cannot be saved may be closed without saving.
    if (const auto& f = sheetHost().closeView)
        f(this);
}

void CSheetKindView::RenameViewDocument(const QString& title)
{
    m_doc->m_strTitle = title;
    if (const auto& f = sheetHost().setDocumentTitle)
        f(this, title);
    if (const auto& f = sheetHost().renameProjectItem)
        f(m_doc->PathName(), title);
}

// Tags of 0 or below get the neutral grey the stepper starts with. Without a host the palette
// repeats every seven: tag 3 gives 0xD7C2A5, and tag 7 gives the first entry.
uint32_t CSheetKindView::ColorTagColor(int tag)
{
    if (tag <= 0)
        return 0xF0F0F0;
    if (const auto& f = sheetHost().tagColor)
        return f(tag);
    return kTagPalette[tag % 7];
}

void CSheetKindView::SetTitleAndColorTag(const QString& title, int, int colorTag, const QString&)
{
    tw::CTitleEdit* edit = m_form->TitleEdit();
    m_form->m_bTitleGuard = 1;
    // With no title the edit shows its cue text, if it has one, rather than an empty line; a cue
    // already showing is left alone.
    if (title.isEmpty() && !edit->cueText.isEmpty()) {
        if (!edit->cueShown())
            edit->showCue();
    } else {
        ShowDocumentTitle(*edit, title);
    }
    m_form->m_bTitleGuard = 0;
    // The stepper is kept within its seven values: a stored 9 is shown as 6, and -1 as 0.
    const int value = std::clamp(colorTag, 0, 6);
    m_form->SetColorTag(value, ColorTagColor(colorTag));
    TitleApplied(title);
}

// --- printing ---------------------------------------------------------------------------

void CSheetKindView::SetUpPrinter(QPrinter& printer) const
{
    // The page setup is applied before a dialog opens, so choices the user makes there are not
    // overwritten.
    tw::print::ApplyPageSetup(printer);
    // A print to a file is named after the sheet: the title it shows, else
    // its file's name.
    QString name = m_form && m_form->TitleEdit() ? m_form->TitleEdit()->windowText().trimmed() : QString();
    if (name.isEmpty())
        name = m_doc->m_strTitle;
    // Cut like an export name, since a title with ":" or "/" would not do as a file name.
    printer.setDocName(KindDocument::SuggestedExportName(name));
}

// The dialog works on the same printer object that PrintDocument gets, so the printer and settings
// chosen there take effect.
void CSheetKindView::OnFilePrint()
{
    FinishPendingWork();
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    QPrintDialog dialog(&printer, this);
    if (sheetui::runModal(dialog) != QDialog::Accepted)
        return;
    PrintDocument(printer);
}

void CSheetKindView::OnFilePrintPreview()
{
    FinishPendingWork();
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    QPrintPreviewDialog preview(&printer, this);
    // Connected before the dialog runs, as the preview gets its pages only through this signal. It
    // can come again, for instance after a change of page layout, so PrintDocument must be able to
    // draw the whole document each time.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintDocument(*p); });
    sheetui::runModal(preview);
}
