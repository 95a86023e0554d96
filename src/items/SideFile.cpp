/*
 * Reads a file of the writer's with a way out for damage, fingerprints text, and uses the
 * fingerprints to pair a text with its side file. A read that fails to parse ends in a rename and
 * one notice. TextStamper folds bytes into a hash eight at a time, and stampText and stampFile
 * both go through it, so a text in memory and the same bytes on disk give equal stamps.
 * saveTextWithSideFile leaves a pending file behind when it is cut short; finishInterruptedSave
 * compares the stamp in that file with the text on disk and either puts it in place or removes it.
 */
#include "items/SideFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "items/DamagedFile.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"

namespace tw {

SideFileRead readFileKeepingDamagedAside(const QString& path, qint64 maxBytes,
                                         const std::function<void(const std::string& bytes)>& parse,
                                         const std::function<QString(const QString& keptAs)>& damagedNotice,
                                         QWidget* parent)
{
    if (!QFileInfo(path).isFile())
        return SideFileRead::Absent;
    // One that is there and cannot be read holds the writer's words all the
    // same (the read claims it and says so): it is not "no file".
    std::string bytes;
    // The file may go between the check above and this read, so a failed read looks again before
    // it answers Unread.
    if (!readWholeFile(path, bytes, maxBytes, nullptr))
        return QFileInfo(path).isFile() ? SideFileRead::Unread : SideFileRead::Absent;
    try {
        parse(bytes);
        return SideFileRead::Whole;
    } catch (const std::exception&) {
    }
    // The move comes before the notice because the notice names the place the file was kept at. An
    // exception not derived from std::exception passes through, and the file is then not moved.
    const QString aside = KeepDamagedFileAside(path);
    ui::notice(parent, damagedNotice(aside), ui::MB_ICONWARNING);
    return aside.isEmpty() ? SideFileRead::Damaged : SideFileRead::MovedAside;
}

SideFileRead readSideFile(const QString& metaPath, qint64 maxBytes,
                          const std::function<void(const std::string& bytes)>& parse, const SideFileWords& words,
                          QWidget* parent)
{
    const auto notice = [&](const QString& aside) {
        QString text = QStringLiteral("The side file of %1 is damaged, so its %2 could not be read:\n%3\n\n")
                           .arg(words.document, words.lists, QDir::toNativeSeparators(metaPath));
        if (aside.isEmpty())
            text += QStringLiteral("It could not be moved aside either, so it is kept as it is: ") + words.saving;
        else
            text += QStringLiteral("It was kept as:\n%1").arg(QDir::toNativeSeparators(aside));
        return text;
    };
    return readFileKeepingDamagedAside(metaPath, maxBytes, parse, notice, parent);
}

// --- text stamps ---------------------------------------------------------------

namespace {

// Both factors are odd, so multiplying by them modulo 2^64 can be undone; an even one would let
// two different words give the same hash.
constexpr uint64_t kWordFactor = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMixFactor = 0xC2B2AE3D27D4EB4Full;

} // namespace

void TextStamper::AddWord(uint64_t word)
{
    // Each step is one-to-one in the hash so far: one changed word always
    // changes the result.
    m_hash = std::rotl(m_hash ^ (word * kWordFactor), 29) * kMixFactor;
}

// Between calls m_tail holds the 0 to 7 bytes that do not yet fill a word. Pieces of 5 and 6
// bytes: the first leaves 5 in the tail, the second gives 3 to complete the word and leaves 3,
// just as one piece of 11 bytes would.
void TextStamper::Add(std::string_view bytes)
{
    m_length += int64_t(bytes.size());
    const char* p = bytes.data();
    size_t n = bytes.size();
    if (m_tailSize > 0) {
        const size_t take = std::min(n, sizeof m_tail - m_tailSize);
        std::memcpy(m_tail + m_tailSize, p, take);
        m_tailSize += take;
        p += take;
        n -= take;
        // The piece ended before the word was full: the bytes wait in the tail for the next call
        // or for Finish.
        if (m_tailSize < sizeof m_tail)
            return;
        uint64_t word;
        std::memcpy(&word, m_tail, sizeof word);
        AddWord(word);
        m_tailSize = 0;
    }
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        AddWord(word);
    }
    std::memcpy(m_tail, p, n);
    m_tailSize = n;
}

// Works on a copy, so more bytes can be added afterwards and Finish called again.
TextStamp TextStamper::Finish() const
{
    TextStamper last = *this;
    if (last.m_tailSize > 0) {
        uint64_t word = 0;
        std::memcpy(&word, last.m_tail, last.m_tailSize);
        last.AddWord(word);
    }
    // The last word is padded with zeros, so "a" and "a" followed by a zero byte hash alike up to
    // here; their lengths, 1 and 2, tell them apart.
    uint64_t h = last.m_hash ^ uint64_t(m_length);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return {m_length, h};
}

TextStamp stampText(std::string_view text)
{
    TextStamper stamper;
    stamper.Add(text);
    return stamper.Finish();
}

std::optional<TextStamp> stampFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TextStamper stamper;
    // A small block, used again for each piece: a large one would be new
    // memory at every stamp, each of its pages a fault of its own.
    std::string block(size_t(64) << 10, '\0');
    for (;;) {
        const qint64 got = file.read(block.data(), qint64(block.size()));
        // A read that fails midway gives no stamp, since one of the first part alone would pass
        // for the stamp of a shorter text.
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        stamper.Add(std::string_view(block.data(), size_t(got)));
    }
    return stamper.Finish();
}

namespace {
constexpr uint32_t kTextStampTag = 0x504D5453;   // "STMP"
} // namespace

void writeTextStamp(ArchiveWriter& ar, const TextStamp& stamp)
{
    if (!stamp.Known())
        return;
    // Tag, length and fingerprint take 4 + 8 + 8 = 20 bytes. readTextStamp and trailingTextStamp
    // count on this size and order.
    ar.writeU32(kTextStampTag);
    ar.writeI64(stamp.length);
    ar.writeU64(stamp.fingerprint);
}

TextStamp readTextStamp(ArchiveReader& ar)
{
    // The size is tested first, so a side file that ends without a stamp reads as not known
    // instead of running past its end.
    if (ar.remaining() < 20 || ar.readU32() != kTextStampTag)
        return {};
    const int64_t length = ar.readI64();
    const uint64_t fingerprint = ar.readU64();
    return length >= 0 ? TextStamp{length, fingerprint} : TextStamp{};
}

TextStamp trailingTextStamp(std::string_view sideFile)
{
    constexpr size_t kStampBytes = 4 + 8 + 8;
    if (sideFile.size() < kStampBytes)
        return {};
    // The stamp is found by its distance from the end alone: anything written after it would hide
    // it.
    const std::string_view tail = sideFile.substr(sideFile.size() - kStampBytes);
    ArchiveReader ar(tail);
    return readTextStamp(ar);
}

QString pendingSideFilePath(const QString& metaPath)
{
    return metaPath + QStringLiteral("-new");
}

bool saveTextWithSideFile(const QString& textPath, std::string_view text, const QString& metaPath,
                          const std::string& meta, QString* error, bool& textWritten)
{
    textWritten = false;
    const QString pending = pendingSideFilePath(metaPath);
    if (!saveFileAtomic(pending, meta, error))
        return false;
    if (!saveFileAtomic(textPath, text, error)) {
        // The pending file describes a text that was not written, so it goes with the failed save.
        QFile::remove(pending);
        return false;
    }
    textWritten = true;
    if (!saveFileAtomic(metaPath, meta, error))
        return false;
    // Removed only once the side file itself is written; until then it is the one copy that
    // matches the new text.
    QFile::remove(pending);
    return true;
}

void finishInterruptedSave(const QString& textPath, const QString& metaPath,
                           const std::function<TextStamp(const std::string& bytes)>& stampOf)
{
    const QString pending = pendingSideFilePath(metaPath);
    if (!QFileInfo(pending).isFile())
        return;
    std::string bytes;
    if (!readWholeFile(pending, bytes, nullptr, ReadFailure::CallerSays))
        return;   // left as it is: a later opening decides
    bool forThisText = false;
    try {
        // If stampOf throws, forThisText stays false and the pending file is removed below.
        const TextStamp written = stampOf(bytes);
        const std::optional<TextStamp> text = stampFile(textPath);
        forThisText = written.Known() && text && *text == written;
    } catch (const std::exception&) {
    }
    // The save wrote this text after it: the side file takes its place. One
    // for a text that never reached the disk goes with the save it belonged to.
    if (forThisText && !saveFileAtomic(metaPath, bytes, nullptr))
        return;
    QFile::remove(pending);
}

void finishInterruptedSave(const QString& textPath, const QString& metaPath)
{
    finishInterruptedSave(textPath, metaPath, [](const std::string& bytes) { return trailingTextStamp(bytes); });
}

} // namespace tw
