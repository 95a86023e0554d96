#include "itemviews/ItemViewHooks.h"

#include "controls/SmallControls.h"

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
    return {};
}

bool pickColor(QWidget* parent, COLORREF& color)
{
    if (current().pickColor)
        return current().pickColor(parent, color);
    CMyColorDlg dlg(parent);
    dlg.m_crColor = color;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    color = dlg.m_crColor;
    return true;
}

UserDictionaryResult runUserDictionary(QWidget* parent, const UserDictionaryRequest& request)
{
    if (current().userDictionary)
        return current().userDictionary(parent, request);
    return {};
}

} // namespace tw::itemviews
