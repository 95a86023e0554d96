/*
 * Runs modal dialogs and popup menus, or lets an installed hook answer in their place. Each kind
 * of call has one hook for the whole process, which stays in force until it is replaced; setting
 * an empty function brings back the real dialog or menu.
 */
#include "sheets/SheetUi.h"

#include <QDialog>
#include <QMenu>

namespace sheetui {

namespace {
std::function<int(QDialog&)>& modalHook()
{
    // A local static is built on first use, so a hook can be set even while other static objects
    // are still being initialised.
    static std::function<int(QDialog&)> h;
    return h;
}
std::function<QString(const QStringList&)>& menuHook()
{
    static std::function<QString(const QStringList&)> h;
    return h;
}
} // namespace

int runModal(QDialog& dialog)
{
    if (modalHook())
        return modalHook()(dialog);
    return dialog.exec();
}

void setModalHook(std::function<int(QDialog&)> hook)
{
    modalHook() = std::move(hook);
}

QString chooseFromMenu(QWidget* parent, const QStringList& items, const QPoint& globalPos)
{
    if (menuHook())
        return menuHook()(items);
    QMenu menu(parent);
    for (const QString& item : items) {
        if (item.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        const bool disabled = item.startsWith(u'!');
        QAction* a = menu.addAction(disabled ? item.mid(1) : item);
        a->setEnabled(!disabled);
    }
    const QAction* chosen = menu.exec(globalPos);
    // Dismissing the menu gives a null action, hence the empty string.
    return chosen ? chosen->text() : QString();
}

void setMenuHook(std::function<QString(const QStringList&)> hook)
{
    menuHook() = std::move(hook);
}

} // namespace sheetui
