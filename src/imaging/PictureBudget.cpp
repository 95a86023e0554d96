#include "imaging/PictureBudget.h"

#include <algorithm>
#include <cmath>

#include "imaging/ISImageEx.h"
#include "imaging/ImageFiles.h"
#include "imaging/ImagingInternal.h"
#include "platform/Archive.h"

namespace tw::imaging {

namespace {

QString budgetText()
{
    return QStringLiteral("together the pictures of one file may take at most %1 MB of memory")
        .arg(tw::ArchiveReader::kPixelBudgetMegabytes);
}

} // namespace

bool FitsPictureBudget(uint64_t stored, const CISImageEx& picture)
{
    return tw::FitsPixelBudget(stored, picture.StoredPixels());
}

QString PictureNotAddedMessage(const QString& name)
{
    return QStringLiteral("The picture \"%1\" is not added: this document holds as many pictures as it can (%2).")
        .arg(name, budgetText());
}

QString PictureNotReadMessage(const QString& name, int result)
{
    QString why;
    switch (result) {
    case IMG_TOO_LARGE:
        why = QStringLiteral("it is larger than the program can open (at most %1 pixels a side and %2 million pixels, "
                             "within %3 MB of memory)")
                  .arg(DecoderMaxSide())
                  .arg(DecoderMaxArea() / 1000000)
                  .arg(tw::ArchiveReader::kPixelBudgetMegabytes);
        break;
    case IMG_DAMAGED:
        why = QStringLiteral("the file is damaged or cut short");
        break;
    case IMG_NO_MEMORY:
        why = QStringLiteral("there is not enough memory for it");
        break;
    case IMG_NO_FILE:
    case IMG_NOT_READ:
        why = QStringLiteral("the file could not be read");
        break;
    case IMG_NO_DECODER:
        why = DecoderProblem();
        break;
    default:
        why = QStringLiteral("it is not a picture the program can read");
        break;
    }
    return QStringLiteral("The picture \"%1\" is not added: %2.").arg(name, why);
}

QString NoRoomForPictureText()
{
    return QStringLiteral("This document holds as many pictures as it can (%1).").arg(budgetText());
}

QSize StorableSize(QSize size)
{
    const double w = std::max(1, size.width()), h = std::max(1, size.height());
    double scale = std::min({1.0, double(kMaxImageSide) / w, double(kMaxImageSide) / h});
    scale = std::min(scale, std::sqrt(double(kMaxBlockArea) / (w * h)));
    if (scale >= 1.0)
        return QSize(int(w), int(h));
    // Rounded down, so that the scaled size stays within the limits.
    return QSize(std::max(1, int(w * scale)), std::max(1, int(h * scale)));
}

QString PlaceholderNote(const QString& name, const CISImageEx& picture)
{
    if (!picture.IsPlaceholder())
        return {};
    if (picture.PlaceholderReason() == CISImageEx::KeptReason::OverBudget)
        return QStringLiteral("%1: not opened, %2").arg(name, budgetText());
    return QStringLiteral("%1: damaged").arg(name);
}

QString PlaceholderMessage(const QString& document, const QStringList& notes)
{
    if (notes.isEmpty())
        return {};
    constexpr qsizetype kShown = 20;
    QString text = QStringLiteral("Some pictures of %1 could not be opened. They are shown as grey placeholders and "
                                  "kept in the file as they are:")
                       .arg(document);
    for (qsizetype i = 0; i < notes.size() && i < kShown; ++i)
        text += QStringLiteral("\n- ") + notes[i];
    if (notes.size() > kShown)
        text += QStringLiteral("\n... and %1 more").arg(notes.size() - kShown);
    return text;
}

} // namespace tw::imaging
