#pragma once
// Numbered pictures kept beside the words of a dictionary or an item list.
// Texts refer to a picture by "#IMG:" followed by its id (dictionary entry
// texts by "<#IMG:%d>"); the owners resolve those against m_entries.
//
// Archive form (little-endian):
//   int32 count; count x (int32 id, image block, byte 0); byte 0.
// Image block (CISImageEx::Serialize):
//   int32 present (0 or 1); when present: int32 width, int32 height,
//   int32 bytes per pixel (3 or 4), int32 PNG length n, n bytes of PNG
//   (8 bits per channel, colour type 2 or 6); then int32 -1 always.
// A present block whose header is wrong, or whose PNG is missing, too short
// for the size it claims, or does not decode to that size, is damaged: its
// image becomes a placeholder that keeps the block, and nothing is allocated
// for a size the bytes present cannot hold. The pictures of one file (every
// block read through one reader) share its budget of decoded pixels
// (tw::ArchiveReader::kPixelBudget): those past it are kept undecoded the
// same way. They share the memory of the file's read too, which the reader
// counts (tw::ArchiveReader::pictureBytes): once the pictures before it
// leave no room for a picture whole, it is read smaller. Only a length that
// runs past the archive throws.
#include <memory>
#include <vector>

#include "imaging/ISImageEx.h"

struct ImageCollectionEntry {
    int m_nId = 0;
    CISImageEx m_image;
};

class CImageCollection {
public:
    CImageCollection() = default;
    ~CImageCollection() { RemoveAll(); }
    CImageCollection(const CImageCollection&) = delete;
    CImageCollection& operator=(const CImageCollection&) = delete;

    // Deletes every entry; the next id is kept.
    void RemoveAll() { m_entries.clear(); }
    // Adds a copy of the image (cut to its top-left maxWidth x maxHeight when both
    // maxima are positive and it is larger); returns the new id, or -1.
    int Add(const CISImageEx& image, int maxWidth = 0, int maxHeight = 0);
    // Adds a copy of the image at its full size; returns the new id, or -1.
    int AddImage(const CISImageEx& image) { return Add(image, 0, 0); }
    // Deletes the first entry with that id: 1 when found, else 0.
    int Remove(int id);
    // Storing throws tw::ArchiveError when a picture cannot be encoded.
    void Serialize(tw::ArchiveWriter& ar) const;
    // Loading throws tw::ArchiveError for short input or a block that cannot
    // be followed; a damaged picture, or one past the file's budget, is kept
    // as a placeholder in its entry (CISImageEx::IsPlaceholder).
    void Serialize(tw::ArchiveReader& ar);
    // The decoded pixels the stored pictures take when read back.
    uint64_t StoredPixels() const;

    int m_nNextId = 1;
    std::vector<std::unique_ptr<ImageCollectionEntry>> m_entries;
};
