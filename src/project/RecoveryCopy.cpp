/*
 * Turns a recovery copy of a document, or the state of a session, into one block of bytes and
 * back. Both formats begin with a magic number and a version and end with a SHA-256 hash of all
 * before it, so a truncated or altered block is refused before its fields are read. A Copy may
 * arrive with contents still to be read from disk or finished by a pending writer; finishCopy must
 * run before encodeCopy, which looks only at the bytes in hand. giveBackBytes then returns large
 * buffers to their SpareBytes, whose mutex guards the one buffer it holds for reuse.
 */
#include "project/RecoveryCopy.h"

#include <QCryptographicHash>

#include "platform/Archive.h"
#include "platform/FileIO.h"

namespace tw::recovery {
namespace {

constexpr uint32_t kCopyMagic = 0x43525754;   // "TWRC"
constexpr uint32_t kStateMagic = 0x53525754;  // "TWRS"
// Shared by both formats, and compared for equality: raising it makes the decoders refuse blocks
// written before.
constexpr int32_t kVersion = 1;
constexpr size_t kHashSize = 32;
// A document has its main file and a few side files.
constexpr uint32_t kMaxFiles = 16;
constexpr uint32_t kMaxDocuments = 100000;

std::string sealed(std::string body)
{
    const QByteArray hash = QCryptographicHash::hash(QByteArrayView(body.data(), qsizetype(body.size())),
                                                     QCryptographicHash::Sha256);
    body.append(hash.constData(), size_t(hash.size()));
    return body;
}

// The body when the trailing hash matches it.
bool unsealed(std::string_view bytes, std::string_view& body)
{
    // The least size is 40 bytes: the 32 of the hash and 8 for the magic number and version. The
    // check also keeps the subtraction below from wrapping round.
    if (bytes.size() < kHashSize + 8)
        return false;
    body = bytes.substr(0, bytes.size() - kHashSize);
    const QByteArray hash = QCryptographicHash::hash(QByteArrayView(body.data(), qsizetype(body.size())),
                                                     QCryptographicHash::Sha256);
    return std::string_view(hash.constData(), size_t(hash.size())) == bytes.substr(body.size());
}

} // namespace

std::string SpareBytes::Take()
{
    std::lock_guard g(m_mutex);
    std::string bytes = std::move(m_bytes);
    // A moved-from string has no guaranteed content or capacity, so it is replaced by a fresh one;
    // Keep and Prepare compare capacities.
    m_bytes = std::string();
    // Drops the old content but in practice keeps the allocation, which is what the caller wants.
    bytes.clear();
    return bytes;
}

void SpareBytes::Keep(std::string bytes)
{
    std::lock_guard g(m_mutex);
    // Only the roomiest buffer is held; a smaller one is freed when the parameter goes out of
    // scope.
    if (bytes.capacity() > m_bytes.capacity())
        m_bytes = std::move(bytes);
}

void SpareBytes::Prepare(size_t size)
{
    {
        // The lock ends with this block, since Keep takes the same non-recursive mutex, and others
        // need not wait while the new buffer is filled.
        std::lock_guard g(m_mutex);
        if (m_bytes.capacity() >= size)
            return;
    }
    // Room for some typing before the copy is taken; every page written once.
    std::string room;
    // For a size of 1,600,000 this makes 1,600,000 + 100,000 + 4,096 = 1,704,096 bytes.
    room.resize(size + size / 16 + 4096);
    room.clear();
    Keep(std::move(room));
}

// Moves the bytes out, so call it only when the copy's contents are no longer needed.
void giveBackBytes(Copy& copy)
{
    for (File& f : copy.files)
        if (f.spare)
            f.spare->Keep(std::move(f.bytes));
}

bool finishCopy(Copy& copy, QString* error)
{
    // A file that cannot be read is left out of the copy without failing it or setting the error.
    std::erase_if(copy.files, [](File& f) {
        if (f.readFrom.isEmpty())
            return false;
        const bool read = readWholeFile(f.readFrom, f.bytes, f.readLimit, nullptr);
        f.readFrom.clear();
        return !read;
    });
    for (File& f : copy.files) {
        if (!f.pending)
            continue;
        try {
            f.pending->finishLaterParts();
        } catch (const ArchiveError& e) {
            if (error)
                *error = QString::fromUtf8(e.what());
            // Files finished earlier in the loop keep their bytes, while this one stays pending.
            return false;
        } catch (const std::bad_alloc&) {
            if (error)
                *error = QStringLiteral("not enough memory");
            return false;
        }
        f.bytes = f.pending->take();
        f.pending.reset();
    }
    return true;
}

std::string encodeCopy(const Copy& copy)
{
    ArchiveWriter ar;
    ar.writeU32(kCopyMagic);
    ar.writeI32(kVersion);
    ar.writeI32(copy.kind);
    ar.writeString(copy.title);
    ar.writeString(copy.documentPath);
    ar.writeString(copy.projectPath);
    ar.writeI64(copy.savedAtMs);
    ar.writeCount(uint32_t(copy.files.size()));
    for (const File& f : copy.files) {
        ar.writeString(f.suffix);
        // The length goes first because the contents are raw and have no end mark.
        ar.writeU64(f.bytes.size());
        ar.writeBytes(f.bytes);
    }
    return sealed(ar.take());
}

bool decodeCopy(std::string_view bytes, Copy& copy, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    std::string_view body;
    if (!unsealed(bytes, body))
        return fail(QStringLiteral("the copy is incomplete or damaged"));
    // Filled apart from the caller's copy, which stays unchanged on every failure.
    Copy c;
    try {
        ArchiveReader ar(body);
        if (ar.readU32() != kCopyMagic)
            return fail(QStringLiteral("not a recovery copy"));
        if (ar.readI32() != kVersion)
            return fail(QStringLiteral("a recovery copy of another version"));
        c.kind = ar.readI32();
        c.title = ar.readString();
        c.documentPath = ar.readString();
        c.projectPath = ar.readString();
        c.savedAtMs = ar.readI64();
        const uint32_t n = ar.readCount();
        if (n == 0 || n > kMaxFiles)
            return fail(QStringLiteral("the copy is damaged"));
        for (uint32_t i = 0; i < n; ++i) {
            File f;
            f.suffix = ar.readString();
            const uint64_t size = ar.readU64();
            // Checked before the bytes are read and before the cast to size_t, so a false length
            // can neither ask for a huge block nor be cut short.
            if (size > ar.remaining())
                return fail(QStringLiteral("the copy is damaged"));
            f.bytes = ar.readBytes(size_t(size));
            c.files.push_back(std::move(f));
        }
        // Bytes left over mean that the fields do not match this layout, even though the hash
        // does.
        if (ar.remaining() != 0)
            return fail(QStringLiteral("the copy is damaged"));
    } catch (const ArchiveError&) {
        return fail(QStringLiteral("the copy is damaged"));
    }
    copy = std::move(c);
    return true;
}

std::string encodeState(const SessionState& state)
{
    ArchiveWriter ar;
    ar.writeU32(kStateMagic);
    ar.writeI32(kVersion);
    ar.writeString(state.projectPath);
    ar.writeCount(uint32_t(state.documents.size()));
    for (const auto& [kind, path] : state.documents) {
        ar.writeI32(kind);
        ar.writeString(path);
    }
    return sealed(ar.take());
}

bool decodeState(std::string_view bytes, SessionState& state)
{
    std::string_view body;
    if (!unsealed(bytes, body))
        return false;
    SessionState s;
    try {
        ArchiveReader ar(body);
        if (ar.readU32() != kStateMagic || ar.readI32() != kVersion)
            return false;
        s.projectPath = ar.readString();
        const uint32_t n = ar.readCount();
        // Unlike the file count of a copy, zero is accepted here: a session may have no documents
        // open.
        if (n > kMaxDocuments)
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            // Read in its own statement because the order in which function arguments are
            // evaluated is not fixed, and the kind comes before the path.
            const int kind = ar.readI32();
            s.documents.emplace_back(kind, ar.readString());
        }
        if (ar.remaining() != 0)
            return false;
    } catch (const ArchiveError&) {
        return false;
    }
    state = std::move(s);
    return true;
}

} // namespace tw::recovery
