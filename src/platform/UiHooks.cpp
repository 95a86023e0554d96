#include "platform/UiHooks.h"

#include <algorithm>
#include <cstdio>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/DesktopOpener.h"
#include "platform/HeldFiles.h"
#include "platform/SaveCompanions.h"
#include "platform/UnreadFiles.h"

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

SaveCompanions*& innermostCompanions()
{
    static SaveCompanions* innermost = nullptr;
    return innermost;
}

// The caller's start folder or proposed file, made absolute: without a folder
// (none remembered yet, a bare name) the dialog would open in the process's
// working folder. A folder that is gone gives way to the default one.
QString resolveStart(const QString& dir, StartIn start)
{
    if (dir.isEmpty())
        return defaultStartFolder(start);
    if (QDir::isRelativePath(dir))
        return defaultStartFolder(start) + u'/' + dir;
    const QFileInfo info(dir);
    if (info.exists() || info.absoluteDir().exists())
        return dir;
    const QString name = info.fileName();
    return name.isEmpty() ? defaultStartFolder(start) : defaultStartFolder(start) + u'/' + name;
}

// path with the default suffix as the rule asks (a trailing dot gives way).
QString withSuffix(QString path, const QString& suffix, Suffix rule)
{
    const QFileInfo info(path);
    if (rule == Suffix::Always ? info.fileName().endsWith(u'.' + suffix, Qt::CaseInsensitive)
                               : !info.suffix().isEmpty())
        return path;
    if (path.endsWith(u'.'))
        path.chop(1);
    return path + u'.' + suffix;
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

SaveCompanions::SaveCompanions(std::function<QStringList(const QString& chosen)> companions)
    : m_companions(std::move(companions)), m_outer(innermostCompanions())
{
    innermostCompanions() = this;
}

SaveCompanions::~SaveCompanions()
{
    innermostCompanions() = m_outer;
}

QStringList SaveCompanions::of(const QString& chosen)
{
    const SaveCompanions* innermost = innermostCompanions();
    return innermost && innermost->m_companions ? innermost->m_companions(chosen) : QStringList();
}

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

void notice(QWidget* parent, const QString& text, unsigned icon)
{
    MessageBoxRequest req{parent, text, QStringLiteral("Tamblewick"), MB_OK | (icon & 0xF0), {}};
    req.background = true;
    if (current().messageBox)
        current().messageBox(req);
    else if (defaults().messageBox)
        defaults().messageBox(req);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

QString defaultStartFolder(StartIn start)
{
    const QString folder = QStandardPaths::writableLocation(
        start == StartIn::Pictures ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return start == StartIn::Pictures ? defaultStartFolder(StartIn::Documents) : QDir::homePath();
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        StartIn start)
{
    QStringList r = runFileDialog({FileDialogRequest::Open, parent, caption, resolveStart(dir, start), filter, {}});
    return r.isEmpty() ? QString() : r.front();
}

QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                             StartIn start)
{
    return runFileDialog({FileDialogRequest::OpenMany, parent, caption, resolveStart(dir, start), filter, {}});
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        const QString& defaultSuffix, Suffix rule, StartIn start)
{
    const QStringList r =
        runFileDialog({FileDialogRequest::Save, parent, caption, resolveStart(dir, start), filter, defaultSuffix});
    if (r.isEmpty() || r.front().isEmpty())
        return QString();
    const QString& chosen = r.front();
    // The dialog asked about replacing the name it returned; a name completed
    // here is asked about here.
    const QString path = defaultSuffix.isEmpty() ? chosen : withSuffix(chosen, defaultSuffix, rule);
    // A file the writer's open work lives in (a document of the project, its
    // side file, a tab's file) is asked about by name, whatever command asks
    // for the dialog: the dialog's own question names no document.
    // The files the command writes beside it are asked about in the same question.
    const QStringList targets = QStringList{path} + SaveCompanions::of(path);
    if (std::any_of(targets.begin(), targets.end(), [](const QString& t) { return !heldFileName(t).isEmpty(); })) {
        if (!mayReplaceHeldFiles(parent, targets, caption))
            return QString();
    } else if (path != chosen && QFileInfo::exists(path) &&
               messageBox(parent, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path), QString(),
                          MB_YESNO | MB_ICONWARNING) != IDYES) {
        return QString();
    }
    // The writer chose to replace that file: a read of it that failed earlier
    // no longer keeps it (an open document that could not read it still does).
    writerChoseFile(path);
    return path;
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    QStringList r = runFileDialog(
        {FileDialogRequest::Folder, parent, caption, resolveStart(dir, StartIn::Documents), QString(), {}});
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

void beep(QWidget* where, const QString& why, unsigned type)
{
    if (current().beep)
        current().beep(type);
    else if (defaults().beep)
        defaults().beep(type);
    showReason(where, why);
}

void showReason(QWidget* where, const QString& why)
{
    if (current().showReason)
        current().showReason(where, why);
    else if (defaults().showReason)
        defaults().showReason(where, why);
}

namespace {

bool isWebAddress(const QString& urlOrPath)
{
    const QString scheme = QUrl(urlOrPath).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isMailAddress(const QString& urlOrPath)
{
    return QUrl(urlOrPath).scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
}

// The reason the desktop gave in the writer's words; empty: it has no program for it.
QString refusal(const QString& urlOrPath, const QString& why)
{
    const auto because = [&why](const char* noProgram) { return why.isEmpty() ? QString::fromLatin1(noProgram) : why; };
    if (isWebAddress(urlOrPath))
        return QStringLiteral("The web page could not be opened: %1.\r\nIts address is: %2")
            .arg(because("no program on this desktop opens web addresses"), urlOrPath);
    if (isMailAddress(urlOrPath))
        return QStringLiteral("The e-mail could not be started: %1.\r\nThe address is: %2")
            .arg(because("no program on this desktop writes e-mail"), QUrl(urlOrPath).path());
    const QFileInfo info(urlOrPath);
    const QString where = QDir::toNativeSeparators(urlOrPath);
    if (urlOrPath.isEmpty() || !info.isAbsolute())
        return QStringLiteral("This could not be opened: it is neither a web address nor a file or folder on this "
                              "computer.\r\n%1").arg(urlOrPath);
    if (!info.exists())
        return QStringLiteral("This could not be opened: there is no file or folder there any more.\r\nIt was "
                              "here: %1").arg(where);
    if (info.isDir())
        return QStringLiteral("The folder could not be shown: %1.\r\nIt is here: %2")
            .arg(because("no program on this desktop opens folders"), where);
    const QString suffix = info.suffix();
    const QString noProgram =
        QStringLiteral("no program on this desktop opens %1")
            .arg(suffix.isEmpty() ? QStringLiteral("it") : QStringLiteral("\".%1\" files").arg(suffix));
    return QStringLiteral("The file could not be opened: %1.\r\nIt is here: %2")
        .arg(why.isEmpty() ? noProgram : why, where);
}

// Hands the address or the file to the desktop's opener; false when it is
// refused at once. When the opener answers later that it could not open it,
// the writer is told then, over the window that is active, in a message that
// takes the keyboard as the window the command would have opened would: the
// Return that closes it must not reach the window below (a chat's send, a
// project chosen on the start screen).
bool handToDesktop(const QString& urlOrPath)
{
    if (current().openExternal)
        return current().openExternal(urlOrPath);
    QUrl target;
    if (isWebAddress(urlOrPath) || isMailAddress(urlOrPath))
        target = QUrl(urlOrPath);
    else if (QFileInfo::exists(urlOrPath))
        target = QUrl::fromLocalFile(QFileInfo(urlOrPath).absoluteFilePath());
    else
        return false;
    switch (startDesktopOpener(target.toString(QUrl::FullyEncoded), [urlOrPath](int status) {
        messageBox(nullptr, refusal(urlOrPath, openerAnswer(status)), QString(), MB_OK | MB_ICONINFORMATION);
    })) {
    case OpenerStart::Started: return true;
    case OpenerStart::NotStarted: return false;
    case OpenerStart::NoOpener: break;
    }
    return QDesktopServices::openUrl(target);
}

} // namespace

QString desktopRefusal(const QString& urlOrPath)
{
    return refusal(urlOrPath, QString());
}

bool openExternal(QWidget* parent, const QString& urlOrPath)
{
    if (handToDesktop(urlOrPath))
        return true;
    messageBox(parent, desktopRefusal(urlOrPath), QString(), MB_OK | MB_ICONINFORMATION);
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
