#include "app/GlobalDg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/TitleControls.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace {
std::function<bool(CGlobalDg&)> s_hook;
}

CGlobalDg::CGlobalDg(QWidget* parent)
    : tw::SettingsDialog(parent, QStringLiteral("The font enlargement was not saved.")), m_edit(tw::NewValueEdit(this))
{
    setWindowTitle(QStringLiteral("Global Settings"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Internal Font Enlargement (80%-200%) - needs app restart"), this), 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Font Size"), this), 1, 0);
    m_edit->setObjectName(QStringLiteral("edit1001"));
    m_edit->setMaximumWidth(60);
    grid->addWidget(m_edit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("% (100% is default)"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Affects: Synonym Panel, Assistant Panel, Word Clouds, Word Board"), this),
                    2, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGlobalDg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 3, 0, 1, 3);
}

void CGlobalDg::SetPercent(int percent)
{
    m_nPercent = percent;
    m_edit->ShowValue(QString::number(percent), percent == 100);
}

bool CGlobalDg::DoDataExchange()
{
    bool ok = false;
    const int value = m_edit->text().trimmed().toInt(&ok);
    if (!ok) {
        tw::ui::messageBox(this, QStringLiteral("Please enter an integer."), QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        m_edit->setFocus();
        m_edit->selectAll();
        return false;
    }
    m_nPercent = value;
    return true;
}

void CGlobalDg::reject()
{
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You changed the font enlargement in this window.\r\n\r\nKeep the change?"),
        QStringLiteral("Keep the change"), QStringLiteral("Discard it")};
    const bool typed = m_edit->text() != QString::number(m_nPercent);
    if (tw::ui::mayDropTypedText(this, typed, question, [this] {
            accept();   // closes as OK, or says why the text cannot be taken
            return false;
        }))
        QDialog::reject();
}

bool CGlobalDg::Run(CGlobalDg& dlg)
{
    if (s_hook)
        return s_hook(dlg);
    return dlg.exec() == QDialog::Accepted;
}

void CGlobalDg::SetRunHook(std::function<bool(CGlobalDg&)> hook)
{
    s_hook = std::move(hook);
}
