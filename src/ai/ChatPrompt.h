#pragma once
// Turning a chat's blocks into one chat-completions request: the context
// budget, the cut of the oldest messages, role-play names, prefixes and
// placeholders, role directives in Roleplay blocks, and the message list.
// No windows; the chat view applies what comes back (labels, notices).
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "ai/ChatBlocks.h"

class LlmClient;

namespace tw {

// Tag styles of a chat transcript (the kind of a block).
enum ChatBlockKind : uint8_t {
    kChatUser = 1, kChatAssistant = 2, kChatSystem = 3, kChatComment = 4, kChatRoleplay = 5,
    kChatEmbedding = 6, kChatDocuments = 7, kChatErrorText = 20, kChatSystemMessage = 21,
};

// UTF-16 to UTF-8; a lone surrogate (left by an edit) becomes U+FFFD, so the
// rest of the text is never lost.
std::string WideToUtf8(const QString& text);
// UTF-8 to UTF-16; malformed bytes become U+FFFD.
QString Utf8ToWide(const std::string& text);

// Without leading and trailing carriage returns and line feeds (other blanks stay).
QString TrimLineBreaks(const QString& text);
// Every occurrence of pattern, ASCII letters compared without case, from the
// left; the search goes on after each replacement.
std::string ReplaceAllNoCase(std::string text, const std::string& pattern, const std::string& replacement);

// One piece of a Roleplay text: a "{name = value}" directive (name and value
// trimmed of blanks, tabs and line breaks) or plain text kept whole in value.
struct RoleSegment {
    std::string name;
    std::string value;
    bool directive = false;
    friend bool operator==(const RoleSegment&, const RoleSegment&) = default;
};
std::vector<RoleSegment> ParseRoleDirectives(const std::string& text);
// Directives written back as "{name=value}", plain pieces unchanged.
std::string JoinRoleDirectives(const std::vector<RoleSegment>& segments);
// Sets the values of the "user" and "assistant" directives (names in any
// case) and rewrites the text; false, text untouched, when it holds neither.
bool ReplaceRoleNames(std::string& text, const std::string& userName, const std::string& assistantName);

// The tokens left for the transcript: context length / 1.08 minus the fixed
// parts, truncated toward zero.
int64_t ContextBudget(int contextLength, uint64_t embeddingTokens, uint64_t globalTokens, uint64_t inputTokens);
// The notice written instead of a request whose fixed parts do not fit.
QString ContextNotice(int contextLength, uint64_t inputTokens, uint64_t embeddingAndGlobalTokens);
// The notice written after the new message when older messages were cut.
QString TruncationNotice(int contextLength);

// The blocks to send within budget: User and Assistant blocks go, oldest
// first, the first that does not fit is cut after as many words as remain;
// every other block stays. truncated tells whether anything was cut.
std::vector<ChatBlock> FitBlocksToBudget(const std::vector<ChatBlock>& blocks, int64_t budget, bool& truncated);
// The text cut right after its n-th word (runs of letters or digits).
QString KeepFirstWords(const QString& text, uint64_t n);

// The role-play state a request reads and changes: the document's names and
// the turn markers that become tags in the answer.
struct ChatRoles {
    QString userName;
    QString assistantName;
    QString userTagText;
    QString assistantTagText;
    bool labelsChanged = false;   // a directive changed a name
};

// "[" + name + "] ", or empty for an empty name.
std::string RolePrefix(const QString& name);
// The name, or "User" / "Assistant" for an empty one.
std::string RoleName(const QString& name, int kind);

// Directives of a Roleplay block of the transcript and of the embedding.
void ApplyRoleDirectives(const std::string& text, ChatRoles& roles);
void ApplyEmbeddedRoleDirectives(const std::string& text, ChatRoles& roles);

struct ChatAssembly {
    std::string prompt;            // the new user message
    std::string userPrefix;        // the prefixes in force at the end
    std::string assistantPrefix;
};

// Adds the messages of the kept blocks (with the embedding at its tag and the
// global system block first) to the client and prepares the new message.
// apiType 2 (LM Studio) opens with "<chat start>" before an assistant.
ChatAssembly AssembleChatMessages(LlmClient& client, const std::vector<ChatBlock>& kept,
                                  const std::vector<ChatBlock>& embedding, const ChatBlock* globalSystem,
                                  int apiType, const QString& newMessage, ChatRoles& roles);

} // namespace tw
