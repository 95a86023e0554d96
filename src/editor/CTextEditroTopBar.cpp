/*
 * Creates the title box, icon, pin, two steppers and tag row as child widgets and turns their
 * signals into calls on m_Owner or the project host. Nothing exists until OnInitDialog runs; the
 * setters call it first, so the owner, sizes and m_ShowPin must be set before any of them.
 * Relayout places the controls after the build and on every resize. Values flow in through the
 * setters, which do not report back, and out through the On... handlers, which do nothing for an
 * OtherOwner, except that OnTagRow serves any owner. After a smart tag's command, and on ordinary
 * key presses in the tag row, the focus moves to the owner's typing place.
 */
#include "editor/CTextEditroTopBar.h"

#include <algorithm>
#include <cstdlib>

#include <QCoreApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPalette>

#include "controls/DrawHelpers.h"
#include "controls/GaugeCounter.h"
#include "controls/PNGImageWnd.h"
#include "controls/TitleControls.h"
#include "editor/SmartTagAction.h"
#include "editor/TopBarLayout.h"
#include "items/TraitsItemList.h"
#include "itemviews/ItemViewHooks.h"
#include "itemviews/TraitsCloud.h"
#include "itemviews/TraitsRLWnd.h"
#include "navigation/DocumentTitle.h"
#include "navigation/KeywordsDlg.h"
#include "navigation/LinkTarget.h"
#include "navigation/ProjectHost.h"
#include "navigation/TagPalette.h"
#include "platform/UiHooks.h"

namespace {

int menuFontHeight()
{
    return std::abs(QFontInfo(tw::menuFont()).pixelSize());
}

} // namespace

CTextEditroTopBar::CTextEditroTopBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TopBar"));
    // The images are loaded against this colour and the row colours derive from it, so a different
    // background has to be set before OnInitDialog.
    m_crBackground = tw::fromQColor(palette().color(QPalette::Active, QPalette::Button));
}

CTextEditroTopBar::~CTextEditroTopBar() = default;

void CTextEditroTopBar::OnInitDialog()
{
    // The title box doubles as the "already built" mark: later calls return here, which lets every
    // setter call this method freely.
    if (m_TitleEdit)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, tw::toQColor(m_crBackground));
    setPalette(pal);
    setAutoFillBackground(true);

    const int d = m_nTitleRowHeight;
    m_TitleEdit = new tw::CTitleEdit(this);
    m_TitleEdit->setObjectName(QStringLiteral("TopBarTitle"));
    m_TitleEdit->SetFontHeight(m_nTitleFontHeight);
    connect(m_TitleEdit, &QLineEdit::textChanged, this, &CTextEditroTopBar::OnTitleChanged);

    m_PinImage = new CPNGImageWnd(this);
    m_PinImage->setObjectName(QStringLiteral("TopBarPin"));
    m_PinImage->LoadImage(QStringLiteral("pinoff.png"), m_crBackground, d - 1);
    m_PinImage->LoadAltImage(QStringLiteral("pinon.png"), m_crBackground, d - 1);
    m_PinImage->setVisible(m_ShowPin);
    connect(m_PinImage, &CPNGImageWnd::notify, this, [this](int, int) { OnPin(); });

    m_DocIcon = new CPNGImageWnd(this);
    m_DocIcon->setObjectName(QStringLiteral("TopBarIcon"));
    m_DocIcon->LoadImage(m_strDocIcon, m_crBackground, d - 1);
    m_DocIcon->LoadAltImage(QStringLiteral("archdoc.png"), m_crBackground, d - 1);
    m_NotesIcon = false;

    // Both steppers are sized by their own title; the value box is d wide.
    m_RevisionCounter = new tw::CRevCounterWnd();
    m_RevisionCounter->setObjectName(QStringLiteral("TopBarRevision"));
    m_RevisionCounter->m_strTitle = QStringLiteral("Revision Marker");
    m_RevisionCounter->Create(QRect(0, 0, 100, d), this, m_nTitleFontHeight, d);
    connect(m_RevisionCounter, &tw::CRevCounterWnd::notify, this, [this](int, int) { OnStepper(); });

    m_ColorTagCounter = new tw::CRevCounterWnd();
    m_ColorTagCounter->setObjectName(QStringLiteral("TopBarColorTag"));
    // Seven values, 0 to 6; SetColorTag takes 0 as no colour.
    m_ColorTagCounter->m_nCount = 7;
    m_ColorTagCounter->m_bShowNumber = false;
    m_ColorTagCounter->m_strTitle = QStringLiteral("Color Tag");
    m_ColorTagCounter->Create(QRect(0, 0, 100, d), this, m_nTitleFontHeight, d);
    connect(m_ColorTagCounter, &tw::CRevCounterWnd::notify, this, [this](int, int) { OnStepper(); });

    m_TagRow = new tw::CTraitsRLWnd(this);
    m_TagRow->setObjectName(QStringLiteral("TopBarTags"));
    m_TagRow->setControlId(tw::kPlaceholderControlId);
    m_TagRow->m_strLabel = QStringLiteral("Smart Tags");
    m_TagRow->m_crAccent = 0xF2D4C5;
    m_TagRow->m_bBottomLine = 1;
    m_TagRow->m_crBack = TopBarInitialRowColor(m_crBackground);
    const int h = menuFontHeight();
    const double s = 1.0;
    // Both sizes scale with the menu font and have a floor. A font 12 pixels high gives 12 * 100 /
    // 96 = 12 for the text and 12 * 185 / 96 = 23 for the row; one of 9 gives 9 and 17, raised to
    // 10 and 18.
    m_TagRow->m_nFontHeight = int(std::max(h * 100 / 96, 10) * s);
    m_TagRow->m_nRowHeight = int(std::max(h * 185 / 96, 18) * s);
    connect(m_TagRow, &tw::CTraitsRLWnd::notify, this, &CTextEditroTopBar::OnTagRow);
    // The filter sees the row's key presses before the row does; eventFilter decides which ones it
    // keeps.
    m_TagRow->installEventFilter(this);

    // Resizes that came before the build were ignored by Relayout, so the new controls get their
    // first positions here.
    Relayout();
}

void CTextEditroTopBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void CTextEditroTopBar::Relayout()
{
    // A resize can arrive before OnInitDialog, when all the control pointers are still null.
    if (!m_TitleEdit)
        return;
    TopBarSizes sizes;
    sizes.titleRowHeight = m_nTitleRowHeight;
    sizes.showPin = m_ShowPin;
    sizes.revisionWidth = m_RevisionCounter->m_nNeededWidth;
    sizes.colorTagWidth = m_ColorTagCounter->m_nNeededWidth;
    sizes.tagRowHeight = m_TagRow->m_nRowHeight;
    const TopBarGeometry g = LayoutTopBar(width(), sizes);
    if (m_ShowPin)
        m_PinImage->setGeometry(g.pin);
    m_DocIcon->setGeometry(g.icon);
    m_RevisionCounter->setGeometry(g.revision);
    // An empty rectangle from the layout means the stepper is not shown; it comes back as soon as
    // a later layout gives it a real one.
    m_RevisionCounter->setVisible(!g.revision.isEmpty());
    m_ColorTagCounter->setGeometry(g.colorTag);
    m_ColorTagCounter->setVisible(!g.colorTag.isEmpty());
    m_TitleEdit->setGeometry(g.title);
    m_TagRow->setGeometry(g.tagRow);
}

void CTextEditroTopBar::SetDocumentTitle(const QString& title, bool archived, const QString& folderName)
{
    OnInitDialog();
    // Showing the title changes the box's text and so fires OnTitleChanged. The flag mutes that
    // handler; without it, opening a document would be passed to the owner as a rename.
    m_SettingTitle = true;
    ShowDocumentTitle(*m_TitleEdit, title);
    m_SettingTitle = false;
    m_DocIcon->m_nState = archived ? 1 : 0;
    // m_NotesIcon keeps the notes image from being loaded again on each later title.
    if (folderName == QLatin1String("notes") && !m_NotesIcon) {
        m_strDocIcon = QStringLiteral("notedoc.png");
        m_DocIcon->LoadImage(m_strDocIcon, m_crBackground, m_nTitleRowHeight - 1);
        m_NotesIcon = true;
    }
    m_DocIcon->update();
}

void CTextEditroTopBar::SetCounters(int revision, int colorTag)
{
    OnInitDialog();
    // Out-of-range values go to the nearest end: with seven colour tags, 9 becomes 6 and -1
    // becomes 0. Only the numbers change here; the swatch and row colours follow from SetColorTag,
    // which in turn leaves the stepper's value alone.
    m_RevisionCounter->m_nValue = std::clamp(revision, 0, m_RevisionCounter->m_nCount - 1);
    m_ColorTagCounter->m_nValue = std::clamp(colorTag, 0, m_ColorTagCounter->m_nCount - 1);
    m_RevisionCounter->update();
    m_ColorTagCounter->update();
}

void CTextEditroTopBar::SetColorTag(int index)
{
    OnInitDialog();
    // The palette is asked only for a positive index; for none the colour is 0 and the index
    // itself tells the two colour functions so.
    const uint32_t tagColor = index > 0 ? TagPaletteColor(index) : 0;
    m_ColorTagCounter->m_crHighlight = TopBarSwatchColor(index, tagColor);
    m_TagRow->m_crBack = TopBarRowColor(m_crBackground, index, tagColor);
    m_ColorTagCounter->update();
    m_TagRow->update();
}

void CTextEditroTopBar::SetTagList(TraitsItemList* tags)
{
    OnInitDialog();
    m_TagRow->m_pList = tags;
    // The selected index belonged to the previous list and could point at a wrong tag or past the
    // end of the new one. The row keeps the pointer itself, so the list must live for as long as
    // it is set here.
    m_TagRow->m_nSelected = -1;
    m_TagRow->update();
}

TraitsItemList* CTextEditroTopBar::TagList() const
{
    return m_TagRow ? m_TagRow->m_pList : nullptr;
}

void CTextEditroTopBar::OnTitleChanged()
{
    if (m_SettingTitle || !m_Owner)
        return;
    if (m_Owner->TopBarOwnerKind() != TopBarOwner::OtherOwner)
        m_Owner->TopBarRename(m_TitleEdit->GetTitleText());
}

void CTextEditroTopBar::OnPin()
{
    if (!m_ShowPin)
        return;
    if (m_Owner && m_Owner->TopBarOwnerKind() != TopBarOwner::OtherOwner) {
        // This is a reference to the owner's own flag, so the toggle is stored there at once. Any
        // non-zero value counts as pinned and becomes 0; 0 becomes 1.
        int& pinned = m_Owner->TopBarPinned();
        pinned = pinned ? 0 : 1;
        m_PinImage->m_nState = pinned ? 1 : 0;
    }
    m_PinImage->update();
}

// Both steppers end up here. Whichever was clicked, the two current values are stored in one call,
// and then the swatch and the row are recoloured to match the colour tag.
void CTextEditroTopBar::OnStepper()
{
    if (!m_Owner || m_Owner->TopBarOwnerKind() == TopBarOwner::OtherOwner)
        return;
    const int colorTag = m_ColorTagCounter->m_nValue;
    projectHost()->SetItemColorTag(m_Owner->TopBarDocumentPath(), m_RevisionCounter->m_nValue, colorTag);
    SetColorTag(colorTag);
}

// The meaning of id depends on code: for an event it is the kind of event, for an item it is the
// tag's index. That is why a double click takes its tag from m_nSelected, while a single click
// uses id. Clicks return the keys only when a tag's action ran; adding returns them even if the
// dialog was cancelled.
void CTextEditroTopBar::OnTagRow(int code, int id)
{
    if (code == tw::kNotifyEvent && id == tw::kEventAdd) {
        EditSmartTags();
        ReturnKeys();
    } else if (code == tw::kNotifyEvent && id == tw::kEventDoubleClick) {
        if (m_TagRow->m_nSelected >= 0 && ActivateSmartTag(m_TagRow->m_nSelected, 1))
            ReturnKeys();
    } else if (code == tw::kNotifyItem) {
        if (id >= 0 && ActivateSmartTag(id, 0))
            ReturnKeys();
    }
}

void CTextEditroTopBar::ReturnKeys()
{
    QWidget* typing = m_Owner ? m_Owner->TopBarTypingPlace() : nullptr;
    // A hidden typing place, or an owner without one, leaves the focus where it is.
    if (!typing || !typing->isVisible())
        return;
    // A command that opened another document or window keeps the keys there.
    const QWidget* focus = window()->focusWidget();
    if (focus && focus != m_TagRow)
        return;
    typing->setFocus(Qt::OtherFocusReason);
}

bool CTextEditroTopBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_TagRow && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        // Delete and the Tab keys stay with the row. Modifiers pressed alone stay too, so holding
        // Shift does not move the focus; the key that follows carries its modifiers along.
        const bool rowKey = k == Qt::Key_Delete || k == Qt::Key_Tab || k == Qt::Key_Backtab ||
                            k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta ||
                            k == Qt::Key_AltGr;
        QWidget* typing = m_Owner ? m_Owner->TopBarTypingPlace() : nullptr;
        if (!rowKey && typing && typing->isVisible()) {
            typing->setFocus(Qt::OtherFocusReason);
            // The focus moves first, then a copy of the key press is sent, so the character that
            // caused the move is typed as well. Returning true keeps the row from handling the
            // same key.
            QKeyEvent again(key->type(), k, key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                            key->nativeModifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
            QCoreApplication::sendEvent(typing, &again);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CTextEditroTopBar::EditSmartTags()
{
    OnInitDialog();
    // The leading :: picks the free function; the plain name would find this method, which takes
    // no arguments.
    if (::EditSmartTags(this, m_TagRow) == tw::ui::IDOK && m_Owner)
        m_Owner->TopBarTagsEdited();
    m_TagRow->update();
}

// Copies the tag out of the list, lets PlanSmartTag choose the step for this trigger, and carries
// that step out. The selection is read only for a manuscript; for other owners it is empty. A
// missing list or a bad index gives false.
bool CTextEditroTopBar::ActivateSmartTag(int index, int trigger)
{
    TraitsItemList* list = TagList();
    TraitsItem tag;
    if (!list || !list->GetItem(index, &tag))
        return false;
    const bool manuscript = m_Owner && m_Owner->TopBarOwnerKind() == TopBarOwner::ManuscriptOwner;
    const QString selection = manuscript ? m_Owner->TopBarSelectedText() : QString();
    const SmartTagStep step = PlanSmartTag(tag, trigger, selection, manuscript);
    switch (step.what) {
    case SmartTagStep::Nothing:
        return false;
    case SmartTagStep::OpenLinkedItem:
        projectHost()->OpenItemByLinkKey(step.linkId, 2);
        break;
    case SmartTagStep::EnterText:
        m_Owner->TopBarInsertText(step.text);
        break;
    case SmartTagStep::OpenLink:
        // Judged like every link read from a file: programs and launchers are
        // refused by name, nothing is ever run.
        OpenLinkFromFile(this, step.text);
        break;
    case SmartTagStep::OpenDictionary: {
        tw::itemviews::UserDictionaryRequest request;
        request.fileName = step.text;
        request.selectedWord = selection;
        const tw::itemviews::UserDictionaryResult result = tw::itemviews::runUserDictionary(this, request);
        // The dictionary's word goes into the text only if the dictionary opened, the writer
        // accepted it and the owner is a manuscript.
        if (result.opened && result.accepted && manuscript)
            m_Owner->TopBarInsertText(result.result);
        break;
    }
    case SmartTagStep::RefuseDictionary:
        tw::ui::messageBox(this, QStringLiteral("Error opening dictionary"), QString(), tw::ui::MB_OK);
        break;
    }
    // True means a step was taken, not that it succeeded: a cancelled dictionary or the error
    // message counts too, and OnTagRow then returns the keys.
    return true;
}
