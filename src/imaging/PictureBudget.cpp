#include "imaging/PictureBudget.h"

#include <algorithm>
#include <cmath>

#include "imaging/ISImageEx.h"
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
