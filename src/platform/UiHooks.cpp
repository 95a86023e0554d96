#include "platform/UiHooks.h"

#include <cstdio>

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tw::ui {

namespace {
Hooks& current()
{
    static Hooks h;
    return h;
}

Hooks& defaults()
{
    static Hooks h;
    return h;
}

QStringList runFileDialog(const FileDialogRequest& r)
{
    if (current().fileDialog)
        return current().fileDialog(r);
    if (defaults().fileDialog)
        return defaults().fileDialog(r);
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

void setDefaultHooks(Hooks hooks) { defaults() = std::move(hooks); }

int messageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type)
{
    return messageBox(parent, text, caption, type, {});
}

int messageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type,
               const QStringList& buttonTexts)
{
    MessageBoxRequest req{parent, text, caption.isEmpty() ? QStringLiteral("Tamblewick") : caption, type, buttonTexts};
    if (current().messageBox)
        return current().messageBox(req);
    if (defaults().messageBox)
        return defaults().messageBox(req);
    // No window layer in this process: say it on stderr and take the safe answer.
    std::fprintf(stderr, "%s\n", qPrintable(text));
    switch (type & 0x0F) {
    case MB_OKCANCEL: case MB_RETRYCANCEL: case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

int messageBox(const QString& text, unsigned type)
{
    return messageBox(nullptr, text, QString(), type);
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
    if (defaults().colorDialog)
        return defaults().colorDialog(parent, colorref);
    return false;
}

void beep(unsigned type)
{
    if (current().beep)
        current().beep(type);
    else if (defaults().beep)
        defaults().beep(type);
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
