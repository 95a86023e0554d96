#include "platform/UiDefaults.h"

#include <vector>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/UiHooks.h"

namespace tw::ui {

namespace {
int showMessageBox(const MessageBoxRequest& req)
{
    QWidget* parent = req.parent ? req.parent : QApplication::activeWindow();
    const QString& text = req.text;
    const unsigned type = req.type;
    QMessageBox box(parent);
    box.setWindowTitle(req.caption);
    box.setText(text);
    switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B { QMessageBox::StandardButton b; int id; };
    std::vector<B> buttons;
    switch (type & 0x0F) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons)
        set |= b.b;
    box.setStandardButtons(set);
    for (size_t i = 0; i < buttons.size() && i < size_t(req.buttonTexts.size()); ++i)
        if (QAbstractButton* b = box.button(buttons[i].b))
            b->setText(req.buttonTexts[qsizetype(i)]);
    size_t def = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].b);
    auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const B& b : buttons)
        if (b.b == answer)
            return b.id;
    // Closed with Escape or the title bar.
    for (const B& b : buttons)
        if (b.id == IDCANCEL || b.id == IDNO)
            return b.id;
    return buttons.front().id;
}


QStringList showFileDialog(const FileDialogRequest& r)
{
    switch (r.kind) {
    case FileDialogRequest::Open: {
        QString s = QFileDialog::getOpenFileName(r.parent, r.caption, r.directory, r.filter);
        return s.isEmpty() ? QStringList() : QStringList{s};
    }
    case FileDialogRequest::OpenMany:
        return QFileDialog::getOpenFileNames(r.parent, r.caption, r.directory, r.filter);
    case FileDialogRequest::Save: {
        // The default suffix is the dialog's own, so that its question before
        // replacing a file names the file that is really written.
        QFileDialog dialog(r.parent, r.caption, r.directory, r.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(r.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() || files.front().isEmpty() ? QStringList() : QStringList{files.front()};
    }
    case FileDialogRequest::Folder: {
        QString s = QFileDialog::getExistingDirectory(r.parent, r.caption, r.directory);
        return s.isEmpty() ? QStringList() : QStringList{s};
    }
    }
    return {};
}

bool showColorDialog(QWidget* parent, uint32_t& colorref)
{
    QColor initial(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
    QColor c = QColorDialog::getColor(initial, parent);
    if (!c.isValid())
        return false;
    colorref = uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
    return true;
}

} // namespace

void installWidgetDefaults()
{
    Hooks h;
    h.messageBox = showMessageBox;
    h.fileDialog = showFileDialog;
    h.colorDialog = showColorDialog;
    h.beep = [](unsigned) { QApplication::beep(); };
    setDefaultHooks(std::move(h));
}

} // namespace tw::ui
