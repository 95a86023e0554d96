/*
 * Opens the modal dialogs of the item controls by one pattern: a callable in the single shared
 * hook set answers when there is one, and an empty member falls through to a dialog built on the
 * stack and run until it closes. Results are returned by value, except the picked colour, which
 * goes back through the reference.
 */
#include "itemviews/ItemViewHooks.h"

#include "controls/SmallControls.h"
#include "itemviews/TraitsActionDlg.h"
#include "itemviews/TraitsDlg.h"
#include "platform/UiHooks.h"

namespace tw::itemviews {

namespace {
Hooks& current()
{
    static Hooks h;
    return h;
}
} // namespace

Hooks setHooks(Hooks hooks)
{
    // Moving leaves the shared set unspecified, so it is assigned at once; the caller keeps the
    // returned set to put it back later.
    Hooks old = std::move(current());
    current() = std::move(hooks);
    return old;
}

const Hooks& hooks()
{
    return current();
}

TraitsEditResult runItemDictionaryEditor(QWidget* parent, const TraitsEditRequest& request)
{
    if (current().itemDictionaryEditor)
        return current().itemDictionaryEditor(parent, request);
    CTraitsDlg dlg(parent);
    dlg.SetRequest(request);
    dlg.exec();
    return dlg.Result();
}

bool pickColor(QWidget* parent, COLORREF& color)
{
    if (current().pickColor)
        return current().pickColor(parent, color);
    CMyColorDlg dlg(parent);
    dlg.m_crColor = color;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Written only after Accepted: a cancelled dialog leaves the caller's colour untouched.
    color = dlg.m_crColor;
    return true;
}

UserDictionaryResult runUserDictionary(QWidget* parent, const UserDictionaryRequest& request)
{
    if (current().userDictionary)
        return current().userDictionary(parent, request);
    UserDictionaryResult result;
    CTraitsActionDlg dlg(parent);
    dlg.m_strSelectedWord = request.selectedWord;
    // A damaged file is said in this one message.
    QString damage;
    if (!dlg.LoadDictionary(request.fileName, &damage)) {
        ui::messageBox(parent,
                       damage.isEmpty() ? QStringLiteral("Error opening dictionary")
                                        : QStringLiteral("Error opening dictionary\n\n") + damage,
                       QString(), ui::MB_OK);
        return result;
    }
    // Set only after the load, so a caller can tell a refused file from a dialog that was closed.
    result.opened = true;
    result.accepted = dlg.exec() == QDialog::Accepted;
    result.result = dlg.m_strResult;
    return result;
}

} // namespace tw::itemviews
