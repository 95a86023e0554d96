/*
 * Takes a dialog's fields, stores them in one group and then closes it; a false from either step
 * leaves it open.
 */
#include "platform/SettingsDialog.h"

#include "platform/Settings.h"
#include "platform/UiHooks.h"

namespace tw {

SettingsDialog::SettingsDialog(QWidget* parent, QString notSaved, QString button)
    : QDialog(parent), m_notSaved(std::move(notSaved)), m_button(std::move(button))
{
}

QString SettingsDialog::NotSavedMessage(const QString& notSaved, const QString& reason, const QString& button)
{
    // arg() applies to the last literal alone, so a "%1" inside reason stays untouched.
    return notSaved + QStringLiteral("\r\n") + reason +
           QStringLiteral("\r\n\r\nWhat you entered stays in this window: press %1 again once the settings can be "
                          "saved.")
               .arg(button);
}

void SettingsDialog::accept()
{
    if (!TakeFields())
        return;
    if (m_store) {
        QString error;
        bool stored = false;
        {
            // Ends before the message box, whose event loop could otherwise let other writes join
            // the group. A false from m_store skips group.store(), so nothing gathered is written.
            SettingsGroup group;
            stored = m_store(&error) && group.store(&error);
        }
        if (!stored) {
            ui::messageBox(this, NotSavedMessage(m_notSaved, error, m_button), QString(),
                           ui::MB_OK | ui::MB_ICONWARNING);
            StoreRefused();
            return;
        }
    }
    Stored();
    QDialog::accept();
}

} // namespace tw
