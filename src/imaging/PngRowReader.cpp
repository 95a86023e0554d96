#include "imaging/PngRowReader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include "platform/Cores.h"

namespace tw::imaging {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The most a chunk may hold; the most an ancillary chunk before the picture
// data may hold for this reader (libpng refuses larger ones).
constexpr uint32_t kLargestChunk = 0x7FFFFFFFu;
constexpr uint32_t kLargestAncillaryChunk = 8u << 20;
// The filtered rows between the two threads take about this much, and at
// most kMostRingRows rows (at least two, however long a row).
constexpr size_t kRingBytes = 2u << 20;
constexpr size_t kMostRingRows = 32;
// One inflate call writes at most this much, so the rows reach the other
// thread in small steps.
constexpr size_t kInflateStep = 64u << 10;
// From this many filtered bytes on, the data are inflated on a thread of
// their own; a smaller picture is read on the caller's thread alone.
constexpr uint64_t kThreadedFrom = 4u << 20;
// What `made` holds once the inflating thread met damaged data.
constexpr uint64_t kInflateFailed = UINT64_MAX;

uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct Chunk {
    size_t at = 0;   // where its length field starts
    uint32_t length = 0;
    const uint8_t* type = nullptr;
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
    size_t end() const { return at + 12 + length; }
};

// The header of the chunk at `pos`, when it lies within the bytes, its length
// is one a chunk may have and its name is four letters.
bool chunkHeaderAt(const uint8_t* data, size_t size, size_t pos, Chunk* c)
{
    if (pos > size || size - pos < 8)
        return false;
    c->at = pos;
    c->length = readU32(data + pos);
    c->type = data + pos + 4;
    for (int i = 0; i < 4; ++i) {
        const uint8_t l = c->type[i] | 0x20;
        if (l < 'a' || l > 'z')
            return false;
    }
    return c->length <= kLargestChunk;
}

// The same, with its data and CRC within the bytes too.
bool chunkAt(const uint8_t* data, size_t size, size_t pos, Chunk* c)
{
    return chunkHeaderAt(data, size, pos, c) && size - pos - 8 >= uint64_t(c->length) + 4;
}

bool crcMatches(const uint8_t* data, const Chunk& c)
{
    const uLong crc = crc32_z(0, data + c.at + 4, size_t(c.length) + 4);
    return uint32_t(crc) == readU32(data + c.at + 8 + c.length);
}

// Where the picture data start when the PNG is one this reader takes: the
// size asked, 8 bits a channel, R,G,B or R,G,B,A as asked, not interlaced,
// and nothing before the picture data but ancillary chunks. 0 otherwise.
size_t firstDataChunk(const uint8_t* data, size_t size, unsigned width, unsigned height, int bytesPerPixel)
{
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return 0;
    Chunk c;
    if (!chunkAt(data, size, sizeof kSignature, &c) || !c.is("IHDR") || c.length != 13 || !crcMatches(data, c))
        return 0;
    const uint8_t* h = data + c.at + 8;
    const uint8_t colourType = bytesPerPixel == 4 ? 6 : 2;
    if (readU32(h) != width || readU32(h + 4) != height || h[8] != 8 || h[9] != colourType || h[10] != 0 ||
        h[11] != 0 || h[12] != 0)
        return 0;
    for (size_t pos = c.end();; pos = c.end()) {
        if (!chunkHeaderAt(data, size, pos, &c))
            return 0;
        if (c.is("IDAT"))
            return pos;   // whole or not: the rows tell
        const bool critical = (c.type[0] & 0x20) == 0;
        if (critical || c.length > kLargestAncillaryChunk || !chunkAt(data, size, pos, &c))
            return 0;
    }
}

// Inflates the picture data, chunk by chunk, into a ring of filtered rows
// (each a filter byte and the row), with ISA-L's inflater (about twice as
// fast as zlib's on picture data). Used by one thread at a time.
class Inflater {
public:
    enum class Step { More, Full, Finished, Damaged };

    Inflater(const uint8_t* data, size_t size, size_t firstChunk, uint64_t total, uint8_t* ring, size_t ringBytes)
        : m_data(data), m_size(size), m_next(firstChunk), m_total(total), m_ring(ring), m_ringBytes(ringBytes)
    {
    }

    bool start()
    {
        try {
            m_state = std::make_unique<inflate_state>();
            m_gathered = std::make_unique<uint8_t[]>(kGathered);
        } catch (const std::bad_alloc&) {
            return false;
        }
        isal_inflate_init(m_state.get());
        // The zlib header is read here; the Adler-32 at the stream's end is
        // left to the chunks' CRC-32 over the same bytes. The window is the
        // largest deflate has, whatever the header says, as zlib reads it.
        m_state->crc_flag = ISAL_DEFLATE;
        m_state->hist_bits = 0;
        return true;
    }

    uint64_t made() const { return m_made; }

    // One step of inflating into the ring, whose first `consumed` bytes (of
    // all it ever held) the rows' reader is done with: up to kInflateStep
    // bytes, from as many chunks as they take.
    Step fill(uint64_t consumed)
    {
        if (m_made == m_total)
            return Step::Finished;
        const uint64_t free = m_ringBytes - (m_made - consumed);
        if (free == 0)
            return Step::Full;
        const size_t at = size_t(m_made % m_ringBytes);
        const size_t span = size_t(std::min<uint64_t>({free, m_ringBytes - at, m_total - m_made, kInflateStep}));
        m_state->next_out = m_ring + at;
        m_state->avail_out = uint32_t(span);
        while (m_state->avail_out > 0) {
            if (m_state->avail_in == 0 && !m_dataEnded && !nextInput())
                return Step::Damaged;
            if (!readHeader()) {
                if (m_dataEnded)
                    return Step::Damaged;
                continue;   // the header goes on in the next chunk
            }
            const uint32_t inBefore = m_state->avail_in, outBefore = m_state->avail_out;
            const int r = isal_inflate(m_state.get());
            m_made += outBefore - m_state->avail_out;
            if (m_made == m_total)
                return Step::Finished;   // data past the rows are not needed
            if (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT && r != ISAL_OUT_OVERFLOW)
                return Step::Damaged;
            // The stream ended before the rows, or nothing more comes of the
            // data there are.
            if (m_state->block_state == ISAL_BLOCK_FINISH)
                return Step::Damaged;
            const bool moved = m_state->avail_in != inBefore || m_state->avail_out != outBefore;
            if (!moved && (m_dataEnded || m_state->avail_in > 0))
                return Step::Damaged;
        }
        return Step::More;
    }

private:
    // Reads the two bytes of the zlib header ahead of the deflate data. False
    // while the data given so far do not hold them, or when they are not
    // deflate with a window of at most 32 KB, the check bits right and no
    // preset dictionary (then m_dataEnded is set too).
    bool readHeader()
    {
        if (m_headerBytes == 2)
            return true;
        while (m_headerBytes < 2 && m_state->avail_in > 0) {
            m_header[m_headerBytes++] = *m_state->next_in++;
            --m_state->avail_in;
        }
        if (m_headerBytes < 2)
            return false;
        const unsigned cmf = m_header[0], flg = m_header[1];
        if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) {
            m_dataEnded = true;
            m_headerBytes = 0;
            return false;
        }
        return true;
    }

    // The inflater's next input: a large chunk's data where they lie, or the
    // data of the small chunks that follow gathered into one piece, so that a
    // picture stored in many small chunks costs no more than one in a few.
    // Once another kind of chunk or the end of the bytes comes, the data have
    // ended (what the inflater holds may still come out). False when a chunk
    // does not match its CRC.
    bool nextInput()
    {
        size_t gathered = 0;
        for (Chunk c;;) {
            if (!chunkAt(m_data, m_size, m_next, &c) || !c.is("IDAT")) {
                m_dataEnded = true;
                break;
            }
            if (gathered == 0 && c.length >= kDirectChunk) {
                if (!crcMatches(m_data, c))
                    return false;
                m_next = c.end();
                m_state->next_in = const_cast<uint8_t*>(m_data + c.at + 8);
                m_state->avail_in = c.length;
                return true;
            }
            if (c.length > kGathered - gathered)
                break;   // for the next input
            if (!crcMatches(m_data, c))
                return false;
            std::memcpy(m_gathered.get() + gathered, m_data + c.at + 8, c.length);
            gathered += c.length;
            m_next = c.end();
        }
        m_state->next_in = m_gathered.get();
        m_state->avail_in = uint32_t(gathered);
        return true;
    }

    // Chunks of at least kDirectChunk bytes are inflated where they lie;
    // smaller ones are gathered, up to kGathered bytes at a time.
    static constexpr uint32_t kDirectChunk = 16u << 10;
    static constexpr size_t kGathered = 64u << 10;

    const uint8_t* m_data;
    size_t m_size;
    size_t m_next;
    uint64_t m_total;
    uint8_t* m_ring;
    size_t m_ringBytes;
    uint64_t m_made = 0;
    std::unique_ptr<inflate_state> m_state;
    std::unique_ptr<uint8_t[]> m_gathered;
    uint8_t m_header[2] = {};
    int m_headerBytes = 0;
    bool m_dataEnded = false;
};

inline uint8_t paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes a row's filter into `out`, with `above` the row above (zeros for
// the first). False for a filter that does not exist.
template <int B>
bool unfilter(uint8_t filter, const uint8_t* __restrict raw, const uint8_t* __restrict above,
              uint8_t* __restrict out, size_t n)
{
    switch (filter) {
    case 0:
        std::memcpy(out, raw, n);
        return true;
    case 1:
        for (size_t i = 0; i < size_t(B); ++i)
            out[i] = raw[i];
        for (size_t i = B; i < n; ++i)
            out[i] = uint8_t(raw[i] + out[i - B]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(raw[i] + above[i]);
        return true;
    case 3:
        for (size_t i = 0; i < size_t(B); ++i)
            out[i] = uint8_t(raw[i] + (above[i] >> 1));
        for (size_t i = B; i < n; ++i)
            out[i] = uint8_t(raw[i] + ((unsigned(out[i - B]) + above[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < size_t(B); ++i)
            out[i] = uint8_t(raw[i] + above[i]);
        for (size_t i = B; i < n; i += B)
            for (int k = 0; k < B; ++k)
                out[i + k] = uint8_t(raw[i + k] + paeth(out[i + k - B], above[i + k], above[i + k - B]));
        return true;
    default:
        return false;
    }
}

// What the inflating thread and the rows' reader share: how far each has
// come through the ring, counted over the whole read, and a way to sleep
// until the other moves on. Each wakes the other only when it sleeps.
class Handoff {
public:
    // The inflating thread: the ring holds `made` bytes so far (or
    // kInflateFailed).
    void publish(uint64_t made)
    {
        m_made.store(made);
        if (m_readerSleeps.load())
            wake();
    }
    uint64_t used() const { return m_used.load(); }
    // Sleeps while the reader has used no more than `used` bytes. False once
    // it stopped.
    bool waitForRoom(uint64_t used)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_inflaterSleeps.store(true);
        while (m_used.load() == used && !m_stop.load())
            m_wake.wait(lock);
        m_inflaterSleeps.store(false);
        return !m_stop.load();
    }

    // The rows' reader: at least `need` bytes made (or kInflateFailed).
    uint64_t waitForData(uint64_t need)
    {
        uint64_t made = m_made.load();
        if (made >= need)
            return made;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_readerSleeps.store(true);
        while ((made = m_made.load()) < need)
            m_wake.wait(lock);
        m_readerSleeps.store(false);
        return made;
    }
    void release(uint64_t used)
    {
        m_used.store(used);
        if (m_inflaterSleeps.load())
            wake();
    }
    void stop()
    {
        m_stop.store(true);
        wake();
    }

private:
    // A sleeper sets its flag and then looks at the counter, under the lock;
    // the other side stores the counter and then looks at the flag (both in
    // one order for all threads), so one of them sees the other's store.
    void wake()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_wake.notify_all();
    }

    std::atomic<uint64_t> m_made{0}, m_used{0};
    std::atomic<bool> m_stop{false}, m_readerSleeps{false}, m_inflaterSleeps{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

} // namespace

PngRows readPngRows(const char* bytes, size_t size, unsigned width, unsigned height, int bytesPerPixel,
                    PngRowSink& sink)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    if (!data || width == 0 || height == 0 || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return PngRows::NotHandled;
    const size_t firstChunk = firstDataChunk(data, size, width, height, bytesPerPixel);
    if (firstChunk == 0)
        return PngRows::NotHandled;
    const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    const size_t slot = rowBytes + 1;
    const size_t ringRows = std::clamp<size_t>(kRingBytes / slot, 2, kMostRingRows);
    const uint64_t total = uint64_t(height) * slot;
    std::unique_ptr<uint8_t[]> ring, zeros;
    try {
        ring.reset(new uint8_t[ringRows * slot]);
        zeros.reset(new uint8_t[rowBytes]());
    } catch (const std::bad_alloc&) {
        return PngRows::NotHandled;
    }
    Inflater inflater(data, size, firstChunk, total, ring.get(), ringRows * slot);
    if (!inflater.start())
        return PngRows::NotHandled;

    Handoff handoff;
    std::thread worker;
    // However this function is left, the inflating thread is stopped and
    // waited for before the ring goes.
    struct StopWorker {
        std::thread& worker;
        Handoff& handoff;
        ~StopWorker()
        {
            if (!worker.joinable())
                return;
            handoff.stop();
            worker.join();
        }
    } stopWorker{worker, handoff};
    const bool threaded = total >= kThreadedFrom && usableCores() >= 2;
    if (threaded) {
        try {
            worker = std::thread([&] {
                for (;;) {
                    const uint64_t used = handoff.used();
                    const Inflater::Step step = inflater.fill(used);
                    if (step == Inflater::Step::Full) {
                        if (!handoff.waitForRoom(used))
                            return;   // the rows' reader stopped
                        continue;
                    }
                    handoff.publish(step == Inflater::Step::Damaged ? kInflateFailed : inflater.made());
                    if (step != Inflater::Step::More)
                        return;
                }
            });
        } catch (const std::system_error&) {
            return PngRows::NotHandled;   // no thread to be had: libpng reads it on this one
        }
    }

    PngRows result = PngRows::Read;
    const uint8_t* above = zeros.get();
    uint64_t have = 0;
    for (unsigned y = 0; y < height && result == PngRows::Read; ++y) {
        const uint64_t need = uint64_t(y + 1) * slot;
        while (have < need) {
            if (threaded) {
                have = handoff.waitForData(need);
                if (have == kInflateFailed) {
                    result = PngRows::Damaged;
                    break;
                }
            } else {
                const Inflater::Step step = inflater.fill(uint64_t(y) * slot);   // rows above y are used
                if (step == Inflater::Step::Damaged || step == Inflater::Step::Full) {
                    result = PngRows::Damaged;
                    break;
                }
                have = inflater.made();
            }
        }
        if (result != PngRows::Read)
            break;
        const uint8_t* raw = ring.get() + (y % ringRows) * slot;
        uint8_t* out = sink.rowBuffer(y);
        const bool known = bytesPerPixel == 3 ? unfilter<3>(raw[0], raw + 1, above, out, rowBytes)
                                              : unfilter<4>(raw[0], raw + 1, above, out, rowBytes);
        if (threaded)
            handoff.release(need);
        if (!known || !sink.rowDone(y))
            result = PngRows::Damaged;
        above = out;
    }
    return result;
}

} // namespace tw::imaging
