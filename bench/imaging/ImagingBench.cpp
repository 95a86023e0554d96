// Image engine benchmarks: JPEG decoding, two-pass resampling and image blocks.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "../tests/imaging/DeclaredSizeFiles.h"
#include "../tests/imaging/HugePictureFiles.h"
#include "../tests/imaging/WholePictureFiles.h"
#include "support/DidWork.h"
#include "support/FreshProcess.h"
#include "support/MachineLoad.h"
#include "support/StallMeter.h"
#include "imaging/ISImageEx.h"
#include "imaging/ImageCollection.h"
#include "imaging/ImagingInternal.h"
#include "imaging/Resample.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"

namespace {

// A photo-like picture: smooth gradients with a little grain.
void MakePhoto(CISImageEx& img, unsigned w, unsigned h, unsigned seed)
{
    img.Create(w, h, 24);
    std::mt19937 rng(seed);
    uint8_t* p = img.Pixels();
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const int grain = int(rng() % 9) - 4;
            const double fx = double(x) / w, fy = double(y) / h;
            p[0] = uint8_t(std::clamp(int(127 + 100 * std::sin(fx * 6 + seed)) + grain, 0, 255));
            p[1] = uint8_t(std::clamp(int(255 * fy) + grain, 0, 255));
            p[2] = uint8_t(std::clamp(int(127 + 120 * std::cos((fx + fy) * 4)) + grain, 0, 255));
            p += 3;
        }
}

const std::string& Jpeg12Mp()
{
    static const std::string bytes = [] {
        CISImageEx img;
        MakePhoto(img, 4000, 3000, 1);
        std::string out;
        img.SaveToDest(out, IMGTYPE_JPEG);
        return out;
    }();
    return bytes;
}

void BM_DecodeJpeg12Mp(benchmark::State& state)
{
    const std::string& jpg = Jpeg12Mp();
    const int desired = int(state.range(0));
    for (auto _ : state) {
        CISImageEx img;
        img.m_nDesiredWidth = desired;
        img.m_nDesiredHeight = desired * 3 / 4;
        if (img.LoadFromMemory(jpg.data(), jpg.size()) != IMG_OK) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(img.Pixels());
    }
    state.counters["file_MB"] = double(jpg.size()) / 1e6;
}
BENCHMARK(BM_DecodeJpeg12Mp)->Arg(0)->Arg(400)->Unit(benchmark::kMillisecond);

// The same 12 MP photo cut short (a download or copy that stopped at the
// given per cent of the file): the time until the reader says it is damaged,
// beside the whole file's decode above (goal: far below it).
void BM_RefuseTruncatedJpeg12Mp(benchmark::State& state)
{
    const std::string& whole = Jpeg12Mp();
    const std::string jpg = whole.substr(0, whole.size() * size_t(state.range(0)) / 100);
    for (auto _ : state) {
        CISImageEx img;
        if (img.LoadFromMemory(jpg.data(), jpg.size()) == IMG_OK) {
            state.SkipWithError("a cut file was taken as whole");
            break;
        }
        benchmark::DoNotOptimize(img.Pixels());
    }
}
BENCHMARK(BM_RefuseTruncatedJpeg12Mp)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);

void BM_Resample4000x3000To400x300(benchmark::State& state)
{
    CISImageEx src;
    MakePhoto(src, 4000, 3000, 2);
    std::vector<uint8_t> dst(400 * 300 * 3);
    for (auto _ : state) {
        tw::resample::ScaleBytes(src.Pixels(), 4000, 3000, dst.data(), 400, 300, 3);
        benchmark::DoNotOptimize(dst.data());
    }
    benchsupport::requireWork(state, double(std::count_if(dst.begin(), dst.end(), [](uint8_t v) { return v != 0; })),
                              "pixels scaled");
    state.counters["source_MP_per_s"] =
        benchmark::Counter(12.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Resample4000x3000To400x300)->Unit(benchmark::kMillisecond);

// A document holding 20 photo blocks (1024 x 768 each).
void Add20Photos(CImageCollection& photos)
{
    for (unsigned i = 0; i < 20; ++i) {
        CISImageEx img;
        MakePhoto(img, 1024, 768, i + 10);
        photos.Add(img);
    }
}

// Store to disk and load back.
void BM_DocumentWith20PhotoBlocks(benchmark::State& state)
{
    CImageCollection photos;
    Add20Photos(photos);
    QTemporaryDir dir;
    const QString path = dir.filePath("board.img");
    size_t bytes = 0, blocks = 0;
    for (auto _ : state) {
        tw::ArchiveWriter w;
        photos.Serialize(w);
        if (!tw::saveFileAtomic(path, w.data())) {
            state.SkipWithError("save failed");
            break;
        }
        bytes = w.size();
        std::string data;
        tw::readWholeFile(path, data);
        tw::ArchiveReader r(data);
        CImageCollection loaded;
        loaded.Serialize(r);
        blocks = loaded.m_entries.size();
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
    benchsupport::requireWork(state, double(blocks == 20), "the 20 blocks read back");
}
BENCHMARK(BM_DocumentWith20PhotoBlocks)->Unit(benchmark::kMillisecond);

void BM_DocumentWith20PhotoBlocksLoadOnly(benchmark::State& state)
{
    CImageCollection photos;
    Add20Photos(photos);
    tw::ArchiveWriter w;
    photos.Serialize(w);
    size_t blocks = 0;
    for (auto _ : state) {
        tw::ArchiveReader r(w.data());
        CImageCollection loaded;
        loaded.Serialize(r);
        blocks = loaded.m_entries.size();
        benchmark::DoNotOptimize(blocks);
    }
    benchsupport::requireWork(state, double(blocks == 20), "the 20 blocks read back");
}
BENCHMARK(BM_DocumentWith20PhotoBlocksLoadOnly)->Unit(benchmark::kMillisecond);

// What a user waits for when a tiny file declares 16,000 x 8,000 pixels: a
// TIFF (0) whose size only the decoder reads, a JPEG (1) with a patched frame
// header. Both fail; the time is until they do.
void BM_TinyFileDeclaringAHugePicture(benchmark::State& state)
{
    const std::string bytes =
        state.range(0) == 0 ? imgtest::TiffDeclaring(16000, 8000) : imgtest::JpegDeclaring(16000, 8000);
    for (auto _ : state) {
        CISImageEx img;
        const int r = img.LoadFromMemory(bytes.data(), bytes.size());
        if (r == IMG_OK) {
            state.SkipWithError("read as a picture");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TinyFileDeclaringAHugePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The most memory reading one picture file takes: the largest picture the
// decoder's limits let through under Debian's policy (4,000 x 4,000), as PNG
// (0), JPEG (1), BMP (2), TIFF (3) and PSD (4), each decoded in a fresh
// process whose peak resident size (VmHWM, with the program's libraries and
// the file's bytes) is the counter peak_MB.
void BM_PeakOfTheLargestPicture(benchmark::State& state)
{
    static const int kTypes[] = {IMGTYPE_PNG, IMGTYPE_JPEG, IMGTYPE_BMP, IMGTYPE_TIFF, IMGTYPE_PSD};
    const int type = kTypes[state.range(0)];
    std::string file;
    {
        CISImageEx picture;
        MakePhoto(picture, 4000, 4000, 3);
        picture.SaveToDest(file, type);
    }
    double peak = 0;
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            CISImageEx img;
            const int r = img.LoadFromMemory(file.data(), file.size());
            long kb = -1;
            if (FILE* f = std::fopen("/proc/self/status", "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, f))
                    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1)
                        break;
                std::fclose(f);
            }
            if (r != IMG_OK)
                kb = -1;
            (void)!write(pipeEnds[1], &kb, sizeof kb);
            _exit(0);
        }
        close(pipeEnds[1]);
        long kb = -1;
        (void)!read(pipeEnds[0], &kb, sizeof kb);
        close(pipeEnds[0]);
        waitpid(child, nullptr, 0);
        if (kb < 0) {
            state.SkipWithError("not decoded");
            break;
        }
        peak = std::max(peak, double(kb) / 1024.0);
    }
    state.counters["peak_MB"] = peak;
    state.counters["file_MB"] = double(file.size()) / double(1 << 20);
}
BENCHMARK(BM_PeakOfTheLargestPicture)->DenseRange(0, 4)->Iterations(2)->Unit(benchmark::kMillisecond);

double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double SinceMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The most a read in a fresh process took over a benchmark's iterations.
struct FreshReadFigures {
    double peak = 0, ms = 0, cpu = 0;
};

// Runs a read job in a fresh process and keeps the most of its peak_MB, ms
// and cpu_ms; empty (and the benchmark fails) when the process failed.
std::string RunFreshRead(benchmark::State& state, const std::string& job, const std::vector<std::string>& args,
                         FreshReadFigures& most)
{
    const std::string out = benchsupport::runFresh(job, args);
    if (out.empty()) {
        state.SkipWithError("the reading process failed");
        return out;
    }
    most.peak = std::max(most.peak, benchsupport::valueOf(out, "peak_MB"));
    most.ms = std::max(most.ms, benchsupport::valueOf(out, "ms"));
    most.cpu = std::max(most.cpu, benchsupport::valueOf(out, "cpu_ms"));
    return out;
}

// One JPEG of every kind, a few hundred bytes declaring 16,000 x 16,000
// pixels, read in a fresh process: peak_MB is the most the read added to
// the process's resident memory (VmHWM after, less VmRSS before), against
// budget_MB, the memory all the pictures of one file may take; ms and cpu_ms
// until the read answered (refused, or read scaled down).
void BM_EveryJpegKindDeclaringAHugePicture(benchmark::State& state)
{
    const auto& kind = imgtest::kJpegKinds[state.range(0)];
    state.SetLabel(kind.name);
    FreshReadFigures most;
    for (auto _ : state) {
        const std::string out = RunFreshRead(state, "read-declaring", {std::to_string(state.range(0))}, most);
        if (out.empty())
            break;
        state.counters["result"] = benchsupport::valueOf(out, "result");
    }
    state.counters["peak_MB"] = most.peak;
    state.counters["ms"] = most.ms;
    state.counters["cpu_ms"] = most.cpu;
    state.counters["budget_MB"] = double(tw::ArchiveReader::kPixelBudgetMegabytes);
    state.counters["load_1min"] = LoadAverage();
}
BENCHMARK(BM_EveryJpegKindDeclaringAHugePicture)
    ->DenseRange(0, int(std::size(imgtest::kJpegKinds)) - 1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

const bool kReadDeclaringJob = [] {
    benchsupport::registerJob("read-declaring", [](const std::vector<std::string>& args) {
        const auto kind = imgtest::kJpegKinds[std::atoi(args.at(0).c_str())].kind;
        const std::string bytes = imgtest::JpegOfKindDeclaring(kind, 16000, 16000);
        const std::string small = imgtest::JpegOfKind(kind, 16, 16);
        CISImageEx warm;   // the decoder module is opened before the figures start
        warm.LoadFromMemory(small.data(), small.size());
        const long before = benchsupport::statusKb("VmRSS");
        const double cpuBefore = benchsupport::cpuMs();
        const auto start = std::chrono::steady_clock::now();
        CISImageEx img;
        const int r = img.LoadFromMemory(bytes.data(), bytes.size());
        const double ms = SinceMs(start);
        const double cpu = benchsupport::cpuMs() - cpuBefore;
        const long peak = benchsupport::statusKb("VmHWM");
        return "result " + std::to_string(r) + "\npeak_MB " + std::to_string(double(peak - before) / 1024.0) +
               "\nms " + std::to_string(ms) + "\ncpu_ms " + std::to_string(cpu) + "\n";
    });
    return true;
}();

// The largest pictures a reader meets, 16,384 x 8,192 pixels (128 million,
// the most one file's pictures may take together), each read from its file
// in a fresh process as the program reads it: a PNG file of R,G,B,A (0) and
// of R,G,B (1); a document holding one image block of R,G,B,A (2) and of
// R,G,B (3), blocks as the program writes them, every row filtered the way
// that packs best (4, 5), and such blocks of a photo's grain, which pack to
// about half (6, 7); and a PNG file of 416 KB whose one colour fills 11,585
// x 11,585 pixels (8). peak_MB is the most the read added to the process's
// resident memory, the file's bytes with the rest, held to the line of
// kPeakLineMB for any picture (past it the benchmark fails); ms and cpu_ms
// until it answered (goal: about 2 s); width and height what it gave (0
// when it refused); result 0 read whole, 1 read smaller (its block kept to
// store again), else the refusal (400: too large).
constexpr double kPeakLineMB = 400;
struct HugeKind {
    const char* name;
    bool block;
    int channels;
    int filters = PNG_FILTER_SUB;
    int grain = 2;
    uint32_t side = 0;   // a square picture of one colour, this many pixels a side
};
const HugeKind kHugeKinds[] = {
    {"PNG file, R,G,B,A", false, 4},
    {"PNG file, R,G,B", false, 3},
    {"image block, R,G,B,A", true, 4},
    {"image block, R,G,B", true, 3},
    {"image block as written here, R,G,B,A", true, 4, PNG_ALL_FILTERS},
    {"image block as written here, R,G,B", true, 3, PNG_ALL_FILTERS},
    {"image block of a photo's grain, R,G,B,A", true, 4, PNG_ALL_FILTERS, 24},
    {"image block of a photo's grain, R,G,B", true, 3, PNG_ALL_FILTERS, 24},
    {"PNG file of one colour, 11,585 x 11,585, R,G,B", false, 3, PNG_FILTER_NONE, 0, 11585},
};

void BM_TheLargestPictureOfEveryKind(benchmark::State& state)
{
    const HugeKind& kind = kHugeKinds[state.range(0)];
    state.SetLabel(kind.name);
    FreshReadFigures most;
    for (auto _ : state) {
        const std::string out = RunFreshRead(state, "read-huge", {std::to_string(state.range(0))}, most);
        if (out.empty())
            break;
        for (const char* key : {"result", "width", "height", "file_MB"})
            state.counters[key] = benchsupport::valueOf(out, key);
    }
    state.counters["peak_MB"] = most.peak;
    state.counters["ms"] = most.ms;
    state.counters["cpu_ms"] = most.cpu;
    state.counters["load_1min"] = LoadAverage();
    if (benchsupport::requireWork(state, state.counters["file_MB"], "bytes of the picture read") && most.peak > kPeakLineMB)
        state.SkipWithError("the read took more memory than any picture may");
}
BENCHMARK(BM_TheLargestPictureOfEveryKind)
    ->DenseRange(0, int(std::size(kHugeKinds)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The figures of one read in a job's fresh process: its own peak (what made
// the picture's file is not counted), wall and processor time.
struct ReadMeter {
    bool ok = benchsupport::resetPeak();
    long before = benchsupport::statusKb("VmRSS");
    double cpuBefore = benchsupport::cpuMs();
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // "peak_MB", "ms" and "cpu_ms" lines, as the jobs report them.
    std::string Lines() const
    {
        const double ms = SinceMs(start);
        const double cpu = benchsupport::cpuMs() - cpuBefore;
        const long peak = benchsupport::statusKb("VmHWM");
        return "\npeak_MB " + std::to_string(double(peak - before) / 1024.0) + "\nms " + std::to_string(ms) +
               "\ncpu_ms " + std::to_string(cpu);
    }
};

const bool kReadHugeJob = [] {
    benchsupport::registerJob("read-huge", [](const std::vector<std::string>& args) {
        const HugeKind& kind = kHugeKinds[std::atoi(args.at(0).c_str())];
        constexpr uint32_t kWidth = 16384, kHeight = 8192;
        std::string bytes = kind.side ? imgtest::PngOfOneColour(kind.side, kind.side)
                                      : imgtest::PngRowByRow(kWidth, kHeight, kind.channels, 1, false, kind.filters,
                                                             8192, kind.grain);
        if (kind.block)
            bytes = imgtest::BlockArchive(int32_t(kWidth), int32_t(kHeight), kind.channels, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(kind.block ? QStringLiteral("huge.img") : QStringLiteral("huge.png"));
        if (!dir.isValid() || !tw::saveFileAtomic(path, bytes, nullptr))
            return std::string();
        const double fileMB = double(bytes.size()) / double(1 << 20);
        std::string().swap(bytes);   // only the file holds it now
        const std::string small = imgtest::PngRowByRow(16, 16, 3);
        CISImageEx warm;   // the decoder module is opened before the figures start
        warm.LoadFromMemory(small.data(), small.size());
        const ReadMeter meter;
        if (!meter.ok)
            return std::string();
        CISImageEx img;
        int r = IMG_OK;
        if (kind.block) {
            // As a document is read: its file's bytes shared with its pictures.
            auto file = std::make_shared<std::string>();
            if (!tw::readWholeFile(path, *file))
                return std::string();
            tw::ArchiveReader ar(std::move(file));
            img.Serialize(ar);
            // 1: read smaller, the block kept to store again.
            r = !img.IsPlaceholder() ? IMG_OK
                : img.PlaceholderReason() == CISImageEx::KeptReason::Scaled ? 1 : IMG_TOO_LARGE;
        } else {
            r = img.Load(path);
        }
        const std::string figures = meter.Lines();
        const bool shown = r == IMG_OK || r == 1;
        return "result " + std::to_string(r) + figures + "\nwidth " +
               std::to_string(shown ? img.Width() : 0) + "\nheight " + std::to_string(shown ? img.Height() : 0) +
               "\nfile_MB " + std::to_string(fileMB) + "\n";
    });
    return true;
}();

// The largest picture one file's pictures may take, 16,384 x 8,192 R,G,B,A
// (a block as the program writes it), read in fresh processes as a picture
// file and as the one block of a picture collection, in every iteration one
// after the other: the collection's file read as documents read theirs, its
// bytes shared with its pictures (0), or held by the caller and read through
// a view (1), as the dictionary and project files are. file_peak_MB and
// peak_MB are the most each read added to its process's resident memory,
// the file's bytes with the rest; both are held to kPeakLineMB (past it the
// benchmark fails). pixels is how many pixels the block's picture was given
// (0 means nothing was read); scaled is 1 when it was read smaller, its
// block kept to store again.
void BM_ACollectionsLargestBlockBesideItsPictureFile(benchmark::State& state)
{
    state.SetLabel(state.range(0) == 0 ? "file's bytes shared" : "file's bytes held by the caller");
    FreshReadFigures file, block;
    double pixels = 0, scaled = 0;
    for (auto _ : state) {
        if (RunFreshRead(state, "read-collection", {"file"}, file).empty())
            break;
        const std::string out =
            RunFreshRead(state, "read-collection", {state.range(0) == 0 ? "shared" : "view"}, block);
        if (out.empty())
            break;
        pixels = benchsupport::valueOf(out, "pixels");
        scaled = benchsupport::valueOf(out, "scaled");
    }
    state.counters["file_peak_MB"] = file.peak;
    state.counters["peak_MB"] = block.peak;
    state.counters["ms"] = block.ms;
    state.counters["pixels"] = pixels;
    state.counters["scaled"] = scaled;
    benchsupport::reportLoad(state);
    if (!benchsupport::requireWork(state, pixels, "pixels of the block's picture"))
        return;
    if (block.peak > kPeakLineMB || file.peak > kPeakLineMB)
        state.SkipWithError(("a read took more memory than any picture may: the collection " +
                             std::to_string(block.peak) + " MB, the picture file " + std::to_string(file.peak) +
                             " MB")
                                .c_str());
}
BENCHMARK(BM_ACollectionsLargestBlockBesideItsPictureFile)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

const bool kReadCollectionJob = [] {
    benchsupport::registerJob("read-collection", [](const std::vector<std::string>& args) {
        const std::string how = args.at(0);
        constexpr uint32_t kWidth = 16384, kHeight = 8192;
        std::string bytes = imgtest::PngRowByRow(kWidth, kHeight, 4, 1, false, PNG_ALL_FILTERS);
        if (how != "file") {
            // count, then the entry: its number, its block and a 0 byte; a 0 byte ends the list.
            tw::ArchiveWriter ar;
            ar.writeI32(1);
            ar.writeI32(1);
            ar.writeBytes(imgtest::BlockArchive(int32_t(kWidth), int32_t(kHeight), 4, bytes));
            ar.writeU8(0);
            ar.writeU8(0);
            bytes = ar.take();
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(how == "file" ? QStringLiteral("huge.png") : QStringLiteral("huge.clr"));
        if (bytes.empty() || !dir.isValid() || !tw::saveFileAtomic(path, bytes, nullptr))
            return std::string();
        std::string().swap(bytes);   // only the file holds it now
        const std::string small = imgtest::PngRowByRow(16, 16, 3);
        CISImageEx warm;   // the decoder module is opened before the figures start
        warm.LoadFromMemory(small.data(), small.size());
        const ReadMeter meter;
        if (!meter.ok)
            return std::string();
        uint64_t pixels = 0;
        bool smaller = false;
        CImageCollection collection;
        CISImageEx img;
        if (how == "file") {
            if (img.Load(path) == IMG_OK)
                pixels = uint64_t(img.Width()) * img.Height();
        } else {
            auto file = std::make_shared<std::string>();
            if (!tw::readWholeFile(path, *file))
                return std::string();
            try {
                if (how == "shared") {
                    tw::ArchiveReader ar(std::move(file));
                    collection.Serialize(ar);
                } else {
                    const std::string_view view(*file);
                    tw::ArchiveReader ar(view);
                    collection.Serialize(ar);
                }
            } catch (const tw::ArchiveError&) {
                return std::string();
            }
            if (collection.m_entries.size() == 1) {
                const CISImageEx& read = collection.m_entries[0]->m_image;
                smaller = read.IsPlaceholder() && read.PlaceholderReason() == CISImageEx::KeptReason::Scaled;
                if (!read.IsPlaceholder() || smaller)
                    pixels = uint64_t(read.Width()) * read.Height();
            }
        }
        return "pixels " + std::to_string(pixels) + "\nscaled " + std::to_string(smaller ? 1 : 0) + meter.Lines() +
               "\n";
    });
    return true;
}();

// The largest picture of each kind the decoder's limits let through, 4,000
// pixels wide and as tall as the limit allows (16 million pixels under
// Debian's policy), of a photo's grain: a BMP of 24-bit rows (0), a GIF of
// 256 grey levels (1), a TIFF of 8-bit R,G,B (2), a BMP of 8-bit rows
// through a palette of 256 greys (3), a BMP of 32-bit rows (4) and a BMP of
// 8-bit rows coded in runs through the greys, of flat steps of grey (5), each
// read from its file in
// fresh processes by the program and by a bare Qt reader, QImageReader (with
// Qt's image format plugins for the TIFF), one after the other in every
// iteration. Qt keeps a palette BMP at one byte a pixel, the program holds
// every picture as R,G,B: for that kind Qt's picture is converted to R,G,B
// (QImage::Format_RGB888) as part of its read. peak_MB is the most the program's read added to its process's
// resident memory (VmHWM), ms the least time it took until it answered over
// the iterations, qt_peak_MB and qt_ms the same for Qt's; the goal for each
// kind: the program's peak and time within kGoalVsQt of Qt's (peak_vs_qt,
// ms_vs_qt), past which the benchmark fails, as it does when either read
// gave no pixels.
constexpr double kGoalVsQt = 1.5;
struct LimitKind {
    const char* name;
    const char* file;
};
const LimitKind kLimitKinds[] = {
    {"BMP, 24-bit rows", "limit.bmp"},
    {"GIF, 256 grey levels", "limit.gif"},
    {"TIFF, 8-bit R,G,B", "limit.tif"},
    {"BMP, 8-bit palette rows", "limit8.bmp"},
    {"BMP, 32-bit rows", "limit32.bmp"},
    {"BMP, 8-bit runs", "limitrle8.bmp"},
};

void BM_APictureOfEveryDecoderKindAtTheLimit(benchmark::State& state)
{
    const LimitKind& kind = kLimitKinds[state.range(0)];
    state.SetLabel(kind.name);
    double peak[2] = {0, 0}, ms[2] = {0, 0}, cpu[2] = {0, 0}, pixels[2] = {0, 0};
    for (auto _ : state) {
        for (int reader = 0; reader < 2; ++reader) {
            FreshReadFigures most;
            const std::string out = RunFreshRead(
                state, "read-at-the-limit", {std::to_string(state.range(0)), std::to_string(reader)}, most);
            if (out.empty())
                return;
            peak[reader] = std::max(peak[reader], most.peak);
            ms[reader] = ms[reader] == 0 ? most.ms : std::min(ms[reader], most.ms);
            cpu[reader] = cpu[reader] == 0 ? most.cpu : std::min(cpu[reader], most.cpu);
            pixels[reader] = benchsupport::valueOf(out, "pixels");
            if (reader == 0)
                state.counters["file_MB"] = benchsupport::valueOf(out, "file_MB");
        }
    }
    state.counters["peak_MB"] = peak[0];
    state.counters["ms"] = ms[0];
    state.counters["cpu_ms"] = cpu[0];
    state.counters["qt_peak_MB"] = peak[1];
    state.counters["qt_ms"] = ms[1];
    state.counters["Mpixels"] = pixels[0] / 1e6;
    state.counters["load_1min"] = LoadAverage();
    if (!benchsupport::requireWork(state, pixels[0], "pixels of the picture the program read") ||
        !benchsupport::requireWork(state, pixels[1], "pixels of the picture Qt read"))
        return;
    state.counters["peak_vs_qt"] = peak[0] / peak[1];
    state.counters["ms_vs_qt"] = ms[0] / ms[1];
    if (peak[0] > kGoalVsQt * peak[1] || ms[0] > kGoalVsQt * ms[1])
        state.SkipWithError(("the program's read took more than 1.5 times Qt's memory or time: " +
                             std::to_string(peak[0]) + " MB, " + std::to_string(ms[0]) + " ms against " +
                             std::to_string(peak[1]) + " MB, " + std::to_string(ms[1]) + " ms")
                                .c_str());
}
BENCHMARK(BM_APictureOfEveryDecoderKindAtTheLimit)
    ->DenseRange(0, int(std::size(kLimitKinds)) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

const bool kReadAtTheLimitJob = [] {
    benchsupport::registerJob("read-at-the-limit", [](const std::vector<std::string>& args) {
        const int index = std::atoi(args.at(0).c_str());
        const bool qt = std::atoi(args.at(1).c_str()) == 1;
        int argc = 1;
        char name[] = "bench";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);   // Qt finds its picture readers through it
        constexpr uint32_t kWidth = 4000;
        const uint32_t height = uint32_t(tw::imaging::DecoderMaxArea() / kWidth);
        uint32_t noise = 12345;
        auto grain = [&] {
            noise = noise * 1103515245u + 12345u;
            return int((noise >> 16) % 9u) - 4;
        };
        auto rgb = [&](uint32_t y, uint8_t* row) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                row[x * 3] = uint8_t(std::clamp(int(x * 255u / kWidth) + grain(), 0, 255));
                row[x * 3 + 1] = uint8_t(std::clamp(int(y * 255u / height) + grain(), 0, 255));
                row[x * 3 + 2] = uint8_t(((x + y) / 64u) & 0xFF);
            }
        };
        auto grey = [&](uint32_t y, uint8_t* row) {
            for (uint32_t x = 0; x < kWidth; ++x)
                row[x] = uint8_t(std::clamp(int((x + y) * 255u / (kWidth + height)) + grain(), 0, 255));
        };
        auto steps = [&](uint32_t y, uint8_t* row) {
            for (uint32_t x = 0; x < kWidth; ++x)
                row[x] = uint8_t((x + y) * 255u / (kWidth + height));
        };
        std::string bytes = index == 0   ? imgtest::BmpFile(kWidth, height, 24, 2835, rgb)
                            : index == 1 ? imgtest::GifFile(kWidth, height, grey)
                            : index == 2 ? imgtest::TiffFile(kWidth, height, 3, rgb)
                            : index == 3 ? imgtest::BmpFile(kWidth, height, 8, 2835, grey)
                            : index == 4 ? imgtest::BmpFile(kWidth, height, 32, 2835, rgb)
                                         : imgtest::BmpRunsFile(kWidth, height, 2835, steps);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(kLimitKinds[index].file));
        if (!dir.isValid() || !tw::saveFileAtomic(path, bytes, nullptr))
            return std::string();
        const double fileMB = double(bytes.size()) / double(1 << 20);
        std::string().swap(bytes);   // only the file holds it now
        if (!qt) {
            // The decoder module is opened before the figures start.
            const std::string small = imgtest::BmpFile(16, 16, 1, 0, [](uint32_t, uint8_t*) {});
            CISImageEx warm;
            warm.LoadFromMemory(small.data(), small.size());
        }
        const ReadMeter meter;
        if (!meter.ok)
            return std::string();
        int r = -1;
        uint64_t pixels = 0;
        if (qt) {
            QImageReader reader(path);
            QImage picture = reader.read();
            if (picture.format() == QImage::Format_Indexed8)
                picture = picture.convertToFormat(QImage::Format_RGB888);
            if (!picture.isNull()) {
                r = 0;
                pixels = uint64_t(picture.width()) * uint64_t(picture.height());
            }
        } else {
            CISImageEx img;
            r = img.Load(path);
            if (r == IMG_OK)
                pixels = uint64_t(img.Width()) * img.Height();
        }
        return "result " + std::to_string(r) + meter.Lines() + "\npixels " +
               std::to_string(pixels) + "\nfile_MB " + std::to_string(fileMB) + "\n";
    });
    return true;
}();

// A picture block of 2000 x 2000 R,G,B,A whose data come in chunks of 6
// bytes (the least libpng writes, about 650,000 chunks), read by our row
// reader (0) and by libpng alone (1): a picture stored in many small chunks
// should cost no more than libpng takes.
void BM_ABlockInTinyChunks(benchmark::State& state)
{
    static const std::string png = imgtest::PngRowByRow(2000, 2000, 4, 1, false, PNG_ALL_FILTERS, 6);
    std::vector<uint8_t> out(size_t(2000) * 2000 * 4);
    const auto decoder = state.range(0) ? tw::imaging::PngDecoder::Library : tw::imaging::PngDecoder::Fastest;
    state.SetLabel(state.range(0) ? "libpng" : "our row reader");
    double read = 0;
    for (auto _ : state)
        read += tw::imaging::DecodeBlockPng(png.data(), png.size(), 2000, 2000, 4, out.data(), decoder) ? 1 : 0;
    state.counters["file_MB"] = double(png.size()) / double(1 << 20);
    benchsupport::requireWork(state, read, "blocks read");
}
BENCHMARK(BM_ABlockInTinyChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The window thread's longest wait while a worker reads large pictures: a
// worker reads a 24-megapixel progressive JPEG over and over (each read takes
// a good part of a second), while the window thread reads a small PNG every
// 20 ms, as a window showing pictures does. longest_read_ms is the longest
// one of those reads took, stall_ms the window thread's longest gap between
// two events (goal for both: 50 ms), worker_reads how many large reads ran
// meanwhile. In a fresh process.
void BM_WindowThreadWhileAWorkerDecodes(benchmark::State& state)
{
    double longest = 0, stall = 0, reads = 0;
    for (auto _ : state) {
        const std::string out = benchsupport::runFresh("window-thread-while-worker-reads");
        if (out.empty()) {
            state.SkipWithError("the reading process failed");
            break;
        }
        longest = std::max(longest, benchsupport::valueOf(out, "longest_read_ms"));
        stall = std::max(stall, benchsupport::valueOf(out, "stall_ms"));
        reads = benchsupport::valueOf(out, "worker_reads");
    }
    state.counters["longest_read_ms"] = longest;
    state.counters["stall_ms"] = stall;
    state.counters["worker_reads"] = reads;
    state.counters["load_1min"] = LoadAverage();
    benchsupport::requireWork(state, reads, "reads on the worker");
}
BENCHMARK(BM_WindowThreadWhileAWorkerDecodes)->Iterations(1)->Unit(benchmark::kMillisecond);

const bool kWindowThreadJob = [] {
    benchsupport::registerJob("window-thread-while-worker-reads", [](const std::vector<std::string>&) {
        int argc = 1;
        char name[] = "bench";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        const std::string large = imgtest::JpegOfKind(imgtest::JpegKind::Progressive, 6000, 4000);
        std::string small;
        {
            CISImageEx picture;
            MakePhoto(picture, 64, 64, 4);
            picture.SaveToDest(small, IMGTYPE_PNG);
        }
        std::atomic<bool> done{false};
        std::atomic<int> workerReads{0};
        std::thread worker([&] {
            while (!done.load()) {
                CISImageEx img;
                img.LoadFromMemory(large.data(), large.size());
                ++workerReads;
            }
        });
        while (workerReads.load() == 0)   // the decoder module is open, the worker reads on
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double longest = 0;
        QTimer reads;
        QObject::connect(&reads, &QTimer::timeout, [&] {
            const auto start = std::chrono::steady_clock::now();
            CISImageEx img;
            img.LoadFromMemory(small.data(), small.size());
            longest = std::max(longest, SinceMs(start));
        });
        benchsupport::StallMeter stalls;
        reads.start(20);
        const auto start = std::chrono::steady_clock::now();
        while (SinceMs(start) < 4000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double stall = stalls.LongestMs();
        done = true;
        worker.join();
        return "longest_read_ms " + std::to_string(longest) + "\nstall_ms " + std::to_string(stall) +
               "\nworker_reads " + std::to_string(workerReads.load()) + "\n";
    });
    return true;
}();

} // namespace

TW_FRESH_BENCHMARK_MAIN()
