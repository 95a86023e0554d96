#include "platform/UiHooks.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace tw::ui {

namespace {
Hooks& current()
{
    static Hooks h;
    return h;
}

QStringList runFileDialog(const FileDialogRequest& r)
{
    if (current().fileDialog)
        return current().fileDialog(r);
    switch (r.kind) {
    case FileDialogRequest::Open: {
        QString s = QFileDialog::getOpenFileName(r.parent, r.caption, r.directory, r.filter);
        return s.isEmpty() ? QStringList() : QStringList{s};
    }
    case FileDialogRequest::OpenMany:
        return QFileDialog::getOpenFileNames(r.parent, r.caption, r.directory, r.filter);
    case FileDialogRequest::Save: {
        QString s = QFileDialog::getSaveFileName(r.parent, r.caption, r.directory, r.filter);
        return s.isEmpty() ? QStringList() : QStringList{s};
    }
    case FileDialogRequest::Folder: {
        QString s = QFileDialog::getExistingDirectory(r.parent, r.caption, r.directory);
        return s.isEmpty() ? QStringList() : QStringList{s};
    }
    }
    return {};
}
} // namespace

Hooks setHooks(Hooks hooks)
{
    Hooks old = current();
    current() = std::move(hooks);
    return old;
}

const Hooks& hooks() { return current(); }

int messageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type)
{
    MessageBoxRequest req{parent, text, caption.isEmpty() ? QStringLiteral("Tamblewick") : caption, type};
    if (current().messageBox)
        return current().messageBox(req);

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

int messageBox(const QString& text, unsigned type)
{
    return messageBox(QApplication::activeWindow(), text, QString(), type);
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    QStringList r = runFileDialog({FileDialogRequest::Open, parent, caption, dir, filter});
    return r.isEmpty() ? QString() : r.front();
}

QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return runFileDialog({FileDialogRequest::OpenMany, parent, caption, dir, filter});
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    QStringList r = runFileDialog({FileDialogRequest::Save, parent, caption, dir, filter});
    return r.isEmpty() ? QString() : r.front();
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    QStringList r = runFileDialog({FileDialogRequest::Folder, parent, caption, dir, QString()});
    return r.isEmpty() ? QString() : r.front();
}

bool chooseColor(QWidget* parent, uint32_t& colorref)
{
    if (current().colorDialog)
        return current().colorDialog(parent, colorref);
    QColor initial(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
    QColor c = QColorDialog::getColor(initial, parent);
    if (!c.isValid())
        return false;
    colorref = uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
    return true;
}

bool openExternal(const QString& urlOrPath)
{
    if (current().openExternal)
        return current().openExternal(urlOrPath);
    QUrl url(urlOrPath);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return QDesktopServices::openUrl(url);
    if (QFileInfo::exists(urlOrPath))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(urlOrPath));
    return false;
}

ProcessResult runProcess(const ProcessRequest& r)
{
    if (current().process)
        return current().process(r);
    ProcessResult res;
    if (!r.wait) {
        res.started = QProcess::startDetached(r.program, r.arguments, r.workingDirectory);
        return res;
    }
    QProcess p;
    if (!r.workingDirectory.isEmpty())
        p.setWorkingDirectory(r.workingDirectory);
    p.start(r.program, r.arguments);
    if (!p.waitForStarted())
        return res;
    res.started = true;
    if (!p.waitForFinished(r.timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        res.exitCode = -1;
    } else {
        res.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    res.output = p.readAllStandardOutput();
    res.errors = p.readAllStandardError();
    return res;
}

} // namespace tw::ui
