/*
 * Edits one card's tag list in place through three clouds and a name edit. All of them work on
 * m_Current, a copy of the item at m_CurrentIndex in m_LinkList: a handler changes the copy,
 * stores it in the list, and in most cases calls RefreshCurrent() to bring the controls in line
 * with it. The caller sets m_LinkList before DoModal(), which runs OnInitDialog() before the
 * dialog is shown. Handlers that touch the list check it for null first, since the signals are
 * connected in the constructor, before a list is there.
 */
#include "navigation/SmartLink2Dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/TitleControls.h"
#include "itemviews/TraitsMultiWnd.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/DialogUnits.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "platform/UiHooks.h"

namespace {

// One hook for the whole program: while it is set, DoModal calls it in place of exec.
std::function<int(CSmartLink2Dlg&)> s_hook;

} // namespace

CSmartLink2Dlg::CSmartLink2Dlg(QWidget* parent)
    : QDialog(parent), m_DocumentsCloud(new tw::CTraitsMultiWnd(this)), m_NameEdit(new tw::CTitleEdit(this)),
      m_ColorCloud(new tw::CTraitsWnd(this)), m_LinksCloud(new tw::CTraitsWnd(this)),
      m_RemoveAll(new QPushButton(QStringLiteral("Remove all Links and tags"), this)),
      m_Close(new QPushButton(QStringLiteral("Close"), this))
{
    setWindowTitle(QStringLiteral("Smart Link"));
    m_DocumentsCloud->setObjectName(QStringLiteral("Documents"));
    m_NameEdit->setObjectName(QStringLiteral("LinkName"));
    m_NameEdit->setBackgroundColor(tw::fromQColor(m_NameEdit->palette().color(QPalette::Base)));
    m_ColorCloud->setObjectName(QStringLiteral("LinkColor"));
    m_LinksCloud->setObjectName(QStringLiteral("CurrentTags"));

    const tw::COLORREF face = tw::fromQColor(palette().color(QPalette::Button));
    // The cloud shows the dialog's own palette, which OnInitDialog fills later. The id in its item
    // notices is used as an index into this list.
    m_ColorCloud->m_pList = &m_Colors;
    m_ColorCloud->m_crBack = face;
    m_ColorCloud->m_bPaletteMode = 1;
    m_ColorCloud->m_strCaption = QStringLiteral("Color");
    m_ColorCloud->SetTextSize(100);
    m_ColorCloud->m_bShowAddBox = 1;

    m_DocumentsCloud->m_dTabScale = 1.0;
    for (const DocumentTab& t : kLinkTabs)
        m_DocumentsCloud->AddTab(QString::fromLatin1(t.caption), t.color, t.key);
    m_DocumentsCloud->m_bWrap = 1;
    m_DocumentsCloud->m_crBack = face;
    m_DocumentsCloud->UpdateTextSize();
    m_DocumentsCloud->SelectTab(2);

    m_LinksCloud->m_crBack = 0xE1E1E1;
    m_LinksCloud->m_bShowAddBox = 1;
    m_LinksCloud->SetTextSize(100);
    m_LinksCloud->m_strCaption = QStringLiteral("Current Tags");
    m_LinksCloud->m_bUnderlineSelection = 1;
    // Goes with the kEventEmptyClick case in OnLinksNotify.
    m_LinksCloud->m_bPostEmptyClicks = 1;

    // Minimum sizes are counted in text heights so they grow with the font: at 16 pixels the
    // colour cloud needs at least 480 x 64.
    const int unit = fontMetrics().height();
    m_DocumentsCloud->setMinimumSize(tabStripWidth(*m_DocumentsCloud), 8 * unit);
    m_ColorCloud->setMinimumSize(30 * unit, 4 * unit);
    m_LinksCloud->setMinimumHeight(5 * unit);
    // Without a default of its own, a QDialog picks the first auto-default button in the focus
    // order, and that would be Remove all.
    m_Close->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_DocumentsCloud, 0, 0, 1, 2);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->addSpacing(unit / 2);
    nameColumn->addWidget(m_NameEdit);
    nameColumn->addStretch(1);
    grid->addLayout(nameColumn, 1, 0);
    grid->addWidget(m_ColorCloud, 1, 1);
    grid->addWidget(m_LinksCloud, 2, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_RemoveAll);
    bottom->addStretch(1);
    bottom->addWidget(m_Close);
    grid->addLayout(bottom, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 3);
    grid->setRowStretch(0, 2);
    grid->setRowStretch(2, 1);
    // Takes the larger value on each axis, so the dialog never opens smaller than its layout
    // needs.
    resize(dialogUnitsToPixels(this, 525, 257).expandedTo(minimumSizeHint()));

    connect(m_NameEdit, &QLineEdit::textChanged, this, &CSmartLink2Dlg::OnNameChanged);
    connect(m_RemoveAll, &QPushButton::clicked, this, &CSmartLink2Dlg::OnRemoveAll);
    connect(m_Close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_LinksCloud, &tw::CTraitsWnd::notify, this, &CSmartLink2Dlg::OnLinksNotify);
    connect(m_DocumentsCloud, &tw::CTraitsMultiWnd::notify, this, &CSmartLink2Dlg::OnDocumentsNotify);
    connect(m_ColorCloud, &tw::CTraitsWnd::notify, this, &CSmartLink2Dlg::OnColorNotify);
}

CSmartLink2Dlg::~CSmartLink2Dlg()
{
    // The list belongs to the caller, while the cloud lives on until the QWidget base deletes its
    // children after this body. The cloud must not hold the list during that time.
    m_LinksCloud->m_pList = nullptr;
}

// Needs m_LinkList and m_CurrentIndex already set, and a project host that is not null, as it is
// dereferenced here.
void CSmartLink2Dlg::OnInitDialog()
{
    LoadTimeColors(m_Colors, kPaletteColors5, 5);
    m_LinksCloud->m_pList = m_LinkList;
    m_LinksCloud->m_nSelected = m_CurrentIndex;
    BuildProjectTags(*projectHost(), *m_DocumentsCloud->List());
    // Added after BuildProjectTags, whose CopyFrom fills the same list and would otherwise come on
    // top of this item.
    m_DocumentsCloud->AddGeneralItem(QStringLiteral("Non Linked Item"));
    m_DocumentsCloud->update();
    m_LinksCloud->update();
}

int CSmartLink2Dlg::DoModal()
{
    // Runs for the hook as well, so a hook finds the palette and the clouds filled.
    OnInitDialog();
    if (s_hook)
        return s_hook(*this);
    return exec() == QDialog::Accepted ? tw::ui::IDOK : tw::ui::IDCANCEL;
}

void CSmartLink2Dlg::SetRunHook(std::function<int(CSmartLink2Dlg&)> hook)
{
    s_hook = std::move(hook);
}

TraitsItem CSmartLink2Dlg::NewPlainTag(const QString& text) const
{
    TraitsItem tag;
    tag.text = text;
    tag.color = kPlainTagColor;
    return tag;
}

QLineEdit* CSmartLink2Dlg::NameEdit() const
{
    return m_NameEdit;
}

// Keeps the dialog's index and the cloud's selection equal. It neither loads m_Current nor
// repaints; the callers do that themselves.
void CSmartLink2Dlg::SetCurrentIndex(int index)
{
    m_CurrentIndex = index;
    m_LinksCloud->m_nSelected = index;
}

void CSmartLink2Dlg::RefreshCurrent()
{
    // Writing the edit emits textChanged, which leads straight into OnNameChanged. The raised
    // count makes that return at once; otherwise clearing the edit with no item selected (index
    // -1) would append a new tag to the card.
    ++m_Updating;
    if (IsGivenTagName(m_Current))
        m_NameEdit->ShowGivenText(m_Current.text);
    else
        m_NameEdit->SetWindowText(m_Current.text);
    --m_Updating;
    m_ColorCloud->m_strNotice.clear();
    // Both controls are enabled first, because the item shown before may have left them disabled.
    // The tests below then lock what a link does not allow.
    m_NameEdit->setEnabled(true);
    m_ColorCloud->setEnabled(true);
    m_ColorCloud->update();
    if (m_Current.linkId == 0)
        return;   // a plain tag, or nothing: name and colour are editable
    // A document with a colour tag decides the link's colour, so the swatches give way to a notice
    // in that colour.
    if (m_Current.colorTag != 0) {
        m_ColorCloud->setEnabled(false);
        m_ColorCloud->m_crNotice = m_Current.color;
        m_ColorCloud->m_strNotice = QString::fromLatin1(kLinkedColorNotice);
        m_ColorCloud->update();
    }
    m_NameEdit->setEnabled(false);
}

void CSmartLink2Dlg::OnLinksNotify(int code, int id)
{
    if (!m_LinkList)
        return;
    if (code == tw::kNotifyItem) {
        m_CurrentIndex = id;
        m_LinkList->GetItem(id, &m_Current);
        RefreshCurrent();
    } else if (code == tw::kNotifyEvent) {
        switch (id) {
        case tw::kEventDelete:
            // The old index no longer names the deleted item, and writing through it could change
            // a neighbour.
            m_CurrentIndex = -1;
            RefreshCurrent();
            break;
        case tw::kEventAdd:
            m_Current = NewPlainTag(QString::fromLatin1(kNewTagName));
            SetCurrentIndex(m_LinkList->AppendItem(&m_Current));
            m_LinksCloud->update();
            RefreshCurrent();
            // The keys go to the new tag's name, which gives way to them.
            m_NameEdit->setFocus(Qt::OtherFocusReason);
            break;
        case tw::kEventEmptyClick:
            // A click on empty ground does not deselect: the cloud gets the dialog's index back.
            m_LinksCloud->m_nSelected = m_CurrentIndex;
            break;
        case tw::kEventReorder:
            // After a reorder the cloud knows the new position, so here the index goes from the
            // cloud to the dialog, and the copy is read again from there.
            m_CurrentIndex = m_LinksCloud->m_nSelected;
            m_LinkList->GetItem(m_CurrentIndex, &m_Current);
            RefreshCurrent();
            break;
        default:
            break;
        }
    }
    m_LinksCloud->update();
}

void CSmartLink2Dlg::OnDocumentsNotify(int code, int id)
{
    (void)id;
    if (code != tw::kNotifyItem || !m_LinkList)
        return;
    const int s = m_DocumentsCloud->m_nSelected;
    if (s < 0)
        return;
    const TraitsItemList* documents = m_DocumentsCloud->List();
    // The selection may lie past the end of the list; a blank item then stands in, and only the
    // note comes from the cloud.
    const bool inList = s < documents->GetSize();
    const TraitsItem shown = inList ? documents->items[size_t(s)] : TraitsItem();
    TraitsItem current;
    current.text = inList ? shown.text : QString();
    current.color = inList ? shown.color : 0;
    current.note = m_DocumentsCloud->GetItemNote(s);
    current.extra1 = inList ? shown.extra1 : 0;
    // The link fields are copied for real links only, so a user tag arrives on the card as a plain
    // tag.
    if (inList && shown.linkId != 0) {
        current.linkId = shown.linkId;
        current.kind = shown.kind;
        current.colorTag = shown.colorTag;
    }
    current.extra2 = 1;
    m_Current = current;
    SetCurrentIndex(m_LinkList->SetOrAddItem(&m_Current));
    m_LinksCloud->update();
    RefreshCurrent();
}

void CSmartLink2Dlg::OnColorNotify(int code, int id)
{
    if (code == tw::kNotifyItem) {
        // An id outside the palette gives colour 0. With no valid item selected the colour stays
        // in m_Current and the list is untouched.
        m_Current.color = id >= 0 && id < m_Colors.GetSize() ? m_Colors.items[size_t(id)].color : 0;
        if (m_LinkList && m_CurrentIndex >= 0 && m_CurrentIndex < m_LinkList->GetSize()) {
            m_LinkList->SetItem(m_CurrentIndex, &m_Current);
            m_LinksCloud->update();
        }
        RefreshCurrent();
    } else if (code == tw::kNotifyEvent) {
        SaveTimeColors(m_Colors);
    }
}

void CSmartLink2Dlg::OnNameChanged(const QString& text)
{
    if (m_Updating || !m_LinkList)
        return;
    m_Current.text = text;
    // Typing with nothing selected starts a new plain tag. For "ab" the "a" appends it and sets
    // the index, and the "b" then goes through SetItem to the same item. The fresh copy carries
    // over no link data from the item shown before.
    if (m_CurrentIndex == -1) {
        m_Current = NewPlainTag(text);
        SetCurrentIndex(m_LinkList->AppendItem(&m_Current));
    } else {
        m_LinkList->SetItem(m_CurrentIndex, &m_Current);
    }
    m_LinksCloud->update();
}

void CSmartLink2Dlg::OnRemoveAll()
{
    // Nothing here is undone: asked first, and the default keeps them.
    if (!m_LinkList || m_LinkList->GetSize() == 0 ||
        tw::ui::messageBox(this, QStringLiteral("Remove all links and tags from this card?"), QString(),
                           tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
        return;
    m_LinkList->RemoveAll();
    // The old index names no item any more: start again with nothing selected.
    SetCurrentIndex(-1);
    // Emptied before RefreshCurrent, which would otherwise show the removed item's name again.
    m_Current = TraitsItem();
    RefreshCurrent();
    m_LinksCloud->update();
}

// The result of DoModal is not needed, as the changes are already in the list. The list must
// outlive the call.
void EditCardLinks(QWidget* parent, TraitsItemList* cardLinks)
{
    CSmartLink2Dlg dlg(parent);
    dlg.m_LinkList = cardLinks;
    dlg.m_CurrentIndex = -1;
    dlg.DoModal();
}
