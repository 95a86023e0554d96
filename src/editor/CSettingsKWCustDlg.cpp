/*
 * Edits one label and description pair in a modal dialog. The caller fills the public strings and
 * the two given flags, calls Run(), and uses the strings only when it returns true. The fields are
 * filled in Run(), not in the constructor, and the strings keep their opening values until
 * accept() overwrites them, which lets reject() compare against them to detect edits.
 */
#include "editor/CSettingsKWCustDlg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "controls/TitleControls.h"
#include "platform/TypedText.h"

namespace {

// One hook serves all instances of the dialog; it is created empty on the first call.
CSettingsKWCustDlg::Hook& hook()
{
    static CSettingsKWCustDlg::Hook h;
    return h;
}

} // namespace

void CSettingsKWCustDlg::SetHook(Hook h)
{
    // Setting an empty function brings the real dialog back, since Run() tests the hook before
    // using it.
    hook() = std::move(h);
}

CSettingsKWCustDlg::CSettingsKWCustDlg(QWidget* parent)
    : QDialog(parent), m_label(tw::NewValueEdit(this)), m_description(tw::NewValueEdit(this))
{
    setWindowTitle(QStringLiteral("Customize"));
    m_label->setObjectName(QStringLiteral("Label"));
    m_description->setObjectName(QStringLiteral("Description"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Label"), this), 0, 0);
    grid->addWidget(m_label, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0);
    grid->addWidget(m_description, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsKWCustDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsKWCustDlg::reject);
    // 271 dialog units wide.
    const QFontMetrics fm(font());
    // Four horizontal dialog units make one average character width. Multiplying first keeps the
    // precision: a width of 6 gives 6 * 271 / 4 = 406 pixels.
    resize(fm.averageCharWidth() * 271 / 4, sizeHint().height());
}

bool CSettingsKWCustDlg::Run()
{
    // A hook replaces the whole modal run: the fields are neither filled nor read, and accept() is
    // not called.
    if (hook())
        return hook()(parentWidget(), m_strLabel, m_strDescription);
    m_label->ShowValue(m_strLabel, m_bGivenLabel);
    m_description->ShowValue(m_strDescription, m_bGivenDescription);
    return exec() == QDialog::Accepted;
}

void CSettingsKWCustDlg::reject()
{
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You changed the label in this window.\r\n\r\nKeep the changes?")};
    if (tw::ui::mayDropTypedText(this, m_label->text() != m_strLabel || m_description->text() != m_strDescription,
                                 question, [this] {
                                     // Keeping the changes ends the dialog as accepted, so the
                                     // lambda answers false to keep QDialog::reject() from
                                     // following.
                                     accept();
                                     return false;
                                 }))
        QDialog::reject();
}

void CSettingsKWCustDlg::accept()
{
    m_strLabel = m_label->text();
    m_strDescription = m_description->text();
    QDialog::accept();
}
