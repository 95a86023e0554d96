/*
 * Keeps one table of picture kinds and derives from it both the check of a file name's extension
 * and the filter text of an open dialog, so a kind added to the table reaches both.
 */
#include "imaging/PictureFormats.h"

namespace tw::imaging {

const std::vector<PictureFormat>& ReadablePictureFormats()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. Extensions must be lower case, since the lookup lowers only the path's.
    static const std::vector<PictureFormat> formats = {
        {QStringLiteral("PNG Files"), {QStringLiteral("png")}},
        {QStringLiteral("JPEG Files"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
        {QStringLiteral("Windows BMP Files"), {QStringLiteral("bmp")}},
        {QStringLiteral("ZSoft PCX Files"), {QStringLiteral("pcx")}},
        {QStringLiteral("Targa TGA Files"), {QStringLiteral("tga")}},
        {QStringLiteral("TIFF Files"), {QStringLiteral("tif"), QStringLiteral("tiff")}},
        {QStringLiteral("GIF Files"), {QStringLiteral("gif")}},
        {QStringLiteral("Adobe Photoshop"), {QStringLiteral("psd")}},
        {QStringLiteral("WEBP Format"), {QStringLiteral("webp")}},
        {QStringLiteral("Metafile"), {QStringLiteral("wmf")}},
    };
    return formats;
}

bool HasReadablePictureExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A slash after the last dot means the dot belongs to a folder: "shots.png/readme" has no
    // extension.
    if (dot < 0 || path.indexOf(u'/', dot) >= 0)
        return false;
    const QString extension = path.mid(dot + 1).toLower();
    for (const PictureFormat& f : ReadablePictureFormats())
        if (f.extensions.contains(extension))
            return true;
    return false;
}

namespace {

QString Patterns(const QStringList& extensions)
{
    QStringList out;
    // "jpg" gives "*.jpg *.JPG".
    for (const QString& e : extensions)
        out << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    return out.join(u' ');
}

} // namespace

QString PictureOpenFilter()
{
    QStringList all;
    for (const PictureFormat& f : ReadablePictureFormats())
        all << f.extensions;
    QStringList filters = {QStringLiteral("All Supported Image Files (%1)").arg(Patterns(all))};
    for (const PictureFormat& f : ReadablePictureFormats())
        filters << QStringLiteral("%1 (%2)").arg(f.name, Patterns(f.extensions));
    filters << QStringLiteral("All files (*)");
    // Qt's file dialogs split the filter at each ";;".
    return filters.join(QStringLiteral(";;"));
}

} // namespace tw::imaging
