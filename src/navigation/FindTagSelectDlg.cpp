/*
 * Lets the user choose one search tag, by clicking in a tabbed cloud or by typing. Both ways end
 * in m_TagText and m_TagColor: OnCloudNotify sets them from the clicked item, OnTextChanged from
 * the edit, and m_Updating keeps the first from setting off the second. DoModal fills the cloud,
 * then hands the dialog to the hook if one is set or else runs the event loop.
 */
#include "navigation/FindTagSelectDlg.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "controls/TitleControls.h"
#include "itemviews/TraitsMultiWnd.h"
#include "navigation/DialogUnits.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "platform/UiHooks.h"

namespace {

// One hook for the whole process. While it is set, DoModal returns its result and does not open
// the dialog.
std::function<int(CFindTagSelectDlg&)> s_hook;

} // namespace

CFindTagSelectDlg::CFindTagSelectDlg(QWidget* parent)
    : QDialog(parent), m_TypesCloud(new tw::CTraitsMultiWnd(this)), m_Edit(tw::NewValueEdit(this)),
      m_Select(new QPushButton(QStringLiteral("Select"), this)), m_Cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Select Tag"));
    m_TypesCloud->setObjectName(QStringLiteral("TagTypes"));
    m_Edit->setObjectName(QStringLiteral("TagText"));

    m_TypesCloud->m_dTabScale = 1.0;
    // The tabs go in first because SelectTab and tabStripWidth below depend on them.
    for (const DocumentTab& t : kLinkTabs)
        m_TypesCloud->AddTab(QString::fromLatin1(t.caption), t.color, t.key);
    m_TypesCloud->m_bWrap = 1;
    m_TypesCloud->m_crBack = tw::fromQColor(palette().color(QPalette::Button));
    m_TypesCloud->UpdateTextSize();
    m_TypesCloud->SelectTab(6);

    const int unit = fontMetrics().height();
    m_TypesCloud->setMinimumSize(tabStripWidth(*m_TypesCloud), 8 * unit);
    m_Edit->setMinimumWidth(14 * unit);
    m_Select->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_TypesCloud, 0, 0, 1, 4);
    grid->addWidget(m_Edit, 1, 0);
    grid->addWidget(m_Select, 1, 2);
    grid->addWidget(m_Cancel, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    resize(dialogUnitsToPixels(this, 501, 169).expandedTo(minimumSizeHint()));

    connect(m_Edit, &QLineEdit::textChanged, this, &CFindTagSelectDlg::OnTextChanged);
    connect(m_Select, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_TypesCloud, &tw::CTraitsMultiWnd::notify, this, &CFindTagSelectDlg::OnCloudNotify);
}

void CFindTagSelectDlg::OnInitDialog()
{
    BuildProjectTags(*projectHost(), *m_TypesCloud->List());
    m_TypesCloud->AddGeneralItem(QStringLiteral("General Tag"));
    m_TypesCloud->update();
}

int CFindTagSelectDlg::DoModal()
{
    // Done before the hook is tried, so a hook finds the same tags a user would see.
    OnInitDialog();
    if (s_hook)
        return s_hook(*this);
    return exec() == QDialog::Accepted ? tw::ui::IDOK : tw::ui::IDCANCEL;
}

void CFindTagSelectDlg::SetRunHook(std::function<int(CFindTagSelectDlg&)> hook)
{
    s_hook = std::move(hook);
}

void CFindTagSelectDlg::OnCloudNotify(int code, int id)
{
    (void)id;
    // The clicked item is read from the cloud's m_nSelected. An index at or past the list's size
    // has no tag behind it and gives an empty text and colour 0.
    const int s = m_TypesCloud->m_nSelected;
    if (code != tw::kNotifyItem || s < 0)
        return;
    const TraitsItemList* list = m_TypesCloud->List();
    const bool inList = s < list->GetSize();
    m_TagText = inList ? list->items[size_t(s)].text : QString();
    // Changing the edit emits textChanged; the raised counter makes OnTextChanged ignore it, so
    // the clicked tag is not taken for a typed one.
    ++m_Updating;
    m_Edit->ShowGivenText(m_TagText);
    --m_Updating;
    m_TagColor = inList ? list->items[size_t(s)].color : 0;
}

void CFindTagSelectDlg::OnTextChanged(const QString& text)
{
    if (m_Updating)
        return;
    m_TagText = text;
    // Typing over a clicked tag also drops that tag's colour.
    m_TagColor = kTypedSearchTagColor;
}
