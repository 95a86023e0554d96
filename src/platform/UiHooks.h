#pragma once
// Everything that would block on the user or reach outside the program goes
// through these calls: message boxes, file and colour dialogs, opening a URL or
// file with the desktop, and starting outside programs. Tests install hooks
// that answer them; with no hook the real Qt facility runs (see UiDefaults.h).
#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

namespace tw::ui {

// Message-box types and answers keep the Windows values the rest of the code uses.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString text;
    QString caption;
    unsigned type = MB_OK;
    // The buttons' own words, in the order of the type's buttons (empty: the
    // standard words).
    QStringList buttonTexts;
    // A report nobody asked for at that moment (a background write failed):
    // shown without taking the keyboard from the writer's typing, answered
    // OK at once. Only for MB_OK.
    bool background = false;
};

// Where a file dialog starts when its caller has no folder yet (none
// remembered, or a bare file name proposed): the user's Documents folder, or
// the Pictures folder for pictures (each the home folder when missing).
enum class StartIn { Documents, Pictures };

// How a save dialog completes a name typed without the file's extension:
// WhenNone adds the default suffix to a name that has no extension at all;
// Always to every name that does not end with it (one kind of file only).
enum class Suffix { WhenNone, Always };

struct FileDialogRequest {
    enum Kind { Open, OpenMany, Save, Folder } kind = Open;
    QWidget* parent = nullptr;
    QString caption;
    // The start folder or the proposed file, always absolute: a caller's empty
    // or relative one is resolved under the StartIn folder first.
    QString directory;
    QString filter;          // Qt filter string, e.g. "Text files (*.txt);;All files (*)"
    QString defaultSuffix;   // Save: "txt" is added to a name typed without an extension
};

struct ProcessRequest {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    bool wait = false;        // wait for the end (output captured) or start detached
    int timeoutMs = 30000;    // only when waiting
};
struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    QByteArray output;        // standard output (when waited for)
    QByteArray errors;        // standard error (when waited for)
};

struct Hooks {
    std::function<int(const MessageBoxRequest&)> messageBox;
    // Returns the chosen paths; empty when cancelled.
    std::function<QStringList(const FileDialogRequest&)> fileDialog;
    // Returns true and sets colour (0x00BBGGRR) when chosen.
    std::function<bool(QWidget* parent, uint32_t& colorref)> colorDialog;
    std::function<bool(const QString& urlOrPath)> openExternal;
    std::function<ProcessResult(const ProcessRequest&)> process;
    // The system's alert sound; type is the message-box icon it stands for.
    std::function<void(unsigned type)> beep;
    // Shows the writer why a command did nothing (see beep below).
    std::function<void(QWidget* where, const QString& why)> showReason;
};

// Installs hooks (members left empty keep the real behaviour). Returns the previous set.
Hooks setHooks(Hooks hooks);
const Hooks& hooks();
// The real behaviour under the hooks: the window layer installs the Qt dialogs
// here (installWidgetDefaults). Without it a message box is written to stderr and
// answers Cancel/No, and file and colour dialogs answer "cancelled".
void setDefaultHooks(Hooks hooks);

int messageBox(QWidget* parent, const QString& text, const QString& caption = QString(), unsigned type = MB_OK);
// With the buttons' own words ("Close without saving", "Cancel" for MB_OKCANCEL).
int messageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type,
               const QStringList& buttonTexts);
// The application's caption is used.
int messageBox(const QString& text, unsigned type = MB_OK);
// A report of something that happened in the background (see
// MessageBoxRequest::background): keys typed meanwhile stay with the window
// they were typed into.
void notice(QWidget* parent, const QString& text, unsigned icon = MB_ICONERROR);

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        StartIn start = StartIn::Documents);
QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                             StartIn start = StartIn::Documents);
// A save dialog. With a default suffix the dialog adds it to a name typed
// without one, so that its question before replacing a file is about the file
// really written. A name that still lacks it (a dialog that does not add it, or
// the Always rule) gets it here, and when that file exists the user is asked
// before it is replaced. A file the writer's open work lives in (HeldFiles.h:
// a project's document or side file, a tab's file, or a link to one) is asked
// about by name instead, No the default. No answers as a cancelled dialog (an
// empty name).
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        const QString& defaultSuffix = QString(), Suffix rule = Suffix::WhenNone,
                        StartIn start = StartIn::Documents);
QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
// The folder a dialog starts in when its caller has none (see StartIn).
QString defaultStartFolder(StartIn start);
bool chooseColor(QWidget* parent, uint32_t& colorref);

// Hands a URL (http, https, mailto) or a local file or folder to the desktop
// (the openExternal hook in tests). When the desktop refuses it (no program
// for it, the file is gone) the writer is told why and where over parent
// (desktopRefusal) and false is returned. Everything the program hands to
// the desktop goes through here.
bool openExternal(QWidget* parent, const QString& urlOrPath);
// What the writer is told when the desktop refused urlOrPath: why, and the
// address or the file's or folder's place.
QString desktopRefusal(const QString& urlOrPath);
// A command that could not do what was asked: the error beep (MessageBeep;
// silent on many desktops, and without a window layer) and its reason, which
// the writer reads in the status bar of the main window `where` belongs to.
// Every beep of the program goes through here.
void beep(QWidget* where, const QString& why, unsigned type = MB_ICONERROR);
// The reason alone, for a command that says why without a sound.
void showReason(QWidget* where, const QString& why);
// Starts an outside program with an argument list (never a shell command line).
ProcessResult runProcess(const ProcessRequest& request);

} // namespace tw::ui
