#pragma once
// CISImageEx: the one raster image type of the program. It owns a pixel buffer
// with its size, depth and palette, converts between depths, draws into a
// QPainter, resizes, crops, sharpens, fills, writes a fixed text, alpha-blends,
// reads and writes image files (ImageFiles.cpp) and stores itself inside the
// program's archives as an image block (ImageCollection.cpp).
//
// Pixel layout: rows top to bottom with no padding, except that 1-bit rows are
// rounded up to whole bytes. 24-bit pixels are R,G,B; 32-bit pixels R,G,B,A;
// 8-bit and 1-bit pixels are palette indices (1-bit packed, first pixel in the
// high bit). Colours taken or given are 0x00BBGGRR values.
//
// Every operation returns a result code (ImageResult); codes above 28 are the
// decoder's own error numbers passed through.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <QString>

class QPainter;
class QPoint;
class QRect;
class QSize;
class QImage;

namespace tw {
class ArchiveReader;
class ArchiveWriter;
}

enum ImageResult : int {
    IMG_OK = 0,
    IMG_NO_MEMORY = 1,        // a pixel buffer could not be allocated
    IMG_NO_FILE = 2,          // empty path, file not opened, crop size under 1
    IMG_NOT_READ = 3,         // file could not be read whole
    IMG_EMPTY_OR_UNKNOWN = 5, // empty image, unknown type or extension, missing resource
    IMG_NO_DECODER = 6,       // the picture decoder could not be opened (DecoderProblem says why)
    IMG_BAD_DEPTH = 28,       // bit depth not supported by the operation
    // Decoder numbers given names: the picture is over the engine's limits
    // (side, area, memory or disk of the pixel cache), or the file is damaged
    // (cut short, corrupt data; the decoder's warnings count).
    IMG_TOO_LARGE = 400,
    IMG_DAMAGED = 425,
};

// Image type codes: the vocabulary of Load and SaveToDest.
enum ImageType : int {
    IMGTYPE_JPEG = 0, IMGTYPE_JPEG_GRAY = 1, IMGTYPE_BMP = 2, IMGTYPE_BMP_PAL = 3,
    IMGTYPE_PCX = 4, IMGTYPE_PCX_PAL = 5, IMGTYPE_PNG = 6, IMGTYPE_PNG_ALPHA = 7,
    IMGTYPE_NONE8 = 8, IMGTYPE_PNG_PAL = 9, IMGTYPE_TIFF = 10, IMGTYPE_TIFF_PAL = 11,
    IMGTYPE_NONE12 = 12, IMGTYPE_TIFF32 = 13, IMGTYPE_TGA = 14, IMGTYPE_TGA_PAL = 15,
    IMGTYPE_TGA32 = 16, IMGTYPE_WMF = 17, IMGTYPE_EMF = 18, IMGTYPE_PSD = 19,
    IMGTYPE_PSD_PAL = 20, IMGTYPE_WBMP = 21, IMGTYPE_TIFF1 = 22, IMGTYPE_PNG1 = 23,
    IMGTYPE_BMP1 = 24, IMGTYPE_PCD = 25, IMGTYPE_GIF = 26, IMGTYPE_WEBP = 27,
    IMGTYPE_UNKNOWN = 28,
};

// Resolution units of the read resolution and the DPI fields.
enum ResolutionUnit : int { RESUNIT_NONE = 1, RESUNIT_INCH = 2, RESUNIT_CM = 3 };

// One palette entry in the Windows order: blue, green, red, 0.
struct ImagePaletteEntry {
    uint8_t blue = 0, green = 0, red = 0, reserved = 0;
};

class CISImageEx {
public:
    CISImageEx();
    virtual ~CISImageEx();
    CISImageEx(const CISImageEx&) = delete;            // copy only through Copy (deep)
    CISImageEx& operator=(const CISImageEx&) = delete;

    // --- settings read by the file operations (set before Load / Save) ---
    int m_bFullChroma = 1;           // JPEG writing without chroma subsampling
    int m_nDesiredWidth = 0;         // JPEG reading may scale down by 2, 4 or 8 toward this
    int m_nDesiredHeight = 0;
    bool m_bPngAlpha = false;        // read PNG as 32-bit RGBA, write type 6 as RGBA
    bool m_bBmpAlpha = false;        // read BMP as 32-bit
    int m_nJpegQuality = 92;
    bool m_bJpegWriteFlag = false;   // progressive JPEG when set
    int m_nWbmpThreshold = 128;      // two-level conversion threshold for WBMP
    double m_dpiX = 300, m_dpiY = 300;
    int m_dpiUnit = RESUNIT_NONE;
    int m_nTiffCompression = 1;      // 1 none, 5 LZW, 7 JPEG, 8 deflate, 32773 PackBits
    bool m_b8BitBmpFlag = false;     // 8-bit BMP written run-length encoded when set

    // --- read-only state ---
    bool IsEmpty() const { return !m_pixels; }
    unsigned Width() const { return m_width; }
    unsigned Height() const { return m_height; }
    int BitsPerPixel() const { return m_bpp; }
    bool HasAlpha() const { return m_bAlpha; }
    void SetAlphaFlag(bool on) { m_bAlpha = on; }
    // Writable pixels: a buffer shared with a snapshot (ShareFrom) is copied
    // first, so the snapshot never sees a change.
    uint8_t* Pixels() { Detach(); return m_pixels.get(); }
    const uint8_t* Pixels() const { return m_pixels.get(); }
    size_t RowBytes() const { return RowBytesFor(m_width, m_bpp); }
    size_t ByteSize() const { return RowBytes() * m_height; }
    int PaletteSize() const { return m_paletteSize; }
    void SetPaletteSize(int n)
    {
        PaletteChanging();
        m_paletteSize = n < 0 ? 0 : (n > 256 ? 256 : n);
    }
    // Writable palette: a picture of palette indices is stored through it.
    ImagePaletteEntry* Palette()
    {
        PaletteChanging();
        return m_palette;
    }
    const ImagePaletteEntry* Palette() const { return m_palette; }
    int TypeCode() const { return m_typeCode; }
    void SetTypeCode(int t) { m_typeCode = t; }
    const QString& SourcePath() const { return m_sourcePath; }
    void SetSourcePath(const QString& p) { m_sourcePath = p; }
    double ReadResolutionX() const { return m_readResX; }
    double ReadResolutionY() const { return m_readResY; }
    int ReadResolutionUnit() const { return m_readResUnit; }
    void SetReadResolution(double x, double y, int unit) { m_readResX = x; m_readResY = y; m_readResUnit = unit; }

    // Row bytes of a depth; 0 for depths the object does not hold.
    static size_t RowBytesFor(unsigned width, int bpp);
    // Largest pixel buffer the object allocates (bytes).
    static constexpr uint64_t kMaxBufferBytes = uint64_t(1) << 31;

    // --- life cycle and buffers ---
    virtual void Free();
    int Create(unsigned width, unsigned height, int bpp);
    int CreateRGB(const QSize& size);
    int Copy(const CISImageEx& src);
    void CopyAttributes(const CISImageEx& src);
    int TakeOver(CISImageEx& src);
    // A snapshot for another thread: the attributes are copied and the pixel
    // buffer is shared, not copied. Whichever side writes pixels afterwards
    // gets its own copy first; reading the snapshot on another thread is safe
    // while this image is changed on its own.
    void ShareFrom(const CISImageEx& src);
    // Counterpart of taking a GDI bitmap: a 24-bit copy of a QImage; 5 for a null image.
    int FromQImage(const QImage& image);
    // A packed DIB (bitmap info header, palette, pixels) as found on the clipboard.
    int LoadFromDIB(const void* dib, size_t size);
    // A QImage view of the pixels for drawing (shares the buffer; valid while the
    // image is unchanged). Null for an empty image.
    QImage AsQImage() const;

    // --- conversions ---
    int ConvertTo24Bit();
    int ConvertTo32Bit();
    int ConvertTo24BitInto(CISImageEx& dst) const;
    int ConvertTo32BitInto(CISImageEx& dst) const;
    // palette == nullptr: 256-colour quantisation.
    int ConvertTo8BitInto(CISImageEx& dst, const ImagePaletteEntry* palette = nullptr, int paletteSize = 0) const;
    int ConvertToGrayInto(CISImageEx& dst) const;
    int ConvertToTwoLevelInto(CISImageEx& dst, int threshold) const;
    int ConvertTo1BitInto(CISImageEx& dst, int threshold, int method) const;
    int SplitAlphaInto(CISImageEx& rgb, CISImageEx& alpha) const;
    // The two-level rule shared by every path: white when the colour's
    // brightness (0.299 R + 0.587 G + 0.114 B, rounded) is above the threshold.
    static bool IsTwoLevelWhite(uint8_t r, uint8_t g, uint8_t b, int threshold);

    // --- drawing ---
    int Draw(QPainter& p, const QPoint& topLeft) const;
    int DrawStripFrame(QPainter& p, const QPoint& topLeft, int index, int count) const;
    int DrawRGBClipped(QPainter& p, int x, int y, int maxWidth, int maxHeight) const;
    int StretchDraw(QPainter& p, const QRect& rect) const;

    // --- editing ---
    int ScaleToFitFrom(const CISImageEx& src, unsigned maxWidth, unsigned maxHeight);
    int CreateResized(const QSize& size, const CISImageEx& src);
    int Resize(const QSize& size);
    // Methods 14..18 are quality classes (14/15 nearest, 16 bilinear, 17/18 smooth);
    // 20 is the two-pass bilinear resampler.
    int ResizeFrom(const CISImageEx& src, unsigned width, unsigned height, int method);
    int Crop(unsigned width, unsigned height);
    int Sharpen();
    int DrawUnavailableText(int left, int top);
    int Fill(uint32_t colorref);
    int AlphaBlendAt(const CISImageEx& src, int x, int y, double opacity);

    // --- files (ImageFiles.cpp) ---
    int Load(const QString& path, int type = IMGTYPE_UNKNOWN);
    int LoadFromMemory(const void* data, size_t size, int type = IMGTYPE_UNKNOWN);
    int Save(const QString& path) const;
    // Encodes into out in the format of the type code (the file destination's counterpart).
    int SaveToDest(std::string& out, int type) const;
    // A PNG picture compiled into the program (Qt resource path, e.g. ":/pictures/x.png").
    int LoadPngResource(const QString& resourcePath);

    // --- archive image block (ImageCollection.cpp) ---
    // Storing throws tw::ArchiveError when the picture cannot be encoded, so the
    // save fails whole instead of losing the picture. A picture that keeps
    // the block it was read from (KeepsStoredBlock) is not encoded again.
    void Serialize(tw::ArchiveWriter& ar) const;
    // Loading throws tw::ArchiveError only for an archive cut short or a
    // block whose length cannot be followed; a block that cannot be decoded,
    // or that the reader's budget of pixels has no room for, gives a
    // placeholder (below).
    void Serialize(tw::ArchiveReader& ar);

    // --- a stored picture kept as it was ---
    // A picture block the archive reader did not decode: damaged (its header
    // or its PNG), past the budget of pixels its file may take, or larger
    // than the memory one picture read may take and not readable smaller
    // (TooLarge). The image holds a small grey placeholder, and storing it
    // writes the block back byte for byte, so the file loses nothing. A block
    // larger than that memory is otherwise read smaller (Scaled): the image
    // shows it at the size that fits, and storing it still writes the block
    // as it came. Copies and snapshots keep the block; freeing the image or
    // asking for writable pixels lets go of it (the pixels are then the
    // picture).
    enum class KeptReason { Damaged, OverBudget, TooLarge, Scaled };
    bool IsPlaceholder() const { return m_kept != nullptr; }
    // A picture read whole from a block, through a reader that shares its
    // file's bytes, keeps the block while its pixels stay as they were read:
    // storing it then writes the block as it came, byte for byte, and
    // encodes nothing. The bytes were in memory for the read anyway (the
    // read counts them). Copies and snapshots share the block; any change of
    // the pixels, their size or depth (or the palette of a picture of palette
    // indices) lets go of it. So does a picture whose block a deferring
    // writer (a project's write on a worker) has encoded since: the block is
    // kept, and the next store of the same pixels writes it again.
    bool KeepsStoredBlock() const;
    // A number that names what storing the picture writes: the same while
    // its pixels stay as they are (for its copies and snapshots too), another
    // after any change. An identifying writer (tw::ArchiveWriter::identifying)
    // writes it in place of the block. 0 for an empty image. Owner's thread.
    uint64_t StoredIdentity() const;
    KeptReason PlaceholderReason() const;
    // The decoded pixels reading this picture back from a file takes: its
    // own size, or the stored block's for a placeholder (0 for an empty image
    // or a block without a size).
    uint64_t StoredPixels() const;
    // The size of the picture the file holds: the stored block's for a
    // placeholder or a picture read smaller, else the image's own.
    int StoredWidth() const;
    int StoredHeight() const;
    // The block as the file held it. Its PNG lies in bytes: a copy of the
    // block alone, or the bytes of the whole file it came in, shared with
    // the file's reader when the block is most of the file or its picture
    // was read smaller (or read whole, KeepsStoredBlock; its reason then
    // means nothing).
    struct KeptBlock {
        int32_t width = 0, height = 0, bytesPerPixel = 0;   // as stored, sound or not
        std::shared_ptr<const std::string> bytes;
        std::string_view png;
        KeptReason reason = KeptReason::Damaged;
    };

private:
    friend struct ImageFileAccess;
    friend struct ImageBlockAccess;
    int AllocateBuffer(unsigned width, unsigned height, int bpp);
    // The buffer of a picture being read (a file or a stored block): held,
    // beside what the read holds besides (the file's bytes), to the memory a
    // picture read may take (IMG_TOO_LARGE past it).
    int AllocateForRead(unsigned width, unsigned height, int bpp, uint64_t besideBytes = 0);
    // Gives this image a buffer of its own when it shares one (throws std::bad_alloc).
    void Detach();
    int ConvertToDirectInto(CISImageEx& dst, int bpp) const;   // bpp 24 or 32

    // Shows a placeholder for a block kept as it was.
    void KeepBlock(std::shared_ptr<const KeptBlock> block);
    // The block storing writes as it is (kept, read whole, or encoded by a
    // deferred store of the same pixels), or null when it is to be encoded.
    std::shared_ptr<const KeptBlock> BlockToStore() const;
    struct EncodedSlot;
    // What storing writes is about to change: the block read and the
    // identity go.
    void Changed()
    {
        m_stored.reset();
        m_slot.reset();
        m_identity = 0;
    }
    // Only a picture of palette indices is stored through its palette.
    void PaletteChanging()
    {
        if (m_bpp <= 8)
            Changed();
    }

    bool m_bAlpha = false;
    double m_readResX = 0, m_readResY = 0;
    int m_readResUnit = RESUNIT_NONE;
    unsigned m_width = 0, m_height = 0;
    int m_bpp = 0;
    int m_paletteSize = 0;
    ImagePaletteEntry m_palette[256];
    int m_typeCode = IMGTYPE_UNKNOWN;
    QString m_sourcePath;
    std::shared_ptr<uint8_t[]> m_pixels;
    std::shared_ptr<const KeptBlock> m_kept;
    // The block the pixels were read whole from (KeepsStoredBlock), or null.
    std::shared_ptr<const KeptBlock> m_stored;
    // Where the encoding of a deferred store of these pixels leaves its
    // block, shared with the snapshot that is encoded (on a worker); null
    // until a deferring writer stores the picture.
    mutable std::shared_ptr<EncodedSlot> m_slot;
    // StoredIdentity, given when first asked for (0: none yet).
    mutable uint64_t m_identity = 0;
};

// The size a picture of width x height takes inside maxWidth x maxHeight:
// its own when it fits, else shrunk keeping its shape, each side at least
// one pixel however extreme the shape (2 x 10000 fits 260 x 260 as 1 x 260).
QSize FitPictureWithin(int width, int height, int maxWidth, int maxHeight);

// Draws a packed 24-bit R,G,B buffer (rowBytes per row) with its top-left
// corner at (x, y): the drawing windows use for pixel rows of their own.
int DrawRGB(QPainter& p, const uint8_t* rgb, int width, int height, int rowBytes, int x, int y);
