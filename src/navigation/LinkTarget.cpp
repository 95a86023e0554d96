#include "navigation/LinkTarget.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include "platform/SafePath.h"
#include "platform/UiHooks.h"

namespace {

// Names a desktop, Wine, a shell or an installer would run or install.
bool ProgramSuffix(const QString& suffix)
{
    static const char* const kPrograms[] = {
        "desktop", "exe", "com", "bat", "cmd", "msi", "msp", "msc", "scr", "pif", "lnk", "cpl", "hta", "inf",
        "reg", "vbs", "vbe", "jse", "wsf", "wsh", "ps1", "psm1", "sh", "bash", "csh", "ksh", "zsh", "fish",
        "command", "py", "pyw", "pl", "rb", "php", "jar", "run", "bin", "appimage", "deb", "rpm", "apk",
        "flatpakref", "flatpak", "snap", "application", "gadget", "elf", "out", "x86_64",
        // Launchers: files that name a program elsewhere (on the web, in a
        // share) that the desktop fetches and starts, and installers of
        // browser or Windows packages.
        "jnlp", "class", "pyc", "pyo", "pyz", "pyzw", "js", "mjs", "jsx", "lua", "tcl", "awk", "kdelnk", "url",
        "website", "webloc", "appref-ms", "xbap", "vb", "ws", "wsc", "sct", "scf", "chm", "mst", "msix",
        "msixbundle", "appx", "appxbundle", "settingcontent-ms", "library-ms", "air", "xpi", "crx",
        "flatpakrepo", "theme",
        // Connection files that a remote-desktop client opens and logs on with.
        "rdp", "ica", "vnc", "remmina", "vv",
    };
    for (const char* p : kPrograms)
        if (suffix.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Types that are programs whatever their name says.
bool ProgramType(const QFileInfo& file)
{
    static const char* const kTypes[] = {
        "application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
        "application/x-ms-dos-executable", "application/x-msdownload", "application/x-msi",
        "application/x-ms-shortcut", "application/x-desktop", "application/x-shellscript",
        "application/x-java-archive", "application/vnd.microsoft.portable-executable", "application/x-bat",
        "application/x-msdos-program", "application/x-appimage", "application/vnd.appimage",
        "application/x-java-jnlp-file", "application/x-java", "application/x-ms-application",
        "application/x-mswinurl", "application/x-xbap", "application/x-flatpak", "application/vnd.flatpak",
        "application/vnd.flatpak.ref", "application/vnd.flatpak.repo", "application/x-xpinstall",
        "application/x-chrome-extension", "application/vnd.ms-htmlhelp", "application/x-ms-ne-executable",
        "application/x-pef-executable", "application/x-rdp", "application/x-ica",
    };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    for (const char* t : kTypes)
        if (type.inherits(QLatin1String(t)))
            return true;
    return false;
}

} // namespace

LinkTargetKind ClassifyLinkTarget(const QString& link, QString* target)
{
    const QString text = link.trimmed();
    if (text.isEmpty())
        return LinkTargetKind::Refused;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!url.isValid() || url.host().isEmpty())
            return LinkTargetKind::Refused;
        if (target)
            *target = url.toString();
        return LinkTargetKind::Web;
    }
    // Any other scheme, and a path relative to nothing, is refused.
    if (!text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1Char('\\')))
        return LinkTargetKind::Refused;
    const QFileInfo file(tw::paths::fromStored(text));
    if (!file.exists() || !file.isFile() || file.isExecutable())
        return LinkTargetKind::Refused;
    // A link to a document is judged by what it points at, too.
    const QFileInfo real(file.canonicalFilePath());
    for (const QFileInfo& f : {file, real})
        if (ProgramSuffix(f.suffix()) || ProgramType(f))
            return LinkTargetKind::Refused;
    if (real.isExecutable())
        return LinkTargetKind::Refused;
    if (target)
        *target = real.absoluteFilePath();
    return LinkTargetKind::Document;
}

bool OpenLinkFromFile(QWidget* parent, const QString& link)
{
    QString target;
    if (ClassifyLinkTarget(link, &target) != LinkTargetKind::Refused)
        return tw::ui::openExternal(target);
    tw::ui::messageBox(parent,
                       QStringLiteral("This link is not opened: %1\nOnly web addresses (http, https) and existing "
                                      "documents that are not programs can be opened.")
                           .arg(link.trimmed()),
                       QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    return false;
}
