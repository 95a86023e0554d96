#pragma once
// The sheet windows' blocking calls (their own modal dialogs and popup
// menus) go through these, so that tests can answer them. Without a hook the
// dialog or menu runs as usual.
#include <functional>

#include <QStringList>

class QDialog;
class QPoint;
class QWidget;

namespace sheetui {

// Runs a modal dialog; a hook returns the result (QDialog::Accepted or Rejected)
// after setting the dialog's fields as a user would.
int runModal(QDialog& dialog);
void setModalHook(std::function<int(QDialog&)> hook);

// Shows a popup menu of items ("" a separator, a disabled item prefixed with
// "!") at a global point and returns the chosen item, or "" for none.
QString chooseFromMenu(QWidget* parent, const QStringList& items, const QPoint& globalPos);
void setMenuHook(std::function<QString(const QStringList& items)> hook);

} // namespace sheetui
