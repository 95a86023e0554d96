/*
 * Builds the timeline's form, with the planner above and the selected item's caption, description
 * and colors below, and the view that runs the commands on it. A planner notification makes the
 * view call UpdateItemFields, which fills the boxes from the selected item; typing goes the other
 * way, into the item within an undo step, and itemChanged then refreshes the command states.
 * m_bUpdating keeps the two directions apart. Menus and toolbar meet in RunCommand, and
 * BindPlanner joins the window to the document's planner data before the boxes or states are read.
 */
#include "documents/TimelineView.h"

#include <algorithm>

#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>

#include "controls/GaugeCounter.h"
#include "controls/PNGImageWnd.h"
#include "controls/TitleControls.h"
#include "documents/BrowserDrop.h"
#include "documents/PlannerDialogs.h"
#include "documents/PlannerWnd.h"
#include "controls/TextBoxKeys.h"
#include "imaging/PictureFormats.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/LinkTarget.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"
#include "sheets/SheetPalette.h"

using namespace timelinecmd;

namespace {

const char kLinkedColorMessage[] = "Color set by the linked document's color tag";

} // namespace

// --- the form -----------------------------------------------------------------------------

CTimelineWindow::CTimelineWindow(QWidget* parent) : CKindForm(parent)
{
    SetDocumentIcon(QStringLiteral("timedoc.png"));
    m_planner = new CCalendarPlaner(this);
    SetMainControl(m_planner);

    m_caption = new tw::CTitleEdit(this);
    m_caption->setObjectName(QStringLiteral("itemCaption"));
    m_caption->SetFontHeight(m_nFontSize);
    m_caption->setBackgroundColor(0xFFFFF0);
    m_caption->cueText = QStringLiteral("<Enter label here>");

    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("itemDescription"));
    m_description->setPlaceholderText(QStringLiteral("<Enter description here>"));
    QFont f = m_description->font();
    f.setPixelSize(std::max(6, m_nFontSize));
    m_description->setFont(f);
    QPalette pal = m_description->palette();
    pal.setColor(QPalette::Base, Qt::white);
    m_description->setPalette(pal);
    tw::AddRedoKey(m_caption);
    tw::AddRedoKey(m_description);

    // The bar gets a pointer to this list, not a copy, so the list is loaded first and has to
    // outlive the bar's use of it.
    LoadTimeColors(m_paletteList, kPaletteColors14, 14);
    m_colors = SheetPalette::CreateBar(this, &m_paletteList);
    m_colors->setObjectName(QStringLiteral("itemPalette"));
    m_colors->m_strCaption.clear();
    // A click in the color bar may take the focus; the view's keys, such as Del and Ctrl+Z, are
    // passed on to the planner from there.
    SheetPalette::PassKeysTo(m_colors, m_planner, CTimelineView::Keys());

    connect(m_caption, &QLineEdit::textChanged, this, &CTimelineWindow::OnCaptionChanged);
    connect(m_description, &QPlainTextEdit::textChanged, this, &CTimelineWindow::OnDescriptionChanged);
    connect(m_colors, &tw::CTraitsWnd::notify, this, &CTimelineWindow::OnPalette);
    UpdateItemFields(false);
    LayoutForm(width(), height());
}

CTimelineWindow::~CTimelineWindow()
{
    // The bar is a child widget, deleted by the QWidget base after this class's members are gone,
    // so it must let go of the palette list here.
    m_colors->m_pList = nullptr;
}

void CTimelineWindow::LayoutForm(int cx, int cy)
{
    if (!m_colors)   // still being built
        return;
    const int b = m_nLineHeight;
    const int e = m_nFontSize;
    const int g = e / 2;
    const int S = m_stepper->m_nNeededWidth;
    m_pin->setGeometry(0, 0, b, b - 1);
    m_icon->setGeometry(b, 0, b, b - 1);
    m_stepper->setGeometry(cx - S, 0, S, b - 1);
    m_title->setGeometry(2 * b, 0, std::max(0, cx - 2 * b - S), b - 1);
    // Three and a half palette rows. With b 24, e 16, a row of 20 and a form of 900 by 700: g is
    // 8, f 70 and h 582. The planner then runs from 24 to 574, the boxes start at 586, the
    // description ends at 692 and the palette at 688.
    const int f = 3 * m_colors->m_nRowHeight + m_colors->m_nRowHeight / 2;
    const int h = cy - 3 * g - f - b;
    m_planner->setGeometry(0, b, cx, std::max(0, h - g - b));
    const int h2 = h + e / 4;
    // The caption takes a third of the width but at least 350. On a form 370 wide with g 8 the
    // description would get 370 - 24 - 350 = -4, hence its clamp to 0.
    const int w = std::max(cx / 3, 350);
    m_caption->setGeometry(g, h2, w, b);
    m_description->setGeometry(2 * g + w, h2, std::max(0, cx - 3 * g - w), std::max(0, cy - g - h2));
    // The palette is g wider than the caption, so its right edge meets the description's left edge
    // at 2 * g + w without covering it.
    m_colors->setGeometry(g, h2 + g + b, g + w, f);
}

void CTimelineWindow::UpdateItemFields(bool focusCaption)
{
    const CPlannerItem* item = m_planner->SelectedItem();
    // A counter, not a flag: if a call comes in from within this one, the text handlers stay shut
    // until the outer call has finished. Each way out has to lower it again, the early return for
    // no item included.
    ++m_bUpdating;
    m_colors->m_strNotice.clear();
    // Typing in a field shown anew is a step of its own.
    m_planner->Data().Undos().EndMerge();
    m_captionTyping.run.End();
    m_descriptionTyping.run.End();
    if (!item) {
        m_nShownId = 0;
        // Keys in a box that goes grey stay with the timeline.
        if (m_caption->hasFocus() || m_description->hasFocus())
            m_planner->setFocus(Qt::OtherFocusReason);
        m_caption->clear();
        m_caption->showCue();
        m_description->clear();
        m_caption->setEnabled(false);
        m_description->setEnabled(false);
        // The bar stays enabled with no item selected: OnPalette ignores a pick then, but still
        // saves the palette on its event code.
        m_colors->setEnabled(true);
        m_colors->update();
        m_captionTyping.shown.clear();
        m_descriptionTyping.shown.clear();
        --m_bUpdating;
        return;
    }
    // Setting a box's text moves its caret and drops its own undo history, and this method runs
    // after many planner events. The same item therefore has a box rewritten just where what it
    // shows differs from the item.
    const bool same = item->m_nId == m_nShownId;
    m_nShownId = item->m_nId;
    m_caption->setEnabled(true);
    m_description->setEnabled(true);
    m_colors->m_crLast = item->m_crColor;
    // Three cases: an empty caption shows the cue, the caption the program gives to this kind is
    // shown as given text, and another caption is set as ordinary text.
    if (item->m_strCaption.isEmpty()) {
        if (!same || !m_caption->cueShown()) {
            m_caption->clear();
            m_caption->showCue();
        }
    } else if (item->m_strCaption == CPlannerItem::GivenCaption(item->m_nKind)) {
        // The program's caption, however often the item is chosen again.
        if (!same || !m_caption->givenTextShown() || m_caption->text() != item->m_strCaption)
            m_caption->ShowGivenText(item->m_strCaption);
    } else if (!same || m_caption->cueShown() || m_caption->text() != item->m_strCaption) {
        m_caption->setCueShown(false);
        m_caption->setText(item->m_strCaption);
    }
    // A note shows its hint on the planner while its text is empty: the box
    // shows it greyed, never as text to delete.
    const bool note = item->m_nKind == CPlannerItem::Note;
    const QString hint = QString::fromLatin1(CPlannerItem::kNoteHint);
    m_description->setPlaceholderText(note ? hint : QStringLiteral("<Enter description here>"));
    // Only the box is emptied. The item keeps a stored hint until something is typed, because
    // m_bUpdating holds OnDescriptionChanged back here.
    const QString description = note && item->m_strDescription == hint ? QString() : item->m_strDescription;
    if (!same || m_description->toPlainText() != description)
        m_description->setPlainText(description);
    m_colors->setEnabled(true);
    // A linked item's caption can't be typed, so focusCaption has no effect on it, while its
    // description stays open. Its color is locked only when a color tag is set. The focus moves to
    // the planner before the box is disabled, as Qt would otherwise choose the next widget itself.
    if (item->m_nLinkId != 0) {
        if (m_caption->hasFocus())
            m_planner->setFocus(Qt::OtherFocusReason);
        m_caption->setEnabled(false);
        if (item->m_nColorTag != 0) {
            m_colors->setEnabled(false);
            m_colors->m_crNotice = item->m_crColor;
            m_colors->m_strNotice = QString::fromLatin1(kLinkedColorMessage);
        }
    } else if (focusCaption) {
        m_caption->setFocus(Qt::OtherFocusReason);
        m_caption->selectAll();
    }
    m_colors->update();
    // TypingKey compares the next text with these. They are read from the boxes, not from the
    // item, since a note's stored hint is shown as an empty box.
    m_captionTyping.shown = m_caption->GetTitleText();
    m_descriptionTyping.shown = m_description->toPlainText();
    --m_bUpdating;
}

// Hands both boxes the same pair of functions: run carries out an undo (true) or redo (false), and
// can tells whether there is one. Undo asked for in a box thus goes through the whole timeline's
// steps.
void CTimelineWindow::GiveUndoTo(std::function<void(bool undo)> run, std::function<bool(bool undo)> can)
{
    tw::GiveUndoToDocument(m_caption, run, can);
    tw::GiveUndoToDocument(m_description, run, can);
}

// Gives the undo key for one change of a box. While the typing run goes on the key stays, say 5;
// once UpdateItemFields has ended the run, the next change takes 6 and so starts a step of its
// own. Both boxes draw from one counter, so a caption run and a description run don't share a key.
int CTimelineWindow::TypingKey(BoxTyping& box, const QString& now)
{
    // A new run gets a key no step had before it.
    if (!box.run.Continues(box.shown, now) || box.key == 0) {
        // 0 in box.key means that the box has had no run yet, so a key handed out has to be
        // positive.
        if (++m_nLastRunKey <= 0)
            m_nLastRunKey = 1;
        box.key = m_nLastRunKey;
    }
    box.shown = now;
    return box.key;
}

void CTimelineWindow::OnCaptionChanged()
{
    if (m_bUpdating)
        return;
    CPlannerItem* item = m_planner->SelectedItem();
    if (!item)
        return;
    const QString text = m_caption->GetTitleText();
    // The step is opened before the item is written and closed after it, so that the change falls
    // inside. TypingKey also moves the box's shown text on, so it must be called once per change.
    CPlannerData::UndoStep step(m_planner->Data(), TypingKey(m_captionTyping, text));
    item->m_strCaption = text;
    step.Close();
    m_planner->update();
    emit itemChanged();
}

void CTimelineWindow::OnDescriptionChanged()
{
    if (m_bUpdating)
        return;
    CPlannerItem* item = m_planner->SelectedItem();
    if (!item)
        return;
    const QString text = m_description->toPlainText();
    CPlannerData::UndoStep step(m_planner->Data(), TypingKey(m_descriptionTyping, text));
    item->m_strDescription = text;
    step.Close();
    // A note's text stands on the planner itself, so typing there needs a repaint.
    if (item->m_nKind == CPlannerItem::Note)
        m_planner->update();
    emit itemChanged();
}

// The item code colors the selected item with swatch number id and does nothing without a
// selection. The event code stores the palette whether or not an item is selected.
void CTimelineWindow::OnPalette(int code, int id)
{
    if (code == tw::kNotifyItem) {
        if (m_planner->SelectedItem()) {
            m_planner->Canvas().SetSelectedColor(SheetPalette::SwatchColor(m_paletteList, id));
            emit itemChanged();
        }
    } else if (code == tw::kNotifyEvent) {
        SaveTimeColors(m_paletteList);
    }
}

// --- the view -------------------------------------------------------------------------------

CTimelineView::CTimelineView(QWidget* parent) : CSheetKindView(std::make_unique<CTimelineDoc>(), parent)
{
    auto* form = new CTimelineWindow(this);
    m_form = form;
    QMenu* document = AddMenu(QStringLiteral("&Document"));
    AddFrameCommands(document);
    // Makes a command and sends its trigger to RunCommand under the same id. A new id therefore
    // needs a case there too, or RunCommand returns false and nothing happens.
    auto add = [this](QMenu* menu, int id, const char* text, bool checkable = false) {
        QAction* a = AddCommand(menu, id, QString::fromLatin1(text));
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        return a;
    };
    // Undo, Redo, Copy and Paste show in the main window's Edit menu.
    add(nullptr, ID_UNDO, "&Undo\tCtrl+Z");
    add(nullptr, ID_REDO, "&Redo\tCtrl+Y");
    add(nullptr, ID_COPY, "&Copy\tCtrl+C");
    add(nullptr, ID_PASTE, "&Paste\tCtrl+V");
    QMenu* planner = AddMenu(QStringLiteral("Planner"));
    add(planner, ID_SETTINGS, "Planner Settings")->setStatusTip(QStringLiteral("Timeline settings"));
    planner->addSeparator();
    add(planner, ID_ZOOM_OUT, "Zoom Minus");
    add(planner, ID_ZOOM_IN, "Zoom Plus");
    planner->addSeparator();
    add(planner, ID_THUMBNAIL, "Insert Thumbnail");
    add(planner, ID_PIN, "Pin", true);
    add(planner, ID_LABEL, "Label", true);
    add(planner, ID_RANGE, "Event Range", true);
    add(planner, ID_START, "Start Event", true);
    add(planner, ID_DIVIDER, "Horizontal Divider", true);
    add(planner, ID_NOTE, "Note", true);
    add(planner, ID_CONNECTIONS, "Connections", true);
    planner->addSeparator();
    add(planner, ID_DELETE_ITEM, "Delete Item");
    add(planner, ID_SMART_LINK, "Smart Link", true)->setStatusTip(QStringLiteral("Link Item with Project Document"));

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("plannerToolBar"));
    // An id of 0 is a separator. The other ids must have been added as commands above, because the
    // loop uses the result of Command without a null test.
    const struct { int id; const char* caption; } buttons[] = {
        {ID_SETTINGS, "Set Range"}, {0, nullptr}, {ID_ZOOM_OUT, "Zoom -"}, {ID_ZOOM_IN, "Zoom +"}, {0, nullptr},
        {ID_THUMBNAIL, "Thumbnail"}, {ID_PIN, "Pin"}, {ID_LABEL, "Label"}, {ID_RANGE, "Range"}, {0, nullptr},
        {ID_START, "Start"}, {ID_DIVIDER, "Divider"}, {ID_NOTE, "Note"}, {ID_CONNECTIONS, "Connect"}, {0, nullptr},
        {ID_DELETE_ITEM, "Delete"}, {0, nullptr}, {ID_SMART_LINK, "Smart Link"},
    };
    for (const auto& b : buttons) {
        if (!b.id) {
            bar->addSeparator();
            continue;
        }
        QAction* command = Command(b.id);
        QAction* a = bar->addAction(QString::fromLatin1(b.caption));
        a->setToolTip(command->text());
        a->setData(b.id);
        a->setCheckable(command->isCheckable());
        connect(a, &QAction::triggered, this, [this, id = b.id] { RunCommand(id); });
        // State goes one way, from the command to its button, so UpdateCommandStates has just the
        // commands to set. In Qt setChecked doesn't emit triggered, so copying the tick doesn't
        // run the command again.
        connect(command, &QAction::changed, a, [a, command] {
            a->setEnabled(command->isEnabled());
            a->setChecked(command->isChecked());
        });
    }
    SetupFrame(form, bar, Qt::BottomEdge);
    connect(form->Planner(), &CCalendarPlaner::notify, this, &CTimelineView::OnPlannerNotify);
    connect(form->Planner(), &CCalendarPlaner::changed, this, &CTimelineView::UpdateCommandStates);
    // This refreshes the command states but not the boxes: itemChanged comes from typing in them,
    // and UpdateItemFields would end the typing run after each letter.
    connect(form, &CTimelineWindow::itemChanged, this, &CTimelineView::UpdateCommandStates);
    form->GiveUndoTo([this](bool undo) { RunEditCommand(undo ? EditCommand::Undo : EditCommand::Redo); },
                     [this](bool undo) { return CanRunEditCommand(undo ? EditCommand::Undo : EditCommand::Redo); });
    BindPlanner();
}

CTimelineView::~CTimelineView()
{
    // Called here and not left to a base destructor, where virtual calls would no longer reach
    // this class's overrides.
    CloseDown();
}

CTimelineView* CTimelineView::Open(const QString& path, QWidget* parent)
{
    return OpenNew<CTimelineView>(path, parent);
}

// A lane label still being typed is stored in the planner first, so that it isn't missing from
// what follows.
void CTimelineView::FinishPendingWork()
{
    if (CCalendarPlaner* planner = PlannerWnd())
        planner->EndLaneEdit();
}

std::function<void()> CTimelineView::PutOpenEditForCopy()
{
    CCalendarPlaner* planner = PlannerWnd();
    // Without a planner the result is an empty function, which throws if it is called untested.
    return planner ? planner->PutOpenEditForCopy() : std::function<void()>();
}

CCalendarPlaner* CTimelineView::PlannerWnd() const
{
    // Null while there is no form. RunCommand, UpdateCommandStates and the two methods for open
    // edits test for that; the other callers count on the form being there.
    return m_form ? TimelineForm()->Planner() : nullptr;
}

void CTimelineView::BindPlanner()
{
    // Binding comes first, since the two calls after it read the selection and the tool from the
    // planner window.
    PlannerWnd()->Bind(&Planner());
    TimelineForm()->UpdateItemFields(false);
    UpdateCommandStates();
}

void CTimelineView::DocumentOpened()
{
    BindPlanner();
}

void CTimelineView::TitleApplied(const QString& title)
{
    // The title is written before the planner is bound again, and the forced refresh then brings
    // the linked items up to date even if the list of links is empty.
    Planner().m_strTitle = title;
    BindPlanner();
    RefreshLinkedItems(true);
}

void CTimelineView::TitleEdited(const QString& text)
{
    Planner().m_strTitle = text;
    RenameViewDocument(text);
}

void CTimelineView::showEvent(QShowEvent* e)
{
    // Links may have changed while the view was hidden, so the items are refreshed before the base
    // class handles the showing.
    RefreshLinkedItems(false);
    CSheetKindView::showEvent(e);
}

// Brings the linked items into line with the project's documents. An unforced call hands over
// m_nLinkStamp and takes an empty list as nothing to do, leaving the items as they are; a forced
// call passes no stamp and goes on even with an empty list.
void CTimelineView::RefreshLinkedItems(bool force)
{
    TraitsItemList links;
    links.itemHeight = 25;
    projectHost()->BuildDocumentTagList(links, force, force ? nullptr : &m_nLinkStamp);
    if (links.GetSize() == 0 && !force)
        return;
    // The user's tags are added after the test for an empty list, so they don't count as links
    // there.
    if (ProjectModel* project = projectHost()->Project())
        links.AppendItems(project->m_UserTags);
    Planner().UpdateLinkedItems(links);
    PlannerWnd()->update();
    TimelineForm()->UpdateItemFields(false);
}

void CTimelineView::OnPlannerNotify(int code, int id)
{
    (void)id;
    CCalendarPlaner* planner = PlannerWnd();
    // Asked on each notification, whatever its code; a nonzero answer puts the keys into the
    // caption box.
    const bool added = planner->TakeFocusCaption() != 0;
    bool editCaption = added;
    if (code == PlannerCanvas::kNotifyDoubleClick) {
        // A link to a project document comes before a target file. An item with neither gets its
        // caption box opened for typing.
        if (const CPlannerItem* item = planner->SelectedItem()) {
            if (item->m_nLinkId != 0)
                projectHost()->OpenItemByLinkKey(item->m_nLinkId, CTimelineDoc::kProjectKind);
            else if (item->m_nTargetType == 2 || item->m_nTargetType == 3)
                OpenLinkFromFile(this, item->m_strTarget);
            else
                editCaption = true;   // an item of its own: its label is typed in the form
        }
    }
    TimelineForm()->UpdateItemFields(editCaption);
    UpdateCommandStates();
}

// True means that the id is one of this view's commands, not that something changed: a cancelled
// dialog also gives true. False is for an unknown id or a missing planner.
bool CTimelineView::RunCommand(int id)
{
    CCalendarPlaner* planner = PlannerWnd();
    if (!planner)
        return false;
    // The toolbar and the menus take no focus: a lane label still being typed
    // is stored before the command.
    planner->EndLaneEdit();
    const struct { int id; int tool; } tools[] = {
        {ID_CONNECTIONS, PlannerCanvas::Connect}, {ID_PIN, PlannerCanvas::PinTool},
        {ID_LABEL, PlannerCanvas::LabelTool}, {ID_RANGE, PlannerCanvas::RangeTool},
        {ID_START, PlannerCanvas::StartTool}, {ID_DIVIDER, PlannerCanvas::DividerTool},
        {ID_NOTE, PlannerCanvas::NoteTool},
    };
    for (const auto& t : tools)
        if (t.id == id) {
            planner->SetTool(t.tool);
            // Qt has already flipped the clicked action's own tick, so the ticks are set again
            // from the tool the planner really has.
            UpdateCommandStates();
            return true;
        }
    switch (id) {
    case ID_SETTINGS: OnSettings(); break;
    case ID_ZOOM_OUT: planner->Zoom(false); break;
    case ID_ZOOM_IN: planner->Zoom(true); break;
    case ID_DELETE_ITEM: planner->DeleteSelected(); break;
    case ID_THUMBNAIL: OnInsertThumbnail(); break;
    case ID_SMART_LINK: OnSmartLink(); break;
    case ID_COPY: planner->CopySelected(); break;
    case ID_PASTE: planner->PasteItem(); break;
    case ID_UNDO:
    case ID_REDO:
        id == ID_UNDO ? planner->Undo() : planner->Redo();
        // The item's boxes show what the step brought back now, wherever the keys were.
        TimelineForm()->UpdateItemFields(false);
        break;
    default: return false;
    }
    UpdateCommandStates();
    return true;
}

int CTimelineView::EditCommandId(EditCommand command) const
{
    // Delete in the Edit menu stands for deleting the selected item; the other commands keep the
    // base class's ids.
    return command == EditCommand::Delete ? int(ID_DELETE_ITEM) : CSheetKindView::EditCommandId(command);
}

// Redo is listed twice because it has two keys. The form also gives this list to the color bar, so
// a key added here works from there as well.
QList<ViewKey> CTimelineView::Keys()
{
    return {{QStringLiteral("Delete Item"), QKeySequence(QStringLiteral("Del"))},
            {QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C"))},
            {QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V"))},
            {QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z"))},
            {QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Y"))},
            {QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}};
}

// Reads the states afresh from the planner and its data, so it has to run after a change of
// selection, tool, clipboard or undo steps. Connections stays ticked in both the Connect and the
// Connecting state, and Smart Link is ticked while the last item hit has a link.
void CTimelineView::UpdateCommandStates()
{
    CCalendarPlaner* planner = PlannerWnd();
    if (!planner)
        return;
    const bool selected = planner->SelectedItem() != nullptr;
    const int tool = planner->Tool();
    auto set = [this](int id, bool enabled, bool checked = false) {
        if (QAction* a = Command(id)) {
            a->setEnabled(enabled);
            if (a->isCheckable())
                a->setChecked(checked);
        }
    };
    set(ID_DELETE_ITEM, selected);
    set(ID_COPY, selected);
    set(ID_PASTE, plannerClipboard().filled);
    set(ID_UNDO, Planner().CanUndo());
    set(ID_REDO, Planner().CanRedo());
    set(ID_SMART_LINK, selected, planner->Canvas().m_nLastHitLink != 0);
    set(ID_CONNECTIONS, true, tool == PlannerCanvas::Connect || tool == PlannerCanvas::Connecting);
    set(ID_PIN, true, tool == PlannerCanvas::PinTool);
    set(ID_LABEL, true, tool == PlannerCanvas::LabelTool);
    set(ID_RANGE, true, tool == PlannerCanvas::RangeTool);
    set(ID_START, true, tool == PlannerCanvas::StartTool);
    set(ID_DIVIDER, true, tool == PlannerCanvas::DividerTool);
    set(ID_NOTE, true, tool == PlannerCanvas::NoteTool);
}

void CTimelineView::OnSettings()
{
    CTimelineSetupDlg dlg(PlannerRange::From(Planner()), this);
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    // The dialog works on a PlannerRange taken from the planner, so the step can wait until OK.
    // OnSmartLink has to open its step before the dialog, which writes to the item itself.
    CPlannerData::UndoStep step(Planner());   // OK with nothing changed marks nothing
    dlg.Range().ApplyTo(Planner());
    step.Close();
    PlannerWnd()->update();
}

void CTimelineView::OnSmartLink()
{
    CPlannerItem* item = PlannerWnd()->SelectedItem();
    if (!item)
        return;
    // The dialog writes its fields back on OK: one undo step when they changed
    // the item, none (and nothing marked) when they did not.
    CPlannerData::UndoStep step(Planner());
    CTimelineLinkDlg dlg(this);
    // The dialog edits this very item, so the pointer must be set before DoModal.
    dlg.m_pItem = item;
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    step.Close();
    PlannerWnd()->update();
    TimelineForm()->UpdateItemFields(false);
}

void CTimelineView::OnInsertThumbnail()
{
    const QString folder = tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("PathImg"));
    const QString path = tw::ui::getOpenFileName(
        this, QStringLiteral("Load image file"), folder,
        tw::imaging::PictureOpenFilter(),
        tw::ui::StartIn::Pictures);
    if (path.isEmpty())
        return;
    PlannerWnd()->InsertPicture(path, true);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Keeps the folder for the next time: "/pics/a/cat.png" has its last slash at 7 and stores
    // "/pics/a". With no slash (-1) or just a leading one (0) there is no folder name to keep, and
    // the old setting stays.
    if (slash > 0)
        tw::Settings::setString(QStringLiteral("Document"), QStringLiteral("PathImg"), path.left(slash));
    UpdateCommandStates();
}
