// The engine's own JPEG and PNG file readers (ImagingInternal.h): the JPEG
// and PNG libraries read a file's bytes straight into the picture's buffer.
// No decoder module is opened for them, nor for a plain 24-bit BMP, whose
// rows are copied straight into the picture as well.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "imaging/ISImageEx.h"
#include "imaging/ImagingInternal.h"
#include "imaging/MagickCodec.h"

namespace tw::imaging {

namespace {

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
    DecodeDeadline* deadline;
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
    DecodeDeadline& d = *progress.deadline;
    if (!d.KeepGoing())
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
int ReadJpegRows(jpeg_decompress_struct& cinfo, const DecodeRequest& q, DecodeResult& r, DecodeDeadline& deadline,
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

} // namespace

int DecodeJpeg(const DecodeRequest& q, DecodeResult& r)
{
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = &JpegErrorExit;
    errors.pub.emit_message = &JpegMessage;
    jpeg_create_decompress(&cinfo);
    DecodeDeadline deadline(q.stop);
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

namespace {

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
    DecodeDeadline* deadline = nullptr;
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
    DecodeDeadline& d = *in.deadline;
    if (!d.KeepGoing())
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

} // namespace

int DecodePng(const DecodeRequest& q, DecodeResult& r)
{
    DecodeDeadline deadline(q.stop);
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

// ---- BMP ------------------------------------------------------------------
//
// A BMP is read here, row by row straight into the request's buffer: the
// decoder library would hold the file's rows once more and the picture in
// its pixel cache at 8 bytes a pixel. Taken here: rows of 1, 4 or 8 bits
// through a palette, 8- and 4-bit rows coded in runs, 24-bit rows, 16-bit
// rows of 5-5-5 or 5-6-5 colours and 32-bit rows of 8-bit colours, with
// the alpha the decoder gives them. Any other BMP, one whose header and
// length disagree (which the decoder reports as damaged), one whose pixels
// name a colour past its palette, runs that leave their row or the picture,
// and R,G,B,A asked of a palette's colours, is left to the decoder.

namespace {

uint32_t BmpLe16(std::string_view b, size_t o)
{
    return uint32_t(uint8_t(b[o])) | (uint32_t(uint8_t(b[o + 1])) << 8);
}

uint32_t BmpLe32(std::string_view b, size_t o)
{
    return BmpLe16(b, o) | (BmpLe16(b, o + 2) << 16);
}

constexpr uint32_t kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitFields = 3;

struct PlainBmp {
    uint32_t width = 0, height = 0;
    unsigned bits = 24;        // 1, 4, 8 (through the palette), 16, 24 or 32
    uint32_t compression = kBmpRgb;
    bool topDown = false;
    bool green6 = false;       // 16-bit rows of 5-6-5 colours
    // What the decoder gives as alpha for 32-bit rows: the fourth byte, or
    // none (zero) when the file names no mask for it.
    bool alpha = false;
    size_t pixelsAt = 0, rowBytes = 0;
    size_t paletteAt = 0;      // B,G,R,0 entries
    uint32_t colours = 0;      // entries of the palette
    uint32_t xPerMetre = 0, yPerMetre = 0;
};

// The colour masks a 16- or 32-bit file names (for BI_BITFIELDS), checked
// against the layouts read here.
bool ReadBmpMasks(std::string_view b, uint32_t header, PlainBmp& bmp)
{
    if (bmp.compression != kBmpBitFields) {
        // 5-5-5, or B,G,R and alpha (under the smallest header only).
        bmp.alpha = bmp.bits == 32 && header == 40;
        return true;
    }
    if (b.size() < 66)
        return false;
    const uint32_t red = BmpLe32(b, 54), green = BmpLe32(b, 58), blue = BmpLe32(b, 62);
    const uint32_t alpha = header > 40 ? BmpLe32(b, 66) : 0;
    if (bmp.bits == 32) {
        bmp.alpha = alpha == 0xFF000000u;
        return red == 0xFF0000u && green == 0xFF00u && blue == 0xFFu && (alpha == 0 || bmp.alpha);
    }
    bmp.green6 = green == 0x7E0u;
    return alpha == 0 && blue == 0x1Fu &&
           ((red == 0x7C00u && green == 0x3E0u) || (red == 0xF800u && bmp.green6));
}

// b holds the file's first bytes (all of them, or its first
// FileRows::kHeadBytes), size is the file's length: a file whose rows begin
// past b is not taken.
bool ReadPlainBmp(std::string_view b, uint64_t size, PlainBmp& bmp)
{
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    const uint32_t header = BmpLe32(b, 14);
    if (header != 40 && header != 108 && header != 124)
        return false;
    if (BmpLe32(b, 2) != size || size_t(14) + header > b.size())
        return false;
    const int32_t width = int32_t(BmpLe32(b, 18)), height = int32_t(BmpLe32(b, 22));
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    bmp.bits = BmpLe16(b, 28);
    bmp.compression = BmpLe32(b, 30);
    const bool kindRead = [&] {
        switch (bmp.compression) {
        case kBmpRgb: return bmp.bits == 1 || bmp.bits == 4 || bmp.bits == 8 || bmp.bits == 16 || bmp.bits == 24 ||
                             bmp.bits == 32;
        case kBmpRle8: return bmp.bits == 8;
        case kBmpRle4: return bmp.bits == 4;
        case kBmpBitFields: return bmp.bits == 16 || bmp.bits == 32;
        default: return false;
        }
    }();
    if (BmpLe16(b, 26) != 1 || !kindRead || !ReadBmpMasks(b, header, bmp))
        return false;
    bmp.width = uint32_t(width);
    bmp.height = uint32_t(height < 0 ? -int64_t(height) : height);
    bmp.topDown = height < 0;
    bmp.pixelsAt = BmpLe32(b, 10);
    bmp.rowBytes = (size_t(bmp.width) * bmp.bits + 31) / 32 * 4;
    bmp.xPerMetre = BmpLe32(b, 38);
    bmp.yPerMetre = BmpLe32(b, 42);
    bmp.paletteAt = size_t(14) + header + (bmp.compression == kBmpBitFields && header == 40 ? 12 : 0);
    if (bmp.bits <= 8) {
        const uint32_t most = 1u << bmp.bits;
        bmp.colours = BmpLe32(b, 46) == 0 ? most : BmpLe32(b, 46);
        if (bmp.colours > most)
            return false;
    }
    if (bmp.pixelsAt < bmp.paletteAt + size_t(bmp.colours) * 4 || bmp.pixelsAt > b.size())
        return false;
    if (bmp.compression == kBmpRle8 || bmp.compression == kBmpRle4)
        return true;   // the runs are checked as they are read
    return (size - bmp.pixelsAt) / bmp.rowBytes >= bmp.height;
}

// Writes the pixels of one picture row, from a row of palette indices or of
// the file's own colours. False when an index is past the palette.
class BmpRowWriter {
public:
    BmpRowWriter(const PlainBmp& bmp, const uint8_t* palette, bool rgba)
        : m_bmp(bmp), m_palette(palette), m_channels(rgba ? 4 : 3)
    {
    }

    // Indices, one a byte.
    bool FromIndices(const uint8_t* in, uint8_t* out) const
    {
        for (uint32_t x = 0; x < m_bmp.width; ++x, out += m_channels) {
            if (in[x] >= m_bmp.colours)
                return false;   // the decoder says what a colour past the palette is
            Put(out, m_palette + size_t(in[x]) * 4, 255);
        }
        return true;
    }

    // A row as the file holds it (not coded in runs).
    bool FromFileRow(const uint8_t* in, uint8_t* out, uint8_t* indices) const
    {
        switch (m_bmp.bits) {
        case 1: case 4: {
            const unsigned perByte = 8 / m_bmp.bits, mask = (1u << m_bmp.bits) - 1;
            for (uint32_t x = 0; x < m_bmp.width; ++x) {
                const unsigned shift = 8 - m_bmp.bits * (x % perByte + 1);
                indices[x] = uint8_t((in[x / perByte] >> shift) & mask);
            }
            return FromIndices(indices, out);
        }
        case 8:
            return FromIndices(in, out);
        case 16:
            for (uint32_t x = 0; x < m_bmp.width; ++x, out += m_channels, in += 2) {
                const unsigned v = in[0] | (unsigned(in[1]) << 8);
                // Each field widened to 8 bits by repeating its top bits.
                const unsigned blue = v & 0x1F;
                const unsigned green = m_bmp.green6 ? (v >> 5) & 0x3F : (v >> 5) & 0x1F;
                const unsigned red = m_bmp.green6 ? v >> 11 : (v >> 10) & 0x1F;
                const uint8_t bgr[3] = {uint8_t((blue << 3) | (blue >> 2)),
                                        uint8_t(m_bmp.green6 ? (green << 2) | (green >> 4) : (green << 3) | (green >> 2)),
                                        uint8_t((red << 3) | (red >> 2))};
                Put(out, bgr, 255);
            }
            return true;
        case 24:
            for (uint32_t x = 0; x < m_bmp.width; ++x, out += m_channels, in += 3)
                Put(out, in, 255);
            return true;
        default:
            for (uint32_t x = 0; x < m_bmp.width; ++x, out += m_channels, in += 4)
                Put(out, in, m_bmp.alpha ? in[3] : 0);
            return true;
        }
    }

private:
    void Put(uint8_t* out, const uint8_t* bgr, uint8_t alpha) const
    {
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
        if (m_channels == 4)
            out[3] = alpha;
    }

    const PlainBmp& m_bmp;
    const uint8_t* m_palette;
    size_t m_channels;
};

// Rows coded in runs of 8- or 4-bit indices: each row's indices (every
// pixel no run reaches being the first colour), then the row through the
// palette. False when a run, a move or the codes leave their row or the
// picture, or end before the picture does: the decoder reads those as it
// does.
class BmpRuns {
public:
    BmpRuns(std::string_view b, const PlainBmp& bmp) : m_b(b), m_bmp(bmp), m_at(bmp.pixelsAt) {}

    // The next row's indices, in the file's order of rows.
    bool NextRow(uint8_t* indices)
    {
        std::fill(indices, indices + m_bmp.width, uint8_t(0));
        if (m_skipRows > 0) {
            --m_skipRows;
            return true;
        }
        uint32_t x = m_skipX;
        m_skipX = 0;
        if (m_ended)
            return true;
        const bool four = m_bmp.compression == kBmpRle4;
        for (;;) {
            if (m_b.size() - m_at < 2)
                return false;
            const unsigned count = Byte(), value = Byte();
            if (count > 0) {
                if (count > m_bmp.width - x)
                    return false;
                for (unsigned i = 0; i < count; ++i)
                    indices[x++] = uint8_t(!four ? value : (i & 1) ? value & 0xF : value >> 4);
                continue;
            }
            // The decoder reads two bytes past the picture's last code, and
            // takes their lack for a file cut short.
            if (value == 0)
                return m_row + 1 < m_bmp.height || m_b.size() - m_at >= 2;   // end of the row
            if (value == 1) {
                m_ended = true;   // end of the picture
                return m_b.size() - m_at >= 2;
            }
            if (value == 2) {
                // A move right and down: the rows it passes keep the first colour.
                if (m_b.size() - m_at < 2)
                    return false;
                const unsigned right = Byte(), down = Byte();
                if (right > m_bmp.width - x || down >= m_bmp.height - m_row)
                    return false;
                x += right;
                if (down > 0) {
                    m_skipRows = down - 1;
                    m_skipX = x;
                    return true;
                }
                continue;
            }
            // Indices as they stand, padded to a whole pair of bytes.
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (value > m_bmp.width - x || m_b.size() - m_at < bytes)
                return false;
            const auto* in = reinterpret_cast<const uint8_t*>(m_b.data()) + m_at;
            for (unsigned i = 0; i < value; ++i)
                indices[x++] = !four ? in[i] : (i & 1) ? in[i / 2] & 0xF : in[i / 2] >> 4;
            m_at += bytes + (bytes & 1);
            if (m_at > m_b.size())
                return false;
        }
    }

    // Called once a row is read, to follow the rows a move passes.
    void RowDone() { ++m_row; }

private:
    unsigned Byte() { return uint8_t(m_b[m_at++]); }

    std::string_view m_b;
    const PlainBmp& m_bmp;
    size_t m_at;
    uint32_t m_row = 0;
    uint32_t m_skipRows = 0, m_skipX = 0;
    bool m_ended = false;
};

} // namespace

bool IsPlainBmp(std::string_view bytes)
{
    PlainBmp bmp;
    return ReadPlainBmp(bytes, bytes.size(), bmp);
}

bool HasPlainBmpRows(std::string_view head, uint64_t size)
{
    PlainBmp bmp;
    return ReadPlainBmp(head, size, bmp) && bmp.compression != kBmpRle8 && bmp.compression != kBmpRle4;
}

namespace {

bool ReadBmp(const DecodeRequest& q, DecodeResult& r, int& result, FileRows* fileRows)
{
    const std::string_view b(q.data, q.size);
    PlainBmp bmp;
    if (!ReadPlainBmp(b, fileRows ? fileRows->size : b.size(), bmp) || (q.rgba && bmp.bits <= 8))
        return false;   // the decoder's alpha for a palette's colours is its own
    const bool runs = bmp.compression == kBmpRle8 || bmp.compression == kBmpRle4;
    if (fileRows && runs)
        return false;
    uint8_t* pixels = nullptr;
    result = q.allocate(q.context, bmp.width, bmp.height, &pixels);
    if (result != IMG_OK) {
        r.decoderFailed = true;
        return true;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(b.data());
    const BmpRowWriter writer(bmp, bytes + bmp.paletteAt, q.rgba);
    BmpRuns coded(b, bmp);
    std::vector<uint8_t> indices(bmp.bits <= 8 ? bmp.width : 0);
    // Rows read from the file come a block of whole rows at a time.
    const uint32_t blockRows =
        fileRows ? uint32_t(std::clamp<size_t>(FileRows::kBlockBytes / bmp.rowBytes, 1, bmp.height)) : 0;
    std::vector<uint8_t> block(size_t(blockRows) * bmp.rowBytes);
    DecodeDeadline deadline(q.stop);
    const size_t outRow = size_t(bmp.width) * (q.rgba ? 4 : 3);
    for (uint32_t fileRow = 0; fileRow < bmp.height; ++fileRow) {
        if ((fileRow & 63) == 0 && !deadline.KeepGoing()) {
            r.decoderFailed = true;
            result = deadline.stopped ? IMG_NOT_READ : IMG_TOO_LARGE;
            return true;
        }
        const uint32_t y = bmp.topDown ? fileRow : bmp.height - 1 - fileRow;
        uint8_t* out = pixels + y * outRow;
        if (runs) {
            if (!coded.NextRow(indices.data()) || !writer.FromIndices(indices.data(), out))
                return false;
            coded.RowDone();
        } else if (fileRows) {
            const uint32_t inBlock = fileRow % blockRows;
            if (inBlock == 0) {
                const size_t n = size_t(std::min(blockRows, bmp.height - fileRow)) * bmp.rowBytes;
                if (!fileRows->readAt(bmp.pixelsAt + uint64_t(fileRow) * bmp.rowBytes, block.data(), n)) {
                    // Never half a picture: the file is unread.
                    fileRows->failed = true;
                    r.decoderFailed = true;
                    result = IMG_NOT_READ;
                    return true;
                }
            }
            if (!writer.FromFileRow(block.data() + size_t(inBlock) * bmp.rowBytes, out, indices.data()))
                return false;
        } else if (!writer.FromFileRow(bytes + bmp.pixelsAt + size_t(fileRow) * bmp.rowBytes, out, indices.data())) {
            return false;
        }
    }
    // As the decoder reads it: per centimetre from the pixels per metre.
    r.xResolution = bmp.xPerMetre / 100.0;
    r.yResolution = bmp.yPerMetre / 100.0;
    r.resolutionUnit = RESUNIT_CM;
    result = IMG_OK;
    return true;
}

} // namespace

bool DecodeBmp(const DecodeRequest& q, DecodeResult& r, int& result)
{
    return ReadBmp(q, r, result, nullptr);
}

bool DecodeBmpFromFile(const DecodeRequest& q, DecodeResult& r, int& result, FileRows& fileRows)
{
    return ReadBmp(q, r, result, &fileRows);
}

} // namespace tw::imaging

namespace tw::imaging {

// ---- GIF ------------------------------------------------------------------
//
// A GIF's first picture is read here, its LZW codes decoded straight into
// the request's buffer through the colour table: the decoder library would
// hold the picture once more in its pixel cache at 8 bytes a pixel. What
// this reader does not take as it stands is left to the decoder, which then
// reads the file as it always has: a picture outside its logical screen, no
// colour table, a code or a colour index the file never defined, data that
// end before the picture is whole, the decoder's own gamma note, R,G,B,A
// asked for. A picture whose pixels are all read is whole, whatever follows
// (as the decoder takes it).

namespace {

class GifBytes {
public:
    explicit GifBytes(std::string_view b) : m_b(b) {}
    bool Has(size_t n) const { return m_b.size() - m_at >= n; }
    uint8_t Byte() { return uint8_t(m_b[m_at++]); }
    uint32_t Le16()
    {
        const uint32_t v = uint8_t(m_b[m_at]) | (uint32_t(uint8_t(m_b[m_at + 1])) << 8);
        m_at += 2;
        return v;
    }
    const uint8_t* Here() const { return reinterpret_cast<const uint8_t*>(m_b.data()) + m_at; }
    void Skip(size_t n) { m_at += n; }
    // The colour table that follows when flags say there is one (its
    // entries are R,G,B); false when the bytes end in it.
    bool ColourTable(uint8_t flags, const uint8_t*& table, unsigned& colours)
    {
        if (!(flags & 0x80))
            return true;
        colours = 2u << (flags & 7);
        if (!Has(size_t(colours) * 3))
            return false;
        table = Here();
        Skip(size_t(colours) * 3);
        return true;
    }
    // Passes over a run of sub-blocks and the empty one that ends it.
    bool SkipSubBlocks()
    {
        while (Has(1)) {
            const size_t n = Byte();
            if (n == 0)
                return true;
            if (!Has(n))
                return false;
            Skip(n);
        }
        return false;
    }

private:
    std::string_view m_b;
    size_t m_at = 0;
};

// The codes of the image data, read from its sub-blocks lowest bit first.
class GifCodes {
public:
    explicit GifCodes(GifBytes& in) : m_in(in) {}
    // The next code of `bits` bits; -1 when the data end before it.
    int Next(unsigned bits)
    {
        while (m_held < bits) {
            if (m_left == 0) {
                if (m_ended || !m_in.Has(1)) {
                    m_ended = true;
                    return -1;
                }
                m_left = m_in.Byte();
                if (m_left == 0 || !m_in.Has(m_left)) {
                    m_ended = true;
                    return -1;
                }
            }
            m_acc |= uint32_t(m_in.Byte()) << m_held;
            m_held += 8;
            --m_left;
        }
        const int code = int(m_acc & ((1u << bits) - 1));
        m_acc >>= bits;
        m_held -= bits;
        return code;
    }

private:
    GifBytes& m_in;
    uint32_t m_acc = 0;
    unsigned m_held = 0;
    size_t m_left = 0;
    bool m_ended = false;
};

enum class GifRead { Read, LeftToDecoder, Stopped };

// Decodes the LZW data into w x h pixels of three bytes through the colour
// table (`colours` entries), rows in the order the interlace flag says.
GifRead DecodeGifPixels(GifBytes& in, unsigned minimumBits, const uint8_t* table, unsigned colours, uint32_t w,
                        uint32_t h, bool interlaced, uint8_t* pixels, DecodeDeadline& deadline)
{
    constexpr unsigned kMaxCodes = 4096;
    const unsigned clear = 1u << minimumBits, end = clear + 1;
    std::vector<uint16_t> prefix(kMaxCodes);
    std::vector<uint8_t> suffix(kMaxCodes), stack(kMaxCodes);
    for (unsigned i = 0; i < clear; ++i)
        suffix[i] = uint8_t(i);
    GifCodes codes(in);
    unsigned bits = minimumBits + 1, next = clear + 2;
    int previous = -1;
    uint8_t first = 0;
    // Where the pixels go: row by row, or in the four passes of an interlaced picture.
    uint32_t x = 0, y = 0, pass = 0, rowsDone = 0;
    static const uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    uint8_t* out = pixels;
    const size_t rowBytes = size_t(w) * 3;
    while (rowsDone < h) {
        const int code = codes.Next(bits);
        if (code < 0 || unsigned(code) == end)
            return GifRead::LeftToDecoder;   // the data end before the picture is whole
        if (unsigned(code) == clear) {
            bits = minimumBits + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        unsigned length = 0;
        unsigned c = unsigned(code);
        if (previous < 0) {
            if (c >= clear)
                return GifRead::LeftToDecoder;
            stack[length++] = uint8_t(c);
            first = uint8_t(c);
        } else {
            if (c > next || (c == next && next >= kMaxCodes))
                return GifRead::LeftToDecoder;   // a code not yet defined
            if (c == next) {
                stack[length++] = first;
                c = unsigned(previous);
            }
            while (c >= clear) {
                stack[length++] = suffix[c];
                c = prefix[c];
            }
            stack[length++] = uint8_t(c);
            first = uint8_t(c);
            if (next < kMaxCodes) {
                prefix[next] = uint16_t(previous);
                suffix[next] = first;
                ++next;
                if (next == (1u << bits) && bits < 12)
                    ++bits;
            }
        }
        previous = code;
        // The string comes out last character first.
        while (length > 0 && rowsDone < h) {
            const unsigned index = stack[--length];
            if (index >= colours)
                return GifRead::LeftToDecoder;
            std::memcpy(out, table + index * 3, 3);
            out += 3;
            if (++x == w) {
                x = 0;
                ++rowsDone;
                if ((rowsDone & 63) == 0 && !deadline.KeepGoing())
                    return GifRead::Stopped;
                if (interlaced) {
                    y += kStep[pass];
                    while (y >= h && pass < 3) {
                        ++pass;
                        y = kStart[pass];
                    }
                } else {
                    ++y;
                }
                out = pixels + size_t(y) * rowBytes;
            }
        }
    }
    return GifRead::Read;
}

} // namespace

bool DecodeGif(const DecodeRequest& q, DecodeResult& r, int& result)
{
    GifBytes in(std::string_view(q.data, q.size));
    if (q.rgba || !in.Has(13))
        return false;
    if (std::memcmp(in.Here(), "GIF87a", 6) != 0 && std::memcmp(in.Here(), "GIF89a", 6) != 0)
        return false;
    in.Skip(6);
    const uint32_t screenW = in.Le16(), screenH = in.Le16();
    const uint8_t screenFlags = in.Byte();
    in.Skip(2);   // background colour, aspect
    const uint8_t* globalTable = nullptr;
    unsigned globalColours = 0;
    if (!in.ColourTable(screenFlags, globalTable, globalColours))
        return false;
    // The blocks before the first picture.
    for (;;) {
        if (!in.Has(1))
            return false;
        const uint8_t block = in.Byte();
        if (block == ',')
            break;
        if (block != '!' || !in.Has(2))
            return false;
        const uint8_t label = in.Byte();
        // The decoder's own note of a gamma makes it read the colours another way.
        if (label == 0xFF && in.Has(12) && in.Here()[0] == 11 &&
            strncasecmp(reinterpret_cast<const char*>(in.Here()) + 1, "ImageMagick", 11) == 0)
            return false;
        if (!in.SkipSubBlocks())
            return false;
    }
    if (!in.Has(9))
        return false;
    const uint32_t left = in.Le16(), top = in.Le16(), w = in.Le16(), h = in.Le16();
    const uint8_t flags = in.Byte();
    if (w == 0 || h == 0 || left + w > screenW || top + h > screenH)
        return false;
    const uint8_t* table = globalTable;
    unsigned colours = globalColours;
    if (!in.ColourTable(flags, table, colours))
        return false;
    if (!table || !in.Has(1))
        return false;
    const unsigned minimumBits = in.Byte();
    if (minimumBits < 2 || minimumBits > 8)
        return false;
    uint8_t* pixels = nullptr;
    result = q.allocate(q.context, w, h, &pixels);
    if (result != IMG_OK) {
        r.decoderFailed = true;
        return true;
    }
    DecodeDeadline deadline(q.stop);
    switch (DecodeGifPixels(in, minimumBits, table, colours, w, h, (flags & 0x40) != 0, pixels, deadline)) {
    case GifRead::Read:
        // A GIF says no resolution; the decoder gives none.
        r.xResolution = r.yResolution = 0;
        r.resolutionUnit = RESUNIT_NONE;
        result = IMG_OK;
        return true;
    case GifRead::Stopped:
        r.decoderFailed = true;
        result = deadline.stopped ? IMG_NOT_READ : IMG_TOO_LARGE;
        return true;
    case GifRead::LeftToDecoder:
        break;
    }
    return false;
}

} // namespace tw::imaging
