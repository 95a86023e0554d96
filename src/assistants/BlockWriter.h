#pragma once
// Bytes gathered in one block of fixed size and handed to a sink each time it
// fills: a large file (an assistant is tens of MB) is written without being
// held whole in memory, and small records cost a copy each, not a call.
// Once the sink refuses a block, everything after it is dropped and Finish
// answers false. Little-endian, as tw::ArchiveWriter. Not thread-safe.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Archive.h"

class BlockWriter {
public:
    using Sink = std::function<bool(std::string_view block)>;
    // Records up to this size are copied with one fixed-size move; their
    // sources must have this many bytes readable (see PutShort).
    static constexpr size_t kShortRecord = 32;

    explicit BlockWriter(Sink sink, size_t blockBytes = size_t(1) << 20)
        : m_sink(std::move(sink)), m_size(blockBytes < 4 * kShortRecord ? 4 * kShortRecord : blockBytes),
          m_block(new char[m_size]), m_at(m_block.get()), m_end(m_block.get() + m_size)
    {
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void Put(const void* bytes, size_t n)
    {
        if (n <= size_t(m_end - m_at)) {
            std::memcpy(m_at, bytes, n);
            m_at += n;
        } else {
            Spill(static_cast<const char*>(bytes), n);
        }
    }
    void Put(std::string_view bytes) { Put(bytes.data(), bytes.size()); }
    // A record of at most kShortRecord bytes whose source can be read for
    // kShortRecord bytes (a table padded at its end): one fixed move.
    void PutShort(const char* bytes, size_t n)
    {
        if (size_t(m_end - m_at) >= kShortRecord && n <= kShortRecord) {
            std::memcpy(m_at, bytes, kShortRecord);
            m_at += n;
        } else {
            Put(bytes, n);
        }
    }
    void PutU8(uint8_t v)
    {
        if (m_at == m_end)
            Flush();
        *m_at++ = char(v);
    }
    void PutLE32(uint32_t v)
    {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        Put(b, 4);
    }

    // Hands the rest to the sink; false when the sink refused any block.
    bool Finish()
    {
        Flush();
        return !m_failed;
    }
    bool Failed() const { return m_failed; }
    // Bytes handed on or waiting in the block.
    uint64_t Written() const { return m_flushed + uint64_t(m_at - m_block.get()); }

private:
    void Flush()
    {
        const size_t n = size_t(m_at - m_block.get());
        m_at = m_block.get();
        if (n == 0)
            return;
        m_flushed += n;
        if (!m_failed && !m_sink({m_block.get(), n}))
            m_failed = true;
    }
    void Spill(const char* bytes, size_t n)
    {
        Flush();
        if (n >= m_size) {
            m_flushed += n;
            if (!m_failed && !m_sink({bytes, n}))
                m_failed = true;
            return;
        }
        std::memcpy(m_at, bytes, n);
        m_at += n;
    }

    Sink m_sink;
    size_t m_size;
    std::unique_ptr<char[]> m_block;
    char* m_at;
    char* m_end;
    uint64_t m_flushed = 0;
    bool m_failed = false;
};

// Records that a file repeats many times (a token in every sentence that has
// it), each made once by write(i, tw::ArchiveWriter&) into one table padded
// for PutShort; Put then writes record i with one short copy.
class RecordTable {
public:
    template <class Write>
    RecordTable(size_t count, Write&& write) : m_offsets(count + 1)
    {
        for (size_t i = 0; i < count; ++i) {
            tw::ArchiveWriter one;
            write(i, one);
            m_offsets[i] = uint32_t(m_bytes.size());
            m_bytes += one.data();
        }
        m_offsets[count] = uint32_t(m_bytes.size());
        m_bytes.append(BlockWriter::kShortRecord, '\0');
    }
    void Put(BlockWriter& out, size_t i) const
    {
        out.PutShort(m_bytes.data() + m_offsets[i], m_offsets[i + 1] - m_offsets[i]);
    }

private:
    std::string m_bytes;
    std::vector<uint32_t> m_offsets;   // where each record starts; one more for the end
};

// Runs write(BlockWriter&) into an archive writer (or anything with writeBytes).
template <class Archive, class Write>
void WriteInBlocks(Archive& ar, Write&& write)
{
    BlockWriter out([&ar](std::string_view block) {
        ar.writeBytes(block);
        return true;
    });
    write(out);
    out.Finish();
}

// The bytes tw::ArchiveWriter::writeStringA takes for a text of n bytes: its
// length prefix and the text.
inline uint64_t NarrowStringBytes(uint64_t n)
{
    return n + (n < 0xFF ? 1 : n < 0xFFFE ? 3 : 7);
}
