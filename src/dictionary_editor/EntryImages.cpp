/*
 * Brings picture files into the dictionary and produces the texts that describe its pictures.
 * AddImageFile loads a file, has FitPicture shrink it, checks the result against the picture
 * budget and only then touches the dictionary. The entry and the picture are tied by number alone:
 * the entry's text names the picture's id in the collection, and AllImagesText writes the same
 * form for the whole collection.
 */
#include "dictionary_editor/EntryImages.h"

#include <QFileInfo>
#include <QMimeData>
#include <QSize>
#include <QUrl>

#include "imaging/ISImageEx.h"
#include "imaging/PictureBudget.h"
#include "language/Dictionary.h"
#include "language/WordList.h"
#include "platform/Settings.h"

namespace dicted {

namespace {
constexpr int kPictureSide = 260;
}

// A width of 0 or less gives the default result, 0 x 0 with both flags false, so FitPicture leaves
// such an image alone. Sharpening goes by width alone: when the fitted width is 260, a picture 521
// wide is sharpened and one 520 wide is not, since 520 is not more than 2 * 260.
PictureFit FitPictureSize(int width, int height)
{
    PictureFit fit;
    if (width <= 0) return fit;
    const QSize size = FitPictureWithin(width, height, kPictureSide, kPictureSide);
    fit.resized = size != QSize(width, height);
    fit.width = size.width();
    fit.height = size.height();
    fit.sharpened = width > 2 * size.width();
    return fit;
}

PictureFit FitPicture(CISImageEx& image)
{
    PictureFit fit = FitPictureSize(int(image.Width()), int(image.Height()));
    if (fit.resized) image.Resize(QSize(fit.width, fit.height));
    if (fit.sharpened) image.Sharpen();
    return fit;
}

bool AddImageFile(CDictionary& dictionary, const std::string& headWord, const QString& path, QString* refused)
{
    CISImageEx image;
    const int result = image.Load(path, IMGTYPE_UNKNOWN);
    const QString name = QFileInfo(path).fileName();
    // A load can report success and still give an empty image; the message then gets
    // IMG_EMPTY_OR_UNKNOWN as its reason in place of IMG_OK.
    if (result != IMG_OK || image.IsEmpty()) {
        if (refused) *refused = tw::imaging::PictureNotReadMessage(name, result != IMG_OK ? result : IMG_EMPTY_OR_UNKNOWN);
        return false;
    }
    if (image.Width() < 2) {
        if (refused) *refused = QStringLiteral("The picture \"%1\" is not added: it is narrower than 2 pixels.").arg(name);
        return false;
    }
    // Fitting comes before the budget check, so that the picture is measured at the size it will
    // be stored in, not the size of the file.
    FitPicture(image);
    if (!tw::imaging::FitsPictureBudget(dictionary.images.StoredPixels(), image)) {
        if (refused) *refused = tw::imaging::PictureNotAddedMessage(name);
        return false;
    }
    // The picture's number is not known until AddImage returns, so the entry starts with a text
    // without one. Adding the picture only after the entry is found keeps the collection free of a
    // picture that no entry names.
    const uint32_t hash = dictionary.wordStore.AddEntry(headWord, "<#IMG>", int32_t(headWord.size()), 0, kKindImage);
    if (hash != 0) {
        if (DictionaryEntry* entry = dictionary.wordStore.FindEntryByHash(headWord, hash)) {
            const int number = dictionary.AddImage(image);
            DictionaryEntry::SetTextUncompressed(*entry, "<#IMG:" + std::to_string(number) + ">");
        }
    }
    return true;
}

QString PictureStatusText(const CDictionary& dictionary)
{
    const int images = int(dictionary.images.m_entries.size());
    if (images == 0) return QStringLiteral("Number of entries %1").arg(dictionary.GetEntryCount());
    return QStringLiteral("Number of entries %1, images %2").arg(dictionary.GetEntryCount()).arg(images);
}

QString FirstDroppedFile(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return QString();
    return urls.first().toLocalFile();
}

QString PictureFolder()
{
    return tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("PathImg"));
}

void RememberPictureFolder(const QString& chosenFile)
{
    QString p = chosenFile;
    // Both kinds of separator are accepted: "C:\pics\cat.png" stores "C:/pics". A bare file name
    // has no folder and leaves the setting as it was.
    p.replace(u'\\', u'/');
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash >= 0) tw::Settings::setString(QStringLiteral("Document"), QStringLiteral("PathImg"), p.left(slash));
}

std::string AllImagesText(const CDictionary& dictionary)
{
    // Pictures with an id of 0 or less are left out; if no others exist, the text is "no images"
    // although the collection is not empty.
    CWordList list;
    for (const auto& entry : dictionary.images.m_entries)
        if (entry->m_nId > 0) list.AddOrCount("<#IMG:" + std::to_string(entry->m_nId) + ">");
    return list.IsEmpty() ? std::string("no images") : list.JoinComma();
}

} // namespace dicted
