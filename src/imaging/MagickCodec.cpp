// The image engine's decoder module (MagickCodec.h): the code that runs on
// Magick++. Every coder is named by the engine; warnings are thrown while a
// file is read, so that a picture cut short or with corrupt data is not
// passed off as whole; nothing thrown leaves the module.
#include "imaging/MagickCodec.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <Magick++.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "imaging/ISImageEx.h"
#include "imaging/ImagingInternal.h"

namespace {

using namespace tw::imaging;

// Wraps 8-bit "RGB" or "RGBA" pixels in a decoder image. The pixels pass
// through the decoder's raw reader, which refuses a picture over its limits
// with an exception; building the image straight from the pixels would abort
// the process in that case.
Magick::Image ImageFromPixels(const uint8_t* pixels, unsigned w, unsigned h, const char* map)
{
    Magick::Image m;
    m.quiet(true);
    m.read(Magick::Blob(pixels, size_t(w) * h * std::strlen(map)), Magick::Geometry(w, h), 8, map);
    return m;
}

// The palette writers store two colours in 1 bit and sixteen in 4 (and a
// grey palette as a grey picture); the 8-bit palette codes get 256 entries,
// the picture's own first, in the sRGB space.
void FillOutColourMap(Magick::Image& m)
{
    const size_t used = m.colorMapSize();
    if (used > 16)
        return;
    std::vector<Magick::Color> colours;
    for (size_t i = 0; i < used; ++i)
        colours.push_back(m.colorMap(i));
    m.colorMapSize(256);   // a new map of grey steps: the entries are set again below
    for (size_t i = 0; i < 256; ++i)
        m.colorMap(i, i < used ? colours[i] : Magick::Color(0, 0, 0));
    MagickCore::SyncImage(m.image());
    m.image()->colorspace = MagickCore::sRGBColorspace;
    m.image()->type = MagickCore::PaletteType;
}

// The decoder's own error number for an exception (its ExceptionType value).
int DecoderErrorCode(const std::exception& e)
{
    using namespace MagickCore;
    // Over a limit, or the pixel cache could not be had: too large.
    if (dynamic_cast<const Magick::ErrorResourceLimit*>(&e) || dynamic_cast<const Magick::ErrorCache*>(&e) ||
        dynamic_cast<const Magick::WarningResourceLimit*>(&e) || dynamic_cast<const Magick::WarningCache*>(&e))
        return IMG_TOO_LARGE;
    if (dynamic_cast<const Magick::WarningCorruptImage*>(&e)) return IMG_DAMAGED;
    if (dynamic_cast<const Magick::ErrorResourceLimit*>(&e)) return ResourceLimitError;
    if (dynamic_cast<const Magick::ErrorCorruptImage*>(&e)) return CorruptImageError;
    if (dynamic_cast<const Magick::ErrorMissingDelegate*>(&e)) return MissingDelegateError;
    if (dynamic_cast<const Magick::ErrorBlob*>(&e)) return BlobError;
    if (dynamic_cast<const Magick::ErrorFileOpen*>(&e)) return FileOpenError;
    if (dynamic_cast<const Magick::ErrorCoder*>(&e)) return CoderError;
    if (dynamic_cast<const Magick::ErrorDelegate*>(&e)) return DelegateError;
    if (dynamic_cast<const Magick::ErrorImage*>(&e)) return ImageError;
    if (dynamic_cast<const Magick::ErrorOption*>(&e)) return OptionError;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return IMG_NO_MEMORY;
    return CorruptImageError;
}

int ResolutionUnitFromDecoder(MagickCore::ResolutionType t)
{
    switch (t) {
    case MagickCore::PixelsPerInchResolution: return RESUNIT_INCH;
    case MagickCore::PixelsPerCentimeterResolution: return RESUNIT_CM;
    default: return RESUNIT_NONE;
    }
}

void Initialise(uint64_t* maxSide, uint64_t* maxArea)
{
    Magick::InitializeMagick(nullptr);
    // Every coder of the library is bounded by these; the pixel cache lives
    // in memory only (no disk, no file mapped), so that a picture past them
    // fails at once instead of writing its pixels to a temporary file.
    Magick::ResourceLimits::width(kDecoderMaxSide);
    Magick::ResourceLimits::height(kDecoderMaxSide);
    // The library counts its "area" in bytes of pixel cache held in memory
    // (more goes to disk, and there is none): the same bound as the memory.
    Magick::ResourceLimits::area(kDecoderMemory);
    Magick::ResourceLimits::memory(kDecoderMemory);
    Magick::ResourceLimits::map(0);
    Magick::ResourceLimits::disk(0);
    Magick::ResourceLimits::listLength(kDecoderMaxImages);
    // What is in force after the system policy had its say (Debian's allows
    // 128 MB of cache in memory: pictures of 16 million pixels).
    *maxSide = std::min<uint64_t>({kDecoderMaxSide, Magick::ResourceLimits::width(), Magick::ResourceLimits::height()});
    *maxArea = std::min<uint64_t>({kDecoderMaxArea, Magick::ResourceLimits::area() / kDecoderCacheBytesPerPixel,
                                   Magick::ResourceLimits::memory() / kDecoderBytesPerPixel});
}

// The time one decode may take: the coders report their progress row by row
// (or plane by plane), and past the deadline, or once the picture is no
// longer wanted, the report stops them.
struct Deadline {
    std::chrono::steady_clock::time_point end;
    const std::atomic<bool>* stop = nullptr;
    bool passed = false;
    bool stopped = false;
};

MagickCore::MagickBooleanType KeepGoing(const char*, const MagickCore::MagickOffsetType, const MagickCore::MagickSizeType,
                                        void* context)
{
    auto* d = static_cast<Deadline*>(context);
    if (d->stop && d->stop->load())
        d->stopped = true;
    else if (std::chrono::steady_clock::now() >= d->end)
        d->passed = true;
    return d->passed || d->stopped ? MagickCore::MagickFalse : MagickCore::MagickTrue;
}

// A decode ended because its picture is no longer wanted.
struct DecodeStopped {};

// Reads the bytes with the coder named, without copying them (a copy would
// double what a large file takes). Throws the decoder's exception, warnings
// included, unless the image is quiet.
void ReadFromBytes(Magick::Image& m, const char* data, size_t size, const char* coder, Deadline& deadline)
{
    m.magick(coder);   // named, so the contents never choose the coder
    MagickCore::ImageInfo* info = m.imageInfo();
    MagickCore::SetImageInfoProgressMonitor(info, &KeepGoing, &deadline);
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* read = MagickCore::BlobToImage(info, data, size, exception);
    MagickCore::SetImageInfoProgressMonitor(info, nullptr, nullptr);
    if (read) {
        // One picture only, whatever the file holds.
        if (MagickCore::Image* rest = read->next) {
            read->next = nullptr;
            rest->previous = nullptr;
            MagickCore::DestroyImageList(rest);
        }
        read->progress_monitor = nullptr;
        read->client_data = nullptr;
        // Some coders leave their warnings (corrupt data) on the picture.
        if (read->exception.severity != MagickCore::UndefinedException) {
            MagickCore::InheritException(exception, &read->exception);
            MagickCore::ClearMagickException(&read->exception);
        }
        m.replaceImage(read);
    }
    if (deadline.stopped) {
        MagickCore::DestroyExceptionInfo(exception);
        throw DecodeStopped();
    }
    if (deadline.passed) {
        // Whatever the coder made of it, the picture is not whole.
        MagickCore::DestroyExceptionInfo(exception);
        throw Magick::ErrorResourceLimit("the picture takes too long to decode");
    }
    // As the library's own wrappers do: a throw has let go of the exception already.
    Magick::throwException(exception, m.quiet());
    MagickCore::DestroyExceptionInfo(exception);
    if (!read)
        throw Magick::ErrorCorruptImage("the picture could not be read");
}

// Gives the decoded picture's pixels to the request's buffer.
int TakePixels(Magick::Image& m, const DecodeRequest& q, DecodeResult& r, const char* map)
{
    const size_t w = m.columns(), h = m.rows();
    uint8_t* pixels = nullptr;
    const int result = q.allocate(q.context, unsigned(w), unsigned(h), &pixels);
    if (result != IMG_OK)
        return result;
    m.write(0, 0, w, h, map, MagickCore::CharPixel, pixels);
    r.xResolution = m.xResolution();
    r.yResolution = m.yResolution();
    r.resolutionUnit = ResolutionUnitFromDecoder(m.resolutionUnits());
    return IMG_OK;
}

// ---- JPEG -----------------------------------------------------------------
//
// JPEG files are read with the JPEG library itself, straight into the
// request's buffer: the decoder library would hold the picture once more in
// its pixel cache (which the system's policy keeps to 16 million pixels), and
// it reads on through data that has ended, filling made-up blocks. Here the
// read stops at the first sign that the data is cut short or corrupt, the
// coefficients a file keeps are held to the decoder's memory, and the
// deadline and the stop flag are checked as the rows come.

struct JpegFailure {
    int result;
};

struct JpegErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
    int result = IMG_DAMAGED;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo, int result)
{
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->result = result;
    longjmp(errors->jump, 1);
}

void JpegErrorExit(j_common_ptr cinfo)
{
    switch (cinfo->err->msg_code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
    case JERR_TFILE_CREATE:
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        JpegFail(cinfo, IMG_TOO_LARGE);
    default:
        JpegFail(cinfo, IMG_DAMAGED);
    }
}

// The bytes of a JPEG as the library reads them.
//
// An arithmetic-coded run of data (a scan, or a restart interval of one) may
// end before its last blocks: its coder leaves out the zero bytes it would
// end with, and the decoder reads on zeros past the marker that follows, as
// every decoder does. How many a sound file leaves out grows with the plain
// or smooth part the run ends in: some 20 bytes for a photo of 24 million
// pixels whose lower part is all one colour, 60 for a refinement scan of a
// photo of 2 million pixels. A run cut short makes the decoder read on zeros
// for the rest of its picture: some hundreds of bytes but in the smallest
// pictures.
//
// So the file's bytes are served as they are, except that each run of
// arithmetic-coded data is followed by a slack of zero bytes before the
// marker that ends it (ScanSlack): the decoder reads them as the very zeros
// it would read on anyway (the picture is the same), and only a run that
// reads on past them meets its marker before its last row of blocks
// (JpegProgressMonitor). What a run leaves of its slack, the library passes
// over before the marker as extraneous bytes: no damage.
constexpr size_t kArithmeticSlack = 64;           // bytes after every run
constexpr uint64_t kBlocksPerSlackByte = 1024;    // and a byte more for so many blocks of its scan

// Where the runs of arithmetic-coded data of a JPEG end, in the order they
// come: the first 0xFF of the marker after each. The marker segments are
// walked as the library reads them; the runs of a Huffman-coded frame are
// not looked for.
class JpegCodedRuns {
public:
    explicit JpegCodedRuns(std::string_view bytes) : m_bytes(bytes) {}

    // The first end past `after`; npos when there is none.
    size_t nextEnd(size_t after)
    {
        size_t end = step();
        while (end != std::string_view::npos && end <= after)
            end = step();
        return end;
    }

private:
    static bool standsAlone(uint8_t marker)   // a marker without a length
    {
        return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
    }

    size_t step()
    {
        const size_t n = m_bytes.size();
        while (m_at < n) {
            const size_t ff = m_bytes.find('\xFF', m_at);
            if (ff == std::string_view::npos)
                break;
            size_t code = ff + 1;
            while (code < n && uint8_t(m_bytes[code]) == 0xFF)
                ++code;
            if (code >= n)
                break;
            const uint8_t marker = uint8_t(m_bytes[code]);
            if (marker == 0x00) {   // a stuffed zero in coded data, or a stray one
                m_at = code + 1;
                continue;
            }
            if (m_inScan) {
                // The run ends here; a restart marker begins the next.
                m_inScan = marker >= 0xD0 && marker <= 0xD7;
                m_at = m_inScan ? code + 1 : ff;
                return ff;
            }
            if (standsAlone(marker)) {
                m_at = code + 1;
                continue;
            }
            if (code + 2 >= n)
                break;
            if (marker >= 0xC0 && marker <= 0xC7 && marker != 0xC4)
                break;   // a Huffman-coded frame
            m_inScan = marker == 0xDA;
            m_at = code + 1 + ((size_t(uint8_t(m_bytes[code + 1])) << 8) | uint8_t(m_bytes[code + 2]));
        }
        m_at = n;
        return std::string_view::npos;
    }

    std::string_view m_bytes;
    size_t m_at = 0;
    bool m_inScan = false;
};

struct JpegSource {
    jpeg_source_mgr pub;
    std::string_view bytes;
    JpegCodedRuns runs{bytes};
    size_t next = 0;            // where the next piece of the file begins
    bool pieceEndsRun = false;  // the piece served last ends a run of coded data
    size_t slack = 0;           // the zero bytes served after the last run
    size_t slackLeft = 0;       // of the slack being served
    bool slackBefore = false;   // the next piece of the file follows a slack
    bool afterSlack = false;    // the piece being read is the marker after a slack
};

// The slack after a run of the scan being read: kArithmeticSlack, and a byte
// more for every kBlocksPerSlackByte blocks of the scan; none for Huffman
// coding.
size_t ScanSlack(j_decompress_ptr cinfo)
{
    if (!cinfo->arith_code)
        return 0;
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo->comps_in_scan && c < MAX_COMPS_IN_SCAN; ++c)
        if (const jpeg_component_info* component = cinfo->cur_comp_info[c])
            blocks += uint64_t(component->width_in_blocks) * component->height_in_blocks;
    return kArithmeticSlack + size_t(blocks / kBlocksPerSlackByte);
}

boolean FillJpegSource(j_decompress_ptr cinfo)
{
    static const JOCTET kZeros[4096] = {};
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    auto& s = *reinterpret_cast<JpegSource*>(cinfo->src);
    if (s.pieceEndsRun) {
        s.slack = ScanSlack(cinfo);
        s.slackLeft = s.slack;
        s.pieceEndsRun = false;
    }
    if (s.slackLeft > 0) {
        const size_t n = std::min(s.slackLeft, sizeof kZeros);
        s.slackLeft -= n;
        s.slackBefore = s.slackLeft == 0;
        s.afterSlack = false;
        s.pub.next_input_byte = kZeros;
        s.pub.bytes_in_buffer = n;
        return TRUE;
    }
    s.afterSlack = s.slackBefore;
    s.slackBefore = false;
    s.pieceEndsRun = false;
    if (s.next >= s.bytes.size()) {
        // As the library's own memory source: an end of image, with the
        // warning that the data ended (which fails the read).
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s.pub.next_input_byte = kEnd;
        s.pub.bytes_in_buffer = sizeof kEnd;
        return TRUE;
    }
    size_t end = s.bytes.size();
    if (s.afterSlack) {
        // The marker after a slack is a piece of its own, so that what the
        // library passes over before it is told from what it passes over
        // before any later one.
        end = s.next;
        while (end < s.bytes.size() && uint8_t(s.bytes[end]) == 0xFF)
            ++end;
        end = std::min(end + 1, s.bytes.size());
    } else if (const size_t runEnd = s.runs.nextEnd(s.next); runEnd != std::string_view::npos) {
        end = runEnd;
        s.pieceEndsRun = true;
    }
    s.pub.next_input_byte = reinterpret_cast<const JOCTET*>(s.bytes.data()) + s.next;
    s.pub.bytes_in_buffer = end - s.next;
    s.next = end;
    return TRUE;
}

void SkipJpegSource(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr& src = *cinfo->src;
    while (count > long(src.bytes_in_buffer)) {
        count -= long(src.bytes_in_buffer);
        src.fill_input_buffer(cinfo);
    }
    if (count > 0) {
        src.next_input_byte += count;
        src.bytes_in_buffer -= size_t(count);
    }
}

void NoJpegSourceStep(j_decompress_ptr) {}

// Serves the bytes to the library (without copying them).
void StartJpegSource(jpeg_decompress_struct& cinfo, JpegSource& source, std::string_view bytes)
{
    source.bytes = bytes;
    source.runs = JpegCodedRuns(bytes);
    source.pub.init_source = &NoJpegSourceStep;
    source.pub.fill_input_buffer = &FillJpegSource;
    source.pub.skip_input_data = &SkipJpegSource;
    source.pub.resync_to_restart = &jpeg_resync_to_restart;
    source.pub.term_source = &NoJpegSourceStep;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
    cinfo.src = &source.pub;
}

// The bytes the library passed over before the marker it read were what a
// run of coded data left of the slack after it, and nothing of the file.
bool OnlySlackPassedOver(j_common_ptr common)
{
    if (!common->is_decompressor)
        return false;
    const jpeg_source_mgr* src = reinterpret_cast<j_decompress_ptr>(common)->src;
    if (!src || src->fill_input_buffer != &FillJpegSource)
        return false;
    const auto& s = *reinterpret_cast<const JpegSource*>(src);
    return s.afterSlack && common->err->msg_parm.i[0] >= 0 && size_t(common->err->msg_parm.i[0]) <= s.slack;
}

// Warnings that the data is cut short or corrupt end the read: the rest of
// the picture would be made up. Others (an unknown marker, a JFIF version)
// leave the picture whole.
void JpegMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
        if (OnlySlackPassedOver(cinfo))
            return;
        JpegFail(cinfo, IMG_DAMAGED);
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_TOO_MUCH_DATA:
        JpegFail(cinfo, IMG_DAMAGED);
    default:
        return;
    }
}

struct JpegProgress {
    jpeg_progress_mgr pub;
    Deadline* deadline;
    // Where the coded data of a scan first ran into a marker.
    bool markerSeen = false;
    int markerScan = 0;
    JDIMENSION markerRow = 0;
};

// Called as every row of blocks is decoded: past the deadline or once the
// picture is no longer wanted, the read ends. So does an arithmetic-coded
// scan whose data, and the slack after them (JpegSource), ran into a marker
// and that goes on decoding another row of blocks: it may end within its
// last row, but every further row would be made up of nothing. A scan that
// refines the blocks' means is not held to this: it carries one bit of each
// mean at even odds, a sound one may leave out that zero bit of every block
// of a plain part, and one cut short lacks no more than that bit.
void JpegProgressMonitor(j_common_ptr common)
{
    auto& progress = *reinterpret_cast<JpegProgress*>(common->progress);
    Deadline& d = *progress.deadline;
    if (KeepGoing(nullptr, 0, 0, &d) == MagickCore::MagickFalse)
        JpegFail(common, d.stopped ? IMG_NOT_READ : IMG_TOO_LARGE);
    if (common->is_decompressor) {
        const auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
        const int marker = cinfo->unread_marker;
        const bool refinesMeans = cinfo->Ss == 0 && cinfo->Ah > 0;
        if (cinfo->arith_code && !refinesMeans && marker != 0 && (marker < 0xD0 || marker > 0xD7)) {
            if (!progress.markerSeen || progress.markerScan != cinfo->input_scan_number) {
                progress.markerSeen = true;
                progress.markerScan = cinfo->input_scan_number;
                progress.markerRow = cinfo->input_iMCU_row;
            } else if (cinfo->input_iMCU_row > progress.markerRow) {
                JpegFail(common, IMG_DAMAGED);
            }
        }
    }
}

// The DCT scale-down factor (1, 2, 4 or 8) that brings the picture within the
// "WxH" the engine asked for.
unsigned JpegDenominator(const std::string& size, JDIMENSION width, JDIMENSION height)
{
    unsigned w = 0, h = 0;
    if (size.empty() || std::sscanf(size.c_str(), "%ux%u", &w, &h) != 2 || w == 0 || h == 0)
        return 1;
    unsigned f = 1;
    while (f < 8 && ((width + f - 1) / f > w || (height + f - 1) / f > h))
        f *= 2;
    return f;
}

// Buffers of a JPEG read that outlive a jump back from the library's errors.
struct JpegRows {
    std::vector<uint8_t> first;   // the first row, read before the picture's buffer is taken
    std::vector<uint8_t> inks;    // a row of CMYK samples
    JpegSource source;
};

// Reads the rows; a separate function, so that nothing with a destructor
// lives across the jump back from the library's errors.
int ReadJpegRows(jpeg_decompress_struct& cinfo, const DecodeRequest& q, DecodeResult& r, Deadline& deadline,
                 JpegRows& buffers)
{
    JpegErrors& errors = *reinterpret_cast<JpegErrors*>(cinfo.err);
    JpegProgress progress;
    progress.pub = jpeg_progress_mgr{};
    progress.pub.progress_monitor = &JpegProgressMonitor;
    progress.deadline = &deadline;
    if (setjmp(errors.jump)) {
        r.decoderFailed = true;
        return errors.result;
    }
    cinfo.progress = &progress.pub;
    StartJpegSource(cinfo, buffers.source, std::string_view(q.data, q.size));
    jpeg_read_header(&cinfo, TRUE);
    // The coefficients a progressive file keeps, and every buffer, within the
    // decoder's memory: past it the library has no place to spill them.
    cinfo.mem->max_memory_to_use = long(kDecoderMemory);
    const unsigned f = JpegDenominator(q.jpegSize, cinfo.image_width, cinfo.image_height);
    cinfo.scale_num = 1;
    cinfo.scale_denom = f;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : q.rgba ? JCS_EXT_RGBA : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const JDIMENSION w = cinfo.output_width, h = cinfo.output_height;
    const size_t channels = q.rgba ? 4 : 3;
    const size_t rowBytes = size_t(w) * channels;
    buffers.first.resize(rowBytes);   // bad_alloc is caught by the caller
    if (cmyk)
        buffers.inks.resize(size_t(w) * 4);
    const auto readRow = [&](uint8_t* row) {
        JSAMPROW target = cmyk ? buffers.inks.data() : row;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1)
            JpegFail(reinterpret_cast<j_common_ptr>(&cinfo), IMG_DAMAGED);
        if (cmyk)
            for (JDIMENSION x = 0; x < w; ++x) {
                // The samples are stored inverted, as Adobe's programs write
                // them (255: no ink), and every reader takes them.
                const uint8_t* ink = buffers.inks.data() + size_t(x) * 4;
                uint8_t* out = row + size_t(x) * channels;
                for (int c = 0; c < 3; ++c)
                    out[c] = uint8_t(unsigned(ink[c]) * ink[3] / 255u);
                if (q.rgba)
                    out[3] = 255;
            }
        JpegProgressMonitor(reinterpret_cast<j_common_ptr>(&cinfo));
    };
    // The picture's buffer is taken once the first row has been read: a file
    // whose data ends in it costs a row, not the picture its header declares.
    readRow(buffers.first.data());
    uint8_t* pixels = nullptr;
    const int allocated = q.allocate(q.context, w, h, &pixels);
    if (allocated != IMG_OK) {
        r.decoderFailed = true;
        jpeg_abort_decompress(&cinfo);
        return allocated;
    }
    std::memcpy(pixels, buffers.first.data(), rowBytes);
    while (cinfo.output_scanline < h)
        readRow(pixels + size_t(cinfo.output_scanline) * rowBytes);
    jpeg_finish_decompress(&cinfo);
    // The resolution of a JFIF header, as the decoder library reads it (72
    // without a unit when there is none).
    r.xResolution = r.yResolution = 72;
    r.resolutionUnit = RESUNIT_NONE;
    if (cinfo.saw_JFIF_marker && cinfo.X_density != 1 && cinfo.Y_density != 1) {
        r.xResolution = cinfo.X_density;
        r.yResolution = cinfo.Y_density;
        r.resolutionUnit = cinfo.density_unit == 1 ? RESUNIT_INCH : cinfo.density_unit == 2 ? RESUNIT_CM : RESUNIT_NONE;
    }
    return IMG_OK;
}

int DecodeJpeg(const DecodeRequest& q, DecodeResult& r)
{
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = &JpegErrorExit;
    errors.pub.emit_message = &JpegMessage;
    jpeg_create_decompress(&cinfo);
    Deadline deadline{std::chrono::steady_clock::now() + std::chrono::seconds(kDecoderMaxSeconds), q.stop};
    JpegRows buffers;
    int result = IMG_NO_MEMORY;
    try {
        result = ReadJpegRows(cinfo, q, r, deadline, buffers);
    } catch (const std::bad_alloc&) {
        r.decoderFailed = true;
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}

// ---- PNG ------------------------------------------------------------------
//
// PNG files are read with the PNG library itself, straight into the
// request's buffer, as JPEG files are: the decoder library would hold the
// picture once more in its pixel cache, at 8 bytes a pixel, which the
// system's policy keeps to 16 million pixels. Any PNG becomes 8-bit R,G,B
// (or R,G,B,A): palettes and grey expanded, 16-bit samples scaled, alpha
// left out or added as asked. Data cut short, or whose check sums fail, end
// the read as damaged; the deadline and the stop flag are checked row by row.

struct PngRead {
    std::string_view bytes;
    size_t at = 0;
    int result = IMG_DAMAGED;     // of a jump back from the library
    Deadline* deadline = nullptr;
    std::vector<uint8_t> first;   // the first row, read before the picture's buffer is taken
};

[[noreturn]] void PngFail(png_structp png, int result)
{
    static_cast<PngRead*>(png_get_error_ptr(png))->result = result;
    png_longjmp(png, 1);
}

[[noreturn]] void PngError(png_structp png, png_const_charp)
{
    PngFail(png, IMG_DAMAGED);
}

// Warnings (a damaged ancillary chunk, which is left out) leave the picture whole.
void PngWarning(png_structp, png_const_charp) {}

void ReadPngInput(png_structp png, png_bytep out, png_size_t n)
{
    auto& in = *static_cast<PngRead*>(png_get_io_ptr(png));
    if (n > in.bytes.size() - in.at)
        PngFail(png, IMG_DAMAGED);
    std::memcpy(out, in.bytes.data() + in.at, n);
    in.at += n;
}

void PngKeepGoing(png_structp png, PngRead& in)
{
    Deadline& d = *in.deadline;
    if (KeepGoing(nullptr, 0, 0, &d) == MagickCore::MagickFalse)
        PngFail(png, d.stopped ? IMG_NOT_READ : IMG_TOO_LARGE);
}

// Reads the rows; a separate function, so that nothing with a destructor
// lives across the jump back from the library's errors.
int ReadPngRows(png_structp png, png_infop info, PngRead& in, const DecodeRequest& q, DecodeResult& r)
{
    if (setjmp(png_jmpbuf(png))) {
        r.decoderFailed = true;
        return in.result;
    }
    png_set_read_fn(png, &in, &ReadPngInput);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    if (q.rgba && !alpha)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    else if (!q.rgba && alpha)
        png_set_strip_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(w) * (q.rgba ? 4 : 3);
    if (png_get_rowbytes(png, info) != rowBytes)
        PngFail(png, IMG_DAMAGED);
    // The picture's buffer is taken once the first row has been read: a file
    // whose data end in it costs a row, not the picture its header declares.
    // (The rows of an interlaced file come in passes over the whole picture.)
    png_uint_32 y = 0;
    if (passes == 1) {
        in.first.resize(rowBytes);   // bad_alloc is caught by the caller
        png_read_row(png, in.first.data(), nullptr);
        y = 1;
    }
    uint8_t* pixels = nullptr;
    const int allocated = q.allocate(q.context, w, h, &pixels);
    if (allocated != IMG_OK) {
        r.decoderFailed = true;
        return allocated;
    }
    if (passes == 1)
        std::memcpy(pixels, in.first.data(), rowBytes);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 row = pass == 0 ? y : 0; row < h; ++row) {
            png_read_row(png, pixels + size_t(row) * rowBytes, nullptr);
            PngKeepGoing(png, in);
        }
    // The data's end: the rest of the compressed stream and its check sum.
    png_read_end(png, nullptr);
    // The resolution of a pHYs chunk, as the decoder library reads it
    // (per centimetre for one per metre; none when there is none).
    r.xResolution = r.yResolution = 0;
    r.resolutionUnit = RESUNIT_NONE;
    png_uint_32 xDensity = 0, yDensity = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (png_get_pHYs(png, info, &xDensity, &yDensity, &unit)) {
        const double scale = unit == PNG_RESOLUTION_METER ? 100.0 : 1.0;
        r.xResolution = xDensity / scale;
        r.yResolution = yDensity / scale;
        r.resolutionUnit = unit == PNG_RESOLUTION_METER ? RESUNIT_CM : RESUNIT_NONE;
    }
    return IMG_OK;
}

int DecodePng(const DecodeRequest& q, DecodeResult& r)
{
    Deadline deadline{std::chrono::steady_clock::now() + std::chrono::seconds(kDecoderMaxSeconds), q.stop};
    PngRead in;
    in.bytes = std::string_view(q.data, q.size);
    in.deadline = &deadline;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, &PngError, &PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        r.decoderFailed = true;
        return IMG_NO_MEMORY;
    }
    int result = IMG_NO_MEMORY;
    try {
        result = ReadPngRows(png, info, in, q, r);
    } catch (const std::bad_alloc&) {
        r.decoderFailed = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

int Decode(const DecodeRequest& q, DecodeResult& r)
{
    if (q.coder && std::strcmp(q.coder, "JPEG") == 0)
        return DecodeJpeg(q, r);
    if (q.coder && std::strcmp(q.coder, "PNG") == 0)
        return DecodePng(q, r);
    try {
        Magick::Image m;
        // Warnings are thrown, so that a picture cut short or with corrupt
        // data (a warning of the decoder) is not passed off as whole.
        m.quiet(false);
        if (q.type == IMGTYPE_PCD)
            m.subImage(3);   // Photo CD: the 768 x 512 base image
        m.subRange(1);       // one image only: no multi-page or animation
        if (!q.jpegSize.empty())
            m.defineValue("jpeg", "size", q.jpegSize);
        Deadline deadline{std::chrono::steady_clock::now() + std::chrono::seconds(kDecoderMaxSeconds), q.stop};
        try {
            ReadFromBytes(m, q.data, q.size, q.coder, deadline);
        } catch (const Magick::Error&) {
            r.refused = true;
            throw;
        } catch (const Magick::Warning& w) {
            // Damaged data and exhausted limits fail the read; other warnings
            // (an unknown tag, a colour profile) leave a whole picture.
            if (DecoderErrorCode(w) == IMG_DAMAGED || DecoderErrorCode(w) == IMG_TOO_LARGE || !m.isValid())
                throw;
        }
        m.quiet(true);
        // CMYK and other colour spaces are turned into RGB before the pixels are taken.
        const MagickCore::ColorspaceType cs = m.colorSpace();
        if (cs != MagickCore::sRGBColorspace && cs != MagickCore::RGBColorspace && cs != MagickCore::GRAYColorspace &&
            cs != MagickCore::TransparentColorspace && cs != MagickCore::UndefinedColorspace)
            m.colorSpace(MagickCore::sRGBColorspace);
        return TakePixels(m, q, r, q.rgba ? "RGBA" : "RGB");
    } catch (const DecodeStopped&) {
        r.decoderFailed = true;
        return IMG_NOT_READ;
    } catch (const std::exception& e) {
        r.decoderFailed = true;
        return DecoderErrorCode(e);
    }
}

int DrawMetafile(const DecodeRequest& q, DecodeResult& r)
{
    try {
        Magick::Image m;
        m.quiet(true);
        m.density(Magick::Geometry(100, 100));
        Deadline deadline{std::chrono::steady_clock::now() + std::chrono::seconds(kDecoderMaxSeconds), q.stop};
        ReadFromBytes(m, q.data, q.size, "WMF", deadline);
        m.backgroundColor(Magick::Color("white"));
        m.alphaChannel(MagickCore::RemoveAlphaChannel);
        return TakePixels(m, q, r, "RGB");
    } catch (const DecodeStopped&) {
        r.decoderFailed = true;
        return IMG_NOT_READ;
    } catch (const std::exception& e) {
        r.decoderFailed = true;
        return DecoderErrorCode(e);
    }
}

int Encode(const EncodeRequest& q, std::string& out)
{
    try {
        const int type = q.type, bpp = q.bitsPerPixel;
        Magick::Image m = ImageFromPixels(q.pixels, q.width, q.height, bpp == 32 ? "RGBA" : "RGB");
        if (bpp == 32)
            m.matte(true);
        // The writers pick a file's depth from the picture (a black-and-white
        // one would be written grey, 1-bit or with two palette entries): the
        // code's depth is asked for explicitly, so the file reads back as it.
        if (type == IMGTYPE_JPEG_GRAY) {
            m.type(MagickCore::GrayscaleType);
        } else if (bpp == 1 || type == IMGTYPE_WBMP) {
            m.type(MagickCore::BilevelType);
            m.depth(1);
        } else if (bpp == 32) {
            m.type(MagickCore::TrueColorMatteType);
        } else if (bpp == 24) {
            m.type(MagickCore::TrueColorType);
        } else {
            m.type(MagickCore::PaletteType);
            if (type != IMGTYPE_GIF && type != IMGTYPE_PNG_PAL)
                FillOutColourMap(m);
        }
        MagickCore::Image* core = m.image();
        core->units = MagickCore::UndefinedResolution;
        core->x_resolution = core->y_resolution = 0;
        std::string magick = q.coder;

        switch (type) {
        case IMGTYPE_JPEG:
        case IMGTYPE_JPEG_GRAY:
            m.quality(size_t(std::clamp(q.jpegQuality, 1, 100)));
            if (type == IMGTYPE_JPEG)
                m.defineValue("jpeg", "sampling-factor", q.fullChroma ? "1x1,1x1,1x1" : "2x2,1x1,1x1");
            if (q.progressiveJpeg)
                m.interlaceType(MagickCore::PlaneInterlace);
            core->x_resolution = std::max(1.0, q.xResolution);
            core->y_resolution = std::max(1.0, q.yResolution);
            break;
        case IMGTYPE_BMP: case IMGTYPE_BMP_PAL: case IMGTYPE_BMP1:
            magick = "BMP3";
            if (type == IMGTYPE_BMP_PAL && q.rleBmp)
                m.compressType(MagickCore::RLECompression);
            else
                m.compressType(MagickCore::NoCompression);
            break;
        case IMGTYPE_PNG: case IMGTYPE_PNG_ALPHA: case IMGTYPE_PNG_PAL: case IMGTYPE_PNG1:
            m.defineValue("png", "exclude-chunk", "bKGD,cHRM,EXIF,gAMA,iCCP,iTXt,pHYs,sRGB,tEXt,zCCP,zTXt,date,tIME");
            m.defineValue("png", "bit-depth", type == IMGTYPE_PNG1 ? "1" : "8");
            m.defineValue("png", "color-type", type == IMGTYPE_PNG ? "2" : type == IMGTYPE_PNG_ALPHA ? "6" : "3");
            break;
        case IMGTYPE_TIFF: case IMGTYPE_TIFF_PAL: case IMGTYPE_TIFF32: case IMGTYPE_TIFF1: {
            MagickCore::CompressionType c = MagickCore::NoCompression;
            switch (q.tiffCompression) {
            case 5: c = MagickCore::LZWCompression; break;
            case 7: c = bpp >= 24 ? MagickCore::JPEGCompression : MagickCore::NoCompression; break;
            case 8: case 32946: c = MagickCore::ZipCompression; break;
            case 32773: c = MagickCore::RLECompression; break;
            case 4: c = bpp == 1 ? MagickCore::Group4Compression : MagickCore::NoCompression; break;
            default: break;
            }
            m.compressType(c);
            core->x_resolution = q.xResolution;
            core->y_resolution = q.yResolution;
            core->units = q.resolutionUnit == RESUNIT_INCH ? MagickCore::PixelsPerInchResolution
                          : q.resolutionUnit == RESUNIT_CM ? MagickCore::PixelsPerCentimeterResolution
                                                           : MagickCore::UndefinedResolution;
            break;
        }
        case IMGTYPE_TGA: case IMGTYPE_TGA_PAL: case IMGTYPE_TGA32:
            m.compressType(MagickCore::NoCompression);
            break;
        default:
            break;
        }

        // The Photoshop writer stores any grey picture as a grey document; a
        // picture of no named colour space keeps its three channels.
        if (type == IMGTYPE_PSD)
            core->colorspace = MagickCore::UndefinedColorspace;
        Magick::Blob blob;
        m.write(&blob, magick);
        out.assign(static_cast<const char*>(blob.data()), blob.length());
        return IMG_OK;
    } catch (const std::exception& e) {
        out.clear();
        return DecoderErrorCode(e);
    }
}

int Quantize(const uint8_t* rgb, unsigned width, unsigned height, uint8_t* indices, ImagePaletteEntry* palette,
             int* paletteSize)
{
    try {
        Magick::Image img = ImageFromPixels(rgb, width, height, "RGB");
        img.quantizeColors(256);
        img.quantizeDither(false);
        img.quantize();
        MagickCore::Image* core = img.image();
        if (core->storage_class != MagickCore::PseudoClass || core->colors == 0 || core->colors > 256)
            return IMG_BAD_DEPTH;
        img.getConstPixels(0, 0, width, height);
        const MagickCore::IndexPacket* idx = img.getConstIndexes();
        if (!idx)
            return IMG_NO_MEMORY;
        const size_t n = size_t(width) * height;
        for (size_t i = 0; i < n; ++i)
            indices[i] = uint8_t(idx[i]);
        for (size_t i = 0; i < core->colors; ++i) {
            const MagickCore::PixelPacket& c = core->colormap[i];
            palette[i] = ImagePaletteEntry{uint8_t(c.blue / 257), uint8_t(c.green / 257), uint8_t(c.red / 257), 0};
        }
        *paletteSize = int(core->colors);
        return IMG_OK;
    } catch (const std::exception& e) {
        return DecoderErrorCode(e);
    }
}

// What the picture operations share is the decoder's limits, which are the
// process's: its memory is counted for every picture at once, and a write
// raises the limits of the cache for its time. So:
// - the window thread's reads take no lock at all: they never wait behind a
//   worker (its pictures are small; the limits of one picture still hold);
// - the workers' reads take their turns (g_workerReads), so that each has the
//   decoder's memory to itself, and run beside the window thread's;
// - writes and quantisations (workers' exports, the window thread's palette
//   conversions) hold the limits alone (g_limits), and the workers' reads
//   share them, so that no worker reads while the limits are raised.
std::shared_mutex g_limits;
std::mutex g_workerReads;

// Pictures the program writes (exports of boards and sheets) are its own
// pixels, and their writers copy the picture once more: while one is
// written, the pixel cache may grow past memory to the disk, as large
// exports need. Never while a worker reads a file.
class WritingLimits {
public:
    WritingLimits()
    {
        Magick::ResourceLimits::map(kEncoderMap);
        Magick::ResourceLimits::disk(kEncoderDisk);
    }
    ~WritingLimits()
    {
        Magick::ResourceLimits::disk(0);
        Magick::ResourceLimits::map(0);
    }
    WritingLimits(const WritingLimits&) = delete;
    WritingLimits& operator=(const WritingLimits&) = delete;
};

void LockedInitialise(uint64_t* maxSide, uint64_t* maxArea)
{
    const std::unique_lock<std::shared_mutex> lock(g_limits);
    Initialise(maxSide, maxArea);
}

template <class Read>
int ReadInTurn(const DecodeRequest& q, Read read)
{
    if (q.stop && q.stop->load())
        return IMG_NOT_READ;
    if (!q.worker)
        return read();
    const std::lock_guard<std::mutex> turn(g_workerReads);
    if (q.stop && q.stop->load())
        return IMG_NOT_READ;   // no longer wanted while it waited
    const std::shared_lock<std::shared_mutex> limits(g_limits);
    return read();
}

int LockedDecode(const DecodeRequest& q, DecodeResult& r)
{
    return ReadInTurn(q, [&] { return Decode(q, r); });
}

int LockedDrawMetafile(const DecodeRequest& q, DecodeResult& r)
{
    return ReadInTurn(q, [&] { return DrawMetafile(q, r); });
}

int LockedEncode(const EncodeRequest& q, std::string& out)
{
    const std::unique_lock<std::shared_mutex> lock(g_limits);
    const WritingLimits writing;
    return Encode(q, out);
}

int LockedQuantize(const uint8_t* rgb, unsigned width, unsigned height, uint8_t* indices, ImagePaletteEntry* palette,
                   int* paletteSize)
{
    const std::unique_lock<std::shared_mutex> lock(g_limits);
    const WritingLimits writing;   // the program's own pixels, as for writing
    return Quantize(rgb, width, height, indices, palette, paletteSize);
}

const MagickCodec kCodec = {&LockedInitialise, &LockedDecode, &LockedDrawMetafile, &LockedEncode, &LockedQuantize};

} // namespace

extern "C" __attribute__((visibility("default"))) const tw::imaging::MagickCodec* twMagickCodec(int version)
{
    return version == tw::imaging::kMagickCodecVersion ? &kCodec : nullptr;
}
