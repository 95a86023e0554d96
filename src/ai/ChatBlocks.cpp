/*
 * Counts words, estimates tokens, and reads and writes lists of chat blocks as archive files.
 * Saving first makes sure that a file already at the path is either readable or moved aside, then
 * writes the new one atomically. A file that could not be read at all is neither moved nor
 * replaced; ListFileRead holds a claim on it until a later read succeeds. GlobalListFile adds
 * reading on first use, and the global system blocks are one such list, reached through the
 * functions at the end.
 */
#include "ai/ChatBlocks.h"

#include <cmath>
#include <utility>

#include <QFile>
#include <QFileInfo>

#include "ai/ChatStyles.h"
#include "ai/TextCell.h"
#include "core/UserDiffData.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"

namespace tw {

// A run of alphanumeric characters counts once, at its first character, and each other character
// that is not a space counts by itself: "Hi, you" gives 3. The run state is kept between calls, so
// text can be fed in pieces without a word being counted twice.
void WordCounter::add(char16_t c)
{
    if (isAlnumCode(c)) {
        if (!m_inRun)
            ++m_count;
        m_inRun = true;
        return;
    }
    m_inRun = false;
    if (!isSpaceCode(c))
        ++m_count;
}

uint64_t CountWords(const QString& text)
{
    WordCounter counter;
    for (QChar c : text)
        counter.add(c.unicode());
    return counter.count();
}

// The label is the first line of a comment block, and only if that block comes first, apart from
// one untagged block before it; otherwise it is empty.
QString EmbeddingLabel(const std::vector<ChatBlock>& blocks)
{
    auto first = blocks.begin();
    if (first != blocks.end() && first->kind == kUntaggedText)
        ++first;
    if (first == blocks.end() || first->kind != kTagComment)
        return {};
    const int lf = first->text.indexOf(u'\n');
    return lf < 0 ? first->text : first->text.left(lf);
}

uint64_t EstimateTokens(const QString& text)
{
    if (text.isEmpty())
        return 0;
    uint64_t notBlank = 0;
    for (QChar c : text)
        if (c.unicode() != u' ')
            ++notBlank;
    // "Hi, you" has 6 characters other than blanks and 3 words: 0.6 + 2.7 = 3.3, rounded to 3.
    // Only U+0020 is left out of the character count, so line breaks and tabs add their tenth.
    const double estimate = 0.1 * double(notBlank) + 0.9 * double(CountWords(text));
    return uint64_t(std::llround(estimate));
}

namespace {

void writeBlockText(ArchiveWriter& a, const QString& text)
{
    // The marker FF FFFE announces 16-bit text; the length follows in the smallest form that holds
    // it, each wider form introduced by the highest value of the one before. A length of 300 is
    // written as FF and then 300 in 16 bits.
    a.writeU8(0xFF);
    a.writeU16(0xFFFE);
    const uint64_t n = uint64_t(text.size());
    if (n < 0xFF) {
        a.writeU8(uint8_t(n));
    } else {
        a.writeU8(0xFF);
        // 0xFFFE as a 16-bit length would read back as the marker, so that length already takes
        // the 32-bit form.
        if (n < 0xFFFE) {
            a.writeU16(uint16_t(n));
        } else {
            a.writeU16(0xFFFF);
            if (n < 0xFFFFFFFFull) {
                a.writeU32(uint32_t(n));
            } else {
                a.writeU32(0xFFFFFFFFu);
                a.writeU64(n);
            }
        }
    }
    for (QChar c : text)
        a.writeU16(c.unicode());
}

// Either string form; the 16-bit marker may appear once before the length.
QString readBlockText(ArchiveReader& a)
{
    bool wide = false;
    uint64_t n = 0;
    for (;;) {
        const uint8_t b = a.readU8();
        if (b < 0xFF) {
            n = b;
            break;
        }
        const uint16_t w = a.readU16();
        // After the marker the loop starts over to read the real length; a second marker is
        // refused.
        if (w == 0xFFFE) {
            if (wide)
                throw ArchiveError("malformed string length");
            wide = true;
            continue;
        }
        if (w < 0xFFFF) {
            n = w;
            break;
        }
        const uint32_t d = a.readU32();
        n = d < 0xFFFFFFFFu ? d : a.readU64();
        break;
    }
    // A length past the end is cut to one byte more than remains, so it still asks for too much
    // but cannot be truncated by the conversion to size_t.
    if (!wide)
        return cp::fromCp1252(a.view(size_t(std::min<uint64_t>(n, a.remaining() + 1))));
    // Dividing what remains, rather than doubling n, keeps a huge length from overflowing past
    // this check.
    if (n > a.remaining() / 2)
        throw ArchiveError("unexpected end of file");
    const std::string_view raw = a.view(size_t(n * 2));
    QString text(qsizetype(n), Qt::Uninitialized);
    auto* out = text.data();
    // Units are stored low byte first; the casts to uint8_t keep bytes of 0x80 and above from
    // being sign-extended into the high half.
    for (size_t i = 0; i < n; ++i)
        out[i] = QChar(char16_t(uint8_t(raw[2 * i]) | (uint8_t(raw[2 * i + 1]) << 8)));
    return text;
}

} // namespace

void SerializeChatBlocks(ArchiveWriter& archive, const std::vector<ChatBlock>& blocks)
{
    archive.writeU32(uint32_t(blocks.size()));
    for (const ChatBlock& b : blocks) {
        archive.writeU8(b.kind);
        archive.writeU32(uint32_t(b.count & 0xFFFFFFFFu));
        writeBlockText(archive, b.text);
    }
}

void SerializeChatBlocks(ArchiveReader& archive, std::vector<ChatBlock>& blocks)
{
    // The caller's list is emptied first and filled only at the end, so it is empty, not half
    // read, when the archive throws.
    blocks.clear();
    const uint32_t count = archive.readU32();
    // Every block takes at least a kind, a count and a one-byte length.
    archive.checkCount(count, 6);
    std::vector<ChatBlock> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ChatBlock b;
        b.kind = archive.readU8();
        b.count = archive.readU32();
        b.text = readBlockText(archive);
        read.push_back(std::move(b));
    }
    blocks = std::move(read);
}

bool LoadChatBlocksFile(const QString& path, std::vector<ChatBlock>& blocks, QString* error)
{
    std::string bytes;
    if (!readWholeFile(path, bytes, error))
        return false;
    try {
        ArchiveReader reader(bytes);
        // Read into a list of its own, so that a malformed file leaves the caller's blocks as they
        // were.
        std::vector<ChatBlock> read;
        SerializeChatBlocks(reader, read);
        blocks = std::move(read);
        return true;
    } catch (const ArchiveError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

// Returns true when the path may be written: nothing is there, it is a directory, the file is
// readable, or it has been renamed. On false the file stays where it was and nothing may be
// written over it. keptAs is set only after a rename.
bool KeepUnreadableFileAside(const QString& path, const std::function<bool(const QString&)>& readable, QString* keptAs,
                             QString* error)
{
    if (keptAs)
        keptAs->clear();
    // A file whose read failed is claimed until someone reads it whole, and
    // the list to be written may be what stood in for it meanwhile. The look
    // below would be such a read and end the claim: a claimed file is refused
    // before it, whoever asks.
    if (isUnreadFile(path)) {
        if (error)
            *error = unreadFileReason(path);
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists() || info.isDir() || readable(path))
        return true;
    // Asked after readable has tried the file: a failed read says nothing about the content, so
    // only a file that was read but not understood goes on to be renamed.
    if (isReadFailure(path)) {
        if (error)
            *error = QStringLiteral("The file there could not be read, so it is not written over: ") + path;
        return false;
    }
    QString aside;
    // Tries .damaged, then .damaged2 up to .damaged999, and takes the first free name, so earlier
    // kept files are not replaced.
    for (int n = 1; n < 1000 && aside.isEmpty(); ++n) {
        const QString name = path + QStringLiteral(".damaged") + (n > 1 ? QString::number(n) : QString());
        if (!QFileInfo::exists(name))
            aside = name;
    }
    if (aside.isEmpty() || !QFile::rename(path, aside)) {
        if (error)
            *error = QStringLiteral("The file there could not be read and could not be kept aside, so it is not "
                                    "written over: ")
                     + path;
        return false;
    }
    fileMovedAside(path);
    if (keptAs)
        *keptAs = aside;
    return true;
}

bool SaveChatBlocksFile(const QString& path, const std::vector<ChatBlock>& blocks, QString* error, QString* keptAside)
{
    const auto readable = [](const QString& p) {
        std::vector<ChatBlock> read;
        return LoadChatBlocksFile(p, read);
    };
    if (!KeepUnreadableFileAside(path, readable, keptAside, error))
        return false;
    ArchiveWriter writer;
    SerializeChatBlocks(writer, blocks);
    return saveFileAtomic(path, writer.data(), error);
}

void ListFileRead::Note(const QString& path)
{
    // The claim on the previous path ends before the new one is looked at, so at most one file is
    // claimed here.
    m_Claim.Release();
    m_Path = path;
    if (isReadFailure(path))
        m_Claim = UnreadFileClaim({path});
}

bool ListFileRead::ReadAgain(const std::function<void(const QString& path)>& read, QString* error)
{
    if (!IsUnread())
        return true;
    read(m_Path);
    // Success depends on the read alone: a file that can be read again but is malformed also ends
    // the claim.
    if (!isReadFailure(m_Path)) {
        m_Claim.Release();
        return true;
    }
    if (error)
        *error = QStringLiteral("%1\r\n\r\nIt is not opened for editing, and nothing is written over it, until "
                                "it can be read.")
                     .arg(m_Path);
    return false;
}

void GlobalListFile::ReadFirst()
{
    // The flag is set before the search, so a missing or failing file is not looked for again at
    // every access.
    if (std::exchange(m_bRead, true))
        return;
    const QString path = CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("AISettings")).FindDataFile(m_FileName);
    if (!path.isEmpty())
        Load(path);
}

bool GlobalListFile::Load(const QString& path)
{
    // An explicit load counts as the first read too; otherwise a later ReadFirst would replace
    // this list with the default file's.
    m_bRead = true;
    const bool ok = m_ReadList(path);
    m_Read.Note(path);
    return ok;
}

bool GlobalListFile::ReadAgain(QString* error)
{
    ReadFirst();
    return m_Read.ReadAgain([this](const QString& path) { m_ReadList(path); }, error);
}

// The next ReadFirst searches for the file again; the caller passes how to empty the list, since
// this class does not hold it.
void GlobalListFile::Forget(const std::function<void()>& empty)
{
    m_bRead = false;
    m_Read = ListFileRead();
    empty();
}

namespace {

std::vector<ChatBlock>& systemBlocks()
{
    static std::vector<ChatBlock> blocks;
    return blocks;
}

// Lives as long as the program: its claim is let go of with the claims.
GlobalListFile& globalSystemFile()
{
    static auto* file = new GlobalListFile(QStringLiteral("GlobalSystem.sys"), [](const QString& path) {
        if (LoadChatBlocksFile(path, systemBlocks()))
            return true;
        // LoadChatBlocksFile leaves the list alone on failure, so the blocks of an earlier file
        // are cleared here.
        systemBlocks().clear();
        return false;
    });
    return *file;
}

} // namespace

// The reference is to the one shared list. A later load replaces its contents, so a pointer to a
// single block, such as SendRequest takes, must not be kept across one.
std::vector<ChatBlock>& GlobalSystemBlocks()
{
    globalSystemFile().ReadFirst();
    return systemBlocks();
}

bool LoadGlobalSystemBlocks(const QString& path)
{
    return globalSystemFile().Load(path);
}

bool ReadGlobalSystemAgain(QString* error)
{
    return globalSystemFile().ReadAgain(error);
}

void ForgetGlobalSystemBlocksForTesting()
{
    globalSystemFile().Forget([] { systemBlocks().clear(); });
}

} // namespace tw
