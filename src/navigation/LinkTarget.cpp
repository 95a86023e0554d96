#include "navigation/LinkTarget.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include "platform/SafePath.h"
#include "platform/UiHooks.h"

namespace {

// Names of documents: text, office files, books, pictures, sound and film,
// which a desktop shows in a viewer or an editor. A name not listed here is
// refused, whatever program it belongs to, so a new launcher, installer or
// connection file needs no entry to stay closed.
bool DocumentSuffix(const QString& suffix)
{
    static const char* const kDocuments[] = {
        // Text and office documents.
        "txt", "text", "md", "markdown", "rtf", "pdf", "csv", "tsv", "odt", "ods", "odp", "odg", "fodt", "fods",
        "doc", "docx", "xls", "xlsx", "ppt", "pptx", "wpd", "wps", "pages", "abw", "tex", "log", "htm", "html",
        "xhtml", "epub", "mobi", "azw3", "fb2", "djvu",
        // Pictures.
        "png", "jpg", "jpeg", "jpe", "gif", "bmp", "tif", "tiff", "webp", "pcx", "tga", "psd", "wbmp", "pcd",
        "heic", "avif",
        // Sound and film.
        "mp3", "ogg", "oga", "opus", "wav", "flac", "m4a", "aac", "mp4", "m4v", "mkv", "webm", "avi", "mov",
        "ogv", "mpg", "mpeg",
    };
    for (const char* d : kDocuments)
        if (suffix.compare(QLatin1String(d), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Contents that are programs whatever their name says.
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
        if (!DocumentSuffix(f.suffix()) || ProgramType(f))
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
        return tw::ui::openExternal(parent, target);
    tw::ui::messageBox(parent,
                       QStringLiteral("This link is not opened: %1\nOnly web addresses (http, https) and existing "
                                      "documents that are not programs can be opened.")
                           .arg(link.trimmed()),
                       QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    return false;
}
