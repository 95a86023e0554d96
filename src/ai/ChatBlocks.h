#pragma once
// Block lists cut from a rich text at its tags, the token estimate of every
// context budget, and the archive form of a block list (a chat's ".emb1"
// embedding and the shared "GlobalSystem.sys"). No windows.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QString>

#include "platform/UnreadFiles.h"

namespace tw {

class ArchiveReader;
class ArchiveWriter;

// One message of a conversation: the style id of the tag that opens it, the
// text up to the next tag and its word count.
struct ChatBlock {
    uint8_t kind = 0;
    QString text;
    uint64_t count = 0;
    friend bool operator==(const ChatBlock&, const ChatBlock&) = default;
};

// The kind of a list's first block when it holds the text written above the
// first tag of the editor it came from: kept with the list and shown there
// again, part of no message.
constexpr uint8_t kUntaggedText = 0;

// The label a chat's embedding gives its tag: the first line of its first
// block when that is a Comment, else "". Text above the first tag does not count.
QString EmbeddingLabel(const std::vector<ChatBlock>& blocks);

struct AiTemplateBlock {
    uint8_t tag = 0;
    QString text;
    friend bool operator==(const AiTemplateBlock&, const AiTemplateBlock&) = default;
};

// Runs of letters and digits count one each, every other character that is
// not white space one more. A surrogate counts like punctuation.
class WordCounter {
public:
    void add(char16_t c);
    uint64_t count() const { return m_count; }
    void reset() { m_count = 0; m_inRun = false; }

private:
    uint64_t m_count = 0;
    bool m_inRun = false;
};
uint64_t CountWords(const QString& text);

// round(0.1 x units other than the blank + 0.9 x words), halves away from zero.
uint64_t EstimateTokens(const QString& text);

// Stores the list; a string longer than the 32-bit tier takes the 64-bit one.
void SerializeChatBlocks(ArchiveWriter& archive, const std::vector<ChatBlock>& blocks);
// Clears and loads the list. Throws ArchiveError on a short or damaged archive;
// counts and lengths are checked against the bytes that remain first.
void SerializeChatBlocks(ArchiveReader& archive, std::vector<ChatBlock>& blocks);

// Whole files of a block list. Loading replaces blocks only on success; a
// damaged file answers false with the reason. Saving is atomic.
bool LoadChatBlocksFile(const QString& path, std::vector<ChatBlock>& blocks, QString* error = nullptr);
// A file already there that does not read as a block list is first kept aside
// (KeepUnreadableFileAside), its new name in *keptAside.
bool SaveChatBlocksFile(const QString& path, const std::vector<ChatBlock>& blocks, QString* error = nullptr,
                        QString* keptAside = nullptr);

// Before a list is written over path: a file there that readable does not take
// (damaged, or no list of ours) is moved to a free name beside it
// ("<name>.damaged", "<name>.damaged2", ...) given in *keptAs. False with the
// reason when it cannot be moved, or when the disk did not give it (a failed
// read is no damage), or when a claim names it (isUnreadFile: a list read
// while the disk failed may be about to replace it): then nothing may be
// written over it.
bool KeepUnreadableFileAside(const QString& path, const std::function<bool(const QString&)>& readable, QString* keptAs,
                             QString* error);

// What a list read from a file remembers of that read: while the disk did not
// give the file, the list holds defaults instead of what the file holds, the
// file stays claimed (no save writes over it, whoever reads it meanwhile), and
// before the list is edited the file is read again (ReadAgain).
class ListFileRead {
public:
    // After a read of path into the list: a failed read (isReadFailure) is
    // remembered, anything else forgets the one before.
    void Note(const QString& path);
    bool IsUnread() const { return m_Claim.IsHeld(); }
    // Before the list is edited: a list whose read failed reads its file again
    // with read (which puts what the file holds into the list, or empties it
    // for a damaged file). False with the reason while the disk still does not
    // give it: the list may be neither edited nor written then.
    bool ReadAgain(const std::function<void(const QString& path)>& read, QString* error);

private:
    QString m_Path;
    UnreadFileClaim m_Claim;
};

// One of the program's global AI lists, kept for the life of the program, and
// its file in the "AISettings" data folder (the user's copy, else the shipped
// one). Until its first use the list counts as unread: whoever uses it first
// (a pane, an editor, a chat) reads the file then, so nothing edits or writes
// the list before it holds what the file holds. Window thread only.
class GlobalListFile {
public:
    // Puts what the file at path holds into the list (a damaged file empties
    // it); false when it could not.
    using Read = std::function<bool(const QString& path)>;
    GlobalListFile(QString fileName, Read read) : m_FileName(std::move(fileName)), m_ReadList(std::move(read)) {}

    // The first use: reads the file, once.
    void ReadFirst();
    // Reads path into the list now; this counts as its first read.
    bool Load(const QString& path);
    // Before the list is edited: the first read, then ListFileRead::ReadAgain.
    bool ReadAgain(QString* error);
    // Tests: as before a start, unread and claiming nothing (the list is emptied).
    void Forget(const std::function<void()>& empty);

private:
    QString m_FileName;
    Read m_ReadList;
    bool m_bRead = false;
    ListFileRead m_Read;
};

// The global system blocks shared by every chat ("GlobalSystem.sys"), read at
// their first use (GlobalListFile).
std::vector<ChatBlock>& GlobalSystemBlocks();
// Reads "GlobalSystem.sys" into GlobalSystemBlocks(); a damaged or unreadable
// file empties the list and answers false. A read the disk failed is
// remembered (ListFileRead) until ReadGlobalSystemAgain.
bool LoadGlobalSystemBlocks(const QString& path);
// Before the blocks are edited: see ListFileRead::ReadAgain.
bool ReadGlobalSystemAgain(QString* error);
// Tests: the blocks empty and not read yet, as at a start.
void ForgetGlobalSystemBlocksForTesting();

} // namespace tw
