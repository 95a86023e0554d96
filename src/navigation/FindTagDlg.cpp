/*
 * Runs a tag search over the open project from a window that stays up beside its owner. Clicks in
 * the upper cloud reach OnSearchCloudNotify, which keeps m_Selection in step with the cloud or
 * lets PickTag append to the shared tag list. OnSearch reads the options, writes them back through
 * the caller's pointers and fills the result cloud's own list; OnResultNotify turns a click there
 * into an opened document. CreateFindTagWindow has to set the stored options before OnInitDialog,
 * which pushes them into the controls.
 */
#include "navigation/FindTagDlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "itemviews/TraitsWnd.h"
#include "navigation/DialogUnits.h"
#include "navigation/FindTagSelectDlg.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

CFindTagDlg::CFindTagDlg(TraitsItemList* searchTags, int* frameMatchWhole, int* frameMode, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_SearchTags(searchTags), m_FrameMatchWhole(frameMatchWhole), m_FrameMode(frameMode),
      m_SearchCloud(new tw::CTraitsWnd(this)), m_ResultCloud(new tw::CTraitsWnd(this)),
      m_Search(new QPushButton(QStringLiteral("Search"), this)), m_Close(new QPushButton(QStringLiteral("Close"), this)),
      m_ModeRadios{new QRadioButton(QStringLiteral("AND"), this), new QRadioButton(QStringLiteral("OR"), this),
                   new QRadioButton(QStringLiteral("NOT"), this)},
      m_MatchWholeBox(new QCheckBox(QStringLiteral("Match Entrie Tag"), this))
{
    setWindowTitle(QStringLiteral("Find Documents with Tags"));
    setModal(false);
    m_SearchCloud->setObjectName(QStringLiteral("SearchTags"));
    m_ResultCloud->setObjectName(QStringLiteral("Results"));

    // The upper cloud draws the caller's list directly, so tags added here outlive the window. The
    // result cloud uses its own m_List instead.
    m_SearchCloud->m_pList = m_SearchTags;
    m_SearchCloud->m_crBack = 0xE1E1E1;
    m_SearchCloud->m_bShowAddBox = 1;
    m_SearchCloud->SetTextSize(100);
    m_SearchCloud->m_strCaption = QStringLiteral("Search Tags");
    m_SearchCloud->m_bUnderlineSelection = 1;
    m_SearchCloud->m_bPostEmptyClicks = 1;

    m_ResultCloud->m_crBack = 0xE1E1E1;
    m_ResultCloud->m_crAccent = 0xE176CB;
    m_ResultCloud->m_bShowAddBox = 0;
    m_ResultCloud->m_strCaption = QStringLiteral("Result (Documents)");
    m_ResultCloud->m_bPostEmptyClicks = 0;

    const int unit = fontMetrics().height();
    m_SearchCloud->setMinimumSize(30 * unit, 4 * unit);
    m_ResultCloud->setMinimumHeight(10 * unit);
    m_Search->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_SearchCloud, 0, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_Search);
    buttons->addWidget(m_Close);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("Search options"), this));
    auto* modes = new QButtonGroup(this);
    // The array index is the mode value, 0 AND, 1 OR, 2 NOT; OnSearch reads m_Mode back as the
    // index of the checked radio.
    for (int i = 0; i < 3; ++i) {
        m_ModeRadios[i]->setObjectName(QStringLiteral("Mode%1").arg(i));
        modes->addButton(m_ModeRadios[i], i);
        options->addWidget(m_ModeRadios[i]);
    }
    options->addSpacing(unit);
    options->addWidget(m_MatchWholeBox);
    options->addStretch(1);
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(m_ResultCloud, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
    resize(dialogUnitsToPixels(this, 345, 199).expandedTo(minimumSizeHint()));

    connect(m_Search, &QPushButton::clicked, this, &CFindTagDlg::OnSearch);
    connect(m_Close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_SearchCloud, &tw::CTraitsWnd::notify, this, &CFindTagDlg::OnSearchCloudNotify);
    connect(m_ResultCloud, &tw::CTraitsWnd::notify, this, &CFindTagDlg::OnResultNotify);
}

CFindTagDlg::~CFindTagDlg()
{
    // The cloud is a child widget and is destroyed only after this body, by the base class.
    // Clearing the pointer first means it no longer refers to the caller's list by then.
    m_SearchCloud->m_pList = nullptr;
}

TraitsItemList& CFindTagDlg::Results()
{
    return m_ResultCloud->m_List;
}

void CFindTagDlg::OnInitDialog()
{
    // A stored mode out of range, such as 5, checks the last radio instead of indexing past the
    // array.
    m_ModeRadios[std::clamp(m_Mode, 0, 2)]->setChecked(true);
    m_MatchWholeBox->setChecked(m_MatchWhole != 0);
    m_SearchCloud->m_nSelected = m_Selection;
    m_SearchCloud->update();
}

void CFindTagDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Enter is handled here by QDialog, which presses the default button: Search, unless another
    // button has the focus.
    QDialog::keyPressEvent(e);
}

void CFindTagDlg::OnSearchCloudNotify(int code, int id)
{
    if (code == tw::kNotifyItem) {
        m_Selection = id;
    } else if (code == tw::kNotifyEvent) {
        switch (id) {
        case tw::kEventDelete:
            // The old index could now name another tag or none, so the selection is dropped.
            m_Selection = -1;
            break;
        case tw::kEventAdd:
            PickTag();
            break;
        case tw::kEventEmptyClick:
            // A click on empty space must not change the selection: the cloud's index is put back
            // from m_Selection.
            m_SearchCloud->m_nSelected = m_Selection;
            break;
        case tw::kEventReorder:
            // The reverse of the empty click: after a move the cloud knows the new index, and
            // m_Selection follows it.
            m_Selection = m_SearchCloud->m_nSelected;
            break;
        default:
            break;
        }
    }
    m_SearchCloud->update();
}

void CFindTagDlg::PickTag()
{
    CFindTagSelectDlg picker(this);
    // Cancel, an empty tag text or a missing list all leave the search tags as they were.
    if (picker.DoModal() != tw::ui::IDOK || picker.m_TagText.isEmpty() || !m_SearchTags)
        return;
    m_SearchTags->AddItem(picker.m_TagText, picker.m_TagColor, 0, 0, 0);
    m_SearchCloud->update();
}

void CFindTagDlg::OnSearch()
{
    for (int i = 0; i < 3; ++i)
        if (m_ModeRadios[i]->isChecked())
            m_Mode = i;
    m_MatchWhole = m_MatchWholeBox->isChecked() ? 1 : 0;
    TraitsItemList& results = m_ResultCloud->m_List;
    results.RemoveAll();
    // This index belonged to the old results; left in place it would mark an unrelated document
    // among the new ones.
    m_ResultCloud->m_nSelected = -1;
    // The options go back to the caller even when no project is open, so the next window starts
    // with them.
    if (m_FrameMatchWhole)
        *m_FrameMatchWhole = m_MatchWhole;
    if (m_FrameMode)
        *m_FrameMode = m_Mode;
    ProjectHost* host = projectHost();
    // Without a project or a tag list nothing is searched and the cloud stays empty, since the old
    // results are already gone.
    if (ProjectModel* project = host->Project(); project && m_SearchTags)
        SearchTaggedDocuments(project->m_Items, *m_SearchTags, m_Mode, m_MatchWhole != 0, results,
                              [host] { return host->RandomLightColor(); });
    m_ResultCloud->update();
}

void CFindTagDlg::OnResultNotify(int code, int id)
{
    if (code != tw::kNotifyItem || id < 0)
        return;
    TraitsItem found;
    // A result carries the document's link key, not a pointer into the project, and the document
    // is looked up by that key at the click.
    if (m_ResultCloud->m_List.GetItem(id, &found))
        projectHost()->OpenItemByLinkKey(found.linkId, 2);
}

// The two options are passed both ways: their values start the controls, and their addresses
// receive the options of each later search. Because of WA_DeleteOnClose the returned pointer is
// good only until the window closes.
QWidget* CreateFindTagWindow(QWidget* owner, TraitsItemList& searchTags, int& matchWhole, int& mode)
{
    auto* dlg = new CFindTagDlg(&searchTags, &matchWhole, &mode, owner);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->m_Selection = -1;
    dlg->m_MatchWhole = matchWhole;
    dlg->m_Mode = mode;
    dlg->OnInitDialog();
    return dlg;
}
