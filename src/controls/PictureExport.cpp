/*
 * Takes a picture from the save dialog to a file, and settles the type before any drawing is done.
 * The picture is then rendered, encoded into memory and written, each step only if the one before
 * succeeded. The worker's job leaves its outcome in the local variables reason and written, which
 * are read once RunJobWithProgress has returned.
 */
#include "controls/PictureExport.h"

#include <QFileInfo>
#include <QImage>

#include "controls/JobWait.h"
#include "imaging/ISImageEx.h"
#include "imaging/ImageFiles.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"

int PictureExportType(QString& path)
{
    if (QFileInfo(path).suffix().isEmpty()) {
        // A trailing dot also counts as no extension and is removed first, so both "chart" and
        // "chart." become "chart.png".
        if (path.endsWith(QLatin1Char('.')))
            path.chop(1);
        path += QStringLiteral(".png");
    }
    const int type = GetImageTypeFromExtension(path);
    // Metafiles are read, never written.
    return type == IMGTYPE_WMF || type == IMGTYPE_EMF ? int(IMGTYPE_UNKNOWN) : type;
}

bool ExportPictureAs(QWidget* parent, const QString& proposedName, const std::function<QImage()>& render,
                     bool renderOnWorker)
{
    // A name without an extension is completed to ".png" by the dialog, which
    // asks before it replaces that file.
    const QString chosen = tw::ui::getSaveFileName(
        parent, QString(), proposedName,
        QStringLiteral("PNG Files (*.png);;JPEG Files (*.jpg *.jpeg);;Windows BMP Files (*.bmp)"), QStringLiteral("png"),
        tw::ui::Suffix::WhenNone, tw::ui::StartIn::Pictures);
    if (chosen.isEmpty())
        return false;
    // PictureExportType may change the path, so it gets a copy, and the message below can still
    // show the name as chosen.
    QString path = chosen;
    const int type = PictureExportType(path);
    if (type == IMGTYPE_UNKNOWN) {
        tw::ui::messageBox(parent,
                           QStringLiteral("The picture was not saved: %1\nThe program writes pictures as .png, .jpg, "
                                          ".bmp, .gif, .tif, .tga, .pcx, .psd or .wbmp files.")
                               .arg(chosen),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return false;
    }
    // Encoding a large picture takes seconds: it is done on a worker, with
    // the progress window's Stop (nothing is written then).
    QImage drawn;
    // A render that touches windows has to run here, on the calling thread, before the job starts.
    if (!renderOnWorker)
        drawn = render();
    QString reason;
    bool written = false;
    const bool finished = tw::RunJobWithProgress(
        parent, {QStringLiteral("Export as Image"), QStringLiteral("Saving the picture %1...").arg(path)},
        [&](JobProgress& job) {
            CISImageEx picture;
            std::string bytes;
            if (renderOnWorker)
                drawn = render();
            // The first step that fails sets the reason. No file is touched until the encoding has
            // succeeded, and a stop is looked for once more just before writing.
            if (picture.FromQImage(drawn) != IMG_OK || picture.IsEmpty())
                reason = QStringLiteral("The picture could not be made.");
            else if (const int rc = picture.SaveToDest(bytes, type); rc == IMG_NO_DECODER)
                reason = DecoderProblem();
            else if (rc != IMG_OK)
                reason = QStringLiteral("The picture could not be encoded.");
            else if (!job.StopRequested())
                written = tw::saveFileAtomic(path, bytes, &reason);
        },
        kExportProgressAfterMs);
    // A stopped job may leave reason empty and written false, so it must return before the error
    // message below.
    if (!finished)
        return false;
    if (written)
        return true;
    tw::ui::messageBox(parent, QStringLiteral("The picture could not be saved: %1\n%2").arg(path, reason), QString(),
                       tw::ui::MB_OK | tw::ui::MB_ICONERROR);
    return false;
}
