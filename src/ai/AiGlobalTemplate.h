#pragma once
// The global prompt templates of the AI assistant pane and their file
// "GlobalTemplate.tpl". Names, groups and descriptions are 8-bit text
// (Windows-1252); block texts are UTF-16 and never converted. No windows;
// the list itself is used on the window thread only.
#include <string>
#include <vector>

#include <QString>

#include "ai/ChatBlocks.h"
#include "ai/ChatStyles.h"

namespace tw {

class ArchiveReader;
class ArchiveWriter;

// Tag codes of template blocks: the chat's role tags (User 1, Assistant 2,
// System 3, Comment 4) and these two, the style ids of the template editor's tags.
constexpr uint8_t kTagDescription = 100;
constexpr uint8_t kTagGroup = 101;

struct AiGlobalTemplate {
    std::string name;
    std::string group;          // empty: no group
    std::string description;
    std::vector<AiTemplateBlock> blocks;
    friend bool operator==(const AiGlobalTemplate&, const AiGlobalTemplate&) = default;
};

// The archive form: int32 count, then per template three int32-prefixed 8-bit
// strings, an int32 block count, the blocks (tag byte, int32 length in UTF-16
// units, the units, a 0x00 byte) and a 0x00 byte.
void SerializeGlobalTemplates(ArchiveWriter& archive, const std::vector<AiGlobalTemplate>& list);
// Empties the list and reads it. Throws ArchiveError on a short file, a negative
// count or length, or a count the remaining bytes cannot hold.
void SerializeGlobalTemplates(ArchiveReader& archive, std::vector<AiGlobalTemplate>& list);

// Atomic save (temporary file and rename): on failure false, the reason in
// *error, the old file whole and the list unchanged.
// A file already there that does not read as a template list is first kept
// aside (KeepUnreadableFileAside), its new name in *keptAside.
bool SaveGlobalTemplates(const std::vector<AiGlobalTemplate>& list, const QString& path, QString* error = nullptr,
                         QString* keptAside = nullptr);
// False with the list untouched when the file cannot be opened; false with the
// list emptied when it is damaged.
bool LoadGlobalTemplates(std::vector<AiGlobalTemplate>& list, const QString& path);

// Replaces the first template of the same name (byte for byte), else appends.
void AddOrReplaceGlobalTemplate(std::vector<AiGlobalTemplate>& list, const AiGlobalTemplate& tpl);

// The program's one list ("GlobalTemplate.tpl"), kept by the AI module for the
// life of the program and read at its first use (GlobalListFile).
std::vector<AiGlobalTemplate>& GlobalTemplates();
// Reads the program's list from path (LoadGlobalTemplates). A read the disk
// failed is remembered (ListFileRead) until ReadGlobalTemplatesAgain.
bool LoadGlobalTemplatesFile(const QString& path);
// Before the program's list is edited: see ListFileRead::ReadAgain.
bool ReadGlobalTemplatesAgain(QString* error);
// Tests: the list empty and not read yet, as at a start.
void ForgetGlobalTemplatesForTesting();
// The names of the templates the program ships (the list in its own
// folder), to tell a name of the program's from one the writer gave.
std::vector<std::string> ShippedTemplateNames();

} // namespace tw
