/*
 * Decides whether pictures fit the memory limits, works out the reduced size of one that does not,
 * and words what the user is told. Two limits are kept apart: the pixel budget shared by the
 * pictures of a document, and the memory for reading, an atomic that tests can replace for a
 * while. PictureReadSize uses FitsPictureRead both as its first test and to correct its rounded
 * result, so the two always agree on what fits.
 */
#include "imaging/PictureBudget.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "imaging/ISImageEx.h"
#include "imaging/ImageFiles.h"
#include "imaging/ImagingInternal.h"
#include "platform/Archive.h"

namespace tw::imaging {

namespace {

// Worded as a clause without capital or full stop, because callers set it in brackets or after a
// comma.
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
    // Both texts go into one arg call, which replaces them in a single pass: a "%2" inside a file
    // name stays as it is.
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
                  .arg(PictureReadMemory() >> 20);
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
        // This reason is the text stored when the decoder module failed to open, with the WebP
        // problem on a second line if there is one.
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
    // Empty or negative sides count as 1, which keeps the divisions below away from zero.
    const double w = std::max(1, size.width()), h = std::max(1, size.height());
    double scale = std::min({1.0, double(kMaxImageSide) / w, double(kMaxImageSide) / h});
    // Area falls with the square of the scale, hence the root: a picture of four times
    // kMaxBlockArea gets 0.5 a side.
    scale = std::min(scale, std::sqrt(double(kMaxBlockArea) / (w * h)));
    if (scale >= 1.0)
        return QSize(int(w), int(h));
    // Rounded down, so that the scaled size stays within the limits.
    return QSize(std::max(1, int(w * scale)), std::max(1, int(h * scale)));
}

namespace {
std::atomic<uint64_t> g_readMemory{kDecoderMemory};
std::atomic<uint64_t> g_largestRead{0};
} // namespace

uint64_t PictureReadMemory()
{
    return g_readMemory.load(std::memory_order_relaxed);
}

bool FitsPictureRead(uint64_t width, uint64_t height, unsigned bytesPerPixel, uint64_t besideBytes)
{
    const uint64_t memory = PictureReadMemory();
    // A picture without pixels needs no memory, and a zero width must not reach the division
    // below.
    if (width == 0 || height == 0)
        return true;
    // Without the first test the subtraction below would wrap around when besideBytes exceeds the
    // limit.
    if (besideBytes > memory || width > memory || height > memory)
        return false;
    const uint64_t room = (memory - besideBytes) / std::max(1u, bytesPerPixel);
    // Dividing avoids a product of width and height that could overflow. With room for 100 pixels
    // and a width of 30, 100 / 30 gives 3, so a height of 3 fits and 4 does not.
    return height <= room / width;
}

ReadSize PictureReadSize(uint64_t width, uint64_t height, unsigned bytesPerPixel, uint64_t besideBytes)
{
    if (FitsPictureRead(width, height, bytesPerPixel, besideBytes))
        return ReadSize{unsigned(width), unsigned(height)};
    const uint64_t memory = PictureReadMemory();
    // Nothing is left for even one pixel, so the result is empty.
    if (besideBytes >= memory)
        return {};
    const double room = double((memory - besideBytes) / std::max(1u, bytesPerPixel));
    // Neither side is zero here, since FitsPictureRead accepts those. Example: a limit of 1200
    // bytes with 300 beside and 3 bytes a pixel leaves room for 300 pixels; 40 x 30 is 1200
    // pixels, so the scale is 0.5 and the result 20 x 15.
    const double scale = std::sqrt(room / (double(width) * double(height)));
    uint64_t w = std::max<uint64_t>(1, uint64_t(double(width) * scale));
    uint64_t h = std::max<uint64_t>(1, uint64_t(double(height) * scale));
    // Rounded down; a side of 1 in an extreme shape may leave the other too long.
    while (!FitsPictureRead(w, h, bytesPerPixel, besideBytes)) {
        // The longer side gives way first. With room for 100 pixels, 100000 x 1 scales to 3162 x 1
        // and is then cut down to 100 x 1. If 1 x 1 does not fit either, the result is empty.
        if (w >= h && w > 1)
            --w;
        else if (h > 1)
            --h;
        else
            return {};
    }
    return ReadSize{unsigned(w), unsigned(h)};
}

// The limit is shared by the whole process; nested scopes must end in reverse order, or an older
// limit is put back too early.
ScopedPictureReadMemoryForTests::ScopedPictureReadMemoryForTests(uint64_t bytes)
    : m_previous(g_readMemory.exchange(bytes))
{
}

ScopedPictureReadMemoryForTests::~ScopedPictureReadMemoryForTests()
{
    g_readMemory = m_previous;
}

void NotePictureRead(uint64_t bytes)
{
    uint64_t seen = g_largestRead.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this value is stored or another thread
    // has recorded one at least as large.
    while (bytes > seen && !g_largestRead.compare_exchange_weak(seen, bytes)) {
    }
}

uint64_t LargestPictureReadForTests()
{
    return g_largestRead.load();
}

void ResetLargestPictureReadForTests()
{
    g_largestRead = 0;
}

QString PlaceholderNote(const QString& name, const CISImageEx& picture)
{
    if (!picture.IsPlaceholder())
        return {};
    // The pictures of one file share the memory of its read: a picture may
    // find less of it than a picture alone would.
    const QString memory =
        QStringLiteral("the pictures of one file may take at most %1 MB of memory together when they are read")
            .arg(PictureReadMemory() >> 20);
    // Only a picture not opened (or damaged) is a grey placeholder on the
    // screen; one shown smaller is there to see.
    const QString grey = QStringLiteral("; it is shown as a grey placeholder");
    // OverBudget quotes the document's budget, while TooLarge and Scaled quote the memory for
    // reading.
    switch (picture.PlaceholderReason()) {
    case CISImageEx::KeptReason::OverBudget:
        return QStringLiteral("%1: not opened, %2").arg(name, budgetText()) + grey;
    case CISImageEx::KeptReason::TooLarge:
        return QStringLiteral("%1: not opened, %2").arg(name, memory) + grey;
    case CISImageEx::KeptReason::Scaled:
        return QStringLiteral("%1: shown smaller, at %2 x %3 of its %4 x %5 pixels (%6); the file keeps it whole")
            .arg(name)
            .arg(picture.Width())
            .arg(picture.Height())
            .arg(picture.StoredWidth())
            .arg(picture.StoredHeight())
            .arg(memory);
    // Leaves the switch for the return below, which also serves any value without a case.
    case CISImageEx::KeptReason::Damaged:
        break;
    }
    return QStringLiteral("%1: damaged").arg(name) + grey;
}

QString PlaceholderMessage(const QString& document, const QStringList& notes)
{
    if (notes.isEmpty())
        return {};
    constexpr qsizetype kShown = 20;
    QString text = QStringLiteral("Some pictures of %1 could not be opened whole. Each is kept in the file as it is:")
                       .arg(document);
    for (qsizetype i = 0; i < notes.size() && i < kShown; ++i)
        text += QStringLiteral("\n- ") + notes[i];
    // With 23 notes, 20 are listed and this line says 3 more.
    if (notes.size() > kShown)
        text += QStringLiteral("\n... and %1 more").arg(notes.size() - kShown);
    return text;
}

} // namespace tw::imaging
